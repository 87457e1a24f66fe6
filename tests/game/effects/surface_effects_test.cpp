// The flat strip (scrolling, drawing only with its owner, its two quads in the owner's frame and
// the clamped tint) and the surface spot (following its owner at a fixed height, ageing, the
// fade-in and fade-out, distance, its square and the clipper's full count), and a frame of each
// through the software GE.
#include "game/effects/surface_effects.h"

#include "game/effects/effects.h"
#include "game/engine/objects/message_router.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/draw/sprite.h"
#include "tests/game/effects/fx_fixture.h"

namespace {

constexpr u8 kDraw11 = MSG_DRAW10 + 1;

// What the fan drawer was handed.
struct Fan {
  std::vector<Vec4> pos, colours, uvs;
};

class SurfaceTest : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    *g_ft_delta_60HzTicks = 1.0f;
    m.fake(Gfx_CallPresetList);
    textures = &m.fake(Gfx_BindTexture);
    materials = &m.fake(Gfx_ApplyMaterial);
    // The world tint: bytes red, green, blue.
    m.poke<u8>(g_FxWorldTintBytes.addr, 250);
    m.poke<u8>(g_FxWorldTintBytes.addr + 1, 100);
    m.poke<u8>(g_FxWorldTintBytes.addr + 2, 50);
  }
  // Records the fans in place of the drawer; the clipper answers `clipped` (or the count).
  void record_fans() {
    m.fake(Draw_TexturedFan3D, [this](Game, GfxStateP, s32 n, Vec4CP p, Vec4CP c, Vec4CP uv, u32) {
      Fan f;
      for (s32 i = 0; i < n; ++i) f.pos.push_back(p[i]), f.colours.push_back(c[i]), f.uvs.push_back(uv[i]);
      fans.push_back(f);
    });
  }

  std::vector<Fan> fans;
  FakeCalls<GfxStateP, s32, s32>* textures = nullptr;
  FakeCalls<GfxStateP, s32, s32>* materials = nullptr;
};

// ---- the flat strip -------------------------------------------------------------------------

class FlatStrip : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    const f32 values[] = {0.25f, 1.0f, 200.0f, -6.0f, 4.0f, -2.0f, 3.0f, 6.0f, 2.0f, -1.0f};
    u32 a = k_FxStripScroll.addr;
    for (f32 v : values) m.poke<f32>(a, v), a += 4;
    m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char>) -> u32 { return 77; });
    wraps = &m.fake(Gfx_SetTexWrap);
    Fx_FlatStripHandler(g(), object(), MSG_CREATE, 0);
  }
  void send(u8 msg) { Fx_FlatStripHandler(g(), object(), msg, 0); }
  Ptr<FxFlatStripWork> w() const { return Ptr<FxFlatStripWork>(kFxObject + 224); }

  FakeCalls<GfxStateP, s32>* wraps = nullptr;
};

TEST_F(FlatStrip, ThePhaseWrapsOnlyPastTheUnit) {
  EXPECT_EQ(w()->owner, kFxOwner | 1);
  EXPECT_EQ(w()->texture, 77u);
  struct Case {
    f32 from, to;
  };
  const Case cases[] = {{0.0f, 0.25f}, {0.75f, 1.0f}, {1.0f, 0.25f}, {0.875f, 0.125f}};
  for (const Case& c : cases) {
    w()->phase = c.from;
    send(MSG_UPDATE);
    EXPECT_EQ(w()->phase, c.to) << c.from;
  }
}

TEST_F(FlatStrip, WithoutItsOwnerItDrawsNothingButKeepsScrolling) {
  record_fans();
  gone.insert(kFxOwner);
  const u32 from = ge_current_list()->writePtr;
  send(kDraw11);
  send(MSG_UPDATE);
  EXPECT_EQ(ge_current_list()->writePtr, from);
  EXPECT_TRUE(fans.empty());
  EXPECT_EQ(w()->phase, 0.25f);
  EXPECT_EQ(dying->count(), 0u);
}

TEST_F(FlatStrip, TwoQuadsInTheOwnersPlaneInTheClampedTint) {
  record_fans();
  auto& clips = m.fake(Model_ClipMesh, [](Game, Ptr<Vec4>, Ptr<Vec4>, Ptr<Vec4>, s32 n, u32, s32) { return n; });
  // The owner's frame: a quarter turn (local x to world z, local z to world −x) at its place.
  auto& frames = m.fake(Mtx_FromPosRot, [](Game, MtxP dst, Vec4P, Vec4P pos) {
    *dst = Mtx{{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {pos->x, pos->y, pos->z, 1}}};
  });
  w()->phase = 0.5f;
  const u32 from = ge_current_list()->writePtr;
  send(kDraw11);
  ASSERT_EQ(frames.count(), 1u);
  EXPECT_EQ(std::get<1>(frames[0]), owner().at(&GameObject::rot2));
  EXPECT_EQ(std::get<2>(frames[0]), owner().at(&GameObject::pos));
  EXPECT_EQ(words(ge_current_list(), from).front(), 0x10080000u);
  EXPECT_EQ(std::get<1>(textures->calls.back()), 77);
  EXPECT_EQ((*materials)[0], std::make_tuple(g_Gfx.ptr(), 3, 6));
  ASSERT_EQ(wraps->count(), 2u);
  EXPECT_EQ(std::get<1>((*wraps)[0]), 0);
  EXPECT_EQ(std::get<1>((*wraps)[1]), 1);
  ASSERT_EQ(fans.size(), 2u);
  ASSERT_EQ(clips.count(), 2u);
  EXPECT_EQ(std::get<4>(clips[0]), 0x3Fu);
  EXPECT_EQ(std::get<5>(clips[0]), 1);
  // Owner − camera = (90, 180, 270); local (x, 0, z) turns to (−z, 0, x).
  const Vec4 origin{90, 180, 270, 1};
  auto world = [&](f32 x, f32 z) { return Vec4{origin.x - z, origin.y, origin.z + x, 1}; };
  const Vec4 black{0, 0, 0, 1}, tint{1, 0.5f, 0.25f, 1};  // 250 / 200 clamped to the unit
  const Fan& q1 = fans[0];
  EXPECT_EQ(q1.pos, (std::vector<Vec4>{world(-6, 200), world(-6, 4), world(-2, 4), world(-2, 200)}));
  EXPECT_EQ(q1.colours, (std::vector<Vec4>{black, black, tint, tint}));
  EXPECT_EQ(q1.uvs, (std::vector<Vec4>{{0, 0.5f, 0, 0}, {1, 0.5f, 0, 0}, {1, 3.5f, 0, 0}, {0, 3.5f, 0, 0}}));
  const Fan& q2 = fans[1];
  EXPECT_EQ(q2.pos, (std::vector<Vec4>{world(-2, 200), world(-2, 4), world(6, 2), world(6, -1)}));
  EXPECT_EQ(q2.colours, (std::vector<Vec4>{tint, tint, black, black}));
  EXPECT_EQ(q2.uvs, (std::vector<Vec4>{{0, 0.5f, 0, 0}, {1, 0.5f, 0, 0}, {1, 1.5f, 0, 0}, {0, 1.5f, 0, 0}}));
}

// ---- the surface spot -----------------------------------------------------------------------

class SurfaceSpot : public SurfaceTest {
 protected:
  void SetUp() override {
    SurfaceTest::SetUp();
    const f32 values[] = {-2.0f, 2.0f, 1.0f, 3.0f, 5.0f, 0.25f, 1.0f, 100.0f, 0.5f, 0.25f, 0.25f, 250.0f, -1.0f};
    u32 a = k_FxSpotOffsetLow.addr;
    for (f32 v : values) m.poke<f32>(a, v), a += 4;
    names = &m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char>) -> u32 { return 0x10042; });
    randoms = &m.fake(Rand_FloatRange, [this](Game, f32 lo, f32 hi) { return draws++ == 1 ? lo : hi; });
    fades = &m.fake(Model_DistanceFade, [this](Game, Ptr<Vec4>, Ptr<Vec4>, f32, f32) { return fade; });
    send(MSG_CREATE);
  }
  void send(u8 msg) { Fx_SurfaceSpotHandler(g(), object(), msg, 0); }
  Ptr<FxSurfaceSpotWork> w() const { return Ptr<FxSurfaceSpotWork>(kFxObject + 224); }

  s32 draws = 0;
  f32 fade = 1.0f;
  FakeCalls<ObjectP, Ptr<const char>>* names = nullptr;
  FakeCalls<f32, f32>* randoms = nullptr;
  FakeCalls<Ptr<Vec4>, Ptr<Vec4>, f32, f32>* fades = nullptr;
};

TEST_F(SurfaceSpot, LiesUnderItsOwnerAndStaysWhereItWasWhenTheOwnerIsGone) {
  // Three draws: x offset, z offset (the low bound here), size factor.
  ASSERT_EQ(randoms->count(), 3u);
  EXPECT_EQ(w()->x_offset, 2.0f);
  EXPECT_EQ(w()->z_offset, -2.0f);
  EXPECT_EQ(w()->size, 3.0f);
  EXPECT_EQ(std::get<0>((*randoms)[2]), 1.0f);
  EXPECT_EQ(*g_FxSpotTexId, 0x42);
  send(MSG_CREATE);  // draws again (the upper bounds now), but looks the texture up only once
  EXPECT_EQ(names->count(), 1u);
  send(MSG_UPDATE);
  EXPECT_EQ(object()->pos, (Vec4{102, 5, 302, 0}));
  EXPECT_EQ(w()->age, 0.25f);
  gone.insert(kFxOwner);
  owner()->pos.x = 500;
  s32 n = 1;
  while (!died(object()) && n < 10) send(MSG_UPDATE), ++n;
  EXPECT_EQ(n, 5);  // the age passes the unit at 1.25
  EXPECT_EQ(object()->pos, (Vec4{102, 5, 302, 0}));
}

TEST_F(SurfaceSpot, FadesInAndOutInTheWorldTintAndWithDistance) {
  record_fans();
  struct Case {
    f32 age, fade;
    f32 a;     // alpha factor of the tint
    f32 size;  // the corners' scale
  };
  // Growth 0.5: size (age × 0.5 + 0.5) × 3; alpha fade × 0.5 × envelope (fade-in 0.25, out 0.25).
  const Case cases[] = {
      {0.125f, 1.0f, 0.25f, 1.6875f},
      {0.25f, 1.0f, 0.5f, 1.875f},      // exactly at the fade-in: the rising branch, 1
      {0.375f, 0.5f, 0.125f, 2.0625f},  // half-way out, at half the distance fade
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.age);
    fans.clear();
    w()->age = c.age;
    fade = c.fade;
    send(kDraw11);
    ASSERT_EQ(fans.size(), 1u);
    EXPECT_EQ(fans[0].colours[0], (Vec4{c.a, 100.0f / 250 * c.a, 50.0f / 250 * c.a, 1}));
    const Vec4 p{object()->pos.x - 10, object()->pos.y - 20, object()->pos.z - 30, 0};  // camera-relative
    const f32 s = c.size;
    EXPECT_EQ(fans[0].pos, (std::vector<Vec4>{{p.x - s, p.y, p.z - s, 0},
                                              {p.x + s, p.y, p.z - s, 0},
                                              {p.x + s, p.y, p.z + s, 0},
                                              {p.x - s, p.y, p.z + s, 0}}));
    EXPECT_EQ(fans[0].uvs, (std::vector<Vec4>{{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}}));
  }
  EXPECT_EQ(std::get<1>(fades->calls.back()), camera().at(&GameObject::pos));
  EXPECT_EQ(std::get<2>(fades->calls.back()), 100.0f);
  EXPECT_EQ((*materials)[0], std::make_tuple(g_Gfx.ptr(), 3, 6));
  EXPECT_EQ(std::get<1>(textures->calls.back()), 0x42);
  // Beyond the fade distance nothing is drawn; the spot still ages.
  fans.clear();
  fade = 0.0f;
  const u32 from = ge_current_list()->writePtr;
  send(kDraw11);
  send(MSG_UPDATE);
  EXPECT_TRUE(fans.empty());
  EXPECT_EQ(ge_current_list()->writePtr, from);
  EXPECT_EQ(w()->age, 0.625f);
}

TEST_F(SurfaceSpot, EveryClippedCornerHasItsColour) {
  record_fans();
  // A clipper that returns more corners than the square had.
  m.fake(Model_ClipPolygon, [](Game, Ptr<Vec4>, Ptr<Vec4>, s32, u32, s32) { return 10; });
  send(kDraw11);
  ASSERT_EQ(fans.size(), 1u);
  ASSERT_EQ(fans[0].colours.size(), 10u);
  EXPECT_EQ(fans[0].colours[9], fans[0].colours[0]);
  EXPECT_EQ(fans[0].colours[9].w, 1.0f);
}

// ---- frames through the software GE ---------------------------------------------------------

class SurfaceFrames : public FxTest {
 protected:
  void SetUp() override {
    FxTest::SetUp();
    *g_ft_delta_60HzTicks = 1.0f;
    fake_draw_calls();
    m.fake(Gfx_SetTexWrap);
    m.fake(Model_GetResByName);
    m.fake(Rand_FloatRange, [](Game, f32 lo, f32) { return lo; });
    m.fake(Model_DistanceFade, [](Game, Ptr<Vec4>, Ptr<Vec4>, f32, f32) { return 1.0f; });
    // Full white tint.
    for (u32 k = 0; k < 3; ++k) m.poke<u8>(g_FxWorldTintBytes.addr + k, 255);
  }
};

// The strip seen from above: the owner's frame turns local z to the screen's up; the middle
// edge carries the tint, the outer edges fade to black.
TEST_F(SurfaceFrames, TheFlatStripDrawsItsBand) {
  const f32 values[] = {0.25f, 1.0f, 255.0f, -8.0f, 2.0f, 0.0f, 1.0f, 8.0f, 2.0f, -255.0f};
  u32 a = k_FxStripScroll.addr;
  for (f32 v : values) m.poke<f32>(a, v), a += 4;
  // z of the first corners is the divisor (255): far beyond the screen's top edge in local z, so
  // the band runs the screen's height; quad 2's outer corners reach back to −255.
  m.fake(Mtx_FromPosRot, [](Game, MtxP dst, Vec4P, Vec4P) {
    *dst = Mtx{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};  // local z to y
  });
  owner()->pos = Vec4{10, 20, 20, 0};  // 10 in front of the camera
  Fx_FlatStripHandler(g(), object(), MSG_CREATE, 0);
  ge_frame([&] { Fx_FlatStripHandler(g(), object(), kDraw11, 0); });
  // Quad 1: x −8 .. 0 from black to white; quad 2: x 0 .. 8 from white to black.
  const u16 middle = at(-0.2f, 5), left = at(-6, 5), right = at(6, -5);
  EXPECT_GT(middle & 0x1F, left & 0x1F);
  EXPECT_GT(middle & 0x1F, right & 0x1F);
  EXPECT_NE(left, 0);
  EXPECT_EQ(at(-9, 5), 0);
  EXPECT_EQ(at(9, -5), 0);
}

// A spot 10 below the camera's height seen from above: its square on the screen.
TEST_F(SurfaceFrames, TheSurfaceSpotDrawsItsSquare) {
  const f32 values[] = {0.0f, 0.0f, 2.0f, 2.0f, 20.0f, 0.25f, 1.0f, 100.0f, 1.0f, 0.5f, 0.5f, 255.0f, -1.0f};
  u32 a = k_FxSpotOffsetLow.addr;
  for (f32 v : values) m.poke<f32>(a, v), a += 4;
  // The view looks down: world z is the screen's up.
  owner()->pos = Vec4{13, 0, 32, 0};
  Fx_SurfaceSpotHandler(g(), object(), MSG_CREATE, 0);
  Fx_SurfaceSpotHandler(g(), object(), MSG_UPDATE, 0);  // age 0.25, at y 20: camera-relative (3, 0, 2)
  ge_frame([&] {
    // Camera-relative world (x, y, z) to clip (x, z, −y): looking down from above.
    const MtxP turn(kScratchData + 0x100);
    *turn = Mtx{{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
    GeList_LoadViewMatrix(g(), ge_current_list(), turn);
    Fx_SurfaceSpotHandler(g(), object(), kDraw11, 0);
  });
  // Size (0.25 + 1) × 2 = 2.5: the square from (3, 2) − 2.5 to (3, 2) + 2.5.
  for (auto [x, y] : {std::pair{3.0f, 2.0f}, {1.0f, 0.0f}, {5.0f, 4.0f}}) EXPECT_NE(at(x, y), 0) << x << "," << y;
  for (auto [x, y] : {std::pair{0.0f, 2.0f}, {6.0f, 2.0f}, {3.0f, -1.0f}, {3.0f, 5.0f}})
    EXPECT_EQ(at(x, y), 0) << x << "," << y;
}

}  // namespace
