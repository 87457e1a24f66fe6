// Provisional addresses: radio.
#pragma once
// Sets this area's list and ranges: functions end below 0x1E028000, data below 0x1E9B0000.
#define KESTRIN_AREA_FILE "game/layer/provisional/radio.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E026000
#define KESTRIN_AREA_DATA 0x1E9A0000
#include "game/layer/provisional_area.inc"
