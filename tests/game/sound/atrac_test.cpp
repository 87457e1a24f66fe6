// ATRAC music slots with the runtime's ATRAC service behind a test codec and the PCM output
// library on the runtime's audio channels: the decode thread's output blocks and their volume,
// a track shorter than a block, pause, stop, hold, seek, the refusals, and the threads' end.
#include <cmath>
#include <vector>

#include "game/sound/lib/voices.h"
#include "game/sound/pcm_out/pcm_out.h"
#include "game/sound/stream/atrac.h"
#include "runtime/core/iso.h"
#include "runtime/media/at3_decoder.h"
#include "runtime/media/atrac.h"
#include "tests/game/sound/audio_fixture.h"
#include "tests/support/registration.h"
#include "tools/fixtures/iso_writer.h"

namespace {

// The test codec: every coded frame decodes to s_frame_samples stereo samples whose left value
// is the frame's first byte / 256 and whose right value is its negative.
int s_frame_samples = 2048;
float s_left[4096], s_right[4096];
int fake_decode(void*, const u8* data, int, const float* planes[2], int* channels_out) {
  for (int i = 0; i < s_frame_samples; ++i) {
    s_left[i] = data[0] / 256.0f;
    s_right[i] = -data[0] / 256.0f;
  }
  planes[0] = s_left;
  planes[1] = s_right;
  *channels_out = 2;
  return s_frame_samples;
}
int s_state_dummy = 0;
const At3Codec k_codec = {
    [](u32, const u8*, int, int, int) -> void* { return &s_state_dummy; },
    fake_decode,
    [](void*) {},
    [](void*) {},
};
// What the runtime makes of frame f's left sample.
s16 left_of(int f) { return static_cast<s16>(std::trunc(static_cast<float>(0x10 + f) / 256.0f * 32767.0f)); }

// A RIFF file of ATRAC3plus frames whose first bytes are 0x10, 0x11, ...; samples in "fact".
std::vector<u8> riff(int frames, u32 samples) {
  std::vector<u8> b;
  auto tag4 = [&](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(t[i]));
  };
  auto u16le = [&](u32 v) {
    b.push_back(static_cast<u8>(v));
    b.push_back(static_cast<u8>(v >> 8));
  };
  auto u32le = [&](u32 v) {
    u16le(v & 0xFFFF);
    u16le(v >> 16);
  };
  constexpr u32 kAlign = 0x100;
  tag4("RIFF");
  u32le(0);
  tag4("WAVE");
  tag4("fmt ");
  u32le(18);
  u16le(0xFFFE);
  u16le(2);
  u32le(44100);
  u32le(0);
  u16le(kAlign);
  u16le(0);
  u16le(0);
  tag4("fact");
  u32le(8);
  u32le(samples);
  u32le(0);
  tag4("data");
  u32le(static_cast<u32>(frames) * kAlign);
  for (int f = 0; f < frames; ++f) b.insert(b.end(), kAlign, static_cast<u8>(0x10 + f));
  return b;
}

constexpr u32 kTrack = 0x08600000;
// A test thread above the decode threads: they run only when it waits.
constexpr s32 kAboveDecoding = 10;

class AtracSlots : public AudioOsTest {
 protected:
  AtracSlots() {
    at3_set_codec(&k_codec);
    s_frame_samples = 2048;
    m.poke_str(k_SndAtracDecodeThreadName.addr(), "atrac");
    m.poke_str(k_SndAtracFileThreadName.addr(), "atrac file");
    m.plant(k_SndAtracVolumeScale, 255.0f);
    m.fake(SndLib_VolumeCurve, [](Game, s32, s32 level) { return level; });
  }
  ~AtracSlots() override {
    atrac_reset();
    at3_set_codec(nullptr);
  }
  SndAtracSlotP slot(s32 i) { return g_SndAtracSlots[i]; }
  u32 channel_of(s32 i) { return static_cast<u32>(*g_PcmOutHwChannels[i + 1]); }
  // Channels and threads as the game sets them up, and a track in memory; its size.
  s32 setup(Game g, const std::vector<u8>& track, s32 loops = 0) {
    EXPECT_EQ(PcmOut_ReserveChannels(g), 0);
    EXPECT_EQ(SndAtrac_CreateThreads(g, 0, 0), 0);
    m.poke_bytes(kTrack, track.data(), track.size());
    SndAtrac_SetLoopCount(g, 0, loops);
    return static_cast<s32>(track.size());
  }
  void wait_idle(Game g, s32 i) {
    for (int k = 0; k < 200 && slot(i)->state != kSndAtracIdle; ++k) os::sceDisplayWaitVblankStart(g);
    EXPECT_EQ(slot(i)->state, kSndAtracIdle);
  }
  std::vector<s16> left_samples(const Output& o) {
    std::vector<s16> v;
    for (size_t i = 0; i < o.frames.size(); i += 2) v.push_back(o.frames[i]);
    return v;
  }
};

TEST_F(AtracSlots, BlocksOfAtLeast2048FramesInMultiplesOf64AtTheSlotVolume) {
  s_frame_samples = 1500;
  on_thread([&](Game g) {
    const s32 size = setup(g, riff(6, 9000));
    EXPECT_EQ(slot(0)->volume, 255 * 128);
    EXPECT_EQ(slot(0)->loops, 0);
    ASSERT_EQ(SndAtrac_Start(g, 0, kTrack, size), 0);
    EXPECT_EQ(SndAtrac_Start(g, 0, kTrack, size), kSndAtracRefused) << "not idle";
    wait_idle(g, 0);
    EXPECT_EQ(SndAtrac_DeleteThreads(g), 0);
  });
  const auto heard = outputs_on(channel_of(0));
  // 3000 decoded: 2944 out; 6000: 3008 out; compacted; 9000: 3008 out; the 40 left go out
  // muted in the 2048 frames prepared for them.
  ASSERT_EQ(heard.size(), 4u);
  const size_t sizes[] = {2944, 3008, 3008, 2048};
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(heard[k]->frames.size(), 2 * sizes[k]) << k;
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(heard[k]->left, 255u * 128) << k;
    EXPECT_EQ(heard[k]->right, 255u * 128) << k;
  }
  EXPECT_EQ(heard[3]->left, 0u);
  // Played in order, frame after frame, the right side the negative of the left.
  std::vector<s16> all;
  for (size_t k = 0; k < 4; ++k) {
    const auto l = left_samples(*heard[k]);
    all.insert(all.end(), l.begin(), l.end());
  }
  for (size_t i = 0; i < 9000; ++i) ASSERT_EQ(all[i], left_of(static_cast<int>(i / 1500))) << i;
  for (size_t i = 9000; i < all.size(); ++i) ASSERT_EQ(all[i], 0) << i;
  EXPECT_EQ(heard[0]->frames[1], static_cast<s16>(-left_of(0)));
}

TEST_F(AtracSlots, ATrackShorterThanABlockIsOnlyFlushedMuted) {
  s_frame_samples = 1500;
  on_thread([&](Game g) {
    const s32 size = setup(g, riff(1, 1500));
    ASSERT_EQ(SndAtrac_Start(g, 0, kTrack, size), 0);
    wait_idle(g, 0);
    EXPECT_EQ(slot(0)->end_sample, 0);
  });
  const auto heard = outputs_on(channel_of(0));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0]->left, 0u);
  EXPECT_EQ(heard[0]->frames.size(), 2u * 2048);
  const auto l = left_samples(*heard[0]);
  EXPECT_EQ(l[1499], left_of(0));
  EXPECT_EQ(l[1500], 0);
}

TEST_F(AtracSlots, PauseDrainsAStopWhilePausedEndsWithoutAnotherBlock) {
  on_thread(
      [&](Game g) {
        const s32 size = setup(g, riff(4, 8192), -1);  // loops for ever
        ASSERT_EQ(SndAtrac_Start(g, 0, kTrack, size), 0);
        EXPECT_EQ(SndAtrac_RequestStop(g, 0), kSndAtracRefused) << "nothing output yet";
        for (int k = 0; k < 3; ++k) os::sceDisplayWaitVblankStart(g);
        ASSERT_EQ(slot(0)->state, kSndAtracOutputting);
        ASSERT_EQ(SndAtrac_SetPaused(g, 0, 1), 0);
        for (int k = 0; k < 10 && slot(0)->state != kSndAtracPaused; ++k) os::sceDisplayWaitVblankStart(g);
        ASSERT_EQ(slot(0)->state, kSndAtracPaused);
        const size_t before = outputs.size();
        for (int k = 0; k < 5; ++k) os::sceDisplayWaitVblankStart(g);
        EXPECT_EQ(outputs.size(), before) << "nothing goes out while paused";
        // A seek on the paused slot moves the position and keeps the loop count.
        EXPECT_EQ(SndAtrac_Seek(g, 0, 4096), 0);
        EXPECT_EQ(SndAtrac_GetDecodePosition(g, 0), 4096);
        EXPECT_EQ(g_atrac[0].loops, -1);
        EXPECT_EQ(SndAtrac_Seek(g, 0, 8193), kSndAtracRefused) << "past the end";
        ASSERT_EQ(SndAtrac_RequestStop(g, 0), 0);
        wait_idle(g, 0);
        EXPECT_EQ(outputs.size(), before);
        EXPECT_EQ(slot(0)->stop, 0);
        EXPECT_EQ(g_atrac[0].in_use, 0u) << "the id was released";
      },
      kAboveDecoding);
}

TEST_F(AtracSlots, HoldRefusalsAndAStopHonouredAtTheNextBlock) {
  on_thread(
      [&](Game g) {
        const s32 size = setup(g, riff(4, 8192), -1);
        ASSERT_EQ(SndAtrac_Start(g, 0, kTrack, size), 0);
        slot(0)->hold = 1;  // as a prepared start holds
        for (int k = 0; k < 3; ++k) os::sceDisplayWaitVblankStart(g);
        ASSERT_EQ(slot(0)->state, kSndAtracSetUp);
        EXPECT_EQ(slot(0)->end_sample, 8192);
        EXPECT_EQ(SndAtrac_SetPaused(g, 0, 1), kSndAtracRefused) << "nothing output yet";
        EXPECT_EQ(SndAtrac_SetPaused(g, 0, 0), kSndAtracRefused);
        EXPECT_TRUE(outputs_on(channel_of(0)).empty());
        ASSERT_EQ(SndAtrac_Begin(g, 0), 0);
        for (int k = 0; k < 3; ++k) os::sceDisplayWaitVblankStart(g);
        ASSERT_EQ(slot(0)->state, kSndAtracOutputting);
        EXPECT_EQ(SndAtrac_Begin(g, 0), kSndAtracRefused);
        EXPECT_EQ(SndAtrac_Seek(g, 0, 0), kSndAtracRefused) << "outputting";
        ASSERT_EQ(SndAtrac_SetVolume(g, 0, 0.5f), 0);
        EXPECT_EQ(slot(0)->volume, 127 * 128);
        for (int k = 0; k < 8; ++k) os::sceDisplayWaitVblankStart(g);  // a block at the new volume
        ASSERT_EQ(SndAtrac_RequestStop(g, 0), 0);
        wait_idle(g, 0);
      },
      kAboveDecoding);
  const auto heard = outputs_on(channel_of(0));
  ASSERT_GE(heard.size(), 2u);
  EXPECT_EQ(heard.back()->left, 0u) << "the block of the stop goes out muted";
  EXPECT_EQ(heard[heard.size() - 2]->left, 127u * 128);
}

// The volume is truncated as the PSP truncates: NaN and values past the 32-bit range give
// 0x7FFFFFFF, whose low half is level -1 (below the curve: silence). The curve here passes the
// level through.
TEST_F(AtracSlots, AVolumeThatIsNoNumberOrOutOfRangeIsLevelMinusOne) {
  on_thread([&](Game g) {
    for (const f32 v : {std::nanf(""), 1e12f, -1e12f}) {
      ASSERT_EQ(SndAtrac_SetVolume(g, 0, 0.5f), 0);
      ASSERT_EQ(slot(0)->volume, 127 * 128);
      ASSERT_EQ(SndAtrac_SetVolume(g, 0, v), 0);
      EXPECT_EQ(slot(0)->volume, -1 * 128) << v;
    }
  });
}

TEST_F(AtracSlots, ASecondUserOfTheServiceLeavesTheSlotIdle) {
  on_thread([&](Game g) {
    const s32 size = setup(g, riff(4, 8192));
    ASSERT_EQ(os::sceAtracSetDataAndGetID(g, kTrack, static_cast<u32>(size)), 0);  // id 0 taken
    ASSERT_EQ(SndAtrac_Start(g, 0, kTrack, size), 0);
    wait_idle(g, 0);
    EXPECT_EQ(slot(0)->id, 1);
  });
  EXPECT_TRUE(outputs.empty());
}

TEST_F(AtracSlots, DeletingWaitsForTheDecodeThreadsOnly) {
  const HleHandler real_wait = m.real_handler(os::sceKernelWaitThreadEnd);
  std::vector<s32> waited;
  m.fake(os::sceKernelWaitThreadEnd, [&](Game g, s32 id, Ptr<u32>) -> s32 {
    waited.push_back(id);
    real_wait(g.ctx, m.ram);
    return static_cast<s32>(g.ctx->r[R_V0]);
  });
  on_thread([&](Game g) {
    setup(g, riff(1, 2048));
    EXPECT_EQ(slot(0)->file_thread, 0);
    EXPECT_EQ(SndAtrac_DeleteThreads(g), 0);
  });
  EXPECT_EQ(waited, (std::vector<s32>{slot(0)->decode_thread, slot(1)->decode_thread}));
  EXPECT_EQ(SndAtrac_PlayFile(g(), 0, Ptr<const char>(kTrack)), kSndAtracRefused) << "no file buffer";
}

TEST_F(AtracSlots, TheFileModeReadsTheTrackFromTheDiscAndPlaysIt) {
  TempDir dir;
  const std::vector<u8> track = riff(4, 8192);
  ASSERT_TRUE(fixture_write_iso(dir / "disc.iso", {{"MUSIC/TRACK.AT3", track}}));
  int mounted = 0;
  capture_stderr([&] { capture_stdout([&] { mounted = iso_mount((dir / "disc.iso").c_str()); }); });
  ASSERT_EQ(mounted, 1);
  m.poke_str(k_SndAtracShortReadPrefix.addr(), "disc0");
  m.poke_str(k_SndAtracMediumPrefix.addr(), "ms");
  constexpr u32 kName = 0x08610000;
  on_thread([&](Game g) {
    ASSERT_EQ(PcmOut_ReserveChannels(g), 0);
    ASSERT_EQ(SndAtrac_CreateThreads(g, 0x10000, -1), 0);
    EXPECT_NE(slot(0)->file_thread, 0);
    EXPECT_EQ(slot(1)->decode_thread, 0) << "a slot of size -1 has no thread";
    SndAtrac_SetLoopCount(g, 0, 0);
    m.poke_str(kName, "disc0:/MUSIC/TRACK.AT3");
    ASSERT_EQ(SndAtrac_PlayFile(g, 0, Ptr<const char>(kName)), 0);
    EXPECT_EQ(slot(0)->medium_check, 0);
    wait_idle(g, 0);
    EXPECT_EQ(slot(0)->max_read, 1024);
    EXPECT_EQ(slot(0)->bytes_in, static_cast<s32>(track.size()));
    // A name longer than the field is kept to 63 characters; it names no file, so the file
    // thread ends with the slot idle.
    const std::string longer = "disc0:/MUSIC/" + std::string(80, 'X');
    m.poke_str(kName, longer);
    ASSERT_EQ(SndAtrac_PrepareFile(g, 0, Ptr<const char>(kName)), 0);
    EXPECT_EQ(m.peek_str(slot(0).at(&SndAtracSlot::name).addr()), longer.substr(0, 63));
    EXPECT_EQ(slot(0)->hold, 1);
    wait_idle(g, 0);
    EXPECT_EQ(SndAtrac_DeleteThreads(g), 0);
  });
  const auto heard = outputs_on(channel_of(0));
  ASSERT_EQ(heard.size(), 4u);
  for (const auto* o : heard) EXPECT_EQ(o->frames.size(), 2u * 2048);
  EXPECT_EQ(left_samples(*heard[3])[0], left_of(3));
}

TEST(AtracRegistration, FunctionsAndDataAtTheirAddresses) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(SndAtrac_CreateThreads),
      FUNCTION_AT(SndAtrac_DeleteThreads),
      FUNCTION_AT(SndAtrac_Start),
      FUNCTION_AT(SndAtrac_PlayFile),
      FUNCTION_AT(SndAtrac_PlayFileAt),
      FUNCTION_AT(SndAtrac_PrepareFile),
      FUNCTION_AT(SndAtrac_PrepareFileAt),
      FUNCTION_AT(SndAtrac_Begin),
      FUNCTION_AT(SndAtrac_RequestStop),
      FUNCTION_AT(SndAtrac_SetPaused),
      FUNCTION_AT(SndAtrac_GetState),
      FUNCTION_AT(SndAtrac_SetVolume),
      FUNCTION_AT(SndAtrac_SetLoopCount),
      FUNCTION_AT(SndAtrac_Seek),
      FUNCTION_AT(SndAtrac_GetDecodePosition),
      FUNCTION_AT(SndAtrac_GetEndSample),
      FUNCTION_AT(VLM_Atrac_StreamThread_VblankYield),
      FUNCTION_AT(VLM_Atrac_OpenThread_VblankYield),
  });
  expect_data_at({
      {0x08ba0184, "g_SndAtracSlots", 296},
      {0x08a4d2f8, "k_SndAtracDecodeThreadName", 0},
      {0x08a4d30c, "k_SndAtracFileThreadName", 0},
      {0x08a4d2e8, "k_SndAtracMediumDevice", 0},
      {0x08a4d2f0, "k_SndAtracShortReadPrefix", 0},
      {0x08a4d320, "k_SndAtracMediumPrefix", 0},
      {0x08a4d324, "k_SndAtracVolumeScale", 4},
  });
}

}  // namespace
