// The SAS voice mixer: up to 32 voices of VAG ADPCM mixed into one stereo grain per call.
// Envelopes are a gate (full volume from key-on to key-off or end of data); ADSR, noise and
// reverb calls validate and store their parameters without changing the sound.
#pragma once
#include "runtime/core/guest_context.h"
#include "runtime/core/os_table.h"

inline constexpr int kSasVoices = 32;
inline constexpr u32 kSasMaxGrain = 1024;

inline constexpr u32 kSasErrorAddress = 0x80420005;
inline constexpr u32 kSasErrorVoice = 0x80420010;
inline constexpr u32 kSasErrorNoiseFreq = 0x80420011;
inline constexpr u32 kSasErrorPitch = 0x80420012;
inline constexpr u32 kSasErrorAdsrMode = 0x80420013;
inline constexpr u32 kSasErrorLoopMode = 0x80420015;
inline constexpr u32 kSasErrorVolume = 0x80420018;
inline constexpr u32 kSasErrorSimpleAdsr = 0x80420019;
inline constexpr u32 kSasErrorMode = 0x80420020;
inline constexpr u32 kSasErrorRevVolume = 0x80420023;
inline constexpr u32 kSasErrorNotInit = 0x80420100;
inline constexpr u32 kSasErrorAlreadyInit = 0x80420101;

struct SasVoice {
  u32 configured;
  u32 playing;
  u32 ended;
  u32 paused;
  s32 pitch;  // 0x1000: the sample's own rate
  s32 left_volume;
  s32 right_volume;
  s32 effect_left;
  s32 effect_right;
  u32 volume_set;
  u32 vag_address;
  u32 vag_size;
  u32 offset;       // next VAG block to decode
  s32 loop_offset;  // -1: none
  s32 history1;
  s32 history2;
  s16 pcm[28];
  u32 block_samples;
  u32 block_index;
  u32 fraction;  // 12-bit fraction of the sample position
};

struct SasCore {
  u32 initialised;
  u32 core;
  u32 grain;
  s32 voice_count;
  u32 output_mode;
  s32 reverb_type;
  s32 reverb_dry;
  s32 reverb_wet;
  s32 reverb_volume_left;
  s32 reverb_volume_right;
  SasVoice voices[kSasVoices];
};

extern SasCore g_sas;

// Back to the uninitialised mixer (tests; the game never shuts it down).
void sas_reset();

// Decodes one 16-byte VAG block into 28 samples, updating the two history samples.
void sas_decode_block(const u8* block, s32* history1, s32* history2, s16 out[28]);

// The OS handlers (sas.cpp) are declared with every OS function in os_table.h.
