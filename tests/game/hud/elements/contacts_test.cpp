// The radar's contact symbols and colours, and the multiplayer player of a contact.
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/units/entity.h"
#include "game/units/unit_devices.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

using namespace hud_elements_k;

class HudContacts : public HudTest {
 protected:
  void SetUp() override {
    fake_elements = false;
    HudTest::SetUp();
    m.fake(Entity_GetGaugeRatio, [this](Game, UnitP) { return gauge; });
    m.fake(Entity_FindSlotType, [this](Game, UnitP) { return code; });
    target()->hit_points = 10;
  }
  // The sprites (texel u of the first vertex, x of the first and second) drawn since `from`.
  struct Sprite {
    s16 u, v, x0, y0, x1, y1;
  };
  std::vector<Sprite> sprites(u32 from) {
    std::vector<Sprite> out;
    u32 base = 0, vaddr = 0;
    for (u32 w : list_words(from)) {
      if (w >> 24 == 0x10) base = (w << 8) & 0x0F000000;
      if (w >> 24 == 0x01) vaddr = base | (w & 0xFFFFFF);
      if (w >> 24 == 0x04)
        out.push_back({m.peek<s16>(vaddr), m.peek<s16>(vaddr + 2), m.peek<s16>(vaddr + 4), m.peek<s16>(vaddr + 6),
                       m.peek<s16>(vaddr + 14), m.peek<s16>(vaddr + 16)});
    }
    return out;
  }
  f32 gauge = 1.0f;
  s32 code = 1;
};

TEST_F(HudContacts, ColourFadesByGaugeAndCone) {
  // Straight ahead (the player's third row is +z; the direction runs from the object to the
  // player): full colour, not marked.
  player()->pos = Vec4{0, 0, 0, 0};
  target()->pos = Vec4{0, 0, -100, 0};
  target()->frame_flags = 0x80;
  EXPECT_EQ(Hud_ContactColour(g(), 0x80808080, target()), 0x80808080u);
  EXPECT_EQ(target()->frame_flags & 0x80, 0u);
  // The gauge fades it.
  gauge = 0.5f;
  EXPECT_EQ(Hud_ContactColour(g(), 0x80808080, target()), 0x40404040u);
  gauge = 1.0f;
  // Right at the outer angle: fade 0, marked outside the cone.
  const f32 outer = (kConeCosHi - 1.0f * kConeCodeScale) * kConeSlope + kConeBase;
  target()->pos = Vec4{100 * std::sin(outer), 0, -100 * std::cos(outer), 0};
  const u32 c = Hud_ContactColour(g(), 0x80808080, target());
  EXPECT_LE(c & 0xFF, 2u);
  EXPECT_NE(target()->frame_flags & 0x80, 0u);
  // Code 0 disables the cone; the player's own aircraft keeps its colour and flags.
  code = 0;
  EXPECT_EQ(Hud_ContactColour(g(), 0x80808080, target()), 0x80808080u);
  EXPECT_EQ(target()->frame_flags & 0x80, 0u);
  player()->frame_flags = 0x80;
  EXPECT_EQ(Hud_ContactColour(g(), 0x12345678, player()), 0x12345678u);
  EXPECT_EQ(player()->frame_flags, 0x80u);
  // In multiplayer the peer's radar code comes first.
  play_mode = 2;
  auto& radar = m.fake(NetPlane_GetConcealLevel, [](Game, ObjectP) { return 0; });
  code = 3;
  target()->pos = Vec4{100, 0, 0, 0};
  EXPECT_EQ(Hud_ContactColour(g(), 0x80808080, target()), 0x80808080u);
  EXPECT_EQ(radar.count(), 1u);
}

// In a match the code is a peer's concealment level, 0 to 100: a peer straight ahead keeps its
// full colour and stays inside the cone at every level, and a higher level narrows the cone.
TEST_F(HudContacts, ConcealedPeerAheadStaysInTheCone) {
  play_mode = 2;
  s32 level = 0;
  m.fake(NetPlane_GetConcealLevel, [&](Game, ObjectP) { return level; });
  player()->pos = Vec4{0, 0, 0, 0};
  for (const s32 l : {1, 5, 40, 99, 100}) {
    level = l;
    target()->pos = Vec4{0, 0, -100, 0};
    EXPECT_EQ(Hud_ContactColour(g(), 0x80808080, target()), 0x80808080u) << l;
    EXPECT_EQ(target()->frame_flags & 0x80, 0u) << l;
    // 0.5 rad off the nose: inside the cone of a visible peer, outside that of a hidden one.
    target()->pos = Vec4{100 * std::sin(0.5f), 0, -100 * std::cos(0.5f), 0};
    Hud_ContactColour(g(), 0x80808080, target());
    EXPECT_EQ(target()->frame_flags & 0x80, l >= 99 ? 0x80u : 0u) << l;
  }
}

TEST_F(HudContacts, SymbolsByKindBlinkAndMission) {
  work()->counter8 = 5;  // the on phase
  u32 from = mark();
  target()->frame_flags = 0x4;  // friendly: two blue sprites whatever the colour
  Hud_DrawRadarSymbolA(g(), work(), target(), 100, 50, 0xFFFFFFFF, 0);
  auto s = sprites(from);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].u, 32);
  EXPECT_EQ(s[1].u, 128);
  EXPECT_EQ(s[0].x0, 92);
  EXPECT_EQ(s[0].x1, 108);
  EXPECT_EQ(*g_HudColourCache, 0x7F7F1000u);
  // Hostile and blinking: nothing in the off phase; on the map a smaller square.
  target()->frame_flags = 0x2 | 0x800;
  work()->counter8 = 2;
  from = mark();
  Hud_DrawRadarSymbolA(g(), work(), target(), 100, 50, 0, 1);
  EXPECT_TRUE(sprites(from).empty());
  work()->counter8 = 4;
  Hud_DrawRadarSymbolA(g(), work(), target(), 100, 50, 0, 1);
  s = sprites(from);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].x0, 94);
  // Mission 0: the dot alone, then with the square and the blink.
  mission = 0;
  target()->frame_flags = 0;
  from = mark();
  Hud_DrawRadarSymbolB(g(), work(), target(), 100, 50, 0x11223344, 0);
  s = sprites(from);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].u, 480);
  EXPECT_EQ(s[0].x0, 99);
  EXPECT_EQ(s[0].x1, 101);
  target()->frame_flags = 0x200000 | 0x800;
  from = mark();
  Hud_DrawRadarSymbolB(g(), work(), target(), 100, 50, 0x11223344, 0);
  EXPECT_EQ(sprites(from).size(), 3u);
  // Another mission: one square coloured by kind; dead contacts draw nothing.
  mission = 3;
  target()->frame_flags = 0x4;
  from = mark();
  Hud_DrawRadarSymbolB(g(), work(), target(), 100, 50, 0x11223344, 0);
  EXPECT_EQ(sprites(from).size(), 1u);
  EXPECT_EQ(*g_HudColourCache, 0x7F7F1000u);
  target()->hit_points = 0;
  from = mark();
  Hud_DrawRadarSymbolA(g(), work(), target(), 100, 50, 0, 0);
  Hud_DrawRadarSymbolB(g(), work(), target(), 100, 50, 0, 0);
  EXPECT_EQ(mark(), from);
}

TEST_F(HudContacts, MatchPlayersAndMarks) {
  EXPECT_EQ(Hud_FindMatchPlayer(g(), target()), -1);  // not multiplayer
  play_mode = 2;
  players = 3;
  m.fake(NetMatch_GetPlayerObject, [](Game, s32 i) { return i == 2 ? hud_mem::kTarget | 1 : 0u; });
  m.fake(NetMatch_GetPlayerFlags, [](Game, s32 i) { return i == 2 ? 0x9u : 0u; });
  EXPECT_EQ(Hud_FindMatchPlayer(g(), target()), 2);
  EXPECT_EQ(Hud_IsMarkedPeer(g(), target()), 8);
  EXPECT_EQ(Hud_IsMarkedPeer(g(), player()), 0);
  flight().ability_flags = 0x10000080;
  EXPECT_EQ(Hud_IsRadarDisturbed(g()), 0x10000000u);
}

}  // namespace
