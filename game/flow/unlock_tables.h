// The game flow's unlock tables and aircraft mastery cap that the configuration code calls
// (declarations; written with the game flow).
#pragma once
#include "game/layer/game.h"

// The mastery cap of an aircraft: the s32 of its row in the aircraft parameter table.
GAME_FN(0x089034d4, Aircraft_MasteryDivisor, s32, s32 aircraft);
