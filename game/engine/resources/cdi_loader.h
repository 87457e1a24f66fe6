// Loading the archive into the registry: set-up, raw-sector reads of the index and of whole
// regions that retry while the disc cannot be read, single files by path, zlib inflation
// inside a work window borrowed from the volatile memory, and region loads on a short-lived
// loader thread so that the main thread can draw a loading screen meanwhile.
//
// A load is requested by a region name (CDI_RequestLoad); its entries are registered once the
// loader's busy flag (CDI_LoaderBusy) reads 0 again. One request at a time.
#pragma once
#include "game/engine/resources/res_registry.h"

// Set-up carves these from the registry's block, then the heap follows.
inline constexpr u32 kCdiListBufferBytes = 0x8000;
inline constexpr u32 kCdiIdTableBytes = 0x8000;
inline constexpr u32 kCdiBuffersBytes = kCdiIndexBytes + kCdiListBufferBytes + kCdiIdTableBytes;
// The work window's last bytes: the inflater's two 32 KB blocks.
inline constexpr u32 kCdiInflateWorkBytes = 0x10000;
inline constexpr u32 kCdiInflateBlockBytes = 0x8000;
inline constexpr u32 kCdiStepBytes = 0x10000;     // read chunk and inflate window
inline constexpr u32 kCdiThrottleDelayUs = 8333;  // about half a 60 Hz frame
inline constexpr u32 kCdiRetryDelayUs = 1000000;
inline constexpr u32 kCdiPollDelayUs = 1000;
inline constexpr u32 kCdiDriveReadable = 0x20;  // bit of sceUmdGetDriveStat
inline constexpr u32 kCdiLastPathBytes = 256;
inline constexpr u32 kCdiRequestNameBytes = 64;
inline constexpr s32 kCdiLoaderStackBytes = 0x1000;

GUEST_VAR(0x08b90540, u32, g_CDI_InflateWork);                   // the work window's last 64 KB
GUEST_VAR(0x08b90544, char[kCdiLastPathBytes], g_CDI_LastPath);  // the last path CDI_ReadFile was given
GUEST_VAR(0x08b90648, s32, g_CDI_Sema);                          // the archive-read semaphore; -1 for none
GUEST_VAR(0x08b9064c, s32, g_CDI_LoaderThreadId);                // the last loader thread made
GUEST_VAR(0x08b90650, u32, g_CDI_LoaderBusyFlag);                // 1 from a request until the loader ends
GUEST_VAR(0x08b90654, char[kCdiRequestNameBytes], g_CDI_RequestName);
GUEST_VAR(0x08b90694, CdiRegistryP, g_CDI_RequestRegistry);

IMAGE_STRING(0x08a4baa8, k_CDI_ArchivePath);  // REGFILE.CDI on the disc
IMAGE_STRING(0x08a4bacc, k_CDI_SemaName);
IMAGE_STRING(0x08a4bb00, k_CDI_PathPrefix);     // put before every single-file path
IMAGE_STRING(0x08a4bb08, k_CDI_RawPathFormat);  // the raw-sector path: start sector, byte count
IMAGE_STRING(0x08a4bb24, k_CDI_ZlibVersion);
IMAGE_STRING(0x08a4bb2c, k_CDI_IndexRequestName);  // the request that loads the index
IMAGE_STRING(0x08a4bb3c, k_CDI_LoaderThreadName);

// Set-up: the block from base (aligned up to 64) holds the index, the patch-list buffer, the
// id map and then the heap. Returns the heap's end.
GAME_FN(0x089d5c84, CDI_RegistryInit, u32, CdiRegistryP r, u32 base, u32 size);
// The volatile memory: its start and length into the two words.
GAME_FN(0x089d5c0c, CDI_LockVolatileMem, void, Ptr<u32> start, Ptr<u32> length);
GAME_FN(0x089d5c50, CDI_UnlockVolatileMem, void);
GAME_FN(0x089d5ee0, CDI_SetWorkWindow, void, CdiRegistryP r, u32 start, u32 length);
// Reads count bytes of the disc from the sector holding offset; retries until it succeeds.
GAME_FN(0x089d64dc, CDI_ReadArchive, u32, CdiRegistryP r, u32 destination, u32 offset, u32 count, s32 unpack);
// Reads a file by path (count 0: the whole file); 0 when it cannot be opened.
GAME_FN(0x089d62f8, CDI_ReadFile, u32, CdiRegistryP r, Ptr<const char> path, u32 destination, u32 offset, u32 count,
        s32 unpack);
GAME_FN(0x089d6910, CDI_UnpackBlock, u32, CdiRegistryP r, u32 block, u32 size);
GAME_FN(0x089d6a6c, CDI_InflateResource, void, CdiRegistryP r, u32 destination, u32 source, u32 unpacked_size,
        u32 word);
// The inflater's allocator: the work area's 32 KB blocks in turn.
GAME_FN(0x089d687c, CDI_ZAlloc, u32, u32 opaque, u32 items, u32 size);
GAME_FN(0x089d68d0, CDI_ZFree, void, u32 opaque, u32 address);
// Loading.
GAME_FN(0x089d7314, CDI_LoadIndex, void, CdiRegistryP r);
GAME_FN(0x089d73b4, CDI_LoadRegion, void, CdiRegistryP r, Ptr<const char> name);
GAME_FN(0x089d76e0, CDI_LoadRegionSync, s32, CdiRegistryP r, Ptr<const char> list_name, Ptr<const char> resource_name);
GAME_FN(0x089d7e78, CDI_NextListEntry, void, u32 ignored, Ptr<u32> entry_cursor, Ptr<u32> path_cursor, u32 buffer);
// Requests and the loader thread.
GAME_FN(0x089d7b60, CDI_RequestLoad, void, CdiRegistryP r, Ptr<const char> name, s32 wait);
GAME_FN(0x089d7a68, CDI_LoaderThread, void, u32 arg_size, u32 args);
GAME_REACHED_BY_ADDRESS(CDI_LoaderThread);  // the loader thread's entry
GAME_FN(0x089d7c4c, CDI_LoaderBusy, u32, u32 ignored);
GAME_FN(0x089d7f3c, CDI_SetThrottle, void, CdiRegistryP r, u32 value);
GAME_FN(0x089d7c74, CDI_SetLoaderPriority, void, s32 priority);
GAME_FN(0x089d7cac, VLM_WaitVBlankIfNotInVBlank, void);
GAME_FN(0x089d5f80, CDI_Shutdown, void);
// Paths: letters folded and "\" turned into "/", in place.
GAME_FN(0x089d6ba0, CDI_PathToLower, void, CdiRegistryP r, Ptr<char> path);
GAME_FN(0x089d6c8c, CDI_PathToUpper, void, CdiRegistryP r, Ptr<char> path);
GAME_FN(0x089d7cf0, CDI_GetPathBuffer, Ptr<char>);
