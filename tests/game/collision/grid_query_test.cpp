// The grid queries against brute force on seeded random scenes (spheres, boxes, mission targets
// and meshes, each inside its own cell and filed in the grid by the object layer), then the
// edge cases of the queries, the ray casts and their wrappers, and the contact reports.
#include <functional>
#include <random>
#include <string>

#include "game/engine/objects/object_services.h"
#include "game/gfx/frame/gfx_core.h"
#include "tests/game/collision/collision_fixture.h"

namespace {

using namespace coll_mem;

class GridQuery : public CollisionTest {
 public:
  // The probe's result, for comparing two runs.
  struct Result {
    u32 object;
    u8 code;
    f32 dist;
    bool operator==(const Result&) const = default;
  };

 protected:
  void SetUp() override {
    CollisionTest::SetUp();
    Obj_GridClear(g());
    g_CollGlobalCollider->object = 0;
    plant_target_table();
    m.fake(Terrain_GetTargetTable, [](Game) { return kTargetBlock; });
  }
  Result result() const { return {probe()->hitObject, probe()->hitCode, probe()->hitDist}; }
};

std::ostream& operator<<(std::ostream& os, const GridQuery::Result& r) {
  return os << "object 0x" << std::hex << r.object << std::dec << ", code " << int(r.code) << ", distance " << r.dist;
}

TEST_F(GridQuery, TheQueriesFindWhatTestingEveryObjectFinds) {
  std::mt19937 rng(101);
  std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
  const auto in = [&](f32 lo, f32 hi) { return lo + (hi - lo) * unit(rng); };
  // The region: global cell columns 14 to 19 and rows 30 to 35, across a tile seam each way.
  const f32 x0 = 14 * 2048.0f, z0 = 30 * 2048.0f, side = 6 * 2048.0f;
  std::vector<ObjectP> all;
  for (u32 i = 0; i < 90; ++i) {
    // Inside a random cell, its whole shape clear of the cell's edges.
    const f32 cx = x0 + 2048.0f * std::floor(in(0, 6)), cz = z0 + 2048.0f * std::floor(in(0, 6));
    const Vec4 at = pt(in(cx + 320, cx + 1728), in(100, 400), in(cz + 320, cz + 1728));
    const u32 flags = static_cast<u32>(in(0, 16));
    const f32 kind = unit(rng);
    ObjectP o;
    if (kind < 0.4f) {
      o = sphere(i, at, in(20, 250), flags);
    } else if (kind < 0.75f) {
      const Vec4 half = vc(in(10, 120), in(10, 120), in(10, 120)), offset = vc(in(-40, 40), in(-40, 40), in(-40, 40));
      const f32 reach = std::sqrt(dot3(half, half)) + 2 * std::sqrt(dot3(offset, offset)) + 1;
      o = box(i, at, half, offset, vc(in(-3, 3), in(-3, 3), in(-3, 3)), flags, reach);
      // A rejection radius that covers the box wherever its offset turns it: the box path's
      // rejection then never depends on the reach left by earlier tests, so the order of the
      // tests decides nothing but ties.
      o->coll_test_radius = reach;
    } else {
      o = target(i, at, flags);
    }
    if (o->subtype != kTargetSubtype && unit(rng) < 0.1f) o->coll_mesh = kMeshes;  // a meshed object: left to its mesh
    file(o);
    if (unit(rng) < 0.15f) o->frame_flags |= OBJFF_OUT_OF_GRID;  // set after filing: still in a cell
    all.push_back(o);
  }
  // The global collider: a mesh of two large triangles standing in the region.
  const ObjectP collider = object(200, 2, pt(x0 + 3 * 2048, 0, z0 + 3 * 2048));
  collider->coll_mesh =
      mesh(kMeshes,
           {{pose(vc(0, 0, 0), pt(0, 0, 0)),
             0,
             1,
             {{pt(-3000, 0, 0), pt(3000, 0, 0), pt(0, 600, 0)}, {pt(3000, 0, 0), pt(-3000, 0, 0), pt(0, 600, 0)}}}});
  g_CollGlobalCollider->object = collider.addr();

  const auto brute = [&](CollProbe seed, u32 mask, s32 mode, bool targets_only) {
    m.poke(kProbe, seed);
    for (ObjectP o : all) {
      const u32 flags = o->frame_flags;
      if (o->subtype == kTargetSubtype) {
        if (!targets_only || !(flags & OBJFF_OUT_OF_GRID)) Target_CollideSegment(g(), o, probe());
      } else if (!targets_only && (flags & mask) && !(flags & OBJFF_OUT_OF_GRID) && !o->coll_mesh) {
        Coll_TestObject(g(), o, probe(), mode);
      }
    }
    Coll_TestMesh(g(), collider, probe());
    return result();
  };
  s32 hits = 0, object_hits = 0;
  for (s32 i = 0; i < 1500; ++i) {
    const Vec4 s = pt(x0 + in(0, side), in(10, 500), z0 + in(0, side));
    const Vec4 e = pt(std::clamp(s.x + in(-5000, 5000), x0, x0 + side), in(10, 500),
                      std::clamp(s.z + in(-5000, 5000), z0, z0 + side));
    const f32 reach = unit(rng) < 0.2f ? in(0, 3000) : 1e6f;
    const u32 mask = static_cast<u32>(in(1, 16));
    for (s32 mode : {0, 1, 3, -1}) {  // −1: the targets query
      SCOPED_TRACE(testing::Message() << "segment " << i << ", mode " << mode);
      const CollProbe seed = *build(s, e, reach);
      const u32 got = mode < 0 ? Coll_QueryTargets(g(), probe(), 1) : Coll_QueryGrid(g(), probe(), mask, mode);
      const Result grid = result();
      EXPECT_EQ(got, grid.code != 0 ? 1u : 0u);
      EXPECT_EQ(grid, brute(seed, mask, mode < 0 ? 0 : mode, mode < 0));
      hits += grid.code != 0;
      object_hits += grid.code == kCollHitObject;
    }
  }
  EXPECT_GT(object_hits, 250);
  EXPECT_GT(hits, object_hits + 200);
}

TEST_F(GridQuery, FiltersOrderAndTheGlobalCollider) {
  const Vec4 s = pt(1000, 100, 1000), e = pt(1900, 100, 1000);  // inside cell (0, 0)
  // A sphere whose surface lies 100 along the segment, entered at x 1100.
  const auto ball = [&](u32 i, f32 x, u32 flags = 0xFF) { return sphere(i, pt(x, 100, 1000), 50, flags); };
  struct Case {
    const char* what;
    u32 mask;
    s32 mode;
    std::function<void()> scene;
    u32 object;  // index of the object hit, 99 the global collider, 100 none
    u8 code;
  };
  const Case cases[] = {
      {"a sphere", 1, 0, [&] { file(ball(0, 1150)); }, 0, kCollHitObject},
      {"no shared mask bit", 2, 0, [&] { file(ball(0, 1150, 1)); }, 100, 0},
      {"bit 30", 1, 0,
       [&] {
         const ObjectP o = ball(0, 1150);
         file(o);
         o->frame_flags |= OBJFF_OUT_OF_GRID;
       },
       100, 0},
      {"a meshed object", 1, 0,
       [&] {
         const ObjectP o = ball(0, 1150);
         o->coll_mesh = kMeshes;
         file(o);
       },
       100, 0},
      {"mode 2 tests no object", 1, 2, [&] { file(ball(0, 1150)); }, 100, 0},
      {"another subtype", 1, 0,
       [&] {
         const ObjectP o = ball(0, 1150);
         o->subtype = 4;
         file(o);
       },
       100, 0},
      {"a target whatever its mask and bit 30", 0x100, 2,
       [&] {
         const ObjectP t = target(0, pt(1200, 100, 1000), 0);
         file(t);
         t->frame_flags |= OBJFF_OUT_OF_GRID;
       },
       0, kCollHitObject},
      {"the nearer of two", 1, 0, [&] { file(ball(0, 1350)), file(ball(1, 1150)); }, 1, kCollHitObject},
      {"a tie: the earlier filed, tested later", 1, 0, [&] { file(ball(0, 1150)), file(ball(1, 1150)); }, 0,
       kCollHitObject},
      {"the global collider with empty cells", 1, 0, [&] {}, 99, kCollHitMesh},
      {"a tie with the global collider: it wins", 1, 0, [&] { file(ball(0, 1350)); }, 99, kCollHitMesh},
      {"a nearer object than the global collider", 1, 0, [&] { file(ball(0, 1250)); }, 0, kCollHitObject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Obj_GridClear(g());
    g_CollGlobalCollider->object = 0;
    c.scene();
    if (std::string(c.what).find("global") != std::string::npos) {
      // The global collider: a triangle across the segment at x 1300.
      const ObjectP gc = object(20, 2, pt(1300, 100, 1000), 0, vc(0, 0, 0));
      gc->coll_mesh =
          mesh(kMeshes, {{pose(vc(0, 0, 0), pt(0, 0, 0)), 0, 1, {{pt(0, -50, -50), pt(0, -50, 50), pt(0, 100, 0)}}}});
      g_CollGlobalCollider->object = gc.addr();
    }
    build(s, e);
    const u32 got = Coll_QueryGrid(g(), probe(), c.mask, c.mode);
    EXPECT_EQ(got, c.code ? 1u : 0u);
    EXPECT_EQ(probe()->hitCode, c.code);
    const u32 want = c.object == 100 ? 0 : c.object == 99 ? kObjects + 320 * 20 : kObjects + 320 * c.object;
    EXPECT_EQ(probe()->hitObject, want);
  }
}

TEST_F(GridQuery, TheTargetsQueryAndCellLists) {
  const ObjectP near_target = target(0, pt(3000, 100, 1000));  // cell (1, 0)
  const ObjectP far_target = target(1, pt(9000, 100, 1000));   // cell (4, 0)
  const ObjectP hidden = target(2, pt(5000, 100, 1000));       // cell (2, 0), bit 30 after filing
  const ObjectP ball = sphere(3, pt(7000, 100, 1000), 50);     // cell (3, 0)
  for (ObjectP o : {near_target, far_target, hidden, ball}) file(o);
  hidden->frame_flags |= OBJFF_OUT_OF_GRID;
  const Vec4 s = pt(1000, 100, 1000), e = pt(10000, 100, 1000);

  // Walking: the first target met; bit 30 hides one, spheres are not tested.
  build(s, e);
  EXPECT_EQ(Coll_QueryTargets(g(), probe(), 1), 1u);
  EXPECT_EQ(probe()->hitObject, near_target.addr());
  build(pt(4000, 100, 1000), e);
  EXPECT_EQ(Coll_QueryTargets(g(), probe(), 1), 1u);
  EXPECT_EQ(probe()->hitObject, far_target.addr());

  // Without a walk: the list already in the probe. With none, only the global collider.
  build(s, e);
  probe()->cellCount = 0;
  EXPECT_EQ(Coll_QueryTargets(g(), probe(), 0), 0u);
  // The nine cells around a start in cell (4, 0): the far target is tested although the segment
  // runs the other way, past the near one.
  build(pt(9000, 100, 1000), pt(9000, 100, 1000));
  const Ptr<TerrainCellPos> cells(kCells);
  for (s32 i = 0; i < 9; ++i) {
    const s32 col = 3 + i / 3, row = -1 + i % 3;
    cells[i] = TerrainCellPos{static_cast<s16>(row < 0 ? -16 : 0),
                              static_cast<s16>(col + 16 * (row < 0 ? 15 : row)),
                              0,
                              static_cast<s8>(row < 0 ? -1 : 0),
                              static_cast<s8>(col),
                              static_cast<s8>(row < 0 ? 15 : row)};
  }
  probe()->cellCount = 9;
  probe()->start = pt(8000, 100, 1000);  // the segment from 8000 back to 1000
  probe()->end = pt(1000, 100, 1000);
  probe()->dir = vc(-1, 0, 0);
  probe()->length = 7000;
  EXPECT_EQ(Coll_QueryTargets(g(), probe(), 0), 0u);  // the far target lies behind, the near one unlisted
  probe()->start = pt(10000, 100, 1000);
  probe()->length = 9000;
  EXPECT_EQ(Coll_QueryTargets(g(), probe(), 0), 1u);
  EXPECT_EQ(probe()->hitObject, far_target.addr());

  // An entry whose grid index lies past the grid names no head: an object planted just past the
  // grid's end is never reached.
  const u32 past = g_CollGrid.addr + 4 * (65536 + 5);
  m.poke<u32>(past, near_target.addr());
  build(s, e);
  cells[0] = TerrainCellPos{256, 5, 0, 16, 5, 0};
  cells[1] = TerrainCellPos{-1, 5, -1, 0, 5, 0};
  probe()->cellCount = 2;
  EXPECT_EQ(Coll_QueryTargets(g(), probe(), 0), 0u);
  EXPECT_EQ(Coll_QueryGrid(g(), CollProbeP{}, 1, 0), 0u);
  EXPECT_EQ(Coll_QueryTargets(g(), CollProbeP{}, 1), 0u);
}

TEST_F(GridQuery, RayCastsAndTheirWrappers) {
  const ObjectP ball = sphere(0, pt(1500, 100, 1000), 50);
  file(ball);
  const Ptr<Vec4> out_pos(kVecs), out_normal(kVecs + 16), start(kVecs + 32), end(kVecs + 48);
  const Ptr<f32> out_dist(kVecs + 64);
  const Vec4 junk{7, 7, 7, 7};
  const auto reset = [&] {
    *out_pos = junk, *out_normal = junk, *out_dist = -1;
    *start = Vec4{1000, 100, 1000, 5};  // w replaced by the point weight
    *end = Vec4{2000, 100, 1000, 5};
  };
  reset();
  const u32 sp = m.ctx.r[R_SP];
  EXPECT_EQ(Coll_RayCast(g(), out_pos, out_normal, out_dist, start, end, 1, 0), ball.addr());
  EXPECT_EQ(m.ctx.r[R_SP], sp);
  EXPECT_NEAR(out_pos->x, 1450, 1e-3);
  EXPECT_EQ(out_pos->w, 1.0f);
  EXPECT_NEAR(out_normal->x, -1, 1e-6);
  EXPECT_NEAR(*out_dist, 450, 1e-3);
  // Optional outputs; a miss or a missing end writes nothing.
  reset();
  EXPECT_EQ(Coll_RayCast(g(), Ptr<Vec4>{}, Ptr<Vec4>{}, out_dist, start, end, 1, 0), ball.addr());
  EXPECT_NEAR(*out_dist, 450, 1e-3);
  reset();
  EXPECT_EQ(Coll_RayCast(g(), out_pos, out_normal, out_dist, start, end, 0x100, 0), 0u);  // no shared mask bit
  EXPECT_EQ(out_pos->x, junk.x);
  EXPECT_EQ(*out_dist, -1.0f);
  EXPECT_EQ(Coll_RayCast(g(), out_pos, out_normal, out_dist, start, Ptr<const Vec4>{}, 1, 0), 0u);
  EXPECT_EQ(Coll_RayCast(g(), out_pos, out_normal, out_dist, Ptr<const Vec4>{}, end, 1, 0), 0u);
  EXPECT_EQ(out_pos->x, junk.x);

  // The wrappers pass their words on.
  auto& cast = m.fake(Coll_RayCast, [](Game, Ptr<Vec4>, Ptr<Vec4>, Ptr<f32>, Ptr<const Vec4>, Ptr<const Vec4>, u32,
                                       s32) { return 0x1234u; });
  EXPECT_EQ(Coll_RayCastFrom(g(), 0x100, 0x200, 0x300, 0x400, 5), 0x1234);
  EXPECT_EQ(Coll_RayCastDefault(g(), Ptr<Vec4>(0x100), Ptr<Vec4>(0x110), Ptr<f32>(0x200), Ptr<const Vec4>(0x300),
                                Ptr<const Vec4>(0x400), 6),
            0x1234u);
  EXPECT_EQ(
      Coll_RayCastPoint(g(), Ptr<Vec4>(0x100), Ptr<f32>(0x200), Ptr<const Vec4>(0x300), Ptr<const Vec4>(0x400), 7, 99),
      0x1234u);
  ASSERT_EQ(cast.count(), 3u);
  const auto words = [&](size_t i) {
    const auto& c = cast[i];
    return std::vector<u32>{std::get<0>(c).addr(),           std::get<1>(c).addr(), std::get<2>(c).addr(),
                            std::get<3>(c).addr(),           std::get<4>(c).addr(), std::get<5>(c),
                            static_cast<u32>(std::get<6>(c))};
  };
  EXPECT_EQ(words(0), (std::vector<u32>{0x100, 0, 0x200, 0x300, 0x400, 5, 0}));
  EXPECT_EQ(words(1), (std::vector<u32>{0x100, 0x110, 0x200, 0x300, 0x400, 6, 0}));
  EXPECT_EQ(words(2), (std::vector<u32>{0x100, 0, 0x200, 0x300, 0x400, 7, 0}));
}

TEST_F(GridQuery, ContactReportsAreAcceptedAndSendNothing) {
  std::vector<std::vector<u32>> offered;
  std::vector<Vec4> points;
  m.fake(Obj_ContactQuery, [&](Game, u32 gfx, u32 a, u32 b, u32 c, u32 object) -> s32 {
    offered.push_back({gfx, a, b, c, object});
    if (c & 0x800000) points.push_back(m.peek<Vec4>(b));
    return 1;
  });
  auto& sent = m.fake(Obj_Send);
  const ObjectP o = object(0, 2, pt(0, 0, 0));
  const Ptr<Vec4> where(kVecs);
  EXPECT_EQ(Coll_ReportContact(g(), o, 1, 2, 3), 1);
  EXPECT_EQ(Coll_ReportContactAt(g(), o, where, 1.5f, 2.5f, 3.5f, 0x10), 1);
  EXPECT_EQ(Coll_ReportContactUniform(g(), o, where, 4.0f, 0x800001), 1);
  EXPECT_EQ(Coll_StubZero(g(), 1, 2, 3.0f, 4, 5), 0);
  ASSERT_EQ(offered.size(), 3u);
  EXPECT_EQ(offered[0], (std::vector<u32>{g_Gfx.addr, 1, 2, 3, o.addr()}));
  EXPECT_EQ(offered[1][1], where.addr());
  EXPECT_EQ(offered[1][3], 0x800010u);  // bit 23 set
  EXPECT_EQ(offered[2][3], 0x800001u);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].x, 1.5f);
  EXPECT_EQ(points[0].y, 2.5f);
  EXPECT_EQ(points[0].z, 3.5f);
  EXPECT_EQ(points[1].x, 4.0f);
  EXPECT_EQ(points[1].y, 4.0f);
  EXPECT_EQ(points[1].z, 4.0f);
  EXPECT_EQ(sent.count(), 0u);
}

}  // namespace
