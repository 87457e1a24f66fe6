// The SAS wrappers on the runtime's mixer: the guard before set-up, the set-up with its voice
// defaults, the wrappers' own checks, and a voice rendered through them.
#include <functional>
#include <vector>

#include "tests/game/sound/sound_fixture.h"

namespace {

class SasWrappers : public SoundTest {
 protected:
  SasWrappers() { real_sas(); }
  static constexpr u32 kOut = kSndScratch;  // 64-byte aligned
};

TEST_F(SasWrappers, AnswerTheGuardBeforeSetUpWithoutCallingTheService) {
  // The service is up but the layer is not: a wrapper that called through would change it.
  ASSERT_EQ(os::__sceSasInit(g(), g_SasWorkArea.ptr().addr(), 256, 32, 0, 44100), 0);
  const s32 none = kSasResultNotInit;
  const std::vector<std::pair<const char*, std::function<s32()>>> calls = {
      {"Core, bad buffer too", [&] { return Sas_Core(g(), kOut + 4); }},
      {"CoreWithMix", [&] { return Sas_CoreWithMix(g(), kOut, 0, 0); }},
      {"SetKeyOn", [&] { return Sas_SetKeyOn(g(), 0); }},
      {"SetKeyOff", [&] { return Sas_SetKeyOff(g(), 0); }},
      {"SetVoicePause, bad voice too", [&] { return Sas_SetVoicePause(g(), 32, 1); }},
      {"SetPause", [&] { return Sas_SetPause(g(), 1, 1); }},
      {"SetVolume", [&] { return Sas_SetVolume(g(), 0, 1, 2, 3, 4); }},
      {"SetPitch, pitch 0 too", [&] { return Sas_SetPitch(g(), 0, 0); }},
      {"SetVoice", [&] { return Sas_SetVoice(g(), 0, kOut, 64, 0); }},
      {"SetNoise", [&] { return Sas_SetNoise(g(), 0, 1); }},
      {"SetADSR", [&] { return Sas_SetADSR(g(), 0, 15, 1, 1, 1, 1); }},
      {"SetADSRMode", [&] { return Sas_SetADSRMode(g(), 0, 15, 1, 1, 1, 1); }},
      {"SetSustainLevel", [&] { return Sas_SetSustainLevel(g(), 0, 1); }},
      {"SetSimpleADSR", [&] { return Sas_SetSimpleADSR(g(), 0, 1, 1); }},
      {"GetEnvelopeHeight", [&] { return Sas_GetEnvelopeHeight(g(), 0); }},
      {"RevType", [&] { return Sas_RevType(g(), 3); }},
      {"RevParam", [&] { return Sas_RevParam(g(), 1, 1); }},
      {"RevEVOL", [&] { return Sas_RevEVOL(g(), 1, 1); }},
      {"RevVON", [&] { return Sas_RevVON(g(), 1, 1); }},
      {"Exit", [&] { return Sas_Exit(g()); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), none) << name;
  EXPECT_EQ(Sas_GetEndFlag(g()), 0);
  EXPECT_EQ(Sas_GetPauseFlag(g()), 0);
  EXPECT_EQ(g_sas.voices[0].left_volume, 0x1000);
  EXPECT_EQ(g_sas.voices[0].playing, 0u);
  EXPECT_EQ(g_sas.voices[0].vag_address, 0u);
  EXPECT_EQ(g_sas.reverb_type, -1);  // as the service set it up
  // The set-up fails on the service that is already up: no defaults, the flag stays 0.
  EXPECT_EQ(Sas_Init(g(), 256), static_cast<s32>(kSasErrorAlreadyInit));
  EXPECT_EQ(*g_SasInitialised, 0u);
  EXPECT_EQ(g_sas.voices[0].left_volume, 0x1000);
  EXPECT_EQ(Sas_SetKeyOn(g(), 0), none);
}

TEST_F(SasWrappers, SetUpOnceWithTheVoiceDefaults) {
  ASSERT_EQ(Sas_InitDefault(g()), 0);
  EXPECT_EQ(*g_SasInitialised, 1u);
  EXPECT_EQ(g_sas.core, g_SasWorkArea.ptr().addr());
  EXPECT_EQ(g_sas.grain, 256u);
  EXPECT_EQ(g_sas.voice_count, 32);
  EXPECT_EQ(g_sas.output_mode, 0u);
  for (const SasVoice& v : g_sas.voices) {
    EXPECT_EQ(v.pitch, 0x1000);
    EXPECT_EQ(v.left_volume, 0);
    EXPECT_EQ(v.right_volume, 0);
    EXPECT_EQ(v.effect_left, 0);
    EXPECT_EQ(v.effect_right, 0);
  }
  // A second set-up is refused by the layer and leaves the first.
  EXPECT_EQ(Sas_Init(g(), 512), kSasResultAlreadyInit);
  EXPECT_EQ(g_sas.grain, 256u);
  // Exit only drops the flag; the service stays up, so a new set-up gets the service's code.
  EXPECT_EQ(Sas_Exit(g()), 0);
  EXPECT_EQ(Sas_Exit(g()), kSasResultNotInit);
  EXPECT_EQ(Sas_InitDefault(g()), static_cast<s32>(kSasErrorAlreadyInit));
  EXPECT_EQ(*g_SasInitialised, 0u);
}

TEST_F(SasWrappers, CheckBuffersPitchAndPauseVoicesThenPassOn) {
  ASSERT_EQ(Sas_InitDefault(g()), 0);
  EXPECT_EQ(Sas_Core(g(), 0), kSasResultAddress);
  EXPECT_EQ(Sas_Core(g(), kOut + 4), kSasResultAddress);
  EXPECT_EQ(Sas_Core(g(), kOut + 64), 0);
  EXPECT_EQ(Sas_CoreWithMix(g(), kOut + 32, 0, 0), kSasResultAddress);
  EXPECT_EQ(Sas_CoreWithMix(g(), kOut, 5000, 0), static_cast<s32>(kSasErrorVolume));  // the service's check
  EXPECT_EQ(Sas_CoreWithMix(g(), kOut, 4096, -4096), 0);
  EXPECT_EQ(Sas_SetPitch(g(), 3, 0), kSasResultPitch);
  EXPECT_EQ(g_sas.voices[3].pitch, 0x1000);
  EXPECT_EQ(Sas_SetPitch(g(), 3, 0x2000), 0);
  EXPECT_EQ(g_sas.voices[3].pitch, 0x2000);
  EXPECT_EQ(Sas_SetPitch(g(), 3, 0x5000), static_cast<s32>(kSasErrorPitch));
  EXPECT_EQ(Sas_SetVoicePause(g(), 31, 1), 0);
  EXPECT_EQ(static_cast<u32>(Sas_GetPauseFlag(g())), 0x80000000u);
  EXPECT_EQ(Sas_SetVoicePause(g(), 32, 1), kSasResultVoice);
  EXPECT_EQ(Sas_SetVoicePause(g(), -1, 1), kSasResultVoice);
  EXPECT_EQ(Sas_SetKeyOn(g(), 32), static_cast<s32>(kSasErrorVoice));  // the service checks the others
  EXPECT_EQ(Sas_SetSimpleADSR(g(), 0, 0x10000, 0), static_cast<s32>(kSasErrorSimpleAdsr));
  EXPECT_EQ(Sas_RevType(g(), 2), 0);
  EXPECT_EQ(g_sas.reverb_type, 2);
}

TEST_F(SasWrappers, RenderAVoiceKeyedOnThroughThem) {
  ASSERT_EQ(Sas_InitDefault(g()), 0);
  // Three VAG blocks: 28 samples of +4096, 28 of −4096, then the end.
  constexpr u32 kVag = kSndScratch + 0x10000;
  u8 blocks[48] = {};
  std::memset(blocks + 2, 0x11, 14);
  std::memset(blocks + 18, 0xff, 14);
  blocks[33] = 7;
  m.poke_bytes(kVag, blocks, sizeof blocks);
  ASSERT_EQ(Sas_SetVoice(g(), 5, kVag, sizeof blocks, 0), 0);
  ASSERT_EQ(Sas_SetVolume(g(), 5, 0x800, 0x1000, 0, 0), 0);
  EXPECT_EQ(Sas_GetEndFlag(g()) & (1 << 5), 1 << 5);  // not started
  ASSERT_EQ(Sas_SetKeyOn(g(), 5), 0);
  EXPECT_EQ(Sas_GetEndFlag(g()) & (1 << 5), 0);
  EXPECT_EQ(Sas_GetEnvelopeHeight(g(), 5), 0x40000000);
  ASSERT_EQ(Sas_Core(g(), kOut), 0);
  for (u32 f = 0; f < 256; ++f) {
    const s16 l = f < 28 ? 2048 : f < 56 ? -2048 : 0;
    const s16 r = static_cast<s16>(2 * l);
    ASSERT_EQ(m.peek<s16>(kOut + 4 * f), l) << f;
    ASSERT_EQ(m.peek<s16>(kOut + 4 * f + 2), r) << f;
  }
  EXPECT_EQ(Sas_GetEndFlag(g()) & (1 << 5), 1 << 5);
}

}  // namespace
