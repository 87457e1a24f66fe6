// Provisional addresses: battle modes.
#pragma once
// Sets this area's list and ranges: functions end below 0x1E058000, data below 0x1EB30000.
#define KESTRIN_AREA_FILE "game/layer/provisional/battle_modes.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E056000
#define KESTRIN_AREA_DATA 0x1EB20000
#include "game/layer/provisional_area.inc"
