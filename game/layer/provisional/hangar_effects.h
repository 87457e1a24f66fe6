// Provisional addresses: hangar presentation and in-flight view-space effects.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/hangar_effects.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E03A000
#define KESTRIN_AREA_DATA 0x1EA40000
#include "game/layer/provisional_area.inc"
