// The campaign map's markers, routes, preview arrows and event scenes.
#include "game/frontend/map/map_markers.h"

#include <algorithm>

#include "runtime/core/alx.h"

// Chosen values of the game's data: every marker fully shown at its most.
PROVISIONAL_VALUE(k_MapMarkerShape, MapMarkerShape{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, {}});

namespace {

constexpr u32 kShadowInk = 0xFF000000, kMapMarkersRouteInk = 0xFF666666, kSelectedRouteInk = 0xFF0E4A7B;
constexpr u32 kAllyInk = 0xFF643B1E, kEnemyInk = 0xFF1C1C67;
// A route record holds five points, hence four segments. The frame count is also how far apart the
// segments start, so each begins to grow as the one before it is complete.
constexpr s32 kMapMarkersSegmentFrames = 8;
constexpr s32 kMapMarkersRouteSegments = 4;
constexpr s32 kBlinkFrom = 30, kBlinkUntil = 90;
constexpr s32 kStateBlink = 4, kStateSteady = 7, kStateAfterFrom = 8;
constexpr s32 kStateArrowsGrowA = 14, kStateArrowsGrowB = 17;
constexpr s32 kArrowTimerSentinel = -1;

MapStateRecordP map_markers_record_of(MapWorkP w) { return w.at(&MapWork::stateRecord); }
MapNodeBlockP map_markers_block_of(MapWorkP w) { return MapNodeBlockP(w->nodeBlock); }

// A marker drawn at a map position: its picture at its size.
void draw_marker(Game g, MapWorkP w, s32 k, s32 x, s32 y, f32 alpha) {
  const MapMarker mk = *g_MapMarkers[k];
  // The kit takes the place through a guest pointer, so the position is put in frame memory and
  // not in a plain local.
  GuestFrame frame(g);
  const MapPlaceP place = frame.alloc<MapPlace>();
  // The marker's own offset is in map coordinates, so the kit scales it along with the position.
  place->x = static_cast<s16>(x + mk.offsetX);
  place->y = static_cast<s16>(y + mk.offsetY);
  MapScreen_DrawMapC(g, map_markers_record_of(w), mk.entry, place, mk.size, alpha);
}

MapPlace location_place(s32 n) { return g_MapLocations[n]->place; }

// The position of a, or of the midpoint of a and m when m >= 0 (integers).
MapPlace start_of(s32 a, s32 m) {
  const MapPlace p = location_place(a);
  if (m < 0) return p;
  const MapPlace q = location_place(m);
  // Integer halves, cut towards zero. Locations 11 (300, 120) and 2 (340, 200) give (320, 160).
  return MapPlace{static_cast<s16>((p.x + q.x) / 2), static_cast<s16>((p.y + q.y) / 2)};
}

// s + t · (b - s) / n in single precision, truncated.
s32 along(s32 s, s32 b, s32 t, s32 n) {
  // n must not be 0. From location 8 to location 1, x goes from 90 to 120, so with n = 60 the step
  // is 0.5 and t = 30 gives 105. The cut towards zero can cost one unit where the step has no
  // exact float.
  const f32 stepv = static_cast<f32>(b - s) / static_cast<f32>(n);
  return alx_trunc_w_s(static_cast<f32>(s) + static_cast<f32>(t) * stepv);
}

// top must not be below 0, since std::clamp needs its bounds in order.
f32 clamp_alpha(f32 a, f32 top) { return std::clamp(a, 0.0f, top); }

s32 map_markers_timer_of(MapWorkP w) { return w->stateRecord.timer; }

// A route's segments with a shadow pass under each; grow draws them one per 8 frames. The kit
// scales every colour it draws by the map's fade, so the route's colours go to it unscaled
// (scaled here as well, a route faded twice as fast as the map under it).
void draw_route(Game g, MapWorkP w, MapRouteP r, s32 grow, u32 ink) {
  const MapStateRecordP rec = map_markers_record_of(w);
  const s32 timer = rec->timer;
  for (s32 e = 0; e < kMapMarkersRouteSegments; ++e) {
    const s32 from = r->points[e], to = r->points[e + 1];
    // The first empty point ends the route: {5, 4, 8, -1, -1} draws 5 to 4 and 4 to 8, then stops.
    if (from == kMapNone || to == kMapNone) return;
    // Segment e waits for frame 8 × e. At timer 12 segment 0 is whole, segment 1 is at age 4 and
    // segment 2, due at 16, is not drawn yet.
    if (grow == 1 && kMapMarkersSegmentFrames * e > timer) return;
    const s32 t = timer - kMapMarkersSegmentFrames * e;
    // Only ages 0 to 7 carry the grow flag; from age 8 the segment is drawn whole.
    const u32 flags = kArrowShadow | (grow == 1 && t <= 7 ? kArrowGrow : 0);
    // The shadow goes first so that the ink covers it. The second call takes the shadow flag off
    // by subtraction, which is right only because flags always contains it.
    MapScreen_DrawMapB(g, rec, from, to, kShadowInk, flags, 0, 0, kMapMarkersSegmentFrames, t);
    MapScreen_DrawMapB(g, rec, from, to, ink, flags - kArrowShadow, 0, 0, kMapMarkersSegmentFrames, t);
  }
}

void draw_arrow(Game g, MapWorkP w, s32 k, s32 from, s32 to, u32 ink) {
  const s32 state = w->stateRecord.mapState;
  // Both passes share these flags. The arrow grows in states 14 and 17 and is drawn whole in the
  // others.
  const u32 flags =
      kArrowShadow | kArrowMarker | (state == kStateArrowsGrowA || state == kStateArrowsGrowB ? kArrowGrow : 0);
  const MapMarker mk = *g_MapMarkers[k];
  const MapStateRecordP rec = map_markers_record_of(w);
  MapScreen_DrawMapB(g, rec, from, to, kShadowInk, flags, mk.offsetX, mk.offsetY, kArrowTimerSentinel,
                     kArrowTimerSentinel);
  MapScreen_DrawMapB(g, rec, from, to, ink, flags - kArrowShadow, mk.offsetX, mk.offsetY, kArrowTimerSentinel,
                     kArrowTimerSentinel);
}

// Scenes 2 and 4: the site fades out, marker 1 with it, markers 0, 2 and 3 slide.
s32 scene_offer_taken(Game g, MapWorkP work) {
  MapScreen_DrawSiteFadeOut(g, work, 0, 30);  // its own result is not waited for
  // The calls sit in the array's initialiser so that all four markers are drawn, in this order,
  // before any result is looked at; calling them inside the test would stop at the first
  // unfinished one. The fade is done at frame 40 and the slides at 61, so the scene ends at 61.
  const s32 parts[4] = {
      MapScreen_DrawMarkerFadeOut(g, work, 1, 8, 30), MapScreen_DrawMarkerSlide(g, work, 0, 8, 1, -1, 60),
      MapScreen_DrawMarkerSlide(g, work, 2, 6, 0, -1, 60), MapScreen_DrawMarkerSlide(g, work, 3, 0, 6, -1, 60)};
  return std::all_of(std::begin(parts), std::end(parts), [](s32 p) { return p != 0; }) ? 1 : 0;
}

bool valid_marker(s32 k, std::initializer_list<s32> locations) {
  // The location check serves for the marker number as well, as there are sixteen of each.
  if (!map_location_valid(k)) return false;
  for (s32 n : locations)
    if (!map_location_valid(n)) return false;
  return true;
}

}  // namespace

// ---- markers and routes ----------------------------------------------------------------------

GAME_BODY(MapScreen_DrawMarkers, void, MapWorkP work) {
  const MapNodeBlockP block = map_markers_block_of(work);
  const s32 state = work->stateRecord.mapState;
  // The state picks one of the three lists that MapScreen_BuildNodes fills: below 7 the places
  // before the move, at 7 only the markers that stay put, above 7 the places after it.
  const Ptr<s8> at = state < kStateSteady    ? block.at(&MapNodeBlock::markerBefore)
                     : state == kStateSteady ? block.at(&MapNodeBlock::markerSteady)
                                             : block.at(&MapNodeBlock::markerAfter);
  const s32 timer = map_markers_timer_of(work);
  for (s32 k = 0; k < kMapMarkers; ++k) {
    const s32 loc = at[k];
    if (!map_location_valid(loc)) continue;
    if (MapScreen_IsMarkerOfLastMission(g, work, k) != 0) {
      if (state == 5 || state == 6) continue;
      // In state 4 the last mission's markers show until frame 30, then blink in runs of eight
      // frames with bit 3 of the timer (32 to 39 hidden, 40 to 47 shown), and are gone from frame
      // 90.
      if (state == kStateBlink && (timer >= kBlinkUntil || (timer >= kBlinkFrom && (timer & 8) == 0))) continue;
    }
    const MapPlace p = location_place(loc);
    draw_marker(g, work, k, p.x, p.y, work->stateRecord.fade);
  }
}

GAME_BODY(MapScreen_DrawEventSite, void, MapWorkP work) {
  // The locations agree with the scenes: 2 and 4 fade the site out at location 0, scene 9 at
  // location 1. Other events have no site.
  const s32 event = work->eventId;
  s32 location;
  if (event == 2 || event == 4) {
    location = 0;
  } else if (event == 9) {
    location = 1;
  } else {
    return;
  }
  MapScreen_DrawSpriteAt(g, kMapSiteEntry, 0, g_MapLocations[location].at(&MapLocation::place),
                         map_markers_record_of(work));
}

GAME_BODY(MapScreen_DrawRoutes, void, MapWorkP work, s32 grow) {
  const MapNodeBlockP block = map_markers_block_of(work);
  // Each slot is tested by itself, so an empty one does not hide the routes behind it.
  for (s32 i = 0; i < kMapRouteSlots; ++i)
    if (block->routes[i] != 0) draw_route(g, work, MapRouteP(block->routes[i]), grow, kMapMarkersRouteInk);
}

GAME_BODY(MapScreen_DrawSelectedRoute, void, MapWorkP work, s32 grow) {
  const MapNodeBlockP block = map_markers_block_of(work);
  for (s32 i = 0; i < kMapRouteSlots; ++i) {
    if (block->routes[i] == 0) continue;
    const MapRouteP r(block->routes[i]);
    // Only a route of the list that still starts at the area.
    if (r->from == work->area && r->target == work->selectedNode) {
      draw_route(g, work, r, grow, kSelectedRouteInk);
      return;
    }
  }
}

GAME_BODY(MapScreen_DrawPreviewArrows, void, MapWorkP work) {
  const s32 node = work->selectedNode;
  if (!map_location_valid(node)) return;
  // The set comes from the grid step that offers the mission at this location. A location without
  // a set holds kMapNone and falls to the default, which draws nothing. Sets 0 to 2 point at
  // location 1, sets 3, 5 and 6 at location 2, and set 7 at location 3.
  switch (map_markers_block_of(work)->arrowSetAt[node]) {
    case 0: MapScreen_DrawAllyArrow(g, work, 4, 7, 1); break;
    case 1:
      MapScreen_DrawAllyArrow(g, work, 4, 7, 1);
      MapScreen_DrawEnemyArrow(g, work, 3, 6, 1);
      break;
    case 2: MapScreen_DrawEnemyArrow(g, work, 3, 6, 1); break;
    case 3:
    case 5: MapScreen_DrawAllyArrow(g, work, 14, 10, 2); break;
    case 6:
      MapScreen_DrawAllyArrow(g, work, 14, 10, 2);
      MapScreen_DrawEnemyArrow(g, work, 10, 11, 2);
      break;
    case 7: MapScreen_DrawEnemyArrow(g, work, 13, 13, 3); break;
    default: break;
  }
}

GAME_BODY(MapScreen_DrawAllyArrow, void, MapWorkP work, s32 k, s32 from, s32 to) {
  // Only the marker number is checked here; from and to reach the kit as given.
  if (map_location_valid(k)) draw_arrow(g, work, k, from, to, kAllyInk);
}

GAME_BODY(MapScreen_DrawEnemyArrow, void, MapWorkP work, s32 k, s32 from, s32 to) {
  if (map_location_valid(k)) draw_arrow(g, work, k, from, to, kEnemyInk);
}

// ---- marker animation ------------------------------------------------------------------------

GAME_BODY(MapScreen_DrawMarkerAt, s32, MapWorkP work, s32 k, s32 a) {
  // The result is 1 even when nothing could be drawn, so a standing marker never holds a scene up.
  if (valid_marker(k, {a})) {
    const MapPlace p = location_place(a);
    draw_marker(g, work, k, p.x, p.y, k_MapMarkerShape->atAlpha);
  }
  return 1;
}

GAME_BODY(MapScreen_DrawMarkerMove, s32, MapWorkP work, s32 k, s32 a, s32 b, s32 n, s32 f) {
  const s32 timer = map_markers_timer_of(work);
  // The position stops at b once the timer passes n, while the result below still uses the
  // uncapped timer.
  const s32 t = std::min(timer, n);
  if (valid_marker(k, {a, b})) {
    const MapPlace pa = location_place(a), pb = location_place(b);
    // With f = 30 the marker is at full alpha up to t = 15, at 0.5 at t = 30 and gone at t = 45,
    // so in a 60-frame move the last quarter is invisible. f must not be 0.
    const f32 alpha = clamp_alpha(static_cast<f32>(f + 15 - t) / static_cast<f32>(f), k_MapMarkerShape->moveMax);
    draw_marker(g, work, k, along(pa.x, pb.x, t, n), along(pa.y, pb.y, t, n), alpha);
  }
  // A bad marker or location skips the drawing but not the timing, so the scene still ends, at
  // frame 61 for n = 60.
  return timer > n ? 1 : 0;
}

GAME_BODY(MapScreen_DrawMarkerSlide, s32, MapWorkP work, s32 k, s32 a, s32 b, s32 m, s32 n) {
  const s32 timer = map_markers_timer_of(work);
  const s32 t = std::min(timer, n);
  // A negative m means no midpoint, so m is checked only when it is used.
  if (valid_marker(k, {a, b}) && (m < 0 || map_location_valid(m))) {
    const MapPlace s = start_of(a, m), pb = location_place(b);
    draw_marker(g, work, k, along(s.x, pb.x, t, n), along(s.y, pb.y, t, n), k_MapMarkerShape->slideAlpha);
  }
  return timer > n ? 1 : 0;
}

GAME_BODY(MapScreen_DrawMarkerFadeIn, s32, MapWorkP work, s32 k, s32 a, s32 m, s32 n) {
  const s32 timer = map_markers_timer_of(work);
  if (valid_marker(k, {a}) && (m < 0 || map_location_valid(m))) {
    const MapPlace s = start_of(a, m);
    // No lower bound is needed as long as the timer counts up from 0.
    const f32 alpha = std::min(static_cast<f32>(timer) / static_cast<f32>(n), k_MapMarkerShape->fadeInMax);
    draw_marker(g, work, k, s.x, s.y, alpha);
  }
  // The marker stands for ten more frames after its fade: with n = 30 it is full at frame 30 and
  // done at 41.
  return timer > n + 10 ? 1 : 0;
}

GAME_BODY(MapScreen_DrawMarkerFadeOut, s32, MapWorkP work, s32 k, s32 a, s32 n) {
  // With n = 30 the quotient is above 1 until frame 10, 0.5 at frame 25 and 0 at frame 40. It is
  // worked out before the validity check because the result depends on it.
  const f32 alpha = clamp_alpha(static_cast<f32>(n + 10 - map_markers_timer_of(work)) / static_cast<f32>(n),
                                k_MapMarkerShape->fadeOutMax);
  if (valid_marker(k, {a})) {
    const MapPlace p = location_place(a);
    draw_marker(g, work, k, p.x, p.y, alpha);
  }
  // The exact comparison works because the clamp returns 0 itself from frame n + 10 on. A
  // fadeOutMax of 0 would finish the fade on its first frame.
  return alpha == 0.0f ? 1 : 0;
}

GAME_BODY(MapScreen_DrawSiteFadeOut, s32, MapWorkP work, s32 a, s32 n) {
  // One value is both the alpha's ceiling and the picture's size, so changing it also resizes the
  // site.
  const f32 top = k_MapMarkerShape->siteFadeMax;
  const f32 alpha = clamp_alpha(static_cast<f32>(n + 10 - map_markers_timer_of(work)) / static_cast<f32>(n), top);
  if (map_location_valid(a))
    MapScreen_DrawMapC(g, map_markers_record_of(work), kMapSiteEntry, g_MapLocations[a].at(&MapLocation::place), top,
                       alpha);
  return alpha == 0.0f ? 1 : 0;
}

// ---- the event scenes ------------------------------------------------------------------------
// Every part of a scene is drawn on every frame; the scene is done once all its parts are.

GAME_BODY(MapScreen_PlayEventScene0, s32, MapWorkP work) { return MapScreen_DrawMarkerMove(g, work, 0, 5, 8, 60, 30); }

GAME_BODY(MapScreen_PlayEventScene1, s32, MapWorkP work) {
  // Both results are kept first; written straight into the condition, the second marker would not
  // be drawn while the first was unfinished.
  const s32 a = MapScreen_DrawMarkerSlide(g, work, 1, 8, 1, -1, 60);
  const s32 b = MapScreen_DrawMarkerSlide(g, work, 0, 8, 1, -1, 60);
  return a != 0 && b != 0 ? 1 : 0;
}

GAME_BODY(MapScreen_PlayEventScene2, s32, MapWorkP work) { return scene_offer_taken(g, work); }

GAME_BODY(MapScreen_PlayEventScene3, s32, MapWorkP work) {
  const s32 a = MapScreen_DrawMarkerFadeOut(g, work, 1, 8, 30);
  const s32 b = MapScreen_DrawMarkerSlide(g, work, 0, 8, 1, -1, 60);
  return a != 0 && b != 0 ? 1 : 0;
}

GAME_BODY(MapScreen_PlayEventScene4, s32, MapWorkP work) { return scene_offer_taken(g, work); }

GAME_BODY(MapScreen_PlayEventScene5, s32, MapWorkP work) {
  return MapScreen_DrawMarkerMove(g, work, 6, 10, 12, 60, 30);
}

GAME_BODY(MapScreen_PlayEventScene6, s32, MapWorkP work) {
  // Phase 0 swaps the markers by fading, phases 1 and 2 run the slide, and any other phase counts
  // as finished.
  const s8 phase = static_cast<s8>(work->eventPhase);
  if (phase == 0) {
    const s32 a = MapScreen_DrawMarkerFadeOut(g, work, 7, 12, 30);
    const s32 b = MapScreen_DrawMarkerFadeIn(g, work, 9, 11, 2, 30);
    const s32 c = MapScreen_DrawMarkerFadeIn(g, work, 10, 11, -1, 30);
    if (a != 0 && b != 0 && c != 0) {
      work->eventPhase = 1;
      // The slide counts from 0, so the timer restarts with the phase. Left at 41, the marker
      // would start its slide two thirds of the way along.
      work->stateRecord.timer = 0;
    }
    return 0;
  }
  if (phase == 1 || phase == 2) {
    // The slide starts from the midpoint of 11 and 2, where marker 9 has just faded in, so it does
    // not jump between the phases.
    const s32 a = MapScreen_DrawMarkerSlide(g, work, 9, 11, 2, 2, 60);
    MapScreen_DrawMarkerAt(g, work, 10, 11);
    return a;
  }
  return 1;
}

GAME_BODY(MapScreen_PlayEventScene7, s32, MapWorkP work) { return MapScreen_DrawMarkerFadeOut(g, work, 7, 12, 30); }

GAME_BODY(MapScreen_PlayEventScene8, s32, MapWorkP work) {
  // The fade-out is done at frame 40 and the fade-in at 41, so the scene ends at 41.
  const s32 a = MapScreen_DrawMarkerFadeOut(g, work, 7, 12, 30);
  const s32 b = MapScreen_DrawMarkerFadeIn(g, work, 6, 2, -1, 30);
  return a != 0 && b != 0 ? 1 : 0;
}

GAME_BODY(MapScreen_PlayEventScene9, s32, MapWorkP work) {
  const s8 phase = static_cast<s8>(work->eventPhase);
  if (phase == 0) {
    // The site's result is dropped: its fade has the same length as marker 7's, which is waited
    // for.
    MapScreen_DrawSiteFadeOut(g, work, 1, 30);
    const s32 a = MapScreen_DrawMarkerFadeOut(g, work, 7, 12, 30);
    const s32 b = MapScreen_DrawMarkerFadeIn(g, work, 9, 11, 2, 30);
    const s32 c = MapScreen_DrawMarkerFadeIn(g, work, 10, 11, -1, 30);
    MapScreen_DrawMarkerAt(g, work, 8, 9);
    if (a != 0 && b != 0 && c != 0) {
      work->eventPhase = 1;
      work->stateRecord.timer = 0;
    }
    return 0;
  }
  if (phase == 1 || phase == 2) {
    const s32 a = MapScreen_DrawMarkerSlide(g, work, 9, 11, 2, 2, 60);
    MapScreen_DrawMarkerAt(g, work, 10, 11);
    MapScreen_DrawMarkerAt(g, work, 8, 9);
    // In the second phase marker 15 leaves location 9 for location 1, where the site has faded
    // out. Both slides last 60 frames and end together.
    const s32 b = MapScreen_DrawMarkerSlide(g, work, 15, 9, 1, -1, 60);
    return a != 0 && b != 0 ? 1 : 0;
  }
  return 1;
}

GAME_BODY(MapScreen_PlayEventScene10, s32, MapWorkP work) {
  return MapScreen_DrawMarkerSlide(g, work, 11, 14, 3, -1, 60);
}

GAME_BODY(MapScreen_PlayEventScene11, s32, MapWorkP work) {
  // The slide decides the length: it is done at frame 61, the fade-in already at 41.
  const s32 a = MapScreen_DrawMarkerSlide(g, work, 12, 13, 3, -1, 60);
  const s32 b = MapScreen_DrawMarkerFadeIn(g, work, 13, 13, -1, 30);
  return a != 0 && b != 0 ? 1 : 0;
}
