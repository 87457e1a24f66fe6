// The rising puff trail and the trailing puff column.
#include "game/effects/puff_effects.h"

#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/player/camera.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/engine/math/vec_value.h"

namespace {

constexpr u8 kPuffEffectsMsgDraw = MSG_DRAW10 + 2;  // the second 3-D render pass
// The countdown fires on the update that finds it at 0 or below, so a reload of 10 puts 11 updates
// between two emission attempts, and a reload of 20 puts 21.
constexpr s8 kEmitPeriodScene = 20;                 // countdown reload during an event scene
constexpr s8 kEmitPeriod = 10;                      // and otherwise
constexpr s32 kPuffDepthMode = 7;
constexpr s32 kPuffMaterial0 = 2;
constexpr s32 kPuffMaterial1 = 3;
constexpr u32 kPuffEffectsGeWordBase = 0x10080000;  // BASE for the identity world sub-list's CALL

// The column's set-up blocks, as its switch table names them.
constexpr u32 kSetupA = 0x08950448, kSetupB = 0x08950498, kSetupC = 0x089504e8, kSetupD = 0x08950538;
constexpr s32 kRidingClass = 2;
constexpr u16 kRidingEffect = 84;
constexpr u32 kRidingSound = 0x3100003D;  // bank 119, entry 61: a one-shot
constexpr s32 kColumnMaterial = 2;
constexpr s32 kColumnDepthMode = 7;

Vec4 puff_effects_camera_pos() { return (*g_ActiveCamera)->pos; }

// The CALL of the identity world sub-list, through the copy of the module that draws.
template <size_t Module>
void call_identity_world(Game g) {
  const GeListP list = ge_current_list();
  // CALL carries only the low 24 bits of its target, so the BASE word has to enter the list first
  // to supply the upper ones.
  ge_copy<GeOp::PutWord, Module>(g, list, kPuffEffectsGeWordBase);
  ge_copy<GeOp::PutWord, Module>(g, list, 0x0A000000 | ge_lo24(g_GeIdentityWorldList.addr));
}

// ---- the rising puff trail ------------------------------------------------------------------

Ptr<FxPuffTrailWork> puff_effects_trail_work(ObjectP o) {
  return Ptr<FxPuffTrailWork>(o.addr() + offsetof(GameObject, work));
}
// The mask turns a running index into a ring entry: 18 & 15 gives entry 2. This works only while
// the ring size is a power of two. The result is usable only when the trail has a store, since
// ring is 0 without one.
Ptr<FxPuff> puff(Ptr<FxPuffTrailWork> w, s32 i) {
  return Ptr<FxPuff>(w->ring + sizeof(FxPuff) * static_cast<u32>(i & (kFxPuffRingEntries - 1)));
}

void puff_effects_trail_create(Game g, ObjectP o, Ptr<FxPuffTrailWork> w) {
  const Ptr<const char> names[2] = {k_FxPuffTexName0, k_FxPuffTexName1};
  // The ids are shared between trails, and 0 marks one not looked up yet, so later trails skip the
  // search by name.
  for (s32 k = 0; k < 2; ++k)
    if (*g_FxPuffTexIds[k] == 0) *g_FxPuffTexIds[k] = static_cast<s16>(Model_GetResByName(g, o, names[k]));
  // The passive object is plain storage that belongs to this trail; the handler gives it back on
  // MSG_DESTROY.
  w->store = Obj_CreatePassive(g, o).addr();
  // Without a store (the pool is full) the trail emits and draws nothing.
  w->ring = w->store ? w->store + kFxPuffRingOffset : 0;
  const ObjectP owner = Obj_GetOwner(g, o);
  // The owner is kept as a handle and looked up again on each update; a null result is how the
  // trail learns that its owner has gone.
  w->owner = Obj_ToHandle(g, g_ObjectTable.ptr(), owner);
  // Starting from the owner's present position keeps an owner that has not moved yet from emitting
  // a first puff.
  if (owner) w->last = owner->pos;
  // The user word is the address of a byte holding the variant, not the variant itself; 0 means
  // there is no byte to read.
  if (o->user_word != 0) {
    const u8 v = load<u8>(o->user_word);
    // Only variants 0 and 1 have a texture and a look; others are taken as 0.
    w->variant = v > 1 ? 0 : v;
  }
  // The size is fixed at creation. A scene that starts or ends later changes the emission period
  // at the next reload, but not the size.
  w->half_size = Scene_IsActive(g) ? k_FxPuffSceneSize : k_FxPuffNormalSize;
}

void trail_emit(Game g, Ptr<FxPuffTrailWork> w, ObjectP t) {
  const s8 c = w->countdown;
  w->countdown = static_cast<s8>(c - 1);
  if (c >= 1) return;
  // The reload comes before the movement test, so an owner standing still is tested again only
  // after a full period.
  w->countdown = Scene_IsActive(g) ? kEmitPeriodScene : kEmitPeriod;
  // Vec4_Equal answers 1 when the two differ: the owner has moved since the last puff.
  if (Vec4_Equal(g, w.at(&FxPuffTrailWork::last), t.at(&GameObject::pos)) != 1) return;
  // This is also the point from which drawing measures the distance fade, so it stays usable after
  // the owner has gone.
  w->last = t->pos;
  if (!w->store) return;
  // A full ring gives up its oldest puff rather than overwriting a live one unnoticed.
  if (static_cast<s16>(w->newest - w->oldest) >= kFxPuffRingEntries) w->oldest = static_cast<s16>(w->oldest + 1);
  const Ptr<FxPuff> e = puff(w, w->newest);
  w->newest = static_cast<s16>(w->newest + 1);
  const Vec4 p = t->pos;
  // Only the x offset is scaled; y takes its random offset directly and z stays exactly on the
  // owner's position.
  e->x = p.x + Rand_FloatRange(g, k_FxPuffJitterXLow, k_FxPuffJitterXHigh) * k_FxPuffXScale;
  e->y = p.y + Rand_FloatRange(g, k_FxPuffJitterXHigh, k_FxPuffJitterYHigh);
  e->z = p.z;
  e->age = 0.0f;
}

void puff_effects_trail_update(Game g, ObjectP o, Ptr<FxPuffTrailWork> w) {
  const ObjectP t = Obj_FromHandle(g, g_ObjectTable.ptr(), w->owner);
  if (t) trail_emit(g, w, t);
  // Without an owner no puffs are added, but the trail stays until oldest has caught up with
  // newest, so puffs already in the air live out their time.
  if (!t && w->oldest == w->newest) {
    Obj_SetState(g, o, OBJ_DYING);
    return;
  }
  const f32 dt = *g_ft_delta_60HzTicks;
  const s16 from = w->oldest;
  // The walk starts from a saved index because the body advances oldest. A puff emitted earlier in
  // this update is included and ages at once.
  for (s32 i = from; i < w->newest; ++i) {
    const Ptr<FxPuff> e = puff(w, i);
    e->y = e->y + dt * k_FxPuffRise;
    e->age = e->age + dt * k_FxPuffAgeing;
    // Puffs are emitted in index order and age by the same amount, so expired ones sit at the old
    // end and a plain increment retires the right one. With oldest 4 and newest 7, the expiry of 4
    // and 5 leaves 6 as the oldest.
    if (k_FxPuffLife <= e->age) w->oldest = static_cast<s16>(w->oldest + 1);
  }
}

void puff_effects_trail_draw(Game g, Ptr<FxPuffTrailWork> w) {
  if (w->oldest == w->newest || !w->store) return;
  const GfxStateP gfx = g_Gfx.ptr();
  GuestFrame f(g);
  const Vec4P rel = f.alloc<Vec4>();
  const Vec4P cam = f.alloc<Vec4>();
  *cam = puff_effects_camera_pos();
  Vec4_Subtract(g, rel, w.at(&FxPuffTrailWork::last), cam);
  const f32 fade = Model_DistanceFade(g, rel, Vec4P{}, k_FxPuffFadeDistance, k_FxPuffFadeDistance);
  if (fade <= 0.0f) return;
  // The early returns all sit above this call; from here on the function has to reach
  // Gfx_EndObject.
  Gfx_BeginObjectBounded(g, gfx, rel);
  call_identity_world<kGePuffTrail>(g);
  const u8 variant = w->variant;
  Gfx_BindTexture(g, gfx, *g_FxPuffTexIds[variant], 0);
  Gfx_ApplyMaterial(g, gfx, variant == 0 ? kPuffMaterial0 : kPuffMaterial1, kPuffDepthMode);
  const f32 s = w->half_size;
  const Vec4P rect = f.alloc<Vec4>();
  *rect = Vec4{-s, -s, s, s};
  const Vec4P sized = f.alloc<Vec4>();
  const Vec4P colour = f.alloc<Vec4>();
  const Vec4P pos = f.alloc<Vec4>();
  const f32 fadeIn = k_FxPuffFadeIn, life = k_FxPuffLife;
  for (s32 i = w->oldest; i < w->newest; ++i) {
    const FxPuff e = *puff(w, i);
    // The running index gives neighbouring puffs different starting angles and stays with a puff
    // for life, so its turning depends on age alone. Index 6 at age 0.5 gives 2 + 0.5 = 2.5 before
    // wrapping.
    const f32 angle = Math_WrapAngle(g, static_cast<f32>(i & 3) + e.age);
    // The envelope climbs from 0 to 1 over the fade-in, then follows the life that remains and
    // reaches 0 at the age where the update retires the puff.
    const f32 envelope = (e.age < fadeIn ? e.age : life - e.age) / fadeIn;
    f32 a = fade * envelope;
    f32 scale;
    // Variant 1 fades by dimming its colour at a constant alpha, while variant 0 keeps its colour
    // and fades through alpha.
    if (variant == 1) {
      a = a * k_FxPuffBrightness;
      *colour = Vec4{a, a, a, life};
      scale = (e.age + 1.0f) * k_FxPuffXScale;
    } else {
      *colour = Vec4{k_FxPuffRedGreen, k_FxPuffRedGreen, fadeIn, a * fadeIn};
      scale = e.age * k_FxPuffGrowth0 + k_FxPuffBase0;
    }
    // The scaled copy goes into its own vector because rect serves every puff; scaling it in place
    // would compound from puff to puff.
    Vec4_Scale(g, sized, rect, scale);
    *pos = vec::sub(Vec4{e.x, e.y, e.z, 0.0f}, *cam);
    Gfx_CallPresetList(g, gfx, i);
    Sprite_DrawTransformed(g, gfx, pos, Ptr<const f32>(sized.addr()), colour, 0.0f, angle, Ptr<const f32>{}, MtxCP{});
  }
  Gfx_EndObject(g, gfx);
}

// ---- the trailing puff column ---------------------------------------------------------------

Ptr<FxPuffColumnWork> column_work(ObjectP o) { return Ptr<FxPuffColumnWork>(o.addr() + offsetof(GameObject, work)); }
// Twenty entries are not a power of two, so the index wraps by remainder: 43 lands in entry 3.
Ptr<FxColumnPuff> column_puff(Ptr<FxPuffColumnWork> w, u32 i) {
  return Ptr<FxColumnPuff>(w->ring + sizeof(FxColumnPuff) * (i % kFxColumnRingEntries));
}
Ptr<const Vec4> column_zero() { return g_FxColumnZeroVec.ptr(); }

void column_setup(Game g, ObjectP o, Ptr<FxPuffColumnWork> w) {
  const u32 u = o->user_word;
  if (u > 4) return;
  struct Setup {
    f32 grey, alpha, spread, jitter;
    u8 period;
  };
  Setup s{};
  // Five user words share four set-ups through the table, and the result is the block's place in
  // the list, with 3 for set-up D.
  const int block = jump_case(g, g_FxColumnSetups, u, {kSetupA, kSetupB, kSetupC, kSetupD});
  switch (block) {
    case 0: s = {k_FxColumnGrey, k_FxColumnAlphaAC, k_FxColumnSpreadA, k_FxColumnJitterA, 2}; break;
    case 1: s = {k_FxColumnGrey, k_FxColumnUnit, k_FxColumnSpreadB, k_FxColumnJitterB, 4}; break;
    case 2: s = {k_FxColumnGrey, k_FxColumnAlphaAC, k_FxColumnSpreadC, k_FxColumnJitterC, 1}; break;
    default: s = {k_FxColumnSize, k_FxColumnSize, k_FxColumnSpreadD, k_FxColumnGrey, 2}; break;
  }
  w->grey = s.grey;
  w->base_alpha = s.alpha;
  w->spread = s.spread;
  w->jitter = s.jitter;
  w->period = s.period;
  if (block != 3) return;
  const ObjectP n = Obj_SpawnClass(g, kRidingClass, static_cast<s16>(kEffectSubtypeBase + kRidingEffect), Vec4P{},
                                   Vec4P{}, ObjectP{}, 0);
  if (n) {
    Model_SetParamB(g, n, k_FxColumnRidingParamB);
    w->riding = Obj_ToHandle(g, g_ObjectTable.ptr(), n);
  }
  w->sound = Sfx_Trigger(g, g_SoundManager.ptr(), kRidingSound, o.at(&GameObject::pos), column_zero().addr(),
                         column_zero().addr());
}

void column_create(Game g, ObjectP o, Ptr<FxPuffColumnWork> w) {
  if (*g_FxColumnTexId == 0) *g_FxColumnTexId = static_cast<s16>(Model_GetResByName(g, o, k_FxColumnTexName));
  const ObjectP owner = Obj_GetOwner(g, o);
  w->owner = Obj_ToHandle(g, g_ObjectTable.ptr(), owner);
  w->store = Obj_CreatePassive(g, o).addr();
  // Without a store (the pool is full) the column records and draws nothing.
  w->ring = w->store ? w->store + kFxColumnRingOffset : 0;
  // The position has to be set before column_setup, which may start a sound there.
  if (owner) o->pos = owner->pos;
  // This also comes before column_setup, which may replace it with a real handle. A negative value
  // keeps update and destroy away from the sound calls.
  w->sound = -1;
  w->angle = Rand_FloatRange(g, k_FxColumnAngleLow, k_FxColumnAngleHigh);
  w->spin = Rand_FloatRange(g, k_FxColumnSpinLow, k_FxColumnSpinHigh);
  column_setup(g, o, w);
  // The period is known only after column_setup. Periods of 1, 2 and 4 give leads of 19, 38 and
  // 76, which fit the byte.
  w->lead = static_cast<u8>(w->period * kFxColumnShown);
}

// Moves the column to its owner, records puffs there, then retires old ones. The order matters:
// the position must be final before a puff is recorded around it. Either of t and r may be null.
void column_update(Game g, ObjectP o, Ptr<FxPuffColumnWork> w, ObjectP t, ObjectP r) {
  const u32 period = w->period;
  // A user word past the set-ups leaves the period 0, with nothing to count by: the column
  // removes itself.
  if (period == 0) {
    Obj_SetState(g, o, OBJ_DYING);
    return;
  }
  if (t) {
    o->pos = t->pos;
    if (r) {
      GuestFrame f(g);
      const MtxP m = f.alloc<Mtx>();
      Mtx_FromEuler(g, m, t->rot2.y, t->rot2.x, 0.0f);
      const f32 d = k_FxColumnLead;
      // The third matrix row serves as the heading, so the column point and the riding effect both
      // sit ahead of the owner.
      o->pos.x = o->pos.x + m->m[2][0] * d;
      o->pos.y = o->pos.y + m->m[2][1] * d;
      o->pos.z = o->pos.z + m->m[2][2] * d;
      r->pos = o->pos;
      r->rot2 = t->rot2;
    }
    w->emitted = w->emitted + 1;
    if (w->emitted % period == 0 && w->store) {
      const u32 i = w->newest;
      w->newest = static_cast<u16>(i + 1);
      const Ptr<FxColumnPuff> e = column_puff(w, i);
      const f32 j = w->jitter;
      e->x = o->pos.x + Rand_FloatRange(g, -j, j) * w->spread;
      e->y = o->pos.y + Rand_FloatRange(g, -j, j) * w->spread;
      e->z = o->pos.z + Rand_FloatRange(g, -j, j) * w->spread;
    }
  }
  if (!t && r) Obj_SetState(g, r, OBJ_DYING);
  w->angle = Math_WrapAngle(g, w->angle + w->spin);
  w->updates = w->updates + 1;
  // With period 2 and an owner throughout, the first removal comes at update 40, when 20 puffs
  // fill the ring; 19 remain, and additions and removals then keep pace. Once the owner has gone,
  // removals alone empty the column.
  if (w->lead < w->updates && w->updates % period == 0) {
    if (w->oldest < w->newest) w->oldest = static_cast<u16>(w->oldest + 1);
    // A column that never recorded a puff, for want of a store or an owner, also ends here, at its
    // first removal step.
    if (w->oldest == w->newest) Obj_SetState(g, o, OBJ_DYING);
  }
  if (w->sound >= 0)
    Snd_SetSePosition(g, g_SoundManager.ptr(), w->sound, o.at(&GameObject::pos), column_zero(), column_zero());
}

void column_destroy(Game g, Ptr<FxPuffColumnWork> w) {
  if (w->store) Obj_DestroyPassive(g, ObjectP(w->store));
  if (w->sound >= 0) Snd_StopSe(g, g_SoundManager.ptr(), w->sound);
}

void column_draw(Game g, ObjectP o, Ptr<FxPuffColumnWork> w) {
  if (w->newest == 0 || !w->store) return;
  const GfxStateP gfx = g_Gfx.ptr();
  GuestFrame f(g);
  const Vec4P rel = f.alloc<Vec4>();
  const Vec4P cam = f.alloc<Vec4>();
  *cam = puff_effects_camera_pos();
  Vec4_Subtract(g, rel, o.at(&GameObject::pos), cam);
  const f32 a = w->base_alpha * Model_DistanceFade(g, rel, Vec4P{}, k_FxColumnFadeDistance, k_FxColumnFadeDistance);
  if (a <= 0.0f) return;
  Gfx_BeginObjectBounded(g, gfx, rel);
  call_identity_world<kGePuffColumn>(g);
  Gfx_ApplyMaterial(g, gfx, kColumnMaterial, kColumnDepthMode);
  Gfx_BindTexture(g, gfx, *g_FxColumnTexId, 0);

  const u32 period = w->period;
  const f32 lead = static_cast<f32>(w->lead);
  const f32 step = k_FxColumnAngleStep;
  // t is a puff's age as a fraction of the lead. With period 2 the newest starts at 0/38 or 1/38,
  // and each older puff adds 2/38.
  f32 t = static_cast<f32>(w->updates % period) / lead;
  // Working back from the newest index gives puff p the angle w->angle − p × step, so a puff does
  // not jump when a newer one arrives.
  f32 alpha = Math_WrapAngle(g, w->angle - static_cast<f32>(static_cast<s32>(w->newest) - 1) * step);
  const Vec4P colour = f.alloc<Vec4>();
  const Vec4P rect = f.alloc<Vec4>();
  const Vec4P pos = f.alloc<Vec4>();
  const f32 spread = w->spread, grey = w->grey;
  const f32 fadeInEnd = k_FxColumnFadeInEnd;
  // The signed index lets the loop end at −1 when the oldest puff is 0.
  for (s32 p = static_cast<s32>(w->newest) - 1; p >= static_cast<s32>(w->oldest) && t <= k_FxColumnUnit; --p) {
    const Ptr<FxColumnPuff> e = column_puff(w, static_cast<u32>(p));
    *pos = vec::sub(Vec4{e->x, e->y, e->z, 0.0f}, *cam);
    // The drawn puffs drift apart diagonally and rise, once per drawn frame.
    const f32 drift = spread * k_FxColumnDrift;
    // The drift is written back to the ring, so it builds up, and it shows from the next drawn
    // frame because pos is already taken. The low two index bits pick the diagonal: puff 5 moves
    // with −x and +z.
    e->x = e->x + drift * ((p & 1) ? -1.0f : 1.0f);
    e->z = e->z + drift * ((p & 2) ? -1.0f : 1.0f);
    e->y = e->y + spread * k_FxColumnRise;
    const f32 envelope = t < fadeInEnd ? t / fadeInEnd : k_FxColumnUnit - (t - fadeInEnd) / k_FxColumnFadeOut;
    *colour = Vec4{grey, grey, grey, envelope * a};
    // The half-size grows linearly with t and at t = 1 is twice what it was at 0.
    const f32 s = (t * k_FxColumnSize + k_FxColumnSize) * spread;
    *rect = Vec4{-s, -s, s, s};
    Gfx_CallPresetList(g, gfx, p);
    Sprite_DrawTransformed(g, gfx, pos, Ptr<const f32>(rect.addr()), colour, 0.0f, alpha, Ptr<const f32>{}, MtxCP{});
    alpha = Math_WrapAngle(g, alpha + step);
    t = t + static_cast<f32>(period) / lead;
  }
  Gfx_EndObject(g, gfx);
}

}  // namespace

GAME_BODY(Fx_PuffTrailHandler, void, ObjectP o, u8 msg, u32) {
  const Ptr<FxPuffTrailWork> w = puff_effects_trail_work(o);
  switch (msg) {
    case MSG_CREATE: puff_effects_trail_create(g, o, w); return;
    case MSG_UPDATE: puff_effects_trail_update(g, o, w); return;
    case MSG_DESTROY:
      if (w->store) Obj_DestroyPassive(g, ObjectP(w->store));
      return;
    case kPuffEffectsMsgDraw: puff_effects_trail_draw(g, w); return;
    default: return;
  }
}

GAME_BODY(Fx_PuffColumnHandler, void, ObjectP o, u8 msg, u32) {
  const Ptr<FxPuffColumnWork> w = column_work(o);
  const ObjectP t = Obj_FromHandle(g, g_ObjectTable.ptr(), w->owner);
  const ObjectP r = Obj_FromHandle(g, g_ObjectTable.ptr(), w->riding);
  // The zero vector has to be ready before the switch, because creation may already pass it to a
  // sound call.
  if (!*g_FxColumnZeroReady) {
    *g_FxColumnZeroVec = Vec4{};
    *g_FxColumnZeroReady = 1;
  }
  switch (msg) {
    case MSG_CREATE: column_create(g, o, w); return;
    case MSG_UPDATE: column_update(g, o, w, t, r); return;
    case MSG_DESTROY: column_destroy(g, w); return;
    case kPuffEffectsMsgDraw: column_draw(g, o, w); return;
    default: return;
  }
}
