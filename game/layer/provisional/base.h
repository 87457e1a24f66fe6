// Provisional addresses: the C library, zlib and the first game data.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/base.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E000000
#define KESTRIN_AREA_DATA 0x1E800000
#define KESTRIN_AREA_DATA_SIZE 0x80000
#include "game/layer/provisional_area.inc"
