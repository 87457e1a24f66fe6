// Provisional addresses: mission scripts: placements, actions, triggers, unit actions.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/mission_scripts.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E028000
#define KESTRIN_AREA_DATA 0x1E9B0000
#include "game/layer/provisional_area.inc"
