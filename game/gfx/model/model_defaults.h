// Default operations of the model module that answer a constant (declarations; written with
// the model code).
#pragma once
#include "game/layer/game.h"

// Fallback operations for the model module: each takes plain u32 words and none receives the
// graphics state, so they differ in argument count and in returning s32, u32 or nothing. Several
// share a signature yet keep separate addresses, so they stay distinct entries wherever an
// operation is identified by its address.
GAME_FN(0x089f53c8, MdlRes_StubMinusOne3, s32, u32 a, u32 b, u32 c);
GAME_FN(0x089f53f4, MdlRes_StubVoid3, void, u32 a, u32 b, u32 c);
GAME_FN(0x089f541c, MdlRes_StubZero, u32, u32 arg);
GAME_FN(0x089f5440, MdlRes_StubVoid1A, void, u32 a);
GAME_FN(0x089f5460, MdlRes_StubVoid1B, void, u32 a);
GAME_FN(0x089f5480, MdlRes_StubVoid1C, void, u32 a);
GAME_FN(0x089f54a0, MdlRes_StubMinusOne1, s32, u32 a);
GAME_FN(0x089f54c4, MdlRes_StubMinusOne, s32, u32 a, u32 b, u32 c, u32 d, u32 e);
GAME_FN(0x089f54f8, MdlRes_StubZero3A, s32, u32 a, u32 b, u32 c);
GAME_FN(0x089f5524, MdlRes_StubZero3B, s32, u32 a, u32 b, u32 c);
GAME_FN(0x089f5550, MdlRes_StubZero5A, s32, u32 a, u32 b, u32 c, u32 d, u32 e);
GAME_FN(0x089f5584, MdlRes_StubZero5B, s32, u32 a, u32 b, u32 c, u32 d, u32 e);
GAME_FN(0x089f55b8, MdlRes_StubZero5C, s32, u32 a, u32 b, u32 c, u32 d, u32 e);
GAME_FN(0x089f55ec, MdlRes_StubZero5D, s32, u32 a, u32 b, u32 c, u32 d, u32 e);
