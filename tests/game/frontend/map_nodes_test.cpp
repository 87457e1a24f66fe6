// The campaign map's nodes and progress: the node arrays built from planted chapter grids, the
// routes found and stepped through, the linked locations, the progress bits of the mission
// chosen and the mission windows through the window model.
#include <set>

#include "game/engine/config/config.h"
#include "game/frontend/map/map_nodes.h"
#include "game/menu/window/window.h"
#include "game/mission/script/script.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

constexpr u32 kNodesProgress = 0x096D0000, kNodesBlock = 0x096D0100, kNodesGrid = 0x096D0400, kNodesWork = 0x096D0800;

// The campaign's look-ups, faked: mission m stands at location m mod 16; the history holds
// `history`, `last` is its last entry.
class MapNodes : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    m.fake(Campaign_GetMissionAttr, [](Game, s32 mission) { return mission < 0 ? -1 : mission % 16; });
    m.fake(Campaign_LastInHistory, [this](Game, ProgressP) { return last; });
    m.fake(Campaign_HistoryContains, [this](Game, ProgressP, s32 v) { return history.count(v) ? 1 : 0; });
    for (u32 a = 0; a < 96; ++a) m.poke<u8>(kNodesProgress + a, 0xFF);
    progress->branch_a = 0;
    progress->branch_b = 0;
  }

  // A step of the planted grid: mission, event, arrow set, offer and marker moves {k, location}.
  void plant_step(s32 index, s8 mission, s8 event, s8 arrow, s8 offer,
                  std::initializer_list<std::pair<s32, s8>> moves) {
    const RouteStepP s(kNodesGrid + 24 * static_cast<u32>(index));
    for (s32 k = 0; k < 16; ++k) s->markers[k] = -1;
    for (auto [k, loc] : moves) s->markers[k] = loc;
    s->mission = mission;
    s->event = event;
    s->arrowSet = arrow;
    s->offer = offer;
  }

  // Chapter 1: two rows of three steps that share their first mission; chapter 3: the second
  // row alone.
  void plant_chapter_one() {
    *g_CampaignChapters[1] = CampaignChapter{kNodesGrid, 2, 3};
    *g_CampaignChapters[3] = CampaignChapter{kNodesGrid + 3 * 24, 1, 3};
    plant_step(0, 2, 5, 1, 0, {{0, 3}});
    plant_step(1, 3, 2, 0, 1, {{0, 4}, {1, 6}});
    plant_step(2, 5, -1, -1, 0, {{1, 7}});
    plant_step(3, 2, 9, -1, 0, {{5, 9}});
    plant_step(4, 6, 4, 3, 4, {{5, 10}});
    plant_step(5, 8, -1, -1, 0, {});
  }

  s8 build(s32 chapter) {
    for (u32 a = 0; a < 256; ++a) m.poke<u8>(kNodesBlock + a, 0x55);
    return MapScreen_BuildNodes(g(), progress, block.at(&MapNodeBlock::missionAt), block.at(&MapNodeBlock::arrowSetAt),
                                block.at(&MapNodeBlock::markerBefore), block.at(&MapNodeBlock::spare),
                                block.at(&MapNodeBlock::markerSteady), block.at(&MapNodeBlock::markerAfter), chapter);
  }
  void path(s32 chapter, std::initializer_list<s8> entries) {
    s32 j = 0;
    for (s8 e : entries) progress->groups[chapter][j++] = e;
  }
  std::map<s32, s32> missions() const {
    std::map<s32, s32> out;
    for (s32 n = 0; n < 16; ++n)
      if (block->missionAt[n] != -1) out[n] = block->missionAt[n];
    return out;
  }

  ProgressP progress{kNodesProgress};
  MapNodeBlockP block{kNodesBlock};
  s32 last = -1;
  std::set<s32> history;
};

TEST_F(MapNodes, BuildNodesOverPlantedGrids) {
  plant_chapter_one();
  struct Case {
    const char* name;
    s32 chapter;
    std::vector<s8> path;
    s32 last;
    std::set<s32> history;
    s8 branch_a, branch_b;
    s8 event;
    std::map<s32, s32> missions;
    s8 branch_a_after;
  } const cases[] = {
      {"empty history", 0, {}, -1, {}, 0, 0, 0, {{11, 11}}, 0},
      {"two entries in chapter 0", 0, {11, 0}, 0, {11, 0}, 0, 0, -1, {{0, 0}}, 0},
      {"no matching row", 1, {7}, 7, {7}, 0, 0, -1, {}, 0},
      // Both rows match the path [2]; row 0 offers mission 1 at location 0, row 1 mission 4 at 1.
      {"two rows", 1, {2}, 2, {2}, 0, 0, 5, {{0, 1}, {1, 4}, {3, 3}, {6, 6}}, 1},
      // Row 0 goes on to step 2; row 1's path [2, 6] does not match.
      {"longer path", 1, {2, 3}, 3, {2, 3}, 0, 0, 2, {{5, 5}}, 0},
      // A path as long as a row is skipped for it.
      {"a finished row", 1, {2, 3, 5}, 5, {2, 3, 5}, 0, 0, -1, {}, 0},
      {"marker A done drops event 2", 1, {2, 3}, 3, {2, 3}, 2, 0, -1, {{5, 5}}, 2},
      {"event 9 and offer B", 3, {2}, 2, {2}, 0, 0, 9, {{1, 4}, {6, 6}}, 0},
      {"marker B done drops event 9", 3, {2}, 2, {2}, 0, 2, -1, {{6, 6}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (s32 ch = 0; ch < 4; ++ch)
      for (s32 j = 0; j < 8; ++j) progress->groups[ch][j] = -1;
    s32 j = 0;
    for (s8 e : c.path) progress->groups[c.chapter][j++] = e;
    last = c.last;
    history = c.history;
    progress->branch_a = c.branch_a;
    progress->branch_b = c.branch_b;
    EXPECT_EQ(build(c.chapter), c.event);
    EXPECT_EQ(missions(), c.missions);
    EXPECT_EQ(progress->branch_a, c.branch_a_after);
    for (s32 k = 0; k < 16; ++k) EXPECT_EQ(static_cast<u8>(block->spare[k]), 0x55u) << "the spare array is untouched";
  }
  // Chapter 0's opening puts marker 0 before at location 5.
  path(0, {-1});
  EXPECT_EQ(build(0), 0);
  EXPECT_EQ(block->markerBefore[0], 5);
}

TEST_F(MapNodes, MarkersBeforeAndAfterTheLastStep) {
  plant_chapter_one();
  path(1, {2});
  // Mission 3 flown last: marker 0 stood at 3 and moves to 4, marker 1 appears at 6.
  last = 2;
  history = {2};
  build(1);
  EXPECT_EQ(block->markerBefore[0], 3);
  EXPECT_EQ(block->markerAfter[0], 4);
  EXPECT_EQ(block->markerSteady[0], -1);
  EXPECT_EQ(block->markerBefore[1], -1);
  EXPECT_EQ(block->markerAfter[1], 6);
  // Row 1 wrote marker 5 after row 0: 9 before, 10 after.
  EXPECT_EQ(block->markerBefore[5], 9);
  EXPECT_EQ(block->markerAfter[5], 10);
  // After the special missions 1 and 4 nothing moves: before and after agree, steady holds all.
  for (s32 special : {1, 4}) {
    SCOPED_TRACE(special);
    last = special;
    history = {2, special};
    build(1);
    // Their own marker is removed, then put back before at the offer's location.
    const s32 marker = special == 1 ? 2 : 15;
    for (s32 k = 0; k < 16; ++k) {
      if (k == marker) continue;
      EXPECT_EQ(block->markerBefore[k], block->markerAfter[k]) << k;
      EXPECT_EQ(block->markerSteady[k], block->markerAfter[k]) << k;
    }
    EXPECT_EQ(block->markerBefore[marker], special == 1 ? 0 : 1);
    EXPECT_EQ(block->markerAfter[marker], -1);
  }
  // At the first step of a row every array gets the step's markers.
  path(1, {-1});
  last = -1;
  history = {};
  build(1);
  EXPECT_EQ(block->markerBefore[0], 3);
  EXPECT_EQ(block->markerSteady[0], 3);
  EXPECT_EQ(block->markerAfter[0], 3);
  EXPECT_EQ(block->markerSteady[5], 9);
}

TEST_F(MapNodes, BuildNodesMends) {
  plant_chapter_one();
  // A mission standing at no location, and an arrow set without a mission, mark nothing.
  m.fake(Campaign_GetMissionAttr, [](Game, s32 mission) { return mission == 3 ? 20 : mission < 0 ? -1 : mission; });
  plant_step(4, -1, 4, 3, 0, {});
  path(1, {2});
  build(1);
  EXPECT_EQ(block->missionAt[3], -1);
  for (s32 n = 0; n < 16; ++n) EXPECT_EQ(block->arrowSetAt[n], -1) << n;
  // A path of eight entries ends there: step 8 of a long row follows.
  *g_CampaignChapters[2] = CampaignChapter{kNodesGrid, 1, 10};
  for (s32 i = 0; i < 10; ++i) plant_step(i, static_cast<s8>(i + 1), -1, -1, 0, {});
  for (s32 j = 0; j < 8; ++j) progress->groups[2][j] = static_cast<s8>(j + 1);
  build(2);
  EXPECT_EQ(missions(), (std::map<s32, s32>{{9, 9}}));
  // A chapter outside the table has no rows.
  EXPECT_EQ(build(7), -1);
  EXPECT_TRUE(missions().empty());
}

TEST_F(MapNodes, FindRouteTakesTheAlternativeWhenTheConditionHoldsAMission) {
  for (s32 n = 0; n < 55; ++n) *g_MapRoutes[n] = MapRoute{-1, -1, -1, {-1, -1, -1, -1, -1}};
  *g_MapRoutes[3] = MapRoute{1, 6, 13, {1, 7, 6, -1, -1}};
  *g_MapRoutes[4] = MapRoute{1, 6, -1, {1, 7, 5, 9, 6}};
  *g_MapRoutes[8] = MapRoute{2, 9, 40, {2, 9, -1, -1, -1}};
  *g_MapRoutes[53] = MapRoute{3, 4, -1, {3, 4, -1, -1, -1}};
  *g_MapRoutes[54] = MapRoute{5, 5, -1, {5, 5, -1, -1, -1}};
  for (s32 n = 0; n < 16; ++n) block->missionAt[n] = -1;
  struct Case {
    s32 area, location;
    s8 at13;
    u32 route;
  } const cases[] = {
      {1, 6, -1, g_MapRoutes[3].addr()},
      {1, 6, 13, g_MapRoutes[4].addr()},  // the condition switch
      {2, 9, 7, g_MapRoutes[8].addr()},   // a condition outside: none
      {3, 4, -1, g_MapRoutes[53].addr()},
      {5, 5, -1, 0},  // record 54 is not searched
      {6, 1, -1, 0},
  };
  for (const Case& c : cases) {
    block->missionAt[13] = c.at13;
    EXPECT_EQ(MapScreen_FindRoute(g(), progress, c.area, c.location, block), c.route) << c.area << "->" << c.location;
  }
}

TEST_F(MapNodes, StepRouteWalksTheTargetsRoundAndRound) {
  const u32 routes = 0x096D0300;
  for (s32 i = 0; i < 3; ++i) *MapRouteP(routes + 8 * static_cast<u32>(i)) = MapRoute{1, static_cast<s8>(3 + 3 * i)};
  struct Case {
    s32 count, current, step;
    s8 next;
  } const cases[] = {
      {3, 6, 1, 9},  {3, 9, 1, 3},  {3, 3, -1, 9},
      {3, 6, -1, 3}, {3, 5, 1, 6},  {3, 5, -1, 9},  // current not among the targets: from entry 0
      {1, 5, 1, 5},  {0, 5, -1, 5},                 // fewer than two routes: current
  };
  for (const Case& c : cases) {
    for (s32 i = 0; i < 40; ++i) block->routes[i] = 0;
    for (s32 i = 0; i < c.count; ++i) block->routes[i] = routes + 8 * static_cast<u32>(i);
    block->routes[5] = routes;  // beyond the first four: not read
    EXPECT_EQ(MapScreen_StepRoute(g(), block, c.current, c.step), c.next)
        << c.count << " " << c.current << " " << c.step;
  }
}

TEST_F(MapNodes, FindLinkedNodeWalksTheLinksWithAMission) {
  const std::set<s32> links = {4, 7, 9};
  m.fake(Campaign_MapNodeHasLink, [&](Game, s32 from, s32 e) { return from == 1 && links.count(e) ? 1 : 0; });
  const Ptr<s8> at = block.at(&MapNodeBlock::missionAt);
  for (s32 n = 0; n < 16; ++n) at[n] = -1;
  at[4] = 10, at[9] = 11, at[12] = 12;  // 12 is not linked
  struct Case {
    s32 current, step;
    s8 found;
  } const cases[] = {
      {-1, 1, 4}, {4, 1, 9}, {9, 1, 4},   {4, -1, 9},  {9, -1, 4},
      {4, 0, 4},  {7, 1, 9}, {16, 1, -1}, {-5, 1, -1},  // a current location outside: none
      {9, 2, 9},                                        // a longer step wraps and comes back
  };
  for (const Case& c : cases)
    EXPECT_EQ(MapScreen_FindLinkedNode(g(), progress, at, 1, c.current, 0, c.step), c.found)
        << c.current << " " << c.step;
  at[4] = -1, at[9] = -1;
  EXPECT_EQ(MapScreen_FindLinkedNode(g(), progress, at, 1, -1, 0, 1), -1);
  EXPECT_EQ(MapScreen_FindLinkedNode(g(), progress, at, 1, 7, 0, 1), 7);
}

TEST_F(MapNodes, ProgressBitsOfTheMissionChosen) {
  const MapWorkP work(kNodesWork);
  work->nodeBlock = kNodesBlock;
  work->progress = kNodesProgress;
  s32 chosen = 0;
  m.fake(Config_GetMissionId, [&](Game, ConfigP) { return static_cast<s8>(chosen + 100); });
  m.fake(Campaign_FindMission, [](Game, s32 id) { return id - 100; });
  struct Case {
    s32 index;
    std::set<s32> history;
    s8 branch_a, branch_b, at6;
    u16 bits;
  } const cases[] = {
      {2, {}, 1, 0, 13, 0x3},    {2, {13}, 1, 0, 13, 0x1},  {2, {}, 2, 0, 12, 0x0},        {3, {17}, 1, 0, -1, 0x5},
      {13, {}, 1, 0, -1, 0x1},   {6, {}, 0, 1, -1, 0x88},   {6, {20, 22}, 0, 1, -1, 0x28}, {19, {}, 0, 1, -1, 0x18},
      {19, {25}, 0, 0, -1, 0x0}, {5, {21}, 0, 0, -1, 0x60}, {7, {24}, 0, 0, -1, 0x0},      {8, {}, 0, 0, -1, 0x100},
      {8, {29}, 0, 0, -1, 0x0},  {9, {}, 0, 0, -1, 0x200},  {9, {27}, 0, 0, -1, 0x0},      {0, {}, 1, 1, 13, 0x0},
  };
  for (const Case& c : cases) {
    chosen = c.index;
    history = c.history;
    progress->branch_a = c.branch_a;
    progress->branch_b = c.branch_b;
    block->missionAt[6] = c.at6;
    g_Config->bits338 = 0xFFFF;
    MapScreen_UpdateProgressBits(g(), work);
    EXPECT_EQ(g_Config->bits338, c.bits) << "mission " << c.index;
  }
}

TEST_F(MapNodes, MissionWindowsOpenThenTakeTheirLabels) {
  const ObjectP screen = Obj_Create(g(), mgr, 1, 100, ObjHandler(m.function<void(u32, u8, u32)>("map")), ObjectP{}, 0);
  const MapWorkP work = object_work<MapWork>(screen);
  work->nodeBlock = kNodesBlock;
  for (s32 n = 0; n < 16; ++n) block->missionAt[n] = -1;
  block->missionAt[5] = 3;
  m.fake(Campaign_GetMissionWord, [](Game, s32 mission) { return 1000 + 10 * mission; });
  s32 info_base = 500;
  m.fake(Campaign_GetMapNodeWord, [&](Game, s32) { return info_base; });

  work->selectedNode = -1;
  MapScreen_OpenMissionWindow(g(), screen, work);
  EXPECT_TRUE(windows.empty());
  // The first call opens the title and text windows; the next labels them.
  work->selectedNode = 5;
  MapScreen_OpenMissionWindow(g(), screen, work);
  const ObjectP title = open_window(7), text = open_window(8);
  ASSERT_TRUE(title && text);
  EXPECT_EQ(Obj_FromHandle(g(), mgr, work->titleWindow), title);
  EXPECT_EQ(Obj_FromHandle(g(), mgr, work->textWindow), text);
  EXPECT_TRUE(window(title.addr()).labels.empty());
  MapScreen_OpenMissionWindow(g(), screen, work);
  EXPECT_EQ(window(title.addr()).labels, (std::map<s32, s32>{{0, 1030}, {1, 1031}, {2, 1032}}));
  EXPECT_EQ(window(text.addr()).labels, (std::map<s32, s32>{{0, 1033}, {1, 1034}, {2, 1035}}));
  EXPECT_EQ(window(title.addr()).measured, 1);
  EXPECT_EQ(windows.size(), 2u);
  // An open information window is labelled (it is never opened here), unless its base is negative.
  const ObjectP info = Menu_OpenChild(g(), screen, 9, -1, -1, 0, 0, 0);
  work->infoWindow = Obj_ToHandle(g(), mgr, info);
  MapScreen_OpenMissionWindow(g(), screen, work);
  EXPECT_EQ(window(info.addr()).labels,
            (std::map<s32, s32>{{0, 245}, {1, 500}, {2, 246}, {3, 501}, {4, 502}, {5, 247}, {6, 503}, {7, 504}}));
  info_base = -1;
  window(info.addr()).labels.clear();
  // A location without a mission closes the title and text windows.
  work->selectedNode = 6;
  MapScreen_OpenMissionWindow(g(), screen, work);
  EXPECT_TRUE(window(title.addr()).closed);
  EXPECT_TRUE(window(text.addr()).closed);
  EXPECT_FALSE(window(info.addr()).closed);
  EXPECT_TRUE(window(info.addr()).labels.empty());
  // Closing sends MSG_CLOSE to the windows still open.
  MapScreen_CloseMissionWindows(g(), screen, work);
  EXPECT_TRUE(window(info.addr()).closed);
}

TEST_F(MapNodes, MarkerOfTheLastMission) {
  const MapWorkP work(kNodesWork);
  work->progress = kNodesProgress;
  g_MapMarkers[3]->missionA = 7;
  g_MapMarkers[3]->missionB = 9;
  for (s32 mission : {7, 9, 8}) {
    last = mission;
    EXPECT_EQ(MapScreen_IsMarkerOfLastMission(g(), work, 3), mission == 8 ? 0 : 1);
  }
  EXPECT_EQ(MapScreen_IsMarkerOfLastMission(g(), work, 16), 0);
  // With nothing flown (history empty: last -1) no marker is the last mission's, not even one
  // whose second mission is none (-1), as most markers have.
  last = -1;
  g_MapMarkers[3]->missionB = -1;
  EXPECT_EQ(MapScreen_IsMarkerOfLastMission(g(), work, 3), 0);
}

}  // namespace
