// Provisional addresses: boot, frame loop and top-level sequence.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/boot.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E002000
#define KESTRIN_AREA_DATA 0x1E880000
#include "game/layer/provisional_area.inc"
