// The HUD calls of the flight code (declarations; written with the HUD).
#pragma once
#include "game/layer/game.h"

// Stores the value the HUD gauge shows.
GAME_FN(0x08903adc, Hud_SetMeterValue, void, f32 value);
