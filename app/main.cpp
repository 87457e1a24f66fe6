// kestrin-sdl3: runs the game from the player's own disc image.
//
// Start-up runs in one fixed order: the command line, the disc image, the settings, guest RAM,
// the game image, the crash reports and the watchdog, the runtime services and the first
// guest context. The game's entry function then runs once on the scheduler's own fiber, and
// the scheduler runs the game's threads until none can run any more. Every start-up failure
// prints one plain message and ends with the exit code of its kind:
//   0 normal end, help, passed check or self-test
//   1 host resources (the game window among them), developer image, missing entry function,
//     failed self-test, a run that ended before the game showed its first frame
//   2 disc image not found, ambiguous, unreadable or refused (so is a file given as a developer
//     image that is none: a compressed disc, an executable, text); a command line it cannot read
//   3 watchdog (watchdog.h)
// A scripted run (--iso DISC with --frames N) ends with the game's own mission result instead:
//   0 mission won, 4 mission lost, 5 no mission result within the N frames
// SIGINT and SIGTERM end the run through the normal shutdown, then the process by that signal
// (stop_signals.h).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "app/build_info.h"
#include "app/wiring.h"
#include "game/patches/game_facts.h"
#include "game/patches/patches.h"
#include "runtime/core/alx.h"
#include "runtime/core/boot.h"
#include "runtime/core/data_table.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/iso.h"
#include "runtime/core/recomp.h"
#include "runtime/core/stand_ins.h"
#include "runtime/core/sysmem.h"
#include "runtime/core/threadman.h"
#include "runtime/ge/diag/ge_diag.h"
#include "runtime/ge/display/display_service.h"
#include "runtime/ge/frontend/ge_list.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/media/audio.h"
#include "runtime/mods/mod_api.h"
#include "runtime/mods/mod_loader.h"
#include "runtime/mods/param_tables.h"
#include "runtime/mods/script_host.h"
#include "runtime/platform/crash_report.h"
#include "runtime/platform/host_fs.h"
#include "runtime/platform/stop_signals.h"
#include "runtime/platform/switches.h"
#include "runtime/platform/watchdog.h"
#include "runtime/shell/present.h"

namespace {

// The usage text; print_usage adds where the player's files are and which pages to read next.
constexpr const char* k_usage =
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

constexpr const char* k_window_title = "Velmora - Stormveil";

// The game image lies at kImageBase and may fill guest RAM to its end.
constexpr u32 kImageCapacity = kGuestRamSize - (kImageBase & kGuestAddrMask);  // 0x177FC000
// Scratch memory of the image check.
constexpr u32 kCheckScratchSize = 0x400000;

// The first guest context: the state the PSP's loader hands the executable's entry.
constexpr u32 kEntryAddr = kImageBase + kBootEntryOffset;  // 0x08804128
constexpr u32 kArgAddr = 0x09FFFED0;
constexpr char k_arg[] = "disc0:/PSP_GAME/SYSDIR/EBOOT.BIN";
constexpr u32 kFirstK0 = 0x09FFFF00;
constexpr u32 kFirstGp = 0x08A6D200;
constexpr u32 kFirstSp = 0x09FFFE90;
constexpr u32 kFirstRa = 0x08000030;

enum class Mode { kHelp, kVersion, kUsageError, kPlay, kCheck, kSelfTest, kDeveloper };

struct Launch {
  Mode mode;
  bool beside_program = false;  // play with no argument: the program's own folder
  std::string iso;              // the named disc image; empty: search the working directory
  std::string image;            // developer launch: the prepared image file
  std::string error;            // kUsageError: what is wrong with the command line
  // A scripted run: the vblanks it runs, the timed pad script, the picture-hash file.
  std::string frames, script, hash_file;
  bool bare_image = false;  // the developer image was named without --image: it may be a disc
};

// Exit statuses of a scripted run.
constexpr int kRunWon = 0, kRunLost = 4, kRunNoResult = 5;

// The options of a scripted run after --iso DISC, each with its value; false with the reason in
// l.error for anything else.
bool parse_run_options(Launch& l, int argc, char** argv, int first) {
  for (int i = first; i < argc; i += 2) {
    const std::string opt = argv[i];
    std::string* into = opt == "--frames"      ? &l.frames
                        : opt == "--script"    ? &l.script
                        : opt == "--hash-file" ? &l.hash_file
                                               : nullptr;
    if (!into) {
      l.error = (opt[0] == '-' ? "unknown option " : "unexpected argument ") + opt;
      return false;
    }
    if (i + 1 >= argc || !*argv[i + 1]) {
      l.error = opt + " needs a value";
      return false;
    }
    *into = argv[i + 1];
  }
  if (l.frames.empty() && (!l.script.empty() || !l.hash_file.empty())) {
    l.error = "a scripted run needs --frames N";
    return false;
  }
  if (!l.frames.empty() && (l.frames.find_first_not_of("0123456789") != std::string::npos || l.frames.size() > 12 ||
                            l.frames == "0" || l.frames[0] == '0')) {
    l.error = "--frames takes a number of vblanks from 1";
    return false;
  }
  return true;
}

bool has_iso_extension(const std::string& name) {
  if (name.size() < 4) return false;
  const char* ext = name.c_str() + name.size() - 4;
  return ext[0] == '.' && std::tolower(static_cast<unsigned char>(ext[1])) == 'i' &&
         std::tolower(static_cast<unsigned char>(ext[2])) == 's' &&
         std::tolower(static_cast<unsigned char>(ext[3])) == 'o';
}

// A disc as a player names it: a name ending in .iso, or a folder (a disc folder; a prepared
// memory image is never one).
bool names_a_disc(const std::string& arg) {
  std::error_code ec;
  return has_iso_extension(arg) || std::filesystem::is_directory(arg, ec);
}

// The developer launch's disc when the command line names none.
std::string developer_disc() {
  const char* env = switch_value(Switch::KESTRIN_ISO);
  return env && *env ? env : "game.iso";
}

// The mode, from the first argument; each mode takes at most its own operands.
Launch parse_command_line(int argc, char** argv) {
  if (argc < 2) return {Mode::kPlay, true};
  const std::string first = argv[1];
  const int operands = argc - 2;
  const auto operand = [&](int i) { return i < operands ? std::string(argv[2 + i]) : std::string(); };
  const auto taking = [&](Launch l, int most) {
    if (operands > most) return Launch{Mode::kUsageError, false, {}, {}, "unexpected argument " + operand(most)};
    return l;
  };
  if (first == "--help" || first == "-h") return {Mode::kHelp};
  if (first == "--version" || first == "-v") return taking({Mode::kVersion}, 0);
  if (first == "--iso") {
    // The disc, then the options of a scripted run.
    const bool disc = operands > 0 && argv[2][0] != '-';
    Launch l{Mode::kPlay, false, disc ? operand(0) : std::string()};
    if (!parse_run_options(l, argc, argv, disc ? 3 : 2)) return {Mode::kUsageError, false, {}, {}, l.error};
    if (!l.frames.empty() && l.iso.empty()) return {Mode::kUsageError, false, {}, {}, "a scripted run names its disc"};
    return l;
  }
  if (first == "--check-iso") return taking({Mode::kCheck, false, operand(0)}, 1);
  if (first == "--selftest") return taking({Mode::kSelfTest}, 0);
  if (first == "--image") {
    if (operands < 1) return {Mode::kUsageError, false, {}, {}, "--image needs the image file"};
    return taking({Mode::kDeveloper, false, operands > 1 ? operand(1) : developer_disc(), operand(0)}, 2);
  }
  if (first[0] == '-') return {Mode::kUsageError, false, {}, {}, "unknown option " + first};
  if (names_a_disc(first)) return taking({Mode::kPlay, false, first}, 0);
  Launch l{Mode::kDeveloper, false, operands > 0 ? operand(0) : developer_disc(), first};
  l.bare_image = true;
  return taking(l, 1);
}

// Makes the program's own folder the working directory; quietly nothing when its path
// cannot be had.
void enter_program_folder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.native().size() > 4096 || !exe.has_parent_path()) return;
  std::filesystem::current_path(exe.parent_path(), ec);
}

// The regular files of the working directory whose names end in ".iso", in any case.
std::vector<std::string> find_isos() {
  std::vector<std::string> found;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code type_ec;
    if (has_iso_extension(name) && it->is_regular_file(type_ec)) found.push_back(name);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// The path made absolute (not resolved: links and ".." stay as given), for messages.
std::string absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.string();
}

// The path as one word of a POSIX shell command: as it stands when it has nothing the shell
// would read, else in single quotes.
std::string shell_word(const std::string& s) {
  const bool plain = !s.empty() && s.find_first_not_of(
                                       "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                       "0123456789_-+=.,/:@%") == std::string::npos;
  if (plain) return s;
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A file of the source tree this program was built from: its full path while the tree is
// there, else its path inside the tree.
std::string source_file(const char* relative) {
  const std::string full = std::string(kAppSourceDir) + "/" + relative;
  std::error_code ec;
  return std::filesystem::exists(full, ec) ? full : relative;
}

// The player's folder, where Play.sh and scripts/run.sh start the program: KESTRIN_USER_DIR,
// else $XDG_DATA_HOME/kestrin, else ~/.local/share/kestrin.
std::string user_folder() {
  if (const char* dir = switch_value(Switch::KESTRIN_USER_DIR); dir && *dir) return dir;
  if (const char* xdg = switch_value(Switch::XDG_DATA_HOME); xdg && *xdg) return std::string(xdg) + "/kestrin";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "~") + "/.local/share/kestrin";
}

void print_usage(std::FILE* to) {
  std::fputs(k_usage, to);
  std::fprintf(to,
               "Play.sh and scripts/run.sh keep your settings and saves in %s\n"
               "(KESTRIN_USER_DIR names another folder); kestrin-sdl3 started directly uses the folder it is\n"
               "started in. Every environment switch: %s\n"
               "Giving a build the game executable's digest: %s, \"The game executable's digest\".\n",
               user_folder().c_str(), source_file("docs/switches.md").c_str(), source_file("README.md").c_str());
}

std::string hex(const u8* bytes, size_t n) {
  static constexpr char k_digits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += k_digits[bytes[i] >> 4];
    out += k_digits[bytes[i] & 15];
  }
  return out;
}

// The digest this build accepts, or "none".
std::string accepted_digest() { return boot_digest_missing() ? "none" : hex(boot_expected_digest(), kSha256Size); }

// What the disc check shows of the mounted disc: its id and its executable's digest.
void print_disc_info(const BootDiscInfo& info, const std::string& disc) {
  if (!*info.id)
    std::printf("[check] %s has no disc id (%s)\n", disc.c_str(), kBootParamSfoPath);
  else if (std::strcmp(info.id, kBootDiscId) == 0)
    std::printf("[check] %s is %s, the supported release\n", disc.c_str(), info.id);
  else
    std::printf("[check] %s is %s, not the supported release (%s)\n", disc.c_str(), info.id, kBootDiscId);
  if (!info.has_executable)
    std::printf("[check] %s: not on the disc\n", kBootBinPath);
  else if (!info.digest_known)
    std::printf("[check] %s: %lld bytes, not read\n", kBootBinPath, static_cast<long long>(info.executable_size));
  else
    std::printf("[check] %s: %lld bytes, SHA-256 %s\n", kBootBinPath, static_cast<long long>(info.executable_size),
                hex(info.digest, kSha256Size).c_str());
}

// After a refused disc: a build given no digest says how to give it the digest of the player's
// own copy when the disc is the supported release with an executable of its size.
void advise_pinning(const std::string& disc) {
  if (!boot_digest_missing()) return;
  const BootDiscInfo info = boot_disc_info();
  if (std::strcmp(info.id, kBootDiscId) != 0 || !info.digest_known || info.executable_size != kBootBinSize) return;
  std::fprintf(stderr,
               "This disc is the supported release (%s). To let this build start your copy, give it your\n"
               "executable's digest once; the build keeps it (%s, \"The game executable's digest\"):\n"
               "  KESTRIN_BOOT_SHA256=%s %s --iso %s\n",
               kBootDiscId, source_file("README.md").c_str(), hex(info.digest, kSha256Size).c_str(),
               shell_word(source_file("scripts/run.sh")).c_str(), shell_word(absolute(disc)).c_str());
}

// Sets an environment variable only when it is unset or empty.
void default_env(Switch s, const char* value) {
  const char* v = switch_value(s);
  if (!v || !*v) setenv(switch_name(s), value, 1);
}

// The advice after a file that holds no disc image.
constexpr const char* k_not_an_image_advice =
    "Use a complete, uncompressed .iso file. CSO/PBP files are not supported.\n";

// Why a file given as the developer launch's memory image is none, or empty when it may be one
// (or cannot be read, or is empty: the launch then says so). A memory image is the executable
// laid out as guest memory by tools/prxload/prxload.py. What a player has instead is named: a
// compressed or packed disc, the executable itself, text.
std::string not_a_memory_image(const std::string& path) {
  HostFile* f = host_fs_open_read(path);
  if (!f) return {};
  unsigned char head[0x10000];
  const long long n = host_fs_read(f, head, sizeof head);
  host_fs_close(f);
  if (n < 0) return {};
  static constexpr struct {
    const char* magic;
    size_t length;
    const char* what;
  } k_kinds[] = {
      {"CISO", 4, "a CSO-compressed disc image"},
      {"ZISO", 4, "a ZSO-compressed disc image"},
      {"DAX\0", 4, "a DAX-compressed disc image"},
      {"\0PBP", 4, "a PBP package"},
      {"\x7f"
       "ELF",
       4, "an executable, not its memory image (tools/prxload/prxload.py prepares one)"},
      {"~PSP", 4, "an encrypted executable, not a memory image"},
  };
  for (const auto& k : k_kinds)
    if (static_cast<size_t>(n) >= k.length && std::memcmp(head, k.magic, k.length) == 0) return k.what;
  // Code and its zero-filled gaps hold zero bytes; text holds none.
  if (n > 0 && std::memchr(head, 0, static_cast<size_t>(n)) == nullptr)
    return "text, neither a disc image nor a memory image";
  return {};
}

// Reads the developer image file whole to guest kImageBase. Returns its size, or 0 after a
// message.
long load_developer_image(const char* path) {
  HostFile* f = host_fs_open_read(path);
  if (!f) {
    std::fprintf(stderr,
                 "[kestrin] cannot open image %s\n"
                 "          generate it with:\n"
                 "          python tools/prxload/prxload.py EBOOT.elf --emit-image generated/image.bin\n"
                 "          (a disc image or disc folder is played with --iso PATH)\n",
                 path);
    return 0;
  }
  const u64 size = host_fs_file_size(f);
  if (size < 1 || size > kImageCapacity) {
    std::fprintf(stderr, "[kestrin] implausible image size %ld\n", static_cast<long>(size));
    host_fs_close(f);
    return 0;
  }
  u8* dest = guest_ptr(g_ram, kImageBase);
  u64 done = 0;
  while (done < size) {
    const long long n = host_fs_read(f, dest + done, size_t(size - done));
    if (n <= 0) break;
    done += u64(n);
  }
  host_fs_close(f);
  if (done != size) {
    std::fprintf(stderr, "[kestrin] short read on %s\n", path);
    return 0;
  }
  return static_cast<long>(size);
}

// The register state of the entry call: a0/a1 the argument string, the stack just below it.
void build_first_context(GuestContext* ctx, u8* ram) {
  std::memset(ctx, 0, sizeof *ctx);
  guest_context_reset(ctx);
  static_assert(sizeof k_arg == 33);
  guest_write(ram, kArgAddr, k_arg, sizeof k_arg);  // the zero byte lands at 0x09FFFEF0
  ctx->a0() = sizeof k_arg;
  ctx->a1() = kArgAddr;
  ctx->r[R_K0] = kFirstK0;
  ctx->r[R_GP] = kFirstGp;
  ctx->sp() = kFirstSp;
  ctx->ra() = kFirstRa;
  ctx->fcr31 = kFcr31Initial;
  ctx->pc = kEntryAddr;
}

// Guest threads that are neither dormant nor dead.
int live_threads() {
  int live = 0;
  for (const GuestThread& t : g_threads)
    if (t.in_use && !(t.status & (kThreadDormant | kThreadDead))) ++live;
  return live;
}

// The vblanks a scripted run was given.
u64 max_frames() { return std::strtoull(switch_value(Switch::KESTRIN_MAX_FRAMES), nullptr, 10); }

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  // Before any thread exists, so that every thread leaves the signals to the watcher.
  stop_signals_install();
  Launch launch = parse_command_line(argc, argv);
  // A file named without --image is a disc when it holds one, whatever its name; one that holds
  // neither a disc nor a memory image is refused as a disc is. Checked before anything starts.
  if (launch.mode == Mode::kDeveloper) {
    if (launch.bare_image && iso_mount(launch.image.c_str())) {
      launch = Launch{Mode::kPlay, false, launch.image};
    } else if (const std::string why = not_a_memory_image(launch.image); !why.empty()) {
      if (launch.bare_image)
        std::fprintf(stderr, "Cannot read ISO: %s\nReason: %s\n%s", absolute(launch.image).c_str(), why.c_str(),
                     k_not_an_image_advice);
      else
        std::fprintf(stderr, "Cannot use image: %s\nReason: %s\n", absolute(launch.image).c_str(), why.c_str());
      return 2;
    }
  }
  switch (launch.mode) {
    case Mode::kHelp: print_usage(stdout); return 0;
    case Mode::kVersion:
      std::printf("kestrin-sdl3 %s, built %s\naccepted game executable (%s) SHA-256: %s\n", KESTRIN_VERSION, kBuildDate,
                  kBootBinPath, accepted_digest().c_str());
      return 0;
    case Mode::kUsageError:
      std::fprintf(stderr, "%s\n\n", launch.error.c_str());
      print_usage(stderr);
      return 2;
    default: break;
  }

  // ---- the disc image of play and check modes ---------------------------------------------
  std::string iso = launch.iso;
  if (launch.mode == Mode::kPlay || launch.mode == Mode::kCheck) {
    if (launch.beside_program) enter_program_folder();
    if (iso.empty()) {
      std::error_code ec;
      const std::string here = std::filesystem::current_path(ec).string();
      const char* name_it = launch.beside_program         ? "start Play.sh with its path (Play.sh PATH)"
                            : launch.mode == Mode::kCheck ? "name it: kestrin-sdl3 --check-iso PATH"
                                                          : "name it: kestrin-sdl3 --iso PATH";
      const std::vector<std::string> found = find_isos();
      if (found.empty()) {
        std::fprintf(stderr,
                     "No game ISO found in %s.\n"
                     "Put your US Velmora ISO (QZTA58213) there%s, or %s.\n",
                     here.c_str(), launch.beside_program ? ", beside Play.sh" : "", name_it);
        return 2;
      }
      if (found.size() > 1) {
        std::fprintf(stderr, "More than one ISO found in %s:\n", here.c_str());
        for (const std::string& f : found) std::fprintf(stderr, "  %s\n", f.c_str());
        std::fprintf(stderr, "Keep one ISO there, or %s.\n", name_it);
        return 2;
      }
      iso = found[0];
    }
    if (!iso_mount(iso.c_str())) {
      std::fprintf(stderr, "Cannot read ISO: %s\nReason: %s\n", absolute(iso).c_str(), iso_mount_error());
      // Only a file that opened but holds no image may be a compressed or container copy.
      if (iso_mount_failure() == IsoMountFailure::kNotAnImage) std::fputs(k_not_an_image_advice, stderr);
      return 2;
    }
  }
  char err[512] = "";
  if (launch.mode == Mode::kCheck) {
    print_disc_info(boot_disc_info(), absolute(iso));
    std::unique_ptr<u8[]> scratch(new (std::nothrow) u8[kCheckScratchSize]);
    if (!scratch) {
      std::fputs("Not enough memory to verify the ISO.\n", stderr);
      return 2;
    }
    u32 size = 0;
    if (!boot_iso_load(scratch.get(), kCheckScratchSize, &size, err, sizeof err)) {
      std::fprintf(stderr, "%s\n", err);
      advise_pinning(iso);
      return 2;
    }
    return 0;
  }
  // A scripted run hands its options to the switches that do the work.
  const bool scripted = !launch.frames.empty();
  if (scripted) {
    setenv(switch_name(Switch::KESTRIN_MAX_FRAMES), launch.frames.c_str(), 1);
    if (!launch.script.empty()) setenv(switch_name(Switch::KESTRIN_TEST_INPUT), launch.script.c_str(), 1);
    if (!launch.hash_file.empty()) setenv(switch_name(Switch::KESTRIN_TEST_VIDEO_HASH), launch.hash_file.c_str(), 1);
  }
  if (launch.mode == Mode::kPlay) {
    default_env(Switch::KESTRIN_WATCHDOG_S, "0");
    default_env(Switch::KESTRIN_FONTDIR, "font");
    default_env(Switch::KESTRIN_MEMSTICK, "memstick");
  }

  // ---- settings and guest RAM ---------------------------------------------------------------
  gfx_settings_load();
  default_env(Switch::KESTRIN_FPS, g_gfx.native_60fps ? "60" : "30");
  std::printf("[kestrin] build %s, settings %s: res_scale=%d frameskip=%d speed=%d%%\n", kBuildDate,
              absolute(gfx_settings_path()).c_str(), g_gfx.res_scale, g_gfx.frameskip, g_gfx.speed_percent);

  if (!guest_ram_try_init()) {
    std::fprintf(stderr, "[kestrin] cannot allocate %u bytes of guest RAM\n", kGuestRamSize);
    return 1;
  }
  if (launch.mode == Mode::kSelfTest) return ge_raster_selftest(g_ram) > 0 ? 1 : 0;

  // ---- the game image at 0x08804000 -----------------------------------------------------------
  long image_size = 0;
  if (launch.mode == Mode::kPlay) {
    u32 size = 0;
    if (!boot_iso_load(guest_ptr(g_ram, kImageBase), kImageCapacity, &size, err, sizeof err)) {
      std::fprintf(stderr, "%s\n", err);
      advise_pinning(iso);
      return 2;
    }
    image_size = static_cast<long>(size);
  } else {
    image_size = load_developer_image(launch.image.c_str());
    if (image_size == 0) return 1;
  }
  // What the game's code keeps beside the image: the start values of its data at provisional
  // addresses; then the function table, which also takes the addresses the image's tables give
  // functions of no known address.
  data_init_write(g_ram);
  func_table_build();
  std::printf("[kestrin] loaded %ld bytes at guest %#010x\n", image_size, kImageBase);
  std::printf("[kestrin] %d recompiled functions\n", static_cast<int>(g_func_count));
  if (launch.mode == Mode::kPlay) {
    std::printf("[kestrin] mounted UMD: %s\n", iso.c_str());
  } else if (iso_mount(iso.c_str())) {
    std::printf("[kestrin] mounted UMD: %s\n", iso.c_str());
  } else {
    std::printf("[kestrin] WARNING: no UMD mounted (%s); disc0: reads will fail\n", iso.c_str());
  }

  crash_report_install(g_ram);
  watchdog_start();

  // ---- the runtime services, in this order ------------------------------------------------------
  // How the layers reach the ones above them, the vblank sequence among them (wiring.h).
  wiring_install();
  if (!present_init(k_window_title) && !present_windowless()) {
    std::fputs(
        "[kestrin] cannot open the game window (the [present] line above says why).\n"
        "          Kestrin needs a desktop session (X11 or Wayland) and a Vulkan driver that can\n"
        "          show pictures in a window (on Debian: mesa-vulkan-drivers). To run without a\n"
        "          window on purpose (tests, frame dumps), set SDL_VIDEODRIVER=dummy.\n",
        stderr);
    present_shutdown();
    return 1;
  }
  // A run without a window on purpose keeps the pace of one with a window.
  if (!present_is_active()) display_pace_without_window(true);
  cpu_set_host_fpu_mode();
  ge_raster_init();
  present_gpu_init();
  hle_init();
  vlm_api_init();
  mod_init(g_ram);
  script_init();
  table_init();
  patches_install(g_ram);
  sysmem_set_partition_begin(kImageBase + static_cast<u32>(image_size));

  // ---- the game's entry, then the scheduler ------------------------------------------------------
  static GuestContext first;
  build_first_context(&first, g_ram);
  threadman_init(g_ram, &first);
  const RecompFn entry = recomp_lookup(kEntryAddr);
  if (!entry) {
    std::fprintf(stderr, "[kestrin] no recompiled function at entry %08x\n", kEntryAddr);
    return 1;
  }
  std::printf("[kestrin] entering module at %08x\n", kEntryAddr);
  entry(&first, g_ram);
  std::printf("[kestrin] module_start returned %d; entering scheduler\n", static_cast<s32>(first.v0()));
  threadman_run();

  // ---- end of the run ----------------------------------------------------------------------------
  std::printf("[kestrin] scheduler idle after %llu us of emulated time\n",
              static_cast<unsigned long long>(threadman_now_us()));
  // A run that ends on its own before the game showed a frame has failed, whatever ended it.
  const char* no_frame = nullptr;
  if (display_game_frames() == 0 && !stop_signal_received() && (!scripted || threadman_vblank_count() < max_frames()))
    no_frame = threadman_exit_requested() ? "the game asked to exit"
               : live_threads() == 0      ? "the game started no thread that runs"
                                          : "every thread of the game waits for another";
  ge_raster_report();
  ge_report_command_usage();
  audio_out_shutdown();
  present_shutdown();
  if (const int sig = stop_signal_received()) stop_signals_end_process(sig);
  // What the run did not run of the game's own code, then a scripted run's result, last.
  stand_ins_report(stdout);
  if (no_frame) {
    std::fprintf(stderr, "[kestrin] the run ended before the game showed its first frame: %s\n", no_frame);
    return 1;
  }
  if (!scripted) return 0;
  switch (game_mission_outcome(g_ram)) {
    case MissionOutcome::kWon: std::printf("[run] mission won\n"); return kRunWon;
    case MissionOutcome::kLost: std::printf("[run] mission lost\n"); return kRunLost;
    case MissionOutcome::kNone: break;
  }
  std::printf("[run] no mission result within %s frames\n", launch.frames.c_str());
  return kRunNoResult;
}
