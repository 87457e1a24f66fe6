// The placements: the spawn rule by type, the initial spawn and phase 2, the time limits, and
// the route variant from the campaign progress.
#include "game/flow/music/music.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/script/script_values.h"
#include "game/player/player_status.h"
#include "game/units/unit_library.h"
#include "tests/game/mission/script_fixture.h"

namespace {

// Runs the placement code against a spawner that notes the class and placement index of each call.
// The helper makes an otherwise zeroed placement, so a test sets only the fields it is about.
class ScriptPlacements : public ScriptTest {
 protected:
  static MissionPlacement placement(u8 type, u8 activation = 0, u8 target_row = 0) {
    MissionPlacement p{};
    p.type = type;
    p.activation = activation;
    p.target_row = target_row;
    return p;
  }
  // The placement index each class-59/60 spawn was given, read from its spawn block.
  std::vector<std::pair<s32, s32>> spawned;
  void SetUp() override {
    ScriptTest::SetUp();
    // Replaces the plain recording fake that the base SetUp installed, so it has to come after
    // that call. Tests here read spawned for the results.
    m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16, Vec4P, Vec4P, ObjectP, u32 user) {
      // The last argument is the guest address of a spawn block, or 0 when there is none. A spawn
      // without a block, such as the companion's, is noted with index -1.
      if (user) {
        const Ptr<UnitSpawnParam> block(user);
        EXPECT_EQ(block->tables, g_MissionObjTables.ptr());
        spawned.emplace_back(cls, *block->index);
      } else {
        spawned.emplace_back(cls, -1);
      }
      return ObjectP{};
    });
  }
  // Finds the first mission whose table entry has the given rule, so the cases name rules and not
  // mission numbers. It returns -1 if no mission uses the rule, which the caller must check before
  // using it as an index.
  s32 route_rule_index(script_values::RouteRule rule) {
    for (s32 i = 0; i < script_values::kRuleMissions; ++i)
      if (script_values::kRouteRules[i] == rule) return i;
    return -1;
  }
};

TEST_F(ScriptPlacements, TheLastPlacementsStandForTheTargets) {
  std::vector<MissionPlacement> p(10, placement(2));
  p[7].target_row = 4, p[8].target_row = 5, p[9].target_row = 6;
  p[1].type = 1;
  // With ten placements and three targets, the last three, 7 to 9, go to the target table with
  // their own target_row values. Placements 0 to 6 go to the object spawner.
  target_count = 3;
  bind(p);
  Mission_SpawnInitial(g());
  // The companion comes first, then the placements in index order. Placement 1 has type 1 and so
  // gets the other class.
  std::vector<std::pair<s32, s32>> expected = {{kCompanionClass, -1}, {kUnitClass, 0}, {kPlacementClass, 1}};
  for (s32 i = 2; i < 7; ++i) expected.emplace_back(kUnitClass, i);
  EXPECT_EQ(spawned, expected);
  EXPECT_EQ(targets->calls,
            (std::vector<std::tuple<s32, ObjectP, s32>>{{4, ObjectP{}, 7}, {5, ObjectP{}, 8}, {6, ObjectP{}, 9}}));
  // The count covers all ten placements, including the three handed to the target table.
  EXPECT_EQ(*g_EntityCount, 10);
}

TEST_F(ScriptPlacements, SpawnFlagsChooseTheMoment) {
  // One placement for each moment: 0 is the player, 1 waits for phase 2, 2 and 3 are spawned by
  // neither pass, and 4 is spawned at the start.
  std::vector<MissionPlacement> p = {placement(0), placement(2, kPlaceAtPhase2), placement(2, 0x0C),
                                     placement(2, kPlaceByScript), placement(2)};
  p[0].pos_y = 1;
  bind(p);
  Mission_SpawnInitial(g());
  EXPECT_EQ(spawned, (std::vector<std::pair<s32, s32>>{{kCompanionClass, -1}, {kUnitClass, 4}}));
  // A type 0 placement spawns nothing: the player that already exists is put into its slot.
  EXPECT_EQ(g_EntitySlots[0]->object, as_unit(player()));
  spawned.clear();
  Mission_RestartPlacements(g());
  EXPECT_EQ(spawned, (std::vector<std::pair<s32, s32>>{{kUnitClass, 1}}));
  // Beyond the placements there is nothing to spawn.
  Mission_SpawnPlacement(g(), g_MissionObjTables->placements + 5, 5, 0);
  // Index 5 is one past the last placement and -1 is below the first. Both must be refused even
  // when the record pointer itself is valid, as it is here.
  Mission_SpawnPlacement(g(), g_MissionObjTables->placements, -1, 0);
  EXPECT_EQ(spawned.size(), 1u);
}

TEST_F(ScriptPlacements, PhaseTwoMovesThePlayerOnlyToAGivenPosition) {
  auto& placed = m.fake(Player_SetPlacement);
  std::vector<MissionPlacement> p = {placement(0), placement(0)};
  // x and z are given but y is 0, and the player must stay put: a y of 0 counts as no position.
  // Setting y to 20 below is what makes the move happen.
  p[1].pos_x = 10, p[1].pos_y = 0, p[1].pos_z = 30;
  bind(p);
  *g_EntityCount = 2;
  Mission_RestartPlacements(g());
  EXPECT_EQ(placed.count(), 0u);
  p[1].pos_y = 20;
  p[1].rot_y = 1.5f;
  // The container was built from the earlier values, so it has to be bound again to take the new y
  // and rotation. That empties the slot table, which is why the entity count is set once more.
  bind(p);
  *g_EntityCount = 2;
  // Placement coordinates become the world's as a unit placed from them does: x and z plus the
  // image's K1.
  constexpr f32 kK1 = 4096.0f;
  m.plant(k_UnitPlaceOffset, kK1);
  // Placement 10, 20, 30 must arrive as 4106, 20, 4126: K1 is added to x and z but not to y.
  m.fake(Player_SetPlacement, [](Game, Vec4P pos, Vec4P rot) {
    EXPECT_EQ(*pos, (Vec4{10.0f + kK1, 20.0f, 30.0f + kK1, 0.0f}));
    EXPECT_EQ(*rot, (Vec4{0.0f, 1.5f, 0.0f, 0.0f}));
  });
  Mission_RestartPlacements(g());
  // The position checks sit inside the fake and would be skipped silently if it were never called,
  // so the trace has to show the call.
  EXPECT_EQ(m.trace.back(), "Player_SetPlacement");
}

TEST_F(ScriptPlacements, TimeLimitsAndTheirHalving) {
  script.header1.time_limit = 5401;
  script.header2.time_limit = 7001;
  bind({placement(0)});
  Mission_SpawnInitial(g());
  EXPECT_EQ(work()->time_limit, 5401);
  // Bit 0 halves the limit by integer division: 5401 becomes 2700. Phase 2 takes its limit from
  // the second header, so 7001 becomes 3500.
  g_Config->bits338 = 0x1;
  Mission_SpawnInitial(g());
  EXPECT_EQ(work()->time_limit, 2700);
  Mission_RestartPlacements(g());
  EXPECT_EQ(work()->time_limit, 3500);
  // The bit is still set, yet mission 17 keeps the full 7001.
  work()->mission_index = 17;
  Mission_RestartPlacements(g());
  EXPECT_EQ(work()->time_limit, 7001);
}

TEST_F(ScriptPlacements, OpeningScenesAndPhaseTwoMusic) {
  bind({placement(0)});
  screen = 12;
  Mission_SpawnInitial(g());
  screen = 22;
  Mission_SpawnInitial(g());
  screen = 5;
  Mission_SpawnInitial(g());
  // Screen 12 plays the scene that the mission look-up's fake returns, 3, and screen 22 the
  // special look-up's 9. Screen 5 plays none.
  EXPECT_EQ(scenes->calls, (std::vector<std::tuple<s32>>{{3}, {9}}));
  auto& stops = m.fake(Bgm_Stop);
  Mission_RestartPlacements(g());
  bgm_track = -1;
  Mission_RestartPlacements(g());
  bgm_track = 4;
  g_Config->play_mode = 2;
  Mission_RestartPlacements(g());
  // Only one of the three restarts may stop the music. The second has track -1 and the third has
  // play mode 2.
  EXPECT_EQ(stops.count(), 1u);
}

TEST_F(ScriptPlacements, RouteVariantRules) {
  using script_values::RouteRule;
  struct Case {
    RouteRule rule;
    u16 bits;
    bool history22;
    s8 variant;
    u16 after;
  };
  // R4 depends on bit 0x8 and on 22 being in the history: the bit alone gives variant 3, the
  // history alone 0, both 1 and neither 2. It also adds 0x40 to the bits, so 0x8 becomes 0x48. The
  // rows for the other rules expect the bits unchanged.
  const Case cases[] = {{RouteRule::R4, 0x0, false, 2, 0x40},     {RouteRule::R4, 0x8, false, 3, 0x48},
                        {RouteRule::R4, 0x8, true, 1, 0x48},      {RouteRule::R4, 0x0, true, 0, 0x40},
                        {RouteRule::R1, 0x3, false, 3, 0x3},      {RouteRule::R1, 0x2, false, 2, 0x2},
                        {RouteRule::R2, 0x7, false, 7, 0x7},      {RouteRule::R2, 0x5, false, 4, 0x5},
                        {RouteRule::R2, 0x6, false, 5, 0x6},      {RouteRule::R2, 0x4, false, 1, 0x4},
                        {RouteRule::R3, 0x18, false, 2, 0x18},    {RouteRule::R3, 0x10, false, 1, 0x10},
                        {RouteRule::R7, 0x40, false, 2, 0x40},    {RouteRule::R8, 0x88, false, 3, 0x88},
                        {RouteRule::R11, 0x200, false, 1, 0x200}, {RouteRule::R12, 0x3FF, false, 0, 0x3FF}};
  for (const Case& c : cases) {
    campaign_index = route_rule_index(c.rule);
    ASSERT_GE(campaign_index, 0);
    g_Config->bits338 = c.bits;
    const Ptr<CampaignProgress> history = g_Config.ptr().at(&GameConfig::campaign).as<CampaignProgress>();
    // Every entry is reset for each case, so a 22 from an earlier row cannot affect the next.
    for (s32 k = 0; k < 20; ++k) history->history[k] = -1;
    if (c.history22) history->history[3] = 22;
    // None of the cases expects 9, so a rule that failed to write the variant would show.
    work()->variant = 9;
    Mission_ApplyCampaignState(g(), work());
    EXPECT_EQ(work()->variant, c.variant) << static_cast<int>(c.rule) << " " << c.bits;
    EXPECT_EQ(g_Config->bits338, c.after) << static_cast<int>(c.rule) << " " << c.bits;
  }
  campaign_index = 26;
  Mission_ApplyCampaignState(g(), work());
  EXPECT_EQ(work()->variant, 0);
}

}  // namespace
