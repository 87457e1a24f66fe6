// The radar scope: a heading-up window of the world around the player in the lower left corner.
// It eases its range toward the band its targets' distance chooses, draws the mission area's
// outline rotated with the player's heading, the mission overlays, the interference of a
// disturbed radar, a symbol per radar-visible object (edge markers for important ones beyond
// the window) and the player's own symbol.
#include <cmath>

#include "game/engine/objects/object_services.h"
#include "game/hud/elements/elements.h"
#include "game/hud/radar/radar.h"
#include "game/layer/guest_frame.h"
#include "game/units/focus_entity.h"
#include "game/world/world_helpers.h"

namespace {

constexpr s32 kGroupBezel = 42;
constexpr s32 kGroupRect = 1;
constexpr u8 kRadarMaterialBezel = 2;
constexpr u8 kRadarMaterial = 3;
constexpr u8 kRadarDepthMode = 6;
constexpr s32 kRadarPrimLines = 1;
constexpr s32 kRadarPrimLineStrip = 2;
constexpr s32 kRadarPlayModeMultiplayer = 2;
constexpr u8 kRadarMissionStateEnded = 3;
constexpr s32 kTickBaseY = 227;
constexpr u32 kTeamBlue = 0x7F7F1000;
constexpr u32 kTeamRed = 0x7F17177F;

// Contact flags of the object's flag word (+140).
constexpr u32 kFlagHostile = 0x2;
constexpr u32 kFlagFriendly = 0x4;
constexpr u32 kFlagHostileB = 0x8;
constexpr u32 kFlagSymbolA = 0x10;
// Both symbol B and kFlagAnyShown are masks of several bits that are tested with &, so one bit is
// enough. Bit 0x20 here is also kFlagShowHidden: a hidden object that it brings back is drawn with
// symbol B, unless symbol A is set too.
constexpr u32 kFlagSymbolB = 0x200020;
constexpr u32 kFlagAlwaysHidden = 0x800001;
// Covers hostile, friendly, hostile B, bar and the upper bit of symbol B. A contact with none of
// these is dropped, even when 0x10 or 0x20 is set.
constexpr u32 kFlagAnyShown = 0x20020E;
constexpr u32 kFlagShowHidden = 0x20;
constexpr u32 kFlagFocusHeading = 0x100;
constexpr u32 kFlagBar = 0x200;
constexpr u32 kFlagImportant = 0x400;
constexpr u32 kFlagHeadingSymbol = 0x1000;
constexpr u32 kFlagColour1 = 0x2000;
constexpr u32 kFlagColour2 = 0x4000;
constexpr u32 kFlagHidden = 0x400000;
constexpr u32 kFlagNearOnly = 0x4000000;

// One sprite of the sheet in a colour, through the colour register.
void radar_sprite(Game g, u32 colour, s32 u0, s32 v0, s32 x0, s32 y0, s32 u1, s32 v1, s32 x1, s32 y1) {
  Hud_SetColour(g, colour);
  HudSpriteBatch b(g, 1);
  b.add(u0, v0, x0, y0, u1, v1, x1, y1);
  b.draw();
}

// The object of a handle, or null.
ObjectP radar_object(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }

// The band the targets' distance chooses.
s32 radar_choose_band(Game g) {
  const ObjectP player = *g_PlayerTransform;
  f32 distance = 0.0f;
  // The farther of the two objects decides, so the chosen range suits both. A handle without an
  // object adds nothing.
  for (u32 handle : {g_PlayerAircraft->target_handle, g_PlayerAircraft->radar_handle}) {
    const ObjectP o = radar_object(g, handle);
    if (!o) continue;
    const f32 d = radar_flat_distance(o, player) * radar_k::kTargetScale;
    if (d > distance) distance = d;
  }
  // Only bands 0, 1 and 3 come out of here. With no target the distance stays 0, fails both tests
  // (the near limit being above zero) and gives 3, the same as a far target.
  if (distance > 0.0f && distance < radar_k::kBandNear) return 0;
  if (distance >= radar_k::kBandNear && distance < radar_k::kBandMiddle) return 1;
  return 3;
}

// One step of the range toward the band's, no scaling by the frame time.
void radar_ease_range(s32 band) {
  const f32 target = radar_k::kRangeBands[static_cast<size_t>(band)];
  f32 r = *g_RadarRange;
  // Outside the dead band the range moves by one fixed step per call; inside it, it lands on the
  // target exactly. Without the dead band a step could overshoot and the range would swing around
  // its target.
  if (target + radar_k::kRangeDeadBand < r) {
    r -= radar_k::kRangeStep;
  } else if (r < target - radar_k::kRangeDeadBand) {
    r += radar_k::kRangeStep;
  } else {
    r = target;
  }
  *g_RadarRange = r;
}

void radar_draw_bezel(Game g, HudWorkP work) {
  const HudSpriteP first = hud_record(g, kGroupBezel, 0);
  if (!first) return;
  // Record 0 has a material of its own. The second material is applied before the count is
  // checked, so it is in force on return even when the group holds a single record.
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kRadarMaterialBezel, kRadarDepthMode);
  HudSpriteBatch one(g, 1);
  one.add(first, 0, 0);
  one.draw();
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kRadarMaterial, kRadarDepthMode);
  const s32 n = hud_group_count(g, kGroupBezel);
  if (n < 2) return;
  // The batch is sized for exactly the records from 1 to n - 1, and the check above keeps that
  // size at 1 or more.
  HudSpriteBatch rest(g, n - 1);
  for (s32 i = 1; i < n; ++i) rest.add(hud_record(g, kGroupBezel, i), 0, 0);
  Hud_SetColour(g, work->colour);
  rest.draw();
}

// A 2-point untextured line.
void radar_tick_line(Game g, s32 x0, s32 x1, s32 y) {
  const Ptr<HudPointVertex> v(FrameMem_Alloc(g, 2 * static_cast<s32>(sizeof(HudPointVertex)), 16));
  v[0] = HudPointVertex{static_cast<s16>(x0), static_cast<s16>(y), 0};
  v[1] = HudPointVertex{static_cast<s16>(x1), static_cast<s16>(y), 0};
  GeList_DrawArrayWrap(g, ge_current_list(), kRadarPrimLines, 0, 2, 0, v.addr());
}

// One pair of ticks per C1 of range above the player's symbol. The ticks stop at the top of
// the screen, and a spacing of 0 draws its one pair once.
void radar_draw_ticks(Game g) {
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kRadarMaterial, kRadarDepthMode);
  const GeListP list = ge_current_list();
  GeList_Disable(g, list, kGeStateTexture);
  // The tick vertices carry only a position, so the GE's vertex type is switched for them and put
  // back after the loop. Sprites drawn later would be read in the wrong layout otherwise.
  GeList_PutWord(g, list, 0x12000000 | kHudPointVertexFormat);
  const f32 range = *g_RadarRange;
  // The spacing shrinks as the range grows, while the count rises. At a range of 2.5 units, two
  // pairs are drawn, and the spacing is 0.4 of kTickPixels, cut to a whole pixel.
  const s32 spacing = hud_trunc(radar_k::kTickUnit / range * radar_k::kTickPixels);
  const s32 count = hud_trunc(range / radar_k::kTickUnit);
  for (s32 k = 1; k <= count; ++k) {
    // Row 227 is the middle of the player's symbol, which spans rows 219 to 235. With a spacing of
    // 40 the pairs lie at 187, 147, 107 and so on upward.
    const s32 y = kTickBaseY - k * spacing;
    if (y < 0) break;
    radar_tick_line(g, 43, 46, y);
    radar_tick_line(g, 53, 56, y);
    if (spacing <= 0) break;
  }
  GeList_PutWord(g, list, kHudVertexType);
}

// The rectangle's corner as the view converts it: a float to an unsigned 16-bit value.
s32 radar_u16(f32 v) { return static_cast<s32>(alx_trunc_wu_s(v) & 0xFFFF); }

// What the contact pass needs of the view.
struct RadarView {
  HudWorkP work;
  f32 origin_x, origin_z, size;
  f32 sx, sy;
  s32 x0, y0;  // the screen offset of the view (y includes the 6-pixel drop)
  MtxP view;
  f32 sin_a, cos_a;
  s32 half_w, half_h;
  f32 centre_x, centre_y;
  ObjectP player, target;
  // off_phase is the dark half of the blink shared by the player's target and the oriented bars.
  // team_play and local_team stay 0 outside multiplayer.
  bool off_phase, multiplayer;
  u8 team_play;
  s32 local_team;
};

// T(q) of a world point and the contact's screen point through it and the view.
struct RadarPlace {
  s32 x, y;
};
// Leaves the contact's translation in tq, which the oriented bar goes on to use; m and point are
// scratch. The point has zero x and y, so only the translation part of the combined matrix reaches
// the result.
RadarPlace radar_place(Game g, const RadarView& v, ObjectP o, MtxP tq, MtxP m, Vec4P point) {
  Mtx_MakeTranslation(g, tq, (o->pos.x - v.origin_x) * v.sx, (o->pos.z - v.origin_z) * v.sy, 0.0f);
  Mtx_Mul(g, m, tq, v.view);
  *point = Vec4{0.0f, 0.0f, 0.0f, radar_k::kViewW};
  Mtx_TransformVec4(g, point, point, m);
  return {hud_trunc(point->x) + v.x0, hud_trunc(point->y) + v.y0};
}

u32 radar_hostile_colour(u32 flags) {
  // The second colour flag wins when both are set, and neither gives entry 0.
  return radar_k::kContactColours[(flags & kFlagColour2) ? 2 : (flags & kFlagColour1) ? 1 : 0];
}

// The symbol's heading step: the player's yaw less the object's (or its focus slot's).
s32 radar_heading(Game g, ObjectP player, ObjectP o) {
  f32 yaw = o->rot2.y;
  if (o->frame_flags & kFlagFocusHeading) {
    const UnitP focus = Entity_FocusSlotEntity(g);
    // An empty focus slot leaves the object's own yaw in use.
    if (focus) yaw = ObjectP(focus.addr())->rot2.y;
  }
  f32 h = player->rot2.y - (yaw - radar_k::kYawOffset);
  // One turn is added to a negative difference, which is then scaled to steps. The mask wraps a
  // result of 16 to 0 and keeps the index within 0 to 15 for the heading symbol tables.
  if (h < 0.0f) h += radar_k::kTurn;
  return hud_trunc(h / radar_k::kTurn * radar_k::kHeadingSteps) & 0xF;
}

void radar_ordinary_symbol(Game g, const RadarView& v, ObjectP o, RadarPlace p) {
  const u32 flags = o->frame_flags;
  // Hostile is tested before friendly, so an object with both flags takes a hostile colour. One
  // with neither takes entry 0.
  const u32 base = (flags & (kFlagHostile | kFlagHostileB)) ? radar_hostile_colour(flags)
                   : (flags & kFlagFriendly)                ? radar_k::kContactColours[3]
                                                            : radar_k::kContactColours[0];
  // The flags were copied before this call, which can change the object's flag word, so the tests
  // below work on the earlier state.
  const u32 colour = Hud_ContactColour(g, base, o);
  const s32 d = radar_heading(g, v.player, o);
  if (Hud_IsMarkedPeer(g, o)) {
    radar_sprite(g, colour, 112, 239, p.x - 8, p.y - 8, 128, 255, p.x + 8, p.y + 8);
  } else if (!(flags & kFlagHeadingSymbol)) {
    radar_sprite(g, colour, 48, 208, p.x - 8, p.y - 8, 64, 224, p.x + 8, p.y + 8);
  } else {
    // The heading symbols are 12 texels square and drawn at that size, centred on the contact; the
    // other symbols here are 16 by 16.
    const s32 u = *g_RadarHeadingU[d], w = *g_RadarHeadingV[d];
    radar_sprite(g, colour, u, w, p.x - 6, p.y - 6, u + 12, w + 12, p.x + 6, p.y + 6);
  }
  if (v.multiplayer) {
    // Hostile B is tested first and ends the multiplayer case, so such a contact gets no second
    // sprite even if it is also hostile.
    if (flags & kFlagHostileB) return;
    u32 extra;
    if (flags & kFlagHostile) {
      // In team play a hostile gets the other side's colour: for local team 1 hostiles are red and
      // friends blue, for team 0 the reverse. Without team play it keeps the colour of its symbol.
      extra = v.team_play == 1 ? (v.local_team == 1 ? kTeamRed : kTeamBlue) : colour;
    } else {
      if (!(flags & kFlagFriendly)) return;
      if (v.team_play == 0 && o == v.player) return;
      extra = v.local_team == 1 ? kTeamBlue : kTeamRed;
    }
    radar_sprite(g, Hud_ContactColour(g, extra, o), 32, 208, p.x - 8, p.y - 8, 48, 224, p.x + 8, p.y + 8);
    return;
  }
  // Outside multiplayer the second sprite marks important contacts, with a different sprite for
  // friends than for the rest.
  if (!(flags & kFlagImportant)) return;
  if (flags & kFlagFriendly) {
    radar_sprite(g, colour, 0, 192, p.x - 8, p.y - 8, 16, 208, p.x + 8, p.y + 8);
  } else {
    radar_sprite(g, colour, 32, 208, p.x - 8, p.y - 8, 48, 224, p.x + 8, p.y + 8);
  }
}

void radar_contact(Game g, const RadarView& v, ObjectP o, MtxP tq, MtxP m, Vec4P point) {
  const u32 flags = o->frame_flags;
  // The tests run from the object's own state to the radar's, and all come before any drawing, so
  // a rejected contact gets no edge marker either.
  if (o->hit_points <= 0 || (flags & kFlagAlwaysHidden) || !(flags & kFlagAnyShown)) return;
  if ((flags & kFlagFocusHeading) && !(flags & (kFlagImportant | kFlagHeadingSymbol))) return;
  if ((flags & kFlagHidden) && !(flags & kFlagShowHidden)) return;
  // A disturbed radar loses contacts with the hostile flag; those with only hostile B or friendly
  // remain.
  if (Hud_IsRadarDisturbed(g) && (flags & kFlagHostile)) return;
  if ((flags & kFlagHostile) && (flags & kFlagNearOnly)) {
    Hud_ContactColour(g, 0, o);  // for its effect on the object's flags
    if (radar_flat_distance(o, v.player) > radar_k::kNearOnly) return;
  }
  const f32 x = o->pos.x, z = o->pos.z;
  // The accepted area reaches one window size past the window on every side, because turning the
  // view brings in points outside the unrotated square. With an origin of 100 and a size of 50, x
  // may run from 50 to 200. The scissor cuts off what falls outside the scope.
  const bool inside = x >= v.origin_x - v.size && x <= v.origin_x + 2.0f * v.size && z >= v.origin_z - v.size &&
                      z <= v.origin_z + 2.0f * v.size;
  if (!inside) {
    // Beyond that area, only important contacts that are not bars leave a trace. This comes before
    // the blink test, so the target's edge marker stays steady.
    if ((flags & kFlagBar) || !(flags & kFlagImportant)) return;
    const u32 colour = Hud_ContactColour(g, radar_hostile_colour(flags), o);
    // The marker takes the centre's y before its x, the opposite of the order of the half sizes.
    Radar_DrawEdgeMarker(g, o, v.half_w, v.half_h, v.sin_a, v.cos_a, colour, hud_trunc(v.centre_y),
                         hud_trunc(v.centre_x));
    return;
  }
  if (o == v.target && v.off_phase) return;
  // The first matching flag decides: symbol A, then symbol B, then the bar, then the ordinary
  // symbol. An object flagged for both symbol A and the bar shows symbol A.
  if (flags & kFlagSymbolA) {
    const RadarPlace p = radar_place(g, v, o, tq, m, point);
    const u32 c = radar_k::kContactColours[(flags & kFlagFriendly) ? 3 : 0];
    Hud_DrawRadarSymbolA(g, v.work, o, static_cast<s16>(p.x), static_cast<s16>(p.y), c, 0);
  } else if (flags & kFlagSymbolB) {
    const RadarPlace p = radar_place(g, v, o, tq, m, point);
    const u32 c = radar_k::kContactColours[(flags & kFlagFriendly) ? 3 : 0];
    Hud_DrawRadarSymbolB(g, v.work, o, static_cast<s16>(p.x), static_cast<s16>(p.y), c, 0);
  } else if (flags & kFlagBar) {
    if (v.off_phase) return;
    // The screen point is not needed; the call is made for the translation it leaves in tq, from
    // which the bar is built.
    radar_place(g, v, o, tq, m, point);
    Radar_DrawOrientedBar(g, o, v.x0, v.y0, tq, v.view);
  } else {
    radar_ordinary_symbol(g, v, o, radar_place(g, v, o, tq, m, point));
  }
}

void radar_player_symbol(Game g, const RadarView& v) {
  // The symbol has a fixed place on the screen and does not go through the view matrix.
  radar_sprite(g, 0xFF80C000, 16, 208, 41, 219, 32, 224, 57, 235);
  if (v.multiplayer && v.team_play == 1) {
    radar_sprite(g, v.local_team != 0 ? kTeamBlue : kTeamRed, 32, 208, 41, 219, 48, 224, 57, 235);
  }
}

}  // namespace

// Height is left out: objects 3 apart in x and 4 in z are 5 apart, whatever their y.
f32 radar_flat_distance(ObjectP a, ObjectP b) {
  const f32 dx = a->pos.x - b->pos.x, dz = a->pos.z - b->pos.z;
  return std::sqrt(dx * dx + dz * dz);
}

bool radar_multiplayer(Game g) { return Config_GetPlayMode(g, hud_config()) == kRadarPlayModeMultiplayer; }
u8 radar_team_play(Game g) { return Ptr<u8>(NetRules_Get(g))[1]; }

bool radar_interference_on(Game g) {
  const ConfigP c = hud_config();
  // Either the configuration bit or a disturbed radar is enough to turn the interference on. The
  // exemption below overrides both, but needs the mission, the mission flag and the zero byte
  // together.
  if (!(Config_GetWord338(g, c) & 0x40) && !Hud_IsRadarDisturbed(g)) return false;
  const s32 mission = Config_GetMissionId(g, c);
  const bool exempt =
      (mission == 20 || mission == 21) && (g_MissionWork->flags & 0x100) && Config_GetByte340(g, c) == 0;
  return !exempt;
}

GAME_BODY(Radar_DrawFrame, void, HudWorkP work) {
  // Drawn before the scissor is set, so the bezel is not cut to the scope's rectangle.
  radar_draw_bezel(g, work);
  const s32 band = radar_choose_band(g);
  *g_RadarRangeBand = band;
  // Eased before the window is placed, so the window and the ticks both use this frame's range.
  radar_ease_range(band);

  GuestFrame f(g);
  const Ptr<f32> window = f.alloc<f32>(3);
  Radar_PlaceWindow(g, window, window + 1, window + 2, *g_RadarRange / radar_k::kRangeDivisor, radar_k::kWorldExtent);

  const HudSpriteP rect = hud_record(g, kGroupRect, 0);
  if (!rect) return;  // a layout without the scope's rectangle shows only the bezel
  const GeListP list = ge_current_list();
  const s32 x0 = radar_u16(rect->corner[0].x), y0 = radar_u16(rect->corner[0].y);
  const s32 x1 = radar_u16(rect->corner[2].x), y1 = radar_u16(rect->corner[2].y);
  GeList_Scissor(g, list, x0, y0, x1 - x0, y1 - y0);
  radar_draw_ticks(g);
  Radar_DrawView(g, work, rect, window[0], window[1], window[2]);
  // Opens the scissor to the whole 480 by 272 screen again, or later drawing would stay clipped to
  // the scope. The early return above comes before the scissor is narrowed and needs no such step.
  GeList_Scissor(g, ge_current_list(), 0, 0, 480, 272);
}

GAME_BODY(Radar_PlaceWindow, void, Ptr<f32> origin_x, Ptr<f32> origin_z, Ptr<f32> size, f32 ratio, f32 extent) {
  const ObjectP player = *g_PlayerTransform;
  const f32 side = extent * ratio;
  *size = side;
  const f32 centre[2] = {player->pos.x, player->pos.z};
  Ptr<f32> origin[2] = {origin_x, origin_z};
  for (s32 axis = 0; axis < 2; ++axis) {
    // kCentre is the share of the window's side that lies between its origin and the player, on
    // both axes. Near the edge of the world the window stops instead of following: with an extent
    // of 1000 and a side of 200, an origin of -30 becomes 0 and one of 900 becomes 800.
    f32 o = centre[axis] - side * radar_k::kCentre;
    if (o < 0.0f) {
      o = 0.0f;
    } else if (o + side > extent) {
      o = extent - side;
    }
    *origin[axis] = o;
  }
}

GAME_BODY(Radar_DrawView, void, HudWorkP work, HudSpriteP rect, f32 origin_x, f32 origin_z, f32 size) {
  const ObjectP player = *g_PlayerTransform;
  const f32 width = rect->corner[2].x - rect->corner[0].x;
  const f32 height = rect->corner[2].y - rect->corner[0].y;
  const s32 x0 = radar_u16(rect->corner[0].x), y0 = radar_u16(rect->corner[0].y);
  const f32 yaw = player->rot2.y;

  GuestFrame f(g);
  const MtxP view = f.alloc<Mtx>(), step = f.alloc<Mtx>(), tq = f.alloc<Mtx>(), m = f.alloc<Mtx>();
  const Vec4P point = f.alloc<Vec4>();
  // The player's place inside the rectangle, in pixels: with an origin of 100, a size of 200 and a
  // width of 80, a player at 150 lies at 20.
  const f32 px = (player->pos.x - origin_x) * width / size, pz = (player->pos.z - origin_z) * height / size;
  // Moves the player to the origin, turns by the yaw and moves back, so the world turns about the
  // player. The order matters, as turning first would swing the view about the rectangle's corner.
  Mtx_MakeTranslation(g, view, -px, -pz, 0.0f);
  Mtx_RotZ(g, step, yaw);
  Mtx_Mul(g, view, view, step);
  Mtx_MakeTranslation(g, step, px, pz, 0.0f);
  Mtx_Mul(g, view, view, step);

  RadarView v{};
  v.work = work;
  v.origin_x = origin_x;
  v.origin_z = origin_z;
  v.size = size;
  v.sx = radar_k::kViewW / size * width;
  v.sy = radar_k::kViewW / size * height;
  v.x0 = x0;
  v.y0 = y0 + 6;
  v.view = view;
  // Brings the negated yaw back into one turn, so a quarter turn becomes three quarters. The edge
  // markers use this sine and cosine instead of the view matrix.
  f32 a = -yaw;
  if (a < 0.0f) a += radar_k::kTurn;
  v.sin_a = std::sin(a);
  v.cos_a = std::cos(a);
  // The inset keeps the edge markers a little inside the rectangle's border.
  v.half_w = hud_trunc(width * radar_k::kEdgeHalf - radar_k::kEdgeInset);
  v.half_h = hud_trunc(height * radar_k::kEdgeHalf - radar_k::kEdgeInset);
  v.centre_x = width * radar_k::kEdgeHalf + static_cast<f32>(x0);
  v.centre_y = height * radar_k::kEdgeHalf + static_cast<f32>(y0);
  v.player = player;
  v.target = radar_object(g, g_PlayerAircraft->target_handle);
  v.off_phase = work->counter8 < 4;
  v.multiplayer = radar_multiplayer(g);
  v.team_play = v.multiplayer ? radar_team_play(g) : 0;
  v.local_team = v.multiplayer ? Net_GetLocalTeam(g) : 0;

  Radar_DrawAreaOutline(g, work, rect, origin_x, origin_z, size, width, height);
  // Bound after the outline, which applies its own material and draws untextured, so that the
  // overlays and symbols find the sheet.
  Gfx_BindTexture(g, g_Gfx.ptr(), work->sheet_texture, 0);
  RadarOverlayTarget t;
  t.origin_x = origin_x;
  t.origin_z = origin_z;
  t.sx = v.sx;
  t.sy = v.sy;
  t.screen_x = v.x0;
  t.screen_y = v.y0;
  t.view = view;
  radar_overlay_pass(g, work, t);
  // Comes before the contacts, so their symbols lie on top of the interference.
  if (radar_interference_on(g)) Radar_DrawInterference(g);
  // From state 3 on no contacts are drawn, while the outline, the overlays and the player's symbol
  // still are.
  if (g_MissionWork->state < kRadarMissionStateEnded) {
    for (ObjectP o = Obj_First(g, g_ObjectTable.ptr()); o; o = Obj_Next(g, g_ObjectTable.ptr(), o)) {
      // The two matrices and the point are shared by all contacts and refilled for each one
      // placed, so nothing in them may be kept from one object to the next.
      radar_contact(g, v, o, tq, m, point);
    }
  }
  radar_player_symbol(g, v);
}

GAME_BODY(Radar_DrawAreaOutline, void, HudWorkP work, HudSpriteP rect, f32 origin_x, f32 origin_z, f32 size, f32 width,
          f32 height) {
  (void)work;
  const ObjectP player = *g_PlayerTransform;
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>(), step = f.alloc<Mtx>();
  const Vec4P point = f.alloc<Vec4>();
  const Ptr<AreaRect> area = f.alloc<AreaRect>();
  // The steps build one matrix from world to screen: to the player, turn by the yaw, to the
  // window's origin, scale to pixels, then to the rectangle's corner. Here the turn happens in
  // world units before scaling; the contacts are scaled first.
  Mtx_MakeTranslation(g, m, -player->pos.x, -player->pos.z, 0.0f);
  Mtx_RotZ(g, step, player->rot2.y);
  Mtx_Mul(g, m, m, step);
  Mtx_MakeTranslation(g, step, player->pos.x - origin_x, player->pos.z - origin_z, 0.0f);
  Mtx_Mul(g, m, m, step);
  Mtx_MakeScale(g, step, width * radar_k::kOutlineW / size, height * radar_k::kOutlineW / size, 0.0f);
  Mtx_Mul(g, m, m, step);
  Mtx_MakeTranslation(g, step, rect->corner[0].x, rect->corner[0].y + radar_k::kOutlineDrop, 0.0f);
  Mtx_Mul(g, m, m, step);

  const GeListP list = ge_current_list();
  GeList_Disable(g, list, kGeStateTexture);
  GeList_PutWord(g, list, 0x12000000 | kHudPointVertexFormat);
  for (s32 which = 0; which < 2; ++which) {
    if (which == 0) {
      Mission_GetAreaRect(g, area);
    } else {
      Mission_GetAreaRectOuter(g, area);
    }
    const AreaRect r = *area;
    // The first corner is repeated at the end because a line strip does not close itself.
    const f32 corners[5][2] = {
        {r.min_x, r.min_z}, {r.max_x, r.min_z}, {r.max_x, r.max_z}, {r.min_x, r.max_z}, {r.min_x, r.min_z}};
    // Each rectangle gets its own vertices: the GE list refers to them by address, so reusing the
    // first block could change an outline not yet drawn.
    const Ptr<HudPointVertex> v(FrameMem_Alloc(g, 5 * static_cast<s32>(sizeof(HudPointVertex)), 16));
    for (s32 i = 0; i < 5; ++i) {
      *point = Vec4{corners[i][0], corners[i][1], 0.0f, radar_k::kOutlineW};
      // The result overwrites the point, which is why it is filled anew, w included, for every
      // corner.
      Mtx_TransformVec4(g, point, point, m);
      v[i] = HudPointVertex{hud_trunc16(point->x), hud_trunc16(point->y), 0};
    }
    Gfx_ApplyMaterial(g, g_Gfx.ptr(), kRadarMaterial, kRadarDepthMode);
    Hud_SetColour(g, which == 0 ? radar_k::kAreaColour : radar_k::kOuterColour);
    GeList_DrawArrayWrap(g, list, kRadarPrimLineStrip, 0, 5, 0, v.addr());
  }
  GeList_PutWord(g, list, kHudVertexType);
  RadarOverlayTarget t;
  t.origin_x = origin_x;
  t.origin_z = origin_z;
  // The target carries only the window's origin; scaling and screen position are already in m,
  // which must therefore still be the finished matrix.
  radar_mission_lines(g, t, m);
}

GAME_BODY(Radar_DrawOrientedBar, void, ObjectP object, s32 screen_x, s32 screen_y, MtxP contact, MtxP view) {
  // The corners are filled in once and kept in shared memory. They run around the rectangle in
  // order, as the triangle fan needs.
  if (!*g_RadarBarCornersReady) {
    using namespace radar_k;
    *g_RadarBarCorners[0] = Vec4{kBarA, kBarB, 0.0f, kBarW};
    *g_RadarBarCorners[1] = Vec4{kBarW, kBarB, 0.0f, kBarW};
    *g_RadarBarCorners[2] = Vec4{kBarW, kBarD, 0.0f, kBarW};
    *g_RadarBarCorners[3] = Vec4{kBarA, kBarD, 0.0f, kBarW};
    *g_RadarBarCornersReady = 1;
  }
  GuestFrame f(g);
  const MtxP rot = f.alloc<Mtx>();
  const Vec4P point = f.alloc<Vec4>();
  Mtx_RotZ(g, rot, -object->rot2.y);
  // Turns the bar about its own centre point before the contact's translation, then applies the
  // view. The caller's matrix is overwritten, so it must hold a fresh translation on each call.
  Mtx_Mul(g, contact, rot, contact);
  Mtx_Mul(g, contact, contact, view);
  static constexpr s32 kTexels[4][2] = {{484, 6}, {485, 6}, {485, 9}, {484, 9}};
  const HudVertexP v(FrameMem_Alloc(g, 4 * static_cast<s32>(sizeof(HudVertex)), 16));
  for (s32 i = 0; i < 4; ++i) {
    Mtx_TransformVec4(g, point, g_RadarBarCorners[i], contact);
    v[i] = HudVertex{static_cast<s16>(kTexels[i][0]), static_cast<s16>(kTexels[i][1]),
                     static_cast<s16>(hud_trunc(point->x) + screen_x), static_cast<s16>(hud_trunc(point->y) + screen_y),
                     0};
  }
  Hud_SetColour(g, 0x7F7F7F7F);
  GeList_DrawArrayWrap(g, ge_current_list(), kHudPrimFan, 0, 4, 0, v.addr());
}

GAME_BODY(Radar_DrawInterference, void) {
  const s32 c = static_cast<s8>(*g_HudFrameCycle);
  // One frame in three shows no interference. At cycle 4 the phase is 1 and the texture is
  // mirrored left to right; at 5 it is 2 and drawn straight, which makes the pattern flicker.
  const s32 phase = c % 3;
  if (phase == 0) return;
  Hud_SetColour(g, 0x7F0C1400);
  const s32 u0 = phase == 1 ? 80 : 48, u1 = phase == 1 ? 48 : 80;
  HudSpriteBatch tiles(g, 16);
  for (s32 j = 0; j < 4; ++j)
    for (s32 i = 0; i < 4; ++i) {
      // Sixteen tiles of 32 pixels cover x from 8 to 136 and y from 136 to 264. The batch size
      // above must match the two loops.
      const s32 x = 8 + 32 * i, y = 136 + 32 * j;
      tiles.add(u0, 160, x, y, u1, 192, x + 32, y + 32);
    }
  tiles.draw();
}
