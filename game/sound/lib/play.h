// The library's entry points for sound effects: the plays by bank number or bank slot, and the
// control of a playing sound through the caller's voice reference.
#pragma once
#include "game/layer/game.h"

// Keys off every voice of a limit group 0..31 (not the streams'): 0, or kSndFail for
// another group.
GAME_FN(0x089f9868, SndLib_StopLimitGroup, s32, s8 group);
GAME_FN(0x089f98a0, SndLib_StopAllLimitGroups, s32);
