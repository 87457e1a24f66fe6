// The mission-status elements: label, meter icon and bar, counter and clock.
#include "game/engine/resources/res_registry.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/mission/mission.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/net_sync.h"
#include "tests/game/hud/hud_fixture.h"

namespace {

using namespace hud_elements_k;

// The fixture lays out the four sprites that these elements draw in and stands in for the mission
// and config getters with fakes. A test sets a member or a flag, draws into the display list, then
// checks the recorded texts, the list words or the vertices.
class HudMissionStatus : public HudTest {
 protected:
  void SetUp() override {
    fake_elements = false;
    HudTest::SetUp();
    layout.sprite(20, {10, 240, 100, 255}, {0, 0, 0, 0});
    layout.sprite(22, {400, 10, 470, 25}, {0, 0, 0, 0});
    layout.sprite(69, {20, 60, 52, 92}, {0, 0, 0, 0});
    layout.sprite(70, {60, 60, 160, 70}, {0, 0, 0, 0});
    bind_layout();
    work()->colour = kHudColourNormal;
    work()->mission_texture2 = 44;
    g_MissionWork->flags = MISSIONF_HUD_LABEL_A;  // mission 3 has a label
    resources[kIcons] = hud_mem::kScratch + 0x800;
    // Icon i has a four-byte entry at offset 4 + 4 * i, with u in byte 1 and v in byte 2, so icon
    // 1 starts at offset 8.
    m.poke<u8>(hud_mem::kScratch + 0x800 + 4 + 1, 16);  // icon 0 at (16, 32)
    m.poke<u8>(hud_mem::kScratch + 0x800 + 4 + 2, 32);
    m.poke<u8>(hud_mem::kScratch + 0x800 + 8 + 1, 80);  // icon 1 at (80, 96)
    m.poke<u8>(hud_mem::kScratch + 0x800 + 8 + 2, 96);
    // The fakes read the members when they are called, so a test can change goal or frames between
    // two draws without faking again.
    m.fake(Config_GetWord280, [this](Game, ConfigP) { return counter; });
    m.fake(Mission_GetScoreTarget, [this](Game) { return goal; });
    m.fake(Mission_GetRemainingFrames, [this](Game) { return frames; });
    m.fake(Config_GetWord272, [this](Game, ConfigP) { return end; });
    m.fake(Config_GetTimeMicros, [this](Game, ConfigP) { return now; });
  }
  static constexpr s32 kIcons = 33;
  // Clearing first makes index 0 the text of this very call, which also lets a test look at
  // texts[0] after the last clock.
  std::string clock() {
    texts.clear();
    Hud_DrawClock(g(), work());
    return texts.at(0).text;
  }
  // The -1 defaults stand for a missing value: the counter then draws a bare number, and the
  // multiplayer clock draws dashes.
  s32 counter = 7, goal = -1, frames = 0, end = -1;
  u32 now = 0;
};

TEST_F(HudMissionStatus, LabelAndMeterOnlyWithALabel) {
  const u32 from = mark();
  *g_HudMeter = 0.5f;
  Hud_DrawMissionLabel(g(), work());
  Hud_DrawMeterIcon(g(), work());
  Hud_DrawMeterBar(g(), work());
  EXPECT_EQ(localized, std::vector<s32>{g_HudLabelBases[3][0]});
  const auto p = prims(from);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1], 0x04040004u);  // the bar: a strip of four
  EXPECT_EQ(list_words(from).back(), kHudVertexType);
  g_MissionWork->flags = 0;  // no label: nothing
  // An unchanged mark after the three calls proves that not a single word was added to the list.
  const u32 again = mark();
  Hud_DrawMissionLabel(g(), work());
  Hud_DrawMeterIcon(g(), work());
  Hud_DrawMeterBar(g(), work());
  EXPECT_EQ(mark(), again);
}

TEST_F(HudMissionStatus, MeterBarWidthAndColour) {
  const struct {
    f32 meter;
    s32 width;
    u32 colour;
  } cases[] = {{0.0f, 0, 0xBF609000}, {kMeterLow, 25, 0xBF009090}, {0.5f, 50, 0xBF009090}, {1.0f, 100, 0xBF000090}};
  for (const auto& c : cases) {
    *g_HudMeter = c.meter;
    const u32 from = mark();
    Hud_DrawMeterBar(g(), work());
    u32 base = 0, vaddr = 0;
    // The vertex address comes in two words: bits 16 to 19 of the 0x10 word become address bits 24
    // to 27, and the 0x01 word holds the low 24 bits. 0x10090000 gives a base of 0x09000000.
    for (u32 w : list_words(from)) {
      if (w >> 24 == 0x10) base = (w << 8) & 0x0F000000;
      if (w >> 24 == 0x01) vaddr = base | (w & 0xFFFFFF);
    }
    // Vertices are three s16 each, six bytes apart, so offset 6 is the second one's x and offset
    // 14 the third one's y. A meter of 0.5 covers 50 of the sprite's 100 pixels.
    EXPECT_EQ(m.peek<s16>(vaddr + 6) - m.peek<s16>(vaddr), c.width) << c.meter;
    EXPECT_EQ(m.peek<s16>(vaddr + 14), 70) << c.meter;
    EXPECT_EQ(*g_HudColourCache, c.colour) << c.meter;
  }
}

TEST_F(HudMissionStatus, MeterIconFollowsTheMissionFlag) {
  u32 from = mark();
  Hud_DrawMeterIcon(g(), work());
  auto v = last_vertices(from);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].u, 16);
  EXPECT_EQ(v[1].v, 96);
  EXPECT_EQ(v[0].x, 20);
  g_MissionWork->flags = MISSIONF_HUD_LABEL_B;
  from = mark();
  Hud_DrawMeterIcon(g(), work());
  v = last_vertices(from);
  EXPECT_EQ(v[0].u, 80);
  EXPECT_EQ(binds.back(), "texture 44");
}

TEST_F(HudMissionStatus, CounterWithAndWithoutGoal) {
  Hud_DrawMissionCounter(g(), work());
  // A goal of 0 counts as no goal, just like -1, so "7/0" never appears.
  goal = 0;
  Hud_DrawMissionCounter(g(), work());
  goal = 12;
  Hud_DrawMissionCounter(g(), work());
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].number, 7);
  EXPECT_EQ(texts[1].number, 7);
  EXPECT_EQ(texts[2].text, "7/12");
  EXPECT_EQ(texts[2].x, 10);
  // A team battle shows none.
  play_mode = 2;
  goal = -1;
  m.poke<u8>(hud_mem::kRules + 1, 1);
  texts.clear();
  Hud_DrawMissionCounter(g(), work());
  EXPECT_TRUE(texts.empty());
}

TEST_F(HudMissionStatus, MultiplayerScoreBlinksTheWonPart) {
  play_mode = 2;
  m.poke<u8>(hud_mem::kRules + 3, 2);
  m.poke<u8>(hud_mem::kRules + 14, 1);
  m.fake(NetStats_GetScore, [](Game, s32) { return 40; });
  m.fake(Net_GetLocalPlayer, [](Game) { return 0; });
  m.fake(NetStats_GetKills, [](Game, s32) { return 3; });
  m.fake(NetRules_GetValue3, [](Game) { return 50; });
  m.fake(NetRules_GetValue12, [](Game) { return 9; });
  m.fake(NetMatch_IsRunning, [](Game) { return 0; });
  // The low digit is the winner's player number plus one, so 1 matches local player 0. The high
  // digit picks the part that blinks: 2 the score, 4 the kills.
  u32 result = 0x21;
  m.fake(NetMatch_GetResultByte, [&](Game) { return result; });
  work()->counter8 = 4;
  Hud_DrawMissionCounter(g(), work());
  EXPECT_EQ(texts.back().text, "40/50  3/9");
  work()->counter8 = 5;  // 3 frames in 8: the score part blanks, the rest stays in place
  Hud_DrawMissionCounter(g(), work());
  EXPECT_EQ(texts.back().text, "  3/9");
  EXPECT_EQ(texts.back().x, 10 + 108);
  result = 0x41;
  Hud_DrawMissionCounter(g(), work());
  EXPECT_EQ(texts.back().text, "40/50");
  result = 0x22;  // another player won
  Hud_DrawMissionCounter(g(), work());
  EXPECT_EQ(texts.back().text, "40/50  3/9");
}

TEST_F(HudMissionStatus, Clocks) {
  frames = 0;
  EXPECT_EQ(clock(), "00:00.00");
  // 107999 frames are 3599 seconds and 29 ticks, and 29 * 100 / 30 is cut to 96, not rounded to
  // 97.
  frames = 30 * 60 * 60 - 1;  // one mission tick (of 30 a second) short of an hour
  EXPECT_EQ(clock(), "59:59.96");
  frames = 90;
  EXPECT_EQ(clock(), "00:03.00");
  play_mode = 2;
  EXPECT_EQ(clock(), "--:--.--");
  end = 5000000;
  now = 6000000;  // the end has passed
  EXPECT_EQ(clock(), "00:00.00");
  // In multiplayer the clock shows end minus now in microseconds: 65250000 is one minute, 5
  // seconds and 25 hundredths.
  end = 65 * 1000000 + 250000;
  now = 0;
  EXPECT_EQ(clock(), "01:05.25");
  EXPECT_EQ(texts[0].x, 400);
}

}  // namespace
