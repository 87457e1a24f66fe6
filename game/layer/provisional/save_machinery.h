// Provisional addresses: save machinery: step machine, save image, shared steps, slot dialog, banner, system data.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/save_machinery.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E00E000
#define KESTRIN_AREA_DATA 0x1E8E0000
#include "game/layer/provisional_area.inc"
