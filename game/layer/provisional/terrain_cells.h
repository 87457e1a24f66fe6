// Provisional addresses: terrain cells, world helpers, collision probe, cell walks.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/terrain_cells.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E014000
#define KESTRIN_AREA_DATA 0x1E910000
#include "game/layer/provisional_area.inc"
