// Matrix helpers: products and transforms on the vector unit's kernels (every element a dot
// product summed in order from +0), rotations from the unit's quarter-turn sine and cosine,
// and the Euler and quaternion conversions.
#include <cmath>
#include <cstring>

#include "game/engine/math/color.h"
#include "game/engine/math/lanes.h"
#include "game/engine/math/vector.h"
#include "runtime/core/vfpu_math.h"

namespace {

using math_detail::Lanes;
using math_detail::lanes;
using math_detail::row;

Mtx identity() {
  Mtx r{};
  for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
  return r;
}

// Column c of m as a vector.
void column(const Mtx& m, int c, f32* out) {
  for (int k = 0; k < 4; ++k) out[k] = m.m[k][c];
}

Mtx matrix_multiply(const Mtx& a, const Mtx& b) {
  Mtx r;
  for (int c = 0; c < 4; ++c) {
    f32 col[4];
    column(b, c, col);
    for (int i = 0; i < 4; ++i) r.m[i][c] = vfpu_dot(row(a, i).v, col, 4);
  }
  return r;
}

enum class Axis { X, Y, Z };

// The identity with the rotation by q quarter turns about one axis.
Mtx rotation(Axis axis, f32 q) {
  const f32 s = vfpu_sin(q);
  const f32 c = vfpu_cos(q);
  Mtx r = identity();
  switch (axis) {
    case Axis::X: r.m[1][1] = c, r.m[1][2] = s, r.m[2][1] = -s, r.m[2][2] = c; break;
    case Axis::Y: r.m[0][0] = c, r.m[0][2] = -s, r.m[2][0] = s, r.m[2][2] = c; break;
    case Axis::Z: r.m[0][0] = c, r.m[0][1] = s, r.m[1][0] = -s, r.m[1][1] = c; break;
  }
  return r;
}

// Radians to quarter turns as the single-axis rotations convert them: widened, divided in
// double precision, narrowed.
f32 quarter_turns(f32 angle) { return static_cast<f32>(static_cast<f64>(angle) / k_RadiansPerQuarter); }

// Angles whose magnitude is not above the snap threshold become exactly 0.
f32 snap(f32 v) { return std::fabs(static_cast<f64>(v)) <= k_EulerSnap ? 0.0f : v; }

f32 clamp_unit(f32 v) {
  const f32 hi = k_EulerClampHi;
  const f32 lo = k_EulerClampLo;
  if (hi < v) return hi;
  if (v < lo) return lo;
  return v;
}

}  // namespace

GAME_BODY(Mtx_Mul, void, MtxP dst, MtxP a, MtxP b) { *dst = matrix_multiply(*a, *b); }

GAME_BODY(Mtx_TransformVec4, void, Vec4P dst, Vec4P v, MtxP m) {
  const Lanes p = lanes(*v);
  const Mtx t = *m;
  f32 d[4];
  for (int c = 0; c < 4; ++c) {
    f32 col[4];
    column(t, c, col);
    d[c] = vfpu_dot(p.v, col, 4);
  }
  *dst = Vec4{d[0], d[1], d[2], d[3]};
}

GAME_BODY(Mtx_TransformPoint, void, Vec4P dst, Vec4P p, MtxP m) {
  const Lanes v = lanes(*p);
  const Mtx t = *m;
  f32 d[3];
  for (int c = 0; c < 3; ++c) {
    f32 col[4];
    column(t, c, col);
    d[c] = vfpu_hdot(col, v.v, 3);
  }
  *dst = Vec4{d[0], d[1], d[2], v.v[3] + t.m[3][3]};
}

GAME_BODY(Mtx_RotateVec3, void, Vec4P dst, Vec4P v, MtxP m) {
  const Lanes p = lanes(*v);
  const Mtx t = *m;
  f32 d[3];
  for (int c = 0; c < 3; ++c) {
    f32 col[4];
    column(t, c, col);
    d[c] = vfpu_dot(p.v, col, 3);
  }
  *dst = Vec4{d[0], d[1], d[2], p.v[3]};
}

GAME_BODY(Mtx_InvertRigid, void, MtxP dst, u32 ignored, MtxP src) {
  const Mtx s = *src;
  Mtx r{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r.m[i][j] = s.m[j][i];
    r.m[3][i] = -vfpu_dot(row(s, i).v, row(s, 3).v, 3);
  }
  r.m[3][3] = 1.0f;
  *dst = r;
}

GAME_BODY(Mtx_RotX, void, MtxP dst, f32 angle) { *dst = rotation(Axis::X, quarter_turns(angle)); }
GAME_BODY(Mtx_RotY, void, MtxP dst, f32 angle) { *dst = rotation(Axis::Y, quarter_turns(angle)); }
GAME_BODY(Mtx_RotZ, void, MtxP dst, f32 angle) { *dst = rotation(Axis::Z, quarter_turns(angle)); }

GAME_BODY(Mtx_FromEuler, void, MtxP dst, f32 yaw, f32 pitch, f32 roll) {
  const f32 k = k_EulerQuarterTurns;
  const Mtx zx = matrix_multiply(rotation(Axis::Z, roll * k), rotation(Axis::X, pitch * k));
  *dst = matrix_multiply(zx, rotation(Axis::Y, yaw * k));
}

GAME_BODY(Mtx_FromPosRot, void, MtxP dst, Vec4P rot, Vec4P pos) {
  if (rot) {
    Mtx_FromEuler(g, dst, rot->y, rot->x, rot->z);
  } else {
    Mtx_Identity(g, dst);
  }
  if (pos) {
    const Vec4 p = *pos;
    dst->m[3][0] = p.x;
    dst->m[3][1] = p.y;
    dst->m[3][2] = p.z;
  }
}

GAME_BODY(Mtx_FromQuat, void, MtxP dst, QuatP q) {
  const Quat v = *q;
  const f32 x = v.x, y = v.y, z = v.z, w = v.w;
  const f32 xx = x * x, yy = y * y, zz = z * z, ww = w * w;
  Mtx r{};
  r.m[0][0] = ww + xx - yy - zz;
  r.m[0][1] = 2.0f * (x * y + z * w);
  r.m[0][2] = 2.0f * (x * z - y * w);
  r.m[1][0] = 2.0f * (x * y - z * w);
  r.m[1][1] = ww - xx + yy - zz;
  r.m[1][2] = 2.0f * (y * z + x * w);
  r.m[2][0] = 2.0f * (x * z + y * w);
  r.m[2][1] = 2.0f * (y * z - x * w);
  r.m[2][2] = ww - xx - yy + zz;
  r.m[3][3] = 1.0f;
  *dst = r;
}

// The Z row is dir; X and Y come from cross products with an auxiliary up point a little
// above dir (or, for a vertical dir, above and behind it, where the first would be parallel).
GAME_BODY(Mtx_FromDirection, void, MtxP dst, Vec4P dir) {
  GuestFrame frame(g);
  Vec4P u = frame.alloc<Vec4>();
  Vec4P a = frame.alloc<Vec4>();
  Vec4P b = frame.alloc<Vec4>();
  const Vec4 d = *dir;
  const f32 k = k_DirectionUpOffset;
  *u = Vec4{d.x, d.y + k, d.z, 0.0f};
  if (d.x == 0.0f && d.z == 0.0f) u->z = d.z + k;
  Vec3_Cross(g, a, u, dir);
  Vec3_Cross(g, b, dir, a);
  Vec4_Normalize(g, a, a);
  Vec4_Normalize(g, b, b);
  const Vec4 x = *a, y = *b;
  Mtx_Identity(g, dst);
  *dst.at<Vec4>(0) = x;
  *dst.at<Vec4>(16) = y;
  *dst.at<Vec4>(32) = d;  // as read on entry: dir may lie inside dst
}

// Yaw from the Z row, then pitch and roll from what remains once the yaw (then the pitch) is
// taken out again.
GAME_BODY(Mtx_DecomposeEuler, void, Vec4P out, MtxP m) {
  GuestFrame frame(g);
  MtxP t = frame.alloc<Mtx>();
  MtxP m1 = frame.alloc<Mtx>();
  const f32 yaw = snap(::atan2f(m->m[2][0], m->m[2][2]));
  Mtx_RotY(g, t, yaw);
  Mtx_InvertRigid(g, t, 0, t);
  Mtx_Mul(g, m1, m, t);
  const f32 pitch = snap(::atan2f(-m1->m[2][1], m1->m[2][2]));
  Mtx_RotX(g, t, pitch);
  Mtx_InvertRigid(g, t, 0, t);
  Mtx_Mul(g, m1, m1, t);
  const f32 roll = snap(::atan2f(m1->m[0][1], m1->m[0][0]));
  out->x = pitch;
  out->y = yaw;
  out->z = roll;
}

GAME_BODY(Mtx_ToEuler, void, Vec4P out, MtxP m) {
  GuestFrame frame(g);
  MtxP r = frame.alloc<Mtx>();
  MtxP p = frame.alloc<Mtx>();
  const f32 x = ::asinf(clamp_unit(m->m[2][1]));
  const f32 y = ::atan2f(m->m[2][0], m->m[2][2]);
  Mtx_RotY(g, r, y);
  Mtx_Mul(g, p, m, r);
  Mtx_RotX(g, r, x);
  Mtx_Mul(g, p, p, r);
  f32 z = ::acosf(clamp_unit(p->m[0][0]));
  if (p->m[0][1] < 0.0f) z = -z;
  // The fourth component is written as 0.
  if (out) *out = Vec4{x, y, z, 0.0f};
}

// The view matrix: z from the target towards the eye, x = up × z, y = z × x, all normalised;
// the columns are the axes and row 3 takes the eye into view space.
GAME_BODY(Mtx_LookAt, void, MtxP dst, Vec4P eye, Vec4P target, Vec4P up) {
  GuestFrame frame(g);
  Vec4P x = frame.alloc<Vec4>();
  Vec4P y = frame.alloc<Vec4>();
  Vec4P z = frame.alloc<Vec4>();
  Vec4_Subtract(g, z, eye, target);
  Vec4_Normalize(g, z, z);
  Vec3_Cross(g, x, up, z);
  Vec4_Normalize(g, x, x);
  Vec3_Cross(g, y, z, x);
  Vec4_Normalize(g, y, y);
  const Vec4 ax = *x, ay = *y, az = *z;
  const Lanes e = lanes(*eye), lx = lanes(ax), ly = lanes(ay), lz = lanes(az);
  Mtx r;
  r.m[0][0] = ax.x, r.m[0][1] = ay.x, r.m[0][2] = az.x, r.m[0][3] = 0.0f;
  r.m[1][0] = ax.y, r.m[1][1] = ay.y, r.m[1][2] = az.y, r.m[1][3] = 0.0f;
  r.m[2][0] = ax.z, r.m[2][1] = ay.z, r.m[2][2] = az.z, r.m[2][3] = 0.0f;
  r.m[3][0] = -vfpu_dot(lx.v, e.v, 3);
  r.m[3][1] = -vfpu_dot(ly.v, e.v, 3);
  r.m[3][2] = -vfpu_dot(lz.v, e.v, 3);
  r.m[3][3] = k_LookAtWeight;
  *dst = r;
}

// A full channel converts to 1.0.
PROVISIONAL_VALUE(k_ColorByteScale, 1.0f / 255.0f);

GAME_BODY(Color_ToFloat4, void, Vec4P out, u32 rgba) {
  const f32 s = *k_ColorByteScale;
  const auto channel = [&](u32 shift) { return static_cast<f32>((rgba >> shift) & 0xFFu) * s; };
  *out = Vec4{channel(0), channel(8), channel(16), channel(24)};
}

// ---- quaternions ----------------------------------------------------------------------

GAME_BODY(Quat_Mul, void, QuatP dst, QuatP a, QuatP b) {
  const Quat p = *a, q = *b;
  Quat r;
  r.x = p.y * q.z + (p.x * q.w + p.w * q.x) - p.z * q.y;
  r.y = p.z * q.x + (p.y * q.w + p.w * q.y) - p.x * q.z;
  r.z = p.x * q.y + (p.z * q.w + p.w * q.z) - p.y * q.x;
  r.w = p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z;
  *dst = r;
}

GAME_BODY(Quat_FromEuler, void, QuatP dst, f32 yaw, f32 pitch, f32 roll) {
  const f32 h = k_QuatHalfAngle;
  const f32 sy = ::sinf(yaw * h);
  const f32 sp = ::sinf(pitch * h);
  const f32 sr = ::sinf(roll * h);
  const f32 cy = ::cosf(yaw * h);
  const f32 cp = ::cosf(pitch * h);
  const f32 cr = ::cosf(roll * h);
  Quat r;
  r.x = cr * sp * cy - sr * cp * sy;
  r.y = cy * (sp * sr) + (cr * cp) * sy;
  r.z = cr * sp * sy + sr * cp * cy;
  r.w = (cr * cp) * cy - sp * sr * sy;
  *dst = r;
}
