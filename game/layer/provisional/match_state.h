// Provisional addresses: match state and synchronisation.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/match_state.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E052000
#define KESTRIN_AREA_DATA 0x1EB00000
#include "game/layer/provisional_area.inc"
