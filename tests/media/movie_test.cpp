// A whole movie through the service: a program stream of a real H.264 video and made-up audio
// behind a stream header, put through the ring buffer by the game's callback, decoded into
// the game's buffer, followed by DMA copies, and traced by the picture-hash CSV.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/movie_frame.h"
#include "runtime/ge/diag/video_hash.h"
#include "tests/media/movie_fixtures.h"
#include "tests/media/mpeg_test_machine.h"

namespace mpegtest {
namespace {

constexpr u32 kBufWord = 0x09500300;
constexpr u32 kDisplay = 0x04000000;
constexpr u32 kFrameBytes = 512 * 272 * 4;

float s_plane[2048];
std::vector<u8> s_tags;
const At3Codec k_tag_audio = {
    [](u32, const u8*, int, int, int) -> void* { return &s_tags; },
    [](void*, const u8* data, int, const float* planes[2], int* channels) -> int {
      s_tags.push_back(data[0]);
      for (float& f : s_plane) f = 0.25f;
      planes[0] = planes[1] = s_plane;
      *channels = 2;
      return 2048;
    },
    [](void*) {},
    [](void*) {},
};

struct Movie {
  TempDir dir;
  bool ok = false;
  std::vector<u8> file;  // stream header packet, then the packs
  movie::Yuv ref;
};
Movie* s_movie = nullptr;

class MovieTest : public MpegTest {
 protected:
  static void SetUpTestSuite() {
    s_movie = new Movie;
    Movie& mv = *s_movie;
    if (!movie::have_ffmpeg()) return;
    std::string video = mv.dir / "v.h264";
    if (!movie::encode(video, 480, 272, 5, true)) return;
    mv.ref = movie::reference_decode(video, mv.dir / "v.yuv", 480, 272);
    std::vector<u8> audio;
    for (int i = 0; i < 6; ++i) {
      std::vector<u8> f = movie::audio_frame(376, u8(0x10 + i));
      audio.insert(audio.end(), f.begin(), f.end());
    }
    movie::PsPacker packer;
    std::vector<u8> packs = packer.pack(movie::read_file(video), audio);
    mv.file = movie::psmf_header(u32(packs.size()), 90000, 90000 + 3003 * 5);
    mv.file.insert(mv.file.end(), packs.begin(), packs.end());
    mv.ok = mv.ref.frames.size() == 5;
  }
  static void TearDownTestSuite() {
    delete s_movie;
    s_movie = nullptr;
  }
  void SetUp() override {
    MpegTest::SetUp();
    if (!s_movie->ok) GTEST_SKIP() << "ffmpeg with libx264 is needed to make the test stream";
    s_tags.clear();
    at3_set_codec(&k_tag_audio);
  }
  void TearDown() override {
    MpegTest::TearDown();
    at3_set_codec(nullptr);
  }

  // The game's side of one movie frame: top up the ring, take a video unit, decode it into
  // the buffer, take and decode an audio unit.
  void play_frame() {
    u32 room = call(hle_sceMpegRingbufferAvailableSize, {kRing});
    if (room) call(hle_sceMpegRingbufferPut, {kRing, room, room});
    call(hle_sceMpegGetAvcAu, {kMpeg, 1, kAu, 0});
    ASSERT_EQ(call(hle_sceMpegAvcDecode, {kMpeg, kAu, 512, kBufWord, kResult}), 0u);
    EXPECT_EQ(m.peek<u32>(kResult), 1u);
    call(hle_sceMpegGetAtracAu, {kMpeg, 2, kAu, 0});
    call(hle_sceMpegAtracDecode, {kMpeg, kAu, kPcm, 0});
  }
  void expect_reference(int f) {
    const movie::Yuv& ref = s_movie->ref;
    int worst = 0;
    for (int r = 0; r < 272; ++r)
      for (int j = 0; j < 480; ++j) {
        int rgb[3];
        int c = (r / 2) * 240 + j / 2;
        movie::bt601(ref.y(f)[r * 480 + j], ref.u(f)[c], ref.v(f)[c], rgb);
        u32 px = m.peek<u32>(kFrame + (r * 512 + j) * 4);
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(int((px >> (8 * k)) & 0xFF) - rgb[k]));
      }
    EXPECT_LE(worst, 1) << "frame " << f;
  }
};

TEST_F(MovieTest, PlaysThroughTheRingBuffer) {
  create(8);  // smaller than the movie: the ring is refilled as the frames drain it
  m.poke_bytes(kHeader, s_movie->file.data(), 2048);
  ASSERT_EQ(call(hle_sceMpegQueryStreamOffset, {kMpeg, kHeader, kResult}), 0u);
  ASSERT_EQ(m.peek<u32>(kResult), 0x800u);
  g_fill.source.assign(s_movie->file.begin() + 2048, s_movie->file.end());
  call(hle_sceMpegRegistStream, {kMpeg, 0, 0});
  call(hle_sceMpegRegistStream, {kMpeg, 1, 0});
  m.poke<u32>(kBufWord, kFrame);

  int shown = 0;
  for (int i = 0; i < 40 && shown < 5; ++i) {
    std::vector<u8> fill(kFrameBytes, 0xEE);
    m.poke_bytes(kFrame, fill.data(), fill.size());
    u32 before = inst()->frames_decoded;
    play_frame();
    if (inst()->frames_decoded > before) expect_reference(shown++);
  }
  EXPECT_EQ(shown, 5);
  EXPECT_GE(g_fill.calls.size(), 2u);
  EXPECT_EQ(inst()->packets_put, inst()->packets_expected);
  // Audio came out of the private stream in order.
  ASSERT_GE(s_tags.size(), 5u);
  for (size_t i = 0; i < s_tags.size(); ++i) EXPECT_EQ(int(s_tags[i]), int(0x10 + i));

  // The buffer is a movie surface of the decoded size.
  u32 w = 0, h = 0;
  EXPECT_EQ(mpeg_video_surface(kFrame, 3, 512, &w, &h), 1);
  EXPECT_EQ(w, 480u);
  EXPECT_EQ(h, 272u);
  EXPECT_EQ(mpeg_video_surface(kFrame | 0x40000000, 3, 512, &w, &h), 1) << "compared on 29 bits";
  EXPECT_EQ(mpeg_video_surface(kFrame, 1, 512, &w, &h), 0);
  EXPECT_EQ(mpeg_video_surface(kFrame, 3, 480, &w, &h), 0);

  // No new frame: the last one is put back into the buffer.
  std::vector<u8> last(kFrameBytes);
  guest_read(m.ram, kFrame, last.data(), last.size());
  std::vector<u8> junk(kFrameBytes, 0x5A);
  m.poke_bytes(kFrame, junk.data(), junk.size());
  ASSERT_EQ(call(hle_sceMpegAvcDecode, {kMpeg, kAu, 512, kBufWord, kResult}), 0u);
  EXPECT_EQ(std::memcmp(guest_ptr(m.ram, kFrame), last.data(), last.size()), 0);

  // DMA copies carry the surface along; a short copy does not; an overwritten one is gone.
  EXPECT_EQ(mpeg_video_copy(kDisplay, kFrame, kFrameBytes), 272u);
  EXPECT_EQ(mpeg_video_surface(kDisplay, 3, 512, &w, &h), 1);
  EXPECT_EQ(mpeg_video_copy(kDisplay + 0x100000, kFrame, kFrameBytes - 4), 0u);
  EXPECT_EQ(mpeg_video_surface(kDisplay + 0x100000, 3, 512, &w, &h), 0);
  EXPECT_EQ(mpeg_video_copy(kDisplay + kFrameBytes - 64, 0x09F00000, 128), 0u);
  EXPECT_EQ(mpeg_video_surface(kDisplay, 3, 512, &w, &h), 0) << "its last row was overwritten";
  EXPECT_EQ(mpeg_video_surface(kFrame, 3, 512, &w, &h), 1);

  EXPECT_EQ(call(hle_sceMpegDelete, {kMpeg}), 0u);
  EXPECT_EQ(mpeg_video_surface(kFrame, 3, 512, &w, &h), 0);
  EXPECT_EQ(framerate_movie_contexts(), 0);
}

// Without a decoder the movie plays black with sound: every call clears the whole buffer,
// and no surface is recorded; a buffer that would pass the end of guest memory is cleared
// only up to that end.
TEST_F(MovieTest, WithoutDecoderFramesAreBlackAndAudioPlays) {
  ScopedEnv off("KESTRIN_NOH264", "1");
  create(64);
  m.poke_bytes(kHeader, s_movie->file.data(), 2048);
  ASSERT_EQ(call(hle_sceMpegQueryStreamOffset, {kMpeg, kHeader, kResult}), 0u);
  g_fill.source.assign(s_movie->file.begin() + 2048, s_movie->file.end());
  hle_set_trace(1);
  std::string out = capture_stdout([&] {
    for (int i = 0; i < 3; ++i) {
      std::vector<u8> fill(kFrameBytes + 16, 0xEE);
      m.poke_bytes(kFrame, fill.data(), fill.size());
      m.poke<u32>(kBufWord, kFrame);
      play_frame();
      std::vector<u8> zero(kFrameBytes, 0);
      ASSERT_EQ(std::memcmp(guest_ptr(m.ram, kFrame), zero.data(), zero.size()), 0);
      EXPECT_EQ(m.peek<u8>(kFrame + kFrameBytes), 0xEE);
    }
  });
  EXPECT_NE(out.find("[hle] sceMpeg: no H.264 decoder; movie video blank"), std::string::npos);
  u32 w, h;
  EXPECT_EQ(mpeg_video_surface(kFrame, 3, 512, &w, &h), 0);
  EXPECT_FALSE(s_tags.empty());

  u32 near_end = kGuestRamSize - 1000;
  std::vector<u8> fill(1000, 0xEE);
  m.poke_bytes(near_end, fill.data(), fill.size());
  m.poke<u32>(kBufWord, near_end);
  m.ram[kGuestRamSize] = 0xEE;
  ASSERT_EQ(call(hle_sceMpegAvcDecode, {kMpeg, kAu, 512, kBufWord, kResult}), 0u);
  EXPECT_EQ(m.peek<u8>(near_end + 999), 0);
  EXPECT_EQ(m.ram[kGuestRamSize], 0xEE) << "the tail guard is untouched";
  m.ram[kGuestRamSize] = 0;
}

TEST_F(GuestTest, VideoHashTraceWritesOneLinePerFrame) {
  TempDir dir;
  std::string path = dir / "hash.csv";
  ScopedEnv env("KESTRIN_TEST_VIDEO_HASH", path.c_str());
  video_hash_reset();
  const u32 offset = 0x88000, stride = 512;
  for (u32 i = 0; i < stride * 272 * 2; ++i) m.poke<u8>(kVramBase + offset + i, u8(i * 13 + (i >> 11)));
  m.poke<u32>(0x08B906A4, 42);  // the game's movie frame counter, as the game patches read it
  movie_frame_count_set([](u8* ram) { return load<u32>(ram, 0x08B906A4); });
  video_hash_frame(m.ram, kVramBase + offset, 1, stride);
  // Pixels 480..511 of each row are not part of the picture.
  m.poke<u16>(kVramBase + offset + 500 * 2, 0xFFFF);
  video_hash_frame(m.ram, kVramBase + offset, 1, stride);
  video_hash_reset();
  u32 hash = 0x811C9DC5;
  for (u32 y = 0; y < 272; ++y)
    for (u32 b = 0; b < 960; ++b) hash = (hash ^ m.peek<u8>(kVramBase + offset + y * stride * 2 + b)) * 16777619u;
  char want[128];
  std::snprintf(want, sizeof want, "sequence,movie_frame,buffer,pixel_hash\n1,42,%u,%08x\n2,42,%u,%08x\n", offset, hash,
                offset, hash);
  std::ifstream f(path);
  std::stringstream text;
  text << f.rdbuf();
  EXPECT_EQ(text.str(), want);
}

}  // namespace
}  // namespace mpegtest
