// The PSP's eight audio channels and the host output behind them: each output call scales
// its block by the channel's volumes and adds it into one shared stereo accumulator ring,
// which the host device drains in blocks of 1024 frames at 44,100 Hz. A blocking output holds
// the calling guest thread back in emulated time while its channel has too much queued, so the
// game's mixer runs at the pace of the real device. Without a device the program runs silent
// and a blocking output costs exactly its duration.
#pragma once
#include <memory>

#include "runtime/core/guest_context.h"
#include "runtime/core/os_table.h"

class AudioSink;

inline constexpr int kAudioChannels = 8;
inline constexpr u32 kAudioRate = 44100;
inline constexpr u32 kAudioMaxSamples = 0xFFC0;  // 65,472
inline constexpr u32 kAudioRingFrames = 65536;
inline constexpr int kAudioBlockFrames = 1024;

inline constexpr u32 kAudioErrAlreadyReserved = 0x80260002;
inline constexpr u32 kAudioErrBadChannel = 0x80260003;
inline constexpr u32 kAudioErrNoChannel = 0x80260005;
inline constexpr u32 kAudioErrBadSize = 0x80260006;
inline constexpr u32 kAudioErrBadFormat = 0x80260007;
inline constexpr u32 kAudioErrNotReserved = 0x80260008;
inline constexpr u32 kAudioErrBadVolume = 0x8026000B;

struct AudioChannel {
  u32 reserved;
  u32 samples;  // frames per output call
  u32 format;   // 0 stereo, 0x10 mono
  u32 left_volume;
  u32 right_volume;
};

extern AudioChannel g_ch[kAudioChannels];
extern u64 g_frames_output;

// ---- host output ---------------------------------------------------------------------------
// Mixes count stereo frames into the ring for a channel; opens the device at the first call.
void audio_out_push(int channel, const s16* frames, int count, u32 left_volume, u32 right_volume);
// The channel's queued frames, or -1 when the output is silent or the channel is above 7.
s32 audio_out_queued(int channel);
// Stops the device; the output is silent afterwards.
void audio_out_shutdown();
// Uses this sink instead of the SDL device when the output opens (tests).
void audio_out_set_sink(std::unique_ptr<AudioSink> sink);
// Shuts the output down and forgets all state, channels included (tests).
void audio_reset();

// The OS handlers (audio.cpp) are declared with every OS function in os_table.h.
