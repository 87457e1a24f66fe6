// The guides of the special flight modes that configuration byte 340 selects: in mode 1 the
// docking guide (a fixed diamond and one whose size follows the distance between the target's and
// the player's docking locators) and its two pairs of lamps, lit while the guide point is aligned;
// in modes 3 and 5 the approach bars, moved by how far a reference point lies from the screen's
// reference position.
#include <cmath>

#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/hud/elements/elements.h"
#include "game/hud/radar/radar.h"
#include "game/layer/guest_frame.h"
#include "game/player/camera.h"
#include "game/player/special_modes.h"

namespace {

constexpr s8 kDockMode = 1;
constexpr s8 kApproachFixedMode = 3;
constexpr s8 kApproachTargetMode = 5;
constexpr s32 kDockPrimStrip = 4;

bool dock_hidden(HudWorkP work) { return (work->flags & kHudInstrumentsHidden) != 0; }
s8 dock_mode(Game g) { return Config_GetByte340(g, hud_config()); }
ObjectP dock_target(Game g) { return Obj_FromHandle(g, g_ObjectTable.ptr(), g_PlayerAircraft->target_handle); }

// Half a diamond: a 2-pixel-wide line through three points as a 6-vertex triangle strip.
void dock_half(Game g, HudWorkP work, const f32 (&points)[3][2]) {
  const Ptr<HudPointVertex> v(FrameMem_Alloc(g, 6 * static_cast<s32>(sizeof(HudPointVertex)), 16));
  for (s32 i = 0; i < 3; ++i) {
    const s32 x = hud_trunc(points[i][0]) - work->offset_x, y = hud_trunc(points[i][1]) - work->offset_y;
    v[2 * i] = HudPointVertex{static_cast<s16>(x - 1), static_cast<s16>(y), 0};
    v[2 * i + 1] = HudPointVertex{static_cast<s16>(x + 1), static_cast<s16>(y), 0};
  }
  GeList_DrawArrayWrap(g, ge_current_list(), kDockPrimStrip, kHudPointVertexFormat, 6, 0, v.addr());
}

}  // namespace

// A locator the models do not carry draws no guide: its size would come from no position.
GAME_BODY(Hud_DrawDockingGuide, void, HudWorkP work) {
  if (dock_hidden(work) || dock_mode(g) != kDockMode) return;
  const ObjectP target = dock_target(g);
  if (!target) return;
  GuestFrame f(g);
  const MtxP mt = f.alloc<Mtx>(), mp = f.alloc<Mtx>();
  if (Model_LocatorWorldByName(g, target, k_DockTargetLocator.ptr().begin(), mt) < 0) return;
  if (Model_LocatorWorldByName(g, *g_PlayerTransform, k_DockPlayerLocator.ptr().begin(), mp) < 0) return;
  const f32 dx = mt->m[3][0] - mp->m[3][0], dy = mt->m[3][1] - mp->m[3][1], dz = mt->m[3][2] - mp->m[3][2];
  f32 u = std::sqrt(dx * dx + dy * dy + dz * dz) * radar_k::kDockScale - radar_k::kDockBias;
  if (u < 0.0f) u = 0.0f;
  const f32 s = u < radar_k::kDockFar ? radar_k::kDockNear - u * radar_k::kDockShrinkA * radar_k::kDockShrinkB
                                      : radar_k::kDockFarSize;
  const f32 gx = g_PlayerAircraft->reticle_pitch[0], gy = g_PlayerAircraft->reticle_yaw[0];

  Hud_SetColour(g, work->colour);
  const f32 moving1[3][2] = {{gx, gy - s}, {gx - s, gy}, {gx, gy + s}};
  const f32 moving2[3][2] = {{gx, gy - s}, {gx + s, gy}, {gx, gy + s}};
  const f32 fixed1[3][2] = {
      {radar_k::kDockCx, radar_k::kDockCt}, {radar_k::kDockCl, radar_k::kDockCy}, {radar_k::kDockCx, radar_k::kDockCb}};
  const f32 fixed2[3][2] = {
      {radar_k::kDockCx, radar_k::kDockCt}, {radar_k::kDockCr, radar_k::kDockCy}, {radar_k::kDockCx, radar_k::kDockCb}};
  dock_half(g, work, moving1);
  dock_half(g, work, fixed1);
  dock_half(g, work, moving2);
  dock_half(g, work, fixed2);
  GeList_PutWord(g, ge_current_list(), kHudVertexType);
}

GAME_BODY(Hud_DrawDockingLamps, void, HudWorkP work) {
  if (dock_hidden(work) || dock_mode(g) != kDockMode) return;
  const f64 ex = std::fabs(static_cast<f64>(g_PlayerAircraft->reticle_pitch[0] - radar_k::kLampX));
  const f64 ey = std::fabs(static_cast<f64>(g_PlayerAircraft->reticle_yaw[0] - radar_k::kLampY));
  const HudSpriteP records[4] = {hud_record(g, radar_k::kLampGroupA, 0),
                                 ex <= radar_k::kLampThreshold ? hud_record(g, radar_k::kLampGroupA, 1) : HudSpriteP{},
                                 hud_record(g, radar_k::kLampGroupB, 0),
                                 ey <= radar_k::kLampThreshold ? hud_record(g, radar_k::kLampGroupB, 1) : HudSpriteP{}};
  s32 n = 0;
  for (const HudSpriteP& r : records) n += r ? 1 : 0;
  if (n == 0) return;
  // The batch holds exactly the sprites written, whatever the groups' record counts.
  HudSpriteBatch batch(g, n);
  for (const HudSpriteP& r : records)
    if (r) batch.add(r, work->offset_x, work->offset_y);
  Hud_SetColour(g, work->colour);
  batch.draw();
}

GAME_BODY(Hud_DrawApproachBars, void, HudWorkP work) {
  const s8 mode = dock_mode(g);
  if (dock_hidden(work) || (mode != kApproachFixedMode && mode != kApproachTargetMode)) return;
  // Mode 3's point is the one the approach flies to (the player's mode logic reads the same
  // three constants), so the bars guide the player to where the stop is judged.
  Vec4 reference{k_ApproachTargetBase + k_ApproachTargetX, 0.0f, k_ApproachTargetBase - k_ApproachTargetZ, 0.0f};
  if (mode == kApproachTargetMode) {
    const ObjectP target = dock_target(g);
    if (!target) return;
    reference = target->pos;
  }
  const ObjectP camera = Camera_GetActive(g);
  const Vec4 eye = camera ? camera->pos : Vec4{};
  GuestFrame f(g);
  const Vec4P p = f.alloc<Vec4>();
  *p = Vec4{reference.x - eye.x, reference.y - eye.y, reference.z - eye.z, 0.0f};
  if (!Hud_ProjectToScreen(g, p, g_ViewProjMatrix.ptr())) return;
  const auto clamp = [](s32 v) {
    return v < -radar_k::kApproachLimit  ? -radar_k::kApproachLimit
           : v > radar_k::kApproachLimit ? radar_k::kApproachLimit
                                         : v;
  };
  const s32 dx = clamp(hud_trunc(p->x - radar_k::kApproachCx)), dy = clamp(hud_trunc(p->y - radar_k::kApproachCy));
  const s32 nx = hud_group_count(g, radar_k::kApproachGroupX), ny = hud_group_count(g, radar_k::kApproachGroupY);
  const s32 n = (nx > 0 ? nx : 0) + (ny > 0 ? ny : 0);
  if (n == 0) return;
  HudSpriteBatch batch(g, n);
  for (s32 i = 0; i < nx; ++i)
    batch.add(hud_record(g, radar_k::kApproachGroupX, i), work->offset_x - dx, work->offset_y);
  for (s32 i = 0; i < ny; ++i)
    batch.add(hud_record(g, radar_k::kApproachGroupY, i), work->offset_x, work->offset_y - dy);
  Hud_SetColour(g, work->colour);
  batch.draw();
}
