#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/boot.h"
#include "runtime/core/iso.h"
#include "tests/support/test_machine.h"
#include "tools/fixtures/exe_writer.h"
#include "tools/fixtures/files.h"
#include "tools/fixtures/iso_writer.h"
#include "tools/fixtures/param_sfo.h"

namespace {

constexpr u32 kLoad = 0x08804000;

// MIPS instruction words with a zero immediate or target.
constexpr u32 kLui = 0x3C040000;    // lui a0, 0
constexpr u32 kAddiu = 0x24840000;  // addiu a0, a0, 0
constexpr u32 kJal = 0x0C000000;    // jal 0

// A small executable: code at 0, data at 0x1000, zero-filled space after the data.
FixtureExe small_exe() {
  FixtureExe e;
  e.segments.push_back({1, 0, 0x200, std::vector<u8>(0x100, 0)});
  e.segments.push_back({1, 0x1000, 0x2000, std::vector<u8>(0x40, 0)});
  return e;
}

void put(FixtureExe& e, int seg, u32 at, u32 word) { fixture_wr32(e.segments[seg].data.data() + at, word); }

struct Loaded {
  int ok;
  std::vector<u8> image;
  u32 word(u32 at) const { return fixture_rd32(image.data() + at); }
  // The address a lui/addiu pair at hi/lo computes.
  u32 pair(u32 hi, u32 lo) const { return (word(hi) << 16) + u32(s32(s16(word(lo) & 0xFFFF))); }
};

Loaded load_exe(const FixtureExe& e, u32 capacity = kBootImageSize) {
  const std::vector<u8> bin = fixture_build_exe(e);
  Loaded l{0, std::vector<u8>(capacity, 0xCD)};
  l.ok = relocate(bin.data(), l.image.data(), capacity);
  return l;
}

TEST(Relocate, LaysOutSegmentsAndAppliesEachType) {
  FixtureExe e = small_exe();
  put(e, 0, 0x00, 0x00000010);          // type 2: a pointer to data+0x10
  put(e, 0, 0x04, kJal | (0x80 >> 2));  // type 4: jal to code+0x80
  put(e, 0, 0x08, kLui);                // type 5/6: lui/addiu of data+0x20
  put(e, 0, 0x0C, kAddiu | 0x20);
  put(e, 1, 0x00, 0xDEADBEEF);  // data left alone
  e.reloc_sections = {{{0x00, 2, 0, 1}, {0x04, 4, 0, 0}, {0x08, 5, 0, 1}, {0x0C, 6, 0, 1}}};
  Loaded l = load_exe(e, kBootImageSize + 16);
  ASSERT_EQ(l.ok, 1);
  EXPECT_EQ(l.word(0x00), kLoad + 0x1000 + 0x10);
  EXPECT_EQ(l.word(0x04) & 0xFC000000, kJal);
  EXPECT_EQ(((l.word(0x04) & 0x03FFFFFF) << 2) | (kLoad & 0xF0000000), kLoad + 0x80);
  EXPECT_EQ(l.word(0x08) & 0xFFFF0000, kLui);
  EXPECT_EQ(l.word(0x0C) & 0xFFFF0000, kAddiu);
  EXPECT_EQ(l.pair(0x08, 0x0C), kLoad + 0x1000 + 0x20);
  EXPECT_EQ(l.word(0x1000), 0xDEADBEEFu);
  // Everything not copied from the file is zero: segment tails, gaps, the end of the image.
  EXPECT_EQ(l.word(0x100), 0u);
  EXPECT_EQ(l.word(0x1040), 0u);
  EXPECT_EQ(l.word(kBootImageSize - 4), 0u);
  EXPECT_EQ(l.image[kBootImageSize], 0xCD);  // nothing past the image
}

// Low halves count as signed, so a pair whose low half is negative needs the high half one
// larger; several high halves before one low half all get the same high value.
TEST(Relocate, HighHalvesFollowTheirLowHalf) {
  const struct {
    u16 low;   // the low half's immediate before relocation
    u16 high;  // the high value every lui must get
  } cases[] = {{0xFFFC, 0x0880}, {0x7FFC, 0x0881}, {0x0000, 0x0880}, {0xC000, 0x0880}, {0xBFFC, 0x0880}};
  for (const auto& c : cases) {
    FixtureExe e = small_exe();
    put(e, 0, 0x10, kLui);
    put(e, 0, 0x14, kLui | 0x0001);  // an addend of 0x10000 in the high half
    put(e, 0, 0x18, kLui);
    put(e, 0, 0x1C, kAddiu | c.low);
    e.reloc_sections = {{{0x10, 5, 0, 0}, {0x14, 5, 0, 0}, {0x18, 5, 0, 0}, {0x1C, 6, 0, 0}}};
    Loaded l = load_exe(e);
    ASSERT_EQ(l.ok, 1) << c.low;
    EXPECT_EQ(l.word(0x10) & 0xFFFF, c.high) << std::hex << c.low;
    EXPECT_EQ(l.word(0x18) & 0xFFFF, c.high) << std::hex << c.low;
    EXPECT_EQ(l.word(0x14) & 0xFFFF, c.high + 1u) << std::hex << c.low;
    EXPECT_EQ(l.pair(0x10, 0x1C), kLoad + u32(s32(s16(c.low)))) << std::hex << c.low;
    EXPECT_EQ(l.word(0x10) & 0xFFFF0000, kLui);
  }
}

// Damaged executables are refused; a capacity below the image is refused before anything
// is written.
TEST(Relocate, RefusesMalformedExecutables) {
  const std::vector<u8> good = fixture_build_exe(small_exe());
  FixtureExeLayout layout;
  FixtureExe relocs = small_exe();
  relocs.reloc_sections = {{{0x10, 2, 0, 1}}};
  const std::vector<u8> with_reloc = fixture_build_exe(relocs, &layout);
  const u32 ph1 = layout.phoff + 32, sh1 = layout.shoff + 40, r0 = layout.reloc_offsets[0];

  const struct {
    const char* what;
    const std::vector<u8>* base;
    u32 at;
    std::vector<u8> bytes;
  } cases[] = {
      {"magic", &good, 1, {'e'}},
      {"64-bit class", &good, 4, {2}},
      {"big-endian", &good, 5, {2}},
      {"ident version", &good, 6, {0}},
      {"machine", &good, 18, {3, 0}},
      {"entry", &good, 24, {0x2C, 1, 0, 0}},
      {"program header size", &good, 42, {56, 0}},
      {"section header size", &good, 46, {64, 0}},
      {"17 program headers", &good, 44, {17, 0}},
      {"program headers past the file", &good, 28, {0x90, 0x3F, 0x35, 0x00}},
      {"section headers past the file", &good, 32, {0x90, 0x3F, 0x35, 0x00}},
      {"memory size below file size", &good, ph1 + 20, {0x3F, 0, 0, 0}},
      {"segment past the image", &good, ph1 + 8, {0xB1, 0xC2, 0x39, 0x00}},
      {"segment data past the file", &good, ph1 + 4, {0x9F, 0x3F, 0x35, 0x00}},
      {"relocations past the file", &with_reloc, sh1 + 16, {0xA0, 0x3F, 0x35, 0x00}},
      {"relocation size not a multiple of 8", &with_reloc, sh1 + 20, {12, 0, 0, 0}},
      {"offset segment out of range", &with_reloc, r0 + 5, {2}},
      {"value segment out of range", &with_reloc, r0 + 6, {16}},
      {"target past the image", &with_reloc, r0, {0xAD, 0xC2, 0x39, 0x00}},
      {"target far past the image", &with_reloc, r0, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"type 0", &with_reloc, r0 + 4, {0}},
      {"type 3", &with_reloc, r0 + 4, {3}},
      {"type 7", &with_reloc, r0 + 4, {7}},
  };
  std::vector<u8> dest(kBootImageSize);
  for (const auto& c : cases) {
    std::vector<u8> bin = *c.base;
    std::copy(c.bytes.begin(), c.bytes.end(), bin.begin() + c.at);
    EXPECT_EQ(relocate(bin.data(), dest.data(), kBootImageSize), 0) << c.what;
  }
  EXPECT_EQ(relocate(good.data(), dest.data(), kBootImageSize), 1);
  EXPECT_EQ(relocate(with_reloc.data(), dest.data(), kBootImageSize), 1);

  // The last word of the image is a valid target; one byte further is not.
  FixtureExe edge = small_exe();
  edge.reloc_sections = {{{kBootImageSize - 4, 2, 0, 0}}};
  EXPECT_EQ(load_exe(edge).ok, 1);
  edge.reloc_sections = {{{kBootImageSize - 3, 2, 0, 0}}};
  EXPECT_EQ(load_exe(edge).ok, 0);
  // A segment may end exactly at the end of the image.
  edge = small_exe();
  edge.segments[1].mem_size = kBootImageSize - 0x1000;
  EXPECT_EQ(load_exe(edge).ok, 1);
  edge.segments[1].mem_size += 1;
  EXPECT_EQ(load_exe(edge).ok, 0);

  // A high half with no low half after it in its section.
  FixtureExe dangling = small_exe();
  dangling.reloc_sections = {{{0x10, 5, 0, 0}, {0x14, 6, 0, 0}, {0x18, 5, 0, 0}}, {{0x1C, 6, 0, 0}}};
  EXPECT_EQ(load_exe(dangling).ok, 0);

  Loaded small = load_exe(small_exe(), kBootImageSize - 1);
  EXPECT_EQ(small.ok, 0);
  EXPECT_EQ(small.image, std::vector<u8>(kBootImageSize - 1, 0xCD));
}

// ---- boot from a disc ----------------------------------------------------------------------

// A disc laid out like the supported release: its PARAM.SFO, BOOT.BIN, and the archive at its
// sector with its size (left sparse).
class BootDisc : public ::testing::Test {
 protected:
  TempDir dir;
  std::vector<u8> bin;

  void SetUp() override {
    FixtureExe e = small_exe();
    put(e, 0, 0x00, 0x10);
    e.reloc_sections = {{{0x00, 2, 0, 1}}};
    bin = fixture_build_exe(e);
    ASSERT_EQ(bin.size(), kBootBinSize);
    u8 digest[kSha256Size];
    sha256(bin.data(), bin.size(), digest);
    boot_set_expected_digest(digest);
  }
  void TearDown() override { boot_set_expected_digest(nullptr); }

  struct Disc {
    std::vector<u8> boot;
    const char* boot_path = "PSP_GAME/SYSDIR/BOOT.BIN;1";
    const char* archive_path = "PSP_GAME/USRDIR/REGFILE.CDI;1";
    u32 archive_sector = u32(kBootArchiveOffset / 2048);
    u64 archive_size = kBootArchiveSize;
    s64 cut = 0;  // bytes taken off the end of the image
    std::vector<u8> sfo = fixture_param_sfo("QZTA58213");
  };

  std::string write_disc(const Disc& d) {
    std::vector<FixtureIsoFile> files = {{d.boot_path, d.boot}, {"PSP_GAME/PARAM.SFO", d.sfo}};
    if (d.archive_path) files.push_back({d.archive_path, {'C', 'D', 'I'}, d.archive_size, d.archive_sector});
    const std::string iso = dir / "game.iso";
    FixtureIsoLayout layout;
    EXPECT_TRUE(fixture_write_iso(iso, files, &layout));
    if (d.cut) std::filesystem::resize_file(iso, layout.image_size - u64(d.cut));
    return iso;
  }

  struct Result {
    int ok;
    u32 size;
    std::string error, out;
  };
  Result boot(const std::string& disc, u32 capacity = kBootImageSize) {
    capture_stderr([&] { capture_stdout([&] { EXPECT_EQ(iso_mount(disc.c_str()), 1); }); });
    std::vector<u8> dest(capacity);
    char err[256] = "untouched";
    Result r{};
    r.size = 12345;
    r.out = capture_stdout([&] { r.ok = boot_iso_load(dest.data(), capacity, &r.size, err, sizeof err); });
    r.error = r.ok ? "" : err;
    if (r.ok) { EXPECT_EQ(fixture_rd32(dest.data()), kLoad + 0x1000 + 0x10); }
    return r;
  }
};

TEST_F(BootDisc, VerifiesAndRelocatesTheExecutable) {
  Disc d;
  d.boot = bin;
  Result r = boot(write_disc(d));
  EXPECT_EQ(r.ok, 1) << r.error;
  EXPECT_EQ(r.size, kBootImageSize);
  EXPECT_EQ(r.out, "[boot] verified QZTA58213; prepared 3785392 bytes directly from ISO\n");

  // The same disc as an extracted folder: only the manifest's sectors matter for the check.
  fixture_write_file(dir / "tree/PSP_GAME/SYSDIR/BOOT.BIN", bin);
  const std::vector<u8> sfo = fixture_param_sfo("QZTA58213");
  fixture_write_file(dir / "tree/PSP_GAME/PARAM.SFO", sfo);
  fixture_write_file(dir / "tree/disc.manifest", "100 " + std::to_string(sfo.size()) +
                                                     " PSP_GAME/PARAM.SFO\n200 3489696 PSP_GAME/SYSDIR/BOOT.BIN\n"
                                                     "5F20 1071140864 PSP_GAME/USRDIR/REGFILE.CDI\n");
  r = boot(dir / "tree");
  EXPECT_EQ(r.ok, 1) << r.error;
}

TEST_F(BootDisc, RefusesOtherDiscsWithAMessage) {
  const std::string unsupported =
      "Unsupported game ISO. This build needs the US release of Velmora (QZTA58213), with its original BOOT.BIN.";
  const std::string modified =
      "Unsupported or modified game executable. This build supports the original US release (QZTA58213).";
  const std::string layout =
      "The ISO is incomplete or has an unsupported disc layout. Use an original, uncompressed QZTA58213 ISO.";
  const std::string incomplete = "The ISO is incomplete or unreadable. Copy a complete ISO from your own game disc.";
  const std::string relocation = "Could not prepare the game's executable for this runtime.";

  std::vector<u8> changed = bin;
  changed[0x2000] ^= 1;
  std::vector<u8> longer = bin;
  longer.push_back(0);
  FixtureExe e = small_exe();
  e.reloc_sections = {{{0x00, 3, 0, 1}}};
  const std::vector<u8> type3 = fixture_build_exe(e);

  struct Case {
    const char* what;
    Disc disc;
    std::string message;
    u32 capacity = kBootImageSize;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, std::string message, auto change) {
    Case c{what, Disc{}, std::move(message)};
    c.disc.boot = bin;
    change(c);
    cases.push_back(c);
  };
  // Another release, or no release at all, is refused before its executable is read.
  add("another disc id",
      "Unsupported game ISO: its disc id is QZTB61937. This build needs the US release of "
      "Velmora (QZTA58213).",
      [](Case& c) { c.disc.sfo = fixture_param_sfo("QZTB61937"); });
  add("a PARAM.SFO without an id",
      "Unsupported game ISO: it has no disc id (PSP_GAME/PARAM.SFO). This build needs the US "
      "release of Velmora (QZTA58213).",
      [](Case& c) {
        c.disc.sfo = {1, 2, 3};
      });
  add("no BOOT.BIN", unsupported, [](Case& c) { c.disc.boot_path = "PSP_GAME/SYSDIR/EBOOT.BIN;1"; });
  add("BOOT.BIN one byte short", unsupported, [&](Case& c) { c.disc.boot.pop_back(); });
  add("BOOT.BIN one byte long", unsupported, [&](Case& c) { c.disc.boot = longer; });
  add("one byte changed", modified, [&](Case& c) { c.disc.boot = changed; });
  add("no archive", layout, [](Case& c) { c.disc.archive_path = nullptr; });
  add("archive one sector later", layout, [](Case& c) { c.disc.archive_sector += 1; });
  add("archive of another size", layout, [](Case& c) { c.disc.archive_size -= 2048; });
  add("image cut inside the archive", layout, [](Case& c) { c.disc.cut = 1; });
  add("image cut inside BOOT.BIN", incomplete, [](Case& c) {
    c.disc.archive_path = nullptr;
    c.disc.cut = 4096;
  });
  add("relocation refused", relocation, [&](Case& c) { c.disc.boot = type3; });
  add("destination too small", relocation, [](Case& c) { c.capacity = kBootImageSize - 1; });

  // The executable with a bad relocation is trusted, so that it reaches the relocation.
  u8 bin_digest[kSha256Size], type3_digest[kSha256Size];
  sha256(bin.data(), bin.size(), bin_digest);
  sha256(type3.data(), type3.size(), type3_digest);
  for (const Case& c : cases) {
    boot_set_expected_digest(c.disc.boot == type3 ? type3_digest : bin_digest);
    Result r = boot(write_disc(c.disc), c.capacity);
    EXPECT_EQ(r.ok, 0) << c.what;
    EXPECT_EQ(r.size, 0u) << c.what;
    EXPECT_EQ(r.error, c.message) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

TEST_F(BootDisc, MessageIsCutToTheCallersBuffer) {
  Disc d;
  d.boot = bin;
  d.boot_path = "OTHER.BIN";
  write_disc(d);
  capture_stdout([&] { ASSERT_EQ(iso_mount((dir / "game.iso").c_str()), 1); });
  std::vector<u8> dest(kBootImageSize);
  char err[12];
  std::memset(err, 'x', sizeof err);
  u32 size = 1;
  EXPECT_EQ(boot_iso_load(dest.data(), kBootImageSize, &size, err, 11), 0);
  EXPECT_STREQ(err, "Unsupporte");
  EXPECT_EQ(err[11], 'x');
  EXPECT_EQ(boot_iso_load(dest.data(), kBootImageSize, &size, nullptr, 0), 0);
}

// A build given no digest refuses every executable with a message that blames the build.
TEST_F(BootDisc, BuildWithoutADigestSaysSo) {
  Disc d;
  d.boot = bin;
  write_disc(d);
  capture_stdout([&] { ASSERT_EQ(iso_mount((dir / "game.iso").c_str()), 1); });
  const u8 zero[kSha256Size] = {};
  boot_set_expected_digest(zero);
  EXPECT_TRUE(boot_digest_missing());
  std::vector<u8> dest(kBootImageSize);
  char err[512] = "";
  u32 size = 1;
  EXPECT_EQ(boot_iso_load(dest.data(), kBootImageSize, &size, err, sizeof err), 0);
  EXPECT_STREQ(err,
               "This build accepts no disc: it was made without the digest of the supported game executable\n"
               "(KESTRIN_BOOT_SHA256 is all zeros). README, \"The game executable's digest\", says how to give it.");
  EXPECT_EQ(size, 0u);
}

// What the disc check shows of a disc: its id and its executable's digest, whatever the
// build accepts.
TEST_F(BootDisc, DiscInfoNamesTheIdAndTheExecutablesDigest) {
  Disc d;
  d.boot = bin;
  d.sfo = fixture_param_sfo("QZTB61937");
  capture_stdout([&] { ASSERT_EQ(iso_mount(write_disc(d).c_str()), 1); });
  BootDiscInfo info = boot_disc_info();
  EXPECT_STREQ(info.id, "QZTB61937");
  EXPECT_TRUE(info.has_executable);
  EXPECT_TRUE(info.digest_known);
  EXPECT_EQ(info.executable_size, s64(kBootBinSize));
  u8 digest[kSha256Size];
  sha256(bin.data(), bin.size(), digest);
  EXPECT_EQ(std::memcmp(info.digest, digest, kSha256Size), 0);

  d.boot_path = "OTHER.BIN";
  d.sfo = {};
  capture_stdout([&] { ASSERT_EQ(iso_mount(write_disc(d).c_str()), 1); });
  info = boot_disc_info();
  EXPECT_STREQ(info.id, "");
  EXPECT_FALSE(info.has_executable);
  EXPECT_FALSE(info.digest_known);
}

// The id is read from the PARAM.SFO's DISC_ID entry; anything out of place in the file reads
// as no id, never outside the bytes given.
TEST(ParamSfo, DiscIdIsTheDiscIdEntryOrNothing) {
  const std::vector<u8> good = fixture_param_sfo("QZTA58213");
  const auto changed = [&](size_t at, std::vector<u8> bytes) {
    std::vector<u8> b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + long(at));
    return b;
  };
  const u32 keys = fixture_rd32(good.data() + 8), data = fixture_rd32(good.data() + 12);
  const size_t id_entry = 20 + 16;  // DISC_ID is the second key
  const u32 id_value = data + fixture_rd32(good.data() + id_entry + 12);
  const struct {
    const char* what;
    std::vector<u8> sfo;
    const char* id;
  } cases[] = {
      {"the disc's file", good, "QZTA58213"},
      {"another id", fixture_param_sfo("ULUS10001"), "ULUS10001"},
      {"cut inside the header", std::vector<u8>(good.begin(), good.begin() + 19), ""},
      {"cut inside the value", std::vector<u8>(good.begin(), good.begin() + id_value + 4), ""},
      {"wrong magic", changed(1, {'X'}), ""},
      {"a lower-case id", fixture_param_sfo("qzta58213"), ""},
      {"an id with a space", fixture_param_sfo("QZTA 5821"), ""},
      {"an empty id", fixture_param_sfo(""), ""},
      {"an id of 16 characters", fixture_param_sfo("ABCDEFGHIJKLMNOP"), ""},
      {"no DISC_ID key", changed(keys + 9, {'X'}), ""},  // "DISC_IX"
      {"value length past the end", changed(id_entry + 4, {0xFF, 0xFF, 0xFF, 0x7F}), ""},
      {"value offset past the end", changed(id_entry + 12, {0xFF, 0xFF, 0xFF, 0xFF}), ""},
      {"key table past the end", changed(8, {0xFF, 0xFF, 0xFF, 0xFF}), ""},
      {"a billion entries", changed(16, {0, 0, 0, 0x40}), "QZTA58213"},
  };
  for (const auto& c : cases) {
    char id[16] = "untouched";
    EXPECT_EQ(boot_sfo_disc_id(c.sfo.data(), c.sfo.size(), id, sizeof id), *c.id ? 1 : 0) << c.what;
    EXPECT_STREQ(id, c.id) << c.what;
  }
}

}  // namespace
