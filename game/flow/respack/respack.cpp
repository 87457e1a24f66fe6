// Sprite-pack views: binding and the entry and part lookups.
#include "game/flow/respack/respack.h"

#include "game/engine/resources/res_registry.h"
#include "runtime/core/game_notes.h"

namespace {

// The end of the pack's bytes: its registry entry's size, or the end of guest memory for a
// block the registry does not hold.
u32 pack_end(Game g, u32 resource) {
  const u32 at = resource & kGuestAddrMask;
  const CdiEntryP e = CDI_FindIndexByData(g, g_CDI_Registry.ptr(), resource);
  if (e && e->size <= kGuestRamSize - at) return at + e->size;
  return kGuestRamSize;
}

// The entry count, the directory's place and each entry's parts and keys come from the pack: an
// entry is used only while its directory record, its part records and the keys after them lie
// inside the pack, so that a bad count or offset never has the drawing read past the pack, size
// its vertices by a count the pack does not hold, or search keys the pack does not hold.
bool entry_inside(ResPackViewP view, s32 entry) {
  const u64 pack = view->pack & kGuestAddrMask;
  const u64 end = view->packEnd != 0 ? view->packEnd : kGuestRamSize;
  const u64 record = (view->directory & kGuestAddrMask) + 16ull * static_cast<u64>(entry);
  if (record < pack || record + 16 > end) return false;
  const ResPackEntryP e = respack_entry(view, entry);
  return pack + e->offset + u64{kResPackPartBytes} * e->partCount + u64{kResPackKeyBytes} * e->keyCount <= end;
}

}  // namespace

GAME_BODY(ResTable_Init, void, ResPackViewP view) {
  view->pack = 0;
  view->_4 = 0;
  view->entryCount = 0;
}

GAME_BODY(ResTable_Construct, void, ResPackViewP) {}

GAME_BODY(ResTable_Bind, void, ResPackViewP view, u32 resource) {
  view->pack = resource;
  if (resource != 0) {
    view->entryCount = load<s32>(resource);
    view->directory = resource + kResPackNamesOffset + kResPackNameBytes * load<u8>(resource + 4);
    view->packEnd = pack_end(g, resource);
  } else {
    view->entryCount = 0;
    view->_4 = 0;
    view->packEnd = 0;
  }
}

// The game tests only the upper bound; a negative entry would read before the directory, so
// it is absent here too.
GAME_BODY(ResPack_FindEntry, s32, ResPackViewP view, s32 entry) {
  if (view->pack == 0 || entry < 0 || entry >= view->entryCount) return -1;
  if (!entry_inside(view, entry)) {
    game_note_once("ResPack_FindEntry outside its pack",
                   "sprite pack %08x: entry %d of %d reaches past the pack's end %08x: not drawn", view->pack, entry,
                   view->entryCount, view->packEnd);
    return -1;
  }
  return static_cast<s32>(respack_entry(view, entry)->partCount);
}

GAME_BODY(ResPack_GetRecord, u32, ResPackViewP view, s32 entry, s32 part) {
  const s32 n = ResPack_FindEntry(g, view, entry);
  if (n < 0 || part < 0 || part >= n) return 0;
  return view->pack + respack_entry(view, entry)->offset + kResPackPartBytes * static_cast<u32>(part);
}
