// The HUD's flag setter on its own, for callers outside the HUD (the screen overlay applies it to
// its pack view) that need not pull in the HUD's whole header: ORs bits into the byte at record
// +16 when set is non-zero, else clears them.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/hud.h"

GAME_FN(provisional::Hud_SetFlagBits, Hud_SetFlagBits, void, u32 record, u8 bits, s32 set);
