// Provisional addresses: terrain drawing.
#pragma once
// Sets this area's list and ranges: functions end below 0x1E01C000, data below 0x1E950000.
#define KESTRIN_AREA_FILE "game/layer/provisional/terrain_drawing.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E01A000
#define KESTRIN_AREA_DATA 0x1E940000
#include "game/layer/provisional_area.inc"
