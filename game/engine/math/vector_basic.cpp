// Vector construction and arithmetic. The vector-unit helpers (Add, Subtract, Scale, Lerp,
// Normalize, Length, Distance, Dot, Cross) use the unit's kernels; the scalar ones (Sum, Diff,
// MulScalar, AddInPlace, ScaleInPlace, Equal) plain single precision.
#include <cmath>
#include <cstring>

#include "game/engine/math/lanes.h"
#include "game/engine/math/vector.h"
#include "runtime/core/vfpu_math.h"

using math_detail::Lanes;
using math_detail::lanes;

// Empty constructors: the record keeps whatever its memory held.
GAME_BODY(Vec4_Construct, void, Vec4P v) {}
GAME_BODY(Mtx_Construct, void, MtxP m) {}

GAME_BODY(Vec4_Set, Vec4P, Vec4P v, f32 x, f32 y, f32 z, f32 w) {
  v->x = x;
  v->y = y;
  v->z = z;
  v->w = w;
  return v;
}

GAME_BODY(Mtx_Identity, void, MtxP m) {
  // Value-initialisation zeroes all sixteen elements, so only the diagonal is left to write. The
  // matrix is finished in a local and stored whole.
  Mtx r{};
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  *m = r;
}

GAME_BODY(Mtx_MakeScale, MtxP, MtxP m, f32 sx, f32 sy, f32 sz) {
  Mtx r{};
  r.m[0][0] = sx;
  r.m[1][1] = sy;
  r.m[2][2] = sz;
  // The last diagonal element comes from k_MtxScaleW, while Mtx_Identity writes a literal 1.0f
  // there.
  r.m[3][3] = k_MtxScaleW;
  *m = r;
  return m;
}

GAME_BODY(Ptr_Identity, u32, u32 p) { return p; }
GAME_BODY(Ptr_Identity2, u32, u32 p) { return p; }

// ---- four-lane arithmetic -------------------------------------------------------------

GAME_BODY(Vec4_Add, void, Vec4P dst, Vec4P a, Vec4P b) {
  // Both operands are copied before dst is written, so dst may be the same record as a or b.
  const Vec4 x = *a, y = *b;
  *dst = Vec4{x.x + y.x, x.y + y.y, x.z + y.z, x.w + y.w};
}

GAME_BODY(Vec4_Sum, Vec4P, Vec4P out, Vec4P a, Vec4P b) {
  const Vec4 x = *a, y = *b;
  return Vec4_Set(g, out, x.x + y.x, x.y + y.y, x.z + y.z, x.w + y.w);
}

GAME_BODY(Vec4_AddInPlace, Vec4P, Vec4P a, Vec4P b) {
  // The copy keeps b's lanes as they were at entry, even where the two records share memory.
  const Vec4 y = *b;
  a->x = a->x + y.x;
  a->y = a->y + y.y;
  a->z = a->z + y.z;
  a->w = a->w + y.w;
  return a;
}

GAME_BODY(Vec4_Subtract, void, Vec4P dst, Vec4P a, Vec4P b) {
  const Vec4 x = *a, y = *b;
  *dst = Vec4{x.x - y.x, x.y - y.y, x.z - y.z, x.w - y.w};
}

GAME_BODY(Vec4_Diff, Vec4P, Vec4P out, Vec4P a, Vec4P b) {
  const Vec4 x = *a, y = *b;
  return Vec4_Set(g, out, x.x - y.x, x.y - y.y, x.z - y.z, x.w - y.w);
}

GAME_BODY(Vec4_Scale, void, Vec4P dst, Vec4P src, f32 s) {
  const Vec4 v = *src;
  *dst = Vec4{v.x * s, v.y * s, v.z * s, v.w * s};
}

GAME_BODY(Vec4_MulScalar, Vec4P, Vec4P out, Vec4P v, f32 s) {
  const Vec4 x = *v;
  return Vec4_Set(g, out, x.x * s, x.y * s, x.z * s, x.w * s);
}

GAME_BODY(Vec4_ScaleInPlace, Vec4P, Vec4P v, f32 s) {
  v->x = v->x * s;
  v->y = v->y * s;
  v->z = v->z * s;
  v->w = v->w * s;
  return v;
}

// a · (1 − t) + b · t: two scalings, then the sum.
GAME_BODY(Vec4_Lerp, void, Vec4P dst, Vec4P a, Vec4P b, f32 t) {
  const Vec4 x = *a, y = *b;
  // t is not clamped. For lanes 8 and 16, t = 0.25 gives 8 · 0.75 + 16 · 0.25 = 10, and t = 1.5
  // runs past b to 20.
  const f32 u = 1.0f - t;
  *dst = Vec4{x.x * u + y.x * t, x.y * u + y.y * t, x.z * u + y.z * t, x.w * u + y.w * t};
}

// ---- lengths and products -------------------------------------------------------------

GAME_BODY(Vec4_Normalize, void, Vec4P dst, Vec4P src) {
  const Vec4 v = *src;
  const Lanes l = lanes(v);
  // All four lanes count towards the length here, while Vec4_Length takes three, so a w other than
  // zero shortens the resulting x, y and z. For (3, 4, 0, 0), d is 25 and the scale about 0.2,
  // giving about (0.6, 0.8, 0, 0).
  const f32 d = vfpu_dot(l.v, l.v, 4);
  // A vector of zero length gets scale 0 and comes out as zeros, instead of going through the
  // reciprocal root of 0.
  const f32 r = d == 0.0f ? 0.0f : vfpu_rsq(d);
  *dst = Vec4{v.x * r, v.y * r, v.z * r, v.w * r};
}

GAME_BODY(Vec4_Length, f32, Vec4P v) {
  const Lanes l = lanes(*v);
  // w is left out: (3, 4, 0, 9) has length 5.
  return vfpu_sqrt(vfpu_dot(l.v, l.v, 3));
}

GAME_BODY(Vec3_Distance, f32, Vec4P a, Vec4P b) {
  const Vec4 x = *a, y = *b;
  const f32 d[3] = {x.x - y.x, x.y - y.y, x.z - y.z};
  return vfpu_sqrt(vfpu_dot(d, d, 3));
}

GAME_BODY(Vec3_Dot, f32, Vec4P a, Vec4P b) {
  const Lanes x = lanes(*a), y = lanes(*b);
  return vfpu_dot(x.v, y.v, 3);
}

GAME_BODY(Vec3_Cross, void, Vec4P dst, Vec4P a, Vec4P b) {
  const Lanes x = lanes(*a), y = lanes(*b);
  f32 d[3];
  // The product goes to a local first, and w is then set to 0 whatever the operands held there.
  vfpu_cross(x.v, y.v, d);
  *dst = Vec4{d[0], d[1], d[2], 0.0f};
}

// Compared in the order x, y, z, w, stopping at the first difference.
GAME_BODY(Vec4_Equal, s32, Vec4P a, Vec4P b) {
  // The answer is 0 for equal and 1 for different, so it can't be read as a truth value for
  // equality. The negated == also counts NaN as a difference: a vector holding one differs even
  // from itself, while 0.0 and -0.0 match.
  if (!(a->x == b->x)) return 1;
  if (!(a->y == b->y)) return 1;
  if (!(a->z == b->z)) return 1;
  if (!(a->w == b->w)) return 1;
  return 0;
}
