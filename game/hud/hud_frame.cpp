// The HUD's frame and flight indicators: the instrument and panel frames (fixed layout sprites),
// the flight-path marker, the afterburner lamp and the throttle bar. All draw in the colour
// already on the list.
#include "game/hud/hud_draw.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/layer/guest_frame.h"

namespace {

using namespace hud_k;

constexpr s8 kHudFramePlayModeMultiplayer = 2;
constexpr s32 kGroupInstrumentFrame = 12;
constexpr s32 kGroupPanelFrame = 16;
constexpr s32 kGroupThrottle = 19;

bool hud_frame_hidden(HudWorkP work) { return (work->flags & kHudInstrumentsHidden) != 0; }

// Records [from, to) of a group as one batch, moved by (-ox, -oy); a record the layout lacks is
// left out.
void draw_records(Game g, s32 group, s32 from, s32 to, s32 ox, s32 oy) {
  HudSpriteBatch batch(g, to > from ? to - from : 0);
  for (s32 i = from; i < to; ++i)
    if (const HudSpriteP r = hud_record(g, group, i)) batch.add(r, ox, oy);
  batch.draw();
}

}  // namespace

GAME_BODY(Hud_DrawInstrumentFrame, void, HudWorkP work) {
  if (hud_frame_hidden(work)) return;
  const s32 n = hud_group_count(g, kGroupInstrumentFrame);
  if (n < 0) return;  // no such group in the layout
  draw_records(g, kGroupInstrumentFrame, 0, n, work->offset_x, work->offset_y);
}

GAME_BODY(Hud_DrawPanelFrame, void, HudWorkP work) {
  const s32 n = hud_group_count(g, kGroupPanelFrame);
  if (n < 0) return;
  if (!hud_frame_hidden(work)) draw_records(g, kGroupPanelFrame, 0, 2, work->offset_x, work->offset_y);
  if (Config_GetPlayMode(g, hud_config()) != kHudFramePlayModeMultiplayer)
    draw_records(g, kGroupPanelFrame, 2, 4, 0, 0);
  draw_records(g, kGroupPanelFrame, 4, n, 0, 0);
}

GAME_BODY(Hud_DrawFlightPathMarker, void, HudWorkP work) {
  (void)work;
  GuestFrame f(g);
  const Vec4P p = f.alloc<Vec4>();
  Mtx_TransformVec4(g, p, g_PlayerAircraft.ptr().at(&PlayerAircraft::velocity), g_ViewProjMatrix.ptr());
  const Vec4 v = *p;
  if (!(g_PlayerAircraft->airspeed > 0.0f) || !(v.z > 0.0f)) return;
  const s32 x = hud_trunc(v.x * kMarkerScaleX / v.w + kMarkerX0);
  const s32 y = hud_trunc(v.y * kMarkerScaleY / v.w + kMarkerY0);
  HudSpriteBatch batch(g, 1);
  batch.add(208, 128, x, y, 232, 144, x + 24, y + 16);
  batch.draw();
}

GAME_BODY(Hud_DrawAfterburnerLamp, void, HudWorkP work) {
  (void)work;
  if ((*g_PlayerFlightRow).load<u8>(291) == 0 || g_PlayerAircraft->afterburner_blend < kAfterburnerLamp) return;
  HudSpriteBatch batch(g, 1);
  batch.add(0, 128, 160, 52, 40, 144, 200, 68);
  batch.draw();
}

GAME_BODY(Hud_DrawThrottleBar, void, HudWorkP work) {
  if (hud_frame_hidden(work)) return;
  const HudSpriteP rec = hud_record(g, kGroupThrottle, 0);
  if (!rec) return;
  const HudCorner c0 = rec->corner[0], c2 = rec->corner[2];
  const s32 h = hud_trunc(c2.y - c0.y);
  const s32 f = hud_trunc((g_PlayerAircraft->throttle_input + kThrottleBase) * static_cast<f32>(h) / kThrottleRange);
  const s32 ox = work->offset_x, oy = work->offset_y;
  const s32 bottom = hud_trunc(c2.y) - oy;
  HudSpriteBatch batch(g, 1);
  batch.add(c0.u, c0.v, hud_trunc(c0.x) - ox, bottom - f, c2.u, c2.v, hud_trunc(c2.x) - ox, bottom);
  batch.draw();
}
