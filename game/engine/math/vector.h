// Vector helpers of the engine core (the ones other modules need so far).
#pragma once
#include "game/layer/game.h"

GAME_FN(0x08808240, Vec4_Construct, void, Ptr<Vec4> v);
GAME_FN(0x0884bff4, Vec4_ScaleInPlace, Ptr<Vec4>, Ptr<Vec4> v, f32 s);
