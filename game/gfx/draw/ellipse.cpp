// Closest points on ellipses and ellipsoids.
#include "game/gfx/draw/ellipse.h"

#include <cmath>
#include <utility>

namespace {

// Finds closest points by reducing each query to positive coordinates and descending semi-axes,
// then choosing a closed formula or a Newton solver. The entry points handle circles, spheres and
// points on an axis or in a coordinate plane themselves, since the solvers divide by terms that
// need positive coordinates. Ellipsoid_ClosestPoint passes its plane cases to
// Ellipse_ClosestPoint. Results are then mapped back to the caller's axes and signs, and the
// status word tells how far the outputs can be used.
constexpr s32 kEllipseMaxIterations = 10;
constexpr s32 kEllipsoidMaxIterations = 100;

f32 sq(f32 x) { return x * x; }

// Reflects a coordinate into the positive half and snaps a nearly-zero one to 0; true when it
// was reflected.
bool reflect(f32& v, f32 lo, f32 hi) {
  // Tested first, so a slightly negative value between lo and hi is zeroed below and not reported
  // as reflected.
  if (v < lo) {
    v = -v;
    return true;
  }
  if (v < hi) v = 0.0f;
  return false;
}

}  // namespace

// Newton's method on t, where the closest point is (a*a*px / (a*a + t), b*b*py / (b*b + t)) and f
// measures how far that point is from satisfying the ellipse equation. Needs px and py above 0 and
// a >= b.
GAME_BODY(Ellipse_SolveClosest, f32, F32P outX, F32P outY, Ptr<s32> iterations, f32 px, f32 py, f32 a, f32 b) {
  const f32 one = k_Ell2One;
  const f32 limit = k_Ell2RangeLimit;
  const f32 eps = k_Ell2Epsilon;
  // Large inputs are scaled down so the squares stay in range.
  f32 scale = one;
  if (limit < px + py) {
    scale = (a + b < px + py) ? limit / (px + py) : limit / (a + b);
  } else if (limit < a + b) {
    scale = limit / (a + b);
  }
  px *= scale;
  py *= scale;
  a *= scale;
  b *= scale;
  // Makes Q equal b * py, so s starts at 1 and f at r * r, which is not negative. From this side f
  // falls towards its root without crossing it, which is why the tests below need no absolute
  // value. With b 1 and py 2, t is 1, Q is 2 and s is 1.
  f32 t = b * py - b * b;
  for (s32 n = 0;; ++n) {
    const f32 P = a * a + t;
    const f32 Q = b * b + t;
    const f32 r = a * px * (one / P);
    const f32 s = b * py * (one / Q);
    const f32 f = r * r + s * s - one;
    bool done = f < eps;
    if (!done) {
      // The divisor is minus the slope of f, so adding step to t is the Newton step.
      const f32 step = f / (2.0f * (r * r / P + s * s / Q));
      done = step < eps;
      if (!done) t += step;
    }
    if (done) {
      *outX = r * a / scale;
      *outY = s * b / scale;
      *iterations = n;
      // Point and outputs are both back in the caller's units before the distance is taken.
      px /= scale;
      py /= scale;
      return std::sqrt(sq(*outX - px) + sq(*outY - py));
    }
    if (n + 1 >= kEllipseMaxIterations) break;
  }
  *iterations = -1;
  // Reached after ten evaluations without convergence; outX and outY have not been written.
  return k_Ell2FailDistance;
}

GAME_BODY(Ellipsoid_SolveClosest, f32, F32P outX, F32P outY, F32P outZ, Ptr<s32> iterations, f32 px, f32 py, f32 pz,
          f32 a, f32 b, f32 c) {
  const f32 one = k_Ell3One;
  const f32 limit = k_Ell3RangeLimit;
  const f32 eps = k_Ell3Epsilon;
  f32 scale = one;
  if (limit < px + py + pz) {
    scale = (a + b + c < px + py + pz) ? limit / (px + py + pz) : limit / (a + b + c);
  } else if (limit < a + b + c) {
    scale = limit / (a + b + c);
  }
  px *= scale;
  py *= scale;
  pz *= scale;
  a *= scale;
  b *= scale;
  c *= scale;
  // The same start as in two dimensions, now on the smallest semi-axis c: R becomes c * pz and u
  // starts at 1.
  f32 t = c * pz - c * c;
  for (s32 n = 0;; ++n) {
    const f32 P = a * a + t;
    const f32 Q = b * b + t;
    const f32 R = c * c + t;
    const f32 r = a * px * (one / P);
    const f32 s = b * py * (one / Q);
    const f32 u = c * pz * (one / R);
    const f32 f = r * r + s * s + u * u - one;
    bool done = f < eps;
    if (!done) {
      const f32 step = f / (2.0f * (r * r / P + s * s / Q + u * u / R));
      done = step < eps;
      if (!done) t += step;
    }
    if (done) {
      *outX = r * a / scale;
      *outY = s * b / scale;
      *outZ = u * c / scale;
      *iterations = n;
      px /= scale;
      py /= scale;
      pz /= scale;
      return std::sqrt(sq(*outX - px) + sq(*outY - py) + sq(*outZ - pz));
    }
    if (n + 1 >= kEllipsoidMaxIterations) break;
  }
  *iterations = -1;
  return k_Ell3FailDistance;
}

GAME_BODY(Ellipse_ClosestPoint, f32, F32P outX, F32P outY, Ptr<s32> status, f32 px, f32 py, f32 a, f32 b) {
  const f32 hi = k_Ell2NearZeroHi;
  const f32 lo = k_Ell2NearZeroLo;
  const f32 z2 = k_Ell2ZeroSquared;
  const f32 ab = a - b;
  // Handled before any reflection, so the signs of px and py carry straight into the outputs.
  if (lo < ab && ab < hi) {  // a circle
    if (px * px < z2 && py * py < z2) {
      *status = kEllipseEveryPoint;
      return a;
    }
    if (px * px < z2) {
      *outX = 0.0f;
      *outY = py < 0.0f ? -a : a;
      *status = kEllipseFound;
      return std::fabs(*outY - py);
    }
    // Scales the point out or in to the radius: (3, 4) with radius 10 has L 5 and gives (6, 8) at
    // distance 5.
    const f32 L = std::sqrt(px * px + py * py);
    *outX = a * px / L;
    *outY = a * py / L;
    *status = kEllipseFound;
    return std::fabs(L - a);
  }
  // Both flips are recorded against the caller's axes before the swap, so at the end the swap is
  // undone first and the signs after it.
  const bool flipX = reflect(px, lo, hi);
  const bool flipY = reflect(py, lo, hi);
  const bool swapped = a < b;
  if (swapped) {
    std::swap(a, b);
    std::swap(px, py);
  }
  f32 d;
  // The exact comparison works because reflect has turned nearly-zero values into 0. b is now the
  // shorter semi-axis, so (0, b) is closest; from the centre (0, -b) is just as near, hence the
  // other status.
  if (px == 0.0f) {
    *outX = 0.0f;
    *outY = b;
    *status = py == 0.0f ? kEllipseOnAxis : kEllipseFound;
    d = std::fabs(py - b);
  } else if (py == 0.0f) {
    // Nearer the centre than this limit, the closest point leaves the major axis and has a mirror
    // image at -y. With a 5 and b 3 the limit is 3.2; px 1.6 gives x 2.5 and y about 2.6. From the
    // limit outwards the end of the axis is closest.
    if (px < a - b * b / a) {
      *outX = px * a * a / (a * a - b * b);
      *outY = b * std::sqrt(k_Ell2OnAxisOne - sq(*outX / a));
      d = std::sqrt(sq(*outY) + sq(*outX - px));
      *status = kEllipseOnAxis;
    } else {
      *outX = a;
      *outY = 0.0f;
      *status = kEllipseFound;
      d = std::fabs(px - a);
    }
  } else {
    GuestFrame frame(g);
    Ptr<s32> n = frame.alloc<s32>();
    d = Ellipse_SolveClosest(g, outX, outY, n, px, py, a, b);
    *status = *n < 0 ? kEllipseNoConvergence : kEllipseFound;
  }
  if (swapped) {
    const f32 x = *outX;
    *outX = *outY;
    *outY = x;
  }
  if (flipX) *outX = -*outX;
  if (flipY) *outY = -*outY;
  return d;
}

GAME_BODY(Ellipsoid_ClosestPoint, f32, F32P outX, F32P outY, F32P outZ, Ptr<s32> status, f32 px, f32 py, f32 pz, f32 a,
          f32 b, f32 c) {
  const f32 hi = k_Ell3NearZeroHi;
  const f32 lo = k_Ell3NearZeroLo;
  const f32 z2 = k_Ell3ZeroSquared;
  const auto near_zero = [&](f32 v) { return lo < v && v < hi; };
  // All three differences are tested, as two small ones could add up to a third outside the range.
  if (near_zero(a - b) && near_zero(b - c) && near_zero(c - a)) {  // a sphere
    if (px * px < z2 && py * py < z2 && pz * pz < z2) {
      *status = kEllipseEveryPoint;
      return a;
    }
    const f32 L = std::sqrt(px * px + py * py + pz * pz);
    *outX = a * px / L;
    *outY = a * py / L;
    *outZ = a * pz / L;
    *status = kEllipseFound;
    return std::fabs(L - a);
  }
  // Sort the axes by descending semi-axis; the outputs stay with their axes.
  const f32 e[3] = {a, b, c};
  const f32 p[3] = {px, py, pz};
  const F32P out[3] = {outX, outY, outZ};
  s32 order[3];
  // The negated comparisons keep equal axes in their given order. Semi-axes 2, 5, 3 give the order
  // 1, 2, 0.
  if (!(e[1] > e[0])) {
    if (!(e[2] > e[1]))
      order[0] = 0, order[1] = 1, order[2] = 2;
    else if (!(e[2] > e[0]))
      order[0] = 0, order[1] = 2, order[2] = 1;
    else
      order[0] = 2, order[1] = 0, order[2] = 1;
  } else {
    if (!(e[2] > e[0]))
      order[0] = 1, order[1] = 0, order[2] = 2;
    else if (!(e[2] > e[1]))
      order[0] = 1, order[1] = 2, order[2] = 0;
    else
      order[0] = 2, order[1] = 1, order[2] = 0;
  }
  f32 ek[3], q[3];
  F32P o[3];
  bool flip[3];
  for (s32 k = 0; k < 3; ++k) {
    ek[k] = e[order[k]];
    q[k] = p[order[k]];
    // Carrying the output pointers along with the axes means results land in the right place
    // without a sort back.
    o[k] = out[order[k]];
    flip[k] = reflect(q[k], lo, hi);
  }
  f32 d;
  // A zero on either of the two longer axes stays zero in the closest point, so the other two axes
  // form a plain ellipse problem, already in descending order. Only across the shortest axis can
  // the closest point leave the plane.
  if (q[0] == 0.0f) {
    d = Ellipse_ClosestPoint(g, o[1], o[2], status, q[1], q[2], ek[1], ek[2]);
    if (d != k_Ell3SubFailDistance) *o[0] = 0.0f;
  } else if (q[1] == 0.0f) {
    d = Ellipse_ClosestPoint(g, o[0], o[2], status, q[0], q[2], ek[0], ek[2]);
    if (d != k_Ell3SubFailDistance) *o[1] = 0.0f;
  } else if (q[2] == 0.0f) {
    // The point lies in the plane of the two larger axes: the closest point is either in that
    // plane or on the ellipse where the plane through the point meets the surface.
    GuestFrame frame(g);
    F32P x1 = frame.alloc<f32>(), y1 = frame.alloc<f32>(), w0 = frame.alloc<f32>(), w1 = frame.alloc<f32>();
    Ptr<s32> s1 = frame.alloc<s32>(), s2 = frame.alloc<s32>();
    const f32 d1 = Ellipse_ClosestPoint(g, x1, y1, s1, q[0], q[1], ek[0], ek[1]);
    const f32 A = ek[0] * ek[0], B = ek[1] * ek[1], C = ek[2] * ek[2];
    const f32 u = *x1 - q[0], v = *y1 - q[1];
    // The line from the point through (x1, y1) meets the ellipse at parameter 1 and at k. The
    // product of the two roots is the constant term over the leading one, so this quotient is the
    // second root. With A and B 25, point (0.6, 0.8) and (x1, y1) = (3, 4), k is -1.5 and g is
    // (-3, -4).
    const f32 k = (A * q[1] * q[1] + B * q[0] * q[0] - A * B) / (A * v * v + B * u * u);
    const f32 gx = q[0] + k * u, gy = q[1] + k * v;
    const f32 hx = *x1 - gx, hy = *y1 - gy;
    const f32 L = std::sqrt(hx * hx + hy * hy);
    const f32 half = k_Ell3Half;
    const f32 mx = (gx + *x1) * half, my = (gy + *y1) * half;
    const f32 w = L * half;
    // The upright cut through that chord is an ellipse centred at the chord's midpoint, with half
    // the chord and the surface height there as its semi-axes.
    const f32 height = std::sqrt((A * B * C - B * C * mx * mx - C * A * my * my) / (A * B));
    const f32 sy = q[1] - my;
    f32 s = std::sqrt(sq(q[0] - mx) + sy * sy);
    if (!(sy > 0.0f)) s = -s;
    const f32 d2 = Ellipse_ClosestPoint(g, w0, w1, s2, s, 0.0f, w, height);
    // A tie goes to the point in the plane.
    if (d1 <= d2) {
      *o[0] = *x1;
      *o[1] = *y1;
      *o[2] = 0.0f;
      d = d1;
      *status = *s1;
    } else {
      f32 along = *w0;
      if (!(sy >= 0.0f)) along = -along;
      const f32 sign = hy < 0.0f ? k_Ell3SignNegative : k_Ell3SignPositive;
      *o[0] = sign * along * hx / L + mx;
      *o[1] = sign * along * hy / L + my;
      *o[2] = *w1;
      d = d2;
      *status = *s2;
    }
  } else {
    GuestFrame frame(g);
    Ptr<s32> n = frame.alloc<s32>();
    d = Ellipsoid_SolveClosest(g, o[0], o[1], o[2], n, q[0], q[1], q[2], ek[0], ek[1], ek[2]);
    *status = *n < 0 ? kEllipseNoConvergence : kEllipseFound;
  }
  // flip and o share the sorted index, so each sign returns to the axis it came from.
  for (s32 k = 0; k < 3; ++k)
    if (flip[k]) *o[k] = -*o[k];
  return d;
}
