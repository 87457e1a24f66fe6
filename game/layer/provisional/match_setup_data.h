// Provisional addresses: match set-up data.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/match_setup_data.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E04C000
#define KESTRIN_AREA_DATA 0x1EAD0000
#include "game/layer/provisional_area.inc"
