// Asynchronous file access for the voice streams: one request object that issues the PSP's
// asynchronous open, seek and read, remembers the last request, and when a poll fails re-issues
// that request at the next poll instead of passing the failure on. Descriptors belong to the
// caller; the object keeps copies for re-issuing only.
#pragma once
#include "game/layer/game.h"

// Requests.
inline constexpr u32 kSndFileNone = 0;
inline constexpr u32 kSndFileOpen = 1;
inline constexpr u32 kSndFileSeek = 2;
inline constexpr u32 kSndFileRead = 3;

struct GUEST_RECORD SndAsyncFile {
  u32 request;        // +0   the last request issued (kSndFile*)
  u32 retry_pending;  // +4   1 after a poll failed
  char path[128];     // +8   path of the last successful open
  u32 open_flags;     // +136
  u32 open_mode;      // +140
  s32 fd;             // +144 descriptor of the last seek or read
  u8 _148[4];
  s64 offset;        // +152 seek offset
  s32 origin;        // +160 0 start, 1 current, 2 end
  u32 buffer;        // +164 read buffer
  u32 size;          // +168 read size
  u32 retry_switch;  // +172 1: a pending retry is re-issued
};
GUEST_LAYOUT(SndAsyncFile, 176, (request, 0), (retry_pending, 4), (path, 8), (open_flags, 136), (open_mode, 140),
             (fd, 144), (offset, 152), (origin, 160), (buffer, 164), (size, 168), (retry_switch, 172));
using SndAsyncFileP = Ptr<SndAsyncFile>;

GUEST_VAR(0x08b99af8, SndAsyncFile, g_SndAsyncFile);

// Entry points on the one object. Poll: 0 done with a result >= 0, -1 done with a negative
// result, anything else not done yet.
GAME_FN(0x08a02f98, SndFile_Open, s32, Ptr<const char> path, u32 flags, u32 mode);
GAME_FN(0x08a02fcc, SndFile_Seek, s32, s32 fd, s64 offset, s32 origin);
GAME_FN(0x08a02ff0, SndFile_Read, s32, s32 fd, u32 buffer, u32 size);
GAME_FN(0x08a03024, SndFile_Poll, s32, s32 fd, Ptr<s64> result);
GAME_FN(0x08a03050, SndFile_SetRetry, void, u32 on);

GAME_FN(0x08a02cf8, SndAsyncFile_Open, s32, SndAsyncFileP file, Ptr<const char> path, u32 flags, u32 mode);
GAME_FN(0x08a02d9c, SndAsyncFile_Seek, s32, SndAsyncFileP file, s32 fd, s64 offset, s32 origin);
GAME_FN(0x08a02e14, SndAsyncFile_Read, s32, SndAsyncFileP file, s32 fd, u32 buffer, u32 size);
GAME_FN(0x08a02e80, SndAsyncFile_Poll, s32, SndAsyncFileP file, s32 fd, Ptr<s64> result);
GAME_FN(0x08a02f90, SndAsyncFile_SetRetry, void, SndAsyncFileP file, u32 on);
GAME_FN(0x08a02cb8, SndAsyncFile_Construct, SndAsyncFileP, SndAsyncFileP file);
GAME_FN(0x08a02c78, SndAsyncFile_ConstructBase, SndAsyncFileP, SndAsyncFileP file);

// Static set-up through the game's constructor and destructor lists.
GAME_FN(0x08a03074, SndFile_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(0x08a030b8, SndFile_GlobalCtor, void);
GAME_REACHED_BY_ADDRESS(SndFile_GlobalCtor);  // the constructor list's entry
GAME_FN(0x08a030d8, SndFile_GlobalDtor, void);
GAME_REACHED_BY_ADDRESS(SndFile_GlobalDtor);  // the destructor list's entry
