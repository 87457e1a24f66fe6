// Provisional addresses: campaign map screen and free-mission selection.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/campaign_map.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E036000
#define KESTRIN_AREA_DATA 0x1EA20000
#include "game/layer/provisional_area.inc"
