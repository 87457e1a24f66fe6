// Provisional addresses: collision tests and grid queries.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/collision_tests.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E016000
#define KESTRIN_AREA_DATA 0x1E920000
#include "game/layer/provisional_area.inc"
