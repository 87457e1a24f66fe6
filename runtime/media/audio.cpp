#include "runtime/media/audio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"
#include "runtime/core/threadman.h"
#include "runtime/platform/audio_sink.h"
#include "runtime/platform/switches.h"

AudioChannel g_ch[kAudioChannels];
u64 g_frames_output = 0;

namespace {

constexpr u32 kFormatStereo = 0;
constexpr u32 kFormatMono = 0x10;
constexpr u32 kVolumeMax = 0x8000;

// ---- host output state -------------------------------------------------------------------------
// s_lock guards the write positions, the play position and the two accumulator rings; the
// device's thread takes it while it converts one block.

int s_state = 0;  // 0 not opened, 1 open, -1 silent
std::mutex s_lock;
u32 s_chw[kAudioChannels];
u32 s_play = 0;
std::vector<s32> s_accL(kAudioRingFrames), s_accR(kAudioRingFrames);
std::unique_ptr<AudioSink> s_sink;
std::unique_ptr<AudioSink> s_sink_override;

// The device asks for the next block: take it from the play position, clamping each sum to
// s16 and clearing the ring behind it.
void pull_block(s16* out, int frames, void*) {
  std::lock_guard<std::mutex> lock(s_lock);
  for (int i = 0; i < frames; ++i) {
    const u32 p = (s_play + u32(i)) % kAudioRingFrames;
    out[2 * i] = static_cast<s16>(std::clamp(s_accL[p], -32768, 32767));
    out[2 * i + 1] = static_cast<s16>(std::clamp(s_accR[p], -32768, 32767));
    s_accL[p] = s_accR[p] = 0;
  }
  s_play += u32(frames);
}

void open_output() {
  s_state = -1;
  const char* off = switch_value(Switch::KESTRIN_NOAUDIO);
  if (off && off[0] != 0 && off[0] != '0') return;
  s_sink = s_sink_override ? std::move(s_sink_override) : audio_sink_sdl();
  if (!s_sink->start(int(kAudioRate), kAudioBlockFrames, pull_block, nullptr)) {
    // Why, and how to run silent without trying: the device's library may also have printed
    // lines of its own before this one.
    const std::string& why = s_sink->failure();
    std::fprintf(stderr,
                 "[audio] waveOutOpen failed (%s); running silent (KESTRIN_NOAUDIO=1 runs silent without trying)\n",
                 why.empty() ? "no reason given" : why.c_str());
    s_sink.reset();
    return;
  }
  std::printf("[audio] waveOut open: %d Hz stereo s16, %d x %d-frame blocks\n", int(kAudioRate), 4, kAudioBlockFrames);
  s_state = 1;
}

// Microseconds of emulated time that frames of audio last (64-bit: frames x 1,000,000 does
// not fit in 32 bits for long blocks).
u64 frames_to_us(u64 frames) { return frames * 1000000 / kAudioRate; }

// The three output calls share this routine.
s32 output(const char* name, u32 channel, u32 left, u32 right, u32 buffer, bool blocking) {
  if (channel >= kAudioChannels || !g_ch[channel].reserved) {
    hle_log("[hle] %s(%d): channel not reserved", name, static_cast<s32>(channel));
    return kAudioErrNotReserved;
  }
  if (left > kVolumeMax || right > kVolumeMax) {
    hle_log("[hle] %s(%d, %d, %d) -> INVALID_VOLUME", name, static_cast<s32>(channel), static_cast<s32>(left),
            static_cast<s32>(right));
    return kAudioErrBadVolume;
  }
  AudioChannel& ch = g_ch[channel];
  ch.left_volume = left;
  ch.right_volume = right;
  if (buffer == 0) return 0;
  const u32 samples = std::min(ch.samples, kAudioMaxSamples);
  g_frames_output += samples;
  static std::vector<s16> lr(size_t{kAudioMaxSamples} * 2);
  for (u32 i = 0; i < samples; ++i) {
    if (ch.format == kFormatMono) {
      lr[2 * i] = lr[2 * i + 1] = load<s16>(buffer + 2 * i);
    } else {
      lr[2 * i] = load<s16>(buffer + 4 * i);
      lr[2 * i + 1] = load<s16>(buffer + 4 * i + 2);
    }
  }
  audio_out_push(static_cast<int>(channel), lr.data(), static_cast<int>(samples), left, right);
  if (!blocking) return static_cast<s32>(samples);
  s32 queued = audio_out_queued(static_cast<int>(channel));
  if (queued < 0) {
    threadman_block_us(frames_to_us(samples));
  } else {
    const s32 limit = std::max<s32>(2048, 2 * static_cast<s32>(samples));
    while (queued > limit) {
      threadman_block_us(std::max<u64>(1000, frames_to_us(u64(queued - limit))));
      if (!threadman_current_thread()) break;  // nothing can wait: the caller is not a thread
      queued = audio_out_queued(static_cast<int>(channel));
    }
  }
  return static_cast<s32>(samples);
}

bool valid_samples(u32 s) { return s >= 64 && s <= kAudioMaxSamples && s % 64 == 0; }

}  // namespace

void audio_out_push(int channel, const s16* frames, int count, u32 left_volume, u32 right_volume) {
  if (count < 1 || channel < 0 || channel >= kAudioChannels) return;
  if (s_state == 0) open_output();
  if (s_state != 1) return;
  std::lock_guard<std::mutex> lock(s_lock);
  u32 w = s_chw[channel];
  if (static_cast<s32>(w - s_play) < 0) w = s_play;        // a channel that fell behind restarts here
  if (w - s_play > kAudioRingFrames - u32(count)) return;  // no room: the block is dropped
  const s32 lv = static_cast<s32>(left_volume), rv = static_cast<s32>(right_volume);
  for (int i = 0; i < count; ++i) {
    const u32 p = (w + u32(i)) % kAudioRingFrames;
    s_accL[p] += (lv * frames[2 * i]) >> 15;
    s_accR[p] += (rv * frames[2 * i + 1]) >> 15;
  }
  s_chw[channel] = w + u32(count);
}

s32 audio_out_queued(int channel) {
  if (s_state != 1 || channel < 0 || channel >= kAudioChannels) return -1;
  std::lock_guard<std::mutex> lock(s_lock);
  const s32 q = static_cast<s32>(s_chw[channel] - s_play);
  return q < 0 ? 0 : q;
}

void audio_out_shutdown() {
  if (s_state != 1) return;
  s_sink->stop();
  s_sink.reset();
  s_state = -1;
}

void audio_out_set_sink(std::unique_ptr<AudioSink> sink) { s_sink_override = std::move(sink); }

void audio_reset() {
  if (s_sink) s_sink->stop();
  s_sink.reset();
  s_state = 0;
  s_play = 0;
  std::fill(std::begin(s_chw), std::end(s_chw), 0u);
  std::fill(s_accL.begin(), s_accL.end(), 0);
  std::fill(s_accR.begin(), s_accR.end(), 0);
  for (AudioChannel& c : g_ch) c = AudioChannel{};
  g_frames_output = 0;
}

// int sceAudioChReserve(int channel, int samples, int format)
OS_HANDLER(sceAudioChReserve, s32, s32 channel, u32 samples, u32 format) {
  if (!valid_samples(samples)) {
    hle_log("[hle] sceAudioChReserve(samples=%d) -> INVALID_SIZE", static_cast<s32>(samples));
    return kAudioErrBadSize;
  }
  if (format != kFormatStereo && format != kFormatMono) {
    hle_log("[hle] sceAudioChReserve(format=%d) -> INVALID_FORMAT", static_cast<s32>(format));
    return kAudioErrBadFormat;
  }
  int ch = channel;
  if (channel < 0) {
    ch = 0;
    while (ch < kAudioChannels && g_ch[ch].reserved) ++ch;
    if (ch == kAudioChannels) {
      hle_log("[hle] sceAudioChReserve: all %d channels busy", kAudioChannels);
      return kAudioErrNoChannel;
    }
  } else if (channel >= kAudioChannels) {
    return kAudioErrBadChannel;
  } else if (g_ch[ch].reserved) {
    return kAudioErrAlreadyReserved;
  }
  g_ch[ch] = AudioChannel{1, samples, format, kVolumeMax, kVolumeMax};
  hle_log("[hle] sceAudioChReserve(auto, %d samples, %s) -> channel %d", static_cast<s32>(samples),
          format == kFormatMono ? "mono" : "stereo", ch);
  return ch;
}

// int sceAudioChRelease(int channel)
OS_HANDLER(sceAudioChRelease, s32, u32 channel) {
  hle_log("[hle] sceAudioChRelease(%d)", static_cast<s32>(channel));
  if (channel >= kAudioChannels || !g_ch[channel].reserved) return kAudioErrNotReserved;
  g_ch[channel].reserved = 0;
  return 0;
}

// int sceAudioOutputBlocking(int channel, int volume, void* buffer)
OS_HANDLER(sceAudioOutputBlocking, s32, u32 channel, u32 volume, u32 buffer) {
  return output("sceAudioOutputBlocking", channel, volume, volume, buffer, true);
}

// int sceAudioOutputPanned(int channel, int left, int right, void* buffer)
OS_HANDLER(sceAudioOutputPanned, s32, u32 channel, u32 left, u32 right, u32 buffer) {
  return output("sceAudioOutputPanned", channel, left, right, buffer, false);
}

// int sceAudioOutputPannedBlocking(int channel, int left, int right, void* buffer)
OS_HANDLER(sceAudioOutputPannedBlocking, s32, u32 channel, u32 left, u32 right, u32 buffer) {
  return output("sceAudioOutputPannedBlocking", channel, left, right, buffer, true);
}

// int sceAudioChangeChannelConfig(int channel, int format)
OS_HANDLER(sceAudioChangeChannelConfig, s32, u32 channel, u32 format) {
  if (channel >= kAudioChannels || !g_ch[channel].reserved) return kAudioErrNotReserved;
  if (format != kFormatStereo && format != kFormatMono) return kAudioErrBadFormat;
  g_ch[channel].format = format;
  return 0;
}

// int sceAudioChangeChannelVolume(int channel, int left, int right)
OS_HANDLER(sceAudioChangeChannelVolume, s32, u32 channel, u32 left, u32 right) {
  if (channel >= kAudioChannels || !g_ch[channel].reserved) return kAudioErrNotReserved;
  if (left > kVolumeMax || right > kVolumeMax) return kAudioErrBadVolume;
  g_ch[channel].left_volume = left;
  g_ch[channel].right_volume = right;
  return 0;
}

// int sceAudioSetChannelDataLen(int channel, int samples)
OS_HANDLER(sceAudioSetChannelDataLen, s32, u32 channel, u32 samples) {
  if (channel >= kAudioChannels || !g_ch[channel].reserved) return kAudioErrNotReserved;
  if (!valid_samples(samples)) return kAudioErrBadSize;
  g_ch[channel].samples = samples;
  return 0;
}

// int sceAudioGetChannelRestLength(int channel)
OS_HANDLER(sceAudioGetChannelRestLength, s32, u32 channel) {
  if (channel >= kAudioChannels || !g_ch[channel].reserved) return kAudioErrNotReserved;
  const s32 q = audio_out_queued(static_cast<int>(channel));
  return q < 0 ? 0 : q;
}
