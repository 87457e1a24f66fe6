// The movie player as the sequence calls it (declaration; written with the movie player).
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"

// Draws the newest movie picture while a movie plays; every game frame, from the sequence's draw.
GAME_FN(provisional::Movie_DrawFrame, Movie_DrawFrame, void);
