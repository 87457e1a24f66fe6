// The multiplayer panels: team panels and score lines, player rows, the objective text and the
// down notice.
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/hud/panels/panels.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/net_sync.h"
#include "tests/game/hud/hud_fixture.h"
#include "tests/support/registration.h"

namespace {

// Colours are packed alpha, blue, green, red from the top byte down: 0x7F17177F has red 0x7F in
// its lowest byte and 0x17 each for green and blue.
constexpr u32 kPanelsRed = 0x7F17177F;
constexpr u32 kPanelsBlue = 0x7F7F1000;
// Each slot is 0x40 bytes, so a name longer than 63 characters would run its terminator into the
// next member's slot.
constexpr u32 kNames = hud_mem::kScratch + 0x100;  // member i's name at + 0x40 i
constexpr u32 kScores = hud_mem::kScratch + 0x80;

// Stands in for a running match: the fakes read this class's fields at each call, so a test can
// change lives, running, result or flags between two draws without registering anything again.
class HudPanels : public HudTest {
 protected:
  void SetUp() override {
    fake_elements = false;
    HudTest::SetUp();
    play_mode = 2;
    for (s32 r = 0; r < 8; ++r) layout.sprite(105 + r, {10, 20.0f + 30 * r, 100, 30.0f + 30 * r}, {0, 0, 0, 0});
    layout.sprite(20, {300, 10, 400, 20}, {0, 0, 0, 0});
    layout.sprite(90, {200, 100, 280, 110}, {0, 0, 0, 0});
    bind_layout();
    work()->colour = kHudColourNormal;
    for (s32 i = 0; i < 4; ++i) {
      name(i, std::string("P") + std::to_string(i));
      hud_unit(ObjectP(hud_mem::kUnits + 0x200 * static_cast<u32>(i)))->hit_points = 1;
    }
    // The handle is the unit's address with its low bit set; units lie 0x200 apart, so member 2
    // gives kUnits + 0x401.
    m.fake(NetMatch_GetPlayerObject, [](Game, s32 i) { return (hud_mem::kUnits + 0x200 * static_cast<u32>(i)) | 1; });
    // count() comes first because operator[] would insert an entry; a member the test has not
    // named reads as 0.
    m.fake(NetMatch_GetPlayerFlags, [this](Game, s32 i) { return flags.count(i) ? flags[i] : 0u; });
    m.fake(Net_GetMemberName, [](Game, s32 i) { return Ptr<char>(kNames + 0x40 * static_cast<u32>(i)); });
    m.fake(NetStats_GetScore, [](Game, s32 i) { return 10 * i; });
    m.fake(NetStats_GetKills, [](Game, s32) { return 0; });
    m.fake(NetStats_GetDeaths, [](Game, s32) { return 1; });
    m.fake(NetRules_GetLifeLimit, [this](Game) { return lives; });
    m.fake(NetRules_GetValue3, [](Game) { return 50; });
    m.fake(NetMatch_IsRunning, [this](Game) { return running; });
    m.fake(NetMatch_GetResultByte, [this](Game) { return result; });
    // With -1 the score lines carry the score alone, as in "7/50"; the mode text test fakes 3 over
    // it to get "1/3" added.
    m.fake(NetMatch_QueryModeValue, [](Game) { return -1; });
    m.fake(NetMatch_GetLocalTeamWord, [this](Game) { return local_team; });
    m.fake(NetMatch_TeamWordPtr, [](Game, s32 t) { return Ptr<s32>(kScores + 4 * static_cast<u32>(t)); });
    m.fake(Hud_SetColour, [this](Game, u32 c) { colours.push_back(c); });
    m.poke<s32>(kScores, 7);
    m.poke<s32>(kScores + 4, 9);
  }
  void name(s32 i, const std::string& s) {
    for (size_t k = 0; k <= s.size(); ++k)
      m.poke<u8>(kNames + 0x40 * static_cast<u32>(i) + static_cast<u32>(k), k < s.size() ? static_cast<u8>(s[k]) : 0);
  }
  void team_battle() { m.poke<u8>(hud_mem::kRules + 1, 1); }
  std::map<s32, u32> flags;
  std::vector<u32> colours;
  s32 lives = -1, running = 1;
  u32 result = 0;
};

TEST_F(HudPanels, TeamOnePanelsAndScoreLines) {
  team_battle();
  local_team = 1;
  // The second panel and score line move down with the number of team mates: with 2, the panel's
  // top is 32 * 2 + 25 = 89 and the score lines are 31 * 2 + 18 = 80 apart.
  work()->team_mates = 2;
  const u32 from = mark();
  Hud_DrawTeamPanels(g(), work());
  const auto d = draws(from);
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(colours, (std::vector<u32>{kPanelsBlue, kPanelsRed}));
  EXPECT_EQ(d[1].v[0].y, 32 * 2 + 25);
  EXPECT_EQ(d[0].v[0].u, 88);
  // With 5 here a line is the bare score; the tests that leave this byte alone get the "/50" of
  // NetRules_GetValue3 after it.
  m.poke<u8>(hud_mem::kRules + 3, 5);
  Hud_DrawTeamScores(g(), work());
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "9");  // the local team 1's score first
  EXPECT_EQ(texts[0].colour, kPanelsBlue);
  EXPECT_EQ(texts[1].text, "7");
  EXPECT_EQ(texts[1].colour, kPanelsRed);
  EXPECT_EQ(texts[1].y - texts[0].y, 31 * 2 + 18);
  // Outside team battles: one green panel and no score lines.
  m.poke<u8>(hud_mem::kRules + 1, 0);
  colours.clear();
  texts.clear();
  Hud_DrawTeamPanels(g(), work());
  Hud_DrawTeamScores(g(), work());
  EXPECT_EQ(colours, std::vector<u32>{0x7F406000});
  EXPECT_TRUE(texts.empty());
}

TEST_F(HudPanels, TheWinningScoreBlinksInPlace) {
  team_battle();
  running = 0;
  result = 0x20 | 0x1;  // team 0 won
  // The values 5 and 4 differ only in bit 0: the odd one empties the winner's score and the even
  // one shows it. The loser's line keeps its text and x 300 while the winner's is hidden.
  work()->counter8 = 5;
  Hud_DrawTeamScores(g(), work());
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "");  // team 0's score emptied, the rest of its line in place
  EXPECT_GT(texts[0].x, 300);
  EXPECT_EQ(texts[1].text, "9/50");
  EXPECT_EQ(texts[1].x, 300);
  work()->counter8 = 4;
  texts.clear();
  Hud_DrawTeamScores(g(), work());
  EXPECT_EQ(texts[0].text, "7/50");
  EXPECT_EQ(texts[0].x, 300);
}

TEST_F(HudPanels, ModeTextsAndTheirMarkerBlink) {
  team_battle();
  m.fake(NetMatch_QueryModeValue, [](Game) { return 3; });
  m.fake(NetMatch_GetTeamByte, [](Game, s32 t) { return t + 1; });
  mission = 0;
  flight().state_flags = 0x20000000;  // team 0's marker
  work()->counter8 = 2;
  Hud_DrawTeamScores(g(), work());
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "7/50 1/3");
  EXPECT_EQ(texts[1].text, "9/50 2/3");
  work()->counter8 = 3;  // both low bits: the marked team's mode text is hidden
  texts.clear();
  Hud_DrawTeamScores(g(), work());
  // Only the mode text goes; the space that separates it from the score is still drawn.
  EXPECT_EQ(texts[0].text, "7/50 ");
  EXPECT_EQ(texts[1].text, "9/50 2/3");
}

TEST_F(HudPanels, FreeForAllRowsInPlayerOrder) {
  players = 4;
  std::vector<std::pair<s32, s32>> rows;
  m.fake(Hud_DrawPlayerRow, [&](Game, HudWorkP, s32 i, s32 row) { rows.push_back({i, row}); });
  // A stale 0xFF is planted so that the 0 read afterwards proves Hud_DrawPlayerList itself clears
  // the byte; the row drawer is faked and cannot have done it.
  m.poke<u8>(g_PlayerAircraft.ptr().addr() + 528, 0xFF);
  Hud_DrawPlayerList(g(), work());
  EXPECT_EQ(rows, (std::vector<std::pair<s32, s32>>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(m.peek<u8>(g_PlayerAircraft.ptr().addr() + 528), 0);
}

TEST_F(HudPanels, StatusLabelAndLives) {
  // Held by reference so that later calls show up in it. It is not emptied between the draws, so
  // the second row's label is at[1]; element 1 of a recorded call is the label's number.
  auto& at = m.fake(Text_DrawLocalizedAt);
  lives = 3;
  flags[1] = 0x1;
  Hud_DrawPlayerRow(g(), work(), 1, 1);
  ASSERT_EQ(at.count(), 1u);
  EXPECT_EQ(std::get<1>(at[0]), 197);
  for (const auto& t : texts) EXPECT_NE(t.kind, "number");  // no lives shown
  texts.clear();
  flags[1] = 0x4;
  Hud_DrawPlayerRow(g(), work(), 1, 1);
  EXPECT_EQ(std::get<1>(at[1]), 201);
  ASSERT_EQ(texts.back().kind, "number");
  // The limit of 3 lives less the 1 death the fixture reports leaves 2.
  EXPECT_EQ(texts.back().number, 2);
  EXPECT_EQ(texts.back().colour, 0x7F004F7Fu);
}

TEST_F(HudPanels, WinnersNameIsMarkedInsideItsBuffer) {
  running = 0;
  result = 0x2;  // player 1 won
  Hud_DrawPlayerRow(g(), work(), 1, 1);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0].text, std::string("P1") + static_cast<char>(169));
  // A name as long as the buffer is cut, and the mark not written past it.
  std::string long_name(300, 'N');
  for (size_t k = 0; k < long_name.size(); ++k) m.poke<u8>(hud_mem::kScratch + 0x2000 + static_cast<u32>(k), 'N');
  m.poke<u8>(hud_mem::kScratch + 0x2000 + 300, 0);
  m.fake(Net_GetMemberName, [](Game, s32) { return Ptr<char>(hud_mem::kScratch + 0x2000); });
  texts.clear();
  Hud_DrawPlayerRow(g(), work(), 1, 1);
  // 255 characters and the terminator fill a 256-byte buffer, so no room remains for the mark.
  EXPECT_EQ(texts[0].text, std::string(255, 'N'));
}

TEST_F(HudPanels, ObjectiveTextOfTheOtherTeamInMissionEight) {
  const u32 table = hud_mem::kScratch + 0x800;
  resources[kLocLabelResource] = table;
  // The rows start after 4 bytes at the head of the table, and the objective takes its position
  // and colour from row 44.
  const LocLabelRowP row(table + 4 + sizeof(LocLabelRow) * 44);
  row->x = 120;
  row->y = 40;
  row->colour = 0x7F123456;
  const u32 text = hud_mem::kScratch + 0x700;
  m.poke<u8>(text, 9);
  m.poke<u8>(text + 1, 'G');
  Hud_SetSlotWord(g(), 1, text);
  // g_HudSlotWords is 8 bytes, two words, so only slots 0 and 1 exist; storing slot 7 would write
  // 28 bytes past its start.
  Hud_SetSlotWord(g(), 7, text);  // no such slot: nothing written
  Hud_DrawObjectiveText(g(), work());
  EXPECT_TRUE(texts.empty());  // not mission 8
  mission = 8;
  Hud_DrawObjectiveText(g(), work());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "G");
  EXPECT_EQ(texts[0].x, 120);
  EXPECT_EQ(texts[0].colour, 0x7F123456u);
  Hud_ClearSlotWords(g());
  Hud_DrawObjectiveText(g(), work());
  EXPECT_EQ(texts.size(), 1u);
}

TEST_F(HudPanels, DownNotice) {
  flight().state_flags = 0x20;
  flight().respawn_countdown = 100;
  m.fake(NetStats_IsOut, [](Game, s32) { return 1; });
  Hud_DrawRespawnNotice(g(), work());
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "4");  // 100 / 32 + 1
  m.fake(NetStats_IsOut, [](Game, s32) { return 0; });
  // The notice is still hidden at 32 and appears at 33, so the lower bound is exclusive.
  work()->counter64 = 32;
  Hud_DrawRespawnNotice(g(), work());
  EXPECT_TRUE(localized.empty());
  work()->counter64 = 33;
  Hud_DrawRespawnNotice(g(), work());
  EXPECT_EQ(localized, std::vector<s32>{206});
  running = 0;
  Hud_DrawRespawnNotice(g(), work());
  // The recording keeps its earlier entry, so a size still at 1 means the stopped match added
  // nothing.
  EXPECT_EQ(localized.size(), 1u);
}

TEST_F(HudPanels, NameLineStatusFromTheMemberAndTheBits) {
  auto& at = m.fake(Text_DrawLocalizedAt);
  const u32 info = hud_mem::kScratch + 0xC00;
  m.fake(Net_GetSessionInfo, [=](Game) { return NetSessionP(info); });
  Hud_DrawPlayerNameLine(g(), work(), 2, 1);
  EXPECT_TRUE(texts.empty());  // no status: nothing
  // Each member has its own bit: 1 << 2 gives member 2 a status, where the same line drew nothing
  // before.
  m.poke<u8>(g_PlayerAircraft.ptr().addr() + 529, 1 << 2);
  // A negative number selects the member by its magnitude, and the name comes out red: -2 draws
  // "P2" in kPanelsRed.
  Hud_DrawPlayerNameLine(g(), work(), -2, 1);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "P2");
  EXPECT_EQ(texts[0].colour, kPanelsRed);
  ASSERT_EQ(at.count(), 1u);
  EXPECT_EQ(std::get<1>(at[0]), 188);
  EXPECT_EQ(std::get<2>(at[0]), 10 + 5 * 2);
  // Member records are 36 bytes each from offset 24, so this is byte 12 of member 2's record, at
  // 24 + 72 + 12 = 108. Setting it turns label 188 into 189.
  m.poke<u8>(info + 24 + 36 * 2 + 12, 1);
  Hud_DrawPlayerNameLine(g(), work(), 2, 1);
  EXPECT_EQ(std::get<1>(at[1]), 189);
}

TEST_F(HudPanels, FunctionsAndSlotWordsRegistered) {
  expect_functions_at(
      {FUNCTION_AT(Hud_SetSlotWord), FUNCTION_AT(Hud_DrawPlayerRow), FUNCTION_AT(Hud_DrawPlayerNameLine),
       FUNCTION_AT(Hud_ClearSlotWords), FUNCTION_AT(Hud_DrawTeamPanels), FUNCTION_AT(Hud_DrawTeamScores),
       FUNCTION_AT(Hud_DrawPlayerList), FUNCTION_AT(Hud_DrawObjectiveText), FUNCTION_AT(Hud_DrawRespawnNotice)});
  expect_data_at({{0x08a9f9b4, "g_HudSlotWords", 8}});
}

}  // namespace
