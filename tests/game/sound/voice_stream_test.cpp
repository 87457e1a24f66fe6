// Voice streams on planted stream files of a disc image, with the runtime's asynchronous I/O
// and the library's voice calls recorded: the load steps, hold and begin, the de-interleaved
// segments at each refill, the data end, the loop splice and the lap rule, pause and resume,
// the start position, a start refused while closing, the fades and the headers that cannot play.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/sound/lib/mix_groups.h"
#include "game/sound/lib/mixer.h"
#include "game/sound/lib/sas.h"
#include "game/sound/lib/voices.h"
#include "game/sound/stream/async_file.h"
#include "game/sound/stream/voice_stream.h"
#include "runtime/core/threadman.h"
#include "tests/game/sound/sound_fixture.h"
#include "tests/support/registration.h"
#include "tools/fixtures/iso_writer.h"

namespace {

// Small buffers of the shapes the game uses: a read half holds four segments per channel.
constexpr s32 kVoiceChunk = 0x2000;
constexpr s32 kSeg = 0x400;
constexpr s32 kVoiceBuffer = 3 * kSeg;
constexpr s32 kInterleave = 0x800;
constexpr u32 kRecords = 0x08200000;  // the voice records the library would hand out
constexpr u32 kNames = 0x08100000;
constexpr u32 kTickUs = 200000;  // longer than any request of a tick takes

// A stream file: the header, then units of each channel in turn. The word at per-channel
// offset o of the left channel holds o, of the right 0x40000000 | o.
std::vector<u8> stream_file(s32 data_size, s32 loop_start, s32 channels = 2, s32 interleave = kInterleave) {
  const s32 units = (data_size + interleave - 1) / interleave;
  std::vector<u8> f(2048 + static_cast<size_t>(units * interleave * std::max(channels, 1)));
  auto put32 = [&](size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) f[at + static_cast<size_t>(i)] = static_cast<u8>(v >> (8 * i));
  };
  put32(8, static_cast<u32>(data_size));
  f[12] = static_cast<u8>(channels);
  put32(16, static_cast<u32>(interleave));
  put32(20, static_cast<u32>(loop_start));
  put32(24, 44100);
  put32(28, 50);      // volume 0.5 after the divisor of 100
  put32(32, 2);       // mix group 2
  put32(36, 0x0105);  // send group 5
  put32(40, 0x0207);  // send level 7
  put32(48, 64);      // centred
  if (interleave <= 0) return f;
  for (s32 u = 0; u < units; ++u)
    for (s32 c = 0; c < channels; ++c)
      for (s32 o = 0; o < interleave; o += 4) {
        const u32 offset = static_cast<u32>(u * interleave + o);
        put32(2048 + static_cast<size_t>((u * channels + c) * interleave + o), c ? 0x40000000 | offset : offset);
      }
  return f;
}

class VoiceStreams : public SoundTest {
 protected:
  VoiceStreams() {
    m.plant(k_SndStreamInitVolume, 1.0f);
    m.plant(k_SndStreamRestartVolume, 0.75f);
    m.plant(k_SndStreamInfoVolumeScale, 100.0f);
    m.plant(k_SndStreamStartFadeLevel, 1.0f);
    m.plant(k_SndStreamBeginFadeLevel, 0.5f);
    m.plant(k_SndStreamMsPerSecond, 1000.0f);
    m.plant(k_SndStreamFadeToDivisor, 100.0f);
    m.plant(k_SndStreamOpenVolume, 1.0f);
    m.plant(k_SndStreamHeaderVolumeDivisor, 100.0f);
    m.plant(k_SndStreamNeutralFactor, 1.0f);
    m.plant(k_SndStreamLevelScale, 100.0f);
    m.plant(k_SndStreamLapVolume, 0.9f);
    m.poke_str(k_SndStreamUmdCallbackName.addr(), "umd");
    EXPECT_TRUE(fixture_write_iso(dir / "disc.iso", {{"SOUND/LONG.STR", stream_file(20000, -1)},
                                                     {"SOUND/LONGER.STR", stream_file(30000, -1)},
                                                     {"SOUND/SHORT.STR", stream_file(2500, -1)},
                                                     {"SOUND/LOOP.STR", stream_file(9000, 28 * 100)},
                                                     {"SOUND/BADIL.STR", stream_file(9000, -1, 2, 24)},
                                                     {"SOUND/MONO3.STR", stream_file(9000, -1, 3)},
                                                     {"SOUND/EMPTY.STR", stream_file(0, -1)},
                                                     {"SOUND/HEAD.STR", std::vector<u8>(1000)}}));
    m.use_os(dir / "disc.iso");
    SndFile_GlobalCtor(g());
    // The library's voice calls, recorded; the records are plain guest memory.
    m.fake(SndLib_VoiceRecordOf, [](Game, s32, s32 v) { return SndVoiceRecordP(kRecords + 76 * static_cast<u32>(v)); });
    key_offs = &m.fake(SndLib_RequestKeyOff);
    m.fake(SndLib_LimitRemove);
    m.fake(SndLib_LimitAlloc, [](Game, s32, Ptr<s32> place, s32) {
      *place = 3;
      return 0;
    });
    limit_enter = &m.fake(SndLib_LimitEnter);
    key_ons = &m.fake(SndLib_MarkKeyOn);
    pitches = &m.fake(SndLib_MarkPitch);
    m.fake(SndLib_VolumeCurve, [](Game, s32, s32 level) { return level; });
    m.fake(SndLib_PanGains, [](Game, s32 pan, Ptr<s32> l, Ptr<s32> r) {
      *l = 256 - 2 * pan;
      *r = 2 * pan;
    });
    m.fake(SndLib_GroupChain, [this](Game, s16, SndGroupChainP chain) {
      if (chain_fails) return static_cast<s32>(0x80000007);
      chain->volume = 0.5f;
      return 0;
    });
    set_voice = &m.fake(Sas_SetVoice);
    sas_volume = &m.fake(Sas_SetVolume);
    sas_pitch = &m.fake(Sas_SetPitch);
    m.fake(Sas_SetSimpleADSR);
    EXPECT_EQ(SndStream_Init(g(), 1), 0);
    EXPECT_EQ(SndStream_Configure(g(), 0, kVoiceChunk, kSeg, 9), 0);
    EXPECT_EQ(SndStream_AllocBuffers(g()), 0);
    SndStream_SetFlag(g(), 0, 1);
  }

  SndStreamStateP s() { return g_SndStreams[0]; }
  SndVoiceRecordP rec(s32 v) { return SndVoiceRecordP(kRecords + 76 * static_cast<u32>(v)); }
  Ptr<const char> name(const std::string& file) {
    m.poke_str(kNames, "disc0:/SOUND/" + file);
    return Ptr<const char>(kNames);
  }
  void on_thread(std::function<void(Game)> body) {
    const u32 fn = m.function<void(u32, u32)>("main", [body](Game g, u32, u32) { body(g); });
    m.start_thread("main", fn, 0x20);
    threadman_run();  // not through run_threads: failures on the threads stay visible
  }
  // One sound tick, then time for the I/O it issued.
  void tick(Game g) {
    SndStream_Service(g);
    os::sceKernelDelayThread(g, kTickUs);
  }
  // Ticks until the stream plays (or 20 ticks).
  void load(Game g) {
    for (int i = 0; i < 20 && !(s()->state == kSndStreamPlaying && s()->load_step == kSndLoadStreaming); ++i) tick(g);
    ASSERT_EQ(s()->load_step, kSndLoadStreaming);
  }
  // The mixer's count for a play position of p bytes in the voice buffer.
  static u32 samples_at(s32 p) { return static_cast<u32>(p / 16 * 28); }
  // Plays on to the voice buffer position p (the mixer's count grows) and ticks.
  void play_to(Game g, s32 p) {
    const u32 lap = *g_SndMixSamples / samples_at(kVoiceBuffer);
    u32 next = lap * samples_at(kVoiceBuffer) + samples_at(p);
    if (next <= *g_SndMixSamples) next += samples_at(kVoiceBuffer);
    *g_SndMixSamples = next;
    tick(g);
  }
  // The left and right words of one 16-byte block of the voice buffers (its second word: the
  // first holds the block's flag byte).
  u32 left_word(s32 at) { return m.peek<u32>(s()->left_buffer + static_cast<u32>(at) + 4); }
  u32 right_word(s32 at) { return m.peek<u32>(s()->right_buffer + static_cast<u32>(at) + 4); }
  // Each block of a segment holds the stream data from per-channel offset from on.
  void expect_segment(s32 segment, s32 from, s32 bytes = kSeg) {
    for (s32 b = 0; b < bytes; b += 16) {
      const s32 at = segment * kSeg + b;
      ASSERT_EQ(left_word(at), static_cast<u32>(from + b + 4)) << "segment " << segment << " +" << b;
      ASSERT_EQ(right_word(at), 0x40000000u | static_cast<u32>(from + b + 4)) << "segment " << segment << " +" << b;
    }
  }
  u8 flag_at(u32 buffer, s32 at) { return m.peek<u8>(buffer + static_cast<u32>(at)); }

  TempDir dir;
  bool chain_fails = false;
  FakeCalls<s32>* key_offs = nullptr;
  FakeCalls<s32, s32, s32, s32>* limit_enter = nullptr;
  FakeCalls<s32>* key_ons = nullptr;
  FakeCalls<s32>* pitches = nullptr;
  FakeCalls<s32, u32, u32, u32>* set_voice = nullptr;
  FakeCalls<s32, s32, s32, s32, s32>* sas_volume = nullptr;
  FakeCalls<s32, s32>* sas_pitch = nullptr;
};

TEST_F(VoiceStreams, LoadsHoldsAndBeginsOnTwoVoices) {
  on_thread([&](Game g) {
    ASSERT_EQ(SndStream_Prepare(g, 0, name("LONG.STR"), 0), 0);
    EXPECT_EQ(s()->state, kSndStreamLoading);
    EXPECT_EQ(s()->load_step, kSndLoadOpen);
    EXPECT_GE(s()->fd, 0);
    std::vector<s32> steps;
    for (int i = 0; i < 5; ++i) {
      tick(g);
      steps.push_back(s()->load_step);
    }
    EXPECT_EQ(steps, (std::vector<s32>{kSndLoadOpen, kSndLoadHeader, kSndLoadFirstRead, kSndLoadHold, kSndLoadHold}));
    EXPECT_EQ(s()->state, kSndStreamReady);
    EXPECT_EQ(s()->data_size, 20000);
    EXPECT_EQ(s()->padded_size, 2 * 10 * kInterleave);
    EXPECT_EQ(s()->channels, 2);
    EXPECT_TRUE(set_voice->calls.empty());
    EXPECT_EQ(SndStream_Begin(g, 0), 0);
    EXPECT_EQ(SndStream_Begin(g, 0), kSndErrStreamState);
    *g_SndMixSamples = 777;
    tick(g);
    EXPECT_EQ(s()->load_step, kSndLoadStreaming);
    EXPECT_EQ(s()->state, kSndStreamPlaying);
    EXPECT_EQ(*g_SndMixSamples, 0u);
  });
  // Both voices loop over the whole voice buffer, which holds the first three segments.
  ASSERT_EQ(set_voice->count(), 2u);
  EXPECT_EQ((*set_voice)[0], std::make_tuple(29, u32{s()->left_buffer}, static_cast<u32>(kVoiceBuffer), 1u));
  EXPECT_EQ((*set_voice)[1], std::make_tuple(30, u32{s()->right_buffer}, static_cast<u32>(kVoiceBuffer), 1u));
  for (s32 k = 0; k < 3; ++k) expect_segment(k, k * kSeg);
  EXPECT_EQ(flag_at(s()->left_buffer, kVoiceBuffer - 15), 3);
  EXPECT_EQ(flag_at(s()->right_buffer, kVoiceBuffer - 15), 3);
  EXPECT_EQ(s()->stream_position, kVoiceBuffer);
  // The voice records: group 2 of the header, volume 0.5 × chain 0.5 × 100 through the curve.
  EXPECT_EQ(rec(29)->state, 1);
  EXPECT_EQ(rec(29)->group, 2);
  EXPECT_EQ(rec(29)->send_group, 5);
  EXPECT_EQ(rec(29)->send_level, 7);
  EXPECT_EQ(rec(29)->volume_scale, 0.5f);
  EXPECT_EQ(rec(29)->param_a, -64);
  EXPECT_EQ(rec(30)->param_a, 64);
  EXPECT_EQ(rec(30)->start_pan, 128);
  EXPECT_EQ(rec(29)->last_level, 25 * 16);
  EXPECT_EQ(rec(29)->last_left, 256 * 400 / 256);
  EXPECT_EQ(rec(29)->last_right, 0);
  EXPECT_EQ(rec(30)->last_left, 0);
  EXPECT_EQ(rec(30)->last_right, 400);
  EXPECT_EQ(rec(29)->sas_pitch, 0x1000);
  ASSERT_EQ(key_ons->count(), 2u);
  EXPECT_EQ((*limit_enter)[1], std::make_tuple(127, 3, 0, 30));
  EXPECT_EQ(std::get<0>((*sas_pitch)[1]), 30);
  EXPECT_EQ(std::get<1>((*sas_volume)[0]), 400);
}

TEST_F(VoiceStreams, RefillsTheSegmentAheadWithDeinterleavedData) {
  on_thread([&](Game g) {
    ASSERT_EQ(SndStream_Start(g, 0, name("LONG.STR"), 0), 0);
    load(g);
    play_to(g, kSeg);  // segment 1 entered the first time: all three were filled at the start
    EXPECT_EQ(s()->segment1_entered, 1);
    EXPECT_EQ(s()->stream_position, kVoiceBuffer);
    play_to(g, 2 * kSeg);  // segment 2: segment 0 is refilled
    expect_segment(0, 3 * kSeg);
    EXPECT_EQ(s()->read_state, kSndReadNone);
    play_to(g, 0);  // back in segment 0: segment 1 is refilled
    expect_segment(1, 4 * kSeg);
    // Four segments copied since the first read: the next one went out to half 0.
    EXPECT_EQ(s()->read_state, kSndReadPending);
    EXPECT_EQ(s()->read_toggle, 1);
    play_to(g, kSeg);  // segment 1 again: segment 2, and its loop flag set again
    expect_segment(2, 5 * kSeg);
    EXPECT_EQ(flag_at(s()->left_buffer, kVoiceBuffer - 15), 3);
    for (s32 k = 0; k < 6; ++k) play_to(g, (2 + k) % 3 * kSeg);
    EXPECT_EQ(s()->stream_position, 12 * kSeg);
  });
  // Twelve segments in, the ring has wrapped once: the latest segment holds data 11K..12K.
  const s32 latest = (12 * kSeg / kSeg - 1) % 3;
  expect_segment(latest, 11 * kSeg);
}

TEST_F(VoiceStreams, ANonLoopingStreamEndsAtItsDataEnd) {
  on_thread([&](Game g) {
    ASSERT_EQ(SndStream_Start(g, 0, name("LONG.STR"), 0), 0);
    load(g);
    s32 p = 0;
    for (int i = 0; i < 40 && s()->state == kSndStreamPlaying; ++i) {
      p = (p + kSeg) % kVoiceBuffer;
      play_to(g, p);
    }
    EXPECT_EQ(s()->end_reached, 1);
    EXPECT_EQ(SndStream_IsEndReached(g), 1);
    // 20000 bytes: the last segment ends 544 bytes in, on the block that says "end".
    const s32 segment = (p / kSeg + 1) % 3;
    const s32 end = segment * kSeg + (20000 % kSeg) / 16 * 16 - 15;
    EXPECT_EQ(flag_at(s()->left_buffer, end), 7);
    EXPECT_EQ(flag_at(s()->right_buffer, end), 7);
    EXPECT_EQ(s()->state, kSndStreamStopping);
    // The stop keys both voices off at the next step and closes the file.
    tick(g);
    EXPECT_EQ(s()->state, kSndStreamIdle);
    EXPECT_EQ(s()->fd, -1);
  });
  ASSERT_GE(key_offs->count(), 2u);
  EXPECT_EQ(std::get<0>((*key_offs)[0]), 29);
  EXPECT_EQ(std::get<0>((*key_offs)[1]), 30);
}

TEST_F(VoiceStreams, ALoopingStreamSplicesToItsLoopStartAndRestartsAfterThreeLaps) {
  on_thread([&](Game g) {
    ASSERT_EQ(SndStream_Start(g, 0, name("LOOP.STR"), 0), 0);
    load(g);
    s32 p = 0;
    for (int i = 0; i < 40 && s()->laps == 0; ++i) {
      p = (p + kSeg) % kVoiceBuffer;
      play_to(g, p);
    }
    ASSERT_EQ(s()->laps, 1);
    // 9000 bytes: the spliced segment holds the last 808 bytes, then the data from the loop
    // start (sample 2800: byte 1600).
    const s32 segment = (p / kSeg + 1) % 3;
    const s32 rest = 9000 % kSeg;
    expect_segment(segment, 9000 - rest, rest / 16 * 16);
    const s32 loop_byte = 2800 / 28 * 16;
    EXPECT_EQ(s()->played, loop_byte);
    for (s32 b = (rest + 15) / 16 * 16; b < kSeg; b += 16)
      ASSERT_EQ(left_word(segment * kSeg + b), static_cast<u32>(loop_byte + b - rest + 4)) << b;
    EXPECT_EQ(s()->stream_position, loop_byte + (kSeg - rest) + loop_byte % 2048 - 2048);
    EXPECT_EQ(s()->tail, -1);

    // On the third lap the stream fades out over a second, then starts again from its header.
    s()->laps = 2;
    s()->read_state = kSndReadNone;
    tick(g);
    EXPECT_EQ(s()->laps, 3);
    EXPECT_EQ(s()->reading, 0);
    EXPECT_EQ(g_SndStreamFade->remaining, 1000);
    EXPECT_EQ(g_SndStreamFade->stop_at_end, 1);
    SndStream_FadeTick(g, 1000);
    EXPECT_EQ(s()->state, kSndStreamStopping);
    const s32 fd = s()->fd;
    tick(g);
    EXPECT_EQ(s()->state, kSndStreamIdle);
    tick(g);
    EXPECT_EQ(s()->state, kSndStreamLoading);
    EXPECT_EQ(s()->fd, fd) << "the file stayed open";
    EXPECT_EQ(s()->laps, 0);
    EXPECT_EQ(s()->volume, 0.9f);
    load(g);
    expect_segment(0, 0);
  });
}

TEST_F(VoiceStreams, PauseSlowsTheVoicesAndFreezesTheClock) {
  on_thread([&](Game g) {
    ASSERT_EQ(SndStream_Start(g, 0, name("LONG.STR"), 0), 0);
    load(g);
    play_to(g, kSeg);
    *g_SndMixSamples = 5000;
    ASSERT_EQ(SndStream_SetPaused(g, 0, 1), 0);
    EXPECT_EQ(s()->state, kSndStreamPaused);
    EXPECT_EQ(rec(29)->sas_pitch, 1);
    EXPECT_EQ(rec(30)->sas_pitch, 1);
    EXPECT_EQ(s()->saved_samples, 5000);
    const s32 played = s()->played;
    *g_SndMixSamples = 9000;  // the voices barely move meanwhile
    tick(g);
    EXPECT_EQ(s()->played, played);
    ASSERT_EQ(SndStream_SetPaused(g, 0, 0), 0);
    EXPECT_EQ(s()->state, kSndStreamPlaying);
    EXPECT_EQ(rec(29)->sas_pitch, 0x1000);
    EXPECT_EQ(*g_SndMixSamples, 5000u);
    EXPECT_EQ(pitches->count(), 4u);
  });
}

TEST_F(VoiceStreams, PausingWhileLoadingHoldsTheStreamReady) {
  on_thread([&](Game g) {
    ASSERT_EQ(SndStream_Start(g, 0, name("LONG.STR"), 0), 0);
    tick(g);
    ASSERT_EQ(SndStream_SetPaused(g, 0, 1), 0);
    for (int i = 0; i < 4; ++i) tick(g);
    EXPECT_EQ(s()->state, kSndStreamReady);
    EXPECT_EQ(s()->load_step, kSndLoadHold);
    SndStream_SetPaused(g, 0, 0);
    EXPECT_EQ(s()->state, kSndStreamReady) << "a resume finds the stream ready and does nothing";
    EXPECT_EQ(SndStream_Begin(g, 0), 0);
    tick(g);
    EXPECT_EQ(s()->load_step, kSndLoadStreaming);
  });
}

TEST_F(VoiceStreams, AStartPositionNeedsTwoChunksAfterIt) {
  on_thread([&](Game g) {
    // 4096 bytes in (sample 7168): 4096 + 2 × 8192 <= 30000.
    ASSERT_EQ(SndStream_Start(g, 0, name("LONGER.STR"), 0), 0);
    ASSERT_EQ(SndStream_SetStartPosition(g, 0, 7168 + 27), 0);
    EXPECT_EQ(s()->start_request, 4096);
    load(g);
    EXPECT_EQ(s()->played, 4096);
    expect_segment(0, 4096);
    // 16384 bytes in leaves too little: the stream starts from its first sample.
    SndStream_Stop(g, 0);
    tick(g);
    ASSERT_EQ(SndStream_Start(g, 0, name("LONGER.STR"), 0), 0);
    ASSERT_EQ(SndStream_SetStartPosition(g, 0, 16384 / 16 * 28), 0);
    load(g);
    EXPECT_EQ(s()->start_request, 0);
    expect_segment(0, 0);
    EXPECT_EQ(SndStream_SetStartPosition(g, 0, 28), kSndErrStreamRefused) << "refused while playing";
  });
}

TEST_F(VoiceStreams, AStopWithAReadOutstandingWaitsAndRefusesStarts) {
  on_thread([&](Game g) {
    SndStream_SetFlag(g, 0, 0);
    ASSERT_EQ(SndStream_Start(g, 0, name("LONG.STR"), 0), 0);
    tick(g);
    tick(g);  // the header read is issued
    ASSERT_EQ(s()->load_step, kSndLoadHeader);
    SndStream_Service(g);  // the header is parsed and the first read issued
    ASSERT_EQ(s()->load_step, kSndLoadFirstRead);
    EXPECT_EQ(SndStream_StopAll(g, 0), 0);
    SndStream_Service(g);
    EXPECT_EQ(s()->load_step, kSndLoadClosing);
    EXPECT_EQ(SndStream_OpenFile(g, name("LONG.STR"), 0, 0), kSndErrStreamRefused);
    os::sceKernelDelayThread(g, kTickUs);
    SndStream_Service(g);
    EXPECT_EQ(s()->state, kSndStreamIdle);
    EXPECT_EQ(s()->load_step, kSndLoadIdle);
    EXPECT_GE(s()->fd, 0) << "the file stays open without close-on-stop";
    // The next start seeks in the open file instead of opening it.
    ASSERT_EQ(SndStream_Start(g, 0, name("LONG.STR"), 0), 0);
    EXPECT_EQ(s()->load_step, kSndLoadSeekAgain);
    load(g);
    expect_segment(0, 0);
  });
}

TEST_F(VoiceStreams, HeadersThatCannotPlayStopTheStream) {
  for (const char* file : {"BADIL.STR", "MONO3.STR", "EMPTY.STR"}) {
    SCOPED_TRACE(file);
    on_thread([&](Game g) {
      ASSERT_EQ(SndStream_Start(g, 0, name(file), 0), 0);
      for (int i = 0; i < 5; ++i) tick(g);
      EXPECT_EQ(s()->state, kSndStreamIdle);
      EXPECT_EQ(s()->fd, -1);
      EXPECT_EQ(s()->load_step, kSndLoadIdle);
    });
  }
  // A short header keeps the stream loading until it is stopped.
  on_thread([&](Game g) {
    ASSERT_EQ(SndStream_Start(g, 0, name("HEAD.STR"), 0), 0);
    for (int i = 0; i < 4; ++i) tick(g);
    EXPECT_EQ(s()->state, kSndStreamLoading);
    EXPECT_EQ(s()->load_step, kSndLoadHeader);
    SndStream_Stop(g, 0);
    tick(g);
    tick(g);
    EXPECT_EQ(s()->state, kSndStreamIdle);
  });
  EXPECT_TRUE(set_voice->calls.empty());
}

TEST_F(VoiceStreams, DataShorterThanTheVoiceBufferPlaysOnceToItsLastBlock) {
  on_thread([&](Game g) {
    chain_fails = true;  // the group is inactive: the neutral factor
    ASSERT_EQ(SndStream_Start(g, 0, name("SHORT.STR"), 0), 0);
    load(g);
    EXPECT_EQ(std::get<2>((*set_voice)[0]), 2500u);
    EXPECT_EQ(flag_at(s()->left_buffer, 2500 / 16 * 16 - 15), 7);
    EXPECT_EQ(rec(29)->last_level, 50 * 16);
    play_to(g, kSeg);
    play_to(g, 2 * kSeg);
    play_to(g, 0);
    expect_segment(0, 0);  // nothing is refilled
    EXPECT_EQ(s()->state, kSndStreamPlaying);
    rec(29)->state = 0;  // the voice has ended
    tick(g);
    EXPECT_EQ(s()->state, kSndStreamIdle);
    EXPECT_EQ(s()->fd, -1);
  });
}

TEST_F(VoiceStreams, CopiesStayInsideTheReadAndVoiceBuffers) {
  s()->channels = 2;
  s()->interleave = kInterleave;
  const u32 after_left = s()->left_buffer + static_cast<u32>(kVoiceBuffer);
  m.poke<u32>(after_left, 0xA5A5A5A5);
  // Past the end of the voice buffer: only what fits is copied.
  EXPECT_EQ(SndStream_CopyBlocks(g(), 2, 0, 2 * kSeg, 2 * kSeg, kInterleave), kSeg);
  EXPECT_EQ(m.peek<u32>(after_left), 0xA5A5A5A5u);
  // The ring ends with the read buffer: its last block is read, nothing past it.
  EXPECT_EQ(SndStream_CopyBlocks(g(), 2, kVoiceChunk - 16, 16, 0, kInterleave), 16);
  EXPECT_EQ(SndStream_CopyBlocks(g(), 2, kVoiceChunk, 16, 0, kInterleave), 0);
}

TEST_F(VoiceStreams, FadesAndSettings) {
  // Begin(-1) forces every stream to play, an idle one included.
  EXPECT_EQ(SndStream_Begin(g(), -1), 0);
  EXPECT_EQ(s()->state, kSndStreamPlaying);
  s()->volume = 0.8f;
  EXPECT_EQ(SndStream_FadeOut(g(), 0, 400), 0);
  EXPECT_EQ(g_SndStreamFade->step, -0.8f / 400.0f);
  EXPECT_EQ(g_SndStreamFade->stop_at_end, 1);
  // A delayed fade only counts its delay down first.
  EXPECT_EQ(SndStream_FadeOutDelayed(g(), 0, 100, 400), 0);
  EXPECT_EQ(s()->reading, 0);
  SndStream_FadeTick(g(), 60);
  SndStream_FadeTick(g(), 60);
  EXPECT_EQ(s()->volume, 0.8f);
  SndStream_FadeTick(g(), 200);
  EXPECT_FLOAT_EQ(s()->volume, 0.4f);
  SndStream_FadeTick(g(), 200);
  EXPECT_EQ(s()->volume, 0.0f) << "negative volumes are stored as 0";
  EXPECT_EQ(s()->state, kSndStreamStopping);
  EXPECT_EQ(SndStream_FadeOut(g(), 0, 400), kSndErrStreamState);
  s()->state = kSndStreamReady;
  EXPECT_EQ(SndStream_FadeOut(g(), 0, 400), kSndErrStreamState);
  EXPECT_EQ(s()->state, kSndStreamStopping);

  s()->state = kSndStreamPlaying;
  s()->volume = 0.5f;
  EXPECT_EQ(SndStream_FadeTo(g(), 0, 100, 1.0f), 0);
  EXPECT_EQ(g_SndStreamFade->current, 0.5f);
  EXPECT_EQ(g_SndStreamFade->step, 0.005f);
  EXPECT_EQ(SndStream_FadeTo(g(), 1, 100, 1.0f), kSndErrNoStream);
  EXPECT_EQ(SndStream_CancelFade(g(), 0), 0);
  EXPECT_EQ(g_SndStreamFade->delay, -1);

  EXPECT_EQ(SndStream_SetPan(g(), 0, 129), kSndErrStreamRefused);
  EXPECT_EQ(SndStream_SetPan(g(), 0, -128), 0);
  EXPECT_EQ(SndStream_SetVolume(g(), 1, 0.5f), kSndErrNoStream);
  EXPECT_EQ(SndStream_CheckIndex(g(), 1), kSndErrNoStream);
  EXPECT_EQ(SndStream_SetStartPosition(g(), 0, 100), kSndErrStreamRefused) << "while playing";
  EXPECT_EQ(SndStream_SetUserWord(g(), 0, -2), 0);
  EXPECT_EQ(SndStream_SetUserHalf(g(), 0, 0xBEEF), 0);
  s()->rate = 44100;
  s()->data_size = 441000 / 28 * 16;
  const SndStreamInfoP info(0x08120000);
  EXPECT_EQ(SndStream_GetInfo(g(), 0, info), s()->load_step);
  EXPECT_EQ(info->volume, 50);
  EXPECT_EQ(info->user_word, -2);
  EXPECT_EQ(info->user_half, 0xBEEF);
  EXPECT_EQ(info->pan, static_cast<u16>(-128));
  // A volume that is no number reads back as the PSP truncates it (0x7FFFFFFF), not as x86 does.
  s()->volume = std::nanf("");
  EXPECT_EQ(SndStream_GetInfo(g(), 0, info), s()->load_step);
  EXPECT_EQ(info->volume, 0xFFFF);
  EXPECT_EQ(info->config_flag, 9);
  EXPECT_EQ(info->total_ms, 10000);  // 15750 blocks of 28 samples at 44,100 Hz
  EXPECT_EQ(SndStream_BytesToMs(g(), 0, 16), 0);
  s()->state = kSndStreamLoading;
  EXPECT_EQ(SndStream_BytesToMs(g(), 0, 1000), kSndErrStreamState);
  EXPECT_EQ(SndStream_Init(g(), 2), kSndErrStreamRefused);
  // The disc callback reports a missing medium.
  SndStream_UmdCallback(g(), 1, 0x10, 0);
  EXPECT_EQ(SndStream_IsMediumMissing(g()), 1);
  SndStream_UmdCallback(g(), 1, 0x22, 0);
  EXPECT_EQ(SndStream_IsMediumMissing(g()), 0);
}

TEST(VoiceStreamRegistration, FunctionsAndDataAtTheirAddresses) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(SndStream_Init),
      FUNCTION_AT(SndStream_UmdCallback),
      FUNCTION_AT(SndStream_Configure),
      FUNCTION_AT(SndStream_AllocBuffers),
      FUNCTION_AT(SndStream_SetFlag),
      FUNCTION_AT(SndStream_Shutdown),
      FUNCTION_AT(SndStream_Start),
      FUNCTION_AT(SndStream_Prepare),
      FUNCTION_AT(SndStream_Play),
      FUNCTION_AT(SndStream_StartFadeIn),
      FUNCTION_AT(SndStream_PlayFadeIn),
      FUNCTION_AT(SndStream_Begin),
      FUNCTION_AT(SndStream_BeginFadeIn),
      FUNCTION_AT(SndStream_StopAll),
      FUNCTION_AT(SndStream_Stop),
      FUNCTION_AT(SndStream_SetPaused),
      FUNCTION_AT(SndStream_FadeOut),
      FUNCTION_AT(SndStream_FadeOutAndClose),
      FUNCTION_AT(SndStream_FadeOutDelayed),
      FUNCTION_AT(SndStream_FadeTo),
      FUNCTION_AT(SndStream_CancelFade),
      FUNCTION_AT(SndStream_FadeTick),
      FUNCTION_AT(SndStream_SetVolume),
      FUNCTION_AT(SndStream_SetPan),
      FUNCTION_AT(SndStream_SetStartPosition),
      FUNCTION_AT(SndStream_SetUserHalf),
      FUNCTION_AT(SndStream_SetUserWord),
      FUNCTION_AT(SndStream_CheckIndex),
      FUNCTION_AT(SndStream_GetInfo),
      FUNCTION_AT(SndStream_BytesToMs),
      FUNCTION_AT(SndStream_GetElapsedMs),
      FUNCTION_AT(SndStream_AddElapsed),
      FUNCTION_AT(SndStream_IsEndReached),
      FUNCTION_AT(SndStream_GetPaddedSize),
      FUNCTION_AT(SndStream_IsMediumMissing),
      FUNCTION_AT(SndStream_Service),
      FUNCTION_AT(SndStream_NoOpA),
      FUNCTION_AT(SndStream_NoOpB),
      FUNCTION_AT(SndStream_NoOpC),
      FUNCTION_AT(SndStream_OpenFile),
      FUNCTION_AT(SndStream_FeedVoice),
      FUNCTION_AT(SndStream_SetupVoices),
      FUNCTION_AT(SndStream_PauseVoices),
      FUNCTION_AT(SndStream_Refill),
      FUNCTION_AT(SndStream_CopyFromRing),
      FUNCTION_AT(SndStream_CopyBlocks),
  });
  expect_data_at({
      {0x08ba008c, "g_SndStreams", 224},
      {0x08ba016c, "g_SndStreamCount", 4},
      {0x08ba0170, "g_SndStreamFade", 20},
      {0x08b992f0, "g_SndStreamHeader", 2048},
      {0x08b992e0, "g_SndStreamUmdCallbackId", 4},
      {0x08a4d290, "k_SndStreamInitVolume", 4},
      {0x08a4d2bc, "k_SndStreamLapVolume", 4},
      {0x08a4d284, "k_SndStreamUmdCallbackName", 0},
  });
}

}  // namespace
