// The timed unit effect and the library colour fade.
#include "game/effects/unit_effect.h"

#include <algorithm>
#include <cmath>

#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/libc/libc.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

namespace {

constexpr u32 kUnitEffectLoopSound = 0x0200000F;  // bank 72, entry 15, looping
constexpr u32 kFinalSound = 0x02004009;           // bank 72, entry 9, on the listener sphere
constexpr s32 kFinalSoundDelay = 10;              // sound ticks
constexpr s32 kFinalClassLevel = 91;
constexpr s32 kFinalClassTilted = 79;
constexpr s8 kMissionTiltedK = 29;
constexpr u16 kFinalEffect = 72;
constexpr u16 kFinalEffectInScene = 102;
constexpr s32 kFadeLevels = 4;

Ptr<FxUnitEffectWork> unit_work(ObjectP o) { return Ptr<FxUnitEffectWork>(o.addr() + offsetof(GameObject, work)); }
Ptr<FxColourFadeWork> fade_work(ObjectP o) { return Ptr<FxColourFadeWork>(o.addr() + offsetof(GameObject, work)); }
// Owners are kept as handles, not addresses, so a later update can look one up again and get
// nothing once it is gone.
u32 unit_effect_owner_handle(Game g, ObjectP o) { return Obj_ToHandle(g, g_ObjectTable.ptr(), Obj_GetOwner(g, o)); }

bool in_marked_scene(Game g) {
  if (!Scene_IsActive(g)) return false;
  return static_cast<bool>(libc::strstr(g, Ptr<const char>(Scene_GetState(g)), k_FxUnitSceneMarker));
}

// Places the effect at its unit's offset, sinking as it grows, turned as the unit is.
void follow_unit(Game g, ObjectP o, ObjectP t, s32 variant, f32 k1, f32 growth) {
  // The table and its flag are shared by all unit effects, so only the first call fills them.
  if (!*g_FxUnitOffsetsReady) {
    *g_FxUnitOffsets[0] = Vec4{0.0f, k_FxUnitLevelY, k_FxUnitLevelZ, k_FxUnitGrowth};
    *g_FxUnitOffsets[1] = Vec4{0.0f, 0.0f, 0.0f, k_FxUnitGrowth};
    *g_FxUnitOffsetsReady = 1;
  }
  GuestFrame f(g);
  const MtxP m = f.alloc<Mtx>();
  Mtx_FromPosRot(g, m, t.at(&GameObject::rot2), t.at(&GameObject::pos));
  // Work on a copy: lowering y in the shared table would add up from one update to the next.
  const Vec4P off = f.alloc<Vec4>();
  *off = *g_FxUnitOffsets[variant];
  // The sink grows with growth up to k1 * k_FxUnitSinkLimit, then holds. It is applied before the
  // transform, so it runs along the unit's own y axis rather than the world's.
  off->y = off->y - std::min(growth, k1 * k_FxUnitSinkLimit) * k_FxUnitSinkScale;
  const Vec4P p = f.alloc<Vec4>();
  Mtx_TransformVec4(g, p, off, m);
  o->pos = Vec4{p->x, p->y, p->z, 0.0f};
  o->rot2 = t->rot2;
}

// The final library effect where the effect ends, with its sound a little later.
void finish(Game g, ObjectP o, s32 final_class, f32 k2) {
  const u16 effect = in_marked_scene(g) ? kFinalEffectInScene : kFinalEffect;
  const ObjectP n = Obj_SpawnClass(g, final_class, static_cast<s16>(kEffectSubtypeBase + effect),
                                   o.at(&GameObject::pos), o.at(&GameObject::rot2), ObjectP{}, 0);
  // The spawn can yield nothing; only this parameter depends on it, and the sound below is still
  // requested.
  if (n) Model_SetParamB(g, n, k2 * k_FxUnitSinkLimit);
  GuestFrame f(g);
  const Vec4P zero = f.alloc<Vec4>();
  *zero = Vec4{};
  Sfx_TriggerDelayed(g, g_SoundManager.ptr(), kFinalSound, o.at(&GameObject::pos), zero, zero, kFinalSoundDelay,
                     k_FxUnitFinalVolume);
}

}  // namespace

GAME_BODY(Fx_SetClassGFlag, void, ObjectP o) {
  // This only leaves a mark. The update reads it when the countdown has run out, so a cancelled
  // effect still grows and lingers as usual. The object must be a unit effect: the colour fade
  // keeps its owner handle at the same offset.
  if (o) unit_work(o)->cancel = 1;
}

GAME_BODY(Fx_UnitTimedEffectHandler, void, ObjectP o, u8 msg, u32) {
  const Ptr<FxUnitEffectWork> w = unit_work(o);
  if (msg == MSG_CREATE) {
    // Growth reuses the slot of parameter B, so the passed value is dropped. Parameter C stays
    // untouched as the countdown.
    w->growth = 0.0f;
    w->owner = unit_effect_owner_handle(g, o);
    GuestFrame f(g);
    const Vec4P p = f.alloc<Vec4>();
    *p = Obj_GetOwner(g, o)->pos;
    const Vec4P zero = f.alloc<Vec4>();
    *zero = Vec4{};
    Sfx_Trigger(g, g_SoundManager.ptr(), kUnitEffectLoopSound, p, zero.addr(), zero.addr());
    return;
  }
  if (msg != MSG_UPDATE) return;
  const f32 dt = *g_ft_deltaRounded;
  const ObjectP t = Obj_FromHandle(g, g_ObjectTable.ptr(), w->owner);
  s32 variant = 0;
  s32 final_class = kFinalClassLevel;
  f32 k1 = k_FxUnitGrowth;
  f32 k2 = k1;
  // Tilt is judged afresh on each update, so the final class depends on the unit's pose in the
  // last one. With the unit gone, the level values apply and the effect stays where it was.
  if (t && (std::fabs(t->rot2.x) > k_FxUnitTiltLimit || std::fabs(t->rot2.z) > k_FxUnitTiltLimit)) {
    variant = 1;
    final_class = kFinalClassTilted;
    if (Config_GetMissionId(g, g_Config.ptr()) == kMissionTiltedK) {
      k1 = k_FxUnitTiltedK1;
      k2 = k_FxUnitTiltedK2;
    }
  }
  if (t) follow_unit(g, o, t, variant, k1, w->growth);
  // Phase 1 climbs to this value at phase1 / k_FxUnitPhase1Div per unit of dt, so it lasts
  // k_FxUnitPhase1Div units whatever k1 is.
  const f32 phase1 = k1 * k_FxUnitPhase1End;
  if (w->growth < phase1)
    w->growth = w->growth + phase1 / k_FxUnitPhase1Div * dt;
  else
    w->growth = w->growth + k1 * k_FxUnitPhase2Num / k_FxUnitTiltedK2 * dt;
  // The countdown starts in the same update that carries growth past phase 1, and growth goes on
  // during it.
  if (!(phase1 < w->growth)) return;
  w->countdown = w->countdown - dt * k_FxUnitCountdown;
  if (w->countdown > 0.0f) return;
  if (w->cancel == 0) finish(g, o, final_class, k2);
  Obj_SetState(g, o, OBJ_DYING);
}

GAME_BODY(Fx_LibraryColourFadeHandler, void, ObjectP o, u8 msg, u32) {
  const Ptr<FxColourFadeWork> w = fade_work(o);
  switch (msg) {
    case MSG_CREATE:
      w->progress = 0.0f;
      w->owner = unit_effect_owner_handle(g, o);
      return;
    case MSG_UPDATE:
      // While the owner lives only progress moves; once it is gone progress freezes, the colour
      // holds and life runs down instead.
      if (Obj_FromHandle(g, g_ObjectTable.ptr(), w->owner)) {
        // Only levels 0..3 have a duration; others take the nearest.
        const s32 level = std::clamp<s32>(Config_GetByte329(g, g_Config.ptr()), 0, kFadeLevels - 1);
        const f32 e = w->progress + *g_ft_delta_60HzTicks / (*k_FxFadeDurations[level] * k_FxFadeDurationScale);
        w->progress = std::min(e, static_cast<f32>(k_FxFadeEnd));
      } else {
        w->life = w->life - *g_ft_delta_60HzTicks / k_FxFadeLifeDivisor;
        if (!(w->life > 0.0f)) Obj_SetState(g, o, OBJ_DYING);
      }
      return;
    case MSG_DRAW10 + 2: {
      // No bound entry: nothing to colour.
      if (!w->entry) return;
      const f32 e = w->progress;
      // The two weights add up to k_FxFadeEnd: at progress 0 only the start colour counts, at the
      // end only the end colour.
      const f32 v = k_FxFadeEnd - e;
      // The emitter block follows a 16-byte header and as many 16-byte records as the entry's
      // count at +4; with 3 records it begins at entry + 64. Its first byte is the number of
      // emitters.
      const u32 emitters = w->entry + 16 + 16 * static_cast<u32>(load<s16>(w->entry + 4));
      const u32 n = load<u8>(emitters);
      for (u32 k = 0; k < n; ++k) {
        // Emitters are 128 bytes apart with the colour at +48, so emitter 2 has its red at
        // emitters + 304. The write goes into the bound entry itself, and the float after blue is
        // left alone.
        const Ptr<f32> c(emitters + 128 * k + 48);
        c[0] = k_FxFadeEndRed * e + k_FxFadeStartRed * v;
        c[1] = k_FxFadeEndGreen * e + k_FxFadeStartGreen * v;
        c[2] = k_FxFadeEndBlue * e + k_FxFadeStartBlue * v;
      }
      return;
    }
    default: return;
  }
}
