// The game's single-precision mathematics: the host C library's own, which rounds as the C
// standard asks.
#include <cmath>

#include "game/libc/libc.h"

namespace libc {

GAME_BODY(powf, f32, f32 x, f32 y) { return std::pow(x, y); }

}  // namespace libc
