// Replay event playback: each event entry of a frame record redoes on the re-created objects
// what the live code did when it was recorded: effects, shots and impacts, links between
// objects, the forced and weapon views of the camera, the replay sound channels, model changes
// and handler swaps.
#include "game/effects/effects.h"
#include "game/effects/explosion.h"
#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/libc/libc.h"
#include "game/player/aircraft_setup.h"
#include "game/player/player.h"
#include "game/player/player_sounds.h"
#include "game/replay/engine_sound.h"
#include "game/replay/replay_playback.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"
#include "game/units/unit_devices.h"
#include "game/weapons/gun.h"

// Reads one event from the frame record through Replay_PlayEvent: a three-byte head with an object
// id and a kind, then a payload that is copied to the guest frame before any of it is used. The id
// is turned into a live object, and a switch on the kind hands the object and the payload's
// address to a helper. Effects that later events must find again are kept as a handle in the
// object's class work area, and sounds as a voice under a channel number. The forced camera view
// is started through the shared camera state, which the playback code reads later in the same
// frame.
PROVISIONAL_STRING(k_ReplayAnimSuffix, "_anm");

namespace {

constexpr u32 kPayloadMax = 40;  // event 8, the largest
constexpr u32 kReplayEventsNameBytes = 16;
constexpr u32 kReplayEventsParamRowBytes = 392;
constexpr s32 kReplayEventsLinkedWord = 8;  // class work word: the linked effect's handle
constexpr s32 kFacingWord = 12;             // class work word: the object an event-18 link names
constexpr s32 kLatchFloat = 16;             // class work float of event 14
constexpr s32 kMarkByte = 21;               // class work byte of event 16
// Event 6 compares its whole code with this value, so the top four bits are zero and the linked
// effect is of class 2 with subtype 1024 + 77 = 1101.
constexpr u32 kLinkedEffectCode = 77;
constexpr s32 kMuzzleFlashSubtype = 1042;
constexpr s16 kEffectIdBase = 1024;
constexpr s32 kReplayAircraftCodes = 40;  // aircraft 0..39

ReplayCamState& replay_events_cam() { return *g_ReplayCam; }
Ptr<u32> replay_events_work_word(ObjectP o, s32 offset) {
  return Ptr<u32>(o.at(&GameObject::work).begin().addr() + offset);
}
// The handle is resolved anew at each use, because the effect may have ended since it was linked;
// the result is then null and callers must test it.
ObjectP linked(Game g, ObjectP o) {
  return Obj_FromHandle(g, g_ObjectTable.ptr(), *replay_events_work_word(o, kReplayEventsLinkedWord));
}
ObjectP replay_events_spawn(Game g, s32 cls, s32 subtype, ObjectP owner, u32 user_word) {
  return Obj_SpawnClass(g, cls, static_cast<s16>(subtype), Ptr<Vec4>(), Ptr<Vec4>(), owner, user_word);
}
// Reads three packed floats at a guest address and sets w to zero; the caller must have 12
// readable bytes there.
Vec4 vec3(u32 at) { return Vec4{load<f32>(at), load<f32>(at + 4), load<f32>(at + 8), 0.0f}; }

// The effect class of an event-6 code's top four bits.
s32 effect_class(u16 code) {
  // The low twelve bits are left to the caller as the subtype: code 0x2005 gives class 82 here and
  // subtype 1024 + 5 = 1029 in positioned_effect.
  switch (code & 0xF000) {
    case 0x1000: return 81;
    case 0x2000: return 82;
    case 0x3000: return 90;
    case 0x4000: return 80;
    default: return 2;
  }
}

// Event 3 moves the object to the recorded place for the length of the spawn and then puts it
// back, so the class 75 object is made while its owner stands where the event happened. The
// payload's address goes along as the user word; it lies in the frame of Replay_PlayEvent and is
// valid only until that returns.
void large_effect(Game g, ObjectP o, u32 p) {
  const Vec4 pos = o->pos, rot = o->rot;
  o->pos = vec3(p + 16);
  // The direction is stored as three 16-bit values, which this divisor turns back into floats.
  const f32 q = k_FxExplosionDirQuant;
  o->rot = Vec4{load<s16>(p + 10) / q, load<s16>(p + 12) / q, load<s16>(p + 14) / q, 0.0f};
  replay_events_spawn(g, 75, 0, o, p);
  o->pos = pos, o->rot = rot;
  // A byte of 0 or 1 also starts the forced view. The countdown is cleared first, so one left
  // running by event 17 does not carry over into the new view.
  if (load<u8>(p + 8) <= 1) {
    replay_events_cam().forced_end_countdown = 0;
    replay_events_cam().forced_count = 1;
    replay_events_cam().forced_variant = 0;
    Replay_ResetSounds(g, g_ReplayEngineSound.ptr());
  }
}

// Payload of event 6: position at 0, rotation at 12, code at 24 and model parameter at 26. A
// failed spawn leaves an existing link untouched.
void positioned_effect(Game g, ObjectP o, u32 p) {
  const u16 code = load<u16>(p + 24);
  const ObjectP fx = replay_events_spawn(g, effect_class(code), (code & 0xFFF) + kEffectIdBase, o, 0);
  if (!fx) return;
  fx->pos = vec3(p);
  fx->rot2 = vec3(p + 12);
  Model_SetParamB(g, fx, static_cast<f32>(load<u16>(p + 26)));
  // Storing the handle is what lets events 7, 9, 10, 11, 12 and 25 reach this effect later through
  // the same work word.
  if (code == kLinkedEffectCode)
    *replay_events_work_word(o, kReplayEventsLinkedWord) = Obj_ToHandle(g, g_ObjectTable.ptr(), fx);
}

// Event 8 has no owner: the object named in the event's head is not used. The last field read is
// the 16-bit value at 38, which makes the payload 40 bytes, the size of kPayloadMax.
void ballistic(Game g, u32 p) {
  const ObjectP fx = replay_events_spawn(g, 2, load<s16>(p + 36) + kEffectIdBase, ObjectP(), 0);
  if (!fx) return;
  fx->pos = vec3(p);
  fx->rot = vec3(p + 12);  // the velocity
  fx->rot2 = vec3(p + 24);
  Model_SetParamB(g, fx, static_cast<f32>(load<u16>(p + 38)));
  fx->handler = ObjHandler(ReplayFx_BallisticHandler.addr);
}

// The linked effect, made with the user word when it is gone; null when it cannot be made.
ObjectP linked_or_new(Game g, ObjectP o, u32 user_word) {
  // The user word counts only when a new class 88 effect is made; a live one is returned as it is.
  // A new effect overwrites the stale handle, so the next call finds it instead of spawning again.
  ObjectP fx = linked(g, o);
  if (!fx) {
    fx = replay_events_spawn(g, 88, 0, o, user_word);
    if (fx) *replay_events_work_word(o, kReplayEventsLinkedWord) = Obj_ToHandle(g, g_ObjectTable.ptr(), fx);
  }
  return fx;
}

void sound_start(Game g, u32 p) {
  GuestFrame frame(g);
  const Vec4P place = frame.alloc<Vec4>(3);
  ReplaySnd_UnpackPlacement(g, p, place, place + 1, place + 2);
  u32 id = load<u32>(p + 28);
  // The top bit marks a sound with three consecutive variants chosen by the current view. With id
  // 0x80000064 the base is 100: mode 1 plays 100, mode 6 plays 101 and other modes play 102, the
  // same mapping as View_GetMode uses in a replay.
  if (id & 0x80000000u) {
    const s32 mode = ReplayCam_GetMode(g);
    id = (id & 0x7FFFFFFFu) + (mode == 1 ? 0 : mode == 6 ? 1 : 2);
  }
  // Both distances must be nonzero for the distance-limited call; if either is zero the sound goes
  // straight to the sound manager.
  const u16 near = load<u16>(p + 24), far = load<u16>(p + 26);
  const s32 voice = near != 0 && far != 0
                        ? Player_PlayDistanceSe(g, id, place, (place + 1).addr(), (place + 2).addr(), near, far)
                        : Sfx_Trigger(g, g_SoundManager.ptr(), id, place, (place + 1).addr(), (place + 2).addr());
  // A sound without a channel is started and then forgotten, so events 20 and 21 cannot reach it.
  // With a channel the voice is stored as returned, and those events test it for being negative.
  const u8 channel = load<u8>(p + 32);
  if (channel != kReplayNoChannel) ReplaySnd_SetChannel(g, channel, voice);
}

// Event 20 follows a sound that event 19 started. The channel byte is at 28, after the placement,
// volume, pan and pitch; a negative voice means there is nothing to move.
void sound_move(Game g, u32 p) {
  const s32 voice = ReplaySnd_GetChannel(g, load<u8>(p + 28));
  if (voice < 0) return;
  GuestFrame frame(g);
  const Vec4P place = frame.alloc<Vec4>(3);
  ReplaySnd_UnpackPlacement(g, p, place, place + 1, place + 2);
  const f32 volume = load<u8>(p + 24) / kReplaySoundVolumeScale;
  // At or below the threshold just the position is updated, and the voice keeps the volume, pan
  // and pitch it had.
  if (volume > kReplaySoundVolumeThreshold) {
    Snd_UpdateSe3D(g, g_SoundManager.ptr(), voice, place, place + 1, place + 2, volume, SndPan<s32>(load<s8>(p + 25)),
                   SndPitch<s32>(load<s16>(p + 26)));
  } else {
    Snd_SetSePosition(g, g_SoundManager.ptr(), voice, place, place + 1, place + 2);
  }
}

// The voice is looked up before the channel is freed, since afterwards its number could no longer
// be found to stop it.
void sound_stop(Game g, u32 p) {
  const u8 channel = load<u8>(p);
  const s32 voice = ReplaySnd_GetChannel(g, channel);
  if (voice < 0) return;
  Snd_StopSe(g, g_SoundManager.ptr(), voice);
  ReplaySnd_FreeChannel(g, channel);
}

// Event 24: the model and texture set the object shows from now on.
void model_change(Game g, ObjectP o, u32 p) {
  GuestFrame frame(g);
  // Names from the record, ended within their 16 bytes.
  const Ptr<char> model = frame.alloc<char>(kReplayEventsNameBytes + 1),
                  texture = frame.alloc<char>(kReplayEventsNameBytes + 1);
  // The model name fills payload bytes 0 to 15 and the texture name bytes 16 to 31. A name may use
  // all 16 bytes without a terminator, hence the 17-byte buffers and the zero written at index 16.
  libc::memcpy(g, model, Ptr<const void>(p), kReplayEventsNameBytes);
  libc::memcpy(g, texture, Ptr<const void>(p + kReplayEventsNameBytes), kReplayEventsNameBytes);
  model[static_cast<s32>(kReplayEventsNameBytes)] = 0, texture[static_cast<s32>(kReplayEventsNameBytes)] = 0;
  // When the object already shows both resources nothing is restarted, so its running animation is
  // not disturbed. Resource numbers are compared by their low 16 bits.
  if ((Model_GetResByName(g, o, model) & 0xFFFF) == o->base_model_slot &&
      (Model_GetResByName(g, o, texture) & 0xFFFF) == o->base_texture_slot)
    return;
  const bool player = o->replay_kind == kReplayKindPlayer;
  // The aircraft number is in characters 3 and 4 of the model name: '1' and '2' give 10 * 1 + 2 =
  // 12. The colour is character 7 of the texture name. Both are used below for objects of the
  // player kind alone.
  const s32 aircraft = 10 * (model[3] - '0') + (model[4] - '0');
  const s32 colour = texture[7] - '0';
  // A name that decodes to no aircraft or colour of the game changes nothing.
  if (player && (aircraft < 0 || aircraft >= kReplayAircraftCodes || colour < 0 || colour > 3)) return;
  const Ptr<char> anim = frame.alloc<char>(32);
  libc::memset(g, anim, 0, 32);
  // The animation name is the first six characters of the model name followed by the suffix.
  // Copying to strlen(anim) also handles a shorter model name, and at most 6 + 4 characters and
  // the terminator go into the 32 bytes.
  libc::memcpy(g, anim, model, 6);
  anim[6] = 0;
  libc::strcpy(g, anim + static_cast<s32>(libc::strlen(g, anim)), k_ReplayAnimSuffix.ptr());
  Model_ReleaseAnim(g, o);
  if (!player) {
    Model_StartAnimByName(g, o, model, texture, Ptr<const char>(), 0);
    return;
  }
  Model_StartAnimByName(g, o, model, texture, anim, 0);
  // play_player builds the name of the control resource from aircraft[0], so the number must
  // change together with the model or the new model would be driven by the old aircraft's data.
  g_ReplayPlay->aircraft[0] = static_cast<s16>(aircraft);
  g_ReplayPlay->aircraft[1] = static_cast<s16>(colour);
  // The cockpit belongs to the previous aircraft. Clearing the pointer makes Replay_Control create
  // another one after the event list of this frame.
  if (const ObjectP cockpit = replay_events_cam().cockpit_object) Obj_SetState(g, cockpit, 2);
  replay_events_cam().cockpit_object = ObjectP();
  // The live parameter row must match the new aircraft as well. Rows follow a four-byte head:
  // aircraft 3 starts at 4 + 392 * 3 = 1180. Without the table the old row stays.
  const u32 table = Res_GetByName(g, k_PlayerPlParamName);
  if (table != 0)
    guest_copy(g_PlayerAircraft.ptr().at(&PlayerAircraft::live_row).addr(),
               table + 4 + kReplayEventsParamRowBytes * static_cast<u32>(aircraft), kReplayEventsParamRowBytes,
               kReplayEventsParamRowBytes);
}

}  // namespace

// A head or payload that does not fit marks the record as bad and returns without moving further.
// The caller's loop then ends, because peek_i16 gives -1 on a bad record.
GAME_BODY(Replay_PlayEvent, void, ReplayCursorP cursor) {
  if (!replay_record_fits(cursor, 3)) return;
  GuestFrame frame(g);
  const Ptr<s16> id = frame.alloc<s16>();
  const Ptr<u8> kind = frame.alloc<u8>();
  ReplayCursor_ReadI16(g, cursor, id);
  ReplayCursor_ReadU8(g, cursor, kind);
  // The payload, copied out of the record whole or not at all.
  const u32 bytes = replay_event_bytes(*kind);
  const u32 p = frame.alloc<u8>(kPayloadMax).addr();
  if (!replay_record_fits(cursor, bytes)) return;
  // The payload is consumed before the object is looked up, so the cursor reaches the next event
  // even when this one cannot be played.
  ReplayCursor_Read(g, cursor, Ptr<void>(p), bytes);
  // The lookup can create the object, so an event may bring it into being. It runs for all kinds,
  // including sounds and camera events that do not use the object.
  const ObjectP o = Replay_GetObjectForId(g, *id);
  // An object that could not be made (the pool is full) takes no event.
  if (o) {
    switch (*kind) {
      case 0: Obj_SetState(g, o, 2); break;
      case 1: replay_events_spawn(g, 74, 0, o, 0); break;
      case 2:
        // The weapon view's next shot is replaced only while no followed shot is alive.
        if (!Obj_FromHandle(g, g_ObjectTable.ptr(), replay_events_cam().followed_shot))
          replay_events_cam().newest_shot = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
        break;
      case 3: large_effect(g, o, p); break;
      case 4: {
        // Shots and impacts are dropped when the presenter object is gone or could not be spawned
        // at the start of the replay.
        if (!Obj_FromHandle(g, g_ObjectTable.ptr(), *g_ReplayPresenter)) break;
        const Vec4P shot = frame.alloc<Vec4>(2);
        shot[0] = vec3(p), shot[1] = vec3(p + 12);
        Gun_ReplayFire(g, shot, shot + 1, load<u8>(p + 24), load<u8>(p + 25));
        // The muzzle flash appears only when the recorded gun type equals that of the player's
        // flight row, compared as bytes.
        if (const PlRowP row = *g_PlayerFlightRow; row && load<u8>(p + 24) == static_cast<u8>(row->gun_type))
          Replay_SpawnMuzzleFlash(g, o, shot);
        break;
      }
      case 5: {
        if (!Obj_FromHandle(g, g_ObjectTable.ptr(), *g_ReplayPresenter)) break;
        const Vec4P at = frame.alloc<Vec4>();
        *at = vec3(p);
        Gun_ReplayImpact(g, at, load<u8>(p + 12), load<u8>(p + 13));
        break;
      }
      case 6: positioned_effect(g, o, p); break;
      case 7:
        if (const ObjectP fx = linked(g, o)) Obj_SetState(g, fx, 2);
        break;
      case 8: ballistic(g, p); break;
      case 9:
        // Position and rotation are written whether the effect was found or just made, so repeated
        // events move one effect along. Event 11 below differs: it takes the position from the
        // object and writes rot2 instead of rot.
        if (const ObjectP fx = linked_or_new(g, o, load<u8>(p + 24))) {
          fx->pos = vec3(p);
          fx->rot = vec3(p + 12);
        }
        break;
      case 10:
      case 12:
        if (const ObjectP fx = linked(g, o)) Fx_SetStopFlag(g, fx);
        break;
      case 11:
        if (const ObjectP fx = linked_or_new(g, o, 5)) {
          fx->pos = o->pos;
          fx->rot2 = vec3(p);
        }
        break;
      case 13: replay_events_spawn(g, 74, 0, o, 5); break;
      case 14:
        store<f32>(replay_events_work_word(o, kLatchFloat).addr(), load<f32>(p));
        Fx_ClearKindLatch(g, load<u8>(p + 4));
        break;
      case 15: *g_DeviceEventLatch = 1; break;
      case 16: o->work[kMarkByte] = 1; break;
      case 17: replay_events_cam().forced_end_countdown = kReplayForcedEndFrames; break;
      case 18: {
        // This second lookup can create an object too. If it fails, a zero is stored, which also
        // replaces a link set earlier.
        const ObjectP other = Replay_GetObjectForId(g, load<s16>(p));
        *replay_events_work_word(o, kFacingWord) = other ? Obj_ToHandle(g, g_ObjectTable.ptr(), other) : 0;
        break;
      }
      case 19: sound_start(g, p); break;
      case 20: sound_move(g, p); break;
      case 21: sound_stop(g, p); break;
      case 22: Fx_StartCameraShake(g); break;
      case 23: o->handler = ObjHandler(ReplayFx_SpinNodesHandler.addr); break;
      case 24: model_change(g, o, p); break;
      case 25:
        if (const ObjectP fx = linked(g, o)) Fx_ReleaseTube(g, fx);  // its ring starts
        break;
      case 26:
        // Starts the forced view as event 3 does, but with variant 1 and without resetting the
        // engine sounds.
        replay_events_cam().forced_end_countdown = 0;
        replay_events_cam().forced_count = 1;
        replay_events_cam().forced_variant = 1;
        break;
      default: break;
    }
  }
  // Ids are 16-bit and start on even positions. Event 8, for example, takes 3 + 40 = 43 bytes, so
  // one byte of padding is passed.
  ReplayCursor_Align(g, cursor, 2);
}

// Outside mode 1 the flash is put at the recorded start of the shot. In mode 1 that position is
// ignored and the flash is computed from the aircraft's own muzzle point, so that it stays on the
// gun as the object is shown now.
GAME_BODY(Replay_SpawnMuzzleFlash, void, ObjectP o, Vec4P shot) {
  const ObjectP flash = replay_events_spawn(g, 2, kMuzzleFlashSubtype, ObjectP(), 0);
  if (!flash) return;
  if (ReplayCam_GetMode(g) != 1) {
    flash->pos = *shot;
    return;
  }
  GuestFrame frame(g);
  const MtxP m = frame.alloc<Mtx>();
  // The matrix carries the muzzle point from the aircraft's space to the world, so it needs the
  // pose that this frame's object entry has already written.
  Mtx_FromPosRot(g, m, o.at(&GameObject::rot2), o.at(&GameObject::pos));
  const Vec4 muzzle = g_PlayerAircraft->gun_muzzle;
  const Vec4P point = frame.alloc<Vec4>();
  *point = Vec4{muzzle.x, muzzle.y - kReplayMuzzleDrop, muzzle.z, kReplayMuzzleW};
  Mtx_TransformPoint(g, flash.at(&GameObject::pos), point, m);
  Model_SetParamB(g, flash, 0.0f);
  const PlRowP row = *g_PlayerFlightRow;
  // Gun mounts 7 and 8 get a second flash on the other side: the same local point with x negated,
  // passed through the same matrix.
  if (row && (row->gun_mount == 7 || row->gun_mount == 8)) {
    if (const ObjectP second = replay_events_spawn(g, 2, kMuzzleFlashSubtype, ObjectP(), 0)) {
      point->x = -point->x;
      Mtx_TransformPoint(g, second.at(&GameObject::pos), point, m);
      Model_SetParamB(g, second, 0.0f);
    }
  }
}
