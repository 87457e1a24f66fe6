// Provisional addresses: results, mission replay, special-mission screens, list and records screens.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/results.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E03E000
#define KESTRIN_AREA_DATA 0x1EA60000
#include "game/layer/provisional_area.inc"
