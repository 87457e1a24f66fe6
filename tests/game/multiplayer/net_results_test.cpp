// The results: the tables (order, states, ranks, team sums), the rows of every result window,
// the rank window's counting, final form and insignia, the unlocks, the progress update.
#include <array>
#include <cstring>
#include <functional>

#include "game/engine/config/config.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/gelist/ge_modules.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/results/results.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/game/multiplayer/net_stats_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace net_test;

// One written item row.
struct ResultRow {
  u16 group;
  // No row checked in these tests opens a window, so -1 is expected throughout.
  s16 opens;
  s32 label;
  u32 flags;
  // In a plain row value is the number or text shown and value2 is 0. In a row with columns value
  // is their count and value2 the address of the first one.
  s32 value, value2;
  bool operator==(const ResultRow&) const = default;
};
// Flags print in hex because they are sums of bits, and the stream returns to decimal for the
// values after them.
std::ostream& operator<<(std::ostream& o, const ResultRow& r) {
  return o << "{" << r.group << ", " << r.opens << ", " << r.label << ", 0x" << std::hex << r.flags << std::dec << ", "
           << r.value << ", " << r.value2 << "}";
}
// One column of a row, eight bytes in the game's memory: the kind at 0, the place at 2, the value
// at 4. columns() reads them in this layout.
struct ResultColumn {
  u16 kind;
  s16 x;
  s32 value;
  bool operator==(const ResultColumn&) const = default;
};
std::ostream& operator<<(std::ostream& o, const ResultColumn& c) {
  return o << "{0x" << std::hex << c.kind << std::dec << ", " << c.x << ", " << c.value << "}";
}

// Calls the table and window builders directly, without running the state. The fakes answer from
// result and active at the moment of the call, so a test can change either between two builds. The
// rows are then read back from g_NetResultItems.
class ResultsTest : public NetResultsTest {
 protected:
  void SetUp() override {
    NetResultsTest::SetUp();
    m.fake(NetMatch_GetResultByte, [this](Game) { return result; });
    m.fake(NetMatch_GetActiveSlotCount, [this](Game) { return active; });
    // Gives the builder a real address to read from; a test pokes the two teams' bytes there.
    m.fake(NetMatch_TeamBytePtr, [](Game, s32 t) { return Ptr<u8>(kTeamBytes + static_cast<u32>(t)); });
    // A computer slot's label thereby shows its slot: 0x702 is slot 2.
    m.fake(Net_GetCpuSlotValue, [](Game, s32 slot) { return 0x700 + slot; });
    m.fake(Menu_ItemSetFlags);
    // Kept by item number, so a later label for the same item replaces the earlier one.
    m.fake(Menu_ItemSetLabel, [this](Game, ObjectP, s32 label, s32 item) { labels[item] = label; });
    m.fake(Menu_ItemSetValue, [this](Game, ObjectP, u32 value, s32 item) { values[item] = value; });
    m.fake(Menu_ItemSetValue2);
    for (s32 i = 0; i < kNetMaxPlayers; ++i) { std::snprintf(g_NetSession->members[i].nickname, 9, "P%d", i); }
    // The three texts of a versus row without an opponent: its label, then its two columns.
    m.poke<u32>(k_NetVersusEmptyTexts.addr, 0xE0);
    m.poke<u32>(k_NetVersusEmptyTexts.addr + 4, 0xE1);
    m.poke<u32>(k_NetVersusEmptyTexts.addr + 8, 0xE2);
    // Mode 4 gets 7, the label used for blank rows; any other mode gets 990 plus its number, so
    // mode 3 shows 993.
    for (u32 mode = 0; mode < 6; ++mode) m.poke<s32>(k_NetModeTeamLabels.addr + 4 * mode, mode == 4 ? 7 : 990 + mode);
    // Four formats that give different text, so a result such as MAX or 160000! tells which of
    // them was used.
    poke_text(k_NetRankPointsFormat.addr(), "%d");
    poke_text(k_NetRankPointsFullFormat.addr(), "MAX");
    poke_text(k_NetRankTotalFormat.addr(), "%d/%d");
    poke_text(k_NetRankTopFormat.addr(), "%d!");
  }
  // The added 1 carries the terminating zero, which text() needs to find the end.
  void poke_text(u32 addr, const char* s) { m.poke_bytes(addr, reinterpret_cast<const u8*>(s), std::strlen(s) + 1); }
  // Reads up to the first zero byte and has no other limit, so the address must hold a terminated
  // string.
  std::string text(u32 addr) {
    std::string s;
    for (u8 c; (c = m.peek<u8>(addr + static_cast<u32>(s.size()))) != 0;) s.push_back(static_cast<char>(c));
    return s;
  }
  ResultRow row(const WndItemRow& r) {
    return {r.group, r.opens_window, r.label, r.flags, static_cast<s32>(r.value), static_cast<s32>(r.value2)};
  }
  std::vector<ResultColumn> columns(u32 addr, s32 n) {
    std::vector<ResultColumn> out;
    for (s32 k = 0; k < n; ++k) {
      const u32 a = addr + 8 * static_cast<u32>(k);
      out.push_back({m.peek<u16>(a), m.peek<s16>(a + 2), m.peek<s32>(a + 4)});
    }
    return out;
  }
  // A member's row is labelled with the address of its nickname in the session, not with a text
  // number.
  s32 nickname(s32 i) {
    const Ptr<NetSessionMember> member = g_NetSession.ptr().at(&NetSessionInfo::members).begin() + i;
    return static_cast<s32>(member.at(&NetSessionMember::nickname).addr());
  }
  void line(s32 i, s32 score, s16 kills, s16 deaths) { g_NetResults->lines[i] = {score, kills, deaths}; }
  // The bytes are widened to s32 so that a failed comparison prints numbers instead of characters.
  std::vector<s32> order() { return {g_NetResults->order, g_NetResults->order + 8}; }
  std::vector<s32> ranks(s32 n) { return {g_NetResults->rank, g_NetResults->rank + n}; }
  std::vector<s32> states() { return {g_NetResults->state, g_NetResults->state + 8}; }

  static constexpr u32 kTeamBytes = 0x08908000;

 public:  // the cases' set-up functions write them
  // A low bit names a winning side, by player or by team: 0x01 is side 0 and 0x02 side 1. Bit 0x10
  // turns the match into a draw.
  u32 result = 0;
  s32 active = 8;
  std::map<s32, s32> labels;
  std::map<s32, u32> values;
};

// ---- the tables ---------------------------------------------------------------------------------

TEST_F(ResultsTest, EqualScoresShareARankAndTheNextSkipsTheirPlaces) {
  session(4, 0);
  for (s32 s = 4; s < kNetSlots; ++s) set_team(s, -1);
  line(0, 40, 1, 0);
  line(1, 30, 2, 0);
  line(2, 50, 0, 0);
  line(3, 40, 5, 0);
  NetResults_Build(g());
  // Scores 40, 30, 50 and 40 give 2, 0, 3, 1. Players 0 and 3 are level and stay in slot order,
  // although player 3 has more kills.
  EXPECT_EQ(order(), (std::vector<s32>{2, 0, 3, 1, 4, 5, 6, 7}));
  // Listed by player, not by place. The two players on 40 share rank 1, so the one on 30 gets rank
  // 3 and rank 2 stays empty.
  EXPECT_EQ(ranks(4), (std::vector<s32>{1, 3, 0, 1}));
  // 253 marks a slot without a team. Such slots follow at the end of the order.
  EXPECT_EQ(states(), (std::vector<s32>{0, 0, 0, 0, 253, 253, 253, 253}));
  EXPECT_EQ(g_NetResults->kills[3], 5);
}

TEST_F(ResultsTest, OutAndGonePlayersComeAfterThoseInPlay) {
  session(4, 0);
  // A player may have as many deaths as the limit and is out only beyond it: here 1 is still in
  // play and 2 is out.
  limit = 1;
  for (s32 s = 5; s < kNetSlots; ++s) set_team(s, -1);
  line(0, 40, 0, 1);  // deaths at the limit: still in play
  line(1, 90, 0, 2);  // out, with the highest score
  line(2, 30, 0, 0);
  line(3, 70, 0, 0);
  g_NetMatch->players[3].dropped = 1;  // gone
  g_NetStats->score[4] = 35;           // a computer slot in play
  NetResults_Build(g());
  // 0 is in play, 255 out by deaths, 254 gone from the session and 253 unused.
  EXPECT_EQ(states(), (std::vector<s32>{0, 255, 0, 254, 0, 253, 253, 253}));
  // Those in play come first by score, 40, 35 and 30. Then come the out player, despite its 90
  // points, the one that is gone, and the unused slots.
  EXPECT_EQ(order(), (std::vector<s32>{0, 4, 2, 1, 3, 5, 6, 7}));
  // The computer slot takes no rank; the out player takes the last in-play player's rank.
  EXPECT_EQ(ranks(4), (std::vector<s32>{0, 1, 1, 3}));
  limit = -1;  // no limit: nobody is out by deaths
  NetResults_Build(g());
  EXPECT_EQ(g_NetResults->state[1], 0);
}

TEST_F(ResultsTest, KillRaceSortsByKillsAndTeamsSumTheirSlots) {
  session(3, 0);
  g_NetRules->mode = 1;
  for (s32 s = 3; s < kNetSlots; ++s) set_team(s, -1);
  line(0, 10, 1, 0);
  line(1, 30, 4, 0);
  line(2, 20, 4, 0);
  NetResults_Build(g());
  // Mode 1 compares kills. Players 1 and 2 have 4 each and share rank 0 although their scores are
  // 30 and 20.
  EXPECT_EQ(order(), (std::vector<s32>{1, 2, 0, 3, 4, 5, 6, 7}));
  EXPECT_EQ(ranks(3), (std::vector<s32>{2, 0, 0}));

  g_NetRules->mode = 0;
  g_NetRules->team = 1;
  // With a limit of 0 a single death already puts a player out, which the next lines need for
  // slots 2 and 3.
  limit = 0;
  set_team(0, 0);
  set_team(1, 1);
  set_team(2, 0);
  set_team(3, 1);
  line(2, 500, 3, 1);  // out: its positive score stays out of the sum, its kills do not
  g_NetStats->score[3] = -40;
  g_NetStats->kills[3] = 2;
  g_NetStats->deaths[3] = 1;  // out too: a negative score counts
  m.poke<u8>(kTeamBytes, 7);
  m.poke<u8>(kTeamBytes + 1, 9);
  NetResults_Build(g());
  // Team 0 is slots 0 and 2: the 500 points of slot 2 are left out, so 10 remains, while its 3
  // kills are added to the 1 of slot 0.
  EXPECT_EQ(g_NetResults->team_score[0], 10);
  // Team 1 is slots 1 and 3. The computer slot's figures come from g_NetStats, not from a received
  // line.
  EXPECT_EQ(g_NetResults->team_score[1], 30 - 40);
  EXPECT_EQ(g_NetResults->team_kills[0], 1 + 3);
  EXPECT_EQ(g_NetResults->team_kills[1], 4 + 2);
  EXPECT_EQ(g_NetResults->team_bytes[0], 7);
  EXPECT_EQ(g_NetResults->team_bytes[1], 9);
}

TEST_F(ResultsTest, TheLocalLineCapsItsCounts) {
  session(2, 1);
  g_NetStats->score[1] = -77;
  // The kills sent come from victim_total. They and the deaths stop at 99, whereas the score is
  // passed on unchanged, negative ones included.
  g_NetStats->victim_total = 150;
  g_NetStats->deaths[1] = 120;
  NetResults_StoreLocalLine(g());
  EXPECT_EQ(g_NetResults->lines[1].score, -77);
  EXPECT_EQ(g_NetResults->lines[1].kills, 99);
  EXPECT_EQ(g_NetResults->lines[1].deaths, 99);
}

// ---- the windows --------------------------------------------------------------------------------

TEST_F(ResultsTest, HeadToHeadWithOneOpponent) {
  session(2, 0);
  for (s32 s = 2; s < kNetSlots; ++s) set_team(s, -1);
  // More than five digits can show: the row is expected to stop at 99999.
  g_NetStats->points_won[1] = 150000;
  g_NetStats->points_lost[1] = -20;
  g_NetStats->victims[1] = 3;
  g_NetStats->shot_down_by[1] = 4;
  g_NetStats->points_won[8] = 60000;  // the others: slot 8 alone, summed even without computer slots
  g_NetStats->victims[8] = 2;
  NetResults_OpenVersusWindow(g(), task());
  ASSERT_NE(window_with_id(122), nullptr);
  EXPECT_EQ(work()->windows[0], kNetTaskHandleBase);
  const NetResultItems& it = *g_NetResultItems;
  // The two halves hold four rows each. A row has two columns of 8 bytes, so rows lie 16 bytes
  // apart and the lost half starts 64 after the won half.
  const u32 won = g_NetResultItems.addr + 200, lost = g_NetResultItems.addr + 264;
  EXPECT_EQ(row(it.versus[0]), (ResultRow{112, -1, nickname(1), 0x420000, 2, static_cast<s32>(won)}));
  EXPECT_EQ(columns(won, 2), (std::vector<ResultColumn>{{0x4000, 56, 3}, {0x3001, 0, 99999}}));
  // Only one opponent exists, so rows 1 and 2 get the texts for an empty place and still keep both
  // columns.
  for (const s32 r : {1, 2}) {
    EXPECT_EQ(row(it.versus[r]), (ResultRow{112, -1, 0xE0, 0x420000, 2, static_cast<s32>(won + 16 * r)}));
    EXPECT_EQ(columns(won + 16 * r, 2), (std::vector<ResultColumn>{{0x1000, 56, 0xE1}, {0x1001, 0, 0xE2}}));
  }
  EXPECT_EQ(row(it.versus[3]), (ResultRow{112, -1, 966, 0x400000, 2, static_cast<s32>(won + 48)}));
  EXPECT_EQ(columns(won + 48, 2), (std::vector<ResultColumn>{{0x4000, 56, 2}, {0x3001, 0, 60000}}));
  EXPECT_EQ(row(it.versus[4]), (ResultRow{112, -1, 7, 0, 0, 0}));
  EXPECT_EQ(row(it.versus[5]), (ResultRow{112, -1, 965, 0, 0, 0}));
  // The lower half repeats the upper one six rows further down, now with the points lost and the
  // times shot down. A negative number is kept.
  EXPECT_EQ(row(it.versus[6]), (ResultRow{112, -1, nickname(1), 0x420000, 2, static_cast<s32>(lost)}));
  EXPECT_EQ(columns(lost, 2), (std::vector<ResultColumn>{{0x4000, 56, 4}, {0x3001, 0, -20}}));
  EXPECT_EQ(row(it.versus[7]).label, 0xE0);
  EXPECT_EQ(row(it.versus[9]).label, 966);
}

TEST_F(ResultsTest, StandingsRowsByState) {
  session(2, 1);
  active = 5;
  set_team(0, 0);
  set_team(1, 1);
  set_team(2, 1);
  set_team(3, 0);
  set_team(4, -1);
  for (s32 s = 5; s < kNetSlots; ++s) set_team(s, -1);
  // Order and states are written straight into the table, so the window is checked without
  // NetResults_Build. Slots 2 and 1 are in play, 3 is out and 0 is gone.
  const s8 order[8] = {2, 1, 3, 0, 4, 5, 6, 7};
  std::memcpy(g_NetResults->order, order, 8);
  const u8 state[8] = {254, 0, 0, 255, 253, 253, 253, 253};
  std::memcpy(g_NetResults->state, state, 8);
  g_NetResults->score[1] = 120;
  g_NetResults->score[2] = 80;
  NetResults_OpenStandingsWindow(g(), task());
  const NetResultItems& it = *g_NetResultItems;
  // The row shows its team as 0x1000 shifted left by the team number: 0x1000 for team 0, 0x2000
  // for team 1. 0x500000 goes with a number as the value, 0x100000 with a text.
  EXPECT_EQ(row(it.standings[0]), (ResultRow{110, -1, 0x702, 0x20000 | 0x500000 | 0x2000, 80, 0}));
  // The extra 0x200 marks the local player's row, slot 1.
  EXPECT_EQ(row(it.standings[1]), (ResultRow{110, -1, nickname(1), 0x20000 | 0x500000 | 0x2000 | 0x200, 120, 0}));
  // A player who is out shows text 969 instead of points, one who is gone shows 988. The computer
  // slot keeps its own label.
  EXPECT_EQ(row(it.standings[2]), (ResultRow{110, -1, 0x703, 0x20000 | 0x100000 | 0x1000, 969, 0}));
  EXPECT_EQ(row(it.standings[3]), (ResultRow{110, -1, nickname(0), 0x20000 | 0x100000 | 0x1000, 988, 0}));
  for (s32 h = 5; h < 8; ++h) EXPECT_EQ(row(it.standings[h]), (ResultRow{110, -1, 7, 0, 0, 0})) << h;
}

TEST_F(ResultsTest, TeamWindowsShowTheOutcomeOfEachSide) {
  session(2, 0);
  set_team(0, 1);
  g_NetRules->mode = 3;
  g_NetResults->team_bytes[0] = 4;
  g_NetResults->team_score[1] = 321;
  // Side 0 won, so the window of team 0 is headed 951 and that of the local team 1 is headed 952.
  result = 0x01;
  NetResults_OpenTeamWindows(g(), task());
  const Window* w0 = window_with_id(120);
  const Window* w1 = window_with_id(121);
  ASSERT_TRUE(w0 && w1);
  EXPECT_EQ(w0->flags, 0x100000u);               // team 0's colour, not darkened, no highlight
  EXPECT_EQ(w1->flags, 0x200000u | 4 | 0x2000);  // the local team's, darkened
  const NetResultItems& it = *g_NetResultItems;
  EXPECT_EQ(row(it.team0[0]), (ResultRow{111, -1, 951, 0, 0, 0}));
  // Row 1 takes its label from the mode, 990 + 3, and its value from the team's byte.
  EXPECT_EQ(row(it.team0[1]), (ResultRow{111, -1, 993, 0x300000, 4, 0}));
  EXPECT_EQ(row(it.team1[0]), (ResultRow{111, -1, 952, 0, 0, 0}));
  EXPECT_EQ(row(it.team1[2]), (ResultRow{111, -1, 963, 0x500000, 321, 0}));

  // The first pair of windows is dropped from the fixture's list before the second pair is opened.
  windows.clear();
  // Both low bits and the draw bit: neither side is shown as winner, and both headings become 953.
  result = 0x13;
  g_NetRules->mode = 4;  // its label entry is 7: no value in row 1
  NetResults_OpenTeamWindows(g(), task());
  EXPECT_EQ(row(it.team0[0]).label, 953);
  EXPECT_EQ(row(it.team1[0]).label, 953);
  EXPECT_EQ(row(it.team0[1]), (ResultRow{111, -1, 7, 0, 4, 0}));
}

TEST_F(ResultsTest, PlayerListsWithAndWithoutKills) {
  session(3, 2);
  const s8 order[8] = {1, 2, 0, 3, 4, 5, 6, 7};
  std::memcpy(g_NetResults->order, order, 8);
  // Player 0 is gone, 1 is in play and 2, the local one, is out. Listed in the order 1, 2, 0 they
  // cover the three kinds of row.
  const u8 state[8] = {254, 0, 255, 253, 253, 253, 253, 253};
  std::memcpy(g_NetResults->state, state, 8);
  g_NetResults->score[1] = 55;
  g_NetResults->kills[1] = 6;
  g_NetResults->kills[2] = 2;
  result = 0x02;
  NetResults_OpenPlayerList(g(), task());
  const NetResultItems& it = *g_NetResultItems;
  // The header's columns take 24 bytes and so does each player's set. That is room for three
  // columns, although this list fills only two.
  const u32 header = g_NetResultItems.addr + 708, cols = g_NetResultItems.addr + 732;
  EXPECT_EQ(row(it.players[0]), (ResultRow{118, -1, 7, 0x400000, 2, static_cast<s32>(header)}));
  EXPECT_EQ(columns(header, 2), (std::vector<ResultColumn>{{0x0001, 79, 983}, {0x0001, 0, 982}}));
  EXPECT_EQ(row(it.players[1]), (ResultRow{118, -1, nickname(1), 0x420000, 2, static_cast<s32>(cols)}));
  // Kind 0x3001 goes with points as a number, 0x0001 with a text. The last column says 951 for the
  // winner, as result 0x02 names player 1.
  EXPECT_EQ(columns(cols, 2), (std::vector<ResultColumn>{{0x3001, 79, 55}, {0x0001, 0, 951}}));
  EXPECT_EQ(row(it.players[2]), (ResultRow{118, -1, nickname(2), 0x420200, 2, static_cast<s32>(cols + 24)}));
  EXPECT_EQ(columns(cols + 24, 2), (std::vector<ResultColumn>{{0x0001, 79, 969}, {0x0001, 0, 952}}));
  // The player who is gone has no result, so text 2 stands in that column where the others show a
  // win or a loss.
  EXPECT_EQ(columns(cols + 48, 2), (std::vector<ResultColumn>{{0x0001, 79, 988}, {0x0001, 0, 2}}));
  EXPECT_EQ(row(it.players[4]), (ResultRow{118, -1, 7, 0, 0, 0}));

  // The second list is written over the same items and columns, so the first one had to be checked
  // before this call.
  NetResults_OpenPlayerListKills(g(), task());
  EXPECT_EQ(window_with_id(132) != nullptr, true);
  EXPECT_EQ(row(it.players[0]).value, 3);
  EXPECT_EQ(columns(header, 3), (std::vector<ResultColumn>{{0x0001, 140, 983}, {0x0001, 74, 964}, {0x0001, 0, 982}}));
  EXPECT_EQ(columns(cols, 3), (std::vector<ResultColumn>{{0x3001, 140, 55}, {0x2001, 74, 6}, {0x0001, 0, 951}}));
  // A player who is out loses the points but keeps the kills as a number. One who is gone gets
  // text 2 there as well, as the next row shows.
  EXPECT_EQ(columns(cols + 24, 3), (std::vector<ResultColumn>{{0x0001, 140, 969}, {0x2001, 74, 2}, {0x0001, 0, 952}}));
  EXPECT_EQ(columns(cols + 48, 3), (std::vector<ResultColumn>{{0x0001, 140, 988}, {0x0001, 74, 2}, {0x0001, 0, 2}}));
}

// ---- the rank window ----------------------------------------------------------------------------

class RankWindowTest : public ResultsTest {
 protected:
  // Sets what the save holds and what the match earned, then clears the points shown, so that each
  // call starts a new count. It has to write all of this before it opens the window, which reads
  // it.
  void open(u32 saved_total, u8 saved_rank, s32 points) {
    mp_progress()->rank_points = saved_total;
    mp_progress()->rank = saved_rank;
    *g_NetRankPoints = points;
    results_work(task())->shown_points = 0;
    results_work(task())->shown_rank = saved_rank;
    NetResults_OpenRankWindow(g(), task());
  }
  std::string text_a() { return text(g_NetResults.addr + 128); }
  std::string text_b() { return text(g_NetResults.addr + 144); }
};

TEST_F(RankWindowTest, CountingByThirteen) {
  open(50, 0, 100);
  // The rank's label is 1144 plus the rank.
  EXPECT_EQ(labels[1], 1144);
  EXPECT_EQ(text_a(), "100");
  // The total so far over the threshold of the next rank.
  EXPECT_EQ(text_b(), "50/100");
  s32 frames = 0;
  while (!NetResults_UpdateRankWindow(g(), task())) ++frames;
  // 100 points at 13 a frame are seven full steps, 91 in all, and an eighth of only 9. Without
  // that clamp the total would pass 150.
  EXPECT_EQ(frames, 8);  // 13 a frame, the last step clamped; the ninth call reports done
  EXPECT_EQ(results_work(task())->shown_total, 150);
  // The points earned run down to 0 while the total runs up by the same amount.
  EXPECT_EQ(text_a(), "0");

  open(70, 0, 0);
  EXPECT_EQ(NetResults_UpdateRankWindow(g(), task()), 1);  // nothing to count
  EXPECT_EQ(results_work(task())->shown_total, 70);
}

TEST_F(RankWindowTest, RankStepsShowFortyEightFramesEach) {
  open(190, 1, 120);  // 310 crosses 200 and 300
  std::vector<s32> steps;
  // 200 frames are ample: 120 points take ten frames of counting, and the two rank steps add 48
  // each.
  for (s32 f = 0; f < 200; ++f) {
    // Comparing the rank before and after the call gives the frame of each step, so a jump of two
    // ranks at once would show as one entry.
    const u8 before = results_work(task())->shown_rank;
    NetResults_UpdateRankWindow(g(), task());
    if (results_work(task())->shown_rank != before) steps.push_back(f);
  }
  ASSERT_EQ(steps.size(), 2u);
  // The second step is reached only after the first has had its full 48 frames, although 310
  // points would already cover both.
  EXPECT_EQ(steps[1] - steps[0], 48);
  EXPECT_EQ(results_work(task())->shown_rank, 3);
  EXPECT_EQ(values[0], 7u);  // promoted since the save: the indicator blinks
  EXPECT_EQ(labels[1], 1144 + 3);

  open(2000, 20, 500);  // the top rank never passes 20
  for (s32 f = 0; f < 100; ++f) NetResults_UpdateRankWindow(g(), task());
  EXPECT_EQ(results_work(task())->shown_rank, 20);
  // At the top rank the total no longer follows the points: 160000 stands there in the format for
  // the top, whatever the sum.
  EXPECT_EQ(text_b(), "160000!");
}

TEST_F(RankWindowTest, TheFinalFormAndTheTopTotal) {
  open(250, 2, 60);
  // Goes to the end at once instead of counting: all 60 points are taken, and the value returned
  // announces the promotion.
  EXPECT_EQ(NetResults_FinishRankWindow(g(), task()), 703);  // 310: rank 3, promoted
  EXPECT_EQ(results_work(task())->shown_points, 60);
  EXPECT_EQ(results_work(task())->shown_rank, 3);
  EXPECT_EQ(text_a(), "0");
  EXPECT_EQ(text_b(), "310/400");
  open(150, 1, 10);
  // 160 is still within rank 1, so there is no promotion to announce and -1 comes back.
  EXPECT_EQ(NetResults_FinishRankWindow(g(), task()), -1);

  // The thresholds move up to 8,000 a rank, which puts rank 20 at 160,000. The sum can then reach
  // the top total and its rank together.
  for (u32 r = 0; r < kNetRanks; ++r) g_RankTable[r]->threshold = 8000 * r;  // the top at 160,000
  // 159,990 + 50 would be 160,040, above the highest total that can be held.
  open(159990, 19, 50);
  EXPECT_EQ(text_a(), "50");
  NetResults_FinishRankWindow(g(), task());
  EXPECT_EQ(text_a(), "MAX");  // beyond 159,999
  EXPECT_EQ(text_b(), "160000!");
}

TEST_F(RankWindowTest, InsigniaFadeAcrossARankStep) {
  std::vector<u32> colours;
  // Records each colour that the draw sets; the current insignia comes first, the next one second.
  m.fake(family_fn<GeOp::SetColor, kGeObjectConv>, [&](Game, GeListP, u32 c) { colours.push_back(c); });
  m.fake(family_fn<GeOp::PutWord, kGeObjectConv>);
  auto& sprites = m.fake(Text_SpriteDraw);
  open(0, 5, 0);
  // The insignia are drawn only once the window's result is 2; the last part of the test checks
  // that 1 draws nothing.
  window_with_id(151)->result = 2;
  struct Case {
    // The delay runs through the 48 frames of a rank step. The current insignia has alpha 255 - 8
    // * delay, the next 255 - 8 * (47 - delay), neither below 0. For 16 that is 127 and 7, for 40
    // it is 0 and 199.
    s8 delay;
    // With a shared dialog open the alpha is divided by 4, so 199 becomes 49.
    u8 dialog;
    u32 now, next;
  };
  for (const Case c :
       {Case{0, 0, 255, 0}, Case{16, 0, 127, 7}, Case{31, 0, 7, 127}, Case{40, 0, 0, 199}, Case{40, 1, 0, 49}}) {
    colours.clear();
    results_work(task())->step_delay = c.delay;
    work()->dialog = c.dialog;
    NetResults_DrawRankInsignia(g(), task());
    ASSERT_EQ(colours.size(), 2u);
    // The colour stays white and only the alpha in the top byte changes.
    EXPECT_EQ(colours[0], 0x00FFFFFFu | c.now << 24) << int(c.delay);
    EXPECT_EQ(colours[1], 0x00FFFFFFu | c.next << 24) << int(c.delay);
  }
  // The sprite's entry is the rank itself: 5 is fading out and 6 is fading in.
  EXPECT_EQ(std::get<1>(sprites[0]), 5);
  EXPECT_EQ(std::get<1>(sprites[1]), 6);
  EXPECT_EQ(std::get<2>(sprites[0]), 282);
  window_with_id(151)->result = 1;  // not shown yet: nothing drawn
  colours.clear();
  NetResults_DrawRankInsignia(g(), task());
  EXPECT_TRUE(colours.empty());
}

// The insignia drawn by the software GE: white sprites whose alpha is the material's.
class InsigniaGe : public RankWindowTest {
 protected:
  static constexpr u32 kInsigniaVram = 0x04000000, kInsigniaSlots = 0x09000000, kInsigniaVertices = 0x09690000;
  // Unlike the test above, this one keeps the real list functions, so the lists must be set up as
  // in the game: globals, buffers, then a frame context for each slot, before the software GE
  // takes over.
  void SetUp() override {
    RankWindowTest::SetUp();
    GeList_InitGlobals(g());
    u32 at = kInsigniaSlots;
    // Each call returns the next free address, so the slots' buffers follow one another without
    // overlap.
    for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
    *g_gfxBufferIndex = 0;
    for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
    *g_gfxCtxSlot = 0;
    m.use_software_ge();
    m.fake(Gfx_BeginObject);
    m.fake(Gfx_EndObject);
    // Alpha blending, source alpha over one minus it; texturing off.
    m.fake(Gfx_ApplyMaterial, [](Game g, GfxStateP, s32, s32) {
      GeList_PutWord(g, ge_current_list(), 0x21000001);
      GeList_PutWord(g, ge_current_list(), 0xDF000032);
    });
    m.fake(Gfx_BindTexture, [](Game g, GfxStateP, s32, s32) { GeList_PutWord(g, ge_current_list(), 0x1E000000); });
    // A 16-pixel sprite at the given place, its colour the material's.
    m.fake(Text_SpriteDraw, [this](Game g, ResPackViewP, s32 entry, s16 x, s16 y, s32, f32, u8) {
      // Each sprite gets vertices of its own. The list runs only after both insignia have been
      // added, so a shared place would hold the second one's corners for both.
      const u32 v = kInsigniaVertices + 32 * static_cast<u32>(sprites++);
      const s16 corners[2][2] = {{x, y}, {static_cast<s16>(x + 16), static_cast<s16>(y + 16)}};
      for (u32 k = 0; k < 2; ++k) {
        // A vertex is ten bytes: two texture coordinates, then x, y and z, 16 bits each. Two of
        // them fit the 32 bytes kept per sprite.
        m.poke<u16>(v + 10 * k, 0);
        m.poke<u16>(v + 10 * k + 2, 0);
        m.poke<s16>(v + 10 * k + 4, corners[k][0]);
        m.poke<s16>(v + 10 * k + 6, corners[k][1]);
        m.poke<s16>(v + 10 * k + 8, 0);
      }
      // The vertex address goes out in two parts, its upper bits in the base word and the low 24
      // bits in the next. Both must precede the drawing word, which uses them.
      GeList_PutWord(g, ge_current_list(), 0x10000000 | ((v >> 8) & 0x000F0000));
      GeList_PutWord(g, ge_current_list(), 0x01000000 | (v & 0x00FFFFFF));
      GeList_PutWord(g, ge_current_list(), 0x04060002);
    });
  }
  // The red channel (5 bits) at the insignia's middle after one draw over black.
  s32 drawn_red(s8 delay, u8 dialog) {
    // Blanks the whole 512 by 272 picture at two bytes a pixel. Drawing blends with what is there,
    // so the rest of an earlier draw would falsify the reading.
    for (u32 a = 0; a < 512 * 272 * 2; a += 2) m.poke<u16>(kInsigniaVram + a, 0);
    results_work(task())->step_delay = delay;
    work()->dialog = dialog;
    const GeListP list = ge_current_list();
    // Remembers where this draw begins, so that only its own words are run and not those of
    // earlier ones.
    const u32 from = list->writePtr;
    // Sets the picture to draw into; it has to enter the list before the insignia.
    GeList_DrawBuffer(g(), list, 1, 0, 512);
    NetResults_DrawRankInsignia(g(), task());
    // Closes the list, so that the run below comes to an end behind the second sprite.
    GeList_EmitFinish(g(), list, 0);
    m.run_ge_list(from);
    // The sprite is 16 wide and starts at x 282, so 290 is its middle column.
    return m.pixel16(kInsigniaVram, 290, 100) & 0x1F;
  }
  s32 sprites = 0;
};

TEST_F(InsigniaGe, TheCurrentInsigniaFadesOutAsTheNextFadesIn) {
  open(0, 5, 0);
  window_with_id(151)->result = 2;
  EXPECT_EQ(drawn_red(0, 0), 31);                                // only the current one, opaque
  // Over black the first sprite leaves 127. The second covers 7/255 of the way to white, which
  // gives about 130, or 16 in five bits. The margin of 1 allows for rounding.
  EXPECT_NEAR(drawn_red(16, 0), (127 + 128 * 7 / 255) >> 3, 1);  // 127 of it, then 7 of the next
  EXPECT_NEAR(drawn_red(40, 0), 199 >> 3, 1);                    // the current one gone, 199 of the next
  EXPECT_NEAR(drawn_red(40, 1), 49 >> 3, 1);                     // a shared dialog divides both by 4
  // Four draws with two sprites each: an insignia whose alpha is 0 is still drawn.
  EXPECT_EQ(sprites, 8);
}

// ---- unlocks and progress -----------------------------------------------------------------------

class ProgressTest : public ResultsTest {
 protected:
  void SetUp() override {
    ResultsTest::SetUp();
    // Each of these four feeds the rule of a certain mode, and each is read at the call, so a case
    // only has to set the fields.
    m.fake(NetMatch_GetModeCounter, [this](Game) { return targets; });
    m.fake(NetMatch_GetModeTotal, [this](Game) { return mode_value; });
    m.fake(NetMatch_GetPlayerFlagByte, [this](Game, s32) { return flags; });
    m.fake(NetMatch_GetLocalTeamByte, [this](Game) { return team_byte; });
    // The calls are kept for the whole test and never cleared, so a check must look only at those
    // added since its own start.
    queued = &m.fake(Config_QueueUnlock);
    m.fake(Config_TestUnlockId);
    m.fake(Config_AccumulateStats);
    m.fake(Config_ApplyNewUnlocks);
  }
  std::vector<s32> unlocks() {
    std::vector<s32> out;
    // Only the id of each call, in the order they were queued; the expected lists depend on that
    // order.
    for (size_t i = 0; i < queued->count(); ++i) out.push_back(std::get<1>((*queued)[i]));
    return out;
  }

 public:
  s32 targets = 0, flags = 0, team_byte = 0;
  f32 mode_value = 0;
  FakeCalls<ConfigP, s16>* queued = nullptr;
};

TEST_F(ProgressTest, UnlocksByModeAndCounts) {
  struct Case {
    u8 mode;
    std::function<void(ProgressTest&)> setup;
    std::vector<s32> expected;
  };
  const Case cases[] = {
      {0, [](ProgressTest&) {}, {165}},
      {0, [](ProgressTest&) { mp_progress()->modes[0].played = 19; }, {165, 171}},
      {1,
       [](ProgressTest& t) {
         t.result = 0x01;
         // 29 stored wins and this one add unlock 242. The next case has the same 29, but the draw
         // bit keeps the match from counting as a win, and 242 is missing.
         mp_progress()->modes[1].wins = 29;
       },
       {198, 239, 238, 242}},
      {1,
       [](ProgressTest& t) {
         t.result = 0x11;
         mp_progress()->modes[1].wins = 29;
       },
       {198, 239, 238}},  // a draw
      {2,
       [](ProgressTest& t) {
         t.targets = 3;
         mp_progress()->mode2_tally = 12;
       },
       {209, 245, 244}},
      {3, [](ProgressTest& t) { t.mode_value = 299.9f; }, {182}},
      {3, [](ProgressTest& t) { t.mode_value = 300.5f; }, {182, 247}},
      {4, [](ProgressTest& t) { t.flags = 30; }, {183, 252, 251, 250}},
      {5, [](ProgressTest& t) { t.team_byte = 5; }, {192, 253}},
      {0,
       [](ProgressTest&) {
         // 99 stored air kills and one ground kill from this match together bring 166, which is
         // queued ahead of the mode's own 165.
         mp_progress()->aircraft[7].air_kills = 99;
         g_NetStats->life_ground_kills[2] = 1;
       },
       {166, 165}},
      {0,
       [](ProgressTest& t) {
         t.result = 0x01;
         // The 49 wins belong to mode 5 while mode 0 is being played: 240, 239 and 238 look at the
         // wins of all modes together.
         mp_progress()->modes[5].wins = 49;
       },
       {165, 240, 239, 238}},
      {0, [](ProgressTest&) { mp_progress()->opponent_count = 4; }, {165, 243}},
  };
  session(2, 0);
  // Gives the opponent an identity, so it can count as someone newly met. It lies outside the
  // blocks cleared below and so serves every case.
  g_NetSession->members[1].profile_id[0] = 1;
  for (const Case& c : cases) {
    // Clears the progress and the statistics byte by byte, so that nothing a case has set up
    // reaches the next one.
    for (u32 b = 0; b < sizeof(MpProgress); ++b) m.poke<u8>(mp_progress().addr() + b, 0);
    for (u32 b = 0; b < sizeof(NetStats); ++b) m.poke<u8>(g_NetStats.addr + b, 0);
    result = 0;
    targets = flags = team_byte = 0;
    mode_value = 0;
    g_NetRules->mode = c.mode;
    // Runs after the reset, which would otherwise wipe what the case sets.
    c.setup(*this);
    const size_t before = queued->count();
    NetResults_CheckUnlocks(g(), task());
    std::vector<s32> got = unlocks();
    // Drops the ids queued by earlier cases and leaves only this one's.
    got.erase(got.begin(), got.begin() + static_cast<long>(before));
    EXPECT_EQ(got, c.expected) << int(c.mode) << " " << (&c - cases);
  }
  // With the opponents counted already this session, the opponent check is skipped.
  results_work(task())->opponents_met = 1;
  // Four stored opponents were enough for 243 in the table above. Nine are stored here, and yet
  // only the mode's own unlock is queued.
  mp_progress()->opponent_count = 9;
  g_NetRules->mode = 0;
  const size_t before = queued->count();
  NetResults_CheckUnlocks(g(), task());
  EXPECT_EQ(queued->count() - before, 1u);
}

TEST_F(ProgressTest, NewUnlocksCountByKind) {
  m.fake(Config_GetNewUnlockCount, [](Game, ConfigP) -> s8 { return 6; });
  m.fake(Config_GetNewUnlockId, [](Game, ConfigP, s32 i) -> s16 {
    return std::array<s16, 6>{160, 219, 220, 255, 12, 300}[static_cast<size_t>(i)];
  });
  NetResults_CountNewUnlocks(g(), task());
  // 160 and 219 are the ends of the first kind.
  EXPECT_EQ(results_work(task())->new_a, 2);
  // 220 and 255 are the ends of the second kind; 12 and 300 lie outside both and are not counted.
  EXPECT_EQ(results_work(task())->new_b, 2);
}

TEST_F(ProgressTest, TheMatchGoesIntoTheProgressBlockWithinItsCaps) {
  session(2, 1);
  g_NetRules->mode = 2;
  g_NetRules->life_rule = 2;
  g_NetRules->lives = 5;  // at most four lives
  result = 0x12;          // the local player won with the draw bit
  targets = 8;
  const Ptr<MpProgress> p = mp_progress();
  // 25 and the 8 targets would be 33; the tally stops at 30.
  p->mode2_tally = 25;
  p->modes[2].played = 9999999;
  // The 50 points of this match would lead to 160,040. The total stops at 160,000, and the rank
  // becomes 20.
  p->rank_points = 159990;
  p->play_seconds = 35999990;
  p->aircraft[3].sorties = 99999;
  p->aircraft[3].air_kills = 99998;
  // One aircraft for each life: number 3 flew lives 0 and 1, number 9 flew life 3.
  const u8 ids[4] = {3, 3, 200, 9};  // 200 names no aircraft: skipped
  std::memcpy(g_NetAircraftSel->records[1].aircraft, ids, 4);
  // The index is the life, not the aircraft. The 2 kills of life 0 go to aircraft 3, the 4 kills
  // and the loss of life 3 to aircraft 9.
  g_NetStats->life_air_kills[0] = 2;
  g_NetStats->life_air_kills[3] = 4;
  g_NetStats->life_losses[3] = 1;
  *g_NetRankPoints = 50;
  // 20.5 seconds in microseconds, enough to carry the play time past its cap of 35,999,999
  // seconds.
  g_NetStats->elapsed_us = 20500000;
  g_NetSession->members[0].profile_id[0] = 9;
  NetResults_ApplyProgress(g(), task());
  EXPECT_EQ(p->modes[2].played, 9999999u);
  // The draw bit outweighs the local player's winner bit, so the match goes down as a draw and not
  // as a win.
  EXPECT_EQ(p->modes[2].draws, 1u);
  EXPECT_EQ(p->modes[2].wins, 0u);
  EXPECT_EQ(p->mode2_tally, 30);
  EXPECT_EQ(p->aircraft[3].sorties, 99999u);
  // 99,998 + 2 would be 100,000, so the count stops one short of it.
  EXPECT_EQ(p->aircraft[3].air_kills, 99999u);
  EXPECT_EQ(p->aircraft[9].sorties, 1u);
  EXPECT_EQ(p->aircraft[9].air_kills, 4u);
  EXPECT_EQ(p->aircraft[9].losses, 1u);
  EXPECT_EQ(p->rank_points, 160000u);
  EXPECT_EQ(p->rank, 20);
  EXPECT_EQ(p->play_seconds, 35999999u);
  EXPECT_EQ(p->opponent_count, 1);
  results_work(task())->opponents_met = 1;  // a rematch: the same opponents are not recorded again
  // A new identity would normally raise the count; the flag set above prevents even that.
  g_NetSession->members[0].profile_id[0] = 8;
  NetResults_ApplyProgress(g(), task());
  EXPECT_EQ(p->opponent_count, 1);
  EXPECT_EQ(p->modes[2].played, 9999999u);

  result = 0x01;                                   // the other player won
  NetResults_UpdateModeRecord(g(), result, 9, 0);  // a mode beyond the six records reads the last
  EXPECT_EQ(p->modes[5].losses, 1u);
  g_NetRules->team = 1;
  // In a team match the result's bit names the team. Player 1 is now in team 0, so the same 0x01
  // that was a loss becomes a win.
  set_team(1, 0);
  NetResults_UpdateModeRecord(g(), 0x01, 0, 1);  // team 0 won
  EXPECT_EQ(p->modes[0].wins, 1u);
}

// Checks the bindings only and calls none of the functions: each must be registered at its
// address, the data at its address and size, and four functions under a second name as well.
TEST(NetResultsRegistration, EveryResultsFunctionStandsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(NetResults_StoreLocalLine),
      FUNCTION_AT(NetResults_Build),
      FUNCTION_AT(NetResultItem_Set),
      FUNCTION_AT(NetResults_OpenVersusWindow),
      FUNCTION_AT(NetResults_OpenStandingsWindow),
      FUNCTION_AT(NetResults_OpenTeamWindows),
      FUNCTION_AT(NetResults_OpenPlayerList),
      FUNCTION_AT(NetResults_OpenPlayerListKills),
      FUNCTION_AT(NetResults_OpenRankWindow),
      FUNCTION_AT(NetResults_UpdateRankWindow),
      FUNCTION_AT(NetResults_FinishRankWindow),
      FUNCTION_AT(NetResults_CheckUnlocks),
      FUNCTION_AT(NetResults_CountNewUnlocks),
      FUNCTION_AT(NetResults_UpdateModeRecord),
      FUNCTION_AT(NetResults_ApplyProgress),
      FUNCTION_AT(NetResults_OpenTeamBoard),
      FUNCTION_AT(NetResults_OpenSoloBoard),
      FUNCTION_AT(NetResults_OpenMode1Board),
      FUNCTION_AT(NetResults_DrawRankInsignia),
      FUNCTION_AT(NetFlow_ResultsState),
      FUNCTION_AT(NetFlow_ContinueState),
      FUNCTION_AT(NetFlow_CollectEntries),
      FUNCTION_AT(NetFlow_CountRemaining),
      FUNCTION_AT(Net_CompactSession),
  });
  // Each entry is address, name and size in bytes. The 828 of g_NetResultItems match the layout
  // used above: the last columns start at 732, and four players take 24 bytes each.
  expect_data_at({
      {0x08aa94f4, "g_NetResultItems", 828},
      {0x08aa9830, "g_NetResults", 208},
      {0x08aa9908, "g_NetEntryList", 96},
      {0x08a5a588, "k_NetVersusEmptyTexts", 12},
      {0x08a5a598, "k_NetModeTeamLabels", 24},
      {0x08a5a5c8, "k_NetModeScreens", 24},
      {0x08a49db0, "k_NetRankWindowDepth", 4},
  });
  expect_second_names({
      {GAME_FN_TYPE(NetResults_StoreLocalLine)::addr, "NetResults_FillLocalRecord"},
      {GAME_FN_TYPE(NetResults_Build)::addr, "NetResults_SortScoreboard"},
      {GAME_FN_TYPE(NetResults_OpenVersusWindow)::addr, "NetResults_OpenExchangeWindow"},
      {GAME_FN_TYPE(Net_CompactSession)::addr, "Net_ReloadMatchSetup"},
  });
}

}  // namespace
