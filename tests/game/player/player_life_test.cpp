// The player's status step, the destruction and loss sequences with their shared respawn
// countdown, the rebuild at the respawn, the area bounds and the debug reset.
#include "game/engine/input/input.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/frame_driver.h"
#include "game/hud/hud.h"
#include "game/mission/mission.h"
#include "game/multiplayer/net_stats.h"
#include "game/player/aircraft_setup.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/player/player_status.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/units/focus_entity.h"
#include "game/world/terrain.h"
#include "tests/support/game_machine.h"

namespace {

// Drives the player's status, death, loss, bounds, respawn and debug-reset functions one call at a
// time on a single object in guest memory. The fixture plants round constants and fakes the
// outside calls, so each expected value can be worked out by hand and the order of the faked calls
// read from m.trace. The object, the global aircraft block and the work block carry state from one
// call to the next, which is how a test plays several frames. The death and loss steps share one
// countdown and one arming word, and a respawn happens only once the countdown has run down to 1
// and the word is set.
constexpr u32 kPlayerLifeObject = 0x09370000;
constexpr u32 kTarget = 0x09370400;
constexpr u32 kLifePad = 0x09370800;
// The only handle the Obj_FromHandle fake resolves. Its low 12 bits are 0x123, which is what
// remains after a drop, so a dropped handle can be told from a zeroed one.
constexpr u32 kLifeTargetHandle = 0x5123;

using LifeTrace = std::vector<std::string>;

// Calls the steps directly rather than through the message handler, so a test picks which step
// runs and in what order.
class PlayerLife : public GameTest {
 protected:
  // Sets a frame of 2 ticks, so whatever is scaled by frame time moves by 2 in a call: a meter at
  // rate 1 goes from 0 to 2.
  void SetUp() override {
    *g_ft_delta_60HzTicks = 2.0f;
    *g_PlayerTransform = o;
    // The block is not filled by a load here, so its row pointer has to be aimed at the row inside
    // the block before any step reads through it.
    b->live_row_ptr = b.at(&PlayerAircraft::live_row);
    // Positive hit points keep the death step from starting a destruction; tests that want one
    // lower them.
    o->hit_points = 100;
    // The heights, limits and scales are chosen apart from each other so that one altitude or
    // meter value can fall between two of them.
    for (auto [c, v] : {std::pair{k_LowAltFlagHeight, 100.0f},
                        std::pair{k_LowAltWarnHeight, 50.0f},
                        std::pair{k_StatusUnitScale, 1.0f},
                        std::pair{k_LowAltTimerHeight, 80.0f},
                        std::pair{k_LowAltTimerStep, 1.0f},
                        std::pair{k_LowAltTimerLimit, 3.0f},
                        std::pair{k_StatusSpeedScaleB, 1.0f},
                        std::pair{k_StatusSpeedScaleC, 1.0f},
                        std::pair{k_StatusSpeedDivisor, 1.0f},
                        std::pair{k_StatusSpeedScaleE, 1.0f},
                        std::pair{k_OverspeedLimit, 500.0f},
                        std::pair{k_MeterAlarmLevel, 0.5f},
                        std::pair{k_MissionMeterRate, 1.0f},
                        std::pair{k_MeterAOpenBelow, 4.0f},
                        std::pair{k_MeterBPointBase, 1000.0f},
                        std::pair{k_MeterBPointX, 100.0f},
                        std::pair{k_MeterBPointZ, 100.0f},
                        std::pair{k_MeterBDistanceScale, 10.0f},
                        std::pair{k_WreckParam, 7.0f},
                        std::pair{k_WreckSizeCap, 30.0f},
                        std::pair{k_PlayerDestroyedStateTime, 45.0f}})
      m.plant(c, v);
    // With the ground at 0 this is an altitude of 1000, above all three planted heights, so the
    // low-altitude code stays quiet until a test raises the ground.
    o->pos = Vec4{0, 1000, 0, 1};
    // The fakes read fixture members at call time, so a test changes the answer between two calls
    // by assigning the member.
    m.fake(Terrain_GetHeight, [this](Game, Ptr<const Vec4>) { return ground; });
    m.fake(Hud_GetMeterValue, [this](Game) { return hud_meter; });
    m.fake(Entity_FocusByte45, [this](Game) { return focus_count; });
    m.fake(Obj_FromHandle, [](Game, ObjMgrP, u32 h) { return ObjectP(h == kLifeTargetHandle ? kTarget : 0); });
    m.fake(Camera_SetMode);
    m.fake(Replay_RecordEvent);
    m.fake(NetStats_IncDeaths);
    m.fake(NetStats_IncLifeLosses);
    m.fake(NetStats_OnPlayerLost);
    m.fake(Net_GetLocalPlayer, [](Game) { return 3; });
    // The recorded call keeps only the guest address of the parameters, so the fake copies the
    // block while the call is running and tests compare the copy.
    wrecks = &m.fake(Obj_SpawnClass, [this](Game, s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32 words) {
      wreck = *Ptr<WreckParams>(words);
      return ObjectP();
    });
    // Leaves an empty trace for the test body, which the tests that expect no calls at all depend
    // on.
    m.trace.clear();
  }

  // The respawn itself, where a test does not follow it.
  void fake_respawn() { m.fake(Player_RespawnAs); }
  void status() { Player_UpdateStatus(m.game(), o, b, w); }
  void death() { Player_UpdateDeath(m.game(), o, b); }
  void lost() { Player_UpdateLost(m.game(), o, b); }
  void bounds() { Aircraft_CheckAreaBounds(m.game(), o, b); }

  ObjectP o{kPlayerLifeObject};
  AircraftP b = g_PlayerAircraft.ptr();
  PlayerWorkP w = player_work(ObjectP(kPlayerLifeObject));
  GameConfig& cfg() { return *g_Config; }

  // Ground height under the player; altitude is the object's y minus this, so 950 under y 1000
  // gives 50.
  f32 ground = 0.0f;
  f32 hud_meter = 0.0f;
  s32 focus_count = 0;
  // Parameters of the latest spawn only; a later spawn overwrites them.
  WreckParams wreck{};
  FakeCalls<s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32>* wrecks = nullptr;
};

// ---- the status step ---------------------------------------------------------------------------

TEST_F(PlayerLife, SpecialWeaponGoneDropsTargetAndLocksOnlyWhileSelected) {
  // The same setup runs with two selections: 5 loses its target and locks, 3 keeps them. The flag
  // 0x4000000 is set in both, so the selection alone makes the difference.
  for (auto [select, dropped] : {std::pair{u8{5}, true}, std::pair{u8{3}, false}}) {
    SCOPED_TRACE(select);
    w->weapon_select = select;
    b->state_flags = 0x4000000 | 0xFF00;
    b->target_handle = kLifeTargetHandle;
    for (u32 i = 0; i < 4; ++i) b->lock_handles[i] = 0x7000 + i;
    status();
    if (dropped) {
      // Dropping a handle clears the bits above the low 12: 0x5123 becomes 0x123 and lock 0x7003
      // becomes 3. Code that tests for a dropped handle cannot compare with 0.
      EXPECT_EQ(b->target_handle, kLifeTargetHandle & 0xFFF);
      EXPECT_EQ(b->lock_handles[3], 3u);
      EXPECT_EQ(b->state_flags & 0xFF00, 0u);
    } else {
      EXPECT_EQ(b->target_handle, kLifeTargetHandle);
      EXPECT_EQ(b->lock_handles[3], 0x7003u);
      EXPECT_EQ(b->state_flags & 0xFF00, 0xFF00u);
    }
  }
  // A target that no longer resolves leaves the locks alone.
  w->weapon_select = 5;
  // The fake answers a null object for this handle, and the lock must then keep its full 0x7000
  // even with weapon 5 selected.
  b->target_handle = 0x9999;
  b->lock_handles[0] = 0x7000;
  status();
  EXPECT_EQ(b->lock_handles[0], 0x7000u);
}

// Altitude is moved through the ground height alone; the player stays at y 1000 throughout.
TEST_F(PlayerLife, LowAltitudeFlagsAndTimer) {
  ground = 950.0f;  // altitude 50: below the flag, at the warning height, below the timer's
  b->radar_handle = 0x4567;
  b->action_flags = 0xFF;
  status();
  // The radar handle is dropped in the same way as a target handle: 0x4567 keeps only 0x567.
  EXPECT_EQ(b->radar_handle, 0x567u);
  EXPECT_EQ(b->action_flags, 0x7F);
  EXPECT_NE(b->state_flags & 0x800000, 0u);
  // Altitude 50 equals the warning height, and the warning needs an altitude strictly below it.
  EXPECT_EQ(b->sound_events & 0x80, 0u);
  EXPECT_NE(b->sound_events & PLE_STATUS_RAN, 0u);
  // The timer grows by its planted step of 1 for each call, not by the 2 ticks of the frame.
  EXPECT_EQ(w->low_alt_timer, 1.0f);
  // Four more steps would make 5, but the limit holds the timer at 3, where flag 0x20000 is found
  // set.
  for (s32 i = 0; i < 4; ++i) status();
  EXPECT_EQ(w->low_alt_timer, 3.0f);  // saturated
  EXPECT_NE(b->state_flags & 0x20000, 0u);
  ground = 0.0f;  // climbed out: everything clears at once
  status();
  EXPECT_EQ(w->low_alt_timer, 0.0f);
  EXPECT_EQ(b->state_flags & (0x20000 | 0x800000), 0u);

  // Special flight mode 2: never, however low.
  cfg().flight_mode = 2;
  // Altitude is now 1, below every planted height, so only the flight mode can keep the flags, the
  // event and the timer at zero.
  ground = 999.0f;
  status();
  status();
  EXPECT_EQ(b->state_flags & (0x20000 | 0x800000), 0u);
  EXPECT_EQ(b->sound_events & 0x80, 0u);
  EXPECT_EQ(w->low_alt_timer, 0.0f);
}

// Covers two unrelated parts of the status step: the speed alarm, then the timed mark in the top
// bit of state_flags.
TEST_F(PlayerLife, OverspeedAlarmAndDestroyedMark) {
  b->airspeed = 500.9f;  // truncated to 500: not above the limit
  status();
  EXPECT_EQ(b->state_flags & 0x8000000, 0u);
  b->airspeed = 501.0f;
  hud_meter = 0.6f;
  status();
  EXPECT_NE(b->state_flags & 0x8000000, 0u);
  EXPECT_NE(b->sound_events & 0x200, 0u);
  // The speed is still over the limit, but a meter equal to the alarm level of 0.5 does not count
  // as above it, so event 0x200 goes away.
  hud_meter = 0.5f;
  status();
  EXPECT_EQ(b->sound_events & 0x200, 0u);

  b->state_flags |= 0x80000000;
  // At 2 ticks a frame the timer runs 3, 1, -1. Once it has run out it is reset to 0 rather than
  // left negative.
  b->state_timer = 3.0f;
  // Bits 0x40100000 are removed together with the mark, while the unrelated bit 0x1 has to
  // survive.
  o->frame_flags = 0x40100000 | 0x1;
  status();
  EXPECT_EQ(b->state_timer, 1.0f);
  status();
  status();  // -1: the mark goes
  EXPECT_EQ(b->state_flags & 0x80000000, 0u);
  EXPECT_EQ(b->state_timer, 0.0f);
  EXPECT_EQ(o->frame_flags, 0x1u);
}

TEST_F(PlayerLife, MeterAOpensTheWindowInItsMissions) {
  cfg().mission = 22;
  // Difficulty 9 is held to index 3, whose limit is 40 in the table filled below with 10, 20, 30
  // and 40.
  cfg().difficulty = 9;  // beyond the table: the last level
  g_MissionWork->variant = 2;
  for (s32 i = 0; i < 4; ++i) m.poke<f32>(g_StatusMeterALimits[i].addr(), 10.0f * static_cast<f32>(i + 1));
  w->meter = 0.0f;
  status();
  EXPECT_EQ(w->meter, 2.0f);
  EXPECT_NE(b->ability_flags & 0x10000000, 0u);  // closed below the level
  w->meter = 38.0f;
  status();
  // 38 plus 2 lands exactly on the limit and is kept. The next step would make 42, past the limit,
  // and the meter starts again from 0.
  EXPECT_EQ(w->meter, 40.0f);
  EXPECT_EQ(b->ability_flags & 0x10000000, 0u);
  status();  // past level 3's limit of 40
  EXPECT_EQ(w->meter, 0.0f);
  // A running meter would read 2 after this call, so staying at 0 shows that the variant stops it.
  g_MissionWork->variant = 1;  // not this mission's variant: nothing moves
  status();
  EXPECT_EQ(w->meter, 0.0f);
}

TEST_F(PlayerLife, MeterBWindowFollowsTheTableRow) {
  // The centre is found at row times 4 plus level. Each entry is 100 plus its index, so the centre
  // in use tells which entry was read: row 3, level 1 is entry 13, centre 113.
  for (s32 i = 0; i < 24; ++i) m.poke<f32>(g_StatusMeterBCentres[i].addr(), 100.0f + static_cast<f32>(i));
  for (s32 i = 0; i < 4; ++i) m.poke<f32>(g_StatusMeterBHalfWidths[i].addr(), 5.0f);
  cfg().difficulty = 1;
  // Mission 18: row 0, level 1: centre 101.
  cfg().mission = 18;
  w->meter = 90.0f;
  status();
  EXPECT_EQ(w->meter, 92.0f);
  EXPECT_NE(b->ability_flags & 0x10000000, 0u);
  w->meter = 94.0f;
  status();  // 96 reaches 101 - 5
  EXPECT_EQ(b->ability_flags & 0x10000000, 0u);
  w->meter = 105.0f;
  status();  // 107 passes 101 + 5: back to 0
  EXPECT_EQ(w->meter, 0.0f);
  EXPECT_NE(b->ability_flags & 0x10000000, 0u);

  // Mission 21 with 2 counted: row 3 (centre 113); with 9 the row is bounded to 0.
  cfg().mission = 21;
  // Both openings are the centre less the half width of 5: 113 gives 108 for a count of 2, and 101
  // gives 96 once the row falls back to 0.
  for (auto [count, open_at] : {std::pair{2, 108.0f}, std::pair{9, 96.0f}}) {
    SCOPED_TRACE(count);
    focus_count = count;
    // The step of 2 brings the meter exactly to the opening value, which already counts as open;
    // starting one lower leaves it 1 short and closed.
    w->meter = open_at - 2.0f;
    status();
    EXPECT_EQ(b->ability_flags & 0x10000000, 0u);
    w->meter = open_at - 3.0f;
    status();
    EXPECT_NE(b->ability_flags & 0x10000000, 0u);
  }
}

TEST_F(PlayerLife, MeterBHeldOpenByTheMissionAndItsZone) {
  cfg().mission = 20;
  // With this mission bit the window is open and the meter is frozen: it stays at 3 instead of
  // moving to 5.
  g_MissionWork->flags = 0x100;
  b->ability_flags = 0x10000000;
  w->meter = 3.0f;
  status();
  EXPECT_EQ(b->ability_flags, 0u);
  EXPECT_EQ(w->meter, 3.0f);

  // Within the zone around (900, 0, 1100): distance 5, 0.5 after the scale.
  g_MissionWork->flags = 0;
  focus_count = 1;
  // The offsets 3 and 4 give the distance 5. The player is 1000 above the zone's centre, so height
  // takes no part in the distance.
  o->pos = Vec4{903, 1000, 1104, 1};
  status();
  EXPECT_NE(o->frame_flags & 0x40000, 0u);
  // Cleared by hand so that the second position shows whether the bit is set afresh. There the
  // offsets 3 and 20 give about 20.2, or 2.02 after the scale.
  o->frame_flags = 0;
  o->pos = Vec4{903, 1000, 1120, 1};
  status();
  EXPECT_EQ(o->frame_flags & 0x40000, 0u);
}

// ---- destruction and loss -------------------------------------------------------------------------

TEST_F(PlayerLife, AliveClearsTheContactSurfaceOnly) {
  b->contact_surface = 4;
  death();
  EXPECT_EQ(b->contact_surface, 0);
  EXPECT_TRUE(wrecks->calls.empty());
}

// Each case starts a new destruction, then calls the step again to show that the one-time work is
// not repeated.
TEST_F(PlayerLife, DestructionSpawnsTheWreckAndStartsTheCountdown) {
  struct Case {
    Vec4 velocity;
    u8 surface;
    f32 size;
    u8 grounded;
  };
  // Velocity (3, 4, 0) has length 5 and gives size 10, a speed of 30 is held at the planted cap of
  // 30, and a contact surface of 6 gives a grounded wreck of size 0.
  for (const Case& c :
       {Case{{3, 4, 0, 0}, 0, 10.0f, 0}, Case{{30, 0, 0, 0}, 0, 30.0f, 0}, Case{{3, 4, 0, 0}, 6, 0.0f, 1}}) {
    // Overwriting the flags also removes PLS_DESTROYED left by the previous case; with it set, the
    // step would only count.
    b->state_flags = 0x800000 | 0xF00 | 0x1;
    b->velocity = c.velocity;
    b->contact_surface = c.surface;
    b->action_flags = 0x21;
    o->hit_points = 0;
    o->frame_flags = 0;
    *g_PlayerCountArmed = 1;
    cfg().view_mode = 2;
    const u32 deaths = cfg().word256;
    death();
    ASSERT_EQ(wrecks->calls.size(), 1u);
    EXPECT_EQ(std::get<0>(wrecks->calls[0]), 75);
    EXPECT_EQ(std::get<4>(wrecks->calls[0]), o);
    EXPECT_EQ(wreck.size, c.size);
    EXPECT_EQ(wreck.param, 7.0f);
    EXPECT_EQ(wreck.grounded, c.grounded);
    EXPECT_EQ(wreck.surface, c.surface);
    // Bits 0x800000 and 0xF00 are dropped at destruction and 0x1 is kept, so the step masks the
    // word rather than replacing it.
    EXPECT_EQ(b->state_flags, PLS_DESTROYED | 0x1);
    EXPECT_EQ(o->frame_flags, 0x808000u);
    EXPECT_EQ(b->saved_view_mode, 2);
    EXPECT_EQ(b->action_flags, 0x1);
    EXPECT_EQ(cfg().word256, deaths + 1);
    EXPECT_EQ(b->respawn_countdown, 159);  // 160, and this frame's count
    // Starting the countdown disarms the respawn, so reaching the end of the count is not enough
    // until something sets this word again.
    EXPECT_EQ(*g_PlayerCountArmed, 0u);
    wrecks->calls.clear();
    death();  // already destroyed: only the count
    EXPECT_TRUE(wrecks->calls.empty());
    EXPECT_EQ(b->respawn_countdown, 158);
  }
}

TEST_F(PlayerLife, MatchDifficultiesWaitLonger) {
  cfg().play_mode = 2;
  // In play mode 2 the wait doubles to 320 for levels 2, 4 and 5 and stays 160 for levels 1 and 3.
  for (auto [level, wait] :
       {std::pair{1, 160}, std::pair{2, 320}, std::pair{3, 160}, std::pair{4, 320}, std::pair{5, 320}}) {
    SCOPED_TRACE(level);
    cfg().level = static_cast<u8>(level);
    // Without the destroyed flag every pass starts a new destruction, and -5 shows that negative
    // hit points count as dead just as 0 does.
    b->state_flags = 0;
    o->hit_points = -5;
    m.trace.clear();
    death();
    EXPECT_EQ(b->respawn_countdown, wait - 1);
    EXPECT_EQ(m.trace, (LifeTrace{"Obj_SpawnClass", "Camera_SetMode", "Net_GetLocalPlayer", "NetStats_IncDeaths",
                                  "NetStats_IncLifeLosses"}));
  }
}

TEST_F(PlayerLife, CountdownWaitsForTheRespawnPermission) {
  o->hit_points = 0;
  b->state_flags = PLS_DESTROYED | 0x4;
  b->respawn_countdown = 2;
  b->last_attacker_slot = 5;
  o->frame_flags = 0x808000 | 0x1;
  cfg().view_select = 1;
  *g_PlayerCountArmed = 0;
  fake_respawn();
  // The count goes from 2 to 1 on the first call and then holds there; the other four calls must
  // neither pass 1 nor make any call.
  for (s32 i = 0; i < 5; ++i) death();
  EXPECT_EQ(b->respawn_countdown, 1);
  EXPECT_EQ(b->state_flags, PLS_DESTROYED | 0x4);
  EXPECT_TRUE(m.trace.empty());

  *g_PlayerCountArmed = 1;
  death();
  EXPECT_EQ(m.trace, (LifeTrace{"Player_RespawnAs", "Camera_SetMode"}));
  EXPECT_EQ(b->respawn_countdown, 0);
  // Player_RespawnAs is a fake here, so the cleared flags, the attacker slot of -1 and the view
  // mode taken from view_select are the work of the death step itself.
  EXPECT_EQ(b->state_flags, 0u);
  EXPECT_EQ(b->last_attacker_slot, -1);
  EXPECT_EQ(o->frame_flags, 0x1u);
  EXPECT_EQ(cfg().view_mode, 1);
}

TEST_F(PlayerLife, RespawnRecordFromTheConfigurationOrTheMatch) {
  cfg().aircraft = 12;
  cfg().colour = 2;
  cfg().byte333 = 1;
  std::vector<RespawnRecord> records;
  // The record is passed by guest address, so it is copied during the call to be compared after
  // both respawns.
  m.fake(Player_RespawnAs, [&](Game, Ptr<RespawnRecord> r) { records.push_back(*r); });
  m.fake(NetMatch_GetRespawnSelection, [](Game, Ptr<u8> r) {
    r[0] = 30;
    r[1] = 3;
    r[2] = 2;
    return 1;
  });
  // Play mode 0 takes aircraft, colour and weapon slot from the configuration; play mode 2 takes
  // them from the match's selection. The match runs last, so the flag checked at the end is its
  // own.
  for (u8 mode : {0, 2}) {
    cfg().play_mode = mode;
    o->hit_points = 0;
    b->state_flags = PLS_DESTROYED;
    // A count of 1 with the word armed respawns on this very call.
    b->respawn_countdown = 1;
    *g_PlayerCountArmed = 1;
    death();
  }
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].aircraft, 12);
  EXPECT_EQ(records[0].colour, 2);
  EXPECT_EQ(records[0].weapon_slot, 1);
  EXPECT_EQ(records[1].aircraft, 30);
  EXPECT_EQ(records[1].weapon_slot, 2);
  EXPECT_NE(b->state_flags & 0x80000000, 0u);  // the match marks the new aircraft
}

// The loss step zeroes the hit points, so the death step also counts in the same frame, which is
// why the countdown falls by 2 a frame.
TEST_F(PlayerLife, LossCountsDownTwiceAsFastWithTheDeathStep) {
  b->state_flags = PLS_OUTSIDE_OUTER | 0xF00 | 0x1;
  b->action_flags = 0x20;
  *g_PlayerCountArmed = 1;
  fake_respawn();
  const u32 losses = cfg().word256;
  lost();
  EXPECT_EQ(o->hit_points, 0);
  EXPECT_EQ(b->respawn_countdown, 160);  // 161, and this frame's count
  EXPECT_EQ(b->state_flags, PLS_OUTSIDE_OUTER | 0x1);
  EXPECT_EQ(b->action_flags, 0);
  EXPECT_EQ(cfg().word256, losses + 1);
  EXPECT_EQ(*g_PlayerCountArmed, 0u);
  EXPECT_EQ(m.trace, (LifeTrace{"Camera_SetMode", "Replay_RecordEvent"}));

  // Each frame the flight pass runs the death step first, then the loss step.
  s32 frames = 0;
  // Disarmed, the count holds at 1 and the loop ends. From 160, 79 frames reach 2; in frame 80 the
  // death step makes it 1 and the loss step leaves it there.
  while (b->respawn_countdown > 1) {
    death();
    lost();
    ++frames;
  }
  EXPECT_EQ(frames, 80);
  EXPECT_TRUE(wrecks->calls.empty());  // the loss never leaves a wreck
  *g_PlayerCountArmed = 1;
  m.trace.clear();
  lost();
  EXPECT_EQ(m.trace, (LifeTrace{"Player_RespawnAs", "Camera_SetMode"}));
  EXPECT_EQ(b->respawn_countdown, 0);

  b->state_flags = PLS_OUTSIDE_OUTER | PLS_DESTROYED;  // destroyed: the loss step stays out
  m.trace.clear();
  lost();
  EXPECT_TRUE(m.trace.empty());
}

// All the helpers are faked, so the trace is the rebuild's own order: the old model animation and
// sound bank are released before anything new is loaded.
TEST_F(PlayerLife, RespawnRebuildsTheAircraftInOrder) {
  m.fake(Model_ReleaseAnim);
  m.fake(Snd_PopBank);
  m.fake(Player_InitWork);
  m.fake(Aircraft_Load, [](Game, ObjectP, AircraftP, s32) { return 1; });
  m.fake(Player_ResetState);
  m.fake(Aircraft_BuildHitShape);
  m.fake(Player_ConfigureObject);
  auto& model = m.fake(Player_SetupModel);
  m.fake(Cockpit_SetAircraft);
  m.fake(Player_SpawnPods);
  m.fake(Load_AircraftSoundBank);
  m.fake(Aircraft_FindMountLocators);
  m.fake(Player_SetPlacement);
  m.fake(Hud_SetupAircraft);
  m.trace.clear();
  cfg().byte325 = 9;
  *g_PlayerBlendTable = 0x1234;
  // A leftover count from the old aircraft, planted to show that the slot records are cleared on a
  // respawn.
  g_PlayerSlotRecords[1]->rack_count = 4;
  const Ptr<RespawnRecord> r(kLifePad);
  r->aircraft = 17;
  r->colour = 1;
  r->weapon_slot = 2;
  Player_RespawnAs(m.game(), r);
  EXPECT_EQ(m.trace,
            (LifeTrace{"Model_ReleaseAnim", "Snd_PopBank", "Player_InitWork", "Aircraft_Load", "Player_ResetState",
                       "Aircraft_BuildHitShape", "Player_ConfigureObject", "Player_SetupModel", "Cockpit_SetAircraft",
                       "Player_SpawnPods", "Load_AircraftSoundBank", "Aircraft_FindMountLocators",
                       "Player_SetPlacement", "Hud_SetupAircraft"}));
  EXPECT_EQ(g_PlayerSlotRecords[1]->rack_count, 0);
  EXPECT_EQ(cfg().aircraft, 17);
  // The record's weapon slot is written back to the configuration, as the aircraft is, so a later
  // respawn from the configuration repeats this choice.
  EXPECT_EQ(cfg().byte333, 2);
  // The final argument is 0 on a respawn, where the creation message passes 1.
  EXPECT_EQ(model[0], std::make_tuple(o, 0x1234u, 17, 1, u8{0}));
  EXPECT_EQ(o->kind_number, 17);
  EXPECT_EQ(w->sound_bank, 9);
  EXPECT_EQ(w->engine_loop_started, 1);
  EXPECT_EQ(g_PlayerMatrix->m[1][1], 1.0f);
}

// ---- area bounds and the debug reset ------------------------------------------------------------------

TEST_F(PlayerLife, AreaEdgesCountAsInside) {
  // The inner square reaches 100 and the outer 200 on both axes; a point exactly on an edge
  // belongs to the inside.
  const f32 inner[4] = {-100, -100, 100, 100}, outer[4] = {-200, -200, 200, 200};
  for (s32 i = 0; i < 4; ++i) {
    b->area_inner[i] = inner[i];
    b->area_outer[i] = outer[i];
  }
  struct Case {
    f32 x, z;
    u32 before, after;
  };
  // Beyond the outer area the inner flag is left as it was: x of -200.5 from no flags gives only
  // the outer one, while z of 201 keeps an inner flag already set and adds the outer.
  for (const Case& c : {Case{100, -100, PLS_OUTSIDE_INNER, 0}, Case{100.5f, 0, 0, PLS_OUTSIDE_INNER},
                        Case{0, -200, 0, PLS_OUTSIDE_INNER}, Case{-200.5f, 0, 0, PLS_OUTSIDE_OUTER},
                        Case{0, 201, PLS_OUTSIDE_INNER, PLS_OUTSIDE_INNER | PLS_OUTSIDE_OUTER}}) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.z);
    o->pos.x = c.x;
    o->pos.z = c.z;
    b->state_flags = c.before;
    bounds();
    EXPECT_EQ(b->state_flags, c.after);
  }
}

TEST_F(PlayerLife, DebugResetNeedsAllThreeButtons) {
  auto& resets = m.fake(Player_ResetState);
  m.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(kLifePad); });
  u32 mask = 0xFFFF;
  m.fake(Input_GetMask, [&](Game, InputStateP) { return mask; });
  const PadRecordP pad(kLifePad);
  struct Case {
    u32 held, pressed, mask;
    bool reset;
  };
  // All of 0x301 must be held and allowed by the mask, and 0x1 or 0x100 must be newly pressed.
  // Pressing 0x200 last does not reset, and mask 0xFFFE takes 0x1 away.
  for (const Case& c :
       {Case{0x301, 0x1, 0xFFFF, true}, Case{0x301, 0x100, 0xFFFF, true}, Case{0x301, 0x200, 0xFFFF, false},
        Case{0x300, 0x100, 0xFFFF, false}, Case{0x301, 0x1, 0xFFFE, false}}) {
    resets.calls.clear();
    pad->held = c.held;
    pad->pressed = c.pressed;
    mask = c.mask;
    Player_DebugReset(m.game(), o, b);
    EXPECT_EQ(resets.count(), c.reset ? 1u : 0u) << std::hex << c.held << " " << c.pressed << " " << c.mask;
  }
}

}  // namespace
