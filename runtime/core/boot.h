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
inline constexpr const char* kBootBinPath = "PSP_GAME/SYSDIR/BOOT.BIN";
inline constexpr u32 kBootBinSize = 3489696;         // 0x353FA0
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
int boot_iso_load(u8* dest, u32 capacity, u32* out_size, char* err, size_t err_size);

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
