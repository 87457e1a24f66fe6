// The mission system's tests: a test machine with a mission builder, the player at
// g_PlayerTransform, and fakes for what later parts of the game own and the mission core calls
// (the campaign look-ups, the front end's screen, music, the radio, the loading screen, the
// placements, the tick's services, the trigger tables and the result sequences). Their calls
// go into m.trace in order; the fakes' answers are the fields below.
#pragma once
#include "game/mission/mission.h"
#include "tests/game/mission/mission_builder.h"

namespace mission_mem {
inline constexpr u32 kPlayer = 0x09600000;   // the player's GameObject
inline constexpr u32 kPad = 0x09600400;      // the pad record Input_GetPadRecord answers
inline constexpr u32 kScratch = 0x09610000;  // free for a test's records
}  // namespace mission_mem

class MissionTest : public GameTest {
 protected:
  void SetUp() override;
  Game g() { return m.game(); }
  MissionWorkP work() { return g_MissionWork.ptr(); }
  ObjectP player() { return ObjectP(mission_mem::kPlayer); }

  // Set by a test class's constructor: the campaign's own look-ups stay (no fakes of them).
  bool own_campaign = false;
  // The same for the radio's queue (Radio_StopAll stays).
  bool own_radio = false;
  // The same for the script engine: the placements, tick services and trigger tables stay.
  bool own_scripts = false;
  // The same for the way out: the result sequences and the phase transition stay.
  bool own_exit = false;
  // What the fakes answer.
  s32 campaign_index = 5;           // Campaign_FindMission
  s32 bgm_track = 7;                // Campaign_GetMissionBgm
  s8 screen = 0;                    // Nav_GetScreen
  s32 transition_done = 0;          // Mission_PhaseTransition
  s32 sequence_running = 1;         // Mission_ClearSequence, Mission_EndSequence
  std::vector<std::string> loaded;  // names given to VLM_LoadingScreen_Loop_60Hz, in order

  MissionBuilder builder{m};
};
