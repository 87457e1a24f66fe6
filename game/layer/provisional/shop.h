// Provisional addresses: shop and menu host.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/shop.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E040000
#define KESTRIN_AREA_DATA 0x1EA70000
#include "game/layer/provisional_area.inc"
