// Effect objects: the router's set-up, update and draw of model-kind-2 objects, and the
// operations effect classes use on them.
#include <algorithm>

#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/gfx/draw/effect_layers.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/layer/jump_table.h"
#include "game/libc/libc.h"
#include "game/player/camera.h"

namespace {

constexpr s32 kViewCulled = 2;  // View_FadeByDistance: outside the view

// The entry's layer table, and the layers the object keeps clocks for.
Ptr<EffectLayerTable> layer_table(EffectEntryP e) {
  return Ptr<EffectLayerTable>(e.addr() + 16 + kEffectTextureNameBytes * static_cast<u32>(e->texture_count));
}
EffectLayerP layer_at(Ptr<EffectLayerTable> t, u32 i) { return EffectLayerP(t.addr() + 16 + 128 * i); }
// An entry with more than twelve layers would have its later clocks overwrite the life fields
// and then the next object: only the first twelve layers run.
u32 clocked_layers(Ptr<EffectLayerTable> t) { return std::min<u32>(t->layer_count, kEffectClocks); }

u32 store_param(ObjectP o, u32 offset, f32 value) {
  o.store<f32>(offset, value);
  return o.addr() + offsetof(GameObject, work);
}

}  // namespace

void effect_setup(Game g, ObjectP o) {
  const EffectObjectWorkP w = effect_work(o);
  GuestFrame f(g);
  const EffectLibReaderP reader = f.alloc<EffectLibReader>();
  Res_EffectLibInit(g, reader, 0);
  Res_EffectLibAttach(g, reader, Model_GetResById(g, o, kEffectLibraryId));
  const s32 n = static_cast<s32>(o->subtype) - kEffectSubtypeBase;
  const EffectEntryP e = Res_EffectLibGetEntry(g, reader, n);
  w->entry = e.addr();
  if (!e || effect_entry_layers(g, e) < 0) {
    // No such entry, or one whose layer table lies outside the library: the object is refused,
    // and its creation frees it at once.
    Obj_SetState(g, o, OBJ_DYING);
    Res_EffectLibRelease(g, reader);
    return;
  }
  Res_PrepareEffect(g, e);
  f32 fadeStart = k_EffectFadeStartB;
  const u32 row = static_cast<u32>(n - kRouterEffectTableFirst);
  if (row < kRouterEffectTableCount && jump_case(g, g_RouterEffectTable, row, {kRouterFadeNear, kRouterFadeFar}) == 0)
    fadeStart = k_EffectFadeStartA;
  w->fadeStart = fadeStart;
  w->preset = static_cast<u8>(Rand_Next(g) & 15);
  Model_SetParamA(g, o, k_EffectUnit);
  Model_SetParamB(g, o, k_EffectUnit);
  Model_SetParamC(g, o, k_EffectUnit);
  const f32 phase = Rand_Float(g) + k_EffectUnit;
  const Ptr<EffectLayerTable> t = layer_table(e);
  for (u32 i = 0, count = clocked_layers(t); i < count; ++i)
    if (layer_at(t, i)->end_time == k_EffectRandomPhaseEnd) w->clocks[i] = phase;
  Res_EffectLibRelease(g, reader);
}

void effect_update(Game g, ObjectP o) {
  const EffectObjectWorkP w = effect_work(o);
  const Ptr<EffectLayerTable> t = layer_table(EffectEntryP(w->entry));
  const u32 count = clocked_layers(t);
  f32 life = w->life - *g_ft_delta_60HzTicks * w->lifeRate;
  if (!(life > 0.0f)) life = 0.0f;
  w->life = life;
  const f32 unit = k_EffectUnit;
  u32 finished = 0;
  for (u32 i = 0; i < count; ++i) {
    const EffectLayerP layer = layer_at(t, i);
    // A fixed step per update, whatever the frame's length.
    f32 clock = w->clocks[i] + w->paramA * layer->clock_rate * 2.0f;
    const f32 v = Res_EffectLayerCurve(g, layer->flags, clock);
    if (layer->end_time + unit <= v) ++finished;
    if (k_EffectWrapEndMin <= layer->end_time && k_EffectWrapClock < clock) clock -= unit;
    w->clocks[i] = clock;
  }
  if (finished == count && w->life == 0.0f) Obj_SetState(g, o, OBJ_DYING);
}

void effect_draw(Game g, ObjectP o) {
  const EffectObjectWorkP w = effect_work(o);
  const EffectEntryP e(w->entry);
  const GfxStateP gfx = g_Gfx.ptr();
  GuestFrame f(g);
  const Vec4P rel = f.alloc<Vec4>();
  const ObjectP camera = Camera_GetActive(g);
  Vec4_Subtract(g, rel, o.at(&GameObject::pos), camera.at(&GameObject::pos));
  const f32 size = e->bounding_size * w->paramB;
  if (View_FadeByDistance(g, g_ViewState.ptr(), rel, size) == kViewCulled) return;
  const f32 fade = Model_DistanceFade(g, rel, Vec4P{}, w->fadeStart, k_EffectFadeRange);
  if (!(fade > 0.0f)) return;

  s8 material = -1;
  u16 texture = 0xFFFF;
  const MtxP m = f.alloc<Mtx>();
  Mtx_FromPosRot(g, m, o.at(&GameObject::rot2), rel);
  const Ptr<EffectLayerTable> t = layer_table(e);
  const f32 depth = Gfx_BeginObjectBounded(g, gfx, rel);
  u8 preset = w->preset;
  Draw_ModelBegin(g, gfx);
  for (u32 i = 0, count = clocked_layers(t); i < count; ++i) {
    const EffectLayerP layer = layer_at(t, i);
    // Materials 128-255 never match the signed memory, so they are applied for every layer.
    if (static_cast<s32>(material) != static_cast<s32>(layer->material)) {
      material = static_cast<s8>(layer->material);
      Gfx_ApplyMaterial(g, gfx, material, 7);
    }
    if (texture != static_cast<u16>(layer->texture)) {
      texture = static_cast<u16>(layer->texture);
      Gfx_BindTexture(g, gfx, layer->texture, 0);
    }
    Gfx_CallPresetList(g, gfx, static_cast<s8>(preset));
    preset = static_cast<u8>((preset + 1) & 15);
    const f32 time = Res_EffectLayerCurve(g, layer->flags, w->clocks[i]);
    Draw_ModelPart(g, gfx, m, layer.addr(), time, w->paramB, w->paramC * fade, depth);
  }
  Draw_ModelEnd(g, gfx);
  Gfx_EndObject(g, gfx);
}

GAME_BODY(Model_SetParamA, u32, ObjectP o, f32 value) { return store_param(o, 228, value); }
GAME_BODY(Model_SetParamB, u32, ObjectP o, f32 value) { return store_param(o, 232, value); }
GAME_BODY(Model_SetParamC, u32, ObjectP o, f32 value) { return store_param(o, 236, value); }

GAME_BODY(Obj_EffectSetLife, void, ObjectP o, Ptr<const u8> vector, f32 x, f32 duration) {
  if (!(x > 0.0f && duration > 0.0f)) return;
  const EffectObjectWorkP w = effect_work(o);
  w->lifeValue = x;
  const f32 start = k_EffectLifeStart;
  w->life = start;
  w->lifeRate = start / duration;
  for (u32 i = 0; i < 12; ++i) w->lifeVector[i] = vector[i];
}

// An ease-out toward the knee, straight on beyond it. Kind 0 is the identity; the game loads
// the curve's constants for kind 1 only, and kinds 2-15 here use kind 1's.
GAME_BODY(Res_EffectLayerCurve, f32, u32 flags, f32 t) {
  if ((flags & kEffectLayerCurveMask) == 0) return t;
  const f32 exponent = k_EffectCurveExponent;
  const f32 knee = k_EffectCurveKnee;
  const f32 slope = k_EffectCurveSlope;
  const f32 unit = k_EffectCurveUnit;
  const f32 h = t < knee ? t : knee;
  const f32 y = unit - libc::powf(g, unit - h, exponent);
  return t < knee ? y : y + (t - knee) * slope;
}

GAME_BODY(Model_DistanceFade, f32, Ptr<Vec4> p, Ptr<Vec4> q, f32 near, f32 range) {
  const f32 full = k_EffectFullFade;
  if (Scene_IsActive(g)) return full;
  const f32 d = q ? Vec3_Distance(g, p, q) : Vec4_Length(g, p);
  if (d < near) return full;
  const f32 x = (d - near) / range;
  return full - x < full ? full - x : full;
}
