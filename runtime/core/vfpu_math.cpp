/*
 * Converts quarter turns to radians, rounded to f32 before the library call.
 */
#include "runtime/core/vfpu_math.h"

#include <math.h>

f32 vfpu_sin(f32 quarter_turns) {
  const f32 a = quarter_turns * kVfpuQuarterTurn;
  return ::sinf(a);
}

f32 vfpu_cos(f32 quarter_turns) {
  const f32 a = quarter_turns * kVfpuQuarterTurn;
  return ::cosf(a);
}
