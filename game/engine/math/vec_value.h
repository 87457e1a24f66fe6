// Arithmetic on Vec4 values held on the host, for game code that computes in locals rather than
// through the engine's vector functions (vector.h). Plain single-precision arithmetic in the
// order written: the same results as the game's scalar code. The ...3 forms work on x, y, z
// and give w = 0; the others take all four components.
#pragma once
#include <cmath>

#include "game/layer/guest_ptr.h"

namespace vec {

inline Vec4 add(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline Vec4 sub(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline Vec4 scale(const Vec4& v, f32 s) { return Vec4{v.x * s, v.y * s, v.z * s, v.w * s}; }
// a + d · s
inline Vec4 add_scaled(const Vec4& a, const Vec4& d, f32 s) {
  return Vec4{a.x + d.x * s, a.y + d.y * s, a.z + d.z * s, a.w + d.w * s};
}

inline Vec4 add3(const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, 0.0f}; }
inline Vec4 sub3(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
inline Vec4 scale3(const Vec4& v, f32 s) { return Vec4{v.x * s, v.y * s, v.z * s, 0.0f}; }
inline Vec4 cross(const Vec4& a, const Vec4& b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

inline f32 dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline f32 length3(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline f32 length4(const Vec4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); }

}  // namespace vec
