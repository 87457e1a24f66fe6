// The blast flash effect.
#include "game/effects/blast_flash.h"

#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_modules.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/libc/libc.h"
#include "game/player/camera.h"
#include "game/engine/math/vec_value.h"

namespace {

constexpr u8 kBlastFlashMsgDraw = MSG_DRAW10 + 2;
constexpr s32 kBlastFlashRunModePaused = 1;
// Has to precede the CALL word, which holds only the low 24 bits of its target.
constexpr u32 kGeBase08 = 0x10080000;      // BASE: the high address byte 0x08
constexpr u32 kGeCallStatic = 0x0AB952C0;  // CALL of the static sub-list at 0x08b952c0
constexpr u32 kClipAllPlanes = 0x3F;
constexpr s32 kClipView = 1;
constexpr s32 kBlastFlashTexturingOff = 512;
// A square clipped by six planes can gain a vertex per plane: the arrays hold what the clipper
// may write back.
constexpr u32 kClipRoom = 16;

Ptr<FxBlastWork> blast_flash_work_of(ObjectP o) { return Ptr<FxBlastWork>(o.addr() + offsetof(GameObject, work)); }
Vec4 camera_position() { return (*g_ActiveCamera)->pos; }

// One flat square of radius r around the blast, faded by its radius.
void draw_square(Game g, ObjectP o, s32 i, f32 r) {
  // The square fades as it grows: at a quarter of k_BlastUnit it has three quarters of its
  // starting brightness, and at k_BlastUnit or beyond it is not drawn.
  const f32 a = (k_BlastUnit - r) * k_BlastAlpha;
  if (!(a > 0.0f)) return;
  const GfxStateP gfx = g_Gfx.ptr();
  Gfx_SetCulling(g, gfx, 0);
  Gfx_ApplyMaterial(g, gfx, 3, 7);
  Gfx_BindTexture(g, gfx, *g_FxBlastTexIds[i], 0);
  GuestFrame f(g);
  const Ptr<Vec4> corners = f.alloc<Vec4>(kClipRoom);
  const Ptr<Vec4> uvs = f.alloc<Vec4>(kClipRoom);
  const Ptr<Vec4> colours = f.alloc<Vec4>(kClipRoom);
  // The centre is taken relative to the camera, and the corners are built around it.
  const Vec4 c = vec::sub(o->pos, camera_position());
  const f32 lo = k_BlastCornerLow, hi = k_BlastCornerHigh, unit = k_BlastUnit;
  const f32 xs[4] = {lo, hi, hi, lo};
  const f32 zs[4] = {hi, hi, lo, lo};
  const f32 us[4] = {0.0f, unit, unit, 0.0f};
  const f32 vs[4] = {0.0f, 0.0f, unit, unit};
  for (u32 k = 0; k < 4; ++k) {
    // The square lies level: only x and z grow with r, while y stays at the height of the blast.
    corners[k] = Vec4{c.x + r * xs[k], c.y + r * 0.0f, c.z + r * zs[k], c.w + r * 0.0f};
    uvs[k] = Vec4{us[k], vs[k], 0.0f, 0.0f};
  }
  // All 16 entries are filled, not just 4, because clipping may add corners and the colours do not
  // go through the clipper.
  for (u32 k = 0; k < kClipRoom; ++k) colours[k] = Vec4{a, a, a, unit};
  // Rewrites corners and uvs in place and returns the new corner count, which the draw must use
  // instead of 4.
  const s32 n = Model_ClipPolygon(g, corners, uvs, 4, kClipAllPlanes, kClipView);
  Draw_TexturedFan3D(g, gfx, n, corners, colours, uvs, 0);
  Gfx_SetCulling(g, gfx, 1);
}

// A full-screen rectangle of grey level f.
void draw_screen(Game g, f32 f) {
  const GfxStateP gfx = g_Gfx.ptr();
  Gfx_ApplyMaterial(g, gfx, 3, 6);
  Gfx_BindTexture(g, gfx, kBlastFlashTexturingOff, 0);
  GuestFrame fr(g);
  const Ptr<f32> rect = fr.alloc<f32>(4);
  rect[0] = 0.0f;
  rect[1] = 0.0f;
  rect[2] = k_BlastFlashWidth;
  rect[3] = k_BlastFlashHeight;
  const Vec4P colour = fr.alloc<Vec4>();
  *colour = Vec4{f, f, f, k_BlastUnit};
  Sprite_DrawRect(g, gfx, rect, colour, Ptr<const f32>{});
}

}  // namespace

GAME_BODY(Fx_BlastFlashHandler, void, ObjectP o, u8 msg, u32) {
  const Ptr<FxBlastWork> w = blast_flash_work_of(o);
  switch (msg) {
    case MSG_CREATE: {
      const Ptr<const char> names[2] = {k_FxBlastTexName0, k_FxBlastTexName1};
      for (s32 i = 0; i < 2; ++i)
        if (*g_FxBlastTexIds[i] == 0)
          *g_FxBlastTexIds[i] = static_cast<s16>(Model_GetResByName(g, o, names[i]) & 0xFFFF);
      w->timer = k_BlastUnit;
      o.store<f32>(kBlastStrength, k_BlastUnit);
      o.store<f32>(kBlastRadius0, 0.0f);
      o.store<f32>(kBlastRadius1, 0.0f);
      return;
    }
    case MSG_UPDATE: {
      const f32 dt = *g_ft_delta_60HzTicks;
      // The exact comparison works because creation stores this same constant and the timer then
      // only falls. An update with dt at 0 leaves it unchanged, so the next one repeats the setup.
      if (w->timer == k_BlastUnit) {
        // The first update: how far the shock has to travel, how directly the camera looks.
        GuestFrame f(g);
        const Vec4P v = f.alloc<Vec4>();
        *v = vec::sub(o->pos, camera_position());
        // The delay begins as the distance to the camera, so it has to be read before the vector
        // is normalised on the next line.
        w->delay = Vec4_Length(g, v);
        Vec4_Normalize(g, v, v);
        f32 p = libc::powf(g, Vec3_Dot(g, v, g_ViewState.ptr().at(&ViewState::forward)), k_BlastViewExponent);
        if (p < k_BlastViewFloor) p = k_BlastViewFloor;
        // The factor is kept between floor and ceiling, so the view direction limits the flash's
        // strength at both ends.
        if (k_BlastViewCeiling < p) p = k_BlastViewCeiling;
        w->view_factor = p;
      }
      o.store<f32>(kBlastRadius0, o.load<f32>(kBlastRadius0) + dt * k_BlastGrowth0);
      o.store<f32>(kBlastRadius1, o.load<f32>(kBlastRadius1) + dt * k_BlastGrowth1);
      // The distance the shock still has to cover: from 300, at 10 a tick, it would arrive after
      // 30 ticks. It goes on below zero afterwards, and later tests only ask whether it is
      // positive.
      w->delay = w->delay - dt * k_BlastShockTravel;
      if (!(w->delay > 0.0f)) {
        // The strength holds its full value until the shock arrives, then falls at the rate at
        // which the second square grows.
        const f32 s = o.load<f32>(kBlastStrength) - dt * k_BlastGrowth1;
        o.store<f32>(kBlastStrength, s > 0.0f ? s : 0.0f);
      }
      const f32 t = w->timer - dt / k_BlastFlashDivisor;
      w->timer = t > 0.0f ? t : 0.0f;
      // The camera shake is applied in the post-update message, so it is asked for on every
      // update.
      Obj_RequestPostUpdate(g, o);
      return;
    }
    case MSG_POST_UPDATE: {
      // No shake while paused or before the shock reaches the camera.
      if (Obj_GetRunMode(g) == kBlastFlashRunModePaused || w->delay > 0.0f) return;
      const f32 s = o.load<f32>(kBlastStrength);
      const Vec4P t = g_ViewTarget.ptr();
      // Each axis gets its own random draw. The offset is proportional to the strength, so the
      // shake dies out with it and is nothing at 0.
      t->x = t->x + s * Rand_FloatRange(g, k_BlastShakeLow, k_BlastUnit) * k_BlastShakeScale;
      t->y = t->y + s * Rand_FloatRange(g, k_BlastShakeLow, k_BlastUnit) * k_BlastShakeScale;
      t->z = t->z + s * Rand_FloatRange(g, k_BlastShakeLow, k_BlastUnit) * k_BlastShakeScale;
      return;
    }
    case kBlastFlashMsgDraw: {
      const GfxStateP gfx = g_Gfx.ptr();
      Gfx_BeginObject(g, gfx, k_BlastDepthKey);
      constexpr auto put_word = family_fn<GeOp::PutWord, kGeBlastFlash>;
      put_word(g, ge_current_list(), kGeBase08);
      put_word(g, ge_current_list(), kGeCallStatic);
      Gfx_CallPresetList(g, gfx, 0);
      draw_square(g, o, 0, o.load<f32>(kBlastRadius0));
      draw_square(g, o, 1, o.load<f32>(kBlastRadius1));
      const f32 timer = w->timer;
      if (timer > 0.0f) {
        // The timer runs down, so the flash first brightens, then fades below the peak. With a
        // unit of 1, a peak of 0.9 and a rise divisor of 0.1, timers of 0.95 and 0.5 would both
        // give half the view factor.
        const f32 f = k_BlastFlashPeak < timer ? (k_BlastUnit - timer) / k_BlastRiseDivisor * w->view_factor
                                               : w->view_factor * timer;
        if (f > 0.0f) draw_screen(g, f);
      }
      // A second full-screen flash starts when the shock arrives and fades with its strength. It
      // does not depend on the first, so one frame may draw both.
      if (!(w->delay > 0.0f)) {
        const f32 f = o.load<f32>(kBlastStrength) * k_BlastAlpha;
        if (f > 0.0f) draw_screen(g, f);
      }
      Gfx_EndObject(g, gfx);
      return;
    }
    default: return;
  }
}
