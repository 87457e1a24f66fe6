// Provisional addresses: campaign map drawing kit, nodes, markers, routes.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/campaign_map_kit.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E034000
#define KESTRIN_AREA_DATA 0x1EA10000
#include "game/layer/provisional_area.inc"
