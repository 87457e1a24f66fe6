// Provisional addresses: mission select, briefing, load-game screen.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/mission_select.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E038000
#define KESTRIN_AREA_DATA 0x1EA30000
#include "game/layer/provisional_area.inc"
