// The lock-on: the candidate scan with its scores, pruning and order; target switching, the
// replacement of a target that stays off the cone; the lock slots with their capacity, search,
// slew and lock limit; the suspension; the main reticle.
#include <cmath>

#include "game/engine/math/random.h"
#include "game/engine/timing/frame_timer.h"
#include "game/mission/mission.h"
#include "game/player/flight_model.h"
#include "game/player/player_combat.h"
#include "game/weapons/weapons.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kLockOnPlayer = 0x09300000;
constexpr u32 kUnits = 0x09310000;  // units 0x200 apart
constexpr u32 kRows = 0x09320000;   // the weapon rows: standard, special

class LockOn : public GameTest {
 protected:
  void SetUp() override {
    // The object list: the player, then the units in order.
    m.fake(Obj_First, [](Game, ObjMgrP) { return ObjectP(kLockOnPlayer); });
    m.fake(Obj_Next, [this](Game, ObjMgrP, ObjectP o) {
      if (o.addr() == kLockOnPlayer) return ObjectP(units ? kUnits : 0);
      const u32 i = (o.addr() - kUnits) / 0x200 + 1;
      return ObjectP(i < units ? kUnits + 0x200 * i : 0);
    });
    // A handle is the object's address; a cleared handle resolves to nothing.
    m.fake(Obj_FromHandle, [](Game, ObjMgrP, u32 h) { return ObjectP(h > 0xFFF ? h : 0); });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
    rand = &m.fake(Rand_Range);
    *g_FrameRate = 30;
    *g_ft_delta_60HzTicks = 2.0f;
    Mtx_Identity(m.game(), g_PlayerMatrix.ptr());
    o->pos = Vec4{0, 0, 0, 1};

    m.plant(k_LockConeNormal, 0.5f);  // cosine 0.8776
    m.plant(k_LockConeWide, 1.0f);
    m.plant(k_LockConeScale, 0.01f);
    m.plant(k_LockFarLevel, 1000.0f);
    m.plant(k_LockAimAngleA, 0.1f);
    m.plant(k_LockAimBonusA, 300.0f);
    m.plant(k_LockAimAngleB, 0.3f);
    m.plant(k_LockStrongLevel, 500.0f);
    m.plant(k_LockAimAngleC, 0.6f);
    m.plant(k_LockRankStep, 50.0f);
    m.plant(k_LockSwitchThreshold, 0.0f);
    m.plant(k_LockSwitchStart, 60.0f);
    m.plant(k_LockRangeScale, 1.0f);
    m.plant(k_LockSearchCos, 0.9f);
    m.plant(k_LockSlewScale, 1.0f);
    m.plant(k_LockSlewDivisor, 1.0f);
    m.plant(k_LockReducedRate, 0.5f);
    m.plant(k_LockMainConeScaleA, 0.01f);
    m.plant(k_LockMainConeScaleB, 1.0f);
    m.plant(k_LockMainConeFixed, 0.5f);
    m.plant(k_LockMainStepTravel, 1.0f);
    m.plant(k_LockMainStepArrive, 1.0f);
    m.plant(k_LockProjectScale, 100.0f);
    m.plant(k_LockMainReturnStep, 0.25f);
    m.plant(k_LockCosAtZero, 1.0f);

    w->weapon_select = kSelectStandard;
    b->weapon_rows[0] = kRows;
    b->weapon_rows[1] = kRows + sizeof(WpnPrmRow);
    b->weapon_ammo[0] = 8;
    b->target_range = 4096;
    g_PlayerSlotRecords[0]->lock_capacity = 1;
    g_PlayerSlotRecords[0]->lock_range = 2000.0f;
    r->bar_air_to_air = 50;  // slew step 0.5 rad per frame for air units
    r->bar_air_to_ground = 20;
    *g_PlayerAimVector = Vec4{0, 0, -1, 0};
  }
  // An air unit dead ahead at a distance with the range value the unit code keeps.
  ObjectP unit(s32 i, f32 range, f32 x = 0.0f, u16 subtype = kUnitSubtypeAir) {
    if (static_cast<u32>(i) + 1 > units) units = static_cast<u32>(i) + 1;
    const ObjectP u(kUnits + 0x200 * static_cast<u32>(i));
    u->subtype = subtype;
    u->hit_points = 10;
    u->frame_flags = kTargetAir;
    u->player_distance = range;
    u->pos = Vec4{x, 0.0f, -100.0f, 1.0f};
    return u;
  }
  void run(s32 frames = 1) {
    for (s32 i = 0; i < frames; ++i) Aircraft_LockOn(m.game(), o, w, b, r);
  }
  void press_switch() {
    b->action_flags |= ACT_SWITCH_TARGET;
    run();
  }

  ObjectP o{kLockOnPlayer};
  PlayerWorkP w = player_work(ObjectP(kLockOnPlayer));
  AircraftP b = g_PlayerAircraft.ptr();
  PlRowP r = b.at(&PlayerAircraft::live_row);
  u32 units = 0;
  FakeCalls<s32, s32>* rand = nullptr;
};

TEST_F(LockOn, AimGeometry) {
  const ObjectP u = unit(0, 0.0f, 100.0f);
  const Ptr<f32> d(0x09330000), c(0x09330004);
  Aircraft_AimGeometry(m.game(), d, c, o, u, g_PlayerMatrix.ptr());
  EXPECT_FLOAT_EQ(*d, std::sqrt(20000.0f));
  EXPECT_FLOAT_EQ(*c, 100.0f / std::sqrt(20000.0f));
  u->pos = o->pos;
  Aircraft_AimGeometry(m.game(), d, c, o, u, g_PlayerMatrix.ptr());
  EXPECT_EQ(*d, 0.0f);
  EXPECT_EQ(*c, 1.0f);
}

TEST_F(LockOn, ScanRefusesAndScoresAndKeepsListOrderOnTies) {
  unit(0, 100.0f, 0.0f, 4);              // subtype 4: never a candidate
  unit(1, 100.0f)->frame_flags |= 0x80;  // not lockable
  unit(2, 1500.0f);                      // beyond the far level
  unit(3, 50.0f)->hit_points = 0;        // dead
  const ObjectP first = unit(4, 300.0f);
  const ObjectP second = unit(5, 300.0f);  // the same score, found later
  run();
  EXPECT_EQ(b->target_handle, first.addr());
  EXPECT_EQ(b->best_candidate_handle, first.addr());
  EXPECT_FLOAT_EQ(second->aim_cos, 1.0f);  // the geometry is written for every candidate
  EXPECT_EQ(first.load<u8>(kUnitMarkByte), 0x02);
  // The lock kind restricts the candidates: ground units only.
  WpnPrmP(kRows)->lock_kind = 3;
  run();
  EXPECT_EQ(b->target_handle, first.addr() & kHandleClearMask);
}

TEST_F(LockOn, ARefusedTargetIsDroppedAndAnEmptyListKeepsTheSlots) {
  const ObjectP u = unit(0, 100.0f);
  run(3);
  ASSERT_EQ(b->target_handle, u.addr());
  ASSERT_EQ(b->lock_handles[0], u.addr());
  b->reticle_yaw[0] = 0.125f;
  u->hit_points = 0;
  run();
  EXPECT_EQ(b->target_handle, u.addr() & kHandleClearMask);
  EXPECT_EQ(b->lock_handles[0], u.addr() & kHandleClearMask);
  EXPECT_EQ(b->state_flags & 0x1100, 0u);
  EXPECT_EQ(b->reticle_yaw[0], 0.125f);  // left as it was
}

TEST_F(LockOn, SwitchPressMovesDownTheListAndWraps) {
  // Scores 500 - range + 300 (dead ahead): ranks by range.
  const ObjectP a = unit(0, 300.0f);
  const ObjectP c = unit(1, 100.0f);
  const ObjectP bb = unit(2, 200.0f);
  run();
  EXPECT_EQ(b->target_handle, c.addr());
  press_switch();
  EXPECT_EQ(b->target_handle, bb.addr());
  EXPECT_EQ(b->action_flags & ACT_SWITCH_TARGET, 0);
  press_switch();  // within a second of the last pick: the entry after it
  EXPECT_EQ(b->target_handle, a.addr());
  press_switch();  // past the last entry: back to the best
  EXPECT_EQ(b->target_handle, c.addr());
  press_switch();
  EXPECT_EQ(b->target_handle, bb.addr());
  // Held for a second with the switch timer run out: a press goes back to the best.
  run(30);
  press_switch();
  EXPECT_EQ(b->target_handle, c.addr());
}

TEST_F(LockOn, PruningDropsWeakEntriesFromTheSwitchOrder) {
  const ObjectP best = unit(0, 100.0f);  // 700: strong
  unit(1, 200.0f, 200.0f);               // outside the bonus cones: 300, pruned
  const ObjectP next = unit(2, 250.0f);  // 550
  run();
  EXPECT_EQ(b->target_handle, best.addr());
  press_switch();
  EXPECT_EQ(b->target_handle, next.addr());
  press_switch();
  EXPECT_EQ(b->target_handle, best.addr());
}

TEST_F(LockOn, AnOffConeTargetIsReplacedByAStableBestAfterTwoSeconds) {
  const ObjectP best = unit(0, 100.0f);
  const ObjectP off = unit(1, 150.0f, 200.0f);  // outside the cone (cosine 0.45)
  b->target_handle = off.addr();
  w->target_frames = 100;
  run(60);
  EXPECT_EQ(b->target_handle, off.addr());
  EXPECT_EQ(w->off_cone_frames, 60);
  EXPECT_EQ(b->best_stable_frames, 59);
  run();
  EXPECT_EQ(b->target_handle, best.addr());
  EXPECT_EQ(w->off_cone_frames, 0);
  EXPECT_EQ(w->target_frames, 0);
}

TEST_F(LockOn, LockCapacityUsesTheSlotsItAllows) {
  const ObjectP t = unit(0, 100.0f);
  const ObjectP second = unit(1, 120.0f, 5.0f);
  g_PlayerSlotRecords[0]->lock_capacity = 2;
  run();
  EXPECT_EQ(b->lock_handles[0], t.addr());
  EXPECT_EQ(b->lock_handles[1], second.addr());
  EXPECT_EQ(b->state_flags & 0x3300, 0x3000u);  // both tracking
  // One round left: only slot 0; slot 1 is released the same frame.
  b->weapon_ammo[0] = 1;
  run();
  EXPECT_EQ(b->lock_handles[1], second.addr() & kHandleClearMask);
  EXPECT_EQ(b->state_flags & 0x2200, 0u);
  EXPECT_EQ(b->lock_handles[0], t.addr());
  // No rounds: no slot at all.
  b->weapon_ammo[0] = 0;
  run();
  EXPECT_EQ(b->lock_handles[0], t.addr() & kHandleClearMask);
}

TEST_F(LockOn, ReticleSlewsAndLocks) {
  // Dead ahead the unit is at yaw pi from the nose reticle: 0.5 per frame from the frame the
  // slot takes it, then the lock.
  const ObjectP t = unit(0, 100.0f);
  run();
  EXPECT_EQ(b->state_flags & 0x1100, 0x1000u);
  EXPECT_FLOAT_EQ(b->reticle_yaw[0], 0.5f);
  EXPECT_EQ(b->reticle_pitch[0], 0.0f);
  t.store<u8>(kUnitLockByte, 0x01);  // reduced rate
  run();
  EXPECT_FLOAT_EQ(b->reticle_yaw[0], 0.75f);
  t.store<u8>(kUnitLockByte, 0);
  run(4);
  EXPECT_FLOAT_EQ(b->reticle_yaw[0], 2.75f);
  EXPECT_EQ(b->state_flags & 0x1100, 0x1000u);
  EXPECT_EQ(rand->count(), 0u);
  run();
  EXPECT_EQ(b->state_flags & 0x1100, 0x0100u);
  EXPECT_EQ(b->lock_hold_frames[0], 0);
  ASSERT_EQ(rand->count(), 1u);  // an air unit's discarded draw
  EXPECT_EQ(rand->calls[0], std::make_tuple(0, 10));
  run();
  EXPECT_EQ(t.load<u8>(kUnitMarkByte), 0x06);
}

TEST_F(LockOn, LockLimitReleasesAfterThirtyOneFramesAndReacquires) {
  const ObjectP t = unit(0, 100.0f);
  t.store<u8>(kUnitLockByte, 0x02);
  m.plant(k_LockSlewScale, 10.0f);  // locks on the first slew
  run();
  ASSERT_EQ(b->state_flags & 0x1100, 0x0100u);
  run(30);
  EXPECT_EQ(b->lock_hold_frames[0], 30);
  EXPECT_EQ(b->state_flags & 0x0100, 0x0100u);
  run();
  EXPECT_EQ(b->state_flags & 0x0100, 0u);
  EXPECT_EQ(b->lock_handles[0], t.addr() & kHandleClearMask);
  run(2);  // tracked again, then locked
  EXPECT_EQ(b->lock_handles[0], t.addr());
  EXPECT_EQ(b->state_flags & 0x1100, 0x0100u);
}

TEST_F(LockOn, SuspensionClearsEverything) {
  const ObjectP t = unit(0, 100.0f);
  run(2);
  ASSERT_NE(b->state_flags & 0x1100, 0u);
  b->reticle_progress = 0.5f;
  for (auto suspend :
       {+[](AircraftP a) { a->ability_flags |= PLA_LOCKS_SUSPENDED; }, +[](AircraftP) { g_MissionWork->state = 3; }}) {
    suspend(b);
    run();
    EXPECT_EQ(b->target_handle, t.addr() & kHandleClearMask);
    for (s32 s = 0; s < kLockSlots; ++s) EXPECT_EQ(b->lock_handles[s] & ~kHandleClearMask, 0u);
    EXPECT_EQ(b->state_flags & 0xFF00, 0u);
    EXPECT_EQ(b->reticle_progress, 0.0f);
    b->ability_flags = 0;
    g_MissionWork->state = 0;
    run();
    EXPECT_EQ(b->target_handle, t.addr());
  }
  // The special weapon flagged unavailable suspends the locks while it is selected.
  w->weapon_select = kSelectSpecial;
  b->state_flags |= PLS_SPECIAL_UNAVAILABLE;
  run();
  EXPECT_EQ(b->target_handle, t.addr() & kHandleClearMask);
  EXPECT_EQ(Aircraft_TestLocksSuspended(m.game(), b), 0u);
}

TEST_F(LockOn, MainReticleFollowsTheTargetInItsCone) {
  // Main cone 50 * 0.01 = 0.5 rad; the target 0.05 rad off the nose line.
  unit(0, 100.0f, 5.0f);
  run();
  // The target's yaw is atan2(5, -100); the reticle starts at 0 and steps 0.5 towards it.
  const f32 yaw = std::atan2(5.0f, -100.0f);
  EXPECT_FLOAT_EQ(b->reticle_yaw[4], 0.5f);
  EXPECT_EQ(b->ability_flags & PLA_RETICLE_ON_TARGET, 0u);
  const f32 expected = std::tan(0.5f) * 100.0f / (std::fabs(std::tan(yaw)) * 100.0f);
  EXPECT_FLOAT_EQ(b->reticle_progress, expected);
  run(5);
  EXPECT_FLOAT_EQ(b->reticle_yaw[4], 3.0f);
  EXPECT_EQ(b->ability_flags & PLA_RETICLE_ON_TARGET, 0u);
  run();  // within one step: arrived
  EXPECT_NE(b->ability_flags & PLA_RETICLE_ON_TARGET, 0u);
  // Beyond target_range the reticle returns towards the aim point (yaw pi) by its step, and
  // snaps to it within one step; the progress decays.
  b->target_range = 50;
  b->reticle_yaw[4] = 1.0f;
  b->reticle_progress = 0.75f;
  run();
  EXPECT_FLOAT_EQ(b->reticle_yaw[4], 1.25f);
  EXPECT_FLOAT_EQ(b->reticle_progress, 0.25f);
  b->reticle_yaw[4] = 3.0f;
  run();
  EXPECT_FLOAT_EQ(b->reticle_yaw[4], std::atan2(0.0f, -0.9f));
}

using LockOnRegistration = GameTest;

TEST_F(LockOnRegistration, Functions) {
  expect_functions_at(
      {FUNCTION_AT(Aircraft_LockOn), FUNCTION_AT(Aircraft_AimGeometry), FUNCTION_AT(Aircraft_TestLocksSuspended)});
}

}  // namespace
