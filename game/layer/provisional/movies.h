// Provisional addresses: movies, direct mission start, scene select and sound test, unlock tables.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/movies.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E00C000
#define KESTRIN_AREA_DATA 0x1E8D0000
#include "game/layer/provisional_area.inc"
