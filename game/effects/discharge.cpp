// The discharge effect.
#include "game/effects/discharge.h"

#include <array>

#include "game/effects/bolt.h"
#include "game/engine/math/random.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/sort/object_sort.h"
#include "game/hangar/hangar.h"
#include "game/player/camera.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"
#include "game/replay/replay_playback.h"
#include "game/units/unit_weapons.h"

namespace {

// Runs an electric discharge that sits on its owner, throws bolts at a target, loops a sound and
// feeds a screen-wide glare level. Each message is turned into a body through a table of code
// addresses. Updates follow the owner, ease the intensity and draw new random sprite values, which
// the draw body then only reads. The glare is shared by all discharges in one global: the one
// holding the companion object resets it in post-update, and each may raise it.
constexpr u32 kDischargeLoopSound = 0x02000010;  // bank 72, entry 16, looping
constexpr u32 kOwnerDisabled = 0x800000;         // in the owner's frame flags
constexpr u32 kFlagGone = 0x80000000;            // in a discharge's flags: not counted as alive
constexpr u32 kTargetWord = 160;                 // the owner's target object, for user word 1
constexpr u32 kDischargeMessages = 13;

Ptr<DischargeWork> discharge_work(ObjectP o) { return Ptr<DischargeWork>(o.addr() + offsetof(GameObject, work)); }

// The ranges of the object's user word: 0 or 1; any other word takes those of 1.
struct Ranges {
  f32 bolt, camera, target;
};
Ranges ranges_of(ObjectP o) {
  const s32 u = o->user_word == 0 ? 0 : 1;
  return {*k_DischargeBoltRange[u], *k_DischargeCameraRange[u], *k_DischargeTargetIntensity[u]};
}

// The table's bodies. It has no case addresses of its own: messages 0, 1, 2 and 6 name creation,
// update, destruction and post-update; of the other words, the one most entries share does
// nothing and the one left draws.
enum class Body { Create, Update, Destroy, PostUpdate, Draw, Nothing };

Body body_of(Game g, u8 msg) {
  std::array<u32, kDischargeMessages> words;
  // These words are code addresses used purely as labels: two messages with the same word get the
  // same body.
  for (u32 i = 0; i < kDischargeMessages; ++i) words[i] = *k_DischargeMessageTable[static_cast<s32>(i)];
  const u32 word = words[msg];
  const std::array<std::pair<u32, Body>, 4> fixed = {{{words[MSG_CREATE], Body::Create},
                                                      {words[MSG_UPDATE], Body::Update},
                                                      {words[MSG_DESTROY], Body::Destroy},
                                                      {words[MSG_POST_UPDATE], Body::PostUpdate}}};
  const auto is_fixed = [&](u32 w) {
    for (const auto& [at, body] : fixed)
      if (at == w) return true;
    return false;
  };
  // The other words and how often each occurs.
  u32 others[2] = {}, counts[2] = {};
  u32 distinct = 0;
  bool well_formed = true;
  for (u32 w : words) {
    if (is_fixed(w)) continue;
    u32 k = 0;
    while (k < distinct && others[k] != w) ++k;
    if (k == distinct) {
      // A third distinct word cannot be sorted into drawing or nothing. The flag is needed because
      // distinct stays at 2 after the break.
      if (distinct == 2) {
        well_formed = false;
        break;
      }
      others[distinct++] = w;
    }
    ++counts[k];
  }
  // If two of the four named messages shared a word, that word would not tell which body to run.
  for (size_t a = 0; a < fixed.size(); ++a)
    for (size_t b = a + 1; b < fixed.size(); ++b)
      if (fixed[a].first == fixed[b].first) well_formed = false;
  // A tie leaves no most frequent word, so it traps as well. With nine other entries, eight alike
  // and one different, the eight do nothing and the one draws.
  if (!well_formed || distinct != 2 || counts[0] == counts[1]) recomp_trap_unknown_indirect(g.ctx, g_ram, g.self, word);
  for (const auto& [at, body] : fixed)
    if (at == word) return body;
  const u32 nothing = counts[0] > counts[1] ? others[0] : others[1];
  return word == nothing ? Body::Nothing : Body::Draw;
}

void discharge_create(Game g, ObjectP o) {
  const Ptr<DischargeWork> w = discharge_work(o);
  const Ptr<const char> names[4] = {k_DischargeTexName0, k_DischargeTexName1, k_DischargeTexName2, k_DischargeTexName3};
  // An id of 0 means not looked up yet, so later discharges reuse the ids found by the first.
  for (s32 n = 0; n < 4; ++n)
    if (*g_FxDischargeTexIds[n] == 0)
      *g_FxDischargeTexIds[n] = static_cast<s16>(Model_GetResByName(g, o, names[n]) & 0xFFFF);
  // Only the first discharge present spawns the glare's companion.
  bool another = false;
  // Discharges are recognised by their handler's address, whatever their user word.
  for (ObjectP x = Obj_First(g, g_ObjectTable.ptr()); x; x = Obj_Next(g, g_ObjectTable.ptr(), x)) {
    if (x != o && x->handler.addr() == GAME_FN_TYPE(Fx_DischargeHandler)::addr && (x->flags & kFlagGone) == 0) {
      another = true;
      break;
    }
  }
  if (!another) {
    const ObjectP c = Obj_SpawnClass(g, kDischargeCompanionClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, o, 1);
    if (c) w->companion = Obj_ToHandle(g, g_ObjectTable.ptr(), c);
    ViewFx_SetParticleLevel(g, 0.0f);
  }
  w->owner = Obj_ToHandle(g, g_ObjectTable.ptr(), Obj_GetOwner(g, o));
  // -1 marks no sound; the stop calls test for 0 or more.
  w->sound = -1;
}

// A bolt between the target and either the discharge or the target itself, its two end
// offsets drawn at random; one that starts at the discharge keeps its first end close.
void send_bolt(Game g, ObjectP o, ObjectP target) {
  // When the coin picks the target itself, both ends hang on it and the bolt plays over its body.
  const ObjectP src = (Rand_Next(g) & 1) ? o : target;
  const ObjectP b = Obj_SpawnClass(g, kBoltClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, target, src.addr());
  if (!b) return;
  // The bolt reads pos and rot as end offsets and fixes its direction at its first update, so both
  // must be filled in before then.
  for (const Ptr<Vec4> end : {b.at(&GameObject::pos), b.at(&GameObject::rot)}) {
    end->x = Rand_FloatRange(g, k_DischargeEndXZLow, k_DischargeEndXZHigh);
    end->y = Rand_FloatRange(g, k_DischargeEndYLow, k_DischargeEndYHigh);
    end->z = Rand_FloatRange(g, k_DischargeEndXZLow, k_DischargeEndXZHigh);
  }
  // pos is the end carried by src, so only the discharge's end is pulled in, not the target's.
  if (src == o) Vec4_ScaleInPlace(g, b.at(&GameObject::pos), k_DischargeSmall);
}

void discharge_update(Game g, ObjectP o, const Ranges& r, Vec4P zero) {
  const Ptr<DischargeWork> w = discharge_work(o);
  const f32 unit = k_DischargeUnit;
  const ObjectP t = Obj_FromHandle(g, g_ObjectTable.ptr(), w->owner);
  if (!t || (t->frame_flags & kOwnerDisabled) != 0) {
    // Each update removes a fixed share of what is left, so the intensity nears 0 without reaching
    // it at once; the sound stops as soon as it drops below the unit value.
    w->intensity = w->intensity + (0.0f - w->intensity) * k_DischargeDecay;
    if (w->intensity < unit && w->sound >= 0) {
      Snd_StopSe(g, g_SoundManager.ptr(), w->sound);
      w->sound = -1;
    }
  } else {
    o->pos = t->pos;
    // Closes a share of the gap: with a target of 8 and a share of 0.25, 0 goes to 2 and then 3.5.
    if (w->intensity < r.target) w->intensity = w->intensity + (r.target - w->intensity) * k_DischargeApproach;
    ObjectP target = o->user_word != 0 ? ObjectP(t.load<u32>(kTargetWord))
                                       : ObjectP(Entity_GetRecordWord128(g, UnitP(t.addr())).addr());
    // During a replay the focus object takes the target's place, whichever way it was found.
    if (Replay_IsPlaying(g) != 0) target = Replay_GetFocusObject(g);
    // Two random bits must not both be 0, so about three updates in four send a bolt while the
    // target is in range.
    if (target && (Rand_Next(g) & 3) != 0 &&
        Vec3_Distance(g, target.at(&GameObject::pos), o.at(&GameObject::pos)) < r.bolt)
      send_bolt(g, o, target);
    const SndManagerP mgr = g_SoundManager.ptr();
    // A sound that has ended, or was never started, is triggered again; otherwise it just follows
    // the discharge.
    if (Snd_IsSePlaying(g, mgr, w->sound) != 0)
      Snd_UpdateSe3D(g, mgr, w->sound, o.at(&GameObject::pos), zero, zero, unit, SndPan<s32>(0), SndPitch<s32>(0));
    else
      w->sound = Sfx_Trigger(g, mgr, kDischargeLoopSound, o.at(&GameObject::pos), zero.addr(), zero.addr());
  }
  // Drawn even while the owner is gone, so the sprites keep flickering as they fade. Storing the
  // values lets the draw body repeat a frame unchanged.
  for (s32 m = 0; m < kDischargeSprites; ++m) {
    w->visible[m] = static_cast<u8>(Rand_Next(g));
    w->mirror[m] = static_cast<u8>(Rand_Next(g));
    w->texture[m] = static_cast<u8>(Rand_Next(g));
    w->size[m] = Rand_FloatRange(g, k_DischargeSmall, k_DischargeMid);
    w->brightness[m] = Rand_FloatRange(g, k_DischargeMid, unit);
    w->angle[m] = Rand_FloatRange(g, k_DischargeAngleLow, k_DischargeAngleHigh);
  }
  w->glow = Rand_FloatRange(g, k_DischargeMid, unit);
  Obj_RequestPostUpdate(g, o);
}

// The glare is the frame's largest over all discharges; the companion's owner resets it.
void post_update(Game g, ObjectP o, const Ranges& r) {
  const Ptr<DischargeWork> w = discharge_work(o);
  // The reset relies on the companion's holder coming first in the frame: a later one would wipe
  // out what the others had raised.
  if (Obj_FromHandle(g, g_ObjectTable.ptr(), w->companion)) {
    *g_FxDischargeGlare = 0.0f;
    ViewFx_SetParticleLevel(g, 0.0f);
  }
  const f32 d = Vec3_Distance(g, o.at(&GameObject::pos), (*g_ActiveCamera).at(&GameObject::pos));
  // Falls off linearly: with a range of 200, a distance of 50 takes a quarter off the unit value.
  // Past the range it is 0, never negative.
  const f32 k = r.camera < d ? 0.0f : k_DischargeUnit - d / r.camera;
  if (*g_FxDischargeGlare < k) {
    *g_FxDischargeGlare = k;
    ViewFx_SetParticleLevel(g, k);
  }
}

void discharge_destroy(Game g, ObjectP o) {
  const Ptr<DischargeWork> w = discharge_work(o);
  const ObjectP c = Obj_FromHandle(g, g_ObjectTable.ptr(), w->companion);
  // The companion goes with the discharge that spawned it; the others hold no handle to it.
  if (c) Obj_SetState(g, c, OBJ_DYING);
  if (w->sound >= 0) Snd_StopSe(g, g_SoundManager.ptr(), w->sound);
}

void discharge_draw(Game g, ObjectP o, const Ranges& r) {
  const Ptr<DischargeWork> w = discharge_work(o);
  const GfxStateP gfx = g_Gfx.ptr();
  const f32 unit = k_DischargeUnit;
  GuestFrame f(g);
  const Vec4P rel = f.alloc<Vec4>();
  Vec4_Diff(g, rel, o.at(&GameObject::pos), (*g_ActiveCamera).at(&GameObject::pos));
  const f32 d = Vec4_Length(g, rel);
  Gfx_BeginObjectBounded(g, gfx, rel);
  ge_copy<GeOp::PutWord, kGeDischarge>(g, ge_current_list(), 0x10000000 | ge_hi4(g_GeIdentityWorldList.addr));
  ge_copy<GeOp::PutWord, kGeDischarge>(g, ge_current_list(), 0x0A000000 | ge_lo24(g_GeIdentityWorldList.addr));
  Gfx_CallPresetList(g, gfx, 0);
  Gfx_ApplyMaterial(g, gfx, 3, 7);
  // The opposite of the glare: sprites are dim close to the camera and reach full strength at the
  // camera range. A distance of 50 in 200 gives 0.25.
  const f32 t = r.camera < d ? unit : d / r.camera;

  const Ptr<f32> rect = f.alloc<f32>(4);
  const Vec4P colour = f.alloc<Vec4>();
  const f32 p = k_DischargeRectP, q = k_DischargeRectQ, rr = k_DischargeRectR;
  bool shown = false;
  for (s32 m = 0; m < kDischargeSprites; ++m) {
    // Shown only when the two low bits are 0, about one sprite in four. A camera right at the
    // centre gives t = 0 and skips them all.
    if ((w->visible[m] & 3) != 0 || !(t > 0.0f)) continue;
    const f32 corners[4] = {p, p, q, rr};
    const f32 mirrored[4] = {q, rr, p, p};
    // The mirrored set swaps the two opposite corners, which flips the image both ways.
    const f32* c = (w->mirror[m] & 1) ? corners : mirrored;
    const f32 size = w->size[m], intensity = w->intensity;
    // Intensity sets the size, not the colour, so a fading discharge shrinks.
    for (s32 i = 0; i < 4; ++i) rect[i] = c[i] * size * intensity;
    const f32 k = w->brightness[m];
    *colour = Vec4{k_DischargeRed * k * t, k_DischargeGreen * k * t, k_DischargeBlue * k * t, unit * k * t};
    // One texture value in eight picks the last image.
    Gfx_BindTexture(g, gfx, (w->texture[m] & 7) != 0 ? *g_FxDischargeTexIds[1] : *g_FxDischargeTexIds[3], 0);
    Sprite_DrawTransformed(g, gfx, rel, rect, colour, 0.0f, w->angle[m] * k_DischargeAngleScale, Ptr<const f32>{},
                           MtxCP{});
    shown = true;
  }
  // The glow is drawn every time; its size depends on whether at least one sprite was drawn with
  // it.
  const f32 glow_size = shown ? k_DischargeGlowSize : k_DischargeMid;
  const f32 gr = k_DischargeGlowRect;
  const f32 glow_rect[4] = {gr, gr, rr, rr};
  for (s32 i = 0; i < 4; ++i) rect[i] = glow_rect[i] * w->intensity * glow_size;
  const f32 k = w->glow;
  *colour = Vec4{k_DischargeBlue * k * t, k_DischargeRed * k * t, k_DischargeGlowBlue * k * t, unit * k * t};
  Gfx_BindTexture(g, gfx, *g_FxDischargeTexIds[2], 0);
  Sprite_DrawTransformed(g, gfx, rel, rect, colour, 0.0f, k_DischargeGlowAngle, Ptr<const f32>{}, MtxCP{});
  Gfx_EndObject(g, gfx);
}

}  // namespace

GAME_BODY(Fx_DischargeHandler, void, ObjectP o, u8 msg, u32) {
  GuestFrame f(g);
  const Vec4P zero = f.alloc<Vec4>();
  *zero = Vec4{};
  const Ranges r = ranges_of(o);
  // Must come before body_of, which indexes its 13 words by msg without a check.
  if (msg >= kDischargeMessages) return;
  switch (body_of(g, msg)) {
    case Body::Create: return discharge_create(g, o);
    case Body::Update: return discharge_update(g, o, r, zero);
    case Body::Destroy: return discharge_destroy(g, o);
    case Body::PostUpdate: return post_update(g, o, r);
    case Body::Draw: return discharge_draw(g, o, r);
    case Body::Nothing: return;
  }
}
