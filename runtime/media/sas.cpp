#include "runtime/media/sas.h"

#include <algorithm>

#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"

SasCore g_sas;

namespace {

constexpr s32 k_coef1[5] = {0, 60, 115, 98, 122};
constexpr s32 k_coef2[5] = {0, 0, -52, -55, -60};
constexpr u8 kFlagLoopStart = 6;
constexpr u8 kFlagLoopEnd = 3;
constexpr u8 kFlagEnd = 7;
constexpr s32 kVolumeMax = 4096;

s32 clamp16(s32 v) { return std::clamp(v, -32768, 32767); }

void reset_voice(SasVoice& v) {
  v = SasVoice{};
  v.ended = 1;
  v.pitch = 0x1000;
  v.left_volume = v.right_volume = 0x1000;
  v.loop_offset = -1;
}

void result(GuestContext* ctx, u32 v0) {
  ctx->r[R_V0] = v0;
  ctx->r[R_V1] = 0;
}

// Common entry of every call but init: v0 is set and false returned when it must stop.
bool ready(GuestContext* ctx) {
  if (g_sas.initialised) return true;
  result(ctx, kSasErrorNotInit);
  return false;
}

// As ready(), and also checks the voice in a1; returns it or null.
SasVoice* voice_arg(GuestContext* ctx) {
  if (!ready(ctx)) return nullptr;
  s32 i = static_cast<s32>(ctx->r[R_A1]);
  if (i < 0 || i >= g_sas.voice_count) {
    result(ctx, kSasErrorVoice);
    return nullptr;
  }
  return &g_sas.voices[i];
}

bool volume_ok(u32 v) { return static_cast<s32>(v) >= -kVolumeMax && static_cast<s32>(v) <= kVolumeMax; }

void mix(GuestContext* ctx, u8* ram, bool add) {
  if (!ready(ctx)) return;
  const u32 out = ctx->r[R_A1];
  if (out == 0 || out % 4 != 0) {
    result(ctx, kSasErrorAddress);
    return;
  }
  const u32 n = std::min(g_sas.grain, kSasMaxGrain);
  s32 left[kSasMaxGrain] = {}, right[kSasMaxGrain] = {};
  for (s32 vi = 0; vi < g_sas.voice_count; ++vi) {
    SasVoice& v = g_sas.voices[vi];
    if (!v.playing || v.paused) continue;
    for (u32 j = 0; j < n; ++j) {
      if (v.block_index >= v.block_samples) {
        u8 block[16];
        if (u64{v.offset} + 16 > v.vag_size) {
          v.playing = 0;
          v.ended = 1;
          break;
        }
        // Each byte at its own address: a block that crosses the top of guest RAM wraps to
        // its bottom, as the PSP's addresses do.
        for (u32 k = 0; k < 16; ++k) block[k] = load<u8>(ram, v.vag_address + v.offset + k);
        const u8 flag = block[1];
        if (flag == kFlagEnd) {
          v.playing = 0;
          v.ended = 1;
          break;
        }
        if (flag == kFlagLoopStart) v.loop_offset = static_cast<s32>(v.offset);
        sas_decode_block(block, &v.history1, &v.history2, v.pcm);
        v.offset += 16;
        if (flag == kFlagLoopEnd && v.loop_offset >= 0) v.offset = static_cast<u32>(v.loop_offset);
        v.block_samples = 28;
        v.block_index = 0;
      }
      const s32 s = v.pcm[v.block_index];
      left[j] += (s * v.left_volume) >> 12;
      right[j] += (s * v.right_volume) >> 12;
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
    if (add) {
      l += load<s16>(ram, at);
      r += load<s16>(ram, at + 2);
    }
    store<s16>(ram, at, static_cast<s16>(clamp16(l)));
    store<s16>(ram, at + 2, static_cast<s16>(clamp16(r)));
  }
  result(ctx, 0);
}

}  // namespace

void sas_reset() { g_sas = SasCore{}; }

void sas_decode_block(const u8* block, s32* history1, s32* history2, s16 out[28]) {
  int predictor = block[0] >> 4;
  if (predictor > 4) predictor = 0;
  const int shift = block[0] & 15;
  const s32 c1 = k_coef1[predictor], c2 = k_coef2[predictor];
  for (int k = 0; k < 28; ++k) {
    const u8 byte = block[2 + k / 2];
    const u16 nibble = (k & 1) ? byte >> 4 : byte & 15;
    const s32 x = static_cast<s16>(static_cast<u16>(nibble << 12)) >> shift;
    const s32 sample = clamp16(x + ((*history1 * c1 + *history2 * c2) >> 6));
    out[k] = static_cast<s16>(sample);
    *history2 = *history1;
    *history1 = sample;
  }
}

// int __sceSasInit(void* core, int grain, int voices, int output_mode, int sample_rate)
void hle___sceSasInit(GuestContext* ctx, u8*) {
  const u32 core = ctx->r[R_A0], grain = ctx->r[R_A1], mode = ctx->r[R_A3];
  const s32 voices = static_cast<s32>(ctx->r[R_A2]);
  if (g_sas.initialised) {
    hle_log("[hle] __sceSasInit: already initialized");
    return result(ctx, kSasErrorAlreadyInit);
  }
  if (core == 0 || core % 4 != 0) {
    hle_log("[hle] __sceSasInit(core=%08x) -> ERROR_ADDRESS", core);
    return result(ctx, kSasErrorAddress);
  }
  if (voices < 1 || voices > kSasVoices) return result(ctx, kSasErrorVoice);
  if (mode > 1) return result(ctx, kSasErrorMode);
  g_sas.initialised = 1;
  g_sas.core = core;
  g_sas.grain = grain ? grain : 256;
  g_sas.voice_count = voices;
  g_sas.output_mode = mode;
  g_sas.reverb_type = -1;
  g_sas.reverb_volume_left = g_sas.reverb_volume_right = 0;
  for (SasVoice& v : g_sas.voices) reset_voice(v);
  hle_log("[hle] __sceSasInit(core=%08x, grain=%u, voices=%d, %s) -- VAG mixer active (gate envelope, no reverb)", core,
          g_sas.grain, voices, mode == 1 ? "multi" : "stereo");
  result(ctx, 0);
}

void hle___sceSasCore(GuestContext* ctx, u8* ram) { mix(ctx, ram, false); }

void hle___sceSasCoreWithMix(GuestContext* ctx, u8* ram) {
  if (!ready(ctx)) return;
  if (!volume_ok(ctx->r[R_A2]) || !volume_ok(ctx->r[R_A3])) return result(ctx, kSasErrorVolume);
  mix(ctx, ram, true);
}

void hle___sceSasSetVoice(GuestContext* ctx, u8*) {
  SasVoice* v = voice_arg(ctx);
  if (!v) return;
  const u32 addr = ctx->r[R_A2], size = ctx->r[R_A3], loop = ctx->r[R_T0];
  if (addr % 4 != 0) return result(ctx, kSasErrorAddress);
  if (loop > 1) return result(ctx, kSasErrorLoopMode);
  v->configured = addr != 0;
  v->vag_address = addr;
  v->vag_size = size;
  v->offset = 0;
  v->loop_offset = static_cast<s32>(loop) - 1;
  v->history1 = v->history2 = 0;
  v->block_samples = v->block_index = v->fraction = 0;
  result(ctx, 0);
}

void hle___sceSasSetKeyOn(GuestContext* ctx, u8*) {
  SasVoice* v = voice_arg(ctx);
  if (!v) return;
  v->offset = 0;
  v->history1 = v->history2 = 0;
  v->block_samples = v->block_index = v->fraction = 0;
  if (!v->volume_set && v->left_volume == 0 && v->right_volume == 0) v->left_volume = v->right_volume = 0x1000;
  const bool has_data = v->vag_address != 0 && v->vag_size >= 16;
  v->playing = has_data;
  v->ended = !has_data;
  result(ctx, 0);
}

void hle___sceSasSetKeyOff(GuestContext* ctx, u8*) {
  SasVoice* v = voice_arg(ctx);
  if (!v) return;
  v->playing = 0;
  v->ended = 1;
  result(ctx, 0);
}

void hle___sceSasSetPitch(GuestContext* ctx, u8*) {
  SasVoice* v = voice_arg(ctx);
  if (!v) return;
  const s32 pitch = static_cast<s32>(ctx->r[R_A2]);
  if (pitch < 1 || pitch > 0x4000) return result(ctx, kSasErrorPitch);
  v->pitch = pitch;
  result(ctx, 0);
}

void hle___sceSasSetVolume(GuestContext* ctx, u8*) {
  SasVoice* v = voice_arg(ctx);
  if (!v) return;
  const u32 l = ctx->r[R_A2], r = ctx->r[R_A3], el = ctx->r[R_T0], er = ctx->r[R_T1];
  if (!volume_ok(l) || !volume_ok(r) || !volume_ok(el) || !volume_ok(er)) return result(ctx, kSasErrorVolume);
  v->left_volume = static_cast<s32>(l);
  v->right_volume = static_cast<s32>(r);
  v->effect_left = static_cast<s32>(el);
  v->effect_right = static_cast<s32>(er);
  v->volume_set = 1;
  result(ctx, 0);
}

void hle___sceSasSetNoise(GuestContext* ctx, u8*) {
  SasVoice* v = voice_arg(ctx);
  if (!v) return;
  if (ctx->r[R_A2] > 63) return result(ctx, kSasErrorNoiseFreq);
  v->configured = 1;
  result(ctx, 0);
}

void hle___sceSasSetADSR(GuestContext* ctx, u8*) {
  if (voice_arg(ctx)) result(ctx, 0);
}

void hle___sceSasSetADSRmode(GuestContext* ctx, u8*) {
  if (!voice_arg(ctx)) return;
  for (u32 reg : {R_A3, R_T0, R_T1, R_T2})
    if (ctx->r[reg] > 5) return result(ctx, kSasErrorAdsrMode);
  result(ctx, 0);
}

void hle___sceSasSetSL(GuestContext* ctx, u8*) {
  if (voice_arg(ctx)) result(ctx, 0);
}

void hle___sceSasSetSimpleADSR(GuestContext* ctx, u8*) {
  if (!voice_arg(ctx)) return;
  if (ctx->r[R_A2] > 0xFFFF || ctx->r[R_A3] > 0xFFFF) return result(ctx, kSasErrorSimpleAdsr);
  result(ctx, 0);
}

void hle___sceSasGetEndFlag(GuestContext* ctx, u8*) {
  if (!ready(ctx)) return;
  u32 bits = 0;
  for (s32 i = 0; i < g_sas.voice_count; ++i)
    if (g_sas.voices[i].ended) bits |= 1u << i;
  result(ctx, bits);
}

void hle___sceSasGetPauseFlag(GuestContext* ctx, u8*) {
  if (!ready(ctx)) return;
  u32 bits = 0;
  for (s32 i = 0; i < g_sas.voice_count; ++i)
    if (g_sas.voices[i].paused) bits |= 1u << i;
  result(ctx, bits);
}

void hle___sceSasSetPause(GuestContext* ctx, u8*) {
  if (!ready(ctx)) return;
  const u32 mask = ctx->r[R_A1], pause = ctx->r[R_A2];
  if (pause > 1) return result(ctx, kSasErrorAdsrMode);
  for (s32 i = 0; i < g_sas.voice_count; ++i)
    if (mask & (1u << i)) g_sas.voices[i].paused = pause;
  result(ctx, 0);
}

void hle___sceSasGetEnvelopeHeight(GuestContext* ctx, u8*) {
  SasVoice* v = voice_arg(ctx);
  if (v) result(ctx, v->playing ? 0x40000000 : 0);
}

void hle___sceSasRevType(GuestContext* ctx, u8*) {
  if (!ready(ctx)) return;
  const s32 type = static_cast<s32>(ctx->r[R_A1]);
  if (type < -1 || type > 8) return result(ctx, kSasErrorMode);
  g_sas.reverb_type = type;
  result(ctx, 0);
}

void hle___sceSasRevEVOL(GuestContext* ctx, u8*) {
  if (!ready(ctx)) return;
  if (!volume_ok(ctx->r[R_A1]) || !volume_ok(ctx->r[R_A2])) return result(ctx, kSasErrorRevVolume);
  g_sas.reverb_volume_left = static_cast<s32>(ctx->r[R_A1]);
  g_sas.reverb_volume_right = static_cast<s32>(ctx->r[R_A2]);
  result(ctx, 0);
}

void hle___sceSasRevVON(GuestContext* ctx, u8*) {
  if (!ready(ctx)) return;
  g_sas.reverb_dry = static_cast<s32>(ctx->r[R_A1]);
  g_sas.reverb_wet = static_cast<s32>(ctx->r[R_A2]);
  result(ctx, 0);
}

void hle___sceSasRevParam(GuestContext* ctx, u8*) {
  if (ready(ctx)) result(ctx, 0);
}
