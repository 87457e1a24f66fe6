// Provisional addresses: match statistics and results.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/match_stats.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E050000
#define KESTRIN_AREA_DATA 0x1EAF0000
#include "game/layer/provisional_area.inc"
