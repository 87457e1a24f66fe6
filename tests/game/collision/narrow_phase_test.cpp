// The narrow-phase tests: spheres, rotated boxes and collision meshes against independent
// double-precision references on seeded random scenes (every segment clear of tangents and
// edges), then the edge cases of each test, the query modes and the mends.
#include <algorithm>
#include <random>

#include "tests/game/collision/collision_fixture.h"

namespace {

using namespace coll_mem;

struct D3 {
  double x, y, z;
};
D3 d3(const Vec4& v) { return {v.x, v.y, v.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double len(D3 a) { return std::sqrt(dot(a, a)); }
double comp(D3 a, int i) { return i == 0 ? a.x : i == 1 ? a.y : a.z; }
// A point through a matrix of rows (row 3 the translation), and its rigid inverse.
D3 through(D3 p, const Mtx& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}
D3 back_through(D3 p, const Mtx& m) {
  const D3 q = p - D3{m.m[3][0], m.m[3][1], m.m[3][2]};
  return {q.x * m.m[0][0] + q.y * m.m[0][1] + q.z * m.m[0][2], q.x * m.m[1][0] + q.y * m.m[1][1] + q.z * m.m[1][2],
          q.x * m.m[2][0] + q.y * m.m[2][1] + q.z * m.m[2][2]};
}

// The reference's answer: a hit and its distance, or none; `clear` false when the segment lies
// within the tolerance of a tangent, an edge or an end, where single precision may decide
// either way.
struct Ref {
  bool hit = false;
  double t = 0;
  bool clear = true;
};
constexpr double kTol = 1e-3;

class NarrowPhase : public CollisionTest {
 protected:
  void expect_agrees(const Ref& r, s32 got, const CollProbe& before, s32 i) {
    const CollProbe after = m.peek<CollProbe>(kProbe);
    ASSERT_EQ(got != 0, r.hit) << "segment " << i;
    if (r.hit) {
      // Relative to the segment: its ends' single-precision coordinates (and a frame's rotation
      // built from the vector unit's sine) bound the error of even a near hit.
      const double length = len(d3(before.end) - d3(before.start)), scale = std::max({1.0, r.t, length});
      EXPECT_NEAR(after.hitDist, r.t, 1e-4 * scale) << "segment " << i;
      const D3 at = d3(before.start) + (d3(before.end) - d3(before.start)) * (r.t / length);
      EXPECT_LT(len(d3(after.hitPos) - at), 1e-3 * scale) << "segment " << i;
    } else {
      EXPECT_EQ(after.hitDist, before.hitDist) << "segment " << i;  // untouched
    }
  }
};

TEST_F(NarrowPhase, SpheresAgainstTheQuadratic) {
  std::mt19937 rng(1031);
  std::uniform_real_distribution<f32> around(-60.0f, 60.0f), size(1.0f, 25.0f), unit(0.0f, 1.0f);
  const Ptr<Vec4> centre(kVecs);
  s32 tested = 0, hits = 0;
  for (s32 i = 0; tested < 4000; ++i) {
    const Vec4 c = pt(1000 + around(rng), 50 + around(rng), 3000 + around(rng));
    const f32 radius = size(rng);
    const Vec4 s = pt(c.x + around(rng), c.y + around(rng), c.z + around(rng));
    const Vec4 e = pt(c.x + around(rng), c.y + around(rng), c.z + around(rng));
    const f32 reach = unit(rng) < 0.2f ? 60.0f * unit(rng) : 1e6f;
    // The reference: the smallest root of |s + t d − c|² = r², from outside, within the segment.
    const D3 S = d3(s), D = d3(e) - d3(s);
    const double L = len(D);
    const D3 u = D * (1 / L), M = S - d3(c);
    const double r2 = double(radius) * radius, cc = dot(M, M) - r2, b = dot(M, u), disc = b * b - cc;
    Ref ref;
    ref.clear = std::fabs(cc) > kTol * r2 && std::fabs(disc) > kTol * r2;
    if (cc > 0 && disc > 0) {
      const double t = -b - std::sqrt(disc);
      ref.hit = t >= 0 && t <= L && t <= reach;
      ref.t = t;
      ref.clear = ref.clear && std::fabs(t - L) > kTol * L && std::fabs(t - reach) > kTol * L;
    }
    if (!ref.clear) continue;
    ++tested;
    hits += ref.hit;
    *centre = c;
    const CollProbe before = *build(s, e, reach);
    expect_agrees(ref, Coll_TestSphere(g(), centre, probe(), radius), before, i);
  }
  EXPECT_GT(hits, 300);
}

TEST_F(NarrowPhase, RotatedBoxesAgainstTheSlabs) {
  std::mt19937 rng(1032);
  std::uniform_real_distribution<f32> around(-60.0f, 60.0f), size(2.0f, 25.0f), angle(-3.1f, 3.1f);
  const Ptr<Vec4> half(kVecs + 0x100);
  const Ptr<Mtx> frame(kVecs + 0x200);
  s32 tested = 0, hits = 0;
  for (s32 i = 0; tested < 4000; ++i) {
    const Vec4 h = vc(size(rng), size(rng), size(rng));
    const Mtx mb = pose(vc(angle(rng), angle(rng), angle(rng)), pt(around(rng), around(rng), around(rng)));
    const Vec4 s = pt(around(rng), around(rng), around(rng)), e = pt(around(rng), around(rng), around(rng));
    // The reference: the slabs in the box's frame.
    const D3 ls = back_through(d3(s), mb), le = back_through(d3(e), mb);
    const double L = len(le - ls);
    const D3 u = (le - ls) * (1 / L);
    double t_near = -1e300, t_far = 1e300;
    bool inside = true, clear = true;
    for (int k = 0; k < 3; ++k) {
      const double hk = comp(d3(h), k), sk = comp(ls, k), dk = comp(u, k);
      inside = inside && std::fabs(sk) < hk;
      clear = clear && std::fabs(dk) > kTol && std::fabs(std::fabs(sk) - hk) > kTol;
      const double t0 = (-hk - sk) / dk, t1 = (hk - sk) / dk;
      t_near = std::max(t_near, std::min(t0, t1));
      t_far = std::min(t_far, std::max(t0, t1));
    }
    Ref ref;
    ref.hit = !inside && t_near <= t_far && t_near >= 0 && t_near < L;
    ref.t = t_near;
    ref.clear = clear && std::fabs(t_near - t_far) > kTol && std::fabs(t_near - L) > kTol;
    if (!ref.clear) continue;
    ++tested;
    hits += ref.hit;
    *half = h;
    *frame = mb;
    const CollProbe before = *build(s, e);
    expect_agrees(ref, Coll_TestBox(g(), half, frame, probe()), before, i);
    if (ref.hit) {
      // The normal: the entry face's, turned into the world.
      const D3 n = d3(m.peek<CollProbe>(kProbe).hitNormal);
      EXPECT_NEAR(len(n), 1.0, 1e-5);
      EXPECT_LT(dot(n, d3(e) - d3(s)), 0.0);
    }
  }
  EXPECT_GT(hits, 150);
}

TEST_F(NarrowPhase, MeshesAgainstMollerTrumbore) {
  std::mt19937 rng(1033);
  std::uniform_real_distribution<f32> around(-40.0f, 40.0f), angle(-3.1f, 3.1f);
  s32 tested = 0, hits = 0;
  for (s32 scene = 0; scene < 20; ++scene) {
    // Three parts: two bound with triangles of kind 1, one unbound, one bound of another kind.
    std::vector<MeshPart> parts;
    for (s32 p = 0; p < 4; ++p) {
      MeshPart part{pose(vc(angle(rng), angle(rng), angle(rng)), pt(around(rng), around(rng), around(rng))),
                    static_cast<s8>(p == 2 ? -1 : p),
                    static_cast<u8>(p == 3 ? 2 : 1),
                    {}};
      for (s32 t = 0; t < 6; ++t)
        part.tris.push_back({pt(around(rng), around(rng), around(rng)), pt(around(rng), around(rng), around(rng)),
                             pt(around(rng), around(rng), around(rng))});
      parts.push_back(part);
    }
    const ObjectP o = object(0, 2, pt(500 + around(rng), 100 + around(rng), 700 + around(rng)), 0xFF,
                             vc(angle(rng), angle(rng), angle(rng)));
    o->coll_mesh = mesh(kMeshes, parts);
    const Mtx om = pose(o->rot, o->pos);

    for (s32 i = 0; i < 200; ++i) {
      const Vec4 s = pt(o->pos.x + 2 * around(rng), o->pos.y + 2 * around(rng), o->pos.z + 2 * around(rng));
      const Vec4 e = pt(o->pos.x + 2 * around(rng), o->pos.y + 2 * around(rng), o->pos.z + 2 * around(rng));
      const D3 S = d3(s), D = d3(e) - d3(s);
      const double L = len(D);
      const D3 u = D * (1 / L);
      Ref ref;
      ref.t = 1e300;
      for (const MeshPart& part : parts) {
        if (part.node < 0 || part.kind != 1) continue;
        for (const MeshTri& t : part.tris) {
          // The triangle in the world: out of the part's frame, then through the object's.
          const D3 a = through(back_through(d3(t.a), part.matrix), om);
          const D3 b = through(back_through(d3(t.b), part.matrix), om);
          const D3 c = through(back_through(d3(t.c), part.matrix), om);
          const D3 e1 = b - a, e2 = c - a, pv = cross(u, e2);
          const double det = dot(e1, pv);
          const D3 n = cross(e1, e2);
          if (std::fabs(dot(u, n)) < kTol * len(n)) {
            ref.clear = false;
            continue;
          }
          const D3 tv = S - a, qv = cross(tv, e1);
          const double bu = dot(tv, pv) / det, bv = dot(u, qv) / det, dist = dot(e2, qv) / det;
          if (dist <= 0 || dist >= L) {
            if (std::fabs(dist) < kTol || std::fabs(dist - L) < kTol) ref.clear = false;
            continue;
          }
          if (std::fabs(bu) < kTol || std::fabs(bv) < kTol || std::fabs(1 - bu - bv) < kTol) ref.clear = false;
          if (bu < 0 || bv < 0 || bu + bv > 1 || dot(u, n) > 0) continue;  // outside, or its back
          if (std::fabs(dist - ref.t) < kTol) ref.clear = false;
          if (dist < ref.t) ref.t = dist, ref.hit = true;
        }
      }
      if (!ref.clear) continue;
      ++tested;
      hits += ref.hit;
      const CollProbe before = *build(s, e);
      expect_agrees(ref, Coll_TestMesh(g(), o, probe()), before, i);
      if (ref.hit) {
        EXPECT_EQ(probe()->hitObject, o.addr());
        EXPECT_EQ(probe()->hitCode, kCollHitMesh);
      }
    }
  }
  EXPECT_GT(tested, 2000);
  EXPECT_GT(hits, 200);
}

// ---- edge cases ---------------------------------------------------------------------------------

TEST_F(NarrowPhase, SphereAndBoxEdgeCases) {
  const Ptr<Vec4> centre(kVecs), half(kVecs + 0x100);
  const Ptr<Mtx> frame(kVecs + 0x200);
  *centre = pt(0, 0, 0);
  *half = vc(10, 10, 10);
  *frame = pose(vc(0, 0, 0), pt(0, 0, 0));
  struct Case {
    const char* what;
    bool box;
    Vec4 s, e;
    f32 reach;
    s32 hit;
    f32 t;
  } const cases[] = {
      {"sphere: starts inside", false, pt(1, 0, 0), pt(50, 0, 0), 1e6f, 0, 0},
      {"sphere: ends on the surface", false, pt(-30, 0, 0), pt(-10, 0, 0), 1e6f, 1, 20},
      {"sphere: entry just past the end", false, pt(-30, 0, 0), pt(-10.01f, 0, 0), 1e6f, 0, 0},
      {"sphere: a hit at exactly the reach", false, pt(-30, 0, 0), pt(30, 0, 0), 20, 1, 20},
      {"sphere: a hit just past the reach", false, pt(-30, 0, 0), pt(30, 0, 0), 19.99f, 0, 0},
      {"sphere: centre behind", false, pt(-30, 0, 0), pt(-60, 0, 0), 1e6f, 0, 0},
      {"box: starts inside", true, pt(1, 2, 3), pt(50, 2, 3), 1e6f, 0, 0},
      {"box: on an edge of its face", true, pt(-30, 10, 10), pt(30, 10, 10), 1e6f, 1, 20},
      {"box: just past the edge", true, pt(-30, 10.01f, 0), pt(30, 10.01f, 0), 1e6f, 0, 0},
      {"box: a hit at exactly the reach", true, pt(0, 0, -30), pt(0, 0, 30), 20, 1, 20},
      {"box: ends on the face", true, pt(0, -30, 0), pt(0, -10, 0), 1e6f, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.s, c.e, c.reach);
    probe()->hitPos = vc(7, 7, 7);
    const s32 got = c.box ? Coll_TestBox(g(), half, frame, probe()) : Coll_TestSphere(g(), centre, probe(), 10.0f);
    EXPECT_EQ(got, c.hit);
    EXPECT_EQ(probe()->hitDist, c.hit ? c.t : c.reach);
    if (!c.hit) {
      EXPECT_EQ(probe()->hitPos.x, 7.0f);  // untouched
    }
  }
}

TEST_F(NarrowPhase, ModesChooseTheShape) {
  // An object with a sphere of radius 30 and a box of half size 5: a segment through the sphere
  // only, and one through both.
  const Vec4 at = pt(100, 50, 100);
  struct Case {
    s32 mode;
    bool shape;
    s32 hit_outer, hit_inner;  // the segment past the box, the segment through it
    f32 t_inner;
  } const cases[] = {
      {0, true, 1, 1, 10},                        // the sphere, even with a box
      {1, true, 0, 1, 35},                        // the box
      {1, false, 1, 1, 10},                       // no box: the sphere
      {3, true, 0, 1, 35},  {3, false, 0, 0, 0},  // no box: nothing
      {2, true, 0, 0, 0},                         // nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.shape ? " with a box" : " without"));
    const ObjectP o = c.shape ? box(0, at, vc(5, 5, 5), {}, {}, 0xFF, 30) : sphere(0, at, 30);
    build(pt(60, 70, 100), pt(140, 70, 100));  // 20 above: within the sphere, past the box
    EXPECT_EQ(Coll_TestObject(g(), o, probe(), c.mode), c.hit_outer);
    build(pt(60, 50, 100), pt(140, 50, 100));
    probe()->hitObject = 0;
    EXPECT_EQ(Coll_TestObject(g(), o, probe(), c.mode), c.hit_inner);
    if (c.hit_inner) {
      EXPECT_NEAR(probe()->hitDist, c.t_inner, 1e-4f);
      EXPECT_EQ(probe()->hitObject, o.addr());
      EXPECT_EQ(probe()->hitCode, kCollHitObject);
    } else {
      EXPECT_EQ(probe()->hitObject, 0u);
    }
  }
}

// The test radius is shared: the sphere path writes the bounding radius every call, the box
// path computes it only while it is not positive, and rejects against the current reach from
// the box centre with its offset unrotated.
TEST_F(NarrowPhase, TheBoxRejectionUsesTheCarriedRadiusAndTheUnrotatedOffset) {
  const f32 quarter = std::numbers::pi_v<f32> / 2;
  // The box of half size 2 lies 100 along the object's x, turned a quarter about y: at −z.
  const ObjectP o = box(0, pt(0, 0, 0), vc(2, 2, 2), vc(100, 0, 0), vc(0, quarter, 0), 0xFF, 1.0f);
  const Mtx turned = pose(o->rot, o->pos);
  const f32 side = turned.m[0][2] > 0 ? 100.0f : -100.0f;  // where the turned offset points in z
  build(pt(-10, 0, side), pt(10, 0, side), 12);            // through the box, 10 away
  EXPECT_EQ(Coll_TestObject(g(), o, probe(), 1), 0);       // the unrotated centre (100, 0, 0) is far
  EXPECT_GT(o->coll_test_radius, 3.4f);                    // the half extents' length, computed
  build(pt(90, 0, side), pt(110, 0, side), 1e6f);          // far from the box, near (100, 0, 0)
  EXPECT_EQ(Coll_TestObject(g(), o, probe(), 1), 0);
  build(pt(-10, 0, side), pt(10, 0, side), 1e6f);  // a reach that covers the distance
  EXPECT_EQ(Coll_TestObject(g(), o, probe(), 1), 1);
  EXPECT_NEAR(probe()->hitDist, 8.0f, 1e-3f);

  // Mode 0 leaves the bounding radius as test radius; a box test then rejects with it.
  const ObjectP p = box(1, pt(0, 0, 0), vc(20, 20, 20), {}, {}, 0xFF, 1.0f);
  build(pt(-50, 19, 0), pt(50, 19, 0), 35);
  EXPECT_EQ(Coll_TestObject(g(), p, probe(), 0), 0);  // the sphere of radius 1 is missed
  EXPECT_EQ(p->coll_test_radius, 1.0f);
  EXPECT_EQ(Coll_TestObject(g(), p, probe(), 1), 0);  // |centre − start| 53.4 > 35 + 1
  p->coll_test_radius = 0;
  EXPECT_EQ(Coll_TestObject(g(), p, probe(), 1), 1);  // 35 + 34.6 covers it
}

TEST_F(NarrowPhase, MeshEdgeCases) {
  const Mtx identity = pose(vc(0, 0, 0), pt(0, 0, 0));
  // The square x, z in −10..10 at y = 0 facing up, cut along x = z into two triangles; the
  // first again at y = −5; a tilted triangle through (−6, 0, 0), facing up and to −x.
  const MeshTri first{pt(-10, 0, -10), pt(-10, 0, 10), pt(10, 0, 10)};
  const MeshTri second{pt(-10, 0, -10), pt(10, 0, 10), pt(10, 0, -10)};
  const MeshTri deep{pt(-10, -5, -10), pt(-10, -5, 10), pt(10, -5, 10)};
  const MeshTri tilted{pt(-12, -3, -6), pt(-12, -3, 6), pt(0, 3, 0)};
  const D3 up{0, 1, 0}, tilted_up{-1 / std::sqrt(5.0), 2 / std::sqrt(5.0), 0};
  const ObjectP o = object(0, 2, pt(0, 0, 0));
  const auto plant = [&](std::vector<MeshPart> parts) { o->coll_mesh = mesh(kMeshes, parts); };
  const Vec4 above = pt(-6, 10, 0), below = pt(-6, -10, 0);
  struct Case {
    const char* what;
    std::vector<MeshPart> parts;
    Vec4 s, e;
    s32 hit;
    Vec4 at;
    D3 normal;
  } const cases[] = {
      {"through a triangle", {{identity, 0, 1, {first}}}, above, below, 1, pt(-6, 0, 0), up},
      {"on the edge between two", {{identity, 0, 1, {first, second}}}, pt(3, 10, 3), pt(3, -10, 3), 1, pt(3, 0, 3), up},
      {"on a vertex", {{identity, 0, 1, {first}}}, pt(-10, 10, 10), pt(-10, -10, 10), 1, pt(-10, 0, 10), up},
      {"ending on the plane", {{identity, 0, 1, {first}}}, above, pt(-6, 0, 0), 0, {}, {}},
      {"starting on the plane", {{identity, 0, 1, {first}}}, pt(-6, 0, 0), below, 0, {}, {}},
      {"from the back", {{identity, 0, 1, {first}}}, below, above, 0, {}, {}},
      {"an unbound part", {{identity, -1, 1, {first}}}, above, below, 0, {}, {}},
      {"a part of another kind", {{identity, 0, 0, {first}}}, above, below, 0, {}, {}},
      {"the nearer, in the later part",
       {{identity, 0, 1, {deep}}, {identity, 1, 1, {first}}},
       above,
       below,
       1,
       pt(-6, 0, 0),
       up},
      {"the nearer, in the earlier part",
       {{identity, 0, 1, {first}}, {identity, 1, 1, {deep}}},
       above,
       below,
       1,
       pt(-6, 0, 0),
       up},
      {"a tie: the later triangle", {{identity, 0, 1, {first, tilted}}}, above, below, 1, pt(-6, 0, 0), tilted_up},
      {"a tie: the later part",
       {{identity, 0, 1, {tilted}}, {identity, 1, 1, {first}}},
       above,
       below,
       1,
       pt(-6, 0, 0),
       up},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plant(c.parts);
    build(c.s, c.e);
    EXPECT_EQ(Coll_TestMesh(g(), o, probe()), c.hit);
    if (!c.hit) continue;
    EXPECT_LT(len(d3(probe()->hitPos) - d3(c.at)), 1e-4);
    EXPECT_LT(len(d3(probe()->hitNormal) - c.normal), 1e-5);
  }
  // The part's matrix and the object's pose carry the hit back into the world.
  const Mtx lowered = pose(vc(0, 0, 0), pt(0, -3, 0));  // the object's frame into the part's: 3 down
  plant({{lowered, 0, 1, {first}}});
  o->pos = pt(100, 0, 0);
  build(pt(94, 10, 0), pt(94, -10, 0));
  EXPECT_EQ(Coll_TestMesh(g(), o, probe()), 1);
  EXPECT_LT(len(d3(probe()->hitPos) - D3{94, 3, 0}), 1e-4);
  EXPECT_LT(len(d3(probe()->hitNormal) - up), 1e-6);
  EXPECT_NEAR(probe()->hitDist, 7.0f, 1e-5f);
}

TEST_F(NarrowPhase, Mends) {
  // A collider without a mesh has nothing to test.
  const ObjectP o = object(0, 5, pt(0, 0, 0));
  build(pt(-6, 10, 0), pt(-6, -10, 0));
  EXPECT_EQ(Coll_TestMesh(g(), o, probe()), 0);
  // Part and triangle counts that would run past the end of guest memory stop there.
  const u32 end_mesh = 0x1FFFFF00;  // the last 256 bytes of guest memory: room for two parts
  m.poke<u32>(end_mesh + 4, 0x10);
  m.poke<u32>(end_mesh + 0x10, 0xFFFFFFFF);
  m.poke<u32>(end_mesh + 0x14, 0x20);
  const CollMeshPartP part(end_mesh + 0x20);
  part->matrix = pose(vc(0, 0, 0), pt(0, 0, 0));
  part->geometry = 0xC0;  // a geometry block of 0xFFFFFFFF triangles with no room for one
  part->kind = 1;
  part->anim_node = 0;
  m.poke<u32>(end_mesh + 0xC0, 0xFFFFFFFF);
  m.poke<u32>(end_mesh + 0xC4, 0xE0);
  m.poke<f32>(end_mesh + 0xC0 + 28, 1e30f);
  o->coll_mesh = end_mesh;
  EXPECT_EQ(Coll_TestMesh(g(), o, probe()), 0);
  // A zero-radius sphere with the segment starting at its centre: no hit, no NaN.
  const Ptr<Vec4> centre(kVecs);
  *centre = pt(5, 5, 5);
  build(pt(5, 5, 5), pt(20, 5, 5), 100);
  EXPECT_EQ(Coll_TestSphere(g(), centre, probe(), 0.0f), 0);
  EXPECT_EQ(probe()->hitDist, 100.0f);
  // A flat ellipsoid: no hit.
  const Ptr<Vec4> radii(kVecs + 0x10);
  const Ptr<Mtx> frame(kVecs + 0x40);
  *frame = pose(vc(0, 0, 0), pt(0, 0, 0));
  *radii = vc(10, 0, 10);
  build(pt(-50, 0, 0), pt(50, 0, 0), 1000);
  EXPECT_EQ(Coll_TestEllipsoid(g(), radii, frame, probe()), 0);
  EXPECT_EQ(probe()->hitDist, 1000.0f);
}

TEST_F(NarrowPhase, EllipsoidsScaleTheUnitSphere) {
  const Ptr<Vec4> radii(kVecs + 0x10);
  const Ptr<Mtx> frame(kVecs + 0x40);
  *frame = pose(vc(0, 0, 0), pt(100, 0, 0));
  *radii = vc(20, 5, 10);
  struct Case {
    Vec4 s, e;
    s32 hit;
    Vec4 at;
  } const cases[] = {
      {pt(50, 0, 0), pt(150, 0, 0), 1, pt(80, 0, 0)},  // the long axis
      {pt(100, 50, 0), pt(100, -50, 0), 1, pt(100, 5, 0)},
      {pt(100, 0, 30), pt(100, 0, -30), 1, pt(100, 0, 10)},
      {pt(100, 6, 30), pt(100, 6, -30), 0, {}},  // past the short axis
      {pt(101, 0, 0), pt(150, 0, 0), 0, {}},     // from inside
      {pt(50, 0, 0), pt(75, 0, 0), 0, {}},       // short of it
  };
  for (const Case& c : cases) {
    build(c.s, c.e);
    EXPECT_EQ(Coll_TestEllipsoid(g(), radii, frame, probe()), c.hit) << c.s.x << " " << c.s.y << " " << c.s.z;
    if (c.hit) {
      EXPECT_LT(len(d3(probe()->hitPos) - d3(c.at)), 1e-3);
      EXPECT_NEAR(probe()->hitDist, len(d3(c.at) - d3(c.s)), 1e-3);
    }
  }
}

}  // namespace
