// The game flow's unlock tables and aircraft mastery cap that the configuration code calls
// (declarations; written with the game flow).
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/campaign.h"

// The mastery cap of an aircraft: the s32 of its row in the aircraft parameter table.
GAME_FN(0x089034d4, Aircraft_MasteryDivisor, s32, s32 aircraft);
// The unlock ids a campaign clear awards (-1 none): three per campaign index (A), two per
// campaign index (B), one per mission attribute (C).
GAME_FN(provisional::Aircraft_GetStartTableA, Aircraft_GetStartTableA, s32, s32 index, s32 n);
GAME_FN(provisional::Aircraft_GetStartTableB, Aircraft_GetStartTableB, s32, s32 index, s32 n);
GAME_FN(provisional::Aircraft_GetStartTableC, Aircraft_GetStartTableC, s32, s32 attr);
