// Polygon clipping against planted frustum planes, the beam billboard's fade, colour, glow and
// clipped strip, and the two vector operations.
#include <gtest/gtest.h>

#include <bit>

#include "game/engine/objects/polygon_clip.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kPos = 0x09000000;
constexpr u32 kAttrA = 0x09000400;
constexpr u32 kAttrB = 0x09000800;
constexpr s32 kSet = 2;

class Clip : public GameTest {
 protected:
  Game g() { return m.game(); }
  // Plane p of set s: inside where a·x + b·y + c·z + d ≥ 0.
  void plane(s32 s, s32 p, Vec4 v) { view_planes(g_ViewState.ptr(), s)[p] = v; }
  // The box |x|, |y|, |z| ≤ h as the six planes of set s.
  void box(s32 s, f32 h) {
    plane(s, 0, {-1, 0, 0, h});
    plane(s, 1, {1, 0, 0, h});
    plane(s, 2, {0, -1, 0, h});
    plane(s, 3, {0, 1, 0, h});
    plane(s, 4, {0, 0, -1, h});
    plane(s, 5, {0, 0, 1, h});
  }
  void polygon(const std::vector<Vec4>& points) {
    for (u32 i = 0; i < points.size(); ++i) {
      Ptr<Vec4>{kPos}[static_cast<s32>(i)] = points[i];
      // Attributes that follow the position: A = 10 × position, B = position + 100.
      const Vec4 p = points[i];
      Ptr<Vec4>{kAttrA}[static_cast<s32>(i)] = Vec4{10 * p.x, 10 * p.y, 10 * p.z, 10 * p.w};
      Ptr<Vec4>{kAttrB}[static_cast<s32>(i)] = Vec4{p.x + 100, p.y + 100, p.z + 100, p.w + 100};
    }
  }
  Vec4 at(u32 array, s32 i) { return Ptr<Vec4>{array}[i]; }
  s32 clip(s32 count, u32 mask) {
    return Model_ClipPolygon(g(), Ptr<Vec4>(kPos), Ptr<Vec4>(kAttrA), count, mask, kSet);
  }
};

std::vector<f32> xyz(Vec4 v) { return {v.x, v.y, v.z}; }

TEST_F(Clip, PolygonsInsideOrUnselectedComeBackUnchanged) {
  box(kSet, 10);
  polygon({{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 5, 0, 1}});  // a vertex on the right plane is inside
  EXPECT_EQ(clip(3, 0x3F), 3);
  EXPECT_EQ(xyz(at(kPos, 1)), (std::vector<f32>{10, 0, 0}));
  EXPECT_EQ(xyz(at(kAttrA, 2)), (std::vector<f32>{0, 50, 0}));
  polygon({{50, 0, 0, 1}, {60, 0, 0, 1}, {50, 5, 0, 1}});
  EXPECT_EQ(clip(3, 0), 3);
  EXPECT_EQ(xyz(at(kPos, 1)), (std::vector<f32>{60, 0, 0}));
  EXPECT_EQ(clip(3, 0x3F), 0);  // wholly outside the right plane
}

TEST_F(Clip, ACutCornerBecomesTwoVerticesOnThePlane) {
  box(kSet, 10);
  polygon({{0, 0, 0, 1}, {20, 0, 0, 1}, {0, 8, 0, 1}});
  ASSERT_EQ(clip(3, 0x01), 4);  // one plane: an odd number of swaps, still in the caller's arrays
  EXPECT_EQ(xyz(at(kPos, 0)), (std::vector<f32>{0, 0, 0}));
  EXPECT_EQ(xyz(at(kPos, 1)), (std::vector<f32>{10, 0, 0}));
  EXPECT_EQ(xyz(at(kPos, 2)), (std::vector<f32>{10, 4, 0}));
  EXPECT_EQ(xyz(at(kPos, 3)), (std::vector<f32>{0, 8, 0}));
  // The attributes take the positions' factors, all four lanes.
  for (s32 i = 0; i < 4; ++i) {
    const Vec4 p = at(kPos, i), a = at(kAttrA, i);
    EXPECT_EQ((std::vector<f32>{a.x, a.y, a.z, a.w}), (std::vector<f32>{10 * p.x, 10 * p.y, 10 * p.z, 10 * p.w})) << i;
  }
  // Two attribute arrays, two planes (the top one cuts the apex too).
  plane(kSet, 2, {0, -1, 0, 6});
  polygon({{0, 0, 0, 1}, {20, 0, 0, 1}, {0, 8, 0, 1}});
  ASSERT_EQ(Model_ClipMesh(g(), Ptr<Vec4>(kPos), Ptr<Vec4>(kAttrA), Ptr<Vec4>(kAttrB), 3, 0x05, kSet), 5);
  EXPECT_EQ(xyz(at(kPos, 3)), (std::vector<f32>{5, 6, 0}));
  EXPECT_EQ(xyz(at(kPos, 4)), (std::vector<f32>{0, 6, 0}));
  for (s32 i = 0; i < 5; ++i) EXPECT_EQ(at(kAttrB, i).y, at(kPos, i).y + 100) << i;
}

TEST_F(Clip, APolygonNeverGrowsPastSixteenVertices) {
  // Sixteen points on a parabola-like fan, the middle one beyond x = 10: one out, two in.
  std::vector<Vec4> points;
  for (s32 i = 0; i < 16; ++i) points.push_back(Vec4{i == 8 ? 20.0f : 5.0f, static_cast<f32>(i), 0, 1});
  points[0].x = 0;
  points[15].x = 0;
  box(kSet, 100);
  plane(kSet, 0, {-1, 0, 0, 10});
  polygon(points);
  EXPECT_EQ(clip(16, 0x01), 16);
  // The guard words after the caller's sixteen were not written.
  Ptr<Vec4>{kPos}[16] = Vec4{-7, -7, -7, -7};
  polygon(points);
  clip(16, 0x01);
  EXPECT_EQ(at(kPos, 16).x, -7.0f);
}

TEST_F(Clip, VectorOperations) {
  const Vec4P a(kPos), b(kPos + 16), d(kPos + 32);
  *a = Vec4{1, 2, 4, 8};
  *b = Vec4{0.5f, -3, 2, 0.25f};
  Vec4_MulVfpu(g(), d, a, b);
  EXPECT_EQ((std::vector<f32>{d->x, d->y, d->z, d->w}), (std::vector<f32>{0.5f, -6, 8, 2}));
  d->w = 99;
  Vec3_ReciprocalVfpu(g(), d, a);
  EXPECT_EQ((std::vector<f32>{d->x, d->y, d->z, d->w}), (std::vector<f32>{1, 0.5f, 0.25f, 99}));
}

// The beam: the world box of plane set 1, the camera object, frame memory and the registry
// faked, the words on slot 0 of frame set 0.
class Beam : public Clip {
 protected:
  static constexpr u32 kCamera = 0x09100000;
  static constexpr u32 kFrameMem = 0x09200000;
  static constexpr u32 kEntry = 0x09300000;
  static constexpr u32 kList = 0x09400000;

  void SetUp() override {
    box(1, 1000);
    m.plant(k_BeamUnit, 1.0f);
    m.plant(k_BeamNearWidths, 2.0f);
    m.plant(k_BeamTaperStart, 0.5f);
    m.plant(k_BeamTaperEnd, 0.25f);
    m.plant(k_BeamColourScale, 0.5f);
    m.plant(k_BeamGlowGrowth, 3.0f);
    m.plant(k_BeamTexA, 0.0f);
    m.plant(k_BeamTexB, 1.0f);
    m.plant(k_BeamColourMax, 255.0f);
    m.plant(k_BeamGlowSmallSize, 1.0f);
    m.plant(k_BeamGlowLargeSize, 2.0f);
    *g_ActiveCamera = ObjectP(kCamera);
    *g_BillboardTexSlot = 0;
    *g_FrameBaseColor = 0xFFEEDDCC;
    *g_gfxBufferIndex = 0;
    *g_gfxCtxSlot = 0;
    GeList_Init(g(), ge_current_list(), kList, 0x1000);
    m.poke<u16>(kEntry + 16, 77);
    lookup = &m.fake(CDI_FindByName, [this](Game, CdiRegistryP, Ptr<const char>) { return CdiEntryP(found); });
    m.fake(FrameMem_Alloc, [](Game, s32, s32) { return kFrameMem; });
    m.fake(Gfx_ApplyMaterial);
    bind = &m.fake(Gfx_BindTexture);
    array = &m.fake(Model_DrawArray);
    glow = &m.fake(Sprite_DrawTransformed);
  }
  void beam(Vec4 a, Vec4 b, f32 width, u32 colour, u32 flags, Vec4 camera) {
    ObjectP(kCamera)->pos = camera;
    Ptr<Vec4>{kPos}[0] = a;
    Ptr<Vec4>{kPos}[1] = b;
    Model_DrawBillboard(g(), Ptr<const Vec4>(kPos), Ptr<const Vec4>(kPos + 16), width, colour, flags);
  }
  std::vector<u32> words() {
    std::vector<u32> w;
    for (u32 a = kList; a < ge_current_list()->writePtr; a += 4) w.push_back(m.peek<u32>(a));
    return w;
  }

  u32 found = 0;
  FakeCalls<CdiRegistryP, Ptr<const char>>* lookup = nullptr;
  FakeCalls<GfxStateP, s32, s32>* bind = nullptr;
  FakeCalls<GeListP, s32, u32, s32, u32, u32>* array = nullptr;
  FakeCalls<GfxStateP, Vec4CP, Ptr<const f32>, Vec4CP, f32, f32, Ptr<const f32>, MtxCP>* glow = nullptr;
};

TEST_F(Beam, FarBeamsFadeFullyAndNearOnesFadeOut) {
  // Seen from off both ends: u = K, the colour scaled by K × 0.5.
  beam({0, 0, -8, 1}, {0, 0, 8, 1}, 1.0f, 0x80FF4020, 0, {64, 0, 40, 1});
  EXPECT_EQ(words(),
            (std::vector<u32>{0x10080000, 0x0AB952C0, 0x55000000 | 0x7F2010, 0x58000080, 0x55EEDDCC, 0x580000FF}));
  ASSERT_EQ(array->count(), 1u);
  EXPECT_EQ(array->calls[0], std::make_tuple(ge_current_list(), 5, 0x183u, 4, 0u, kFrameMem));
  // The strip: camera-relative corners, half a width across, texture corners (a, a) … (a, b).
  std::vector<std::vector<f32>> got;
  for (u32 i = 0; i < 4; ++i) {
    const u32 a = kFrameMem + 20 * i;
    got.push_back({m.peek<f32>(a), m.peek<f32>(a + 4), m.peek<f32>(a + 8), m.peek<f32>(a + 12), m.peek<f32>(a + 16)});
  }
  // D × V = (0, 0, 16) × (−64, 0, −48) = (0, −1024, 0): the half-width vector is (0, −1, 0).
  EXPECT_EQ(got, (std::vector<std::vector<f32>>{
                     {0, 0, -64, -1, -48}, {1, 0, -64, -1, -32}, {1, 1, -64, 1, -32}, {0, 1, -64, 1, -48}}));
  EXPECT_EQ(glow->count(), 0u);

  // Through the camera: u = 0, colour 0, the glow at its largest.
  array->calls.clear();
  beam({0, 0, -8, 1}, {0, 0, 8, 1}, 1.0f, 0x80FF4020, kBeamGlowLarge | kBeamGlowSmall, {0.5f, 0, 0, 1});
  ASSERT_EQ(glow->count(), 1u);
  const Ptr<const f32> rect = std::get<2>(glow->calls[0]);
  EXPECT_EQ((std::vector<f32>{rect[0], rect[1], rect[2], rect[3]}), (std::vector<f32>{-8, -8, 8, 8}));  // 2 × 1 × 4
  const Vec4 c = *std::get<3>(glow->calls[0]);
  EXPECT_EQ((std::vector<f32>{c.x, c.y, c.z, c.w}), (std::vector<f32>{0, 0, 0, 128.0f / 255.0f}));
  EXPECT_EQ(words()[8], 0x55000000u);
}

TEST_F(Beam, TexturesCapsTapersAndTheClippedBeam) {
  beam({0, 0, -8, 1}, {0, 0, 8, 1}, 2.0f, 0xFFFFFFFF, kBeamTapered | kBeamCapStart, {64, 0, 40, 1});
  EXPECT_EQ(lookup->count(), 1u);
  EXPECT_EQ(*g_BillboardTexSlot, 0);  // not registered yet: looked up again next time
  found = kEntry;
  beam({0, 0, -8, 1}, {0, 0, 8, 1}, 2.0f, 0xFFFFFFFF, kBeamTapered | kBeamCapEnd, {64, 0, 40, 1});
  // Tapered to 0.5 and 0.25 of the width, the end capped (u = 0.5).
  std::vector<f32> ys, us;
  for (u32 i = 0; i < 4; ++i) {
    us.push_back(m.peek<f32>(kFrameMem + 20 * i));
    ys.push_back(m.peek<f32>(kFrameMem + 20 * i + 12));
  }
  EXPECT_EQ(us, (std::vector<f32>{0, 0.5f, 0.5f, 0}));
  EXPECT_EQ(ys, (std::vector<f32>{-1, -0.5f, 0.5f, 1}));
  beam({0, 0, -8, 1}, {0, 0, 8, 1}, 2.0f, 0xFFFFFFFF, 0, {64, 0, 40, 1});
  EXPECT_EQ(lookup->count(), 2u);
  EXPECT_EQ(*g_BillboardTexSlot, 77);
  EXPECT_EQ(std::get<1>(bind->calls[2]), 77);

  // Every plane of set 1 outside: a draw of no vertices.
  plane(1, 0, {-1, 0, 0, -5000});
  beam({0, 0, -8, 1}, {0, 0, 8, 1}, 2.0f, 0xFFFFFFFF, 0, {64, 0, 40, 1});
  EXPECT_EQ(std::get<3>(array->calls.back()), 0);
}

TEST(PolygonClipRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Model_ClipPolygon), FUNCTION_AT(Model_ClipMesh), FUNCTION_AT(Model_DrawBillboard),
                       FUNCTION_AT(Model_DrawArray), FUNCTION_AT(Vec4_MulVfpu), FUNCTION_AT(Vec3_ReciprocalVfpu)});
  expect_data_at({{0x08b7f1b4, "g_BillboardTexSlot", 2},
                  {0x08a4b340, "k_BeamUnit", 4},
                  {0x08a4b344, "k_BeamNearWidths", 4},
                  {0x08a4b348, "k_BeamTaperStart", 4},
                  {0x08a4b34c, "k_BeamTaperEnd", 4},
                  {0x08a4b350, "k_BeamColourScale", 4},
                  {0x08a4b354, "k_BeamGlowGrowth", 4},
                  {0x08a4b358, "k_BeamTexA", 4},
                  {0x08a4b35c, "k_BeamTexB", 4},
                  {0x08a4b360, "k_BeamColourMax", 4},
                  {0x08a4b364, "k_BeamGlowSmallSize", 4},
                  {0x08a4b368, "k_BeamGlowLargeSize", 4}});
}

}  // namespace
