// Loading the game executable: boot_iso_load checks that the mounted disc is the supported
// release, reads BOOT.BIN from it, verifies its size and SHA-256 digest, and relocates it
// into the memory image the translated code expects at guest 0x08804000. The translated
// functions were made from exactly this executable, so any other BOOT.BIN is refused.
#pragma once
#include <cstddef>

#include "runtime/core/guest_memory.h"
#include "runtime/core/sha256.h"
#include "runtime/core/types.h"

// The supported release (disc identifier QZTA58213).
inline constexpr const char* kBootDiscId = "QZTA58213";
// The file that names the disc: its DISC_ID entry holds the identifier.
inline constexpr const char* kBootParamSfoPath = "PSP_GAME/PARAM.SFO";
inline constexpr const char* kBootBinPath = "PSP_GAME/SYSDIR/BOOT.BIN";
inline constexpr u32 kBootBinSize = 3489696;  // 0x353FA0
inline constexpr const char* kBootArchivePath = "PSP_GAME/USRDIR/REGFILE.CDI";
inline constexpr s64 kBootArchiveOffset = 0x2F90000;  // byte offset in the disc image
inline constexpr s64 kBootArchiveSize = 0x3FD85000;
inline constexpr u32 kBootImageSize = 3785392;       // 0x39C2B0, the relocated memory image
inline constexpr u32 kBootLoadAddress = kImageBase;  // 0x08804000
inline constexpr u32 kBootEntryOffset = 0x128;       // the entry function is at 0x08804128
// Section type of the executable's relocation table.
inline constexpr u32 kBootRelocSectionType = 0x700000A0;

// Reads, verifies and relocates BOOT.BIN from the mounted disc into dest (capacity bytes;
// at least kBootImageSize). Returns 1 with *out_size = kBootImageSize and prints the
// "[boot] verified" line; on failure returns 0 with *out_size = 0 and a message for the user
// in err (cut to err_size bytes, always terminated). dest may then hold a partial image.
// A disc whose identifier is not kBootDiscId is refused before its executable is read.
int boot_iso_load(u8* dest, u32 capacity, u32* out_size, char* err, size_t err_size);

// What the mounted disc says of itself: its identifier and the digest of its executable, for
// the disc check and for a player who gives a build the digest of their own copy.
struct BootDiscInfo {
  // The DISC_ID of PSP_GAME/PARAM.SFO: 1 to 15 capital letters and digits. Empty when the disc
  // has no readable PARAM.SFO, no such entry, or a value of any other form.
  char id[16];
  // PSP_GAME/SYSDIR/BOOT.BIN: whether the disc has it, its size, and its SHA-256 (when it was
  // read whole; executables above kBootInfoMaxExecutable are not read).
  bool has_executable;
  bool digest_known;
  s64 executable_size;
  u8 digest[kSha256Size];
};
inline constexpr s64 kBootInfoMaxExecutable = 64 << 20;
BootDiscInfo boot_disc_info();

// The DISC_ID entry of a PARAM.SFO file's bytes, as BootDiscInfo::id describes it (out holds
// out_size bytes, at least 16; always terminated). 0 with an empty out when there is none.
int boot_sfo_disc_id(const u8* sfo, size_t size, char* out, size_t out_size);

// Lays the kBootBinSize bytes of the executable in input out as the memory image in dest
// (capacity bytes): loadable segments copied, the rest zero, relocations applied for a
// load at 0x08804000. Returns 1, or 0 when the executable is malformed, a segment or
// relocation falls outside the image, or capacity is below kBootImageSize (then nothing is
// written).
int relocate(const u8* input, u8* dest, u32 capacity);

// The digest BOOT.BIN must have. It is fixed when the program is built (the build setting
// KESTRIN_BOOT_SHA256); tests and tools that load executables of their own set another one.
// A null digest restores the built-in one.
const u8* boot_expected_digest();
void boot_set_expected_digest(const u8* digest);
// True while the expected digest is all zeros (a build given none): every executable is then
// refused with a message that says so, rather than one that blames the disc.
bool boot_digest_missing();
