// Provisional addresses: text: glyph service, 2-D text, sprite packs, label tables, message files.
#pragma once
#define KESTRIN_AREA_FILE "game/layer/provisional/text.inc"
#define KESTRIN_AREA_FUNCTIONS 0x1E004000
#define KESTRIN_AREA_DATA 0x1E890000
#include "game/layer/provisional_area.inc"
