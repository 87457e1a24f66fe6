// The aircraft roster and the list pages of the hangar, the shop and the records screens: the
// 40 aircraft in the order of their PL_PARAM `hangar_order`, and the routine that opens a
// page's windows from the page table and fills the aircraft list for the page's purpose.
//
//   roster.cpp  Aircraft_RowForHangarSlot, Menu_BuildAircraftList and the page table
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/layer/game.h"
#include "game/layer/provisional/hangar.h"
#include "game/player/player.h"

inline constexpr s32 kRosterPositions = 40;
inline constexpr s32 kPlParamRows = 42;  // the aircraft and the two clamp rows
inline constexpr s32 kPageColumns = 6;
inline constexpr s32 kPageRows = 11;  // row 0 the special-weapon page, row m + 1 page m

// The roster position last built or chosen (the list builder leaves 39 after a full pass).
GUEST_VAR(provisional::g_HangarRosterPos, u8, g_HangarRosterPos);
// The first PL_PARAM row: the table's resource address plus its 4-byte header.
GUEST_VAR(provisional::g_HangarPlParamRows, PlRowP, g_HangarPlParamRows);
// The page table: window ids by page, a 0 ending a row (game data, chosen).
GUEST_VAR(provisional::k_HangarPageTable, u32[kPageRows][kPageColumns], k_HangarPageTable);

// The list-variant halfword of a list page's owner (object +176): bit 0 set keeps window 42 of a
// page; the shop stores its page there, the hangar never sets it.
inline Ptr<u16> list_variant_word(ObjectP owner) { return owner.at<u16>(176); }

// The aircraft (row) whose hangar_order is position + 1, or -1.
GAME_FN(provisional::Aircraft_RowForHangarSlot, Aircraft_RowForHangarSlot, s32, PlRowP rows, s32 position);
// Opens the page's windows under the owner into handles[0..5] and fills the list window; the
// number of owned aircraft of the parts list, 0 for every other page.
GAME_FN(provisional::Menu_BuildAircraftList, Menu_BuildAircraftList, s32, ObjectP owner, Ptr<u32> handles, s8 page);
