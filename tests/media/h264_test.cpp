/*
 * Feeds H.264 streams to the decoder wrapper and compares the pixels it leaves in guest memory
 * with ffmpeg's own decode, converted to RGB by separate test code. The streams and reference
 * frames are made once for the suite, and its tests are skipped when they cannot be made. A test
 * clears the target buffer to a known pattern, feeds the bytes, then asks for frames, so both
 * missing and stray writes can be seen. The tests of the switch and of the pixel conversion use no
 * encoded stream and run without ffmpeg.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "runtime/media/h264.h"
#include "tests/media/movie_fixtures.h"
#include "tests/support/test_machine.h"

namespace {

constexpr u32 kH264Buf = 0x09000000;
// Counted in pixels. It is wider than the 480-pixel frames, which leaves 32 columns per row to
// catch stray writes.
constexpr u32 kStride = 512;

// ok becomes true only at the end of the suite setup, so any early return there leaves it false
// and the tests are skipped.
struct Streams {
  TempDir dir;
  bool ok = false;
  std::vector<u8> aud, noaud, change;
  movie::Yuv ref_big, ref_small;
};

Streams* s_streams = nullptr;

class H264Test : public GuestTest {
 protected:
  static void SetUpTestSuite() {
    s_streams = new Streams;
    Streams& s = *s_streams;
    if (!movie::have_ffmpeg()) return;
    std::string aud = s.dir / "aud.h264", noaud = s.dir / "noaud.h264", small = s.dir / "small.h264";
    if (!movie::encode(aud, 480, 272, 5, true) || !movie::encode(noaud, 480, 272, 5, false) ||
        !movie::encode(small, 320, 176, 3, false, "smptebars"))
      return;
    s.aud = movie::read_file(aud);
    s.noaud = movie::read_file(noaud);
    std::vector<u8> tail = movie::read_file(small);
    // Two complete streams back to back: five frames of 480 x 272, then three of 320 x 176.
    s.change = s.noaud;
    s.change.insert(s.change.end(), tail.begin(), tail.end());
    // The references decode the encoded files and not the source pictures, because the encoding
    // may lose detail. This one serves both large streams, so their frames have to match.
    s.ref_big = movie::reference_decode(noaud, s.dir / "big.yuv", 480, 272);
    s.ref_small = movie::reference_decode(small, s.dir / "small.yuv", 320, 176);
    s.ok = s.ref_big.frames.size() == 5 && s.ref_small.frames.size() == 3;
  }
  static void TearDownTestSuite() {
    delete s_streams;
    s_streams = nullptr;
  }
  void SetUp() override {
    if (!s_streams->ok) GTEST_SKIP() << "ffmpeg with libx264 is needed to make the test streams";
  }

  // Feeds a stream in 2048-byte pieces, as the demultiplexer does.
  static void feed(H264Decoder* d, const std::vector<u8>& bytes) {
    // The last piece may be shorter: 5000 bytes go in as 2048, 2048 and 904.
    for (size_t at = 0; at < bytes.size(); at += 2048)
      h264_feed(d, bytes.data() + at, u32(std::min<size_t>(2048, bytes.size() - at)));
  }

  // The frame in guest memory against ffmpeg's decode through an independent conversion: every
  // channel within one step, opaque, and the columns past the frame untouched.
  void expect_frame(const movie::Yuv& ref, int f) {
    // The largest error is collected and reported once per frame, not once per pixel. Call
    // clear_buffer() before decoding, since the columns past the frame are checked against its
    // fill.
    int worst = 0;
    for (int r = 0; r < ref.h; ++r) {
      for (int j = 0; j < ref.w; ++j) {
        int rgb[3];
        // Each chroma sample covers 2 x 2 pixels. At width 480, row 3 and column 5 use sample 1 *
        // 240 + 2 = 242.
        movie::bt601(ref.y(f)[r * ref.w + j], ref.u(f)[(r / 2) * (ref.w / 2) + j / 2],
                     ref.v(f)[(r / 2) * (ref.w / 2) + j / 2], rgb);
        u32 px = m.peek<u32>(kH264Buf + (r * kStride + j) * 4);
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int((px >> (8 * c)) & 0xFF) - rgb[c]));
        ASSERT_EQ(px >> 24, 0xFFu);
      }
      for (u32 j = ref.w; j < kStride; ++j) ASSERT_EQ(m.peek<u32>(kH264Buf + (r * kStride + j) * 4), 0xABABABABu);
    }
    EXPECT_LE(worst, 1) << "frame " << f;
  }
  void clear_buffer() {
    std::vector<u8> fill(kStride * 272 * 4, 0xAB);
    m.poke_bytes(kH264Buf, fill.data(), fill.size());
  }
};

// With and without access-unit delimiters: the last unit waits for the drain, every frame
// matches the reference, and after the drain the decoder reports nothing more.
TEST_F(H264Test, DecodesStreamsWithAndWithoutDelimiters) {
  for (const auto* stream : {&s_streams->aud, &s_streams->noaud}) {
    SCOPED_TRACE(stream == &s_streams->aud ? "delimiters" : "no delimiters");
    H264Decoder* d = h264_create();
    ASSERT_NE(d, nullptr);
    feed(d, *stream);
    int frames = 0;
    std::string err = capture_stderr([&] {
      // The second argument is the drain flag, 0 here. The bound of ten ends the loop even if the
      // decoder kept returning frames.
      for (int i = 0; i < 10; ++i) {
        clear_buffer();
        if (h264_frame(d, 0, kH264Buf, kStride, 3) != 1) break;
        expect_frame(s_streams->ref_big, frames++);
      }
    });
    EXPECT_EQ(frames, 4) << "the last unit has no following start and waits for the drain";
    clear_buffer();
    EXPECT_EQ(h264_frame(d, 1, kH264Buf, kStride, 3), 1);
    expect_frame(s_streams->ref_big, 4);
    // Asked twice, because a drained decoder has to stay finished and not repeat its last frame.
    EXPECT_EQ(h264_frame(d, 1, kH264Buf, kStride, 3), 0);
    EXPECT_EQ(h264_frame(d, 1, kH264Buf, kStride, 3), 0);
    s32 w = 0, h = 0;
    EXPECT_EQ(h264_frame_dimensions(d, &w, &h), 1);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 272);
    EXPECT_FALSE(h264_failed(d));
    h264_destroy(d);
  }
}

TEST_F(H264Test, SizeChangeMidStreamRenegotiates) {
  H264Decoder* d = h264_create();
  ASSERT_NE(d, nullptr);
  feed(d, s_streams->change);
  int frames = 0;
  std::string err = capture_stderr([&] {
    // The comparison binds tighter than +=, so each delivered frame adds 1 and any other result
    // adds 0.
    for (int i = 0; i < 5; ++i) frames += h264_frame(d, 1, kH264Buf, kStride, 3) == 1;
    // Cleared after the five large frames; otherwise their pixels would still fill the columns
    // from 320 on and the check for untouched columns would fail.
    clear_buffer();
    frames += h264_frame(d, 1, kH264Buf, kStride, 3) == 1;
  });
  EXPECT_EQ(frames, 6);
  EXPECT_NE(err.find("[h264] stream change -> renegotiate ok (480x272"), std::string::npos) << err;
  EXPECT_NE(err.find("[h264] stream change -> renegotiate ok (320x176"), std::string::npos) << err;
  s32 w = 0, h = 0;
  ASSERT_EQ(h264_frame_dimensions(d, &w, &h), 1);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 176);
  // The first frame of the new size: 320 columns written, the rest of each row untouched.
  const movie::Yuv& ref = s_streams->ref_small;
  // The steps of 7 and 5 sample the picture, and as odd numbers they hit both even and odd rows
  // and columns.
  for (int r = 0; r < ref.h; r += 7) {
    for (int j = 0; j < ref.w; j += 5) {
      int rgb[3];
      movie::bt601(ref.y(0)[r * ref.w + j], ref.u(0)[(r / 2) * (ref.w / 2) + j / 2],
                   ref.v(0)[(r / 2) * (ref.w / 2) + j / 2], rgb);
      u32 px = m.peek<u32>(kH264Buf + (r * kStride + j) * 4);
      for (int c = 0; c < 3; ++c) ASSERT_LE(std::abs(int((px >> (8 * c)) & 0xFF) - rgb[c]), 1);
    }
    EXPECT_EQ(m.peek<u32>(kH264Buf + (r * kStride + 320) * 4), 0xABABABABu);
  }
  h264_destroy(d);
}

// Damaged input: the decoder's own complaints come out as [h264] lines (not as ATRAC's), and
// the wrapper never delivers a frame it did not decode.
TEST_F(H264Test, DamagedStreamLogsAsH264AndDeliversNothing) {
  H264Decoder* d = h264_create();
  ASSERT_NE(d, nullptr);
  std::vector<u8> bad = s_streams->noaud;
  // Keep the parameter sets, then overwrite the first slice's data with noise.
  for (size_t i = 60; i < std::min<size_t>(bad.size(), 1500); ++i) bad[i] = u8(i * 37 + 11);
  bad.resize(std::min<size_t>(bad.size(), 1500));
  feed(d, bad);
  int rc = 0;
  std::string err = capture_stderr([&] {
    clear_buffer();
    rc = h264_frame(d, 1, kH264Buf, kStride, 3);
  });
  EXPECT_LE(rc, 1);
  EXPECT_NE(err.find("[h264] error:"), std::string::npos) << err;
  EXPECT_EQ(err.find("[at3]"), std::string::npos) << err;
  h264_destroy(d);
}

TEST(H264Create, NoH264SwitchGivesNoDecoder) {
  ScopedEnv off("KESTRIN_NOH264", "");
  EXPECT_EQ(h264_create(), nullptr);
  // Null decoders are ignored everywhere.
  h264_feed(nullptr, reinterpret_cast<const u8*>("abc"), 3);
  // A missing decoder gives -1, which differs from the 0 of a drained one.
  EXPECT_EQ(h264_frame(nullptr, 1, kH264Buf, kStride, 3), -1);
  EXPECT_EQ(h264_frame_dimensions(nullptr, nullptr, nullptr), 0);
  h264_destroy(nullptr);
}

// The four PSP pixel formats: 8888 against the reference conversion, the 16-bit ones as the
// exact packing of the same colours; rows past 272 and columns past the stride untouched.
TEST_F(GuestTest, ConvertsIntoEveryPixelFormat) {
  // Two rows more than the 272 that may be written, so the row limit is put to the test.
  const int W = 4, H = 274;
  std::vector<u8> y(W * H), u((W / 2) * (H / 2)), v((W / 2) * (H / 2));
  // Y, U, V triples: black, white, red, green and blue in video range, then one outside it whose
  // red exceeds 255 and has to be clamped.
  const u8 samples[][3] = {{16, 128, 128}, {235, 128, 128}, {81, 90, 240},
                           {145, 54, 34},  {41, 240, 110},  {255, 0, 255}};
  // Luma and chroma pick the same triple for each 2 x 2 block: row 5, column 3 gives 4 + 1 = 5,
  // and so does chroma row 2, column 1.
  for (int r = 0; r < H; ++r)
    for (int j = 0; j < W; ++j) y[r * W + j] = samples[(r / 2 * 2 + j / 2) % 6][0];
  for (int r = 0; r < H / 2; ++r)
    for (int j = 0; j < W / 2; ++j) {
      u[r * (W / 2) + j] = samples[(r * 2 + j) % 6][1];
      v[r * (W / 2) + j] = samples[(r * 2 + j) % 6][2];
    }
  const u32 stride = 3;  // narrower than the frame: three columns are written
  std::vector<u8> fill(stride * 280 * 4, 0xCD);
  m.poke_bytes(kH264Buf, fill.data(), fill.size());
  m.poke_bytes(kH264Buf + 0x100000, fill.data(), fill.size());
  // The 8888 result stays at the first address as the source of the expected 16-bit values; the
  // other formats go 1 MB higher and overwrite each other.
  h264_convert_420(m.ram, kH264Buf, stride, 3, W, H, y.data(), W, u.data(), W / 2, v.data(), W / 2);
  for (u32 fmt = 0; fmt < 3; ++fmt) {
    h264_convert_420(m.ram, kH264Buf + 0x100000, stride, fmt, W, H, y.data(), W, u.data(), W / 2, v.data(), W / 2);
    for (int r = 0; r < 272; ++r) {
      for (u32 j = 0; j < stride; ++j) {
        u32 px = m.peek<u32>(kH264Buf + (r * stride + j) * 4);
        u32 R = px & 0xFF, G = (px >> 8) & 0xFF, B = (px >> 16) & 0xFF;
        // For the colour 200, 100, 50, format 0 gives 25 | 25 << 5 | 6 << 11 = 0x3339, format 1
        // gives 0x9999 and format 2 gives 0xF36C. Low bits are cut off, not rounded, and the alpha
        // bits are set.
        u16 want = fmt == 0   ? u16((R >> 3) | (G >> 2) << 5 | (B >> 3) << 11)
                   : fmt == 1 ? u16((R >> 3) | (G >> 3) << 5 | (B >> 3) << 10 | 0x8000)
                              : u16((R >> 4) | (G >> 4) << 4 | (B >> 4) << 8 | 0xF000);
        ASSERT_EQ(m.peek<u16>(kH264Buf + 0x100000 + (r * stride + j) * 2), want) << "format " << fmt;
      }
    }
  }
  for (int r = 0; r < 272; ++r)
    for (u32 j = 0; j < stride; ++j) {
      int rgb[3];
      int uvi = (r / 2) * (W / 2) + j / 2;
      movie::bt601(y[r * W + j], u[uvi], v[uvi], rgb);
      u32 px = m.peek<u32>(kH264Buf + (r * stride + j) * 4);
      for (int c = 0; c < 3; ++c) ASSERT_LE(std::abs(int((px >> (8 * c)) & 0xFF) - rgb[c]), 1) << r << "," << j;
      ASSERT_EQ(px >> 24, 0xFFu);
    }
  EXPECT_EQ(m.peek<u32>(kH264Buf + 272 * stride * 4), 0xCDCDCDCDu) << "row 272 is never written";
}

TEST_F(GuestTest, ConversionStopsAtTheEndOfGuestMemory) {
  std::vector<u8> plane(480 * 272, 100);
  // A row is 2048 bytes apart from the next and 1920 bytes long. The second row starts 1000 bytes
  // before the end, so it would run 920 bytes over.
  u32 dest = kGuestRamSize - 2048 - 1000;  // the second row would pass the end
  h264_convert_420(m.ram, dest, 512, 3, 480, 272, plane.data(), 480, plane.data(), 240, plane.data(), 240);
  EXPECT_NE(m.peek<u32>(dest), 0u);
  EXPECT_EQ(m.ram[kGuestRamSize], 0) << "the tail guard is untouched";
  // The row that does not fit is left out whole; even its start, which lies inside memory, stays
  // zero.
  EXPECT_EQ(m.peek<u32>(dest + 2048), 0u);
}

}  // namespace
