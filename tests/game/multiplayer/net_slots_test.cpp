// The slot assignment, the host's lock service and the slot panels.
#include "game/multiplayer/setup/match_setup.h"
#include "tests/game/multiplayer/net_task_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace net_test;

class NetSlotsTest : public NetTaskTest {
 protected:
  u8 flags(s32 slot) { return g_NetSlots->entries[slot][0]; }
  NetSlotLockP locks() { return g_NetSlots.ptr().at(&NetSlotAssign::locks).begin(); }
  // A client's request in its newest datagram: slot, kind, then the record.
  void request(s32 player, u8 type, u8 slot, u8 kind, u8 flags_byte = 0) {
    const NetPlayerP p = g_NetMatch.ptr().at(&NetMatchBlock::players).begin() + player;
    p->fresh = 1;
    const u32 at = p->last;
    m.poke<u8>(at + kPacketType, type);
    m.poke<u8>(at + 8, slot);
    m.poke<u8>(at + 9, kind);
    m.poke<u8>(at + 10, flags_byte);
    m.poke<u8>(at + 11, 0);
  }
};

TEST_F(NetSlotsTest, DefaultsNamesAndTheClientsCopy) {
  g_NetSession->player_count = 3;
  for (u32 k = 0; k < 7; ++k) m.poke<u32>(k_NetCpuSlotEntries.addr + 4 * k, 0x09000000 + k);
  NetSlots_Reset(g());
  NetSlots_Fill(g());
  const u8 expected[8] = {0x01, 0x41, 0x01, 0x81, 0x81, 0x81, 0x81, 0x81};
  for (s32 i = 0; i < 8; ++i) EXPECT_EQ(flags(i), expected[i]) << i;
  EXPECT_EQ(g_NetSlots->names[1], Net_GetPlayerName(g(), 1).addr());
  EXPECT_EQ(g_NetSlots->names[3], 0x09000000u);
  EXPECT_EQ(g_NetSlots->names[7], 0x09000004u);
  EXPECT_EQ(locks()[5].owner, 0xFF);

  // The host's block reaches a client: locks and flags, never the names.
  open_session(3, 1);
  std::vector<u8> block = packet(1, 7, 10, 0, 8 + 32);
  block[8] = 2;              // lock of slot 0: owner 2
  block[9] = 1;              //   held
  block[16 + 8 + 6] = 0xC3;  // flags of slot 3
  queue(100, Datagram{member_mac(0), block});
  Net_PollPeers(g(), g_NetMatch.ptr());
  EXPECT_EQ(NetSlots_ClientReceive(g()), 1);
  EXPECT_EQ(locks()[0].owner, 2);
  EXPECT_EQ(flags(3), 0xC3);
  EXPECT_EQ(g_NetSlots->names[3], 0x09000000u);
}

TEST_F(NetSlotsTest, CellLabelsShowLevelAndExtraOnlyForComputers) {
  g_NetSession->player_count = 2;
  NetSlots_Reset(g());
  g_NetSlots->entries[1][0] = 0x53;  // a human with level bits and the extra bit
  g_NetSlots->entries[4][0] = 0x52;
  NetSlots_UpdateGridItems(g());
  const auto label = [&](s32 panel, s32 item) { return g_NetSlotGridItems[panel][item].label; };
  EXPECT_EQ(label(1, 0), *k_NetTeamLabels[1]);
  EXPECT_EQ(label(1, 1), 7);  // the template's -1: no label
  EXPECT_EQ(label(4, 0), *k_NetTeamLabels[1]);
  EXPECT_EQ(label(4, 1), *k_NetLevelLabels[2]);
  EXPECT_EQ(label(4, 2), *k_NetExtraLabels[1]);
  EXPECT_EQ(label(4, 3), 7);
}

// A panel item's value goes where the window draws a label value; the second value word (the
// row's x offset) keeps what the template gave it.
TEST_F(NetSlotsTest, PanelValuesGoToTheWordTheWindowDraws) {
  const WndItemRowP items = g_NetSlotGridItems[2].begin();
  for (u32 j = 0; j < 4; ++j) {
    items[j].flags = 0x00730000 | kItemGreyed;
    items[j].value2 = 0;
  }
  const u32 labels = 0x08960000, values = 0x08960010;
  const s16 label_words[4] = {5190, -1, 5191, 5192};
  const s16 value_words[4] = {5183, 5185, -1, 5186};
  for (u32 j = 0; j < 4; ++j) {
    m.poke<s16>(labels + 2 * j, label_words[j]);
    m.poke<s16>(values + 2 * j, value_words[j]);
  }
  NetPanel_SetLabels(g(), 2, labels, values);
  const s32 expected_labels[4] = {5190, 7, 5191, 5192};
  const u32 expected_values[4] = {5183, 5185, 7, 5186};
  for (u32 j = 0; j < 4; ++j) {
    EXPECT_EQ(items[j].label, expected_labels[j]) << j;
    EXPECT_EQ(items[j].value, expected_values[j]) << j;
    EXPECT_EQ(items[j].flags, kItemGreyed | (value_words[j] != -1 ? 0x100000u : 0u)) << j;
    EXPECT_EQ(items[j].value2, 0u) << j;
  }

  // Without values no value is shown, and a bound text buffer is the item's value.
  NetPanel_SetLabels(g(), 2, labels, 0);
  EXPECT_EQ(items[0].flags & 0x700000u, 0u);
  EXPECT_EQ(items[0].value, 7u);
  const u32 text = NetPanel_BindItemText(g(), 2, 1);
  EXPECT_EQ(items[1].value, text);
  EXPECT_EQ(items[1].value2, 0u);
}
TEST_F(NetSlotsTest, TheHostServesLockRequests) {
  open_session(3, 0);
  NetSlots_Reset(g());
  NetSlots_Fill(g());
  std::vector<std::pair<s32, u32>> stored;
  const u32 store = m.function<void(s32, u32)>(
      "store", [&](Game, s32 slot, u32 data) { stored.emplace_back(slot, m.peek<u8>(data)); });
  const auto serve = [&] {
    NetHost_ProcessRequests(g(), 7, g_NetSlots.addr, store);
    for (s32 d = 0; d < 4; ++d) g_NetMatch->players[d].fresh = 0;
  };
  struct Step {
    s32 player;
    u8 slot, kind;
    u8 owner5, state5;  // slot 5's lock after the step
    size_t stores;
  };
  const Step steps[] = {
      {1, 5, 2, 1, 1, 0},     // take
      {2, 5, 2, 1, 1, 0},     // taken by another: refused
      {2, 5, 3, 1, 1, 0},     // a commit by who does not hold it: ignored
      {1, 5, 3, 0xFF, 0, 1},  // the holder's commit: applied through store, freed
      {1, 9, 2, 0xFF, 0, 1},  // a slot past the eight: ignored
  };
  for (const Step& s : steps) {
    request(s.player, 7, s.slot, s.kind, 0x42);
    serve();
    EXPECT_EQ(locks()[5].owner, s.owner5) << int(s.kind);
    EXPECT_EQ(locks()[5].state, s.state5) << int(s.kind);
    EXPECT_EQ(stored.size(), s.stores);
  }
  EXPECT_EQ(stored[0], std::make_pair(5, 0x42u));

  // A free lock that still names an owner is not taken.
  locks()[6].owner = 2;
  request(1, 7, 6, 2);
  serve();
  EXPECT_EQ(locks()[6].owner, 2);

  request(2, 7, 2, 4);  // ready on its own slot
  serve();
  EXPECT_EQ(locks()[2].state, 5);
  request(2, 7, 2, 0);  // release its own slot
  serve();
  EXPECT_EQ(locks()[2].state, 0);

  // A departed player: every lock it holds is freed, whatever its last datagram was; its own
  // lock is marked left.
  request(1, 7, 4, 2);
  serve();
  ASSERT_EQ(locks()[4].owner, 1);
  g_NetMatch->players[1].lost = 1;
  serve();
  EXPECT_EQ(locks()[4].owner, 0xFF);
  EXPECT_EQ(locks()[1].state, 6);
  locks()[4] = NetSlotLock{2, 1};
  request(2, 255, 0, 0);  // its last datagram came from the exit screen
  g_NetMatch->players[2].dropped = 1;
  serve();
  EXPECT_EQ(locks()[4].owner, 0xFF);
  EXPECT_EQ(locks()[4].state, 0);
  EXPECT_EQ(locks()[2].state, 6);
}

// A lock is granted only for a slot the screen's own rule lets the player edit: the slot screens
// (type 7) its own slot and any computer slot; the aircraft selection (8) and the handicap grid
// (9) its own slot and its team's computer slots; the common handicap screens (9 with the rules'
// byte +6 at 2) none. Three players: 0 and 2 on team 0, 1 on team 1; computer slots 3 (team 0),
// 4 (team 1) and 5 (closed).
TEST_F(NetSlotsTest, ALockIsGrantedOnlyForASlotTheScreensRuleLetsThePlayerEdit) {
  open_session(3, 0);
  const u8 slot_flags[8] = {0x01, 0x41, 0x01, 0x01, 0x41, 0x81, 0x81, 0x81};
  for (s32 i = 0; i < 8; ++i) g_NetSlots->entries[i][0] = slot_flags[i];
  const u32 store = m.function<void(s32, u32)>("store", [](Game, s32, u32) {});
  const NetSlotLockP table(0x08970000);
  struct Case {
    u8 type, screens;
    s32 player;
    u8 slot;
    bool granted;
  };
  const Case cases[] = {
      {7, 0, 1, 1, true},  {7, 0, 1, 2, false}, {7, 0, 1, 3, true},  {7, 0, 1, 5, true},
      {8, 0, 1, 1, true},  {8, 0, 1, 2, false}, {8, 0, 1, 0, false}, {8, 0, 1, 4, true},
      {8, 0, 1, 3, false}, {8, 0, 2, 3, true},  {9, 1, 1, 1, true},  {9, 1, 1, 4, true},
      {9, 1, 1, 3, false}, {9, 1, 2, 1, false}, {9, 2, 1, 1, false}, {9, 2, 1, 4, false},
  };
  for (const Case& c : cases) {
    for (s32 s = 0; s < 8; ++s) table[s] = NetSlotLock{0xFF, 0};
    g_NetRules->aircraft_screens = c.screens;
    request(c.player, c.type, c.slot, 2);
    NetHost_ProcessRequests(g(), c.type, table.addr(), store);
    for (s32 d = 0; d < 4; ++d) g_NetMatch->players[d].fresh = 0;
    EXPECT_EQ(table[c.slot].state, c.granted ? 1 : 0) << "type " << int{c.type} << ", screens " << int{c.screens}
                                                      << ": player " << c.player << " on slot " << int{c.slot};
    EXPECT_EQ(table[c.slot].owner, c.granted ? c.player : 0xFF);
  }
}

TEST_F(NetSlotsTest, PanelsShowLockMarkersTeamColoursAndTheHighlight) {
  open_session(2, 0);
  g_NetRules->team = 1;
  NetSlots_Reset(g());
  const u32 titles = 0x08962000;
  NetUi_OpenSlotGrid(g(), task(), Ptr<u32>(titles));
  locks()[0] = NetSlotLock{1, 1};  // held by player 1: a blinking marker
  locks()[1] = NetSlotLock{0xFF, 5};
  *g_NetPanelBlink = 0;
  NetPanel_Update(g(), task(), g_NetSlots.addr, 0, 0);
  ASSERT_EQ(windows_opened(108), 1);
  EXPECT_EQ(windows_opened(109), 1);
  EXPECT_FALSE(window_with_id(108)->flags & 0x8000);
  EXPECT_TRUE(window_of(*g_NetSlotGridWnd[1])->flags & 0x2000);
  for (s32 f = 1; f < 32; ++f) NetPanel_Update(g(), task(), g_NetSlots.addr, 0, 0);
  EXPECT_EQ(*g_NetPanelBlink, 32);
  EXPECT_FALSE(window_with_id(108)->flags & 0x8000);  // drawn before the count passed 31
  NetPanel_Update(g(), task(), g_NetSlots.addr, 0, 0);
  EXPECT_TRUE(window_with_id(108)->flags & 0x8000);
  for (s32 f = 0; f < 32; ++f) NetPanel_Update(g(), task(), g_NetSlots.addr, 0, 0);
  EXPECT_EQ(*g_NetPanelBlink, 1);     // 0..63, then again
  EXPECT_EQ(windows_opened(108), 1);  // one marker window all along

  // Computer slots carry 0x4000 unless closed; team colours with team play.
  g_NetSlots->entries[3][0] = 0x01;  // team 0
  g_NetSlots->entries[4][0] = 0xC1;  // closed
  NetPanel_Update(g(), task(), g_NetSlots.addr, 0, 0);
  EXPECT_TRUE(window_of(*g_NetSlotGridWnd[3])->flags & 0x4000);
  EXPECT_FALSE(window_of(*g_NetSlotGridWnd[4])->flags & 0x4000);
  EXPECT_FALSE(window_of(*g_NetSlotGridWnd[1])->flags & 0x4000);
  NetPanel_ApplyTeamFlags(g());
  EXPECT_TRUE(window_of(*g_NetSlotGridWnd[3])->flags & 0x100000);
  EXPECT_TRUE(window_of(*g_NetSlotGridWnd[1])->flags & 0x200000);

  // The highlight goes only to an editable slot of the own team, unless any team may be edited.
  g_NetSlots->entries[5][0] = 0x41;  // team 1; the local player (slot 0) plays team 0
  NetPanel_Highlight(g(), 5, 0, 0);
  EXPECT_FALSE(window_of(*g_NetSlotGridWnd[5])->flags & 0x80000);
  NetPanel_Highlight(g(), 5, 1, 1);
  EXPECT_TRUE(window_of(*g_NetSlotGridWnd[5])->flags & 0x80000);
  EXPECT_TRUE(window_of(*g_NetSlotGridWnd[5])->flags & 0x1000);
  NetPanel_Highlight(g(), 1, 0, 1);  // another human's slot
  EXPECT_FALSE(window_of(*g_NetSlotGridWnd[1])->flags & 0x80000);
  EXPECT_EQ(NetMes_IsGone(g()), 0);
  NetUi_CloseSlotGrid(g());
  EXPECT_EQ(NetMes_IsGone(g()), 1);
}

TEST(NetSlotsRegistration, EverySlotFunctionStandsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(NetSlots_Get),
      FUNCTION_AT(NetSlots_Reset),
      FUNCTION_AT(NetSlots_Fill),
      FUNCTION_AT(NetSlots_UpdateGridItems),
      FUNCTION_AT(NetSlots_HostServe),
      FUNCTION_AT(NetSlots_ClientReceive),
      FUNCTION_AT(NetSlots_StoreFlagsEntry),
      FUNCTION_AT(NetLock_Take),
      FUNCTION_AT(NetLock_SetReady),
      FUNCTION_AT(NetHost_ProcessRequests),
      FUNCTION_AT(NetMes_IsGone),
      FUNCTION_AT(NetPanel_OpenMarker),
      FUNCTION_AT(NetPanel_Update),
      FUNCTION_AT(NetPanel_SetLabels),
      FUNCTION_AT(NetPanel_BindItemText),
      FUNCTION_AT(NetPanel_Highlight),
      FUNCTION_AT(NetPanel_ApplyTeamFlags),
  });
  expect_data_at({
      {0x08aa9124, "g_NetSlots", 64},
      {0x08aa9164, "g_NetSlotRequest", 4},
      {0x08aa69c4, "g_NetPanelTexts", 768},
      {0x08aa6d80, "g_NetPanelBlink", 1},
      {0x08a48920, "k_NetMarkerDepth", 4},
  });
  expect_second_names({
      {GAME_FN_TYPE(NetHost_ProcessRequests)::addr, "NetLock_ServeRequests"},
      {GAME_FN_TYPE(NetPanel_Update)::addr, "NetUi_RefreshSlotGrid"},
      {GAME_FN_TYPE(NetPanel_SetLabels)::addr, "NetUi_SetSlotCellLabels"},
      {GAME_FN_TYPE(NetPanel_Highlight)::addr, "NetUi_HighlightSlotCell"},
      {GAME_FN_TYPE(NetPanel_ApplyTeamFlags)::addr, "NetUi_ColourSlotGridByTeam"},
      {GAME_FN_TYPE(NetMes_IsGone)::addr, "NetUi_IsSlotGridGone"},
      {GAME_FN_TYPE(NetLock_Take)::addr, "AircraftSel_LockSlot"},
      {GAME_FN_TYPE(NetLock_SetReady)::addr, "AircraftSel_MarkDone"},
  });
}

}  // namespace
