// The movie's threads under the runtime's OS and MPEG service: a whole movie from a disc image
// (a real H.264 video and made-up audio packed behind a stream header) played to its end or
// stopped by the callback, the frame buffer given back, and the file, ring-buffer and audio
// thread steps on their own: device prefixes, a drive that is not ready, a short header, the
// fill callback's results and the audio thread's underruns.
#include <string>
#include <tuple>
#include <vector>

#include "game/engine/resources/res_registry.h"
#include "game/flow/movie/movie.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/libc/libc.h"
#include "game/sound/pcm_out/pcm_out.h"
#include "runtime/core/display.h"
#include "runtime/ge/display/display_service.h"
#include "runtime/media/at3_decoder.h"
#include "tests/media/movie_fixtures.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/registration.h"
#include "tools/fixtures/iso_writer.h"

namespace {

constexpr int kMovieThreadsPictures = 8;
constexpr int kMovieThreadsAudioUnits = 10;
constexpr u32 kMovieThreadsHeap = 0x09000000, kMovieThreadsHeapSize = 0x00C00000;
constexpr u32 kMovieThreadsWork = 0x09100000;
constexpr u32 kMovieThreadsScreenCopy = 0x040CC000;
constexpr u32 kMovieThreadsShown = 0x04000000;  // the frame buffer shown before the movie
constexpr u32 kMovieThreadsName = 0x08F00000;
constexpr u32 kMovieThreadsScratch = 0x08F01000;
constexpr const char* kMovieThreadsPath = "disc0:/MOVIE/OP.PMF";

float s_movie_threads_plane[2048];
const At3Codec k_movie_threads_audio = {
    [](u32, const u8*, int, int, int) -> void* { return s_movie_threads_plane; },
    [](void*, const u8*, int, const float* planes[2], int* channels) -> int {
      for (float& f : s_movie_threads_plane) f = 0.25f;
      planes[0] = planes[1] = s_movie_threads_plane;
      *channels = 2;
      return 2048;
    },
    [](void*) {},
    [](void*) {},
};

// The disc, made once: the movie file, a file shorter than its header, and a second movie.
struct MovieThreadsDisc {
  TempDir dir;
  bool ok = false;
  std::string iso;
};
MovieThreadsDisc* s_movie_threads_disc = nullptr;

class MovieThreads : public FlowTest {
 protected:
  static void SetUpTestSuite() {
    s_movie_threads_disc = new MovieThreadsDisc;
    MovieThreadsDisc& d = *s_movie_threads_disc;
    if (!movie::have_ffmpeg()) return;
    const std::string video = d.dir / "v.h264";
    if (!movie::encode(video, 480, 272, kMovieThreadsPictures, true)) return;
    std::vector<u8> audio;
    for (int i = 0; i < kMovieThreadsAudioUnits; ++i) {
      const std::vector<u8> f = movie::audio_frame(376, u8(0x10 + i));
      audio.insert(audio.end(), f.begin(), f.end());
    }
    movie::PsPacker packer;
    const std::vector<u8> packs = packer.pack(movie::read_file(video), audio);
    std::vector<u8> file = movie::psmf_header(u32(packs.size()), 90000, 90000 + 3003 * kMovieThreadsPictures);
    file.insert(file.end(), packs.begin(), packs.end());
    // A movie too short to fill the queues: two pictures, three audio units.
    const std::string tiny_video = d.dir / "t.h264";
    if (!movie::encode(tiny_video, 480, 272, 2, true)) return;
    std::vector<u8> tiny_audio;
    for (int i = 0; i < 3; ++i) {
      const std::vector<u8> f = movie::audio_frame(376, u8(0x40 + i));
      tiny_audio.insert(tiny_audio.end(), f.begin(), f.end());
    }
    const std::vector<u8> tiny_packs = packer.pack(movie::read_file(tiny_video), tiny_audio);
    std::vector<u8> tiny = movie::psmf_header(u32(tiny_packs.size()), 90000, 90000 + 3003 * 2);
    tiny.insert(tiny.end(), tiny_packs.begin(), tiny_packs.end());
    d.iso = d.dir / "disc.iso";
    d.ok = fixture_write_iso(
        d.iso, {{"MOVIE/OP.PMF", file}, {"MOVIE/SHORT.PMF", std::vector<u8>(1000, 1)}, {"MOVIE/TINY.PMF", tiny}});
  }
  static void TearDownTestSuite() {
    delete s_movie_threads_disc;
    s_movie_threads_disc = nullptr;
  }

  void SetUp() override {
    if (!s_movie_threads_disc->ok) GTEST_SKIP() << "ffmpeg with libx264 is needed to make the test stream";
    m.use_os(s_movie_threads_disc->iso);
    // The display's vblank counter moves with the scheduler's vblanks, as the program wires it.
    display_reset();
    display_set_vblank([](GuestContext*, u8*) { display_vblank_count(); });
    at3_set_codec(&k_movie_threads_audio);
    g_CDI_Registry->heap_base = kMovieThreadsHeap;
    g_CDI_Registry->heap_size = kMovieThreadsHeapSize;
    g_Gfx->screenCopyAddr = kMovieThreadsScreenCopy;
    m.fake(libc::printf);
    m.fake(os::sceUmdGetDriveStat, [this](Game) -> s32 { return drive_ready_at_us <= m.now_us() ? 0x32 : 0x02; });
    m.fake(PcmOut_SetChannelDataLen);
    // The output blocks for the block's length: 2048 samples at 44,100 Hz.
    outputs = &m.fake(PcmOut_OutputPannedBlocking, [this](Game g, u32, u32, u32, u32) -> s32 {
      if (stopped) ++outputs_after_stop;
      os::sceKernelDelayThread(g, 46440);
      return 0;
    });
    frame_bufs = &m.fake(os::sceDisplaySetFrameBuf, [](Game, u32, s32, s32, s32) -> s32 { return 0; });
    m.fake(os::sceDisplayGetFrameBuf, [](Game, Ptr<u32> top, Ptr<s32> width, Ptr<s32> format, s32) -> s32 {
      *top = kMovieThreadsShown;
      *width = 512;
      *format = 3;
      return 0;
    });
    const HleHandler terminate = m.real_handler(os::sceKernelTerminateDeleteThread);
    m.fake(os::sceKernelTerminateDeleteThread, [this, terminate](Game g, s32) -> s32 {
      playing_at_audio_delete = *g_moviePlaying;
      terminate(g.ctx, g_ram);
      return static_cast<s32>(g.ctx->r[R_V0]);
    });
    opens = &pass(os::sceIoOpen);
  }
  void TearDown() override {
    at3_set_codec(nullptr);
    display_set_vblank(nullptr);
    display_reset();
  }

  // Starts the movie from a thread of the game's and waits for its end, one vblank at a time.
  void play(const std::string& path, u32 callback) {
    m.poke_str(kMovieThreadsName, path);
    *g_movieVolume = 0x6000;
    const u32 main = m.function<void()>("main", [callback](Game g) {
      Movie_Start(g, Ptr<const char>(kMovieThreadsName), kMovieThreadsWork, callback);
      do { os::sceDisplayWaitVblankStart(g); } while (Movie_IsPlaying(g) != 0);
    });
    m.start_thread("main", main, 0x20);
    m.run_threads();
  }
  // The display buffer holds a picture: not every word is zero.
  bool has_picture(u32 buffer) const {
    for (u32 a = 0; a < kMoviePictureBytes; a += 4096)
      if (m.peek<u32>(buffer + a) != 0) return true;
    return false;
  }

  u64 drive_ready_at_us = 0;
  bool stopped = false;
  s32 outputs_after_stop = 0;
  s32 playing_at_audio_delete = -1;
  FakeCalls<u32, u32, u32, u32>* outputs = nullptr;
  FakeCalls<u32, s32, s32, s32>* frame_bufs = nullptr;
  FakeCalls<Ptr<const char>, s32, s32>* opens = nullptr;
};

TEST_F(MovieThreads, AMoviePlaysToItsEndWithPicturesAndSound) {
  const auto& decodes = pass(os::sceMpegAtracDecode);
  play(kMovieThreadsPath, 0);
  EXPECT_EQ(*g_moviePlaying, 0);
  EXPECT_EQ(*g_movieFrameReady, 0);
  EXPECT_EQ(playing_at_audio_delete, 1);  // playing until the audio thread is gone
  // Every picture consumed, shown in both display buffers.
  EXPECT_EQ(*g_movieFrameCount, kMovieThreadsPictures);
  EXPECT_TRUE(has_picture(kMovieThreadsScreenCopy));
  EXPECT_TRUE(has_picture(kMovieThreadsScreenCopy + kMoviePictureBytes));
  // Every audio unit the service gives but the first, which the second is decoded over, on
  // channel 2.
  ASSERT_GE(decodes.count(), 5u);
  ASSERT_EQ(outputs->count(), decodes.count() - 1);
  EXPECT_EQ((*outputs)[0], std::make_tuple(2u, 0x6000u, 0x6000u, std::get<3>((*outputs)[0])));
  EXPECT_NE(std::get<3>((*outputs)[0]), std::get<3>((*outputs)[1]));  // the two output buffers in turn
  EXPECT_EQ(std::get<3>((*outputs)[0]), std::get<3>((*outputs)[2]));
  EXPECT_EQ(*g_movieAudioBlocks, static_cast<s32>(outputs->count()));
  // The frame buffer shown before is given back for the next frame.
  ASSERT_GE(frame_bufs->count(), 1u);
  EXPECT_EQ(frame_bufs->calls.back(), std::make_tuple(kMovieThreadsShown, 512, 3, 1));
  ASSERT_EQ(opens->count(), 1u);
  EXPECT_EQ(std::get<1>((*opens)[0]), 1);  // read only
}

TEST_F(MovieThreads, TheCallbackComesAfterPrimingAndItsStopStillPlaysTheQueuedAudio) {
  std::vector<std::tuple<s32, s32>> seen;  // frame count and frame ready at each call
  const u32 callback = m.function<s32()>("callback", [&](Game) -> s32 {
    seen.emplace_back(*g_movieFrameCount, *g_movieFrameReady);
    if (seen.size() < 3) return 0;
    stopped = true;
    return 1;
  });
  play(kMovieThreadsPath, callback);
  ASSERT_EQ(seen.size(), 3u);
  // The pass that ended priming showed the first picture; the callback comes on the next one.
  EXPECT_EQ(seen[0], std::make_tuple(1, 1));
  EXPECT_GT(std::get<0>(seen[2]), 0);
  EXPECT_LT(*g_movieFrameCount, kMovieThreadsPictures);  // the queued pictures are discarded
  EXPECT_GT(outputs_after_stop, 0);                      // the queued audio still plays
  EXPECT_EQ(*g_moviePlaying, 0);
  EXPECT_EQ(playing_at_audio_delete, 1);
}

TEST_F(MovieThreads, AStreamTooShortToFillTheQueuesEndsItsPrimingOnceItIsExhausted) {
  play("disc0:/MOVIE/TINY.PMF", 0);
  EXPECT_EQ(*g_movieFrameCount, 2);
  EXPECT_EQ(*g_moviePlaying, 0);
  EXPECT_GT(outputs->count(), 0u);
}

TEST_F(MovieThreads, ABadPrefixOrAShortHeaderEndsTheSetUpCleanly) {
  play("host9:/MOVIE/OP.PMF", 0);
  EXPECT_EQ(opens->count(), 0u);
  EXPECT_EQ(*g_moviePlaying, 0);
  EXPECT_EQ(frame_bufs->calls.back(), std::make_tuple(kMovieThreadsShown, 512, 3, 1));

  play("disc0:/MOVIE/SHORT.PMF", 0);
  EXPECT_EQ(opens->count(), 1u);
  EXPECT_EQ(*g_moviePlaying, 0);
  EXPECT_EQ(outputs->count(), 0u);
  EXPECT_EQ(playing_at_audio_delete, -1);  // no audio thread was made
}

TEST_F(MovieThreads, TheDiscIsOpenedOnceTheDriveIsReadyTryingEverySecond) {
  drive_ready_at_us = 3'500'000;
  const MovieFileP file(kMovieThreadsScratch);
  s32 result = 0;
  u64 opened_at = 0;
  const u32 main = m.function<void()>("main", [&](Game g) {
    m.poke_str(kMovieThreadsName, kMovieThreadsPath);
    EXPECT_EQ(Movie_SetDevice(g, file, Ptr<const char>(kMovieThreadsName)), 1);
    result = Movie_OpenFile(g, file, Ptr<const char>(kMovieThreadsName), 1);
    opened_at = m.now_us();
  });
  const u64 start = m.now_us();
  m.start_thread("main", main, 0x20);
  m.run_threads();
  EXPECT_EQ(m.peek_str(file.at(&MovieFile::device).addr()), "disc0:");
  EXPECT_EQ(result, 1);
  EXPECT_GE(file->descriptor, 0);
  EXPECT_GE(opened_at - start, 4'000'000u);  // tries at 0, 1, 2 and 3 s fail; the one at 4 s opens
  EXPECT_LT(opened_at - start, 4'100'000u);

  // A drive that never gets ready: the open gives up after ten tries.
  drive_ready_at_us = ~0ull;
  m.start_thread("main", main, 0x20);
  m.run_threads();
  EXPECT_EQ(result, -1);
}

TEST_F(MovieThreads, TheFillCallbackCountsWholePackets) {
  s32 read = 0;
  m.fake(os::sceIoRead, [&](Game, s32, u32, u32) { return read; });
  const MovieFileP file(kMovieThreadsScratch);
  struct Case {
    s32 read, packets;
  };
  for (const Case c : {Case{static_cast<s32>(0x80210003), 0}, Case{4095, -1}, Case{4096, 2}, Case{0, 0}}) {
    read = c.read;
    EXPECT_EQ(Movie_RingbufferFill(m.game(), kMovieThreadsScratch + 0x100, 4, file), c.packets) << c.read;
  }
  const MovieFileP none(kMovieThreadsScratch + 0x40);
  none->descriptor = -1;
  EXPECT_EQ(Movie_CloseFile(m.game(), none), -1);
  EXPECT_EQ(Movie_SetDevice(m.game(), none, Ptr<const char>(kMovieThreadsName + 0x200)), -1);  // empty name
  m.poke_str(kMovieThreadsName + 0x300, "ms0:/X.PMF");
  EXPECT_EQ(Movie_SetDevice(m.game(), none, Ptr<const char>(kMovieThreadsName + 0x300)), 1);
  EXPECT_EQ(m.peek_str(none.at(&MovieFile::device).addr()), "ms0:");
}

TEST_F(MovieThreads, TheAudioThreadCountsAnUnderrunPerMillisecondUntilTheEndBits) {
  Movie_WorkInit(m.game(), kMovieThreadsWork);
  const MovieAudioQueueP q(Movie_WorkAlloc(m.game(), sizeof(MovieAudioQueue)));
  ASSERT_EQ(Movie_CreateSync(m.game(), q, 8192, kMovieAudioBlocks), 0);
  Movie_ResetSync(m.game(), q);
  const MovieAvSyncP a(kMovieThreadsScratch);
  a->audioQueue = q;
  const Ptr<u32> arg(kMovieThreadsScratch + 0x40);
  *arg = a.addr();
  const u32 main = m.function<void()>("main", [&](Game g) {
    const s32 t = os::sceKernelCreateThread(g, k_MovieAudioThreadName.ptr(), GAME_FN_TYPE(Movie_AudioThread)::addr,
                                            0x1F, 2048, 0, 0);
    os::sceKernelStartThread(g, t, 4, arg.addr());
    os::sceKernelDelayThread(g, 5000);  // not started yet: no underrun
    EXPECT_EQ(*g_movieAudioUnderruns, 0);
    Movie_SignalAudioStart(g, q);
    os::sceKernelDelayThread(g, 10000);
    Movie_SignalAudioEnd(g, q);
    os::sceKernelWaitThreadEnd(g, t, Ptr<u32>());
  });
  m.start_thread("main", main, 0x20);
  m.run_threads();
  EXPECT_GE(*g_movieAudioUnderruns, 9);
  EXPECT_LE(*g_movieAudioUnderruns, 11);
  EXPECT_EQ(outputs->count(), 0u);
}

TEST_F(MovieThreads, EveryAddressIsRegistered) {
  expect_functions_at({
      FUNCTION_AT(Movie_Start),
      FUNCTION_AT(Movie_SetVolume),
      FUNCTION_AT(VLM_Movie_PlayThread),
      FUNCTION_AT(VLM_Movie_PlayLoop_VcountPaced),
      FUNCTION_AT(Movie_IsPriming),
      FUNCTION_AT(Movie_RingbufferFill),
      FUNCTION_AT(Movie_RingbufferPut),
      FUNCTION_AT(Movie_QueryStreams),
      FUNCTION_AT(Movie_SetDevice),
      FUNCTION_AT(Movie_OpenFile),
      FUNCTION_AT(Movie_CloseFile),
      FUNCTION_AT(Movie_FileRelease),
      FUNCTION_AT(Movie_ReadFile),
      FUNCTION_AT(Movie_WriteFile),
      FUNCTION_AT(Movie_SeekFile),
      FUNCTION_AT(Movie_AudioThread),
      FUNCTION_AT(Movie_SignalAudioStart),
      FUNCTION_AT(Movie_SignalAudioEnd),
      FUNCTION_AT(Movie_GetSyncFlags),
      FUNCTION_AT(Movie_AudioKeepRunning),
      FUNCTION_AT(Movie_OutputNextBlock),
      FUNCTION_AT(Movie_OutputAudio),
  });
  expect_data_at({
      {provisional::g_movieFrameCallback, "g_movieFrameCallback", 4},
      {provisional::g_movieAudioThread, "g_movieAudioThread", 4},
      {provisional::g_movieAudioBlocks, "g_movieAudioBlocks", 4},
      {provisional::g_movieAudioUnderruns, "g_movieAudioUnderruns", 4},
      {provisional::g_movieOutIndex, "g_movieOutIndex", 4},
      {provisional::g_movieVolume, "g_movieVolume", 4},
      {provisional::k_MoviePlayThreadName, "k_MoviePlayThreadName", 16},
      {provisional::k_MovieAudioThreadName, "k_MovieAudioThreadName", 16},
      {provisional::k_MovieDevicePrefixes, "k_MovieDevicePrefixes", 3 * 8},
  });
}

}  // namespace
