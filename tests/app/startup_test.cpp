// The program's start-up and shutdown, run as a user runs it: a child process with a command
// line, a working directory and an environment, judged by its exit status and its output.
// No window opens: SDL runs on its dummy drivers.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/flow/sequence.h"
#include "game/mission/mission.h"
#include "game/gfx/frame/gfx_core.h"
#include "runtime/core/boot.h"
#include "runtime/core/hle.h"
#include "runtime/core/sha256.h"
#include "game/flow/navigation/navigation.h"
#include "runtime/ge/texture/image_codec.h"
#include "tests/app/program_runner.h"
#include "tests/support/build_paths.h"
#include "tests/support/synthetic_front.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/synthetic_road.h"
#include "tests/support/test_machine.h"
#include "tools/fixtures/exe_writer.h"
#include "tools/fixtures/files.h"
#include "tools/fixtures/iso_writer.h"
#include "tools/fixtures/param_sfo.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string k_usage =
    "Velmora recompilation\n"
    "  Play.sh [DISC]                    Launch DISC, else the one ISO beside Play.sh\n"
    "  kestrin-sdl3 --iso [DISC]         Launch a disc image or disc folder (auto-detect if omitted)\n"
    "  kestrin-sdl3 --iso DISC --frames N [--script FILE] [--hash-file CSV]\n"
    "                                    Scripted run: N vblanks with the pad from FILE, one picture\n"
    "                                    hash per frame to CSV; ends with the mission's result\n"
    "  kestrin-sdl3 DISC                 The same, for a DISC ending in .iso or a disc folder\n"
    "  kestrin-sdl3 --check-iso [DISC]   Verify a disc without opening the game; print its id and digest\n"
    "  kestrin-sdl3 --selftest           Test the software rasteriser\n"
    "  kestrin-sdl3 --version, -v        Print the version and the game executable this build accepts\n"
    "  kestrin-sdl3 --help, -h           Print this help\n"
    "  kestrin-sdl3 --image FILE [DISC]  Developer launch of a memory image from tools/prxload/prxload.py\n"
    "                                    (also kestrin-sdl3 FILE [DISC])\n"
    "F4: settings. Supports the original US release, QZTA58213.\n";
// What the search says when it finds no image, or several, in `folder`; `name_it` is the next
// step the mode offers.
std::string no_iso(const std::string& folder, const std::string& name_it, const std::string& beside = "") {
  return "No game ISO found in " + folder + ".\nPut your US Velmora ISO (QZTA58213) there" + beside + ", or " +
         name_it + ".\n";
}
std::string two_isos(const std::string& folder, const std::string& names, const std::string& name_it) {
  return "More than one ISO found in " + folder + ":\n" + names + "Keep one ISO there, or " + name_it + ".\n";
}
const std::string k_name_iso = "name it: kestrin-sdl3 --iso PATH";
const std::string k_name_check = "name it: kestrin-sdl3 --check-iso PATH";
const std::string k_name_play = "start Play.sh with its path (Play.sh PATH)";
const std::string k_verified = "[boot] verified QZTA58213; prepared 3785392 bytes directly from ISO\n";
const std::string k_not_an_image = "Use a complete, uncompressed .iso file. CSO/PBP files are not supported.\n";
std::string cannot_read(const std::string& path, const std::string& reason, const std::string& advice = "") {
  return "Cannot read ISO: " + path + "\nReason: " + reason + "\n" + advice;
}
const std::string k_modified =
    "Unsupported or modified game executable. This build supports the original US release (QZTA58213).\n";
const std::string k_no_digest =
    "This build accepts no disc: it was made without the digest of the supported game executable\n"
    "(KESTRIN_BOOT_SHA256 is all zeros). README, \"The game executable's digest\", says how to give it.\n";
// The test build's digest for a build given none.
const char* const k_zero_digest = "0000000000000000000000000000000000000000000000000000000000000000";

// A disc laid out like the supported release around a small executable, and that
// executable's digest for the test build to accept.
struct TestDisc {
  std::vector<u8> boot;
  std::string digest_hex;

  TestDisc() {
    FixtureExe e;
    e.segments.push_back({1, 0, 0x200, std::vector<u8>(0x100, 0)});
    fixture_wr32(e.segments[0].data.data(), 0xA5A5F00D);
    boot = fixture_build_exe(e);
    u8 digest[kSha256Size];
    sha256(boot.data(), boot.size(), digest);
    static const char* k_hex = "0123456789abcdef";
    for (u8 b : digest) {
      digest_hex += k_hex[b >> 4];
      digest_hex += k_hex[b & 15];
    }
  }

  void write(const std::string& path, const std::vector<u8>& exe, const std::string& id = "QZTA58213") const {
    ASSERT_TRUE(fixture_write_iso(
        path,
        {{"PSP_GAME/SYSDIR/BOOT.BIN;1", exe},
         {"PSP_GAME/PARAM.SFO", fixture_param_sfo(id)},
         {"PSP_GAME/USRDIR/REGFILE.CDI;1", {'C', 'D', 'I'}, u64(kBootArchiveSize), u32(kBootArchiveOffset / 2048)}}));
  }
  void write(const std::string& path) const { write(path, boot); }
};

class Startup : public ::testing::Test {
 protected:
  TempDir dir;
  TestDisc disc;

  // The test build with the test disc's executable accepted.
  Outcome run_test_build(const std::vector<std::string>& args, std::map<std::string, const char*> env = {}) {
    env.emplace("KESTRIN_TEST_BOOT_SHA256", disc.digest_hex.c_str());
    return run_program(kTestProgramPath, args, dir.path(), env);
  }
};

TEST_F(Startup, HelpAndVersion) {
  for (const char* arg : {"--help", "-h"}) {
    const Outcome r = run_program(kProgramPath, {arg, "ignored.iso"}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << arg << describe(r);
    EXPECT_EQ(r.out.substr(0, k_usage.size()), k_usage) << arg;
    // Where the player's files are, and where to read on.
    EXPECT_THAT(r.out, HasSubstr("keep your settings and saves in " + (dir / "data/kestrin") + "\n")) << arg;
    EXPECT_THAT(r.out, HasSubstr("Every environment switch: " + source_dir() + "/docs/switches.md\n")) << arg;
    EXPECT_THAT(r.out, HasSubstr(source_dir() + "/README.md, \"The game executable's digest\".\n")) << arg;
    EXPECT_EQ(r.err, "") << arg;
  }
  std::string accepted = "none";
  if (!boot_digest_missing()) {
    accepted.clear();
    for (size_t i = 0; i < kSha256Size; ++i)
      accepted += "0123456789abcdef"[boot_expected_digest()[i] >> 4],
          accepted += "0123456789abcdef"[boot_expected_digest()[i] & 15];
  }
  for (const char* arg : {"--version", "-v"}) {
    const Outcome r = run_program(kProgramPath, {arg}, dir.path());
    EXPECT_EQ(r.exit_code, 0) << arg << describe(r);
    EXPECT_THAT(r.out, ::testing::StartsWith("kestrin-sdl3 " KESTRIN_VERSION ", built ")) << arg;
    EXPECT_THAT(r.out, HasSubstr("\naccepted game executable (PSP_GAME/SYSDIR/BOOT.BIN) SHA-256: " + accepted + "\n"));
  }
}

// What the program cannot read on its command line it says, with the usage, and ends with
// status 2 before touching any file.
TEST_F(Startup, CommandLineErrors) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"-hx"}, "unknown option -hx"},
      {{"--helpme", "game.iso"}, "unknown option --helpme"},
      {{"--version2"}, "unknown option --version2"},
      {{"-"}, "unknown option -"},
      {{"--iso", "a.iso", "b.iso"}, "unexpected argument b.iso"},
      {{"--iso", "a.iso", "--bogus", "1"}, "unknown option --bogus"},
      {{"--iso", "a.iso", "--frames"}, "--frames needs a value"},
      {{"--iso", "a.iso", "--frames", ""}, "--frames needs a value"},
      {{"--iso", "a.iso", "--frames", "12x"}, "--frames takes a number of vblanks from 1"},
      {{"--iso", "a.iso", "--frames", "0"}, "--frames takes a number of vblanks from 1"},
      {{"--iso", "a.iso", "--script", "s.txt"}, "a scripted run needs --frames N"},
      {{"--iso", "--frames", "10"}, "a scripted run names its disc"},
      {{"--check-iso", "a.iso", "--verbose"}, "unexpected argument --verbose"},
      {{"--version", "x"}, "unexpected argument x"},
      {{"--selftest", "x"}, "unexpected argument x"},
      {{"game.iso", "image.bin"}, "unexpected argument image.bin"},
      {{"--image"}, "--image needs the image file"},
      {{"--image", "image.bin", "game.iso", "more"}, "unexpected argument more"},
      {{"image.bin", "game.iso", "more"}, "unexpected argument more"},
  };
  for (const auto& c : cases) {
    const Outcome r = run_program(kProgramPath, c.args, dir.path());
    EXPECT_EQ(r.exit_code, 2) << c.error << describe(r);
    EXPECT_EQ(r.err.substr(0, c.error.size() + 2 + k_usage.size()), c.error + "\n\n" + k_usage) << c.error;
    EXPECT_EQ(r.out, "") << c.error;
  }
}

// A disc is given as players give it: a name ending in .iso (any case) or a disc folder is
// played as with --iso; anything else stays the developer launch's image.
TEST_F(Startup, DiscGivenWithoutIso) {
  disc.write(dir / "Game.ISO");
  Outcome r = run_test_build({"Game.ISO"});
  EXPECT_EQ(r.exit_code, 0) << describe(r);
  EXPECT_THAT(r.out, HasSubstr(k_verified));
  EXPECT_THAT(r.out, HasSubstr("[kestrin] mounted UMD: Game.ISO\n"));
  EXPECT_THAT(r.out, HasSubstr("KESTRIN_FONTDIR=font "));  // play mode's defaults

  // A typo'd disc is a disc that is not there, never a developer image.
  r = run_test_build({"Gmae.iso"});
  EXPECT_EQ(r.exit_code, 2) << describe(r);
  EXPECT_EQ(r.err, cannot_read(dir / "Gmae.iso", "No such file or directory"));

  // A folder is a disc folder; without its manifest the program says how to make one.
  std::filesystem::create_directory(dir / "extracted");
  r = run_test_build({"extracted"});
  EXPECT_EQ(r.exit_code, 2) << describe(r);
  EXPECT_THAT(r.err, HasSubstr("Extract the disc image into the folder with:\n"));
  EXPECT_THAT(r.err, HasSubstr(cannot_read(dir / "extracted", "the folder has no disc.manifest")));
  EXPECT_THAT(r.err, Not(HasSubstr("CSO")));

  r = run_test_build({"image.bin"});
  EXPECT_EQ(r.exit_code, 1) << describe(r);
  EXPECT_THAT(r.err, HasSubstr("[kestrin] cannot open image image.bin\n"));
  EXPECT_THAT(r.err, HasSubstr("(a disc image or disc folder is played with --iso PATH)\n"));

  // A disc image is a disc whatever its name.
  disc.write(dir / "velmora.img");
  r = run_test_build({"velmora.img"});
  EXPECT_EQ(r.exit_code, 0) << describe(r);
  EXPECT_THAT(r.out, HasSubstr(k_verified));
}

// A file that holds neither a disc image nor a memory image is a player's likeliest mistake: it
// is refused as a disc is, before anything starts, with what it is when that can be told; named
// with --image it is refused as no image.
TEST_F(Startup, AFileThatIsNeitherDiscNorImageIsRefused) {
  std::string cso = "CISO" + std::string(0x9000, '\0');
  fixture_write_file(dir / "game.cso", cso);
  fixture_write_file(dir / "notes.txt", std::string("a note about the game\n"));
  fixture_write_file(dir / "EBOOT.elf", std::string("\x7f"
                                                    "ELF\x01\x01\x01") +
                                            std::string(0x400, '\0'));
  fixture_write_file(dir / "game.pbp", std::string("\0PBP", 4) + std::string(0x400, '\0'));
  const struct {
    std::string file, reason;
  } cases[] = {
      {"game.cso", "a CSO-compressed disc image"},
      {"notes.txt", "text, neither a disc image nor a memory image"},
      {"EBOOT.elf", "an executable, not its memory image (tools/prxload/prxload.py prepares one)"},
      {"game.pbp", "a PBP package"},
  };
  for (const auto& c : cases) {
    Outcome r = run_program(kProgramPath, {c.file}, dir.path());
    EXPECT_EQ(r.exit_code, 2) << c.file << describe(r);
    EXPECT_EQ(r.err, cannot_read(dir / c.file, c.reason, k_not_an_image)) << c.file;
    EXPECT_EQ(r.out, "") << c.file;
    r = run_program(kProgramPath, {"--image", c.file, "game.iso"}, dir.path());
    EXPECT_EQ(r.exit_code, 2) << c.file << describe(r);
    EXPECT_EQ(r.err, "Cannot use image: " + (dir / c.file) + "\nReason: " + c.reason + "\n") << c.file;
  }
}

// A run that ends before the game showed its first frame has failed, and says why.
TEST_F(Startup, ARunThatEndsBeforeItsFirstFrameFails) {
  disc.write(dir / "game.iso");
  Outcome r = run_test_build({"--iso", "game.iso"}, {{"KESTRIN_TEST_ENTRY", "idle"}});
  EXPECT_EQ(r.exit_code, 1) << describe(r);
  EXPECT_THAT(r.out, HasSubstr("[kestrin] scheduler idle after 0 us of emulated time\n"));
  EXPECT_THAT(r.err, HasSubstr("[kestrin] the run ended before the game showed its first frame: the game started "
                               "no thread that runs\n"));
  r = run_test_build({"--iso", "game.iso"});
  EXPECT_EQ(r.exit_code, 0) << "one frame shown" << describe(r);
  EXPECT_THAT(r.err, Not(HasSubstr("first frame")));
}

// The image search: regular files whose names end in .iso in any case, exactly one of them,
// in a folder the message names.
TEST_F(Startup, FindsExactlyOneIsoInTheWorkingDirectory) {
  struct Case {
    const char* what;
    std::vector<std::string> files, dirs;
    std::string (*err)(const std::string& cwd, const std::string& name_it);
  } cases[] = {
      {"nothing", {"game.bin", "iso"}, {}, [](const std::string& cwd, const std::string& n) { return no_iso(cwd, n); }},
      {"only a directory named x.iso",
       {},
       {"x.iso"},
       [](const std::string& cwd, const std::string& n) { return no_iso(cwd, n); }},
      {"two images",
       {"a.iso", "B.ISO"},
       {},
       [](const std::string& cwd, const std::string& n) { return two_isos(cwd, "  B.ISO\n  a.iso\n", n); }},
      // The one regular file is taken, whatever the case of its extension: this one is no disc.
      {"one image beside a directory",
       {"Game.Iso"},
       {"x.iso"},
       [](const std::string& cwd, const std::string&) {
         return cannot_read(cwd + "/Game.Iso", "4096 bytes, too short for a disc image", k_not_an_image);
       }},
  };
  for (const Case& c : cases) {
    TempDir cwd;
    for (const std::string& f : c.files) fixture_write_file(cwd / f, std::string(4096, 'x'));
    for (const std::string& d : c.dirs) std::filesystem::create_directory(cwd / d);
    for (const char* mode : {"--iso", "--check-iso"}) {
      const Outcome r = run_program(kProgramPath, {mode}, cwd.path());
      EXPECT_EQ(r.exit_code, 2) << c.what << " " << mode << describe(r);
      EXPECT_EQ(r.err, c.err(cwd.path(), mode == std::string("--iso") ? k_name_iso : k_name_check))
          << c.what << " " << mode;
      EXPECT_EQ(r.out, "") << c.what << " " << mode;
    }
  }
}

// A disc image that cannot be opened is named with the system's reason; anything but a
// regular file is refused at once, never opened for reading (a FIFO would block).
TEST_F(Startup, OpeningErrorsNameTheReason) {
  fixture_write_file(dir / "file", std::string("x"));
  mkfifo((dir / "fifo.iso").c_str(), 0600);
  fixture_write_file(dir / "locked.iso", std::string(0x9000, 'x'));
  chmod((dir / "locked.iso").c_str(), 0);
  fixture_write_file(dir / "game.cso", std::string(0x9000, 'x'));
  struct Case {
    const char* mode;
    std::string path, reason;
    std::string advice = "";  // only a file that is no image gets the advice on image files
  } cases[] = {
      {"--iso", dir / "absent.iso", "No such file or directory"},
      {"--iso", dir / "file/inner.iso", "Not a directory"},
      {"--check-iso", dir / "fifo.iso", "not a regular file"},
      {"--check-iso", dir / "locked.iso", "Permission denied"},
      {"--iso", dir / "game.cso", "no ISO 9660 volume descriptor at byte 0x8000", k_not_an_image},
  };
  bool permission_shown = true;
  for (const Case& c : cases) {
    // The administrator reads every file: the permission case runs without that power.
    const bool as_player = c.reason == "Permission denied" && geteuid() == 0;
    const Outcome r = finish(start_program(kProgramPath, {c.mode, c.path}, dir.path(), {}, as_player));
    if (as_player && r.exit_code == kCannotDropOverrides) {
      permission_shown = false;
      continue;
    }
    EXPECT_EQ(r.exit_code, 2) << c.path << describe(r);
    EXPECT_EQ(r.err, cannot_read(c.path, c.reason, c.advice));
  }
  // A relative path is named in full.
  const Outcome r = run_program(kProgramPath, {"--iso", "absent.iso"}, dir.path());
  EXPECT_EQ(r.err, cannot_read(dir / "absent.iso", "No such file or directory"));
  if (!permission_shown)
    GTEST_SKIP() << "the permission case: run as root, this process may not give up root's overrides of file "
                    "permissions (no CAP_SETPCAP), so every file is readable to the program it starts";
}

// With no argument the program looks beside itself, wherever it is started from.
TEST_F(Startup, NoArgumentSearchesTheProgramsFolder) {
  const std::string program = dir / "kestrin-sdl3";
  std::error_code ec;
  std::filesystem::create_hard_link(kProgramPath, program, ec);
  if (ec) std::filesystem::copy_file(kProgramPath, program);
  TempDir elsewhere;
  fixture_write_file(elsewhere / "game.iso", std::string(4096, 'x'));

  Outcome r = run_program(program, {}, elsewhere.path());
  EXPECT_EQ(r.exit_code, 2) << describe(r);
  EXPECT_EQ(r.err, no_iso(dir.path(), k_name_play, ", beside Play.sh"));

  fixture_write_file(dir / "one.iso", std::string(4096, 'x'));
  fixture_write_file(dir / "two.ISO", std::string(4096, 'x'));
  r = run_program(program, {}, elsewhere.path());
  EXPECT_EQ(r.exit_code, 2) << describe(r);
  EXPECT_EQ(r.err, two_isos(dir.path(), "  one.iso\n  two.ISO\n", k_name_play));
}

// The check names the disc's id and its executable's digest, verifies the disc and stops: no
// settings line, no guest RAM, no window.
TEST_F(Startup, CheckModeVerifiesTheDiscOnly) {
  disc.write(dir / "game.iso");
  Outcome r = run_test_build({"--check-iso"});
  EXPECT_EQ(r.exit_code, 0) << describe(r);
  EXPECT_EQ(r.out, "[check] " + (dir / "game.iso") + " is QZTA58213, the supported release\n" +
                       "[check] PSP_GAME/SYSDIR/BOOT.BIN: 3489696 bytes, SHA-256 " + disc.digest_hex + "\n" +
                       k_verified);
  EXPECT_EQ(r.err, "");

  std::vector<u8> changed = disc.boot;
  changed[0x1000] ^= 1;
  disc.write(dir / "changed.iso", changed);
  r = run_test_build({"--check-iso", dir / "changed.iso"});
  EXPECT_EQ(r.exit_code, 2) << describe(r);
  EXPECT_THAT(r.out, HasSubstr("[check] PSP_GAME/SYSDIR/BOOT.BIN: 3489696 bytes, SHA-256 "));
  EXPECT_THAT(r.out, Not(HasSubstr(disc.digest_hex)));
  EXPECT_EQ(r.err, k_modified);

  disc.write(dir / "other.iso", disc.boot, "QZTB61937");
  r = run_test_build({"--check-iso", "other.iso"});
  EXPECT_EQ(r.exit_code, 2) << describe(r);
  EXPECT_THAT(r.out,
              HasSubstr("[check] " + (dir / "other.iso") + " is QZTB61937, not the supported release (QZTA58213)\n"));
  EXPECT_EQ(r.err,
            "Unsupported game ISO: its disc id is QZTB61937. This build needs the US release of Velmora "
            "(QZTA58213).\n");
}

// README's section on the digest, followed on the test disc with a build given none: the check
// prints the command that gives the build the disc's digest, and a build with that digest
// boots the disc. (tests/scripts/run_sh_start_test.sh shows that the command's setting reaches
// the build and stays in it.)
TEST_F(Startup, DigestSectionPinsThePlayersDisc) {
  const std::string path = dir / "my disc's copy.iso";
  disc.write(path);
  std::map<std::string, const char*> digestless{{"KESTRIN_TEST_BOOT_SHA256", k_zero_digest}};
  Outcome r = run_program(kTestProgramPath, {"--check-iso", path}, dir.path(), digestless);
  EXPECT_EQ(r.exit_code, 2) << describe(r);
  EXPECT_THAT(r.out, HasSubstr("SHA-256 " + disc.digest_hex + "\n"));
  const std::string run_sh = source_dir() + "/scripts/run.sh";
  const std::string command = "  KESTRIN_BOOT_SHA256=" + disc.digest_hex + " " + run_sh + " --iso ";
  ASSERT_EQ(r.err.rfind(k_no_digest + "This disc is the supported release (QZTA58213).", 0), 0u) << describe(r);
  const size_t at = r.err.find(command);
  ASSERT_NE(at, std::string::npos) << describe(r);
  const std::string word = r.err.substr(at + command.size(), r.err.size() - at - command.size() - 1);
  // The disc's path is one word of the command, as a shell reads it.
  EXPECT_EQ(run_program("/bin/sh", {"-c", "printf %s " + word}, dir.path()).out, path);
  // Play mode gives the same advice.
  r = run_program(kTestProgramPath, {"--iso", path}, dir.path(), digestless);
  EXPECT_EQ(r.exit_code, 2) << describe(r);
  EXPECT_THAT(r.err, HasSubstr(command));

  // The build given that digest boots the disc.
  const std::string pinned = r.err.substr(r.err.find("KESTRIN_BOOT_SHA256=") + 20, 64);
  ASSERT_EQ(pinned, disc.digest_hex);
  r = run_program(kTestProgramPath, {"--iso", path}, dir.path(), {{"KESTRIN_TEST_BOOT_SHA256", pinned.c_str()}});
  EXPECT_EQ(r.exit_code, 0) << describe(r);
  EXPECT_THAT(r.out, HasSubstr(k_verified));
  EXPECT_THAT(r.out, HasSubstr("[kestrin] entering module at 08804128\n"));

  // Another release gets no such advice, with a digest or without one.
  disc.write(dir / "other.iso", disc.boot, "QZTB61937");
  r = run_program(kTestProgramPath, {"--check-iso", "other.iso"}, dir.path(), digestless);
  EXPECT_EQ(r.exit_code, 2) << describe(r);
  EXPECT_THAT(r.err, HasSubstr("its disc id is QZTB61937"));
  EXPECT_THAT(r.err, Not(HasSubstr("KESTRIN_BOOT_SHA256=")));
}

// Play mode boots the disc's executable, starts the services, calls the entry once with the
// loader's first context and runs the scheduler to its end.
TEST_F(Startup, PlayModeRunsTheEntryAndTheScheduler) {
  disc.write(dir / "game.iso");
  const Outcome r = run_test_build({"--iso"});
  ASSERT_EQ(r.exit_code, 0) << describe(r);
  const std::string settings = dir / "kestrin.toml";
  const std::string expected[] = {
      ", settings " + settings + ": res_scale=1 frameskip=0 speed=100%\n",
      k_verified,
      "[kestrin] loaded 3785392 bytes at guest 0x08804000\n",
      "[kestrin] mounted UMD: game.iso\n",
      "[kestrin] entering module at 08804128\n",
      "[entry] a0=33 a1=09fffed0 k0=09ffff00 gp=08a6d200 sp=09fffe90 ra=08000030 fcr31=00000e00 pc=08804128\n",
      "[entry] others at reset 1, current thread 0\n",
      "[entry] argument \"disc0:/PSP_GAME/SYSDIR/EBOOT.BIN\", byte at 09fffef0 0\n",
      "[entry] image a5a5f00d\n",
      "[entry] KESTRIN_FPS=60 KESTRIN_FONTDIR=font KESTRIN_MEMSTICK=memstick KESTRIN_WATCHDOG_S=0\n",
      "[kestrin] module_start returned 0; entering scheduler\n",
      "[kestrin] scheduler idle after 0 us of emulated time\n",
  };
  size_t at = 0;
  for (const std::string& line : expected) {
    const size_t found = r.out.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << describe(r);
    at = found + line.size();
  }
  EXPECT_THAT(r.out, HasSubstr("[kestrin] build "));
}

// KESTRIN_FPS follows the settings file only when the user has not set it; the other play
// defaults never replace a value the user gave.
TEST_F(Startup, EnvironmentDefaultsLeaveTheUsersValues) {
  disc.write(dir / "game.iso");
  struct Case {
    const char* settings;
    const char* user_fps;
    const char* expect;
  } cases[] = {
      {"[pacing]\nnative_60fps = true\n", nullptr, "KESTRIN_FPS=60 "},
      {"[pacing]\nnative_60fps = false\n", nullptr, "KESTRIN_FPS=30 "},
      {"[pacing]\nnative_60fps = false\n", "", "KESTRIN_FPS=30 "},
      {"[pacing]\nnative_60fps = true\n", "30", "KESTRIN_FPS=30 "},
      {"[pacing]\nnative_60fps = false\n", "60", "KESTRIN_FPS=60 "},
  };
  for (const Case& c : cases) {
    fixture_write_file(dir / "kestrin.toml", std::string(c.settings));
    const Outcome r = run_test_build({"--iso", "game.iso"}, {{"KESTRIN_FPS", c.user_fps}});
    EXPECT_EQ(r.exit_code, 0) << describe(r);
    EXPECT_THAT(r.out, HasSubstr(c.expect)) << c.settings << (c.user_fps ? c.user_fps : "(unset)");
  }
  const Outcome r =
      run_test_build({"--iso", "game.iso"},
                     {{"KESTRIN_FONTDIR", "/fonts"}, {"KESTRIN_MEMSTICK", "ms0"}, {"KESTRIN_WATCHDOG_S", "30"}});
  EXPECT_EQ(r.exit_code, 0) << describe(r);
  EXPECT_THAT(r.out, HasSubstr("KESTRIN_FONTDIR=/fonts KESTRIN_MEMSTICK=ms0 KESTRIN_WATCHDOG_S=30\n"));
}

// A disc that fails verification stops play mode before any service starts.
TEST_F(Startup, PlayModeRefusesAModifiedDisc) {
  std::vector<u8> changed = disc.boot;
  changed[0x1000] ^= 1;
  disc.write(dir / "game.iso", changed);
  const Outcome named = run_test_build({"--iso", "game.iso"});
  EXPECT_EQ(named.exit_code, 2) << describe(named);
  EXPECT_EQ(named.err, k_modified);
  EXPECT_THAT(named.out, Not(HasSubstr("entering module")));
}

TEST_F(Startup, DeveloperLaunch) {
  // An image of 0 bytes is refused before anything starts.
  fixture_write_file(dir / "empty.bin", std::string());
  Outcome r = run_program(kProgramPath, {"empty.bin", "game.iso"}, dir.path());
  EXPECT_EQ(r.exit_code, 1) << describe(r);
  EXPECT_THAT(r.err, HasSubstr("[kestrin] implausible image size 0\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("[kestrin] loaded")));

  // A small prepared image runs, with the disc named on the command line ...
  fixture_write_file(dir / "image.bin", std::vector<u8>{0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0});
  disc.write(dir / "disc.iso");
  r = run_test_build({"image.bin", "disc.iso"}, {{"KESTRIN_WATCHDOG_S", "0"}});
  EXPECT_EQ(r.exit_code, 0) << describe(r);
  EXPECT_THAT(r.out, HasSubstr("[kestrin] loaded 8 bytes at guest 0x08804000\n"));
  EXPECT_THAT(r.out, HasSubstr("[kestrin] mounted UMD: disc.iso\n"));
  EXPECT_THAT(r.out, HasSubstr("[entry] image 12345678\n"));
  EXPECT_THAT(r.out, HasSubstr("[kestrin] scheduler idle after 0 us of emulated time\n"));
  // ... without play mode's defaults.
  EXPECT_THAT(r.out, HasSubstr("KESTRIN_FONTDIR=(unset) KESTRIN_MEMSTICK=(unset)"));

  // ... from KESTRIN_ISO, or without any disc at all.
  r = run_test_build({"image.bin"}, {{"KESTRIN_ISO", "disc.iso"}});
  EXPECT_THAT(r.out, HasSubstr("[kestrin] mounted UMD: disc.iso\n")) << describe(r);
  r = run_test_build({"image.bin"});
  EXPECT_EQ(r.exit_code, 0) << describe(r);
  EXPECT_THAT(r.out, HasSubstr("[kestrin] WARNING: no UMD mounted (game.iso); disc0: reads will fail\n"));
}

// The rasteriser's self-test runs without any disc and answers in the exit code.
TEST_F(Startup, SelfTestNeedsNoDisc) {
  const Outcome r = run_program(kProgramPath, {"--selftest"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << describe(r);
  EXPECT_THAT(r.out, HasSubstr("[kestrin] build "));
  EXPECT_THAT(r.out, Not(HasSubstr("[kestrin] loaded")));
}

TEST_F(Startup, WatchdogEndsAHungRun) {
  fixture_write_file(dir / "image.bin", std::string(16, '\0'));
  const Outcome r = run_test_build({"image.bin"}, {{"KESTRIN_TEST_ENTRY", "hang"}, {"KESTRIN_WATCHDOG_S", "1"}});
  EXPECT_EQ(r.exit_code, 3) << describe(r);
  EXPECT_THAT(r.err, HasSubstr("[kestrin] WATCHDOG: 1 s of wall time with the guest still running and no exit.\n"));
  EXPECT_THAT(r.err, HasSubstr("Set KESTRIN_WATCHDOG_S to raise or disable (0) the limit.\n"));
}

TEST_F(Startup, FaultIsReportedThenEndsTheProcess) {
  fixture_write_file(dir / "image.bin", std::string(16, '\0'));
  const Outcome r = run_test_build({"image.bin"}, {{"KESTRIN_TEST_ENTRY", "fault"}});
  EXPECT_EQ(r.signal, SIGSEGV) << describe(r);
  EXPECT_TRUE(std::regex_search(r.err, std::regex("\\[kestrin\\] EXC code=c0000005 mod\\+[0-9a-f]{12} tid=[0-9a-f]{6} "
                                                  "acc=[0-9a-f]{12}\n")))
      << r.err;
  EXPECT_TRUE(
      std::regex_search(r.err, std::regex("\\[kestrin\\] CRASH: code=c0000005 at 0x[0-9a-f]+ \\(module\\+[0-9a-f]+\\) "
                                          "access=0x[0-9a-f]+ \\(ram\\+9000000\\)\n")))
      << r.err;
}

// The launcher starts play mode with the image it is given, the path taken from where it was
// started. The program's own build refuses the test disc: a build without the digest says so.
TEST_F(Startup, LauncherStartsPlayModeBesideTheProgram) {
  disc.write(dir / "dropped.iso");
  const Outcome r = run_program("/bin/sh", {kLauncherPath, "dropped.iso"}, dir.path());
  EXPECT_EQ(r.exit_code, 2) << describe(r);
  EXPECT_EQ(r.err.substr(0, k_no_digest.size()), boot_digest_missing() ? k_no_digest : k_modified);
  EXPECT_THAT(r.out, HasSubstr("[kestrin] build "));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "data/kestrin"));
}

// The launcher's own options: its usage, the program's version, and nothing taken for a disc.
TEST_F(Startup, LauncherHelpAndOptions) {
  const std::string usage = "usage: Play.sh [DISC]\n";
  Outcome r = run_program("/bin/sh", {kLauncherPath, "--help"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << describe(r);
  EXPECT_THAT(r.out, ::testing::StartsWith(usage));
  EXPECT_THAT(r.out, HasSubstr("Your settings, key bindings and saves live in " + (dir / "data/kestrin") + "\n"));
  EXPECT_FALSE(std::filesystem::exists(dir / "data/kestrin"));  // nothing is started

  r = run_program("/bin/sh", {kLauncherPath, "--version"}, dir.path());
  EXPECT_EQ(r.exit_code, 0) << describe(r);
  EXPECT_THAT(r.out, ::testing::StartsWith("kestrin-sdl3 " KESTRIN_VERSION));

  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{kLauncherPath, "--bogus"}, "unknown option --bogus\n"},
      {{kLauncherPath, "a.iso", "b.iso"}, "Play.sh takes one disc; it was given 2\n"},
  };
  for (const auto& c : cases) {
    r = run_program("/bin/sh", c.args, dir.path());
    EXPECT_EQ(r.exit_code, 2) << c.error << describe(r);
    EXPECT_THAT(r.err, ::testing::StartsWith(c.error + "\n" + usage));
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "data/kestrin"));
}

// A window that cannot be opened ends play mode with a message and status 1 before the game
// starts; SDL's dummy driver is the one way to run without a window on purpose.
TEST_F(Startup, NoWindowEndsTheRun) {
  disc.write(dir / "game.iso");
  std::vector<std::map<std::string, const char*>> cases = {
      // No display at all.
      {{"SDL_VIDEODRIVER", nullptr}, {"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}},
  };
  // A display, but no Vulkan driver to show pictures on it.
  if (std::getenv("DISPLAY"))
    cases.push_back({{"SDL_VIDEODRIVER", nullptr},
                     {"VK_ICD_FILENAMES", "/nonexistent/icd.json"},
                     {"VK_DRIVER_FILES", "/nonexistent/icd.json"}});
  for (const auto& env : cases) {
    const Outcome r = run_test_build({"--iso", "game.iso"}, env);
    EXPECT_EQ(r.exit_code, 1) << describe(r);
    EXPECT_THAT(r.err, HasSubstr("[present] "));
    EXPECT_THAT(r.err, HasSubstr("[kestrin] cannot open the game window (the [present] line above says why).\n"));
    EXPECT_THAT(r.err, HasSubstr("set SDL_VIDEODRIVER=dummy.\n"));
    EXPECT_THAT(r.out, Not(HasSubstr("entering module")));
  }
}

// SIGTERM and SIGINT end a run without a window: through the normal shutdown while the
// scheduler runs, at once after a short grace when the guest never comes back to it.
TEST_F(Startup, StopSignalsEndTheRun) {
  disc.write(dir / "game.iso");
  std::map<std::string, const char*> env{{"KESTRIN_TEST_BOOT_SHA256", disc.digest_hex.c_str()},
                                         {"KESTRIN_TEST_ENTRY", "run"}};
  Child child = start_program(kTestProgramPath, {"--iso", "game.iso"}, dir.path(), env);
  ASSERT_TRUE(wait_for_output(child, "[kestrin] module_start returned")) << describe(finish(child));
  auto sent = std::chrono::steady_clock::now();
  kill(child.pid, SIGTERM);
  Outcome r = finish(child);
  auto took = std::chrono::steady_clock::now() - sent;
  EXPECT_EQ(r.signal, SIGTERM) << describe(r);
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_THAT(r.out, HasSubstr("[entry] started thread"));
  EXPECT_THAT(r.err, HasSubstr("[kestrin] SIGTERM: ending the run\n"));
  EXPECT_THAT(r.out, HasSubstr("[kestrin] scheduler idle after "));

  fixture_write_file(dir / "image.bin", std::string(16, '\0'));
  env["KESTRIN_TEST_ENTRY"] = "hang";
  child = start_program(kTestProgramPath, {"image.bin"}, dir.path(), env);
  ASSERT_TRUE(wait_for_output(child, "[kestrin] entering module")) << describe(finish(child));
  sent = std::chrono::steady_clock::now();
  kill(child.pid, SIGINT);
  r = finish(child);
  took = std::chrono::steady_clock::now() - sent;
  EXPECT_EQ(r.signal, SIGINT) << describe(r);
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_THAT(r.err, HasSubstr("[kestrin] the run did not end within 0.5 s of SIGINT; stopping now\n"));
  EXPECT_THAT(r.out, Not(HasSubstr("scheduler idle")));
}

// A run without a window keeps the pace of one with a window, and the "[fps]" line comes at
// most once a second; KESTRIN_UNTHROTTLED lets the vblanks run at once, still with at most a
// line a second.
TEST_F(Startup, WindowlessRunsArePaced) {
  disc.write(dir / "game.iso");
  const auto timed = [&](std::map<std::string, const char*> env) {
    env.emplace("KESTRIN_TEST_ENTRY", "run");
    const auto start = std::chrono::steady_clock::now();
    const Outcome r = run_test_build({"--iso", "game.iso"}, env);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t lines = 0;
    for (size_t at = 0; (at = r.err.find("[fps] ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(r.exit_code, 0) << describe(r);
    return std::make_pair(seconds, lines);
  };
  auto [seconds, lines] = timed({{"KESTRIN_MAX_FRAMES", "120"}});
  EXPECT_GE(seconds, 1.9);
  EXPECT_LE(lines, 3u);

  std::tie(seconds, lines) = timed({{"KESTRIN_MAX_FRAMES", "3000000"}, {"KESTRIN_UNTHROTTLED", "1"}});
  EXPECT_LE(double(lines), seconds + 1) << seconds << " s";
}

// Play.sh runs the game in the player's folder, so a save outlives the build folder; and
// without the OS-call log, unless KESTRIN_QUIET=0 asks for it.
TEST_F(Startup, SaveThroughTheLauncherSurvivesDeletingTheBuild) {
  const std::string build = dir / "build", data = dir / "xdg";
  const auto make_build = [&] {
    std::filesystem::create_directories(build);
    std::filesystem::copy_file(kLauncherPath, build + "/Play.sh");
    std::error_code ec;
    std::filesystem::create_hard_link(kTestProgramPath, build + "/kestrin-sdl3", ec);
    if (ec) std::filesystem::copy_file(kTestProgramPath, build + "/kestrin-sdl3");
    disc.write(build + "/game.iso");
  };
  std::map<std::string, const char*> env{{"KESTRIN_TEST_BOOT_SHA256", disc.digest_hex.c_str()},
                                         {"KESTRIN_TEST_ENTRY", "save"},
                                         {"KESTRIN_SETTINGS", nullptr},
                                         {"KESTRIN_QUIET", nullptr},
                                         {"XDG_DATA_HOME", data.c_str()}};
  make_build();
  Outcome r = run_program("/bin/sh", {build + "/Play.sh"}, dir.path(), env);
  ASSERT_EQ(r.exit_code, 0) << describe(r);
  EXPECT_THAT(r.out, HasSubstr("[entry] save found: (none)\n"));
  EXPECT_THAT(r.out, HasSubstr(", settings " + data + "/kestrin/kestrin.toml: "));
  EXPECT_THAT(r.out, HasSubstr("[kestrin] mounted UMD: " + build + "/game.iso\n"));
  EXPECT_TRUE(std::filesystem::exists(data + "/kestrin/memstick/PSP/SAVEDATA/KESTRINTEST/DATA.BIN"));
  EXPECT_THAT(r.out, HasSubstr("[entry] the OS-call log is off\n")) << "the launcher silences it";

  std::filesystem::remove_all(build);
  make_build();
  env["KESTRIN_QUIET"] = "0";
  r = run_program("/bin/sh", {build + "/Play.sh"}, dir.path(), env);
  ASSERT_EQ(r.exit_code, 0) << describe(r);
  EXPECT_THAT(r.out, HasSubstr("[entry] save found: saved game\n"));
  EXPECT_THAT(r.out, HasSubstr("[entry] the OS-call log is on\n")) << "KESTRIN_QUIET=0 keeps it";
}

// ---- the game's own boot on a synthetic disc -------------------------------------------------

// The test build with the game's own entry, booting a synthetic disc for `frames` vblanks with
// the watches, the thread dump at the vblank before the last (odd: the main thread sleeps at its
// gate then; at even ones it waits for the flip's vblank) and the frame dumps on.
class GameBoot : public ::testing::Test {
 protected:
  TempDir dir;
  SyntheticGame game;

  // The whole scripted road on the software GE or the Vulkan backend, at 30 frames a second or in
  // the 60 FPS mode (below), walked `runs` times on the same disc with the same script; each run's
  // picture-hash trace goes to `traces` where it is given.
  void walk_the_road(bool vulkan, const char* fps = "30", int runs = 1, std::vector<std::string>* traces = nullptr);

  Outcome boot(const char* fps, u32 frames, const char* dump_every = "1",
               const std::map<std::string, const char*>& more = {}) {
    EXPECT_TRUE(game.write_iso(dir / "game.iso"));
    EXPECT_TRUE(SyntheticGame::write_fonts(dir.path()));
    const std::string digest = game.digest_hex(), dump = dir / "frame", limit = std::to_string(frames),
                      dump_at = std::to_string(frames - 1);
    char watch[48];
    std::snprintf(watch, sizeof watch, "%#x,%#x,%#x", g_SeqState.addr, g_FlipCount.addr, g_Nav.addr + kNavScreenWord);
    std::map<std::string, const char*> env = more;
    env.insert({{"KESTRIN_TEST_BOOT_SHA256", digest.c_str()},
                {"KESTRIN_TEST_ENTRY", "game"},
                {"KESTRIN_FPS", fps},
                {"KESTRIN_FONTDIR", dir.path().c_str()},
                {"KESTRIN_GPU", "0"},
                {"KESTRIN_NOAUDIO", "1"},
                {"KESTRIN_MAX_FRAMES", limit.c_str()},
                {"KESTRIN_WATCH_U32", watch},
                {"KESTRIN_THREADDUMP", dump_at.c_str()},
                {"KESTRIN_FRAMEDUMP", dump.c_str()},
                {"KESTRIN_FRAMEDUMP_EVERY", dump_every}});
    return run_program(kTestProgramPath, {"--iso", "game.iso"}, dir.path(), env);
  }

  // The navigation's word that holds the current screen in its low byte.
  static constexpr u32 kNavScreenWord = 4;

  // The screens the front end entered, in order, each once.
  static std::vector<s32> screens(const std::string& out) {
    std::vector<s32> seen;
    for (const auto& v : watched_values(out, g_Nav.addr + kNavScreenWord)) {
      const s32 screen = static_cast<s8>(v.second & 0xFF);
      if (seen.empty() || seen.back() != screen) seen.push_back(screen);
    }
    return seen;
  }

  // Whether the lines appear in the output in this order.
  static void expect_in_order(const std::string& out, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
      const size_t found = out.find(line, at);
      ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << out;
      at = found + line.size();
    }
  }
};

TEST_F(GameBoot, BootsThroughTheLoadingScreenIntoTheFrontEnd) {
  const Outcome r = boot("30", 300, "4");
  ASSERT_EQ(r.exit_code, 0) << describe(r);
  char boot_thread[160];
  std::snprintf(boot_thread, sizeof boot_thread, "[thr]  uid=256 \"user_main\" prio=32 status=04 wait=sleep pc=%08x",
                hle_stub::sceKernelSleepThreadCB);
  expect_in_order(
      r.out, {
                 "[kestrin] entering module at 08804128\n",
                 "[hle] sceKernelSetCompiledSdkVersion(0x02070010)",
                 "[hle] sceKernelSetCompilerVersion(0x00030306)",
                 "[hle] sceKernelCreateThread(\"user_main\", entry=08804234, prio=32, stack=262144, attr=80000000)",
                 "[kestrin] module_start returned 0; entering scheduler\n",
                 "[hle] sceKernelCreateCallback(\"ExitCallback\", func=1e002010)",
                 "[hle] sceKernelRegisterExitCallback(",
                 "[hle] sceKernelCreateCallback(\"PowerCallback\", func=1e002020)",
                 "[hle] sceKernelCreateThread(\"MainThread\", entry=0880597c, prio=32, stack=131072, attr=00004000)",
                 "[hle] callback \"PowerCallback\"",
                 "[hle] sceUmdActivate(mode=1, alias=\"disc0:\")",
                 "[hle] sceKernelLoadModule(\"disc0:/PSP_GAME/USRDIR/MODULE/LIBFONT.PRX\") -> 275",
                 "[hle] sceKernelCreateThread(\"CdiLoader\"",
                 "[hle] sceGeSetCallback(signal=00000000/00000000, finish=08804bdc/00000000)",
                 "[hle] sceKernelRegisterSubIntrHandler(intr=30, sub=0, handler=08804b40, arg=00000000)",
                 "[hle] sceDisplaySetFrameBuf(addr=04044000, bufw=512, fmt=1, sync=1)",
                 // The boot load's glyphs from the fixture fonts, its loading frames, then the
                 // front end's first screen: the start-up save-data flow finds no save on the
                 // empty memory stick and checks the room for a new one.
                 "[hle] libfont: PGF fonts ltn0=loaded jpn0=loaded",
                 "[hle] sceDisplaySetFrameBuf(addr=04000000, bufw=512, fmt=1, sync=0)",
                 "[hle] savedata LIST \"SYSTEM*\": 0 entries",
                 "[hle] savedata mode=8 ",
                 // At the last vblank: the boot thread asleep serving its callbacks.
                 "[thr] ---- frame 299,",
                 boot_thread,
                 "[hle] reached the 300-frame limit (KESTRIN_MAX_FRAMES); stopping\n",
                 "[kestrin] scheduler idle after ",
             });

  // The sequence: state 0 (from its creation), the boot load, the front-end entry, the front end.
  const auto states = watched_values(r.out, g_SeqState.addr);
  std::vector<u32> seen;
  for (const auto& s : states) seen.push_back(s.second);
  EXPECT_EQ(seen, (std::vector<u32>{0, 1, 15, 16})) << r.out;
  // The loading screen flips at every vblank; the front end's frames every second vblank.
  const auto flips = watched_values(r.out, g_FlipCount.addr);
  ASSERT_GE(flips.size(), 100u) << r.out;
  for (size_t i = flips.size() - 20; i < flips.size(); ++i) EXPECT_EQ(flips[i].first, flips[i - 1].first + 2);

  // The frame dumps (one every fourth vblank) show the loading text blinking: shown, hidden for
  // 40 frames, shown again.
  const std::regex dumped("\\[gpu\\] wrote (\\S+) \\(480x272 from (0400000|0404400)0, fpf=1\\)");
  std::vector<bool> text;
  for (std::sregex_iterator it(r.out.begin(), r.out.end(), dumped), end; it != end; ++it) {
    const std::string bmp = slurp((*it)[1]);
    ASSERT_EQ(bmp.size(), 54u + 480 * 272 * 3);
    const size_t at = 54 + (static_cast<size_t>(271 - 20) * 480 + 26) * 3;
    text.push_back(bmp[at] != 0 || bmp[at + 1] != 0 || bmp[at + 2] != 0);
  }
  size_t first = 0;
  while (first < text.size() && !text[first]) ++first;
  ASSERT_LT(first, text.size()) << "the loading text was never shown";
  std::vector<std::pair<bool, size_t>> runs;
  for (size_t i = first; i < text.size(); ++i)
    if (runs.empty() || runs.back().first != text[i])
      runs.push_back({text[i], 1});
    else
      ++runs.back().second;
  ASSERT_GE(runs.size(), 3u);
  EXPECT_GE(runs[1].second, 9u);
  EXPECT_LE(runs[1].second, 11u);
  EXPECT_TRUE(runs[2].first);
}

// ---- the scripted run: its result, its stand-ins and its pictures of named moments ----------

// The game's own mission result ends a scripted run: its last line and its exit status, after
// the list of the stand-ins it passed through. The mission work is planted ended as each case
// says (the road's mission ends it in the game's own way once it is flown).
TEST_F(GameBoot, ScriptedRunEndsWithTheMissionResult) {
  const std::string script = dir / "input.txt", hashes = dir / "hash.csv";
  std::ofstream(script) << "@170 start\n+4 none\n";
  const struct {
    u8 result;
    u32 flags;
    int status;
    const char* last;
  } cases[] = {
      {MISSION_RESULT_NONE, 0, 5, "[run] no mission result within 200 frames\n"},
      {MISSION_RESULT_CLEARED, MISSIONF_CLEARED, 0, "[run] mission won\n"},
      {MISSION_RESULT_ENDED, MISSIONF_LOST, 4, "[run] mission lost\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    MissionWork work{};
    work.result = c.result;
    work.flags = c.flags;
    game.plant_value("g_MissionWork", g_MissionWork.addr, work);
    EXPECT_TRUE(game.write_iso(dir / "game.iso"));
    EXPECT_TRUE(SyntheticGame::write_fonts(dir.path()));
    const std::string digest = game.digest_hex();
    const Outcome r =
        run_program(kTestProgramPath,
                    {"--iso", "game.iso", "--frames", "200", "--script", script, "--hash-file", hashes}, dir.path(),
                    {{"KESTRIN_TEST_BOOT_SHA256", digest.c_str()},
                     {"KESTRIN_TEST_ENTRY", "game"},
                     {"KESTRIN_FPS", "30"},
                     {"KESTRIN_FONTDIR", dir.path().c_str()},
                     {"KESTRIN_GPU", "0"},
                     {"KESTRIN_NOAUDIO", "1"}});
    EXPECT_EQ(r.exit_code, c.status) << describe(r);
    ASSERT_GE(r.out.size(), std::strlen(c.last));
    EXPECT_EQ(r.out.substr(r.out.size() - std::strlen(c.last)), c.last) << r.out;
    // The options went to their switches: the frame limit, the script, the picture hashes.
    EXPECT_THAT(r.out, HasSubstr("[hle] reached the 200-frame limit (KESTRIN_MAX_FRAMES); stopping\n"));
    EXPECT_THAT(r.out, HasSubstr("[hle] KESTRIN_TEST_INPUT: a script of 2 steps"));
    const std::string trace = slurp(hashes);
    EXPECT_GE(std::count(trace.begin(), trace.end(), '\n'), 150) << trace;
    // The front end runs the game's own screens: the run passed through no stand-in.
    EXPECT_THAT(r.out, Not(HasSubstr("[stand-in] "))) << r.out;
  }
}

// The picture of a named moment against its reference in tests/data/road/: every channel within
// 2, the tolerance the software GE and the Vulkan backend are held to where colours are
// interpolated or blended, unless `tolerance` says otherwise. KESTRIN_UPDATE_GOLDEN=1 writes the
// reference anew.
::testing::AssertionResult road_moment_matches(const std::string& dumped, const std::string& moment,
                                               int tolerance = 2) {
  const std::string reference = source_dir() + "/tests/data/road/" + moment + ".png";
  const std::string got = slurp(dumped);
  if (std::getenv("KESTRIN_UPDATE_GOLDEN")) {
    std::filesystem::create_directories(source_dir() + "/tests/data/road");
    std::filesystem::copy_file(dumped, reference, std::filesystem::copy_options::overwrite_existing);
    return ::testing::AssertionSuccess();
  }
  const std::string want = slurp(reference);
  if (want.empty())
    return ::testing::AssertionFailure() << reference << " is missing (KESTRIN_UPDATE_GOLDEN=1 makes it)";
  int gw = 0, gh = 0, ww = 0, wh = 0;
  std::unique_ptr<u32, decltype(&std::free)> a(
      img_decode(reinterpret_cast<const u8*>(got.data()), got.size(), &gw, &gh), &std::free);
  std::unique_ptr<u32, decltype(&std::free)> b(
      img_decode(reinterpret_cast<const u8*>(want.data()), want.size(), &ww, &wh), &std::free);
  if (!a || !b || gw != ww || gh != wh) return ::testing::AssertionFailure() << dumped << ": not a picture of its size";
  for (int i = 0; i < gw * gh; ++i)
    for (int ch = 0; ch < 32; ch += 8) {
      const int d = static_cast<int>((a.get()[i] >> ch) & 0xFF) - static_cast<int>((b.get()[i] >> ch) & 0xFF);
      if (d > tolerance || d < -tolerance)
        return ::testing::AssertionFailure() << moment << " differs from its reference at " << i % gw << "," << i / gw
                                             << " (KESTRIN_UPDATE_GOLDEN=1 rewrites it after a deliberate change)";
    }
  return ::testing::AssertionSuccess();
}

// The kill's explosion in the picture of its moment: its flame's pixels (bright and warm, red
// at 200 or more and blue at 100 or less: the stage's ground, sky and instruments have none) stand
// where the vehicle was, in the gun's sights near the middle of the screen: at least a few dozen,
// every one within 40 pixels of the centre of the screen, where the vehicle stands at the kill.
::testing::AssertionResult explosion_where_the_vehicle_was(const std::string& dumped) {
  const std::string got = slurp(dumped);
  int w = 0, h = 0;
  std::unique_ptr<u32, decltype(&std::free)> px(img_decode(reinterpret_cast<const u8*>(got.data()), got.size(), &w, &h),
                                                &std::free);
  if (!px) return ::testing::AssertionFailure() << dumped << ": not a picture";
  int flame = 0, astray = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const u32 c = px.get()[y * w + x];
      if ((c & 0xFF) < 200 || ((c >> 16) & 0xFF) > 100) continue;
      ++flame;
      if (std::abs(x - w / 2) > 40 || std::abs(y - h / 2) > 40) ++astray;
    }
  if (flame < 30 || astray != 0)
    return ::testing::AssertionFailure() << dumped << ": " << flame << " pixels of flame, " << astray
                                         << " of them away from the vehicle";
  return ::testing::AssertionSuccess();
}

// The ground under the flight's view in the picture of a moment: no pixel of the picture's
// bottom rows is the sky's (every channel 200 or more: the sky's white and its pale blues; the
// stage's ground, fogged or not, has none). The road takes its flight moments low and diving,
// where the cells under the camera cross the near plane: the terrain's clipped fans draw them.
::testing::AssertionResult ground_reaches_the_bottom_edge(const std::string& dumped) {
  const std::string got = slurp(dumped);
  int w = 0, h = 0;
  std::unique_ptr<u32, decltype(&std::free)> px(img_decode(reinterpret_cast<const u8*>(got.data()), got.size(), &w, &h),
                                                &std::free);
  if (!px) return ::testing::AssertionFailure() << dumped << ": not a picture";
  constexpr int kRows = 8;
  for (int y = h - kRows; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const u32 c = px.get()[y * w + x];
      if ((c & 0xFF) >= 200 && ((c >> 8) & 0xFF) >= 200 && ((c >> 16) & 0xFF) >= 200)
        return ::testing::AssertionFailure() << dumped << ": the sky at " << x << "," << y << ", not the ground";
    }
  return ::testing::AssertionSuccess();
}

// The moments the road reaches are dumped once each, when their picture has settled, and match
// their references: on the software GE, and on the Vulkan backend in a window where a display
// is there (CI's virtual one). The pictures go to the folder KESTRIN_MOMENTS names: here
// road-moments/ beside the test program, where they stay for a look after the run.
TEST_F(GameBoot, NamedMomentsMatchTheirReferences) {
  const bool display = std::getenv("DISPLAY") != nullptr;
  for (const bool vulkan : {false, true}) {
    if (vulkan && !display) continue;
    SCOPED_TRACE(vulkan ? "Vulkan backend" : "software GE");
    // Kept in the build folder after the test (CI's artefacts), made afresh by each run.
    const std::string moments = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "road-moments" /
                                 (vulkan ? "vulkan" : "software"))
                                    .string();
    std::filesystem::remove_all(moments);
    std::map<std::string, const char*> env{{"KESTRIN_MOMENTS", moments.c_str()}};
    if (vulkan) env.insert({{"KESTRIN_GPU", nullptr}, {"SDL_VIDEODRIVER", nullptr}, {"KESTRIN_UNTHROTTLED", "1"}});
    const Outcome r = boot("30", 300, "1000", env);
    ASSERT_EQ(r.exit_code, 0) << describe(r);
    if (vulkan) { EXPECT_THAT(r.out + r.err, HasSubstr("gegpu: full GPU GE active")) << describe(r); }
    for (const char* moment : {"loading"}) {
      SCOPED_TRACE(moment);
      const std::string line = std::string("[moment] ") + moment + ": wrote " + moments + "/" + moment + ".png";
      const size_t at = r.out.find(line);
      ASSERT_NE(at, std::string::npos) << r.out;
      EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << "dumped twice";
      EXPECT_TRUE(road_moment_matches(moments + "/" + moment + ".png", moment));
    }
    // Only moments the run reached.
    EXPECT_FALSE(std::filesystem::exists(moments + "/title.png"));
  }
  if (!display) GTEST_SKIP() << "the Vulkan backend's pictures need a display (CI runs the tests under Xvfb)";
}

// The joined road from the test build's scripted run: one disc with the front end, the mission
// and its stage, and the road's pad script. The run walks the front end's screens into the
// sortie, loads the mission and flies the attack: the shots destroy the ground vehicle and the
// mission clears; the sortie hands over to the replay, START ends it and the results of the won
// mission (screen 19) follow. The run ends with the mission won; the named moments it reaches
// are taken (into road-moments/<folder> beside the test program) and match their references,
// and the kill's explosion shows where the vehicle was.
// On the Vulkan backend the test is skipped where no device can present, and a channel may
// differ from the software GE's reference by one step of a 16-bit framebuffer's 5-bit channel
// (9 in the picture): the two backends' interpolated colours agree within 2 before the game's
// 16-bit framebuffer keeps 5 bits of them, and where a colour lies near a step's edge (the
// sky's gradient) that small difference lands on neighbouring steps. In the 60 FPS mode the
// same script wins (its stretches start from the game's events, and the flight moves as far a
// second); the moments are written, but taken at other instants than the references'.
void GameBoot::walk_the_road(bool vulkan, const char* fps, int runs, std::vector<std::string>* traces) {
  const bool sixty = std::string(fps) == "60";
  const char* folder = vulkan ? "road-vulkan" : sixty ? "road-60" : "road";
  std::map<std::string, const char*> env{{"KESTRIN_GPU", "0"}};
  if (vulkan) env = {{"KESTRIN_GPU", "1"}, {"SDL_VIDEODRIVER", nullptr}};
  plant_road(game);
  const std::string script = dir / "input.txt";
  std::ofstream(script) << synthetic_road_script();
  const std::string moments =
      (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "road-moments" / folder).string();
  ASSERT_TRUE(game.write_iso(dir / "game.iso"));
  ASSERT_TRUE(SyntheticGame::write_fonts(dir.path()));
  const std::string digest = game.digest_hex(), frames = std::to_string(kSyntheticRoadVblanks);
  char watch[32];
  std::snprintf(watch, sizeof watch, "%#x", g_Nav.addr + kNavScreenWord);
  env.insert({{"KESTRIN_TEST_BOOT_SHA256", digest.c_str()},
              {"KESTRIN_TEST_ENTRY", "game"},
              {"KESTRIN_FPS", fps},
              {"KESTRIN_FONTDIR", dir.path().c_str()},
              {"KESTRIN_NOAUDIO", "1"},
              {"KESTRIN_UNTHROTTLED", "1"},
              {"KESTRIN_WATCH_U32", watch},
              {"KESTRIN_MOMENTS", moments.c_str()}});
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1) + " of " + std::to_string(runs));
    const std::string hashes = dir / ("hash" + std::to_string(run) + ".csv");
    // Each run takes its moments afresh.
    std::filesystem::remove_all(moments);
    // The picture-hash trace only where it is compared: every presented frame is hashed while
    // the run writes one.
    std::vector<std::string> args{"--iso", "game.iso", "--frames", frames, "--script", script};
    if (traces) args.insert(args.end(), {"--hash-file", hashes});
    const Outcome r = run_program(kTestProgramPath, args, dir.path(), env);
    if (vulkan && r.out.find(" swapchain, gamepad ") == std::string::npos)
      GTEST_SKIP() << "no Vulkan device can present here: " << r.err.substr(0, 2000);
    EXPECT_EQ(r.exit_code, 0) << describe(r);
    const std::string last = "[run] mission won\n";
    ASSERT_GE(r.out.size(), last.size()) << describe(r);
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last) << r.out;
    EXPECT_THAT(r.out, HasSubstr("[hle] KESTRIN_TEST_INPUT: a script of "));
    // The front end's road (start-up save data, notice, title, mode select, mission select,
    // briefing, hangar, the launch movie's screen), the sortie, the mission replay and the won
    // mission's results.
    EXPECT_EQ(screens(r.out), (std::vector<s32>{0, 4, 5, 6, 7, 8, 10, 11, 21, 12, 20, 19})) << r.out;
    EXPECT_THAT(r.out, Not(HasSubstr("[stand-in] ")));
    // Each stretch of the script started from its event.
    for (const char* event :
         {"when screen 5", "until screen 6", "until screen 11", "until screen 21", "when aircraft", "when screen 20"})
      EXPECT_THAT(r.out, HasSubstr(std::string("[ctrl] KESTRIN_TEST_INPUT: ") + event + ": at vblank ")) << event;
    if (sixty) { EXPECT_THAT(r.out, HasSubstr("[framerate] native 60 FPS")); }
    for (const char* moment : {"title", "briefing", "hangar", "flight", "explosion", "results"}) {
      SCOPED_TRACE(moment);
      const std::string line = std::string("[moment] ") + moment + ": wrote " + moments + "/" + moment + ".png";
      ASSERT_NE(r.out.find(line), std::string::npos) << r.out;
      if (std::string(moment) == "flight" || std::string(moment) == "explosion") {
        EXPECT_TRUE(ground_reaches_the_bottom_edge(moments + "/" + moment + ".png"));
      }
      if (sixty) continue;
      if (std::string(moment) == "explosion")
        EXPECT_TRUE(explosion_where_the_vehicle_was(moments + "/" + moment + ".png"));
      else
        EXPECT_TRUE(
            road_moment_matches(moments + "/" + moment + ".png", std::string("road_") + moment, vulkan ? 9 : 2));
    }
    if (traces) traces->push_back(slurp(hashes));
  }
}

// The road on the software GE, walked twice: both runs win the mission, and the two show the
// same pictures, frame for frame. The picture-hash trace has one line per presented frame, its
// pictures change along the way, and the two runs' traces are equal. Both runs have the same
// options and switches (the moments taken in each), so nothing but the game's own course can set
// their pictures apart.
TEST_F(GameBoot, ScriptedRoadRunsFromTheFirstScreenToTheMissionWon) {
  std::vector<std::string> traces;
  walk_the_road(false, "30", 2, &traces);
  if (HasFatalFailure()) return;
  ASSERT_EQ(traces.size(), 2u);
  // One line per vblank presented, and pictures that change along the way.
  std::set<std::string> hashes;
  size_t lines = 0;
  for (size_t at = traces[0].find('\n') + 1; at < traces[0].size(); ++lines) {
    const size_t eol = traces[0].find('\n', at);
    const std::string line = traces[0].substr(at, eol - at);
    hashes.insert(line.substr(line.rfind(',') + 1));
    at = eol + 1;
  }
  EXPECT_GE(lines, kSyntheticRoadVblanks - 10);
  EXPECT_GE(hashes.size(), 20u);
  EXPECT_EQ(traces[0], traces[1]);
}

// The same road and script in the 60 FPS mode: one engine tick a vblank reaches the same mission
// result.
TEST_F(GameBoot, SixtyFpsModeWalksTheRoadToTheMissionWon) { walk_the_road(false, "60"); }

// The same road on the Vulkan GE backend, in a window (the CPU device on CI's virtual display):
// the mission is won there too, and its moments match the same references within the
// tolerance the two backends are held to.
TEST_F(GameBoot, VulkanBackendWalksTheRoadToTheMissionWon) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display to open a window on";
  // The smallest window: the CPU device presents every vblank.
  std::ofstream(dir / "kestrin.toml") << "[output]\nwindow_scale = 1\n";
  walk_the_road(true);
}

// In the 60 FPS mode the gate opens at every vblank: the front end's frames flip at each.
TEST_F(GameBoot, SixtyFpsModeFlipsEveryVblank) {
  const Outcome r = boot("60", 220, "1000");
  ASSERT_EQ(r.exit_code, 0) << describe(r);
  EXPECT_THAT(r.out, HasSubstr("[framerate] native 60 FPS"));
  EXPECT_THAT(r.out, HasSubstr("[hle] savedata LIST \"SYSTEM*\": 0 entries"));
  const auto flips = watched_values(r.out, g_FlipCount.addr);
  ASSERT_GE(flips.size(), 100u) << r.out;
  for (size_t i = flips.size() - 20; i < flips.size(); ++i) {
    EXPECT_EQ(flips[i].second, flips[i - 1].second + 1);
    EXPECT_EQ(flips[i].first, flips[i - 1].first + 1);
  }
}

}  // namespace
