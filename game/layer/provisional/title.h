// Provisional addresses: title road and the front end's shared ground.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/title.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E032000
#define KESTRIN_AREA_DATA 0x1EA00000
#include "game/layer/provisional_area.inc"
