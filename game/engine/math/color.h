// A packed colour (four 8-bit channels, red lowest) as four floats. Kept out of vector.h: its
// address is a provisional one of the front end's list, whose every new line would otherwise
// rebuild all the game code that does vector math.
#pragma once
#include "game/engine/math/vector.h"
#include "game/layer/provisional/title.h"

GUEST_VAR(provisional::k_ColorByteScale, f32, k_ColorByteScale);  // one 8-bit channel step

// The four bytes of a packed colour, red lowest, as (r, g, b, a) × k_ColorByteScale.
GAME_FN(provisional::Color_ToFloat4, Color_ToFloat4, void, Vec4P out, u32 rgba);
