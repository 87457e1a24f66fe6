// The sound library's configuration reader: mix groups, effect presets, voice limits and the
// 3D parameters from the configuration text in the game's data, through the tokenizer whose
// state lives on the reader's guest stack for the one call.
//
// What the text supplies is bounded to its records: a preset keeps at most 32 values, a voice
// limit at most 32 voices, and a preset reference outside 1..32 names no preset.
#include <algorithm>
#include <cstring>

#include "game/libc/libc.h"
#include "game/sound/lib/sound_config.h"

namespace {

constexpr u32 kKeyBytes = 16;  // a formatted key is at most 15 characters

// Whether a token is written as a float ("0.5", "3f").
bool float_token(Ptr<const char> t) {
  for (s32 i = 0; i + 1 < static_cast<s32>(kSndCfgTokenBytes) && t[i] != 0; ++i)
    if (t[i] == '.' || t[i] == 'f') return true;
  return false;
}

u32 f32_bits(f32 v) {
  u32 b;
  std::memcpy(&b, &v, 4);
  return b;
}

// The group lines; 0 or the error of the first bad one.
s32 read_groups(Game g, SndCfgStateP st, Ptr<char> key) {
  for (s32 n = 0; n < kSndGroups; ++n) {
    const Ptr<SndGroupConfig> rec = g_SndCfgGroups[n];
    libc::snprintf(g, key, kKeyBytes, k_SndCfgGroupKeyFormat, n);
    if (!SndCfg_HasKey(g, st, key)) {
      rec->defined = 0;
      continue;
    }
    Ptr<char> t = SndCfg_Token(g, st, key, 0);
    if (n == 0) {
      if (libc::strcmp(g, t, k_SndCfgNoneWord) != 0) return kSndErrRootParent;
      rec->parent = -1;
    } else if (libc::strcmp(g, t, k_SndCfgNoneWord) == 0) {
      rec->parent = -1;
    } else {
      if (libc::strncmp(g, t, k_SndCfgParentPrefix, 3) != 0) return kSndErrParent;
      rec->parent = static_cast<s16>(libc::atoi(g, t + 3));
      if (rec->parent & 0xffe0) return kSndErrParent;
    }
    rec->volume = static_cast<f32>(SndCfg_TokenInt(g, st, key, 1)) / k_SndCfgVolumeDivisor;
    rec->pan = static_cast<s16>(SndCfg_TokenInt(g, st, key, 2));
    t = SndCfg_Token(g, st, key, 3);
    if (n == 0) {
      if (libc::strncmp(g, t, k_SndCfgNoneWord, 4) != 0) return kSndErrRootPreset;
      rec->preset = -1;
    } else if (libc::strncmp(g, t, k_SndCfgPresetPrefix, 2) == 0) {
      const s32 number = libc::atoi(g, t + 2);
      rec->preset = static_cast<s16>(number >= 1 && number <= kSndPresets ? number - 1 : -1);
    } else {
      rec->preset = -1;
    }
    rec->defined = 1;
  }
  return 0;
}

void read_presets(Game g, SndCfgStateP st, Ptr<char> key) {
  for (s32 i = 0; i < kSndPresets; ++i) {
    const Ptr<SndEffectPreset> rec = g_SndCfgPresets[i];
    libc::snprintf(g, key, kKeyBytes, k_SndCfgPresetKeyFormat, i + 1);
    if (!SndCfg_HasKey(g, st, key)) {
      rec->defined = 0;
      continue;
    }
    const s32 n = std::clamp(SndCfg_TokenCount(g, st, key), 0, kSndPresetValues);
    rec->size = 4 * n;
    for (s32 j = 0; j < n; ++j) {
      const Ptr<char> t = SndCfg_Token(g, st, key, j);
      rec->values[j] =
          float_token(t) ? f32_bits(static_cast<f32>(libc::atof(g, t))) : static_cast<u32>(libc::atoi(g, t));
    }
    rec->defined = 1;
  }
}

void read_limits(Game g, SndCfgStateP st, Ptr<char> key) {
  for (s32 n = 0; n < kSndLimitGroups; ++n) {
    const Ptr<SndLimitConfig> rec = g_SndCfgLimits[n];
    libc::snprintf(g, key, kKeyBytes, k_SndCfgLimitKeyFormat, n);
    if (!SndCfg_HasKey(g, st, key)) {
      rec->defined = 0;
      continue;
    }
    rec->defined = 1;
    rec->maximum = std::min(SndCfg_TokenInt(g, st, key, 0), 32);
  }
}

void read_3d(Game g, SndCfgStateP st) {
  const Ptr<const char> keys[6] = {k_SndCfg3DKey0, k_SndCfg3DKey1, k_SndCfg3DKey2,
                                   k_SndCfg3DKey3, k_SndCfg3DKey4, k_SndCfg3DKey5};
  const ImageConst<f32> defaults[6] = {k_SndCfg3DDefaultA, k_SndCfg3DDefault1, k_SndCfg3DDefaultA,
                                       k_SndCfg3DDefault3, k_SndCfg3DDefault4, k_SndCfg3DDefaultA};
  for (s32 k = 0; k < 6; ++k) {
    g_SndCfg3D->values[k] = SndCfg_HasKey(g, st, keys[k])
                                ? static_cast<f32>(libc::atof(g, SndCfg_Token(g, st, keys[k], 0)))
                                : defaults[k].get();
  }
}

}  // namespace

GAME_BODY(SndLib_ReadConfig, s32, Ptr<const char> text) {
  GuestFrame frame(g);
  const SndCfgStateP st = frame.alloc<SndCfgState>();
  const Ptr<char> key = frame.alloc<char>(kKeyBytes);
  SndCfg_Open(g, st, text, k_SndCfgEndMarker);
  guest_fill(g_SndCfgGroups.ptr(), 0, 512);
  guest_fill(g_SndCfgPresets.ptr(), 0, 4352);
  guest_fill(g_SndCfgLimits.ptr(), 0, 256);
  if (const s32 r = read_groups(g, st, key); r != 0) {
    SndCfg_Close(g, st);
    return r;
  }
  read_presets(g, st, key);
  read_limits(g, st, key);
  read_3d(g, st);
  SndCfg_Close(g, st);
  return 0;
}

GAME_BODY(SndCfg_GroupTable, Ptr<SndGroupConfig>) { return g_SndCfgGroups.begin(); }
GAME_BODY(SndCfg_PresetTable, Ptr<SndEffectPreset>) { return g_SndCfgPresets.begin(); }
GAME_BODY(SndCfg_LimitTable, Ptr<SndLimitConfig>) { return g_SndCfgLimits.begin(); }
GAME_BODY(SndCfg_3DParams, Ptr<Snd3DParams>) { return g_SndCfg3D.ptr(); }
GAME_BODY(SndLib_ConfigShutdown, s32) { return 0; }
