// Mix groups: set-up from the configuration, volume, pan and preset setters, fades, and the
// chain walk that gives a voice its volume, pan and effect presets.
#include "game/sound/lib/mix_groups.h"

namespace {

// A group a setter may change.
SndGroupP active(u8 group) {
  // The range test has to precede the indexing. Out-of-range and inactive groups both give null,
  // which the setters turn into kSndErrGroup; a fading group still counts as changeable.
  if (group >= kSndGroups) return SndGroupP{};
  const SndGroupP grp = g_SndGroups[group];
  return grp->state != kSndGroupInactive ? grp : SndGroupP{};
}

}  // namespace

GAME_BODY(SndLib_InitGroups, s32) { return SndLib_GroupsInit(g); }

GAME_BODY(SndLib_GroupsInit, s32) {
  for (s32 n = 0; n < kSndGroups; ++n) {
    const SndGroupP grp = g_SndGroups[n];
    const Ptr<SndGroupConfig> cfg = g_SndCfgGroups[n];
    if (cfg->defined) {
      // State and config must be set before the reset, which refuses an inactive group and reads
      // its defaults through the config pointer.
      grp->state = kSndGroupActive;
      grp->config = cfg;
      SndLib_ResetGroup(g, static_cast<u8>(n));
    } else {
      grp->state = kSndGroupInactive;
      grp->config = Ptr<SndGroupConfig>{};
    }
    // Raised even for unconfigured groups, so the first take of each flag reports a change.
    grp->preset_dirty = 1;
  }
  for (s32 i = 0; i < kSndPresets; ++i) {
    const Ptr<SndEffectPresetRef> ref = g_SndEffectPresetRefs[i];
    const Ptr<SndEffectPreset> preset = g_SndCfgPresets[i];
    ref->preset = preset->defined ? preset : Ptr<SndEffectPreset>{};
    ref->valid = preset->defined ? 1 : 0;
  }
  return 0;
}

GAME_BODY(SndLib_GroupsShutdown, s32) { return 0; }

GAME_BODY(SndLib_ResetGroup, s32, u8 group) {
  // Handled before active(), which would reject 255 as out of range. The nested calls pass numbers
  // below kSndGroups, so the recursion is one level deep.
  if (group == kSndAllGroups) {
    for (s32 n = 0; n < kSndGroups; ++n)
      if (g_SndGroups[n]->state != kSndGroupInactive) SndLib_ResetGroup(g, static_cast<u8>(n));
    return 0;
  }
  const SndGroupP grp = active(group);
  if (!grp) return kSndErrGroup;
  const Ptr<SndGroupConfig> cfg = grp->config;
  // Going back to active also abandons a running fade, since the fade tick skips groups in this
  // state.
  grp->state = kSndGroupActive;
  grp->pan = cfg->pan;
  grp->volume = cfg->volume;
  // The flag is raised only when the preset really changes, whereas SndLib_SetGroupPreset raises
  // it on every call.
  if (grp->preset != cfg->preset) {
    grp->preset = cfg->preset;
    grp->preset_dirty = 1;
  }
  return 0;
}

GAME_BODY(SndLib_SetGroupVolume, s32, u8 group, f32 volume) {
  const SndGroupP grp = active(group);
  if (!grp) return kSndErrGroup;
  // A running fade is not stopped: it continues from this volume with its old step and still ends
  // on its target.
  grp->volume = volume;
  return 0;
}

GAME_BODY(SndLib_SetGroupPan, s32, u8 group, s16 pan) {
  const SndGroupP grp = active(group);
  if (!grp) return kSndErrGroup;
  grp->pan = pan;
  return 0;
}

GAME_BODY(SndLib_SetGroupVolumePan, s32, u8 group, s16 pan, f32 volume) {
  const SndGroupP grp = active(group);
  if (!grp) return kSndErrGroup;
  grp->pan = pan;
  grp->volume = volume;
  return 0;
}

GAME_BODY(SndLib_SetGroupPreset, s32, u8 group, s16 preset) {
  const SndGroupP grp = active(group);
  if (!grp) return kSndErrGroup;
  grp->preset = preset;
  grp->preset_dirty = 1;
  return 0;
}

GAME_BODY(SndLib_FadeGroupVolume, s32, u8 group, s32 ms, f32 target) {
  const SndGroupP grp = active(group);
  if (!grp) return kSndErrGroup;
  grp->state = kSndGroupFading;
  grp->fade_left = ms;
  grp->fade_target = target;
  // From 1.0 to 0.0 over 500 ms the step is −0.002, so a 16 ms tick gives 0.968. For 0 ms the
  // quotient is not finite, but the next tick finishes the fade without using it.
  grp->fade_step = (target - grp->volume) / static_cast<f32>(ms);
  return 0;
}

GAME_BODY(SndLib_GroupFadeTick, s32, s32 elapsed_ms) {
  for (s32 n = 0; n < kSndGroups; ++n) {
    const SndGroupP grp = g_SndGroups[n];
    if (grp->state != kSndGroupFading) continue;
    grp->fade_left -= elapsed_ms;
    if (grp->fade_left < 1) {
      // The last tick assigns the target itself, so rounding gathered over the steps does not
      // remain.
      grp->volume = grp->fade_target;
      grp->state = kSndGroupActive;
    } else {
      grp->volume = static_cast<f32>(elapsed_ms) * grp->fade_step + grp->volume;
    }
  }
  return 0;
}

GAME_BODY(SndLib_GroupChain, s32, s16 group, SndGroupChainP out) {
  // On an error return the lists may be partly filled, and volume and pan are not written.
  out->count = 0;
  f32 volume = k_SndChainStartVolume;
  s32 offset = 0;
  s32 pan = 0;
  s32 n = group;
  // A chain passes each group at most once: more steps than groups is a cycle.
  for (s32 steps = 0;; ++steps) {
    // The step limit also bounds the count, so the preset and group arrays cannot overflow.
    if (steps == kSndGroups || !SndLib_IsGroupActive(g, n)) return kSndErrGroup;
    const SndGroupP grp = g_SndGroups[n];
    if (grp->preset != -1) {
      out->presets[out->count] = static_cast<u8>(grp->preset);
      out->groups[out->count] = static_cast<u8>(n);
      ++out->count;
    }
    volume = grp->volume * volume;
    // Pans 80 and then 32: the first step gives pan 80 and offset 16, the second gives pan 48 and
    // offset −16. The result 48 is 64 + 16 − 32; it is not clamped.
    pan = offset + grp->pan;
    offset = offset + grp->pan - kSndPanCentre;
    n = grp->config->parent;
    // A negative parent marks the root and ends the walk successfully.
    if (n < 0) break;
  }
  out->volume = volume;
  out->pan = static_cast<s16>(pan);
  return 0;
}

// Both getters need a group below kSndGroups and do not look at its state.
GAME_BODY(SndLib_GetGroupVolume, f32, u8 group) { return g_SndGroups[group]->volume; }
GAME_BODY(SndLib_GetGroupPan, s16, u8 group) { return g_SndGroups[group]->pan; }

// The wide signed parameter lets a chain's group number be tested before it is used as an index.
GAME_BODY(SndLib_IsGroupActive, s32, s32 group) {
  return group >= 0 && group < kSndGroups && g_SndGroups[group]->state != kSndGroupInactive ? 1 : 0;
}

GAME_BODY(SndLib_TakeGroupPresetDirty, u32, u8 group) {
  if (group >= kSndGroups) return 0;
  const SndGroupP grp = g_SndGroups[group];
  const u32 dirty = grp->preset_dirty;
  grp->preset_dirty = 0;
  return dirty;
}

GAME_BODY(SndLib_GetEffectPreset, Ptr<SndEffectPreset>, s32 preset) {
  if (preset < 0 || preset >= kSndPresets) return Ptr<SndEffectPreset>{};
  // Null also stands for a preset in range that is not configured.
  return g_SndEffectPresetRefs[preset]->preset;
}

GAME_BODY(SndLib_TakeEffectPresetFlag, u32, s32 preset) {
  if (preset < 0 || preset >= kSndPresets) return 0;
  const Ptr<SndEffectPresetRef> ref = g_SndEffectPresetRefs[preset];
  const u32 valid = ref->valid;
  // Only the flag is consumed: the first take of a configured preset gives 1 and later ones 0,
  // while SndLib_GetEffectPreset keeps returning the preset.
  ref->valid = 0;
  return valid;
}
