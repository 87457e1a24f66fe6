// Host arithmetic on guest vectors, for the segment tests of the collision and terrain code:
// single-precision sums and products as the tests compute them, on values already read from
// guest memory. Dot products, crosses and lengths take x, y and z; differences, sums and scales
// take all four components.
#pragma once
#include <cmath>

#include "game/engine/math/vector.h"

namespace vec_math {

inline f32 dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec4 sub4(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Vec4 add4(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Vec4 scale4(const Vec4& a, f32 s) { return Vec4{a.x * s, a.y * s, a.z * s, a.w * s}; }
inline Vec4 cross3(const Vec4& a, const Vec4& b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}
inline f32 length3(const Vec4& a) { return std::sqrt(dot3(a, a)); }
// Unit length over x, y, z, w kept; a zero vector stays zero.
inline Vec4 unit3(const Vec4& a) {
  const f32 l = length3(a);
  return l == 0.0f ? Vec4{0, 0, 0, a.w} : Vec4{a.x / l, a.y / l, a.z / l, a.w};
}
// Unit length over all four components; a zero vector stays zero.
inline Vec4 unit4(const Vec4& a) {
  const f32 l = std::sqrt(dot3(a, a) + a.w * a.w);
  return l == 0.0f ? a : Vec4{a.x / l, a.y / l, a.z / l, a.w / l};
}
// Component 0, 1 or 2 of x, y, z.
inline f32 axis3(const Vec4& v, s32 i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

}  // namespace vec_math
