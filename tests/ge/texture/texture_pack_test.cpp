#include <unistd.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/texture/image_codec.h"
#include "runtime/ge/texture/texture_replace.h"
#include "runtime/host/gfx_settings.h"
#include "tests/ge/texture/ktx2_writer.h"
#include "tests/support/test_machine.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh temporary folder, as the program runs beside its textures folder.
// The replacement and dump switches are put back afterwards: left on, every later test that
// draws a texture would dump it into whatever folder the test program runs in.
class Pack : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_replace_ = g_gfx.tex_replace;
    saved_dump_ = g_gfx.tex_dump;
    old_ = fs::current_path();
    fs::current_path(dir_.path());
    unsetenv("KESTRIN_TEXTURES");
    unsetenv("KESTRIN_TEXTURES_ID");
    set_switches(1, 0);
  }
  void TearDown() override {
    texrep_shutdown();
    g_gfx.tex_replace = saved_replace_;
    g_gfx.tex_dump = saved_dump_;
    gfx_settings_touch();
    fs::current_path(old_);
  }
  static void set_switches(int replace, int dump) {
    g_gfx.tex_replace = replace;
    g_gfx.tex_dump = dump;
    gfx_settings_touch();
  }
  static void write(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static void write_png(const std::string& path, int w, int h, u32 color = 0xFF0000FF) {
    fs::create_directories(fs::path(path).parent_path());
    std::vector<u32> px(size_t(w) * h, color);
    ASSERT_EQ(img_write_png(path.c_str(), px.data(), w, h), 1);
  }
  static std::string status() {
    char buf[512];
    texrep_status(buf, sizeof buf);
    return buf;
  }
  static std::string init() {
    return capture_stdout([] { texrep_init(); });
  }

  TempDir dir_;
  fs::path old_;
  decltype(g_gfx.tex_replace) saved_replace_{};
  decltype(g_gfx.tex_dump) saved_dump_{};
};

const std::string kName = "09a0000000000808deadbeef";  // key 09A00000:00000808, hash DEADBEEF
constexpr u64 kKey = 0x09A0000000000808ull;
constexpr u32 kHash = 0xDEADBEEF;

TEST_F(Pack, DiscoveryOrder) {
  EXPECT_EQ(init(), "[tex] no replacement textures found in textures/QZTA58213\n");
  EXPECT_EQ(status(), "no pack in textures/QZTA58213");
  set_switches(0, 0);
  EXPECT_EQ(texrep_replace_on(), 0);
  EXPECT_EQ(status(), "off");

  // An index in the second folder wins over an empty first folder.
  set_switches(1, 0);
  fs::create_directories("textures/QZTA58213");
  write("textures/QZTB61937/textures.ini", "[options]\nhash = quick\n[hashes]\n" + kName + " = a.png\n");
  EXPECT_EQ(init(), "[tex] replacement pack: textures/QZTB61937 (1 entries)\n");
  EXPECT_EQ(status(), "textures/QZTB61937: 1 entries");
  // Without any index, the first existing folder is used.
  fs::remove_all("textures/QZTB61937");
  fs::create_directories("textures/QZTC73518");
  init();
  EXPECT_EQ(texpack_base_dir(), "textures/QZTA58213");
  // A pack in "textures" itself, and KESTRIN_TEXTURES above everything.
  write("textures/textures.ini", "[hashes]\n" + kName + " = b.png\n");
  init();
  EXPECT_EQ(texpack_base_dir(), "textures");
  EXPECT_EQ(status(), "textures: 1 entries -- no [options] hash, assuming quick");
  ScopedEnv env("KESTRIN_TEXTURES", "elsewhere");
  init();
  EXPECT_EQ(texpack_base_dir(), "elsewhere");
  EXPECT_EQ(texpack_dump_dir(), "elsewhere/new");
}

TEST_F(Pack, RootFilesAndIniEntries) {
  const std::string root = "textures/QZTA58213/";
  write(root + "09A0000000000808DEADBEEF.PNG", "");     // upper-case hex and extension
  write(root + "09a0000000000808deadbee.png", "");      // 23 digits
  write(root + ".09a0000000000808deadbeef.png", "");    // hidden
  write(root + "0000000000000808deadbeef_2.ktx2", "");  // level 2
  write(root + "0000000000000808deadbeef_x.png", "");   // bad level
  write(root + "textures.ini",
        "; comment\n[options]\nhash = XXH64\nignoreAddress = yes\nskipLastDXT1Blocks128x64 = 3junk\n"
        "[hashes]\n"
        "1111111111111111aaaaaaaa = ../../etc/passwd\n"
        "2222222222222222bbbbbbbb = sub\\dir\\t.png\n"
        "3333333333333333cccccccc =\n"
        "short = x.png\n"
        "[filtering]\n2222222222222222bbbbbbbb_3 = NEAREST\n"
        "[hashranges]\n09a00000,512,512 = 480,272\n0x08000000,0x100,0x100 = 0x200,0x10\n"
        "[reducehashranges]\n256,256 = 0.25\n128,128 = 0\n");
  init();
  ASSERT_NE(alias_get(kKey, kHash), nullptr);
  EXPECT_EQ(alias_get(kKey, kHash)->files[0], "09A0000000000808DEADBEEF.PNG");
  TexPackAlias* l2 = alias_get(0x0000000000000808ull, kHash);
  ASSERT_NE(l2, nullptr);
  EXPECT_EQ(l2->levels, 3);
  EXPECT_EQ(l2->files[2], "0000000000000808deadbeef_2.ktx2");
  EXPECT_EQ(alias_get(0x1111111111111111ull, 0xAAAAAAAA), nullptr);  // parent-folder path refused
  EXPECT_EQ(alias_get(0x2222222222222222ull, 0xBBBBBBBB)->files[0], "sub/dir/t.png");
  TexPackAlias* known = alias_get(0x3333333333333333ull, 0xCCCCCCCC);
  ASSERT_NE(known, nullptr);  // known, left as the game draws it
  EXPECT_EQ(known->levels, 1);
  EXPECT_TRUE(known->files[0].empty());
  EXPECT_EQ(texpack_alias_count(), 4);
  EXPECT_EQ(texpack_options().hash_kind, TEX_HASH_XXH64);
  EXPECT_TRUE(texpack_options().ignore_address);
  EXPECT_EQ(texpack_options().skip_dxt1_128x64, 3);
  EXPECT_EQ(filt_get(0x2222222222222222ull, 0xBBBBBBBB), 1);
  u32 w, h;
  ASSERT_TRUE(texpack_hash_range(0x09A00000, 512, 512, &w, &h));  // address read as hex without 0x
  EXPECT_EQ(w, 480u);
  EXPECT_EQ(h, 272u);
  EXPECT_FALSE(texpack_hash_range(0x08000000, 256, 256, &w, &h));  // larger than declared
  float f;
  EXPECT_TRUE(texpack_reduce_factor(256, 256, &f));
  EXPECT_EQ(f, 0.25f);
  EXPECT_FALSE(texpack_reduce_factor(128, 128, &f));
  EXPECT_EQ(status(), "textures/QZTA58213: 4 entries");
}

// A reduce factor scales the bytes hashed; one that is not a part of the texture (huge,
// infinite, negative, not a number) would overflow the byte count and is refused aloud.
TEST_F(Pack, ReduceFactorsOutsideZeroToOneAreRefused) {
  write("textures/QZTA58213/textures.ini",
        "[options]\nhash = xxh32\nreduceHash = true\n[hashes]\n" + kName +
            " = a.png\n[reducehashranges]\n8,8 = 1e30\n16,16 = inf\n32,32 = -0.5\n64,64 = nan\n128,128 = 1\n"
            "256,256 = 0.5\n");
  const std::string err = capture_stderr([] { init(); });
  for (const char* size : {"8,8", "16,16", "32,32", "64,64"})
    EXPECT_NE(err.find(std::string("[tex] textures.ini: reduce factor")), std::string::npos) << size;
  EXPECT_NE(err.find("'1e30' for 8,8 is outside 0..1; ignored"), std::string::npos) << err;
  float f;
  for (u32 side : {8u, 16u, 32u, 64u}) EXPECT_FALSE(texpack_reduce_factor(side, side, &f)) << side;
  ASSERT_TRUE(texpack_reduce_factor(128, 128, &f));
  EXPECT_EQ(f, 1.0f);
  ASSERT_TRUE(texpack_reduce_factor(256, 256, &f));
  EXPECT_EQ(f, 0.5f);
  // An 8x8 texture now hashes with the default half, in both hashing modes.
  guest_ram_init();
  EXPECT_EQ(texrep_compute_hash(0x09A00000, 8, 8, 8, 3),
            texrep_hash_bytes(0x09A00000, g_ram + 0x09A00000, 8 * 8 * 4 / 2));
  EXPECT_EQ(texrep_compute_hash(0x09A00000, 16, 8, 8, 3), [] {
    u32 h = 0;
    for (u32 y = 0; y < 8; ++y) h = (h * 11) ^ texrep_hash_bytes(0x09A00000 + y * 64, g_ram + 0x09A00000 + y * 64, 16);
    return h;
  }());
}

// A link inside a folder pack is not followed out of the pack; one inside it is.
TEST_F(Pack, LinksLeavingAFolderPackAreNotFollowed) {
  std::ofstream("secret.txt") << "not for the pack";
  write("textures/QZTA58213/textures.ini", "[options]\nhash = quick\n[hashes]\n" + kName + " = out.png\n");
  write("textures/QZTA58213/real.png", "inside");
  fs::create_symlink(fs::absolute("secret.txt"), "textures/QZTA58213/out.png");
  fs::create_symlink("../secret.txt", "textures/QZTA58213/rel.png");
  fs::create_directory_symlink(fs::current_path(), "textures/QZTA58213/up");
  fs::create_symlink("real.png", "textures/QZTA58213/alias.png");
  init();
  size_t n = 0;
  for (const char* name : {"out.png", "rel.png", "up/secret.txt"}) EXPECT_EQ(vfs_read(name, &n), nullptr) << name;
  u8* data = vfs_read("alias.png", &n);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), n), "inside");
  std::free(data);
}

TEST_F(Pack, HashOptionsAndOverrideIni) {
  const std::string root = "textures/QZTA58213/";
  write(root + "textures.ini", "[options]\nhash = md5\nignoreAddress = true\n[games]\nQZTA58213 = more.ini\n");
  std::string err = capture_stderr([&] { init(); });
  EXPECT_EQ(err, "[tex] textures.ini: unsupported hash type 'md5'\n");
  EXPECT_EQ(texpack_options().hash_kind, TEX_HASH_QUICK);
  EXPECT_FALSE(texpack_options().ignore_address);  // meaningless with the quick hash
  EXPECT_EQ(status(), "no pack in textures/QZTA58213");

  write(root + "more.ini", "[options]\nhash = xxh32\n[hashes]\n" + kName + " = x.png\n");
  init();
  EXPECT_EQ(texpack_options().hash_kind, TEX_HASH_XXH32);
  EXPECT_NE(alias_get(kKey, kHash), nullptr);
  // Another disc identifier picks no override.
  ScopedEnv id("KESTRIN_TEXTURES_ID", "QZTB61937");
  init();
  EXPECT_EQ(alias_get(kKey, kHash), nullptr);
  fs::remove(root + "more.ini");
  unsetenv("KESTRIN_TEXTURES_ID");
  init();
  EXPECT_EQ(status(), "no pack in textures/QZTA58213");

  // Turning replacement off and on re-reads an edited index.
  write(root + "textures.ini", "[options]\nhash = quick\n[hashes]\n" + kName + " = x.png\n");
  set_switches(0, 0);
  EXPECT_EQ(texrep_replace_on(), 0);
  set_switches(1, 0);
  std::string out = capture_stdout([] { EXPECT_EQ(texrep_replace_on(), 1); });
  EXPECT_EQ(out, "[tex] replacement pack: textures/QZTA58213 (1 entries)\n");
}

TEST_F(Pack, ZipArchives) {
  if (std::system("command -v zip >/dev/null") != 0) GTEST_SKIP() << "zip is not installed";
  const std::string root = "textures/QZTA58213";
  write("src/textures.ini", "[options]\nhash = quick\n[hashes]\n" + kName + " = sub/Img.png\n");
  write_png("src/sub/img.png", 4, 2);
  write_png("src/" + kName.substr(0, 16) + "00000001.png", 2, 2);
  write("src/stored.txt", std::string(3000, 'z'));
  write("src/empty.txt", "");
  fs::create_directories(root);
  ASSERT_EQ(std::system(("cd src && zip -q -r ../" + root + "/textures.zip textures.ini sub " + kName.substr(0, 16) +
                         "00000001.png && zip -q -0 ../" + root + "/textures.zip stored.txt empty.txt")
                            .c_str()),
            0);
  EXPECT_EQ(init(), "[tex] replacement pack: textures/QZTA58213/textures.zip (2 entries)\n");
  size_t n = 0;
  u8* png = vfs_read("SUB/IMG.PNG", &n);  // names match ignoring case
  ASSERT_NE(png, nullptr);
  int w, h;
  u32* px = img_decode(png, n, &w, &h);
  EXPECT_EQ(w, 4);
  std::free(px);
  std::free(png);
  u8* stored = vfs_read("stored.txt", &n);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(n, 3000u);
  std::free(stored);
  u8* empty = vfs_read("empty.txt", &n);  // stored and empty: a buffer holding the closing zero
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(empty[0], 0);
  std::free(empty);
  EXPECT_EQ(vfs_read("missing.png", &n), nullptr);

  // Damage the archive's directory: method 12, then an uncompressed size one byte too large.
  std::string zip_path = root + "/textures.zip";
  std::string bytes;
  {
    std::ifstream f(zip_path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(f), {});
  }
  size_t cd = bytes.find(std::string("PK\1\2"));
  while (cd != std::string::npos && bytes.compare(cd + 46, 10, "stored.txt") != 0) cd = bytes.find("PK\1\2", cd + 4);
  ASSERT_NE(cd, std::string::npos);
  std::string m12 = bytes;
  m12[cd + 10] = 12;
  write(zip_path, m12);
  init();
  EXPECT_EQ(vfs_read("stored.txt", &n), nullptr);
  size_t cd_img = bytes.find("PK\1\2");
  while (cd_img != std::string::npos && bytes.compare(cd_img + 46, 11, "sub/img.png") != 0)
    cd_img = bytes.find("PK\1\2", cd_img + 4);
  ASSERT_NE(cd_img, std::string::npos);
  std::string longer = bytes;
  longer[cd_img + 24] = static_cast<char>(static_cast<u8>(longer[cd_img + 24]) + 1);
  write(zip_path, longer);
  init();
  EXPECT_EQ(vfs_read("sub/img.png", &n), nullptr);
  // A damaged archive falls back to the folder.
  write(zip_path, "PK\5\6 not really an archive at all");
  write(root + "textures.ini", "");
  init();
  EXPECT_EQ(status(), "no pack in textures/QZTA58213");
}

// ---- identification, look-up, dumping -----------------------------------------------------

class Replace : public Pack {
 protected:
  void SetUp() override {
    Pack::SetUp();
    guest_ram_init();
    guest_ram_clear();
  }
  static TexGuestState tex(u32 addr, u32 bufw, u32 format, s32 w, s32 h) {
    TexGuestState s;
    s.address = addr;
    s.buffer_width = bufw;
    s.format = format;
    s.width = w;
    s.height = h;
    return s;
  }
  static std::string name_of(const TexId& id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%016llx%08x", static_cast<unsigned long long>(id.key), id.hash);
    return buf;
  }
};

TEST_F(Replace, KeysStridesAndQuickHash) {
  init();
  TexId id;
  ASSERT_EQ(texrep_identify_state(tex(0x49A00000, 256, 3, 256, 256), &id), 1);
  EXPECT_EQ(id.key, 0x09A0000000000808ull);
  // One span of 256 x 256 x 4 bytes, hashed by the lane algorithm over zeros.
  EXPECT_EQ(id.hash, texrep_hash_bytes(0x09A00000, g_ram + 0x09A00000, 262144));
  g_ram[0x09A00000 + 262143] = 1;  // the last byte of the span matters
  ASSERT_EQ(texrep_identify_state(tex(0x09A00000, 256, 3, 256, 256), &id), 1);
  EXPECT_NE(id.hash, texrep_hash_bytes(0x09A00000, g_ram + 0x09A00000, 262144 - 64));

  EXPECT_EQ(texrep_identify_state(tex(0x04000000, 0, 3, 16, 16), &id), 0);  // video memory needs a width
  EXPECT_EQ(texrep_identify_state(tex(0x09A00000, 0, 3, 0, 16), &id), 0);
  // Stride 128 / 32 = 4 texels: span mode over (16 + 4 x 15) x 4 bytes.
  ASSERT_EQ(texrep_identify_state(tex(0x09A00000, 0, 3, 16, 16), &id), 1);
  EXPECT_EQ(id.hash, texrep_hash_bytes(0x09A00000, g_ram + 0x09A00000, (16 + 4 * 15) * 4));

  // The quick hash: lanes over aligned multiples of 64, pairs otherwise.
  u8 zeros[64] = {};
  EXPECT_EQ(texrep_hash_bytes(0, zeros, 0), 0x9535599Cu);
  EXPECT_EQ(texrep_hash_bytes(0, zeros, 64), 0x9BD9C00Bu + 0x24552455u + 0xB6514B73u + 0x24552455u + 0x43094D9Bu +
                                                 0x24552455u + 0x00010083u + 0x24552455u);
  u8 words[60];
  for (int i = 0; i < 60; ++i) words[i] = static_cast<u8>(i * 7 + 1);
  u32 expect = 0;
  for (int p = 0; p < 7; ++p) {
    u32 w0, w1;
    std::memcpy(&w0, words + 8 * p, 4);
    std::memcpy(&w1, words + 8 * p + 4, 4);
    expect = (expect + w0) ^ w1;
  }
  EXPECT_EQ(texrep_hash_bytes(16, words, 60), expect);
  EXPECT_EQ(texrep_hash_bytes(16, words, 7), 0u);
  EXPECT_EQ(texrep_hash_bytes(4, zeros, 64), 0u);  // misaligned: pairs of zero words

  // A span that would leave its region hashes as 0.
  EXPECT_EQ(texrep_compute_hash(0x0FFFFFF0, 512, 512, 512, 3), 0u);
  // Palette formats mix the palette hash into the key.
  u8 clut[2048] = {1, 2, 3};
  TexGuestState c = tex(0x09A00000, 64, 5, 64, 64);
  c.clut = clut;
  c.clut_mode = 0x00000003;
  c.clut_last_bytes = 1024;
  c.clut_max_bytes = 1024;
  ASSERT_EQ(texrep_identify_state(c, &id), 1);
  EXPECT_NE(id.key & 0xFFFFFFFF, 0x0606u);
}

// Packs name their files by these hashes: the quick hash must keep giving the values it gave
// when the packs were made, including with lanes and multipliers near 0xFFFF.
TEST_F(Replace, QuickHashKeepsItsValues) {
  const struct {
    int pattern;
    size_t length;
    u32 hash;
  } cases[] = {
      {0, 64, 0x2689EAE0u},  {1, 64, 0x28136BE3u},   {2, 64, 0xDB8BE980u},   {0, 128, 0xB7D17BCCu},
      {1, 128, 0xBFFAD383u}, {2, 4096, 0x54DA4D9Cu}, {1, 4096, 0x2C0EAD10u}, {3, 4096, 0xF39D121Cu},
  };
  for (const auto& c : cases) {
    std::vector<u8> data(c.length);
    for (size_t i = 0; i < c.length; ++i) {
      switch (c.pattern) {
        case 0: data[i] = 0xFF; break;
        case 1: data[i] = u8((i * 2654435761u) >> 11); break;
        case 2: data[i] = u8(i); break;
        default: data[i] = u8(0xFF - (i & 1) * 0x30); break;
      }
    }
    EXPECT_EQ(texrep_hash_bytes(0x09A00000, data.data(), data.size()), c.hash)
        << "pattern " << c.pattern << ", " << c.length << " bytes";
  }
}

TEST_F(Replace, IdentifiesTheGeTexture) {
  init();
  g_ge.tex_addr = 0x09A00000;
  g_ge.tex_bufw = 256;
  g_ge.tex_format = 3;
  g_ge.tex_width = 256;
  g_ge.tex_height = 256;
  TexId from_ge, from_state;
  ASSERT_EQ(texrep_identify(&from_ge), 1);
  ASSERT_EQ(texrep_identify_state(tex(0x09A00000, 256, 3, 256, 256), &from_state), 1);
  EXPECT_EQ(from_ge.key, from_state.key);
  EXPECT_EQ(from_ge.hash, from_state.hash);
}

TEST_F(Replace, WildcardsAlternateHashAndFiltering) {
  const std::string root = "textures/QZTA58213/";
  // 512x512 texture whose data lies in the first 272 rows.
  for (u32 i = 0; i < 512 * 272 * 4; i += 97) g_ram[0x09A00000 + i] = static_cast<u8>(i);
  TexId id;
  texrep_identify_state(tex(0x09A00000, 512, 3, 512, 512), &id);
  ASSERT_EQ(id.alt_differs, 1u);
  char alt[32];
  std::snprintf(alt, sizeof alt, "%016llx%08x", static_cast<unsigned long long>(id.key), id.alt_hash);
  write_png(root + "alt.png", 512, 512);
  write(root + "textures.ini", std::string("[options]\nhash = quick\n[hashes]\n") + alt +
                                   " = alt.png\n"
                                   "0000000000000404"
                                   "00000000 = any.png\n"
                                   "[filtering]\n0000000000000404"
                                   "00000000 = linear\n");
  write_png(root + "any.png", 16, 16);
  init();
  TexReplacement r;
  ASSERT_EQ(texrep_find(&id, &r), 1);
  EXPECT_EQ(id.hash, id.alt_hash);
  EXPECT_EQ(r.level_count, 1);
  EXPECT_EQ(r.width[0], 512);
  texrep_release(&r);
  EXPECT_EQ(r.levels[0], nullptr);

  // An entry with address 0 and hash 0 matches a 16x16 texture anywhere, with its filter.
  TexId any;
  texrep_identify_state(tex(0x09B00000, 16, 3, 16, 16), &any);
  ASSERT_EQ(texrep_find(&any, &r), 1);
  EXPECT_EQ(r.filter, 2);
  texrep_release(&r);
  TexId other;
  texrep_identify_state(tex(0x09B00000, 32, 3, 32, 32), &other);
  EXPECT_EQ(texrep_find(&other, &r), 0);
}

TEST_F(Replace, LevelsSizesAndHashRanges) {
  const std::string root = "textures/QZTA58213/";
  TexId id;
  texrep_identify_state(tex(0x09A00000, 64, 3, 64, 64), &id);
  const std::string n = name_of(id);
  write_png(root + "big.png", 9000, 1);
  write_png(root + "l0.png", 64, 64);
  write_png(root + "l1_wrong.png", 31, 32);
  write(root + "textures.ini", "[options]\nhash = quick\n[hashes]\n" + n + " = big.png\n");
  init();
  TexReplacement r;
  std::string err = capture_stderr([&] { EXPECT_EQ(texrep_find(&id, &r), 0); });
  EXPECT_EQ(err, "[tex] big.png is 9000x1, too large to use\n");
  err = capture_stderr([&] { EXPECT_EQ(texrep_find(&id, &r), 0); });
  EXPECT_EQ(err, "");  // not read again

  write(root + "textures.ini", "[options]\nhash = quick\n[hashes]\n" + n + " = l0.png\n" + n + "_1 = l1_wrong.png\n");
  init();
  err = capture_stderr([&] { ASSERT_EQ(texrep_find(&id, &r), 1); });
  EXPECT_EQ(err, "[tex] mip 1 of l1_wrong.png is 31x32, expected 32x32\n");
  EXPECT_EQ(r.level_count, 1);
  texrep_release(&r);

  // A 480x272 hash range on a 512x512 texture with a 960x544 replacement pads to 1024x1024.
  TexId screen;
  write(root + "textures.ini", "[options]\nhash = quick\n[hashranges]\n0x09C00000,512,512 = 480,272\n");
  init();
  texrep_identify_state(tex(0x09C00000, 512, 3, 512, 512), &screen);
  EXPECT_EQ(screen.hash, texrep_compute_hash(0x09C00000, 512, 480, 272, 3));
  write_png(root + "screen.png", 960, 544, 0xFF00FF00);
  write(root + "textures.ini", "[options]\nhash = quick\n[hashranges]\n0x09C00000,512,512 = 480,272\n[hashes]\n" +
                                   name_of(screen) + " = screen.png\n");
  init();
  ASSERT_EQ(texrep_find(&screen, &r), 1);
  EXPECT_EQ(r.width[0], 1024);
  EXPECT_EQ(r.height[0], 1024);
  EXPECT_EQ(r.levels[0][0], 0xFF00FF00u);
  EXPECT_EQ(r.levels[0][959], 0xFF00FF00u);
  EXPECT_EQ(r.levels[0][960], 0u);
  EXPECT_EQ(r.levels[0][size_t(544) * 1024], 0u);
  texrep_release(&r);
}

// Growth of the process's peak memory while fn runs, in bytes; -1 when the peak cannot be
// reset here.
long long peak_growth(const std::function<void()>& fn) {
  const auto status = [](const char* key) {
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);) {
      if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::strlen(key))) * 1024;
    }
    return -1ll;
  };
  if (!(std::ofstream("/proc/self/clear_refs") << "5")) return -1;
  const long long before = status("VmRSS:");
  fn();
  const long long peak = status("VmHWM:");
  return before < 0 || peak < 0 ? -1 : peak - before;
}

// A zip of one stored region of `data` that every entry's record points to, each record with
// its own name, method and claimed sizes.
struct ZipRecord {
  std::string name;
  u16 method;
  u32 uncompressed;
};
std::string zip_with(const std::string& data, const std::vector<ZipRecord>& records) {
  const auto le = [](std::string& out, u32 v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
  };
  std::string zip = "PK\3\4";
  le(zip, 20, 2), le(zip, 0, 2), le(zip, 8, 2), le(zip, 0, 4), le(zip, 0, 4);
  le(zip, static_cast<u32>(data.size()), 4), le(zip, 0, 4), le(zip, 1, 2), le(zip, 0, 2);
  zip += "x" + data;
  const u32 dir_at = static_cast<u32>(zip.size());
  for (const ZipRecord& r : records) {
    zip += "PK\1\2";
    le(zip, 20, 2), le(zip, 20, 2), le(zip, 0, 2), le(zip, r.method, 2), le(zip, 0, 4), le(zip, 0, 4);
    le(zip, static_cast<u32>(data.size()), 4), le(zip, r.uncompressed, 4);
    le(zip, static_cast<u32>(r.name.size()), 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 2), le(zip, 0, 2);
    le(zip, 0, 4), le(zip, 0, 4);
    zip += r.name;
  }
  const u32 dir_size = static_cast<u32>(zip.size()) - dir_at;
  zip += "PK\5\6";
  le(zip, 0, 4), le(zip, static_cast<u32>(records.size()), 2), le(zip, static_cast<u32>(records.size()), 2);
  le(zip, dir_size, 4), le(zip, dir_at, 4), le(zip, 0, 2);
  return zip;
}

// A pack whose entries claim far more than they can hold: a textures.ini and an image that
// inflate to 4 GB, and an image whose header claims 12288 x 12288 texels (600 MB decoded),
// are each refused with one line, before their size is allocated.
TEST_F(Replace, APackThatClaimsGigabytesIsRefusedUnread) {
  const std::string root = "textures/QZTA58213/";
  TexId id;
  texrep_identify_state(tex(0x09A00000, 64, 3, 64, 64), &id);
  const std::string n = name_of(id);
  // 3.9 MB may inflate to 4 GB as far as deflate's ratio goes.
  write(root + "textures.zip",
        zip_with(std::string(3'900'000, '\0'), {{"textures.ini", 8, 4'000'000'000u}, {n + ".png", 8, 4'000'000'000u}}));
  std::string err;
  const long long zipped = peak_growth([&] {
    err = capture_stderr([&] { init(); });
    TexReplacement r;
    err += capture_stderr([&] { EXPECT_EQ(texrep_find(&id, &r), 0); });
  });
  EXPECT_EQ(err,
            "[tex] textures.ini: 4000000000 bytes unpacked, more than a textures.ini may hold (4194304); not read\n"
            "[tex] " +
                n + ".png: 4000000000 bytes unpacked, more than a PNG image may hold (562045056); not read\n");
  if (zipped >= 0) { EXPECT_LT(zipped, 300ll << 20); }

  // A PNG of all-zero rows, 151 MB of them (604 MB decoded), in 150 KB.
  const u32 side = 12288;
  std::string idat(1 << 20, '\0');
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE), Z_OK);  // runs of zeros, quickly
  const std::string row(side + 1, '\0');
  size_t got = 0;
  for (u32 y = 0; y < side; ++y) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    z.avail_in = static_cast<uInt>(row.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(&idat[got]);
      z.avail_out = static_cast<uInt>(idat.size() - got);
      ASSERT_NE(deflate(&z, y + 1 == side ? Z_FINISH : Z_NO_FLUSH), Z_STREAM_ERROR);
      got = idat.size() - z.avail_out;
    } while (z.avail_in > 0 || (y + 1 == side && z.avail_out == 0));
  }
  deflateEnd(&z);
  idat.resize(got);
  const auto chunk = [](const std::string& type, const std::string& body) {
    std::string out;
    for (int i = 3; i >= 0; --i) out += static_cast<char>(body.size() >> (8 * i));
    const std::string tb = type + body;
    const u32 crc = static_cast<u32>(crc32(0, reinterpret_cast<const Bytef*>(tb.data()), static_cast<uInt>(tb.size())));
    out += tb;
    for (int i = 3; i >= 0; --i) out += static_cast<char>(crc >> (8 * i));
    return out;
  };
  std::string ihdr;
  for (const u32 v : {side, side})
    for (int i = 3; i >= 0; --i) ihdr += static_cast<char>(v >> (8 * i));
  ihdr += std::string("\x08\x00\x00\x00\x00", 5);
  fs::remove(root + "textures.zip");
  write(root + "huge.png", "\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", ""));
  write(root + "textures.ini", "[options]\nhash = quick\n[hashes]\n" + n + " = huge.png\n");
  const long long decoded = peak_growth([&] {
    init();
    TexReplacement r;
    err = capture_stderr([&] { EXPECT_EQ(texrep_find(&id, &r), 0); });
  });
  EXPECT_EQ(err, "[tex] huge.png is 12288x12288, too large to use\n");
  if (decoded >= 0) { EXPECT_LT(decoded, 300ll << 20); }
}

TEST_F(Replace, AKtx2ReplacementReachesTheCacheWithItsLevels) {
  const std::string root = "textures/QZTA58213/";
  TexId id;
  texrep_identify_state(tex(0x09A00000, 16, 3, 16, 16), &id);
  write(root + "rose.ktx2", ktx2_writer::file(ktx2_writer::uastc(16, 16, 3, true)));
  write(root + "textures.ini", "[options]\nhash = quick\n[hashes]\n" + name_of(id) + " = rose.ktx2\n");
  init();
  TexReplacement r;
  ASSERT_EQ(texrep_find(&id, &r), 1);
  ASSERT_EQ(r.level_count, 3);
  EXPECT_EQ(r.width[2], 4);
  EXPECT_EQ(r.height[2], 4);
  EXPECT_EQ(r.levels[0][0], 0xFF00C800u);  // level 0's first solid block
  EXPECT_EQ(r.levels[2][0], 0xFF00C814u);
  texrep_release(&r);
}

TEST_F(Replace, DumpsOncePerTextureAndNeverOverwrites) {
  set_switches(1, 1);
  init();
  std::vector<u32> px(8 * 4, 0xFF336699);
  TexId a{0x09A0000000000302ull, 0x11111111, 0, 0, 8, 4};
  texrep_dump(&a, px.data(), 8, 4);
  const std::string path = "textures/QZTA58213/new/" + name_of(a) + ".png";
  ASSERT_TRUE(fs::exists(path));
  fs::remove(path);
  texrep_dump(&a, px.data(), 8, 4);  // considered once per run
  EXPECT_FALSE(fs::exists(path));
  // Already in the pack folder: not dumped.
  TexId b{0x09A0000000000302ull, 0x22222222, 0, 0, 8, 4};
  write_png("textures/QZTA58213/" + name_of(b) + ".png", 8, 4);
  texrep_dump(&b, px.data(), 8, 4);
  EXPECT_FALSE(fs::exists("textures/QZTA58213/new/" + name_of(b) + ".png"));
  // The dump is a PNG ImageMagick reads.
  TexId c{0x09A0000000000302ull, 0x33333333, 0, 0, 8, 4};
  texrep_dump(&c, px.data(), 8, 4);
  std::string dumped = "textures/QZTA58213/new/" + name_of(c) + ".png";
  ASSERT_TRUE(fs::exists(dumped));
  if (std::system("/usr/bin/identify -version >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("/usr/bin/identify " + dumped + " >/dev/null 2>&1").c_str()), 0);
  }
  // The file moved into the pack folder registers at the next open.
  fs::rename(dumped, "textures/QZTA58213/" + name_of(c) + ".png");
  init();
  EXPECT_NE(alias_get(c.key, c.hash), nullptr);
}

// A link planted at the dump's temporary path (a shared or downloaded pack folder) is
// replaced, not written through.
TEST_F(Replace, ADumpNeverWritesThroughALinkAtItsTemporary) {
  set_switches(1, 1);
  init();
  std::ofstream("victim.txt") << "keep me";
  TexId a{0x09A0000000000302ull, 0x44444444, 0, 0, 8, 4};
  const std::string path = "textures/QZTA58213/new/" + name_of(a) + ".png";
  fs::create_directories("textures/QZTA58213/new");
  fs::create_symlink(fs::absolute("victim.txt"), path + ".tmp");
  std::vector<u32> px(8 * 4, 0xFF336699);
  texrep_dump(&a, px.data(), 8, 4);
  std::ifstream in("victim.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".tmp")));
}

// With the pack elsewhere, dumping creates its folders there and no "textures" here.
TEST_F(Replace, TheDumpFolderFollowsThePackFolder) {
  ScopedEnv env("KESTRIN_TEXTURES", "packs/mine");
  set_switches(1, 1);
  init();
  std::vector<u32> px(4 * 4, 0xFF000000);
  TexId a{0x09A0000000000202ull, 0x55555555, 0, 0, 4, 4};
  texrep_dump(&a, px.data(), 4, 4);
  EXPECT_TRUE(fs::exists("packs/mine/new/" + name_of(a) + ".png"));
  EXPECT_FALSE(fs::exists("textures"));
}

TEST_F(Pack, CaseInsensitiveFolderLookup) {
  write_png("textures/QZTA58213/Sub/Img.PNG", 2, 2);
  write("textures/QZTA58213/textures.ini", "[options]\nhash = quick\n[hashes]\n" + kName + " = sub/img.png\n");
  init();
  size_t n;
  u8* data = vfs_read("sub/img.png", &n);
  ASSERT_NE(data, nullptr);
  std::free(data);
}

}  // namespace
