// The scene's model objects: their class handler (draw request, update, streak, keyword actions
// and fire orders) and the attachments a new model gets by the substrings of its name.
//
// A model object finds its record by the number + 1 it keeps at +176; an emitter's object keeps
// 0 and only updates. Its rotation is at +64, the reversed forward axis at +48.
#include <algorithm>
#include <array>
#include <bit>

#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/engine/resources/res_registry.h"
#include "game/effects/effects.h"
#include "game/flow/scene/scene.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/libc/libc.h"
#include "game/player/aircraft_setup.h"
#include "game/player/camera.h"
#include "game/player/player_combat.h"
#include "game/replay/engine_sound.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"

// ---- the objects' game data (chosen) -------------------------------------------------------------

// Actions 1 to 24, compared in this order.
PROVISIONAL_VALUE(g_SceneActionKeywords,
                  scene_text_rows<kSceneActions, kSceneActionSlot>(
                      {"WAKE",     "APPEAR",  "VANISH",    "SMOKE_L",   "SMOKE",       "SPARKS",
                       "MARKER",   "FLARE_L", "TRAIL",     "TRAIL_OFF", "HIDE",        "SPARKS_L",
                       "SPARKS_M", "BURNER",  "GEAR_UP_S", "GEAR_UP",   "GEAR_DOWN_S", "GEAR_DOWN",
                       "WING_OUT", "WING_IN", "HOOK",      "SHOW",      "CLOAK",       "STREAK"}));
// Substrings 1 to 8 of the attachments; the third is the free-model word.
PROVISIONAL_VALUE(g_SceneAttachWords,
                  scene_text_rows<kSceneAttachWords, kSceneWordBytes>({"_in", "_warp", "free.mdl", "ship", "ship_s",
                                                                       "ship_w", "_flag", "_rotor"}));
// Row i turns by kSceneSpinAngles[i] in update, so the names and the angles have to stay in the
// same order.
PROVISIONAL_VALUE(g_SceneSpinNodes, scene_text_rows<kSceneSpinNodes, kSceneWordBytes>({"rotor_a", "rotor_b"}));
PROVISIONAL_STRING(k_SceneFireKeyword, "GUN");
PROVISIONAL_STRING(k_SceneGearNode, "gear");
PROVISIONAL_STRING(k_SceneCockpitNode, "canopy");

namespace {

constexpr s32 kFireClass = 86;
constexpr s32 kKindParked = 2;
constexpr s32 kKindGear = 5;
constexpr s32 kKindVariantRate = 6;
constexpr u32 kSceneObjectsAircraftHandles = 6;
constexpr u32 kPlParamHeader = 4;
constexpr u32 kTargetRecord = 8;  // action 7's effect takes this record's object as its target
// Byte offset in the spawned effect object at which action 7 stores the target object's address.
constexpr u32 kEffectTargetWord = 160;
constexpr u32 kStreakColour = 0xFFFFFFFF;
constexpr u32 kStreakFlags = 11;
// Change in effect_strength for each draw request: a full fade, 0 to 255 or back, takes 64
// requests.
constexpr u8 kAlphaStep = 4;

ObjectP scene_objects_spawn(Game g, s32 cls, ObjectP owner, u32 user) {
  return Obj_SpawnClass(g, cls, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, owner, user);
}

// hit_points counts from 1, so a value of 3 gives g_SceneRecords[2]. Zero, a negative value or one
// above kSceneRecords gives null, and callers must test for it.
SceneRecordP record_for(ObjectP o) {
  const s32 n = o->hit_points;
  if (n <= 0 || static_cast<u32>(n) > kSceneRecords) return SceneRecordP{};
  return g_SceneRecords[n - 1];
}

// Row 3 of the matrix: twelve 4-byte floats come before it, hence the 48.
Vec4P translation(MtxP m) { return Vec4P(m.addr() + 48); }

// Keeps the second model in the main model's pose and, while a rise or fall is set, drives its
// animation towards the stored time. The nodes are driven first and the time is stepped last, so
// each call shows the time that the call before it left.
void move_variant(Game g, ObjectP o, SceneObjWorkP w, ObjectP v) {
  v->pos.x = o->pos.x, v->pos.y = o->pos.y, v->pos.z = o->pos.z;
  v->rot2.x = o->rot2.x, v->rot2.y = o->rot2.y, v->rot2.z = o->rot2.z;
  if (!(w->flags & (kSceneObjVariantRise | kSceneObjVariantFall))) return;

  // The variant's target time is the first float of its class work area.
  const Ptr<f32> target = v.at<f32>(offsetof(GameObject, work));
  f32 rate = *g_SceneKind == kKindVariantRate ? kSceneObjU : kSceneObjSpeedFactor;
  // One-shot: it puts the time at kSceneObjF and uses that as the rate for this call only. A fall
  // then steps down from there in the same call, while a rise is already at its upper bound and
  // stays put.
  if (w->flags & kSceneObjVariantSnap) {
    w->flags &= ~kSceneObjVariantSnap;
    rate = kSceneObjF;
    *target = kSceneObjF;
  }
  const u32 v_anim = v.at(&GameObject::anim_node_count).addr();
  if (w->flags & kSceneObjVariantFall) Anim_Evaluate(g, AnimInstanceP(v_anim), v->anim_data, *target);
  if (v->anim_data) {
    const s32 nodes = AnimDataP(v->anim_data)->node_count;
    for (s32 i = 0; i < nodes; ++i) Anim_DriveNode(g, v_anim, i, rate, *target);
  }
  if (*g_SceneKind == kKindGear) {
    const s32 node = Model_FindNode(g, o, k_SceneGearNode.begin());
    if (node >= 0) Anim_DriveNode(g, o.at(&GameObject::anim_node_count).addr(), node, rate, *target);
  }
  // Kinds 2 to 5 only; in other kinds the node's scale is left alone.
  if (*g_SceneKind >= kKindParked && *g_SceneKind <= kKindGear) {
    // That node of the main model shows only while the variant stands at time 0.
    const AnimChannelP t(Model_GetAnimNodeTransform(g, o, Model_FindNode(g, o, k_SceneCockpitNode.begin())));
    if (t) {
      const f32 s = 0.0f < *target ? 0.0f : kSceneObjU;
      t->scale.x = s, t->scale.y = s, t->scale.z = s;
    }
  }
  // The bound is tested before the step, so the time is not clamped exactly to kSceneObjF or 0
  // afterwards. That is why the scale test above asks for "greater than 0" and not for equality.
  if ((w->flags & kSceneObjVariantRise) && *target < kSceneObjF) *target += kSceneObjStep;
  if ((w->flags & kSceneObjVariantFall) && 0.0f < *target) *target -= kSceneObjStep;
}

// Answers with the record's world matrix, and leaves the request untouched when the object has no
// record. Order matters: the matrix gets its final form first, then the turn rates and speed are
// measured from it, then the second model and the weapons follow it. The rates and speed stay in
// the work area, where update and action 1 read them.
void draw_request(Game g, ObjectP o, ObjDrawRequestP req) {
  const SceneRecordP r = record_for(o);
  if (!r) return;
  const SceneObjWorkP w = scene_work(o);
  // Points into the request itself, so the pitch and height added below reach the drawn matrix
  // without a copy back.
  const MtxP m = req.at(&ObjDrawRequest::matrix);
  *m = r->world;
  req->matrixReady = 1;

  GuestFrame frame(g);
  if (*g_SceneKind == kKindParked && r->second) {
    // The player's aircraft sits pitched and raised by its table row.
    const u32 table = Res_GetByName(g, k_PlayerPlParamName);
    if (table) {
      // The rows follow a 4-byte header: aircraft 2 is at table + 4 + 2 * sizeof(PlParamRow).
      const PlRowP row(table + kPlParamHeader +
                       sizeof(PlParamRow) * static_cast<u32>(Config_CurrentAircraft(g, g_Config.ptr())));
      const f32 p = row->centred_stick_deg * kSceneObjPitchFactor;
      const f32 h = row->ground_clearance;
      const MtxP rot = frame.alloc<Mtx>();
      Mtx_RotX(g, rot, p);
      Mtx_Mul(g, m, rot, m);
      m->m[3][1] += h;
      // The object gets the same pitch and height as the matrix because move_variant copies pos
      // and rot2, not the matrix. update_model assigns both afresh, so the additions start from
      // the record's own pose after each record update.
      o->rot2.x += p;
      o->pos.y += h;
    }
  }

  const MtxP inverse = frame.alloc<Mtx>();
  const MtxP delta = frame.alloc<Mtx>();
  const Vec4P euler = frame.alloc<Vec4>();
  const MtxP previous = w.at(&SceneObjWork::previous);
  // The turn since the last draw request is the new matrix times the inverse of the previous one.
  // The angles are therefore per request, not per second. previous may be overwritten only after
  // the distance below has been taken from it too.
  Mtx_InvertRigid(g, inverse, 0, previous);
  Mtx_Mul(g, delta, m, inverse);
  Mtx_ToEuler(g, euler, delta);
  w->rates[0] = euler->x, w->rates[1] = euler->y, w->rates[2] = euler->z;
  w->speed = Vec3_Distance(g, translation(m), translation(previous)) * kSceneObjSpeedFactor;
  *previous = *m;

  if (r->second) move_variant(g, o, w, r->second);

  // control is set only when a control entry matching the model's name was found, so models
  // without one skip the racks and weapons.
  if (w->control) {
    Model_DrawObject(g, o, m, 3, 0);
    // The rack step reads the aircraft's parameter row (its standard missile) as the flight
    // routines are given it: the scene's copy of the flight block holds the live row it copied.
    Aircraft_ReloadRacks(g, o, g_SceneAircraft.ptr(), g_SceneAircraft.ptr().at(&PlayerAircraft::live_row));
    for (u32 i = 0; i < kSceneObjectsAircraftHandles; ++i) {
      const ObjectP weapon = Obj_FromHandle(g, g_ObjectTable.ptr(), g_SceneAircraft->weapon_handles[i]);
      // A handle that yields no object is passed over; the other slots are still handled.
      if (!weapon) continue;
      weapon->replay_kind = 0;
      // A projectile's rotation is its +64 (its +48 is its velocity), as the rack step holds it.
      Mtx_DecomposeEuler(g, weapon.at(&GameObject::rot2), m);
    }
  }

  if (w->flags & kSceneObjFadeIn) {
    // The limit is tested before adding, so the value cannot pass 255: 248 becomes 252, and 252
    // goes straight to 255. The fade flag clears itself on arrival. The fade-out below does the
    // same towards 0: 7, 3, 0.
    o->effect_strength = o->effect_strength >= 255 - kAlphaStep + 1 ? 255 : o->effect_strength + kAlphaStep;
    if (o->effect_strength == 255) w->flags &= ~kSceneObjFadeIn;
  }
  if (w->flags & kSceneObjFadeOut) {
    o->effect_strength = o->effect_strength <= kAlphaStep ? 0 : o->effect_strength - kAlphaStep;
    if (o->effect_strength == 0) w->flags &= ~kSceneObjFadeOut;
  }
}

// Without control data the model just plays its animation; with it, the nodes are driven by six
// inputs made from the motion that draw_request measured. Firing and spinning run in both cases.
void update(Game g, ObjectP o) {
  const SceneObjWorkP w = scene_work(o);
  if (!w->control) {
    Model_UpdateAnim(g, o, kSceneObjU, 0);
  } else {
    f32 c[6];
    // Inputs 0 to 2 are centred: a turn rate of 0 gives kSceneObjH. They are capped at kSceneObjF
    // here and kept from going below 0 further down.
    for (u32 k = 0; k < 3; ++k)
      c[k] = std::min(w->rates[k] * kSceneObjG1 / kSceneObjG2 * kSceneObjH + kSceneObjH, kSceneObjF);
    c[3] = 0.0f;
    c[4] = (w->flags & kSceneObjInput4) ? kSceneObjF : 0.0f;
    c[5] = w->speed * kSceneObjQ1 * kSceneObjQ2 * kSceneObjQ3 / kSceneObjQ4;
    // A parked aircraft has its turn inputs centred and the rest at 0, whatever was measured.
    if (*g_SceneKind == kKindParked) {
      c[0] = c[1] = c[2] = kSceneObjH;
      c[4] = 0.0f;
      c[5] = 0.0f;
    }
    for (u32 k = 0; k < 3; ++k) c[k] = std::max(c[k], 0.0f);
    Anim_DriveByInputs(g, o.at(&GameObject::anim_node_count).addr(), w->control, c[0], c[1], c[2], c[3], c[4], c[5]);
    if (*g_SceneKind > 1) {
      const f32 level = *g_SceneKind == kKindParked ? 0.0f : kSceneObjU;
      Replay_UpdateAircraftSound(g, g_SceneAircraftSound.ptr(), o.at(&GameObject::pos), o.at(&GameObject::rot2), 0.0f,
                                 level, 0);
    }
    if (w->sound_countdown != 0) {
      // The sound plays on reaching 1, not 0: a countdown of 5 plays it on the fourth update, and
      // the fifth ends the count silently. Only objects with control data count down.
      w->sound_countdown -= 1;
      if (w->sound_countdown == 1)
        Sfx_Trigger(g, g_SoundManager.ptr(), kSceneObjCountdownSound, Ptr<const Vec4>{}, 0, 0);
    }
  }

  if (w->flags & kSceneObjFiring) {
    // The old value is tested, so a count of n keeps firing open for n + 1 updates: 1 runs with
    // was = 1, then was = 0, which clears the flag. The byte wraps to 255 on that last pass, but
    // fire_order sets it anew before the flag is set again.
    const u8 was = w->fire_count;
    w->fire_count = static_cast<u8>(was - 1);
    if (was == 0) w->flags &= ~kSceneObjFiring;
    // A shot needs the low three bits of the random number to be 0, about one update in eight.
    if ((Rand_Next(g) & 7) == 0) {
      // This number counts from 0, unlike hit_points. A negative one, or one whose record is not
      // made yet, fires nothing, though the count still runs down.
      const s32 n = w->fire_record;
      const ObjectP target = n >= 0 && static_cast<u32>(n) < std::min(*g_SceneRecordCount, kSceneRecords)
                                 ? g_SceneRecords[n]->object
                                 : ObjectP{};
      if (target) {
        GuestFrame frame(g);
        const Vec4P aim = frame.alloc<Vec4>();
        *aim = target->pos;
        // The scatter is added to the target point before normalising, in x and z only, so it
        // turns the shot more when the target is near. Scaling after normalising gives each shot
        // the same speed.
        aim->x += Rand_FloatRange(g, kSceneObjAimLo, kSceneObjAimHi);
        aim->z += Rand_FloatRange(g, kSceneObjAimLo, kSceneObjAimHi);
        Vec4_Diff(g, aim, aim, o.at(&GameObject::pos));
        Vec4_Normalize(g, aim, aim);
        Vec4_Scale(g, aim, aim, kSceneObjShotSpeed);
        Obj_SpawnClass(g, kFireClass, 0, o.at(&GameObject::pos), aim, ObjectP{}, 0);
      }
    }
  }

  if (w->flags & kSceneObjSpin) {
    GuestFrame frame(g);
    const QuatP q = frame.alloc<Quat>();
    for (u32 i = 0; i < kSceneSpinNodes; ++i) {
      const s32 node = Model_FindNode(g, o, g_SceneSpinNodes[static_cast<s32>(i)]);
      if (node < 0) continue;
      // A fixed turn per update, multiplied onto the node's present rotation. It comes after the
      // animation step above so that it adds to the pose that step left.
      Quat_FromEuler(g, q, kSceneSpinAngles[i], 0.0f, 0.0f);
      const AnimChannelP t(Model_GetAnimNodeTransform(g, o, node));
      if (t) Quat_Mul(g, t.at(&AnimChannel::rotation), t.at(&AnimChannel::rotation), q);
    }
  }
}

void draw_streak(Game g, ObjectP o) {
  if (!(scene_work(o)->flags & kSceneObjStreak)) return;
  GuestFrame frame(g);
  const Vec4P back = frame.alloc<Vec4>();
  const Vec4P end = frame.alloc<Vec4>();
  const Vec4P pos = o.at(&GameObject::pos);
  // The view is built eye-relative: the depth sort takes the streak's place from the camera (the
  // billboard itself takes world points and draws them from the camera).
  const Vec4P from_camera = frame.alloc<Vec4>();
  Vec4_Diff(g, from_camera, pos, (*g_ActiveCamera).at(&GameObject::pos));
  // Must be paired with Gfx_EndObject; the flag test returns before this point, so no path leaves
  // the pair open.
  Gfx_BeginObjectBounded(g, g_Gfx.ptr(), from_camera);
  Vec4_MulScalar(g, back, o.at(&GameObject::rot), kSceneObjStreakLength);
  Vec4_Diff(g, end, pos, back);
  Model_DrawBillboard(g, pos, end, kSceneObjF, kStreakColour, kStreakFlags);
  Gfx_EndObject(g, g_Gfx.ptr());
}

void action(Game g, ObjectP o, Ptr<const char> keyword) {
  // The case number is the table index + 1: "APPEAR" at index 1 is case 2. Reordering the table
  // changes what the words do. An unknown word ends past the last action and reaches default.
  u32 n = 0;
  while (n < kSceneActions && libc::strcasecmp(g, keyword, g_SceneActionKeywords[static_cast<s32>(n)]) != 0) ++n;
  const SceneObjWorkP w = scene_work(o);
  // The cases edit this copy, and the last line writes it back over w->flags. A new case must
  // change flags, since a direct change to w->flags would be lost.
  u32 flags = w->flags;
  switch (n + 1) {
    case 1: {
      const f32 speed = w->speed * kSceneObjSpeedFactor;
      const f32 q3 = kSceneObjQ3;
      // The floats go in as raw bits beside the integers. The effect receives the address of the
      // one shared g_SceneFxParams block, which the next use of this action overwrites.
      const std::array<u32, 7> block = {std::bit_cast<u32>(speed), std::bit_cast<u32>(q3), 2, 0, 0, 0, 0};
      for (u32 i = 0; i < block.size(); ++i) *g_SceneFxParams[static_cast<s32>(i)] = block[i];
      scene_objects_spawn(g, 75, o, g_SceneFxParams.addr);
      break;
    }
    case 2:
      o->effect_strength = 0;
      // Each fade clears the other; with both set, draw_request would add and subtract in the same
      // call.
      flags = (flags & ~kSceneObjFadeOut) | kSceneObjFadeIn;
      break;
    case 3:
      o->effect_strength = 255;
      flags = (flags & ~kSceneObjFadeIn) | kSceneObjFadeOut;
      break;
    case 4: scene_objects_spawn(g, 74, o, 3); break;
    case 5: scene_objects_spawn(g, 74, o, 0); break;
    case 6: scene_objects_spawn(g, 82, o, 0); break;
    case 7:
      if (const ObjectP e = scene_objects_spawn(g, 83, o, 1))
        e.store<u32>(kEffectTargetWord, g_SceneRecords[kTargetRecord]->object.addr());
      break;
    case 8: scene_objects_spawn(g, 88, o, 2); break;
    // Kept so that action 10 can stop this trail later.
    case 9: w->trail = scene_objects_spawn(g, 88, o, 3); break;
    case 10:
      if (w->trail) Fx_SetStopFlag(g, w->trail);
      break;
    case 11: o->frame_flags |= kSceneObjHidden; break;
    case 12: scene_objects_spawn(g, 82, o, 3); break;
    case 13: scene_objects_spawn(g, 82, o, 2); break;
    case 14: Obj_SpawnClass(g, 80, 0x449, Ptr<Vec4>{}, Ptr<Vec4>{}, o, 0); break;
    case 15:
      Sfx_Trigger(g, g_SoundManager.ptr(), kSceneObjRiseSound, Ptr<const Vec4>{}, 0, 0);
      flags = (flags & ~kSceneObjVariantFall) | kSceneObjVariantRise;
      break;
    // Rises from the present time, as 15 does without its sound; 19 and 20 jump to the end
    // instead.
    case 16: flags = (flags & ~kSceneObjVariantFall) | kSceneObjVariantRise; break;
    case 17:
      w->sound_countdown = kSceneObjCountdown;
      flags = (flags & ~kSceneObjVariantRise) | kSceneObjVariantFall | kSceneObjVariantSnap;
      break;
    case 18: flags = (flags & ~kSceneObjVariantRise) | kSceneObjVariantFall | kSceneObjVariantSnap; break;
    case 19:
    case 20: flags = (flags & ~kSceneObjVariantFall) | kSceneObjVariantRise | kSceneObjVariantSnap; break;
    case 21: flags |= kSceneObjInput4; break;
    case 22:
      // Undoes both 11 and 23: 11 sets only the frame flag, while 23 also clears object flag 0x20.
      o->frame_flags &= ~kSceneObjHidden;
      Obj_SetFlags(g, o, 0x20);
      break;
    case 23:
      o->frame_flags |= kSceneObjHidden;
      Obj_ClearFlags(g, o, 0x20);
      break;
    case 24:
      o->render_mask |= kSceneObjStreakList;
      flags |= kSceneObjStreak;
      break;
    default: break;  // no action keyword
  }
  w->flags = flags;
}

// words starts at the command's second argument. "FIRE 2 GUN 5 30" reaches record 2's object with
// "GUN", "5" and "30": it fires at record 5 with a count of 30. Any other keyword leaves the
// object unchanged.
void fire_order(Game g, ObjectP o, Ptr<const u32> words) {
  if (libc::strcasecmp(g, Ptr<const char>(words[0]), k_SceneFireKeyword.begin()) != 0) return;
  const SceneObjWorkP w = scene_work(o);
  w->flags |= kSceneObjFiring;
  w->fire_record = static_cast<s8>(libc::atoi(g, Ptr<const char>(words[1])));
  const s32 count = libc::atoi(g, Ptr<const char>(words[2]));
  // Zero, negative or non-numeric text counts as 1. Only the low byte is kept, so 300 becomes 44.
  w->fire_count = count > 1 ? static_cast<u8>(count) : 1;
}

}  // namespace

// arg depends on the message: a draw request's address, a keyword's address, or the address of an
// array of word addresses. Update and billboard ignore it. The timeline walk calls this directly
// for the two scene messages.
GAME_BODY(SceneObj_Handler, void, ObjectP o, u8 msg, u32 arg) {
  switch (msg) {
    case MSG_UPDATE: update(g, o); break;
    case kSceneObjDrawRequest: draw_request(g, o, ObjDrawRequestP(arg)); break;
    case kSceneObjBillboard: draw_streak(g, o); break;
    case MSG_SCENE_ACTION: action(g, o, Ptr<const char>(arg)); break;
    case MSG_SCENE_FIRE: fire_order(g, o, Ptr<const u32>(arg)); break;
    default: break;
  }
}

// The tests are independent, so one name can bring several attachments. It needs the object's
// class handler work area to be in place, as the spin flag is stored there.
GAME_BODY(Scene_SpawnByName, void, ObjectP o, Ptr<const char> name) {
  auto has = [&](u32 i) { return static_cast<bool>(libc::strstr(g, name, g_SceneAttachWords[static_cast<s32>(i)])); };
  if (has(0)) {
    Obj_SetFlags(g, o, kSceneObjHidden);
    // Starts at strength 0; action 2 is what fades it in.
    o->effect_strength = 0;
  }
  if (has(1)) {
    Obj_SetFlags(g, o, kSceneObjHidden);
    o->effect_strength = 0;
    scene_objects_spawn(g, 85, o, 0);
  }
  if (libc::strstr(g, name, k_SceneFreeModelWord.begin())) scene_objects_spawn(g, 87, o, 0);
  // "ship" is also found inside "ship_s" and "ship_w", so those are ruled out: "ship.mdl" gets the
  // attachment, "ship_s.mdl" does not.
  if (has(3) && !has(4) && !has(5)) scene_objects_spawn(g, 78, o, 0);
  // Passes the address of the caller's buffer, not a copy. command_model releases that buffer on
  // return and may write a second model's name into it before then, so the text holds good only
  // during the spawn.
  if (has(6)) scene_objects_spawn(g, 77, o, name.addr());
  if (has(7)) scene_work(o)->flags |= kSceneObjSpin;
}
