// The effect layer drawer: one layer's instances as quads with their own world matrices,
// written with the sprite module's GE helpers.
#include "game/gfx/draw/effect_layers.h"

#include <cmath>

#include "game/engine/math/vector.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "runtime/core/alx.h"

namespace {

// Writes GE command words straight into the current list to draw a layer as a run of quads that
// share one four-vertex fan and differ in world matrix, texture offset and material.
// Draw_ModelBegin sets the vertex type that fan needs, so it has to come before Draw_ModelPart.
// Draw_ModelPart works out each instance's own time and derives position, size, roll, picture and
// brightness from it. It leaves its last world matrix, texture scale and colour in the GE state,
// which Draw_ModelEnd puts back.
constexpr u32 kWordVertexType = 0x12000183;  // float texture coordinates and position, transformed
constexpr u32 kWordUScale = 0x48000000;
constexpr u32 kWordUOffset = 0x4A000000;
constexpr u32 kWordWorldStart = 0x3A000000;
constexpr u32 kWordWorldData = 0x3B000000;
constexpr u32 kWordMaterialColour = 0x55000000;
constexpr u32 kWordMaterialAlpha = 0x58000000;
constexpr u32 kWordQuadFan = 0x04050004;
constexpr u32 kViewCameraFacing = 416;  // the camera-facing matrix of a view record

void effect_layers_put(Game g, u32 word) { GeSprite_PutWord(g, ge_current_list(), word); }
void set_colour(Game g, u32 colour) { ge_copy<GeOp::SetColor, kGeSprite>(g, ge_current_list(), colour); }

}  // namespace

GAME_BODY(Draw_ModelBegin, void, GfxStateP) { effect_layers_put(g, kWordVertexType); }

// Holds no state between updates: each instance is computed afresh from time and the layer record,
// so the same arguments give the same picture.
GAME_BODY(Draw_ModelPart, void, GfxStateP gfx, Ptr<const Mtx> world, u32 layer, f32 time, f32 scale, f32 fade, f32) {
  const EffectLayerRecordP l(layer);
  const f32 one = k_LayerOne;
  const f32 full = k_LayerFullChannel;
  const f32 duration = l->endTime - l->startTime;
  f32 t = time - l->startTime;
  // Instance i runs i * spacing behind the first. With k_LayerOne at 1, a timeSpan of 2 and 4
  // instances give 0.5, so a first t of 2 is followed by 1.5, 1.0 and 0.5.
  const f32 spacing = one / static_cast<f32>(l->instances) * l->timeSpan;
  const f32 uScale = one / l->frames;
  // frameRate counts passes through the whole strip per unit of time, so this is pictures per unit
  // of time.
  const f32 frameCount = l->frameRate * l->frames;
  const f32 fadeIn = l->fadeInRate == 0.0f ? k_LayerDefaultFadeIn : l->fadeInRate;
  const Ptr<Vec4> keysA = (l->flags & kLayerAltKeys)
                              ? g_LayerKeyTableAlt.ptr().begin()
                              : g_LayerKeyTablesA.ptr().begin() + static_cast<s32>(kLayerKeys * l->keyTable);
  const Ptr<Vec4> keysB = g_LayerKeyTableB.ptr().begin();
  const bool own = (l->flags & kLayerOwnOrientation) != 0;
  if (own) Gfx_SetCulling(g, gfx, 0);

  GuestFrame f(g);
  const MtxP r = f.alloc<Mtx>();
  const f32 k = k_LayerAngleUnit;
  Mtx_FromEuler(g, r, l->yaw * k, l->pitch * k, 0.0f);
  // The translation row is filled after the rotation is built and before the world matrix is
  // applied, so the offset is in the object's space.
  r->m[3][0] = l->offset[0] * scale;
  r->m[3][1] = l->offset[1] * scale;
  r->m[3][2] = l->offset[2] * scale;
  r->m[3][3] = one;
  Mtx_Mul(g, r, r, MtxP(world.addr()));
  const MtxP orientation = own ? r : MtxP(gfx->currentView + kViewCameraFacing);

  effect_layers_put(g, kWordUScale | ge_float24(uScale));
  if (uScale == one) effect_layers_put(g, kWordUOffset);
  // The upper address bits go out once here; the vertex address word in the loop carries only the
  // low 24.
  effect_layers_put(g, 0x10000000 | ge_hi4(g_LayerQuad.addr));
  const u32 red = alx_trunc_wu_s(l->colour[0] * full, k_LayerUnsignedBound),
            green = alx_trunc_wu_s(l->colour[1] * full, k_LayerUnsignedBound),
            blue = alx_trunc_wu_s(l->colour[2] * full, k_LayerUnsignedBound);
  // Red sits in the lowest byte. The channels are not masked, so a colour above 1 would spill into
  // its neighbour.
  set_colour(g, 0xFF000000u | blue << 16 | green << 8 | red);

  const Vec4P p = f.alloc<Vec4>();
  const MtxP shape = f.alloc<Mtx>(3);  // S, Z, then S·Z·O
  // The instance count comes from the library's data. The instances stop where the list has no
  // room for a whole one (those past a full list would only be dropped word by word, the first
  // of them half written), and once the time has left the window for good: it only falls as the
  // instances go on (or rises, with a negative spacing).
  const u32 instanceBytes = 4 * (13 + (uScale < one ? 1 : 0) + 1 + 2);
  for (s32 i = 0; i < l->instances; ++i, t -= spacing) {
    if (t < 0.0f || duration < t) {
      if ((t < 0.0f && spacing >= 0.0f) || (duration < t && spacing <= 0.0f)) break;
      continue;
    }
    if (!ge_list_fits(ge_current_list(), instanceBytes, kGeListCloseBytes)) {
      ge_list_overflow(g, ge_current_list(), "an effect layer's instances");
      break;
    }
    // Wraps within the 64 keys: firstKey 60 and i 5 give key 1.
    const s32 key = static_cast<s32>((l->firstKey + static_cast<u32>(i)) % kLayerKeys);
    const Vec4 a = keysA[key];
    const Vec4 b = keysB[key];
    // The fractional part restarts an instance's life at every whole unit of time: t 2.25 looks
    // like t 0.25, apart from the window test.
    const f32 frac = t - static_cast<f32>(alx_trunc_w_s(t));
    const f32 s = frac * a.w;

    const f32 spread = l->spreadSpeed;
    const f32 factors[4] = {l->keyFactors[0], l->keyFactors[1], l->keyFactors[2], l->drop};
    const f32 av[4] = {a.x, a.y, a.z, a.w}, bv[4] = {b.x, b.y, b.z, b.w};
    f32 pv[4];
    // Key A drives the part that grows with frac, key B a fixed offset. For a 0.5, spread 4, frac
    // 0.25, b 1, factor 2 and scale 1 the result is 0.5 + 2 = 2.5.
    for (int c = 0; c < 4; ++c) pv[c] = (av[c] * spread * frac + bv[c] * factors[c]) * scale;
    *p = Vec4{pv[0], pv[1], pv[2], pv[3]};
    Mtx_TransformPoint(g, p, p, r);
    // Added after the transform, so the drop follows the y axis of the space the world matrix
    // leads to, whatever way the layer is turned.
    p->y += s * s * l->drop * scale;

    const f32 sx = l->startShape[0] + (l->endShape[0] - l->startShape[0]) * s;
    const f32 sy = l->startShape[1] + (l->endShape[1] - l->startShape[1]) * s;
    const f32 roll = l->startShape[2] + (l->endShape[2] - l->startShape[2]) * s;
    Mtx_Identity(g, shape);
    shape->m[0][0] = sx * scale;
    shape->m[1][1] = sy * scale;
    Mtx_RotZ(g, shape + 1, roll);
    Mtx_Mul(g, shape + 2, shape, shape + 1);
    Mtx_Mul(g, shape + 2, shape + 2, orientation);

    effect_layers_put(g, kWordWorldStart);
    const Mtx w = shape[2];
    // Only the 3x3 part is sent from the product; the translation comes from p, so a translation
    // in the orientation matrix has no effect.
    for (int row = 0; row < 3; ++row)
      for (int c = 0; c < 3; ++c) effect_layers_put(g, kWordWorldData | ge_float24(w.m[row][c]));
    effect_layers_put(g, kWordWorldData | ge_float24(p->x));
    effect_layers_put(g, kWordWorldData | ge_float24(p->y));
    effect_layers_put(g, kWordWorldData | ge_float24(p->z));

    if (uScale < one) {
      // Steps in whole pictures. With 4 frames and a frameRate of 2, frac 0.7 gives 5.6, cut to 5;
      // 5 / 4 wraps to an offset of 0.25, the second picture.
      const f32 frame = static_cast<f32>(alx_trunc_w_s(frameCount * frac));
      effect_layers_put(g, kWordUOffset | ge_float24(std::fmod(frame * uScale, one)));
    }

    f32 intensity = (frac * l->endIntensity + (one - frac) * l->startIntensity) * fade;
    const f32 rise = frac * fadeIn;
    intensity = intensity * (rise < one ? full * rise : full);
    if (full < intensity) intensity = full;
    if (l->material == kLayerMaterialAlphaFade) {
      effect_layers_put(g, kWordMaterialAlpha | alx_trunc_wu_s(intensity, k_LayerUnsignedBound));
    } else {
      const u32 rgb = alx_trunc_wu_s(intensity * l->colour[0], k_LayerUnsignedBound) |
                      alx_trunc_wu_s(intensity * l->colour[1], k_LayerUnsignedBound) << 8 |
                      alx_trunc_wu_s(intensity * l->colour[2], k_LayerUnsignedBound) << 16;
      effect_layers_put(g, kWordMaterialColour | (rgb & 0x00FFFFFF));
    }
    // Sent for each instance because the GE moves its vertex address on past the vertices it has
    // drawn.
    effect_layers_put(g, 0x01000000 | ge_lo24(g_LayerQuad.addr));
    effect_layers_put(g, kWordQuadFan);
  }
  if (own) Gfx_SetCulling(g, gfx, 1);
}

GAME_BODY(Draw_ModelEnd, void, GfxStateP) {
  effect_layers_put(g, 0x10080000);
  effect_layers_put(g, 0x0A000000 | ge_lo24(g_GeIdentityWorldList.addr));
  set_colour(g, *g_FrameBaseColor);
  effect_layers_put(g, kWordUScale | ge_float24(k_LayerUScaleDefault));
  effect_layers_put(g, kWordUOffset);
}
