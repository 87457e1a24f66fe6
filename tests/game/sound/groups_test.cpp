// Mix groups from the configuration: the chain walk (volume, pan, presets, an inactive group, a
// cycle), setters, fades, resets; and the reverb set-up from mix group 1's preset on the
// runtime's SAS mixer.
#include "game/sound/lib/mix_groups.h"
#include "tests/game/sound/sound_fixture.h"

namespace {

// Runs configuration text through the reader and SndLib_InitGroups, then checks the live
// g_SndGroups table that the calls under test read and change. configure adds the closing #END
// itself, so callers pass bare lines. The planted start volume of 2 makes that factor visible in
// each chain volume. Dirty marks and preset flags are cleared by being taken, so the order of
// those checks matters. Reverb reuses configure and adds an initialised mixer, whose g_sas fields
// show what a preset did.
class Groups : public SoundTest {
 protected:
  Groups() { m.plant(k_SndChainStartVolume, 2.0f); }
  void configure(const std::string& lines) {
    ASSERT_EQ(read_config(lines + "#END\n"), 0);
    ASSERT_EQ(SndLib_InitGroups(g()), 0);
  }
  SndGroupChainP chain{kSndScratch};
  static constexpr const char* kTree =
      "MIX0 = NONE 100 64 NONE\n"
      "MIX1 = GRP0 100 64 FX3\n"
      "MIX3 = GRP0 50 80 NONE\n"
      "MIX7 = GRP3 50 40 FX3\n"
      "FXP3 = 3 4096 4096\n";
};

TEST_F(Groups, ChainMultipliesVolumesSumsPansAndListsPresets) {
  configure(kTree);
  // The walk goes 7, 3, 0: volume 2 × 0.5 × 0.5 × 1 = 0.5, pan 64 − 24 + 16 + 0 = 56. Only group 7
  // has a preset, hence a count of 1.
  ASSERT_EQ(SndLib_GroupChain(g(), 7, chain), 0);
  EXPECT_FLOAT_EQ(chain->volume, 0.25f * 2.0f);
  EXPECT_EQ(chain->pan, 64 + (40 - 64) + (80 - 64) + (64 - 64));
  EXPECT_EQ(chain->count, 1);
  // Preset 0 is a real index, not "none", so the root now adds an entry. Group 3 still has no
  // preset and is skipped: groups holds 7 and 0, not 7, 3, 0.
  ASSERT_EQ(SndLib_SetGroupPreset(g(), 0, 0), 0);
  ASSERT_EQ(SndLib_GroupChain(g(), 7, chain), 0);
  EXPECT_EQ(chain->count, 2);
  EXPECT_EQ(chain->presets[0], 2);
  EXPECT_EQ(chain->presets[1], 0);
  EXPECT_EQ(chain->groups[0], 7);
  EXPECT_EQ(chain->groups[1], 0);
  // An inactive group anywhere along the chain: nothing but the count is written.
  chain->volume = 9.0f;
  EXPECT_EQ(SndLib_GroupChain(g(), 5, chain), kSndErrGroup);
  EXPECT_EQ(SndLib_GroupChain(g(), -1, chain), kSndErrGroup);
  EXPECT_EQ(chain->volume, 9.0f);
}

TEST_F(Groups, AParentCycleEndsTheWalk) {
  configure("MIX0 = NONE 100 64 NONE\nMIX1 = GRP2 100 64 NONE\nMIX2 = GRP1 100 64 NONE\n");
  // The reader and the set-up both accept the loop 1, 2, 1, so the walk itself has to end it with
  // an error.
  EXPECT_EQ(SndLib_GroupChain(g(), 1, chain), kSndErrGroup);
  EXPECT_EQ(SndLib_GroupChain(g(), 0, chain), 0);
}

TEST_F(Groups, SetUpFromTheConfigurationAndTakeFlags) {
  configure(kTree);
  for (s32 n = 0; n < kSndGroups; ++n) {
    const bool defined = n == 0 || n == 1 || n == 3 || n == 7;
    EXPECT_EQ(SndLib_IsGroupActive(g(), n), defined ? 1 : 0) << n;
    EXPECT_EQ(g_SndGroups[n]->config.addr(), defined ? g_SndCfgGroups[n].addr() : 0u) << n;
    // The set-up marks every group, undefined ones included, and the first take clears the mark.
    EXPECT_EQ(SndLib_TakeGroupPresetDirty(g(), static_cast<u8>(n)), 1u) << n;
    EXPECT_EQ(SndLib_TakeGroupPresetDirty(g(), static_cast<u8>(n)), 0u) << n;
  }
  EXPECT_EQ(SndLib_IsGroupActive(g(), 32), 0);
  EXPECT_EQ(SndLib_IsGroupActive(g(), -1), 0);
  EXPECT_EQ(SndLib_TakeGroupPresetDirty(g(), 200), 0u);
  EXPECT_EQ(SndLib_GetGroupPan(g(), 3), 80);
  EXPECT_FLOAT_EQ(SndLib_GetGroupVolume(g(), 3), 0.5f);
  // Names in the text count from 1 and indexes from 0: FXP3 is preset 2.
  EXPECT_EQ(SndLib_GetEffectPreset(g(), 2).addr(), g_SndCfgPresets[2].addr());
  EXPECT_FALSE(SndLib_GetEffectPreset(g(), 1));
  EXPECT_FALSE(SndLib_GetEffectPreset(g(), 32));
  EXPECT_EQ(SndLib_TakeEffectPresetFlag(g(), 2), 1u);
  EXPECT_EQ(SndLib_TakeEffectPresetFlag(g(), 2), 0u);
  EXPECT_EQ(SndLib_GetEffectPreset(g(), 2).addr(), g_SndCfgPresets[2].addr());
  EXPECT_EQ(SndLib_GroupsShutdown(g()), 0);
}

TEST_F(Groups, SettersFadesAndResets) {
  configure(kTree);
  // Setters refuse groups that are not active.
  EXPECT_EQ(SndLib_SetGroupVolume(g(), 5, 1.0f), kSndErrGroup);
  EXPECT_EQ(SndLib_SetGroupPan(g(), 40, 1), kSndErrGroup);
  EXPECT_EQ(SndLib_SetGroupVolumePan(g(), 5, 1, 1.0f), kSndErrGroup);
  EXPECT_EQ(SndLib_SetGroupPreset(g(), 5, 1), kSndErrGroup);
  EXPECT_EQ(SndLib_FadeGroupVolume(g(), 5, 100, 0.0f), kSndErrGroup);
  EXPECT_EQ(SndLib_ResetGroup(g(), 5), kSndErrGroup);
  EXPECT_EQ(g_SndGroups[5]->state, kSndGroupInactive);
  // A 100 ms fade to 0 from 1, at 30 ms updates.
  ASSERT_EQ(SndLib_SetGroupVolumePan(g(), 3, 20, 1.0f), 0);
  ASSERT_EQ(SndLib_FadeGroupVolume(g(), 3, 100, 0.0f), 0);
  // Each tick takes 30 / 100 of the way from 1 to 0. The fourth overshoots the last 10 ms, and the
  // volume stops at the target instead of going to −0.2.
  const f32 expected[] = {0.7f, 0.4f, 0.1f, 0.0f};
  for (f32 v : expected) {
    SndLib_GroupFadeTick(g(), 30);
    EXPECT_NEAR(SndLib_GetGroupVolume(g(), 3), v, 1e-6f);
  }
  // The remaining time is not clamped: 100 − 4 × 30 = −20.
  EXPECT_EQ(g_SndGroups[3]->fade_left, -20);
  EXPECT_EQ(g_SndGroups[3]->state, kSndGroupActive);
  // Reset of every active group: the configured values, fades stopped, a changed preset back
  // and marked.
  ASSERT_EQ(SndLib_FadeGroupVolume(g(), 7, 1000, 1.0f), 0);
  ASSERT_EQ(SndLib_SetGroupPreset(g(), 7, 5), 0);
  // Takes the mark left by the preset change, so the one found after the reset can only come from
  // the reset.
  ASSERT_EQ(SndLib_TakeGroupPresetDirty(g(), 7), 1u);
  SndLib_TakeGroupPresetDirty(g(), 3);  // the set-up's mark
  ASSERT_EQ(SndLib_ResetGroup(g(), kSndAllGroups), 0);
  EXPECT_EQ(g_SndGroups[3]->pan, 80);
  EXPECT_FLOAT_EQ(g_SndGroups[3]->volume, 0.5f);
  EXPECT_EQ(g_SndGroups[7]->state, kSndGroupActive);
  EXPECT_FLOAT_EQ(g_SndGroups[7]->volume, 0.5f);
  EXPECT_EQ(g_SndGroups[7]->preset, 2);
  EXPECT_EQ(SndLib_TakeGroupPresetDirty(g(), 7), 1u);
  EXPECT_EQ(SndLib_TakeGroupPresetDirty(g(), 3), 0u);  // its preset did not change
  EXPECT_EQ(g_SndGroups[5]->state, kSndGroupInactive);
}

class Reverb : public Groups {
 protected:
  Reverb() {
    real_sas();
    EXPECT_EQ(Sas_InitDefault(g()), 0);
  }
};

TEST_F(Reverb, TakesGroupOnesPreset) {
  configure(std::string(kTree) + "FXP4 = 0 100 200\n");
  // Group 1 names FX3, so the values of FXP3 arrive here: 3 becomes type 2, and 4096 goes to both
  // sides.
  ASSERT_EQ(SndRev_Init(g()), 0);
  EXPECT_EQ(g_sas.reverb_type, 2);
  EXPECT_EQ(g_sas.reverb_dry, 1);
  EXPECT_EQ(g_sas.reverb_wet, 1);
  EXPECT_EQ(g_sas.reverb_volume_left, 4096);
  EXPECT_EQ(g_sas.reverb_volume_right, 4096);
  // A preset by number; value 0 of 0 is type −1.
  ASSERT_EQ(SndRev_ApplyPreset(g(), 3), 0);
  EXPECT_EQ(g_sas.reverb_type, -1);
  EXPECT_EQ(g_sas.reverb_volume_left, 100);
  EXPECT_EQ(g_sas.reverb_volume_right, 200);
  // A preset that is not configured changes nothing.
  ASSERT_EQ(SndRev_ApplyPreset(g(), 9), 0);
  EXPECT_EQ(g_sas.reverb_volume_left, 100);
}

TEST_F(Reverb, LeavesTheMixersReverbWithoutAPresetOrGroup) {
  configure("MIX0 = NONE 100 64 NONE\nMIX1 = GRP0 100 64 NONE\n");
  ASSERT_EQ(SndRev_Init(g()), 0);
  EXPECT_EQ(g_sas.reverb_type, -1);
  EXPECT_EQ(g_sas.reverb_dry, 0);
  // The second configuration replaces the first. Group 1 is now inactive, which is an error,
  // whereas an active group 1 without a preset was accepted above.
  configure("MIX0 = NONE 100 64 NONE\n");
  EXPECT_EQ(SndRev_Init(g()), kSndErrGroup);
  EXPECT_EQ(g_sas.reverb_dry, 0);
}

}  // namespace
