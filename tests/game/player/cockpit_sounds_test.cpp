// The player's sounds: the warning slots with their loops and timed ticks, the gun loop and the
// view, the aircraft bank's readiness, tones, one-shots, the meter alarm, the engine layers,
// the ground wind, the distance sounds and stopping everything.
#include <algorithm>
#include <set>

#include "game/hud/hud.h"
#include "game/mission/mission.h"
#include "game/player/camera.h"
#include "game/player/player_combat.h"
#include "game/player/player_sounds.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/weapons/weapons.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Addresses inside the test machine's memory, spaced so that the player object, the camera object
// and the sound's point do not share words.
constexpr u32 kCockpitSoundsPlayer = 0x09300000;
constexpr u32 kCockpitSoundsCamera = 0x09300400;
constexpr u32 kPoint = 0x09300600;

class CockpitSounds : public GameTest {
 protected:
  // Both ways of starting a sound, Sfx_Trigger and Snd_PlaySeAtObject, draw their handles from
  // play(), so a handle names one sound whichever way started it. The fakes read the fixture's
  // fields at call time, which lets a test change bank_state, ticks or aim between frames.
  void SetUp() override {
    // The warning and radio slots' cases, in code order.
    for (u32 k = 0; k < 6; ++k) m.poke<u32>(g_PlayerWarnSlotTable[k].addr(), 0x0887fa00 + 0x10 * k);
    m.fake(Sfx_Trigger, [this](Game, SndManagerP, u32 id, Ptr<const Vec4>, u32, u32) {
      triggered.push_back(id);
      return play();
    });
    // A started sound counts as playing until Snd_StopSe removes it from the set; none runs out by
    // itself, so a voice that empties in these tests was given up by the code under test.
    m.fake(Snd_IsSePlaying, [this](Game, SndManagerP, s32 h) { return s32(playing.count(h)); });
    stops = &m.fake(Snd_StopSe, [this](Game, SndManagerP, s32 h) {
      playing.erase(h);
      return -1;
    });
    updates = &m.fake(Snd_UpdateSe3D);
    m.fake(Snd_QueryBank, [this](Game, SndManagerP, u16) { return static_cast<u16>(bank_state); });
    bank = &m.fake(Snd_PlaySeAtObject, [this](Game, SndManagerP, SndBank<s32>, SndEntry<s32>, Ptr<const Vec4>,
                                              Ptr<const Vec4>, Ptr<const Vec4>, s32) { return play(); });
    delayed = &m.fake(Sfx_TriggerDelayed);
    replays = &m.fake(Replay_PlaySound);
    m.fake(Hud_GetMeterValue, [this](Game) { return meter_value; });
    m.fake(Mission_GetTickFlags, [this](Game) { return ticks; });
    m.fake(Wpn_SlotWeaponRow, [this](Game, s32, s32) { return slot_row; });
    m.fake(Wpn_HasAimTarget, [this](Game) { return aim; });
    m.fake(Camera_GetActive, [this](Game) { return ObjectP(camera); });

    *g_PlayerTransform = o;
    // Not zero, because at zero hit points the active warning slots are stopped.
    o->hit_points = 100;
    // 500 up, far over the 100 planted as k_GroundWindHeight, so the wind stays silent until a
    // test raises the ground.
    o->pos = Vec4{0, 500, 0, 1};
    w->sound_bank = 7;
    w->meter_alarm = -1;
    // -1 marks a voice with no sound. Any other value would be taken for a handle that is already
    // running.
    for (s32 i = 0; i < 15; ++i) *g_PlayerSfxVoices[i] = -1;
    Player_ResetWarningVoices(m.game());
    // With weight and divisor at 1 and the scale at 10, the engine level is ten times throttle
    // plus afterburner blend: 0.375 + 0.125 gives level 5.
    m.plant(k_EngineAfterburnerWeight, 1.0f);
    m.plant(k_EngineDivisor, 1.0f);
    m.plant(k_EngineLevelScale, 10.0f);
    m.plant(k_EngineApproach, 0.5f);
    m.plant(k_EngineValueDivisor, 4.0f);
    m.plant(k_GroundWindHeight, 100.0f);
    m.plant(k_GroundWindLevel, 1.0f);
    m.plant(k_DistanceSeDelayUnit, 10.0f);
    m.plant(k_DistanceSeParam, 0.5f);
  }
  // Handles count up from 100 and are not reused, so a restarted loop can be told from the one
  // before it, and none equals -1 or the small handles that StopAllAndReset plants.
  s32 play() {
    playing.insert(next);
    return next++;
  }
  void warnings(s32 frames = 1) {
    for (s32 i = 0; i < frames; ++i) Aircraft_WarningSounds(m.game(), o, b, r, w);
  }
  void effects() { Aircraft_UpdateEffects(m.game(), o, b, r, w); }
  s32 voice(s32 i) { return *g_PlayerSfxVoices[i]; }
  s32 warn(s32 i) { return *g_PlayerWarnVoices[i]; }
  // The bank entries started, in order.
  std::vector<u32> entries() const {
    // Element 2 of a recorded call is the entry; 0 is the manager and 1 the bank.
    std::vector<u32> v;
    for (const auto& c : bank->calls) v.push_back(std::get<2>(c));
    return v;
  }
  bool has(u32 id) const { return std::find(triggered.begin(), triggered.end(), id) != triggered.end(); }

  ObjectP o{kCockpitSoundsPlayer};
  // The work block is reached from the same object address as o, so both describe one player.
  PlayerWorkP w = player_work(ObjectP(kCockpitSoundsPlayer));
  AircraftP b = g_PlayerAircraft.ptr();
  // Points into the aircraft's own live_row, so a write through r changes the row that the
  // aircraft carries.
  PlRowP r = b.at(&PlayerAircraft::live_row);
  std::set<s32> playing;
  s32 next = 100;
  s32 bank_state = 3;
  f32 meter_value = 0;
  u32 ticks = 0;
  s32 slot_row = 0;
  s32 aim = 0;
  // Set to 0, this makes Camera_GetActive return a null object.
  u32 camera = kCockpitSoundsCamera;
  std::vector<u32> triggered;
  // The recordings belong to the machine; SetUp stores their addresses here so that tests can
  // count, index and clear the calls.
  FakeCalls<SndManagerP, s32>* stops = nullptr;
  FakeCalls<SndManagerP, s32, Ptr<const Vec4>, Ptr<const Vec4>, Ptr<const Vec4>, f32, SndPan<s32>, SndPitch<s32>>*
      updates = nullptr;
  FakeCalls<SndManagerP, SndBank<s32>, SndEntry<s32>, Ptr<const Vec4>, Ptr<const Vec4>, Ptr<const Vec4>, s32>* bank =
      nullptr;
  FakeCalls<SndManagerP, u32, Ptr<const Vec4>, Ptr<const Vec4>, Ptr<const Vec4>, s32, f32>* delayed = nullptr;
  FakeCalls<u32, Vec4P, Vec4P, Vec4P, s8, f32, f32>* replays = nullptr;
};

TEST_F(CockpitSounds, WarningTicksAreThirtyOneFramesApart) {
  ticks = 0x30;  // both ticks every frame: the second slot waits behind the first's cooldown
  std::vector<s32> frames;
  // Seventy frames hold three starts, at 0, 31 and 62; a fourth would fall on frame 93.
  for (s32 f = 0; f < 70; ++f) {
    // Emptied each frame, so has() answers for this frame alone.
    triggered.clear();
    warnings();
    if (has(0x30000000)) frames.push_back(f);
    EXPECT_FALSE(has(0x30000001));
  }
  EXPECT_EQ(frames, (std::vector<s32>{0, 31, 62}));
}

TEST_F(CockpitSounds, WarningLoopsFollowTheirConditions) {
  // Each condition feeds its own slot: 0x40000 slot 0, 0x80000 slot 1 and PLS_OUTSIDE_INNER slot
  // 3, started in slot order.
  o->frame_flags = 0x40000 | 0x80000;
  b->state_flags = PLS_OUTSIDE_INNER;
  warnings();
  EXPECT_EQ(triggered, (std::vector<u32>{0x30000003, 0x30000004, 0x31000081}));
  warnings();  // active: nothing new
  EXPECT_EQ(triggered.size(), 3u);
  // Two of the three conditions end. Slots 0 and 3 must empty while slot 1 keeps its loop, which
  // shows that the slots are stopped one by one.
  o->frame_flags = 0x80000;
  b->state_flags = 0;
  warnings();
  EXPECT_EQ(warn(0), -1);
  EXPECT_NE(warn(1), -1);
  EXPECT_EQ(warn(3), -1);
  // Low altitude: the alarm of the view and a voice whose handle is not kept.
  g_Config->view_mode = 4;
  b->sound_events = 0x80;
  warnings();
  EXPECT_EQ(std::vector<u32>(triggered.end() - 2, triggered.end()), (std::vector<u32>{0x31000068, 0x3100005d}));
  // Cleared by hand, because this test does not run effects(), after which the gun test finds
  // sound_events at 0.
  b->sound_events = 0;
  warnings();
  EXPECT_EQ(warn(2), -1);
}

TEST_F(CockpitSounds, AtZeroHitPointsActiveSlotsStopAndIdleSlotsStillRun) {
  o->frame_flags = 0x40000;
  warnings();
  // Without a running slot here, the later check for -1 would prove nothing.
  ASSERT_NE(warn(0), -1);
  o->hit_points = 0;
  warnings();
  EXPECT_EQ(warn(0), -1);
  // 0x40000 is still set, yet the slot does not start again in the frame that stops it.
  EXPECT_EQ(triggered.size(), 1u);
  ticks = 0x10;
  warnings();  // the idle tick slot still sounds
  EXPECT_TRUE(has(0x30000000));
}

TEST_F(CockpitSounds, GunLoopStopsOnAViewChangeAndRestartsInTheNewView) {
  // A shot event with a nonzero cooldown starts the loop. The cooldown is not counted down here,
  // so the gun counts as firing until the test sets it to 0.
  b->gun_rounds = 50;
  b->gun_cooldown = 3;
  b->sound_events = PLE_GUN_SHOT;
  effects();
  // The engine layers go through the same bank call, so the count may be higher; the gun's call
  // comes first.
  ASSERT_EQ(bank->count() >= 1, true);
  EXPECT_EQ(std::get<1>((*bank)[0]), 7);  // the aircraft's bank
  EXPECT_EQ(std::get<2>((*bank)[0]), 0);  // entry 0x07000000 + view 0, low 24 bits
  const s32 loop = voice(kVoiceGun);
  EXPECT_EQ(b->sound_events, 0u);
  effects();  // firing on in the same view: kept
  EXPECT_EQ(voice(kVoiceGun), loop);
  EXPECT_TRUE(playing.count(loop));
  // The change ends the loop without starting another, though the cooldown is still 3. The new
  // view's loop waits for the next shot event.
  g_Config->view_mode = 3;
  effects();
  EXPECT_EQ(voice(kVoiceGun), -1);
  b->sound_events = PLE_GUN_SHOT;
  // The index of the next recorded call, which is the gun's.
  const size_t before = bank->count();
  effects();
  EXPECT_EQ(std::get<2>((*bank)[before]), 2);  // views beyond 1 take entry 2
  // The gun stopped firing: the loop ends.
  b->gun_cooldown = 0;
  effects();
  EXPECT_EQ(voice(kVoiceGun), -1);
}

TEST_F(CockpitSounds, AnUnreadyBankRetriesEveryFrame) {
  bank_state = 1;
  effects();
  // No start is attempted and the voices stay at -1, so the next frame finds them empty and tries
  // again.
  EXPECT_EQ(bank->count(), 0u);
  EXPECT_EQ(voice(kVoiceEngineA), -1);
  EXPECT_EQ(voice(kVoiceEngineC), -1);
  bank_state = 3;
  effects();
  EXPECT_EQ(entries(), (std::vector<u32>{5, 4, 3}));  // layers A, B, C
  EXPECT_NE(voice(kVoiceEngineA), -1);
}

TEST_F(CockpitSounds, EngineLayersApproachTheirTargets) {
  // Table k holds 1000 k + level.
  for (s32 t = 0; t < 8; ++t)
    for (s32 l = 0; l < kEngineLevels; ++l)
      m.poke<s32>(g_PlayerEngineTables.addr + 4u * static_cast<u32>(21 * t + l), 1000 * t + l);
  // The first frame starts the layers without updating them, so the three updates counted below
  // all come from the second.
  effects();  // start the layers
  b->throttle = 0.375f;
  b->afterburner_blend = 0.125f;  // level 5
  // Gives the approach a known start: 0 plus half of 6005 is 3002.5, stored as 3002.
  w->engine_param[2] = 0;
  effects();
  ASSERT_EQ(updates->count(), 3u);
  // Layer A: target table 6, value table 2.
  EXPECT_EQ(w->engine_param[2], 3002);  // half way to 6005, truncated
  EXPECT_EQ(std::get<7>((*updates)[0]), 3002);
  EXPECT_FLOAT_EQ(std::get<5>((*updates)[0]), 2005.0f / 4.0f);
  EXPECT_EQ(std::get<6>((*updates)[0]), 64);
  // Beyond the tables: the last level.
  b->throttle = 50.0f;
  // Emptied so that index 0 is layer A's update again.
  updates->calls.clear();
  effects();
  EXPECT_FLOAT_EQ(std::get<5>((*updates)[0]), 2020.0f / 4.0f);
  b->throttle = -5.0f;  // below the tables: the first level
  updates->calls.clear();
  effects();
  EXPECT_FLOAT_EQ(std::get<5>((*updates)[0]), 2000.0f / 4.0f);
  // The extra layer runs only for the aircraft that have it.
  r->gun_effects = 1;
  effects();
  EXPECT_NE(voice(kVoiceEngineExtra), -1);
}

TEST_F(CockpitSounds, TonesOneShotsAndTheMeterAlarm) {
  b->state_flags = 0x2000 | 0x0100;
  w->weapon_select = kSelectSpecial;
  slot_row = 22;
  g_Config->view_mode = 1;
  // Several events in one frame: each must be handled, and the whole word is back at 0 afterwards.
  b->sound_events = PLE_SELECT_STANDARD | PLE_REFUSED | 0x40 | 0x100;
  meter_value = 2.0f;
  effects();
  for (u32 id : {0x30000009u, 0x30000008u, 0x3000000fu, 0x30000007u, 0x30000005u, 0x3100006bu, 0x3100008cu})
    EXPECT_TRUE(has(id)) << std::hex << id;
  ASSERT_EQ(replays->count(), 1u);
  EXPECT_EQ(std::get<0>((*replays)[0]), 0x30000059u);
  EXPECT_EQ(std::get<4>((*replays)[0]), 1);  // the view as the variant
  EXPECT_NE(voice(kVoiceCockpit), -1);       // view 1
  EXPECT_EQ(w->last_view_mode, 1);
  EXPECT_EQ(b->sound_events, 0u);
  // The aim tone turns with the aim target; the meter alarm waits for a new crossing.
  aim = 1;
  triggered.clear();
  effects();
  // The exact list shows that running tones are not started again, and that the meter, still at
  // 2.0, does not repeat its alarm.
  EXPECT_EQ(triggered, (std::vector<u32>{0x3000000e}));
  EXPECT_EQ(voice(kVoiceAimOff), -1);
  // Falling to 0.5 arms the alarm again, so the return to 2.0 counts as a new crossing.
  meter_value = 0.5f;
  effects();
  meter_value = 2.0f;
  triggered.clear();
  effects();
  EXPECT_EQ(triggered, (std::vector<u32>{0x3100008c}));
  // Lock bits gone: tones stop.
  b->state_flags = 0;
  effects();
  EXPECT_EQ(voice(kVoiceTracking), -1);
  EXPECT_EQ(voice(kVoiceLock), -1);
}

TEST_F(CockpitSounds, GroundWindBelowItsHeight) {
  // The player is at 500, so the height is 50, half of the 100 limit, and the wind plays at half
  // of the planted level.
  b->ground_height = 450.0f;  // 50 above the ground
  effects();
  EXPECT_TRUE(has(0x3100004e));
  const size_t before = updates->count();
  effects();
  ASSERT_EQ(updates->count(), before + 4);  // three engine layers and the wind
  EXPECT_FLOAT_EQ(std::get<5>((*updates)[before + 3]), 0.5f);
  b->ground_height = 0.0f;
  effects();
  EXPECT_EQ(voice(kVoiceGround), -1);
}

TEST_F(CockpitSounds, DistanceSoundsGradeAndDelay) {
  const Ptr<Vec4> at(kPoint);
  struct Case {
    f32 d;
    u32 id;
    s32 delay;
  };
  // With bounds 100 and 200, a distance past a bound takes the next id, and its delay counts from
  // that bound: 150 gives 0x1001 and (150 - 100) / 10 = 5. Exactly on a bound the base id stays
  // with the full delay, so 200 gives 0x1000 and 20.
  for (const Case& c : {Case{50, 0x1000, 5}, Case{100, 0x1000, 10}, Case{150, 0x1001, 5}, Case{200, 0x1000, 20},
                        Case{250, 0x1002, 5}}) {
    *at = Vec4{c.d, 0, 0, 1};
    delayed->calls.clear();
    Player_PlayDistanceSe(m.game(), 0x1000, at, 0, 0, 100.0f, 200.0f);
    ASSERT_EQ(delayed->count(), 1u);
    EXPECT_EQ(std::get<1>((*delayed)[0]), c.id) << c.d;
    EXPECT_EQ(std::get<5>((*delayed)[0]), c.delay) << c.d;
    EXPECT_EQ(std::get<6>((*delayed)[0]), 0.5f);
  }
  delayed->calls.clear();
  // A null point and then a null camera: both return -1 and queue nothing.
  EXPECT_EQ(Player_PlayDistanceSe(m.game(), 0x1000, Ptr<Vec4>(0), 0, 0, 100.0f, 200.0f), -1);
  camera = 0;
  EXPECT_EQ(Player_PlayDistanceSe(m.game(), 0x1000, at, 0, 0, 100.0f, 200.0f), -1);
  EXPECT_EQ(delayed->count(), 0u);
}

TEST_F(CockpitSounds, StopAllAndReset) {
  *g_PlayerSfxVoices[3] = 12;
  *g_PlayerWarnVoices[15] = 13;
  Player_StopAllSounds(m.game(), w);
  // Two stops for two planted handles: voices at -1 are skipped, and the warning voices go before
  // the others.
  ASSERT_EQ(stops->count(), 2u);
  EXPECT_EQ(std::get<1>((*stops)[0]), 13);
  EXPECT_EQ(std::get<1>((*stops)[1]), 12);
  EXPECT_EQ(voice(3), -1);
  EXPECT_EQ(warn(15), -1);
  *g_PlayerWarnVoices[2] = 5;
  *g_PlayerWarnCooldown = 12;
  Player_ResetWarningVoices(m.game());
  EXPECT_EQ(warn(2), -1);
  // -1 is the idle cooldown; after the same reset in SetUp, the first tick sounds on frame 0.
  EXPECT_EQ(*g_PlayerWarnCooldown, -1);
  // The bank helper and the plain one-shot.
  Player_PlaySe(m.game(), 0x30000001);
  EXPECT_EQ(triggered.back(), 0x30000001u);
  bank_state = 0;
  EXPECT_EQ(Player_PlaySeIfLoaded(m.game(), 7, 0x08000003, Ptr<Vec4>(0), Ptr<Vec4>(0), Ptr<Vec4>(0)), -1);
}

using CockpitSoundsRegistration = GameTest;

TEST_F(CockpitSoundsRegistration, FunctionsAndData) {
  expect_functions_at({FUNCTION_AT(Aircraft_WarningSounds), FUNCTION_AT(Aircraft_UpdateEffects),
                       FUNCTION_AT(Player_ResetWarningVoices), FUNCTION_AT(Player_StopAllSounds),
                       FUNCTION_AT(Player_SoundCtxInit), FUNCTION_AT(Player_PlaySeIfLoaded), FUNCTION_AT(Player_PlaySe),
                       FUNCTION_AT(Player_PlayDistanceSe)});
  // Sizes are in bytes: 24 is six slots of 4, and 672 is eight tables of 21 words.
  expect_data_at({{0x08a8bec0, "g_PlayerWarnCooldown", 1},
                  {0x08a439dc, "g_PlayerWarnSlotTable", 24},
                  {0x08a539f8, "g_PlayerEngineTables", 672}});
}

}  // namespace
