// The shock rings effect.
#include "game/effects/shock_rings.h"

#include <cmath>

#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/world/world_helpers.h"
#include "runtime/core/alx.h"

namespace {

constexpr u8 kShockRingsMsgDraw = MSG_DRAW10 + 2;
constexpr s32 kShockRingsRunModePaused = 1;
constexpr u32 kShakeFrom = 25;  // the update at which the shake starts
constexpr u32 kRingsFrom = 30;  // and the one from which the phase moves
constexpr s32 kShockRingsMaterial = 3;
constexpr s32 kShockRingsDepthMode = 7;
constexpr s32 kShockRingsWorldMatrix = 2;
constexpr u32 kGeVertexType = 0x12000181;                     // 8-bit texture coordinates, float positions
// With 30 as the strip's n, the word asks for 32 vertices, as many as the strip array holds.
constexpr u32 kGeStrip = 0x04040000 | (kRingStripPairs + 2);  // a triangle strip of the ring
constexpr u8 kOuterV = 127;

FxRingsWorkP shock_rings_work_of(ObjectP o) { return FxRingsWorkP(o.addr() + offsetof(GameObject, work)); }

// Ring i of phase s, scrolling in direction dir, at P relative to the eye, turned by R.
void draw_ring(Game g, s32 i, f32 s, f32 dir, const Vec4& p, MtxP r) {
  const f32 unit = k_RingsUnit;
  GuestFrame f(g);
  // One sine drives all three colour channels while alpha stays fixed, so a ring starts from black
  // at phase 0 and changes brightness without changing hue.
  const f32 k = ::sinf(s * k_RingsSineRate);
  const Vec4P rgba = f.alloc<Vec4>();
  *rgba = Vec4{k * k_RingsPhaseStep, k * k_RingsPhaseStep, k * k_RingsBlue, unit};
  GeList_SetColor(g, ge_current_list(), Color_PackRgba(g, rgba));

  const f32 a = k_RingsScaleX, base = k_RingsScaleBase;
  const MtxP scale = f.alloc<Mtx>();
  const MtxP w = f.alloc<Mtx>();
  Mtx_MakeScale(g, scale, s * a + base, s * k_RingsScaleY + base, s * k_RingsScaleZ + a);
  // Scaling comes first in the product, so the ring grows along its own axes and is turned
  // afterwards.
  Mtx_Mul(g, w, scale, r);
  const Vec4P at = f.alloc<Vec4>();
  const Vec4 offset = *g_ShockRingOffsets[i];
  *at = Vec4{offset.x, -(s * k_RingsDrop + base), offset.z, unit};
  // The offset and drop are turned by the same rotation as the ring, so they follow the effect's
  // orientation rather than the world axes.
  Mtx_TransformVec4(g, at, at, r);
  // The translation row is written after the product and replaces what the multiplication left
  // there. Adding p makes it relative to the eye.
  w->m[3][0] = at->x + p.x;
  w->m[3][1] = at->y + p.y;
  w->m[3][2] = at->z + p.z;
  w->m[3][3] = unit;
  GeList_SetMatrix(g, ge_current_list(), kShockRingsWorldMatrix, w);
  GeList_TexOffset(g, ge_current_list(), (s * k_RingsScroll - k_RingsScrollOffset) * dir, 0.0f);
  // The BASE word supplies the upper address bits for the vertex address that follows, and both
  // must precede the strip word that draws from them.
  GeList_PutWord(g, ge_current_list(), ge_base_word(g_ShockRingStrip.addr));
  GeList_PutWord(g, ge_current_list(), 0x01000000 | ge_lo24(g_ShockRingStrip.addr));
  GeList_PutWord(g, ge_current_list(), kGeStrip);
}

void shock_rings_draw(Game g, ObjectP o, FxRingsWorkP w) {
  const GfxStateP gfx = g_Gfx.ptr();
  GuestFrame f(g);
  const MtxP r = f.alloc<Mtx>();
  Mtx_FromPosRot(g, r, o.at(&GameObject::rot2), Vec4P{});
  const Vec4P p = f.alloc<Vec4>();
  const Vec4 eye = (*g_ActiveCamera)->pos;
  *p = Vec4{o->pos.x - eye.x, o->pos.y - eye.y, o->pos.z - eye.z, o->pos.w - eye.w};
  Gfx_BeginObjectBounded(g, gfx, p);
  Gfx_ApplyMaterial(g, gfx, kShockRingsMaterial, kShockRingsDepthMode);
  Gfx_BindTexture(g, gfx, *g_ShockRingsTexId, 0);
  Gfx_SetCulling(g, gfx, 0);
  // One vertex type serves all the rings, so it is set once, ahead of the loop.
  GeList_PutWord(g, ge_current_list(), kGeVertexType);
  const f32 unit = k_RingsUnit;
  f32 s = w->phase, dir = unit;
  for (s32 i = 0; i < kRingsDrawn; ++i) {
    // Ring i runs at phase + i × step and is drawn only strictly between 0 and the unit, so rings
    // come and go one by one. The direction flips for skipped rings too, which keeps even and odd
    // rings scrolling opposite ways.
    if (0.0f < s && s < unit) draw_ring(g, i, s, dir, *p, r);
    s += k_RingsPhaseStep;
    dir = -dir;
  }
  // The texture offset and culling are put back, so that later drawing does not inherit them.
  GeList_TexOffset(g, ge_current_list(), 0.0f, 0.0f);
  Gfx_SetCulling(g, gfx, 1);
  Gfx_EndObject(g, gfx);
}

}  // namespace

GAME_BODY(Fx_BuildShockRing, void, FxRingVertexP strip, s32 n) {
  const f32 nf = static_cast<f32>(n);
  const f32 step = k_RingsSpan / nf;
  // Each step writes two vertices and the end is included: n = 30 gives i = 0, 2 … 30, which is 16
  // pairs or 32 vertices. An even n brings the last pair exactly to the end of the arc.
  for (s32 i = 0; i <= n; i += 2) {
    const f32 fi = static_cast<f32>(i);
    const f32 angle = fi / nf * k_RingsAngleScale - k_RingsAngleOffset;
    // Only the low 8 bits are kept, so u wraps round past 255.
    const u8 u = static_cast<u8>(alx_trunc_wu_s(fi * step * k_RingsUPerArc) & 0xFF);
    const f32 sn = ::sinf(angle), cs = ::cosf(angle);
    const f32 outer = k_RingsOuterRadius;
    strip[i] = FxRingVertex{u, 0, {0, 0}, sn, k_RingsSpan, k_RingsCentreZ - cs};
    strip[i + 1] = FxRingVertex{u, kOuterV, {0, 0}, sn * outer, 0.0f, k_RingsCentreZ - cs * outer};
  }
}

GAME_BODY(Fx_ShockRingsStaticInit, void, s32 initialise, s32 priority) {
  if (initialise != 1 || priority != 0xFFFF) return;
  for (s32 i = 0; i < kRingsDrawn; ++i) Vec4_Construct(g, g_ShockRingOffsets[i]);
}

GAME_BODY(Fx_ShockRingsStaticInitEntry, void) { Fx_ShockRingsStaticInit(g, 1, 0xFFFF); }

GAME_BODY(Fx_ShockRingsHandler, void, ObjectP o, u8 msg, u32) {
  const FxRingsWorkP w = shock_rings_work_of(o);
  switch (msg) {
    case MSG_CREATE:
      if (*g_ShockRingsReady == 0) {
        *g_ShockRingsReady = 1;
        *g_ShockRingsTexId = static_cast<s16>(Model_GetResByName(g, o, k_RingsTexName) & 0xFFFF);
        Fx_BuildShockRing(g, g_ShockRingStrip[0], kRingStripPairs);
      }
      // One table for the class: the newest object's offsets apply to every ring drawn.
      for (s32 i = 0; i < kRingsDrawn; ++i) {
        // Only x and z are random; draw_ring works out the height from the phase.
        g_ShockRingOffsets[i]->x = Rand_FloatRange(g, k_RingsOffsetLow, k_RingsOffsetHigh);
        g_ShockRingOffsets[i]->z = Rand_FloatRange(g, k_RingsOffsetLow, k_RingsOffsetHigh);
      }
      w->phase = k_RingsPhaseStart;
      w->level = 0.0f;
      return;
    case MSG_UPDATE: {
      const f32 unit = k_RingsUnit;
      w->counter = w->counter + 1;
      if (w->counter >= kShakeFrom) {
        // The level is set on this one update and starts to decay in the same step; the clamp then
        // holds it at 0.
        if (w->counter == kShakeFrom) w->level = unit;
        const f32 level = w->level - *g_ft_delta_60HzTicks * k_RingsShakeDecay;
        w->level = level > 0.0f ? level : 0.0f;
      }
      if (w->counter >= kRingsFrom) {
        const f32 phase = w->phase;
        // Each update covers a share of the distance left, towards the unit below 0 and towards
        // the target from 0 on. The phase counts updates, whereas the shake decay follows elapsed
        // ticks.
        w->phase = phase < 0.0f ? phase + (unit - phase) * k_RingsRiseRate
                                : phase + (k_RingsTarget - phase) * k_RingsApproachRate;
        if (unit < w->phase) Obj_SetState(g, o, OBJ_DYING);
      }
      // The shake is applied in the post-update message, so that message has to be requested anew
      // on every update.
      Obj_RequestPostUpdate(g, o);
      return;
    }
    case MSG_POST_UPDATE: {
      // A paused run mode or a spent level leaves the view target untouched, as do the updates
      // before the shake starts, when the level is still 0.
      if (Obj_GetRunMode(g) == kShockRingsRunModePaused || !(w->level > 0.0f)) return;
      const Vec4P t = g_ViewTarget.ptr();
      const f32 level = w->level, scale = k_RingsShakeScale;
      t->x = t->x + Rand_FloatRange(g, k_RingsPhaseStart, k_RingsUnit) * level * scale;
      t->y = t->y + Rand_FloatRange(g, k_RingsPhaseStart, k_RingsUnit) * level * scale;
      t->z = t->z + Rand_FloatRange(g, k_RingsPhaseStart, k_RingsUnit) * level * scale;
      return;
    }
    case kShockRingsMsgDraw: shock_rings_draw(g, o, w); return;
    default: return;
  }
}
