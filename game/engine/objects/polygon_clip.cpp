/*
 * Clips polygons in place against planes of the current view, and draws a beam as a camera-facing
 * quad that goes through the same clipper. Both public clippers wrap one walk, which loads the
 * caller's arrays into a local buffer, alternates between two buffers from plane to plane and
 * writes the surviving vertices back. The beam draw builds four corners relative to the camera,
 * clips them, copies the result into frame memory and may add a glow sprite at the start point. It
 * reads the active camera and the view state, so both must already be set when it is called.
 */
#include "game/engine/objects/polygon_clip.h"

#include <algorithm>
#include <cmath>

#include "game/engine/math/lanes.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "runtime/core/alx.h"
#include "runtime/core/vfpu_math.h"

namespace {

using math_detail::Lanes;
using math_detail::lanes;

// One vertex: its position and up to two attributes, each interpolated with the position.
constexpr int kClipArrays = 3;
struct ClipVertex {
  // a[0] is the position and alone decides what is inside; a[1] and a[2] just follow it.
  Lanes a[kClipArrays];
};

// A polygon in the clipper's own buffer.
struct ClipPolygon {
  ClipVertex v[kClipMaxVertices];
  s32 count = 0;
};

// from + (to − from)·f, lane by lane.
ClipVertex crossing(const ClipVertex& from, const ClipVertex& to, f32 f, int arrays) {
  // Zeroed first, so attribute slots beyond arrays hold zeros rather than stack contents.
  ClipVertex r{};
  for (int k = 0; k < arrays; ++k)
    for (int c = 0; c < 4; ++c) r.a[k].v[c] = from.a[k].v[c] + (to.a[k].v[c] - from.a[k].v[c]) * f;
  return r;
}

// Appends a vertex unless the polygon is full: a polygon that would grow past the buffer is
// cut there.
void put(ClipPolygon& out, const ClipVertex& v) {
  if (out.count < kClipMaxVertices) out.v[out.count++] = v;
}

// One plane: the edge walk keeping the inside part (distance 0 counts as inside).
void clip_plane(const ClipPolygon& in, ClipPolygon& out, const Lanes& plane, int arrays) {
  f32 dist[kClipMaxVertices];
  // All distances are taken before the walk because each one is used twice, as the start of one
  // edge and as the end of the edge before it.
  for (s32 i = 0; i < in.count; ++i) dist[i] = vfpu_hdot(plane.v, in.v[i].a[0].v, 3);
  out.count = 0;
  for (s32 i = 0; i < in.count; ++i) {
    const s32 j = (i + 1) % in.count;
    const f32 di = dist[i], dj = dist[j];
    if (di >= 0.0f) {
      put(out, in.v[i]);
      // Both crossings start from the outside vertex, so an edge is cut at the same point
      // whichever way it is walked. With di = 3 and dj = -1, f = 1 / 4: a quarter of the way from
      // j towards i. The signs differ here, so the divisor is above zero.
      if (dj < 0.0f) put(out, crossing(in.v[j], in.v[i], std::fabs(dj) / (di - dj), arrays));
    } else if (dj >= 0.0f) {
      put(out, crossing(in.v[i], in.v[j], std::fabs(di) / (dj - di), arrays));
    }
  }
}

// The clippers' shared walk over the selected planes of one set; the result goes back into the
// caller's arrays.
s32 clip(Ptr<Vec4> arrays[], int arrayCount, s32 count, u32 planeMask, s32 planeSet) {
  // With no plane selected the count comes back exactly as given, not limited to the buffer, and
  // the arrays are not touched.
  if (planeMask == 0) return count;
  // The caller's arrays hold at most the clipper's buffer.
  count = std::min(count, kClipMaxVertices);
  ClipPolygon buffers[2];
  ClipPolygon* in = &buffers[0];
  ClipPolygon* out = &buffers[1];
  // A negative count becomes an empty polygon, which the first selected plane turns into the 0
  // result.
  in->count = std::max(count, 0);
  for (s32 i = 0; i < in->count; ++i)
    for (int k = 0; k < arrayCount; ++k) in->v[i].a[k] = lanes(arrays[k][i]);
  const Vec4P planes = view_planes(g_ViewState.ptr(), planeSet);
  for (s32 p = 0; p < kClipPlanes; ++p) {
    if (!(planeMask & (1u << p))) continue;
    clip_plane(*in, *out, lanes(planes[p]), arrayCount);
    // Leaves before the write-back, so the caller's arrays still hold the unclipped vertices when
    // the result is 0.
    if (out->count == 0) return 0;
    std::swap(in, out);
  }
  // After the last swap, in is the newest result. It can be longer than the input: each plane can
  // add one vertex to a convex polygon, so a quad cut by six planes may reach 10. The caller's
  // arrays therefore need room for kClipMaxVertices entries, not just for count.
  for (s32 i = 0; i < in->count; ++i)
    for (int k = 0; k < arrayCount; ++k) {
      const Lanes& l = in->v[i].a[k];
      arrays[k][i] = Vec4{l.v[0], l.v[1], l.v[2], l.v[3]};
    }
  return in->count;
}

Lanes sub(const Lanes& a, const Lanes& b) {
  return Lanes{{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}};
}
Lanes add_scaled(const Lanes& a, const Lanes& b, f32 s) {
  return Lanes{{a.v[0] + b.v[0] * s, a.v[1] + b.v[1] * s, a.v[2] + b.v[2] * s, a.v[3] + b.v[3] * s}};
}
Vec4 vec(const Lanes& l) { return Vec4{l.v[0], l.v[1], l.v[2], l.v[3]}; }

// The beam's vertex in frame memory: type 0x183, float texture coordinates and position.
struct GUEST_RECORD BeamVertex {
  f32 u, v;
  f32 x, y, z;
};
GUEST_LAYOUT(BeamVertex, 20, (u, 0), (v, 4), (x, 8), (y, 12), (z, 16));
// The type fixes the order and size of the fields the GE reads, so it has to change together with
// BeamVertex.
constexpr u32 kBeamVertexType = 0x183;
constexpr u32 kBeamPlaneSet = 1;

}  // namespace

GAME_BODY(Model_ClipPolygon, s32, Ptr<Vec4> pos, Ptr<Vec4> attr, s32 count, u32 planeMask, s32 planeSet) {
  Ptr<Vec4> arrays[] = {pos, attr};
  return clip(arrays, 2, count, planeMask, planeSet);
}

GAME_BODY(Model_ClipMesh, s32, Ptr<Vec4> pos, Ptr<Vec4> attrA, Ptr<Vec4> attrB, s32 count, u32 planeMask,
          s32 planeSet) {
  Ptr<Vec4> arrays[] = {pos, attrA, attrB};
  return clip(arrays, 3, count, planeMask, planeSet);
}

GAME_BODY(Model_DrawBillboard, void, Ptr<const Vec4> p0, Ptr<const Vec4> p1, f32 width, u32 colour, u32 flags) {
  const GfxStateP gfx = g_Gfx.ptr();
  if (*g_BillboardTexSlot == 0) {
    // Looked up again at every beam until the texture is registered.
    const CdiEntryP entry = CDI_FindByName(g, g_CDI_Registry.ptr(), k_BeamTextureName);
    if (entry) *g_BillboardTexSlot = entry.load<s16>(16);
  }
  const GeListP list = ge_current_list();
  ge_copy<GeOp::PutWord, kGeObjectConv>(g, list, 0x10080000);
  ge_copy<GeOp::PutWord, kGeObjectConv>(g, list, 0x0A000000 | ge_lo24(g_GeIdentityWorldList.addr));
  Gfx_ApplyMaterial(g, gfx, 3, 7);
  Gfx_BindTexture(g, gfx, *g_BillboardTexSlot, 0);

  GuestFrame f(g);
  const Lanes cam = lanes((*g_ActiveCamera)->pos);
  const Lanes a0 = lanes(*p0), a1 = lanes(*p1);
  const Lanes d = sub(a1, a0);
  const Lanes view = sub(a0, cam);
  // The half-width vector: across the beam and the line of sight.
  const Vec4P side = f.alloc<Vec4>(3);
  // The cross product is at right angles to both the beam and the line from the camera to p0,
  // which turns the strip's flat side to the viewer. Scaled to width, it reaches from the centre
  // line to one edge, so the full strip is twice width across.
  side[1] = vec(d);
  side[2] = vec(view);
  Vec3_Cross(g, side, side + 1, side + 2);
  Vec4_Normalize(g, side, side);
  const Lanes c = add_scaled(Lanes{}, lanes(*side), width);

  // The near fade: a beam passing close to the camera fades out.
  const f32 unit = k_BeamUnit;
  f32 u = unit;
  const Lanes toCam = sub(cam, a0);
  // Where along the beam the camera's nearest point lies: 0 at p0, 1 at p1. When that point falls
  // outside the segment, the beam keeps its full colour.
  const f32 t = vfpu_dot(d.v, toCam.v, 3) / vfpu_dot(d.v, d.v, 3);
  if (!(t < 0.0f || t > unit)) {
    const Lanes q = sub(add_scaled(a0, d, t), cam);
    // x is how far the camera is beyond the near distance, and r expresses it in widths. With
    // width 2 and a near distance of D, the camera at D + 1 gives r = 0.5, and at D or closer u is
    // 0.
    const f32 x = std::sqrt(vfpu_dot(q.v, q.v, 3)) - width * k_BeamNearWidths;
    const f32 r = x / width;
    if (r >= unit)
      u = unit;
    else if (x <= 0.0f)
      u = 0.0f;
    else
      u = r;
  }
  f32 s0 = unit, s1 = unit;
  if (flags & kBeamTapered) s0 = k_BeamTaperStart, s1 = k_BeamTaperEnd;
  const f32 m = u * k_BeamColourScale;
  // Equals unit for an unfaded beam and moves away from it as u drops, so the glow's size changes
  // while the strip fades.
  const f32 glowGrowth = (unit - u) * k_BeamGlowGrowth + unit;

  const Lanes ra = sub(a0, cam), rb = sub(a1, cam);
  const Ptr<Vec4> corners = f.alloc<Vec4>(kClipMaxVertices);
  const Ptr<Vec4> uvs = f.alloc<Vec4>(kClipMaxVertices);
  // The corners run around the outline, along one edge and back along the other. The clipper's
  // edge walk and the triangle fan both depend on this order.
  corners[0] = vec(add_scaled(ra, c, s0));
  corners[1] = vec(add_scaled(rb, c, s1));
  corners[2] = vec(add_scaled(rb, c, -s1));
  corners[3] = vec(add_scaled(ra, c, -s0));
  const f32 ta = k_BeamTexA, tb = k_BeamTexB;
  f32 uStart = ta, uEnd = tb;
  // The constant that scales the colour also serves as u at capped ends, so changing it affects
  // both.
  if (flags & kBeamCapStart) uStart = k_BeamColourScale;
  if (flags & kBeamCapEnd) uEnd = k_BeamColourScale;
  uvs[0] = Vec4{uStart, ta, 0, 0};
  uvs[1] = Vec4{uEnd, ta, 0, 0};
  uvs[2] = Vec4{uEnd, tb, 0, 0};
  uvs[3] = Vec4{uStart, tb, 0, 0};

  const f32 cmax = k_BeamColourMax;
  f32 channel[3];
  // The top byte is kept as passed; the fade works on the three lower channels only.
  u32 word = colour & 0xFF000000u;
  for (int k = 0; k < 3; ++k) {
    const f32 v = static_cast<f32>((colour >> (8 * k)) & 0xFF) * m;
    channel[k] = v >= cmax ? cmax : v;
    word |= static_cast<u32>(alx_trunc_w_s(channel[k])) << (8 * k);
  }

  const s32 n = Model_ClipPolygon(g, corners, uvs, 4, 0x3F, kBeamPlaneSet);
  // The corners live in this call's frame, while the draw command refers to its vertices by
  // address, so they are copied into frame memory.
  const Ptr<BeamVertex> vertices(FrameMem_Alloc(g, n * static_cast<s32>(sizeof(BeamVertex)), 16));
  for (s32 i = 0; i < n; ++i) vertices[i] = BeamVertex{uvs[i].x, uvs[i].y, corners[i].x, corners[i].y, corners[i].z};
  ge_copy<GeOp::SetColor, kGeObjectConv>(g, list, word);
  Model_DrawArray(g, list, kPrimFan /* triangle fan */, kBeamVertexType, n, 0, vertices.addr());

  f32 glow = 0.0f;
  // The large glow wins when both flags are set. The glow does not depend on n, so it is submitted
  // even when the strip was clipped away.
  if (flags & kBeamGlowLarge)
    glow = k_BeamGlowLargeSize;
  else if (flags & kBeamGlowSmall)
    glow = k_BeamGlowSmallSize;
  if (glow > 0.0f) {
    const f32 s = glow * width * glowGrowth;
    const Vec4P at = f.alloc<Vec4>(3);
    at[0] = vec(ra);
    at[1] = Vec4{-s, -s, s, s};
    // Dividing by cmax brings the already limited channels to at most 1; the glow thus carries the
    // strip's faded colour.
    at[2] = Vec4{channel[0] / cmax, channel[1] / cmax, channel[2] / cmax, static_cast<f32>(colour >> 24) / cmax};
    Sprite_DrawTransformed(g, gfx, at, Ptr<const f32>((at + 1).addr()), at + 2, 0.0f, 0.0f, Ptr<const f32>{}, MtxCP{});
  }
  // Puts the frame's base colour back, so later draws in this list do not inherit the beam's.
  ge_copy<GeOp::SetColor, kGeObjectConv>(g, list, *g_FrameBaseColor);
}

GAME_BODY(Model_DrawArray, void, GeListP list, s32 primitive, u32 vertexType, s32 count, u32 indices, u32 vertices) {
  ge_copy<GeOp::DrawArray, kGeObjectConv>(g, list, primitive, vertexType, count, indices, vertices);
}

GAME_BODY(Vec4_MulVfpu, void, Vec4P dst, Ptr<const Vec4> a, Ptr<const Vec4> b) {
  // Both inputs are copied before dst is written, so dst may be the same vector as a or b.
  const Lanes x = lanes(*a), y = lanes(*b);
  *dst = Vec4{x.v[0] * y.v[0], x.v[1] * y.v[1], x.v[2] * y.v[2], x.v[3] * y.v[3]};
}

GAME_BODY(Vec3_ReciprocalVfpu, void, Vec4P dst, Ptr<const Vec4> a) {
  const Lanes x = lanes(*a);
  dst->x = vfpu_rcp(x.v[0]);
  dst->y = vfpu_rcp(x.v[1]);
  dst->z = vfpu_rcp(x.v[2]);
}
