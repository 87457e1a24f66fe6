// The target indicators: lock markers, the attitude match, the kind icon and target texts, the
// direction arrow and the multiplayer roster.
#include <cmath>
#include <numbers>

#include "game/gfx/view/view.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/player/camera.h"
#include "game/world/world_helpers.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

using namespace hud_elements_k;

constexpr f32 kPi = std::numbers::pi_v<f32>;
constexpr u32 kIcons = hud_mem::kScratch + 0x800;
constexpr u32 kTargetsCamera = hud_mem::kScratch + 0x400;

// The fixture sets up a view looking along +z with y up, an icon sheet whose coordinates give away
// the icon's index, and the layout of the target elements. Tests mark units through handles and
// flags, draw, and read the batches back.
class HudTargets : public HudTest {
 protected:
  void SetUp() override {
    fake_elements = false;
    HudTest::SetUp();
    m.fake(Camera_GetActive, [](Game) { return ObjectP(kTargetsCamera); });
    // Does the real arithmetic, since the elements need usable directions. The source is copied
    // first, so dst may be the same vector, and w passes through unscaled. A zero vector would
    // divide by zero.
    m.fake(Vec3_Normalize, [](Game, Ptr<Vec4> dst, Ptr<const Vec4> src) {
      const Vec4 s = *src;
      const f32 l = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
      *dst = Vec4{s.x / l, s.y / l, s.z / l, s.w};
    });
    g_ViewState->forward = Vec4{0, 0, 1, 0};
    g_ViewState->up = Vec4{0, 1, 0, 0};
    resources[kHudIconResource] = kIcons;
    // With u equal to the index, a test can read from a vertex which icon was drawn; the largest
    // v, 126, still fits in a byte.
    for (s32 i = 0; i < 64; ++i) {  // icon i at (i, 2i)
      m.poke<u8>(kIcons + 4 + 4 * i + 1, static_cast<u8>(i));
      m.poke<u8>(kIcons + 4 + 4 * i + 2, static_cast<u8>(2 * i));
    }
    layout.sprite(65, {-8, -8, 8, 8}, {1, 1, 17, 17});      // lock marker
    layout.sprite(63, {-10, -10, 10, 10}, {2, 2, 22, 22});  // marked unit's lock marker
    layout.sprite(15, {200, 50, 280, 60}, {0, 0, 0, 0});
    layout.sprite(26, {20, 20, 52, 52}, {0, 0, 0, 0});
    layout.sprite(21, {20, 60, 60, 70}, {0, 0, 0, 0});
    layout.sprite(25, {20, 80, 120, 90}, {0, 0, 0, 0});
    // Six roster places, 32 pixels wide and 40 apart.
    for (s32 p = 0; p < 6; ++p) layout.sprite(101 + p, {10.0f + 40 * p, 240, 42.0f + 40 * p, 272}, {0, 0, 0, 0});
    bind_layout();
    work()->colour = kHudColourNormal;
  }
  // A handle is the object's address with the low bit set, the same form as in lock_handles and
  // the fake NetMatch_GetPlayerObject.
  void lock(ObjectP o) { flight().target_handle = o.addr() | 1; }
};

TEST_F(HudTargets, LockMarkersThroughTheMatrixChainAndSkippedBehind) {
  const ObjectP a(hud_mem::kUnits), b(hud_mem::kUnits + 0x200);
  // This flag makes the second unit's marker come from group 63 instead of 65.
  b->frame_flags = 0x1000;
  flight().lock_handles[0] = a.addr() | 1;
  flight().lock_handles[1] = b.addr() | 1;
  flight().lock_handles[2] = a.addr() | 1;  // its mask bit clear: skipped
  flight().state_flags = kLockSlotMasks[0] | kLockSlotMasks[1];
  u32 from = mark();
  Hud_DrawLockMarkers(g(), work());
  auto d = draws(from);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].v[0].x, 240 - 8);  // straight ahead: the centre
  EXPECT_EQ(d[0].v[0].y, 136 - 8);
  EXPECT_EQ(d[0].v[0].u, 1);
  EXPECT_EQ(d[1].v[0].u, 2);      // the marked unit's marker
  flight().reticle_yaw[0] = kPi;  // behind
  // Slot 1 still points ahead, so its bit has to go as well, or its marker would be drawn and hide
  // the result for slot 0.
  flight().state_flags = kLockSlotMasks[0];
  from = mark();
  Hud_DrawLockMarkers(g(), work());
  EXPECT_EQ(mark(), from);
}

TEST_F(HudTargets, AttitudeWindowStrictWithOneWrap) {
  lock(target());
  flight().state_flags = 0x100;
  // A limit itself counts as outside. One full turn is taken off or added at most: 2 pi - 0.05
  // becomes -0.05 and lights, while 4 pi becomes 2 pi and stays dark.
  const struct {
    f32 pitch, yaw;
    bool lit;
  } cases[] = {{0.05f, -0.05f, true},      {kAlignHigh, 0, false},      {0, kAlignLow, false},
               {2 * kPi - 0.05f, 0, true}, {-2 * kPi + 0.05f, 0, true}, {4 * kPi, 0, false}};
  for (const auto& c : cases) {
    target()->rot2 = Vec4{c.pitch, c.yaw, 0, 0};
    const u32 from = mark();
    Hud_DrawAlignIndicator(g(), work());
    EXPECT_EQ(mark() != from, c.lit) << c.pitch << " " << c.yaw;
  }
  work()->offset_x = 3;
  const u32 from = mark();
  // Equal attitudes are certain to light the indicator, which leaves the offset as the thing under
  // test: 200 - 3 = 197.
  target()->rot2 = player()->rot2;
  Hud_DrawAlignIndicator(g(), work());
  EXPECT_EQ(draws(from).at(0).v[0].x, 197);
  flight().state_flags = 0;
  const u32 again = mark();
  Hud_DrawAlignIndicator(g(), work());
  EXPECT_EQ(mark(), again);
}

TEST_F(HudTargets, KindIconAndTargetTexts) {
  // The tag goes through this call and not into texts, so its arguments are checked from the
  // fake's record.
  auto& at = m.fake(Text_DrawLocalizedAt);
  lock(target());
  hud_unit(target())->icon = 3;
  hud_unit(target())->number = 42;
  const u32 name = hud_mem::kScratch + 0x100, second = hud_mem::kScratch + 0x120;
  for (const char* s = "ALPHA"; *s; ++s) m.poke<u8>(name + static_cast<u32>(s - "ALPHA"), static_cast<u8>(*s));
  m.poke<u8>(second, 'B');
  hud_unit(target())->name = Ptr<const char>(name);
  hud_unit(target())->second_line = Ptr<const char>(second);
  // Brings up the tag, localized text 204, placed from the corner of sprite 25.
  target()->frame_flags = 0x400;
  work()->mission_texture2 = 44;
  const u32 from = mark();
  Hud_DrawTargetKindIcon(g(), work());
  const auto v = last_vertices(from);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].u, 7);  // entry 4 + 3
  EXPECT_EQ(v[0].v, 14);
  EXPECT_EQ(v[1].u, 39);
  EXPECT_EQ(binds.back(), "texture 44");
  Hud_DrawTargetInfo(g(), work());
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].number, 42);
  EXPECT_EQ(texts[1].text, "ALPHA");
  EXPECT_EQ(texts[2].text, "B");
  EXPECT_EQ(texts[2].y - texts[1].y, kTargetSecondLine[1]);
  ASSERT_EQ(at.count(), 1u);
  EXPECT_EQ(std::get<1>(at[0]), 204);
  EXPECT_EQ(std::get<2>(at[0]), 20);
  EXPECT_EQ(std::get<3>(at[0]), 80 + kTargetTag[1]);
  EXPECT_EQ(std::get<4>(at[0]), kHudColourWarning);
  // No icon, or the special mode's byte 340: nothing.
  hud_unit(target())->icon = -1;
  const u32 again = mark();
  Hud_DrawTargetKindIcon(g(), work());
  // The missing icon stops only the icon; the texts need this second switch, as the unit still has
  // its number and names.
  special = 1;
  texts.clear();
  Hud_DrawTargetInfo(g(), work());
  EXPECT_EQ(mark(), again);
  EXPECT_TRUE(texts.empty());
}

TEST_F(HudTargets, DirectionArrowBehindInsideAndTriple) {
  // The element takes a pointer into emulated memory, so the point is rewritten in place between
  // draws.
  const Ptr<Vec4> point(hud_mem::kScratch);
  *point = Vec4{0, 0, -50, 1};  // straight behind on the view axis
  u32 from = mark();
  Hud_DrawDirectionArrow(g(), work(), point, 0x7F0000FF, 0);
  auto w = list_words(from);
  EXPECT_EQ(w.back(), kHudVertexType);
  std::vector<u32> p = prims(from);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0], 0x04050003u);
  // The tip straight below the centre at R + Kb.
  u32 base = 0, vaddr = 0;
  for (u32 x : w) {
    if (x >> 24 == 0x10) base = (x << 8) & 0x0F000000;
    if (x >> 24 == 0x01) vaddr = base | (x & 0xFFFFFF);
  }
  // The expected radius in pixels, scaled the same way for the vertical axis; y grows downwards,
  // so the tip of an arrow for a point behind lies at 136 plus this.
  const f32 R = kArrowRadius / kArrowRadiusDivisor * kArrowVertical;
  EXPECT_EQ(m.peek<s16>(vaddr), 240);
  EXPECT_EQ(m.peek<s16>(vaddr + 2), 136 + hud_trunc(R + kArrowBase));
  // Offset 8 is the second vertex's y, with vertices of six bytes.
  EXPECT_EQ(m.peek<s16>(vaddr + 8), 136 + hud_trunc(kArrowBase * std::cos(kArrowHalfAngle)));

  // Inside the cone: none.
  *point = Vec4{1, 0, 50, 1};
  from = mark();
  Hud_DrawDirectionArrow(g(), work(), point, 0x7F0000FF, 0);
  EXPECT_EQ(mark(), from);

  // Three nested chevrons: each tip one step nearer the centre.
  *point = Vec4{0, 0, -50, 1};
  from = mark();
  Hud_DrawDirectionArrow(g(), work(), point, 0x7F0000FF, 1);
  EXPECT_EQ(prims(from).size(), 3u);
  std::vector<s16> tips;
  // Each chevron sets its own vertex address, so every 0x01 word yields one tip; the base is kept
  // from the latest 0x10 word.
  for (u32 x : list_words(from)) {
    if (x >> 24 == 0x10) base = (x << 8) & 0x0F000000;
    if (x >> 24 == 0x01) tips.push_back(m.peek<s16>((base | (x & 0xFFFFFF)) + 2));
  }
  ASSERT_EQ(tips.size(), 3u);
  // The tips lie below the centre, so nearer to it means a smaller y.
  EXPECT_GT(tips[0], tips[1]);
  EXPECT_GT(tips[1], tips[2]);
  // Byte 340 set: none.
  special = 1;
  from = mark();
  Hud_DrawDirectionArrow(g(), work(), point, 0x7F0000FF, 1);
  EXPECT_EQ(mark(), from);
}

// Adds a multiplayer match to the target fixture: three units 0x200 bytes apart, where unit i has
// icon i and belongs to player i. Tests choose the teams and the lock, then compare the icons row
// by row.
class HudRoster : public HudTargets {
 protected:
  void SetUp() override {
    HudTargets::SetUp();
    play_mode = 2;
    for (s32 i = 0; i < 3; ++i) {
      const ObjectP o(hud_mem::kUnits + 0x200 * static_cast<u32>(i));
      hud_unit(o)->icon = static_cast<s8>(i);
      hud_unit(o)->player = static_cast<s16>(i);
    }
    m.fake(NetMatch_GetPlayerObject, [](Game, s32 i) { return (hud_mem::kUnits + 0x200 * static_cast<u32>(i)) | 1; });
    m.fake(NetMatch_GetPlayerFlags, [](Game, s32) { return 0u; });
    m.fake(NetStats_IsOut, [](Game, s32) { return 1; });
  }
  // The icons' u of each row's batch.
  std::vector<std::vector<s16>> rows() {
    const u32 from = mark();
    Hud_DrawMatchRoster(g(), work());
    std::vector<std::vector<s16>> out;
    for (const auto& p : draws(from)) {
      std::vector<s16> us;
      // A sprite is two vertices, so the step of 2 takes the first corner of each; its u is the
      // icon's index.
      for (size_t i = 0; i < p.v.size(); i += 2) us.push_back(p.v[i].u);
      out.push_back(us);
    }
    return out;
  }
};

TEST_F(HudRoster, TwoPlayersOutsideATeamBattle) {
  players = 2;
  const auto r = rows();
  ASSERT_EQ(r.size(), 1u);  // one row: local (icon 4, frame 44), the other (icon 5)
  // Player i's icon is entry 4 + i, and the local player's is followed by the frame, entry 44.
  EXPECT_EQ(r[0], (std::vector<s16>{4, 44, 5}));
}

TEST_F(HudRoster, TeamOneColoursAndALockedOpponentBlinking) {
  players = 3;
  teams = {1, 1, 0};
  local_team = 1;
  m.poke<u8>(hud_mem::kRules + 1, 1);
  lock(ObjectP(hud_mem::kUnits + 0x400));  // player 2, on the other side
  std::vector<u32> colours;
  // Records the colours instead of setting them; one is expected for each row, own side first.
  m.fake(Hud_SetColour, [&](Game, u32 c) { colours.push_back(c); });
  work()->counter8 = 0;
  auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], (std::vector<s16>{4, 44, 5}));
  EXPECT_EQ(r[1], (std::vector<s16>{6}));  // highlight off
  EXPECT_EQ(colours, (std::vector<u32>{0x7F7F1000, kHudColourWarning}));
  // The frame around the locked opponent, entry 45, is off at count 0 and on at 4.
  work()->counter8 = 4;
  r = rows();
  EXPECT_EQ(r[1], (std::vector<s16>{6, 45}));
  // The second row sits 18 pixels lower, at the position after the first row's.
  const u32 from = mark();
  Hud_DrawMatchRoster(g(), work());
  const auto d = draws(from);
  // The first row used places 0 and 1, so player 2 takes place 2, at 10 + 80 = 90, rather than
  // starting again at the left.
  EXPECT_EQ(d[1].v[0].x, 10 + 40 * 2);
  EXPECT_EQ(d[1].v[0].y, 240 + 18);
  // Outside multiplayer: nothing.
  play_mode = 0;
  const u32 again = mark();
  Hud_DrawMatchRoster(g(), work());
  EXPECT_EQ(mark(), again);
}

}  // namespace
