// Provisional addresses: window drawing: frames, items, gauges, cursor bar, list and message windows.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/window_drawing.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E008000
#define KESTRIN_AREA_DATA 0x1E8B0000
#include "game/layer/provisional_area.inc"
