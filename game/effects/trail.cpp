// The trail: creation with its style's set-up, the sampling update, the attach step that moves
// the newest point onto the owner (or its locator), destruction; and the stage's shared effect
// resources.
#include "game/effects/trail.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/engine/model/model_objects.h"
#include "game/engine/math/random.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/layer/jump_table.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"
#include "game/replay/replay_playback.h"
#include "game/world/world_helpers.h"

namespace {

// Each message is turned into a routine that works on the data inside the trail object. The points
// sit in a ring in a separate passive object, spanned by two growing indices: the update opens a
// new newest point and retires the oldest, the attach step rewrites the newest until the next
// sample, and drawing reads the span. Owner and child are held as handles, so either may vanish
// before the trail. The stage set-up must have prepared the tint, textures, meshes and bone
// matrices that drawing uses.
constexpr u32 kTrailOwnerInactive = 0x800000;  // owner +140: it no longer feeds the trail
constexpr u32 kTrailObjectFlag = 0x20;
constexpr u32 kBigOwnerSound = 0x0200000E;
constexpr u32 kMissileSoundBase = 0x3000007C;  // plus the view mode
constexpr s16 kChildEffect = 0x41E;            // effect-library entry 30
constexpr s32 kLibraryEffectClass = 2;
constexpr u32 kLongLife = 51, kShortLife = 12;
constexpr u8 kLongInterval = 3, kShortInterval = 1;
constexpr u32 kStyles = 6;

// The routines the message table's words stand for.
enum TrailRoutine { kCreate, kUpdate, kDestroy, kNothing, kAttach, kDraw };

// The table's words have no known case addresses; they are told apart by their use: messages 0,
// 1 and 2 create, update and destroy, the word most of the others share does nothing, and of the
// two words left the lower message's attaches and the higher's draws. A word that fits none of
// them traps.
TrailRoutine trail_routine(Game g, u32 msg) {
  u32 w[13];
  for (u32 k = 0; k < 13; ++k) w[k] = *k_FxTrailMessageCases[k];
  u32 nothing = 0;
  s32 best = 0;
  // The do-nothing word is found by majority; on a tie the lower message wins. If messages 3 to 12
  // hold N N A N N D N N N N, N counts 8, A (message 5) becomes attach and D (message 8) becomes
  // draw.
  for (u32 k = 3; k < 13; ++k) {
    const s32 n = static_cast<s32>(std::count(w + 3, w + 13, w[k]));
    if (n > best) best = n, nothing = w[k];
  }
  u32 attach = 0, draw = 0;
  for (u32 k = 3; k < 13; ++k) {
    if (w[k] == nothing || w[k] == attach || w[k] == draw) continue;
    if (!attach)
      attach = w[k];
    else if (!draw)
      draw = w[k];
    else
      recomp_trap_unknown_indirect(g.ctx, g_ram, g.self, w[k]);
  }
  const u32 word = w[msg];
  if (word == w[0]) return kCreate;
  if (word == w[1]) return kUpdate;
  if (word == w[2]) return kDestroy;
  if (word == nothing) return kNothing;
  if (word == attach) return kAttach;
  if (word == draw) return kDraw;
  recomp_trap_unknown_indirect(g.ctx, g_ram, g.self, word);
}

Ptr<FxTrailWork> trail_trail_work(ObjectP o) { return Ptr<FxTrailWork>(o.addr() + offsetof(GameObject, work)); }
// Indices run on past the ring size and are reduced only here, so point 23 lies in slot 2. The
// ring address is not tested; callers check w->ring first.
Ptr<FxTrailPoint> ring_slot(Ptr<FxTrailWork> w, u32 index) {
  return Ptr<FxTrailPoint>(w->ring + sizeof(FxTrailPoint) * (index % kTrailRingPoints));
}
bool owner_feeds(ObjectP owner) { return owner && (owner->frame_flags & kTrailOwnerInactive) == 0; }

// The owner's model size: the f32 at +28 of its model's data (0 for a model index past the table).
f32 owner_model_size(GfxStateP gfx, ObjectP owner) {
  const u32 slot = owner->base_model_slot;
  if (slot >= kGfxModelSlots) return 0.0f;
  const u32 data = load<u32>(gfx_model_record(gfx, slot).addr());
  return load<f32>(data + 28);
}

void setup_a(Game g, ObjectP o, Ptr<FxTrailWork> w, ObjectP owner) {
  const Ptr<const Vec4> pos = o.at(&GameObject::pos);
  // Otherwise the width and sound keep trail_create's defaults. The width must be settled before
  // the child is spawned, because the child's parameter B derives from it.
  if (owner && owner_model_size(g_Gfx.ptr(), owner) > k_FxTrailBigModel) {
    w->width = k_FxTrailWidthAB;
    w->sound = Sfx_Trigger(g, g_SoundManager.ptr(), kBigOwnerSound, pos, g_FxZeroVec.addr, g_FxZeroVec.addr);
  }
  w->lifetime = kLongLife;
  w->interval = kLongInterval;
  const ObjectP child = Obj_SpawnClass(g, kLibraryEffectClass, kChildEffect, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
  if (child) {
    Model_SetParamB(g, child, w->width * k_FxTrailChildScale);
    w->child = Obj_ToHandle(g, g_ObjectTable.ptr(), child);
  }
  if (w->style != 5) return;
  *g_FxTrailSoundCount = static_cast<s8>(*g_FxTrailSoundCount + 1);
  // Two of every three trails sound: counts 1 and 2 play, 3 is silent. Past 127 the s8 goes on at
  // -128, so 127, -128 and -127 play in a row.
  if (*g_FxTrailSoundCount % 3 != 0)
    Sfx_Trigger(g, g_SoundManager.ptr(), static_cast<u32>(View_GetMode(g)) + kMissileSoundBase, pos, g_FxZeroVec.addr,
                g_FxZeroVec.addr);
}

void set_up_style(Game g, ObjectP o, Ptr<FxTrailWork> w, ObjectP owner) {
  // The cases are blocks chosen by jump_block, not style numbers. Lifetime over interval sets how
  // many samples a trail holds: 51 / 3 = 17 and 12 / 1 = 12. Other values must keep the span
  // within the ring's 21 slots, or new points overwrite ones still drawn.
  switch (jump_block(g, k_FxTrailStyleCases, w->style, 5)) {
    case 0: return setup_a(g, o, w, owner);
    case 1: w->lifetime = kLongLife, w->interval = kLongInterval, w->width = k_FxTrailWidthAB; return;
    case 2: w->lifetime = kShortLife, w->interval = kShortInterval, w->width = k_FxTrailWidthC; return;
    case 3: w->lifetime = kLongLife, w->interval = kLongInterval, w->width = k_FxTrailWidthD; return;
    default: return;
  }
}

// Styles 1 and 2 follow the player's engines: the intensity moves toward the engine level at a
// fixed rate, lower near the ground.
void follow_engines(Game g, Ptr<FxTrailWork> w, ObjectP owner) {
  const f32 unit = k_FxTrailUnit;
  f32 target;
  if (Replay_IsPlaying(g)) {
    target = Replay_GetEngineLevel(g);
  } else {
    const u32 aircraft = g_PlayerAircraft.addr;
    const u32 row = (*g_PlayerFlightRow).addr();
    const f32 a = std::fabs(load<f32>(aircraft + 220) / load<f32>(row + 56));
    const f32 b = std::fabs(load<f32>(aircraft + 228) / load<f32>(row + 100));
    target = std::min(std::max(a, b), unit);
  }
  // At half the low height the target is halved; at height zero it is 0.
  if (owner && owner->pos.y < k_FxTrailLowHeight) target = target * owner->pos.y / k_FxTrailLowHeight;
  const f32 step = *g_ft_delta_60HzTicks * k_FxTrailIntensityRate;
  // The intensity steps past the target and back instead of settling: with a step of 0.05 and a
  // target of 0.52, 0.50 rises to 0.55, then falls to 0.50.
  if (w->intensity < target) {
    w->intensity = std::min(w->intensity + step, unit);
  } else {
    w->intensity = w->intensity - step;
    if (w->intensity < k_FxTrailIntensityFloor) w->intensity = 0.0f;
  }
}

// With counters starting at zero, lifetime 51 and interval 3, samples fall on updates 1, 4, 7 and
// so on. From update 52 each new point retires an old one, holding the span at 18 points. When the
// owner stops feeding, no points are added, and past its lifetime the trail loses one point per
// interval until a single one is left and it dies.
void trail_update(Game g, ObjectP o, Ptr<FxTrailWork> w) {
  const ObjectP child = Obj_FromHandle(g, g_ObjectTable.ptr(), w->child);
  const ObjectP owner = Obj_FromHandle(g, g_ObjectTable.ptr(), w->owner);
  w->countdown = static_cast<s8>(w->countdown - 1);
  w->age = w->age + 1;
  if (owner_feeds(owner)) {
    if (w->countdown <= 0 && w->ring) {
      // The new slot starts as a copy of the last point, giving it a valid position until
      // trail_attach moves it; the previous slot is now frozen.
      w->last = static_cast<u16>(w->last + 1);
      *ring_slot(w, w->last) = *ring_slot(w, static_cast<u16>(w->last - 1));
    }
  } else if (child) {
    Obj_SetState(g, child, OBJ_DYING);
  }
  if (w->age >= w->lifetime) {
    if (w->countdown <= 0 && w->first < w->last) w->first = static_cast<u16>(w->first + 1);
    if (w->first == w->last) Obj_SetState(g, o, OBJ_DYING);
  }
  // Reset only after both tests above, so that sampling and retiring share the same update and the
  // span keeps its length.
  if (w->countdown <= 0) w->countdown = static_cast<s8>(w->interval);
  if (w->style == 1 || w->style == 2) follow_engines(g, w, owner);
  if (w->sound >= 0)
    Snd_SetSePosition(g, g_SoundManager.ptr(), w->sound, o.at(&GameObject::pos), g_FxZeroVec.ptr(), g_FxZeroVec.ptr());
}

void trail_create(Game g, ObjectP o, Ptr<FxTrailWork> w, ObjectP owner) {
  Obj_SetSubtype(g, o, 0);
  Obj_SetFlags(g, o, kTrailObjectFlag);
  Obj_SetModelKind(g, o, 0);
  const ObjectP store = Obj_CreatePassive(g, o);
  w->store = store.addr();
  // Without a store (the pool is full) the trail keeps no points.
  w->ring = store ? store.addr() + kPassiveData : 0;
  w->phase = static_cast<u32>(Rand_Next(g));
  w->width = k_FxTrailUnit;
  w->sound = -1;
  w->locator = -1;
  w->model_index = -1;
  if (o->user_word != 0) w->style = static_cast<u8>(o->user_word);
  if (owner) {
    o->pos = owner->pos;
    w->owner = Obj_ToHandle(g, g_ObjectTable.ptr(), owner);
    if (w->ring) *ring_slot(w, 0) = FxTrailPoint{o->pos.x, o->pos.y, o->pos.z};
  }
  if (w->style < kStyles) set_up_style(g, o, w, owner);
  // With zeroed counters this first update copies the seed from slot 0 to point 1, giving the two
  // points drawing needs. trail_attach then moves point 1 while point 0 stays at the birthplace.
  // The update finds the owner through w->owner, so the handle must be stored before it.
  trail_update(g, o, w);
}

// Moves the newest point onto the owner, or onto the style's locator of the owner's model.
void trail_attach(Game g, ObjectP o, Ptr<FxTrailWork> w) {
  const ObjectP child = Obj_FromHandle(g, g_ObjectTable.ptr(), w->child);
  const ObjectP owner = Obj_FromHandle(g, g_ObjectTable.ptr(), w->owner);
  if (!owner_feeds(owner)) return;
  Vec4 point = owner->pos;
  // A locator index is valid for one model, so a change of the owner's model discards it. The
  // initial -1 reads as 65535 in this comparison.
  if (static_cast<u16>(w->model_index) != owner->base_model_slot) {
    w->model_index = static_cast<s16>(owner->base_model_slot);
    w->locator = -1;
  }
  if (w->locator < 0 && w->style < kStyles) {
    const u32 name = *k_FxTrailLocatorNames[w->style];
    if (name != 0) w->locator = static_cast<s8>(Model_FindLocator(g, owner, Ptr<const char>(name)));
  }
  {
    GuestFrame f(g);
    const MtxP m = f.alloc<Mtx>();
    if (Model_LocatorWorldByIndex(g, owner, w->locator, m) >= 0)
      point = Vec4{m->m[3][0], m->m[3][1], m->m[3][2], m->m[3][3]};
  }
  // Between samples this rewrites the same slot, so the ribbon's end stays with the owner without
  // using up the ring.
  if (w->ring) *ring_slot(w, w->last) = FxTrailPoint{point.x, point.y, point.z};
  if (child) {
    child->pos = Vec4{point.x, point.y, point.z, 0.0f};
    child->rot2 = owner->rot2;
  }
  o->pos = Vec4{point.x, point.y, point.z, 0.0f};
}

void trail_destroy(Game g, Ptr<FxTrailWork> w) {
  // The ring lies inside this object, so w->ring must not be used afterwards.
  if (w->store) Obj_DestroyPassive(g, ObjectP(w->store));
  const ObjectP child = Obj_FromHandle(g, g_ObjectTable.ptr(), w->child);
  if (child) Obj_SetState(g, child, OBJ_DYING);
  if (w->sound >= 0) Snd_StopSe(g, g_SoundManager.ptr(), w->sound);
}

void trail_draw(Game g, ObjectP o, Ptr<FxTrailWork> w) {
  // Style 5 draws no ribbon, though its points, child and sounds are still handled. Returning
  // before either begin call keeps begin and end paired.
  if (w->style == 5) return;
  if (Scene_IsActive(g)) {
    GuestFrame f(g);
    const Vec4P p = f.alloc<Vec4>();
    const Vec4 cam = (*g_ActiveCamera)->pos;
    *p = Vec4{o->pos.x - cam.x, o->pos.y - cam.y, o->pos.z - cam.z, o->pos.w - cam.w};
    Gfx_BeginObjectBounded(g, g_Gfx.ptr(), p);
  } else {
    Gfx_BeginObject(g, g_Gfx.ptr(), 0.0f);
  }
  Gfx_CallPresetList(g, g_Gfx.ptr(), 0);
  Fx_TrailDraw(g, o, w.addr());
  Gfx_EndObject(g, g_Gfx.ptr());
}

// The environment block's fields the tint reads.
constexpr u32 kEnvAmbient = 720;  // f32 r, g, b on the 0..1 scale
constexpr u32 kEnvPairA = 1588;   // six f32 each
constexpr u32 kEnvPairB = 1612;

void tint_from_environment(u32 env) {
  const f32 k0 = k_FxTintInitial, k1 = k_FxTintPairB, k2 = k_FxTintCeiling;
  f32 tint[3];
  for (u32 i = 0; i < 3; ++i) {
    const f32 a = load<f32>(env + kEnvPairA + 4 * i), a3 = load<f32>(env + kEnvPairA + 4 * (i + 3));
    const f32 b = load<f32>(env + kEnvPairB + 4 * i), b3 = load<f32>(env + kEnvPairB + 4 * (i + 3));
    // Each pair is blended by k0, then the second is weighted by k1 and added. A k0 of 0.5, for
    // instance, would blend 0.8 and 0.4 to 0.6. Only the upper end is limited.
    const f32 t = ((a - a3) * k0 + a3) + ((b - b3) * k0 + b3) * k1;
    tint[i] = t < k2 ? t : k2;
  }
  // w is left as it was; users of the tint OR their own alpha over the packed colour and so need
  // it to stay 0.
  g_FxWorldTint->x = tint[0];
  g_FxWorldTint->y = tint[1];
  g_FxWorldTint->z = tint[2];
  u32 sum = 0;
  // The masks keep the average within a byte, so its three shifted copies cannot overlap: a sum of
  // 300 gives grey 100, packed as 0x646464.
  for (u32 i = 0; i < 3; ++i) sum += alx_trunc_wu_s(load<f32>(env + kEnvAmbient + 4 * i) * k2, k_FxTint2p31) & 0xFF;
  const u32 grey = sum / 3;
  *g_FxWorldTintBytes = grey | grey << 8 | grey << 16;
}

}  // namespace

GAME_BODY(Fx_TrailHandler, void, ObjectP o, u8 msg, u32) {
  const ObjectP owner = Obj_GetOwner(g, o);
  // Must precede trail_routine, which indexes a 13-word array with the message.
  if (msg > 12) return;
  const Ptr<FxTrailWork> w = trail_trail_work(o);
  switch (trail_routine(g, msg)) {
    case kCreate: return trail_create(g, o, w, owner);
    case kUpdate: return trail_update(g, o, w);
    case kDestroy: return trail_destroy(g, w);
    case kAttach: return trail_attach(g, o, w);
    case kDraw: return trail_draw(g, o, w);
    case kNothing: return;
  }
}

GAME_BODY(Fx_CreateWorldEffect, void) {
  // This neutral tint stands if the environment block is not found. The tint must be final before
  // the mesh loop, because Fx_BuildTrailStrip bakes it into the vertex colours.
  const f32 c = k_FxTintInitial;
  *g_FxWorldTint = Vec4{c, c, c, 0.0f};
  *g_FxWorldTintBytes = 0x00808080;
  const u32 env = Res_GetByName(g, k_FxEnvironmentName);
  if (env != 0) tint_from_environment(env);
  const Ptr<const char> names[4] = {k_FxTrailTexName0, k_FxTrailTexName1, k_FxTrailTexName2, k_FxTrailTexName3};
  for (u32 i = 0; i < 4; ++i) *g_FxTrailTexIds[i] = static_cast<u16>(Res_GetByName(g, names[i]));
  for (u32 row = 0; row < kTrailMeshRows; ++row) {
    // Rows 0 to 18 become starting levels -3 to 15. Each stride below is n + 2 vertices times the
    // vertex size: 16 x 20 = 320, 4 x 20 = 80, 6 x 20 = 120, 8 x 16 = 128. Changing n means
    // changing the stride, the array and the draw words together.
    const s32 r = static_cast<s32>(row) - 3;
    Fx_BuildTrailStrip(g, g_FxTrailMeshFine.addr + 320 * row, 14, r, 0);
    Fx_BuildTrailStrip(g, g_FxTrailMeshCoarse.addr + 80 * row, 2, r, 0);
    Fx_BuildTrailStrip(g, g_FxTrailMeshFlame.addr + 120 * row, 4, r, 1);
    Fx_BuildTrailStripPlain(g, g_FxTrailMeshPlain.addr + 128 * row, 6, r);
  }
  Mtx_MakeTranslation(g, g_FxTrailBoneA.ptr(), 0.0f, 0.0f, 0.0f);
  Mtx_MakeTranslation(g, g_FxTrailBoneB.ptr(), 0.0f, 0.0f, k_FxTrailStripLength);
  // The inverses take mesh space into each bone's space: B's subtracts the strip length from z, so
  // the strip's far end lands on the origin of the segment's second frame.
  Mtx_InvertRigid(g, g_FxTrailBoneA.ptr(), 0, g_FxTrailBoneA.ptr());
  Mtx_InvertRigid(g, g_FxTrailBoneB.ptr(), 0, g_FxTrailBoneB.ptr());
  View_SetAltCentre(g, g_Gfx.ptr());
  Obj_SpawnClass(g, kFxWorldEffectClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, 0);
}

GAME_BODY(Fx_TrailStaticInit, void, s32 flag, s32 priority) {
  if (flag == 1 && priority == 0xffff) *g_FxZeroVec = Vec4{};
}

GAME_BODY(Fx_TrailStaticInitEntry, void) { Fx_TrailStaticInit(g, 1, 0xffff); }

GAME_BODY(Fx_WorldEffectHandler, void, ObjectP, u8 msg, u32) {
  if (msg != MSG_CREATE || *g_FxWorldEffectNoted != 0) return;
  *g_FxWorldEffectNoted = 1;
  std::printf("[game] the world effect (class 92) is described nowhere: its objects draw nothing\n");
  std::fflush(stdout);
}
GAME_BODY_AT_WORD(Fx_WorldEffectHandler, g_ObjClassTable[kFxWorldEffectClass].at(&ObjClassRecord::handler).addr());
