// The 3D emitter module: positioned plays, the emitters they arm, the per-tick update of pan,
// volume factor and Doppler pitch, the listener and the per-bank parameter tables.
#include "game/sound/3d/emitters.h"

#include <cmath>

#include "game/libc/libc.h"
#include "game/sound/3d/listener_math.h"
#include "game/sound/lib/banks.h"
#include "game/sound/lib/play.h"
#include "game/sound/lib/sound_config.h"
#include "game/sound/lib/voices.h"
#include "runtime/core/alx.h"

namespace {

// Places sounds around a listener by tying each playing voice to the emitter of the same number. A
// play finds the bank slot, computes the gain at the sound's distance, starts a voice if it is
// audible, then arms the emitter and binds the entry's distance parameters. Snd3D_Update handles
// the armed emitters, writes pan, volume factor and pitch factor to their voices and disarms them,
// so a sound must be armed again to follow further movement. All of this shares the module behind
// g_Snd3DModule: Snd3D_Init must come first, then banks through Snd3D_LoadBank and a listener with
// a front direction.
Snd3DModuleP module() { return *g_Snd3DModule; }

// Does no range check of its own; a voice number from outside must pass is_emitter_voice first.
Snd3DEmitterP emitter(Snd3DModuleP m, s32 voice) { return m.at(&Snd3DModule::emitters).begin() + voice; }

// The unsigned comparison also rejects negative numbers: -1 becomes 4294967295.
bool is_emitter_voice(s32 voice) { return static_cast<u32>(voice) < static_cast<u32>(kSnd3DEmitters); }

// An exact test that ignores w, which copy3 and the constructor never set. A NaN component counts
// as not zero.
bool is_zero(const Vec4& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// Copies x, y and z, leaving the fourth word of the destination.
void copy3(Ptr<Vec4> to, Snd3DVectorP from) {
  const Snd3DVector v = *from;
  to->x = v.x;
  to->y = v.y;
  to->z = v.z;
}

// The gain of distance d: full closer than near, falling linearly to the hold distance, held
// from there to far, 0 from far on (and whenever a comparison fails on a NaN).
f32 distance_gain(f32 d, const Snd3DEntryParams& p, f32 full) {
  // The slope is spread over near to far although it stops at the hold distance, so the gain drops
  // in one step at far. With near 10, hold 60, far 110 and full 1, distance 35 gives 0.75, 60 to
  // just under 110 gives 0.5, and 110 gives 0.
  const f32 range = p.far_distance - p.near_distance;
  if (d < p.near_distance) return full;
  if (d < p.hold_distance) return full - (d - p.near_distance) / range;
  if (d < p.far_distance) return full - (p.hold_distance - p.near_distance) / range;
  return 0.0f;
}

// The arguments of one play beyond the bank: what the variant passes on and its threshold.
struct EmittersPlay {
  u16 entry;
  // The defaults serve the variants that take no pan, pitch or group; volume and threshold have
  // none, so every variant must name them.
  s16 pan = 0, pitch = 0;
  s32 group = -1;
  Snd3DVectorP position, velocity, third;
  SndVoiceRefP ref;
  f32 volume;
  f32 threshold;
};

// Every play variant once its bank slot is known. The game does not check a slot or entry given
// by the caller before reading the parameter table; here a slot past the bank manager, an entry
// past the bank and a 3D-marked bank without a table are refused instead of read past.
s32 play_in_slot(Game g, u16 slot, const EmittersPlay& p) {
  // The order of the checks matters: the slot is bounded before it indexes the tables, and the
  // entry before Snd3D_ComputeGain reads its parameters.
  if (slot >= kSnd3DBankSlots) return kSndErrBankSlot;
  if (SndLib_BankMgrGetFlag(g, slot) == 0) return kSnd3DErrRefused;
  const Snd3DModuleP m = module();
  if (!m->tables[slot]) return kSnd3DErrRefused;
  if (p.entry >= SndLib_BankMgrEntryCount(g, slot)) return kSndErrEntry;

  const f32 gain = Snd3D_ComputeGain(g, m, p.position, SndBank<u16>(slot), SndEntry<u16>(p.entry));
  // Decided before a voice is started, so a sound out of range takes no voice and leaves the
  // reference and the emitters alone. A gain equal to the threshold still plays.
  if (gain < p.threshold) return kSnd3DErrInaudible;
  const s32 r = SndLib_StartVoice(g, SndBank<u16>(slot), SndEntry<u16>(p.entry), SndPan<s16>(p.pan),
                                  SndPitch<s16>(p.pitch), p.ref, kSndStartNew, p.group, p.volume, gain);
  // On a failed start no emitter is armed.
  if (r != 0) return r;
  // A start queued for the entry's delay arms the voice number the library wrote into the
  // reference, as a start does.
  Snd3D_SetEmitter(g, m, p.ref, p.position, p.velocity, p.third);
  // Snd3D_SetEmitter leaves the parameters as they are, so without this call a reused voice would
  // keep the distances of the sound it played before.
  Snd3D_BindEmitterParams(g, m, p.ref->voice, SndBank<u16>(slot), SndEntry<u16>(p.entry));
  return 0;
}

s32 play_by_number(Game g, u16 number, const EmittersPlay& p) {
  const s32 slot = SndLib_BankMgrFind(g, number);
  // A negative answer is an error code and is passed on. It must be caught before the cast, which
  // would turn -1 into slot 65535.
  if (slot < 0) return slot;
  return play_in_slot(g, static_cast<u16>(slot), p);
}

}  // namespace

// ---- module lifetime ----

GAME_BODY(Snd3D_Init, s32) {
  const Snd3DModuleP m(libc::operator_new(g, sizeof(Snd3DModule)).addr());
  *g_Snd3DModule = m;
  // Without memory the module pointer stays null and construction is skipped; the result is 0
  // either way, so it does not tell the caller which happened.
  if (m) Snd3D_Construct(g, m);
  return 0;
}

GAME_BODY(Snd3D_Shutdown, s32) {
  // A second shutdown, or one without a module, finds a null pointer and does nothing.
  if (const Snd3DModuleP m = module()) libc::operator_delete(g, m);
  *g_Snd3DModule = Snd3DModuleP{};
  return 0;
}

// Gives the raw memory from operator_new its starting state. Doppler scale and pitch limit come
// from g_SndCfg3D, so the configuration must be filled in before Snd3D_Init.
GAME_BODY(Snd3D_Construct, s32, Snd3DModuleP m) {
  const Snd3DParams cfg = *g_SndCfg3D;
  m->param0 = cfg.values[0];
  m->doppler_scale = cfg.values[2];
  m->max_pitch = cfg.values[3];
  for (s32 s = 0; s < kSnd3DBankSlots; ++s) m->tables[s] = Snd3DEntryParamsP{};
  // A zero front vector makes Snd3D_Update return early, so no emitter is handled until a listener
  // has been set.
  for (Vec4 Snd3DModule::*v : {&Snd3DModule::listener_position, &Snd3DModule::listener_velocity,
                               &Snd3DModule::listener_front, &Snd3DModule::listener_up}) {
    const Ptr<Vec4> p = m.at(v);
    p->x = p->y = p->z = 0.0f;
  }
  for (s32 v = 0; v < kSnd3DEmitters; ++v) {
    const Snd3DEmitterP e = emitter(m, v);
    e->active = 0;
    for (Vec4 Snd3DEmitter::*f : {&Snd3DEmitter::position, &Snd3DEmitter::velocity}) {
      const Ptr<Vec4> p = e.at(f);
      p->x = p->y = p->z = 0.0f;
    }
    e->third = Snd3DVector{};
    // Null marks an emitter that no play has bound yet; Snd3D_Update tests for it.
    e->params = Snd3DEntryParamsP{};
    e->ref = SndVoiceRefP{};
  }
  return 0;
}

// ---- plays ----

GAME_BODY(Snd3D_PlayByNumberPlain, s32, SndBank<u16> number, SndEntry<u16> entry, Snd3DVectorP position,
          Snd3DVectorP velocity, Snd3DVectorP third, SndVoiceRefP ref) {
  // Pan and pitch stay 0 and the group -1, with the volume fixed by a constant.
  return play_by_number(g, number,
                        {.entry = entry,
                         .position = position,
                         .velocity = velocity,
                         .third = third,
                         .ref = ref,
                         .volume = k_Snd3DVolumeByNumberPlain,
                         .threshold = k_Snd3DThresholdByNumberPlain});
}

GAME_BODY(Snd3D_PlayByNumber, s32, SndBank<u16> number, SndEntry<u16> entry, SndPan<s16> pan, SndPitch<s16> pitch,
          Snd3DVectorP position, Snd3DVectorP velocity, Snd3DVectorP third, SndVoiceRefP ref, f32 volume) {
  return play_by_number(g, number,
                        {.entry = entry,
                         .pan = pan,
                         .pitch = pitch,
                         .position = position,
                         .velocity = velocity,
                         .third = third,
                         .ref = ref,
                         .volume = volume,
                         .threshold = k_Snd3DThresholdByNumber});
}

// Takes the slot itself, as Snd3D_LoadBank writes it, and so skips the search by bank number; a
// slot out of range is refused in play_in_slot.
GAME_BODY(Snd3D_PlayBySlot, s32, SndBank<u16> slot, SndEntry<u16> entry, Snd3DVectorP position, Snd3DVectorP velocity,
          Snd3DVectorP third, SndVoiceRefP ref) {
  return play_in_slot(g, slot,
                      {.entry = entry,
                       .position = position,
                       .velocity = velocity,
                       .third = third,
                       .ref = ref,
                       .volume = k_Snd3DVolumeBySlot,
                       .threshold = k_Snd3DThresholdBySlot});
}

GAME_BODY(Snd3D_PlayBySlotParams, s32, SndBank<u16> slot, SndEntry<u16> entry, SndPan<s16> pan, SndPitch<s16> pitch,
          Snd3DVectorP position, Snd3DVectorP velocity, Snd3DVectorP third, SndVoiceRefP ref, f32 volume) {
  return play_in_slot(g, slot,
                      {.entry = entry,
                       .pan = pan,
                       .pitch = pitch,
                       .position = position,
                       .velocity = velocity,
                       .third = third,
                       .ref = ref,
                       .volume = volume,
                       .threshold = k_Snd3DThresholdBySlotParams});
}

// The group is widened from 8 bits with its sign, so passing -1 equals a play without a group.
GAME_BODY(Snd3D_PlayByNumberInGroup, s32, SndBank<u16> number, SndEntry<u16> entry, s8 group, Snd3DVectorP position,
          Snd3DVectorP velocity, Snd3DVectorP third, SndVoiceRefP ref) {
  return play_by_number(g, number,
                        {.entry = entry,
                         .group = group,
                         .position = position,
                         .velocity = velocity,
                         .third = third,
                         .ref = ref,
                         .volume = k_Snd3DVolumeByNumberInGroup,
                         .threshold = k_Snd3DThresholdByNumberInGroup});
}

GAME_BODY(Snd3D_PlayByNumberInGroupParams, s32, SndBank<u16> number, SndEntry<u16> entry, s8 group, SndPan<s16> pan,
          SndPitch<s16> pitch, Snd3DVectorP position, Snd3DVectorP velocity, Snd3DVectorP third, SndVoiceRefP ref,
          f32 volume) {
  return play_by_number(g, number,
                        {.entry = entry,
                         .pan = pan,
                         .pitch = pitch,
                         .group = group,
                         .position = position,
                         .velocity = velocity,
                         .third = third,
                         .ref = ref,
                         .volume = volume,
                         .threshold = k_Snd3DThresholdByNumberInGroupParams});
}

GAME_BODY(Snd3D_PlayBySlotInGroup, s32, SndBank<u16> slot, SndEntry<u16> entry, s8 group, Snd3DVectorP position,
          Snd3DVectorP velocity, Snd3DVectorP third, SndVoiceRefP ref) {
  return play_in_slot(g, slot,
                      {.entry = entry,
                       .group = group,
                       .position = position,
                       .velocity = velocity,
                       .third = third,
                       .ref = ref,
                       .volume = k_Snd3DVolumeBySlotInGroup,
                       .threshold = k_Snd3DThresholdBySlotInGroup});
}

// The fullest variant by slot: nothing is left to the defaults, and only the threshold is fixed.
GAME_BODY(Snd3D_PlayBySlotInGroupParams, s32, SndBank<u16> slot, SndEntry<u16> entry, s8 group, SndPan<s16> pan,
          SndPitch<s16> pitch, Snd3DVectorP position, Snd3DVectorP velocity, Snd3DVectorP third, SndVoiceRefP ref,
          f32 volume) {
  return play_in_slot(g, slot,
                      {.entry = entry,
                       .pan = pan,
                       .pitch = pitch,
                       .group = group,
                       .position = position,
                       .velocity = velocity,
                       .third = third,
                       .ref = ref,
                       .volume = volume,
                       .threshold = k_Snd3DThresholdBySlotInGroupParams});
}

// Uses the listener position of the moment and no direction. The slot must be in range and have a
// table, and the entry must lie inside the bank; play_in_slot checks this before calling.
GAME_BODY(Snd3D_ComputeGain, f32, Snd3DModuleP m, Snd3DVectorP position, SndBank<u16> slot, SndEntry<u16> entry) {
  const Snd3DEntryParams params = *(m->tables[slot] + entry);
  const Vec4 l = m->listener_position;
  const Snd3DVector p = *position;
  const f32 dx = l.x - p.x, dy = l.y - p.y, dz = l.z - p.z;
  // Float sums depend on their order, so rearranging the terms can change the last bits of the
  // gain.
  const f32 d = std::sqrt(dy * dy + dx * dx + dz * dz);
  return distance_gain(d, params, k_Snd3DGainFull);
}

// ---- emitters ----

GAME_BODY(Snd3D_SetEmitter, s32, Snd3DModuleP m, SndVoiceRefP ref, Snd3DVectorP position, Snd3DVectorP velocity,
          Snd3DVectorP third) {
  // The reference must already hold its voice number, which is why a play starts the voice first.
  const s32 v = ref->voice;
  if (!is_emitter_voice(v)) return 1;  // callers check; the emitters end at voice 31
  const Snd3DEmitterP e = emitter(m, v);
  copy3(e.at(&Snd3DEmitter::position), position);
  copy3(e.at(&Snd3DEmitter::velocity), velocity);
  e->third = *third;
  // The vectors are copied and may be temporary, but the reference is kept by address. It must
  // stay valid until the update has handled this emitter, since a stop goes through it.
  e->ref = ref;
  e->active = 1;
  return 1;
}

GAME_BODY(Snd3D_BindEmitterParams, void, Snd3DModuleP m, s32 voice, SndBank<u16> slot, SndEntry<u16> entry) {
  if (!is_emitter_voice(voice)) return;
  // Points into the bank's own table instead of copying the entry, so the bank must stay in memory
  // as long as an emitter bound to it can be armed.
  emitter(m, voice)->params = m->tables[slot] + entry;
}

GAME_BODY(Snd3D_SetEmitterPitch, void, Snd3DModuleP m, s32 voice, s16 pitch) {
  if (!is_emitter_voice(voice)) return;
  // Writes through the reference stored by Snd3D_SetEmitter, so that call must have been made for
  // this voice.
  emitter(m, voice)->ref->param_b = pitch;
  SndLib_VoiceSetPitch(g, voice, pitch);
}

// Arms the emitter for one more update at the new place; the distance parameters bound by the play
// stay in force.
GAME_BODY(Snd3D_SetEmitterPosition, s32, Snd3DVectorP position, Snd3DVectorP velocity, Snd3DVectorP third,
          SndVoiceRefP ref) {
  if (!is_emitter_voice(ref->voice)) return kSnd3DErrRefused;
  Snd3D_SetEmitter(g, module(), ref, position, velocity, third);
  return 0;
}

// The pan argument is ignored, because the next update derives the pan from the position.
GAME_BODY(Snd3D_UpdateEmitter, s32, SndPan<s16>, SndPitch<s16> pitch, Snd3DVectorP position, Snd3DVectorP velocity,
          Snd3DVectorP third, SndVoiceRefP ref, f32 volume) {
  if (!is_emitter_voice(ref->voice)) return kSnd3DErrRefused;
  const Snd3DModuleP m = module();
  SndLib_SetVoiceVolume(g, ref, volume);
  Snd3D_SetEmitter(g, m, ref, position, velocity, third);
  // Must follow Snd3D_SetEmitter, which stores the reference this call writes the pitch to.
  Snd3D_SetEmitterPitch(g, m, ref->voice, pitch);
  return 0;
}

// Stops the voice only; the emitter's active mark is left as it is.
GAME_BODY(Snd3D_StopEmitter, s32, SndVoiceRefP ref) {
  SndLib_StopVoiceRef(g, ref);
  return 0;
}

// ---- listener, Doppler scale, banks, tick ----

GAME_BODY(Snd3D_SetListener, s32, Snd3DVectorP position, Snd3DVectorP velocity, Snd3DVectorP front, Snd3DVectorP up) {
  Snd3D_SetListenerVectors(g, module(), position, velocity, front, up);
  return 0;
}

// Takes copies, so the caller's vectors may be temporary. Front is a direction, not a point: the
// update adds it to the position to get the view target.
GAME_BODY(Snd3D_SetListenerVectors, void, Snd3DModuleP m, Snd3DVectorP position, Snd3DVectorP velocity,
          Snd3DVectorP front, Snd3DVectorP up) {
  copy3(m.at(&Snd3DModule::listener_position), position);
  copy3(m.at(&Snd3DModule::listener_velocity), velocity);
  copy3(m.at(&Snd3DModule::listener_front), front);
  copy3(m.at(&Snd3DModule::listener_up), up);
}

GAME_BODY(Snd3D_SetDopplerScale, s32, f32 scale) {
  module()->doppler_scale = scale;
  return 0;
}

// Writes the same field as Snd3D_SetDopplerScale, so the later call of either wins and replaces
// the configured value.
GAME_BODY(Snd3D_SetDopplerScaleAlt, s32, f32 scale) {
  module()->doppler_scale = scale;
  return 0;
}

GAME_BODY(Snd3D_Nop, s32) { return 0; }

// The game enters the table whatever the registration answered, under whatever the slot
// variable then holds (the caller's value after a failure); a failed registration enters
// nothing here and its error is passed on.
GAME_BODY(Snd3D_LoadBank, s32, SndBankHeaderP header, u32 data, Ptr<u16> slot) {
  const s32 r = SndLib_RegisterBank(g, header, data, slot);
  if (r != 0) return r;
  const u16 count = header->count;
  // The table lies behind 16 bytes and a further 80 for each entry: with 3 entries it starts at
  // offset 256. It stays inside the bank's memory, so the header must outlive the bank's use.
  const Snd3DEntryParamsP table(header.addr() + 16 + 80u * count);
  Snd3D_SetBankTable(g, module(), count, *slot, table);
  return 0;
}

// The count argument is ignored. A slot past the end stores nothing and still answers 0.
GAME_BODY(Snd3D_SetBankTable, s32, Snd3DModuleP m, s32, u16 slot, Snd3DEntryParamsP table) {
  if (slot < kSnd3DBankSlots) m->tables[slot] = table;
  return 0;
}

GAME_BODY(Snd3D_ClearLastBankTable, s32, Snd3DModuleP m) {
  // Searches from the top and clears one table at most: with tables in slots 0 and 2, slot 2 is
  // cleared and 0 stays.
  for (s32 s = kSnd3DBankSlots - 1; s >= 0; --s) {
    if (m->tables[s]) {
      m->tables[s] = Snd3DEntryParamsP{};
      break;
    }
  }
  return 0;
}

GAME_BODY(Snd3D_PopBank, s32) {
  // Done before the unload because the tables point into bank memory. The table goes whatever the
  // unload answers, and only the unload's result is returned.
  Snd3D_ClearLastBankTable(g, module());
  return SndLib_UnloadLastBank(g);
}

GAME_BODY(Snd3D_Tick, s32, u32 elapsed_ms) { return Snd3D_Update(g, module(), elapsed_ms); }

// ---- the update ----

GAME_BODY(Snd3D_Update, s32, Snd3DModuleP m, u32 elapsed_ms) {
  // The vector helpers take guest pointers, so their operands live in a guest frame instead of
  // host locals. One set is reused for every emitter.
  GuestFrame frame(g);
  const Ptr<Vec4> target = frame.alloc<Vec4>();
  const Ptr<Vec4> local = frame.alloc<Vec4>();
  const Ptr<Vec4> rel_velocity = frame.alloc<Vec4>();
  const Ptr<Vec4> rel_position = frame.alloc<Vec4>();
  const Ptr<Vec4> dir_velocity = frame.alloc<Vec4>();
  const Ptr<Vec4> dir_position = frame.alloc<Vec4>();

  // With no front direction there is no view: emitters stay armed for a later update.
  const Vec4 front = m->listener_front;
  if (is_zero(front)) return 0;
  const Vec4 eye = m->listener_position;
  target->x = eye.x + front.x;
  target->y = eye.y + front.y;
  target->z = eye.z + front.z;
  const Ptr<Vec4> listener_position = m.at(&Snd3DModule::listener_position);
  // Built once, before the loop: Snd3D_ToListenerSpace is given no matrix and relies on this call
  // having been made for the current listener.
  Snd3D_BuildViewMatrix(g, listener_position, target, m.at(&Snd3DModule::listener_up));

  // One value serves as full gain, as the neutral pitch factor and as the upper bound of the
  // cosine.
  const f32 full = k_Snd3DUpdateFull;
  for (s32 v = 0; v < kSnd3DEmitters; ++v) {
    const Snd3DEmitterP e = emitter(m, v);
    if (e->active != 1) continue;
    const SndVoiceRecordP r = SndLib_VoiceRecordOf(g, 0, v);
    // Disarmed before any of the skips below, so each arming is good for one update however that
    // update ends. A voice that is not armed again keeps the pan and factors last written.
    e->active = 0;
    // An emitter armed by a move before any play bound its parameters has no distances: its
    // voice keeps the values last written.
    const Snd3DEntryParamsP params = e->params;
    if (!params) continue;

    // The pan from the direction seen by the listener (z < 0 is in front).
    const Ptr<Vec4> position = e.at(&Snd3DEmitter::position);
    Snd3D_ToListenerSpace(g, local, position);
    const Vec4 l = *local;
    f32 angle;
    if (l.z > 0.0f) {
      // The arctangent of x / z cannot tell front from behind, so a base angle for the side is
      // used here. An x of exactly 0 takes the left base.
      const f32 base = l.x > 0.0f ? k_Snd3DAngleBehindRight : k_Snd3DAngleBehindLeft;
      angle = base - Snd3D_Atan(g, l.x / l.z);
    } else if (l.z == 0.0f) {
      // Kept apart because x / z would divide by zero.
      angle = l.x < 0.0f ? static_cast<f32>(k_Snd3DAngleLeft) : 0.0f;
    } else {
      // The minus makes the right side positive: x 1 and z -1 give a ratio of -1, hence plus the
      // arctangent of 1.
      angle = -Snd3D_Atan(g, l.x / l.z);
    }
    // Truncation goes toward zero on both sides, so 2.9 steps become 2 and -2.9 become -2.
    r->param_a = static_cast<s16>(alx_trunc_w_s(angle / k_Snd3DAnglePerPan));

    // The volume factor from the distance.
    const f32 d = std::sqrt(l.x * l.x + l.y * l.y + l.z * l.z);
    // Stored before the Doppler part, so an emitter skipped there for its cosine still gets its
    // new pan and volume.
    r->volume_factor = distance_gain(d, *params, full);

    // The pitch factor from the Doppler shift of the relative motion.
    Snd3D_Vec3Sub(g, rel_velocity, e.at(&Snd3DEmitter::velocity), m.at(&Snd3DModule::listener_velocity));
    Snd3D_Vec3Sub(g, rel_position, position, listener_position);
    f32 factor;
    // A zero vector has no direction to normalize. Without relative motion or distance the pitch
    // stays neutral, and the clamps and the stop below still apply.
    if (is_zero(*rel_velocity) || is_zero(*rel_position)) {
      factor = full;
    } else {
      Snd3D_Vec3Normalize(g, dir_velocity, rel_velocity);
      Snd3D_Vec3Normalize(g, dir_position, rel_position);
      // Positive when the emitter and the listener move apart, negative when they close in,
      // because both differences are taken in the same order.
      const f32 c = Snd3D_Vec3Dot(g, dir_velocity, dir_position);
      // Outside the bounds (NaN included) the pitch, the clamp and the stop wait for a tick
      // with a usable cosine.
      if (!(k_Snd3DCosLow <= c && c <= full)) continue;
      const f32 alpha = Snd3D_Acos(g, c);
      const f32 speed = Snd3D_Vec3Length(g, rel_velocity);
      const f32 shift = ((m->doppler_scale * speed) * Snd3D_Cos(g, alpha)) * k_Snd3DDopplerKa;
      // An elapsed time of 0 would divide by zero, so the shift is then used unscaled. Otherwise
      // half the time gives twice the deviation from the neutral factor.
      if (elapsed_ms != 0) {
        const f32 dt = static_cast<f32>(elapsed_ms) / k_Snd3DMsPerUnit;
        factor = full - (shift / dt) / k_Snd3DDopplerKb;
      } else {
        factor = full - shift / k_Snd3DDopplerKb;
      }
    }
    const f32 max = m->max_pitch;
    // Keeps the factor between full / max and max: with full 1 and max 2, a factor of 3 becomes 2
    // and -0.3 becomes 0.5. The bounds are in order only while max_pitch is at least 1.
    if (max < factor) factor = max;
    if (factor < full / max) factor = full / max;
    SndLib_VoiceSetPitchFactor(g, v, factor);

    if (r->volume_factor > k_Snd3DMaxVolume) r->volume_factor = k_Snd3DMaxVolume;
    // A voice whose gain has fallen this low is stopped, not just muted, so a sound that comes
    // back into range has to be played anew.
    if (r->volume_factor <= k_Snd3DSilence) Snd3D_StopEmitter(g, e->ref);
  }
  return 0;
}
