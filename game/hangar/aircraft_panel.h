// The hangar's aircraft panel: the windows that show the aircraft under the cursor (name,
// bars, ammunition, mastery) and its special weapons. Declared for the hangar's other
// routines; written with the aircraft panel.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/hangar.h"
#include "game/player/player.h"

// flags: 0x8 name, 0x1 ammunition, 0x2 ammunition by the fitted part, 0x10 re-measured
// ammunition, 0x4 bars; the hangar passes 29, the records browser 9.
GAME_FN(provisional::Hangar_FillAircraftPanel, Hangar_FillAircraftPanel, void, PlRowP row, Ptr<u32> handles,
        u8 aircraft, u8 flags);
// The special weapon of a slot: name and description, frame, rounds.
GAME_FN(provisional::Hangar_FillWeaponWindows, Hangar_FillWeaponWindows, void, PlRowP row, Ptr<u32> handles, s8 slot);
// The number of leading non-empty loadout slots.
GAME_FN(provisional::PlRow_CountWeaponSlots, PlRow_CountWeaponSlots, s32, PlRowP row);
