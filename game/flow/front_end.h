// The front end's navigation and session as the sequence calls them and other code reads them
// (declarations; written with the front-end navigation and session).
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"
#include "game/layer/provisional/mission_core.h"

// The navigation record (its layout belongs to the navigation code; listed as one word).
GUEST_VAR(0x08a82e04, u32, g_Nav);
// Its byte +4: the current front-end screen id.
inline constexpr u32 kNavScreenByte = 4;

// Starts the navigation afresh: the session spawns the first screen on its next run.
GAME_FN(provisional::Nav_Init, Nav_Init, void, u32 nav);
// The current front-end screen id (12: a mission launched from the campaign, 22: a special
// mission).
GAME_FN(provisional::Nav_GetScreen, Nav_GetScreen, s8, u32 nav);
// The front end's frame: screen changes, their resources and music.
GAME_FN(0x088133a0, FrontEnd_Session, void, u32 nav);
// Ends the front end: the current screen object dying, the font service closed.
GAME_FN(provisional::FrontEnd_End, FrontEnd_End, void, u32 nav);
