// Provisional addresses: sky backdrop, sun and lens flare, world-to-screen projection.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/sky.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E01C000
#define KESTRIN_AREA_DATA 0x1E950000
#include "game/layer/provisional_area.inc"
