// The drawers with effect passes: a translucent copy with shifted afterimages, and the screen
// refraction with its distortion passes and the flash drawn into the screen copy.
#include <cmath>

#include "game/effects/effects.h"
#include "game/engine/math/lanes.h"
#include "game/engine/math/vector.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/model/model_draw.h"
#include "game/gfx/model/model_res.h"
#include "game/world/world_helpers.h"
#include "runtime/core/alx.h"
#include "runtime/core/vfpu_math.h"

namespace {

// Matrix rows are 16 bytes, so the fourth row of the matrix at 96 starts at 96 + 3 * 16 = 144.
constexpr u32 kViewMatrixRow3 = 144;  // the translation row of a view record's view matrix
constexpr u32 kViewMatrix = 96;
constexpr u32 kScreenCopyVram = 0xCC000;
constexpr u32 kSecondFrameVram = 0x44000;
constexpr f32 kRefractCentre = 0.5f;  // clip space to the screen copy's texture coordinates
// The 480 by 272 screen fills only part of a 512 by 512 texture: 480 / 512 = 0.9375 and 272 / 512
// = 0.53125.
constexpr f32 kRefractUMax = 0.9375f;
constexpr f32 kRefractVMax = 0.53125f;

GeListP model_passes_list() { return ge_current_list(); }
void model_passes_put(Game g, u32 word) { GeModel_PutWord(g, model_passes_list(), word); }
void model_passes_enable(Game g, s32 state) { ge_model<GeOp::Enable>(g, model_passes_list(), state); }
void model_passes_disable(Game g, s32 state) { ge_model<GeOp::Disable>(g, model_passes_list(), state); }
void model_passes_set_material(Game g, u32 colour) { ge_model<GeOp::SetMaterial>(g, model_passes_list(), 1, colour); }

u32 mesh_of(Game g, GfxStateP gfx, s32 model) {
  return MdlRes_GetMeshData(g, gfx_model_record(gfx, static_cast<u32>(model)));
}

// The view matrix's translation replaced in the GE (view-matrix element 9 on).
void put_view_translation(Game g, f32 x, f32 y, f32 z) {
  // Command 0x3C sets the element index and each 0x3D writes one element and moves on, so the
  // three values land in elements 9, 10 and 11 and must follow in this order.
  model_passes_put(g, 0x3C000009);
  model_passes_put(g, 0x3D000000 | ge_float24(x));
  model_passes_put(g, 0x3D000000 | ge_float24(y));
  model_passes_put(g, 0x3D000000 | ge_float24(z));
}

// The distortion pass: model B's geometry with texture coordinates from the refraction texture
// matrix.
void distortion(Game g, GfxStateP gfx, s32 modelB, f32 strength, s32 material, s32 depthMode, u32 colour) {
  Gfx_BindTexture(g, gfx, kTexRefraction, 0);
  Gfx_ApplyMaterial(g, gfx, material, depthMode);
  model_passes_set_material(g, colour);
  ge_model<GeOp::TexWrap>(g, model_passes_list(), 1, 0);
  ge_model<GeOp::TexMapMode>(g, model_passes_list(), 1, 0, 0);
  Model_SetRefractTexMatrix(g, gfx, strength);
  Model_DrawMeshGeometry(g, gfx, mesh_of(g, gfx, modelB));
  ge_model<GeOp::TexWrap>(g, model_passes_list(), 1, 1);
  ge_model<GeOp::TexMapMode>(g, model_passes_list(), 0, 0, 0);
}

// Records the refraction pass's bone slot: the bone in use and it times the view-projection.
void refract_bone(Game g, u32 slot, u32 node) {
  const MtxP bone = g_BoneMatrices[node];
  *g_RefractBonePtrs[slot] = bone.addr();
  Mtx_Mul(g, g_RefractBoneMatrices[slot], bone, g_ViewState.ptr().at(&ViewState::viewProjections).begin());
}

}  // namespace

// Draws a whole mesh in one colour and material: the chunks' material, optional and environment
// flags are not read. In mode 0, v becomes the alpha over the main light's colour; in other modes
// it scales red, green and blue while alpha stays at k_TintC0.
GAME_BODY(Model_DrawMeshTinted, void, GfxStateP gfx, u32 chunk, s32 mode, f32 v) {
  model_passes_put(g, ge_base_word(chunk + MeshChunkP(chunk)->vertexData));
  u32 vertexType = 0xFFFFFFFF;
  s16 element = -1;
  u8 bones[kMeshBoneSlots] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const f32 c0 = k_TintC0;
  u32 colour;
  if (mode != 0) {
    GuestFrame f(g);
    const Vec4P rgba = f.alloc<Vec4>();
    *rgba = Vec4{v * k_TintC1, v * k_TintC2, v * k_TintC3, c0};
    colour = Color_PackRgba(g, rgba);
    Gfx_ApplyMaterial(g, gfx, 3, 7);
    model_passes_disable(g, kGeStateDither);
    model_passes_disable(g, kGeStateLighting);
  } else {
    // Truncated to an integer and shifted into the top byte, so the scaled value must stay within
    // 255 or its upper bits are lost.
    const u32 alpha = alx_trunc_wu_s(v * k_TintAlphaScale, k_TintUnsignedBound);
    colour = alpha << 24 | (gfx->mainLight.colourB & 0x00FFFFFF);
    // An exact comparison: only v equal to k_TintC0 takes the opaque material, and the slightest
    // fade goes to the blended one.
    if (v == c0) {
      Gfx_ApplyMaterial(g, gfx, 0, 0);
    } else {
      Gfx_ApplyMaterial(g, gfx, 2, 7);
      model_passes_disable(g, kGeStateDither);
    }
    model_passes_enable(g, kGeStateLighting);
  }
  model_passes_set_material(g, colour);
  for (; !mesh_is_end(chunk); chunk = mesh_next_chunk(chunk)) {
    const MeshChunkP c(chunk);
    if (element != c->element) {
      element = c->element;
      Gfx_BindTexture(g, gfx, -1, c->element);
    }
    mesh_walk_emit_bones(g, bones, c, nullptr);
    if (vertexType != c->vertexType) {
      vertexType = c->vertexType;
      model_passes_put(g, 0x12000000 | (vertexType & 0x00FFFFFF));
    }
    Model_EmitMeshPrims(g, gfx, chunk, chunk + kMeshGroupStream, chunk + c->vertexData);
  }
  // Sent on every path, including the opaque one that never switched dithering off. Lighting stays
  // as the chosen branch set it.
  model_passes_enable(g, kGeStateDither);
}

// Cross-fades two models by t: at 0 only model A is drawn, between 0 and the bound A fades with
// bound - t while B's copies appear, and from the bound on only B is left. The bones must be built
// beforehand, since both draws and the shift direction use g_BoneMatrices.
GAME_BODY(Model_DrawAfterimage, s32, GfxStateP gfx, s32 modelA, s32 modelB, s32 textureC, f32 t) {
  const f32 bound = k_AfterimageBound;
  if (t < bound) Model_DrawMeshTinted(g, gfx, mesh_of(g, gfx, modelA), 0, bound - t);
  if (0.0f < t) {
    GuestFrame f(g);
    const Ptr<u32> seed = f.alloc<u32>();
    *seed = 7;  // the same shifts every frame for the same t
    const u32 view = gfx->currentView;
    // The unshifted translation is kept so that each pass is offset from it and not from the
    // previous pass.
    const f32 px = load<f32>(view + kViewMatrixRow3), py = load<f32>(view + kViewMatrixRow3 + 4),
              pz = load<f32>(view + kViewMatrixRow3 + 8);
    const f32 wave = ::sinf(t * k_AfterimageSineFactor);
    // The root bone's z axis in view space.
    const Vec4P d = f.alloc<Vec4>();
    // Only the rotation is applied, as this is a direction. The address is 32 bytes into bone 0,
    // its third row.
    Mtx_RotateVec3(g, d, Vec4P(g_BoneMatrices.addr + 32), MtxP(view + kViewMatrix));
    Gfx_BindTexture(g, gfx, textureC, 0);
    Gfx_SetDepthRange(g, model_passes_list(), 64, -12);
    for (s32 pass = 0; pass < 6; ++pass) {
      // Pass 0 draws the model in place, tinted by t. The other five are shifted along d by a
      // random amount times the sine wave, so shift and tint both vanish when the wave is 0.
      if (pass > 0) {
        const f32 s = Fx_RandomStep(g, seed) * k_AfterimageShiftScale - k_AfterimageShiftOffset;
        const f32 k = s * wave;
        put_view_translation(g, px - k * d->x, py - k * d->y, pz - k * d->z);
      }
      Model_DrawMeshTinted(g, gfx, mesh_of(g, gfx, modelB), 1, pass == 0 ? t : wave * k_AfterimageTint);
    }
    // The GE would otherwise keep the last shift and displace whatever is drawn next with this
    // view.
    put_view_translation(g, px, py, pz);
    Gfx_SetDepthRange(g, model_passes_list(), 0, -12);
    Gfx_ApplyMaterial(g, gfx, 0, 0);
  }
  return 1;
}

// Order matters throughout: the screen is copied before model A is drawn, so the copy holds what
// lies behind it; the flash then goes into that copy, and only afterwards does model B sample it.
// At t = 0 only model A is drawn, and from k_RefractBound on it is left out.
GAME_BODY(Model_DrawRefracted, s32, GfxStateP gfx, s32 modelA, s32 modelB, f32 t) {
  const f32 c = k_RefractBound;
  if (0.0f < t) Gfx_CopyVramRect(g, gfx);
  if (t < c) Model_DrawMesh(g, gfx, mesh_of(g, gfx, modelA));
  if (0.0f < t) {
    model_passes_disable(g, kGeStateFog);
    model_passes_disable(g, kGeStateLighting);
    model_passes_disable(g, kGeStateDither);
    Gfx_SetDepthRange(g, model_passes_list(), 4, -12);
    if (t < c) distortion(g, gfx, modelB, t, 0, 0, 0x013f2f2f);
    // Must come before Model_DrawMeshRefract, which reads the screen copy; that is how the flash
    // shows through the refraction.
    const f32 r = Model_DrawFlashOverlay(g, gfx, t);
    if (t < c) {
      Gfx_ApplyMaterial(g, gfx, 3, 0);
      // Depth function 2 is "equal" on the GE, so while model A is still drawn the refraction
      // lands only on pixels whose depth it matches.
      ge_model<GeOp::DepthFunc>(g, model_passes_list(), 2);
    } else {
      Gfx_ApplyMaterial(g, gfx, 2, 0);
    }
    model_passes_disable(g, kGeStateAlphaTest);
    model_passes_set_material(g, 0xff7f7c7c);
    ge_model<GeOp::EmitTexFunc>(g, model_passes_list(), 0, 0, 1);
    Gfx_SetTexFilter(g, gfx, 0);
    // The strength passed is the constant bound, not t, so the size of the refraction shift does
    // not change as the effect advances.
    Model_DrawMeshRefract(g, gfx, mesh_of(g, gfx, modelB), c);
    model_passes_enable(g, kGeStateAlphaTest);
    model_passes_set_material(g, gfx->mainLight.colourB);
    ge_model<GeOp::EmitTexFunc>(g, model_passes_list(), 0, 1, 1);
    Gfx_SetTexFilter(g, gfx, 1);
    // r is above 0 only while the flash is dying away, so this second distortion pass appears with
    // the flash and weakens with it.
    if (0.0f < r) distortion(g, gfx, modelB, r, 3, 7, 0x010f0f0f);
    model_passes_enable(g, kGeStateFog);
    model_passes_enable(g, kGeStateDither);
    Gfx_SetDepthRange(g, model_passes_list(), 0, -12);
    Gfx_ApplyMaterial(g, gfx, 0, 0);
  }
  return 1;
}

// Rotates, scales and moves the texture frame, places it on the model's root and inverts the
// result, so positions map back into that frame. g_ModelRootMatrix must be current, and
// Model_BuildBoneMatrices writes it only when cameraRelative is set.
GAME_BODY(Model_SetRefractTexMatrix, void, GfxStateP, f32 t) {
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>(2);
  Mtx_FromEuler(g, m, k_RefractTexYaw, k_RefractTexPitch, 0.0f);
  const f32 s0 = k_RefractTexScaleXY, s1 = k_RefractTexScaleZ;
  Mtx_MakeScale(g, m + 1, s0, s0, s1);
  Mtx_Mul(g, m, m, m + 1);
  const f32 lo = k_RefractTexJitterLo;
  // Drawn anew on every call, so two distortion passes in one frame get different offsets.
  m->m[3][0] = Rand_FloatRange(g, lo, k_RefractTexJitterHi);  // the shimmer
  m->m[3][1] = lo;
  m->m[3][2] = k_RefractTexDepthBase - t * k_RefractTexDepthFactor;
  Mtx_Mul(g, m, m, g_ModelRootMatrix.ptr());
  Mtx_InvertRigid(g, m, 0, m);
  // Matrix 3 is the texture matrix, which takes effect through the mapping mode 1 that distortion
  // selects.
  ge_model<GeOp::SetMatrix>(g, model_passes_list(), 3, m);
}

// Draws like the other walks, but for unindexed chunks it first rewrites the texture coordinates
// in the mesh data itself. The stored coordinates are therefore overwritten on each draw and are
// not the mesh's own afterwards.
GAME_BODY(Model_DrawMeshRefract, void, GfxStateP gfx, u32 chunk, f32 strength) {
  model_passes_put(g, ge_base_word(chunk + MeshChunkP(chunk)->vertexData));
  u32 vertexType = 0xFFFFFFFF;
  u8 bones[kMeshBoneSlots] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  s32 weights = 0;
  Gfx_BindTexture(g, gfx, kTexScreenCopy, 0);
  for (; !mesh_is_end(chunk); chunk = mesh_next_chunk(chunk)) {
    const MeshChunkP c(chunk);
    // The callback fills the refraction matrices of changed slots, which has to happen before the
    // coordinates of this chunk are computed.
    mesh_walk_emit_bones(g, bones, c, refract_bone);
    if (vertexType != c->vertexType) {
      vertexType = c->vertexType;
      model_passes_put(g, 0x12000000 | (vertexType & 0x00FFFFFF));
      // Bits 14-16 hold the number of bone weights minus one: 0xC000 gives 3, meaning four
      // weights.
      weights = static_cast<s32>((vertexType >> 14) & 7);
    }
    const u32 groups = chunk + kMeshGroupStream;
    u32 v = chunk + c->vertexData;
    // Indexed chunks are drawn with the coordinates they already have; the rewriting below covers
    // only vertices stored in drawing order.
    if (vertexType & kVtypeIndexMask) {
      Model_EmitMeshPrims(g, gfx, chunk, groups, v);
      continue;
    }
    u32 s = groups;
    for (u32 n = c->groups; n > 0; --n) {
      const u32 k = load<u16>(s);
      const u32 m = load<u16>(s + 2);
      s += 4;
      model_passes_put(g, 0x01000000 | ge_lo24(v));
      // Handles all k * m vertices of the group in one run, before its draw command is put on the
      // list.
      Model_ComputeRefractUV(g, gfx, v, static_cast<s32>(k * m), weights, strength);
      if (k == 3)
        model_passes_put(g, 0x04030000 | (3 * m));
      else
        Model_EmitStrips(g, v, static_cast<s32>(k), static_cast<s32>(m));
      v += c->stride * k * m;
    }
  }
}

// The vertices' texture coordinates rewritten to sample the screen copy where the vertex lands,
// shifted along its turned normal. The walk's strength scaled by k_RefractStrengthFactor is the
// shift; it is taken from the last argument here.
GAME_BODY(Model_ComputeRefractUV, void, GfxStateP, u32 v, s32 count, s32 w, f32 strength) {
  const f32 shift = strength * k_RefractStrengthFactor;
  const f32 divisor = k_RefractNormalDivisor;
  // A vertex is its weights padded to 4 or 8 bytes, 8 of coordinates, 4 for the normal and 12 of
  // position: w = 3 gives 28 and w = 5 gives 32. This must equal the chunk's own stride, by which
  // the caller steps between groups.
  u32 stride = 24, uv = 0;
  if (w >= 4)
    stride = 32, uv = 8;
  else if (w >= 0)
    stride = 28, uv = 4;
  s32 previous = -1;
  Mtx m0{}, m1{};
  for (s32 i = 0; i < count; ++i, v += stride) {
    const u32 p = v + uv;
    const f32 n[4] = {static_cast<f32>(load<u8>(p + 8)) / divisor, static_cast<f32>(load<u8>(p + 9)) / divisor,
                      static_cast<f32>(load<u8>(p + 10)) / divisor, 0.0f};
    // The bone of the first of the vertex's own weights that reaches 127; slot 0 without one.
    s32 slot = 0;
    // Weights {0, 64, 127} choose slot 2. An even blend such as {64, 64} reaches 127 nowhere and
    // falls back to slot 0, so a vertex follows one bone here, never a mix.
    for (s32 j = 0; j <= w && w > 0; ++j)
      if (load<u8>(v + static_cast<u32>(j)) >= 127) {
        slot = j;
        break;
      }
    // Neighbouring vertices often share a bone, so the matrices are copied only on a change; -1
    // forces the first copy.
    if (slot != previous) {
      previous = slot;
      m0 = *g_RefractBoneMatrices[slot];
      m1 = *MtxP(*g_RefractBonePtrs[slot]);
    }
    // The fourth component of 1 brings in the matrix translation, while the normal's 0 keeps it
    // out.
    const f32 x[4] = {load<f32>(p + 12), load<f32>(p + 16), load<f32>(p + 20), 1.0f};
    f32 q[4], e[4];
    for (int c = 0; c < 4; ++c) {
      const f32 col0[4] = {m0.m[0][c], m0.m[1][c], m0.m[2][c], m0.m[3][c]};
      const f32 col1[4] = {m1.m[0][c], m1.m[1][c], m1.m[2][c], m1.m[3][c]};
      q[c] = vfpu_dot(x, col0, 4);
      e[c] = vfpu_dot(n, col1, 4);
    }
    // Dividing by q[3] gives -1 to 1, then 0 to 1, then the part of the texture the screen covers.
    // A vertex at the centre gets 0.46875 and 0.265625, pixel 240, 136. The y value is negated
    // because texture rows run downwards.
    f32 tu = ((q[0] / q[3]) * kRefractCentre + kRefractCentre) * kRefractUMax;
    f32 tv = ((-q[1] / q[3]) * kRefractCentre + kRefractCentre) * kRefractVMax;
    tu += e[0] * shift;
    tv += e[1] * shift;
    // Clamped after the shift, so no vertex coordinate leaves the part of the copy that holds
    // screen pixels.
    store<f32>(p, vfpu_min(vfpu_max(tu, 0.0f), kRefractUMax));
    store<f32>(p + 4, vfpu_min(vfpu_max(tv, 0.0f), kRefractVMax));
  }
}

// Splits t into phases of equal length: 0-3 hold full amplitude, 4 ramps it linearly, 5 lets a
// timed level die away, and later ones draw nothing. The answer is the level as a fraction of its
// start, and it is 0 outside phase 5.
GAME_BODY(Model_DrawFlashOverlay, f32, GfxStateP gfx, f32 t) {
  const f32 amplitude = k_FlashAmplitude;
  const f32 length = k_FlashPhaseLength;
  const f32 start = k_FlashLevelStart;
  f32 result = 0.0f, a = 0.0f;
  const s32 phase = alx_trunc_w_s(t / length);
  if (phase >= 0 && phase <= 3) {
    a = amplitude;
    *g_FlashRestart = 1;
  } else if (phase == 4) {
    a = (k_FlashPhase4Ramp - (t - k_FlashPhase4Start) / length) * amplitude;
    *g_FlashRestart = 1;
  } else if (phase == 5) {
    f32 level, rate;
    // Phases 0-4 keep setting the flag, so the first call in phase 5 starts from the full level
    // and later calls continue from the stored one.
    if (*g_FlashRestart) {
      *g_FlashRestart = 0;
      level = start;
      rate = k_FlashRateStart;
      *g_FlashRate = rate;
    } else {
      level = *g_FlashLevel;
      rate = *g_FlashRate;
    }
    *g_FlashLevel = level - rate * *g_ft_delta_60HzTicks;
    if (Scene_IsActive(g)) {
      // In event scenes the flash flickers on: re-armed at random each time it dies out.
      if (*g_FlashLevel <= 0.0f) {
        *g_FlashLevel = Rand_FloatRange(g, k_FlashBlue, k_FlashRandomLevelHi);
        *g_FlashRate = Rand_FloatRange(g, k_FlashRandomRateLo, amplitude) / k_FlashRandomRateDivisor;
      }
    } else {
      // Clearing the request makes it start one flash only.
      if (gfx->flashRequest != 0) {
        gfx->flashRequest = 0;
        *g_FlashLevel = start;
        *g_FlashRate = k_FlashRequestRate;
      }
      // The negated test also turns a NaN into 0. At 0 the sine below is 0, so nothing is drawn.
      if (!(*g_FlashLevel > 0.0f)) *g_FlashLevel = 0.0f;
    }
    // A level just set to its start is not below it, so the call that takes a request answers 0
    // and the flash shows from the next one. At a quarter of the start, result is 0.25 and the
    // sine shapes the amplitude.
    if (*g_FlashLevel < start) {
      result = *g_FlashLevel / start;
      a = ::sinf(result * k_FlashSineFactor) * amplitude;
    }
  }
  if (0.0f < a) {
    GuestFrame f(g);
    const f32 jitter = k_FlashJitter;
    const f32 j1 = Rand_FloatRange(g, 0.0f, jitter);
    const f32 j2 = Rand_FloatRange(g, 0.0f, jitter);
    const Vec4P v = f.alloc<Vec4>(4);  // rect, colour, jitter, texture rectangle
    v[0] = Vec4{0.0f, 0.0f, k_FlashWidth, k_FlashHeight};
    v[1] = Vec4{k_FlashRed, k_FlashGreen, k_FlashBlue, a};
    v[2] = Vec4{j1, j2, j1, j2};
    // Adding the same j1 and j2 to both corners moves the texture rectangle without changing its
    // size: corners 0, 0 and W, H become j1, j2 and W + j1, H + j2.
    Vec4_Sum(g, v + 3, v, v + 2);
    ge_model<GeOp::DrawBuffer>(g, model_passes_list(), 1, kScreenCopyVram, 512);
    Gfx_SetTexWrap(g, gfx, 0);
    Gfx_ApplyMaterial(g, gfx, 2, 6);
    Gfx_BindTexture(g, gfx, kTexFlash, 0);
    Sprite_DrawRect(g, gfx, Ptr<const f32>(v.addr()), v + 1, Ptr<const f32>((v + 3).addr()));
    // Drawing goes back to the frame that g_gfxBufferIndex selects; without this, everything after
    // the flash would land in the screen copy.
    ge_model<GeOp::DrawBuffer>(g, model_passes_list(), 1, *g_gfxBufferIndex != 0 ? kSecondFrameVram : 0, 512);
    Gfx_SetTexWrap(g, gfx, 1);
  }
  return result;
}
