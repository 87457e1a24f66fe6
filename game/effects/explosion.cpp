// The explosion: its kind's library effects and sound at creation, the falling phase with its
// flame and smoke particles, the final effect, the sprites; the ring of registered effects and
// the latch of the latched sounds.
#include "game/effects/explosion.h"

#include <algorithm>
#include <cmath>

#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/sort/object_sort.h"
#include "game/layer/jump_table.h"
#include "game/player/camera.h"
#include "game/player/player_sounds.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"
#include "game/replay/replay_playback.h"
#include "game/world/terrain.h"
#include "runtime/core/alx.h"
#include "game/engine/math/vec_value.h"

namespace {

// Runs an explosion object from its creation message to its end. Creation takes position and
// direction from the owner, then lets Fx_ExplosionSetup spawn effects by kind and decide whether
// the object has a particle phase of its own. If it has, updates move it under gravity, emit and
// age flame and smoke, and fire a final effect on landing or timeout; if not, it waits out a
// countdown. Particles live in two rings inside a passive store object, as offsets from the spawn
// position, which drawing turns into camera-relative sprites.
constexpr s16 kFallingUpdates = 90;
constexpr s16 kSubEffectLife = 45;
constexpr u32 kDefaultFinalSound = 0x30000024;
constexpr s16 kDefaultFinalEffect = 2;
constexpr s32 kLibraryClass = 2;
constexpr s32 kRowEffectClass = 79;
constexpr u32 kReplayExplosion = 3;
// The ring must hold more particles than can be alive at once. Flames come one per update and
// expire at age 12; smoke comes every fifth update and expires at age 48, so about 10 are alive. A
// longer life or faster emission could overwrite live entries.
constexpr u32 kParticleRing = 16;
constexpr s16 kFlameLife = 12, kSmokeLife = 48, kFlameSmokeAge = 4;
constexpr s32 kSmokePeriod = 5;
constexpr u32 kListedSound = 0x4000;  // bit 14: on the listener sphere
constexpr s32 kDelayedTicks = 10;
constexpr u32 kRows = 39;

// The case addresses of the kind tables.
constexpr u32 kCaseBigBlast = 0x08947ea4, kCaseVariant = 0x08947eec, kCaseInner = 0x08947f5c, kCaseRows = 0x08948124,
              kCaseNone = 0x08948398;
constexpr u32 kInnerA = 0x08947f98, kInnerB = 0x08947fd8, kInnerC = 0x08948018, kInnerD = 0x08948030,
              kInnerE = 0x08948048, kInnerF = 0x08948060, kInnerFallThrough = 0x08948074;

Ptr<FxExplosionWork> explosion_work(ObjectP o) { return Ptr<FxExplosionWork>(o.addr() + offsetof(GameObject, work)); }
s16 to_s16(f32 v) { return static_cast<s16>(alx_trunc_w_s(v)); }

// A library effect at the explosion, sized by it (nothing is set on a full pool's null).
ObjectP spawn_effect(Game g, ObjectP o, s32 cls, u32 subtype, f32 size) {
  const ObjectP e =
      Obj_SpawnClass(g, cls, static_cast<s16>(subtype & 0xFFFF), o.at(&GameObject::pos), Ptr<Vec4>{}, ObjectP{}, 0);
  if (e) Model_SetParamB(g, e, size);
  return e;
}

// These four sounds share one latch, so playing one of them also silences the other three until
// Fx_ClearKindLatch resets it.
bool latched_sound(s32 id) { return id == 0x3000003e || id == 0x30000045 || id == 0x30000048 || id == 0x3000004f; }

// The inner kinds 0..7: their sound and effect number; false when the entry sets none.
bool inner_kind(Game g, u32 kind, s32& sound, s32& effect) {
  if (kind > 7) return false;
  // The switch values are positions in the address list, not explosion kinds; the table decides
  // which kind leads to which case.
  switch (jump_case(g, k_FxExplosionInnerCases, kind,
                    {kInnerA, kInnerB, kInnerC, kInnerD, kInnerE, kInnerF, kInnerFallThrough})) {
    case 0: sound = 0x3000001f, effect = (Rand_Next(g) & 1) ? 2 : 3; return true;
    case 1: sound = 0x30000024, effect = (Rand_Next(g) & 1) ? 4 : 5; return true;
    case 2: sound = 0x30000028, effect = 12; return true;
    case 3: sound = 0x3000002b, effect = 13; return true;
    case 4: sound = 0x30000028, effect = 16; return true;
    case 5: sound = 0x3000002b, effect = 17; return true;
    default: return false;  // the fall-through spawns nothing
  }
}

// A particle layer: its ring and the pair of indices.
struct Layer {
  u32 ring;
  Ptr<s16> first, end;
  Ptr<FxParticle> at(s32 index) const {
    return Ptr<FxParticle>(ring + sizeof(FxParticle) * (static_cast<u32>(index) % kParticleRing));
  }
};
Layer flame(Ptr<FxExplosionWork> w) {
  return {w->flame_ring, w.at(&FxExplosionWork::flame_first), w.at(&FxExplosionWork::flame_end)};
}
Layer smoke(Ptr<FxExplosionWork> w) {
  return {w->smoke_ring, w.at(&FxExplosionWork::smoke_first), w.at(&FxExplosionWork::smoke_end)};
}

void emit(Game g, ObjectP o, Ptr<FxExplosionWork> w, const Layer& layer, const Vec4& point, f32 jitter) {
  // Without its store the explosion keeps no particles.
  if (layer.ring == 0) return;
  // Jitter spreads x and z only; the height stays exact. Offsets are cut to whole units to fit the
  // 16-bit fields.
  const f32 jx = Rand_FloatRange(g, k_FxJitterLow, k_FxJitterHigh);
  const f32 jz = Rand_FloatRange(g, k_FxJitterLow, k_FxJitterHigh);
  *layer.at(*layer.end) = FxParticle{to_s16(point.x + jx * jitter), to_s16(point.y), to_s16(point.z + jz * jitter), 0};
  *layer.end = static_cast<s16>(*layer.end + 1);
}

void explosion_create(Game g, ObjectP o, Ptr<FxExplosionWork> w) {
  const Ptr<const char> names[2] = {k_FxFlameTexName, k_FxSmokeTexName};
  for (u32 i = 0; i < 2; ++i)
    if (*g_ExplosionTexIds[i] == 0) *g_ExplosionTexIds[i] = static_cast<s16>(Model_GetResByName(g, o, names[i]));
  const ObjectP owner = Obj_GetOwner(g, o);
  if (owner) {
    o->pos = owner->pos;
    o->rot = Vec4{owner->rot.x, owner->rot.y, owner->rot.z, 0.0f};
    Camera_AttachIfTarget(g, o, owner);
    const u8 kind = owner->model_byte135;
    if (kind == 1 || kind == 3 || kind == 5) o->model_byte135 = static_cast<u8>(kind + 1);
  }
  // The rotation doubles as the direction of travel, so it needs unit length before updates
  // multiply it by the speed. Fx_ExplosionSetup also relies on this for the sound's velocity.
  Vec4_Normalize(g, o.at(&GameObject::rot), o.at(&GameObject::rot));
  w->spawn = o->pos;
  const ObjectP store = Obj_CreatePassive(g, o);
  w->store = store.addr();
  // The flame ring takes 16 entries of 8 bytes, 128 in all, so smoke starts at 32 + 128 = 160.
  // Without a store both addresses are 0, which emit checks.
  w->flame_ring = store ? store.addr() + 32 : 0;
  w->smoke_ring = store ? store.addr() + 160 : 0;
  const Ptr<ExplosionRecord> record(o->user_word);
  if (record) {
    w->speed = record->speed;
    w->size = record->size;
  } else {
    w->speed = 0.0f;
    w->size = k_FxExplosionDefaultSize;
  }
  if (w->speed > 0.0f) {
    w->phase = kFallingUpdates;
    o->hit_points = kSubEffectLife;
  }
  // Outside replay, the spawner's record is completed in place and stored as the replay event. The
  // owner is dragged along for kinds 0, 2 and 3 only, and the handle for that is set nowhere but
  // here.
  if (record && owner && Replay_IsPlaying(g) == 0) {
    const f32 q = k_FxExplosionDirQuant;
    record->dir[0] = to_s16(o->rot.x * q);
    record->dir[1] = to_s16(o->rot.y * q);
    record->dir[2] = to_s16(o->rot.z * q);
    record->pos[0] = o->pos.x;
    record->pos[1] = o->pos.y;
    record->pos[2] = o->pos.z;
    Replay_RecordEvent(g, owner, kReplayExplosion, record.addr(), sizeof(ExplosionRecord));
    if (record->kind == 0 || record->kind == 2 || record->kind == 3)
      w->owner = Obj_ToHandle(g, g_ObjectTable.ptr(), owner);
  }
  // The defaults have to be in place before the setup call, which replaces them only for kinds
  // that choose an effect or sound.
  w->final_effect = kDefaultFinalEffect;
  w->final_sound = kDefaultFinalSound;
  // A result of 0 means the spawned effects are enough, so the store is given back at once. The
  // ring addresses keep their old values; sub_only makes update and draw return before using them.
  if (Fx_ExplosionSetup(g, o, w.addr(), record.addr()) == 0) {
    if (w->store) {
      Obj_DestroyPassive(g, ObjectP(w->store));
      w->store = 0;
    }
    o->hit_points = kSubEffectLife;
    w->sub_only = 1;
  }
  // Effects already spawned have no owner and do not depend on this object, so it can end right
  // after creating them.
  if (!record || record->kind >= 8) Obj_SetState(g, o, OBJ_DYING);
}

void age_layer(Ptr<FxExplosionWork> w, const Layer& layer, s16 life, bool marks_smoke) {
  // The loop has its own index, so advancing the layer's first index on expiry skips nothing.
  // Particles are stored in emission order and share one lifetime, so those that expire are always
  // at the front.
  for (s16 i = *layer.first; i < *layer.end; ++i) {
    const Ptr<FxParticle> p = layer.at(i);
    p->age = static_cast<s16>(p->age + 1);
    if (p->age >= life) *layer.first = static_cast<s16>(*layer.first + 1);
    // Ageing runs in the same update as emission, so a flame emitted in update 1 reaches age 4 in
    // update 4. Its offset is turned back into a world position here.
    if (marks_smoke && p->age == kFlameSmokeAge)
      w->smoke_point = Vec4{w->spawn.x + p->x, w->spawn.y + p->y, w->spawn.z + p->z, 0.0f};
  }
}

void explosion_update(Game g, ObjectP o, Ptr<FxExplosionWork> w) {
  // With a start value of 45, the 45th update brings this to 0 and ends a sub_only explosion in
  // that same call.
  if (o->hit_points > 0) o->hit_points = static_cast<s16>(o->hit_points - 1);
  if (w->sub_only) {
    if (o->hit_points < 1) Obj_SetState(g, o, OBJ_DYING);
    return;
  }
  // The fall is over, but the object stays until both layers have run empty, so the last flames
  // and smoke can fade out.
  if (w->phase < 1) {
    if (w->flame_first == w->flame_end && w->smoke_first == w->smoke_end) {
      Obj_SetState(g, o, OBJ_DYING);
      return;
    }
  } else {
    // Emission: flame every update at the object, smoke every fifth where the flame was at age 4.
    emit(g, o, w, flame(w), vec::sub(o->pos, w->spawn), k_FxFlameJitter);
    if (w->counter % kSmokePeriod == 0) {
      const Vec4 s = w->smoke_point;
      // An all-zero point means no flame has reached age 4 yet. With the counter starting at 0,
      // update 0 emits no smoke and the first puff comes in update 5, where the flame of update 1
      // was emitted.
      if (std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z + s.w * s.w) != 0.0f)
        emit(g, o, w, smoke(w), vec::sub(s, w->spawn), k_FxSmokeJitter);
    }
    const ObjectP dragged = Obj_FromHandle(g, g_ObjectTable.ptr(), w->owner);
    // The dragged object gets the position from before this update's move, so it follows one step
    // behind.
    if (dragged) dragged->pos = o->pos;
    const f32 speed = w->speed;
    o->pos = Vec4{o->pos.x + o->rot.x * speed, o->pos.y + o->rot.y * speed, o->pos.z + o->rot.z * speed, 0.0f};
    // The tick delta scales only the changes of speed; the position moves by the full speed once
    // per update.
    const f32 dt = *g_ft_delta_60HzTicks;
    if (w->speed > 0.0f) {
      w->speed = w->speed - dt * k_FxExplosionDecel;
      // The speed stops at the floor instead of reaching 0, and a start speed below the floor is
      // raised to it.
      if (!(k_FxExplosionC < w->speed)) w->speed = k_FxExplosionC;
    }
    w->vertical = w->vertical - dt * k_FxExplosionDecel;
    o->pos.y = o->pos.y + w->vertical;
    // The terrain is sampled every fourth update, so the object can dip below ground in between
    // and is then lifted back to the surface. Setting phase to 0 triggers the final effect further
    // down in this same update.
    if ((w->counter & 3) == 0) {
      const f32 h = Terrain_GetHeight(g, o.at(&GameObject::pos));
      if (o->pos.y < h) {
        o->pos.y = h;
        w->phase = 0;
      }
    }
  }
  age_layer(w, flame(w), kFlameLife, true);
  age_layer(w, smoke(w), kSmokeLife, false);
  // Phase is exactly 0 in a single update, because the decrement below takes it on to -1. On a
  // timeout the update that starts at 1 ends at 0, and the effect follows in the next one, while
  // the last flames are still alive.
  if (w->phase == 0) {
    spawn_effect(g, o, kLibraryClass, static_cast<u32>(w->final_effect + kEffectSubtypeBase), w->size);
    GuestFrame f(g);
    const Vec4P zero = f.alloc<Vec4>();
    *zero = Vec4{};
    Player_PlayDistanceSe(g, w->final_sound, o.at(&GameObject::pos), zero.addr(), zero.addr(), w->near, w->far);
  }
  w->phase = static_cast<s16>(w->phase - 1);
  w->counter = static_cast<s8>(w->counter + 1);
}

void draw_layer(Game g, Ptr<FxExplosionWork> w, const Layer& layer, bool is_flame, const Vec4& rel, f32 fade,
                f32 scale) {
  Gfx_BindTexture(g, g_Gfx.ptr(), *g_ExplosionTexIds[is_flame ? 0 : 1], 0);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), is_flame ? 3 : 2, 7);
  const f32 k = k_FxExplosionK, c = k_FxExplosionC;
  const f32 life = is_flame ? k_FxFlameLife : k_FxSmokeLife;
  const f32 a = is_flame ? k_FxFlameRectA : k_FxSmokeRectA;
  const f32 b = is_flame ? k_FxExplosionSizeDivisor : k_FxSmokeRectB;
  GuestFrame f(g);
  const Vec4P centre = f.alloc<Vec4>(), rect = f.alloc<Vec4>(), colour = f.alloc<Vec4>();
  for (s16 i = *layer.first; i < *layer.end; ++i) {
    const FxParticle p = *layer.at(i);
    *centre = Vec4{static_cast<f32>(p.x) + rel.x, static_cast<f32>(p.y) + rel.y, static_cast<f32>(p.z) + rel.z, 0.0f};
    const f32 t = static_cast<f32>(p.age) / life;
    // The fade rises as t / k up to the breakpoint k and falls as (c - t) / k after it, then is
    // scaled by the distance fade.
    const f32 alpha = (t < k ? t / k : (c - t) / k) * fade;
    // Flame dims through all four components, with its fade doubled and capped at c. Smoke keeps a
    // constant grey and changes only its alpha, capped at k.
    if (is_flame) {
      const f32 m = std::min(2.0f * alpha, c);
      *colour = Vec4{k_FxFlameRed * m, k_FxFlameGreen * m, k_FxFlameBlue * m, c * m};
    } else {
      const f32 grey = k_FxSmokeGrey;
      *colour = Vec4{grey, grey, grey, std::min(alpha * k_FxSmokeAlpha, k)};
    }
    const f32 grow = (t + k_FxParticleGrowth) * scale;
    *rect = Vec4{a * grow, a * grow, b * grow, b * grow};
    Gfx_CallPresetList(g, g_Gfx.ptr(), i);
    // The angle comes from the particle's running index, not its ring entry or age, so each sprite
    // keeps one orientation while neighbours differ. Index 11 gives 11 & 7 = 3 before wrapping.
    const f32 angle = Math_WrapAngle(g, static_cast<f32>(i & 7));
    Sprite_DrawTransformed(g, g_Gfx.ptr(), centre, Ptr<const f32>(rect.addr()), colour, 0.0f, angle, Ptr<const f32>{},
                           Ptr<const Mtx>{});
  }
}

void explosion_draw(Game g, ObjectP o, Ptr<FxExplosionWork> w) {
  if (w->sub_only) return;
  GuestFrame f(g);
  const Vec4P rel = f.alloc<Vec4>();
  *rel = vec::sub(w->spawn, (*g_ActiveCamera)->pos);
  const f32 fade = Model_DistanceFade(g, rel, Vec4P{}, k_FxExplosionFadeNear, k_FxExplosionFadeRange);
  // Written as a negated test so that a fade that is not a number also draws nothing.
  if (!(fade > 0.0f)) return;
  const f32 scale = w->size / k_FxExplosionSizeDivisor;
  Gfx_BeginObjectBounded(g, g_Gfx.ptr(), rel);
  ge_copy<GeOp::PutWord, kGeExplosion>(g, ge_current_list(), 0x10080000);
  ge_copy<GeOp::PutWord, kGeExplosion>(g, ge_current_list(), 0x0AB952C0);
  const Vec4 r = *rel;
  draw_layer(g, w, flame(w), true, r, fade, scale);
  draw_layer(g, w, smoke(w), false, r, fade, scale);
  Gfx_EndObject(g, g_Gfx.ptr());
}

}  // namespace

GAME_BODY(Fx_ClearKindLatch, void, s32 kind) {
  if (kind == 13 || kind == 15 || kind == 19 || kind == 26) *g_FxSoundLatch = 0;
}

// Bounds how many registered effects exist: a new one takes the next slot, and the object still
// alive there is told to die.
GAME_BODY(Fx_RegisterInRing, void, ObjectP o) {
  if (!o) return;
  const u32 r = Replay_IsPlaying(g) != 0 ? 1 : 0;
  // The position is kept below 128; one damaged in memory still indexes inside the ring.
  const u32 pos = static_cast<u32>(*g_FxRingPos[r]) % 128;
  // Each ring is 128 handles of 4 bytes, so the replay ring starts 512 bytes in; its entry 3 is at
  // 512 + 12 = 524.
  const Ptr<u32> slot(g_FxRing.addr + 512 * r + 4 * pos);
  const ObjectP old = Obj_FromHandle(g, g_ObjectTable.ptr(), *slot);
  if (old) Obj_SetState(g, old, OBJ_DYING);
  *slot = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
  // In the short mode position 31 steps to 32 % 32 = 0. A position of 100 left over from the long
  // mode steps to 101 % 32 = 5, and entries from 32 up then stay untouched until the long mode
  // returns.
  const s32 length =
      (Config_GetPlayMode(g, g_Config.ptr()) == 2 || Config_GetByte327(g, g_Config.ptr()) == 1) ? 32 : 128;
  *g_FxRingPos[r] = static_cast<s32>((pos + 1) % static_cast<u32>(length));
}

// Needs size, speed and the normalized direction already set. Sound stays at -1 unless a case
// picks one, and then the final sound and its distances keep what they held.
GAME_BODY(Fx_ExplosionSetup, s32, ObjectP o, u32 work, u32 record_addr) {
  const Ptr<FxExplosionWork> w(work);
  const Ptr<ExplosionRecord> record(record_addr);
  s32 sound = -1;
  f32 near = k_FxExplosionSoundNear, far = k_FxExplosionSoundFar;
  s32 result = 1;
  if (!record) return 1;
  const u32 kind = record->kind;
  const f32 size = w->size;
  if (kind <= 21) {
    switch (
        jump_case(g, k_FxExplosionKindCases, kind, {kCaseBigBlast, kCaseVariant, kCaseInner, kCaseRows, kCaseNone})) {
      case 0:
        spawn_effect(g, o, kLibraryClass, 0x402, size);
        sound = 0x3000008e;
        break;
      case 1: {
        // Variants past the table's four take its last entry.
        const u32 n = *k_FxExplosionVariantEffects[std::min<u32>(record->variant, 3)] & 0xFFFF;
        spawn_effect(g, o, kLibraryClass, n + kEffectSubtypeBase, size);
        sound = 0x30000028;
        result = 0;
        break;
      }
      case 2: {
        s32 effect = 0;
        if (!inner_kind(g, kind, sound, effect)) break;
        const ObjectP e = spawn_effect(g, o, kLibraryClass, static_cast<u32>(effect) + kEffectSubtypeBase, size);
        // Effects with these two sounds are raised in proportion to their size and make up the
        // whole explosion. The other inner kinds keep result 1, run the particle phase, and show
        // the same effect number again at its end.
        if (sound == 0x3000002b || sound == 0x30000028) {
          if (e) e->pos.y = e->pos.y + size * k_FxExplosionLift;
          result = 0;
        }
        w->final_effect = static_cast<s16>(effect);
        break;
      }
      case 3: {
        // The variant is held to 1..3 and the row to the table's 39.
        const s32 variant = std::clamp<s32>(record->variant, 1, 3);
        // Three rows per kind, starting at kind 9: kind 10 with variant 2 gives 3 + 1 = row 4, and
        // kind 21 with variant 3 gives 36 + 2 = 38, the last row.
        const u32 row = static_cast<u32>(std::clamp<s32>((static_cast<s32>(kind) - 9) * 3 + variant - 1, 0, kRows - 1));
        // The mask holds the column to 0 or 1 whatever the range call returns, as each row has
        // just two effect numbers.
        const u32 c = static_cast<u32>(Rand_Range(g, 0, 2)) & 1;
        const u32 id = load<u32>(k_FxExplosionRowEffects.addr + 8 * row + 4 * c);
        const ObjectP e = id == 71 ? spawn_effect(g, o, kRowEffectClass, 0x447, size)
                                   : spawn_effect(g, o, kLibraryClass, id + kEffectSubtypeBase, size);
        const s32 s = *k_FxExplosionRowSounds[row];
        if (s >= 0) {
          sound = s;
          if (latched_sound(s)) {
            const u32 before = *g_FxSoundLatch;
            *g_FxSoundLatch = before + 1;
            // The first latched sound since the last clear is heard, and later ones are dropped
            // while their effects still appear.
            if (before != 0) sound = -1;
          }
        }
        // The effect is registered, not the explosion, so it can be ended later by newer entries.
        // A null from a failed spawn is ignored there.
        if (kind == 12 || kind == 13 || kind == 14 || kind == 19 || kind == 20) Fx_RegisterInRing(g, e);
        result = 0;
        break;
      }
      default: break;
    }
  }
  if (sound >= 0) {
    GuestFrame f(g);
    const Vec4P velocity = f.alloc<Vec4>();
    Vec4_MulScalar(g, velocity, o.at(&GameObject::rot), w->speed);
    const u32 id = static_cast<u32>(sound);
    // These two sounds go straight to the sound manager, delayed and with the listener bit added.
    // The id stored below for the final sound is without that bit.
    if (id == 0x30000090 || id == 0x02000009) {
      Sfx_TriggerDelayed(g, g_SoundManager.ptr(), id | kListedSound, o.at(&GameObject::pos), velocity,
                         o.at(&GameObject::rot2), kDelayedTicks, k_FxExplosionVolume);
    } else {
      Player_PlayDistanceSe(g, id, o.at(&GameObject::pos), velocity.addr(), o.at(&GameObject::rot2).addr(), near, far);
    }
    w->final_sound = id;
    w->near = near;
    w->far = far;
  }
  return result;
}

GAME_BODY(Fx_ExplosionHandler, void, ObjectP o, u8 msg, u32) {
  const Ptr<FxExplosionWork> w = explosion_work(o);
  switch (msg) {
    case MSG_CREATE: return explosion_create(g, o, w);
    case MSG_UPDATE: return explosion_update(g, o, w);
    case MSG_DESTROY:
      // Creation may already have released the store. The cleared address is what prevents a
      // second release here.
      if (w->store) {
        Obj_DestroyPassive(g, ObjectP(w->store));
        w->store = 0;
      }
      return;
    case MSG_DRAW10 + 2: return explosion_draw(g, o, w);
    default: return;
  }
}
