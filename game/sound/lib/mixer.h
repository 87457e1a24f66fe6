// The mixer thread: the SAS mixer renders grains of 256 stereo frames into one of two output
// buffers, and every third grain the full buffer of 768 frames goes to the first audio channel
// of the PCM output library, whose blocking output paces the thread to the sample rate. After
// every grain the voice table reads the SAS end flags. The start sets up the audio channels,
// SAS, the reverb, the voice table and the buffers; the stop ends the thread and frees the
// buffers.
#pragma once
#include "game/layer/game.h"

inline constexpr u32 kSndMixerGrainFrames = 256;
inline constexpr u32 kSndMixerGrainBytes = 1024;
inline constexpr u32 kSndMixerGrainsPerOutput = 3;
inline constexpr u32 kSndMixerOutputFrames = 768;
inline constexpr u32 kSndMixerBufferBytes = 3072;
inline constexpr s32 kSndMixerPriority = 16;
inline constexpr s32 kSndMixerStack = 0x10000;

GUEST_VAR(0x08b98ac0, u32, g_SndMixerRunning);
GUEST_VAR(0x08b98ac4, s32, g_SndMixerThread);
// The two output buffers (memalign, 64-byte aligned).
GUEST_VAR(0x08b98ac8, u32[2], g_SndMixerBuffers);
// Stereo frames handed to the audio channel: +768 per output. The voice streams read it as
// their play clock and set it back to 0.
GUEST_VAR(0x08b98ab8, u32, g_SndMixSamples);
GUEST_VAR(0x08b992d0, s32, g_SndMixGrains);
IMAGE_STRING(0x08a4d248, k_SndMixerThreadName);

GAME_FN(0x089fc610, SndLib_StartMixer, s32);
GAME_FN(0x089fc708, SndLib_StopMixer, s32);
GAME_FN(0x089fc75c, SndLib_MixerThread, void, u32 arg_size, u32 args);
GAME_REACHED_BY_ADDRESS(SndLib_MixerThread);  // the mixer thread's entry
GAME_FN(0x089fcff8, SndLib_MixerHasRun, s32);
GAME_FN(0x089fd028, SndLib_MixerResetCount, void);
