// Provisional addresses: mission core: work block, data loading, controller, goals.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/mission_core.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E022000
#define KESTRIN_AREA_DATA 0x1E980000
#include "game/layer/provisional_area.inc"
