// Segment tests against a planted cube target (half size 0.2): faces met from the front only,
// edges inside, the nearest hit kept across parts and objects, the sphere pre-test, the height
// probe, the segment-box test.
#include <cmath>

#include "tests/game/units/targets/targets_fixture.h"

namespace {

class TargetCollision : public TargetTest {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    cube = spawn(2, -1);  // one cube part at (0.5, 0, 0) of the target
    place_at_origin(cube);
  }
  // A probe from a to b that takes hits up to `limit` and parts within `reach`.
  CollProbeP probe(Vec4 a, Vec4 b, f32 limit = 100.0f, f32 reach = 10.0f) {
    const CollProbeP q(tgt_mem::kScratch);
    *q = CollProbe{};
    q->start = Vec4{a.x, a.y, a.z, 1};
    q->end = Vec4{b.x, b.y, b.z, 1};
    q->hitDist = limit;
    q->length = reach;
    return q;
  }
  ObjectP cube;
};

struct SegmentCase {
  const char* what;
  Vec4 a, b;
  s32 hit;
  f32 dist;
  Vec4 pos, normal;
};

TEST_F(TargetCollision, SegmentsHitFacesFromTheFrontOnly) {
  const SegmentCase cases[] = {
      // Straight down onto the top's diagonal: on the edge of both triangles, inside.
      {"top, on the diagonal", v3(0.5f, 1, 0), v3(0.5f, -1, 0), 1, 0.8f, v3(0.5f, 0.2f, 0), v3(0, 1, 0)},
      {"side quad", v3(2, 0.05f, 0.05f), v3(0, 0.05f, 0.05f), 1, 1.3f, v3(0.7f, 0.05f, 0.05f), v3(1, 0, 0)},
      // From inside outwards: every face is met from behind.
      {"from behind", v3(0.5f, 0, 0), v3(2, 0, 0), 0, 0, {}, {}},
      // Starting in the top's plane: no hit on it, and the bottom is met from behind.
      {"start in the plane", v3(0.5f, 0.2f, 0.05f), v3(0.5f, -1, 0.05f), 0, 0, {}, {}},
      {"passing beside", v3(2, 0.3f, 0), v3(-2, 0.3f, 0), 0, 0, {}, {}},
  };
  for (const SegmentCase& c : cases) {
    SCOPED_TRACE(c.what);
    const CollProbeP q = probe(c.a, c.b);
    ASSERT_EQ(Target_CollideSegment(g(), cube, q), c.hit);
    if (!c.hit) {
      EXPECT_EQ(q->hitDist, 100.0f);  // untouched
      EXPECT_EQ(q->hitObject, 0u);
      EXPECT_EQ(q->hitCode, 0);
      continue;
    }
    EXPECT_NEAR(q->hitDist, c.dist, 1e-5);
    EXPECT_NEAR(q->hitPos.x, c.pos.x, 1e-5);
    EXPECT_NEAR(q->hitPos.y, c.pos.y, 1e-5);
    EXPECT_NEAR(q->hitPos.z, c.pos.z, 1e-5);
    EXPECT_NEAR(q->hitNormal.x, c.normal.x, 1e-5);
    EXPECT_NEAR(q->hitNormal.y, c.normal.y, 1e-5);
    EXPECT_NEAR(q->hitNormal.z, c.normal.z, 1e-5);
    EXPECT_EQ(q->hitObject, cube.addr());
    EXPECT_EQ(q->hitCode, 19);
  }
}

TEST_F(TargetCollision, OnlyHitsWithinTheLimitCountAndTheLimitItselfDoes) {
  const Vec4 a = v3(2, 0.05f, 0.05f), b = v3(0, 0.05f, 0.05f);
  ASSERT_EQ(Target_CollideSegment(g(), cube, probe(a, b)), 1);
  const f32 t = CollProbeP(tgt_mem::kScratch)->hitDist;
  EXPECT_EQ(Target_CollideSegment(g(), cube, probe(a, b, t)), 1);
  EXPECT_EQ(Target_CollideSegment(g(), cube, probe(a, b, std::nextafter(t, 0.0f))), 0);
  // The sphere pre-test: a probe whose reach ends short of the part's sphere tests no face.
  EXPECT_EQ(Target_CollideSegment(g(), cube, probe(v3(50, 0, 0), v3(-50, 0, 0), 100, 1)), 0);
  EXPECT_EQ(Target_CollideSegment(g(), cube, probe(v3(50, 0, 0), v3(-50, 0, 0), 100, 100)), 1);
  // A camera-relative translation left by the camera pass does not move the target.
  ObjectP(tgt_mem::kCamera)->pos = Vec4{100, 0, 0, 0};
  Target_Handler(g(), cube, kMsgCameraPass, 0);
  ASSERT_EQ(Target_CollideSegment(g(), cube, probe(a, b)), 1);
  EXPECT_NEAR(CollProbeP(tgt_mem::kScratch)->hitPos.x, 0.7f, 1e-5);
}

TEST_F(TargetCollision, TheNearestHitWinsAcrossPartsAndObjects) {
  // Two cubes of one target, crossed from either side: the nearer face wins.
  const ObjectP pair = spawn(0, -1);
  place_at_origin(pair);
  const CollProbeP q = probe(v3(2, 0.05f, 0.05f), v3(-2, 0.05f, 0.05f));
  ASSERT_EQ(Target_CollideSegment(g(), pair, q), 1);
  EXPECT_NEAR(q->hitPos.x, 0.7f, 1e-5);
  const CollProbeP r = probe(v3(-2, 0.05f, 0.05f), v3(2, 0.05f, 0.05f));
  ASSERT_EQ(Target_CollideSegment(g(), pair, r), 1);
  EXPECT_NEAR(r->hitPos.x, -0.7f, 1e-5);

  // A farther object tested later keeps the first hit; a nearer one replaces it.
  plant_table(5);
  const ObjectP far = spawn(3, -1);
  far->pos = Vec4{-2, 0, 0, 1};
  update(far);
  const CollProbeP s = probe(v3(2, 0.05f, 0.05f), v3(-3, 0.05f, 0.05f));
  ASSERT_EQ(Target_CollideSegment(g(), cube, s), 1);
  EXPECT_EQ(Target_CollideSegment(g(), far, s), 0);
  EXPECT_EQ(s->hitObject, cube.addr());
  const CollProbeP t = probe(v3(2, 0.05f, 0.05f), v3(-3, 0.05f, 0.05f));
  ASSERT_EQ(Target_CollideSegment(g(), far, t), 1);
  ASSERT_EQ(Target_CollideSegment(g(), cube, t), 1);
  EXPECT_EQ(t->hitObject, cube.addr());
  EXPECT_NEAR(t->hitDist, 1.3f, 1e-5);

  // By row: the registered target, nothing for a row without one.
  EXPECT_EQ(Target_CollideRegistered(g(), 2, probe(v3(2, 0.05f, 0.05f), v3(0, 0.05f, 0.05f))), 1);
  for (s32 n : {4, 48, -1}) EXPECT_EQ(Target_CollideRegistered(g(), n, probe(v3(2, 0, 0), v3(0, 0, 0))), 0) << n;
}

TEST_F(TargetCollision, TheHeightProbeMeasuresTheDropToTheTarget) {
  const ObjectP unit(tgt_mem::kScratch + 0x1000);
  unit->pos = Vec4{0.5f, 0, 0.05f, 1};
  const Ptr<f32> out(tgt_mem::kScratch + 0x2000);
  *out = 99.0f;
  ASSERT_EQ(Target_SurfaceHeight(g(), out, unit, 2), 1);
  EXPECT_NEAR(*out, -0.2f, 1e-5);  // the top lies 0.2 above the unit
  EXPECT_EQ(Target_SurfaceHeight(g(), Ptr<f32>{}, unit, 2), 1);
  EXPECT_EQ(Target_SurfaceHeight(g(), out, ObjectP{}, 2), 0);
  unit->pos.x = 5.0f;
  EXPECT_EQ(Target_SurfaceHeight(g(), out, unit, 2), 0);
  for (s32 n : {4, 48, -1}) EXPECT_EQ(Target_SurfaceHeight(g(), out, unit, n), 0) << n;
}

struct BoxCase {
  const char* what;
  Vec4 start, end;
  f32 tmax;
  s32 want;
};

TEST_F(TargetCollision, SegmentBox) {
  const BoxCase cases[] = {
      {"start inside, any direction", v3(0.5f, 0.5f, 0.5f), v3(0.5f, 0.5f, 0.5f), 0, 1},
      {"end inside", v3(5, 0, 0), v3(0.9f, 0, 0), 0, 1},
      {"both beyond +x", v3(2, 0, 0), v3(3, 0.5f, 0), 10, 0},
      {"both below -y", v3(0, -2, 0), v3(3, -1.5f, 0), 10, 0},
      {"through the +x face", v3(2, 0.5f, 0), v3(-2, 0.5f, 0), 10, 1},
      {"face beyond tmax", v3(2, 0.5f, 0), v3(-2, 0.5f, 0), 0.5f, 0},
      {"past the corner", v3(3, 0, 0.5f), v3(0.5f, 0, 3), 10, 0},
  };
  const Vec4P ext(tgt_mem::kScratch + 0x100), centre(tgt_mem::kScratch + 0x110), a(tgt_mem::kScratch + 0x120),
      b(tgt_mem::kScratch + 0x130), dir(tgt_mem::kScratch + 0x140);
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.what);
    *ext = Vec4{1, 1, 1, 0};
    *centre = Vec4{10, 20, 30, 0};
    *a = Vec4{c.start.x + 10, c.start.y + 20, c.start.z + 30, 0};
    *b = Vec4{c.end.x + 10, c.end.y + 20, c.end.z + 30, 0};
    Vec4 d = Vec4{c.end.x - c.start.x, c.end.y - c.start.y, c.end.z - c.start.z, 0};
    const f32 l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    *dir = l > 0 ? Vec4{d.x / l, d.y / l, d.z / l, 0} : Vec4{};
    EXPECT_EQ(Target_SegmentBox(g(), ext, centre, a, b, dir, c.tmax), c.want);
  }
  EXPECT_EQ(*g_TargetBoxNormalsReady, 1);
  EXPECT_EQ(g_TargetBoxNormals[3]->y, -1.0f);
}

TEST_F(TargetCollision, CellKeysDifferByTileOrCell) {
  const Ptr<TerrainCellPos> a(tgt_mem::kScratch), b(tgt_mem::kScratch + 8);
  *a = TerrainCellPos{1, 2, 3, 4, 5, 6};
  *b = TerrainCellPos{1, 2, 9, 9, 9, 9};
  EXPECT_EQ(Target_CellChanged(g(), a, b), 0);
  b->cellIndex = 3;
  EXPECT_EQ(Target_CellChanged(g(), a, b), 1);
  b->cellIndex = 2;
  b->tileIndex = 0;
  EXPECT_EQ(Target_CellChanged(g(), a, b), 1);
}

}  // namespace
