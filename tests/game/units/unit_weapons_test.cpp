/*
 * Drives the unit weapon routines one call per simulated frame and checks the shots, launches,
 * sounds, radio calls and replay events that reach faked engine functions. A common fixture plants
 * round constants, the jump table, the fakes, one gun emplacement and its target; derived fixtures
 * fill in a zeroed record for their weapon. Timers and counters live in the unit's weapon slot and
 * carry over from call to call, so a test resets the slot or sets its fields before a new
 * scenario. The last fixture replaces the weapon routines themselves with fakes to check which one
 * a shot is sent to and what holds it back.
 */
#include <cmath>
#include <functional>
#include <vector>

#include "game/effects/effects.h"
#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/mission/mission.h"
#include "game/replay/replay.h"
#include "game/units/npc.h"
#include "game/units/unit_devices.h"
#include "game/units/unit_weapons.h"
#include "game/weapons/weapons.h"
#include "tests/game/units/units_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kGlow = units_mem::kScratch + 0x1000;     // the object the glow spawn hands out
constexpr u32 kBeamObj = units_mem::kScratch + 0x1200;  // a beam unit's attached object

// A shot of Gun_FireUnit as it was made.
struct Shot {
  // Held by value: the fake receives pointers into emulated memory, so the vectors are copied
  // while the call is still running.
  Vec4 origin, dir;
  s32 gun;
  u8 hit;
};

// Shared ground for the weapon tests. Members such as roll, blocked and ended are the answers the
// fakes give, read at call time, so a test can change them between two steps. The pointers below
// give access to the recorded calls of each fake.
class UnitWeapons : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    // The constants get small round values here, so that the expected numbers in the tests can be
    // worked out by hand. They differ where two could be mistaken for each other, such as the slow
    // and slower lock factors 2 and 3.
    m.plant(k_GunMuzzleHeight, 4.0f);
    m.plant(k_GunMountDistance, 1.0f);
    m.plant(k_GunConeNarrowDivisor, 10.0f);
    m.plant(k_GunConeNarrowFactor, 0.5f);
    m.plant(k_LineProbeW, 1.0f);
    m.plant(k_LineProbeMaxDistance, 7777.0f);
    m.plant(k_AntiObjectShotScale, 2.0f);
    m.plant(k_MissileFastLockDivisor, 2.0f);
    m.plant(k_MissileSlowLockFactor, 2.0f);
    m.plant(k_MissileSlowerLockFactor, 3.0f);
    m.plant(k_MissileKind5HoldHeight, 100.0f);
    m.plant(k_MissileConeNarrowDivisor, 10.0f);
    m.plant(k_MissileConeNarrowFactor, 0.5f);
    m.plant(k_MissileSlowSpeed, 5.0f);
    m.plant(k_MissileMinSpeed, 12.0f);
    m.plant(k_MissileLaunchBump, 8.0f);
    m.plant(k_MissileLeadFactor, 10.0f);
    m.plant(k_BeamLength, 1000.0f);
    m.plant(k_BeamMissileSpeed, 30.0f);
    m.plant(k_BeamHitLo, -20.0f);
    m.plant(k_BeamHitHi, 20.0f);
    m.plant(k_GlowHeight, 3.0f);
    m.plant(k_GlowReach, 10.0f);
    m.plant(k_GlowRise, 5.0f);
    m.plant(k_GlowParam, 0.75f);
    m.plant(k_ChargedAimRatio, 2.0f);
    m.plant(k_ChargedAimWalk, 1.0f);
    m.plant(k_ChargedAimStart, 5.0f);
    m.plant(k_ChargedShotScale, 3.0f);
    m.plant(k_AiEulerClampHi, 1.0f);
    // Entry k is the code address the dispatcher goes to for weapon kind k. The words must be ones
    // it knows, as an unknown one ends the program.
    const u32 blocks[8] = {0x088de314, 0x088de268, 0x088de284, 0x088de2a0,
                           0x088de2b8, 0x088de2d0, 0x088de2ec, 0x088de304};
    for (s32 k = 0; k < 8; ++k) *g_UnitWeaponJumpTable[k] = blocks[k];

    m.fake(Gun_FireUnit, [this](Game, ObjectP, Vec4P origin, Vec4P dir, s32 gun, u8 hit, u8) {
      shots.push_back({*origin, *dir, gun, hit});
    });
    sounds = &m.fake(Replay_PlaySound);
    // Each draw returns the same chosen number. Hit chances compare it modulo 100: with a chance
    // of 18, a roll of 117 counts as 17 and hits, while 18 misses.
    m.fake(Rand_Next, [this](Game) { return roll; });
    // A spread of 0 keeps the shot directions exact; the bounds asked for are still recorded.
    spreads = &m.fake(Rand_FloatRange, [](Game, f32, f32) { return 0.0f; });
    // The whole 128-byte probe is copied during the call, because the routine builds it on the
    // emulated stack. An empty vector afterwards, if a test cleared it, means that no probe was
    // made.
    m.fake(Obj_QueryCollisionAlt, [this](Game, CollProbeP q, u32) {
      probe.assign(128, 0);
      for (u32 i = 0; i < 128; ++i) probe[i] = m.peek<u8>(q.addr() + i);
      return blocked;
    });
    // The argument is the address of a hit record for some messages and 0 for others, so it is
    // read only when set.
    sends = &m.fake(Obj_Send, [this](Game, ObjectP, ObjectP, u8, u32 arg) {
      if (arg) hit_record = *HitRecordP(arg);
      return 0;
    });
    // The three lead points differ only in x (10, 20, 30), which lets a test tell from the shot
    // direction which one was used.
    m.fake(Entity_FocusLeadPoint1, [](Game, Vec4P out) { *out = Vec4{10, 0, -100, 0}; });
    m.fake(Entity_FocusLeadPoint2, [](Game, Vec4P out) { *out = Vec4{20, 0, -100, 0}; });
    m.fake(Entity_FocusLeadPoint3, [](Game, Vec4P out) { *out = Vec4{30, 0, -100, 0}; });
    launches = &m.fake(Wpn_UnitLaunch);
    radio = &m.fake(Radio_OnUnitEvent);
    m.fake(Config_GetByte335, [this](Game, ConfigP) { return ended; });
    bursts = &m.fake(Wpn_SpawnClass64);
    // An empty range fails the test, since callers are expected to skip the draw then. Returning
    // lo + 1 keeps a drawn value apart from a low end taken without a draw.
    ranges = &m.fake(Rand_Range, [](Game, s32 lo, s32 hi) {
      EXPECT_NE(lo, hi);
      return lo + 1;
    });
    emitters = &m.fake(Wpn_LaunchShellByKind);
    stops = &m.fake(Fx_SetStopFlag);
    actions = &m.fake(Mission_ExecAction);
    events = &m.fake(Replay_RecordEvent);
    spawns = &m.fake(Obj_SpawnClass, [](Game, s32, s16, Vec4P, Vec4P, ObjectP, u32) { return ObjectP(kGlow); });
    states = &m.fake(Obj_SetState);
    // Stores the value at offset 232 of the object, 8 bytes into the block at 224 whose address it
    // returns, so a test can read it back from there.
    m.fake(Model_SetParamB, [](Game, ObjectP o, f32 v) {
      o.store<f32>(232, v);
      return o.addr() + 224;
    });
    // Divides all four components in place and returns the same pointer, w included.
    m.fake(Vec4_MulByRatio, [](Game, Vec4P v, f32 d) {
      v->x /= d, v->y /= d, v->z /= d, v->w /= d;
      return v;
    });

    // A gun emplacement at the origin facing -z, its target 100 ahead.
    u = add_unit({.type = 3, .flags = UNITF_SIDE1, .class_id = 50});
    // Airborne and of the other side, so the target passes the side and kind rules unless a test
    // changes its flags.
    foe = add_unit({.type = 1, .flags = UNITF_SIDE0 | UNITF_AIRBORNE, .class_id = 60});
    foe.obj->pos = Vec4{0, 0, -100, 0};
    aim_at(foe);
    // With an identity mount the gun points down -z, straight at the target, so the cone tests see
    // an angle of 0 until the target is moved.
    Mtx_Identity(g(), mount_matrix(u.rec));
    // Drops the calls made while setting up, so that the trace holds only what a test causes.
    m.trace.clear();
  }

  // The unit's target: another unit, or the player (slot 0).
  void aim_at(const Unit& t) {
    // The object and the slot number have to agree: the dispatcher refuses to fire when either is
    // missing, and slot 0 marks the player.
    u.rec->target = t.obj;
    u.rec->target_slot = static_cast<u8>(t.slot);
  }
  void aim_at_player() {
    player->pos = Vec4{0, 0, -100, 0};
    u.rec->target = player;
    u.rec->target_slot = 0;
  }
  // A weapon record of level section k, row 0, level 0, bound to slot 1 of the unit.
  template <typename R>
  Ptr<R> weapon(s32 section) {
    // Zeroes the record in place, so a test need set only the fields it cares about. It points the
    // slot at the record but leaves the slot's timers and counters alone; Entity_InitMissionRecord
    // clears those.
    Ptr<R> q(level_section(section));
    for (u32 i = 0; i < sizeof(R); ++i) m.poke<u8>(q.addr() + i, 0);
    u.rec->weapon1.record = q.addr();
    u.rec->weapon1.level = 0;
    return q;
  }
  Ptr<WeaponSlot> slot() { return u.rec.at(&UnitRecord::weapon1); }
  // A frame on which the unit's masked tests run (or not).
  void frame(bool on_mask) {
    // Masked tests run when the low bits of the frame counter equal those of the slot number.
    // Adding 1 changes the lowest bit, so the other frame misses the masks 7, 15 and 31 alike.
    g_MissionWork->frame_counter = on_mask ? static_cast<u32>(u.slot) : static_cast<u32>(u.slot) + 1;
  }
  std::vector<u32> sound_ids() {
    // Element 0 is the sound id: the recorded tuples leave out the leading Game argument. The same
    // holds for the two helpers below.
    std::vector<u32> v;
    for (const auto& c : sounds->calls) v.push_back(std::get<0>(c));
    return v;
  }
  std::vector<s32> radio_codes() {
    std::vector<s32> v;
    for (const auto& c : radio->calls) v.push_back(std::get<0>(c));
    return v;
  }
  std::vector<u32> event_kinds() {
    std::vector<u32> v;
    for (const auto& c : events->calls) v.push_back(std::get<1>(c));
    return v;
  }

  // The shooting unit and its usual target; both are rebuilt for each test.
  Unit u, foe;
  std::vector<Shot> shots;
  s32 roll = 0;
  // Result of the faked collision query; non-zero means that something stands in the line of fire.
  u8 blocked = 0;
  // Result of Config_GetByte335; non-zero makes the dispatcher hold all fire.
  s8 ended = 0;
  std::vector<u8> probe;
  // Last hit record sent along with a message; it keeps its old content when a later message
  // carries none.
  HitRecord hit_record{};
  // Set by SetUp and recording from then on. Counts run on through a test, so one that needs a
  // fresh count clears the calls first.
  FakeCalls<u32, Vec4P, Vec4P, Vec4P, s8, f32, f32>* sounds = nullptr;
  FakeCalls<f32, f32>* spreads = nullptr;
  FakeCalls<ObjectP, ObjectP, u8, u32>* sends = nullptr;
  FakeCalls<ObjectP, ObjectP, u8, u8, Vec4P, f32>* launches = nullptr;
  FakeCalls<s32, u32>* radio = nullptr;
  FakeCalls<ObjectP, Vec4P, s16, s16>* bursts = nullptr;
  FakeCalls<s32, s32>* ranges = nullptr;
  FakeCalls<ObjectP, Vec4P, Vec4P, u8, f32>* emitters = nullptr;
  FakeCalls<ObjectP>* stops = nullptr;
  FakeCalls<s32, s32>* actions = nullptr;
  FakeCalls<ObjectP, u32, u32, u32>* events = nullptr;
  FakeCalls<s32, s16, Vec4P, Vec4P, ObjectP, u32>* spawns = nullptr;
  FakeCalls<ObjectP, u8>* states = nullptr;
};

// ---- the cannon -------------------------------------------------------------------------------
class UnitGun : public UnitWeapons {
 protected:
  // Base set-up comes first, as weapon() writes to the unit created there. The cone is in radians:
  // 0.5 lets through about 28 degrees to each side of the barrel.
  void SetUp() override {
    UnitWeapons::SetUp();
    q = weapon<GunWeaponRecord>(1);
    q->range = 1000.0f;
    q->cone = 0.5f;
    q->burst_length = 3;
    q->reload = 30;
    q->shot_interval = 1;
    q->hit_chance = 18;
  }
  // The calls (1-based) on which a shot fell, over n calls.
  std::vector<s32> shot_calls(s32 n, s32 row = 0) {
    // Works on the slot as it stands and leaves it where the last call put it, so two calls in a
    // row continue the same burst or reload.
    std::vector<s32> v;
    for (s32 i = 1; i <= n; ++i) {
      const size_t before = shots.size();
      Unit_WeaponGun(g(), u.obj, u.rec, slot(), row);
      if (shots.size() > before) v.push_back(i);
    }
    return v;
  }
  Ptr<GunWeaponRecord> q;
};

// Checks the rhythm of shots within a burst and the wait between bursts.
TEST_F(UnitGun, BurstsAndReload) {
  // Three shots one frame apart, then a reload of 30: the next burst starts on the 30th call
  // after the one that ended the burst.
  EXPECT_EQ(shot_calls(40), (std::vector<s32>{1, 2, 3, 34, 35, 36}));
  // Call 37 ends the second burst and sets the timer to 30; calls 38, 39 and 40 bring it down to
  // 27.
  EXPECT_EQ(slot()->timer, 30 - 3);

  // Two frames apart: frames 2 and 4 of a burst of four.
  Entity_InitMissionRecord(g(), slot());
  shots.clear();
  q->shot_interval = 2;
  q->burst_length = 4;
  // Calls 2 and 4 fire, and call 5 finds the burst of four over: it sets the reload and clears the
  // counter.
  EXPECT_EQ(shot_calls(5), (std::vector<s32>{2, 4}));
  EXPECT_EQ(slot()->timer, 30);
  EXPECT_EQ(slot()->counter, 0);
}

// Three conditions have to hold together for the shorter reload: the side, the flag and a mode
// other than multiplayer. Each of the later cases breaks one of them.
TEST_F(UnitGun, TheReloadIsHalvedForFastSideOneUnitsOutsideMultiplayer) {
  struct Case {
    u32 side;
    u32 rec_flags;
    s8 mode;
    s16 want;
  } cases[] = {{UNITF_SIDE1, RECF_FAST_RELOAD, 0, 15},
               {UNITF_SIDE1, 0, 0, 31},
               {UNITF_SIDE0, RECF_FAST_RELOAD, 0, 31},
               {UNITF_SIDE1, RECF_FAST_RELOAD, 2, 31}};
  // An odd reload shows the rounding: 31 / 2 is 15.5 and 15 is kept.
  q->reload = 31;
  q->burst_length = 0;  // the first call ends the (empty) burst
  for (const Case& c : cases) {
    u.obj->unit_flags = c.side;
    u.rec->flags = c.rec_flags;
    play_mode = c.mode;
    Entity_InitMissionRecord(g(), slot());
    Unit_WeaponGun(g(), u.obj, u.rec, slot(), 0);
    EXPECT_EQ(slot()->timer, c.want) << std::hex << c.side << " " << c.rec_flags << " " << int(c.mode);
  }
}

// Each row changes placement type, level, weapon row or roll and states the shot that must follow.
// Against another unit the aim is the target itself; against the player the level picks the lead
// point: 0 the first, 1 the second, 2 and 255 the third. Weapon row 4 fires gun 5, while rows 0
// and 3 fire gun 7.
TEST_F(UnitGun, AimOriginGunTypeAndHitChance) {
  struct Case {
    u8 type;
    bool at_player;
    u8 level;
    s32 row;
    s32 roll;
    Vec4 point;  // aimed at (the direction is taken from the raised origin)
    s32 gun;
    u8 hit;
    u32 sound;
  } cases[] = {
      {3, false, 0, 0, 17, {0, 0, -100, 0}, 7, 1, 0x30000095},
      {4, false, 0, 4, 18, {0, 0, -100, 0}, 5, 0, 0x30000095},
      {5, true, 0, 0, 117, {10, 0, -100, 0}, 7, 1, 0x30000098},
      {6, true, 1, 0, 99, {20, 0, -100, 0}, 7, 0, 0x30000098},
      {2, true, 2, 0, 0, {30, 0, -100, 0}, 7, 1, 0},
      {2, true, 255, 3, 0, {30, 0, -100, 0}, 7, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " level " << int(c.level));
    u.rec->placement->type = c.type;
    if (c.at_player) {
      aim_at_player();
    } else {
      aim_at(foe);
    }
    roll = c.roll;
    // A fresh slot makes the next call the first of a burst, so exactly one shot falls per case.
    Entity_InitMissionRecord(g(), slot());
    slot()->level = c.level;
    shots.clear();
    sounds->calls.clear();
    Unit_WeaponGun(g(), u.obj, u.rec, slot(), c.row);
    ASSERT_EQ(shots.size(), 1u);
    // The unit stands at 0 and the muzzle height is 4, hence an origin of y = 4.
    EXPECT_TRUE(vec_near({0, 4, 0, 0}, shots[0].origin, 1e-6f));
    // The direction runs from the raised origin to the aim point. For the first case that is (0,
    // -4, -100) over its length of about 100.08.
    Vec4 d{c.point.x, c.point.y - 4, c.point.z, 0};
    const f32 len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    EXPECT_TRUE(vec_near({d.x / len, d.y / len, d.z / len, 0}, shots[0].dir, 1e-5f));
    EXPECT_EQ(shots[0].gun, c.gun);
    EXPECT_EQ(shots[0].hit, c.hit);
    EXPECT_EQ(sound_ids(), c.sound ? std::vector<u32>{c.sound} : std::vector<u32>{});
  }
  // The spread: each axis gets a draw in [-sin(spread), sin(spread)].
  q->spread = 0.5f;
  // The draws themselves come back as 0, so only their number and the bounds of about -0.479 and
  // 0.479 are checked.
  spreads->calls.clear();
  Entity_InitMissionRecord(g(), slot());
  Unit_WeaponGun(g(), u.obj, u.rec, slot(), 0);
  ASSERT_EQ(spreads->count(), 3u);
  EXPECT_EQ((*spreads)[0], std::make_tuple(-std::sin(0.5f), std::sin(0.5f)));

  // Aircraft and type 7 fire along their motion at the player; an airborne origin is not raised.
  shots.clear();
  u.rec->placement->type = 1;
  u.obj->unit_flags |= UNITF_AIRBORNE;
  // A velocity of length 2 has to come out as a direction of length 1. The target is still the
  // player from the last case above.
  u.obj->velocity = Vec4{0, 0, -2, 0};
  Entity_InitMissionRecord(g(), slot());
  Unit_WeaponGun(g(), u.obj, u.rec, slot(), 0);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_TRUE(vec_near({0, 0, 0, 0}, shots[0].origin, 0));
  EXPECT_TRUE(vec_near({0, 0, -1, 0}, shots[0].dir, 1e-6f));
}

// Goes through the reasons for which a gun gives up its target. Losing it clears the slot's flag
// and burst counter, but the timer goes on counting.
TEST_F(UnitGun, TargetLossByMissionRuleBoxAndCone) {
  // Mission index 1: an airborne side-0 unit never fires at a target that is not airborne.
  g_MissionWork->mission_index = 1;
  u.obj->unit_flags = UNITF_SIDE0 | UNITF_AIRBORNE;
  foe.obj->unit_flags = UNITF_SIDE1;
  slot()->flag = 1;
  EXPECT_TRUE(shot_calls(5).empty());
  EXPECT_EQ(slot()->flag, 0);
  // The timer started at 0 and went down by 1 on each of the five calls, so a lost target does not
  // stop a reload.
  EXPECT_EQ(slot()->timer, -5);  // the countdown keeps running
  foe.obj->unit_flags |= UNITF_AIRBORNE;
  EXPECT_EQ(shot_calls(1).size(), 1u);
  play_mode = 2;  // not in multiplayer
  foe.obj->unit_flags = UNITF_SIDE1;
  Entity_InitMissionRecord(g(), slot());
  EXPECT_EQ(shot_calls(1).size(), 1u);
  play_mode = 0;
  g_MissionWork->mission_index = 0;

  // Out of the box.
  Entity_InitMissionRecord(g(), slot());
  // One unit beyond the range of 1000 along z.
  foe.obj->pos = Vec4{0, 0, -1001, 0};
  EXPECT_TRUE(shot_calls(1).empty());

  // Off the cone: lost before a burst on every frame, during one only on the mask-7 frames.
  foe.obj->pos = Vec4{100, 0, -100, 0};  // 45 degrees off, the cone is 0.5
  // The reset puts the burst counter at 0, which is what makes the cone test run although the
  // frame is off the mask.
  Entity_InitMissionRecord(g(), slot());
  frame(false);
  EXPECT_TRUE(shot_calls(1).empty());
  // Counter 1 and timer 0 put the slot in the middle of a burst, where the same target outside the
  // cone is still fired at until a mask-7 frame comes.
  slot()->counter = 1;
  slot()->timer = 0;
  EXPECT_EQ(shot_calls(1).size(), 1u);
  frame(true);
  EXPECT_TRUE(shot_calls(1).empty());
  EXPECT_EQ(slot()->counter, 0);
  // ... but not for units without the cone test, or of placement types 4 and 5.
  for (auto [rec_flags, type] : {std::pair<u32, u8>{RECF_NO_CONE, 3}, {0, 4}, {0, 5}}) {
    // The target is still 45 degrees off and the frame is on the mask, so a shot here can only
    // come from skipping the cone test.
    u.rec->flags = rec_flags;
    u.rec->placement->type = type;
    Entity_InitMissionRecord(g(), slot());
    EXPECT_EQ(shot_calls(1).size(), 1u) << rec_flags << " " << int(type);
  }
  u.rec->flags = 0;
  u.rec->placement->type = 3;

  // The player's flight byte narrows the cone: 0.8 less 6 / 10 x 0.5 is 0.5, below 45 degrees.
  q->cone = 0.8f;
  Entity_InitMissionRecord(g(), slot());
  EXPECT_EQ(shot_calls(1).size(), 1u);
  g_PlayerAircraft->spawn_state = 6;
  Entity_InitMissionRecord(g(), slot());
  EXPECT_TRUE(shot_calls(1).empty());
  // Narrowed below 0 the cone is 0: nothing is inside it.
  g_PlayerAircraft->spawn_state = 200;
  foe.obj->pos = Vec4{0, 0, -100, 0};
  Entity_InitMissionRecord(g(), slot());
  EXPECT_TRUE(shot_calls(1).empty());
}

// Class 142 in mission index 1 looks along its line of fire before shooting. The test reads the
// probe byte by byte: start at 0, end at 16, difference at 32, unit direction at 48, length at 100
// and the distance limit at 104.
TEST_F(UnitGun, TheLineTestOfMissionOneProbesTheSegment) {
  g_MissionWork->mission_index = 1;
  u.rec->class_record->class_id = 142;
  // The w of 9 must not reach the probe's points; the planted 1 takes its place, and the
  // difference gets a w of 0.
  u.obj->pos = Vec4{1, 2, 3, 9};
  // Fills the 0x800 bytes below the stack pointer, so that a probe field left unwritten would show
  // up as garbage instead of a lucky 0.
  foe.obj->pos = Vec4{1, 2, -97, 9};
  // Stack garbage where the probe goes: it is zeroed whole.
  for (u32 a = m.ctx.r[R_SP] - 0x800; a < m.ctx.r[R_SP]; a += 4) m.poke<u32>(a, 0xDEADBEEF);
  blocked = 1;
  // Off the mask on purpose: before a burst starts, the probe is made regardless of the frame.
  frame(false);
  EXPECT_TRUE(shot_calls(1).empty());
  ASSERT_EQ(probe.size(), 128u);
  auto f32_at = [&](u32 off) {
    // Copied out with memcpy, since a byte buffer may not be read directly as a float.
    f32 v;
    std::memcpy(&v, &probe[off], 4);
    return v;
  };
  auto vec_at = [&](u32 off) { return Vec4{f32_at(off), f32_at(off + 4), f32_at(off + 8), f32_at(off + 12)}; };
  EXPECT_TRUE(vec_bits({1, 2, 3, 1}, vec_at(0)));
  EXPECT_TRUE(vec_bits({1, 2, -97, 1}, vec_at(16)));
  EXPECT_TRUE(vec_bits({0, 0, -100, 0}, vec_at(32)));
  EXPECT_TRUE(vec_near({0, 0, -1, 0}, vec_at(48), 1e-6f));
  EXPECT_EQ(f32_at(100), 100.0f);
  EXPECT_EQ(f32_at(104), 7777.0f);
  for (u32 i = 64; i < 100; ++i) EXPECT_EQ(probe[i], 0) << i;
  for (u32 i = 108; i < 128; ++i) EXPECT_EQ(probe[i], 0) << i;

  // During a burst only on the mask-15 frames; other classes and missions never probe.
  blocked = 1;
  // In the middle of a burst and off the mask the obstacle goes unseen: the shot falls and the
  // probe stays empty.
  slot()->counter = 1;
  slot()->timer = 0;
  probe.clear();
  EXPECT_EQ(shot_calls(1).size(), 1u);
  EXPECT_TRUE(probe.empty());
  u.rec->class_record->class_id = 143;
  Entity_InitMissionRecord(g(), slot());
  EXPECT_EQ(shot_calls(1).size(), 1u);
  EXPECT_TRUE(probe.empty());
  // With the line clear the same class probes and then fires, so the earlier silence came from the
  // obstacle.
  blocked = 0;
  u.rec->class_record->class_id = 142;
  Entity_InitMissionRecord(g(), slot());
  EXPECT_EQ(shot_calls(1).size(), 1u);
  EXPECT_FALSE(probe.empty());
}

// Class 173 in mission index 8 also sets the pulse sub-counter of its pose to 1 on the call that
// begins a burst. Clearing it by hand shows that the second call leaves it alone.
TEST_F(UnitGun, ADeviceUnitStartsItsBurstCounter) {
  g_MissionWork->mission_index = 8;
  u.rec->class_record->class_id = 173;
  Unit_WeaponGun(g(), u.obj, u.rec, slot(), 0);
  EXPECT_EQ(u.rec->pose->pulse.sub_counter, 1);
  u.rec->pose->pulse.sub_counter = 0;
  Unit_WeaponGun(g(), u.obj, u.rec, slot(), 0);  // not on later frames of the burst
  EXPECT_EQ(u.rec->pose->pulse.sub_counter, 0);
}

// Unit_FireAtObject fires on every fourth call here and counts its shots in the slot. Once the
// count reaches a limit taken from the low bits of the frame counter, it sends message 27 to the
// target, forgets the target and starts the count again.
TEST_F(UnitGun, TheAntiObjectCannonHitsAfterItsFifthShot) {
  Ptr<WeaponSlot> w = slot();
  w->since_shot = 0;
  // Four shots already counted make the next one the fifth, which is the limit for this frame.
  w->burst_shots = 4;
  g_MissionWork->frame_counter = 8;  // low bits 0: five shots
  for (s32 i = 0; i < 3; ++i) Unit_FireAtObject(g(), u.obj, u.rec, w, 7);
  EXPECT_TRUE(shots.empty());
  Unit_FireAtObject(g(), u.obj, u.rec, w, 7);
  ASSERT_EQ(shots.size(), 1u);
  // The unit direction (0, 0, -1) times the planted scale of 2.
  EXPECT_TRUE(vec_near({0, 0, -2, 0}, shots[0].dir, 1e-6f));
  EXPECT_EQ(shots[0].gun, 7);
  EXPECT_EQ(shots[0].hit, 0);
  ASSERT_EQ(sends->count(), 1u);
  EXPECT_EQ((*sends)[0], std::make_tuple(as_object(u.obj), as_object(foe.obj), u8{27}, 0u));
  EXPECT_FALSE(u.rec->target);
  EXPECT_EQ(w->burst_shots, 0);

  // Frame low bits 3: eight shots.
  aim_at(foe);
  g_MissionWork->frame_counter = 3;
  // From 6 the next shot makes 7, still short of eight, so no second message is sent and the count
  // stays.
  w->burst_shots = 6;
  w->since_shot = 3;
  Unit_FireAtObject(g(), u.obj, u.rec, w, 7);
  EXPECT_EQ(sends->count(), 1u);
  EXPECT_EQ(w->burst_shots, 7);
}

// Entity_GetRecordWord128 goes from the object to its slot and on to the record's target. It gives
// none for slot 1 even with a target set, for a slot without a record, and for slot number 255.
TEST_F(UnitGun, TheTargetOfASlotsUnit) {
  EXPECT_EQ(Entity_GetRecordWord128(g(), u.obj), foe.obj);
  Unit one = add_unit_at(1, {.type = 3});
  one.rec->target = foe.obj;
  EXPECT_FALSE(Entity_GetRecordWord128(g(), one.obj));
  g_EntitySlots[u.slot]->record = RecordP{};
  EXPECT_FALSE(Entity_GetRecordWord128(g(), u.obj));
  u.obj->entity_slot = 255;
  EXPECT_FALSE(Entity_GetRecordWord128(g(), u.obj));
}

// A reset clears the running state but not what the weapon is. The other tests depend on this when
// they reset the slot and go on with the same record.
TEST_F(UnitGun, TheSlotResetKeepsRecordAndLevel) {
  Ptr<WeaponSlot> w = slot();
  w->level = 2;
  w->timer = 5;
  w->counter = 6;
  w->flag = 7;
  w->since_shot = 8;
  w->burst_shots = 9;
  const u32 record = w->record;
  Entity_InitMissionRecord(g(), w);
  EXPECT_EQ(w->record, record);
  EXPECT_EQ(w->level, 2);
  EXPECT_EQ(w->timer + w->counter + w->flag + w->since_shot + w->burst_shots, 0);
}

// ---- missiles -----------------------------------------------------------------------------------
class UnitMissile : public UnitWeapons {
 protected:
  void SetUp() override {
    UnitWeapons::SetUp();
    q = weapon<MissileWeaponRecord>(2);
    q->missile_row = 45;
    q->range = 1000.0f;
    q->cone = 0.5f;
    q->lock_time = 3;
    q->reload = 20;
    // Above the planted slow speed of 5, so launches from the ground keep this speed unless a test
    // lowers it.
    u.rec->speed = 9.0f;
  }
  // Calls until a launch (at most n); the call of the launch, 0 for none.
  s32 until_launch(s32 n, s32 kind = 2) {
    // Returns at the first launch with the slot as it was left, so a second call measures the time
    // from that launch to the next. Kind 2 is the default; kind 5 uses the same routine.
    for (s32 i = 1; i <= n; ++i) {
      const size_t before = launches->count();
      Unit_WeaponMissile(g(), u.obj, u.rec, slot(), kind);
      if (launches->count() > before) return i;
    }
    return 0;
  }
  Ptr<MissileWeaponRecord> q;
};

// A lock time of 3 launches on the third call. After that the reload of 20 is the longer wait, so
// the next launch comes 20 calls later with the lock long since complete.
TEST_F(UnitMissile, LockOnLaunchAndReload) {
  EXPECT_EQ(until_launch(10), 3);
  ASSERT_EQ(launches->count(), 1u);
  // A ground launcher: raised by the bump for the launch, the slower speed replaced.
  EXPECT_EQ((*launches)[0], std::make_tuple(as_object(u.obj), as_object(foe.obj), u8{45}, u8{255}, Vec4P{}, 9.0f));
  // The launch bump must be taken back afterwards, or the unit would climb with each missile.
  EXPECT_EQ(u.obj->pos.y, 0.0f);
  EXPECT_EQ(sound_ids(), (std::vector<u32>{0x30000092}));
  EXPECT_EQ(slot()->timer, 20);
  EXPECT_EQ(slot()->counter, 0);
  EXPECT_TRUE(foe.obj->unit_flags & UNITF_LOCKED_ON);
  // The reload counts down to 0 and never below; the lock runs meanwhile.
  EXPECT_EQ(until_launch(30), 20);
  EXPECT_EQ(slot()->timer, 20);

  u.rec->speed = 5.0f;
  Entity_InitMissionRecord(g(), slot());
  until_launch(5);
  // Index 2 is the third launch of the test. A speed of 5 is at the slow limit and is replaced by
  // the least speed of 12.
  EXPECT_EQ(std::get<5>((*launches)[2]), 12.0f);
}

// Rows 40 to 59 are launched as they stand. Anything else falls back to 99, including the negative
// one.
TEST_F(UnitMissile, MissileRowsOutsideTheirRangeBecome99) {
  for (auto [row, want] :
       {std::pair<s8, u8>{45, 45}, {40, 40}, {59, 59}, {99, 99}, {30, 99}, {60, 99}, {98, 99}, {-1, 99}}) {
    q->missile_row = row;
    Entity_InitMissionRecord(g(), slot());
    launches->calls.clear();
    ASSERT_EQ(until_launch(5), 3);
    EXPECT_EQ(std::get<2>((*launches)[0]), want) << int(row);
  }
  // A side-0 unit at a flagged slot launches row 50.
  u.obj->unit_flags = UNITF_SIDE0;
  // The flag sits on the target's placement. The record still holds row -1, which would give 99,
  // so 50 shows that this rule comes before the range check.
  foe.rec->placement->side |= 0x80;
  Entity_InitMissionRecord(g(), slot());
  launches->calls.clear();
  until_launch(5);
  EXPECT_EQ(std::get<2>((*launches)[0]), 50);
}

// The lock time is 3 frames before any factor. The factors multiply: 3 x 2 = 6, 3 x 3 = 9, and
// with both flags 3 x 2 x 3 = 18. Halving drops the fraction, so 1.5 becomes 1.
TEST_F(UnitMissile, LockTimesByFlags) {
  struct Case {
    u32 side, rec_flags, target_flags;
    s8 mode;
    s32 want;  // the call of the launch
  } cases[] = {
      {UNITF_SIDE1, 0, 0, 0, 3},
      {UNITF_SIDE1, RECF_FAST_RELOAD, 0, 0, 1},  // 3 / 2 = 1.5: one frame
      {UNITF_SIDE1, RECF_FAST_RELOAD, 0, 2, 3},
      {UNITF_SIDE1, 0, UNITF_LOCK_SLOW, 0, 6},
      {UNITF_SIDE1, 0, UNITF_LOCK_SLOWER, 0, 9},
      {UNITF_SIDE1, 0, UNITF_LOCK_SLOW | UNITF_LOCK_SLOWER, 0, 18},
  };
  for (const Case& c : cases) {
    u.obj->unit_flags = c.side;
    u.rec->flags = c.rec_flags;
    foe.obj->unit_flags = UNITF_SIDE0 | UNITF_AIRBORNE | c.target_flags;
    play_mode = c.mode;
    Entity_InitMissionRecord(g(), slot());
    EXPECT_EQ(until_launch(30), c.want) << std::hex << c.rec_flags << " " << c.target_flags;
  }
}

// Separates two outcomes: a held shot leaves the lock counter as it is and fires as soon as the
// hold ends, while a lost target sets the counter back to 0.
TEST_F(UnitMissile, HeldShotsKeepTheLockAndLostTargetsReset) {
  // Kind 5 against the player waits while the player is below the unit plus the constant.
  aim_at_player();
  player->pos.y = 99.0f;
  // One short of the lock time of 3, so the first call that is not held launches.
  slot()->counter = 2;
  EXPECT_EQ(until_launch(5, 5), 0);
  EXPECT_EQ(slot()->counter, 2);
  // 100 is exactly the unit's height of 0 plus the constant, and that is enough: only a lower
  // player is held.
  player->pos.y = 100.0f;
  EXPECT_EQ(until_launch(5, 5), 1);

  // Kind 2 of an airborne side-0 unit holds at weak aircraft.
  aim_at(foe);
  u.obj->unit_flags = UNITF_SIDE0 | UNITF_AIRBORNE;
  // Hit points of 149 are held and 150 are not, the same limit that target selection uses for
  // airborne side-0 units.
  foe.obj->hit_points = 149;
  Entity_InitMissionRecord(g(), slot());
  slot()->counter = 2;
  EXPECT_EQ(until_launch(5), 0);
  EXPECT_EQ(slot()->counter, 2);
  foe.obj->hit_points = 150;
  EXPECT_EQ(until_launch(5), 1);

  // Off the cone (kind 2 only, here on a mask-7 frame): the lock restarts.
  frame(true);
  Entity_InitMissionRecord(g(), slot());
  slot()->counter = 2;
  foe.obj->pos = Vec4{100, 0, -100, 0};
  EXPECT_EQ(until_launch(1), 0);
  EXPECT_EQ(slot()->counter, 0);
  slot()->counter = 2;
  // The same target 45 degrees off is no obstacle to kind 5, which launches at once from a counter
  // of 2.
  EXPECT_EQ(until_launch(1, 5), 1);
}

// A target with the missile flag upsets the lock by weapon level: level 0 loses it, level 1 has it
// halved on each call, level 2 is not affected.
TEST_F(UnitMissile, LockBreakingByLevel) {
  foe.obj->unit_flags |= UNITF_MISSILE_TARGET;
  slot()->level = 0;
  slot()->counter = 1;
  EXPECT_EQ(until_launch(10), 0);
  EXPECT_EQ(slot()->counter, 0);
  slot()->level = 1;
  slot()->counter = 9;
  Unit_WeaponMissile(g(), u.obj, u.rec, slot(), 2);
  EXPECT_EQ(slot()->counter, 5);  // (9 + 1) / 2
  // (5 + 1) / 2 = 3. By the same rule it would go on to 2 and then stay at 1, below the lock time.
  // The lock-on warning is cleared as well.
  Unit_WeaponMissile(g(), u.obj, u.rec, slot(), 2);
  EXPECT_EQ(slot()->counter, 3);
  EXPECT_FALSE(foe.obj->unit_flags & UNITF_LOCKED_ON);
  slot()->level = 2;
  // The counter still stands at 3, so without the halving the very next call completes the lock.
  EXPECT_EQ(until_launch(5), 1);
}

// The draw comes once the lock is complete. A draw of 8 fails at level 0 and fires at level 1, and
// 4 fails at level 1 and fires at level 2, so higher levels let more draws through. Level 255 does
// not fire on a draw of 0.
TEST_F(UnitMissile, RestrainedUnitsFireOnRandomDrawsByLevel) {
  u.rec->flags = RECF_RESTRAINED;
  struct Case {
    u8 level;
    s32 roll;
    bool fires;
  } cases[] = {{0, 16, true}, {0, 8, false}, {1, 8, true},  {1, 4, false},  {2, 4, true},
               {2, 2, false}, {3, 2, true},  {3, 1, false}, {255, 0, false}};
  for (const Case& c : cases) {
    Entity_InitMissionRecord(g(), slot());
    slot()->level = c.level;
    roll = c.roll;
    launches->calls.clear();
    EXPECT_EQ(until_launch(3) == 3, c.fires) << int(c.level) << " " << c.roll;
    // A failed draw costs the whole lock, which then has to be built up again from 0.
    if (!c.fires) { EXPECT_EQ(slot()->counter, 0); }
  }
  // In multiplayer a restrained unit does nothing at all.
  foe.obj->unit_flags &= ~UNITF_LOCKED_ON;
  play_mode = 2;
  Entity_InitMissionRecord(g(), slot());
  Unit_WeaponMissile(g(), u.obj, u.rec, slot(), 2);
  // Neither the counter nor the lock-on flag moves, so the routine leaves before it touches the
  // slot's lock or the target.
  EXPECT_EQ(slot()->counter, 0);
  EXPECT_FALSE(foe.obj->unit_flags & UNITF_LOCKED_ON);
}

// The codes stand in the order sent: first the lock-on warning, then the launch. The warning comes
// once although three calls pass on a masked frame. Placement type 2 and units of side 0 say
// nothing.
TEST_F(UnitMissile, RadioWarningsAndLaunchesAtThePlayer) {
  aim_at_player();
  frame(true);  // mask 31 holds on this frame
  struct Case {
    u8 type;
    u32 flags;
    std::vector<s32> codes;
  } cases[] = {
      {1, UNITF_SIDE1 | UNITF_AIRBORNE, {0, 6}},
      {7, UNITF_SIDE1 | UNITF_AIRBORNE, {0, 6}},
      {3, UNITF_SIDE1, {1, 7}},
      {4, UNITF_SIDE1, {1, 7}},
      {5, UNITF_SIDE1, {2, 8}},
      {6, UNITF_SIDE1, {2, 8}},
      {2, UNITF_SIDE1, {}},
      {3, UNITF_SIDE0, {}},
  };
  for (const Case& c : cases) {
    u.rec->placement->type = c.type;
    u.obj->unit_flags = c.flags;
    u.rec->flags = RECF_NO_CONE;
    radio->calls.clear();
    Entity_InitMissionRecord(g(), slot());
    ASSERT_EQ(until_launch(5), 3);
    EXPECT_EQ(radio_codes(), c.codes) << int(c.type);
  }
  // Not on other frames.
  frame(false);
  radio->calls.clear();
  Entity_InitMissionRecord(g(), slot());
  until_launch(5);
  EXPECT_TRUE(radio->calls.empty());

  // An aircraft launches along its motion at its own speed, with its own sound.
  u.rec->placement->type = 1;
  u.obj->unit_flags = UNITF_SIDE1 | UNITF_AIRBORNE;
  // Below the slow limit, yet passed on unchanged: the least speed applies to the ground launcher
  // above, not to this aircraft.
  u.rec->speed = 3.0f;
  launches->calls.clear();
  sounds->calls.clear();
  Entity_InitMissionRecord(g(), slot());
  until_launch(5);
  ASSERT_EQ(launches->count(), 1u);
  // Compares addresses, so the launch gets the unit's own velocity vector as its aim, where the
  // ground launcher passed none.
  EXPECT_EQ(std::get<4>((*launches)[0]), u.obj.at(&CombatUnit::velocity));
  EXPECT_EQ(std::get<5>((*launches)[0]), 3.0f);
  EXPECT_EQ(sound_ids(), (std::vector<u32>{0x3000009b}));
}

// With the aim-ahead flag, kind 5 aims at the target's position plus its velocity times the lead
// factor: 0 + 1 x 10 gives x = 10.
TEST_F(UnitMissile, KindFiveAimsAheadOfItsTarget) {
  foe.obj->velocity = Vec4{1, 0, 0, 0};
  u.rec->event_flags = EVF_AIM_AHEAD;
  slot()->level = 2;
  f32 y_at_launch = -1.0f;
  s32 launched = 0;
  // The checks sit inside the fake, because the unit is raised only for the length of the launch
  // call and is back at 0 afterwards.
  m.fake(Wpn_UnitLaunch, [&](Game, ObjectP, ObjectP, u8 row, u8 param, Vec4P aim, f32 speed) {
    ++launched;
    y_at_launch = u.obj->pos.y;
    // Row 50 rather than the record's 45; the next argument is 2, equal to the slot's level, where
    // other launches pass 255.
    EXPECT_EQ(row, 50);
    EXPECT_EQ(param, 2);
    EXPECT_TRUE(vec_near({10, -8, -100, 0}, *aim, 1e-6f));  // the lead point less the raised unit
    EXPECT_EQ(speed, 9.0f);
  });
  g_MissionWork->mission_index = 1;  // the bump is doubled
  // 4 doubled raises the unit to 8, which is why the aim has a y of -8.
  m.plant(k_MissileLaunchBump, 4.0f);
  u.obj->pos = Vec4{0, 0, 0, 0};
  for (s32 i = 0; i < 3; ++i) Unit_WeaponMissile(g(), u.obj, u.rec, slot(), 5);
  EXPECT_EQ(launched, 1);
  EXPECT_EQ(y_at_launch, 8.0f);
  EXPECT_EQ(u.obj->pos.y, 0.0f);
}

// ---- flak, salvos -------------------------------------------------------------------------------
TEST_F(UnitWeapons, FlakBurstsAtRandomPoints) {
  Ptr<FlakWeaponRecord> q = weapon<FlakWeaponRecord>(3);
  q->range = 1000.0f;
  q->lowest = 100;
  q->highest = 300;
  q->spread_width = 50;
  q->interval = 3;
  q->hit_chance = 50;
  u.obj->pos = Vec4{10, 0, 20, 0};
  f32 px = 0, py = 0, pz = 0;
  // Takes the place of the fixture's fake to read the burst point during the call, so bursts
  // records nothing in this test.
  m.fake(Wpn_SpawnClass64, [&](Game, ObjectP, Vec4P p, s16, s16) {
    px = p->x, py = p->y, pz = p->z;
    return ObjectP{};
  });
  roll = 149;
  // Two calls stay silent and the third reaches the interval of 3, which also sets the timer back
  // to 0.
  for (s32 i = 0; i < 2; ++i) Unit_WeaponFlak(g(), u.obj, u.rec, slot());
  EXPECT_TRUE(ranges->calls.empty());
  Unit_WeaponFlak(g(), u.obj, u.rec, slot());
  ASSERT_EQ(ranges->count(), 3u);
  // Half the spread width of 50 lies to each side. The faked draw gives the low end plus 1: -25 +
  // 1 = -24 sideways and 100 + 1 = 101 up.
  EXPECT_EQ((*ranges)[0], std::make_tuple(-25, 25));
  EXPECT_EQ((*ranges)[1], std::make_tuple(100, 300));
  EXPECT_EQ((*ranges)[2], std::make_tuple(-25, 25));
  EXPECT_EQ(px, 10 - 24);
  EXPECT_EQ(py, 101);
  EXPECT_EQ(pz, 20 - 24);
  EXPECT_EQ(slot()->timer, 0);

  // Empty ranges (width 0 or 1, equal heights) take their low end without a draw.
  for (s16 width : {0, 1}) {
    q->spread_width = width;
    q->highest = 100;
    ranges->calls.clear();
    // One short of the interval, so a single call is enough to burst.
    slot()->timer = 2;
    Unit_WeaponFlak(g(), u.obj, u.rec, slot());
    EXPECT_TRUE(ranges->calls.empty());
    EXPECT_EQ(px, 10);
    EXPECT_EQ(py, 100);
    EXPECT_EQ(pz, 20);
  }
  // Nothing out of the box.
  foe.obj->pos = Vec4{0, 0, 2000, 0};
  slot()->timer = 2;
  Unit_WeaponFlak(g(), u.obj, u.rec, slot());
  // Unlike the gun, the flak timer stands still while the target is out of reach.
  EXPECT_EQ(slot()->timer, 2);
}

TEST_F(UnitWeapons, FlakHitValue) {
  Ptr<FlakWeaponRecord> q = weapon<FlakWeaponRecord>(3);
  q->range = 1000.0f;
  q->interval = 1;
  q->hit_chance = 50;
  // With a chance of 50, 49 hits, 50 does not, and 149 counts as 49. A hit passes 30 and a miss 0.
  for (s32 r : {49, 50, 149}) {
    roll = r;
    Unit_WeaponFlak(g(), u.obj, u.rec, slot());
  }
  ASSERT_EQ(bursts->count(), 3u);
  // The point is compared with itself, which leaves it open; the test before this one checks it.
  EXPECT_EQ((*bursts)[0], std::make_tuple(as_object(u.obj), std::get<1>((*bursts)[0]), s16{30}, s16{-1}));
  EXPECT_EQ(std::get<2>((*bursts)[1]), 0);
  EXPECT_EQ(std::get<2>((*bursts)[2]), 30);
}

// The salvo weapon waits delay_a + delay_b calls and then fires its shots shot_interval calls
// apart. Its range comes from the unit's parameter row and not from the weapon record.
TEST_F(UnitWeapons, EmitterSalvos) {
  Ptr<SalvoWeaponRecord> q = weapon<SalvoWeaponRecord>(4);
  q->emitter_param = 7;
  q->delay_a = 2;
  q->delay_b = 1;
  q->shot_interval = 2;
  q->shots = 2;
  u.rec->param_row->engagement_range = 1000.0f;
  std::vector<s32> fired;
  for (s32 i = 1; i <= 12; ++i) {
    const size_t before = emitters->count();
    Unit_WeaponEmitterSalvo(g(), u.obj, u.rec, slot());
    if (emitters->count() > before) fired.push_back(i);
  }
  // Delay 3, then two shots two frames apart, then the delay again from 0.
  EXPECT_EQ(fired, (std::vector<s32>{4, 6, 10, 12}));
  EXPECT_EQ((*emitters)[0],
            std::make_tuple(as_object(u.obj), u.obj.at(&CombatUnit::pos), foe.obj.at(&CombatUnit::pos), u8{1}, 7.0f));
  EXPECT_EQ(slot()->timer, 0);

  // Out of the unit's own range: the slot resets but for its timer.
  u.rec->param_row->engagement_range = 50.0f;
  slot()->timer = 5;
  slot()->flag = 1;
  slot()->since_shot = 1;
  Unit_WeaponEmitterSalvo(g(), u.obj, u.rec, slot());
  EXPECT_EQ(slot()->timer, 6);
  EXPECT_EQ(slot()->flag + slot()->since_shot + slot()->counter, 0);
}

// ---- the beam -----------------------------------------------------------------------------------
class UnitBeam : public UnitWeapons {
 protected:
  void SetUp() override {
    UnitWeapons::SetUp();
    q = weapon<BeamWeaponRecord>(6);
    q->range = 2000.0f;
    q->cone = 0.5f;
    q->duration = 3;
    q->period = 2;
  }
  void step() { Unit_WeaponBeam(g(), u.obj, u.rec, slot()); }
  Ptr<BeamWeaponRecord> q;
};

// Class 233 launches missiles from the beam routine instead of drawing a beam. The mission flag is
// used up by the first launch, so the action runs once for each time the flag is set.
TEST_F(UnitBeam, Class233FiresRow96AndRunsItsMissionActionOnce) {
  u.rec->class_record->class_id = 233;
  g_MissionWork->mission_index = 22;
  g_MissionWork->flags = MISSIONF_KIND6_WEAPON | 0x1;
  for (s32 i = 0; i < 4; ++i) step();
  ASSERT_EQ(launches->count(), 2u);  // frames 2 and 4: the period restarts after each
  EXPECT_EQ((*launches)[0], std::make_tuple(as_object(u.obj), as_object(foe.obj), u8{96}, u8{255}, Vec4P{}, 30.0f));
  ASSERT_EQ(actions->count(), 1u);
  EXPECT_EQ((*actions)[0], std::make_tuple(2, 3));
  // Only the weapon's own flag is cleared; the unrelated bit 0x1 survives.
  EXPECT_EQ(g_MissionWork->flags, 0x1u);
  EXPECT_EQ(slot()->timer, 0);

  g_MissionWork->mission_index = 23;
  // The flag has to be set again before the next action. This time the second argument is 2 in
  // place of 3, for mission index 23.
  g_MissionWork->flags = MISSIONF_KIND6_WEAPON;
  step();
  step();
  EXPECT_EQ((*actions)[1], std::make_tuple(2, 2));
  // Class 233 has no cone test; classes 31 and 350 launch row 94.
  foe.obj->pos = Vec4{100, 0, -100, 0};
  step();
  step();
  EXPECT_EQ(launches->count(), 4u);
  u.rec->class_record->class_id = 350;
  foe.obj->pos = Vec4{0, 0, -100, 0};
  step();
  step();
  EXPECT_EQ(std::get<2>((*launches)[4]), 94);
}

// Follows one beam from start to end: it starts on the second call, lasts three frames, reports
// event 11 while it runs and event 12 when it stops.
TEST_F(UnitBeam, TheBeamObjectFollowsTheMountAndHitsThePlayer) {
  ObjectP beam(kBeamObj);
  u.rec->attached_object = beam.addr();
  u.obj->pos = Vec4{5, 6, 7, 0};
  foe.obj->pos = Vec4{5, 6, -93, 0};
  u.obj->player_distance = 500.0f;
  // The player is 10 off the beam's axis in x and y, within the planted -20 to 20, and 307 along
  // its length of 1000.
  player->pos = Vec4{15, 16, -300, 0};  // inside the beam's cross-section
  frame(true);
  step();
  EXPECT_TRUE(event_kinds().empty());
  step();  // the beam starts: 3 frames
  EXPECT_TRUE(vec_near({5, 6, 7, 0}, beam->pos, 0));
  // The far end lies 1000 down the mount's -z: 7 - 1000 = -993.
  EXPECT_TRUE(vec_near({5, 6, -993, 0}, beam->rot2, 1e-4f));
  EXPECT_EQ(event_kinds(), (std::vector<u32>{11}));
  EXPECT_EQ(std::get<2>((*events)[0]), beam.at(&GameObject::rot2).addr());
  // 12 bytes are three floats, the x, y and z of the beam's end.
  EXPECT_EQ(std::get<3>((*events)[0]), 12u);
  ASSERT_EQ(sends->count(), 1u);
  EXPECT_EQ(std::get<1>((*sends)[0]), *g_PlayerTransform);
  EXPECT_EQ(std::get<2>((*sends)[0]), 27);
  EXPECT_EQ(hit_record.damage, 130);
  EXPECT_EQ(hit_record.kind, 0);
  EXPECT_EQ(hit_record.result, 0u);
  EXPECT_FALSE(hit_record.attacker);

  // Off the mask-7 frames no hit; then the beam ends.
  frame(false);
  step();
  // Two of the beam's three frames are spent, which leaves one.
  EXPECT_EQ(slot()->counter, 1);
  frame(true);
  step();
  // The last call is on a masked frame with the player still in the beam, but it ends the beam and
  // deals no second hit.
  EXPECT_EQ(sends->count(), 1u);
  EXPECT_EQ(event_kinds(), (std::vector<u32>{11, 11, 12}));
  ASSERT_EQ(stops->count(), 1u);
  EXPECT_EQ(std::get<0>((*stops)[0]), beam);
  EXPECT_EQ(slot()->timer, 0);

  // Without an attached object the beam still counts its time.
  u.rec->attached_object = 0;
  events->calls.clear();
  for (s32 i = 0; i < 4; ++i) step();
  EXPECT_TRUE(events->calls.empty());
  EXPECT_EQ(slot()->timer, 0);
}

// A lost target has its lock-on warning taken off and the beam's counter and flag cleared, while
// the period timer goes on from 0 to 1.
TEST_F(UnitBeam, LosingTheTargetClearsItsLockOnWarning) {
  foe.obj->unit_flags |= UNITF_LOCKED_ON;
  foe.obj->pos = Vec4{100, 0, -100, 0};
  slot()->counter = 2;
  slot()->flag = 1;
  step();
  EXPECT_FALSE(foe.obj->unit_flags & UNITF_LOCKED_ON);
  EXPECT_EQ(slot()->counter + slot()->flag, 0);
  EXPECT_EQ(slot()->timer, 1);
}

// ---- the charged gun ----------------------------------------------------------------------------
class UnitChargedGun : public UnitWeapons {
 protected:
  void SetUp() override {
    UnitWeapons::SetUp();
    q = weapon<ChargedGunWeaponRecord>(7);
    q->range = 2000.0f;
    q->cone = 0.5f;
    q->burst_length = 4;
    q->period = 32;
    q->shot_interval = 1;
    q->hit_chance = 18;
  }
  void step() { Unit_WeaponChargedGun(g(), u.obj, u.rec, slot()); }
  Ptr<ChargedGunWeaponRecord> q;
};

// Takes the gun through a full cycle: warning sound and glow 30 frames before the period of 32 is
// up, then the burst, then a second warning that is broken off when the target is lost.
TEST_F(UnitChargedGun, TheGlowComesThirtyFramesBeforeTheBurst) {
  u.obj->rotation.y = 0.0f;
  u.rec->barrel_pitch = 0.0f;
  u.obj->pos = Vec4{1, 2, 3, 0};
  foe.obj->pos = Vec4{1, 2, -97, 0};
  step();
  EXPECT_TRUE(spawns->calls.empty());
  step();  // frame 2 = 32 - 30
  EXPECT_EQ(sound_ids(), (std::vector<u32>{0x03000002}));
  ASSERT_EQ(spawns->count(), 1u);
  EXPECT_EQ((*spawns)[0], std::make_tuple(2, s16{1101}, Vec4P{}, Vec4P{}, ObjectP{}, 0u));
  ObjectP glow(kGlow);
  EXPECT_EQ(u.rec->attached_object, glow.addr());
  // The height of 3 is added to y = 2 and the reach of 10 to z = 3. The planted rise of 5 does not
  // show, as the barrel pitch is 0.
  EXPECT_TRUE(vec_near({1, 5, 13, 0}, glow->pos, 1e-5f));  // raised, then along the barrel
  EXPECT_EQ(glow.load<f32>(232), 0.75f);
  EXPECT_TRUE(u.rec->behaviour_flags & BEHF_GLOW);
  ASSERT_EQ(event_kinds(), (std::vector<u32>{6}));
  const u32 payload = std::get<2>((*events)[0]);
  EXPECT_EQ(std::get<3>((*events)[0]), 28u);
  // The z of the glow's position, the third float of the 28-byte event payload.
  EXPECT_EQ(m.peek<f32>(payload + 8), 13.0f);
  EXPECT_EQ(m.peek<u16>(payload + 24), 77);
  EXPECT_EQ(m.peek<u16>(payload + 26), 20);
  EXPECT_EQ(m.peek<u32>(payload + 12), 0u);

  // Frame 32: the burst starts and the glow goes.
  for (s32 i = 3; i <= 32; ++i) step();
  EXPECT_EQ(std::get<1>((*events)[1]), 7u);
  ASSERT_EQ(states->count(), 1u);
  EXPECT_EQ((*states)[0], std::make_tuple(glow, u8{2}));
  // The reference must go together with the glow, since a set one keeps the next cycle from
  // spawning its own.
  EXPECT_EQ(u.rec->attached_object, 0u);
  EXPECT_FALSE(u.rec->behaviour_flags & BEHF_GLOW);
  EXPECT_EQ(shots.size(), 1u);
  for (s32 i = 0; i < 3; ++i) step();
  EXPECT_EQ(shots.size(), 3u);  // burst of 4: shots on its frames 1..3, the 4th ends it
  EXPECT_EQ(slot()->timer, 0);
  EXPECT_EQ(slot()->burst_shots, 0);

  // The warning sound plays even when the glow already exists; no second glow.
  sounds->calls.clear();
  // Stands in for a glow left from before; the sound plays, but the spawn count stays at 1.
  u.rec->attached_object = kGlow;
  step();
  step();
  EXPECT_EQ(sound_ids(), (std::vector<u32>{0x03000002}));
  EXPECT_EQ(spawns->count(), 1u);

  // Lost: the glow goes at once.
  foe.obj->pos = Vec4{100, 2, -97, 0};
  step();
  EXPECT_EQ(states->count(), 2u);
  EXPECT_EQ(u.rec->attached_object, 0u);
}

// The slot is set to the middle of a burst so that one step gives one shot. Against a unit the aim
// point is shifted by a share of each offset over d.x + d.z, a sum that can be 0.
TEST_F(UnitChargedGun, TheAimWalksSidewaysAndADiagonalTargetTakesNoStep) {
  slot()->timer = 32;
  slot()->counter = 5;
  slot()->burst_shots = 2;
  // About 0.46 radians off the barrel, just inside the cone of 0.5.
  foe.obj->pos = Vec4{-50, 0, -100, 0};
  step();
  ASSERT_EQ(shots.size(), 1u);
  // s = 2 x 5 = 10: x += 10 x -100 / -150, z += 10 x -50 / -150
  const Vec4 a{-50 + 10.0f * -100 / -150, 0, -100 + 10.0f * -50 / -150, 0};
  // The shot direction has the length of the planted scale, 3, and not 1.
  const f32 len = std::sqrt(a.x * a.x + a.z * a.z);
  EXPECT_TRUE(vec_near({a.x / len * 3, 0, a.z / len * 3, 0}, shots[0].dir, 1e-5f));
  EXPECT_EQ(shots[0].gun, 8);
  EXPECT_EQ(shots[0].hit, 1);
  EXPECT_TRUE(sound_ids().empty());

  // d.x + d.z = 0: the shot goes straight at the target.
  u.rec->mount_angles = Vec4{0, 0, 0, 0};
  foe.obj->pos = Vec4{100, 0, -100, 0};
  // The diagonal target is about 0.785 radians off, so the cone is widened to keep it.
  q->cone = 1.0f;
  slot()->counter = 5;
  step();
  ASSERT_EQ(shots.size(), 2u);
  const f32 r = 3.0f / std::sqrt(2.0f);
  EXPECT_TRUE(vec_near({r, 0, -r, 0}, shots[1].dir, 1e-5f));

  // At the player: a lead point, its sound and the hit chance.
  aim_at_player();
  // Equal to the hit chance of 18, so the shot is marked as a miss.
  roll = 18;
  slot()->counter = 5;
  slot()->burst_shots = 1;
  step();
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[2].hit, 0);
  EXPECT_EQ(sound_ids(), (std::vector<u32>{0x03000000}));
  // (lead 3 + player) / 2, x + 5 - 1 x 1
  const Vec4 p{(30 + 0) / 2.0f + 4, 0, (-100 - 100) / 2.0f, 0};
  const f32 lp = std::sqrt(p.x * p.x + p.z * p.z);
  EXPECT_TRUE(vec_near({p.x / lp * 3, 0, p.z / lp * 3, 0}, shots[2].dir, 1e-5f));
}

// ---- the dispatch -------------------------------------------------------------------------------
class UnitDispatch : public UnitWeapons {
 protected:
  // The slot needs a record, because the dispatcher passes over an empty one. With the weapon
  // routines faked, only the choice between them is left to test.
  void SetUp() override {
    UnitWeapons::SetUp();
    weapon<GunWeaponRecord>(1);
    gun = &m.fake(Unit_WeaponGun);
    missile = &m.fake(Unit_WeaponMissile);
    flak = &m.fake(Unit_WeaponFlak);
    salvo = &m.fake(Unit_WeaponEmitterSalvo);
    beam = &m.fake(Unit_WeaponBeam);
    charged = &m.fake(Unit_WeaponChargedGun);
    m.trace.clear();
  }
  // Row 3 is the default so that the test can see it arrive as the gun's last argument.
  void fire(s8 kind, s8 row = 3) { Unit_FireWeapons(g(), u.obj, u.rec, slot(), kind, row); }
  // The kind routines called since the trace was cleared.
  std::vector<std::string> routines() {
    std::vector<std::string> v;
    for (const std::string& name : m.trace)
      if (name.rfind("Unit_Weapon", 0) == 0) v.push_back(name);
    return v;
  }
  FakeCalls<UnitP, RecordP, Ptr<WeaponSlot>, s32>* gun = nullptr;
  FakeCalls<UnitP, RecordP, Ptr<WeaponSlot>, s32>* missile = nullptr;
  FakeCalls<UnitP, RecordP, Ptr<WeaponSlot>>* flak = nullptr;
  FakeCalls<UnitP, RecordP, Ptr<WeaponSlot>>* salvo = nullptr;
  FakeCalls<UnitP, RecordP, Ptr<WeaponSlot>>* beam = nullptr;
  FakeCalls<UnitP, RecordP, Ptr<WeaponSlot>>* charged = nullptr;
};

// Kinds 2 and 5 share the missile routine and are told apart by the kind passed on. Kind 0 has a
// table entry but runs nothing.
TEST_F(UnitDispatch, EachKindRunsItsRoutine) {
  const char* want[8] = {"",
                         "Unit_WeaponGun",
                         "Unit_WeaponMissile",
                         "Unit_WeaponFlak",
                         "Unit_WeaponEmitterSalvo",
                         "Unit_WeaponMissile",
                         "Unit_WeaponBeam",
                         "Unit_WeaponChargedGun"};
  for (s8 kind = 0; kind < 8; ++kind) {
    m.trace.clear();
    fire(kind);
    EXPECT_EQ(routines(), kind == 0 ? std::vector<std::string>{} : std::vector<std::string>{want[kind]}) << int(kind);
  }
  EXPECT_EQ((*gun)[0], std::make_tuple(u.obj, u.rec, slot(), 3));
  EXPECT_EQ(std::get<3>((*missile)[0]), 2);
  EXPECT_EQ(std::get<3>((*missile)[1]), 5);
  // The table decides: kind 2 pointed at the flak block runs the flak.
  *g_UnitWeaponJumpTable[2] = 0x088de2a0;
  fire(2);
  // One call from the loop above and one from the redirected entry; the missile count does not
  // move.
  EXPECT_EQ(flak->count(), 2u);
  EXPECT_EQ(missile->count(), 2u);
  // Kinds 8 and above, or negative, fire nothing.
  m.trace.clear();
  // The table has eight entries, 0 to 7, so 8 is the first number past its end.
  fire(8);
  fire(-1);
  EXPECT_TRUE(routines().empty());
}

// Each gate is set on its own and taken back before the next, so one that let the shot through
// would raise the count from 0 right there.
TEST_F(UnitDispatch, EachGateAloneStopsTheShot) {
  struct Gate {
    const char* name;
    std::function<void()> set, clear;
  };
  // Saved beforehand, because the empty-slot gate overwrites the only copy in the slot.
  const u32 record = slot()->record;
  Gate gates[] = {
      {"mission ended", [&] { ended = 1; }, [&] { ended = 0; }},
      {"start-up", [&] { g_MissionWork->state = MISSION_TRANSITION; }, [&] { g_MissionWork->state = 0; }},
      {"ending", [&] { g_MissionWork->state = MISSION_RESULT; }, [&] { g_MissionWork->state = 0; }},
      {"hold fire", [&] { u.rec->event_flags = EVF_HOLD_FIRE; }, [&] { u.rec->event_flags = 0; }},
      {"empty slot", [&] { slot()->record = 0; }, [&] { slot()->record = record; }},
      {"no target", [&] { u.rec->target = UnitP{}; }, [&] { u.rec->target = foe.obj; }},
      {"slot 255", [&] { u.rec->target_slot = 255; }, [&] { u.rec->target_slot = static_cast<u8>(foe.slot); }},
      {"out of play", [&] { foe.rec->state = REC_DESTROYED; }, [&] { foe.rec->state = REC_RUNNING; }},
  };
  for (const Gate& gate : gates) {
    gate.set();
    fire(1);
    EXPECT_EQ(gun->count(), 0u) << gate.name;
    gate.clear();
  }
  fire(1);
  // With all gates taken back the gun fires, which shows that the silence before came from the
  // gates and not from the set-up.
  EXPECT_EQ(gun->count(), 1u);
  // A player target is never out of play.
  aim_at_player();
  fire(1);
  EXPECT_EQ(gun->count(), 2u);
  // Mission end phase 2 fires.
  g_MissionWork->state = MISSION_PHASE2;
  fire(1);
  EXPECT_EQ(gun->count(), 3u);
}

TEST_F(UnitDispatch, AnUnknownTableWordTraps) {
  *g_UnitWeaponJumpTable[4] = 0x12345678;
  // A death test runs the call in a child process, so the trap does not end the test program. The
  // message has to name both the bad word and the address of the jump.
  EXPECT_DEATH(fire(4), "UNKNOWN INDIRECT TARGET 12345678 from 088de104");
}

// Pins the weapon functions and some of their data to fixed addresses and sizes. The jump table's
// 32 bytes are eight words of 4.
TEST_F(UnitWeapons, Registration) {
  expect_functions_at(
      {FUNCTION_AT(Entity_InitMissionRecord), FUNCTION_AT(Unit_WeaponGun), FUNCTION_AT(Unit_IsLineBlocked),
       FUNCTION_AT(Unit_FireAtObject), FUNCTION_AT(Entity_GetRecordWord128), FUNCTION_AT(Unit_FireWeapons),
       FUNCTION_AT(Unit_WeaponMissile), FUNCTION_AT(Unit_WeaponFlak), FUNCTION_AT(Unit_WeaponEmitterSalvo),
       FUNCTION_AT(Unit_WeaponBeam), FUNCTION_AT(Unit_WeaponChargedGun)});
  expect_data_at({{0x08a45b50, "g_UnitWeaponJumpTable", 32},
                  {0x08a45adc, "k_AntiObjectShotScale", 4},
                  {0x08a45af0, "k_GunMuzzleHeight", 4},
                  {0x08a45b20, "k_BeamLength", 4},
                  {0x08a45b4c, "k_ChargedShotScale", 4}});
}

}  // namespace
