// Provisional addresses: campaign: mission tables, results, branches, awards.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/campaign.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E024000
#define KESTRIN_AREA_DATA 0x1E990000
#include "game/layer/provisional_area.inc"
