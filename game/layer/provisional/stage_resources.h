// Provisional addresses: stage resources, tile window, terrain collision data and queries.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/stage_resources.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E018000
#define KESTRIN_AREA_DATA 0x1E930000
#include "game/layer/provisional_area.inc"
