// Provisional addresses: screen overlay, loading screen, music and sound banks, boot load, front-end navigation and session.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/front_end_road.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E00A000
#define KESTRIN_AREA_DATA 0x1E8C0000
#include "game/layer/provisional_area.inc"
