// Sprite-pack views: a pack resource holds a texture-name table and a directory of entries,
// each a run of 68-byte part records (and, for animated entries, 92-byte keys after them).
// Screens, windows, text and the HUD keep a view bound to a registered pack and look entries
// and part records up through it; the view owns nothing.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/text.h"

// One directory entry of a pack, 16 bytes.
struct GUEST_RECORD ResPackEntry {
  u32 offset;     // +0  of the entry's first part record from the pack's start
  u32 partCount;  // +4
  u32 keyCount;   // +8  animated entries: keys after the parts
  u32 _12;        // +12 animated entries; not read here
};
GUEST_LAYOUT(ResPackEntry, 16, (offset, 0), (partCount, 4), (keyCount, 8), (_12, 12));
using ResPackEntryP = Ptr<ResPackEntry>;

// The view, in its owner's memory.
struct GUEST_RECORD ResPackView {
  u32 pack;        // +0  the bound pack resource; 0 while unbound
  u32 _4;          // +4  cleared by ResTable_Init and by binding no pack
  u32 directory;   // +8  the pack's entry directory
  s32 entryCount;  // +12
  u8 drawFlags;    // +16 sprite drawing: bit 0 fixed colours, bit 3 the key transform
  u8 _17[3];
  u32 packEnd;  // +20 the end of the bound pack's bytes, set by the binding (0: not known)
  u8 _24[8];
  u32 drawCounter;  // +32 animated parts drawn
};
GUEST_LAYOUT(ResPackView, 36, (pack, 0), (_4, 4), (directory, 8), (entryCount, 12), (drawFlags, 16), (_17, 17),
             (packEnd, 20), (_24, 24), (drawCounter, 32));
using ResPackViewP = Ptr<ResPackView>;

inline constexpr u32 kResPackNamesOffset = 8;  // texture names from +8, 12 bytes each
inline constexpr u32 kResPackNameBytes = 12;
inline constexpr u32 kResPackPartBytes = 68;
inline constexpr u32 kResPackKeyBytes = 92;  // an animated entry's keys follow its parts
inline constexpr u8 kPackFlagFixedColours = 0x01;
inline constexpr u8 kPackFlagKeyTransform = 0x08;

// pack, word +4 and entry count 0; the directory word stays.
GAME_FN(provisional::ResTable_Init, ResTable_Init, void, ResPackViewP view);
// The destructor of a view in static storage: nothing to do.
GAME_FN(provisional::ResTable_Construct, ResTable_Construct, void, ResPackViewP view);
// Binds a pack (0: unbinds; the directory word then stays as it was). The pack's end is that of
// its registry entry (the end of guest memory for a block the registry does not hold).
GAME_FN(provisional::ResTable_Bind, ResTable_Bind, void, ResPackViewP view, u32 resource);
// The entry's part count, or -1 for an unbound view, an entry outside 0..count-1, or an entry
// whose directory record, parts or keys reach past the pack's end.
GAME_FN(provisional::ResPack_FindEntry, ResPack_FindEntry, s32, ResPackViewP view, s32 entry);
// The address of part record `part` of the entry, or 0 when either is out of range.
GAME_FN(provisional::ResPack_GetRecord, ResPack_GetRecord, u32, ResPackViewP view, s32 entry, s32 part);

// The directory entry of a bound view (no range check: callers looked it up first).
inline ResPackEntryP respack_entry(ResPackViewP view, s32 entry) {
  return ResPackEntryP(view->directory + 16 * static_cast<u32>(entry));
}
