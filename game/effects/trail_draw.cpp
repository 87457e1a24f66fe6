// Drawing the trail: a frame per drawn point turned toward the viewer, each segment one strip of
// a prebuilt mesh skinned between the frames of its two ends (two-bone blending), puffs along
// the near segments of style 0; and the builders of the strip meshes.
#include "game/effects/trail.h"

#include <algorithm>
#include <cmath>

#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/model/model_draw.h"
#include "game/gfx/view/view.h"
#include "game/layer/jump_table.h"
#include "game/player/camera.h"
#include "game/world/world_helpers.h"
#include "game/engine/math/vec_value.h"

namespace {

// The stored points become camera-relative frames in temporary guest memory, and each neighbouring
// pair of frames then bends one strip into place through two bone matrices. Fading is mostly
// prebuilt: a point's level picks a mesh row whose colours already hold the gradient, while engine
// trails take one colour for the whole ribbon. Texture, wrap and vertex type are list state set by
// Fx_TrailDraw, so the segment and puff routines depend on being called from within it. The
// builders must have filled the meshes beforehand.
constexpr u32 kMaxFrames = 32;
constexpr s32 kMaxLevel = 18;
constexpr u32 kDefaultColour = 0x08b95420;  // the engine's default colour word
constexpr u32 kWordBase08 = 0x10080000;
constexpr u32 kWordCallStatic = 0x0AB952C0;  // CALL the static state sub-list at 0x08b952c0
constexpr s32 kTextureState = 9;
// Triangle strips; the low half is the vertex count and must equal the row sizes the builders
// write: 16, 4, 6 and 8.
constexpr u32 kMeshPrimFine = 0x04040010, kMeshPrimCoarse = 0x04040004, kMeshPrimFlame = 0x04040006,
              kMeshPrimPlain = 0x04040008;
constexpr u32 kPuffPrim = 0x04050004;  // a triangle fan of four
// The frames' z axis per unit of segment length (the half-precision constant 0x2A66).
constexpr f32 kFrameZScale = 0.0499877929688f;

bool engine_style(u32 s) { return s == 1 || s == 2; }

GeListP list() { return ge_current_list(); }
void trail_draw_put(Game g, u32 word) { ge_copy<GeOp::PutWord, kGeTrail>(g, list(), word); }
void put_f24(Game g, u32 cmd, f32 v) { trail_draw_put(g, cmd << 24 | ge_float24(v)); }

// The unit vector; a zero vector stays zero.
Vec4 unit(const Vec4& v) {
  const f32 n = vec::length3(v);
  return n > 0.0f ? vec::scale(v, 1.0f / n) : Vec4{};
}
// Returns a live reference into the matrix. Rows 0 to 2 are the axes and row 3 is the position.
Vec4& trail_draw_row(MtxP m, u32 r) { return reinterpret_cast<Vec4&>(m->m[r][0]); }

// What the drawing keeps per drawn point besides its frame.
struct DrawnPoint {
  f32 distance;
  f32 width;
  s32 level;
  // Belongs to the segment that ends at this point, so entry 0 is not used.
  s32 visibility;
  // Belongs to the segment that starts at this point.
  f32 length;
};

}  // namespace

GAME_BODY(Fx_TrailDraw, void, ObjectP, u32 work) {
  const Ptr<FxTrailWork> w(work);
  const u32 style = w->style;
  const u32 first = w->first, last = w->last;
  const s32 n = static_cast<s32>(last) - static_cast<s32>(first) + 1;
  // A trail without its point store has nothing to draw; styles past the table have no U scale.
  if (n < 2 || w->ring == 0 || style >= 6) return;
  const bool engine = engine_style(style);
  const f32 unit_value = k_FxTrailDrawUnit;
  const s32 c = engine ? 0 : 25;
  s32 level = engine ? 6 : kMaxLevel;
  const s32 a = static_cast<s32>(w->age - static_cast<u32>(w->interval) * first);
  // Lowers the starting level by the age of the oldest point. With interval 3, age 52 and first 1,
  // a is 49 and the level is 18 + (25 - 49) = -6. Adding 3 per point gives -6, -3, 0, 3, 6 and so
  // on; the first three points are skipped and the tail begins at level 3. Newer points are capped
  // at 18, the last mesh row.
  if (c - a < 0) level += c - a;
  f32 v = static_cast<f32>(n) * k_FxTrailK1;

  GuestFrame f(g);
  const MtxP frames = f.alloc<Mtx>(kMaxFrames);
  const Vec4P mid = f.alloc<Vec4>();
  DrawnPoint pts[kMaxFrames] = {};
  const Vec4 cam = (*g_ActiveCamera)->pos;
  u32 q = 0;
  for (s32 i = 0; i < n && q < kMaxFrames; ++i) {
    if (level > 0) {
      const FxTrailPoint p =
          *Ptr<FxTrailPoint>(w->ring + sizeof(FxTrailPoint) * ((first + static_cast<u32>(i)) % kTrailRingPoints));
      const MtxP fr = frames + static_cast<s32>(q);
      Vec4& r3 = trail_draw_row(fr, 3);
      r3 = Vec4{p.x - cam.x, p.y - cam.y, p.z - cam.z, unit_value};
      pts[q].distance = vec::length4(r3);
      if (q > 0) {
        // Offset 48 is row 3 of a frame. The previous point already has its jitter, while this one
        // gets its own further down.
        Vec4_Lerp(g, mid, Vec4P(fr.addr() + 48), Vec4P(fr.addr() - sizeof(Mtx) + 48), k_FxTrailMidFactor);
        const Vec4 m = *mid;
        const Vec4 r = trail_draw_row(fr, 3);
        const Vec4 d{m.x - r.x, m.y - r.y, m.z - r.z, m.w - r.w};
        pts[q].visibility = View_FadeByDistance(g, g_ViewState.ptr(), mid, vec::length4(d) + k_FxTrailRadiusAdd);
      }
      pts[q].level = std::min(level, kMaxLevel);
      // v falls by one step per point, skipped ones included, so older points are wider. The floor
      // of one unit stops the newest from shrinking below their base width.
      pts[q].width = engine ? w->width : (pts[q].distance * k_FxTrailWidthGrowth + w->width) * std::max(v, unit_value);
      if (!engine) {
        // first + i is the point's own index, so its direction holds as the tail moves up: with
        // phase 4, point 9 gives 13 % 6 = 1 both as first 7, i 2 and as first 8, i 1. Only the
        // size of the shift grows with age.
        const u32 j = (first + w->phase + static_cast<u32>(i)) % 6;
        const f32 move = v * k_FxTrailJitter;
        Vec4& t = trail_draw_row(fr, 3);
        switch (jump_block(g, k_FxTrailJitterCases, j, 6)) {
          case 0: t.x = t.x + move; break;
          case 1: t.x = t.x - move; break;
          case 2: t.y = t.y + move; break;
          case 3: t.y = t.y - move; break;
          case 4: t.z = t.z + move; break;
          default: t.z = t.z - move; break;
        }
      }
      ++q;
    }
    level += 3;
    v = v - k_FxTrailK1;
  }
  const u32 count = q;
  if (count < 2) return;

  // Frames: x across the ribbon (scaled by the width), y across both, z along the segment.
  const Vec4 eye = g_ViewState->eye;
  for (u32 s = 0; s + 1 < count; ++s) {
    const MtxP fr = frames + static_cast<s32>(s);
    const Vec4 p0 = trail_draw_row(fr, 3), p1 = trail_draw_row(frames + static_cast<s32>(s + 1), 3);
    const Vec4 d = vec::sub3(p1, p0);
    const Vec4 e = vec::sub3(p0, eye);
    pts[s].length = vec::length3(d);
    // Perpendicular to both the segment and the line of sight, which turns the flat side to the
    // viewer. If the two are parallel, or the points coincide, the axes become zero and the strip
    // collapses without a division by zero.
    const Vec4 x = unit(vec::cross(d, e));
    const Vec4 y = unit(vec::cross(d, x));
    // In the two-bone blend the z terms cancel where neighbouring frames have equal z axes,
    // leaving a straight strip. Where they differ the strip bows, most at its middle and not at
    // its ends, which rounds the corners of the ribbon.
    const Vec4 z = vec::scale(unit(d), kFrameZScale * pts[s].length);
    trail_draw_row(fr, 0) = vec::scale(x, pts[s].width);
    trail_draw_row(fr, 1) = y;
    trail_draw_row(fr, 2) = z;
  }
  // The last point starts no segment, so it borrows the axes of the one before; count is at least
  // 2 here.
  for (u32 r = 0; r < 3; ++r)
    trail_draw_row(frames + static_cast<s32>(count - 1), r) = trail_draw_row(frames + static_cast<s32>(count - 2), r);
  pts[count - 1].length = 0.0f;

  trail_draw_put(g, kWordBase08);
  trail_draw_put(g, kWordCallStatic);
  Gfx_SetTexWrap(g, g_Gfx.ptr(), 0);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 7);

  const Ptr<u32> body = f.alloc<u32>(), palette = f.alloc<u32>(), cap = f.alloc<u32>();
  bool cap_flag = false;
  if (style == 4) {
    Gfx_ApplyMaterial(g, g_Gfx.ptr(), 3, 7);
    Gfx_LookupTexture(g, g_Gfx.ptr(), *g_FxTrailTexIds[3], 0, body, palette);
    Gfx_LookupTexture(g, g_Gfx.ptr(), *g_FxTrailTexIds[3], 0, cap, Ptr<u32>{});
  } else {
    Gfx_LookupTexture(g, g_Gfx.ptr(), *g_FxTrailTexIds[1], 0, body, palette);
    Gfx_LookupTexture(g, g_Gfx.ptr(), *g_FxTrailTexIds[2], 0, cap, Ptr<u32>{});
    if (engine) {
      cap_flag = true;
      f32 e = (w->intensity - k_FxTrailEngineOffset) / k_FxTrailEngineDivisor;
      // Also turns a NaN into 0. The alpha is then ORed into the packed tint, which works because
      // the tint's w is 0.
      if (!(e > 0.0f)) e = 0.0f;
      const u32 tint = Color_PackRgba(g, g_FxWorldTint.ptr());
      ge_copy<GeOp::SetColor, kGeTrail>(g, list(),
                                        tint | alx_trunc_wu_s(e * k_FxTrailEngineAlpha, k_FxTrailDraw2p31) << 24);
    }
  }
  const f32 u_scale = *k_FxTrailUScales[style];
  ge_copy<GeOp::Enable, kGeTrail>(g, list(), kTextureState);
  ge_copy<GeOp::TexMode, kGeTrail>(g, list(), 5, 0, 0, 1);
  ge_copy<GeOp::ClutLoad, kGeTrail>(g, list(), 32, *palette);
  ge_copy<GeOp::TexImage, kGeTrail>(g, list(), 0, 32, 32, 32, *body);
  trail_draw_put(g, kWordBase08);
  // Must match the mesh Fx_TrailDrawSegment picks: plain vertices for engine styles, coloured ones
  // otherwise.
  trail_draw_put(g, 0x12000000 | (engine ? kStripPlainVertexType : kStripVertexType));

  // The first segment shows the cap texture, the next switches to the repeating body, and engine
  // trails end with the cap again. The s == 1 test comes first, so that closing cap needs at least
  // four points: with three, segment 1 is the last but draws as body. State changes stay outside
  // the visibility test, because a hidden segment must still set up the ones after it.
  for (u32 s = 0; s + 1 < count; ++s) {
    if (s == 0) {
      ge_copy<GeOp::TexWrap, kGeTrail>(g, list(), 1, 1);
      ge_copy<GeOp::TexImage, kGeTrail>(g, list(), 0, 32, 32, 32, *cap);
    } else if (s == 1) {
      ge_copy<GeOp::TexWrap, kGeTrail>(g, list(), 0, 0);
      ge_copy<GeOp::TexImage, kGeTrail>(g, list(), 0, 32, 32, 32, *body);
      ge_copy<GeOp::TexScale, kGeTrail>(g, list(), u_scale, unit_value);
    } else if (cap_flag && s == count - 2) {
      ge_copy<GeOp::TexWrap, kGeTrail>(g, list(), 1, 1);
      ge_copy<GeOp::TexImage, kGeTrail>(g, list(), 0, 32, 32, 32, *cap);
      ge_copy<GeOp::TexScale, kGeTrail>(g, list(), k_FxTrailCapScale, unit_value);
      ge_copy<GeOp::TexOffset, kGeTrail>(g, list(), unit_value, 0.0f);
    }
    if (pts[s + 1].visibility != 2)
      Fx_TrailDrawSegment(g, frames + static_cast<s32>(s), frames + static_cast<s32>(s + 1), pts[s].distance,
                          pts[s].length, pts[s].level, static_cast<s32>(style));
  }
  // Later drawing shares this list state, starting with the puffs below.
  ge_copy<GeOp::TexScale, kGeTrail>(g, list(), unit_value, unit_value);
  ge_copy<GeOp::TexOffset, kGeTrail>(g, list(), 0.0f, 0.0f);

  if (style == 0) {
    ge_copy<GeOp::SetColor, kGeTrail>(g, list(), Color_PackRgba(g, g_FxWorldTint.ptr()));
    Gfx_BindTexture(g, g_Gfx.ptr(), *g_FxTrailTexIds[0], 0);
    trail_draw_put(g, kWordBase08);
    trail_draw_put(g, 0x12000000 | kPuffVertexType);
    for (u32 s = 0; s + 1 < count; ++s) {
      if (!(pts[s].distance < k_FxTrailPuffNear || pts[s + 1].distance < k_FxTrailPuffNear)) continue;
      const f32 alpha = std::min(static_cast<f32>(pts[s].level) / k_FxTrailPuffLevelDivisor, unit_value);
      if (alpha > k_FxTrailPuffMinAlpha)
        Fx_TrailDrawPuffs(g, frames + static_cast<s32>(s), frames + static_cast<s32>(s + 1), pts[s].distance,
                          pts[s + 1].distance, alpha);
    }
    ge_copy<GeOp::SetColor, kGeTrail>(g, list(), load<u32>(kDefaultColour));
  }
  trail_draw_put(g, kWordBase08);
  trail_draw_put(g, kWordCallStatic);
}

GAME_BODY(Fx_TrailDrawSegment, void, MtxP a, MtxP b, f32 distance, f32, s32 level, s32 style) {
  GuestFrame f(g);
  const MtxP bone0 = f.alloc<Mtx>(), bone1 = f.alloc<Mtx>();
  Mtx_Mul(g, bone0, g_FxTrailBoneA.ptr(), a);
  Mtx_Mul(g, bone1, g_FxTrailBoneB.ptr(), b);
  GeTrail_BoneMatrix(g, list(), 0, bone0);
  GeTrail_BoneMatrix(g, list(), 1, bone1);
  // Levels come from the drawing (1..18); any other keeps to the mesh's rows.
  const u32 r = static_cast<u32>(std::clamp<s32>(level, 0, static_cast<s32>(kTrailMeshRows) - 1));
  u32 rows, prim;
  if (engine_style(static_cast<u32>(style))) {
    rows = g_FxTrailMeshPlain.addr + sizeof(FxStripPlainVertex) * 8 * r, prim = kMeshPrimPlain;
  } else if (style == 4) {
    rows = g_FxTrailMeshFlame.addr + sizeof(FxStripVertex) * 6 * r, prim = kMeshPrimFlame;
  } else if (distance < k_FxTrailFineNear) {
    rows = g_FxTrailMeshFine.addr + sizeof(FxStripVertex) * 16 * r, prim = kMeshPrimFine;
  } else {
    rows = g_FxTrailMeshCoarse.addr + sizeof(FxStripVertex) * 4 * r, prim = kMeshPrimCoarse;
  }
  // This word carries only the low 24 address bits; the top bits come from the base word
  // Fx_TrailDraw sends before the segments.
  trail_draw_put(g, 0x01000000 | (rows & 0xFFFFFF));
  trail_draw_put(g, prim);
}

GAME_BODY(Fx_TrailDrawPuffs, void, MtxP a, MtxP b, f32 distance_a, f32 distance_b, f32 alpha) {
  GuestFrame f(g);
  const Vec4 d = vec::sub3(trail_draw_row(b, 3), trail_draw_row(a, 3));
  // Truncated, so a segment shorter than one spacing gets no puffs.
  const s32 count = alx_trunc_w_s(vec::length3(d) / k_FxTrailPuffSpacing);
  if (count <= 0) return;
  const Vec4P dir = f.alloc<Vec4>();
  *dir = unit(d);
  const f32 c = Vec3_Dot(g, dir, g_ViewState.ptr().at(&ViewState::forward));
  // Puffs appear only where the segment runs nearly along the view direction, where the flat
  // ribbon is seen end-on; t grows with the alignment.
  const f32 t = (std::fabs(c) - k_FxTrailPuffEndOnOffset) / k_FxTrailPuffEndOnDivisor;
  if (!(t > 0.0f)) return;
  const MtxP bone_a = f.alloc<Mtx>(), bone_b = f.alloc<Mtx>();
  Mtx_Mul(g, bone_a, g_FxTrailBoneA.ptr(), a);
  Mtx_Mul(g, bone_b, g_FxTrailBoneB.ptr(), b);
  const f32 step = (distance_b - distance_a) / static_cast<f32>(count);
  f32 u = 0.0f;
  const f32 u_step = k_FxTrailPuffUnit / static_cast<f32>(count);
  // The world matrix's rotation: the camera's, so the quads face the viewer.
  trail_draw_put(g, 0x3A000000);
  const Mtx rot = g_ViewState->cameraFacing;
  // Fills the first nine of the world matrix's twelve entries, once per segment. The loop below
  // restarts at entry 9 and rewrites just the translation for each puff.
  for (u32 r = 0; r < 3; ++r)
    for (u32 k = 0; k < 3; ++k) put_f24(g, 0x3B, rot.m[r][k]);
  const f32 fade = k_FxTrailPuffFade;
  const Vec4P local = f.alloc<Vec4>(), p0 = f.alloc<Vec4>(), p1 = f.alloc<Vec4>();
  f32 dist = distance_a;
  for (s32 k = 0; k < count; ++k) {
    // At 1.5 times the fade distance half the alpha is left, at twice it none. Beyond that the
    // value is negative and the test below skips the puff.
    f32 al = dist < fade ? alpha : alpha * (k_FxTrailPuffUnit - (dist - fade) / fade);
    al = al * t;
    if (al > 0.0f) {
      *local = Vec4{0.0f, 0.0f, 10.0f * u, 0.0f};
      // Repeats by hand the strip's two-bone blend, so puffs follow its curve. With four puffs u
      // is 0, 0.25, 0.5 and 0.75; the far end is left to the next segment's first puff.
      Mtx_TransformPoint(g, p0, local, bone_a);
      Mtx_TransformPoint(g, p1, local, bone_b);
      const Vec4 q0 = *p0, q1 = *p1;
      const Vec4 p{q0.x + (q1.x - q0.x) * u, q0.y + (q1.y - q0.y) * u, q0.z + (q1.z - q0.z) * u, 0.0f};
      trail_draw_put(g, 0x3A000009);
      put_f24(g, 0x3B, p.x);
      put_f24(g, 0x3B, p.y);
      put_f24(g, 0x3B, p.z);
      trail_draw_put(g, 0x58000000 | alx_trunc_wu_s(al * k_FxTrailPuffAlphaScale, k_FxTrailDraw2p31));
      // Cycles through the four quads, each 4 x 20 = 80 bytes.
      trail_draw_put(g, 0x01000000 | ((k_FxPuffQuads.addr + 80 * (static_cast<u32>(k) & 3)) & 0xFFFFFF));
      trail_draw_put(g, kPuffPrim);
    }
    u = u + u_step;
    dist = dist + step;
  }
}

namespace {
// The pairs of a strip row: vertex D on the v = 0 edge and D + 1 on the v = 127 edge, for
// D = 0, 2, ... up to n.
template <typename Vertex, typename Fill>
void build_pairs(Ptr<Vertex> row_base, s32 n, f32 weight_sum, f32 byte_scale, f32 k2p31, f32 length, f32 x0, f32 x1,
                 Fill fill) {
  if (n <= 0) return;  // no pairs to grade over
  const f32 fn = static_cast<f32>(n);
  // n must be even for the last pair to reach the far end: n = 4 gives t = 0, 0.5 and 1, six
  // vertices in all. Weight moves from bone 0 to bone 1 as t grows, in step with z.
  for (s32 d = 0; d <= n; d += 2) {
    const f32 fd = static_cast<f32>(d);
    const f32 t = fd / fn;
    const u8 w0 = static_cast<u8>(alx_trunc_wu_s((weight_sum - t) * byte_scale, k2p31));
    const u8 w1 = static_cast<u8>(alx_trunc_wu_s(t * byte_scale, k2p31));
    const u8 u = static_cast<u8>(alx_trunc_wu_s(fd * (weight_sum / fn) * byte_scale, k2p31));
    const f32 z = fd * (length / fn);
    Vertex& a = row_base[d];
    Vertex& b = row_base[d + 1];
    a.weight0 = b.weight0 = w0;
    a.weight1 = b.weight1 = w1;
    a.u = b.u = u;
    a.v = 0;
    b.v = 127;
    a.x = x0;
    b.x = x1;
    a.y = b.y = 0.0f;
    a.z = b.z = z;
    fill(d, a, b);
  }
}
}  // namespace

GAME_BODY(Fx_BuildTrailStrip, void, u32 buffer, s32 n, s32 row_index, s32 flame) {
  const f32 range = k_FxStripLevelRange;
  build_pairs(Ptr<FxStripVertex>(buffer), n, k_FxStripWeightSum, k_FxStripByteScale, k_FxStrip2p31, k_FxStripLength,
              k_FxStripEdgeX0, k_FxStripEdgeX1, [&](s32 d, FxStripVertex& a, FxStripVertex& b) {
                // The level rises along the strip from the row's start, with the clamp cutting
                // both ends. Since Fx_TrailDraw adds 3 per point, neighbouring strips meet without
                // a colour step when the range is 3.
                const s32 level =
                    std::clamp(alx_trunc_w_s(static_cast<f32>(d) * (range / static_cast<f32>(n))) + row_index, 0, 15);
                const u32 lv = static_cast<u32>(level);
                if (flame == 0) {
                  // Alpha runs from 0 to 10 x 15 = 150, over the tint as it stood when the mesh
                  // was built.
                  a.colour = b.colour = Color_PackRgba(g, g_FxWorldTint.ptr()) | (10 * lv) << 24;
                } else {
                  // Replaces the u that build_pairs has just written, so the whole flame strip
                  // samples one texture column. The colour fades by brightness at full alpha:
                  // level 15 gives red 30, green 15, blue 60.
                  a.u = b.u = 63;
                  a.colour = b.colour = 0xFF000000u | (4 * lv) << 16 | lv << 8 | 2 * lv;
                }
              });
}

GAME_BODY(Fx_BuildTrailStripPlain, void, u32 buffer, s32 n, s32) {
  // The fill does nothing because these vertices carry no colour. For engine trails the level
  // therefore decides only whether a point is drawn, and their strength comes from the colour set
  // in Fx_TrailDraw.
  build_pairs(Ptr<FxStripPlainVertex>(buffer), n, k_FxPlainWeightSum, k_FxPlainByteScale, k_FxPlain2p31,
              k_FxPlainLength, k_FxPlainEdgeX0, k_FxPlainEdgeX1, [](s32, FxStripPlainVertex&, FxStripPlainVertex&) {});
}

GAME_BODY(GeTrail_BoneMatrix, void, GeListP l, s32 slot, MtxP m) { GeList_BoneMatrix(g, l, slot, m); }
