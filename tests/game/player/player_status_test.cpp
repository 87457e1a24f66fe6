// The player's status words: the special-weapon meter, the notice timers, the placement and
// the marks of a destroyed aircraft.
#include "game/engine/timing/frame_timer.h"
#include "game/hud/hud.h"
#include "game/player/player_combat.h"
#include "game/player/player_status.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kTable = 0x09360000;  // the meter coefficients, four levels
constexpr u32 kPlayerStatusObject = 0x09361000;

// A frame lasts two ticks here, and the aircraft flies level at a steady speed, so a test changes
// just the input whose effect on the meter it wants to see.
class PlayerStatus : public GameTest {
 protected:
  void SetUp() override {
    *g_ft_delta_60HzTicks = 2.0f;
    // Units of 1 take the scaling out of the formula, so the expected values can be worked out by
    // hand.
    for (auto [c, v] : {std::pair{k_MeterSpeedUnitA, 1.0f}, std::pair{k_MeterSpeedUnitB, 1.0f},
                        std::pair{k_MeterSpeedUnitC, 1.0f}, std::pair{k_MeterSpeedUnitD, 1.0f},
                        std::pair{k_MeterPitchLevel, 0.1f}, std::pair{k_MeterPitchSpeedDivisor, 100.0f},
                        std::pair{k_MeterPitchOffset, 1000.0f}, std::pair{k_MeterSpeedChangeScale, 1.0f}})
      m.plant(c, v);
    for (u32 k = 0; k < 4; ++k) {
      // The table has one entry of 28 bytes per level. Only the decay differs, from 1 at level 0
      // to 4 at level 3, so the decay seen in a result tells which entry was used.
      const Ptr<MeterCoefficients> c(kTable + 28 * k);
      c->decay = 1.0f + static_cast<f32>(k);
      c->speed_weight = 2.0f;
      c->slowdown = 3.0f;
      c->pitch_weight = 1.0f;
      c->pitch_speed = 1.0f;
    }
    hud = &m.fake(Hud_SetMeterValue);
    b->mission_table = kTable;
    b->airspeed = 300.0f;
    // For the meter, work_timer holds the airspeed of the previous update. Equal to the current
    // airspeed, it means no change of speed.
    w->work_timer = 300;
    w->meter = 10.0f;
  }
  void step() { Aircraft_UpdateMeter(m.game(), o, b, b.at(&PlayerAircraft::live_row), w); }

  ObjectP o{kPlayerStatusObject};
  AircraftP b = g_PlayerAircraft.ptr();
  PlayerWorkP w = player_work(ObjectP(kPlayerStatusObject));
  FakeCalls<f32>* hud = nullptr;
};

TEST_F(PlayerStatus, LevelFlightOnlyDecays) {
  g_Config->difficulty = 1;
  step();
  EXPECT_EQ(w->meter, 8.0f);  // decay 2 of level 1
  ASSERT_EQ(hud->calls.size(), 1u);
  EXPECT_EQ(std::get<0>(hud->calls[0]), 8.0f);
  // Less than one decay is left: 1 - 2 would be -1, and the result is held at 0.
  w->meter = 1.0f;
  step();
  EXPECT_EQ(w->meter, 0.0f);  // never below empty
}

TEST_F(PlayerStatus, SlowingDownCostsMoreThanSpeedingUp) {
  g_Config->difficulty = 0;
  b->airspeed = 310.0f;  // 10 faster than last frame: 10 × 2
  step();
  EXPECT_EQ(w->meter, 10.0f - 1.0f + 20.0f);
  // The update stores the current speed for the next comparison, which is why the second half of
  // the test counts 300 as 10 slower.
  EXPECT_EQ(w->work_timer, 310);
  w->meter = 10.0f;
  b->airspeed = 300.0f;  // 10 slower: 10 × 2 × 3
  step();
  EXPECT_EQ(w->meter, 10.0f - 1.0f + 60.0f);
}

TEST_F(PlayerStatus, HardPullFillsFasterAtHighSpeed) {
  g_Config->difficulty = 0;
  // The step is divided by the two ticks of the frame before it is compared with the level of 0.1.
  b->pitch_step = 1.0f;  // 0.5 per tick, above the level
  step();
  const f32 fast = w->meter;
  w->meter = 10.0f;
  // Both are lowered together, so the difference in speed stays 0 and the pitch part alone
  // separates the two results.
  b->airspeed = w->work_timer = 100;
  step();
  EXPECT_GT(fast, w->meter);
}

// Without the coefficient table (every mission but 12) the meter stands still; a level
// beyond the table's four uses the last.
TEST_F(PlayerStatus, MeterNeedsTheTableAndBoundsTheLevel) {
  // A null table ends the update before the meter or its display is touched.
  b->mission_table = 0;
  step();
  EXPECT_EQ(w->meter, 10.0f);
  EXPECT_TRUE(hud->calls.empty());
  b->mission_table = kTable;
  g_Config->difficulty = 9;
  step();
  EXPECT_EQ(w->meter, 6.0f);  // decay 4 of level 3
}

TEST_F(PlayerStatus, NoticesClearAfterTheirTime) {
  // Three notices with different timers, plus bit 0x1, which belongs to none of them and has to
  // survive each step.
  b->state_flags = 0x100000 | 0x40 | 0x30000000 | 0x1;
  b->hit_notice_time = 3.0f;
  b->hit_flash = 0.0f;
  b->notice_timer_5 = 1.0f;
  // Two ticks come off per call, and a flag falls in the call that finds its timer already run
  // out. The hit notice goes 3, 1, 0 and clears in the third call; the 1 of notice_timer_5 runs
  // out in the first and its flag clears in the second.
  Player_TickNotices(m.game(), b);
  EXPECT_EQ(b->state_flags, 0x100000u | 0x30000000u | 0x1u);  // the flash at 0 clears at once
  EXPECT_EQ(b->hit_notice_time, 1.0f);
  Player_TickNotices(m.game(), b);
  EXPECT_EQ(b->state_flags, 0x100000u | 0x1u);
  Player_TickNotices(m.game(), b);
  EXPECT_EQ(b->state_flags, 0x1u);
  EXPECT_EQ(b->hit_notice_time, 0.0f);
  // With every bit set, the result shows exactly which bits the clearing owns and that it leaves
  // the others alone.
  b->state_flags = 0xFFFFFFFF;
  b->miss_notice_time = 5.0f;
  Player_ClearNotices(m.game(), b);
  EXPECT_EQ(b->state_flags, ~(0x100000u | 0x200000u | 0x40u | 0x1000000u | 0x30000000u));
  EXPECT_EQ(b->miss_notice_time, 0.0f);
}

TEST_F(PlayerStatus, PlacementMarksAndCounter) {
  m.poke<Vec4>(0x09362000, Vec4{1, 2, 3, 1});
  m.poke<Vec4>(0x09362010, Vec4{0, 0, 0, 0});
  *g_PlayerTransform = ObjectP();
  Player_SetPlacement(m.game(), Vec4P(0x09362000), Vec4P(0x09362010));
  EXPECT_EQ(o->pos.y, 0.0f);  // no player object: nothing
  *g_PlayerTransform = o;
  // Control input left over from before must not carry into the new placement, so both values
  // start nonzero.
  b->pitch_step = 1.0f;
  b->yaw_input = 1.0f;
  Player_SetPlacement(m.game(), Vec4P(0x09362000), Vec4P(0x09362010));
  EXPECT_EQ(o->pos.y, 2.0f);
  // The zero angles give the identity, whose third row points along z.
  EXPECT_EQ(b->velocity.z, 1.0f);
  EXPECT_EQ(b->pitch_step, 0.0f);
  EXPECT_EQ(b->yaw_input, 0.0f);

  m.plant(k_PlayerDestroyedStateTime, 45.0f);
  Player_MarkDestroyed(m.game(), b, o);
  // Compared with the full mask because both bits must be set; a test for nonzero would pass with
  // one.
  EXPECT_EQ(o->frame_flags & 0x40100000u, 0x40100000u);
  EXPECT_NE(b->state_flags & 0x80000000u, 0u);
  EXPECT_EQ(b->state_timer, 45.0f);
  const u32 before = g_Config->word256;
  Config_IncWord256(m.game(), g_Config.ptr());
  EXPECT_EQ(g_Config->word256, before + 1);
}

}  // namespace
