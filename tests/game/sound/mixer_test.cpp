// The mixer thread on the runtime's OS, SAS mixer and audio channels: its start and outputs,
// a played entry heard on the first audio channel, and its stop while it waits in its output.
#include <cstring>
#include <vector>

#include "game/sound/lib/library.h"
#include "game/sound/lib/mixer.h"
#include "game/sound/lib/play.h"
#include "game/sound/pcm_out/pcm_out.h"
#include "tests/game/sound/audio_fixture.h"
#include "tests/game/sound/library_fixture.h"

namespace {

constexpr u32 kOutputUs = 768 * 1000000 / 44100;  // one blocking output of 768 frames

class Mixer : public WithAudioOs<LibraryTest> {
 protected:
  Mixer() : WithAudioOs<LibraryTest>(LibraryConstantsOnly{}) {
    m.poke_str(k_SndMixerThreadName.addr(), "mixer");
    m.poke_str(kSndText, kConfigText);
  }
  // The channel behind PCM output index 0.
  u32 mixer_channel() const { return static_cast<u32>(*g_PcmOutHwChannels[0]); }
  static bool silent(const std::vector<s16>& frames) {
    for (s16 s : frames)
      if (s != 0) return false;
    return true;
  }
};

TEST_F(Mixer, OutputsEveryThirdGrainAndCountsTheFrames) {
  struct Seen {
    s32 grains;
    u32 samples;
    u32 buffer;
  };
  std::vector<Seen> seen;
  on_output = [&](const Output&) { seen.push_back({*g_SndMixGrains, *g_SndMixSamples, 0}); };
  u32 buffers[2] = {};
  on_thread([&](Game g) {
    ASSERT_EQ(SndLib_Init(g, 0, Ptr<const char>(kSndText)), 0);
    buffers[0] = (*g_SndMixerBuffers)[0];
    buffers[1] = (*g_SndMixerBuffers)[1];
    EXPECT_EQ(buffers[0] % 64, 0u);
    EXPECT_EQ(buffers[1] % 64, 0u);
    EXPECT_NE(buffers[0], buffers[1]);
    os::sceKernelDelayThread(g, 2 * kOutputUs + 1000);
    SndLib_StopMixer(g);
  });
  const auto heard = outputs_on(mixer_channel());
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(g_ch[mixer_channel()].samples, 768u);
  ASSERT_GE(seen.size(), 2u);
  // After 3 grains buffer 0 went out with nothing counted yet; after 6, buffer 1.
  EXPECT_EQ(seen[0].grains, 3);
  EXPECT_EQ(seen[0].samples, 0u);
  EXPECT_EQ(heard[0]->buffer, buffers[0]);
  EXPECT_EQ(seen[1].grains, 6);
  EXPECT_EQ(seen[1].samples, 768u);
  EXPECT_EQ(heard[1]->buffer, buffers[1]);
  EXPECT_EQ(*g_SndMixSamples, 768u * heard.size());
  // The channels of the music streams were given 2048 samples.
  EXPECT_EQ(g_ch[*g_PcmOutHwChannels[1]].samples, 2048u);
  EXPECT_EQ(g_ch[*g_PcmOutHwChannels[2]].samples, 2048u);
  EXPECT_TRUE(silent(heard[0]->frames));
}

TEST_F(Mixer, APlayedEntryIsHeardOnTheFirstChannel) {
  // 28 samples of +4096, 28 of -4096, then the end.
  const SndBankHeaderP table = bank(kBankTables, 70, 1, 64);
  u8 blocks[64] = {};
  std::memset(blocks + 2, 0x11, 14);
  std::memset(blocks + 18, 0xff, 14);
  blocks[33] = 7;
  m.poke_bytes(kBankData, blocks, sizeof blocks);
  // The plays' own volume: full.
  for (u32 i = 0; i < 8; ++i) m.poke<f32>(k_SndPlayByNumberPlainVolume.addr + 4 * i, 1.0f);
  const SndVoiceRefP ref(kSndScratch + 0x100);
  size_t keyed_after = 0;
  s16 left = 0, right = 0;
  on_thread([&](Game g) {
    ASSERT_EQ(SndLib_Init(g, 0, Ptr<const char>(kSndText)), 0);
    os::sceKernelDelayThread(g, kOutputUs / 2);  // the mixer waits in its first output
    const Ptr<u16> slot(kSndScratch + 0x7000);
    ASSERT_EQ(SndLib_RegisterBank(g, table, kBankData, slot), 0);
    ASSERT_GE(SndLib_PlayBySlot(g, SndBank<u16>(*slot), SndEntry<u16>(0), ref), 0);
    keyed_after = outputs.size();
    ASSERT_EQ(SndLib_Update(g, 16), 0);  // the key-on, before the mixer's next grain
    const SndVoiceRecordP rec = SndLib_VoiceRecordOf(g, 0, ref->voice);
    left = rec->last_left;
    right = rec->last_right;
    os::sceKernelDelayThread(g, 2 * kOutputUs);
    SndLib_StopMixer(g);
  });
  const auto heard = outputs_on(mixer_channel());
  ASSERT_GT(heard.size(), keyed_after + 1);
  for (size_t k = 0; k < keyed_after; ++k) EXPECT_TRUE(silent(heard[k]->frames)) << k;
  ASSERT_NE(left, 0);
  // The voice from its first sample: sample × volume >> 12 on each side, then silence.
  const std::vector<s16>& f = heard[keyed_after]->frames;
  for (u32 i = 0; i < 56; ++i) {
    const s32 sample = i < 28 ? 4096 : -4096;
    ASSERT_EQ(f[2 * i], static_cast<s16>(sample * left >> 12)) << i;
    ASSERT_EQ(f[2 * i + 1], static_cast<s16>(sample * right >> 12)) << i;
  }
  for (u32 i = 56; i < 768; ++i) ASSERT_EQ(f[2 * i], 0) << i;
}

TEST_F(Mixer, AStopWhileTheThreadWaitsInItsOutputEndsAfterThatOutput) {
  u64 stopped_at = 0;
  on_thread([&](Game g) {
    ASSERT_EQ(SndLib_Init(g, 0, Ptr<const char>(kSndText)), 0);
    const s32 thread = *g_SndMixerThread;
    ASSERT_GE(thread, 0);
    os::sceKernelDelayThread(g, 5000);  // the mixer waits in its first output
    ASSERT_EQ(outputs.size(), 1u);
    SndLib_StopMixer(g);
    stopped_at = m.now_us();
    EXPECT_EQ(os::sceKernelDeleteThread(g, thread), static_cast<s32>(0x80020198)) << "already deleted";
  });
  EXPECT_EQ(outputs.size(), 1u);
  EXPECT_GE(stopped_at, static_cast<u64>(kOutputUs));
  EXPECT_EQ(*g_SndMixSamples, 768u);
  EXPECT_EQ(*g_SndMixGrains, 3) << "the flag was read before the next grain";
  EXPECT_EQ(*g_SndMixerRunning, 0u);
}

TEST_F(Mixer, RunCountAndFailedStarts) {
  *g_SndMixGrains = 0;
  EXPECT_EQ(SndLib_MixerHasRun(g()), 0);
  *g_SndMixGrains = 0x70000000;
  EXPECT_EQ(SndLib_MixerHasRun(g()), 1);
  EXPECT_EQ(*g_SndMixGrains, 1);
  SndLib_MixerResetCount(g());
  EXPECT_EQ(*g_SndMixGrains, 0);

  // A failed reservation starts nothing; a failed SAS set-up leaves the channels configured.
  auto& create = m.fake(os::sceKernelCreateThread);
  m.fake(PcmOut_ReserveChannels, [](Game) { return kPcmOutErrInit; });
  EXPECT_EQ(SndLib_StartMixer(g()), kPcmOutErrInit);
  m.fake(PcmOut_ReserveChannels);
  auto& lengths = m.fake(PcmOut_SetChannelDataLen);
  m.fake(Sas_InitDefault, [](Game) { return static_cast<s32>(0x80420101); });
  EXPECT_EQ(SndLib_StartMixer(g()), static_cast<s32>(0x80420101));
  EXPECT_EQ(lengths.count(), 3u);
  EXPECT_EQ(lengths[0], std::make_tuple(0u, 768u));
  EXPECT_EQ(create.count(), 0u);
}

}  // namespace
