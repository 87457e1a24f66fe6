// Provisional addresses: HUD object, primitives, labels, statics, flight instruments.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/hud.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E02C000
#define KESTRIN_AREA_DATA 0x1E9D0000
#include "game/layer/provisional_area.inc"
