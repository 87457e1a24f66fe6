// The SAS wrappers: the game's one SAS work area, an initialised flag, and one entry point per
// SAS service that refuses to call it before set-up, adds a few checks of its own and passes
// its arguments on behind the work area. Results are the service's (0 or 0x8042xxxx).
#pragma once
#include "game/layer/game.h"

inline constexpr s32 kSasVoiceCount = 32;
inline constexpr u32 kSasGrainDefault = 256;
inline constexpr s32 kSasResultAddress = static_cast<s32>(0x80420005);
inline constexpr s32 kSasResultVoice = static_cast<s32>(0x80420010);
inline constexpr s32 kSasResultPitch = static_cast<s32>(0x80420012);
inline constexpr s32 kSasResultNotInit = static_cast<s32>(0x80420100);
inline constexpr s32 kSasResultAlreadyInit = static_cast<s32>(0x80420101);

GUEST_VAR(0x08b9af80, u32, g_SasInitialised);
// Opaque to the game (the service's own), 64-byte aligned; room up to 0x08b9be00.
GUEST_VAR(0x08b9afc0, u8[0x08b9be00 - 0x08b9afc0], g_SasWorkArea);

GAME_FN(0x08a05918, Sas_Core, s32, u32 out);
GAME_FN(0x08a05970, Sas_CoreWithMix, s32, u32 out, s32 left, s32 right);
GAME_FN(0x08a059d4, Sas_Init, s32, u32 grain);
GAME_FN(0x08a06098, Sas_InitDefault, s32);
GAME_FN(0x08a060b4, Sas_Exit, s32);
GAME_FN(0x08a05ad4, Sas_SetKeyOn, s32, s32 voice);
GAME_FN(0x08a05b10, Sas_SetKeyOff, s32, s32 voice);
GAME_FN(0x08a05b4c, Sas_SetVoicePause, s32, s32 voice, u32 pause);
GAME_FN(0x08a05ba4, Sas_SetPause, s32, u32 voice_bits, u32 pause);
GAME_FN(0x08a05bf0, Sas_GetPauseFlag, s32);
GAME_FN(0x08a05c2c, Sas_SetVolume, s32, s32 voice, s32 left, s32 right, s32 effect_left, s32 effect_right);
GAME_FN(0x08a05c90, Sas_SetPitch, s32, s32 voice, s32 pitch);
GAME_FN(0x08a05ce0, Sas_SetVoice, s32, s32 voice, u32 vag, u32 size, u32 loop);
GAME_FN(0x08a05d3c, Sas_SetNoise, s32, s32 voice, u32 frequency);
GAME_FN(0x08a05d88, Sas_SetADSR, s32, s32 voice, s32 flags, s32 attack, s32 decay, s32 sustain, s32 release);
GAME_FN(0x08a05df4, Sas_SetADSRMode, s32, s32 voice, s32 flags, u32 attack, u32 decay, u32 sustain, u32 release);
GAME_FN(0x08a05e60, Sas_SetSustainLevel, s32, s32 voice, s32 level);
GAME_FN(0x08a05eac, Sas_SetSimpleADSR, s32, s32 voice, u32 adsr1, u32 adsr2);
GAME_FN(0x08a05f00, Sas_GetEndFlag, s32);
GAME_FN(0x08a05f3c, Sas_GetEnvelopeHeight, s32, s32 voice);
GAME_FN(0x08a06010, Sas_RevType, s32, s32 type);
GAME_FN(0x08a0604c, Sas_RevParam, s32, s32 delay, s32 feedback);
GAME_FN(0x08a05fc4, Sas_RevEVOL, s32, s32 left, s32 right);
GAME_FN(0x08a05f78, Sas_RevVON, s32, s32 dry, s32 wet);
