// Segment tests against mission targets: each part's model faces are tested in the part's
// frame, the vertices from the working geometry copy and the face and edge normals from the
// block at the same offsets. Also the ground units' height probe, a segment-box test and the
// cell key comparison the grid code shares.
#include "game/engine/math/vector.h"
#include "game/units/targets/targets.h"
#include "game/engine/math/vec_value.h"

namespace {

// Three floats of the block or the vertex copy.
Vec4 vec3_at(u32 addr, f32 w = 0.0f) {
  const Ptr<f32> p(addr);
  return Vec4{p[0], p[1], p[2], w};
}

struct FaceHit {
  f32 t;
  Vec4 point;
  Vec4 normal;
};

// The segment s..e (direction dir) against one face of k vertices: true, with best lowered to
// the hit's distance, when it enters the face from the front no farther than best.
bool face_hit(u32 vertices, u32 normals, s32 k, const Vec4& s, const Vec4& e, const Vec4& dir, f32& best,
              FaceHit& out) {
  const Vec4 n = vec3_at(normals);
  const f32 facing = vec::dot3(dir, n);
  if (facing > 0.0f) return false;  // met from behind
  const f32 plane = vec::dot3(n, vec3_at(vertices + kTgtVertexPos));
  const f32 ds = vec::dot3(n, s) - plane, de = vec::dot3(n, e) - plane;
  if (ds * de >= 0.0f) return false;  // both ends on one side, or one in the plane
  const f32 t = -ds / facing;
  if (t > best) return false;
  const Vec4 h{s.x + dir.x * t, s.y + dir.y * t, s.z + dir.z * t, s.w + dir.w * t};
  for (s32 j = 0; j < k; ++j) {
    const Vec4 q = vec3_at(vertices + kTgtVertexBytes * static_cast<u32>(j) + kTgtVertexPos);
    const Vec4 edge = vec3_at(normals + 12 * static_cast<u32>(j + 1));
    if (vec::dot3(edge, vec::sub(q, h)) > 0.0f) return false;  // outside edge j
  }
  best = t;
  out = FaceHit{t, h, n};
  return true;
}

}  // namespace

GAME_BODY(Target_CollideSegment, s32, ObjectP o, CollProbeP q) {
  const TargetWorkP w = target_work(o);
  const Ptr<TgtHeader> block = target_block(g);
  if (!block) return 0;
  const Ptr<TgtRecord> r = target_record(block, w->row);
  const s32 count = target_part_count(r, w->form);

  GuestFrame f(g);
  const MtxP world = f.alloc<Mtx>();
  const MtxP inverse = f.alloc<Mtx>();
  const Vec4P scratch = f.alloc<Vec4>(4);
  const Vec4P a = scratch, b = scratch + 1, c = scratch + 2, d4 = scratch + 3;

  f32 best = q->hitDist;
  s32 found = 0;
  Vec4 hit_pos{}, hit_normal{};
  for (s32 i = 0; i < count; ++i) {
    if (!w->parts[i]) continue;
    const Ptr<TgtPartRecord> p = target_part_record(block, r, w->form, i);
    if (p->model < 0) continue;
    const Ptr<TgtModelRecord> m(block.addr() + static_cast<u32>(p->model));
    const TargetPartP d = part_data(w->parts[i]);

    // Bounding sphere first: a probe far from the part costs one length.
    const Vec4 centre{d->world_pos.x + m->centre.x, d->world_pos.y + m->centre.y, d->world_pos.z + m->centre.z,
                      d->world_pos.w + m->centre.w};
    *a = vec::sub(centre, q->start);
    if (q->length + d->radius < Vec4_Length(g, a)) continue;

    // The camera pass may have left row 3 camera-relative: the world position stands in.
    *world = d->matrix;
    world->m[3][0] = d->world_pos.x;
    world->m[3][1] = d->world_pos.y;
    world->m[3][2] = d->world_pos.z;
    world->m[3][3] = d->world_pos.w;
    Mtx_InvertRigid(g, inverse, 0, world);
    Mtx_TransformVec4(g, a, q.at(&CollProbe::start), inverse);
    Mtx_TransformVec4(g, b, q.at(&CollProbe::end), inverse);
    *c = vec::sub(*b, *a);
    Vec4_Normalize(g, c, c);
    const Vec4 s = *a, e = *b, dir = *c;

    bool hit_here = false;
    FaceHit hit{};
    u32 vp = d->vertices, np = d->faces;
    for (u32 t = 0; t < d->triangles; ++t, vp += 3 * kTgtVertexBytes, np += kTgtTriangleBytes)
      hit_here |= face_hit(vp, np, 3, s, e, dir, best, hit);
    for (u32 t = 0; t < d->quads; ++t, vp += 4 * kTgtVertexBytes, np += kTgtQuadBytes)
      hit_here |= face_hit(vp, np, 4, s, e, dir, best, hit);
    if (hit_here) {
      *a = hit.point;
      Mtx_TransformPoint(g, b, a, world);
      *c = hit.normal;
      Mtx_RotateVec3(g, d4, c, world);
      hit_pos = *b;
      hit_normal = *d4;
      found = 1;
    }
  }
  if (found) {
    q->hitDist = best;
    q->hitPos = hit_pos;
    q->hitNormal = hit_normal;
    q->hitObject = o.addr();
    q->hitCode = kTargetHitCode;
  }
  return found;
}

GAME_BODY(Target_CollideRegistered, s32, s32 n, CollProbeP q) {
  const ObjectP o = target_of_row(g, n);
  return o ? Target_CollideSegment(g, o, q) : 0;
}

GAME_BODY(Target_SurfaceHeight, s32, Ptr<f32> out, ObjectP unit, s32 n) {
  if (!unit) return 0;
  const ObjectP target = target_of_row(g, n);
  if (!target) return 0;
  GuestFrame f(g);
  const CollProbeP q = f.alloc<CollProbe>();
  RayQuery_Construct(g, q);
  guest_fill(q, 0, sizeof(CollProbe));
  q->hitDist = f32(k_TargetProbeReach);
  const Vec4 pos = unit->pos;
  q->start = Vec4{pos.x, pos.y + f32(k_TargetProbeRise), pos.z, f32(k_TargetProbeW)};
  q->end = Vec4{pos.x, f32(k_TargetProbeFloor), pos.z, f32(k_TargetProbeW)};
  q->delta = vec::sub(q->end, q->start);
  Vec4_Normalize(g, q.at(&CollProbe::dir), q.at(&CollProbe::delta));
  q->length = Vec4_Length(g, q.at(&CollProbe::delta));
  const s32 r = Target_CollideSegment(g, target, q);
  if (r == 1 && out) *out = q->hitDist - f32(k_TargetProbeRise);
  return r;
}

GAME_BODY(Target_SegmentBox, s32, Vec4P extent, Vec4P centre, Vec4P start, Vec4P end, Vec4P dir, f32 tmax) {
  if (!*g_TargetBoxNormalsReady) {
    const f32 c1 = f32(k_TargetBoxC1), c2 = f32(k_TargetBoxC2);
    *g_TargetBoxNormals[0] = Vec4{c1, 0, 0, 0};
    *g_TargetBoxNormals[1] = Vec4{c2, 0, 0, 0};
    *g_TargetBoxNormals[2] = Vec4{0, c1, 0, 0};
    *g_TargetBoxNormals[3] = Vec4{0, c2, 0, 0};
    *g_TargetBoxNormals[4] = Vec4{0, 0, c1, 0};
    *g_TargetBoxNormals[5] = Vec4{0, 0, c2, 0};
    *g_TargetBoxNormalsReady = 1;
  }
  const Vec4 ext = *extent, ctr = *centre, dv = *dir;
  const f32 x[3] = {ext.x, ext.y, ext.z};
  const Vec4 s4 = vec::sub(*start, ctr), e4 = vec::sub(*end, ctr);
  const f32 s[3] = {s4.x, s4.y, s4.z}, e[3] = {e4.x, e4.y, e4.z}, dd[3] = {dv.x, dv.y, dv.z};
  for (s32 k = 0; k < 3; ++k) {
    if ((s[k] > x[k] && e[k] > x[k]) || (s[k] < -x[k] && e[k] < -x[k])) return 0;
  }
  const auto inside = [&](const f32* p) {
    for (s32 k = 0; k < 3; ++k)
      if (p[k] < -x[k] || p[k] > x[k]) return false;
    return true;
  };
  if (inside(s) || inside(e)) return 1;

  s32 faces[6], count = 0;
  f32 facing[6];
  for (s32 k = 0; k < 6; ++k) {
    facing[k] = vec::dot3(dv, *g_TargetBoxNormals[k]);
    if (facing[k] <= f32(k_TargetBoxC3)) faces[count++] = k;
  }
  if (count == 0 || count > 3) return 0;
  for (s32 i = 0; i < count; ++i) {
    const s32 k = faces[i], axis = k / 2;
    const Vec4 n = *g_TargetBoxNormals[k];
    const f32 ps = vec::dot3(n, s4) - x[axis], pe = vec::dot3(n, e4) - x[axis];
    if (ps * pe >= 0.0f) continue;
    const f32 t = -ps / facing[k];
    if (t > tmax) continue;
    const f32 p[3] = {s[0] + dd[0] * t, s[1] + dd[1] * t, s[2] + dd[2] * t};
    bool within = true;
    for (s32 other = 0; other < 3; ++other) {
      if (other != axis && (p[other] < -x[other] || p[other] > x[other])) within = false;
    }
    if (within) return 1;
  }
  return 0;
}

GAME_BODY(Target_CellChanged, s32, Ptr<const TerrainCellPos> a, Ptr<const TerrainCellPos> b) {
  return (a->tileIndex != b->tileIndex || a->cellIndex != b->cellIndex) ? 1 : 0;
}
