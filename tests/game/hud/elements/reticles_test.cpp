// The special-weapon reticles and the impact predictor.
#include <cmath>

#include "game/engine/timing/frame_timer.h"
#include "game/hud/elements/elements.h"
#include "game/player/camera.h"
#include "game/weapons/projectile.h"
#include "game/weapons/weapons.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

using namespace hud_elements_k;

constexpr u32 kReticlesCamera = hud_mem::kScratch + 0x400;
// The row and the camera share the scratch block with the vectors of vec(), whose slots are 0x40
// bytes apart: slot 12 would already land on this row.
constexpr u32 kRow = hud_mem::kScratch + 0x300;

// The fixture points weapon row 0 at scratch memory, so a test picks the weapon class by writing
// one byte, and it supplies a camera and a switchable aim target. Tests place the aircraft, draw
// one reticle and read its vertices back, or call the impact predictor directly.
class HudReticles : public HudTest {
 protected:
  void SetUp() override {
    fake_elements = false;
    HudTest::SetUp();
    m.fake(Camera_GetActive, [](Game) { return ObjectP(kReticlesCamera); });
    m.fake(Wpn_HasAimTarget, [this](Game) { return aim; });
    flight().weapon_rows[0] = kRow;
    *g_ft_invDelta = 0.5f;
    work()->colour = kHudColourNormal;
  }
  void weapon_class(u8 c) { m.poke<u8>(kRow + 28, c); }
  Vec4P vec(s32 i, Vec4 v) {
    const Vec4P p(hud_mem::kScratch + 0x40 * static_cast<u32>(i));
    *p = v;
    return p;
  }
  // Inputs and result get separate slots, and the result slot is zeroed before each call so that
  // no earlier point can pass for a new one. The return value is 0 when there is an impact point
  // and -1 when there is none.
  s32 predict(Vec4 p, Vec4 v, f32 h, Vec4& out) {
    const Vec4P o = vec(2, {});
    const s32 r = Hud_PredictImpact(g(), o, vec(0, p), vec(1, v), h);
    out = *o;
    return r;
  }
  s32 aim = 0;
};

TEST_F(HudReticles, PredictorCases) {
  Vec4 out;
  // Level flight: the fall time is sqrt((P.y - h) / K2).
  ASSERT_EQ(predict({0, 100, 0, 1}, {2, 0, 3, 0}, 20, out), 0);
  // The drop is 100 - 20 = 80, and level flight has no vertical speed to add.
  const f32 t = std::sqrt(80.0f / kFallRate);
  EXPECT_FLOAT_EQ(out.x, 2 * t);
  EXPECT_FLOAT_EQ(out.z, 3 * t);
  EXPECT_NEAR(out.y, 20.0f, 1e-3f);
  // Below the height and not climbing: none.
  EXPECT_EQ(predict({0, 10, 0, 1}, {1, 0, 0, 0}, 20, out), -1);
  // Below it while climbing: the apex decides.
  const f32 vy = 1.0f, t1 = vy / kRiseRate;
  const f32 apex = 10 + vy * t1 + t1 * kFallRate * t1;
  // Heights half a unit either side of the apex pin the limit: the lower one is reached on the way
  // down, the higher one never.
  EXPECT_EQ(predict({0, 10, 0, 1}, {0, vy, 0, 0}, apex - 0.5f, out), 0);
  EXPECT_EQ(predict({0, 10, 0, 1}, {0, vy, 0, 0}, apex + 0.5f, out), -1);
}

TEST_F(HudReticles, BoostOnlyForRowsTenToTwentyNine) {
  auto& along = m.fake(Wpn_PointAlong);
  weapon_class(0);
  // The first and last boosted rows, each with its neighbour just outside the range.
  for (s32 row : {9, 10, 29, 30}) {
    slot_row = row;
    Hud_DrawBombReticle(g(), work());
    // The fake keeps the calls of earlier rows too, so the newest is the one to read. This needs
    // Wpn_PointAlong to be reached even for class 0.
    const f32 boost = std::get<2>(along[along.count() - 1]);
    // The range test comes first because row 9 would wrap round to a huge index; rows 10 to 29 map
    // to entries 0 to 19.
    const f32 expect = row >= 10 && row < 30 ? 2 * kBoost[static_cast<size_t>(row - 10)] : 0.0f;
    EXPECT_FLOAT_EQ(boost, expect) << row;
  }
}

TEST_F(HudReticles, BombReticleAtTheImpactPointWithinTheAttitudeLimits) {
  // Two sprites in the same group, each 40 by 40 texels, which is why the corner is expected 20
  // pixels up and left of the impact point.
  layout.sprite(67, {0, 0, 1, 1}, {3, 4, 43, 44});
  layout.sprite(67, {0, 0, 1, 1}, {50, 4, 90, 44});
  bind_layout();
  weapon_class(10);
  player()->pos = Vec4{0, 100, 0, 1};
  player()->rot = Vec4{0, 0, 1, 0};  // moving forward
  flight().ground_height = 0;
  flight().velocity = Vec4{0, 0, 1, 1};
  u32 from = mark();
  Hud_DrawBombReticle(g(), work());
  const auto d = draws(from);
  ASSERT_EQ(d.size(), 3u);  // two sprites in one call, the fall line
  EXPECT_EQ(d[0].v[0].u, 3);
  EXPECT_EQ(d[1].v[0].u, 50);
  // The impact point straight ahead of a camera at the origin: the screen centre.
  EXPECT_EQ(d[0].v[0].x, 240 - 20);
  EXPECT_EQ(d[0].v[0].y, 136 - 20);
  EXPECT_EQ(d[2].type, 2u);
  EXPECT_EQ(d[2].v[0].u, 272);
  EXPECT_EQ(d[2].v[1].x, 240);
  // Each attitude passes just one limit by 0.01: roll to either side, then pitch. The fall line
  // must vanish along with the sprites.
  for (Vec4 attitude :
       {Vec4{0, 0, kBombRoll + 0.01f, 0}, Vec4{0, 0, -kBombRoll - 0.01f, 0}, Vec4{kBombPitch + 0.01f, 0, 0, 0}}) {
    player()->rot2 = attitude;
    from = mark();
    Hud_DrawBombReticle(g(), work());
    EXPECT_EQ(mark(), from);
  }
  // Another class draws none.
  player()->rot2 = Vec4{};
  // The attitude is level again by now, so the class alone accounts for the empty list.
  weapon_class(11);
  from = mark();
  Hud_DrawBombReticle(g(), work());
  EXPECT_EQ(mark(), from);
}

TEST_F(HudReticles, WideRingCentredByTheOffset) {
  layout.sprite(85, {0, 0, 1, 1}, {10, 20, 78, 88});
  layout.sprite(86, {0, 0, 1, 1}, {100, 20, 168, 88});
  bind_layout();
  weapon_class(2);
  work()->offset_x = 4;
  work()->offset_y = -2;
  u32 from = mark();
  Hud_DrawWideRing(g(), work());
  auto d = draws(from);
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0].v.size(), 8u);
  // The ring is four sprites, each running from an outer corner to the shared centre. One quarter
  // of the texture is thus mirrored into all four, and u is 10 at each outer corner. The offset is
  // subtracted: 240 - 4 = 236 and 136 + 2 = 138.
  const s32 corners[4][2] = {{-68, -68}, {68, -68}, {-68, 68}, {68, 68}};
  for (s32 i = 0; i < 4; ++i) {
    EXPECT_EQ(d[0].v[2 * i].x, 236 + corners[i][0]);
    EXPECT_EQ(d[0].v[2 * i].y, 138 + corners[i][1]);
    EXPECT_EQ(d[0].v[2 * i + 1].x, 236);
    EXPECT_EQ(d[0].v[2 * i + 1].y, 138);
    EXPECT_EQ(d[0].v[2 * i].u, 10);
  }
  // An aim target adds a second ring from group 86 over the first one.
  aim = 1;
  from = mark();
  Hud_DrawWideRing(g(), work());
  d = draws(from);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[1].v[0].u, 100);
  work()->flags = kHudInstrumentsHidden;
  from = mark();
  Hud_DrawWideRing(g(), work());
  EXPECT_EQ(mark(), from);
}

TEST_F(HudReticles, ForwardReticlesByClass) {
  layout.sprite(87, {0, 0, 1, 1}, {1, 1, 37, 37});
  layout.sprite(87, {0, 0, 1, 1}, {40, 1, 76, 37});
  bind_layout();
  // Draws all three elements together, so a single batch shows that the other two stay silent for
  // the class set.
  const auto draw_all = [&] {
    const u32 from = mark();
    Hud_DrawForwardReticle(g(), work());
    Hud_DrawForwardMark(g(), work());
    Hud_DrawDispenserReticle(g(), work());
    return draws(from);
  };
  // The aircraft's matrix is the identity, its nose along -z, and the camera looks the same way.
  g_ViewProjMatrix->m[2][2] = -1;
  weapon_class(12);
  auto d = draw_all();
  ASSERT_EQ(d.size(), 1u);
  ASSERT_EQ(d[0].v.size(), 4u);
  EXPECT_EQ(d[0].v[0].x, 240 - 18);
  EXPECT_EQ(d[0].v[3].y, 136 + 18);
  weapon_class(7);
  d = draw_all();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].v[0].u, 451);
  EXPECT_EQ(d[0].v[1].v, 405);
  // Turned about, the nose along +z, away from where the camera looks: neither is drawn.
  MtxP(hud_mem::kMatrix)->m[2][2] = -1;
  EXPECT_TRUE(draw_all().empty());
}

TEST_F(HudReticles, DispenserTwoPointsAndTheLine) {
  layout.sprite(88, {0, 0, 1, 1}, {1, 1, 33, 26});
  layout.sprite(89, {0, 0, 1, 1}, {40, 1, 64, 18});
  bind_layout();
  weapon_class(11);
  player()->pos = Vec4{0, 100, 0, 1};
  player()->rot = Vec4{0, 0, 1, 0};
  flight().velocity = Vec4{0, 0, 1, 1};
  const u32 from = mark();
  Hud_DrawDispenserReticle(g(), work());
  const auto d = draws(from);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[0].v[0].x, 240 - 16);
  // An odd height splits unevenly: 25 rows put 12 above the centre and 13 below, and the 17 rows
  // of the second sprite 8 and 9.
  EXPECT_EQ(d[0].v[1].y, 136 + 13);
  EXPECT_EQ(d[1].v[0].x, 240 - 12);
  EXPECT_EQ(d[1].v[1].y, 136 + 9);
  EXPECT_EQ(d[2].type, 2u);
}

}  // namespace
