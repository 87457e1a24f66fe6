// Provisional addresses: windows: objects, records, parameter tables, input, layout.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/windows.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E006000
#define KESTRIN_AREA_DATA 0x1E8A0000
#include "game/layer/provisional_area.inc"
