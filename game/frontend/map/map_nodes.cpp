// The campaign map's nodes and progress, and the map tables of the game's data.
#include "game/frontend/map/map_nodes.h"

#include <array>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/menu/window/window.h"
#include "game/mission/script/script.h"
#include "game/frontend/menu_cursor.h"

namespace {

// ---- chosen values of the game's data ----------------------------------------------------------

constexpr MapPlace kLocationPlaces[kMapLocations] = {
    {60, 60},  {120, 200}, {340, 200}, {400, 60},  {100, 120}, {160, 90}, {200, 150}, {150, 170},
    {90, 180}, {240, 100}, {280, 170}, {300, 120}, {360, 150}, {330, 80}, {260, 50},  {200, 230}};

// A location's area view centres it at 1.5 times, its close-up at 3 times.
constexpr MapView view_of(MapPlace p, f32 zoom) {
  // Solves origin + zoom × place = (240, 136), the middle of a 480 × 272 screen. Location 0 at
  // (60, 60) gets the origin (150, 46) at zoom 1.5 and (60, -44) at zoom 3.
  return MapView{static_cast<s16>(240 - static_cast<s32>(static_cast<f32>(p.x) * zoom)),
                 static_cast<s16>(136 - static_cast<s32>(static_cast<f32>(p.y) * zoom)), zoom};
}

constexpr std::array<MapView, kMapLocations> area_views() {
  std::array<MapView, kMapLocations> v{};
  for (s32 n = 0; n < kMapLocations; ++n) v[n] = view_of(kLocationPlaces[n], 1.5f);
  return v;
}

constexpr std::array<MapLocation, kMapLocations> locations() {
  std::array<MapLocation, kMapLocations> v{};
  for (s32 n = 0; n < kMapLocations; ++n) {
    v[n].place = kLocationPlaces[n];
    // The area view is held as the guest address of entry n in g_MapAreaViews, so that table must
    // keep the order of the locations. The close-up is stored in the record itself.
    v[n].areaView = provisional::g_MapAreaViews + sizeof(MapView) * static_cast<u32>(n);
    v[n].closeUp = view_of(kLocationPlaces[n], 3.0f);
  }
  return v;
}

// Markers 0..7 are the player's side, 8..15 the other; marker 13 is drawn from the second marker
// texture. Each belongs to the mission of its own number.
constexpr std::array<MapMarker, kMapMarkers> markers() {
  std::array<MapMarker, kMapMarkers> v{};
  for (s32 k = 0; k < kMapMarkers; ++k) {
    v[k].entry = static_cast<s8>(k == 13 ? 37 : k < 8 ? 35 : 36);
    v[k].missionA = static_cast<s8>(k);
    // This -1 equals the "no mission" value of the history, which is why
    // MapScreen_IsMarkerOfLastMission tests for an empty history first.
    v[k].missionB = kMapNone;
    // The two sides lean opposite ways, so markers of both at one location stand 12 map units
    // apart.
    v[k].offsetX = static_cast<s8>(k < 8 ? -6 : 6);
    v[k].offsetY = -8;
    v[k].size = 1.0f;
  }
  return v;
}

constexpr MapRoute route(s8 from, s8 target, s8 condition, std::array<s8, kMapRoutePoints> points) {
  MapRoute r{from, target, condition, {}};
  for (s32 i = 0; i < kMapRoutePoints; ++i) r.points[i] = points[i];
  return r;
}

// The routes between the locations of the chosen grids; the records after them match no area.
constexpr std::array<MapRoute, kMapRouteRecords> routes() {
  std::array<MapRoute, kMapRouteRecords> v{};
  // Filled first, so that unused records do not hold zeros, which would read as a route from
  // location 0 to itself.
  for (MapRoute& r : v) r = route(kMapNone, kMapNone, kMapNone, {-1, -1, -1, -1, -1});
  v[0] = route(5, 8, kMapNone, {5, 4, 8, -1, -1});
  v[1] = route(8, 1, kMapNone, {8, 1, -1, -1, -1});
  v[2] = route(8, 0, kMapNone, {8, 4, 0, -1, -1});
  // This record and the next are a pair and must stay adjacent, in this order. MapScreen_FindRoute
  // takes this one unless location 13 offers a mission, and then returns the record right after
  // it.
  v[3] = route(1, 6, 13, {1, 7, 6, -1, -1});
  v[4] = route(1, 6, kMapNone, {1, 7, 5, 9, 6});
  v[5] = route(1, 10, kMapNone, {1, 7, 6, 10, -1});
  v[6] = route(6, 12, kMapNone, {6, 10, 12, -1, -1});
  v[7] = route(6, 2, kMapNone, {6, 10, 2, -1, -1});
  v[8] = route(2, 11, kMapNone, {2, 12, 11, -1, -1});
  v[9] = route(11, 3, kMapNone, {11, 13, 3, -1, -1});
  v[10] = route(11, 14, kMapNone, {11, 9, 14, -1, -1});
  return v;
}

// A step of a chosen grid: no marker changes but the ones given.
struct StepSpec {
  s8 mission, event, arrowSet, offer;
  // An unused pair is filled with -1.
  std::array<s8, 4> moves;  // marker, location, marker, location
};
constexpr RouteStep step(const StepSpec& s) {
  RouteStep r{};
  // Zero is a real location, so the zeroed markers have to be set to kMapNone before the moves are
  // written.
  for (s8& m : r.markers) m = kMapNone;
  for (s32 i = 0; i < 4; i += 2)
    if (s.moves[i] >= 0) r.markers[s.moves[i]] = s.moves[i + 1];
  r.mission = s.mission;
  r.event = s.event;
  r.arrowSet = s.arrowSet;
  r.offer = s.offer;
  return r;
}

// Chapter 1: one row of four steps (steps 0..3); chapter 2: two rows of three (4..9); chapter 3:
// one row of three (10..12).
constexpr std::array<RouteStep, 13> kGridSteps = {
    step({2, 1, 0, 0, {0, 8, 1, 8}}),       step({3, 3, 1, 1, {0, 1, -1, -1}}),
    step({5, -1, 2, 0, {2, 6, 3, 0}}),      step({6, 5, 3, 0, {6, 12, -1, -1}}),
    step({7, -1, 5, 4, {6, 10, 7, 12}}),    step({9, 7, 6, 0, {9, 2, 10, 11}}),
    step({19, 8, -1, 0, {8, 9, -1, -1}}),   step({7, -1, 5, 0, {6, 10, 7, 12}}),
    step({22, 9, 4, 0, {15, 1, -1, -1}}),   step({24, -1, 7, 0, {11, 3, -1, -1}}),
    step({27, 10, -1, 0, {12, 3, 13, 13}}), step({28, 11, -1, 0, {-1, -1, -1, -1}}),
    step({29, -1, -1, 0, {-1, -1, -1, -1}})};

constexpr std::array<RouteStep, kChapterGridSteps> grids() {
  std::array<RouteStep, kChapterGridSteps> v{};
  // Steps past the thirteen stay zeroed. No chapter reaches them: the last one starts at step 10
  // and has one row of three.
  for (size_t i = 0; i < kGridSteps.size(); ++i) v[i] = kGridSteps[i];
  return v;
}

constexpr u32 grid_at(s32 step) {
  return provisional::g_CampaignChapterGrids + sizeof(RouteStep) * static_cast<u32>(step);
}

}  // namespace

PROVISIONAL_VALUE(g_MapAreaViews, area_views());
PROVISIONAL_VALUE(g_MapLocations, locations());
PROVISIONAL_VALUE(g_MapMarkers, markers());
PROVISIONAL_VALUE(g_MapRoutes, routes());
PROVISIONAL_VALUE(g_CampaignChapterGrids, grids());
// Each entry gives the grid's address, its rows and the steps in a row. Chapter 0 has no grid, as
// MapScreen_BuildNodes handles it by itself.
PROVISIONAL_VALUE(g_CampaignChapters, std::array<CampaignChapter, kMapChapters>{
                                          {{0, 0, 0}, {grid_at(0), 1, 4}, {grid_at(4), 2, 3}, {grid_at(10), 1, 3}}});

namespace {

// Campaign indices the map offers by itself, and its branch markers.
constexpr s32 kFirstMission = 0, kOpeningMission = 11;
// The same numbers serve as a step's offer, as the mission put on the map and as the entry looked
// for in the history.
constexpr s32 kOfferA = 1, kOfferB = 4;  // the special offers, and the missions they offer
constexpr s8 kOfferOpen = 1, kOfferDone = 2;
constexpr s32 kOfferALocation = 0, kOfferBLocation = 1;
constexpr s32 kMarkerOfA = 2, kMarkerOfB = 15;

constexpr s32 kMapNodesTitleWindow = 7, kMapNodesTextWindow = 8;
constexpr s32 kInfoLabels[3] = {245, 246, 247};

RouteStepP step_at(const CampaignChapter& c, s32 i, s32 j) {
  // Rows lie one after another. In chapter 2, which starts at step 4, row 1 and step 2 give 4 + 1
  // × 3 + 2 = 9, the step of mission 24. Neither index is checked here.
  return RouteStepP(c.grid + sizeof(RouteStep) * static_cast<u32>(i * c.steps + j));
}

void fill(Ptr<s8> a, s32 n = 16) {
  for (s32 i = 0; i < n; ++i) a[i] = kMapNone;
}

ObjectP map_nodes_window_of(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }

void map_nodes_close_window(Game g, ObjectP o, u32 handle) {
  // A handle that resolves to no object is passed over. The handle itself is not cleared.
  const ObjectP w = map_nodes_window_of(g, handle);
  if (w) Obj_Send(g, o, w, MSG_CLOSE, 0);
}

// Labels the items of an open window from `labels` and measures it.
template <size_t N>
void label_window(Game g, ObjectP w, const std::array<s32, N>& labels) {
  for (size_t i = 0; i < N; ++i) Menu_ItemSetLabel(g, w, labels[i], static_cast<s32>(i));
  // Measured after all the labels are set, since the size depends on them.
  Menu_MeasureWindow(g, w, 1);
}

// Labels the window when it is open, else opens it into the handle (labelled on a later call).
void fill_or_open(Game g, ObjectP o, Ptr<u32> handle, s32 window, s32 base) {
  const ObjectP w = map_nodes_window_of(g, *handle);
  if (w) {
    label_window(g, w, std::array<s32, 3>{base, base + 1, base + 2});
    return;
  }
  // A failed opening stores 0, so the next call tries again.
  const ObjectP opened = Menu_OpenChild(g, o, window, -1, -1, 0, 0, 0);
  *handle = opened ? Obj_ToHandle(g, g_ObjectTable.ptr(), opened) : 0;
}

}  // namespace

GAME_BODY(MapScreen_BuildNodes, s8, ProgressP p, Ptr<s8> missionAt, Ptr<s8> arrowSetAt, Ptr<s8> before, Ptr<s8>,
          Ptr<s8> steady, Ptr<s8> after, s32 chapter) {
  // Fills the lists from the player's path through the chapter and returns the event to play, or
  // kMapNone. Every grid row that begins with the path contributes its next step. In chapter 2 the
  // path {7} fits both rows and offers missions 9 and 22; {7, 22} fits only the second, offers 24
  // and returns event 9. All lists are cleared first, since the code below writes only the entries
  // that are set.
  s8 result = kMapNone;
  fill(missionAt);
  fill(arrowSetAt);
  fill(before);
  fill(steady);
  fill(after);
  const auto offer = [&](s32 mission) {
    const s32 loc = Campaign_GetMissionAttr(g, mission);
    if (map_location_valid(loc)) missionAt[loc] = static_cast<s8>(mission);
  };
  if (chapter == 0) {
    if (p->groups[0][1] == kMapNone) {
      offer(kOpeningMission);
      // Marker 0 is put only in the first list: scene 0 moves it away from location 5 and fades it
      // out, so it is absent from the later ones.
      before[0] = 5;
      result = 0;
    } else {
      offer(kFirstMission);
    }
  } else if (chapter > 0 && chapter < kMapChapters) {
    const CampaignChapter c = *g_CampaignChapters[chapter];
    // The path is the chapter's row of groups, found by its byte offset.
    const Ptr<s8> path(p.at(&CampaignProgress::groups).addr() + kChapterPathLength * static_cast<u32>(chapter));
    for (s32 i = 0; i < c.rows; ++i) {
      if (c.steps < 1) continue;
      // The path's entries, all matched; the path ends at its 8th entry at the latest.
      s32 j = 0;
      bool matched = true;
      while (j < kChapterPathLength && path[j] != kMapNone) {
        // The path must also leave a step to offer. In chapter 1 the path {2, 3, 5} offers mission
        // 6, while {2, 3, 5, 6} has used up the row and no longer matches. This also keeps step j
        // inside the row below.
        if (step_at(c, i, j)->mission != path[j] || j + 1 >= c.steps) {
          matched = false;
          break;
        }
        ++j;
      }
      if (!matched) continue;
      // The event belongs to the step just flown, not to the one now offered. If several rows
      // match, the first to give an event wins.
      if (j > 0 && result == kMapNone) result = step_at(c, i, j - 1)->event;
      const RouteStepP s = step_at(c, i, j);
      const s32 m = s->mission;
      const s32 loc = Campaign_GetMissionAttr(g, m);
      // A step without a mission, or whose mission has no location, marks no location.
      if (m != kMapNone && map_location_valid(loc)) {
        missionAt[loc] = static_cast<s8>(m);
        if (s->arrowSet != kMapNone) arrowSetAt[loc] = s->arrowSet;
      }
      const s32 last = Campaign_LastInHistory(g, p);
      for (s32 k = 0; k < kMapMarkers; ++k) {
        if (j > 0) {
          // Before comes from the step flown and after from the step offered. An entry of kMapNone
          // leaves what an earlier row wrote.
          const s8 b = step_at(c, i, j - 1)->markers[k];
          if (b != kMapNone) before[k] = b;
          const s8 a = s->markers[k];
          if (a != kMapNone) after[k] = a;
          // A special offer does not lengthen the path, so the same step is built again after it.
          // Taking the new places at once keeps the markers from making their move a second time.
          if (last == kOfferA || last == kOfferB) before[k] = after[k];
          // A marker whose place changes is in neither position while the map is steady.
          steady[k] = before[k] == after[k] ? before[k] : kMapNone;
        } else {
          // With nothing flown in the chapter there is no move, so the three lists agree.
          const s8 a = step_at(c, i, 0)->markers[k];
          if (a != kMapNone) before[k] = steady[k] = after[k] = a;
        }
      }
      // Once offer A is flown its marker leaves all lists, except that right after the mission it
      // is still shown at location 0 in the first. This must follow the loop above, which would
      // write it back. Offer B below works the same way.
      if (Campaign_HistoryContains(g, p, kOfferA) != 0) {
        before[kMarkerOfA] = steady[kMarkerOfA] = after[kMarkerOfA] = kMapNone;
        if (last == kOfferA) before[kMarkerOfA] = 0;
      }
      if (Campaign_HistoryContains(g, p, kOfferB) != 0) {
        before[kMarkerOfB] = steady[kMarkerOfB] = after[kMarkerOfB] = kMapNone;
        if (last == kOfferB) before[kMarkerOfB] = 1;
      }
      // Building the map also writes to the progress: the offer is marked open here, and
      // MapScreen_UpdateProgressBits reads that mark. The offer replaces any mission already put
      // on its location.
      if (s->offer == kOfferA && p->branch_a != kOfferDone) {
        p->branch_a = kOfferOpen;
        missionAt[kOfferALocation] = kOfferA;
      } else if (s->offer == kOfferB && p->branch_b != kOfferDone) {
        p->branch_b = kOfferOpen;
        missionAt[kOfferBLocation] = kOfferB;
      }
    }
  }
  // These events lead to the special offers, so they are dropped once the offer is done.
  if (p->branch_a == kOfferDone && (result == 2 || result == 4)) result = kMapNone;
  if (p->branch_b == kOfferDone && result == 9) result = kMapNone;
  return result;
}

GAME_BODY(MapScreen_FindRoute, u32, ProgressP, s32 area, s32 location, MapNodeBlockP block) {
  // The search reads record n + 1 for a conditional route, so it has to stop before the table's
  // last record.
  for (s32 n = 0; n < kMapRoutesSearched; ++n) {
    const Ptr<MapRoute> r = g_MapRoutes[n];
    if (r->from != area || r->target != location) continue;
    const s32 cond = r->condition;
    // A condition outside the locations counts as none.
    if (!map_location_valid(cond) || block->missionAt[cond] == kMapNone) return r.addr();
    return g_MapRoutes[n + 1].addr();
  }
  return 0;
}

GAME_BODY(MapScreen_StepRoute, s8, MapNodeBlockP block, s32 current, s32 step) {
  s32 n = 0;
  // The count is used as an index range below, so the routes must fill the slots from the first
  // without gaps.
  for (s32 i = 0; i < kMapRouteSlots; ++i)
    if (block->routes[i] != 0) ++n;
  s32 p = 0;
  for (s32 i = 0; i < n; ++i) {
    if (MapRouteP(block->routes[i])->target == current) {
      p = i;
      break;
    }
  }
  // With one route or none there is nowhere to step to, and the current location is kept.
  if (n < 2) return static_cast<s8>(current);
  p += step;
  // Going past either end lands on the opposite end: with three routes, a step of 1 from the last
  // goes to the first, and -1 from the first goes to the last. A current location that no route
  // targets counts as the first route.
  if (p >= n) p = 0;
  if (p < 0) p = n - 1;
  return MapRouteP(block->routes[p])->target;
}

GAME_BODY(MapScreen_FindLinkedNode, s8, ProgressP, Ptr<s8> missionAt, s32 from, s32 current, s32, s32 step) {
  if (current == kMapNone) {
    // With nothing selected, the lowest-numbered location that has a mission and a link is taken.
    for (s32 e = 0; e < kMapLocations; ++e)
      if (missionAt[e] != kMapNone && Campaign_MapNodeHasLink(g, from, e) != 0) return static_cast<s8>(e);
    return kMapNone;
  }
  // A walk from outside the locations would never come back to its start.
  if (!map_location_valid(current)) return kMapNone;
  s32 p = current;
  for (;;) {
    // The remainder of a negative number is negative in C++, so the count is added and reduced
    // again: from 0 a step of -1 gives 15.
    p = ((p + step) % kMapLocations + kMapLocations) % kMapLocations;
    // Adding a fixed step modulo 16 always leads back to the start, so the walk ends, with the
    // current location if no other fits. A step of 0 ends at once.
    if (p == current) return static_cast<s8>(current);
    if (missionAt[p] != kMapNone && Campaign_MapNodeHasLink(g, from, p) != 0) return static_cast<s8>(p);
  }
}

GAME_BODY(MapScreen_IsMarkerOfLastMission, s32, MapWorkP work, s32 k) {
  const s32 last = Campaign_LastInHistory(g, ProgressP(work->progress));
  // With nothing flown there is no last mission: a marker's "no mission" (-1) must not match it.
  if (!map_location_valid(k) || last == kMapNone) return 0;
  const MapMarker mk = *g_MapMarkers[k];
  return mk.missionA == last || mk.missionB == last ? 1 : 0;
}

GAME_BODY(MapScreen_UpdateProgressBits, void, MapWorkP work) {
  const ConfigP config = g_Config.ptr();
  // The word is cleared first because the bits are only ever added below.
  Config_ClearWord338(g, config);
  const s32 i = Campaign_FindMission(g, Config_GetMissionId(g, config));
  const ProgressP p(work->progress);
  const auto h = [&](s32 x) { return Campaign_HistoryContains(g, p, x) != 0; };
  const auto is = [i](std::initializer_list<s32> set) {
    for (s32 v : set)
      if (v == i) return true;
    return false;
  };
  // Taken from the node block, so the nodes must be built before this runs.
  const s8 at6 = MapNodeBlockP(work->nodeBlock)->missionAt[6];
  // The position in this list is the bit number, so entries must not be reordered.
  const bool bits[10] = {
      is({2, 3, 13, 17}) && p->branch_a == kOfferOpen,
      i == 2 && at6 == 13 && !h(13),
      i == 3 && h(17),
      is({6, 19, 22, 23, 24, 25}) && p->branch_b == kOfferOpen,
      i == 19 && !h(24) && !h(25),
      is({5, 6}) && (h(20) || h(21)),
      is({5, 7}) && !h(24) && !h(25),
      i == 6 && !h(22) && !h(23),
      i == 8 && !h(29),
      i == 9 && !h(27),
  };
  for (u32 b = 0; b < 10; ++b)
    if (bits[b]) Config_OrWord338(g, config, static_cast<u16>(1u << b));
}

GAME_BODY(MapScreen_OpenMissionWindow, void, ObjectP o, MapWorkP work) {
  const s32 node = work->selectedNode;
  if (!map_location_valid(node)) return;
  const MapNodeBlockP block(work->nodeBlock);
  const s8 m = static_cast<s8>(Campaign_RecordByte(g, 0, block.at(&MapNodeBlock::missionAt).addr(), node));
  if (m == kMapNone) {
    map_nodes_close_window(g, o, work->titleWindow);
    map_nodes_close_window(g, o, work->textWindow);
  } else {
    // Six consecutive labels belong to a mission: w to w + 2 go to the title window, w + 3 to w +
    // 5 to the text window.
    const s32 w = Campaign_GetMissionWord(g, m);
    fill_or_open(g, o, work.at(&MapWork::titleWindow), kMapNodesTitleWindow, w);
    fill_or_open(g, o, work.at(&MapWork::textWindow), kMapNodesTextWindow, w + 3);
  }
  // The info window is only relabelled here, never opened.
  const ObjectP info = map_nodes_window_of(g, work->infoWindow);
  if (!info) return;
  const s32 base = Campaign_GetMapNodeWord(g, node);
  // A location without a text base leaves the info window as it was.
  if (base < 0) return;
  // Three fixed labels are mixed with the location's five. A base of 300 gives 245, 300, 246, 301,
  // 302, 247, 303, 304.
  label_window(
      g, info,
      std::array<s32, 8>{kInfoLabels[0], base, kInfoLabels[1], base + 1, base + 2, kInfoLabels[2], base + 3, base + 4});
}

GAME_BODY(MapScreen_CloseMissionWindows, void, ObjectP o, MapWorkP work) {
  for (u32 handle : {work->menuWindow, work->titleWindow, work->textWindow, work->infoWindow, work->launchWindow})
    map_nodes_close_window(g, o, handle);
}
