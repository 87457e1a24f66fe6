/*
 * Checks the disc layer end to end by building small images or folders in a temporary directory,
 * mounting them, and comparing look-ups and reads with known bytes. Tests mostly go through
 * disc_file, which chains iso_find to iso_pread, so one string comparison covers the name rules,
 * the offset, the size and the data. The mount is state shared by the whole process: a test has to
 * mount its own input first, and a later mount replaces the earlier one. Image tests patch or cut
 * raw sectors, while folder tests vary the text manifests and also compare the console output word
 * for word.
 */
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/iso.h"
#include "tests/support/test_machine.h"
#include "tools/fixtures/iso_writer.h"
#include "tools/fixtures/files.h"

namespace {

std::vector<u8> bytes_of(const std::string& s) { return std::vector<u8>(s.begin(), s.end()); }

// The same length and seed give the same bytes, so a test can rebuild the expected contents
// instead of keeping them. The multiplier spreads the index into the bits that the shift keeps:
// with seed 1 the sequence starts 0x00, 0xBB, 0x77.
std::vector<u8> iso_pattern(size_t n, u32 seed) {
  std::vector<u8> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = u8((i * 2654435761u + seed) >> 13);
  return v;
}

// Reads n bytes through iso_pread; nullopt-like empty result with ok = false on failure.
struct Read {
  // True only when iso_pread returned exactly 1.
  bool ok;
  // Sized to the request beforehand and filled with zeros, so its length says nothing about
  // success. Check ok before using the contents.
  std::vector<u8> data;
};
// With n = 0 the vector is empty and the pointer passed on may be null; the call is still made, so
// the zero-length rule is tested too.
Read pread(s64 offset, u32 n) {
  Read r{false, std::vector<u8>(n)};
  r.ok = iso_pread(offset, r.data.data(), n) == 1;
  return r;
}

// The contents of the disc file at path, or "<missing>".
std::string disc_file(const char* path) {
  s64 off = 0, size = 0;
  // A failed look-up and a failed read give different strings, so a test can tell a name that was
  // not found from a file whose bytes cannot be fetched.
  if (!iso_find(path, &off, &size)) return "<missing>";
  // The size found in the directory or manifest is requested in one read, so a single byte out of
  // reach makes the whole file unreadable.
  Read r = pread(off, u32(size));
  if (!r.ok) return "<unreadable>";
  return std::string(r.data.begin(), r.data.end());
}

// Returns iso_mount's own result, 1 for success and 0 for failure. The capture helpers return
// text, so the result leaves the lambdas through ok. The printed messages are dropped here, but
// the reason for a failure can still be had from iso_mount_error.
int mount_quietly(const std::string& path) {
  int ok = 0;
  capture_stderr([&] { capture_stdout([&] { ok = iso_mount(path.c_str()); }); });
  return ok;
}

// The shell returns a nonzero status when the command cannot be found, so only a working
// installation counts as present.
bool have_xorriso() { return std::system("xorriso -version >/dev/null 2>&1") == 0; }

// ---- image mode --------------------------------------------------------------------------

// Images made by an outside mastering tool: once with upper-case names carrying ";1", once
// with names kept in lower case and no version suffix. A directory of 120 files spans
// several sectors.
TEST(IsoImage, ReadsImagesMadeByXorriso) {
  if (!have_xorriso()) GTEST_SKIP() << "xorriso is not installed";
  TempDir dir;
  // 5000 bytes take two full sectors and 904 bytes of a third, so the read has to cross sector
  // borders and stop inside one.
  fixture_write_file(dir / "src/PSP_GAME/SYSDIR/BOOT.BIN", iso_pattern(5000, 1));
  fixture_write_file(dir / "src/PSP_GAME/USRDIR/DATA/DEEP/NEST.BIN", std::string("nested"));
  fixture_write_file(dir / "src/readme.txt", std::string("hello disc"));
  // Each file holds its own number as text, so a look-up that lands on a neighbouring record gives
  // visibly wrong contents.
  for (int i = 1; i <= 120; ++i)
    fixture_write_file(dir / "src/MANY/FILE_NUMBER_" + std::to_string(i) + ".DAT", std::to_string(i));

  // Both passes run the same expectations, so the name style inside the image must make no
  // difference to the caller.
  for (std::string options : {"", "-compliance omit_version:lowercase"}) {
    SCOPED_TRACE(options);
    const std::string iso = dir / "x.iso";
    const std::string cmd = "xorriso -outdev " + iso + " " + options + " -map " + (dir / "src") + " / >/dev/null 2>&1";
    // Both passes write to the same path. Removing the old image makes the second pass start from
    // nothing instead of from the first pass's result.
    std::filesystem::remove(iso);
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    ASSERT_EQ(mount_quietly(iso), 1);
    EXPECT_TRUE(iso_mounted());
    EXPECT_FALSE(iso_is_directory());
    // The reported size is that of the image file itself, not a figure added up from the files in
    // it.
    EXPECT_EQ(iso_image_size(), s64(std::filesystem::file_size(iso)));

    const std::vector<u8> boot = iso_pattern(5000, 1);
    EXPECT_EQ(disc_file("PSP_GAME/SYSDIR/BOOT.BIN"), std::string(boot.begin(), boot.end()));
    // Letter case is ignored in every path component. In the second pass the recorded names are
    // lower case, so there it is the upper-case path that has to be folded.
    EXPECT_EQ(disc_file("psp_game/sysdir/boot.bin"), std::string(boot.begin(), boot.end()));
    // Extra slashes at the front are skipped. Doubled slashes further in are not, as the list of
    // bad paths below shows.
    EXPECT_EQ(disc_file("//PSP_GAME/USRDIR/DATA/DEEP/NEST.BIN"), "nested");
    EXPECT_EQ(disc_file("readme.txt"), "hello disc");
    EXPECT_EQ(disc_file("README.TXT"), "hello disc");
    // In name order FILE_NUMBER_1 comes first and FILE_NUMBER_99 last, so the picks reach both
    // ends of the sorted directory as well as records between them.
    for (int i : {1, 57, 99, 120})
      EXPECT_EQ(disc_file(("MANY/FILE_NUMBER_" + std::to_string(i) + ".DAT").c_str()), std::to_string(i));

    // Only a complete path to a file may match. The list tries the root, directories with and
    // without a closing slash, an empty component in the middle, a file used as a directory, a
    // name cut before its extension and a number one past the last.
    for (const char* bad : {"", "/", "PSP_GAME", "PSP_GAME/", "PSP_GAME/SYSDIR/", "PSP_GAME//SYSDIR/BOOT.BIN",
                            "PSP_GAME/SYSDIR/BOOT.BIN/X", "PSP_GAME/SYSDIR/BOOT", "MANY/FILE_NUMBER_121.DAT"})
      EXPECT_EQ(disc_file(bad), "<missing>") << bad;
  }
}

// Our own writer records names exactly as given, which reaches the name rules the outside
// tool never produces.
TEST(IsoImage, VersionSuffixAndCaseRules) {
  TempDir dir;
  const std::string iso = dir / "t.iso";
  ASSERT_TRUE(fixture_write_iso(iso, {{"DIR;1/ONE.BIN;1", bytes_of("one")},
                                      {"A.TXT;12", bytes_of("two-digit")},
                                      {"lower.dat", bytes_of("lower")},
                                      {"X;1", bytes_of("x")},
                                      {"Y;", bytes_of("y")}}));
  ASSERT_EQ(mount_quietly(iso), 1);
  // The expectations fit a rule on the last two characters of a recorded name: a semicolon and one
  // more character are dropped if something is left in front. "X;1" becomes "X", "A.TXT;12" ends
  // in "12" and stays whole, and "Y;" would have nothing left. The rule applies to the recorded
  // name and not to the requested path, so asking for "ONE.BIN;1" fails.
  const struct {
    const char* path;
    const char* contents;
  } cases[] = {
      {"dir/one.bin", "one"},          // the suffix is dropped from directories too
      {"DIR/ONE.BIN;1", "<missing>"},  // the suffix is not part of the name
      {"A.TXT;12", "two-digit"},       // a two-digit suffix is part of the name
      {"a.txt;12", "two-digit"},
      {"A.TXT", "<missing>"},
      {"LOWER.DAT", "lower"},
      {"X", "x"},
      {"Y;", "y"},  // two characters: no suffix
      {"Y", "<missing>"},
  };
  for (const auto& c : cases) EXPECT_EQ(disc_file(c.path), c.contents) << c.path;
}

// Each bad input breaks one condition and keeps the others, so the reason text shows which check
// refused it.
TEST(IsoImage, MountRefusesWhatIsNoImage) {
  TempDir dir;
  // The fixed seed gives the same noise on every run. 0x10000 bytes reach well past the descriptor
  // at 0x8000, so it is the contents that are refused and not the length.
  std::mt19937 rng(7);
  std::vector<u8> noise(0x10000);
  for (u8& b : noise) b = u8(rng());
  // 0x9000 bytes leave room for the whole 2048-byte descriptor at 0x8000. Its type byte is right
  // and only the last character of the identifier differs.
  std::vector<u8> no_magic(0x9000);
  no_magic[0x8000] = 1;
  std::memcpy(no_magic.data() + 0x8001, "CD002", 5);
  // The reverse case: the identifier is right but the type byte stays 0 instead of 1.
  std::vector<u8> wrong_type(0x9000);
  std::memcpy(wrong_type.data() + 0x8001, "CD001", 5);
  // 0x8000 + 2047 = 34815 bytes, one short of a complete descriptor sector. Type and identifier
  // are both right, so the length alone has to cause the refusal.
  std::vector<u8> short_pvd(0x8000 + 2047);
  short_pvd[0x8000] = 1;
  std::memcpy(short_pvd.data() + 0x8001, "CD001", 5);

  // A good mount first: a failed one must leave nothing mounted.
  ASSERT_TRUE(fixture_write_iso((dir / "good.iso"), {{"A", bytes_of("a")}}));
  const std::string no_pvd = "no ISO 9660 volume descriptor at byte 0x8000";
  for (const auto& [name, contents, reason] : std::vector<std::tuple<std::string, std::vector<u8>, std::string>>{
           {"noise", noise, no_pvd},
           {"empty", {}, "0 bytes, too short for a disc image"},
           {"no_magic", no_magic, no_pvd},
           {"wrong_type", wrong_type, no_pvd},
           {"short_pvd", short_pvd, "34815 bytes, too short for a disc image"}}) {
    // Mounting the good image again in each round gives the failing mount something to clear.
    // Without it, the later rounds would start with nothing mounted and prove less.
    ASSERT_EQ(mount_quietly(dir / "good.iso"), 1);
    // From the second round on this also shows that a successful mount clears the reason left by
    // the failure before it.
    EXPECT_STREQ(iso_mount_error(), "");
    EXPECT_EQ(mount_quietly(fixture_write_file(dir / name, contents)), 0) << name;
    EXPECT_EQ(iso_mount_error(), reason) << name;
    EXPECT_FALSE(iso_mounted()) << name;
    EXPECT_EQ(iso_image_size(), 0);
    EXPECT_EQ(disc_file("A"), "<missing>");
    // The noise buffer is only a destination here. The list above holds copies, so a stray write
    // could not change the images under test.
    EXPECT_EQ(iso_pread(0, noise.data(), 1), 0);
  }
  EXPECT_EQ(mount_quietly(dir / "does-not-exist.iso"), 0);
  // For a path that cannot be opened, the reason is the system's own error text.
  EXPECT_STREQ(iso_mount_error(), "No such file or directory");
  // Anything but a regular file is refused without reading it: a FIFO would block.
  ASSERT_EQ(mkfifo((dir / "fifo.iso").c_str(), 0600), 0);
  EXPECT_EQ(mount_quietly(dir / "fifo.iso"), 0);
  EXPECT_STREQ(iso_mount_error(), "not a regular file");
}

// Damaged directory records make the lookup fail; nothing is read outside the directory.
TEST(IsoImage, DamagedDirectoriesFailLookups) {
  TempDir dir;
  const std::string iso = dir / "t.iso";
  // Filled in by the writer: the extents are keyed by path, with the empty key for the root
  // directory, so the test can find the sectors it wants to damage.
  FixtureIsoLayout layout;
  ASSERT_TRUE(fixture_write_iso(iso, {{"SUB/FILE.BIN", bytes_of("file")}}, &layout));
  // The undamaged image stays in memory. Every case patches a fresh copy, so damage never adds up
  // from one case to the next.
  std::vector<u8> clean(std::filesystem::file_size(iso));
  {
    FILE* f = std::fopen(iso.c_str(), "rb");
    ASSERT_EQ(std::fread(clean.data(), 1, clean.size(), f), clean.size());
    std::fclose(f);
  }
  // Extents are given in sectors of 2048 bytes, and the patches below need byte offsets.
  const size_t root = size_t(layout.extents[""].sector) * 2048;
  // A directory record has 33 fixed bytes before its name, and "." and ".." have names of one
  // byte, hence 34 each. The first real record, SUB, therefore starts 68 bytes into the root.
  const size_t sub_rec = root + 34 + 34;  // after the "." and ".." records
  // The volume descriptor holds its own record for the root directory at byte 156. Patching that
  // one changes where the root is looked for and how long it claims to be.
  const size_t pvd_root = 0x8000 + 156;

  // Offsets within a record: 0 is its length, 2 the start sector, 10 the data length, 25 the flags
  // and 32 the name length. Sector and length are stored in both byte orders with the
  // little-endian copy first. Only that copy is patched, so these cases depend on the reader using
  // it.
  const struct {
    const char* what;
    size_t at;
    // Worked values: a root length of 100 ends inside SUB's record, which starts at 68 and needs
    // at least 33 + 3 = 36 bytes. The bytes 1, 0, 0, 1 read as 0x01000001, one byte over 16 MiB.
    // The bytes 0, 0, 1, 0 name sector 65536, which is 128 MiB into a tiny image.
    std::vector<u8> bytes;
  } cases[] = {
      {"record shorter than 34 bytes", sub_rec, {33}},
      {"record running past the directory", pvd_root + 10, {100, 0, 0, 0}},
      {"name longer than the record", sub_rec + 32, {30}},
      {"directory flag missing", sub_rec + 25, {0}},
      {"directory of length 0", pvd_root + 10, {0, 0, 0, 0}},
      {"directory over 16 MiB", pvd_root + 10, {1, 0, 0, 1}},
      {"directory beyond the image", pvd_root + 2, {0, 0, 1, 0}},
      {"subdirectory beyond the image", sub_rec + 2, {0xFF, 0xFF, 0xFF, 0x00}},
  };
  for (const auto& c : cases) {
    std::vector<u8> img = clean;
    std::copy(c.bytes.begin(), c.bytes.end(), img.begin() + c.at);
    const std::string path = fixture_write_file(dir / "bad.iso", img);
    // The mount itself still has to succeed, even with the root record in the descriptor damaged.
    // These faults show up at the look-up.
    ASSERT_EQ(mount_quietly(path), 1) << c.what;
    EXPECT_EQ(disc_file("SUB/FILE.BIN"), "<missing>") << c.what;
  }

  // A record of length 0 skips to the next sector: here it hides the rest of the root's
  // only sector, so the subdirectory is not found, yet the walk ends cleanly.
  std::vector<u8> img = clean;
  img[sub_rec] = 0;
  ASSERT_EQ(mount_quietly(fixture_write_file(dir / "zero.iso", img)), 1);
  EXPECT_EQ(disc_file("SUB/FILE.BIN"), "<missing>");

  // Random damage to the directories never crashes and never reads outside the image.
  std::mt19937 rng(1234);
  for (int round = 0; round < 300; ++round) {
    img = clean;
    for (int k = 0; k < 6; ++k) {
      // Half of the patches go to the root and half to SUB, so both levels of the walk meet
      // damaged records.
      const size_t sector = rng() % 2 ? root : size_t(layout.extents["SUB"].sector) * 2048;
      // 120 bytes cover everything of interest: "." and ".." take 68, and the named record after
      // them ends at 104 in the root and at 110 in SUB. The fixed seed makes a failing round
      // repeatable.
      img[sector + rng() % 120] = u8(rng());
    }
    ASSERT_EQ(mount_quietly(fixture_write_file(dir / "fuzz.iso", img)), 1);
    s64 off = 0, size = 0;
    // A damaged record may claim almost any size, so the limit keeps the buffer small. The result
    // of the read is ignored because the damaged offset may lie inside or outside the image, and
    // both outcomes are allowed.
    if (iso_find("SUB/FILE.BIN", &off, &size) && size < 4096) {
      std::vector<u8> buf(static_cast<size_t>(size));
      iso_pread(off, buf.data(), u32(size));
    }
    // A path that ends at a directory takes another way through the same damaged records. Only
    // getting through it matters, not the answer.
    iso_find("sub/", &off, &size);
  }
}

// Each directory is read once per mount and kept: a directory claiming 16 MiB is not read
// again for every look-up. Seen here by wiping the directories on disk after the first
// look-up; a new mount reads them afresh.
TEST(IsoImage, DirectoriesAreReadOncePerMount) {
  TempDir dir;
  const std::string iso = dir / "t.iso";
  FixtureIsoLayout layout;
  ASSERT_TRUE(fixture_write_iso(iso, {{"SUB/FILE.BIN", bytes_of("file")}, {"TOP.BIN", bytes_of("top")}}, &layout));
  ASSERT_EQ(mount_quietly(iso), 1);
  // This look-up walks the root and then SUB, so both directories have been read before they are
  // wiped.
  EXPECT_EQ(disc_file("SUB/FILE.BIN"), "file");
  {
    // Opened for update, so the image is overwritten in place and keeps its length. Only the
    // directory sectors change, and the file contents stay readable.
    FILE* f = std::fopen(iso.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    const std::vector<u8> zeros(2048);
    for (const char* d : {"", "SUB"}) {
      ASSERT_EQ(std::fseek(f, long(layout.extents[d].sector) * 2048, SEEK_SET), 0);
      ASSERT_EQ(std::fwrite(zeros.data(), 1, zeros.size(), f), zeros.size());
    }
    // Closing flushes the buffered zeros to the file. Without it the look-ups below might still
    // find the old directories on disk and prove nothing.
    std::fclose(f);
  }
  EXPECT_EQ(disc_file("SUB/FILE.BIN"), "file");
  // TOP.BIN was not asked for before the wipe, so finding it shows that the whole root directory
  // was kept and not just the result of one look-up.
  EXPECT_EQ(disc_file("TOP.BIN"), "top");
  ASSERT_EQ(mount_quietly(iso), 1);
  // The new mount reads the wiped sectors. Their first record has length 0, so the root appears to
  // hold nothing.
  EXPECT_EQ(disc_file("SUB/FILE.BIN"), "<missing>");
}

// A file whose sectors lie past a cut-short image is found but cannot be read.
TEST(IsoImage, TruncatedImage) {
  TempDir dir;
  const std::string iso = dir / "t.iso";
  FixtureIsoLayout layout;
  ASSERT_TRUE(
      fixture_write_iso(iso, {{"SMALL.BIN", iso_pattern(100, 3)}, {"BIG.BIN", iso_pattern(10000, 4)}}, &layout));
  // The start sector comes from a first, complete image. The second image is written from the same
  // list of files, so BIG.BIN begins at the same place and can be cut after 4096 of its 10000
  // bytes.
  const u64 big_start = u64(layout.extents["BIG.BIN"].sector) * 2048;
  ASSERT_TRUE(fixture_write_iso(iso, {{"SMALL.BIN", iso_pattern(100, 3)}, {"BIG.BIN", iso_pattern(10000, 4)}}, nullptr,
                                big_start + 4096));
  ASSERT_EQ(mount_quietly(iso), 1);
  EXPECT_EQ(iso_image_size(), s64(big_start + 4096));
  const std::vector<u8> small = iso_pattern(100, 3);
  EXPECT_EQ(disc_file("SMALL.BIN"), std::string(small.begin(), small.end()));
  // The look-up works because the directory is intact. The read asks for 10000 bytes and fails as
  // a whole instead of returning the 4096 that exist.
  EXPECT_EQ(disc_file("BIG.BIN"), "<unreadable>");
  // The last 4096 bytes of the image are still readable, so the limit is the end of the file and
  // not the state of BIG.BIN as a whole.
  EXPECT_TRUE(pread(s64(big_start), 4096).ok);
  // Byte 4095 is the last one present and the second byte asked for lies just past the end, so
  // this is the smallest possible overrun.
  EXPECT_FALSE(pread(s64(big_start) + 4095, 2).ok);
  EXPECT_FALSE(pread(-1, 1).ok);
  EXPECT_TRUE(pread(s64(big_start) + 1000000, 0).ok);  // nothing asked, nothing to fail
}

TEST_F(GuestTest, IsoReadCopiesIntoGuestRamInSteps) {
  TempDir dir;
  const std::vector<u8> data = iso_pattern(20000, 9);
  const std::string iso = dir / "t.iso";
  ASSERT_TRUE(fixture_write_iso(iso, {{"DATA.BIN", data}}));
  // An earlier test may have left an image mounted. A mount that fails clears it, which gives the
  // next check a known starting point.
  capture_stderr([] { iso_mount("/nonexistent"); });
  EXPECT_EQ(iso_read(0, m.ram, 0x08900000, 16), 0);  // nothing mounted
  ASSERT_EQ(mount_quietly(iso), 1);
  s64 off = 0, size = 0;
  ASSERT_TRUE(iso_find("DATA.BIN", &off, &size));

  ASSERT_EQ(iso_read(off, m.ram, 0x08900000, 20000), 1);  // three steps
  EXPECT_EQ(std::memcmp(m.ram + 0x08900000, data.data(), data.size()), 0);
  // The byte after the destination is still 0, so the copy stops at exactly 20000 bytes and does
  // not round up to a sector or a step.
  EXPECT_EQ(m.peek<u8>(0x08900000 + 20000), 0);

  // Addresses wrap at the end of guest RAM.
  ASSERT_EQ(iso_read(off, m.ram, 0x1FFFFFF0, 32), 1);
  // 0x1FFFFFF0 is 16 bytes below the end at 0x20000000. The first half of the read fills those
  // bytes and the second half continues at address 0.
  EXPECT_EQ(std::memcmp(m.ram + 0x1FFFFFF0, data.data(), 16), 0);
  EXPECT_EQ(std::memcmp(m.ram, data.data() + 16, 16), 0);
  // A kernel-segment address maps onto the same RAM.
  ASSERT_EQ(iso_read(off + 100, m.ram, 0x88A00000, 4), 1);
  // Dropping the top bits turns 0x88A00000 into 0x08A00000, and that is where the bytes must
  // appear.
  EXPECT_EQ(std::memcmp(m.ram + 0x08A00000, data.data() + 100, 4), 0);

  // Only 8 bytes are left at this offset and 16 are wanted, so the read reports failure instead of
  // delivering half.
  EXPECT_EQ(iso_read(iso_image_size() - 8, m.ram, 0x08900000, 16), 0);
}

// ---- folder mode -------------------------------------------------------------------------

class IsoFolder : public ::testing::Test {
 protected:
  TempDir dir;
  // Text printed by the latest mount. Each call to mount replaces both strings.
  std::string out, err;

  // Unlike mount_quietly this keeps the messages, because the folder tests compare them in full.
  // The inner capture fills out and the outer one returns what becomes err.
  int mount() {
    int ok = 0;
    err = capture_stderr([&] { out = capture_stdout([&] { ok = iso_mount(dir.path().c_str()); }); });
    return ok;
  }
};

TEST_F(IsoFolder, ManifestLinesAndLookup) {
  fixture_write_file(dir / "PSP_GAME/SYSDIR/BOOT.BIN", std::string("boot"));
  fixture_write_file(dir / "A FILE.BIN", std::string("blank in the name"));
  fixture_write_file(dir / "HEX.BIN", std::string("hex"));
  // A file line is a sector in hexadecimal, with or without 0x, then a size in decimal, then a
  // path that runs to the end of the line and may contain blanks. The lines mix accepted forms,
  // such as a carriage return at the end, with ones that must be rejected: a number too large, a
  // negative size, a path leading out of the folder and a name of 192 characters.
  fixture_write_file(dir / "disc.manifest",
                     "# extracted disc\n"
                     "\n"
                     "   \t# indented comment\n"
                     "image-size 4096   # a comment after the number\n"
                     "image-size 99999999999999999999999\n"
                     "image-size -2048\n"
                     "30 4 PSP_GAME/SYSDIR/BOOT.BIN\r\n"
                     "10 17 A FILE.BIN\n"
                     "  0x20 3 HEX.BIN\n"
                     "not a line\n"
                     "image-size 4096x\n"
                     "40 -5 NEGATIVE.BIN\n"
                     "50 1 ../outside.bin\n"
                     "60 1 " +
                         std::string(192, 'N') + "\n");
  ASSERT_EQ(mount(), 1);
  EXPECT_TRUE(iso_mounted());
  EXPECT_TRUE(iso_is_directory());
  // The last file starts at sector 0x30 and takes one sector, so the disc ends at 0x31 * 2048 =
  // 100352 bytes.
  EXPECT_EQ(out, "[disc] extracted tree: 3 files, 100352 bytes of disc\n");
  // Rejected lines are reported in manifest order, and one bad line does not stop the rest from
  // being read. Blank lines and comments are passed over silently.
  EXPECT_EQ(err,
            "[disc] ignoring unparsable manifest line: image-size 99999999999999999999999\n"
            "[disc] ignoring unparsable manifest line: image-size -2048\n"
            "[disc] ignoring unparsable manifest line: not a line\n"
            "[disc] ignoring unparsable manifest line: image-size 4096x\n"
            "[disc] ignoring unparsable manifest line: 40 -5 NEGATIVE.BIN\n"
            "[disc] ignoring unparsable manifest line: 50 1 ../outside.bin\n"
            "[disc] ignoring unparsable manifest line: 60 1 " +
                std::string(192, 'N') + "\n");
  EXPECT_EQ(iso_image_size(), 0x31 * 2048);  // the last file's sector end beats "image-size"

  const struct {
    const char* path;
    s64 offset, size;
  } cases[] = {
      {"PSP_GAME/SYSDIR/BOOT.BIN", 0x30 * 2048, 4},
      {"psp_game\\sysdir\\boot.bin", 0x30 * 2048, 4},
      {"///PSP_GAME/SYSDIR/BOOT.BIN", 0x30 * 2048, 4},
      {"a file.bin", 0x10 * 2048, 17},
      {"HEX.BIN", 0x20 * 2048, 3},
  };
  for (const auto& c : cases) {
    // Starting from -1 proves that the look-up wrote both values, since no expected offset or size
    // is negative.
    s64 off = -1, size = -1;
    ASSERT_TRUE(iso_find(c.path, &off, &size)) << c.path;
    EXPECT_EQ(off, c.offset) << c.path;
    EXPECT_EQ(size, c.size) << c.path;
  }
  // The value 7 is a marker: a failed look-up has to leave the caller's offset untouched.
  s64 off = 7, size = 7;
  // Tried here are a shortened name, a directory, the empty path and a bare file name without its
  // folder. A match needs the full path.
  for (const char* bad : {"PSP_GAME/SYSDIR/BOOT.BI", "PSP_GAME/SYSDIR", "", "BOOT.BIN"})
    EXPECT_FALSE(iso_find(bad, &off, &size)) << bad;
  EXPECT_EQ(off, 7);
  EXPECT_EQ(disc_file("a file.bin"), "blank in the name");
}

TEST_F(IsoFolder, ReadsFollowSectorsWithZeroSlack) {
  const std::vector<u8> a = iso_pattern(5000, 5);
  fixture_write_file(dir / "A.BIN", a);
  fixture_write_file(dir / "B.BIN", std::string("bbbb"));
  fixture_write_file(dir / "EMPTY.BIN", std::string());
  // A at sectors 100-102, nothing at 103, B at 104; an empty file shares B's sector.
  fixture_write_file(dir / "disc.manifest", "64 5000 A.BIN\n68 4 B.BIN\n68 0 EMPTY.BIN\nimage-size 1000000\n");
  ASSERT_EQ(mount(), 1);
  // The files end at sector 105, byte 215040, so here the "image-size" line is the larger value
  // and wins. It is used exactly, without rounding to a sector.
  EXPECT_EQ(iso_image_size(), 1000000);
  const s64 a0 = 100 * 2048;

  // 6144 bytes are the three whole sectors that A.BIN occupies, including the 1144 bytes after its
  // end.
  Read r = pread(a0, 6144);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), r.data.begin()));
  EXPECT_EQ(std::count(r.data.begin() + 5000, r.data.end(), 0), 6144 - 5000);  // the slack reads as zeros
  // This read begins exactly at the file's end, so it gets no file bytes at all and must still
  // succeed with zeros.
  r = pread(a0 + 5000, 1144);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(std::count(r.data.begin(), r.data.end(), 0), 1144);

  EXPECT_FALSE(pread(103 * 2048, 1).ok);   // no file starts at sector 103
  EXPECT_FALSE(pread(a0 + 6000, 200).ok);  // runs from A's slack into the gap
  EXPECT_FALSE(pread(99 * 2048, 1).ok);    // before the first file
  r = pread(104 * 2048, 2048);
  ASSERT_TRUE(r.ok);  // B is read even though EMPTY.BIN sorts after it
  EXPECT_EQ(std::string(r.data.begin(), r.data.begin() + 4), "bbbb");
  EXPECT_FALSE(pread(105 * 2048, 1).ok);  // past the last file, inside "image-size"
}

TEST_F(IsoFolder, MissingFilesAndManifests) {
  // No manifest: the explanation names the folder and the extraction command.
  ASSERT_EQ(mount(), 0);
  EXPECT_STREQ(iso_mount_error(), "the folder has no disc.manifest");
  // Searching backwards from position 0 can only match at the very start, so this checks that the
  // output begins with the given text.
  EXPECT_EQ(err.rfind("[disc] " + dir.path() + " has no disc.manifest.\n", 0), 0u) << err;
  EXPECT_NE(err.find("\npython tools/isoextract.py <game.iso> " + dir.path() + "\n"), std::string::npos) << err;
  EXPECT_FALSE(iso_mounted());

  fixture_write_file(dir / "disc.manifest", "# nothing\n\n");
  ASSERT_EQ(mount(), 0);
  // A manifest with nothing but comments and blank lines counts as empty and fails the mount, just
  // as a missing one does.
  EXPECT_EQ(err, "[disc] " + (dir / "disc.manifest") + " is empty\n");
  EXPECT_FALSE(iso_mounted());

  // Listed files that are absent do not fail the mount; reads of them fail.
  fixture_write_file(dir / "HERE.BIN", std::string("here"));
  fixture_write_file(dir / "disc.manifest", "10 4 HERE.BIN\n20 4 GONE.BIN\n30 4 ALSO/GONE.BIN\n");
  ASSERT_EQ(mount(), 1);
  // Every absent file gets its own line, followed by one line with the total. The comparison is on
  // the full text, so an extra or missing message fails it.
  EXPECT_EQ(err, "[disc] manifest lists " + (dir / "GONE.BIN") + " but it is not there\n" + "[disc] manifest lists " +
                     (dir / "ALSO/GONE.BIN") + " but it is not there\n" +
                     "[disc] 2 of 3 files missing; reads of those will fail\n");
  EXPECT_EQ(disc_file("HERE.BIN"), "here");
  // The file is still listed and therefore found. It is the read that fails.
  EXPECT_EQ(disc_file("GONE.BIN"), "<unreadable>");
}

// ---- the archive overlay -----------------------------------------------------------------

class IsoOverlay : public IsoFolder {
 protected:
  // The archive ARC.BIN (10240 bytes, five sectors from sector 0x20) between BEFORE.BIN and
  // AFTER.BIN, and three extracted assets that tile it.
  const std::vector<u8> arc = iso_pattern(10240, 11);
  // Byte offset of the archive on the disc, 32 * 2048 = 65536. Adding a position inside the
  // archive gives the address to read from.
  const s64 arc_at = 0x20 * 2048;

  // BEFORE.BIN fills sector 0x1F completely, the archive takes 0x20 to 0x24 and AFTER.BIN starts
  // at 0x25, so a read can run across all three without meeting slack or a gap. The tests write
  // cdi.manifest themselves, since its contents are what they vary.
  void SetUp() override {
    fixture_write_file(dir / "BEFORE.BIN", iso_pattern(2048, 12));
    fixture_write_file(dir / "AFTER.BIN", iso_pattern(100, 13));
    fixture_write_file(dir / "ARC.BIN", std::vector<u8>(10240, 0xEE));  // stale: the assets are the truth
    fixture_write_file(dir / "disc.manifest", "1F 2048 BEFORE.BIN\n20 10240 ARC.BIN\n25 100 AFTER.BIN\n");
    write_asset("a.bin", 0, 4000);
    write_asset("sub/b.bin", 4000, 5000);
    write_asset("c.bin", 9000, 1240);
  }
  // Cuts the bytes from at up to at + n out of the true archive. The three cuts end at 4000, 9000
  // and 10240, and the first two are not sector borders, so reads have to join assets in
  // mid-sector.
  void write_asset(const std::string& name, size_t at, size_t n) {
    fixture_write_file(dir / "cdi/" + name, std::vector<u8>(arc.begin() + long(at), arc.begin() + long(at + n)));
  }
  // Offsets are hexadecimal and sizes decimal: FA0 is 4000 and 2328 is 9000, so each region starts
  // where the one before it ends.
  static constexpr const char* kRegions = "0 4000 a.bin\nFA0 5000 sub/b.bin\n2328 1240 c.bin\n";
};

TEST_F(IsoOverlay, AssetsStandInForTheArchive) {
  // The source name is in lower case on purpose and must still match ARC.BIN. The last line is no
  // region, and the mount has to pass over it without a message.
  fixture_write_file(dir / "cdi/cdi.manifest",
                     std::string("# regions\nsource arc.bin\nsize 10240 # the archive\n") + kRegions + "bogus\n");
  ASSERT_EQ(mount(), 1);
  EXPECT_EQ(err, "");
  EXPECT_EQ(out,
            "[disc] extracted tree: 3 files, 77824 bytes of disc\n"
            "[disc] extracted archive: 3 regions standing in for arc.bin, 10240 bytes tiled exactly\n");
  // One read from the file before, through every asset, into the file after.
  Read r = pread(arc_at - 48, 48 + 10240 + 100);
  ASSERT_TRUE(r.ok);
  const std::vector<u8> before = iso_pattern(2048, 12), after = iso_pattern(100, 13);
  EXPECT_TRUE(std::equal(before.end() - 48, before.end(), r.data.begin()));
  // The copy of ARC.BIN in the tree is filled with 0xEE, so getting the pattern back proves that
  // the bytes came from the assets.
  EXPECT_TRUE(std::equal(arc.begin(), arc.end(), r.data.begin() + 48));
  EXPECT_TRUE(std::equal(after.begin(), after.end(), r.data.begin() + 48 + 10240));
}

TEST_F(IsoOverlay, TilingCheckDropsABadDescription) {
  const struct {
    const char* what;
    std::string regions;
    // In the overlap case the second region starts at 0xF00 = 3840, 160 bytes before the first one
    // ends. It then ends at 8840 = 0x2288, which leaves 160 bytes open before 9000, hence two
    // messages. In the wrong-size case the regions still tile (4001 + 4999 = 9000), so only the
    // file sizes are reported. The missing asset has size 0 at the archive's end and leaves the
    // tiling intact.
    std::string message;
  } cases[] = {
      {"gap", "0 4000 a.bin\n2328 1240 c.bin\n",
       "[disc] cdi.manifest leaves 0xfa0..0x2328 uncovered (5000 bytes before " + (dir / "cdi/c.bin") + ")\n"},
      {"overlap", "0 4000 a.bin\nF00 5000 sub/b.bin\n2328 1240 c.bin\n",
       "[disc] cdi.manifest overlaps at 0xf00 by 160 bytes (" + (dir / "cdi/sub/b.bin") + ")\n" +
           "[disc] cdi.manifest leaves 0x2288..0x2328 uncovered (160 bytes before " + (dir / "cdi/c.bin") + ")\n"},
      {"wrong size", "0 4001 a.bin\nFA1 4999 sub/b.bin\n2328 1240 c.bin\n",
       "[disc] " + (dir / "cdi/a.bin") +
           " is 4000 bytes, the manifest says 4001 -- an edited asset has to keep its size\n" + "[disc] " +
           (dir / "cdi/sub/b.bin") +
           " is 5000 bytes, the manifest says 4999 -- an edited asset has to keep its size\n"},
      {"missing asset", std::string(kRegions) + "2800 0 gone.bin\n",
       "[disc] " + (dir / "cdi/gone.bin") + " is missing\n"},
      {"short of the archive", "0 4000 a.bin\nFA0 5000 sub/b.bin\n",
       "[disc] cdi.manifest covers 9000 bytes, the archive is 10240\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixture_write_file(dir / "cdi/cdi.manifest", "source ARC.BIN\n" + c.regions);
    ASSERT_EQ(mount(), 1);
    EXPECT_EQ(out, "[disc] extracted tree: 3 files, 77824 bytes of disc\n");
    // The closing summary names the manifest by its full path while the detailed messages do not,
    // so cutting at the last such mention leaves just the details.
    EXPECT_EQ(err.substr(0, err.rfind("[disc] " + (dir / "cdi/cdi.manifest"))), c.message);
    EXPECT_NE(
        err.find("[disc] " + (dir / "cdi/cdi.manifest") +
                 " does not describe ARC.BIN correctly; ignoring the extracted archive. Re-run tools/cdiextract.py.\n"),
        std::string::npos);
    // Reads of the archive now come from the tree's own copy.
    Read r = pread(arc_at, 16);
    ASSERT_TRUE(r.ok);
    // 0xEE is the filler of the stale copy, which shows that a rejected description is dropped as
    // a whole and not used in part.
    EXPECT_EQ(r.data, std::vector<u8>(16, 0xEE));
  }

  // An edited asset of the right size passes; the check cannot tell.
  fixture_write_file(dir / "cdi/cdi.manifest", std::string("source ARC.BIN\n") + kRegions);
  fixture_write_file(dir / "cdi/c.bin", std::vector<u8>(1240, 0x5A));
  ASSERT_EQ(mount(), 1);
  // The last region starts at 9000 and is 1240 bytes long, so the edited bytes run to the end of
  // the archive.
  EXPECT_EQ(disc_file("ARC.BIN").substr(9000), std::string(1240, 0x5A));
}

TEST_F(IsoOverlay, UnusableManifestsAreIgnored) {
  const struct {
    // The three cases are regions without a source, a source without regions, and a source that
    // the disc does not list.
    std::string manifest;
    std::string message;
  } cases[] = {
      {kRegions, " has no regions or no source line; ignored\n"},
      {"source ARC.BIN\n", " has no regions or no source line; ignored\n"},
      {std::string("source NOPE.BIN\n") + kRegions,
       " says it replaces \"NOPE.BIN\", which is not in disc.manifest; ignored\n"},
  };
  for (const auto& c : cases) {
    fixture_write_file(dir / "cdi/cdi.manifest", c.manifest);
    ASSERT_EQ(mount(), 1);
    EXPECT_EQ(err, "[disc] " + (dir / "cdi/cdi.manifest") + c.message);
    // The mount goes on without the overlay, so the whole archive is served from the tree's own
    // copy.
    EXPECT_EQ(disc_file("ARC.BIN"), std::string(10240, char(0xEE)));
  }
}

TEST_F(IsoOverlay, UncheckedOverlayFailsReadsItCannotServe) {
  // Has to be set before the mount. With it in place a description with a gap and a wrong file
  // size is accepted, so the faults reach the read path, which is what this test is about.
  ScopedEnv nocheck("SR_CDI_NOCHECK", "");
  // A gap from 4000 to 9000, and an asset that became shorter than its region.
  fixture_write_file(dir / "cdi/cdi.manifest", "source ARC.BIN\n0 4000 a.bin\n2328 1240 c.bin\n");
  fixture_write_file(dir / "cdi/c.bin", std::vector<u8>(600, 1));
  ASSERT_EQ(mount(), 1);
  EXPECT_EQ(out,
            "[disc] extracted tree: 3 files, 77824 bytes of disc\n"
            "[disc] extracted archive: 2 regions standing in for ARC.BIN, 10240 bytes tiled exactly\n");
  EXPECT_EQ(err, "");

  Read r{};
  // The first 10 bytes come from a.bin, which ends at 4000 = 0xfa0. The remaining 10 fall into the
  // gap, so the whole read fails and the message gives the first uncovered offset.
  err = capture_stderr([&] { r = pread(arc_at + 3990, 20); });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(err,
            "[disc] archive offset 0xfa0 is not covered by any region in cdi.manifest (10 bytes into a 20-byte "
            "read at 0xf96)\n");
  // 9500 is 500 bytes into c.bin. The shortened file has 600 bytes, so 100 of the wanted 200 are
  // there and the read is refused.
  err = capture_stderr([&] { r = pread(arc_at + 9500, 200); });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(err, "[disc] " + (dir / "cdi/c.bin") +
                     " is short: wanted 200 bytes at 500, got 100. It must stay exactly 1240 bytes -- an edited asset "
                     "cannot change size, because the game addresses assets by absolute offset.\n");
  // The file vanishes after the mount and after a read has already used it. A handle kept open
  // would go on serving it, so the failure shows that it is opened again.
  std::filesystem::remove(dir / "cdi/a.bin");
  err = capture_stderr([&] { r = pread(arc_at, 4); });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(err, "[disc] missing asset " + (dir / "cdi/a.bin") + "\n");
}

}  // namespace
