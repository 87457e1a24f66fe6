// Sprite-pack views: binding and the entry and part lookups.
#include "game/flow/respack/respack.h"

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
  } else {
    view->entryCount = 0;
    view->_4 = 0;
  }
}

// The game tests only the upper bound; a negative entry would read before the directory, so
// it is absent here too.
GAME_BODY(ResPack_FindEntry, s32, ResPackViewP view, s32 entry) {
  if (view->pack == 0 || entry < 0 || entry >= view->entryCount) return -1;
  return static_cast<s32>(respack_entry(view, entry)->partCount);
}

GAME_BODY(ResPack_GetRecord, u32, ResPackViewP view, s32 entry, s32 part) {
  const s32 n = ResPack_FindEntry(g, view, entry);
  if (n < 0 || part < 0 || part >= n) return 0;
  return view->pack + respack_entry(view, entry)->offset + kResPackPartBytes * static_cast<u32>(part);
}
