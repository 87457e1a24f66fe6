// Provisional addresses: save flows: game save, save delete, profile, name entry, replay load.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/save_flows.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E010000
#define KESTRIN_AREA_DATA 0x1E8F0000
#include "game/layer/provisional_area.inc"
