// The mission overlays the radar and the map draw before their contacts: zone circles at fixed
// points, circles around the mission's radar slots, a ring around an object the mission points
// out (growing while it fades), and dashed lines across the area. Each view has its own choice
// table and numbers; the positions go through the view's own zone and line drawers.
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/hud/elements/elements.h"
#include "game/hud/radar/radar.h"
#include "game/layer/guest_frame.h"
#include "game/world/world_helpers.h"

namespace {

// Draws mission overlays for either view from one set of rules, with RadarOverlayTarget telling
// which view is active. radar_overlay_pass picks the overlay from the game mode, mission and
// state, and its zones and ping rings go through overlay_zone to Radar_DrawMapZone or
// Radar_DrawZone. radar_mission_lines is a separate call that picks lines by mission and sends
// them to the matching dashed-line drawer. The ping alone keeps state between frames, in the HUD
// work's ping_handle and countdown. The zone drawers set no texture, so the HUD sheet must already
// be bound.
constexpr u8 kOverlayMaterial = 3;
constexpr u8 kOverlayDepthMode = 6;
constexpr s32 kOverlayPrimLines = 1;
constexpr s32 kOverlayFirstMission = 8;
constexpr s32 kOverlaySlotCount = 12;
constexpr s32 kMapDashes = 13;
constexpr s32 kRadarDashes = 50;

// Each view's zone at a world point.
void overlay_zone(Game g, const RadarOverlayTarget& t, f32 x, f32 z, f32 radius, u32 colour) {
  GuestFrame f(g);
  const Ptr<f32> p = f.alloc<f32>(4);
  p[0] = x;
  p[1] = z;
  if (t.map) {
    Radar_DrawMapZone(g, p, radius, t.origin_x, t.origin_z, t.scale, colour);
    return;
  }
  // The radar's drawer reads its pixel scales from the same array, so all four floats must be
  // filled; the map's reads two.
  p[2] = t.sx;
  p[3] = t.sy;
  Radar_DrawZone(g, p, radius, t.origin_x, t.origin_z, t.screen_x, t.screen_y, t.view, colour);
}

void overlay_ping(Game g, HudWorkP work, const RadarOverlayTarget& t, const radar_k::OverlayConstants& k) {
  // A new ping replaces the running one and restarts the countdown. The object is kept as a handle
  // and looked up again each frame, so the ring stops if the lookup finds nothing.
  const u32 pinged = Mission_TakeRadarRefresh(g);
  if (pinged) {
    work->ping_handle = Obj_ToHandle(g, g_ObjectTable.ptr(), ObjectP(pinged));
    work->countdown = k.ping_start;
  }
  if (!(work->countdown > 0.0f)) return;
  // The countdown moves here only in the radar view. At half a unit per tick, 270 lasts 540 ticks,
  // which the radar's period of 90 splits into three pulses.
  if (!t.map) work->countdown = work->countdown - *g_ft_delta_60HzTicks * radar_k::kPingTimerStep;
  const ObjectP o = Obj_FromHandle(g, g_ObjectTable.ptr(), work->ping_handle);
  if (!o) return;
  const s32 timer = static_cast<s16>(hud_trunc(work->countdown));
  const s32 phase = timer % k.period;
  // The countdown is tested before it is reduced, so it can drop below 0 and make phase negative;
  // the clamp then holds fade at 0 and growth at its limit.
  const auto clamp = [&](f32 v) { return v < 0.0f ? 0.0f : v > k.clamp ? k.clamp : v; };
  const f32 fade = clamp(static_cast<f32>(phase) / k.fade_divisor);
  // Growth rises as phase falls: on the radar, phase 89 gives a radius of about 28 at nearly full
  // colour, phase 45 gives 1250 at half, and phase 0 gives 2500 with the colour scaled to 0.
  const f32 growth = clamp(static_cast<f32>(k.period - phase) / k.fade_divisor);
  overlay_zone(g, t, o->pos.x, o->pos.z, growth * k.ring_step, Color_Scale(g, radar_k::kPingColour, fade));
}

// One dash of a line: an untextured 2-vertex line.
void overlay_dash(Game g, f32 x0, f32 y0, f32 x1, f32 y1, u32 vtype) {
  // A vtype of 0 is for a caller that has already put the vertex format in the list, as
  // Radar_DrawDashedLine does.
  const Ptr<HudPointVertex> v(FrameMem_Alloc(g, 2 * static_cast<s32>(sizeof(HudPointVertex)), 16));
  v[0] = HudPointVertex{hud_trunc16(x0), hud_trunc16(y0), 0};
  v[1] = HudPointVertex{hud_trunc16(x1), hud_trunc16(y1), 0};
  GeList_DrawArrayWrap(g, ge_current_list(), kOverlayPrimLines, vtype, 2, 0, v.addr());
}

}  // namespace

void radar_overlay_pass(Game g, HudWorkP work, const RadarOverlayTarget& t) {
  const radar_k::OverlayConstants& k = t.map ? radar_k::kMapOverlay : radar_k::kRadarOverlay;
  const ConfigP c = hud_config();
  const s32 mission = Config_GetMissionId(g, c);
  const s8 mode = Config_GetByte327(g, c);
  // A nonzero mode never reaches the choice tables; it draws at most the area-centre zone.
  if (mode != 0) {
    if (mode == 1 && (mission == 4 || mission == 5)) {
      const Ptr<MissionHeader> header = g_MissionScript->header;
      if (header) {
        overlay_zone(g, t, header->area_centre_x + k.origin, header->area_centre_z + k.origin, k.centre_zone,
                     radar_k::kZoneColour);
      }
    }
    return;
  }
  // The cast turns missions below 8 into large indices, so one comparison rejects both ends:
  // mission 3 gives 251, mission 29 gives 21 and passes, mission 30 gives 22.
  const u32 index = static_cast<u8>(mission - kOverlayFirstMission);
  if (index >= static_cast<u32>(kOverlayMissions)) return;
  const u8 choice =
      t.map ? *g_MapOverlayChoice[static_cast<s32>(index)] : *g_RadarOverlayChoice[static_cast<s32>(index)];
  const u8 state = g_MissionWork->state;
  switch (choice) {
    case kOverlayZones:
      if (state == 2 || state == 3 || Config_GetByte340(g, c) > 0) return;
      for (s32 i = 0; i < 34; ++i) {
        const Vec4 e = *g_RadarZoneTable[i];
        // The table's y runs against world z, hence the minus, and e.z is the radius. With origin
        // 0, an entry (5000, -7000, 1500) is a circle of radius 1500 at (5000, 7000).
        overlay_zone(g, t, k.origin + e.x, k.origin - e.y, e.z, radar_k::kZoneColour);
      }
      return;
    case kOverlayPing: overlay_ping(g, work, t, k); return;
    case kOverlaySlots:
      for (s32 i = 0; i < kOverlaySlotCount; ++i) {
        const ObjectP o(Mission_GetSlotObject(g, i));
        if (o) overlay_zone(g, t, o->pos.x, o->pos.z, k.slot_zone, radar_k::kZoneColour);
      }
      return;
    case kOverlayOffset:
      if (state == 3) return;
      // offset_x is 1000 minus the table centre, so with origin 0 the zone lies 1000 units below
      // that centre in x and 1500 above it in z.
      overlay_zone(g, t, k.origin - k.offset_x, k.origin + k.offset_z, k.offset_zone, radar_k::kZoneColour);
      return;
    default: return;
  }
}

void radar_mission_lines(Game g, const RadarOverlayTarget& t, MtxP world_to_screen) {
  const radar_k::OverlayConstants& k = t.map ? radar_k::kMapOverlay : radar_k::kRadarOverlay;
  static constexpr s32 kNoLine = -1;
  // Unused places hold -1 because 0 is a real line index.
  s32 lines[3] = {kNoLine, kNoLine, kNoLine};
  switch (Config_GetMissionId(g, hud_config())) {
    case 5: lines[0] = 0; break;
    case 18: lines[0] = 1, lines[1] = 2, lines[2] = 3; break;
    case 19: lines[0] = 5; break;
    case 27: lines[0] = 4; break;
    default: return;
  }
  GuestFrame f(g);
  const Ptr<f32> line = f.alloc<f32>(4);
  for (s32 n : lines) {
    if (n == kNoLine) continue;
    const Vec4 e = *g_RadarLineTable[n];
    // Unlike the zone table, both coordinates of each end are added with the same sign.
    line[0] = e.x + k.origin;
    line[1] = e.y + k.origin;
    line[2] = e.z + k.origin;
    line[3] = e.w + k.origin;
    if (t.map) {
      Radar_DrawMapDashedLine(g, line, t.origin_x, t.origin_z, t.scale);
    } else {
      Radar_DrawDashedLine(g, world_to_screen, line);
    }
  }
}

GAME_BODY(Radar_DrawMapZone, void, Ptr<const f32> point, f32 radius, f32 origin_x, f32 origin_z, f32 scale,
          u32 colour) {
  const f32 x = point[0], z = point[1];
  Hud_SetColour(g, colour);
  HudSpriteBatch b(g, 1);
  // Opposite corners are converted separately. With origin 0, scale 0.01 and radius 2500, a point
  // at (5000, 5000) covers x 33 to 83 and y 161 to 211.
  b.add(360, 168, hud_trunc((x - radius - origin_x) * scale) + 8, hud_trunc((z - radius - origin_z) * scale) + 136, 488,
        296, hud_trunc((x + radius - origin_x) * scale) + 8, hud_trunc((z + radius - origin_z) * scale) + 136);
  b.draw();
}

GAME_BODY(Radar_DrawMapDashedLine, void, Ptr<const f32> line, f32 origin_x, f32 origin_z, f32 scale) {
  const f32 x1 = (line[0] - origin_x) * scale + radar_k::kMapLineX,
            y1 = (line[1] - origin_z) * scale + radar_k::kMapLineY;
  const f32 x2 = (line[2] - origin_x) * scale + radar_k::kMapLineX,
            y2 = (line[3] - origin_z) * scale + radar_k::kMapLineY;
  const f32 dx = (x2 - x1) / radar_k::kMapDashDivisor, dy = (y2 - y1) / radar_k::kMapDashDivisor;
  Hud_SetColour(g, radar_k::kDashColour);
  for (s32 i = 0; i < kMapDashes; ++i) {
    // Dash i covers parts 2i to 2i + 1 of 26, so the line ends in a gap: over 260 pixels the last
    // dash runs from 240 to 250.
    const f32 a = static_cast<f32>(2 * i), b = static_cast<f32>(2 * i + 1);
    overlay_dash(g, x1 + a * dx, y1 + a * dy, x1 + b * dx, y1 + b * dy, kHudPointVertexFormat);
  }
  GeList_PutWord(g, ge_current_list(), kHudVertexType);
}

GAME_BODY(Radar_DrawZone, void, Ptr<const f32> point, f32 radius, f32 origin_x, f32 origin_z, s32 screen_x,
          s32 screen_y, MtxP view, u32 colour) {
  const f32 x = point[0], z = point[1], sx = point[2], sy = point[3];
  const s32 hx = hud_trunc(radius * sx), hy = hud_trunc(radius * sy);
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  const Vec4P c = f.alloc<Vec4>();
  // Scaling to pixels comes before the view's rotation. Only the centre is rotated; the sprite
  // stays upright, which a circle does not show.
  Mtx_MakeTranslation(g, m, (x - origin_x) * sx, (z - origin_z) * sy, 0.0f);
  Mtx_Mul(g, m, m, view);
  *c = Vec4{0.0f, 0.0f, 0.0f, radar_k::kZoneW};
  Mtx_TransformVec4(g, c, c, m);
  const s32 cx = hud_trunc(c->x), cy = hud_trunc(c->y);
  Hud_SetColour(g, colour);
  HudSpriteBatch b(g, 1);
  b.add(360, 168, cx + hx + screen_x, cy + hy + screen_y, 488, 296, cx - hx + screen_x, cy - hy + screen_y);
  b.draw();
}

GAME_BODY(Radar_DrawDashedLine, void, MtxP world_to_screen, Ptr<const f32> line) {
  GuestFrame f(g);
  const Vec4P p1 = f.alloc<Vec4>(), p2 = f.alloc<Vec4>();
  *p1 = Vec4{line[0], line[1], 0.0f, radar_k::kRadarLineW};
  *p2 = Vec4{line[2], line[3], 0.0f, radar_k::kRadarLineW};
  // The ends are transformed first and the dashes divided on the screen, so two matrix products
  // serve all 50 and the dashes are equal in pixels.
  Mtx_TransformVec4(g, p1, p1, world_to_screen);
  Mtx_TransformVec4(g, p2, p2, world_to_screen);
  const f32 x1 = p1->x, y1 = p1->y;
  const f32 dx = (p2->x - x1) / radar_k::kRadarDashDivisor, dy = (p2->y - y1) / radar_k::kRadarDashDivisor;
  const GeListP list = ge_current_list();
  // Set once for the whole line, which is why the dashes pass 0; the HUD format is put back after
  // the loop.
  GeList_PutWord(g, list, 0x12000000 | kHudPointVertexFormat);
  for (s32 i = 0; i < kRadarDashes; ++i) {
    Gfx_ApplyMaterial(g, g_Gfx.ptr(), kOverlayMaterial, kOverlayDepthMode);
    Hud_SetColour(g, radar_k::kDashColour);
    const f32 a = static_cast<f32>(2 * i), b = static_cast<f32>(2 * i + 1);
    overlay_dash(g, x1 + a * dx, y1 + a * dy, x1 + b * dx, y1 + b * dy, 0);
  }
  GeList_PutWord(g, list, kHudVertexType);
}
