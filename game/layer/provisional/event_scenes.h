// Provisional addresses: event scenes: controller, scripts, scene models, scene records.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/event_scenes.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E012000
#define KESTRIN_AREA_DATA 0x1E900000
#include "game/layer/provisional_area.inc"
