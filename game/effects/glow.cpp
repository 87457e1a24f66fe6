// The glow billboard.
#include "game/effects/glow.h"

#include <cmath>

#include "game/effects/trail.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/world/world_helpers.h"
#include "runtime/core/alx.h"

namespace {

constexpr u8 kGlowMsgDraw = MSG_DRAW10 + 2;
constexpr s32 kViewHidden = 2;  // View_FadeByDistance: wholly outside the view
constexpr s32 kGlowMaterial = 3;
constexpr s32 kGlowDepthMode = 7;
constexpr s32 kGlowWorldMatrix = 2;
constexpr s32 kGlowStateCull = 5;
constexpr s32 kStateFog = 7;
constexpr u32 kGlowWordVertexType = 0x12000182;  // 16-bit texture coordinates, float positions
constexpr u32 kGlowWordQuadFan = 0x04050004;     // a triangle fan of four vertices
constexpr s32 kDitherPresets = 16;

FxGlowWorkP glow_work_of(ObjectP o) { return FxGlowWorkP(o.addr() + offsetof(GameObject, work)); }

// The words go through this unit's copies of the GE helpers, on the current list context.
void glow_put(Game g, u32 word) { ge_copy<GeOp::PutWord, kGeGlow>(g, ge_current_list(), word); }
void glow_set_colour(Game g, u32 colour) { ge_copy<GeOp::SetColor, kGeGlow>(g, ge_current_list(), colour); }
void enable(Game g, s32 state) { ge_copy<GeOp::Enable, kGeGlow>(g, ge_current_list(), state); }
void disable(Game g, s32 state) { ge_copy<GeOp::Disable, kGeGlow>(g, ge_current_list(), state); }

u32 byte_of(u32 colour, s32 i) { return (colour >> (8 * i)) & 0xFF; }

// Each byte of the colour times the pulse factor (a 256th), as unsigned products.
u32 pulse(u32 base, u32 factor) {
  u32 out = 0;
  for (s32 i = 0; i < 4; ++i) out |= ((byte_of(base, i) * factor) >> 8 & 0xFF) << (8 * i);
  return out;
}

// Each byte of the colour times the fade, truncated back to a byte.
u32 faded(u32 colour, f32 fade) {
  u32 out = 0;
  for (s32 i = 0; i < 4; ++i)
    out |= (alx_trunc_wu_s(static_cast<f32>(byte_of(colour, i)) * fade, k_Glow2p31) & 0xFF) << (8 * i);
  return out;
}

Ptr<FxGlowColours> base_colours(s32 variant) { return Ptr<FxGlowColours>(k_GlowBaseColours.addr) + variant; }

void glow_create(Game g, ObjectP o, FxGlowWorkP w) {
  const FxGlowCreateP r(o->user_word);
  w->variant = r->variant;
  w->size = r->size;
  const FxGlowColours base = *base_colours(w->variant);
  w->colour_a = base.a;
  w->colour_b = base.b;
  w->phase = Rand_Float(g) * k_GlowPulsePeriod;
  w->tex_id = static_cast<u16>(Model_GetResByName(g, o, k_GlowTexName) & 0xFFFF);
  Obj_SetModelKind(g, o, 0);
}

void glow_update(Game g, ObjectP o, FxGlowWorkP w) {
  if (w->variant == 0 || w->variant == 3) {
    // A period above 256 would take the phase past the table: the index stays at its last entry.
    s32 t = alx_trunc_w_s(w->phase);
    if (t > kGlowPulseSteps - 1) t = kGlowPulseSteps - 1;
    if (t < 0) t = 0;
    const FxGlowColours base = *base_colours(w->variant);
    w->colour_a = pulse(base.a, *k_GlowPulse[kGlowPulseSteps - 1 - t]);
    w->colour_b = pulse(base.b, *k_GlowPulse[t]);
  }
  const f32 period = k_GlowPulsePeriod;
  f32 phase = w->phase + 2.0f * *g_ft_delta_60HzTicks;
  if (period <= phase) phase = phase - period;
  w->phase = phase;
  o->frame_flags = o->frame_flags | kGlowLitFlag;
}

void glow_draw(Game g, ObjectP o, FxGlowWorkP w) {
  const GfxStateP gfx = g_Gfx.ptr();
  const f32 unit = k_GlowUnit;
  const f32 fade_start = gfx->fogNear, fade_end = gfx->fogFar;
  if (*g_GlowFrameReady == 0) {
    *g_GlowFadeScale = unit / (fade_end - fade_start);
    *g_GlowFrameReady = 1;
  }
  GuestFrame f(g);
  const Vec4P d = f.alloc<Vec4>();
  const Vec4 eye = Camera_GetActive(g)->pos;
  *d = Vec4{o->pos.x - eye.x, o->pos.y - eye.y, o->pos.z - eye.z, o->pos.w - eye.w};
  if (View_FadeByDistance(g, g_ViewState.ptr(), d, w->size) == kViewHidden) return;
  const f32 dist = std::sqrt(d->x * d->x + d->y * d->y + d->z * d->z + d->w * d->w);
  if (fade_end < dist) return;
  w->drawn_size = 0.0f < dist ? (dist * k_GlowGrowth + unit) * w->size : w->size;
  f32 fade = unit;
  if (fade_start < dist) fade = unit - (dist - fade_start) * *g_GlowFadeScale;
  if (w->variant == 3) {
    const ObjectP owner = Obj_GetOwner(g, o);
    if (owner && (owner->frame_flags & kGlowOwnerDarkFlag) != 0) fade = 0.0f;
  }
  const u32 colour_a = faded(w->colour_a, fade), colour_b = faded(w->colour_b, fade);

  // Scaled, turned to face the camera, and placed at the object relative to the eye.
  const MtxP scale = f.alloc<Mtx>();
  const MtxP m = f.alloc<Mtx>();
  const f32 s = w->drawn_size;
  Mtx_MakeScale(g, scale, s, s, s);
  Mtx_Mul(g, m, scale, g_ViewState.ptr().at(&ViewState::cameraFacing));
  m->m[3][0] = d->x;
  m->m[3][1] = d->y;
  m->m[3][2] = d->z;
  m->m[3][3] = unit;

  const s32 flags = Gfx_GetFlagByte(g, gfx);
  // The view is built eye-relative: the depth sort takes the glow's place from the camera.
  Gfx_BeginObjectBounded(g, gfx, d);
  Gfx_BindTexture(g, gfx, w->tex_id, 0);
  Gfx_ApplyMaterial(g, gfx, kGlowMaterial, kGlowDepthMode);
  disable(g, kStateFog);
  disable(g, kGlowStateCull);
  glow_put(g, kGlowWordVertexType);
  glow_put(g, ge_base_word(k_GlowVertices.addr));
  glow_put(g, 0x01000000 | ge_lo24(k_GlowVertices.addr));
  ge_copy<GeOp::SetMatrix, kGeGlow>(g, ge_current_list(), kGlowWorldMatrix, m);
  // Quad B continues from the vertex after quad A; each quad takes the next dither preset.
  for (const u32 colour : {colour_a, colour_b}) {
    glow_set_colour(g, colour);
    Gfx_BuildAndCallList(g, gfx, *g_GlowDitherIndex);
    glow_put(g, kGlowWordQuadFan);
    *g_GlowDitherIndex = (*g_GlowDitherIndex + 1) & (kDitherPresets - 1);
  }
  Gfx_CallPresetList(g, gfx, flags);
  glow_set_colour(g, *g_FrameBaseColor);
  enable(g, kStateFog);
  enable(g, kGlowStateCull);
  Gfx_EndObject(g, gfx);
}

}  // namespace

GAME_BODY(Fx_GlowHandler, void, ObjectP o, u8 msg, u32) {
  const FxGlowWorkP w = glow_work_of(o);
  switch (msg) {
    case MSG_CREATE: return glow_create(g, o, w);
    case MSG_UPDATE: return glow_update(g, o, w);
    case MSG_LATE_UPDATE:
      *g_GlowDitherIndex = 0;
      *g_GlowFrameReady = 0;
      return;
    case kGlowMsgDraw: return glow_draw(g, o, w);
    default: return;
  }
}
