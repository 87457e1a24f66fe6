// File I/O (fileio.cpp): the IoFileMgrForUser and StdioForUser calls of the game. Every file
// is read-only and comes from the mounted disc (iso.h) or from the replacement folder
// KESTRIN_DISC_PATCH; KESTRIN_DISC_DUMP copies the disc files the game opens to a folder.
// Reads charge emulated time at the disc's transfer rate; asynchronous calls do their work
// at once and complete later on the emulated clock.
//
// Guest paths are outside input: a path longer than a descriptor holds is refused, never
// cut, and a disc path reaches a host file only as a safe relative path under the patch or
// dump folder (host_path.h).
#pragma once
#include "runtime/core/types.h"

struct HostFile;

inline constexpr int kIoMaxFiles = 64;
inline constexpr u32 kIoPathMax = 255;  // characters of a guest path, without the terminator
inline constexpr s32 kIoStdin = 64;
inline constexpr s32 kIoStdout = 65;
inline constexpr s32 kIoStderr = 66;

// The disc's transfer rate and the completion delay of every asynchronous call.
inline constexpr u64 kIoBytesPerSecond = 1400000;
inline constexpr u64 kIoAsyncDelayUs = 120000;

// PSP error codes of the file calls.
inline constexpr u32 kIoErrNotFound = 0x80010002;
inline constexpr u32 kIoErrIo = 0x80010005;
inline constexpr u32 kIoErrBadFd = 0x80010009;
inline constexpr u32 kIoErrReadOnly = 0x8001001E;

// Results of fileio_open below zero.
inline constexpr s32 kIoOpenNoDescriptor = -1;
inline constexpr s32 kIoOpenNotFound = -2;
inline constexpr s32 kIoOpenNotDisc = -3;
inline constexpr s32 kIoOpenTooLong = -4;

// One open file.
struct IoDescriptor {
  u32 in_use;
  s32 fd;
  char path[kIoPathMax + 1];  // as the game passed it, device prefix included
  u32 flags;                  // kept, not used: every file is read-only
  s64 position;
  s64 size;
  s64 disc_offset;  // first byte on the disc
  HostFile* host;   // the replacement file, or null when read from the disc
  u32 from_disc;
  u32 async_pending;   // a result waits to be collected
  u64 async_ready_us;  // emulated time at which it completes
  s64 async_result;
};

extern IoDescriptor g_fds[kIoMaxFiles];

// Opens a guest path: the descriptor number (>= 3), or one of the kIoOpen* values.
s32 fileio_open(const char* path, u32 flags);
// The open descriptor with this number, or null.
IoDescriptor* fileio_find(s32 fd);
// Copies up to count bytes at the descriptor's position to guest RAM at addr (each byte at
// (addr + i) & 0x1FFFFFFF) and advances the position. Bytes transferred, or -1 (position
// unchanged) when the disc or the replacement file cannot serve them.
s64 fileio_read_into_guest(u8* ram, IoDescriptor* d, u32 addr, u32 count);
// Emulated microseconds a transfer of count bytes takes.
u64 fileio_transfer_us(u64 count);

// Closes every replacement file and starts over: no descriptor open, numbers from 3, the
// watched string read again at the next open (tests).
void fileio_reset();
