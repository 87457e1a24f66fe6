// Projections per pass kind, the clip planes of each view-projection and of the depth slices,
// and the sphere-against-planes test.
#include <cmath>

#include "game/gfx/view/view.h"
#include "runtime/core/vfpu_math.h"

namespace {
// Turns a view's field of view, aspect and per-kind distances into four projections, multiplies
// the view matrix by each, and derives from the products the clip planes that spheres are tested
// against. View_SetupProjection drives this and keeps the results in the ViewState; it reads
// viewMatrix, so that matrix must be current before the call. View_SphereClipMask then works on
// one set of six planes.
constexpr f32 kInvPi = static_cast<f32>(1.0 / 3.14159265358979323846);  // radians to quarter turns of half the angle
}  // namespace

GAME_BODY(Mtx_Perspective, void, MtxP dst, f32 fovy, f32 aspect, f32 near, f32 far) {
  // The VFPU sine and cosine count in quarter turns, and half the angle is (fovy / 2) / (pi / 2) =
  // fovy / pi: a fovy of pi / 2 gives 0.5, so c is 1.
  const f32 quarterTurns = fovy * kInvPi;
  const f32 c = vfpu_cos(quarterTurns) / vfpu_sin(quarterTurns);
  const f32 depth = near - far;
  dst->m[0][0] = c / aspect, dst->m[0][1] = 0.0f, dst->m[0][2] = 0.0f, dst->m[0][3] = 0.0f;
  dst->m[1][0] = 0.0f, dst->m[1][1] = c, dst->m[1][2] = 0.0f, dst->m[1][3] = 0.0f;
  // With row vectors w becomes -z, so after the divide z = -near lands at depth -1 and z = -far at
  // +1. Near and far must differ, as depth is a divisor.
  dst->m[2][0] = 0.0f, dst->m[2][1] = 0.0f, dst->m[2][2] = (near + far) / depth, dst->m[2][3] = -1.0f;
  dst->m[3][0] = 0.0f, dst->m[3][1] = 0.0f, dst->m[3][2] = 2.0f * near * far / depth, dst->m[3][3] = 0.0f;
}

GAME_BODY(View_PlanesFromMatrix, void, Vec4P planes, Vec4P absNormals, MtxP m, f32 bias) {
  const Mtx& mt = *m;
  Vec4 c[4];
  // Column j dotted with a point gives its clip coordinate j, so w - x >= 0 and its five
  // counterparts are the raw planes.
  for (s32 j = 0; j < 4; ++j) c[j] = Vec4{mt.m[0][j], mt.m[1][j], mt.m[2][j], mt.m[3][j]};
  const auto sub = [](const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; };
  const auto add = [](const Vec4& a, const Vec4& b) { return Vec4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; };
  const Vec4 raw[6] = {sub(c[3], c[0]), add(c[3], c[0]), sub(c[3], c[1]),
                       add(c[3], c[1]), sub(c[3], c[2]), add(c[3], c[2])};
  const f32 u = k_ViewPlaneUnit;
  for (s32 i = 0; i < 6; ++i) {
    Vec4 p = raw[i];
    const f32 s = u - bias;
    p = Vec4{p.x * s, p.y * s, p.z * s, p.w * s};
    // The plane's fourth component is scaled along with the normal, so the plane itself does not
    // move.
    const f32 n = u / std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    p = Vec4{p.x * n, p.y * n, p.z * n, p.w * n};
    planes[i] = p;
    if (absNormals.addr() != 0) absNormals[i] = Vec4{std::fabs(p.x), std::fabs(p.y), std::fabs(p.z), 0.0f};
  }
}

GAME_BODY(View_ExtractPassPlanes, void, ViewStateP view) {
  for (s32 k = 0; k < 4; ++k)
    View_PlanesFromMatrix(g, view_planes(view, k), view_abs_normals(view, k),
                          view.at(&ViewState::viewProjections).begin() + k, 0.0f);
}

GAME_BODY(View_SetupProjection, void, ViewStateP view, s32 kind) {
  f32 near = *g_ViewKindDistances[2 * kind];
  const f32 far = *g_ViewKindDistances[2 * kind + 1];
  if (near == k_ViewDefaultNear) near = *g_DepthBiasMode != 0 ? k_ViewBiasNear : k_ViewDefaultNear;
  const f32 base = view->baseDistance;
  view->near = base + near;
  view->far = base + far;
  view->farLayer = base + k_ViewFarLayerOffset;
  view->drawDistance = k_ViewFarLimit < view->far ? k_ViewFarLimit : view->far;
  view->kind = kind;

  const f32 fovy = view->fovy, aspect = view->aspect;
  const MtxP proj = view.at(&ViewState::projections).begin();
  Mtx_Perspective(g, proj + 0, fovy, aspect, view->near, view->far);
  Mtx_Perspective(g, proj + 1, fovy, aspect, view->near + k_ViewTightNear, view->far - k_ViewTightFar);
  Mtx_Perspective(g, proj + 3, fovy, aspect, k_ViewDefaultNear, view->drawDistance);
  proj[2] = proj[1];
  Mtx& p2 = *(proj + 2);
  p2.m[0][0] *= k_ViewRescaleX;
  p2.m[1][1] *= k_ViewRescaleY;
  p2.m[0][0] /= k_ViewRescaleDivisor;
  p2.m[1][1] /= k_ViewRescaleDivisor;

  const MtxP viewMatrix = view.at(&ViewState::viewMatrix);
  const MtxP viewProj = view.at(&ViewState::viewProjections).begin();
  for (s32 k = 0; k < 4; ++k) Mtx_Mul(g, viewProj + k, viewMatrix, proj + k);

  if (kind == 4) {
    // Four depth slices of the view volume, each with its own planes.
    const f32 step = (view->far - view->near) / k_ViewBiasNear;
    // With near 10, far 410 and a count of 4, step is 100 and the slices run 10-110, 110-210,
    // 210-310 and 310-410.
    f32 n = view->near, f = n + step;
    GuestFrame frame(g);
    const MtxP slice = frame.alloc<Mtx>();
    for (s32 i = 0; i < kViewSlices; ++i) {
      Mtx_Perspective(g, slice, fovy, aspect, n, f);
      Mtx_Mul(g, slice, viewMatrix, slice);
      View_PlanesFromMatrix(g, view_planes(view, 4 + i), view_abs_normals(view, 4 + i), slice, 0.0f);
      n += step;
      f += step;
    }
  }
  // Has to follow the products above, since it reads viewProjections. Sets 4-7 are written for
  // kind 4 only; other kinds leave their old contents.
  View_ExtractPassPlanes(g, view);
}

GAME_BODY(View_SphereClipMask, s32, Vec4CP centre, f32 radius, Vec4CP planes) {
  s32 mask = 0;
  for (s32 i = 0; i < 6; ++i) {
    const Vec4P plane(planes.addr() + 16u * static_cast<u32>(i));
    const f32 d = Vec3_Dot(g, plane, Vec4P(centre.addr())) + plane->w;
    // For radius 5, d = -6 rejects the sphere at once, d = 3 sets the plane's bit and d = 8 sets
    // nothing, so 0 means inside all six. This needs unit normals.
    if (d < -radius) return -1;
    if (std::fabs(d) < radius) mask |= 1 << i;
  }
  return mask;
}
