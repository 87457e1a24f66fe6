// Default operations of the model module that answer a constant (declarations; written with
// the model code).
#pragma once
#include "game/layer/game.h"

GAME_FN(0x089f541c, MdlRes_StubZero, u32, u32 arg);
