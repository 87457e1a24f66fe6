// The screen overlay as the game flow calls it (declaration; written with the menu framework).
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"

// Sets the overlay's mode when the overlay exists.
GAME_FN(provisional::Menu_OverlaySetMode, Menu_OverlaySetMode, void, u8 mode);
