// The free-look boresight, the lock-angle readout and the team beacons.
#include <cmath>

#include "game/gfx/view/view.h"
#include "game/hud/elements/elements.h"
#include "game/hud/radar/radar.h"
#include "game/multiplayer/modes/flags.h"
#include "game/player/camera.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

using namespace hud_elements_k;

class HudBoresight : public HudTest {
 protected:
  void SetUp() override {
    fake_elements = false;
    HudTest::SetUp();
    m.fake(Camera_TestWord40, [this](Game) { return word40; });
    m.fake(Vec3_Normalize, [](Game, Ptr<Vec4> dst, Ptr<const Vec4> src) {
      const Vec4 s = *src;
      const f32 l = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
      *dst = Vec4{s.x / l, s.y / l, s.z / l, s.w};
    });
    g_ViewState->target = Vec4{0, 0, 2, 7};
    work()->colour = kHudColourNormal;
  }
  // The vertices of the line strip drawn since `from` (12 bytes each), empty when none.
  std::vector<Vec4> strip(u32 from) {
    u32 base = 0, vaddr = 0, count = 0;
    for (u32 w : list_words(from)) {
      if (w >> 24 == 0x10) base = (w << 8) & 0x0F000000;
      if (w >> 24 == 0x01) vaddr = base | (w & 0xFFFFFF);
      if (w >> 24 == 0x04 && (w >> 16 & 0xFF) == 2) count = w & 0xFFFF;
    }
    std::vector<Vec4> out;
    for (u32 i = 0; i < count; ++i)
      out.push_back(
          Vec4{m.peek<f32>(vaddr + 12 * i), m.peek<f32>(vaddr + 12 * i + 4), m.peek<f32>(vaddr + 12 * i + 8), 0});
    return out;
  }
  s32 word40 = 0;
};

TEST_F(HudBoresight, DrawnInViewModeZeroScaledInFreeLookWithStatesRestored) {
  u32 from = mark();
  Hud_DrawFreeLookBoresight(g(), work());
  EXPECT_EQ(mark(), from);  // neither camera word
  word40 = 1;
  Hud_DrawFreeLookBoresight(g(), work());
  auto v = strip(from);
  ASSERT_EQ(v.size(), 7u);
  EXPECT_FLOAT_EQ(v[0].z, kBoreA + kBoreDistance);  // the tip, Kd ahead along the view vector
  EXPECT_FLOAT_EQ(v[1].y, kBoreB);
  // The vertex type of float positions, then the depth test, culling and clipping back on.
  const std::vector<u32> w = list_words(from);
  EXPECT_NE(std::find(w.begin(), w.end(), 0x12000180u), w.end());
  free_look = 1;
  from = mark();
  Hud_DrawFreeLookBoresight(g(), work());
  v = strip(from);
  ASSERT_EQ(v.size(), 7u);
  EXPECT_FLOAT_EQ(v[0].z, kBoreA * kFreeLookScale + kBoreDistance);
  EXPECT_FLOAT_EQ(v[1].y, kBoreB * kFreeLookScale);
  for (s8 mode : {1, 2, 3}) {
    view_mode = mode;
    from = mark();
    Hud_DrawFreeLookBoresight(g(), work());
    EXPECT_EQ(mark(), from) << int(mode);
  }
}

// The symbol marks where the nose points: the aircraft's matrix has its nose along -z, so the
// tip lies beyond the fins' base along the nose, whichever way the aircraft is turned.
TEST_F(HudBoresight, TipPointsAlongTheNose) {
  word40 = 1;
  const MtxP matrix(hud_mem::kMatrix);
  for (const f32 yaw : {0.0f, 1.5707964f, 2.5f}) {
    const f32 c = std::cos(yaw), s = std::sin(yaw);
    Mtx_Identity(g(), matrix);
    matrix->m[0][0] = c, matrix->m[0][2] = -s;  // turned about y
    matrix->m[2][0] = s, matrix->m[2][2] = c;
    const Vec4 nose{-matrix->m[2][0], -matrix->m[2][1], -matrix->m[2][2], 0};
    const u32 from = mark();
    Hud_DrawFreeLookBoresight(g(), work());
    const auto v = strip(from);
    ASSERT_EQ(v.size(), 7u);
    for (const s32 base : {1, 2, 4, 5}) {
      const f32 ahead = (v[0].x - v[base].x) * nose.x + (v[0].y - v[base].y) * nose.y + (v[0].z - v[base].z) * nose.z;
      EXPECT_NEAR(ahead, std::fabs(kBoreA - kBoreC), 1e-4) << yaw << " " << base;
    }
  }
}

TEST_F(HudBoresight, StatesAndViewportComeBack) {
  word40 = 1;
  screen();
  const u32 from = mark();
  Hud_DrawFreeLookBoresight(g(), work());
  // Each state switched off is switched on again; the viewport ends centred at 2048.
  const std::vector<u32> w = list_words(from);
  u32 last_x = 0, last_y = 0;
  for (u32 x : w) {
    if (x >> 24 == 0x45) last_x = x;
    if (x >> 24 == 0x46) last_y = x;
  }
  EXPECT_EQ(last_x, 0x45000000u | f24(2048.0f));
  EXPECT_EQ(last_y, 0x46000000u | f24(2048.0f));
  for (u32 cmd : {0x23u, 0x1Du /* culling */}) {
    u32 last = 0;
    for (u32 x : w)
      if (x >> 24 == cmd) last = x;
    EXPECT_EQ(last & 1, 1u) << std::hex << cmd;
  }
}

// In the first special flight mode the first lock slot holds the docking guide's screen
// position in pixels: the readout shows how far the guide lies from where it is aligned (the
// lamps' point), 0 and 0 once it is there.
TEST_F(HudBoresight, ReadoutInTheSpecialFlightModeOne) {
  flight().reticle_pitch[0] = 250.5f;
  flight().reticle_yaw[0] = 130.0f;
  Hud_DrawLockAngleReadout(g(), work());
  EXPECT_TRUE(texts.empty());
  layout.sprite(95, {10, 10, 40, 25}, {0, 0, 0, 0});
  layout.sprite(96, {10, 30, 40, 45}, {0, 0, 0, 0});
  bind_layout();
  special = 1;
  const struct {
    f32 x, y;
    s32 a, b;
  } cases[] = {{radar_k::kLampX, radar_k::kLampY, 0, 0}, {250.5f, 130.0f, 10, 6}, {228.0f, 150.0f, 12, 14}};
  for (const auto& c : cases) {
    flight().reticle_pitch[0] = c.x;
    flight().reticle_yaw[0] = c.y;
    texts.clear();
    Hud_DrawLockAngleReadout(g(), work());
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].number, c.a) << c.x;
    EXPECT_EQ(texts[1].number, c.b) << c.y;
  }
  work()->flags = kHudInstrumentsHidden;
  texts.clear();
  Hud_DrawLockAngleReadout(g(), work());
  EXPECT_TRUE(texts.empty());
}

TEST_F(HudBoresight, BeaconsTowardTheScoringObjects) {
  auto& arrows = m.fake(Hud_DrawDirectionArrow);
  const ObjectP other(hud_mem::kUnits);
  m.fake(NetObj_GetSideFlag, [&](Game, s32 team) { return team == 1 ? other : ObjectP{}; });
  m.fake(Config_GetDifficulty, [](Game, ConfigP) { return s8{4}; });
  Hud_DrawTeamBeacons(g(), work());
  EXPECT_EQ(arrows.count(), 0u);  // not multiplayer
  play_mode = 2;
  local_team = 0;  // own team 0 has no object: only the other's arrow, in its own colour
  Hud_DrawTeamBeacons(g(), work());
  ASSERT_EQ(arrows.count(), 1u);
  EXPECT_EQ(std::get<1>(arrows[0]), other.at(&GameObject::pos));
  EXPECT_EQ(std::get<2>(arrows[0]), kTeamColours[1]);
  EXPECT_EQ(std::get<3>(arrows[0]), 1);
  local_team = 1;  // own team 1: its object, own colour
  Hud_DrawTeamBeacons(g(), work());
  ASSERT_EQ(arrows.count(), 2u);
  EXPECT_EQ(std::get<2>(arrows[1]), kTeamColours[0]);
}

}  // namespace
