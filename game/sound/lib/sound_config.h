// The sound library's configuration: a tokenizer for texts of "key = values" lines, and the
// reader that fills the tables of mix groups, effect presets, voice limits and 3D parameters
// from the configuration text in the game's data.
#pragma once
#include "game/layer/game.h"

// ---- The tokenizer ------------------------------------------------------------------------

inline constexpr u32 kSndCfgMaxEntries = 128;
inline constexpr u32 kSndCfgKeyBytes = 32;
inline constexpr u32 kSndCfgTokenBytes = 512;

// One key line: the key, where the line starts in the text, and how many values follow "=".
struct GUEST_RECORD SndCfgEntry {
  char key[32];     // +0  token 0 of the line; longer keys are cut to 31 characters
  u32 line;         // +32 guest address of the line's first character
  s32 value_count;  // +36 tokens after the "=" token
};
GUEST_LAYOUT(SndCfgEntry, 40, (key, 0), (line, 32), (value_count, 36));

// The tokenizer's state: the entries in line order and the buffer every token is copied to
// (a returned token is valid until the next query). It points into the text, which must stay.
struct GUEST_RECORD SndCfgState {
  SndCfgEntry entries[128];  // +0
  char token[512];           // +5120
  s32 count;                 // +5632
};
GUEST_LAYOUT(SndCfgState, 5636, (entries, 0), (token, 5120), (count, 5632));
using SndCfgStateP = Ptr<SndCfgState>;
using SndCfgEntryP = Ptr<SndCfgEntry>;

// Results of SndCfg_ParseLine (and so of SndCfg_Parse and SndCfg_Open).
inline constexpr s32 kSndCfgLineOk = 0;
inline constexpr s32 kSndCfgDuplicateKey = 1;
inline constexpr s32 kSndCfgNoEquals = 2;
// The table holds its 128 entries: parsing stops there. A value of ours.
inline constexpr s32 kSndCfgTableFull = 3;

// Opening parses the text up to the first line that begins with the end marker (or its NUL).
GAME_FN(0x08a03130, SndCfg_Open, s32, SndCfgStateP state, Ptr<const char> text, Ptr<const char> marker);
GAME_FN(0x08a030f8, SndCfg_OpenBase, s32, SndCfgStateP state, Ptr<const char> text, Ptr<const char> marker);
GAME_FN(0x08a03170, SndCfg_Close, void, SndCfgStateP state);
GAME_FN(0x08a03168, SndCfg_CloseBase, void, SndCfgStateP state);
GAME_FN(0x08a03178, SndCfg_HasKey, s32, SndCfgStateP state, Ptr<const char> key);
// Values after "=", −1 for a missing key.
GAME_FN(0x08a03198, SndCfg_TokenCount, s32, SndCfgStateP state, Ptr<const char> key);
// The token buffer holding value j (empty when there is none), the raw value for j = −1; 0
// for a missing key.
GAME_FN(0x08a031c4, SndCfg_Token, Ptr<char>, SndCfgStateP state, Ptr<const char> key, s32 j);
GAME_FN(0x08a032ac, SndCfg_RawValue, Ptr<char>, SndCfgStateP state, Ptr<const char> key);
GAME_FN(0x08a032c8, SndCfg_TokenInt, s32, SndCfgStateP state, Ptr<const char> key, s32 j);
GAME_FN(0x08a03300, SndCfg_Parse, s32, SndCfgStateP state, Ptr<const char> text, Ptr<const char> marker);
GAME_FN(0x08a0342c, SndCfg_ParseLine, s32, SndCfgStateP state, Ptr<const char> line);
// Copies token n of the line into out (at most 511 characters and a NUL): 1, or 0 and an empty
// out when the line has no token n.
GAME_FN(0x08a03544, SndCfg_GetToken, s32, SndCfgStateP state, Ptr<const char> line, s32 n, Ptr<char> out);
GAME_FN(0x08a033a4, SndCfg_Find, SndCfgEntryP, SndCfgStateP state, Ptr<const char> key);
GAME_FN(0x08a03424, SndCfg_Clear, void, SndCfgStateP state);

// ---- The configuration tables -------------------------------------------------------------

inline constexpr s32 kSndGroups = 32;
inline constexpr s32 kSndPresets = 32;
inline constexpr s32 kSndLimitGroups = 32;
inline constexpr s32 kSndPresetValues = 32;

// Sound engine results.
inline constexpr s32 kSndErrRootParent = static_cast<s32>(0x80000004);
inline constexpr s32 kSndErrParent = static_cast<s32>(0x80000005);
inline constexpr s32 kSndErrRootPreset = static_cast<s32>(0x80000006);
inline constexpr s32 kSndErrGroup = static_cast<s32>(0x80000007);

struct GUEST_RECORD SndGroupConfig {
  u32 defined;  // +0
  s16 parent;   // +4  −1 for none
  u8 _6[2];
  f32 volume;  // +8
  s16 pan;     // +12 64 is the centre
  s16 preset;  // +14 0-based, −1 for none
};
GUEST_LAYOUT(SndGroupConfig, 16, (defined, 0), (parent, 4), (volume, 8), (pan, 12), (preset, 14));

// A list of numbers for the reverb set-up; each value an integer or a float's bits.
struct GUEST_RECORD SndEffectPreset {
  u32 defined;     // +0
  s32 size;        // +4 4 × the number of values
  u32 values[32];  // +8
};
GUEST_LAYOUT(SndEffectPreset, 136, (defined, 0), (size, 4), (values, 8));

struct GUEST_RECORD SndLimitConfig {
  u32 defined;  // +0
  s32 maximum;  // +4 voices of the limit group, 0..32
};
GUEST_LAYOUT(SndLimitConfig, 8, (defined, 0), (maximum, 4));

struct GUEST_RECORD Snd3DParams {
  f32 values[6];  // +0 … +20
};
GUEST_LAYOUT(Snd3DParams, 24, (values, 0));

GUEST_VAR(0x08b96a94, SndGroupConfig[32], g_SndCfgGroups);
GUEST_VAR(0x08b96c94, SndEffectPreset[32], g_SndCfgPresets);
GUEST_VAR(0x08b97d94, SndLimitConfig[32], g_SndCfgLimits);
GUEST_VAR(0x08b97e94, Snd3DParams, g_SndCfg3D);

// Strings and defaults of the configuration text in the game's data.
IMAGE_STRING(0x08a4d18c, k_SndCfgEndMarker);
IMAGE_STRING(0x08a4d198, k_SndCfgParentPrefix);  // 3 characters, then the group number
IMAGE_STRING(0x08a4d19c, k_SndCfgPresetPrefix);  // 2 characters, then the preset number from 1
IMAGE_STRING(0x08a4d1a0, k_SndCfgGroupKeyFormat);
IMAGE_STRING(0x08a4d1a8, k_SndCfgPresetKeyFormat);
IMAGE_STRING(0x08a4d1b0, k_SndCfgLimitKeyFormat);
IMAGE_STRING(0x08a4d1b8, k_SndCfg3DKey0);
IMAGE_STRING(0x08a4d1cc, k_SndCfg3DKey1);
IMAGE_STRING(0x08a4d1d8, k_SndCfg3DKey2);
IMAGE_STRING(0x08a4d1ec, k_SndCfg3DKey3);
IMAGE_STRING(0x08a4d200, k_SndCfg3DKey4);
IMAGE_STRING(0x08a4d214, k_SndCfg3DKey5);
IMAGE_STRING(0x08a4d22c, k_SndCfgNoneWord);
IMAGE_CONST(0x08a4d234, f32, k_SndCfgVolumeDivisor);
IMAGE_CONST(0x08a4d238, f32, k_SndCfg3DDefaultA);  // parameters 0, 2 and 5
IMAGE_CONST(0x08a4d23c, f32, k_SndCfg3DDefault1);
IMAGE_CONST(0x08a4d240, f32, k_SndCfg3DDefault3);
IMAGE_CONST(0x08a4d244, f32, k_SndCfg3DDefault4);

// Reads the configuration text into the four tables: 0, or kSndErrRootParent,
// kSndErrParent or kSndErrRootPreset for a bad group line.
GAME_FN(0x089fb430, SndLib_ReadConfig, s32, Ptr<const char> text);
GAME_FN(0x089fb400, SndCfg_GroupTable, Ptr<SndGroupConfig>);
GAME_FN(0x089fb40c, SndCfg_PresetTable, Ptr<SndEffectPreset>);
GAME_FN(0x089fb418, SndCfg_LimitTable, Ptr<SndLimitConfig>);
GAME_FN(0x089fb424, SndCfg_3DParams, Ptr<Snd3DParams>);
GAME_FN(0x089fba20, SndLib_ConfigShutdown, s32);
