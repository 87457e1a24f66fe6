// The resource registry: registration into the heap, levels, look-ups by name, id and data,
// and the reader of the region index.
#include "game/engine/resources/res_registry.h"

#include <algorithm>
#include <cstdio>

#include "game/engine/resources/cdi_loader.h"
#include "game/libc/libc.h"

namespace {

// The kind fragments in the order they are tried; the last one found decides.
struct KindFragment {
  Ptr<const char> text;
  s8 kind;
};
constexpr KindFragment k_KindFragments[] = {
    {k_CDI_KindFragment0, 0}, {k_CDI_KindFragment1, 0}, {k_CDI_KindFragment2, 1},
    {k_CDI_KindFragment3, 1}, {k_CDI_KindFragment4, 0},
};

CdiLevelHeaderP res_registry_current(CdiRegistryP r) { return r->header; }

// Live entries a walk visits: the count, never past the entry table.
s32 live_count(CdiRegistryP r) { return std::clamp<s32>(res_registry_current(r)->count, 0, kCdiEntries); }

u32 res_registry_heap_end(CdiRegistryP r) { return r->heap_base + r->heap_size; }

// Whether size bytes fit between the current top and the heap's end.
bool fits_heap(CdiRegistryP r, u32 size) {
  const u32 top = res_registry_current(r)->top;
  return top >= r->heap_base && top <= res_registry_heap_end(r) && size <= res_registry_heap_end(r) - top;
}

// The top after a resource of size bytes: rounded up to the heap's alignment.
u32 advance(u32 top, u32 size) { return (top + size + kCdiHeapAlign - 1) & ~(kCdiHeapAlign - 1); }

// The entry at index count, cleared and filled with name, the current top and size; the count
// and the top advance past it. The entry table and the heap must have room (checked by the
// callers).
CdiEntryP append(Game g, CdiRegistryP r, Ptr<const char> name, u32 size) {
  const CdiLevelHeaderP h = res_registry_current(r);
  const CdiEntryP e = CDI_EntryAt(g, r, h->count);
  if (name) guest_copy_str(e.at(&CdiEntry::name), name.addr());
  e->data = h->top;
  e->size = size;
  h->count = static_cast<s16>(h->count + 1);
  h->top = advance(h->top, size);
  return e;
}

bool level_in_range(s32 level) { return level >= 0 && level < kCdiLevels - 1; }

}  // namespace

GAME_BODY(CDI_RegistryCtor, void, CdiRegistryP r) {}

GAME_BODY(CDI_RegistryDtor, void, CdiRegistryP r) {}

GAME_BODY(CDI_SetRegisterCallback, void, CdiRegistryP r, CdiRegisterCallback callback) { r->callback = callback; }

GAME_BODY(CDI_RegisterResource_entry24, s32, CdiRegistryP r, Ptr<const char> path, Ptr<const char> name, u32 size,
          s32 unique) {
  const CdiLevelHeaderP h = res_registry_current(r);
  // A full entry table refuses the registration: the next entry would lie past it.
  if (h->count < 0 || h->count >= kCdiEntries) return -1;
  const CdiEntryP e = CDI_EntryAt(g, r, h->count);
  guest_fill(e, 0, sizeof(CdiEntry));
  if (name && unique && CDI_FindByName(g, r, name)) return -1;
  if (path && size == 0) {
    size = CDI_ReadFile(g, r, path, h->top, 0, 0, 1);
    if (size == 0) return -1;
  }
  // A resource that would pass the heap's end is refused (its bytes are not in the heap).
  if (!fits_heap(r, size)) return -1;
  append(g, r, name, size);
  if (r->callback) {
    // The fragments are looked for in the entry's name (the name as registered, cut to its
    // 16 bytes); an entry without a name is of no kind.
    const Ptr<const char> entry_name = e.at(&CdiEntry::name).begin();
    s8 kind = -1;
    for (const KindFragment& f : k_KindFragments)
      if (libc::strstr(g, entry_name, f.text)) kind = f.kind;
    r->callback(g, e, kind, h.at(&CdiLevelHeader::slots).begin());
  }
  return h->count - 1;
}

GAME_BODY(CDI_AllocEntry, s32, CdiRegistryP r, Ptr<const char> name, u32 size) {
  const CdiLevelHeaderP h = res_registry_current(r);
  if (h->count < 0 || h->count >= kCdiEntries || !fits_heap(r, size)) return -1;
  guest_fill(CDI_EntryAt(g, r, h->count), 0, sizeof(CdiEntry));
  append(g, r, name, size);
  return h->count - 1;
}

GAME_BODY(CDI_HeapOp, u32, CdiRegistryP r, s32 mode, u32 n) {
  switch (mode) {
    case 0: return r->heap_base;
    case 1: {
      const u32 top = res_registry_current(r)->top;
      if (n != 0) res_registry_current(r)->top = top + n;
      return top;
    }
    case 2: return res_registry_heap_end(r);
    default: return 0;
  }
}

GAME_BODY(CDI_FreeBytes, s32, CdiRegistryP r) {
  return static_cast<s32>(res_registry_heap_end(r) - res_registry_current(r)->top);
}

GAME_BODY(CDI_InitLevelHeader, void, CdiRegistryP r, u32 top, s32 count, Ptr<const s32> counters) {
  const CdiLevelHeaderP h = res_registry_current(r);
  h->top = top;
  h->count = static_cast<s16>(count);
  for (s32 i = 0; i < 3; ++i) h->slots[i] = counters ? static_cast<s16>(counters[i]) : s16{1};
}

// Levels are 0..14: slot level + 1 of the table holds the snapshot. Any other level would
// reach past the table; it saves nothing and restores nothing.
GAME_BODY(CDI_SetReadChunkSize, void, CdiRegistryP r, u32 bytes) { r->chunk_size = bytes; }

GAME_BODY(CDI_SetInflateWindowSize, void, CdiRegistryP r, u32 bytes) { r->inflate_window = bytes; }

GAME_BODY(CDI_SaveLevel, void, CdiRegistryP r, s32 level) {
  if (!level_in_range(level)) return;
  r->level = level + 1;
  r->levels[level + 1] = *res_registry_current(r);
}

GAME_BODY(CDI_RestoreLevel, s32, CdiRegistryP r, s32 level) {
  if (!level_in_range(level)) return 0;
  // A level never saved holds no state (its heap top is 0): restoring it would empty the
  // registry under everything loaded. It changes nothing, and the first such restore says so.
  if (r->levels[level + 1].top == 0) {
    if (*g_CDI_UnsavedRestoreNoted == 0) {
      *g_CDI_UnsavedRestoreNoted = 1;
      std::printf("[game] resource level %d was never saved: restoring it leaves the registry as it is\n", level);
      std::fflush(stdout);
    }
    return 0;
  }
  r->level = level + 1;
  *res_registry_current(r) = r->levels[level + 1];
  return 0;
}

GAME_BODY(CDI_GetEntryCount, s32, CdiRegistryP r) { return res_registry_current(r)->count; }

GAME_BODY(CDI_EntryAt, CdiEntryP, CdiRegistryP r, s32 index) { return r.at(&CdiRegistry::entries).begin() + index; }

GAME_BODY(CDI_FindFolderIndex, s32, CdiRegistryP r, Ptr<const char> name) {
  const s32 n = live_count(r);
  for (s32 i = 0; i < n; ++i)
    if (libc::strcasecmp(g, CDI_EntryAt(g, r, i).at(&CdiEntry::name), name) == 0) return i;
  return -1;
}

GAME_BODY(CDI_FindByName, CdiEntryP, CdiRegistryP r, Ptr<const char> name) {
  const s32 i = CDI_FindFolderIndex(g, r, name);
  return i < 0 ? CdiEntryP{} : CDI_EntryAt(g, r, i);
}

// An id outside the map, or a map entry outside the entry table, answers entry 0, which is
// never registered (its data word is 0).
GAME_BODY(CDI_EntryById, CdiEntryP, CdiRegistryP r, s32 id) {
  s32 index = 0;
  if (id >= 0 && id <= kCdiMaxResourceId) index = (*g_CDI_IdTable)[id];
  if (index < 0 || index >= kCdiEntries) index = 0;
  return CDI_EntryAt(g, r, index);
}

GAME_BODY(CDI_FindIndexByData, CdiEntryP, CdiRegistryP r, u32 data) {
  const s32 n = live_count(r);
  for (s32 i = 0; i < n; ++i) {
    const CdiEntryP e = CDI_EntryAt(g, r, i);
    if (e->data == data) return e;
  }
  return CdiEntryP{};
}

GAME_BODY(Res_GetById, u32, s32 id) { return CDI_EntryById(g, g_CDI_Registry.ptr(), id)->data; }

GAME_BODY(Res_GetByName, u32, Ptr<const char> name) {
  if (!name) return 0;
  const CdiEntryP e = CDI_FindByName(g, g_CDI_Registry.ptr(), name);
  return e ? e->data : 0;
}

GAME_BODY(CDI_ReturnZero, s32, CdiRegistryP r) { return 0; }

GAME_BODY(CDI_IndexReaderInit, void, CdiIndexReaderP reader, Ptr<CdiIndexHeader> index) {
  CDI_IndexAttach(g, reader, index);
}

GAME_BODY(CDI_IndexAttach, void, CdiIndexReaderP reader, Ptr<CdiIndexHeader> index) {
  reader->index = index;
  reader->records = Ptr<CdiRegionRecord>(index.addr() + sizeof(CdiIndexHeader));
}

// The index's count is taken up to the records its buffer holds.
GAME_BODY(CDI_IndexFindRegion, Ptr<CdiRegionRecord>, CdiIndexReaderP reader, Ptr<const char> name) {
  const u32 n = std::min(reader->index->region_count, kCdiMaxRegions);
  for (u32 i = 0; i < n; ++i) {
    const Ptr<CdiRegionRecord> rec = reader->records + static_cast<s32>(i);
    if (libc::strcasecmp(g, rec.at(&CdiRegionRecord::name), name) == 0) return rec;
  }
  return Ptr<CdiRegionRecord>{};
}

GAME_BODY(CDI_IndexReaderRelease, void, CdiIndexReaderP reader) {}

GAME_BODY(CDI_GetDataOffset, u32, CdiRegistryP r) { return (*g_CDI_RegionIndex)->data_offset + r->archive_start; }
