// Angles, ranges, boxes, the forward cone and the matrix and direction angles of the AI.
#include <cmath>

#include "game/units/ai_math.h"
#include "runtime/core/alx.h"

namespace {

// The table entry of a tangent already multiplied by the scale. The ratio is below 1, but
// rounding can bring the product up to the scale itself, and very large or very small
// magnitudes make it overflow: the index is kept inside the table's 0 .. scale − 1.
f32 atan_table(f32 product) {
  const s32 last = alx_trunc_w_s(k_AiAtanScale) - 1;
  s32 i = alx_trunc_w_s(product);
  if (i > last) i = last;
  if (i < 0) i = 0;
  return *g_AiAtanTable[i];
}

// asin and acos arguments are held inside the image's clamps (upper one first).
f32 clamp_unit(f32 s) {
  const f32 hi = k_AiEulerClampHi;
  if (s > hi) s = hi;
  const f32 lo = k_AiEulerClampLo;
  if (s < lo) s = lo;
  return s;
}

}  // namespace

GAME_BODY(Ai_Atan2, f32, f32 a, f32 b) {
  const f32 fa = std::fabs(a);
  const f32 fb = std::fabs(b);
  if (fb < fa) {
    const f32 t = atan_table((fb / fa) * k_AiAtanScale);
    const f32 q = k_AiQuarterTurn;
    if (a > 0.0f) return b >= 0.0f ? q - t : q + t;
    return b >= 0.0f ? t - q : -(q + t);
  }
  if (fa < fb) {
    // Multiplied first, then divided: the rounding differs from the branch above.
    const f32 t = atan_table((fa * k_AiAtanScale) / fb);
    const f32 h = k_AiHalfTurn;
    if (b >= 0.0f) return a >= 0.0f ? t : -t;
    return a >= 0.0f ? h - t : -(h - t);
  }
  // Equal magnitudes, 0 and 0 among them: the diagonals, without the table.
  if (a > 0.0f) return b >= 0.0f ? k_AiAtanDiag1 : k_AiAtanDiag2;
  return b >= 0.0f ? k_AiAtanDiag3 : k_AiAtanDiag4;
}

// Steps down by the period while above hi; when that leaves the angle below lo, steps up once
// and starts again. Both bounds are strict, so hi and lo themselves stay.
//
// The game's loop never ends on some inputs; these end here, every other result is the same:
// - a step that no longer changes the value (an infinite angle, or one so large that the
//   period is below its precision) returns the value as it stands;
// - a period of 0 or below cannot bring an angle in: such an angle is returned unchanged;
// - a band narrower than the period sends an angle down below lo and back up above hi for
//   ever: when a round of steps comes back to where it or the round before started, that
//   value is returned.
GAME_BODY(Ai_WrapAngle, f32, f32 a) {
  const f32 hi = k_AiWrapHi;
  const f32 period = k_AiWrapPeriod;
  const f32 lo = k_AiWrapLo;
  if (period <= 0.0f && (hi < a || a < lo)) return a;
  f32 previous_start = a;
  for (;;) {
    const f32 start = a;
    bool stepped_down = false;
    while (hi < a) {
      const f32 next = a - period;
      if (next == a) return a;
      a = next;
      stepped_down = true;
    }
    if (!(a < lo)) return a;
    const f32 next = a + period;
    if (next == a) return a;
    a = next;
    if (stepped_down && (a == start || a == previous_start)) return a;
    previous_start = start;
  }
}

GAME_BODY(Ai_TransformOffset, void, Vec4P out, u32 unused, Vec4P base, MtxP m, Vec4P offset) {
  Mtx_TransformVec4(g, out, offset, m);
  Vec4_Add(g, out, out, base);
}

GAME_BODY(Ai_IsOutOfRange, s32, Vec4P p, Vec4P q, f32 r) {
  GuestFrame frame(g);
  Vec4P d = frame.alloc<Vec4>();
  Vec4_Subtract(g, d, q, p);
  return r < Vec4_Length(g, d) ? 1 : 0;
}

GAME_BODY(Ai_IsWithinRange, s32, Vec4P p, Vec4P q, f32 r) { return 1 - Ai_IsOutOfRange(g, p, q, r); }

GAME_BODY(Ai_IsOutsideBox, s32, Vec4P p, Vec4P q, f32 r) {
  GuestFrame frame(g);
  Vec4P d = frame.alloc<Vec4>();
  Vec4_Subtract(g, d, p, q);
  if (r < std::fabs(d->x)) return 1;
  if (r < std::fabs(d->y)) return 1;
  if (r < std::fabs(d->z)) return 1;
  return 0;
}

GAME_BODY(Ai_IsWithinBox, s32, Vec4P p, Vec4P q, f32 r) {
  GuestFrame frame(g);
  Vec4P d = frame.alloc<Vec4>();
  Vec4_Subtract(g, d, p, q);
  return std::fabs(d->x) < r && std::fabs(d->y) < r && std::fabs(d->z) < r ? 1 : 0;
}

GAME_BODY(Ai_IsInForwardCone, s32, Vec4P eye, MtxP m, Vec4P target, f32 h) {
  GuestFrame frame(g);
  Vec4P d = frame.alloc<Vec4>();
  Vec4P local = frame.alloc<Vec4>();
  MtxP inverse = frame.alloc<Mtx>();
  Vec4_Subtract(g, d, target, eye);
  const f32 length = Vec4_Length(g, d);
  Mtx_InvertRigid(g, inverse, 0, m);
  Mtx_TransformVec4(g, local, d, inverse);  // the direction in the unit's frame
  if (length == 0.0f) return 0;
  return local->z / length < -::cosf(h) ? 1 : 0;
}

GAME_BODY(Ai_EulerOfRotatedMatrix, void, Vec4P out, Vec4P r, MtxP m) {
  const Vec4 turn = *r;
  if (turn.x == 0.0f && turn.y == 0.0f && turn.z == 0.0f) return;
  GuestFrame frame(g);
  MtxP rotation = frame.alloc<Mtx>();
  MtxP copy = frame.alloc<Mtx>();
  MtxP a = frame.alloc<Mtx>();
  MtxP step = frame.alloc<Mtx>();
  Mtx_FromEuler(g, rotation, turn.y, turn.x, turn.z);
  *copy = *m;  // m itself is never written
  Mtx_Mul(g, a, rotation, copy);
  const f32 pitch = ::asinf(clamp_unit(-a->m[2][1]));
  out->x = pitch;
  const f32 yaw = ::atan2f(a->m[2][0], a->m[2][2]);
  out->y = yaw;
  Mtx_RotY(g, step, -yaw);
  Mtx_Mul(g, a, a, step);
  Mtx_RotX(g, step, -pitch);
  Mtx_Mul(g, a, a, step);
  f32 roll = ::acosf(clamp_unit(a->m[0][0]));
  if (a->m[0][1] < 0.0f) roll = -roll;
  out->z = roll;
}

GAME_BODY(Ai_DirectionToAngles, void, Vec4P out, Vec4P v) {
  // A zero vector clears the whole triple and goes on: its normalised form is zero too.
  if (Vec4_Length(g, v) == 0.0f) Vec4_Set(g, out, 0.0f, 0.0f, 0.0f, 0.0f);
  GuestFrame frame(g);
  Vec4P unit = frame.alloc<Vec4>();
  Vec4_Normalize(g, unit, v);
  const Vec4 n = *unit;
  out->x = k_AiDirPitchLo < n.y && n.y < k_AiDirPitchHi ? ::asinf(n.y) : k_AiDirPole.get();
  f32 yaw;
  if (n.z == 0.0f) {
    yaw = n.x >= 0.0f ? k_AiDirPole : k_AiDirYawXNeg;
  } else if (n.x == 0.0f) {
    yaw = n.z >= 0.0f ? 0.0f : k_AiDirYawZNeg.get();
  } else {
    yaw = Ai_Atan2(g, n.x, n.z);
  }
  out->y = yaw;
}

GAME_BODY(Ai_DirectionToAnglesAtan, void, Vec4P out, Vec4P v) {
  const Vec4 d = *v;
  GuestFrame frame(g);
  Vec4P flat = frame.alloc<Vec4>();
  Vec4_Set(g, flat, d.x, 0.0f, d.z, 0.0f);
  const f32 h = Vec4_Length(g, flat);
  out->x = Ai_Atan2(g, d.y, h);
  out->y = Ai_Atan2(g, d.x, d.z);
  out->z = 0.0f;
}

GAME_BODY(Ai_AnglesToVector, void, Vec4P out, Vec4P angles, f32 distance, MtxP m) {
  if (distance == 0.0f) {
    out->x = 0.0f;
    out->y = 0.0f;
    out->z = 0.0f;
    return;
  }
  const Vec4 a = *angles;
  Mtx_FromEuler(g, m, a.y, a.x, a.z);
  Vec4_Set(g, out, 0.0f, 0.0f, -distance, 0.0f);
  Mtx_TransformVec4(g, out, out, m);
}

GAME_BODY(Config_AddType5Kill, u32, ConfigP c) {
  const u32 n = static_cast<u32>(c->kills_type5) + 1;
  c->kills_type5 = static_cast<u16>(n);
  return n;
}
