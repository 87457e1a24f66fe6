// The match set-up data: the rules, the slot assignment, the aircraft selection and the
// handicaps that the set-up screens edit and the host hands to the clients.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/match_setup_data.h"

// The aircraft selection block; its allowed-aircraft set (40 bits) lies at +144.
inline constexpr u32 kNetAircraftSelAddr = 0x08aa9180;
inline constexpr u32 kNetAllowedSetAddr = kNetAircraftSelAddr + 144;
inline constexpr u32 kNetAllowedSetBytes = 5;

// The local allowed-aircraft set from the configuration's unlocks.
GAME_FN(provisional::NetAircraft_InitAllowed, NetAircraft_InitAllowed, void);
GAME_ALIAS(NetAircraft_InitAllowed, AircraftSel_BuildAllowedSet);
