// Provisional addresses: tile objects, target model lists, surface quad, world and world-layer objects.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/tile_objects.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E01E000
#define KESTRIN_AREA_DATA 0x1E960000
#include "game/layer/provisional_area.inc"
