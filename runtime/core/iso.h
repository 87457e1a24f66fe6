// The game disc: one linear, sector-addressed view of the disc, whatever form the user's
// copy takes. Two forms mount:
//  - an ISO 9660 image file (the user's uncompressed image of the disc);
//  - an extracted disc folder: the disc's files as host files plus "disc.manifest", which
//    records the sector each file came from. Inside such a folder the large data archive may
//    itself be extracted: "cdi/cdi.manifest" maps archive offsets to per-asset files in cdi/,
//    and reads of the archive are served from them (the archive overlay).
// The game addresses its data by absolute disc offsets, so the folder form reproduces every
// byte position of the disc: file contents at their sector, zeros in the slack of each
// file's last sector. There is one mounted disc at a time; everything runs on the main
// thread.
//
// Disc contents are outside input: every directory record, extent and manifest line is
// checked, and a bad one makes the lookup or read fail; nothing is read outside the image
// or written outside the caller's buffer.
#pragma once
#include <string>

#include "runtime/core/types.h"

inline constexpr u32 kIsoSectorSize = 2048;

// Mounts an image file, or a folder when path is a directory. Any previous mount is
// discarded first; a failed mount leaves nothing mounted. Returns 1 when mounted, else 0
// (the reason is printed to standard error for folders; the caller reports a bad image).
int iso_mount(const char* path);
// Why the last iso_mount failed, in a few words for the user: the system's reason
// ("No such file or directory", "Permission denied"), "not a regular file" (a FIFO or a
// device, which is never opened for reading), or what is wrong with the image or folder.
// Empty after a successful mount.
const char* iso_mount_error();
// The kind of the last failed mount, so that a message gives the advice that fits it.
enum class IsoMountFailure {
  kNone,        // the last mount succeeded, or none failed yet
  kUnreadable,  // the path cannot be opened or read, or is neither a regular file nor a folder
  kNotAnImage,  // a file that opened but holds no ISO 9660 image (too short, no volume descriptor)
  kFolder,      // a folder that is no usable disc folder (the mount printed what it lacks)
};
IsoMountFailure iso_mount_failure();
// Non-zero while an image file or a folder with at least one manifest entry is mounted.
int iso_mounted();
// Non-zero in folder mode.
int iso_is_directory();
// Size of the disc in bytes: the image file's length, or in folder mode the end of the
// last file's sectors raised to the manifest's "image-size".
s64 iso_image_size();

// Looks up a file by its path from the disc root ("PSP_GAME/SYSDIR/BOOT.BIN"; leading '/'
// are skipped; case-insensitive; a ";1" style version suffix on the disc is ignored).
// Returns 1 with the file's disc byte offset and byte size, or 0 (outputs untouched) when
// no file has that path or the disc's directories are damaged.
int iso_find(const char* path, s64* offset, s64* size);

// Reads length bytes at disc byte offset into buf. Returns 1 when every byte was produced,
// 0 on any failure (buf may then be partly written). A length of 0 succeeds.
int iso_pread(s64 offset, void* buf, u32 length);

// Reads length bytes at disc byte offset into guest RAM at addr (each byte at
// (addr + i) & 0x1FFFFFFF). Returns 0 when nothing is mounted or a read fails, else 1.
int iso_read(s64 offset, u8* ram, u32 addr, u32 length);

// ---- folder mode's records ----------------------------------------------------------------
// One line of disc.manifest.
struct DiscFileEntry {
  u64 sector;             // first 2048-byte sector on the disc
  s64 size;               // length in bytes
  std::string name;       // disc path as written in the manifest (at most 191 characters)
  std::string host_path;  // "<folder>/<name>"
};

// One line of cdi/cdi.manifest.
struct CdiRegionEntry {
  s64 offset;             // byte offset inside the archive
  s64 size;               // length in bytes
  std::string host_path;  // "<folder>/cdi/<name>"
};

// Sort orders of the two manifests: ascending sector, ascending archive offset.
bool cmp_lba(const DiscFileEntry& a, const DiscFileEntry& b);
bool cmp_cdi(const CdiRegionEntry& a, const CdiRegionEntry& b);
