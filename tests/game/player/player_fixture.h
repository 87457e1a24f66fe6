// The player aircraft for tests. PlayerTest sets the host FPU as the runtime does, lays out a
// player object (plain guest memory at player_mem::kPlayer, in g_PlayerTransform) with its
// flight block's live row pointer set, plants the handler's message table and the stage tables
// of the special flight modes, and fakes every function the handler calls that this code does
// not write: the flight steps (recording in order into m.trace), the mission, HUD, sound,
// replay, multiplayer and model calls, the camera and handles (Obj_FromHandle answers
// `handles`). The configuration getters and the object services are the real ones: tests set
// g_Config and g_ObjRunMode.
//
//   cfg().flight_mode = 1;          // special flight mode 1
//   send(MSG_UPDATE);               // the flight pass
//   EXPECT_EQ(m.trace, (Trace{"Player_UpdateDeath", ...}));
#pragma once
#include <map>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/hud/hud.h"
#include "game/mission/mission.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/aircraft_setup.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/player/player.h"
#include "game/player/player_combat.h"
#include "game/player/player_sounds.h"
#include "game/player/special_modes.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/units/npc.h"
#include "tests/support/game_machine.h"

namespace player_mem {
inline constexpr u32 kPlayer = 0x09200000;     // the player's GameObject
inline constexpr u32 kCamera = 0x09200200;     // the active camera
inline constexpr u32 kPartner = 0x09200400;    // a partner or attacker
inline constexpr u32 kRacks = 0x09200600;      // rack objects, 0x140 apart
inline constexpr u32 kRecord = 0x09201000;     // a hit record or position query
inline constexpr u32 kVectors = 0x09201100;    // free vectors
inline constexpr u32 kTransform = 0x09202000;  // the held node's transform block
}  // namespace player_mem

// The message numbers the tests' message table gives the bodies (the image's table decides).
inline constexpr u8 kMsgCreate = MSG_CREATE;
inline constexpr u8 kMsgFlight = MSG_UPDATE;
inline constexpr u8 kMsgDestroy = MSG_DESTROY;
inline constexpr u8 kMsgSecond = MSG_LATE_UPDATE;
inline constexpr u8 kMsgHit = MSG_HIT;
inline constexpr u8 kMsgPosition = MSG_CLASS29;

// The held node's index as the fake Model_FindNode gives it.
inline constexpr s32 kHeldNode = 3;
inline constexpr s32 kDrivenNode = 5;

using Trace = std::vector<std::string>;

class PlayerTest : public GameTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  Game g() { return m.game(); }
  GameConfig& cfg() { return *g_Config; }

  void send(u8 msg, u32 arg = 0) { Player_FlightFSM(g(), player, msg, arg); }
  // The ids Player_Radio was called with, in order.
  std::vector<s32> radio_ids() const;

  ObjectP player{player_mem::kPlayer};
  AircraftP b = g_PlayerAircraft.ptr();
  PlayerWorkP w = player_work(ObjectP(player_mem::kPlayer));

  // What the fakes answer.
  s32 fade = kFadeShown;
  s32 elapsed = 100;
  s32 mode_counter = 0;
  s32 special_counter = 0;
  s32 sweep = 0;
  s32 ground_step = 1;
  s32 grade = 2;
  s32 position_call = 8450;
  bool locators = false;       // whether the models have the locators the modes look up
  std::map<u32, u32> handles;  // handle -> object

  FakeCalls<s32, Ptr<s16>, s32>* radios = nullptr;
  FakeCalls<f32>* meter = nullptr;

 private:
  unsigned saved_csr_ = 0;
};
