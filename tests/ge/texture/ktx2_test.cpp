// KTX2 replacement textures: the reference samples decode to the reference transcoder's pixels
// bit for bit, the refused kinds give their messages, and damaged files fail cleanly or decode
// to some pixels without reading or writing outside their buffers.
#include "runtime/ge/texture/ktx2.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/ge/texture/image_codec.h"
#include "tests/ge/texture/ktx2_writer.h"
#include "tests/support/test_machine.h"

namespace {

struct Decoded {
  int count = 0;
  const char* message = nullptr;
  std::vector<std::vector<u32>> levels;
  std::vector<std::pair<s32, s32>> sizes;
};

Decoded decode(const std::string& bytes, int max_levels = 8) {
  Decoded d;
  u32* levels[8] = {};
  s32 w[8] = {}, h[8] = {};
  d.count =
      ktx2_decode_levels(reinterpret_cast<const u8*>(bytes.data()), bytes.size(), max_levels, levels, w, h, &d.message);
  for (int i = 0; i < d.count; ++i) {
    d.levels.emplace_back(levels[i], levels[i] + size_t(w[i]) * h[i]);
    d.sizes.emplace_back(w[i], h[i]);
    std::free(levels[i]);
  }
  return d;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Ktx2Samples : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = shared_data_dir();
    if (dir_.empty()) GTEST_SKIP() << "shared/data is absent: the KTX2 samples cannot be read";
    dir_ += "/ktx2/";
    if (slurp(dir_ + "expect.tsv").empty()) GTEST_SKIP() << "shared/data has no ktx2/expect.tsv";
  }
  // The reference decode of a level, or an empty vector when there is none.
  std::vector<u32> reference(const std::string& base, int level, s32 w, s32 h) const {
    const std::string png = slurp(dir_ + "reference/" + base + ".level" + std::to_string(level) + "." +
                                  std::to_string(w) + "x" + std::to_string(h) + ".png");
    if (png.empty()) return {};
    int rw = 0, rh = 0;
    u32* px = img_decode(reinterpret_cast<const u8*>(png.data()), png.size(), &rw, &rh);
    EXPECT_TRUE(px && rw == w && rh == h) << base << " level " << level;
    std::vector<u32> out;
    if (px) out.assign(px, px + size_t(rw) * rh);
    std::free(px);
    return out;
  }
  std::string dir_;
};

// Every line of expect.tsv: a level count and the sizes it starts and ends with, a quoted
// message, or one of the damaged or foreign files.
TEST_F(Ktx2Samples, EveryFileGivesWhatItsLineExpects) {
  std::istringstream lines(slurp(dir_ + "expect.tsv"));
  std::string line;
  std::getline(lines, line);  // the column names
  int files = 0;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    const std::string name = line.substr(0, line.find('\t'));
    const std::string expected = line.substr(name.size() + 1, line.find('\t', name.size() + 1) - name.size() - 1);
    const std::string base = name.substr(0, name.size() - 5);
    SCOPED_TRACE(name);
    ++files;
    const std::string bytes = slurp(dir_ + name);
    ASSERT_FALSE(bytes.empty());
    const Decoded d = decode(bytes);
    if (expected[0] == '"') {
      EXPECT_EQ(d.count, 0);
      EXPECT_STREQ(d.message, expected.substr(1, expected.find('"', 1) - 1).c_str());
    } else if (expected.find("level") != std::string::npos) {
      const int count = std::stoi(expected);
      ASSERT_EQ(d.count, count) << (d.message ? d.message : "");
      EXPECT_EQ(d.message, nullptr);
      s32 w = 0, h = 0;
      ASSERT_EQ(std::sscanf(expected.c_str() + expected.find(':') + 1, "%dx%d", &w, &h), 2);
      // The first size as given, each next one halved down to 1.
      for (int i = 0; i < count; ++i) {
        EXPECT_EQ(d.sizes[i], std::make_pair(std::max(w >> i, 1), std::max(h >> i, 1))) << "level " << i;
        // A file with its level count patched to 0 gives the pixels of the file it was made from.
        const std::string ref_base =
            expected.find("same pixels as uastc_rose") != std::string::npos ? "uastc_rose" : base;
        const std::vector<u32> want = reference(ref_base, i, d.sizes[i].first, d.sizes[i].second);
        if (!want.empty()) {
          EXPECT_TRUE(d.levels[i] == want) << "level " << i << " differs from its reference decode";
        }
      }
    } else if (expected.find("not recognised") != std::string::npos) {
      EXPECT_FALSE(ktx2_is_ktx2(reinterpret_cast<const u8*>(bytes.data()), bytes.size()));
      EXPECT_STREQ(d.message, "not a KTX2 file");
    } else if (expected.find("failure") != std::string::npos) {
      // The truncated file and the newer format: a failure with its message.
      EXPECT_EQ(d.count, 0);
      EXPECT_STREQ(d.message, "KTX2 header rejected");
    } else {
      // Flipped bytes: any result; the sanitizers watch the buffers.
      EXPECT_TRUE(d.count == 0 ? d.message != nullptr : d.message == nullptr);
    }
  }
  EXPECT_GE(files, 18);
}

TEST_F(Ktx2Samples, TheCallersCapOnLevelsIsHonoured) {
  const std::string bytes = slurp(dir_ + "etc1s_grad512_mips.ktx2");
  EXPECT_EQ(decode(bytes, 3).count, 3);
  EXPECT_EQ(decode(bytes, 1).sizes, (std::vector<std::pair<s32, s32>>{{512, 512}}));
  EXPECT_STREQ(decode(bytes, 0).message, "not a KTX2 file");
}

// Seeded damage to every sample: flipped bytes, stretches of noise and cut files. Each decode
// either fails with a message or gives whole levels; the sanitizers see any stray access.
TEST_F(Ktx2Samples, DamagedFilesFailCleanlyOrDecode) {
  const char* names[] = {"etc1s_rose.ktx2",
                         "etc1s_rose_mips.ktx2",
                         "etc1s_alpha_100x60.ktx2",
                         "etc1s_grid64_mips.ktx2",
                         "uastc_rose.ktx2",
                         "uastc_rose_zstd.ktx2",
                         "uastc_alpha_100x60_zstd.ktx2",
                         "uastc_grid64_mips.ktx2",
                         "uastc_grid64_mips_zstd.ktx2"};
  u32 seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string original = slurp(dir_ + name);
    ASSERT_FALSE(original.empty());
    for (int round = 0; round < 300; ++round) {
      std::string bytes = original;
      switch (round % 3) {
        case 0:  // a few flipped bytes anywhere
          for (int k = 0; k < 1 + round % 5; ++k) bytes[next() % bytes.size()] ^= static_cast<char>(1 + next() % 255);
          break;
        case 1: {  // a run of noise past the header
          const size_t at = 80 + next() % (bytes.size() - 80), n = std::min<size_t>(1 + next() % 16, bytes.size() - at);
          for (size_t k = 0; k < n; ++k) bytes[at + k] = static_cast<char>(next() >> 24);
          break;
        }
        default:  // cut short
          bytes.resize(next() % bytes.size());
          break;
      }
      const Decoded d = decode(bytes);
      if (d.count == 0) {
        EXPECT_NE(d.message, nullptr);
      } else {
        EXPECT_EQ(d.message, nullptr);
      }
    }
  }
}

using namespace ktx2_writer;

TEST(Ktx2, HandMadeHeaders) {
  // Solid blocks, plain and Zstandard: 10x6 crops the blocks of the last column and row.
  for (bool zstd : {false, true}) {
    const Decoded d = decode(file(uastc(10, 6, 3, zstd)));
    ASSERT_EQ(d.count, 3);
    EXPECT_EQ(d.sizes, (std::vector<std::pair<s32, s32>>{{10, 6}, {5, 3}, {2, 1}}));
    EXPECT_EQ(d.levels[0][9], 0xFF02C800u);  // block 2 of the top row: blue 2
    EXPECT_EQ(d.levels[0][5 * 10 + 9], 0xFF05C800u);
    EXPECT_EQ(d.levels[2][0], 0xFF00C814u);
  }
  // A level count of 0 stands for one level.
  Texture t = uastc(8, 8, 1, false);
  t.level_count = 0;
  EXPECT_EQ(decode(file(t)).count, 1);

  struct Case {
    const char* what;
    Texture t;
    const char* message;
  } refused[] = {
      {"zero width",
       [] {
         Texture x = uastc(8, 8, 1, false);
         x.width = 0;
         return x;
       }(),
       "KTX2 header rejected"},
      {"zero height",
       [] {
         Texture x = uastc(8, 8, 1, false);
         x.height = 0;
         return x;
       }(),
       "KTX2 header rejected"},
      {"a side past the replacement textures' cap",
       [] {
         Texture x = uastc(8, 8, 1, false);
         x.width = 8193;
         return x;
       }(),
       "KTX2 header rejected"},
      // Refused from its level index, before 256 MB of texels would be allocated for it.
      {"the largest side with the data of 8x8",
       [] {
         Texture x = uastc(8, 8, 1, false);
         x.width = x.height = 8192;
         return x;
       }(),
       "KTX2 transcode failed"},
      {"more levels than the size has",
       [] {
         Texture x = uastc(4, 4, 1, false);
         x.level_count = 4;
         return x;
       }(),
       "KTX2 header rejected"},
      {"ETC1S without BasisLZ",
       [] {
         Texture x = etc1s_grey();
         x.scheme = 2;
         return x;
       }(),
       "KTX2 header rejected"},
      {"UASTC with BasisLZ",
       [] {
         Texture x = uastc(8, 8, 1, false);
         x.scheme = 1;
         return x;
       }(),
       "KTX2 header rejected"},
      {"an unknown model",
       [] {
         Texture x = uastc(8, 8, 1, false);
         x.model = 169;
         return x;
       }(),
       "KTX2 header rejected"},
      {"the UASTC HDR model",
       [] {
         Texture x = uastc(8, 8, 1, false);
         x.model = 167;
         return x;
       }(),
       "HDR KTX2 is not supported"},
      {"six faces",
       [] {
         Texture x = uastc(8, 8, 1, false);
         x.faces = 6;
         return x;
       }(),
       "cubemaps and array textures are not supported"},
      {"damaged codebooks",
       [] {
         Texture x = etc1s_grey();
         x.global[0] = 0;
         return x;
       }(),
       "KTX2 supercompression could not be decoded"},
      {"a Zstandard level of the wrong size",
       [] {
         Texture x = uastc(8, 8, 1, true);
         x.uncompressed[0] = 48;
         return x;
       }(),
       "KTX2 transcode failed"},
  };
  for (const Case& c : refused) {
    const Decoded d = decode(file(c.t));
    EXPECT_EQ(d.count, 0) << c.what;
    EXPECT_STREQ(d.message, c.message) << c.what;
  }

  // A level whose range runs past the end of the file.
  std::string bytes = file(uastc(8, 8, 1, false));
  put64(bytes, 88, 1000);
  EXPECT_STREQ(decode(bytes).message, "KTX2 header rejected");
  // Three levels of which the third has too few bytes: two levels and no message.
  t = uastc(16, 16, 3, false);
  t.levels[2].resize(8);
  const Decoded d = decode(file(t));
  EXPECT_EQ(d.count, 2);
  EXPECT_EQ(d.message, nullptr);
}

TEST(Ktx2, EtcOneSBlocksFollowTheirPredictions) {
  const Decoded d = decode(file(etc1s_grey()));
  ASSERT_EQ(d.count, 1);
  // Grey 16 (132) with intensity table 0: the selectors 3 2 1 0 of every row add 8, 2, -2, -8.
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 8; ++x) {
      const u32 v = static_cast<u32>(132 + (const int[]){8, 2, -2, -8}[x % 4]);
      ASSERT_EQ(d.levels[0][y * 8 + x], 0xFF000000u | v << 16 | v << 8 | v) << x << "," << y;
    }
  // A prediction from a block that is not there (the left neighbour of the first) fails.
  const Decoded bad = decode(file(etc1s_grey(0)));
  EXPECT_EQ(bad.count, 0);
  EXPECT_STREQ(bad.message, "KTX2 transcode failed");
}

TEST(Ktx2, APngIsNoKtx2) {
  std::vector<u8> png;
  const u32 px[4] = {};
  ASSERT_TRUE(img_encode_png(px, 2, 2, png));
  EXPECT_FALSE(ktx2_is_ktx2(png.data(), png.size()));
  EXPECT_FALSE(ktx2_is_ktx2(nullptr, 100));
  const char* message = nullptr;
  u32* levels[1];
  s32 w, h;
  EXPECT_EQ(ktx2_decode_levels(png.data(), png.size(), 8, levels, &w, &h, &message), 0);
  EXPECT_STREQ(message, "not a KTX2 file");
}

}  // namespace
