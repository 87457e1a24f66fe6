// The aircraft records panels: the two tables with their clamps, shares and ranks, the panels
// opened and filled, the screens they answer on, and their closing.
#include "game/frontend/records/records.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/unlock_tables.h"
#include "game/menu/window/window.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kRecordsParent = 0x09400000;
constexpr u32 kRecordsWindows = 0x09600000;  // window id at + 0x200 × id

// Replaces the navigation, window and object services with fakes that record what the panels ask
// for, so a test reads the result from opened, flags and the recorded calls. No real window
// exists, and the rows and columns are read straight from game memory.
class RecordsPanels : public GameTest {
 protected:
  void SetUp() override {
    m.fake(Nav_GetScreen, [this](Game, u32) { return screen; });
    // Aircraft 5 has a target of 0 and the others 200, so a mastery of 100 reads 100 × 100 / 200 =
    // 50 percent.
    m.fake(Aircraft_MasteryDivisor, [](Game, s32 k) { return k == 5 ? 0 : 200; });
    m.fake(Menu_OpenChild, [this](Game, ObjectP, s32 id, s16, s16, u32, u32, s8) {
      opened.push_back(id);
      // The address follows from the id, so a test can work out where a window is: 142 lands at
      // kRecordsWindows + 0x200 × 142, the key its flags are stored under.
      return ObjectP(kRecordsWindows + 0x200 * static_cast<u32>(id));
    });
    // A handle is the object's address with the low bit set, and the next fake strips that bit
    // again. Handle 0 stands for no object.
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o ? o.addr() | 1 : 0u; });
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) { return h == 0 || gone ? ObjectP{} : ObjectP(h & ~1u); });
    m.fake(Menu_ItemSetFlags, [this](Game, ObjectP w, u32 b, s32 i) { flags[w.addr()][i] |= b; });
    m.fake(Menu_ItemClearFlags, [this](Game, ObjectP w, u32 b, s32 i) { flags[w.addr()][i] &= ~b; });
    values2 = &m.fake(Menu_ItemSetValue2);
    m.fake(Menu_ItemSetValue);
    labels = &m.fake(Menu_ItemSetLabel);
    closes = &m.fake(Obj_Notify);
  }
  // Writes one 24-byte campaign record. The two third values are separate counters that the table
  // adds together, and the word at + 16 is left as it was.
  void campaign(s32 k, u32 first, u32 second, u32 third_a, u32 third_b, s32 mastery) {
    const u32 at = g_Config.addr + 5124 + 24 * static_cast<u32>(k);
    m.poke<u32>(at, first), m.poke<u32>(at + 4, second), m.poke<u32>(at + 8, third_a), m.poke<u32>(at + 12, third_b);
    m.poke<s32>(at + 20, mastery);
  }
  void own(s32 k) { m.poke<u16>(g_Config.addr + 850 + 2 * static_cast<u32>(k), 0x3); }
  Ptr<AircraftRecordRow> row(s32 k) const { return g_RecordsTable[k]; }

  s8 screen = 30;
  // While true every nonzero handle also resolves to nothing, as if the windows had been destroyed
  // behind the panels' back.
  bool gone = false;
  std::vector<s32> opened;
  std::map<u32, std::map<s32, u32>> flags;
  FakeCalls<ObjectP, u32, s32>* values2 = nullptr;
  FakeCalls<ObjectP, s32, s32>* labels = nullptr;
  FakeCalls<ObjMgrP, ObjectP, u8, u32>* closes = nullptr;
};

TEST_F(RecordsPanels, TableAClampsSharesAndRanksTheOwned) {
  campaign(0, 500, 10, 1, 2, 300);
  campaign(1, 500, 20, 3, 4, 100);
  // Both limits in one row: 150000 is cut to 99999, and 99999 + 1 = 100000 is cut as a sum
  // although each part is within range.
  campaign(2, 200, 150000, 99999, 1, 50);
  campaign(3, 900, 5, 0, 0, 10);        // not owned: its row keeps its rank and share
  campaign(5, 7, 0, 0, 0, 50);          // target 0
  // 30,000,000 × 100 is 3,000,000,000, above the signed limit of 2,147,483,647. The aircraft is
  // not owned, yet its mastery column is still filled.
  campaign(7, 0, 0, 0, 0, 30'000'000);  // past what a 32-bit product with 100 holds
  for (s32 k : {0, 1, 2, 5}) own(k);
  // Marker values that the fill could not produce by chance, so a later match proves that the
  // field was not written.
  row(3)->rank[0] = 77;
  row(3)->share = 9.5f;
  row(0)->rank[1] = 66;
  Records_FillAircraftTableA(m.game());
  EXPECT_EQ(*g_RecordsOwnedCount, 4);
  // Ties at the top both rank 1, the next 3.
  EXPECT_EQ(row(0)->rank[0], 1);
  EXPECT_EQ(row(1)->rank[0], 1);
  // Two aircraft share 500, so 200 has two better ones ahead of it and ranks 3, not 2.
  EXPECT_EQ(row(2)->rank[0], 3);
  EXPECT_EQ(row(3)->rank[0], 77);
  EXPECT_EQ(row(3)->share, 9.5f);
  EXPECT_EQ(row(0)->rank[1], 66) << "table A never writes rank[1]";
  EXPECT_EQ(row(2)->second, 99999);
  EXPECT_EQ(row(2)->rank[2], 1);
  EXPECT_EQ(row(2)->third, 99999) << "the sum clamped";
  EXPECT_EQ(row(1)->third, 7);
  // The unowned aircraft's 900 is part of the total of 2107 even though its own row gets no share.
  // The comparison below is exact, so the multiplications must keep this order to round the same
  // way.
  const f32 f = kRecordsShareA1 / static_cast<f32>(500 + 500 + 200 + 900 + 7);
  EXPECT_EQ(row(0)->share, 500.0f * f * kRecordsShareA2);
  EXPECT_EQ(row(0)->fourth, 100) << "the mastery percentage at most 100";
  EXPECT_EQ(row(1)->fourth, 50);
  EXPECT_EQ(row(5)->fourth, 0) << "a target of 0";
  EXPECT_EQ(row(7)->fourth, 100) << "the points reach the target: 100, not a wrapped product";

  // All first counters 0: the shares are 0.
  for (s32 k = 0; k < 40; ++k) m.poke<u32>(g_Config.addr + 5124 + 24 * static_cast<u32>(k), 0);
  Records_FillAircraftTableA(m.game());
  // With a total of 0 the share must come out as 0 rather than from a division by zero. All owned
  // aircraft then tie, so each checked below ranks 1.
  EXPECT_EQ(row(1)->share, 0.0f);
  EXPECT_EQ(row(0)->rank[0], 1);
  EXPECT_EQ(row(5)->rank[0], 1);
}

TEST_F(RecordsPanels, ThePanelsOpenOnTheirScreensAndShowTheAircraft) {
  campaign(4, 100, 2, 3, 4, 100);
  // Aircraft 6 is owned with empty counters, which makes the owned count 2 and leaves aircraft 4
  // first: the "1/2" expected below.
  own(4), own(6);
  screen = 10;
  EXPECT_EQ(Records_AircraftRowValue(m.game(), ObjectP(kRecordsParent), 4), 0u);
  EXPECT_TRUE(opened.empty());

  screen = 30;
  EXPECT_EQ(Records_AircraftRowValue(m.game(), ObjectP(kRecordsParent), 4), 1u);
  EXPECT_EQ(opened, (std::vector<s32>{142, 160}));
  const u32 columns = kRecordsWindows + 0x200 * 142;
  // Only bit 0x400000 is compared, so other flags set on these items do not matter here.
  for (s32 item : {0, 1, 4, 5}) EXPECT_EQ(flags[columns][item] & 0x400000, 0x400000u) << item;
  ASSERT_EQ(values2->count(), 4u);
  // The second item points 16 bytes into the column table. That is where pairs[2] and pairs[3]
  // are, the counter and its rank text.
  EXPECT_EQ(std::get<1>((*values2)[1]), g_RecordsColumns.addr + 16);
  const Ptr<SubValueEntry> pairs(g_RecordsColumns.addr);
  EXPECT_EQ(pairs[0].flags, 0x7001);
  EXPECT_EQ(pairs[2].value, 100u) << "the first counter";
  EXPECT_EQ(pairs[3].value, g_RecordsRankText[1].addr());
  EXPECT_EQ(m.peek_str(g_RecordsRankText[0].addr()), "1/2");
  EXPECT_EQ(m.peek_str(g_RecordsMasteryText.addr), "50%");
  // A label is passed as a plain number, here the address of the text in game memory, so the text
  // must stay in place after the call.
  EXPECT_EQ(std::get<1>(labels->calls.back()), static_cast<s32>(g_RecordsMasteryText.addr));

  // Open panels are not opened again; gone ones are.
  Records_AircraftRowValue(m.game(), ObjectP(kRecordsParent), 4);
  // Still two: the handles kept from the first call resolve, so the second call only refills the
  // panels.
  EXPECT_EQ(opened.size(), 2u);
  Records_ClosePanels(m.game());
  ASSERT_EQ(closes->count(), 2u);
  EXPECT_EQ(std::get<2>((*closes)[0]), MSG_CLOSE);
  gone = true;
  Records_ClosePanels(m.game());
  // The count stays at 2 because a handle that no longer resolves gets no close message.
  EXPECT_EQ(closes->count(), 2u);

  // Screen 32: window 143, no mastery panel, the network records.
  screen = 32;
  opened.clear();
  // Network records are 16 bytes each, and the value shown is their last word. 123456 is chosen to
  // lie above the campaign table's cap of 99999.
  m.poke<s32>(g_Config.addr + 6212 + 16 * 4 + 12, 123456);
  EXPECT_EQ(Records_AircraftRowValue(m.game(), ObjectP(kRecordsParent), 4), 1u);
  EXPECT_EQ(opened, std::vector<s32>{143});
  EXPECT_EQ(row(4)->fourth, 123456) << "no clamp on the network records";
  EXPECT_EQ(pairs[2].value, 123456u);
  Records_OnAircraftChanged(m.game(), 6);
  // Aircraft 6 has no network record, so the same column entry is rewritten from 123456 to 0.
  EXPECT_EQ(pairs[2].value, 0u);
}

// The mastery text is made by a format of the game's data into 12 bytes: whatever the format
// and the value make of it, the text keeps to them (a save's most negative count reads
// -1,073,741,824 against a target of 200, twelve characters with its sign).
TEST_F(RecordsPanels, TheMasteryTextKeepsToItsTwelveBytes) {
  // The first byte after the text. It is read before the calls and compared after each, so a
  // terminator or character written one too far would show up.
  const u32 after = g_RecordsMasteryText.addr + 12;
  const u8 kept = m.peek<u8>(after);
  own(4);
  campaign(4, 1, 1, 1, 1, std::numeric_limits<s32>::min());
  EXPECT_EQ(Records_AircraftRowValue(m.game(), ObjectP(kRecordsParent), 4), 1u);
  // The full text with its percent sign needs twelve characters and a terminator. Only eleven
  // characters fit beside the terminator, so the percent sign is lost.
  EXPECT_EQ(m.peek_str(g_RecordsMasteryText.addr), "-1073741824");
  EXPECT_EQ(m.peek<u8>(after), kept);
  m.poke_str(k_RecordsMasteryFormat.addr, "%d%% mastered");
  campaign(4, 1, 1, 1, 1, 200);
  Records_AircraftRowValue(m.game(), ObjectP(kRecordsParent), 4);
  // "100% mastered" has thirteen characters, and the last two are cut to leave room for the
  // terminator.
  EXPECT_EQ(m.peek_str(g_RecordsMasteryText.addr), "100% master");
  EXPECT_EQ(m.peek<u8>(after), kept);
}

TEST(RecordsRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Records_AircraftRowValue),
      FUNCTION_AT(Records_ShowAircraftA),
      FUNCTION_AT(Records_ShowAircraftB),
      FUNCTION_AT(Records_FillAircraftTableA),
      FUNCTION_AT(Records_FillAircraftTableB),
      FUNCTION_AT(Records_UpdatePanelsA),
      FUNCTION_AT(Records_UpdatePanelsB),
      FUNCTION_AT(Records_OnAircraftChanged),
      FUNCTION_AT(Records_ClosePanels),
  });
  // The sizes matter as well as the addresses: 12 is the bound the mastery text is cut to, and 64
  // holds four 16-byte column pairs.
  expect_data_at({
      {g_RecordsTable.addr, "g_RecordsTable", 960},
      {g_RecordsOwnedCount.addr, "g_RecordsOwnedCount", 1},
      {g_RecordsPanel.addr, "g_RecordsPanel", 4},
      {g_RecordsMasteryPanel.addr, "g_RecordsMasteryPanel", 4},
      {g_RecordsColumns.addr, "g_RecordsColumns", 64},
      {g_RecordsMasteryText.addr, "g_RecordsMasteryText", 12},
      {g_RecordsRankText.addr, "g_RecordsRankText", 40},
  });
}

}  // namespace
