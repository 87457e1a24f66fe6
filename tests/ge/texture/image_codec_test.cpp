#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/ge/texture/image_codec.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

Bytes read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(f), {});
}

struct Image {
  int w = 0, h = 0;
  std::vector<u32> px;
  bool operator==(const Image&) const = default;
};

Image decode(const Bytes& b) {
  Image img;
  u32* p = img_decode(b.data(), b.size(), &img.w, &img.h);
  if (p) img.px.assign(p, p + size_t(img.w) * img.h);
  std::free(p);
  return img;
}

// libpng's reading of a PNG as 8-bit RGBA: expanded, tRNS to alpha, 16-bit samples cut to
// their high byte, grey copied to RGB, interlace undone.
Image libpng_decode(const Bytes& b) {
  Image img;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  struct Src {
    const Bytes* b;
    size_t pos;
  } src{&b, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return Image{};
  }
  png_set_read_fn(png, &src, [](png_structp p, png_bytep out, png_size_t n) {
    auto* s = static_cast<Src*>(png_get_io_ptr(p));
    if (s->pos + n > s->b->size()) png_error(p, "eof");
    std::memcpy(out, s->b->data() + s->pos, n);
    s->pos += n;
  });
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  img.w = static_cast<int>(png_get_image_width(png, info));
  img.h = static_cast<int>(png_get_image_height(png, info));
  img.px.resize(size_t(img.w) * img.h);
  std::vector<png_bytep> rows(img.h);
  for (int y = 0; y < img.h; ++y) rows[y] = reinterpret_cast<png_bytep>(img.px.data() + size_t(y) * img.w);
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return img;
}

Bytes zlib_raw_deflate(const Bytes& in, int level) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, in.size()) + 16);
  z.next_in = const_cast<u8*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Bytes sample_data(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  // Half random bytes, half runs and repeats so both literals and matches are exercised.
  for (size_t i = 0; i < n; ++i) b[i] = (i / 1000) % 2 ? static_cast<u8>(rng()) : static_cast<u8>("kestrin"[i % 7]);
  return b;
}

// ---- inflate --------------------------------------------------------------------------------

TEST(Inflate, MatchesZlibAtEveryLevelAndRefusesEveryTruncation) {
  for (size_t n : {size_t{0}, size_t{1}, size_t{70000}}) {
    Bytes data = sample_data(n, 7);
    for (int level = 0; level <= 9; ++level) {
      Bytes z = zlib_raw_deflate(data, level);
      Bytes out(n + 10);
      size_t got = 0;
      ASSERT_EQ(img_inflate(z.data(), z.size(), out.data(), out.size(), &got), 1) << n << " level " << level;
      ASSERT_EQ(got, n);
      EXPECT_TRUE(std::equal(data.begin(), data.end(), out.begin())) << n << " level " << level;
      if (n == 70000 && (level == 0 || level == 1 || level == 9)) {
        for (size_t cut = 0; cut < z.size(); cut += (cut < 64 || z.size() - cut < 64) ? 1 : 997) {
          EXPECT_EQ(img_inflate(z.data(), cut, out.data(), out.size(), &got), 0) << "level " << level << " cut " << cut;
          EXPECT_LE(got, n);
        }
      }
      // An output buffer one byte short is refused.
      if (n) { EXPECT_EQ(img_inflate(z.data(), z.size(), out.data(), n - 1, &got), 0) << n << " level " << level; }
    }
  }
}

TEST(Inflate, MalformedStreams) {
  u8 out[64];
  size_t got;
  const struct {
    const char* what;
    Bytes stream;
  } bad[] = {
      {"stored NLEN not the complement", {0x01, 0x03, 0x00, 0xFC, 0xFE, 'a', 'b', 'c'}},
      {"stored longer than the output", {0x01, 0x41, 0x00, 0xBE, 0xFF}},
      {"block type 3", {0x07}},
      {"distance before the start", {0x03, 0x02}},  // fixed block opening with a match
      {"empty input", {}},
  };
  for (const auto& b : bad)
    EXPECT_EQ(img_inflate(b.stream.data(), b.stream.size(), out, sizeof out, &got), 0) << b.what;

  // A stored block followed by bytes after the final block: the extra bytes are ignored.
  Bytes ok = {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c', 0xDE, 0xAD};
  ASSERT_EQ(img_inflate(ok.data(), ok.size(), out, sizeof out, &got), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), got), "abc");
  // An overlapping match repeats its pattern (zlib finds "ab" then a distance-2 match).
  Bytes rep(40);
  for (size_t i = 0; i < rep.size(); ++i) rep[i] = "ab"[i % 2];
  Bytes z = zlib_raw_deflate(rep, 9);
  ASSERT_EQ(img_inflate(z.data(), z.size(), out, sizeof out, &got), 1);
  EXPECT_EQ(Bytes(out, out + got), rep);
}

// ---- PNG --------------------------------------------------------------------------------

class PngSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = shared_data_dir();
    if (dir_.empty()) GTEST_SKIP() << "shared/data is absent: the PNG suite cannot be read";
    dir_ += "/pngsuite";
  }
  std::string dir_;
};

TEST_F(PngSuite, EveryImageDecodesAsLibpngDoes) {
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    if (e.path().extension() != ".png") continue;
    Bytes b = read_file(e.path().string());
    Image ref = libpng_decode(b);
    ASSERT_GT(ref.w, 0) << e.path();
    EXPECT_EQ(decode(b), ref) << e.path().filename();
    ++files;
  }
  EXPECT_GE(files, 60);
}

// Rewrites a PNG's chunks: lets a test damage one.
struct Chunk {
  std::string type;
  Bytes data;
};
std::vector<Chunk> chunks_of(const Bytes& b) {
  std::vector<Chunk> cs;
  for (size_t off = 8; off + 12 <= b.size();) {
    u32 len = u32(b[off]) << 24 | u32(b[off + 1]) << 16 | u32(b[off + 2]) << 8 | b[off + 3];
    cs.push_back(
        {std::string(b.begin() + off + 4, b.begin() + off + 8), Bytes(b.begin() + off + 8, b.begin() + off + 8 + len)});
    off += 12 + len;
  }
  return cs;
}
Bytes png_of(const std::vector<Chunk>& cs, bool good_crc = true) {
  Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  for (const Chunk& c : cs) {
    u32 len = static_cast<u32>(c.data.size());
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<u8>(len >> s));
    size_t start = b.size();
    b.insert(b.end(), c.type.begin(), c.type.end());
    b.insert(b.end(), c.data.begin(), c.data.end());
    u32 crc = static_cast<u32>(crc32(0, b.data() + start, static_cast<uInt>(4 + c.data.size())));
    if (!good_crc) crc ^= 1;
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<u8>(crc >> s));
  }
  return b;
}
// A PNG from an IHDR and raw (filtered) rows.
Bytes make_png(u32 w, u32 h, u8 depth, u8 color, const Bytes& raw, std::vector<Chunk> extra = {}) {
  Bytes ihdr = {u8(w >> 24), u8(w >> 16), u8(w >> 8), u8(w), u8(h >> 24), u8(h >> 16), u8(h >> 8), u8(h), depth,
                color,       0,           0,          0};
  Bytes z(compressBound(static_cast<uLong>(raw.size())));
  uLongf zl = static_cast<uLongf>(z.size());
  compress(z.data(), &zl, raw.data(), static_cast<uLong>(raw.size()));
  z.resize(zl);
  std::vector<Chunk> cs = {{"IHDR", ihdr}};
  cs.insert(cs.end(), extra.begin(), extra.end());
  cs.push_back({"IDAT", z});
  cs.push_back({"IEND", {}});
  return png_of(cs);
}

TEST(Png, SamplesKeysAndPalettes) {
  // 8-bit grey with a tRNS key of 0x40: matching pixels are transparent grey.
  Image g = decode(make_png(3, 1, 8, 0, {0, 0x40, 0x41, 0x40}, {{"tRNS", {0x00, 0x40}}}));
  ASSERT_EQ(g.w, 3);
  EXPECT_EQ(g.px, (std::vector<u32>{0x00404040, 0xFF414141, 0x00404040}));
  // 2-bit grey value 3 becomes 255.
  EXPECT_EQ(decode(make_png(2, 1, 2, 0, {0, 0xD0})).px, (std::vector<u32>{0xFFFFFFFF, 0xFF555555}));
  // 16-bit RGBA keeps the high byte of each sample.
  EXPECT_EQ(decode(make_png(1, 1, 16, 6, {0, 0x12, 0xFF, 0x34, 0x01, 0x56, 0x80, 0x78, 0x7F})).px,
            (std::vector<u32>{0x78563412}));
  // 16-bit RGB with a key compared at full precision: 0x1234 matches, 0x1235 does not.
  Chunk key{"tRNS", {0x12, 0x34, 0x00, 0x00, 0x00, 0x00}};
  Bytes two = {0, 0x12, 0x34, 0, 0, 0, 0, 0x12, 0x35, 0, 0, 0, 0};
  EXPECT_EQ(decode(make_png(2, 1, 16, 2, two, {key})).px, (std::vector<u32>{0x00000012, 0xFF000012}));
  // A palette index beyond a 16-entry palette takes entry 0.
  Bytes plte(16 * 3);
  plte[0] = 0xAA;
  plte[3] = 0xBB;
  Image p = decode(make_png(2, 1, 8, 3, {0, 1, 200}, {{"PLTE", plte}, {"tRNS", {0x80}}}));
  EXPECT_EQ(p.px, (std::vector<u32>{0xFF0000BB, 0x800000AA}));
}

TEST(Png, DamagedFiles) {
  Bytes raw = {0, 1, 2, 3, 0, 4, 5, 6};  // 3x2 grey, filter None
  Bytes good = make_png(3, 2, 8, 0, raw);
  ASSERT_EQ(decode(good).w, 3);
  // Chunk CRCs are not checked.
  EXPECT_EQ(decode(png_of(chunks_of(good), false)), decode(good));

  auto broken = [&](auto change) {
    std::vector<Chunk> cs = chunks_of(good);
    change(cs);
    return decode(png_of(cs)).px.empty();
  };
  EXPECT_TRUE(broken([&](std::vector<Chunk>& cs) {
    cs[1] = chunks_of(make_png(3, 2, 8, 0, Bytes(raw.begin(), raw.end() - 1)))[1];  // one byte short
  }));
  EXPECT_TRUE(broken([](std::vector<Chunk>& cs) { cs[0].data[9] = 3; }));                     // palette without PLTE
  EXPECT_TRUE(broken([](std::vector<Chunk>& cs) { cs[0].data[8] = 4, cs[0].data[9] = 2; }));  // RGB at 4 bits
  EXPECT_TRUE(broken([](std::vector<Chunk>& cs) { cs[0].data[10] = 1; }));                    // compression method
  EXPECT_TRUE(broken([](std::vector<Chunk>& cs) { cs[0].data[3] = 0; }));                     // width 0
  EXPECT_TRUE(broken([](std::vector<Chunk>& cs) { cs[0].data[1] = 1; }));                     // width 65539
  EXPECT_TRUE(broken([](std::vector<Chunk>& cs) { cs.erase(cs.begin() + 1); }));              // no IDAT
  EXPECT_TRUE(decode(make_png(3, 1, 8, 0, {5, 1, 2, 3})).px.empty());                         // filter type 5
  // A huge image claimed by a tiny file is refused without allocating it.
  EXPECT_TRUE(decode(make_png(32768, 32768, 16, 6, {0, 0, 0})).px.empty());
  // Every truncation of a valid file fails cleanly.
  for (size_t cut = 0; cut < good.size() - 12; ++cut)
    EXPECT_TRUE(decode(Bytes(good.begin(), good.begin() + cut)).px.empty()) << cut;
}

TEST(Png, WriterOutputReadsBackThroughLibpng) {
  TempDir dir;
  std::mt19937 rng(3);
  for (auto [w, h] : {std::pair{1, 1}, std::pair{37, 19}, std::pair{256, 64}}) {
    std::vector<u32> px(size_t(w) * h);
    for (size_t i = 0; i < px.size(); ++i)
      px[i] = (i % 3 == 0) ? static_cast<u32>(rng()) : static_cast<u32>(0xFF000000u | (i / 7) * 0x010203u);
    std::string path = dir / "out.png";
    ASSERT_EQ(img_write_png(path.c_str(), px.data(), w, h), 1);
    Bytes file = read_file(path);
    Image ref = libpng_decode(file);
    EXPECT_EQ(ref.w, w);
    EXPECT_EQ(ref.px, px) << w << "x" << h;
    EXPECT_EQ(decode(file).px, px);
    if (w == 1) {
      // Signature, IHDR, one IDAT of 2 + fixed block + 4 bytes, IEND.
      std::vector<Chunk> cs = chunks_of(file);
      ASSERT_EQ(cs.size(), 3u);
      EXPECT_EQ(cs[1].type, "IDAT");
      EXPECT_EQ(cs[1].data[0], 0x78);
      EXPECT_EQ(cs[1].data[1], 0x01);
      EXPECT_EQ(cs[1].data[2] & 7, 3);  // final, fixed codes
    }
  }
  std::vector<u32> one = {0xFFFFFFFF};
  EXPECT_EQ(img_write_png((dir / "missing/out.png").c_str(), one.data(), 1, 1), 0);
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(img_write_png((dir / "zero.png").c_str(), one.data(), 0, 1), 0);
  EXPECT_EQ(fs::directory_iterator(dir.path()) == fs::directory_iterator(), false);  // only out.png
  for (const auto& e : fs::directory_iterator(dir.path())) EXPECT_EQ(e.path().filename(), "out.png");
}

// ---- DDS --------------------------------------------------------------------------------

Bytes dds_header(u32 w, u32 h, const char* fourcc, u32 bits = 0, u32 rm = 0, u32 gm = 0, u32 bm = 0, u32 am = 0) {
  Bytes b(128, 0);
  auto put = [&](size_t off, u32 v) {
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<u8>(v >> (8 * i));
  };
  std::memcpy(b.data(), "DDS ", 4);
  put(4, 124);
  put(12, h);
  put(16, w);
  if (fourcc) {
    put(80, 4);
    std::memcpy(b.data() + 84, fourcc, 4);
  } else {
    put(80, 0x40);
    put(88, bits);
    put(92, rm);
    put(96, gm);
    put(100, bm);
    put(104, am);
  }
  return b;
}

TEST(Dds, BlockDecoding) {
  // DXT1, four-colour mode: c0 = red 16 (0x8000) > c1 = 0; indices 0,1,2,3 in the first row.
  Bytes d = dds_header(4, 1, "DXT1");
  Bytes block = {0x00, 0x80, 0x00, 0x00, 0xE4, 0, 0, 0};
  d.insert(d.end(), block.begin(), block.end());
  Image img = decode(d);
  ASSERT_EQ(img.w, 4);
  // 16 in five bits expands to 16 * 255 / 31 = 131 (not 132 by bit replication).
  EXPECT_EQ(img.px, (std::vector<u32>{0xFF000083, 0xFF000000, 0xFF000057, 0xFF00002B}));
  // DXT1 with c0 == c1: three-colour mode, index 3 is transparent black.
  Bytes d3 = dds_header(2, 1, "DXT1");
  Bytes b3 = {0xFF, 0xFF, 0xFF, 0xFF, 0x0C, 0, 0, 0};  // pixel 0 index 0, pixel 1 index 3
  d3.insert(d3.end(), b3.begin(), b3.end());
  EXPECT_EQ(decode(d3).px, (std::vector<u32>{0xFFFFFFFF, 0x00000000}));
  // DXT3 alpha nibble times 17; DXT5 alpha in both interpolation modes.
  Bytes dx3 = dds_header(2, 1, "DXT3");
  Bytes b = {0x5A, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
  dx3.insert(dx3.end(), b.begin(), b.end());
  EXPECT_EQ(decode(dx3).px, (std::vector<u32>{0xAAFFFFFF, 0x55FFFFFF}));
  for (auto [a0, a1, idx, expect] :
       {std::tuple{200, 100, 2, 185}, std::tuple{100, 200, 2, 120}, std::tuple{100, 200, 6, 0},
        std::tuple{100, 200, 7, 255}, std::tuple{100, 200, 1, 200}}) {
    Bytes dx5 = dds_header(1, 1, "DXT5");
    Bytes b5 = {u8(a0), u8(a1), u8(idx), 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    dx5.insert(dx5.end(), b5.begin(), b5.end());
    EXPECT_EQ(decode(dx5).px, (std::vector<u32>{u32(expect) << 24 | 0xFFFFFF})) << a0 << " " << a1 << " " << idx;
  }
  // Uncompressed 32-bit BGRA and 24-bit with a 5-bit mask and no alpha mask.
  Bytes u = dds_header(1, 1, nullptr, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
  u.insert(u.end(), {0x33, 0x22, 0x11, 0x44});
  EXPECT_EQ(decode(u).px, (std::vector<u32>{0x44332211}));
  Bytes u24 = dds_header(1, 1, nullptr, 24, 0x1F, 0x3E0, 0, 0);
  u24.insert(u24.end(), {0x10, 0x02, 0x00});
  EXPECT_EQ(decode(u24).px, (std::vector<u32>{0xFFFF8383}));  // 16 of 5 bits -> 131 in red and green
}

TEST(Dds, RefusedFiles) {
  Bytes dx10 = dds_header(4, 4, "DX10");
  dx10.resize(148);
  dx10[128] = 98;  // BC7
  dx10.resize(148 + 16);
  Bytes dxt2 = dds_header(4, 4, "DXT2");
  dxt2.resize(128 + 16);
  Bytes rgb16 = dds_header(1, 1, nullptr, 16, 0xF800, 0x7E0, 0x1F);
  rgb16.resize(130);
  Bytes short_blocks = dds_header(8, 8, "DXT5");
  short_blocks.resize(128 + 4 * 16 - 1);
  Bytes huge = dds_header(40000, 1, "DXT1");
  Bytes bad_size = dds_header(4, 4, "DXT1");
  bad_size[4] = 100;
  for (const Bytes& f : {dx10, dxt2, rgb16, short_blocks, huge, bad_size, Bytes(127, 0)})
    EXPECT_TRUE(decode(f).px.empty());
  // DX10 with a BC3 format decodes.
  Bytes bc3 = dds_header(4, 4, "DX10");
  bc3.resize(148 + 16);
  bc3[128] = 77;
  EXPECT_EQ(decode(bc3).w, 4);
}

// ImageMagick's own DDS writer makes the files; its decoder's pixels are the reference,
// within the rounding the two decoders may differ by (endpoint expansion, interpolation).
TEST(Dds, AgreesWithImageMagick) {
  if (std::system("/usr/bin/convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  TempDir dir;
  std::string src = dir / "src.png";
  ASSERT_EQ(
      std::system(("/usr/bin/convert -size 37x21 gradient:red-blue -alpha set -channel A -evaluate set 60% +channel " +
                   src + " 2>/dev/null")
                      .c_str()),
      0);
  for (const char* comp : {"dxt1", "dxt5", "none"}) {
    std::string dds = dir / (std::string(comp) + ".dds");
    std::string rgba = dir / (std::string(comp) + ".rgba");
    ASSERT_EQ(std::system(("/usr/bin/convert " + src + " -define dds:compression=" + comp + " -define dds:mipmaps=0 " +
                           dds + " && /usr/bin/convert " + dds + " -depth 8 rgba:" + rgba + " 2>/dev/null")
                              .c_str()),
              0);
    Image ours = decode(read_file(dds));
    Bytes ref = read_file(rgba);
    ASSERT_EQ(ours.w, 37) << comp;
    ASSERT_EQ(ref.size(), ours.px.size() * 4) << comp;
    int worst = 0;
    for (size_t i = 0; i < ours.px.size(); ++i)
      for (int c = 0; c < 4; ++c) {
        if (std::string(comp) == "dxt1" && c == 3) continue;  // DXT1 alpha is all or nothing
        worst = std::max(worst, std::abs(int((ours.px[i] >> (8 * c)) & 0xFF) - int(ref[i * 4 + c])));
      }
    EXPECT_LE(worst, 3) << comp;
  }
}

}  // namespace
