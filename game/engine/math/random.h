// Random numbers: the C library's generator (rand / srand) and the game's routines on it.
//
// The generator is a 64-bit linear congruential one, s = s × 6364136223846793005 + 1, whose
// result is bits 32-62 of the new state. Its state lives in the library's reentrancy record.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/base.h"

// The C library's default reentrancy record, as far as the generator uses it: the state as
// two little-endian words, low first, and a word that is non-zero once the record is set up.
// A record never set up starts at s = 1, the state srand(1) gives.
struct GUEST_RECORD RandRecord {
  u32 state_lo;
  u32 state_hi;
  u32 ready;
};
GUEST_LAYOUT(RandRecord, 12, (state_lo, 0), (state_hi, 4), (ready, 8));
// The image description does not place the record: it has a provisional address.
GUEST_VAR(provisional::g_RandDefaultRecord, RandRecord, g_RandDefaultRecord);

// The C library's functions, in a namespace of their own so that they do not meet the host's.
namespace libc {
GAME_FN(provisional::rand, rand, s32);
GAME_FN(provisional::srand, srand, void, u32 seed);
}  // namespace libc

// The next value of rand(), 0 to 0x7FFFFFFF.
GAME_FN(0x0883a25c, Rand_Next, s32);
// lo + rand() rem (hi − lo) (signed 32-bit, truncating): lo..hi − 1 for lo < hi. An empty
// range (hi = lo) is a division by zero, as in the game.
GAME_FN(0x0883a204, Rand_Range, s32, s32 lo, s32 hi);
