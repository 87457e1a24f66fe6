// Provisional addresses: match rounds.
#pragma once
// Sets this area's list and ranges: functions end below 0x1E056000, data below 0x1EB20000.
#define KESTRIN_AREA_FILE "game/layer/provisional/match_rounds.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E054000
#define KESTRIN_AREA_DATA 0x1EB10000
#include "game/layer/provisional_area.inc"
