// The resource registry and the REGFILE.CDI archive's format. The archive opens with a region
// index; each region is a run of named payload records, some of them zlib streams ("DEF.").
// A region is loaded as a whole (cdi_loader.h) into the registry's heap, and every record
// becomes an entry: a 16-byte name, the guest address of the resource's bytes and their size.
// A stack of saved level headers releases a whole group of resources at once. Game code finds
// resources by name (letter case ignored, the first registered wins) or by resource id through
// the id map, mostly through Res_GetByName and Res_GetById.
//
// The mod loader wraps CDI_RegistryInit, CDI_LoadIndex and Res_GetByName, calls the
// registration callback itself and reads the registry's memory: the layouts, addresses and
// signatures here are fixed.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/hangar.h"

// ---- the archive ------------------------------------------------------------------------

inline constexpr u32 kCdiIndexBytes = 0x20000;  // the region index: the archive's first bytes
inline constexpr u32 kCdiSectorBytes = 2048;
inline constexpr u32 kCdiDefMagic = 0x2E464544;  // "DEF." at the start of a packed payload
inline constexpr u32 kCdiEndMagic = 0x44455453;  // "STED" where the next record would begin

struct GUEST_RECORD CdiIndexHeader {
  u8 _0[8];
  u32 data_offset;   // +8  the streamed-file area (movies, music, scene streams) in the archive
  u32 region_count;  // +12 CdiRegionRecords that follow
  u8 _16[16];
};
GUEST_LAYOUT(CdiIndexHeader, 32, (data_offset, 8), (region_count, 12));

struct GUEST_RECORD CdiRegionRecord {
  char name[38];     // +0  NUL-terminated
  s16 list_entries;  // +38 entries of a patch list region
  u32 offset;        // +40 the payload in the archive, a multiple of 2048
  u32 length;        // +44 bytes of the payload; 0: an empty region
};
GUEST_LAYOUT(CdiRegionRecord, 48, (name, 0), (list_entries, 38), (offset, 40), (length, 44));
// Region records the index holds after its header.
inline constexpr u32 kCdiMaxRegions = (kCdiIndexBytes - sizeof(CdiIndexHeader)) / sizeof(CdiRegionRecord);  // 2730

// A payload record: 16 + length bytes; the payload starts at +20.
struct GUEST_RECORD CdiPayloadRecord {
  char name[14];  // +0  NUL-terminated within these bytes
  s16 id;         // +14 resource id 0..16383: the id map's slot
  u32 length;     // +16 counted from +16
};
GUEST_LAYOUT(CdiPayloadRecord, 20, (name, 0), (id, 14), (length, 16));
inline constexpr u32 kCdiRecordHead = 16;  // the record's bytes before its length counts

// The head of a packed payload; a zlib stream follows.
struct GUEST_RECORD CdiDefHeader {
  u32 magic;          // +0  kCdiDefMagic
  u32 word4;          // +4  handed to the inflater, which does not use it
  u32 unpacked_size;  // +8  the size registered
  u32 word12;         // +12
};
GUEST_LAYOUT(CdiDefHeader, 16, (magic, 0), (word4, 4), (unpacked_size, 8), (word12, 12));

// A reader of the region index, kept on its user's stack.
struct GUEST_RECORD CdiIndexReader {
  Ptr<CdiIndexHeader> index;     // +0
  Ptr<CdiRegionRecord> records;  // +4 index + 32
};
GUEST_LAYOUT(CdiIndexReader, 8, (index, 0), (records, 4));
using CdiIndexReaderP = Ptr<CdiIndexReader>;

// ---- the registry -----------------------------------------------------------------------

struct GUEST_RECORD CdiEntry {
  char name[16];  // +0  NUL-terminated
  u32 data;       // +16 the resource's bytes; a model's or texture's graphics slot
  u32 size;       // +20 bytes; a model's or texture's data address
};
GUEST_LAYOUT(CdiEntry, 24, (name, 0), (data, 16), (size, 20));
using CdiEntryP = Ptr<CdiEntry>;

// The registry's state: the current one is slot 0 of the level table, slots 1..15 saved ones.
struct GUEST_RECORD CdiLevelHeader {
  u32 top;       // +0 where the next resource goes
  s16 count;     // +4 live entries 0..count-1; starts at 32 (entries 0..31 stay empty)
  s16 slots[3];  // +6 next model slot, next texture slot, a third counter
};
GUEST_LAYOUT(CdiLevelHeader, 12, (top, 0), (count, 4), (slots, 6));
using CdiLevelHeaderP = Ptr<CdiLevelHeader>;

inline constexpr s32 kCdiEntries = 1024;
inline constexpr s32 kCdiLevels = 16;
inline constexpr s16 kCdiFirstEntry = 32;
inline constexpr u32 kCdiHeapAlign = 64;

// The registration callback: (entry, kind, the current header's slot counters). Kind 0 model,
// 1 texture, -1 anything else. Its result is not used.
using CdiRegisterCallbackSig = s32(CdiEntryP entry, s8 kind, Ptr<s16> slot_counters);
using CdiRegisterCallback = FnPtr<CdiRegisterCallbackSig>;

// 24,812 bytes.
struct GUEST_RECORD CdiRegistry {
  u32 heap_base;                      // +0     64-byte aligned
  u32 heap_size;                      // +4
  s32 level;                          // +8     the level last saved or restored, plus one
  CdiLevelHeaderP header;             // +12    levels[0]; 0 before set-up
  CdiEntry entries[kCdiEntries];      // +16
  CdiLevelHeader levels[kCdiLevels];  // +24592
  CdiRegisterCallback callback;       // +24784 0 for none
  u32 window_start;                   // +24788 the work window (cdi_loader.h)
  u32 window_length;                  // +24792 without its last 0x10000 bytes
  u32 chunk_size;                     // +24796 bytes per file read, 0x10000
  u32 inflate_window;                 // +24800 bytes per inflate step, 0x10000
  u32 archive_start;                  // +24804 the archive's disc byte offset; 0 until known
  u32 throttle;                       // +24808 non-zero: pause between read and inflate steps
};
GUEST_LAYOUT(CdiRegistry, 24812, (heap_base, 0), (heap_size, 4), (level, 8), (header, 12), (entries, 16),
             (levels, 24592), (callback, 24784), (window_start, 24788), (window_length, 24792), (chunk_size, 24796),
             (inflate_window, 24800), (archive_start, 24804), (throttle, 24808));
using CdiRegistryP = Ptr<CdiRegistry>;

inline constexpr s32 kCdiMaxResourceId = 0x3FFF;

GUEST_VAR(0x08a65260, CdiRegistry, g_CDI_Registry);
// The buffers carved at set-up (cdi_loader.cpp): the index, the patch-list buffer and the id
// map of 16384 entry indices.
GUEST_VAR(0x08b90534, Ptr<CdiIndexHeader>, g_CDI_RegionIndex);
GUEST_VAR(0x08b90538, u32, g_CDI_ListBuffer);
GUEST_VAR(0x08b9053c, Ptr<s16>, g_CDI_IdTable);

// The five name fragments that make a registered resource a model or a texture.
IMAGE_STRING(0x08a4bad8, k_CDI_KindFragment0);  // kind 0
IMAGE_STRING(0x08a4bae0, k_CDI_KindFragment1);  // kind 0
IMAGE_STRING(0x08a4bae8, k_CDI_KindFragment2);  // kind 1
IMAGE_STRING(0x08a4baf0, k_CDI_KindFragment3);  // kind 1
IMAGE_STRING(0x08a4baf8, k_CDI_KindFragment4);  // kind 0

// Static construction and destruction: nothing to do.
GAME_FN(0x088074cc, CDI_RegistryCtor, void, CdiRegistryP r);
GAME_FN(0x088074ec, CDI_RegistryDtor, void, CdiRegistryP r);
GAME_FN(0x0880750c, CDI_SetRegisterCallback, void, CdiRegistryP r, CdiRegisterCallback callback);
// Registration: the new entry's index, or -1 (a duplicate name with unique set, a path that
// cannot be read, a full entry table, a resource past the heap's end).
GAME_FN(0x089d5fdc, CDI_RegisterResource_entry24, s32, CdiRegistryP r, Ptr<const char> path, Ptr<const char> name,
        u32 size, s32 unique);
GAME_FN(0x089d673c, CDI_AllocEntry, s32, CdiRegistryP r, Ptr<const char> name, u32 size);
// Mode 0: the heap base; 1: the top, advanced by n; 2: the heap's end; else 0.
GAME_FN(0x089d6ebc, CDI_HeapOp, u32, CdiRegistryP r, s32 mode, u32 n);
GAME_FN(0x089d72c8, CDI_FreeBytes, s32, CdiRegistryP r);
// Levels.
GAME_FN(0x089d70c4, CDI_InitLevelHeader, void, CdiRegistryP r, u32 top, s32 count, Ptr<const s32> counters);
GAME_FN(0x089d7194, CDI_SaveLevel, void, CdiRegistryP r, s32 level);
GAME_FN(0x089d7208, CDI_RestoreLevel, s32, CdiRegistryP r, s32 level);
// 1 once a restore of a level never saved has said so (it happens once a run).
GUEST_VAR(provisional::g_CDI_UnsavedRestoreNoted, u8, g_CDI_UnsavedRestoreNoted);
GAME_FN(0x089d7f6c, CDI_GetEntryCount, s32, CdiRegistryP r);
// The largest byte count of one archive read, and the inflate window.
GAME_FN(provisional::CDI_SetReadChunkSize, CDI_SetReadChunkSize, void, CdiRegistryP r, u32 bytes);
GAME_FN(provisional::CDI_SetInflateWindowSize, CDI_SetInflateWindowSize, void, CdiRegistryP r, u32 bytes);
// Look-ups.
GAME_FN(0x089d7018, CDI_EntryAt, CdiEntryP, CdiRegistryP r, s32 index);
GAME_FN(0x089d6d78, CDI_FindFolderIndex, s32, CdiRegistryP r, Ptr<const char> name);
GAME_FN(0x089d705c, CDI_FindByName, CdiEntryP, CdiRegistryP r, Ptr<const char> name);
GAME_FN(0x089d7650, CDI_EntryById, CdiEntryP, CdiRegistryP r, s32 id);
GAME_FN(0x089d6e20, CDI_FindIndexByData, CdiEntryP, CdiRegistryP r, u32 data);
// The entry's data word, on g_CDI_Registry: the address of the resource's bytes, or its
// graphics slot for a model or texture.
GAME_FN(0x089c6f04, Res_GetById, u32, s32 id);
GAME_FN(0x089c6f64, Res_GetByName, u32, Ptr<const char> name);
GAME_FN(0x089d6718, CDI_ReturnZero, s32, CdiRegistryP r);
// The region index.
GAME_FN(0x089d7d58, CDI_IndexReaderInit, void, CdiIndexReaderP reader, Ptr<CdiIndexHeader> index);
GAME_FN(0x089d7d14, CDI_IndexAttach, void, CdiIndexReaderP reader, Ptr<CdiIndexHeader> index);
GAME_FN(0x089d7db0, CDI_IndexFindRegion, Ptr<CdiRegionRecord>, CdiIndexReaderP reader, Ptr<const char> name);
GAME_FN(0x089d7d90, CDI_IndexReaderRelease, void, CdiIndexReaderP reader);
// The disc byte offset of the streamed-file area.
GAME_FN(0x089d76a0, CDI_GetDataOffset, u32, CdiRegistryP r);
