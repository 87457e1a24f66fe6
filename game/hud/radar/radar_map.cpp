// The map display: a north-up 128 x 128 box at (8, 136) in place of the radar while the HUD's map
// mode is not 0. The terrain picture of the window around the player (which grows with the map
// mode, so the opening steps zoom out), the player's arrow, the mission overlays, a small symbol
// per radar-visible object, the interference, the mission area and the box's border.
#include <initializer_list>

#include "game/engine/objects/object_services.h"
#include "game/hud/elements/elements.h"
#include "game/hud/radar/radar.h"
#include "game/layer/guest_frame.h"
#include "game/units/focus_entity.h"

namespace {

// Draws one frame of the flat map: Radar_DrawMap picks a square window of the world, and MapWindow
// turns world x and z into box pixels for what is drawn over it. MapContext carries that window
// and the frame's player, target and team values to map_contact, which picks a symbol for an
// object and hands ordinary units to map_unit_symbol. Order matters, because later layers cover
// earlier ones and the sprites read whichever texture is bound. The scissor set after the picture
// holds until the end of Radar_DrawMap, which opens it to the full screen.
constexpr s32 kMapX = 8, kMapY = 136, kMapSide = 128;
constexpr u8 kMapPictureMaterial = 2;
constexpr u8 kMapMaterial = 3;
constexpr u8 kMapDepthMode = 6;
constexpr s32 kMapPrimLineStrip = 2;
constexpr u8 kMapMissionStateEnded = 3;
constexpr u32 kMapGrey = 0x7F7F7F7F;
constexpr u32 kMapBlue = 0x7F7F0000;
constexpr u32 kMapTeamBlue = 0x7F7F1000;
constexpr u32 kMapTeamRed = 0x7F17177F;

void map_sprite(Game g, u32 colour, s32 u0, s32 v0, s32 x0, s32 y0, s32 u1, s32 v1, s32 x1, s32 y1) {
  Hud_SetColour(g, colour);
  HudSpriteBatch b(g, 1);
  b.add(u0, v0, x0, y0, u1, v1, x1, y1);
  b.draw();
}

// The heading step of a yaw: -(yaw - Yo) in sixteenths of a turn.
s32 map_heading(f32 yaw) {
  // At most one turn is added. A yaw of a quarter turn gives h = -pi/2, then 3pi/2, and so step
  // 12; the mask brings a step of 16, possible through rounding just below a full turn, back to 0.
  f32 h = -(yaw - radar_k::kYawOffset);
  if (h < 0.0f) h += radar_k::kTurn;
  return hud_trunc(h / radar_k::kTurn * radar_k::kHeadingSteps) & 0xF;
}

// The side spans 128 pixels: with origin_x 0 and side 12800 the scale is 0.01, so wx 6400 lands on
// 64 + 8 = 72. Points outside the window are not clamped; the scissor cuts what they draw.
struct MapWindow {
  f32 origin_x, origin_z, side, scale;
  s32 x(f32 wx) const { return hud_trunc((wx - origin_x) * scale) + kMapX; }
  s32 y(f32 wz) const { return hud_trunc((wz - origin_z) * scale) + kMapY; }
};

// The window's origin on one axis kept inside the outer rectangle.
f32 map_clamp_outer(f32 origin, f32 side, f32 lo, f32 hi) {
  // With lo 0, hi 10000 and side 4000, an origin of 8000 becomes 6000. When side exceeds hi - lo,
  // as it can on the shorter axis of an oblong area, the second test returns an origin below lo.
  if (origin < lo) return lo;
  if (origin + side > hi) return hi - side;
  return origin;
}

struct MapContext {
  HudWorkP work;
  MapWindow w;
  ObjectP player, target;
  bool off_phase, multiplayer;
  u8 team_play;
  s32 local_team;
};

void map_unit_symbol(Game g, const MapContext& c, ObjectP o) {
  // Read once, before Hud_ContactColour can change the object's flags, so the choices below all
  // use the same state.
  const u32 flags = o->frame_flags;
  if (o->hit_points <= 0) return;
  if (o == c.target && c.off_phase) return;
  if ((flags & 0x2) && Hud_IsRadarDisturbed(g)) return;
  if ((flags & 0x2) && (flags & 0x4000000)) {
    Hud_ContactColour(g, 0, o);  // for its effect on the object's flags
    if (radar_flat_distance(o, c.player) > radar_k::kNearOnly) return;
  }
  const auto& col = radar_k::kContactColours;
  // The first match wins: neither 0x2 nor 0x8 means blue, and for the rest 0x4000 outranks 0x2000,
  // so an object with both takes col[2].
  const u32 base = !(flags & 0xA) ? kMapBlue : (flags & 0x4000) ? col[2] : (flags & 0x2000) ? col[1] : col[0];
  const u32 colour = Hud_ContactColour(g, base, o);
  f32 yaw = o->rot2.y;
  if (flags & 0x100) {
    const UnitP focus = Entity_FocusSlotEntity(g);
    if (focus) yaw = ObjectP(focus.addr())->rot2.y;
  }
  const s32 d = map_heading(yaw);
  const s32 px = c.w.x(o->pos.x), py = c.w.y(o->pos.z);
  if (!(flags & 0x1000)) {
    map_sprite(g, colour, 480, 0, px - 1, py - 1, 482, 2, px + 1, py + 1);
  } else if (Hud_IsMarkedPeer(g, o)) {
    map_sprite(g, colour, 112, 239, px - 6, py - 6, 128, 255, px + 6, py + 6);
  } else {
    const s32 u = *g_RadarHeadingU[d], v = *g_RadarHeadingV[d];
    map_sprite(g, colour, u, v, px - 3, py - 3, u + 12, v + 12, px + 3, py + 3);
  }
  // A multiplayer match returns from this block, so the 0x400 marks below appear in other games
  // only. In team play with local team 1, 0x2 objects are marked red and 0x4 objects blue; for
  // another local team the colours swap.
  if (c.multiplayer) {
    u32 extra;
    if (flags & 0x2) {
      extra = c.team_play != 1 ? kMapGrey : c.local_team == 1 ? kMapTeamRed : kMapTeamBlue;
    } else if ((flags & 0x4) && c.team_play == 1) {
      extra = c.local_team == 1 ? kMapTeamBlue : kMapTeamRed;
    } else {
      return;
    }
    map_sprite(g, Hud_ContactColour(g, extra, o), 32, 208, px - 6, py - 6, 48, 224, px + 6, py + 6);
    return;
  }
  if (!(flags & 0x400)) return;
  if (flags & 0x4) {
    map_sprite(g, colour, 0, 192, px - 6, py - 6, 16, 208, px + 6, py + 6);
  } else {
    map_sprite(g, colour, 32, 208, px - 6, py - 6, 48, 224, px + 6, py + 6);
  }
}

void map_contact(Game g, const MapContext& c, ObjectP o) {
  const u32 flags = o->frame_flags;
  const s16 x = static_cast<s16>(c.w.x(o->pos.x)), y = static_cast<s16>(c.w.y(o->pos.z));
  // The tests run by priority: an object with both 0x10 and 0x2 gets symbol A and never reaches
  // map_unit_symbol. Either bit of 0x200020 is enough for symbol B.
  if (flags & 0x10) {
    Hud_DrawRadarSymbolA(g, c.work, o, x, y, (flags & 0x2) ? kMapGrey : kMapBlue, 1);
  } else if (flags & 0x200020) {
    Hud_DrawRadarSymbolB(g, c.work, o, x, y, (flags & 0x4) ? kMapBlue : kMapGrey, 1);
  } else if ((flags & 0xE) && !(flags & 0x400000)) {
    map_unit_symbol(g, c, o);
  }
}

// A line strip of coloured vertices.
void map_strip(Game g, std::initializer_list<std::array<s32, 2>> points, u32 colour) {
  const s32 n = static_cast<s32>(points.size());
  // The vertices hold no texture coordinates, so the caller disables texturing first. A closed
  // outline repeats its first corner: four corners take five points, 60 bytes.
  const Ptr<MapVertex> v(FrameMem_Alloc(g, n * static_cast<s32>(sizeof(MapVertex)), 16));
  s32 i = 0;
  for (const auto& p : points) v[i++] = MapVertex{colour, static_cast<s16>(p[0]), static_cast<s16>(p[1]), 0, {}};
  GeList_DrawArrayWrap(g, ge_current_list(), kMapPrimLineStrip, kMapVertexFormat, n, 0, v.addr());
}

}  // namespace

GAME_BODY(Radar_DrawMap, void, HudWorkP work, f32 z) {
  GuestFrame f(g);
  const Ptr<AreaRect> inner = f.alloc<AreaRect>(), outer = f.alloc<AreaRect>();
  const Ptr<f32> window = f.alloc<f32>(3);
  Mission_GetAreaRect(g, inner);
  Mission_GetAreaRectOuter(g, outer);
  const AreaRect in = *inner, out = *outer;
  const f32 w = out.max_x - out.min_x, d = out.max_z - out.min_z;
  const f32 area = w > d ? w : d;

  // The extent cancels out, leaving a side of area * z / 4: area 20000 with z 2 gives 10000. z
  // must not be 0, since the scale divides by the side.
  Radar_PlaceWindow(g, window, window + 1, window + 2, area * (z / radar_k::kMapZoomDivisor) / radar_k::kMapExtent,
                    radar_k::kMapExtent);
  MapWindow mw{};
  mw.side = window[2];
  mw.origin_x = map_clamp_outer(window[0], mw.side, out.min_x, out.max_x);
  mw.origin_z = map_clamp_outer(window[1], mw.side, out.min_z, out.max_z);
  mw.scale = radar_k::kMapScale / mw.side * radar_k::kMapTexels;

  // The terrain picture of the window.
  Gfx_BindTexture(g, g_Gfx.ptr(), work->mission_texture1, 0);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMapPictureMaterial, kMapDepthMode);
  // The picture spans the whole extent with 256 texels, so a window from a quarter to half of it
  // reads texels 64 to 128.
  const auto texel = [](f32 at) {
    return static_cast<s32>(alx_trunc_wu_s(at / radar_k::kMapExtent * radar_k::kMapTexels * 2.0f) & 0xFFFF);
  };
  map_sprite(g, 0xBF609000, texel(mw.origin_x), texel(mw.origin_z), kMapX, kMapY, texel(mw.origin_x + mw.side),
             texel(mw.origin_z + mw.side), kMapX + kMapSide, kMapY + kMapSide);

  Gfx_BindTexture(g, g_Gfx.ptr(), work->sheet_texture, 0);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kMapMaterial, kMapDepthMode);
  const GeListP list = ge_current_list();
  GeList_Scissor(g, list, kMapX, kMapY, kMapSide, kMapSide);

  const ObjectP player = *g_PlayerTransform;
  const s32 a = map_heading(player->rot2.y);
  const s32 px = mw.x(player->pos.x), py = mw.y(player->pos.z);
  const s32 au = *g_RadarHeadingU[a], av = *g_RadarHeadingV[a];
  map_sprite(g, 0xFF00FF00, au, av, px - 4, py - 4, au + 12, av + 12, px + 4, py + 4);

  RadarOverlayTarget t;
  t.map = true;
  t.origin_x = mw.origin_x;
  t.origin_z = mw.origin_z;
  t.scale = mw.scale;
  radar_overlay_pass(g, work, t);

  if (g_MissionWork->state < kMapMissionStateEnded) {
    MapContext c{};
    c.work = work;
    c.w = mw;
    c.player = player;
    c.target = Obj_FromHandle(g, g_ObjectTable.ptr(), g_PlayerAircraft->target_handle);
    // Hides the target's symbol while the counter is below 4, so it flashes as the counter passes
    // that value.
    c.off_phase = work->counter8 < 4;
    c.multiplayer = radar_multiplayer(g);
    c.team_play = c.multiplayer ? radar_team_play(g) : 0;
    c.local_team = c.multiplayer ? Net_GetLocalTeam(g) : 0;
    for (ObjectP o = Obj_First(g, g_ObjectTable.ptr()); o; o = Obj_Next(g, g_ObjectTable.ptr(), o))
      map_contact(g, c, o);
  }

  if (radar_interference_on(g)) Radar_DrawInterference(g);

  const s32 xa = mw.x(in.min_x), xb = mw.x(in.max_x), za = mw.y(in.min_z), zb = mw.y(in.max_z);
  GeList_Disable(g, list, kGeStateTexture);
  map_strip(g, {{xa + 1, za}, {xb, za}, {xb, zb}, {xa, zb}, {xa, za}}, radar_k::kMapAreaColour);
  // These literals repeat the box constants (8 + 128 - 1 = 135, 136 + 128 - 1 = 263) and must
  // change with them.
  map_strip(g, {{9, 136}, {135, 136}, {135, 263}, {8, 263}, {8, 136}}, radar_k::kMapBorderColour);
  map_strip(g, {{xb, zb}, {xb + 1, zb + 1}}, radar_k::kMapAreaColour);
  map_strip(g, {{135, 263}, {136, 264}}, radar_k::kMapBorderColour);
  // The strips used their own vertex format; HUD sprites drawn later need this one back.
  GeList_PutWord(g, list, kHudVertexType);

  // The empty matrix is fine because the map branch never reads it. The scissor still trims these
  // lines to the box.
  radar_mission_lines(g, t, MtxP{});
  GeList_Scissor(g, ge_current_list(), 0, 0, 480, 272);
}
