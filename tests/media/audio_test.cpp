// The audio channels and the host output, with a manual sink standing in for the device.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/core/hle.h"
#include "runtime/core/sysmem.h"
#include "runtime/core/threadman.h"
#include "runtime/media/audio.h"
#include "runtime/platform/audio_sink.h"
#include "tests/support/test_machine.h"

namespace {

// The largest fill, 0xFFC0 frames of 4 bytes, ends at 0x08A3FF00, below the partition start the
// scheduler tests set.
constexpr u32 kBuf = 0x08A00000;
constexpr u32 kNameAddr = 0x08900000;
constexpr u32 kFirstFn = 0x08810000;

// Makes a system call as guest code would, through the stub dispatcher, with up to six arguments.
// Guest threads must pass their own context, because the arguments and the result live in its
// registers.
u32 os(GuestContext* c, u32 stub, std::initializer_list<u32> args = {}) {
  static const GuestReg regs[] = {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1};
  int i = 0;
  for (u32 a : args) c->r[regs[i++]] = a;
  hle_dispatch_stub(c, g_ram, stub);
  return c->r[R_V0];
}

// Not an owner: the audio output holds the sink, and this pointer is only good until that sink is
// replaced or destroyed.
ManualAudioSink* s_sink = nullptr;

class Audio : public GuestTest {
 protected:
  void SetUp() override {
    capture_stdout([] { hle_init(); });
    hle_set_trace(0);
    audio_reset();
    // A value set in the developer's shell would otherwise mute the tests that expect sound.
    unsetenv("KESTRIN_NOAUDIO");
    use_sink("");
  }
  void TearDown() override {
    audio_reset();
    s_sink = nullptr;
    hle_trace_reset();
  }
  void use_sink(const std::string& wav, bool fail = false) {
    auto sink = std::make_unique<ManualAudioSink>(wav, fail);
    // Taken before the move, which leaves the local pointer empty.
    s_sink = sink.get();
    audio_out_set_sink(std::move(sink));
  }
  // Fills the guest buffer with `frames` stereo frames of (left, right).
  void fill(u32 frames, s16 left, s16 right) {
    for (u32 i = 0; i < frames; ++i) {
      m.poke<s16>(kBuf + 4 * i, left);
      m.poke<s16>(kBuf + 4 * i + 2, right);
    }
  }
};

TEST_F(Audio, ReservationAndItsErrors) {
  // A channel of -1 asks for the first free one.
  for (u32 want : {0u, 1u, 2u}) EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioChReserve, {u32(-1), 1024, 0}), want);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioChReserve, {1, 1024, 0}), kAudioErrAlreadyReserved);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioChReserve, {8, 1024, 0}), kAudioErrBadChannel);
  // 1000 is no multiple of 64. The next size, 0x10000, is one, but exceeds 0xFFC0, the largest
  // length accepted below.
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioChReserve, {u32(-1), 1000, 0}), kAudioErrBadSize);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioChReserve, {u32(-1), 0x10000, 0}), kAudioErrBadSize);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioChReserve, {u32(-1), 64, 0x20}), kAudioErrBadFormat);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioChReserve, {7, 0xFFC0, 0x10}), 7u);
  // Channels 0, 1, 2 and 7 are taken, so these four use up 3 to 6 and the next request finds none.
  for (int i = 0; i < 4; ++i) os(&m.ctx, hle_stub::sceAudioChReserve, {u32(-1), 64, 0});
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioChReserve, {u32(-1), 64, 0}), kAudioErrNoChannel);

  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioChRelease, {2}), 0u);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioChRelease, {2}), kAudioErrNotReserved);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioChangeChannelConfig, {2, 0}), kAudioErrNotReserved);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioChangeChannelConfig, {1, 3}), kAudioErrBadFormat);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioChangeChannelVolume, {1, 0x8001, 0}), kAudioErrBadVolume);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioSetChannelDataLen, {1, 65}), kAudioErrBadSize);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioSetChannelDataLen, {1, 128}), 0u);
  EXPECT_EQ(g_ch[1].samples, 128u);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioGetChannelRestLength, {2}), kAudioErrNotReserved);
  // 0x8000 is the highest volume accepted, and one side above it is enough to refuse the call.
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioOutputPanned, {1, 0x8000, 0x8001, kBuf}), kAudioErrBadVolume);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioOutputPanned, {2, 0x8000, 0x8000, kBuf}), kAudioErrNotReserved);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioOutputPanned, {1, 0x8000, 0x8000, 0}), 0u);  // nothing played
  // Reserving a channel or playing a null buffer doesn't open the device; the first real output
  // does.
  EXPECT_FALSE(s_sink->started());
}

TEST_F(Audio, ChannelsMixWithTheirVolumesAndSaturate) {
  os(&m.ctx, hle_stub::sceAudioChReserve, {0, 1024, 0});
  os(&m.ctx, hle_stub::sceAudioChReserve, {1, 1024, 0x10});
  fill(1024, 20000, -1000);
  std::string out = capture_stdout([&] {
    // 0x8000 is full volume and 0x4000 half, so the left side stays 20000 and the right becomes
    // -500.
    EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioOutputPanned, {0, 0x8000, 0x4000, kBuf}), 1024u);
  });
  EXPECT_EQ(out, "[audio] waveOut open: 44100 Hz stereo s16, 4 x 1024-frame blocks\n");
  // The mono channel reads one s16 a frame (20000, -1000, 20000, ...) for both sides.
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioOutputPanned, {1, 0x8000, 0x8000, kBuf}), 1024u);
  // The manual sink takes nothing until it is told to, so the whole buffer is still queued.
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioGetChannelRestLength, {0}), 1024u);
  s_sink->pull_blocks(2);
  const std::vector<s16>& p = s_sink->pulled();
  ASSERT_EQ(p.size(), 4096u);
  EXPECT_EQ(p[0], 32767);  // 20000 + 20000 saturates
  EXPECT_EQ(p[1], -500 + 20000);
  // Frame 1: 20000 from the stereo channel's left side plus -1000, the second value the mono
  // channel reads.
  EXPECT_EQ(p[2], 20000 - 1000);
  EXPECT_EQ(p[3], -500 - 1000);
  // One block is 1024 frames of two samples, so index 2048 starts the second block.
  EXPECT_EQ(p[2048], 0);  // the second block: silence
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioGetChannelRestLength, {0}), 0u);
  // Counts frames handed to the device, the silent block included.
  EXPECT_EQ(g_frames_output, 2048u);
}

TEST_F(Audio, SilentOutputCostsItsDurationAndReportsNothingQueued) {
  ScopedEnv off("KESTRIN_NOAUDIO", "1");
  os(&m.ctx, hle_stub::sceAudioChReserve, {0, 1024, 0});
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioOutputPanned, {0, 0x8000, 0x8000, kBuf}), 1024u);
  // -1 stands for no queue at all, unlike an empty one. The guest call below turns it into 0.
  EXPECT_EQ(audio_out_queued(0), -1);
  EXPECT_EQ(os(&m.ctx, hle_stub::sceAudioGetChannelRestLength, {0}), 0u);
  EXPECT_FALSE(s_sink->started());
}

TEST_F(Audio, NoDeviceRunsSilent) {
  // The sink is swapped before any output, so the failing one is what the first output tries to
  // open.
  use_sink("", true);
  os(&m.ctx, hle_stub::sceAudioChReserve, {0, 1024, 0});
  std::string err = capture_stderr([&] { os(&m.ctx, hle_stub::sceAudioOutputPanned, {0, 0x8000, 0x8000, kBuf}); });
  EXPECT_EQ(err,
            "[audio] waveOutOpen failed (no device in this test); running silent (KESTRIN_NOAUDIO=1 runs silent "
            "without trying)\n");
  EXPECT_EQ(audio_out_queued(0), -1);
}

TEST_F(Audio, RingDropsWhatDoesNotFit) {
  os(&m.ctx, hle_stub::sceAudioChReserve, {0, 0xFFC0, 0});
  fill(0xFFC0, 100, 100);
  os(&m.ctx, hle_stub::sceAudioOutputPanned, {0, 0x8000, 0x8000, kBuf});
  EXPECT_EQ(audio_out_queued(0), 0xFFC0);
  // The buffer is dropped whole: the count doesn't move, so no part of it was squeezed in.
  os(&m.ctx, hle_stub::sceAudioOutputPanned, {0, 0x8000, 0x8000, kBuf});  // no room: dropped
  EXPECT_EQ(audio_out_queued(0), 0xFFC0);
}

TEST_F(Audio, WavSinkRecordsWhatWasPlayed) {
  if (std::system("command -v sox >/dev/null") != 0) GTEST_SKIP() << "sox is not installed";
  TempDir dir;
  const std::string wav = dir / "out.wav";
  use_sink(wav);
  os(&m.ctx, hle_stub::sceAudioChReserve, {0, 1024, 0});
  fill(1024, 1234, -1234);
  capture_stdout([&] { os(&m.ctx, hle_stub::sceAudioOutputPanned, {0, 0x8000, 0x8000, kBuf}); });
  s_sink->pull_blocks(3);
  // Shut down first, so that the recording is finished before sox reads it.
  audio_out_shutdown();
  FILE* p = popen(("sox --i -r " + wav + " && sox --i -c " + wav + " && sox --i -s " + wav).c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[64];
  std::string info;
  while (fgets(buf, sizeof buf, p)) info += buf;
  EXPECT_EQ(pclose(p), 0);
  // Rate, channels and frames. Three blocks were pulled, so the length is 3 x 1024 = 3072 although
  // only the first block had sound.
  EXPECT_EQ(info, "44100\n2\n3072\n");
  std::ifstream f(wav, std::ios::binary);
  // Skips the 44-byte header of a plain PCM WAVE file.
  f.seekg(44);
  s16 first[2];
  f.read(reinterpret_cast<char*>(first), 4);
  EXPECT_EQ(first[0], 1234);
  EXPECT_EQ(first[1], -1234);
}

// ---- blocking output on the scheduler ------------------------------------------------------

std::vector<std::pair<u64, s32>> s_returns;  // (clock, queued) after each blocking output

// Guest functions are plain function pointers and can't capture anything, so results go out
// through s_returns, which each scheduler test clears first.
void mixer_thread(GuestContext* c, u8*) {
  for (int i = 0; i < 4; ++i) {
    os(c, hle_stub::sceAudioOutputPannedBlocking, {0, 0x8000, 0x8000, kBuf});
    s_returns.push_back({threadman_now_us(), audio_out_queued(0)});
  }
  os(c, hle_stub::sceKernelExitDeleteThread, {0});
}

// Plays like the device: one block every 1024 frames of emulated time.
void device_thread(GuestContext* c, u8*) {
  // Twelve blocks are more than the eight that the mixer's 4 x 2048 frames need, so the device
  // never stops while an output still waits for it.
  for (int i = 0; i < 12; ++i) {
    os(c, hle_stub::sceKernelDelayThread, {23219});
    s_sink->pull_blocks(1);
  }
  os(c, hle_stub::sceKernelExitDeleteThread, {0});
}

void one_output_thread(GuestContext* c, u8*) {
  os(c, hle_stub::sceAudioOutputBlocking, {0, 0x8000, kBuf});
  s_returns.push_back({threadman_now_us(), audio_out_queued(0)});
  os(c, hle_stub::sceKernelExitDeleteThread, {0});
}

TEST_F(Audio, SilentBlockingOutputWaitsExactlyItsDuration) {
  ScopedEnv off("KESTRIN_NOAUDIO", "1");
  sysmem_reset();
  sysmem_set_partition_begin(0x08BA1000);
  threadman_init(m.ram, &m.ctx);
  // The guest functions must be registered and built before a thread can be started at their
  // address.
  m.add(kFirstFn, one_output_thread);
  m.build();
  s_returns.clear();
  os(&m.ctx, hle_stub::sceAudioChReserve, {0, 1024, 0});
  capture_stdout([&] {
    guest_write(g_ram, kNameAddr, "mixer", 6);
    u32 a = os(&m.ctx, hle_stub::sceKernelCreateThread, {kNameAddr, kFirstFn, 0x20, 0x1000, 0});
    os(&m.ctx, hle_stub::sceKernelStartThread, {a, 0, 0});
    threadman_run();
  });
  ASSERT_EQ(s_returns.size(), 1u);
  // The exact quotient is 23219.95, and the fraction is dropped. The clock starts at 0, so this is
  // the length of the wait.
  EXPECT_EQ(s_returns[0].first, 23219u);  // 1024 x 1,000,000 / 44,100
}

TEST_F(Audio, BlockingOutputWaitsForTheDevice) {
  sysmem_reset();
  sysmem_set_partition_begin(0x08BA1000);
  threadman_init(m.ram, &m.ctx);
  m.add(kFirstFn, mixer_thread);
  m.add(kFirstFn + 0x10, device_thread);
  m.build();
  s_returns.clear();
  os(&m.ctx, hle_stub::sceAudioChReserve, {0, 2048, 0});
  capture_stdout([&] {
    guest_write(g_ram, kNameAddr, "mixer", 6);
    u32 a = os(&m.ctx, hle_stub::sceKernelCreateThread, {kNameAddr, kFirstFn, 0x20, 0x1000, 0});
    guest_write(g_ram, kNameAddr, "device", 7);
    // A larger number is a lower priority, so the mixer runs first and the device gets its turn
    // once the mixer blocks.
    u32 b = os(&m.ctx, hle_stub::sceKernelCreateThread, {kNameAddr, kFirstFn + 0x10, 0x30, 0x1000, 0});
    os(&m.ctx, hle_stub::sceKernelStartThread, {a, 0, 0});
    os(&m.ctx, hle_stub::sceKernelStartThread, {b, 0, 0});
    threadman_run();
  });
  ASSERT_EQ(s_returns.size(), 4u);
  // The first two outputs (2048 and 4096 frames queued) return at once; the later ones wait
  // until no more than 2 x 2048 frames are queued.
  EXPECT_EQ(s_returns[0].first, 0u);
  EXPECT_EQ(s_returns[1].first, 0u);
  for (int i = 2; i < 4; ++i) {
    // A third output brings the total to 6144 frames, so two blocks of 1024 have to be played, and
    // time has to pass, before it can return.
    EXPECT_GT(s_returns[i].first, 0u) << i;
    EXPECT_LE(s_returns[i].second, 4096) << i;
  }
}

}  // namespace

namespace {

// The SDL device on SDL's dummy driver asks for blocks of the size it was opened with.
TEST(AudioSinkSdl, PullsBlocksFromTheMixer) {
  ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
  // Shared with SDL's audio thread. It is declared before the sink, so it is destroyed after it.
  struct State {
    std::mutex lock;
    std::condition_variable cv;
    int pulls = 0;
    int frames = 0;
  } st;
  std::unique_ptr<AudioSink> sink = audio_sink_sdl();
  // Captures nothing, so that it converts to a plain function pointer; the state arrives through
  // user instead.
  auto pull = [](s16* out, int frames, void* user) {
    auto* s = static_cast<State*>(user);
    std::fill(out, out + 2 * frames, s16{0});
    std::lock_guard<std::mutex> g(s->lock);
    ++s->pulls;
    s->frames = frames;
    s->cv.notify_all();
  };
  if (!sink->start(44100, 1024, pull, &st)) GTEST_SKIP() << "SDL has no audio driver here";
  {
    std::unique_lock<std::mutex> g(st.lock);
    // The predicate covers a block that was pulled before the wait began, and the time limit turns
    // a silent driver into a failure instead of a hang.
    st.cv.wait_for(g, std::chrono::seconds(10), [&] { return st.pulls > 0; });
    EXPECT_GT(st.pulls, 0);
    EXPECT_EQ(st.frames, 1024);
  }
  // Called after the lock's scope has ended. Stopping with the lock held could deadlock with a
  // callback that is waiting for it.
  sink->stop();
}

}  // namespace
