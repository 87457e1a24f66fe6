// Mission targets' calls of other unit code (declarations; written with the target code).
#pragma once
#include "game/world/terrain.h"

// 1 when the two cell keys differ in their tile or cell index.
GAME_FN(0x0889a828, Target_CellChanged, s32, Ptr<const TerrainCellPos> a, Ptr<const TerrainCellPos> b);
