// The C library's generator and the random-number routines of the game built on it. All
// guest threads share the default reentrancy record here; guest threads run as fibers
// switched only inside OS calls, which none of these make, so no locking is needed.
#include "game/engine/math/random.h"

#include "game/engine/math/vector.h"
#include "runtime/core/recomp.h"

namespace {

constexpr u64 kRandMultiplier = 6364136223846793005ull;  // halves 0x5851F42D, 0x4C957F2D

u64 load_state(Ptr<RandRecord> r) {
  if (r->ready == 0) return 1;
  return static_cast<u64>(r->state_hi) << 32 | r->state_lo;
}

void store_state(Ptr<RandRecord> r, u64 s) {
  r->state_lo = static_cast<u32>(s);
  r->state_hi = static_cast<u32>(s >> 32);
  r->ready = 1;
}

}  // namespace

namespace libc {

GAME_BODY(rand, s32) {
  const Ptr<RandRecord> r = g_RandDefaultRecord.ptr();
  const u64 s = load_state(r) * kRandMultiplier + 1;
  store_state(r, s);
  return static_cast<s32>((s >> 32) & 0x7FFFFFFF);
}

GAME_BODY(srand, void, u32 seed) { store_state(g_RandDefaultRecord.ptr(), seed); }

}  // namespace libc

GAME_BODY(Rand_Next, s32) { return libc::rand(g); }

GAME_BODY(Rand_Range, s32, s32 lo, s32 hi) {
  const s32 r = Rand_Next(g);
  const s32 span = static_cast<s32>(static_cast<u32>(hi) - static_cast<u32>(lo));
  return static_cast<s32>(static_cast<u32>(lo) + static_cast<u32>(guest_rem(g, r, span)));
}

GAME_BODY(Rand_Float, f32) { return static_cast<f32>(Rand_Next(g)) * k_RandFloatScale; }

GAME_BODY(Rand_FloatRange, f32, f32 lo, f32 hi) {
  const f32 r = Rand_Float(g);
  return (hi - lo) * r + lo;
}

// Steps the angle down by C2 while above C1, then up by C2 while not above C3. A NaN leaves
// both loops at once. An angle so large that a step no longer changes it (an infinity among
// them) would loop for ever; it is returned as it stands.
GAME_BODY(Math_WrapAngle, f32, f32 a) {
  const f32 hi = k_WrapAngleHi;
  const f32 step = k_WrapAngleStep;
  const f32 lo = k_WrapAngleLo;
  while (hi < a) {
    const f32 next = a - step;
    if (next == a) return a;
    a = next;
  }
  while (a <= lo) {
    const f32 next = a + step;
    if (next == a) return a;
    a = next;
  }
  return a;
}
