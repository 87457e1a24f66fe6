// Provisional addresses: network blocks, ad-hoc layer, links, packets.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/net_blocks.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E046000
#define KESTRIN_AREA_DATA 0x1EAA0000
#include "game/layer/provisional_area.inc"
