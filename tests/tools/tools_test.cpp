// The tools the program's messages send users to, run as users run them: isoextract.py makes
// a disc folder the program mounts in place of the image, cdiextract.py cuts the data archive
// of such a folder into files the program reads in place of the archive, prxload.py prepares
// the developer launch's image. Damaged input fails with a message and leaves nothing.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/boot.h"
#include "runtime/core/iso.h"
#include "tests/support/build_paths.h"
#include "tests/support/test_machine.h"
#include "tools/fixtures/exe_writer.h"
#include "tools/fixtures/files.h"
#include "tools/fixtures/iso_writer.h"

// POSIX leaves this declaration to the program. run() copies from it to build the child's
// environment.
extern char** environ;

namespace {

using ::testing::HasSubstr;

// The status stays -1 when the child could not be forked or was ended by a signal, and is 127 when
// the program could not be executed.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Runs program with args and the given extra environment; the output is collected.
Outcome run(const std::string& program, const std::vector<std::string>& args,
            const std::vector<std::string>& env = {}) {
  // Output goes to files rather than pipes, so run() can wait for the child first and read
  // afterwards; a full pipe would block the child while the parent waits.
  TempDir capture;
  std::vector<std::string> argv_s{program};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  // The pointers lead into argv_s, so that vector must stay alive and unchanged until execve; the
  // closing null ends the list.
  std::vector<char*> argv;
  for (std::string& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_s;
  // Settings from the developer's own shell with these prefixes are dropped so they cannot change
  // a result. A test passes the ones it wants in env, which is appended afterwards.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "KESTRIN_", 8) != 0 && std::strncmp(*e, "SR_", 3) != 0) env_s.push_back(*e);
  env_s.insert(env_s.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  Outcome r;
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open((capture / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open((capture / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    // The pending alarm survives execve, so a program that hangs is ended by SIGALRM after 120
    // seconds and reported with status -1.
    alarm(120);
    execve(program.c_str(), argv.data(), envp.data());
    // Reached only when execve fails. _exit skips the exit handlers and the stdio buffers copied
    // from the parent, which would otherwise run or be flushed twice.
    _exit(127);
  }
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.out = slurp(capture / "out");
  r.err = slurp(capture / "err");
  return r;
}

// The script is a path below tools/, so it may name a subfolder, as in "prxload/prxload.py". It
// becomes the interpreter's first argument, ahead of args.
Outcome tool(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> all{source_dir() + "/tools/" + script};
  all.insert(all.end(), args.begin(), args.end());
  return run(KESTRIN_PYTHON, all);
}

std::string describe(const Outcome& r) { return "status " + std::to_string(r.status) + "\n" + r.out + r.err; }

// The same size and seed give the same bytes, so a test can build the expected contents again
// instead of keeping them. Each byte is bits 13 to 20 of the sum: with seed 1, byte 0 is 0 and
// byte 1 is 187.
std::vector<u8> pattern(size_t n, u32 seed) {
  std::vector<u8> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = u8((i * 2654435761u + seed) >> 13);
  return v;
}

// Looks at one level only. The names are sorted because directory order is unspecified; capitals
// come first, so "PSP_GAME" stands before "cdi".
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct Mounted {
  int ok = 0;
  std::string out, err;
};
// The mounted disc is shared state that iso_find and iso_pread work on, so a test must read what
// it needs from one disc before it mounts the next. The two captures are nested to keep the
// streams apart.
Mounted mount(const std::string& path) {
  Mounted m;
  m.err = capture_stderr([&] { m.out = capture_stdout([&] { m.ok = iso_mount(path.c_str()); }); });
  return m;
}

// The bytes of a disc file through the mounted disc: offset, size and contents.
struct DiscFile {
  s64 offset = -1, size = -1;
  std::vector<u8> data;
  // Equality covers the offset as well as the contents, so a folder matches its image only if its
  // files also keep their places on the disc.
  bool operator==(const DiscFile&) const = default;
};
DiscFile read_disc_file(const std::string& path) {
  DiscFile f;
  // A path that is not found returns early with no data, so no buffer is sized from a missing
  // file's size.
  if (!iso_find(path.c_str(), &f.offset, &f.size)) return f;
  f.data.resize(size_t(f.size));
  // A failed read is replaced by two marker bytes; the zeroed buffer could otherwise pass for a
  // file of zeros.
  if (!iso_pread(f.offset, f.data.data(), u32(f.size))) f.data = {0xBA, 0xD0};
  return f;
}

// ---- isoextract.py ---------------------------------------------------------------------------

TEST(IsoExtract, FolderMountsAndReadsLikeTheImage) {
  TempDir dir;
  // The sizes cover a file of exactly one sector (2048), an empty one and several that end inside
  // a sector. The archive is placed at sector 300, which the last check of this test relies on.
  const std::vector<FixtureIsoFile> files = {
      {"PSP_GAME/SYSDIR/BOOT.BIN;1", pattern(5000, 1)},
      {"PSP_GAME/PARAM.SFO;1", pattern(300, 2)},
      {"PSP_GAME/USRDIR/DATA/DEEP/NEST.BIN;1", pattern(2048, 3)},
      {"PSP_GAME/USRDIR/REGFILE.CDI;1", pattern(70000, 4), 0, 300},
      {"EMPTY.BIN;1", {}},
      {"a.txt;12", pattern(10, 5)},  // a two-digit version stays part of the name
  };
  ASSERT_TRUE(fixture_write_iso(dir / "game.iso", files));
  const Outcome r = tool("isoextract.py", {dir / "game.iso", dir / "disc"});
  ASSERT_EQ(r.status, 0) << describe(r);
  // 5000 + 300 + 2048 + 70000 + 0 + 10 = 77358 bytes, with the empty file counted among the six.
  EXPECT_THAT(r.out, HasSubstr("[isoextract] 6 files, 77358 bytes, into " + (dir / "disc") + "\n"));
  EXPECT_THAT(r.out, HasSubstr("[isoextract] start it with: " + source_dir() + "/scripts/run.sh --iso " +
                               (dir / "disc") + "\n"));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"disc", "game.iso"}));  // nothing left beside it

  const char* paths[] = {"PSP_GAME/SYSDIR/BOOT.BIN",    "PSP_GAME/PARAM.SFO", "PSP_GAME/USRDIR/DATA/DEEP/NEST.BIN",
                         "PSP_GAME/USRDIR/REGFILE.CDI", "EMPTY.BIN",          "a.txt;12"};
  // The image is read completely first, since mounting the folder below changes what
  // read_disc_file sees.
  ASSERT_EQ(mount(dir / "game.iso").ok, 1);
  const s64 image_size = iso_image_size();
  std::vector<DiscFile> from_image;
  for (const char* p : paths) from_image.push_back(read_disc_file(p));

  const Mounted folder = mount(dir / "disc");
  ASSERT_EQ(folder.ok, 1) << folder.err;
  EXPECT_EQ(folder.err, "");
  EXPECT_TRUE(iso_is_directory());
  EXPECT_EQ(iso_image_size(), image_size);
  for (size_t i = 0; i < std::size(paths); ++i) {
    const DiscFile f = read_disc_file(paths[i]);
    // Two files that are both missing would compare equal with offset -1, so being found is
    // checked separately.
    EXPECT_GE(f.offset, 0) << paths[i];
    EXPECT_TRUE(f == from_image[i]) << paths[i];
  }
  // Sector 300 of 2048 bytes is offset 614400. This ties the result to the layout asked for, not
  // just to what the image mount reported.
  EXPECT_EQ(read_disc_file("PSP_GAME/USRDIR/REGFILE.CDI").offset, 300 * 2048);
}

// An image without the game's executable is extracted, with a warning instead of the command
// that would start it.
TEST(IsoExtract, WarnsOfAnImageWithoutTheGame) {
  TempDir dir;
  ASSERT_TRUE(fixture_write_iso(dir / "data.iso", {{"PSP_GAME/USRDIR/DATA.BIN;1", pattern(100, 1)}}));
  const Outcome r = tool("isoextract.py", {dir / "data.iso", dir / "disc"});
  // A missing executable is only a warning: the status stays 0 and the manifest checked below is
  // still written.
  EXPECT_EQ(r.status, 0) << describe(r);
  EXPECT_THAT(r.out, HasSubstr("[isoextract] 1 files, 100 bytes, into " + (dir / "disc") + "\n"));
  EXPECT_THAT(r.err,
              HasSubstr("[isoextract] warning: " + (dir / "data.iso") +
                        " holds no game executable (PSP_GAME/SYSDIR/BOOT.BIN); the program cannot start the folder\n"));
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("start it with")));
  EXPECT_TRUE(std::filesystem::exists(dir / "disc/disc.manifest"));
}

// An image made by an outside mastering tool, with Rock Ridge records and a directory that
// spans sectors.
TEST(IsoExtract, ImagesOfAMasteringTool) {
  if (std::system("xorriso -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xorriso is not installed";
  TempDir dir;
  fixture_write_file(dir / "src/PSP_GAME/SYSDIR/BOOT.BIN", pattern(5000, 1));
  // A directory record takes at least 33 bytes before its name, so 120 of them need over 3960
  // bytes, more than one 2048-byte sector.
  for (int i = 1; i <= 120; ++i)
    fixture_write_file(dir / "src/MANY/FILE_NUMBER_" + std::to_string(i) + ".DAT", std::to_string(i));
  ASSERT_EQ(
      std::system(("xorriso -outdev " + (dir / "x.iso") + " -map " + (dir / "src") + " / >/dev/null 2>&1").c_str()), 0);
  const Outcome r = tool("isoextract.py", {dir / "x.iso", dir / "disc"});
  ASSERT_EQ(r.status, 0) << describe(r);
  ASSERT_EQ(mount(dir / "x.iso").ok, 1);
  // Both files are taken from the image before the folder is mounted in its place.
  const DiscFile boot = read_disc_file("PSP_GAME/SYSDIR/BOOT.BIN"), many = read_disc_file("MANY/FILE_NUMBER_120.DAT");
  ASSERT_EQ(mount(dir / "disc").ok, 1);
  EXPECT_TRUE(read_disc_file("PSP_GAME/SYSDIR/BOOT.BIN") == boot);
  EXPECT_TRUE(read_disc_file("MANY/FILE_NUMBER_120.DAT") == many);
  // The comparisons above show that image and folder agree; this one also ties the file to the
  // bytes that went in.
  EXPECT_EQ(boot.data, pattern(5000, 1));
}

// ---- cdiextract.py ---------------------------------------------------------------------------

// A small data archive: the 0x20000-byte region index, then regions of named payloads with
// padding between them, then the streamed-file area from the data offset to the end.
struct Archive {
  struct Region {
    std::string name;
    u32 offset, length;
  };
  u32 data_offset = 0x23000;
  u32 size = 0x26000;
  // MISSION01 ends at 0x21388 and TEXTURES at 0x22BB8, which leaves padding of 3192 bytes up to
  // 0x22000 and 1096 bytes up to the data offset 0x23000.
  std::vector<Region> regions = {
      {"MISSION01", 0x20000, 5000},
      {"TEXTURES", 0x22000, 3000},
      {"NOTHING", 0, 0},                   // an empty region loads nothing
      {"MISSION01_ALIAS", 0x20000, 5000},  // a second record for the same bytes
  };

  std::vector<u8> bytes() const {
    // The whole archive starts as pattern bytes and only the index is cleared, so the padding and
    // the streamed area hold data whose loss would show.
    std::vector<u8> a = pattern(size, 7);
    std::fill(a.begin(), a.begin() + 0x20000, 0);
    fixture_wr32(a.data() + 8, data_offset);
    fixture_wr32(a.data() + 12, u32(regions.size()));
    for (size_t i = 0; i < regions.size(); ++i) {
      // Records are 48 bytes each, starting at byte 32: the name in the first 40, then offset and
      // length. Record 1 starts at byte 80. A name must fit in its 40 bytes, as the copy does not
      // check it.
      u8* rec = a.data() + 32 + 48 * i;
      std::memcpy(rec, regions[i].name.c_str(), regions[i].name.size());
      fixture_wr32(rec + 40, regions[i].offset);
      fixture_wr32(rec + 44, regions[i].length);
    }
    return a;
  }
};

class CdiExtract : public ::testing::Test {
 protected:
  TempDir dir;
  // Initialised from dir, so it has to be declared after it.
  std::string folder = dir / "disc";

  // A disc with the archive, extracted to a folder.
  void extract_disc(const std::vector<u8>& archive) {
    // The ASSERT macros return from the function they stand in, which is why this helper returns
    // void; a failure ends the helper, not the calling test.
    ASSERT_TRUE(fixture_write_iso(dir / "game.iso", {{"PSP_GAME/SYSDIR/BOOT.BIN;1", pattern(100, 1)},
                                                     {"PSP_GAME/USRDIR/REGFILE.CDI;1", archive}}));
    const Outcome r = tool("isoextract.py", {dir / "game.iso", folder});
    ASSERT_EQ(r.status, 0) << describe(r);
  }
  // Reads the archive from whichever disc is mounted, so mount() must come first. A missing file
  // or a failed read gives an empty vector, which equals no archive built here.
  std::vector<u8> archive_through_disc() {
    s64 off = 0, size = 0;
    if (!iso_find("PSP_GAME/USRDIR/REGFILE.CDI", &off, &size)) return {};
    std::vector<u8> a(static_cast<size_t>(size));
    return iso_pread(off, a.data(), u32(size)) ? a : std::vector<u8>{};
  }
};

TEST_F(CdiExtract, AssetFilesStandInForTheArchive) {
  const Archive arc;
  const std::vector<u8> bytes = arc.bytes();
  extract_disc(bytes);
  Outcome r = tool("cdiextract.py", {folder});
  ASSERT_EQ(r.status, 0) << describe(r);
  // Six files: the index, two regions, two gaps and the streamed area. The alias shares
  // MISSION01's file and the empty region gets none.
  EXPECT_THAT(r.out, HasSubstr("[cdiextract] 2 regions in 6 files, 155648 bytes"));
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"PSP_GAME", "cdi", "disc.manifest"}));
  // The comparison starts at the word "source" and skips what stands before it. Offsets are
  // hexadecimal and lengths decimal; the six lengths add up to 155648, so the pieces cover the
  // archive without a hole.
  EXPECT_EQ(slurp(folder + "/cdi/cdi.manifest").substr(slurp(folder + "/cdi/cdi.manifest").find("source")),
            "source PSP_GAME/USRDIR/REGFILE.CDI\n"
            "size 155648\n"
            "0 131072 index.bin\n"
            "20000 5000 regions/MISSION01.bin\n"
            "21388 3192 gaps/00021388.bin\n"
            "22000 3000 regions/TEXTURES.bin\n"
            "22bb8 1096 gaps/00022bb8.bin\n"
            "23000 12288 streamed/00023000.bin\n");

  Mounted m = mount(folder);
  ASSERT_EQ(m.ok, 1);
  EXPECT_EQ(m.err, "");
  EXPECT_THAT(m.out, HasSubstr("[disc] extracted archive: 6 regions standing in for PSP_GAME/USRDIR/REGFILE.CDI, "
                               "155648 bytes tiled exactly\n"));
  EXPECT_EQ(archive_through_disc(), bytes);

  // An edited region of the same size is read in place of the archive's bytes.
  fixture_write_file(folder + "/cdi/regions/TEXTURES.bin", std::vector<u8>(3000, 0x5A));
  ASSERT_EQ(mount(folder).ok, 1);
  std::vector<u8> edited = bytes;
  std::fill(edited.begin() + 0x22000, edited.begin() + 0x22000 + 3000, 0x5A);
  EXPECT_EQ(archive_through_disc(), edited);

  // Cutting again keeps the edited folder aside.
  r = tool("cdiextract.py", {folder});
  ASSERT_EQ(r.status, 0) << describe(r);
  EXPECT_THAT(r.out, HasSubstr("[cdiextract] the previous cdi/ is kept as " + folder + "/cdi.old\n"));
  EXPECT_EQ(slurp(folder + "/cdi.old/regions/TEXTURES.bin"), std::string(3000, 0x5A));
  ASSERT_EQ(mount(folder).ok, 1);
  // The original bytes are back, so the second cut took them from the archive and not from the
  // edited files.
  EXPECT_EQ(archive_through_disc(), bytes);
}

// ---- prxload.py ------------------------------------------------------------------------------

// A small executable with relocations of every kind the loader knows.
FixtureExe relocated_exe() {
  FixtureExe e;
  // The segments take 0x400 and 0x300 bytes of memory but carry only 0x200 and 0x100 bytes of
  // data, so the image is 0x700 bytes long and the rest of each segment is zero.
  e.segments.push_back({1, 0, 0x400, std::vector<u8>(0x200, 0)});
  e.segments.push_back({1, 0x400, 0x300, std::vector<u8>(0x100, 0)});
  u8* text = e.segments[0].data.data();
  fixture_wr32(text + 0x000, 0x00000010);  // word: + the data segment's guest address
  // The field 0x40 counts words and means address 0x100. Moved to 0x08804000 it becomes
  // 0x08804100, so the whole word turns into 0x0E201040.
  fixture_wr32(text + 0x004, 0x0C000040);  // jump field
  // The pair stands for -4. Added to the data segment's 0x08804400 this gives 0x088043FC, so the
  // halves become 0x0880 and 0x43FC. Taking the low half as unsigned would wrongly give 0x0881 for
  // the high one.
  fixture_wr32(text + 0x008, 0x3C020000);  // high half ...
  fixture_wr32(text + 0x00C, 0x2442FFFC);  // ... completed by a negative low half
  // Each entry gives the place to patch, the relocation type, the segment patched and the segment
  // whose address is added. The high half has to come before the low half that completes it.
  e.reloc_sections = {{{0x000, 2, 0, 1}, {0x004, 4, 0, 0}, {0x008, 5, 0, 1}, {0x00C, 6, 0, 1}}};
  return e;
}

TEST(PrxLoad, ImageIsTheProgramsRelocatedImage) {
  TempDir dir;
  const std::vector<u8> elf = fixture_build_exe(relocated_exe());
  fixture_write_file(dir / "EBOOT.elf", elf);
  // The generated folder does not exist yet, so the tool has to create it.
  const Outcome r = tool("prxload/prxload.py", {dir / "EBOOT.elf", "--emit-image", dir / "generated/image.bin"});
  ASSERT_EQ(r.status, 0) << describe(r);
  EXPECT_EQ(r.out, "[prxload] 1792 bytes for guest 0x08804000, 4 relocations applied, into " +
                       (dir / "generated/image.bin") + "\n");
  const std::string image = slurp(dir / "generated/image.bin");
  ASSERT_EQ(image.size(), 0x700u);

  // The program's own relocate() supplies the expected image, so the script and the loader are
  // held to the same result.
  std::vector<u8> expected(kBootImageSize);
  ASSERT_EQ(relocate(elf.data(), expected.data(), kBootImageSize), 1);
  EXPECT_EQ(std::vector<u8>(image.begin(), image.end()), std::vector<u8>(expected.begin(), expected.begin() + 0x700));
  // Nothing may lie beyond the 0x700 bytes compared, or the tool's shorter file would be missing
  // part of the image.
  EXPECT_TRUE(std::all_of(expected.begin() + 0x700, expected.end(), [](u8 b) { return b == 0; }));
  // The first word held 0x10; with the data segment at 0x08804400 it becomes 0x08804410. The
  // launch below prints the same value.
  EXPECT_EQ(fixture_rd32(reinterpret_cast<const u8*>(image.data())), 0x08804410u);

  // The developer launch loads it at its address.
  const Outcome launch = run(kTestProgramPath, {dir / "generated/image.bin", dir / "none.iso"},
                             {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "KESTRIN_WATCHDOG_S=0",
                              "KESTRIN_SETTINGS=" + (dir / "kestrin.toml")});
  EXPECT_EQ(launch.status, 0) << describe(launch);
  EXPECT_THAT(launch.out, HasSubstr("[kestrin] loaded 1792 bytes at guest 0x08804000\n"));
  EXPECT_THAT(launch.out, HasSubstr("[entry] image 08804410\n"));
}

// ---- damaged input ---------------------------------------------------------------------------

TEST(Tools, DamagedInputFailsAndLeavesNothing) {
  TempDir dir;
  fixture_write_file(dir / "noise.iso", pattern(0x10000, 9));
  // A file recorded past the image's end: the image was cut short.
  ASSERT_TRUE(fixture_write_iso(dir / "cut.iso", {{"A.BIN;1", pattern(100, 1)}, {"B.BIN;1", pattern(9000, 2)}}));
  // B.BIN fills four sectors and 808 bytes of a fifth. Taking two sectors off the end leaves its
  // directory record pointing past the end of the file.
  std::filesystem::resize_file(dir / "cut.iso", std::filesystem::file_size(dir / "cut.iso") - 4096);

  // Disc folders whose archive index is damaged.
  const auto disc_with = [&](const std::string& name, const Archive& arc) {
    ASSERT_TRUE(fixture_write_iso(dir / (name + ".iso"), {{"PSP_GAME/USRDIR/REGFILE.CDI;1", arc.bytes()}}));
    // isoextract.py is expected to succeed here: it copies the archive as it is, and the damaged
    // index is left for cdiextract.py to find.
    ASSERT_EQ(tool("isoextract.py", {dir / (name + ".iso"), dir / name}).status, 0);
  };
  Archive past_end, overlapping;
  // 0x22000 + 0x10000 is 0x32000, past both the data offset 0x23000 and the archive's end at
  // 0x26000.
  past_end.regions[1].length = 0x10000;
  // MISSION01 runs up to 0x21388, so the two regions share 904 bytes. A record for exactly the
  // same bytes is allowed, as the alias shows; a partial overlap is not.
  overlapping.regions[1].offset = 0x21000;
  disc_with("past_end", past_end);
  disc_with("overlapping", overlapping);

  FixtureExe dangling = relocated_exe();
  dangling.reloc_sections[0].pop_back();  // a high half with no low half
  FixtureExe unknown = relocated_exe();
  // The executable otherwise uses only types 2, 4, 5 and 6.
  unknown.reloc_sections[0][0].type = 3;
  fixture_write_file(dir / "dangling.elf", fixture_build_exe(dangling));
  fixture_write_file(dir / "unknown.elf", fixture_build_exe(unknown));
  // The magic number is right, but seven bytes are far too few for an ELF header.
  fixture_write_file(dir / "short.elf", std::vector<u8>{0x7F, 'E', 'L', 'F', 1, 1, 1});

  // Inputs that are no regular files are refused without being opened: a FIFO would wait for
  // a writer for ever.
  mkfifo((dir / "fifo.iso").c_str(), 0600);
  mkfifo((dir / "fifo.elf").c_str(), 0600);
  std::filesystem::create_directories(dir / "fifo_manifest");
  mkfifo((dir / "fifo_manifest/disc.manifest").c_str(), 0600);
  disc_with("fifo_archive", Archive{});
  // The folder is extracted from a good disc first, so the tool gets past the manifest and meets
  // the FIFO at the archive. The file must go because mkfifo fails on an existing path.
  std::filesystem::remove(dir / "fifo_archive/PSP_GAME/USRDIR/REGFILE.CDI");
  mkfifo((dir / "fifo_archive/PSP_GAME/USRDIR/REGFILE.CDI").c_str(), 0600);

  const struct {
    const char* script;
    std::vector<std::string> args;
    std::string message;
    // For prxload.py this is the parent folder of the image, so even creating the output folder
    // before the input is checked counts as a failure.
    std::string must_not_exist;
  } cases[] = {
      {"isoextract.py", {dir / "noise.iso", dir / "out1"}, "is no ISO 9660 disc image", dir / "out1"},
      {"isoextract.py",
       {dir / "cut.iso", dir / "out2"},
       "the image is cut short: /B.BIN needs bytes up to",
       dir / "out2"},
      {"isoextract.py", {dir / "absent.iso", dir / "out3"}, "No such file or directory", dir / "out3"},
      {"cdiextract.py",
       {dir / "past_end"},
       "region 'TEXTURES' (record 1) at 0x22000, 65536 bytes, lies outside",
       dir / "past_end/cdi"},
      {"cdiextract.py",
       {dir / "overlapping"},
       "region 'TEXTURES' (record 1) overlaps region 'MISSION01'",
       dir / "overlapping/cdi"},
      {"prxload/prxload.py",
       {dir / "dangling.elf", "--emit-image", dir / "gen1/image.bin"},
       "ends with a high half that no low half completes",
       dir / "gen1"},
      {"prxload/prxload.py",
       {dir / "unknown.elf", "--emit-image", dir / "gen2/image.bin"},
       "relocation 0 of section 1 has type 3",
       dir / "gen2"},
      {"prxload/prxload.py",
       {dir / "short.elf", "--emit-image", dir / "gen3/image.bin"},
       "not an ELF file",
       dir / "gen3"},
      {"isoextract.py", {dir / "fifo.iso", dir / "out4"}, "fifo.iso: not a regular file", dir / "out4"},
      {"cdiextract.py", {dir / "fifo_manifest"}, "disc.manifest: not a regular file", dir / "fifo_manifest/cdi"},
      {"cdiextract.py", {dir / "fifo_archive"}, "REGFILE.CDI: not a regular file", dir / "fifo_archive/cdi"},
      {"prxload/prxload.py",
       {dir / "fifo.elf", "--emit-image", dir / "gen4/image.bin"},
       "fifo.elf: not a regular file",
       dir / "gen4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const Outcome r = tool(c.script, c.args);
    // Exactly 1 is the tool's own refusal. A tool stuck on a FIFO would give -1 after the alarm,
    // and one that never started 127.
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_THAT(r.err, HasSubstr("nothing was written\n"));
    EXPECT_FALSE(std::filesystem::exists(c.must_not_exist));
  }
  // No temporary folder stays behind either.
  for (const std::string& d : {dir.path(), dir / "past_end", dir / "overlapping"})
    for (const std::string& name : entries(d)) EXPECT_EQ(name.find(".partial"), std::string::npos) << d << "/" << name;
}

}  // namespace
