// The remembered menu cursors as the window framework calls them (declarations; written with
// the front-end screens): one byte per window id at the start of the configuration block.
#pragma once
#include "game/engine/config/config.h"
#include "game/layer/game.h"
#include "game/layer/provisional/windows.h"
#include "game/layer/provisional/campaign.h"
#include "game/layer/provisional/mission_scripts.h"

// The byte at table + index, zero-extended (255: nothing remembered).
GAME_FN(provisional::Menu_GetCursor, Menu_GetCursor, s32, ConfigP table, s32 index);
// Stores value at table + index.
GAME_FN(provisional::Menu_SetCursor, Menu_SetCursor, void, ConfigP table, s32 index, u8 value);
GAME_FN(provisional::Config_ClearWord338, Config_ClearWord338, void, ConfigP c);
// Sets bits of the campaign progress word +338 of the configuration block.
GAME_FN(provisional::Config_OrWord338, Config_OrWord338, void, ConfigP c, u16 bits);
