/*
 * Emulates the PSP's software audio mixer behind the __sceSas calls. All state sits in the single
 * g_sas: __sceSasInit fills it, the setters change one voice or the reverb settings, and the core
 * calls advance the playing voices and write a grain of stereo samples to guest memory. The usual
 * order is init, set voice, key on, then one core call per grain, and calls other than init answer
 * kSasErrorNotInit until init has succeeded. The handlers after init ignore their core argument,
 * so there is one mixer whatever address a call passes.
 */
#include "runtime/media/sas.h"

#include <algorithm>

#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"

SasCore g_sas;

namespace {

// Predictor weights in 64ths for the previous sample and the one before it. With predictor 2 and
// histories 1000 and 500, the prediction is (115000 - 26000) >> 6 = 1390.
constexpr s32 k_coef1[5] = {0, 60, 115, 98, 122};
constexpr s32 k_coef2[5] = {0, 0, -52, -55, -60};
// Values of a block's second byte that steer playback: 6 makes the block the loop target, 3 jumps
// back once its own samples are decoded, and 7 stops the voice before its samples are. Any other
// value just plays on.
constexpr u8 kFlagLoopStart = 6;
constexpr u8 kFlagLoopEnd = 3;
constexpr u8 kFlagEnd = 7;
constexpr s32 kVolumeMax = 4096;

s32 clamp16(s32 v) { return std::clamp(v, -32768, 32767); }

void reset_voice(SasVoice& v) {
  v = SasVoice{};
  // A voice that was never keyed on counts as finished, so its end flag reads 1 straight after
  // init.
  v.ended = 1;
  v.pitch = 0x1000;
  v.left_volume = v.right_volume = 0x1000;
  v.loop_offset = -1;
}

// The voice a call names; null, with the call's answer in *error, when the mixer is not
// initialised or there is no such voice.
SasVoice* voice_arg(s32 i, s32* error) {
  if (!g_sas.initialised) {
    *error = kSasErrorNotInit;
    return nullptr;
  }
  if (i < 0 || i >= g_sas.voice_count) {
    *error = kSasErrorVoice;
    return nullptr;
  }
  return &g_sas.voices[i];
}

// Guest volumes arrive unsigned but are signed: 0xFFFFF000 is -4096 and passes, 4097 does not. A
// negative volume inverts the wave.
bool volume_ok(u32 v) { return static_cast<s32>(v) >= -kVolumeMax && static_cast<s32>(v) <= kVolumeMax; }

// Runs each voice through the whole grain, adding into 32-bit sums, and saturates only at the end.
// Two voices at 30000 and -10000 therefore give an exact 20000, and even 32 full-scale voices stay
// far from overflowing.
s32 mix(u32 out, bool add) {
  if (!g_sas.initialised) return kSasErrorNotInit;
  if (out == 0 || out % 4 != 0) return kSasErrorAddress;
  // Init accepts any grain, so this cap is what keeps the writes inside the two stack arrays.
  const u32 n = std::min(g_sas.grain, kSasMaxGrain);
  s32 left[kSasMaxGrain] = {}, right[kSasMaxGrain] = {};
  for (s32 vi = 0; vi < g_sas.voice_count; ++vi) {
    SasVoice& v = g_sas.voices[vi];
    // A paused voice keeps its position and stays marked as playing, so it resumes where it
    // stopped.
    if (!v.playing || v.paused) continue;
    for (u32 j = 0; j < n; ++j) {
      // Blocks are decoded only when needed; key-on and set-voice zero both counters so that the
      // first sample lands here.
      if (v.block_index >= v.block_samples) {
        u8 block[16];
        // Only whole blocks play: with 40 bytes, the blocks at 0 and 16 are used and the voice
        // ends at 32. The sum is 64-bit so that a large offset cannot wrap past the check.
        if (u64{v.offset} + 16 > v.vag_size) {
          v.playing = 0;
          v.ended = 1;
          break;
        }
        // Each byte at its own address: a block that crosses the top of guest RAM wraps to
        // its bottom, as the PSP's addresses do.
        for (u32 k = 0; k < 16; ++k) block[k] = load<u8>(v.vag_address + v.offset + k);
        const u8 flag = block[1];
        if (flag == kFlagEnd) {
          v.playing = 0;
          v.ended = 1;
          break;
        }
        // Must come before the offset advances, because the loop returns to this block and not to
        // the one after it.
        if (flag == kFlagLoopStart) v.loop_offset = static_cast<s32>(v.offset);
        sas_decode_block(block, &v.history1, &v.history2, v.pcm);
        v.offset += 16;
        if (flag == kFlagLoopEnd && v.loop_offset >= 0) v.offset = static_cast<u32>(v.loop_offset);
        v.block_samples = 28;
        v.block_index = 0;
      }
      const s32 s = v.pcm[v.block_index];
      // 0x1000 is unity gain, since the shift by 12 divides by 4096.
      left[j] += (s * v.left_volume) >> 12;
      right[j] += (s * v.right_volume) >> 12;
      // Moves the position in 1/4096ths of a sample. At pitch 0x1800 the first step moves one
      // sample and leaves fraction 0x800; the next totals 0x2000 and moves two.
      const u32 step = static_cast<u32>(v.pitch < 1 ? 0x1000 : v.pitch) + v.fraction;
      if (step >= 0x1000) {
        v.fraction = (step - 0x1000) & 0xFFF;
        v.block_index += ((step - 0x1000) >> 12) + 1;
      } else {
        v.fraction = step;
      }
    }
  }
  for (u32 c = 0; c < n; ++c) {
    const u32 at = out + 4 * c;
    s32 l = left[c], r = right[c];
    // The existing guest samples join the sum before saturation, so the clamp applies to the final
    // total.
    if (add) {
      l += load<s16>(at);
      r += load<s16>(at + 2);
    }
    store<s16>(at, static_cast<s16>(clamp16(l)));
    store<s16>(at + 2, static_cast<s16>(clamp16(r)));
  }
  return 0;
}

}  // namespace

void sas_reset() { g_sas = SasCore{}; }

// The histories carry the prediction across block boundaries, so a voice's blocks must be decoded
// in playing order with the same pair.
void sas_decode_block(const u8* block, s32* history1, s32* history2, s16 out[28]) {
  int predictor = block[0] >> 4;
  if (predictor > 4) predictor = 0;
  const int shift = block[0] & 15;
  const s32 c1 = k_coef1[predictor], c2 = k_coef2[predictor];
  for (int k = 0; k < 28; ++k) {
    const u8 byte = block[2 + k / 2];
    // The low nibble comes first, then the high one.
    const u16 nibble = (k & 1) ? byte >> 4 : byte & 15;
    // Placing the nibble in the top four bits of an s16 gives it its sign: 0xF becomes -4096, and
    // a shift of 12 reduces that to -1.
    const s32 x = static_cast<s16>(static_cast<u16>(nibble << 12)) >> shift;
    // The clamped value is also what enters the history, so later predictions build on the sample
    // actually output.
    const s32 sample = clamp16(x + ((*history1 * c1 + *history2 * c2) >> 6));
    out[k] = static_cast<s16>(sample);
    *history2 = *history1;
    *history1 = sample;
  }
}

// int __sceSasInit(void* core, int grain, int voices, int output_mode, int sample_rate)
OS_HANDLER(__sceSasInit, s32, u32 core, u32 grain, s32 voices, u32 mode, s32 sample_rate) {
  // Tested before the arguments, so a repeated init leaves the running voices untouched.
  if (g_sas.initialised) {
    hle_log("[hle] __sceSasInit: already initialized");
    return kSasErrorAlreadyInit;
  }
  if (core == 0 || core % 4 != 0) {
    hle_log("[hle] __sceSasInit(core=%08x) -> ERROR_ADDRESS", core);
    return kSasErrorAddress;
  }
  if (voices < 1 || voices > kSasVoices) return kSasErrorVoice;
  if (mode > 1) return kSasErrorMode;
  g_sas.initialised = 1;
  g_sas.core = core;
  g_sas.grain = grain ? grain : 256;
  g_sas.voice_count = voices;
  g_sas.output_mode = mode;
  g_sas.reverb_type = -1;
  g_sas.reverb_volume_left = g_sas.reverb_volume_right = 0;
  // Resets all 32 slots, not just the first voice_count.
  for (SasVoice& v : g_sas.voices) reset_voice(v);
  hle_log("[hle] __sceSasInit(core=%08x, grain=%u, voices=%d, %s) -- VAG mixer active (gate envelope, no reverb)", core,
          g_sas.grain, voices, mode == 1 ? "multi" : "stereo");
  return 0;
}

OS_HANDLER(__sceSasCore, s32, u32 core, u32 out) { return mix(out, false); }

OS_HANDLER(__sceSasCoreWithMix, s32, u32 core, u32 out, u32 left_volume, u32 right_volume) {
  // Checked here as well as in mix, so that an uninitialised mixer is reported ahead of a bad
  // volume.
  if (!g_sas.initialised) return kSasErrorNotInit;
  if (!volume_ok(left_volume) || !volume_ok(right_volume)) return kSasErrorVolume;
  return mix(out, true);
}

OS_HANDLER(__sceSasSetVoice, s32, u32 core, s32 voice, u32 addr, u32 size, u32 loop) {
  s32 error;
  SasVoice* v = voice_arg(voice, &error);
  if (!v) return error;
  if (addr % 4 != 0) return kSasErrorAddress;
  if (loop > 1) return kSasErrorLoopMode;
  // Playing and ended are left alone: a voice already sounding continues with the new data from
  // its start, while a silent one waits for key-on.
  v->configured = addr != 0;
  v->vag_address = addr;
  v->vag_size = size;
  v->offset = 0;
  // Loop 0 becomes -1, no target; loop 1 becomes 0, the start of the data, until a loop-start
  // block replaces it.
  v->loop_offset = static_cast<s32>(loop) - 1;
  v->history1 = v->history2 = 0;
  v->block_samples = v->block_index = v->fraction = 0;
  return 0;
}

OS_HANDLER(__sceSasSetKeyOn, s32, u32 core, s32 voice) {
  s32 error;
  SasVoice* v = voice_arg(voice, &error);
  if (!v) return error;
  v->offset = 0;
  v->history1 = v->history2 = 0;
  v->block_samples = v->block_index = v->fraction = 0;
  if (!v->volume_set && v->left_volume == 0 && v->right_volume == 0) v->left_volume = v->right_volume = 0x1000;
  // Without one full block the call still succeeds, but the voice is at once reported as ended.
  const bool has_data = v->vag_address != 0 && v->vag_size >= 16;
  v->playing = has_data;
  v->ended = !has_data;
  return 0;
}

OS_HANDLER(__sceSasSetKeyOff, s32, u32 core, s32 voice) {
  s32 error;
  SasVoice* v = voice_arg(voice, &error);
  if (!v) return error;
  v->playing = 0;
  v->ended = 1;
  return 0;
}

OS_HANDLER(__sceSasSetPitch, s32, u32 core, s32 voice, s32 pitch) {
  s32 error;
  SasVoice* v = voice_arg(voice, &error);
  if (!v) return error;
  // 0x4000 is four times the sample's own rate; a rejected pitch leaves the old one in force.
  if (pitch < 1 || pitch > 0x4000) return kSasErrorPitch;
  v->pitch = pitch;
  return 0;
}

OS_HANDLER(__sceSasSetVolume, s32, u32 core, s32 voice, u32 l, u32 r, u32 el, u32 er) {
  s32 error;
  SasVoice* v = voice_arg(voice, &error);
  if (!v) return error;
  // All four are checked before any is stored, so a failed call changes nothing.
  if (!volume_ok(l) || !volume_ok(r) || !volume_ok(el) || !volume_ok(er)) return kSasErrorVolume;
  v->left_volume = static_cast<s32>(l);
  v->right_volume = static_cast<s32>(r);
  v->effect_left = static_cast<s32>(el);
  v->effect_right = static_cast<s32>(er);
  v->volume_set = 1;
  return 0;
}

OS_HANDLER(__sceSasSetNoise, s32, u32 core, s32 voice, u32 frequency) {
  s32 error;
  SasVoice* v = voice_arg(voice, &error);
  if (!v) return error;
  if (frequency > 63) return kSasErrorNoiseFreq;
  v->configured = 1;
  return 0;
}

OS_HANDLER(__sceSasSetADSR, s32, u32 core, s32 voice, s32 flags, s32 attack, s32 decay, s32 sustain, s32 release) {
  s32 error;
  return voice_arg(voice, &error) ? 0 : error;
}

OS_HANDLER(__sceSasSetADSRmode, s32, u32 core, s32 voice, s32 flags, u32 attack, u32 decay, u32 sustain, u32 release) {
  s32 error;
  if (!voice_arg(voice, &error)) return error;
  for (u32 mode : {attack, decay, sustain, release})
    if (mode > 5) return kSasErrorAdsrMode;
  return 0;
}

OS_HANDLER(__sceSasSetSL, s32, u32 core, s32 voice, s32 level) {
  s32 error;
  return voice_arg(voice, &error) ? 0 : error;
}

OS_HANDLER(__sceSasSetSimpleADSR, s32, u32 core, s32 voice, u32 adsr1, u32 adsr2) {
  s32 error;
  if (!voice_arg(voice, &error)) return error;
  if (adsr1 > 0xFFFF || adsr2 > 0xFFFF) return kSasErrorSimpleAdsr;
  return 0;
}

OS_HANDLER(__sceSasGetEndFlag, s32, u32 core) {
  if (!g_sas.initialised) return kSasErrorNotInit;
  // Bit i stands for voice i. With 32 voices the top bit is voice 31, so a negative result can be
  // a valid mask.
  u32 bits = 0;
  for (s32 i = 0; i < g_sas.voice_count; ++i)
    if (g_sas.voices[i].ended) bits |= 1u << i;
  return static_cast<s32>(bits);
}

OS_HANDLER(__sceSasGetPauseFlag, s32, u32 core) {
  if (!g_sas.initialised) return kSasErrorNotInit;
  u32 bits = 0;
  for (s32 i = 0; i < g_sas.voice_count; ++i)
    if (g_sas.voices[i].paused) bits |= 1u << i;
  return static_cast<s32>(bits);
}

OS_HANDLER(__sceSasSetPause, s32, u32 core, u32 mask, u32 pause) {
  if (!g_sas.initialised) return kSasErrorNotInit;
  if (pause > 1) return kSasErrorAdsrMode;
  // Voices whose bit is clear keep their state, and bits at or above voice_count are ignored.
  for (s32 i = 0; i < g_sas.voice_count; ++i)
    if (mask & (1u << i)) g_sas.voices[i].paused = pause;
  return 0;
}

OS_HANDLER(__sceSasGetEnvelopeHeight, s32, u32 core, s32 voice) {
  s32 error;
  SasVoice* v = voice_arg(voice, &error);
  if (!v) return error;
  // The gate has two heights only; a paused voice still reports the full one.
  return v->playing ? 0x40000000 : 0;
}

OS_HANDLER(__sceSasRevType, s32, u32 core, s32 type) {
  if (!g_sas.initialised) return kSasErrorNotInit;
  if (type < -1 || type > 8) return kSasErrorMode;
  g_sas.reverb_type = type;
  return 0;
}

OS_HANDLER(__sceSasRevEVOL, s32, u32 core, u32 left, u32 right) {
  if (!g_sas.initialised) return kSasErrorNotInit;
  if (!volume_ok(left) || !volume_ok(right)) return kSasErrorRevVolume;
  g_sas.reverb_volume_left = static_cast<s32>(left);
  g_sas.reverb_volume_right = static_cast<s32>(right);
  return 0;
}

OS_HANDLER(__sceSasRevVON, s32, u32 core, s32 dry, s32 wet) {
  if (!g_sas.initialised) return kSasErrorNotInit;
  g_sas.reverb_dry = dry;
  g_sas.reverb_wet = wet;
  return 0;
}

OS_HANDLER(__sceSasRevParam, s32, u32 core, s32 delay, s32 feedback) {
  return g_sas.initialised ? 0 : static_cast<s32>(kSasErrorNotInit);
}
