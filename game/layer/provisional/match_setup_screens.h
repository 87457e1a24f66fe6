// Provisional addresses: match set-up screens.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/match_setup_screens.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E04E000
#define KESTRIN_AREA_DATA 0x1EAE0000
#include "game/layer/provisional_area.inc"
