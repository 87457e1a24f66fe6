// The front end's navigation and session as the sequence calls them and other code reads them
// (the session's declarations; the navigation is in navigation/navigation.h).
#pragma once
#include "game/flow/navigation/navigation.h"
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"

// The navigation record's byte +4: the current front-end screen id.
inline constexpr u32 kNavScreenByte = 4;

// The front end's frame: screen changes, their resources and music.
GAME_FN(0x088133a0, FrontEnd_Session, void, u32 nav);
// Ends the front end: the current screen object dying, the font service closed.
GAME_FN(provisional::FrontEnd_End, FrontEnd_End, void, u32 nav);
