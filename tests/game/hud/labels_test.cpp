// The HUD's status labels: which labels a frame shows, the flashes and their ageing, the red box,
// the blink phase and the mission label choice.
#include "game/hud/hud_constants.h"
#include "game/mission/mission.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

class HudLabels : public HudTest {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    Hud_ResetFlashes(g());
    work()->sheet_texture = 77;
  }
  // The labels one frame draws.
  std::vector<s32> frame() {
    localized.clear();
    Hud_DrawFlashes(g(), work());
    return localized;
  }
  void status(u32 bits) { flight().state_flags = bits; }
};

using Labels = std::vector<s32>;

TEST_F(HudLabels, StatusWordsChooseTheLabelsOfEachSlot) {
  const struct {
    u32 object_flags, status, ability;
    Labels want;
  } cases[] = {
      {0, 0, 0, {}},
      {0x80000, 0, 0, {37}},
      {0x40000, 0x200000 | 0x100000, 0, {33, 2}},
      {0, 0x100000 | 0x1000000, 0, {1}},
      {0, 0x40 | 0x800000, 0, {40}},
      {0, 0x800000 | 0x8, 0, {32, 35}},  // an alert with no slot label: label 32 first
      {0, 0x8, 0, {32, 36}},
      {0, 0x400000, 0, {8}},
      {0, 0, 0x40000000, {17}},
      {0, 0x4000000, 0, {44}},
  };
  for (const auto& c : cases) {
    player()->frame_flags = c.object_flags;
    status(c.status);
    flight().ability_flags = c.ability;
    EXPECT_EQ(frame(), c.want) << std::hex << c.status;
  }
  player()->frame_flags = 0;
  status(0x80000);
  EXPECT_EQ(frame(), (Labels{32, 34}));
  // With a slot label the alert shows no label 32.
  status(0x100000 | 0x80000);
  EXPECT_EQ(frame(), (Labels{1, 34}));
  // Mission result bit: no hazard label.
  status(0x400000);
  g_MissionWork->flags = MISSIONF_CLEARED;
  EXPECT_EQ(frame(), Labels{});
}

TEST_F(HudLabels, SlotFlashesShowInPriorityAndAgeOnlyWhenShown) {
  Hud_StartSlotFlash(g(), 50, 1);
  Hud_StartSlotFlash(g(), 51, 2);
  Hud_StartSlotFlash(g(), 52, 1);  // clears slot 2
  EXPECT_EQ(*g_HudSlotFlash[2], 255);
  Hud_StartSlotFlash(g(), 53, 2);  // slots 0 and 1 stay
  Hud_StartSlotFlash(g(), 54, 0);  // clears 1 and 2
  EXPECT_EQ(*g_HudSlotFlash[1], 255);
  Hud_StartSlotFlash(g(), 55, 1);
  // Slot 0 wins for 61 frames; slot 1 keeps its timer meanwhile.
  for (s32 i = 0; i < 61; ++i) ASSERT_EQ(frame(), Labels{54}) << i;
  EXPECT_EQ(*g_HudSlotFlashTimer[1], 60);
  EXPECT_EQ(frame(), Labels{55});
  // Out-of-range slots start nothing.
  Hud_StartSlotFlash(g(), 60, 3);
  Hud_StartSlotFlashLong(g(), 60, -1);
  EXPECT_EQ(*g_HudSlotFlash[0], 255);
  Hud_StartSlotFlashLong(g(), 61, 0);
  EXPECT_EQ(*g_HudSlotFlashTimer[0], 120);
}

TEST_F(HudLabels, FireFlashShowsForSixtyOneFrames) {
  Hud_StartFireFlash(g(), 42);
  for (s32 i = 0; i < 61; ++i) ASSERT_EQ(frame(), Labels{42}) << i;
  EXPECT_EQ(frame(), Labels{});
  EXPECT_EQ(*g_HudFireFlash[0], 255);
}

TEST_F(HudLabels, ResultStateShowsOnlyTheResultLabels) {
  g_MissionWork->state = MISSION_RESULT;
  Hud_StartSlotFlash(g(), 7, 0);
  Hud_StartFireFlash(g(), 41);
  status(0x8);  // an alert: no label 32 in the result state
  EXPECT_EQ(frame(), Labels{7});
  Hud_StartSlotFlash(g(), 9, 0);
  EXPECT_EQ(frame(), Labels{});
  // A special flight mode shows them all (label 39 only outside the result state).
  special = 1;
  Hud_StartSlotFlash(g(), 9, 0);
  EXPECT_EQ(frame(), (Labels{9, 36, 41}));
  g_MissionWork->state = MISSION_PHASE2;
  EXPECT_EQ(frame(), (Labels{9, 36, 41, 39}));
}

TEST_F(HudLabels, MultiplayerOutLabelReplacesTheNotices) {
  play_mode = 2;
  m.fake(NetStats_IsOut, [](Game, s32) { return 1; });
  status(0x200000 | 0x20);
  EXPECT_EQ(frame(), Labels{18});
  status(0x200000);
  EXPECT_EQ(frame(), Labels{2});
  m.fake(NetStats_IsOut, [](Game, s32) { return 0; });
  status(0x200000 | 0x20);
  EXPECT_EQ(frame(), Labels{});
}

TEST_F(HudLabels, BlinkPhaseIsTwoFramesRedInFour) {
  status(0x40);
  std::vector<s32> phases;
  for (s32 i = 0; i < 8; ++i) phases.push_back(Hud_BlinkPhase(g()));
  EXPECT_EQ(phases, (std::vector<s32>{0, 1, 1, 0, 0, 1, 1, 0}));
  status(0);
  player()->frame_flags = 0x80000;
  EXPECT_EQ(Hud_BlinkPhase(g()), 1);
  EXPECT_EQ(*g_HudBlinkCounter, 0u);
  player()->frame_flags = 0;
  EXPECT_EQ(Hud_BlinkPhase(g()), 0);
}

TEST_F(HudLabels, MissionLabelChoice) {
  play_mode = 2;
  EXPECT_EQ(Hud_SelectLabelId(g(), 0, 0), 162);
  EXPECT_EQ(Hud_SelectLabelId(g(), 6, 0), 164);
  EXPECT_EQ(Hud_SelectLabelId(g(), 7, 0), 166);
  EXPECT_EQ(Hud_SelectLabelId(g(), 8, 0), 160);
  EXPECT_EQ(Hud_SelectLabelId(g(), 9, 0), -1);
  EXPECT_EQ(Hud_SelectLabelId(g(), 0, 1), -1);
  play_mode = 0;
  g_MissionWork->flags = 0;
  EXPECT_EQ(Hud_SelectLabelId(g(), 3, 0), -1);
  g_MissionWork->flags = MISSIONF_HUD_LABEL_A;
  EXPECT_EQ(Hud_SelectLabelId(g(), 3, 2), g_HudLabelBases[3][0] + 2);
  g_MissionWork->flags = MISSIONF_HUD_LABEL_A | MISSIONF_HUD_LABEL_B;
  EXPECT_EQ(Hud_SelectLabelId(g(), 3, 1), g_HudLabelBases[3][1] + 1);
  EXPECT_EQ(Hud_SelectLabelId(g(), 3, -1), -1);
  EXPECT_EQ(Hud_SelectLabelId(g(), 0, 0), -1);  // a mission without labels
  EXPECT_EQ(Hud_SelectLabelId(g(), kHudLabelMissions, 0), -1);
  EXPECT_EQ(Hud_SelectLabelId(g(), -1, 0), -1);
}

TEST_F(HudLabels, RedBoxIsDrawnBehindASlotLabel) {
  screen();
  Hud_StartSlotFlash(g(), 50, 0);
  const u32 from = mark();
  frame();
  std::vector<u32> w = list_words(from);
  // Its own vertex type, then the sprite batches' again.
  ASSERT_GE(w.size(), 2u);
  EXPECT_NE(std::find(w.begin(), w.end(), 0x1280011Eu), w.end());
  EXPECT_EQ(w.back() == kHudVertexType || std::find(w.begin(), w.end(), kHudVertexType) != w.end(), true);
  run();
  EXPECT_TRUE(all_drawn(224, 98, 256, 114));
  EXPECT_FALSE(any_drawn(200, 80, 224, 98));
  EXPECT_FALSE(any_drawn(256, 114, 270, 120));
  // Red: 5 bits of red, nothing else.
  EXPECT_EQ(px(230, 100), 0x001F);
}

}  // namespace
