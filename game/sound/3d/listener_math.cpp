// Listener-space maths of the 3D emitters on the vector unit's kernels, and the table
// approximations of the trigonometric functions.
#include "game/sound/3d/listener_math.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

using Lanes = std::array<f32, 4>;

Lanes lanes(Ptr<const Vec4> p) {
  const Vec4 v = *p;
  Lanes l;
  std::memcpy(l.data(), &v, 16);
  return l;
}

// Writes x, y and z of out, leaving its w.
void store3(Ptr<Vec4> out, f32 x, f32 y, f32 z) {
  out->x = x;
  out->y = y;
  out->z = z;
}

f32 negated(f32 v) { return vfpu_float(vfpu_bits(v) ^ 0x80000000u); }

// Row index of a table: v rounded to the nearest integer (ties to even, as the FPU's default
// conversion), held to the table's rows. The game does not bound it; arguments outside the
// tables' range (and NaN) would read past them, so they use the nearest end row instead.
s32 table_row(f32 v, s32 rows) {
  if (!(v >= 0.0f)) return 0;
  const f32 n = std::nearbyint(v);
  return n >= static_cast<f32>(rows - 1) ? rows - 1 : static_cast<s32>(n);
}

// The coefficients of one table row.
template <typename Row>
std::array<f32, sizeof(Row) / 4> coefficients(Ptr<Row> row) {
  const Row r = *row;
  std::array<f32, sizeof(Row) / 4> c;
  std::memcpy(c.data(), &r, sizeof(Row));
  return c;
}

bool finite3(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The right, up and back vectors of the view matrix built last (its first three columns); the
// listener's own axes before any was built.
void last_basis(const Mtx& m, Vec4& r, Vec4& u, Vec4& b) {
  r = Vec4{m.m[0][0], m.m[1][0], m.m[2][0], 0.0f};
  u = Vec4{m.m[0][1], m.m[1][1], m.m[2][1], 0.0f};
  b = Vec4{m.m[0][2], m.m[1][2], m.m[2][2], 0.0f};
  const bool built = r.x != 0.0f || r.y != 0.0f || r.z != 0.0f;
  if (built && finite3(r) && finite3(u) && finite3(b)) return;
  r = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
  u = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
  b = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
}

}  // namespace

GAME_BODY(Snd3D_Vec3Sub, Ptr<Vec4>, Ptr<Vec4> out, Ptr<const Vec4> a, Ptr<const Vec4> b) {
  const Lanes x = lanes(a), y = lanes(b);
  store3(out, x[0] - y[0], x[1] - y[1], x[2] - y[2]);
  return out;
}

GAME_BODY(Snd3D_Vec3Normalize, void, Ptr<Vec4> out, Ptr<const Vec4> in) {
  const Lanes v = lanes(in);
  const f32 r = vfpu_rsq(vfpu_dot(v.data(), v.data(), 3));
  store3(out, v[0] * r, v[1] * r, v[2] * r);
}

GAME_BODY(Snd3D_Vec3Cross, void, Ptr<Vec4> out, Ptr<const Vec4> a, Ptr<const Vec4> b) {
  const Lanes x = lanes(a), y = lanes(b);
  f32 d[3];
  vfpu_cross(x.data(), y.data(), d);
  store3(out, d[0], d[1], d[2]);
}

GAME_BODY(Snd3D_Vec3Dot, f32, Ptr<const Vec4> a, Ptr<const Vec4> b) {
  const Lanes x = lanes(a), y = lanes(b);
  return vfpu_dot(x.data(), y.data(), 3);
}

GAME_BODY(Snd3D_Vec3Length, f32, Ptr<const Vec4> a) {
  const Lanes x = lanes(a);
  return vfpu_sqrt(vfpu_dot(x.data(), x.data(), 3));
}

GAME_BODY(Snd3D_BuildViewMatrix, void, Ptr<const Vec4> eye, Ptr<const Vec4> target, Ptr<const Vec4> up) {
  GuestFrame frame(g);
  const Ptr<Vec4> up0 = frame.alloc<Vec4>();
  const Ptr<Vec4> back = frame.alloc<Vec4>();
  const Ptr<Vec4> right = frame.alloc<Vec4>();
  const Ptr<Vec4> upv = frame.alloc<Vec4>();

  Snd3D_Vec3Normalize(g, up0, up);
  Snd3D_Vec3Sub(g, back, eye, target);  // from the target to the eye
  Snd3D_Vec3Normalize(g, back, back);
  Snd3D_Vec3Cross(g, right, up0, back);
  Snd3D_Vec3Normalize(g, right, right);
  Snd3D_Vec3Cross(g, upv, back, right);

  Vec4 r = *right, u = *upv, b = *back;
  Mtx& m = *g_Snd3DViewMatrix;
  // An up direction of zero, or one parallel to the line of sight, leaves no right vector (its
  // normalisation divides by zero): the listener keeps the basis it had, at its new position,
  // rather than carry every emitter into non-finite coordinates.
  if (!finite3(r) || !finite3(u) || !finite3(b)) {
    last_basis(m, r, u, b);
    *right = r;
    *upv = u;
    *back = b;
  }
  m.m[0][0] = r.x, m.m[0][1] = u.x, m.m[0][2] = b.x, m.m[0][3] = 0.0f;
  m.m[1][0] = r.y, m.m[1][1] = u.y, m.m[1][2] = b.y, m.m[1][3] = 0.0f;
  m.m[2][0] = r.z, m.m[2][1] = u.z, m.m[2][2] = b.z, m.m[2][3] = 0.0f;
  m.m[3][0] = negated(Snd3D_Vec3Dot(g, right, eye));
  m.m[3][1] = negated(Snd3D_Vec3Dot(g, upv, eye));
  m.m[3][2] = negated(Snd3D_Vec3Dot(g, back, eye));
  m.m[3][3] = k_Snd3DViewW;

  VectorUnitMatrix(g, 0).load_rows_as_columns(g_Snd3DViewMatrix.ptr());
}

// Row i of the register is column i of the stored matrix: (R, -(R·eye)) for x, then U, B and
// (0, 0, 0, W1).
GAME_BODY(Snd3D_ToListenerSpace, void, Ptr<Vec4> out, Ptr<const Vec4> point) {
  Lanes p = lanes(point);
  p[3] = k_Snd3DPointW;
  const VectorUnitMatrix view(g, 0);
  f32 d[4];
  for (u32 i = 0; i < 4; ++i) d[i] = vfpu_dot(view.row(i).data(), p.data(), 4);
  *out = Vec4{d[0], d[1], d[2], d[3]};
}

GAME_BODY(Snd3D_Cos, f32, f32 x) {
  const f32 quarter_turns = x * k_Snd3DCosScale;
  return vfpu_cos(quarter_turns);
}

GAME_BODY(Snd3D_PolyEval, f32, f32 x) {
  const f32 scaled = x * k_Snd3DAtanIndexScale;
  const s32 n = table_row(scaled, kSnd3DAtanRows);
  const f32 offset = static_cast<f32>(n) * k_Snd3DAtanStep;
  const f32 t = x - offset;
  const auto c = coefficients(k_Snd3DAtanTable[n]);
  f32 r = c[0] * t + c[1];
  r = r * t + c[2];
  r = r * t + c[3];
  r = r * t + c[4];
  return r * t + c[5];
}

GAME_BODY(Snd3D_Atan, f32, f32 x) {
  const f32 a = std::fabs(x);
  const f32 split = k_Snd3DAtanSplit;
  f32 r;
  if (a <= split) {
    r = Snd3D_PolyEval(g, a);
  } else {
    // Beyond the split, the reflection about the half right angle of the reciprocal argument.
    const f32 reciprocal = split / a;
    r = (k_Snd3DAtanReflectHigh - Snd3D_PolyEval(g, reciprocal)) + k_Snd3DAtanReflectLow;
  }
  return x < 0.0f ? -r : r;
}

GAME_BODY(Snd3D_Acos, f32, f32 x) {
  // Held to the function's domain: the game does not bound it, and an argument above 1 would
  // take a table row past the tables.
  if (x > 1.0f) x = 1.0f;
  if (x < -1.0f) x = -1.0f;
  const f32 a = std::fabs(x);
  const f32 k = k_Snd3DAcosIndexScale, step = k_Snd3DAcosStep;
  f32 r;
  if (a < k_Snd3DAcosSplit) {
    const s32 n = table_row(a * k, kSnd3DAcosRows);
    const f32 offset = static_cast<f32>(n) * step;
    const f32 t = a - offset;
    const auto c = coefficients(k_Snd3DAcosSmallTable[n]);
    r = c[0] * t + c[1];
    r = r * t + c[2];
    r = r * t + c[3];
  } else {
    const f32 reduced = (k_Snd3DAcosLargeBase - a) * k_Snd3DAcosLargeFactor;
    const f32 s = std::sqrt(reduced);
    const s32 n = table_row(s * k, kSnd3DAcosRows);
    const f32 offset = static_cast<f32>(n) * step;
    const f32 t = s - offset;
    const auto c = coefficients(k_Snd3DAcosLargeTable[n]);
    f32 p = c[0] * t + c[1];
    p = p * t + c[2];
    p = p * t + c[3];
    r = 2.0f * p;
  }
  if (x < 0.0f) r = (k_Snd3DAcosReflectHigh - r) + k_Snd3DAcosReflectLow;
  return r;
}
