// The library's entry points for sound effects: the plays by bank number or bank slot, and the
// control of a playing sound through the caller's voice reference.
#pragma once
#include "game/layer/game.h"
#include "game/sound/lib/sound_ids.h"
#include "game/sound/lib/voice_start.h"

// A reference whose voice number is not 0..31 (or, for a stop, a stream voice or no voice
// with its serial).
inline constexpr s32 kSndErrVoiceRef = static_cast<s32>(0x8000001a);

// The volumes and volume factors the plays pass.
IMAGE_CONST(0x08a4d134, f32, k_SndPlayByNumberPlainVolume);  // volume and factor
IMAGE_CONST(0x08a4d138, f32, k_SndPlayByNumberFactor);
IMAGE_CONST(0x08a4d13c, f32, k_SndPlayBySlotVolume);  // volume and factor
IMAGE_CONST(0x08a4d140, f32, k_SndPlayBySlotParamsFactor);
IMAGE_CONST(0x08a4d144, f32, k_SndPlayByNumberInGroupVolume);  // volume and factor
IMAGE_CONST(0x08a4d148, f32, k_SndPlayByNumberInGroupParamsFactor);
IMAGE_CONST(0x08a4d14c, f32, k_SndPlayBySlotInGroupVolume);  // volume and factor
IMAGE_CONST(0x08a4d150, f32, k_SndPlayBySlotInGroupParamsFactor);

// ---- Plays ----
// By bank number (kSndErrNoBankNumber when no slot holds it) or by bank slot
// (kSndErrBankSlot for one not registered); kSndErrEntry for an entry not below the bank's
// count; else the voice start's result. A limit group of −1 is the entry's own.
GAME_FN(0x089f9234, SndLib_PlayByNumberPlain, s32, SndBank<u16> number, SndEntry<u16> entry, SndVoiceRefP ref);
GAME_FN(0x089f92cc, SndLib_PlayByNumber, s32, SndBank<u16> number, SndEntry<u16> entry, SndPan<s16> a, SndPitch<s16> b,
        SndVoiceRefP ref, f32 volume);
GAME_FN(0x089f9388, SndLib_PlayBySlot, s32, SndBank<u16> slot, SndEntry<u16> entry, SndVoiceRefP ref);
GAME_FN(0x089f9428, SndLib_PlayBySlotParams, s32, SndBank<u16> slot, SndEntry<u16> entry, SndPan<s16> a,
        SndPitch<s16> b, SndVoiceRefP ref, f32 volume);
GAME_FN(0x089f94ec, SndLib_PlayByNumberInGroup, s32, SndBank<u16> number, SndEntry<u16> entry, s8 group,
        SndVoiceRefP ref);
GAME_FN(0x089f9590, SndLib_PlayByNumberInGroupParams, s32, SndBank<u16> number, SndEntry<u16> entry, s8 group,
        SndPan<s16> a, SndPitch<s16> b, SndVoiceRefP ref, f32 volume);
GAME_FN(0x089f9658, SndLib_PlayBySlotInGroup, s32, SndBank<u16> slot, SndEntry<u16> entry, s8 group, SndVoiceRefP ref);
GAME_FN(0x089f9704, SndLib_PlayBySlotInGroupParams, s32, SndBank<u16> slot, SndEntry<u16> entry, s8 group,
        SndPan<s16> a, SndPitch<s16> b, SndVoiceRefP ref, f32 volume);

// ---- Voice control ----
// 1 for a reference without a serial; 0 with the lowest voice of the serial keyed off and the
// sound's queued copies dropped; kSndErrVoiceRef when no voice has the serial or it is a
// stream voice (queued copies then stay).
GAME_FN(0x089f97d4, SndLib_StopVoiceRef, s32, SndVoiceRefP ref);
// 1 when the sound no longer plays (or waits in the queue), 0 while it plays; kSndFail for a
// voice number not 0..31.
GAME_FN(0x089f9ab0, SndLib_IsVoiceDone, s32, SndVoiceRefP ref);
// Store in the reference, change the voice and the sound's queued copy: 0, or kSndErrVoiceRef.
GAME_FN(0x089f99a8, SndLib_SetVoiceVolume, s32, SndVoiceRefP ref, f32 volume);
GAME_FN(0x089f99f8, SndLib_SetVoiceParamA, s32, s16 a, SndVoiceRefP ref);
GAME_FN(0x089f9a54, SndLib_SetVoiceParamB, s32, s16 b, SndVoiceRefP ref);
GAME_FN(0x089f9940, SndLib_SetVoiceParams, s32, SndVoiceRefP ref, SndPan<s16> a, SndPitch<s16> b, f32 volume);
// The reference's values; 0 for a null reference or a voice number of 32 or more (signed).
GAME_FN(0x089f98dc, SndLib_GetVoiceVolume, f32, SndVoiceRefP ref);
GAME_FN(0x089f9900, SndLib_GetVoiceParamA, s16, SndVoiceRefP ref);
GAME_FN(0x089f9920, SndLib_GetVoiceParamB, s16, SndVoiceRefP ref);
// Keys off every voice of a limit group 0..31 (not the streams'): 0, or kSndFail for
// another group.
GAME_FN(0x089f9868, SndLib_StopLimitGroup, s32, s8 group);
GAME_FN(0x089f98a0, SndLib_StopAllLimitGroups, s32);
GAME_FN(0x089f9b38, SndLib_GetLimitGroupFree, s32, s8 group);
GAME_FN(0x089f9b54, SndLib_GetLimitGroupSize, s32, s8 group);
GAME_FN(0x089f9b70, SndLib_GetVoiceStates, s32, Ptr<u8> out);
