// The stage of the synthetic disc and what the sortie screen's mission start reads: the class
// table's records of the sortie screen and of the mission's objects (the world with its
// companions, the player's aircraft, the camera, the bullet pool, the mission controller, the
// HUD, the radio); the stage's file, which the sortie screen's last resource group loads: the
// terrain (the sky draws from its built-in defaults; no scenery data yet) and the HUD's layout;
// the jump tables and image constants the flight's first frames read (camera, controls,
// flight model, view, vector maths), and what the flight's drawing and weapons read besides
// (plant_image, synthetic_image.h).
//
//   SyntheticGame game;
//   plant_mission(game);  // the mission's data (synthetic_mission.h), placed over the stage
//   plant_stage(game);    // before write_iso / plant_into
#pragma once
#include "runtime/core/types.h"

class SyntheticGame;

struct SyntheticStage {
  // The mission the front end chooses before it asks for the sortie screen: its group byte and
  // id name its files.
  static constexpr u8 kMissionGroup = 0;
  static constexpr u8 kMission = 10;
  static constexpr u8 kAircraft = 0;
  // The mission's resource file (format "MRES%02d%02d_A" with the group byte and the id), which
  // holds the stage.
  static constexpr const char* kStageFile = "MRES0010_A";
  // The centre of the map, in x and z: the stage's land lies around it.
  static constexpr f32 kStageCentre = 262144.0f;
};

void plant_stage(SyntheticGame& game);
