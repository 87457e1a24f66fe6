// Provisional addresses: replay recording and the track recorder.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/replay_recording.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E042000
#define KESTRIN_AREA_DATA 0x1EA80000
#include "game/layer/provisional_area.inc"
