// Provisional addresses: replay and track playback.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/replay_playback.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E044000
#define KESTRIN_AREA_DATA 0x1EA90000
#include "game/layer/provisional_area.inc"
