// Provisional addresses: network library.
#pragma once
// Sets this area's list and ranges: functions end below 0x1E04A000, data below 0x1EAC0000.
#define KESTRIN_AREA_FILE "game/layer/provisional/net_library.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E048000
#define KESTRIN_AREA_DATA 0x1EAB0000
#include "game/layer/provisional_area.inc"
