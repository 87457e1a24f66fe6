// Provisional addresses: radar, map and their overlays.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/radar.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E030000
#define KESTRIN_AREA_DATA 0x1E9F0000
#include "game/layer/provisional_area.inc"
