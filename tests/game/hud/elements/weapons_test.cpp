// The weapon and damage elements: launcher icons and overlays, the damage silhouette, counter
// fillers, digits and labels, the range gauge and the weapon-mode label.
#include "game/hud/elements/elements.h"
#include "game/player/player_combat.h"
#include "game/weapons/weapons.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

using namespace hud_elements_k;

constexpr u32 kYellow = 0x7F00607F;
constexpr u32 kWeaponsGreen = 0x7F406000;
constexpr u32 kOverride = 0x04000000;

class HudWeapons : public HudTest {
 protected:
  void SetUp() override {
    fake_elements = false;
    HudTest::SetUp();
    m.fake(Text_SpriteDrawDefault);
    layout.sprite(38, {10, 200, 42, 232}, {0, 0, 0, 0});  // two launchers
    layout.sprite(38, {50, 200, 82, 232}, {0, 0, 0, 0});
    layout.sprite(41, {100, 200, 140, 240}, {5, 6, 45, 46});  // the silhouette
    for (s32 l = 0; l < 4; ++l)                               // fillers, 100 pixels apart
      layout.sprite(36, {100.0f * l, 10, 100.0f * l + 6, 18}, {7, 8, 13, 16});
    for (s32 group : {32, 33, 34, kDamageTextGroup}) layout.sprite(group, {300, 10, 340, 20}, {0, 0, 0, 0});
    layout.sprite(18, {400, 100, 410, 200}, {1, 2, 3, 4});  // gauge bar, 100 high
    layout.sprite(17, {390, 100, 398, 104}, {0, 0, 0, 0});  // gauge marker
    bind_layout();
    work()->colour = kHudColourNormal;
    player_work(player())->weapon_select = 3;  // the standard missiles shown
    Player_SlotRecord(g(), 0)->rack_count = 2;
    Player_SlotRecord(g(), 0)->reload_time = 120;
    Player_SlotRecord(g(), 1)->rack_count = 1;
    Player_SlotRecord(g(), 1)->reload_time = 300;
    flight().max_hp = 100;
    player()->hit_points = 100;
    m.fake(Config_GetByte329, [this](Game, ConfigP) { return byte329; });
  }
  // The fillers drawn for each counter (the batch whose x lies in its 100-pixel column).
  std::array<s32, 4> fillers() {
    const u32 from = mark();
    Hud_DrawCounterFrames(g(), work());
    std::array<s32, 4> n{};
    for (const auto& p : draws(from)) n[static_cast<size_t>(p.v.at(0).x + 1) / 100] = static_cast<s32>(p.v.size() / 2);
    return n;
  }
  s8 byte329 = 2;
};

TEST_F(HudWeapons, LauncherOverlaysFollowTheTimers) {
  const struct {
    s16 timer, reload;
    s16 offset;
  } cases[] = {{-1, 120, 0}, {120, 120, 32}, {60, 120, 16}, {5, 0, 0} /* no division by 0 */, {-2, 120, 120}};
  for (const auto& c : cases) {
    Player_SlotRecord(g(), 0)->reload_time = c.reload;
    flight().weapon_obj_state[0] = -1;
    flight().weapon_obj_state[1] = c.timer;
    const u32 from = mark();
    Hud_DrawLauncherIcons(g(), work());
    const auto d = draws(from);
    ASSERT_EQ(d.size(), 5u) << c.timer;  // two icons with their overlays, the silhouette
    EXPECT_EQ(d[1].v[0].v, 0);           // the ready launcher: the whole overlay
    EXPECT_EQ(d[1].v[0].y, 200);
    EXPECT_EQ(d[2].v[0].x, 50);  // the second icon
    EXPECT_EQ(d[3].v[0].v, c.offset) << c.timer;
    EXPECT_EQ(d[3].v[0].y, 200 + c.offset) << c.timer;
    EXPECT_EQ(d[3].v[1].y, 232);
  }
}

TEST_F(HudWeapons, SpecialSlotOverrideShowsOneRoundAndNoLaunchers) {
  player_work(player())->weapon_select = 5;
  work()->slot_shown = 1;
  flight().state_flags = kOverride;
  flight().weapon_ammo[1] = 0;
  const u32 from = mark();
  Hud_DrawLauncherIcons(g(), work());
  EXPECT_EQ(draws(from).size(), 1u);  // the silhouette only
  Hud_DrawWeaponCounters(g(), work());
  EXPECT_NE(std::find(localized.begin(), localized.end(), 91), localized.end());
  bool one = false;
  for (const auto& t : texts) one |= t.kind == "number" && t.number == 1;
  EXPECT_TRUE(one);
  EXPECT_EQ(fillers()[2], 3);
}

TEST_F(HudWeapons, SilhouetteColourByHealth) {
  const struct {
    s16 hp;
    u32 hud;
    u8 counter;
    bool drawn;
    u32 colour;
  } cases[] = {
      {10, kHudColourNormal, 5, true, kHudColourWarning},
      {9, kHudColourNormal, 0, true, kHudColourWarning},
      {9, kHudColourNormal, 4, false, 0},
      {50, kHudColourNormal, 0, true, kYellow},
      {51, kHudColourNormal, 0, true, kWeaponsGreen},
      {80, kHudColourWarning, 6, true, kHudColourWarning},
  };
  for (const auto& c : cases) {
    player()->hit_points = c.hp;
    work()->colour = c.hud;
    work()->counter8 = c.counter;
    *g_HudColourCache = 0;
    const u32 from = mark();
    Hud_DrawLauncherIcons(g(), work());
    const auto d = draws(from);
    const bool drawn = !d.empty() && d.back().v[0].x == 100;
    EXPECT_EQ(drawn, c.drawn) << c.hp;
    if (c.drawn) { EXPECT_EQ(*g_HudColourCache, c.colour) << c.hp; }
  }
  // A maximum of no hit points reads as health 0 (red) without dividing by it.
  flight().max_hp = 0;
  work()->colour = kHudColourNormal;
  work()->counter8 = 0;
  Hud_DrawLauncherIcons(g(), work());
  EXPECT_EQ(*g_HudColourCache, kHudColourWarning);
}

TEST_F(HudWeapons, CounterFillersAndDigits) {
  flight().gun_rounds = 800;
  flight().weapon_ammo[0] = 127;
  flight().weapon_ammo[1] = 12;
  EXPECT_EQ(fillers(), (std::array<s32, 4>{1, 4, 2, 2}));  // damage 0: one digit of three
  Hud_DrawWeaponCounters(g(), work());
  ASSERT_EQ(texts.size(), 3u);  // gun rounds, special weapons, damage text
  EXPECT_EQ(texts[0].number, 800);
  EXPECT_EQ(texts[1].number, 12);
  EXPECT_EQ(texts[2].text, "0%");
  EXPECT_EQ(localized, (std::vector<s32>{93, 48, 50, 52 + flight().special_weapon_row}));

  // Gun digits hidden below 2; hit points of 1 in 1000 read as damage 99, never 100.
  byte329 = 1;
  flight().max_hp = 1000;
  player()->hit_points = 1;
  EXPECT_EQ(fillers(), (std::array<s32, 4>{4, 4, 2, 1}));
  texts.clear();
  Hud_DrawWeaponCounters(g(), work());
  EXPECT_EQ(texts.back().text, "99%");
  EXPECT_EQ(texts.size(), 2u);

  // Damage 100 fills its field; five-digit gun rounds get no fillers rather than -1.
  byte329 = 2;
  player()->hit_points = 0;
  flight().gun_rounds = 12345;
  flight().weapon_ammo[0] = 0;
  EXPECT_EQ(fillers(), (std::array<s32, 4>{0, 3, 2, 0}));
  localized.clear();
  flight().weapon_ammo[1] = 0;
  Hud_DrawWeaponCounters(g(), work());
  EXPECT_EQ(localized, (std::vector<s32>{93, 48, 49, 51}));
}

// The lock code keeps a slot's lock range as a distance times its range scale; the gauge shows
// the reach and the target's distance on one scale, so a target at the weapon's reach puts the
// marker as far along its span as the bar's top is along the bar.
TEST_F(HudWeapons, RangeGaugeShowsTheReachAndTheTargetOnOneScale) {
  m.plant(k_LockRangeScale, 2.0f);
  const f32 reach = kGaugeFullScale / 2;
  Player_SlotRecord(g(), 0)->lock_range = reach * 2.0f;
  work()->offset_x = 2;
  work()->offset_y = -3;
  u32 from = mark();
  Hud_DrawRangeGauge(g(), work());
  auto d = draws(from);
  ASSERT_EQ(d.size(), 1u);          // no target: the bar only
  EXPECT_EQ(d[0].v[0].y, 150 + 3);  // half of its 100 rows
  EXPECT_EQ(d[0].v[1].y, 200 + 3);
  EXPECT_EQ(d[0].v[0].x, 398);
  EXPECT_EQ(d[0].v[0].v, 2);  // squeezed, not cut
  flight().target_handle = target().addr() | 1;
  const struct {
    f32 distance, along;                                                          // the marker's share of its span
  } cases[] = {{reach, 0.5f}, {reach / 2, 0.25f}, {kGaugeFullScale * 10, 1.0f}};  // beyond: at the end
  for (const auto& c : cases) {
    target()->player_distance = c.distance;
    from = mark();
    Hud_DrawRangeGauge(g(), work());
    d = draws(from);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[1].v[0].y, hud_trunc(100 + c.along * kGaugeMarkerSpan + 3)) << c.distance;
  }
  // Hidden instruments or no range: nothing.
  work()->flags = kHudInstrumentsHidden;
  from = mark();
  Hud_DrawRangeGauge(g(), work());
  work()->flags = 0;
  Player_SlotRecord(g(), 0)->lock_range = 0;
  Hud_DrawRangeGauge(g(), work());
  EXPECT_EQ(mark(), from);
}

TEST_F(HudWeapons, ModeLabelOfTheTwoStateWeapon) {
  const u32 row = hud_mem::kScratch;
  flight().weapon_rows[1] = row;
  m.poke<u8>(row + 28, 12);
  Hud_DrawWeaponModeLabel(g(), work());
  EXPECT_TRUE(localized.empty());
  m.poke<u8>(row + 28, 13);
  Hud_DrawWeaponModeLabel(g(), work());
  player()->frame_flags = 0x100000;
  Hud_DrawWeaponModeLabel(g(), work());
  EXPECT_EQ(localized, (std::vector<s32>{183, 184}));
}

TEST_F(HudWeapons, PanelSpriteAtItsPoint) {
  screen();
  vtype();
  Gfx_BindTexture(g(), g_Gfx.ptr(), 1, 0);
  const Ptr<f32> point(hud_mem::kScratch);
  point[0] = 100.7f;
  point[1] = 121.2f;
  Hud_DrawPanelSprite(g(), point, 20, 10, 5, 0);
  run();
  EXPECT_TRUE(all_drawn(105, 100, 125, 110));
  EXPECT_FALSE(any_drawn(105, 110, 125, 112));
  EXPECT_EQ(*g_HudColourCache, kWeaponsGreen);
}

}  // namespace
