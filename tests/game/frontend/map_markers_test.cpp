// The campaign map's markers, routes, preview arrows and event scenes, over the drawing kit's
// routines faked: which markers are drawn in which state, how the route segments appear with
// the timer, the arrows of each preview set, and when each scene finishes.
#include <tuple>
#include <vector>

#include "game/frontend/map/map_markers.h"
#include "game/hud/hud.h"
#include "tests/support/game_machine.h"

namespace {

// Checks what the map routines ask the drawing kit to draw, without rendering anything. SetUp
// plants the work record, its node block and a simple geometry in guest memory, and the kit fakes
// append the requests to drawn or arrows. A test picks a frame with at(), calls a routine and
// compares the requests; routines that come to an end also return 1 once done. Location k lies at
// (20k, 10k), and marker k has picture 40 + k, offset (2, -3) and size 0.5, so expected numbers
// can be worked out by hand.
constexpr u32 kMarkersWork = 0x096E0000, kMarkersBlock = 0x096E0100, kMarkersProgress = 0x096E0200,
              kMarkersRoutes = 0x096E0300;

// A marker picture as the kit was asked to draw it.
struct MarkerDrawn {
  s32 entry, x, y;
  f32 size, alpha;
  // Floats are compared exactly, which works because expected values such as 0.5 and 0.75 have
  // exact binary forms.
  bool operator==(const MarkerDrawn&) const = default;
};
// An arrow as the kit was asked to draw it.
struct MarkerArrow {
  s32 a, b;
  u32 colour, flags;
  s32 dx, dy, duration, age;
  bool operator==(const MarkerArrow&) const = default;
};
// Makes a failed comparison readable: the colour prints in hex, then the stream returns to decimal
// for the other numbers.
std::ostream& operator<<(std::ostream& o, const MarkerArrow& a) {
  return o << a.a << "->" << a.b << " " << std::hex << a.colour << std::dec << " f" << a.flags << " (" << a.dx << ","
           << a.dy << ") " << a.duration << "/" << a.age;
}

// The fixture starts blank, with no marker placed, no route, no preview set and a last mission
// that matches no marker, so a test plants just what it needs.
class MapMarkers : public GameTest {
 protected:
  Game g() { return m.game(); }
  void SetUp() override {
    m.fake(Color_Scale, [](Game, u32 colour, f32 f) {
      u32 out = 0;
      // Scales all four 8-bit channels, alpha included, and truncates: 0xFF at 0.5 is 127.5 and
      // becomes 0x7F.
      for (u32 shift = 0; shift < 32; shift += 8)
        out |= (static_cast<u32>(static_cast<f32>((colour >> shift) & 0xFF) * f) & 0xFF) << shift;
      return out;
    });
    m.fake(MapScreen_DrawMapC, [this](Game, MapStateRecordP r, s32 entry, MapPlaceP place, f32 size, f32 alpha) {
      // The state record lies 8 bytes into the work record, so this checks that the kit is handed
      // the work's own record.
      EXPECT_EQ(r.addr(), kMarkersWork + 8);
      drawn.push_back({entry, place->x, place->y, size, alpha});
    });
    m.fake(MapScreen_DrawMapB,
           [this](Game, MapStateRecordP, s32 a, s32 b, u32 colour, u32 flags, s16 dx, s16 dy, s32 duration, s32 age) {
             arrows.push_back({a, b, colour, flags, dx, dy, duration, age});
           });
    sprites = &m.fake(MapScreen_DrawSpriteAt);
    m.fake(Campaign_LastInHistory, [this](Game, ProgressP) { return last; });
    work->nodeBlock = kMarkersBlock;
    work->progress = kMarkersProgress;
    work->stateRecord.fade = 1.0f;
    for (s32 k = 0; k < 16; ++k) {
      // -1 leaves marker k unplaced; a value from 0 to 15 is the location it stands on.
      block->markerBefore[k] = block->markerSteady[k] = block->markerAfter[k] = -1;
      block->arrowSetAt[k] = -1;
      g_MapLocations[k]->place = MapPlace{static_cast<s16>(20 * k), static_cast<s16>(10 * k)};
      *g_MapMarkers[k] = MapMarker{static_cast<s8>(40 + k), static_cast<s8>(k), -1, 2, -3, {}, 0.5f};
    }
    for (s32 i = 0; i < 40; ++i) block->routes[i] = 0;
  }
  // Without the clearing, a second frame's checks would also count the first frame's requests. The
  // planted block and eventPhase stay as they are.
  void at(s32 timer, s32 state = 7) {
    work->stateRecord.timer = timer;
    work->stateRecord.mapState = static_cast<u8>(state);
    drawn.clear();
    arrows.clear();
  }
  // Writes route i to its own 8-byte place and returns the guest address to store in
  // block->routes. The first two numbers are the start and end locations, the last five the points
  // passed, which a -1 ends early.
  u32 route(s32 i, MapRoute r) {
    const u32 a = kMarkersRoutes + 8 * static_cast<u32>(i);
    *MapRouteP(a) = r;
    return a;
  }
  std::vector<s32> entries() const {
    std::vector<s32> out;
    for (const MarkerDrawn& d : drawn) out.push_back(d.entry);
    return out;
  }

  MapWorkP work{kMarkersWork};
  MapNodeBlockP block{kMarkersBlock};
  s32 last = 99;  // no marker's mission
  std::vector<MarkerDrawn> drawn;
  std::vector<MarkerArrow> arrows;
  FakeCalls<s32, s32, MapPlaceP, MapStateRecordP>* sprites = nullptr;
};

// Marker 3 belongs to the last mission, marker 1 does not and so stays. In state 4 the listed
// frames fit a steady marker up to 31, then eight frames hidden and eight shown: 40 / 8 = 5 is odd
// and shown, 48 / 8 = 6 is even and hidden. From 90 it is gone, although 90 / 8 = 11 is odd.
TEST_F(MapMarkers, TheLastMissionsMarkersBlinkOutInStateFour) {
  last = 3;
  block->markerBefore[1] = 6;
  block->markerBefore[3] = 5;
  struct Case {
    s32 state, timer;
    bool shown;
  } const cases[] = {{4, 0, true},    {4, 29, true}, {4, 30, true},  {4, 31, true}, {4, 32, false}, {4, 39, false},
                     {4, 40, true},   {4, 47, true}, {4, 48, false}, {4, 88, true}, {4, 89, true},  {4, 90, false},
                     {4, 200, false}, {5, 0, false}, {6, 10, false}, {3, 90, true}, {2, 40, true}};
  for (const Case& c : cases) {
    at(c.timer, c.state);
    MapScreen_DrawMarkers(g(), work);
    EXPECT_EQ(entries(), c.shown ? (std::vector<s32>{41, 43}) : (std::vector<s32>{41}))
        << "state " << c.state << " timer " << c.timer;
  }
  // MarkerDrawn on its location moved by its offsets, at its size and the map's fade.
  at(0, 4);
  work->stateRecord.fade = 0.75f;
  MapScreen_DrawMarkers(g(), work);
  // Marker 3 follows marker 1 in the list. Its location 5 is (100, 50), which the offsets move to
  // (102, 47).
  EXPECT_EQ(drawn[1], (MarkerDrawn{43, 100 + 2, 50 - 3, 0.5f, 0.75f}));
}

TEST_F(MapMarkers, TheArrayFollowsTheState) {
  block->markerBefore[0] = 1;
  block->markerSteady[1] = 2;
  block->markerAfter[2] = 3;
  block->markerAfter[4] = 16;  // outside the locations: not drawn
  block->markerAfter[5] = -7;
  // Each array holds a different valid marker, so the picture drawn tells which array the state
  // selected: markerBefore for 0 and 6, markerSteady for 7, markerAfter for 8 and 19.
  for (auto [state, entry] : {std::pair{0, 40}, {6, 40}, {7, 41}, {8, 42}, {19, 42}}) {
    at(0, state);
    MapScreen_DrawMarkers(g(), work);
    EXPECT_EQ(entries(), std::vector<s32>{entry}) << state;
  }
}

// With grow set, segment s (from 0) starts at timer 8s and has age timer - 8s; its shadow flags
// are 3 while it grows and 2 from age 8. At timer 16 the ages are 16, 8 and 0, and the fourth
// segment has not started. With grow 0 all four are drawn at once, even with ages down to -24.
TEST_F(MapMarkers, RouteSegmentsAppearEveryEightFrames) {
  block->routes[0] = route(0, {1, 12, -1, {1, 7, 6, 10, 12}});
  block->routes[2] = route(1, {1, 3, -1, {4, -1, 5, 6, 7}});  // its second point ends it at once
  work->stateRecord.fade = 0.5f;
  const auto segments = [&] {
    std::vector<std::tuple<s32, s32, u32, s32>> out;  // from, to, flags, age
    // Relies on arrows coming in pairs, the shadow and then the ink over it.
    for (size_t i = 0; i < arrows.size(); i += 2) {
      const MarkerArrow& shadow = arrows[i];
      const MarkerArrow& ink = arrows[i + 1];
      // The kit scales what it draws by the map's fade (0.5 here): the colours reach it
      // unscaled, so that the route fades with the map and not twice as fast.
      EXPECT_EQ(shadow.colour, 0xFF000000u);
      EXPECT_EQ(ink.colour, 0xFF666666u);
      EXPECT_EQ(ink.flags, shadow.flags - kArrowShadow);
      EXPECT_EQ(shadow.duration, 8);
      out.emplace_back(shadow.a, shadow.b, shadow.flags, shadow.age);
    }
    return out;
  };
  using S = std::vector<std::tuple<s32, s32, u32, s32>>;
  struct Case {
    s32 timer, grow;
    S expected;
  } const cases[] = {
      {0, 1, {{1, 7, 3, 0}}},
      {7, 1, {{1, 7, 3, 7}}},
      {8, 1, {{1, 7, 2, 8}, {7, 6, 3, 0}}},
      {16, 1, {{1, 7, 2, 16}, {7, 6, 2, 8}, {6, 10, 3, 0}}},
      {24, 1, {{1, 7, 2, 24}, {7, 6, 2, 16}, {6, 10, 2, 8}, {10, 12, 3, 0}}},
      {40, 1, {{1, 7, 2, 40}, {7, 6, 2, 32}, {6, 10, 2, 24}, {10, 12, 2, 16}}},
      {0, 0, {{1, 7, 2, 0}, {7, 6, 2, -8}, {6, 10, 2, -16}, {10, 12, 2, -24}}},
  };
  for (const Case& c : cases) {
    at(c.timer);
    MapScreen_DrawRoutes(g(), work, c.grow);
    EXPECT_EQ(segments(), c.expected) << "timer " << c.timer << " grow " << c.grow;
  }
  // A route of fewer points ends at its first -1.
  block->routes[1] = route(2, {1, 5, -1, {1, 2, -1, 3, 4}});
  at(40);
  MapScreen_DrawRoutes(g(), work, 1);
  // Route 0 gives four segments and route 1 gives one; the points 3 and 4 behind its -1 add
  // nothing.
  EXPECT_EQ(segments().size(), 5u);
}

// Both routes start at area 1, so the destination, node 3, decides. Points 1, 2, 3 make two
// segments of a shadow and an ink each, hence four arrows, and arrows[2] is the second segment's
// shadow, starting at 2.
TEST_F(MapMarkers, TheSelectedRouteIsTheListsRouteFromTheArea) {
  block->routes[0] = route(0, {1, 12, -1, {1, 12, -1, -1, -1}});
  block->routes[1] = route(1, {1, 3, -1, {1, 2, 3, -1, -1}});
  work->area = 1;
  work->selectedNode = 3;
  at(20);
  MapScreen_DrawSelectedRoute(g(), work, 0);
  ASSERT_EQ(arrows.size(), 4u);
  EXPECT_EQ(arrows[1].colour, 0xFF0E4A7Bu);
  EXPECT_EQ(arrows[2].a, 2);
  // After the area moved away from the list's area nothing matches: nothing is drawn.
  work->area = 2;
  at(20);
  MapScreen_DrawSelectedRoute(g(), work, 0);
  EXPECT_TRUE(arrows.empty());
}

// The number in arrowSetAt for the selected node picks a row of sets, counted from 0. The value -1
// and the empty rows 4 and 8 draw nothing.
TEST_F(MapMarkers, PreviewArrowsOfEachSet) {
  constexpr u32 kAlly = 0xFF643B1E, kEnemy = 0xFF1C1C67;
  struct Want {
    s32 k, from, to;
    u32 ink;
  };
  const std::vector<std::vector<Want>> sets = {
      {{4, 7, 1, kAlly}},
      {{4, 7, 1, kAlly}, {3, 6, 1, kEnemy}},
      {{3, 6, 1, kEnemy}},
      {{14, 10, 2, kAlly}},
      {},
      {{14, 10, 2, kAlly}},
      {{14, 10, 2, kAlly}, {10, 11, 2, kEnemy}},
      {{13, 13, 3, kEnemy}},
      {},
  };
  work->selectedNode = 5;
  for (s32 state : {13, 14, 17}) {
    // State 13 shows the arrows at full length; in 14 and 17 they grow.
    const u32 grow = state == 13 ? 0 : kArrowGrow;
    for (s32 set = -1; set < static_cast<s32>(sets.size()); ++set) {
      block->arrowSetAt[5] = static_cast<s8>(set);
      at(0, state);
      MapScreen_DrawPreviewArrows(g(), work);
      std::vector<MarkerArrow> expected;
      if (set >= 0) {
        for (const Want& w : sets[static_cast<size_t>(set)]) {
          const MapMarker mk = *g_MapMarkers[w.k];
          // The shadow goes first so that the ink covers it. Duration and age of -1 leave the kit
          // to use its default duration and the state's timer.
          expected.push_back({w.from, w.to, 0xFF000000, 6 | grow, mk.offsetX, mk.offsetY, -1, -1});
          expected.push_back({w.from, w.to, w.ink, 4 | grow, mk.offsetX, mk.offsetY, -1, -1});
        }
      }
      EXPECT_EQ(arrows, expected) << "state " << state << " set " << set;
    }
  }
  work->selectedNode = -1;
  at(0, 14);
  MapScreen_DrawPreviewArrows(g(), work);
  EXPECT_TRUE(arrows.empty());
}

TEST_F(MapMarkers, TheEventSiteOfThePendingOffer) {
  for (auto [event, location] : {std::pair{2, 0}, {4, 0}, {9, 1}, {5, -1}, {-1, -1}}) {
    sprites->calls.clear();
    work->eventId = static_cast<s8>(event);
    MapScreen_DrawEventSite(g(), work);
    if (location < 0) {
      EXPECT_EQ(sprites->count(), 0u) << event;
      continue;
    }
    // Must stop the test on failure, because calls[0] is read next.
    ASSERT_EQ(sprites->count(), 1u) << event;
    const auto& [entry, picture, place, record] = sprites->calls[0];
    EXPECT_EQ(entry, 32);
    EXPECT_EQ(picture, 0);
    EXPECT_EQ(place.addr(), g_MapLocations[location].addr());
    EXPECT_EQ(record.addr(), kMarkersWork + 8);
  }
}

// At timer 30 the marker is half way, at (130, 65), drawn at (132, 62) with its offsets. At 45 it
// is at (145, 72.5), whose y is cut to 72 and becomes 69. Alpha is already 0 there, so the last 15
// frames of the move are invisible, and the call reports done on the first frame after 60.
TEST_F(MapMarkers, AMoveFadesBeforeItEnds) {
  // Marker 0 from location 5 (100, 50) to 8 (160, 80) over 60 frames, F 30.
  struct Case {
    s32 timer;
    MarkerDrawn expected;
    s32 done;
  } const cases[] = {{0, {40, 102, 47, 0.5f, 1.0f}, 0},
                     {30, {40, 132, 62, 0.5f, 0.5f}, 0},
                     {45, {40, 147, 69, 0.5f, 0.0f}, 0},
                     {60, {40, 162, 77, 0.5f, 0.0f}, 0},
                     {61, {40, 162, 77, 0.5f, 0.0f}, 1}};
  for (const Case& c : cases) {
    at(c.timer);
    EXPECT_EQ(MapScreen_DrawMarkerMove(g(), work, 0, 5, 8, 60, 30), c.done) << c.timer;
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], c.expected) << c.timer;
  }
  // A slide from the midpoint of 11 (220, 110) and 2 (40, 20) to 2, at the slide's alpha.
  at(30);
  MapScreen_DrawMarkerSlide(g(), work, 9, 11, 2, 2, 60);
  // The midpoint is (130, 65); half way from there to (40, 20) is (85, 42.5), cut to (85, 42)
  // before the offsets.
  EXPECT_EQ(drawn[0], (MarkerDrawn{49, 85 + 2, 42 - 3, 0.5f, k_MapMarkerShape->slideAlpha}));
  // A fade-out is done the first frame its alpha is 0; a fade-in ten frames after it is full.
  for (auto [timer, out, in] : {std::tuple{39, 0, 0}, {40, 1, 0}, {41, 1, 1}}) {
    at(timer);
    EXPECT_EQ(MapScreen_DrawMarkerFadeOut(g(), work, 7, 12, 30), out) << timer;
    EXPECT_EQ(MapScreen_DrawMarkerFadeIn(g(), work, 6, 2, -1, 30), in) << timer;
  }
  // Locations outside the tables are not drawn.
  at(10);
  // A marker with no valid location counts as done here, while the move and the site fade below
  // still answer 0 at this timer.
  EXPECT_EQ(MapScreen_DrawMarkerAt(g(), work, 3, 16), 1);
  EXPECT_EQ(MapScreen_DrawMarkerMove(g(), work, 3, 1, 20, 60, 30), 0);
  EXPECT_EQ(MapScreen_DrawSiteFadeOut(g(), work, -1, 30), 0);
  EXPECT_TRUE(drawn.empty());
}

TEST_F(MapMarkers, EachSceneFinishes) {
  using Scene = s32 (*)(Game, MapWorkP);
  // The lambdas capture nothing, so they convert to the plain Scene pointer. The number is the
  // timer at which the scene first returns non-zero: 61 is the frame after a 60-frame move, and 40
  // and 41 match the ends of the 30-frame fade-out and fade-in above.
  const std::pair<Scene, s32> scenes[] = {
      {[](Game g, MapWorkP w) { return MapScreen_PlayEventScene0(g, w); }, 61},
      {[](Game g, MapWorkP w) { return MapScreen_PlayEventScene1(g, w); }, 61},
      {[](Game g, MapWorkP w) { return MapScreen_PlayEventScene2(g, w); }, 61},
      {[](Game g, MapWorkP w) { return MapScreen_PlayEventScene3(g, w); }, 61},
      {[](Game g, MapWorkP w) { return MapScreen_PlayEventScene4(g, w); }, 61},
      {[](Game g, MapWorkP w) { return MapScreen_PlayEventScene5(g, w); }, 61},
      {[](Game g, MapWorkP w) { return MapScreen_PlayEventScene7(g, w); }, 40},
      {[](Game g, MapWorkP w) { return MapScreen_PlayEventScene8(g, w); }, 41},
      {[](Game g, MapWorkP w) { return MapScreen_PlayEventScene10(g, w); }, 61},
      {[](Game g, MapWorkP w) { return MapScreen_PlayEventScene11(g, w); }, 61},
  };
  // Indexed by position in scenes, not by scene number: 6 and 9 are not in that table, so
  // pictures[6] belongs to scene 7.
  const size_t pictures[] = {1, 2, 5, 2, 5, 1, 1, 2, 1, 2};
  for (size_t i = 0; i < std::size(scenes); ++i) {
    work->eventPhase = 0;
    s32 finished = -1;
    // Stops at the first finishing frame. A scene still running at 199 leaves finished at -1,
    // which the check after the loop reports.
    for (s32 timer = 0; timer < 200 && finished < 0; ++timer) {
      at(timer);
      if (scenes[i].first(g(), work) != 0) finished = timer;
      EXPECT_EQ(drawn.size(), pictures[i]) << "scene index " << i << " timer " << timer;
    }
    EXPECT_EQ(finished, scenes[i].second) << "scene index " << i;
    EXPECT_EQ(work->eventPhase, 0) << i;
  }
  // Scene 2 draws the site first, without marker offsets.
  at(0);
  MapScreen_PlayEventScene2(g(), work);
  EXPECT_EQ(drawn[0].entry, 32);
  // Location 0 lies at x 0; a marker's offset would have made this 2.
  EXPECT_EQ(drawn[0].x, 0);
}

TEST_F(MapMarkers, ScenesSixAndNineRunTwoPhases) {
  using Scene = s32 (*)(Game, MapWorkP);
  const std::tuple<Scene, size_t, size_t> scenes[] = {
      {[](Game g, MapWorkP w) { return MapScreen_PlayEventScene6(g, w); }, 3, 2},
      {[](Game g, MapWorkP w) { return MapScreen_PlayEventScene9(g, w); }, 5, 4},
  };
  for (const auto& [scene, first_pictures, second_pictures] : scenes) {
    work->eventPhase = 0;
    // Phase 0 ends once its fades are done, restarting the timer; the scene goes on.
    s32 timer = 0;
    // The loop has to end as soon as the phase changes, since another at() would overwrite the
    // timer that the scene has just set to 0.
    for (; timer < 100 && work->eventPhase == 0; ++timer) {
      at(timer);
      EXPECT_EQ(scene(g(), work), 0);
      EXPECT_EQ(drawn.size(), first_pictures);
    }
    // Phase 0 ends on frame 41, when a 30-frame fade-in is done; the loop's increment then runs
    // once more before the condition sees phase 1.
    EXPECT_EQ(timer, 42);
    EXPECT_EQ(work->eventPhase, 1);
    EXPECT_EQ(work->stateRecord.timer, 0);
    EXPECT_EQ(work->stateRecord.mapState, 7);
    // Phases 1 and 2 play the same second part, which ends at 61 like a 60-frame move.
    for (u8 phase : {1, 2}) {
      work->eventPhase = phase;
      at(60);
      EXPECT_EQ(scene(g(), work), 0);
      EXPECT_EQ(drawn.size(), second_pictures);
      at(61);
      EXPECT_EQ(scene(g(), work), 1);
    }
    // Phases 3 and 0xFF count as finished at once, even at timer 0.
    for (u8 phase : {3, 0xFF}) {
      work->eventPhase = phase;
      at(0);
      EXPECT_EQ(scene(g(), work), 1);
      EXPECT_TRUE(drawn.empty());
    }
  }
}

}  // namespace
