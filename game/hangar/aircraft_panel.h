// The hangar's aircraft panel: the windows beside the aircraft list that describe the aircraft
// under the cursor (name, ammunition, six bars, mastery) and, while a special weapon is
// chosen, that weapon's name, description, frame, rounds and the loadout's ratings. The panel
// only writes window items; every window is resolved by handle and skipped when gone.
//
//   aircraft_panel.cpp  all of them
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/layer/game.h"
#include "game/layer/provisional/hangar.h"
#include "game/player/aircraft_setup.h"
#include "game/player/player.h"

// The first TP_PARAM row: the fitted parts (60 rows, group × 12 + item − 1).
GUEST_VAR(provisional::g_HangarTpParamRows, TpParamP, g_HangarTpParamRows);
// The mastery percentage as text, the label of the mastery window's item 0.
GUEST_VAR(provisional::g_HangarMasteryText, char[32], g_HangarMasteryText);
GUEST_VAR(provisional::k_HangarMasteryFormat, char[16], k_HangarMasteryFormat);  // game data, chosen

// Game data (chosen values): the factors without a fitted part, and the one a part's factor is
// coloured against.
inline constexpr f32 kHangarMissileFactor = 1.0f, kHangarRoundsFactor = 1.0f, kHangarNeutralFactor = 1.0f;

// flags: 0x8 name, 0x1 ammunition, 0x2 ammunition coloured by the fitted part's factor, 0x10
// the ammunition window's item count re-measured, 0x4 bars; the hangar passes 29, the records
// browser 9.
GAME_FN(provisional::Hangar_FillAircraftPanel, Hangar_FillAircraftPanel, void, PlRowP row, Ptr<u32> handles,
        u8 aircraft, u8 flags);
// The current aircraft's mastery percentage in item 0.
GAME_FN(provisional::Hangar_ShowMastery, Hangar_ShowMastery, void, ObjectP window);
// The special weapon of a slot: name and description, frame, rounds.
GAME_FN(provisional::Hangar_FillWeaponWindows, Hangar_FillWeaponWindows, void, PlRowP row, Ptr<u32> handles, s8 slot);
// The slot's weapon name and rounds in item 2.
GAME_FN(provisional::Hangar_ShowSlotRounds, Hangar_ShowSlotRounds, void, ObjectP window, PlRowP row, s8 slot);
// The loadout's air-to-air and air-to-ground values as bars in items 0 and 1.
GAME_FN(provisional::Hangar_ShowLoadoutRatings, Hangar_ShowLoadoutRatings, void, ObjectP window, PlRowP row, s8 slot);
// The slot's weapon row, -1 empty.
GAME_FN(provisional::PlRow_SlotWeapon, PlRow_SlotWeapon, s32, PlRowP row, u8 slot);
// The number of leading non-empty loadout slots (at most 9).
GAME_FN(provisional::PlRow_CountWeaponSlots, PlRow_CountWeaponSlots, s32, PlRowP row);
// The first of the 60 rows whose id byte is id, or -1.
GAME_FN(provisional::TpParam_FindById, TpParam_FindById, s32, TpParamP rows, s32 id);
