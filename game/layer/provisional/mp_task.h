// Provisional addresses: multiplayer task and screens.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/mp_task.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E04A000
#define KESTRIN_AREA_DATA 0x1EAC0000
#include "game/layer/provisional_area.inc"
