// The narrow-phase tests of a probe's segment against one object: its sphere or oriented box
// (chosen by the query's mode), an ellipsoid, and a collision mesh of triangle parts that may
// follow the object's animated nodes. Each takes a hit only as the probe's hit rule allows.
#include <cmath>

#include "game/collision/collision.h"
#include "game/collision/vec_math.h"
#include "game/engine/model/model_objects.h"

namespace {

using namespace vec_math;

// Chosen values of the image's constants (their addresses are not known): the w that makes a
// point transform a point; the factor that turns the normalised start-to-centre offset into the
// unit vector towards the centre; the front-face threshold of the box test (with 0 or more, the
// faces parallel to an axis-aligned segment would count and such a segment could never hit);
// the unit sphere's squared radius; the two values the face normals are built from.
constexpr f32 kCollPointWeight = 1.0f;
constexpr f32 kCollTowardCentre = -1.0f;
constexpr f32 kCollBoxFrontFace = -0.0001f;
constexpr f32 kCollUnitRadiusSq = 1.0f;
constexpr f32 kCollAxisPlus = 1.0f, kCollAxisMinus = -1.0f;

// The box test's face normals, in file scope in guest memory, built on the first call: +x, −x,
// +z, −z, +y, −y. Faces 0 and 1 lie across the x half extent, 2 and 3 across z, 4 and 5 across y.
void build_box_normals() {
  if (*g_CollBoxNormalsReady) return;
  const f32 p = kCollAxisPlus, n = kCollAxisMinus;
  const Vec4 normals[6] = {{p, 0, 0, 0}, {n, 0, 0, 0}, {0, 0, p, 0}, {0, 0, n, 0}, {0, p, 0, 0}, {0, n, 0, 0}};
  for (s32 i = 0; i < 6; ++i) *g_CollBoxNormals[i] = normals[i];
  *g_CollBoxNormalsReady = 1;
}
constexpr s32 kFaceAxis[6] = {0, 0, 2, 2, 1, 1};  // x, y, z by face

// The first of n records of `size` bytes at `first` that fit before the end of guest memory: a
// count taken from data never walks past it.
u32 records_in_ram(u32 first, u32 count, u32 size) {
  const u32 room = (kGuestRamSize - (first & kGuestAddrMask)) / size;
  return count < room ? count : room;
}

}  // namespace

GAME_BODY(Coll_TestSphere, s32, Ptr<const Vec4> centre, CollProbeP q, f32 radius) {
  const Vec4 c = *centre, s = q->start, dir = q->dir;
  const Vec4 m = sub4(s, c);
  const f32 r2 = radius * radius, mm = dot3(m, m);
  if (mm < r2) return 0;  // the segment starts inside
  // Starting at the centre of a sphere of no size: no direction towards it, no hit.
  if (mm == 0.0f) return 0;
  const Vec4 u = scale4(scale4(m, 1.0f / std::sqrt(mm)), kCollTowardCentre);
  const f32 cosine = dot3(u, dir);
  if (cosine < 0.0f) return 0;  // the centre lies behind
  const f32 c2m = cosine * cosine * mm;
  const f32 tc = std::sqrt(c2m), d2 = mm - c2m;
  if (r2 < d2) return 0;
  const f32 t = tc - std::sqrt(r2 - d2);
  if (q->length < t || q->hitDist < t) return 0;
  const Vec4 hit = add4(scale4(dir, t), s);
  q->hitPos = hit;
  q->hitNormal = unit3(sub4(hit, c));
  q->hitDist = t;
  return 1;
}

GAME_BODY(Coll_TestBox, s32, Ptr<const Vec4> halfExtents, Ptr<const Mtx> boxMatrix, CollProbeP q) {
  build_box_normals();
  GuestFrame f(g);
  const Ptr<Mtx> inverse = f.alloc<Mtx>();
  const Ptr<Vec4> v = f.alloc<Vec4>(3);
  Mtx_InvertRigid(g, inverse, 0, Ptr<Mtx>(boxMatrix.addr()));
  Mtx_TransformPoint(g, v, q.at(&CollProbe::start), inverse);
  Mtx_TransformPoint(g, v + 1, q.at(&CollProbe::end), inverse);
  Mtx_RotateVec3(g, v + 2, q.at(&CollProbe::dir), inverse);
  const Vec4 ls = v[0], le = v[1], ld = v[2], h = *halfExtents;

  s32 candidates[6], count = 0;
  f32 facing[6];
  for (s32 i = 0; i < 6; ++i) {
    const f32 di = dot3(*g_CollBoxNormals[i], ld);
    if (di <= kCollBoxFrontFace) facing[count] = di, candidates[count++] = i;
  }
  if (count > 3) return 0;
  for (s32 k = 0; k < count; ++k) {
    const s32 i = candidates[k], axis = kFaceAxis[i];
    const Vec4 n = *g_CollBoxNormals[i];
    const f32 he = axis3(h, axis);
    const f32 s0 = dot3(n, ls) - he, s1 = dot3(n, le) - he;
    if (s0 * s1 >= 0.0f) continue;  // no strict crossing of the face's plane
    const f32 t = -s0 / facing[k];
    if (q->hitDist < t) continue;
    const Vec4 p = add4(scale4(ld, t), ls);
    bool inside = true;
    for (s32 other = 0; other < 3; ++other)
      if (other != axis && (axis3(p, other) < -axis3(h, other) || axis3(h, other) < axis3(p, other))) inside = false;
    if (!inside) continue;
    v[0] = p;
    v[1] = n;
    Mtx_TransformPoint(g, q.at(&CollProbe::hitPos), v, Ptr<Mtx>(boxMatrix.addr()));
    Mtx_RotateVec3(g, q.at(&CollProbe::hitNormal), v + 1, Ptr<Mtx>(boxMatrix.addr()));
    q->hitDist = t;
    return 1;
  }
  return 0;
}

GAME_BODY(Coll_TestEllipsoid, s32, Ptr<const Vec4> radii, Ptr<const Mtx> matrix, CollProbeP q) {
  const Vec4 a = *radii;
  // A flat ellipsoid has no inside to scale into: no hit.
  if (a.x == 0.0f || a.y == 0.0f || a.z == 0.0f) return 0;
  GuestFrame f(g);
  const Ptr<Mtx> inverse = f.alloc<Mtx>();
  const Ptr<Vec4> v = f.alloc<Vec4>(2);
  Mtx_InvertRigid(g, inverse, 0, Ptr<Mtx>(matrix.addr()));
  Mtx_TransformPoint(g, v, q.at(&CollProbe::start), inverse);
  Mtx_TransformPoint(g, v + 1, q.at(&CollProbe::end), inverse);
  const Vec4 inv_a{1.0f / a.x, 1.0f / a.y, 1.0f / a.z, 0};
  const Vec4 ls{v[0].x * inv_a.x, v[0].y * inv_a.y, v[0].z * inv_a.z, 0};
  const Vec4 le{v[1].x * inv_a.x, v[1].y * inv_a.y, v[1].z * inv_a.z, 0};
  const Vec4 sd = sub4(le, ls);
  const f32 len = length3(sd);
  const Vec4 sdir = unit3(sd);
  const f32 b = dot3(ls, ls);
  if (b < kCollUnitRadiusSq) return 0;
  const Vec4 u = scale4(scale4(ls, 1.0f / std::sqrt(b)), kCollTowardCentre);
  const f32 cosine = dot3(u, sdir);
  if (cosine < 0.0f) return 0;
  const f32 g2b = cosine * cosine * b, d2 = b - g2b;
  if (kCollUnitRadiusSq < d2) return 0;
  const f32 t = std::sqrt(g2b) - std::sqrt(kCollUnitRadiusSq - d2);
  if (len < t) return 0;
  const Vec4 qq = add4(scale4(sdir, t), ls);
  v[0] = Vec4{qq.x * a.x, qq.y * a.y, qq.z * a.z, kCollPointWeight};
  v[1] = unit3(Vec4{v[0].x, v[0].y, v[0].z, 0});
  const Ptr<Vec4> out = f.alloc<Vec4>(2);
  Mtx_TransformPoint(g, out, v, Ptr<Mtx>(matrix.addr()));
  Mtx_RotateVec3(g, out + 1, v + 1, Ptr<Mtx>(matrix.addr()));
  const f32 dist = length3(sub4(out[0], q->start));
  if (q->hitDist < dist) return 0;
  q->hitDist = dist;
  q->hitPos = out[0];
  q->hitNormal = out[1];
  return 1;
}

GAME_BODY(Coll_TestObject, s32, ObjectP o, CollProbeP q, s32 mode) {
  s32 result;
  if ((mode & 1) && o->coll_shape) {
    const Ptr<CollShape> shape(o->coll_shape);
    const CollShape sh = *shape;
    const Vec4 pos = o->pos;
    // The box centre for the cheap rejection: the offset added unrotated.
    const Vec4 centre = add4(Vec4{sh.offset[0], sh.offset[1], sh.offset[2], kCollPointWeight}, pos);
    if (o->coll_test_radius <= 0.0f) o->coll_test_radius = length3(Vec4{sh.half[0], sh.half[1], sh.half[2], 0});
    if (length3(sub4(centre, q->start)) > q->hitDist + o->coll_test_radius) return 0;
    GuestFrame f(g);
    const Ptr<Vec4> half = f.alloc<Vec4>(), offset = f.alloc<Vec4>();
    const Ptr<Mtx> box = f.alloc<Mtx>();
    *half = Vec4{sh.half[0], sh.half[1], sh.half[2], 0};
    Mtx_FromPosRot(g, box, o.at(&GameObject::rot), o.at(&GameObject::pos));
    *offset = Vec4{sh.offset[0], sh.offset[1], sh.offset[2], 0};
    Mtx_RotateVec3(g, offset, offset, box);
    box->m[3][0] += offset->x;
    box->m[3][1] += offset->y;
    box->m[3][2] += offset->z;
    result = Coll_TestBox(g, half, box, q);
  } else if (mode & 2) {
    return 0;
  } else {
    o->coll_test_radius = o->coll_radius;
    if (length3(sub4(o->pos, q->start)) > q->length + o->coll_test_radius) return 0;
    result = Coll_TestSphere(g, o.at(&GameObject::pos), q, o->coll_test_radius);
  }
  if (!result) return 0;
  q->hitObject = o.addr();
  q->hitCode = kCollHitObject;
  return 1;
}

GAME_BODY(Coll_TestMesh, s32, ObjectP o, CollProbeP q) {
  // A global collider without a mesh (a mission target reached through Coll_QueryGlobalMesh,
  // which does not look at the subtype) has nothing to test.
  const u32 mesh = o->coll_mesh;
  if (!mesh) return 0;
  GuestFrame f(g);
  const Ptr<Mtx> obj = f.alloc<Mtx>(), obj_inv = f.alloc<Mtx>(), w = f.alloc<Mtx>();
  const Ptr<Vec4> v = f.alloc<Vec4>(4);
  Mtx_FromPosRot(g, obj, o.at(&GameObject::rot), o.at(&GameObject::pos));
  Mtx_InvertRigid(g, obj_inv, 0, obj);
  Mtx_TransformVec4(g, v, q.at(&CollProbe::start), obj_inv);
  Mtx_TransformVec4(g, v + 1, q.at(&CollProbe::end), obj_inv);  // v[0], v[1]: start and end in the object's frame

  f32 best = q->hitDist;
  bool found = false;
  Vec4 best_q{}, best_n{};
  u32 best_part = 0;
  const Ptr<CollMeshTable> table(mesh + Ptr<CollMeshHeader>(mesh)->parts);
  const u32 first_part = mesh + table->first;
  const u32 parts = records_in_ram(first_part, table->count, sizeof(CollMeshPart));
  for (u32 i = 0; i < parts; ++i) {
    const CollMeshPartP part(first_part + i * static_cast<u32>(sizeof(CollMeshPart)));
    if (part->anim_node < 0) continue;  // not bound to a node
    const Ptr<Mtx> pm = part.at(&CollMeshPart::matrix);
    Mtx_TransformVec4(g, v + 2, v, pm);
    Mtx_TransformVec4(g, v + 3, v + 1, pm);
    const Vec4 p0 = v[2], p1 = v[3];
    const Vec4 d = sub4(p1, p0);
    const f32 len = length3(d);
    const Vec4 u = unit3(d);
    if (part->kind != kCollMeshPartTested) continue;
    const Ptr<CollMeshGeometry> geo(mesh + part->geometry);
    const Vec4 centre{geo->centre[0], geo->centre[1], geo->centre[2], 0};
    if (length3(sub4(centre, p0)) > len + geo->radius) continue;
    const u32 first_tri = mesh + geo->first;
    const u32 tris = records_in_ram(first_tri, geo->count, sizeof(CollMeshTriangle));
    for (u32 k = 0; k < tris; ++k) {
      const CollMeshTriangle t = *Ptr<CollMeshTriangle>(first_tri + k * static_cast<u32>(sizeof(CollMeshTriangle)));
      const f32 facing = dot3(u, t.normal);
      if (facing > 0.0f) continue;  // met from behind
      const f32 h = dot3(t.a, t.normal);
      const f32 s0 = dot3(p0, t.normal) - h, s1 = dot3(p1, t.normal) - h;
      if (s0 * s1 >= 0.0f) continue;
      const f32 dist = -s0 / facing;
      if (best < dist) continue;
      const Vec4 hit = add4(scale4(u, dist), p0);
      if (dot3(sub4(t.a, hit), t.edgeA) > 0.0f || dot3(sub4(t.b, hit), t.edgeB) > 0.0f ||
          dot3(sub4(t.c, hit), t.edgeC) > 0.0f)
        continue;
      best = dist;
      best_q = hit;
      best_n = t.normal;
      best_part = part.addr();
      found = true;
    }
  }
  if (!found) return 0;

  // From the part's frame back to the world: the part's inverse, then the object's matrix.
  Mtx_InvertRigid(g, w, 0, CollMeshPartP(best_part).at(&CollMeshPart::matrix));
  Mtx_Mul(g, w, w, obj);
  v[0] = Vec4{best_q.x, best_q.y, best_q.z, kCollPointWeight};
  v[1] = Vec4{best_n.x, best_n.y, best_n.z, 0};
  Mtx_TransformVec4(g, q.at(&CollProbe::hitPos), v, w);
  Mtx_TransformVec4(g, q.at(&CollProbe::hitNormal), v + 1, w);
  q->hitDist = best;
  q->hitObject = o.addr();
  q->hitCode = kCollHitMesh;
  return 1;
}
