// Loading the archive into the registry: set-up, raw-sector reads, single files by path, the
// work window and the inflater, region loads, patching from a list, and the loader thread.
#include "game/engine/resources/cdi_loader.h"

#include <algorithm>

#include "game/engine/objects/effect_library.h"
#include "game/flow/game_boot.h"
#include "game/libc/inflate.h"
#include "game/libc/libc.h"

namespace {

// The OS's file record (88 bytes); the disc layer puts a file's start sector in its first
// private word.
struct GUEST_RECORD CdiIoStat {
  u8 _0[64];
  u32 start_sector;  // +64
  u8 _68[20];
};
GUEST_LAYOUT(CdiIoStat, 88, (start_sector, 64));

// The OS's open flag and seek origins.
constexpr s32 kIoReadOnly = 1;
constexpr s32 kSeekSet = 0;
constexpr s32 kSeekEnd = 2;

// Room for the raw-sector path and for a prefixed file path.
constexpr u32 kRawPathBytes = 64;
constexpr u32 kFullPathBytes = 512;
// The bytes of the patch list that a request clears before reading it.
constexpr u32 kListClearBytes = 1024;

CdiLevelHeaderP cdi_loader_current(CdiRegistryP r) { return r->header; }
u32 cdi_loader_heap_end(CdiRegistryP r) { return r->heap_base + r->heap_size; }

// Whether addr lies in the heap (its end included: a full heap has no room left).
bool in_heap(CdiRegistryP r, u32 addr) {
  return r->heap_size != 0 && addr >= r->heap_base && addr <= cdi_loader_heap_end(r);
}
// Bytes from addr to the heap's end; 0 when addr lies outside the heap.
u32 heap_room(CdiRegistryP r, u32 addr) { return in_heap(r, addr) ? cdi_loader_heap_end(r) - addr : 0; }

// A read and inflate step: the registry's, or the usual 64 KB where it holds none.
u32 step_or_default(u32 step) { return step != 0 ? step : kCdiStepBytes; }

void throttle_pause(Game g, CdiRegistryP r) {
  if (r->throttle) os::sceKernelDelayThread(g, kCdiThrottleDelayUs);
}

// The archive's start on the disc from its file record; 0 when the record cannot be had.
bool stat_archive(Game g, CdiRegistryP r) {
  GuestFrame f(g);
  const Ptr<CdiIoStat> stat = f.alloc<CdiIoStat>();
  if (os::sceIoGetstat(g, k_CDI_ArchivePath, stat.addr()) < 0) return false;
  r->archive_start = stat->start_sector * kCdiSectorBytes;
  return true;
}

bool drive_readable(Game g) { return (static_cast<u32>(os::sceUmdGetDriveStat(g)) & kCdiDriveReadable) != 0; }

// One attempt at an asynchronous read of count bytes from the raw path to dst: false when
// the drive, the open, the read or its result failed (the descriptor is closed again).
bool read_raw_once(Game g, Ptr<const char> path, u32 dst, u32 count) {
  while (!drive_readable(g)) os::sceKernelDelayThread(g, kCdiRetryDelayUs);
  const s32 fd = os::sceIoOpen(g, path, kIoReadOnly, 0);
  if (fd < 0) return false;
  if (os::sceIoReadAsync(g, fd, dst, count) < 0) {
    os::sceIoClose(g, fd);
    return false;
  }
  GuestFrame f(g);
  const Ptr<s64> result = f.alloc<s64>();
  while (os::sceIoPollAsync(g, fd, result) != 0) {
    if (!drive_readable(g)) {
      os::sceIoClose(g, fd);
      return false;
    }
    os::sceKernelDelayThread(g, kCdiPollDelayUs);
  }
  os::sceIoClose(g, fd);
  return *result >= 0;
}

// Whether a payload of len bytes (from +20 of its record) is a packed one with its header.
bool is_packed(u32 payload, u32 len) { return len >= 4 + sizeof(CdiDefHeader) && load<u32>(payload) == kCdiDefMagic; }

}  // namespace

GAME_BODY(CDI_RegistryInit, u32, CdiRegistryP r, u32 base, u32 size) {
  *g_CDI_Sema = -1;
  // The block is taken from the aligned base on; the bytes skipped by the alignment are not
  // counted twice, so nothing past the given block is cleared.
  const u32 aligned = (base + kCdiHeapAlign - 1) & ~(kCdiHeapAlign - 1);
  size = size > aligned - base ? size - (aligned - base) : 0;
  libc::memset(g, Ptr<void>(aligned), 0, size);
  *g_CDI_RegionIndex = Ptr<CdiIndexHeader>(aligned);
  *g_CDI_ListBuffer = aligned + kCdiIndexBytes;
  *g_CDI_IdTable = Ptr<s16>(aligned + kCdiIndexBytes + kCdiListBufferBytes);
  const u32 heap_base = aligned + kCdiBuffersBytes;
  const u32 heap_size = size > kCdiBuffersBytes ? size - kCdiBuffersBytes : 0;

  if (!stat_archive(g, r)) r->archive_start = 0;
  *g_CDI_Sema = os::sceKernelCreateSema(g, k_CDI_SemaName, 0, 1, 1, 0);

  r->heap_base = heap_base;
  r->heap_size = heap_size;
  guest_fill(r.at(&CdiRegistry::levels), 0, sizeof(CdiLevelHeader) * kCdiLevels);
  guest_fill(r.at(&CdiRegistry::entries), 0, sizeof(CdiEntry) * kCdiEntries);
  r->header = r.at(&CdiRegistry::levels).begin();

  GuestFrame f(g);
  const Ptr<s32> counters = f.alloc<s32>(3);
  for (s32 i = 0; i < 3; ++i) counters[i] = kCdiFirstEntry;
  CDI_InitLevelHeader(g, r, heap_base, kCdiFirstEntry, counters);
  CDI_SaveLevel(g, r, 0);
  CDI_SetThrottle(g, r, 0);
  r->chunk_size = kCdiStepBytes;
  r->inflate_window = kCdiStepBytes;
  return heap_base + heap_size;
}

GAME_BODY(CDI_LockVolatileMem, void, Ptr<u32> start, Ptr<u32> length) {
  os::sceKernelPowerLock(g, 0);
  os::sceKernelVolatileMemLock(g, 0, start, length);
}

GAME_BODY(CDI_UnlockVolatileMem, void) {
  os::sceKernelVolatileMemUnlock(g, 0);
  os::sceKernelPowerUnlock(g, 0);
}

GAME_BODY(CDI_SetWorkWindow, void, CdiRegistryP r, u32 start, u32 length) {
  r->window_start = start;
  *g_CDI_InflateWork = start + length - kCdiInflateWorkBytes;
  r->window_length = length - kCdiInflateWorkBytes;
}

GAME_BODY(CDI_ReadArchive, u32, CdiRegistryP r, u32 destination, u32 offset, u32 count, s32 unpack) {
  if (count == 0) return 0;
  // One archive read at a time; the unit is held through every retry.
  os::sceKernelWaitSema(g, *g_CDI_Sema, 1, Ptr<u32>{});
  if (r->archive_start == 0) {
    while (!stat_archive(g, r)) os::sceKernelDelayThread(g, kCdiRetryDelayUs);
    offset += r->archive_start;
  }
  GuestFrame f(g);
  const Ptr<char> path = f.alloc<char>(kRawPathBytes);
  libc::snprintf(g, path, kRawPathBytes, k_CDI_RawPathFormat, offset / kCdiSectorBytes, count);
  while (!read_raw_once(g, path, destination, count)) os::sceKernelDelayThread(g, kCdiRetryDelayUs);
  os::sceKernelSignalSema(g, *g_CDI_Sema, 1);
  if (unpack) count = CDI_UnpackBlock(g, r, destination, count);
  return count;
}

GAME_BODY(CDI_ReadFile, u32, CdiRegistryP r, Ptr<const char> path, u32 destination, u32 offset, u32 count, s32 unpack) {
  GuestFrame f(g);
  const Ptr<char[kFullPathBytes]> full = f.alloc<char[kFullPathBytes]>();
  const u32 prefix = guest_copy_str(full, k_CDI_PathPrefix.addr());
  guest_copy_str(full.addr() + prefix, path.addr(), kFullPathBytes - prefix);
  guest_copy_str(g_CDI_LastPath.ptr(), path.addr());
  CDI_PathToLower(g, r, full.begin());

  const s32 fd = os::sceIoOpen(g, full.begin(), kIoReadOnly, 0);
  if (fd < 0) return 0;
  if (count == 0) count = static_cast<u32>(os::sceIoLseek(g, fd, 0, kSeekEnd));
  // A file that would run past the heap's end is not read into it.
  if (in_heap(r, destination) && count > heap_room(r, destination)) {
    os::sceIoClose(g, fd);
    return 0;
  }
  os::sceIoLseek(g, fd, offset, kSeekSet);
  const u32 chunk = step_or_default(r->chunk_size);
  for (u32 done = 0; done < count;) {
    const u32 n = std::min(chunk, count - done);
    os::sceIoRead(g, fd, destination + done, n);
    done += n;
    if (done < count) throttle_pause(g, r);
  }
  os::sceIoClose(g, fd);

  if (unpack) {
    const Ptr<u32> window = f.alloc<u32>(2);
    CDI_LockVolatileMem(g, window, window + 1);
    CDI_SetWorkWindow(g, r, window[0], window[1]);
    count = CDI_UnpackBlock(g, r, destination, count);
    CDI_UnlockVolatileMem(g);
  }
  return count;
}

GAME_BODY(CDI_UnpackBlock, u32, CdiRegistryP r, u32 block, u32 size) {
  const Ptr<CdiDefHeader> def(block);
  const bool packed = size >= sizeof(CdiDefHeader) && def->magic == kCdiDefMagic;
  const u32 start = r->window_start;
  if (start < block && block < start + r->window_length) {
    // A block in the window unpacks to the heap's top.
    const u32 top = cdi_loader_current(r)->top;
    if (packed) {
      CDI_InflateResource(g, r, top, block + sizeof(CdiDefHeader), def->unpacked_size, def->word4);
      return def->unpacked_size;
    }
    if (size > heap_room(r, top)) return 0;
    libc::memcpy(g, Ptr<void>(top), Ptr<const void>(block), size);
    return size;
  }
  if (!packed) return size;
  // A packed block elsewhere is moved into the window and inflated back where it lay. A
  // stream longer than the window is not unpacked.
  const u32 stream = size - sizeof(CdiDefHeader);
  if (stream > r->window_length) return 0;
  const u32 word4 = def->word4;
  const u32 unpacked = def->unpacked_size;
  libc::memcpy(g, Ptr<void>(start), Ptr<const void>(block + sizeof(CdiDefHeader)), stream);
  CDI_InflateResource(g, r, block, start, unpacked, word4);
  return unpacked;
}

// The stream record lives on this frame; the inflater's blocks come from the work area. The
// output stops at the heap's end when it starts inside the heap, and any result other than
// progress or the stream's end leaves the loop.
GAME_BODY(CDI_InflateResource, void, CdiRegistryP r, u32 destination, u32 source, u32 unpacked_size, u32 word) {
  GuestFrame f(g);
  const libc::ZStreamP s = f.alloc<libc::ZStream>();
  const Ptr<u32> blocks = f.alloc<u32>();
  libc::memset(g, s, 0, sizeof(libc::ZStream));
  *blocks = 0;
  s->zalloc = CDI_ZAlloc;
  s->zfree = CDI_ZFree;
  s->opaque = blocks.addr();
  libc::inflateInit_(g, s, k_CDI_ZlibVersion, sizeof(libc::ZStream));

  const u32 window = step_or_default(r->inflate_window);
  const bool bounded = in_heap(r, destination);
  const auto out_window = [&] { return bounded ? std::min(window, cdi_loader_heap_end(r) - s->next_out) : window; };
  s->next_in = source;
  s->next_out = destination;
  s->avail_in = window;
  s->avail_out = out_window();
  for (;;) {
    if (s->avail_in == 0) s->avail_in = window;
    if (libc::inflate(g, s, libc::kZNoFlush) != libc::kZOk) break;
    if (s->avail_out == 0) s->avail_out = out_window();
    throttle_pause(g, r);
  }
  libc::inflateEnd(g, s);
}

// The work area holds two 32 KB blocks: zlib's state and its window. A third is refused.
GAME_BODY(CDI_ZAlloc, u32, u32 opaque, u32 items, u32 size) {
  const Ptr<u32> blocks(opaque);
  if (*blocks >= kCdiInflateWorkBytes / kCdiInflateBlockBytes) return 0;
  const u32 at = *g_CDI_InflateWork + *blocks * kCdiInflateBlockBytes;
  *blocks += 1;
  return at;
}

GAME_BODY(CDI_ZFree, void, u32 opaque, u32 address) { *Ptr<u32>(opaque) -= 1; }

GAME_BODY(CDI_LoadIndex, void, CdiRegistryP r) {
  CDI_SetRegisterCallback(g, r, CdiRegisterCallback{});
  if (CDI_LoaderBusy(g, 0)) {
    // The loader thread itself.
    CDI_ReadArchive(g, r, g_CDI_RegionIndex->addr(), r->archive_start, kCdiIndexBytes, 0);
    return;
  }
  CDI_RequestLoad(g, r, k_CDI_IndexRequestName, 0);
  while (CDI_LoaderBusy(g, 0) == 1) VLM_WaitVBlankIfNotInVBlank(g);
}

GAME_BODY(CDI_LoadRegion, void, CdiRegistryP r, Ptr<const char> name) {
  GuestFrame f(g);
  const CdiIndexReaderP reader = f.alloc<CdiIndexReader>();
  CDI_IndexReaderInit(g, reader, *g_CDI_RegionIndex);
  const Ptr<CdiRegionRecord> region = CDI_IndexFindRegion(g, reader, name);
  const u32 length = region ? region->length : 0;
  const u32 top = CDI_HeapOp(g, r, 1, 0);
  // An empty region loads nothing; neither does one that the heap cannot hold.
  if (length == 0 || length > heap_room(r, top)) {
    CDI_IndexReaderRelease(g, reader);
    return;
  }
  CDI_ReadArchive(g, r, top, r->archive_start + region->offset, length, 0);

  const Ptr<u32> window = f.alloc<u32>(2);
  CDI_LockVolatileMem(g, window, window + 1);
  CDI_SetWorkWindow(g, r, window[0], window[1]);
  // Nor one longer than the window.
  if (length <= r->window_length) {
    const u32 start = r->window_start;
    libc::memcpy(g, Ptr<void>(start), Ptr<const void>(top), length);
    const u32 end = start + length;
    // The records in the window; the walk ends at "STED" or where a record would run past
    // the region.
    for (u32 rec = start; end - rec >= sizeof(CdiPayloadRecord);) {
      const Ptr<CdiPayloadRecord> record(rec);
      if (load<u32>(rec) == kCdiEndMagic) break;
      const u32 len = record->length;
      if (len > end - rec - kCdiRecordHead) break;
      const u32 payload = rec + sizeof(CdiPayloadRecord);
      const u32 at = cdi_loader_current(r)->top;
      u32 size = len;
      if (is_packed(payload, len)) {
        const Ptr<CdiDefHeader> def(payload);
        size = def->unpacked_size;
        CDI_InflateResource(g, r, at, payload + sizeof(CdiDefHeader), size, def->word4);
      } else if (len <= heap_room(r, at)) {
        libc::memcpy(g, Ptr<void>(at), Ptr<const void>(payload), len);
      }
      const s32 index = CDI_RegisterResource_entry24(g, r, Ptr<const char>{}, record.as<const char>(), size, 1);
      const s32 id = record->id;
      if (index >= 0 && id >= 0 && id <= kCdiMaxResourceId) (*g_CDI_IdTable)[id] = static_cast<s16>(index);
      rec += kCdiRecordHead + len;
    }
  }
  CDI_UnlockVolatileMem(g);
  CDI_IndexReaderRelease(g, reader);
}

GAME_BODY(CDI_LoadRegionSync, s32, CdiRegistryP r, Ptr<const char> list_name, Ptr<const char> resource_name) {
  if (!list_name || !resource_name) return -1;
  const CdiEntryP entry = CDI_FindByName(g, r, resource_name);
  if (!entry) return -1;
  GuestFrame f(g);
  const CdiLevelHeaderP saved = f.alloc<CdiLevelHeader>();
  *saved = *cdi_loader_current(r);
  const auto give_back = [&](s32 result) {
    *cdi_loader_current(r) = *saved;
    return result;
  };

  const CdiIndexReaderP reader = f.alloc<CdiIndexReader>();
  CDI_IndexReaderInit(g, reader, *g_CDI_RegionIndex);
  const Ptr<CdiRegionRecord> region = CDI_IndexFindRegion(g, reader, list_name);
  CDI_IndexReaderRelease(g, reader);
  if (!region) return give_back(-1);
  const u32 list = *g_CDI_ListBuffer;
  libc::memset(g, Ptr<void>(list), 0, kListClearBytes);
  // A list longer than its buffer is not read.
  if (region->length > kCdiListBufferBytes) return give_back(-1);
  if (region->length != 0) CDI_ReadFile(g, r, k_CDI_ArchivePath, list, region->offset, region->length, 0);

  const Ptr<u32> cursors = f.alloc<u32>(2);
  cursors[0] = 0;
  cursors[1] = 0;
  bool found = false;
  for (s32 i = 0; i < region->list_entries && !found; ++i) {
    CDI_NextListEntry(g, 0, cursors, cursors + 1, list);
    if (cursors[1] >= list + kCdiListBufferBytes) break;
    found = libc::strcmp(g, Ptr<const char>(cursors[0]), resource_name) == 0;
  }
  if (!found) return give_back(-1);
  const u32 top = cdi_loader_current(r)->top;
  const u32 n = CDI_ReadFile(g, r, Ptr<const char>(cursors[1]), top, 0, 0, 1);
  if (n == 0 || n != entry->size) return give_back(-1);
  libc::memcpy(g, Ptr<void>(entry->data), Ptr<const void>(top), n);
  return give_back(saved->count - 1);
}

// The entry after the current one starts at the first non-zero byte after its path; the walk
// stops at the end of the list buffer.
GAME_BODY(CDI_NextListEntry, void, u32 ignored, Ptr<u32> entry_cursor, Ptr<u32> path_cursor, u32 buffer) {
  if (*entry_cursor && *path_cursor) {
    const u32 end = buffer + kCdiListBufferBytes;
    u32 p = *path_cursor;
    while (p < end && load<u8>(p) != 0) ++p;
    while (p < end && load<u8>(p) == 0) ++p;
    *entry_cursor = p;
  } else {
    *entry_cursor = buffer;
  }
  *path_cursor = *entry_cursor + kCdiRecordHead;
}

GAME_BODY(CDI_RequestLoad, void, CdiRegistryP r, Ptr<const char> name, s32 wait) {
  *g_CDI_LoaderBusyFlag = 1;
  *g_CDI_RequestRegistry = r;
  guest_fill(g_CDI_RequestName.ptr(), 0, kCdiRequestNameBytes);
  guest_copy_str(g_CDI_RequestName.ptr(), name.addr());
  // One above the requester, so the loader runs ahead of it.
  const s32 priority = os::sceKernelGetThreadCurrentPriority(g) - 1;
  const s32 id =
      os::sceKernelCreateThread(g, k_CDI_LoaderThreadName, CDI_LoaderThread.addr, priority, kCdiLoaderStackBytes, 0, 0);
  *g_CDI_LoaderThreadId = id;
  // No thread, no load: the busy flag drops so that nobody waits for it.
  if (id < 0) {
    *g_CDI_LoaderBusyFlag = 0;
    return;
  }
  os::sceKernelStartThread(g, id, 0, 0);
  if (wait)
    while (CDI_LoaderBusy(g, 0) == 1) VLM_WaitVBlankIfNotInVBlank(g);
}

GAME_BODY(CDI_LoaderThread, void, u32 arg_size, u32 args) {
  const CdiRegistryP r = *g_CDI_RequestRegistry;
  const Ptr<const char> name = g_CDI_RequestName.ptr().begin();
  if (libc::strcasecmp(g, name, k_CDI_IndexRequestName) == 0) {
    CDI_SetThrottle(g, r, 1);
    CDI_LoadIndex(g, r);
    CDI_SetThrottle(g, r, 0);
  } else {
    const s32 before = CDI_GetEntryCount(g, r);
    CDI_SetThrottle(g, r, 1);
    CDI_LoadRegion(g, r, name);
    CDI_SetThrottle(g, r, 0);
    const s32 after = CDI_GetEntryCount(g, r);
    Res_ScanLoadedEntries(g, name, before, after);
  }
  *g_CDI_LoaderBusyFlag = 0;
  os::sceKernelExitDeleteThread(g, 0);
}

GAME_BODY(CDI_LoaderBusy, u32, u32 ignored) { return *g_CDI_LoaderBusyFlag; }

GAME_BODY(CDI_SetThrottle, void, CdiRegistryP r, u32 value) { r->throttle = value; }

GAME_BODY(CDI_SetLoaderPriority, void, s32 priority) {
  os::sceKernelChangeThreadPriority(g, *g_CDI_LoaderThreadId, priority);
}

GAME_BODY(VLM_WaitVBlankIfNotInVBlank, void) {
  if (os::sceDisplayIsVblank(g) == 0) os::sceDisplayWaitVblankStart(g);
  VLM_Shutdown_WakeBootThread(g);
}

GAME_BODY(CDI_Shutdown, void) {
  if (*g_CDI_Sema < 0) return;
  os::sceUmdCancelWaitDriveStat(g);
  const s32 sema = *g_CDI_Sema;
  *g_CDI_Sema = -1;
  os::sceKernelDeleteSema(g, sema);
}

namespace {
// Folds A..Z or a..z and turns "\" into "/", in place.
void fold_path(Ptr<char> path, char from, char to) {
  for (Ptr<char> p = path; *p != 0; ++p) {
    if (*p >= from && *p <= from + 25)
      *p = static_cast<char>(*p - from + to);
    else if (*p == '\\')
      *p = '/';
  }
}
}  // namespace

GAME_BODY(CDI_PathToLower, void, CdiRegistryP r, Ptr<char> path) { fold_path(path, 'A', 'a'); }

GAME_BODY(CDI_PathToUpper, void, CdiRegistryP r, Ptr<char> path) { fold_path(path, 'a', 'A'); }

GAME_BODY(CDI_GetPathBuffer, Ptr<char>) { return g_CDI_LastPath.ptr().begin(); }
