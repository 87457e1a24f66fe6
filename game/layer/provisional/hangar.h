// Provisional addresses: hangar screen.
#pragma once
// Sets this area's list and ranges: functions end below 0x1E03E000, data below 0x1EA60000.
#define KESTRIN_AREA_FILE "game/layer/provisional/hangar.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E03C000
#define KESTRIN_AREA_DATA 0x1EA50000
#include "game/layer/provisional_area.inc"
