// The play entry points and the voice control entry points.
#include "game/sound/lib/play.h"

#include "game/sound/lib/banks.h"
#include "game/sound/lib/sound_config.h"
#include "game/sound/lib/voices.h"

namespace {

// The voice start of an entry of a registered slot.
s32 play_in(Game g, u16 slot, u16 entry, s16 a, s16 b, SndVoiceRefP ref, s32 group, f32 volume, f32 factor) {
  // Both callers establish that the slot is registered before its entry count is read here.
  // Entries count from 0, so in a bank of 10 entries, 9 is the last one accepted and 10 gives
  // kSndErrEntry.
  if (entry >= SndLib_BankMgrEntryCount(g, slot)) return kSndErrEntry;
  return SndLib_StartVoice(g, SndBank<u16>(slot), SndEntry<u16>(entry), SndPan<s16>(a), SndPitch<s16>(b), ref,
                           kSndStartNew, group, volume, factor);
}

s32 play_number(Game g, u16 number, u16 entry, s16 a, s16 b, SndVoiceRefP ref, s32 group, f32 volume, f32 factor) {
  const s32 slot = SndLib_BankMgrFind(g, number);
  // A negative result is the lookup's error code and goes back to the caller unchanged. It has to
  // be caught before the cast to u16, which would turn it into a plausible slot number.
  if (slot < 0) return slot;
  return play_in(g, static_cast<u16>(slot), entry, a, b, ref, group, volume, factor);
}

s32 play_slot(Game g, u16 slot, u16 entry, s16 a, s16 b, SndVoiceRefP ref, s32 group, f32 volume, f32 factor) {
  // The slot comes straight from the caller here, so it is checked before play_in asks for its
  // entry count. The path by number needs no such check, as its slot comes from the lookup.
  if (SndLib_BankMgrCheckSlot(g, slot) != 0) return kSndErrBankSlot;
  return play_in(g, slot, entry, a, b, ref, group, volume, factor);
}

// The reference's voice when it names one of the table.
bool has_voice(SndVoiceRefP ref) { return static_cast<u32>(ref->voice) < static_cast<u32>(kSndVoices); }

// The getters test the voice number signed, as the game does.
bool readable(SndVoiceRefP ref) { return ref && ref->voice < kSndVoices; }

}  // namespace

// ---- plays ----

GAME_BODY(SndLib_PlayByNumberPlain, s32, SndBank<u16> number, SndEntry<u16> entry, SndVoiceRefP ref) {
  // The plain plays pass 0 for both s16 parameters and use one constant as volume and as factor.
  // The plays that take a volume pass the caller's value and a constant for the factor alone.
  return play_number(g, number, entry, 0, 0, ref, -1, k_SndPlayByNumberPlainVolume, k_SndPlayByNumberPlainVolume);
}

GAME_BODY(SndLib_PlayByNumber, s32, SndBank<u16> number, SndEntry<u16> entry, SndPan<s16> a, SndPitch<s16> b,
          SndVoiceRefP ref, f32 volume) {
  return play_number(g, number, entry, a, b, ref, -1, volume, k_SndPlayByNumberFactor);
}

GAME_BODY(SndLib_PlayBySlot, s32, SndBank<u16> slot, SndEntry<u16> entry, SndVoiceRefP ref) {
  return play_slot(g, slot, entry, 0, 0, ref, -1, k_SndPlayBySlotVolume, k_SndPlayBySlotVolume);
}

GAME_BODY(SndLib_PlayBySlotParams, s32, SndBank<u16> slot, SndEntry<u16> entry, SndPan<s16> a, SndPitch<s16> b,
          SndVoiceRefP ref, f32 volume) {
  return play_slot(g, slot, entry, a, b, ref, -1, volume, k_SndPlayBySlotParamsFactor);
}

GAME_BODY(SndLib_PlayByNumberInGroup, s32, SndBank<u16> number, SndEntry<u16> entry, s8 group, SndVoiceRefP ref) {
  // The s8 group widens with its sign, so a caller that passes −1 gets the same group handling as
  // SndLib_PlayByNumberPlain.
  return play_number(g, number, entry, 0, 0, ref, group, k_SndPlayByNumberInGroupVolume,
                     k_SndPlayByNumberInGroupVolume);
}

GAME_BODY(SndLib_PlayByNumberInGroupParams, s32, SndBank<u16> number, SndEntry<u16> entry, s8 group, SndPan<s16> a,
          SndPitch<s16> b, SndVoiceRefP ref, f32 volume) {
  return play_number(g, number, entry, a, b, ref, group, volume, k_SndPlayByNumberInGroupParamsFactor);
}

GAME_BODY(SndLib_PlayBySlotInGroup, s32, SndBank<u16> slot, SndEntry<u16> entry, s8 group, SndVoiceRefP ref) {
  return play_slot(g, slot, entry, 0, 0, ref, group, k_SndPlayBySlotInGroupVolume, k_SndPlayBySlotInGroupVolume);
}

GAME_BODY(SndLib_PlayBySlotInGroupParams, s32, SndBank<u16> slot, SndEntry<u16> entry, s8 group, SndPan<s16> a,
          SndPitch<s16> b, SndVoiceRefP ref, f32 volume) {
  return play_slot(g, slot, entry, a, b, ref, group, volume, k_SndPlayBySlotInGroupParamsFactor);
}

// ---- voice control ----

GAME_BODY(SndLib_StopVoiceRef, s32, SndVoiceRefP ref) {
  if (ref->serial == 0) return 1;
  // The voice is looked up by serial and the number in the reference is not used. If that voice
  // has since been given to another sound, the newer sound is not keyed off by mistake.
  const s32 v = SndLib_VoiceFind(g, 0, ref->serial);
  // The streams' voices are theirs to stop.
  if (static_cast<u32>(v) >= static_cast<u32>(kSndVoices) || v == 29 || v == 30) return kSndErrVoiceRef;
  SndLib_RequestKeyOff(g, v);
  SndLib_DelayCancel(g, ref);
  SndLib_LimitRemove(g, v);
  return 0;
}

GAME_BODY(SndLib_IsVoiceDone, s32, SndVoiceRefP ref) {
  // The voice number is tested before the serial, so a reference with voice −1 gives kSndFail even
  // when its serial is 0. As unsigned, −1 is far above 31, which lets one comparison cover both
  // ends of the range.
  if (!has_voice(ref)) return kSndFail;
  if (ref->serial == 0) return 1;
  const s32 v = SndLib_VoiceFind(g, 0, ref->serial);
  if (v < 0) return 1;
  const SndVoiceRecordP r = SndLib_VoiceRecordOf(g, 0, v);
  // Finding the serial is not enough: the voice counts as playing only while its record is not
  // free and still carries a serial.
  return r->state != kSndVoiceFree && r->serial != 0 ? 0 : 1;
}

GAME_BODY(SndLib_SetVoiceVolume, s32, SndVoiceRefP ref, f32 volume) {
  if (!has_voice(ref)) return kSndErrVoiceRef;
  // The reference is written before SndLib_DelayUpdate, which receives nothing but the reference
  // and so has no other source here for the new value. The stored value is also what
  // SndLib_GetVoiceVolume returns later.
  ref->volume = volume;
  SndLib_VoiceSetVolume(g, ref->voice, volume);
  SndLib_DelayUpdate(g, ref);
  return 0;
}

GAME_BODY(SndLib_SetVoiceParamA, s32, s16 a, SndVoiceRefP ref) {
  if (!has_voice(ref)) return kSndErrVoiceRef;
  ref->param_a = a;
  SndLib_VoiceSetPan(g, ref->voice, a);
  SndLib_DelayUpdate(g, ref);
  return 0;
}

GAME_BODY(SndLib_SetVoiceParamB, s32, s16 b, SndVoiceRefP ref) {
  if (!has_voice(ref)) return kSndErrVoiceRef;
  ref->param_b = b;
  SndLib_VoiceSetPitch(g, ref->voice, b);
  SndLib_DelayUpdate(g, ref);
  return 0;
}

GAME_BODY(SndLib_SetVoiceParams, s32, SndVoiceRefP ref, SndPan<s16> a, SndPitch<s16> b, f32 volume) {
  if (!has_voice(ref)) return kSndErrVoiceRef;
  ref->volume = volume;
  ref->param_a = a;
  ref->param_b = b;
  // One call changes all three values of the voice, and the queued copy is updated once, after the
  // reference holds the complete new set.
  SndLib_VoiceSetParams(g, ref->voice, a, b, volume);
  SndLib_DelayUpdate(g, ref);
  return 0;
}

// The getters answer from the reference alone and don't consult the voice table, so they give the
// last stored value even after the sound has ended.
GAME_BODY(SndLib_GetVoiceVolume, f32, SndVoiceRefP ref) { return readable(ref) ? ref->volume : 0.0f; }
GAME_BODY(SndLib_GetVoiceParamA, s16, SndVoiceRefP ref) { return readable(ref) ? ref->param_a : s16{0}; }
GAME_BODY(SndLib_GetVoiceParamB, s16, SndVoiceRefP ref) { return readable(ref) ? ref->param_b : s16{0}; }

GAME_BODY(SndLib_StopLimitGroup, s32, s8 group) {
  // −1, which means the entry's own group in a play, names no group here and gives kSndFail.
  if (group < 0 || group >= kSndLimitGroups) return kSndFail;
  SndLib_LimitStopGroup(g, group);
  return 0;
}

GAME_BODY(SndLib_StopAllLimitGroups, s32) {
  // The loop variable stays within 0..31, so the range test of SndLib_StopLimitGroup isn't needed
  // and the result can only be 0.
  for (s32 group = 0; group < kSndLimitGroups; ++group) SndLib_LimitStopGroup(g, group);
  return 0;
}

GAME_BODY(SndLib_GetLimitGroupFree, s32, s8 group) { return SndLib_LimitFree(g, group); }
GAME_BODY(SndLib_GetLimitGroupSize, s32, s8 group) { return SndLib_LimitSize(g, group); }
GAME_BODY(SndLib_GetVoiceStates, s32, Ptr<u8> out) { return SndLib_VoiceCopyStates(g, out); }
