// The network session as the engine's shutdown calls it (declaration; written with the
// multiplayer front end).
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"

// Stops all match and lobby traffic and the matching.
GAME_FN(provisional::Net_Leave, Net_Leave, void);
