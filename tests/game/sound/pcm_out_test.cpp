// The PCM output library: its channel reservation and wrappers on the runtime's audio
// channels, the software channels' entries, the ADPCM and PCM readers, the fades of requests
// on playing channels, and the output thread heard on its audio channel.
#include <functional>
#include <string>
#include <vector>

#include "game/sound/pcm_out/pcm_out.h"
#include "tests/game/sound/audio_fixture.h"
#include "tests/support/registration.h"

namespace {

// Runs the library against emulated guest memory, where samples, mixed chunks and results sit at
// the fixed addresses below. Most playing tests set up and start a software channel, then call
// PcmOut_MixChunk by hand: a call moves playing channels on by 28 stereo frames (112 bytes), which
// are read back from kChunk. Position, flags and volumes live in the channel records and carry
// over between calls, so the number of chunks mixed before a check matters. The thread test lets
// the library do its own mixing and reads what reached audio channel 0.
constexpr u32 kData = 0x08300000;       // sample buffers
constexpr u32 kChunk = 0x08310000;      // a chunk to mix into
constexpr u32 kPcmOutOut = 0x08320000;  // a reader's output
constexpr u32 kResults = 0x08330000;

// Gives the tests a guest memory with the decoder's tables in place, and helpers that write source
// samples and read back mixed or decoded ones.
class PcmOut : public AudioOsTest {
 protected:
  // The decoder takes its coefficients from guest memory, so they have to be there before a block
  // is decoded.
  PcmOut() {
    // Predictor tables of the test: p = 1 has F0 = 60, p = 4 has (122, -60).
    const s8 f0[5] = {0, 60, 115, 98, 122};
    const s8 f1[5] = {0, 0, -52, -55, -60};
    m.poke_bytes(k_PcmOutVagF0.addr, f0, 5);
    m.poke_bytes(k_PcmOutVagF1.addr, f1, 5);
    m.poke_str(k_PcmOutThreadName.addr(), "pcm out");
  }

  // Gives access to the library's own record, not a snapshot: a test can write a field through it
  // and the next library call sees the new value.
  PcmOutChannelP ch(s32 c) { return g_PcmOutChannels[c]; }
  // A VAG block: head byte, flag, then 14 bytes of nibbles.
  void block(u32 at, u8 head, u8 flag, u8 fill) {
    // The head's high nibble picks the predictor and its low nibble the shift, so 0x0C is
    // predictor 0 with shift 12 and 0x10 is predictor 1 with shift 0.
    m.poke<u8>(at, head);
    m.poke<u8>(at + 1, flag);
    // 14 bytes of two nibbles make 28 samples, so one 16-byte block fills exactly one chunk.
    for (u32 k = 2; k < 16; ++k) m.poke<u8>(at + k, fill);
  }
  // i counts stereo frames of 4 bytes with the left sample first; right() reads 2 bytes further
  // on.
  s16 left(u32 chunk, u32 i) { return m.peek<s16>(chunk + 4 * i); }
  s16 right(u32 chunk, u32 i) { return m.peek<s16>(chunk + 4 * i + 2); }
  // The decoder writes mono samples back to back, hence a step of 2 bytes here and not the 4 of a
  // mixed chunk.
  s16 sample(u32 out, u32 i) { return m.peek<s16>(out + 2 * i); }
  // A mono PCM buffer of n samples, all v.
  void mono(u32 at, u32 n, s16 v) {
    for (u32 i = 0; i < n; ++i) m.poke<s16>(at + 2 * i, v);
  }
};

TEST_F(PcmOut, ReservesFourChannelsOnceAndReleasesThem) {
  ASSERT_EQ(PcmOut_ReserveChannels(g()), 0);
  EXPECT_EQ(*g_PcmOutState, kPcmOutReserved);
  // The thread's channel first, then the callers' three, each the lowest free.
  EXPECT_EQ(g_PcmOutThreadArgs->channel, 0);
  EXPECT_EQ(*g_PcmOutHwChannels[0], 1);
  EXPECT_EQ(*g_PcmOutHwChannels[1], 2);
  EXPECT_EQ(*g_PcmOutHwChannels[2], 3);
  // 448 frames are 16 chunks of 28, the size of one output of the library's thread.
  EXPECT_EQ(g_ch[0].samples, 448u);
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(g_ch[c].samples, 256u);
  EXPECT_EQ((*g_PcmOutScratchAddrs)[0], g_PcmOutBlockScratch.addr);
  EXPECT_EQ((*g_PcmOutScratchAddrs)[1], g_PcmOutScratch.addr);

  // The state left by the first call decides this, so a caller has to release the channels before
  // reserving them again.
  EXPECT_EQ(PcmOut_ReserveChannels(g()), kPcmOutErrInit);
  EXPECT_EQ(g_ch[4].reserved, 0u) << "a second initialisation reserves nothing";

  EXPECT_EQ(PcmOut_ReleaseChannels(g()), 0);
  for (int c = 0; c < 4; ++c) EXPECT_EQ(g_ch[c].reserved, 0u) << c;
  EXPECT_EQ(*g_PcmOutState, kPcmOutDown);
  EXPECT_EQ((*g_PcmOutScratchAddrs)[0], 0u);
  EXPECT_EQ(PcmOut_ReleaseChannels(g()), kPcmOutErrRelease);
}

TEST_F(PcmOut, AFailedFourthReservationGivesBackTheFirstThree) {
  // The faked ids are 4, 5 and 6, and the fourth call fails. They differ from the ids 0 to 3 of a
  // real reservation, so the releases checked below must have used the returned values.
  s32 next = 4;
  auto& reserves = m.fake(os::sceAudioChReserve, [&](Game, s32, u32, u32) -> s32 {
    return next == 7 ? static_cast<s32>(0x80260005) : next++;
  });
  auto& releases = m.fake(os::sceAudioChRelease);
  EXPECT_EQ(PcmOut_ReserveChannels(g()), kPcmOutErrInit);
  ASSERT_EQ(reserves.count(), 4u);
  // Channel -1 lets the service choose a free one, and format 0 is stereo.
  EXPECT_EQ(reserves[0], std::make_tuple(-1, 448u, 0u));
  EXPECT_EQ(reserves[3], std::make_tuple(-1, 256u, 0u));
  ASSERT_EQ(releases.count(), 3u);
  EXPECT_EQ(std::get<0>(releases[0]), 4u);
  EXPECT_EQ(std::get<0>(releases[1]), 5u);
  EXPECT_EQ(std::get<0>(releases[2]), 6u);
  EXPECT_EQ(*g_PcmOutState, kPcmOutDown);
  // After a failure a slot can therefore hold a negative error code; whether the channels are
  // reserved is told by g_PcmOutState, not by the slots.
  EXPECT_EQ(*g_PcmOutHwChannels[2], static_cast<s32>(0x80260005)) << "the id is kept before it is tested";
}

TEST_F(PcmOut, WrappersCheckIndexAndArgumentsBeforeTheService) {
  ASSERT_EQ(PcmOut_ReserveChannels(g()), 0);
  struct Case {
    const char* what;
    std::function<s32()> call;
    s32 want;
  };
  // Lengths must be multiples of 64 samples, and volumes end at 0x8000. The index table has four
  // slots but the reservation fills three, so index 3 is refused like index 4. The bad format is
  // answered with an audio service code, not one of the library's own. The rows run in order on
  // one reservation, and the accepted ones leave the state checked after the loop.
  const Case cases[] = {
      {"768 samples", [&] { return PcmOut_SetChannelDataLen(g(), 0, 768); }, 0},
      {"770 samples", [&] { return PcmOut_SetChannelDataLen(g(), 0, 770); }, kPcmOutErrDataLen},
      {"32 samples", [&] { return PcmOut_SetChannelDataLen(g(), 0, 32); }, kPcmOutErrDataLen},
      {"index 4", [&] { return PcmOut_SetChannelDataLen(g(), 4, 768); }, kPcmOutErrIndex},
      {"index 3, never set", [&] { return PcmOut_SetChannelDataLen(g(), 3, 768); }, kPcmOutErrIndex},
      {"index -1", [&] { return PcmOut_GetChannelRestLength(g(), 0xFFFFFFFF); }, kPcmOutErrIndex},
      {"index 3 output", [&] { return PcmOut_OutputPanned(g(), 3, 0, 0, kData); }, kPcmOutErrIndex},
      {"volume 0x8001", [&] { return PcmOut_OutputPannedBlocking(g(), 2, 0x8001, 0, kData); }, kPcmOutErrVolume},
      {"right 0x8001", [&] { return PcmOut_ChangeChannelVolume(g(), 1, 0, 0x8001); }, kPcmOutErrVolume},
      {"mono", [&] { return PcmOut_SetChannelFormat(g(), 1, 0x10); }, 0},
      {"bad format", [&] { return PcmOut_SetChannelFormat(g(), 1, 3); }, static_cast<s32>(0x80260007)},
      {"rest", [&] { return PcmOut_GetChannelRestLength(g(), 2); }, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.want) << c.what;
  EXPECT_EQ(g_ch[1].samples, 768u) << "index 0 is the second channel reserved";
  EXPECT_EQ(g_ch[2].format, 0x10u);
  EXPECT_TRUE(outputs.empty()) << "a refused output outputs nothing";
}

TEST_F(PcmOut, ThreadStartRefusals) {
  // Priority 8 is used here so that the refusal comes from the state; 7 and 120, tried once the
  // channels are reserved, are refused for the priority itself.
  EXPECT_EQ(PcmOut_StartThread(g(), 8), kPcmOutErrStart) << "before the initialisation";
  ASSERT_EQ(PcmOut_ReserveChannels(g()), 0);
  EXPECT_EQ(PcmOut_StartThread(g(), 7), kPcmOutErrPriority);
  EXPECT_EQ(PcmOut_StartThread(g(), 120), kPcmOutErrPriority);
  EXPECT_EQ(PcmOut_StopThread(g()), kPcmOutErrStop);
  // A refused start or stop must leave the state as it was, or a later valid start would be turned
  // away.
  EXPECT_EQ(*g_PcmOutState, kPcmOutReserved);
}

TEST_F(PcmOut, ChannelVolumesScaleTo4096AndBack) {
  const Ptr<s32> l(kResults), r(kResults + 4);
  ASSERT_EQ(PcmOut_SetChannelVolume(g(), 2, 127, 64), 0);
  EXPECT_EQ(ch(2)->left, 4096);
  // 64 × 4096 / 127 = 2064.1, truncated to 2064.
  EXPECT_EQ(ch(2)->right, 2064);
  ASSERT_EQ(PcmOut_GetChannelVolume(g(), 2, l, r), 0);
  EXPECT_EQ(*l, 127);
  // Reading back is not a plain truncating inverse: 2064 × 127 / 4096 = 63.996 would give 63, and
  // the caller would not get back the 64 it set.
  EXPECT_EQ(*r, 64);
  // Nor does it round to the nearest: 128 × 127 / 4096 = 3.97 still reads as 3, and 160 gives 4.96
  // but reads as 4. Negative values read as 0. They are written straight into the record because
  // the setter refuses such a value or would never produce it.
  for (auto [raw, level] : {std::pair{100, 3}, {128, 3}, {160, 4}, {0, 0}, {-5, 0}}) {
    ch(2)->left = raw;
    PcmOut_GetChannelVolume(g(), 2, l, r);
    EXPECT_EQ(*l, level) << raw;
  }
  EXPECT_EQ(PcmOut_SetChannelVolume(g(), 2, 128, 0), kPcmOutErrVolume);
  EXPECT_EQ(PcmOut_SetChannelVolumeRaw(g(), 2, 4097, 0), kPcmOutErrVolume);
  // A null result pointer is reported with the volume error, not a code of its own.
  EXPECT_EQ(PcmOut_GetChannelVolume(g(), 2, Ptr<s32>{}, r), kPcmOutErrVolume);
  EXPECT_EQ(PcmOut_SetChannelVolume(g(), 8, 0, 0), kPcmOutErrChannel);
  ASSERT_EQ(PcmOut_SetChannelVolumeRaw(g(), 2, 4096, 1), 0);
  ASSERT_EQ(PcmOut_GetChannelVolumeRaw(g(), 2, l, r), 0);
  EXPECT_EQ(*l, 4096);
  EXPECT_EQ(*r, 1);
}

TEST_F(PcmOut, SetUpChecksInOrder) {
  struct Case {
    u32 buffer, size, flags;
    s32 want;
  };
  // A stream must have neither buffer nor size, since its samples come from a routine; any other
  // channel needs both. The error names the argument that breaks the rule: a stream with a buffer
  // gets the buffer error, a stream with size 16 the size error. The size limit 0x1800000 is
  // itself allowed. The last row succeeds, and the checks after the loop read the record it
  // leaves.
  const Case cases[] = {
      {kData, 0x1800001, 0, kPcmOutErrSize},
      {0, 0x1800001, kPcmOutStream, kPcmOutErrSize},
      {kData, 0, kPcmOutStream, kPcmOutErrBuffer},
      {0, 16, kPcmOutStream, kPcmOutErrSize},
      {0, 16, 0, kPcmOutErrBuffer},
      {kData, 0, 0, kPcmOutErrSize},
      {0, 0, kPcmOutStream | kPcmOutPcm, 0},
      {kData, 0x1800000, 2, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PcmOut_SetupChannel(g(), 1, c.buffer, c.size, c.flags), c.want) << c.flags;
  EXPECT_EQ(ch(1)->flags, 2u);
  EXPECT_EQ(ch(1)->left, 4096);
  // 112 frames are four chunks, which is why other tests mix four times to let a fade run out.
  EXPECT_EQ(ch(1)->fade_length, 112);
  ASSERT_EQ(PcmOut_PlayChannel(g(), 1, 127, 127), 0);
  // A playing channel cannot be set up again; it has to be stopped and its fade mixed to the end
  // first.
  EXPECT_EQ(PcmOut_SetupChannel(g(), 1, kData, 16, 0), kPcmOutErrPlaying);
  EXPECT_EQ(PcmOut_SetupChannel(g(), 9, kData, 16, 0), kPcmOutErrChannel);
  EXPECT_EQ(PcmOut_SetChannelMode(g(), 1, 3), kPcmOutErrMode);
  EXPECT_EQ(PcmOut_PlayChannel(g(), 0, 0, 0), kPcmOutErrBuffer) << "never set up";
}

TEST_F(PcmOut, DecodesVagBlocks) {
  // The history is read and written by the decoder: h1 is the latest sample, h2 the one before it.
  // A caller must keep both from block to block, or the prediction of the next block starts from
  // wrong values.
  const Ptr<s32> h1(kResults), h2(kResults + 4);
  // Predictor 0, shift 12: each sample is its nibble; low nibble first.
  block(kData, 0x0C, 0, 0x21);
  *h1 = *h2 = 0;
  EXPECT_EQ(PcmOut_DecodeVagBlock(g(), kPcmOutOut, kData, h1, h2), 0);
  EXPECT_EQ(sample(kPcmOutOut, 0), 1);
  EXPECT_EQ(sample(kPcmOutOut, 1), 2);
  // Byte 15 is the last of the block and holds samples 26 and 27. Nibbles are signed, so F is -1
  // and 8 is -8.
  m.poke<u8>(kData + 15, 0x8F);  // -1 then -8
  PcmOut_DecodeVagBlock(g(), kPcmOutOut, kData, h1, h2);
  EXPECT_EQ(sample(kPcmOutOut, 26), -1);
  EXPECT_EQ(sample(kPcmOutOut, 27), -8);
  EXPECT_EQ(*h1, -8);
  EXPECT_EQ(*h2, -1);
  // Predictor 1 (F0 = 60), shift 0: 4096, then the history decays by 60/64.
  block(kData, 0x10, 6, 0x00);
  m.poke<u8>(kData + 2, 0x01);
  *h1 = *h2 = 0;
  // The return value is the block's flag byte, here 6, through which the caller learns of loop
  // marks and ends.
  EXPECT_EQ(PcmOut_DecodeVagBlock(g(), kPcmOutOut, kData, h1, h2), 6);
  // Nibble 1 at shift 0 is 1 << 12 = 4096. The nibbles after it are 0, so what follows is pure
  // prediction: 4096 × 60 / 64 = 3840, then 3840 × 60 / 64 = 3600.
  EXPECT_EQ(sample(kPcmOutOut, 0), 4096);
  EXPECT_EQ(sample(kPcmOutOut, 1), 3840);
  EXPECT_EQ(sample(kPcmOutOut, 2), 3600);
  // Saturation at the 16-bit limits.
  block(kData, 0x10, 0, 0x77);
  *h1 = 32767;
  *h2 = 0;
  PcmOut_DecodeVagBlock(g(), kPcmOutOut, kData, h1, h2);
  // 7 << 12 = 28672 plus 32767 × 60 / 64 = 30719 is 59391, which must be clamped; cut to 16 bits
  // it would turn negative.
  EXPECT_EQ(sample(kPcmOutOut, 0), 32767);
  // Predictor 15 and shift 15 decode as 4 and 12 (the largest VAG uses), not past the tables.
  block(kData, 0xFF, 0, 0x11);
  *h1 = 64;
  *h2 = 64;
  PcmOut_DecodeVagBlock(g(), kPcmOutOut, kData, h1, h2);
  // The sum is kept in 64ths: 64 + 7808 - 3840 = 4032, and 4032 >> 6 = 63.
  EXPECT_EQ(sample(kPcmOutOut, 0), (1 * 64 + 64 * 122 - 64 * 60) >> 6);
  // Flag 7 writes nothing.
  m.poke<s16>(kPcmOutOut, 1234);
  block(kData, 0x0C, 7, 0x11);
  EXPECT_EQ(PcmOut_DecodeVagBlock(g(), kPcmOutOut, kData, h1, h2), 7);
  EXPECT_EQ(sample(kPcmOutOut, 0), 1234);
}

TEST_F(PcmOut, AdpcmBufferOnceAndLooping) {
  // Each block has its own constant value, so the first sample of a chunk tells which block was
  // read.
  block(kData, 0x0C, 0, 0x11);       // samples of 1
  block(kData + 16, 0x0C, 0, 0x22);  // samples of 2
  for (u32 mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(PcmOut_SetupChannel(g(), 0, kData, 32, mode), 0);
    ASSERT_EQ(PcmOut_PlayChannelRaw(g(), 0, 4096, 4096), 0);
    std::vector<s16> heard;
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(PcmOut_MixChunk(g(), kChunk), 1);
      heard.push_back(left(kChunk, 0));
    }
    if (mode == 0) {
      // The two blocks fill two chunks exactly. The end is noticed by the third call, which still
      // counts the channel and returns 1 but mixes silence; the call after it returns 0.
      EXPECT_EQ(heard, (std::vector<s16>{1, 2, 0}));
      EXPECT_EQ(ch(0)->active, 0);
      EXPECT_EQ(PcmOut_MixChunk(g(), kChunk), 0);
    } else {
      EXPECT_EQ(heard, (std::vector<s16>{1, 2, 1}));
      EXPECT_EQ(ch(0)->active, 1);
      PcmOut_StopChannel(g(), 0);
      // The stop fades over four chunks. Without mixing them the channel would still be playing
      // and the next set-up would be refused.
      for (int k = 0; k < 4; ++k) PcmOut_MixChunk(g(), kChunk);
    }
  }
  // A block marked as loop start moves the loop point to it; a loop-end block jumps back.
  block(kData + 16, 0x0C, 6, 0x22);
  block(kData + 32, 0x0C, 3, 0x33);
  ASSERT_EQ(PcmOut_SetupChannel(g(), 0, kData, 48, 2), 0);
  ASSERT_EQ(PcmOut_PlayChannelRaw(g(), 0, 4096, 4096), 0);
  std::vector<s16> heard;
  for (int k = 0; k < 5; ++k) {
    PcmOut_MixChunk(g(), kChunk);
    heard.push_back(left(kChunk, 0));
  }
  // The offsets read are 0, 16, 32, then 16 and 32 again: the first block lies before the loop
  // point and is heard once.
  EXPECT_EQ(heard, (std::vector<s16>{1, 2, 3, 2, 3}));
  EXPECT_EQ(ch(0)->loop_start, 16);
  // loop_end is the offset where the loop-end block starts, not the 48 where it ends.
  EXPECT_EQ(ch(0)->loop_end, 32);
}

TEST_F(PcmOut, AnEndBlockIsSilenceAndTheReadGoesOn) {
  block(kData, 0x0C, 7, 0x11);
  block(kData + 16, 0x0C, 0, 0x33);
  ASSERT_EQ(PcmOut_SetupChannel(g(), 3, kData, 32, 1), 0);
  ASSERT_EQ(PcmOut_PlayChannelRaw(g(), 3, 4096, 4096), 0);
  PcmOut_MixChunk(g(), kChunk);
  // The decoder leaves its output untouched for flag 7, so the zeros must be supplied by the
  // mixing path; stale samples would be heard otherwise.
  for (u32 i = 0; i < 28; ++i) ASSERT_EQ(left(kChunk, i), 0);
  EXPECT_EQ(ch(3)->position, 16);
  PcmOut_MixChunk(g(), kChunk);
  EXPECT_EQ(left(kChunk, 27), 3);
}

TEST_F(PcmOut, StereoPcmOnceCopiesWhatIsLeftAndStops) {
  for (u32 i = 0; i < 100; ++i) m.poke<s16>(kData + 2 * i, static_cast<s16>(i + 1));
  // 200 bytes are 50 stereo frames: one full chunk of 28 and a remainder of 22.
  ASSERT_EQ(PcmOut_SetupChannel(g(), 5, kData, 200, kPcmOutPcm | kPcmOutStereo), 0);
  ASSERT_EQ(PcmOut_PlayChannel(g(), 5, 127, 127), 0);
  EXPECT_EQ(PcmOut_MixChunk(g(), kChunk), 1);
  EXPECT_EQ(left(kChunk, 0), 1);
  EXPECT_EQ(right(kChunk, 27), 56);
  EXPECT_EQ(ch(5)->position, 112);
  const Ptr<s32> rest(kResults);
  PcmOut_GetChannelRemaining(g(), 5, rest);
  EXPECT_EQ(*rest, 88);
  EXPECT_EQ(PcmOut_MixChunk(g(), kChunk), 1);
  EXPECT_EQ(left(kChunk, 0), 57);
  // Frame 21 of the second chunk is frame 49 of the buffer, and its right sample is number 100,
  // the last one. The rest of the chunk has to be zeroed.
  EXPECT_EQ(right(kChunk, 21), 100);
  EXPECT_EQ(left(kChunk, 22), 0);
  EXPECT_EQ(right(kChunk, 27), 0);
  // Unlike the ADPCM buffer that ended on a chunk boundary, this one runs out inside a chunk, so
  // the channel stops in the same call.
  EXPECT_EQ(ch(5)->active, 0);
  EXPECT_EQ(ch(5)->position, 0);
  PcmOut_GetChannelRemaining(g(), 5, rest);
  // The position is back at 0, yet a stopped channel reports nothing left instead of the full 200
  // bytes.
  EXPECT_EQ(*rest, 0);
}

TEST_F(PcmOut, LoopingPcmShorterThanAChunkRepeats) {
  // Ten samples are fewer than the 28 of a chunk, so the reader has to wrap more than once within
  // one call.
  for (u32 i = 0; i < 10; ++i) m.poke<s16>(kData + 2 * i, static_cast<s16>(i));
  ASSERT_EQ(PcmOut_SetupChannel(g(), 0, kData, 20, kPcmOutPcm | 1), 0);
  ASSERT_EQ(PcmOut_PlayChannelRaw(g(), 0, 4096, 4096), 0);
  PcmOut_MixChunk(g(), kChunk);
  for (u32 i = 0; i < 28; ++i) ASSERT_EQ(left(kChunk, i), static_cast<s16>(i % 10)) << i;
  EXPECT_EQ(ch(0)->position, 16);  // 56 bytes = 2 × 20 + 16
  PcmOut_MixChunk(g(), kChunk);
  EXPECT_EQ(left(kChunk, 0), 8);
}

TEST_F(PcmOut, AStopFadesOverOneHundredTwelveFrames) {
  // With a constant source, what is heard shows the fade's gain directly.
  mono(kData, 28, 1000);
  ASSERT_EQ(PcmOut_SetupChannel(g(), 4, kData, 56, kPcmOutPcm | 1), 0);
  ASSERT_EQ(PcmOut_PlayChannelRaw(g(), 4, 4096, 4096), 0);
  PcmOut_MixChunk(g(), kChunk);
  EXPECT_EQ(left(kChunk, 0), 1000);
  ASSERT_EQ(PcmOut_StopChannel(g(), 4), 0);
  EXPECT_EQ(ch(4)->flags & (kPcmOutFading | kPcmOutStopPending), kPcmOutFading | kPcmOutStopPending);
  std::vector<s16> heard;
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(ch(4)->active, 1) << "still audible in chunk " << k;
    PcmOut_MixChunk(g(), kChunk);
    for (u32 i = 0; i < 28; ++i) heard.push_back(left(kChunk, i));
  }
  for (s32 h : {0, 1, 56, 111}) {
    // The fade steps through the 0 to 127 levels and truncates at each division. At h = 56: 56 ×
    // 127 / 112 = 63, 4096 × 63 / 127 = 2031, 1000 × 2031 / 4096 = 495. At h = 111 the level is 1
    // and 7 is still heard; silence starts with the next chunk.
    const s32 level = (112 - h) * 127 / 112;
    EXPECT_EQ(heard[static_cast<size_t>(h)], 1000 * (4096 * level / 127) / 4096) << "frame " << h;
  }
  EXPECT_EQ(ch(4)->active, 0);
  EXPECT_EQ(ch(4)->flags & (kPcmOutFading | kPcmOutStopPending), 0u);
  EXPECT_EQ(PcmOut_MixChunk(g(), kChunk), 0);
}

TEST_F(PcmOut, ARestartOfAPlayingChannelFadesThenPlaysFromTheStartWithItsNewVolume) {
  for (u32 i = 0; i < 28; ++i) m.poke<s16>(kData + 2 * i, static_cast<s16>(100 + i));
  // The buffer is eight chunks long. One chunk and the four of the fade stay short of its end, so
  // a position of 0 afterwards comes from the restart and not from the loop.
  ASSERT_EQ(PcmOut_SetupChannel(g(), 2, kData, 56 * 8, kPcmOutPcm | 1), 0);
  ASSERT_EQ(PcmOut_PlayChannelRaw(g(), 2, 4096, 4096), 0);
  PcmOut_MixChunk(g(), kChunk);
  ASSERT_EQ(PcmOut_PlayChannelRaw(g(), 2, 2048, 4096), 0);
  for (int k = 0; k < 4; ++k) PcmOut_MixChunk(g(), kChunk);
  EXPECT_EQ(ch(2)->active, 1);
  // The new volume is held back until the fade has ended; taken at once, it would make the old
  // sound jump.
  EXPECT_EQ(ch(2)->left, 2048);
  EXPECT_EQ(ch(2)->position, 0);
  PcmOut_MixChunk(g(), kChunk);
  // The first sample is 100 again, and 100 × 2048 / 4096 = 50 on the left.
  EXPECT_EQ(left(kChunk, 0), 50);
  EXPECT_EQ(right(kChunk, 0), 100);
  // Pause: silent after its fade, the read offset kept; resume goes on at full level.
  PcmOut_PauseChannel(g(), 2);
  for (int k = 0; k < 4; ++k) PcmOut_MixChunk(g(), kChunk);
  EXPECT_EQ(ch(2)->active, 0);
  const s32 kept = ch(2)->position;
  EXPECT_GT(kept, 0);
  PcmOut_ResumeChannel(g(), 2);
  EXPECT_EQ(ch(2)->position, kept);
  EXPECT_EQ(PcmOut_IsChannelPlaying(g(), 2), 1);
}

TEST_F(PcmOut, StreamChannelsTakeTheirSamplesFromTheFeedRoutine) {
  // Channel 0 leaves 1000s in the scratch area; a stream without a routine adds nothing.
  mono(kData, 28, 1000);
  ASSERT_EQ(PcmOut_SetupChannel(g(), 0, kData, 56, kPcmOutPcm | 1), 0);
  ASSERT_EQ(PcmOut_PlayChannelRaw(g(), 0, 4096, 4096), 0);
  ASSERT_EQ(PcmOut_SetupChannel(g(), 1, 0, 0, kPcmOutStream | kPcmOutPcm), 0);
  ASSERT_EQ(PcmOut_PlayChannelRaw(g(), 1, 4096, 4096), 0);
  // The count includes the stream that has no routine, although it adds no sound.
  EXPECT_EQ(PcmOut_MixChunk(g(), kChunk), 2);
  EXPECT_EQ(left(kChunk, 5), 1000);

  int fed = 0;
  // The routine gets the channel, a destination, a byte count and the channel's own argument. It
  // returns 0 to go on; any other result here, the 1 of its second call, marks the chunk just
  // written as the last.
  const u32 feed = m.function<PcmOutFeed>("feed", [&](Game, u32, u32 dst, u32, u32) -> s32 {
    // The value goes to every second 16-bit sample. The mono stream takes frame 0 from offset 0
    // and frame 1 from offset 2, so frame 0 gets the 7 and frame 1 does not.
    for (u32 i = 0; i < 28; ++i) m.poke<s16>(dst + 4 * i, 7);
    return ++fed == 2 ? 1 : 0;
  });
  ch(1)->feed = feed;
  ch(1)->feed_argument = 0x55;
  PcmOut_MixChunk(g(), kChunk);
  EXPECT_EQ(left(kChunk, 0), 1007);
  EXPECT_EQ(left(kChunk, 1), 1000) << "a mono stream reads every second word";
  const auto& calls = m.calls<PcmOutFeed>(feed);
  ASSERT_EQ(calls.count(), 1u);
  // A PCM stream is asked for 112 bytes, a full stereo chunk, even though this one is mono.
  EXPECT_EQ(calls[0], std::make_tuple(1u, g_PcmOutScratch.addr, 112u, 0x55u));
  PcmOut_MixChunk(g(), kChunk);
  EXPECT_EQ(left(kChunk, 0), 1007) << "the chunk of the routine's last call is still heard";
  EXPECT_EQ(ch(1)->active, 0);

  // An ADPCM stream is fed one block at a time into the block scratch area.
  ASSERT_EQ(PcmOut_SetupChannel(g(), 1, 0, 0, kPcmOutStream), 0);
  ASSERT_EQ(PcmOut_PlayChannelRaw(g(), 1, 4096, 4096), 0);
  const u32 adpcm = m.function<PcmOutFeed>("adpcm", [&](Game, u32, u32 dst, u32, u32) -> s32 {
    block(dst, 0x0C, 0, 0x22);
    return 0;
  });
  ch(1)->feed = adpcm;
  PcmOut_MixChunk(g(), kChunk);
  EXPECT_EQ(left(kChunk, 3), 1002);
  EXPECT_EQ(std::get<1>(m.calls<PcmOutFeed>(adpcm)[0]), g_PcmOutBlockScratch.addr);
  // 16 bytes are one VAG block, which decodes to the 28 samples of a chunk.
  EXPECT_EQ(std::get<2>(m.calls<PcmOutFeed>(adpcm)[0]), 16u);
}

TEST_F(PcmOut, TheOutputThreadIsHeardOnItsChannel) {
  // A looping stereo ramp of 600 frames, heard at unity.
  constexpr u32 kFrames = 600;
  // The right side is the negated left, so swapped sides would show. 600 is no multiple of 448, so
  // the loop point falls inside an output block.
  for (u32 i = 0; i < kFrames; ++i) {
    m.poke<s16>(kData + 4 * i, static_cast<s16>(i));
    m.poke<s16>(kData + 4 * i + 2, static_cast<s16>(-static_cast<s32>(i)));
  }
  // The body runs as a guest thread because its delays have to give the output thread time to run.
  on_thread([&](Game g) {
    ASSERT_EQ(PcmOut_ReserveChannels(g), 0);
    ASSERT_EQ(PcmOut_SetupChannel(g, 6, kData, kFrames * 4, kPcmOutPcm | kPcmOutStereo | 1), 0);
    // Nothing plays yet: the thread sleeps instead of outputting silence.
    ASSERT_EQ(PcmOut_StartThread(g, 0x10), 0);
    EXPECT_EQ(*g_PcmOutState, kPcmOutThreadRunning);
    os::sceKernelDelayThread(g, 30000);
    EXPECT_TRUE(outputs.empty());
    ASSERT_EQ(PcmOut_PlayChannelRaw(g, 6, 4096, 4096), 0);
    // One block of 448 frames lasts about 10.2 ms at 44100 Hz, so 40 ms leave room for the three
    // outputs required below.
    os::sceKernelDelayThread(g, 40000);
    EXPECT_EQ(PcmOut_StopThread(g), 0);
    EXPECT_EQ(*g_PcmOutState, kPcmOutReserved);
    EXPECT_EQ(*g_PcmOutExit, 0u);
  });
  const auto heard = outputs_on(0);
  ASSERT_GE(heard.size(), 3u);
  EXPECT_EQ(heard[0]->buffer, g_PcmOutBuffers.addr);
  // Outputs alternate between two buffers of 448 × 4 = 1792 bytes, so one can be filled while the
  // other is playing.
  EXPECT_EQ(heard[1]->buffer, g_PcmOutBuffers.addr + 1792);
  // The first blocks are the ramp, frame for frame.
  for (u32 k = 0; k < 2; ++k)
    for (u32 i = 0; i < 448; ++i) {
      // The second block starts at ramp frame 448 and reaches 599 at its frame 151; its frame 152
      // is ramp frame 0 again.
      const u32 f = (k * 448 + i) % kFrames;
      ASSERT_EQ(heard[k]->frames[2 * i], static_cast<s16>(f)) << k << " " << i;
      ASSERT_EQ(heard[k]->frames[2 * i + 1], static_cast<s16>(-static_cast<s32>(f))) << k << " " << i;
    }
  // The stop asked for the channel's fade-out, and the thread's last call output nothing.
  EXPECT_NE(g_PcmOutChannels[6]->flags & kPcmOutStopPending, 0u);
  EXPECT_EQ(g_ch[0].left_volume, 0u);
}

TEST(PcmOutRegistration, FunctionsAndDataAtTheirAddresses) {
  GameMachine m;
  // Guest code reaches these functions by address, so each name is checked to be registered at its
  // own.
  expect_functions_at({
      FUNCTION_AT(PcmOut_ReserveChannels),
      FUNCTION_AT(PcmOut_ReleaseChannels),
      FUNCTION_AT(PcmOut_StartThread),
      FUNCTION_AT(PcmOut_CreateThread),
      FUNCTION_AT(PcmOut_StopThread),
      FUNCTION_AT(PcmOut_SetChannelDataLen),
      FUNCTION_AT(PcmOut_SetChannelFormat),
      FUNCTION_AT(PcmOut_ChangeChannelVolume),
      FUNCTION_AT(PcmOut_OutputPanned),
      FUNCTION_AT(PcmOut_OutputPannedBlocking),
      FUNCTION_AT(PcmOut_GetChannelRestLength),
      FUNCTION_AT(PcmOut_SetupChannel),
      FUNCTION_AT(PcmOut_SetChannelMode),
      FUNCTION_AT(PcmOut_PlayChannel),
      FUNCTION_AT(PcmOut_PlayChannelRaw),
      FUNCTION_AT(PcmOut_StopChannel),
      FUNCTION_AT(PcmOut_StopAllChannels),
      FUNCTION_AT(PcmOut_PauseChannel),
      FUNCTION_AT(PcmOut_ResumeChannel),
      FUNCTION_AT(PcmOut_SetChannelVolume),
      FUNCTION_AT(PcmOut_GetChannelVolume),
      FUNCTION_AT(PcmOut_SetChannelVolumeRaw),
      FUNCTION_AT(PcmOut_GetChannelVolumeRaw),
      FUNCTION_AT(PcmOut_GetChannelRemaining),
      FUNCTION_AT(PcmOut_IsChannelPlaying),
      FUNCTION_AT(PcmOut_OutputThread),
      FUNCTION_AT(PcmOut_MixChunk),
      FUNCTION_AT(PcmOut_ReadAdpcm),
      FUNCTION_AT(PcmOut_ReadPcm),
      FUNCTION_AT(PcmOut_DecodeVagBlock),
      FUNCTION_AT(PcmOut_MixInto),
  });
  // The rows are address, name and size in bytes. The sizes follow from the layout: 608 is 8
  // channel records of 76, 112 one stereo chunk, 16 one VAG block and 3584 two output buffers of
  // 1792.
  expect_data_at({
      {0x08b99bf0, "g_PcmOutState", 4},
      {0x08b99bf4, "g_PcmOutExit", 4},
      {0x08b9af38, "g_PcmOutThreadArgs", 12},
      {0x08b9af44, "g_PcmOutScratchAddrs", 8},
      {0x08b9af4c, "g_PcmOutHwChannels", 16},
      {0x08b9aa78, "g_PcmOutChannels", 608},
      {0x08b9acd8, "g_PcmOutPending", 608},
      {0x08b99bf8, "g_PcmOutScratch", 112},
      {0x08b99c68, "g_PcmOutBlockScratch", 16},
      {0x08b99c78, "g_PcmOutBuffers", 3584},
      {0x08a4d758, "k_PcmOutVagF0", 5},
      {0x08a4d75d, "k_PcmOutVagF1", 5},
      {0x08a4d764, "k_PcmOutThreadName", 0},
  });
}

}  // namespace
