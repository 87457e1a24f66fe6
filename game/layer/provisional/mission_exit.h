// Provisional addresses: mission exit: result sequences, game menu, control map editor, sortie.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/mission_exit.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E02A000
#define KESTRIN_AREA_DATA 0x1E9C0000
#include "game/layer/provisional_area.inc"
