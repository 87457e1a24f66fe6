// Provisional addresses: HUD elements.
#pragma once
// Sets this area's list and ranges: functions end below 0x1E030000, data below 0x1E9F0000.
#define KESTRIN_AREA_FILE "game/layer/provisional/hud_elements.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E02E000
#define KESTRIN_AREA_DATA 0x1E9E0000
#include "game/layer/provisional_area.inc"
