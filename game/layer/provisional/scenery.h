// Provisional addresses: stage scenery.
#pragma once
// Sets this area's list and ranges: functions end below 0x1E022000, data below 0x1E980000.
#define KESTRIN_AREA_FILE "game/layer/provisional/scenery.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E020000
#define KESTRIN_AREA_DATA 0x1E970000
#include "game/layer/provisional_area.inc"
