// The bolt effect, its ribbon builder and the effects' random generator.
#include "game/effects/bolt.h"

#include <algorithm>
#include <cmath>

#include "game/effects/effects.h"
#include "game/engine/math/random.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/sort/object_sort.h"
#include "game/player/camera.h"
#include "game/world/world_helpers.h"
#include "runtime/core/alx.h"

namespace {

// Draws short-lived bolts between two points carried by two objects, and supplies a small seeded
// random generator. Creation builds the textures and ribbon shapes once for all bolts, then gives
// the new bolt a seed, variant, starting age and two object handles. Each update brings both ends
// into world space, fixes direction and length on its first pass, and steps age and random state.
// Drawing leaves the bolt's state alone and stretches a shared ribbon shape with a matrix.
constexpr u8 kBoltMsgDraw12 = MSG_DRAW10 + 2;
constexpr u32 kBoltWordVertexType = 0x12000181;
constexpr u32 kWordTriangleStrip = 0x04040000;
constexpr u32 kRandomMultiplier = 37, kRandomIncrement = 11, kRandomMask = 0x7fffffff;

Ptr<BoltWork> bolt_work(ObjectP o) { return Ptr<BoltWork>(o.addr() + offsetof(GameObject, work)); }

// A variant's ribbon vertex count from the image, kept to the blocks: even and at most 18.
s32 ribbon_count(s32 variant) {
  // Fx_BuildBoltRibbons gets this count less 2 and fills indices 0 to count - 1, so 18 just fits a
  // block. A table value of 25 gives 18, and 7 gives 6.
  return static_cast<s32>(std::min<u32>(*k_BoltRibbonCounts[variant], kBoltBlockVertices) & ~1u);
}
BoltVertexP block(s32 variant, s32 ribbon) { return g_FxBoltRibbons[kBoltBlockVertices * (2 * variant + ribbon)]; }

void bolt_put(Game g, u32 word) { GeList_PutWord(g, ge_current_list(), word); }

// Moves p into the frame of the object behind handle (its rotation and position); a missing
// object leaves p as it is.
void bolt_attach(Game g, u32 handle, Vec4P p) {
  const ObjectP t = Obj_FromHandle(g, g_ObjectTable.ptr(), handle);
  if (!t) return;
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  Mtx_FromPosRot(g, m, t.at(&GameObject::rot2), t.at(&GameObject::pos));
  Mtx_TransformPoint(g, p, p, m);
}

void bolt_create(Game g, ObjectP o) {
  // The ribbon shapes are random but built once, so bolts of one variant share them; roll, age and
  // seed set them apart.
  if (*g_FxBoltReady == 0) {
    *g_FxBoltReady = 1;
    *g_FxBoltRibbonTexId = static_cast<s16>(Model_GetResByName(g, o, k_BoltRibbonTexName));
    *g_FxBoltGlowTexId = static_cast<s16>(Model_GetResByName(g, o, k_BoltGlowTexName));
    for (s32 variant = 0; variant < 2; ++variant)
      Fx_BuildBoltRibbons(g, block(variant, 0), block(variant, 1), ribbon_count(variant) - 2);
  }
  const Ptr<BoltWork> w = bolt_work(o);
  w->random = static_cast<u32>(Rand_Next(g));
  w->variant = static_cast<u8>(Rand_Range(g, 0, 2));
  w->age = Rand_FloatRange(g, 0.0f, k_BoltAgeMax);
  w->owner = Obj_ToHandle(g, g_ObjectTable.ptr(), Obj_GetOwner(g, o));
  w->second = Obj_ToHandle(g, g_ObjectTable.ptr(), ObjectP(o->user_word));
}

void bolt_update(Game g, ObjectP o) {
  const Ptr<BoltWork> w = bolt_work(o);
  // pos and rot serve as the two end offsets in their objects' frames, not as a place and a
  // rotation. They are copied afresh each update because bolt_attach transforms the copies in
  // place.
  w->a = o->pos;
  w->b = o->rot;
  bolt_attach(g, w->owner, w.at(&BoltWork::b));
  bolt_attach(g, w->second, w.at(&BoltWork::a));
  // Runs once: later the bolt follows end A but keeps this direction and length, even if its
  // objects move apart.
  if (w->fixed == 0) {
    Vec4 d{w->b.x - w->a.x, w->b.y - w->a.y, w->b.z - w->a.z, w->b.w - w->a.w};
    const f32 length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w);
    w->length = length;
    w->width = k_BoltSize;
    w->height = k_BoltSize;
    // Two equal points give the zero direction.
    if (length > 0.0f)
      d = Vec4{d.x / length, d.y / length, d.z / length, d.w / length};
    else
      d = Vec4{};
    // Pitch and yaw in radians that turn the +z axis, along which the ribbons run, onto d: d = (1,
    // 0, 0) gives pitch 0 and yaw π/2. The zero direction gives 0 for both.
    o->rot2.x = ::asinf(-d.y);
    o->rot2.y = ::atan2f(d.x, d.z);
    o->rot2.z = Rand_FloatRange(g, k_BoltRollLow, k_BoltRollHigh);
    w->fixed = 1;
  }
  w->counter = static_cast<u8>(w->counter + 1);
  Fx_RandomStepInt(g, w.at(&BoltWork::random));
  const f32 unit = k_BoltUnit;
  const f32 dt = *g_ft_delta_60HzTicks;
  const f32 fade = w->fade_in + dt * k_BoltFadeIn;
  w->fade_in = fade < unit ? fade : unit;
  w->age = w->age + dt * k_BoltAgeing;
  if (unit < w->age) Obj_SetState(g, o, OBJ_DYING);
}

void bolt_draw(Game g, ObjectP o) {
  const Ptr<BoltWork> w = bolt_work(o);
  const GfxStateP gfx = g_Gfx.ptr();
  const f32 unit = k_BoltUnit;
  const Vec4 cam = (*g_ActiveCamera)->pos;
  GuestFrame f(g);
  const Vec4P p = f.alloc<Vec4>();
  *p = Vec4{w->a.x - cam.x, w->a.y - cam.y, w->a.z - cam.z, w->a.w - cam.w};
  Gfx_BeginObjectBounded(g, gfx, p);

  // Scales the colour channels only; the alpha channel stays at the unit value.
  f32 alpha = (unit - w->age) * w->fade_in;
  if (w->counter & 1) alpha = alpha * k_BoltFadeIn;
  const Vec4 colour{std::min(k_BoltRed * alpha, unit), std::min(k_BoltGreen * alpha, unit),
                    std::min(k_BoltBlue * alpha, unit), unit};
  const MtxP m = f.alloc<Mtx>();
  const MtxP r = f.alloc<Mtx>();
  // Height is multiplied by age, so the ribbon spreads in y as the bolt gets older. The scale has
  // to come first in the product, or it would stretch the rotated and moved result.
  Mtx_MakeScale(g, m, w->width, w->height * w->age, w->length);
  Mtx_FromPosRot(g, r, o.at(&GameObject::rot2), p);
  Mtx_Mul(g, m, m, r);

  Gfx_CallPresetList(g, gfx, 0);
  Gfx_SetCulling(g, gfx, 0);
  Gfx_ApplyMaterial(g, gfx, 3, 6);
  Gfx_BindTexture(g, gfx, *g_FxBoltRibbonTexId, 0);
  GeList_SetMatrix(g, ge_current_list(), 2, m);
  const Vec4P c = f.alloc<Vec4>();
  *c = colour;
  GeList_SetColor(g, ge_current_list(), Color_PackRgba(g, c));
  bolt_put(g, kBoltWordVertexType);
  const s32 variant = w->variant & 1;
  for (s32 ribbon = 0; ribbon < 2; ++ribbon) {
    const u32 at = block(variant, ribbon).addr();
    // The address goes out in two words, high bits first, since the vertex address word holds just
    // 24 bits. The draw word carries the count in its low bits: 18 vertices give 0x04040012.
    bolt_put(g, 0x10000000 | ge_hi4(at));
    bolt_put(g, 0x01000000 | ge_lo24(at));
    bolt_put(g, kWordTriangleStrip | static_cast<u32>(ribbon_count(variant)));
  }
  Gfx_SetCulling(g, gfx, 1);

  *c = Vec4{std::min(colour.x + colour.x, unit), std::min(colour.y + colour.y, unit),
            std::min(colour.z + colour.z, unit), unit};
  const Ptr<f32> rect = f.alloc<f32>(4);
  const f32 size = w->width * k_BoltGlowSize;
  rect[0] = k_BoltGlowRect0 * size;
  rect[1] = k_BoltGlowRect1 * size;
  rect[2] = unit * size;
  rect[3] = k_BoltGlowRect3 * size;
  bolt_put(g, 0x10000000 | ge_hi4(g_GeIdentityWorldList.addr));
  bolt_put(g, 0x0A000000 | ge_lo24(g_GeIdentityWorldList.addr));
  Gfx_BindTexture(g, gfx, *g_FxBoltGlowTexId, 0);
  // The rotations come from a copy of the state: they change only when an update steps it.
  const Ptr<u32> state = f.alloc<u32>();
  *state = w->random;
  const auto spin = [&] { return (Fx_RandomStep(g, state) * k_BoltSpinFactor - k_BoltSpinOffset) * k_BoltSpinScale; };
  const f32 spin_a = spin();
  Sprite_DrawTransformed(g, gfx, p, rect, c, 0.0f, spin_a, Ptr<const f32>{}, MtxCP{});
  *p = Vec4{p->x + m->m[2][0], p->y + m->m[2][1], p->z + m->m[2][2], p->w};
  // p now sits at the other end: the third row of m is the ribbon's z axis scaled by length.
  const f32 spin_b = spin();
  Sprite_DrawTransformed(g, gfx, p, rect, c, 0.0f, spin_b, Ptr<const f32>{}, MtxCP{});
  Gfx_EndObject(g, gfx);
}

}  // namespace

GAME_BODY(Fx_BoltHandler, void, ObjectP o, u8 msg, u32) {
  switch (msg) {
    case MSG_CREATE: return bolt_create(g, o);
    case MSG_UPDATE: return bolt_update(g, o);
    case kBoltMsgDraw12: return bolt_draw(g, o);
    default: return;
  }
}

// Both ribbons follow the same jittered line and spread at right angles to each other. n must be
// even and at least 2: it divides the length, and an odd n would never meet the i == n test that
// pins the far end. n = 16 gives nine pairs, 18 vertices.
GAME_BODY(Fx_BuildBoltRibbons, void, BoltVertexP ribbon0, BoltVertexP ribbon1, s32 n) {
  const f32 step = k_BoltFarEdge / static_cast<f32>(n);
  for (s32 i = 0; i <= n; i += 2) {
    f32 a = Rand_FloatRange(g, 0.0f, k_BoltJitterX);
    f32 b = Rand_FloatRange(g, k_BoltNearEdge, k_BoltFarEdge);
    // The ends stay on the axis.
    if (i == 0 || i == n) a = b = 0.0f;
    const f32 z = static_cast<f32>(i) * step;
    const u8 v = static_cast<u8>(alx_trunc_w_s(z * k_BoltVScale));
    const f32 near = k_BoltNearEdge, far = k_BoltFarEdge;
    ribbon0[i] = BoltVertex{0, v, {}, a + near, b, z};
    ribbon0[i + 1] = BoltVertex{127, v, {}, a + far, b, z};
    ribbon1[i] = BoltVertex{0, v, {}, a, b + near, z};
    ribbon1[i + 1] = BoltVertex{127, v, {}, a, b + far, z};
  }
}

// A state of 100 returns 25 and becomes 3711. The shift drops the two lowest bits, which repeat
// soonest (the lowest just alternates), and keeps the result non-negative as an s32.
GAME_BODY(Fx_RandomStepInt, s32, Ptr<u32> state) {
  const u32 old = *state;
  *state = (old * kRandomMultiplier + kRandomIncrement) & kRandomMask;
  return static_cast<s32>(old >> 2);
}

// Advances the same sequence as Fx_RandomStepInt but keeps 16 bits of it, 0 to 65535, before the
// division and offset.
GAME_BODY(Fx_RandomStep, f32, Ptr<u32> state) {
  const u32 old = *state;
  *state = (old * kRandomMultiplier + kRandomIncrement) & kRandomMask;
  return static_cast<f32>((old >> 2) & 0xffff) / k_FxRandomDivisor + k_FxRandomOffset;
}
