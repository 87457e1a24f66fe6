// Host copies of the packed vector and matrix records, for the vector unit's kernels: the
// records are packed, so their members' addresses may not be taken.
#pragma once
#include <cstring>

#include "game/engine/math/vector.h"

namespace math_detail {

struct Lanes {
  f32 v[4];
};

inline Lanes lanes(const Vec4& x) {
  Lanes l;
  std::memcpy(l.v, &x, 16);
  return l;
}

inline Lanes row(const Mtx& m, int r) {
  Lanes l;
  std::memcpy(l.v, &m.m[r][0], 16);
  return l;
}

}  // namespace math_detail
