// Mix groups: 32 groups in trees, each with a volume, a pan and an effect preset; a voice's
// volume is the product along its group's chain to the root and its pan the sum of the pans'
// offsets from the centre. Also the references to the configured effect presets, and the
// reverb set-up that applies mix group 1's preset to the SAS mixer.
#pragma once
#include "game/layer/game.h"
#include "game/sound/lib/sound_config.h"

inline constexpr u8 kSndGroupInactive = 0;
inline constexpr u8 kSndGroupActive = 1;
inline constexpr u8 kSndGroupFading = 2;
inline constexpr u8 kSndAllGroups = 255;  // SndLib_ResetGroup: every active group
inline constexpr s16 kSndPanCentre = 64;

struct GUEST_RECORD SndGroup {
  Ptr<SndGroupConfig> config;  // +0  0 when the group is not configured
  f32 volume;                  // +4
  s16 pan;                     // +8  64 = centre
  s16 preset;                  // +10 −1 for none
  u8 state;                    // +12 kSndGroupInactive, kSndGroupActive, kSndGroupFading
  u8 _13[3];
  s32 fade_left;     // +16 milliseconds
  f32 fade_target;   // +20
  f32 fade_step;     // +24 per millisecond
  u32 preset_dirty;  // +28 read and cleared by the voice pass
};
GUEST_LAYOUT(SndGroup, 32, (config, 0), (volume, 4), (pan, 8), (preset, 10), (state, 12), (fade_left, 16),
             (fade_target, 20), (fade_step, 24), (preset_dirty, 28));
using SndGroupP = Ptr<SndGroup>;

struct GUEST_RECORD SndEffectPresetRef {
  Ptr<SndEffectPreset> preset;  // +0 0 when the preset is not configured
  u32 valid;                    // +4
};
GUEST_LAYOUT(SndEffectPresetRef, 8, (preset, 0), (valid, 4));

// What a group's chain gives a voice: filled by SndLib_GroupChain.
struct GUEST_RECORD SndGroupChain {
  f32 volume;      // +0  product of the volumes along the chain
  s16 pan;         // +4  64 + the sum of (pan − 64)
  u16 count;       // +6  groups along the chain with an effect preset
  u8 presets[32];  // +8  their presets, nearest group first
  u8 groups[32];   // +40 their group numbers
};
GUEST_LAYOUT(SndGroupChain, 72, (volume, 0), (pan, 4), (count, 6), (presets, 8), (groups, 40));
using SndGroupChainP = Ptr<SndGroupChain>;

GUEST_VAR(0x08b96594, SndGroup[32], g_SndGroups);
GUEST_VAR(0x08b96994, SndEffectPresetRef[32], g_SndEffectPresetRefs);
IMAGE_CONST(0x08a4d188, f32, k_SndChainStartVolume);

// Group setters answer kSndErrGroup for a group that is not active (or above 31).
GAME_FN(0x089fadd4, SndLib_InitGroups, s32);
GAME_FN(0x089fadf0, SndLib_GroupsInit, s32);
// The groups' shutdown; nothing calls it. A name of ours.
GAME_FN(0x089faee0, SndLib_GroupsShutdown, s32);
GAME_FN(0x089faee8, SndLib_ResetGroup, s32, u8 group);
GAME_FN(0x089fb0b0, SndLib_SetGroupVolume, s32, u8 group, f32 volume);
GAME_FN(0x089fb10c, SndLib_SetGroupPan, s32, u8 group, s16 pan);
GAME_FN(0x089fb044, SndLib_SetGroupVolumePan, s32, u8 group, s16 pan, f32 volume);
GAME_FN(0x089fafc4, SndLib_SetGroupPreset, s32, u8 group, s16 preset);
GAME_FN(0x089fb168, SndLib_FadeGroupVolume, s32, u8 group, s32 ms, f32 target);
GAME_FN(0x089fb1f4, SndLib_GroupFadeTick, s32, s32 elapsed_ms);
// Walks at most 32 groups: a chain that does not end (a parent cycle) answers kSndErrGroup.
GAME_FN(0x089fb264, SndLib_GroupChain, s32, s16 group, SndGroupChainP out);
GAME_FN(0x089fb39c, SndLib_GetGroupVolume, f32, u8 group);
GAME_FN(0x089fb380, SndLib_GetGroupPan, s16, u8 group);
GAME_FN(0x089fb3b8, SndLib_IsGroupActive, s32, s32 group);
// The flag, then cleared; 0 for a group above 31.
GAME_FN(0x089fb028, SndLib_TakeGroupPresetDirty, u32, u8 group);
GAME_FN(0x089fb34c, SndLib_GetEffectPreset, Ptr<SndEffectPreset>, s32 preset);
GAME_FN(0x089fb364, SndLib_TakeEffectPresetFlag, u32, s32 preset);

// Reverb from mix group 1's preset: type = value 0 − 1, effect volumes values 1 and 2, dry and
// wet on. No preset on the chain, or one that is not configured, leaves the reverb as it is.
GAME_FN(0x08a03660, SndRev_Init, s32);
GAME_FN(0x08a036c8, SndRev_ApplyPreset, s32, u8 preset);
