// The match set-up screens, each run through its phases with the peers scripted in the player
// records (the fresh byte and the latest packet) and the menu framework faked.
#include <map>

#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/engine/objects/object_services.h"
#include "game/frontend/menu_cursor.h"
#include "game/menu/cursor/cursor_bar.h"
#include "game/menu/message/message_window.h"
#include "game/multiplayer/net_session.h"
#include "game/multiplayer/setup/screens/setup_screens.h"
#include "game/sound/manager/requests.h"
#include "tests/game/multiplayer/net_task_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace net_test;
using StateFn = s32 (*)(Game, ObjectP, u8, s32);

class SetupScreensTest : public NetTaskTest {
 protected:
  void SetUp() override {
    NetTaskTest::SetUp();
    m.fake(Menu_SetCursor, [this](Game, ConfigP, s32 id, u8 v) { remembered[id] = v; });
    m.fake(Menu_GetCursor, [this](Game, ConfigP, s32 id) -> s32 { return remembered[id]; });
    m.fake(Menu_SetItemCursor, [this](Game, ObjectP o, u8 n) { item_cursor[o.addr()] = n; });
    m.fake(Menu_GetItemCursor, [this](Game, ObjectP o) -> s8 { return static_cast<s8>(item_cursor[o.addr()]); });
    m.fake(Menu_SetWindowBgRow);
    m.fake(Menu_GetLeftEdge);
    m.fake(Menu_ItemSetFlags, [this](Game, ObjectP, u32 bits, s32 item) { greyed[item] |= bits; });
    m.fake(Menu_ItemClearFlags, [this](Game, ObjectP, u32 bits, s32 item) { greyed[item] &= ~bits; });
    rows_set = &m.fake(Menu_RowSetFlagsById);
    m.fake(Menu_RowClearFlagsById);
    m.fake(Menu_CursorDraw);
    m.fake(Menu_CursorTrailSync);
    m.fake(Sfx_Trigger);
    m.fake(Mes_SetStateWord8);
    m.fake(NetPanel_Update);
    m.fake(NetPanel_Highlight);
    m.fake(NetPanel_ApplyTeamFlags);
    labels = &m.fake(NetUi_ShowNumberLabel);
    bubbles = &m.fake(NetUi_ShowCountdown);
    spawned = &m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32 user) -> ObjectP {
      const u32 h = open_window(-cls);
      if (cls == 11) selector_params = {m.peek<u32>(user), m.peek<u32>(user + 4)};
      return ObjectP(windows[h].object);
    });
  }

  // The state function at phase 1.
  void start(StateFn fn, s32 players, s32 local) {
    state = fn;
    open_session(players, local);
    for (u32 i = 0; i < sizeof(NetTaskWork); ++i) m.poke<u8>(work().addr() + i, 0);
    windows.clear();
    opened.clear();
    work()->phase = kNetPhaseEnter;
  }
  void run(s32 times = 1) {
    for (s32 i = 0; i < times; ++i) {
      state(g(), task(), MSG_UPDATE, 0);
      for (s32 p = 0; p < kNetMaxPlayers; ++p) player(p)->fresh = 0;
    }
  }
  void draw() { state(g(), task(), MSG_DRAW25, 0); }
  // A child window's result record of the given kind (2 chosen, 3 cancelled).
  void child(u32 kind) {
    m.poke<u32>(kChildRecord + 4, kind);
    state(g(), task(), MSG_CHILD_RESULT, static_cast<s32>(kChildRecord));
  }
  // Player p's newest packet, fresh in this update.
  void says(s32 p, u8 type, u8 sub, std::vector<u8> payload = {}) {
    player(p)->fresh = 1;
    const u32 at = player(p)->last;
    m.poke<u8>(at + kPacketType, type);
    m.poke<u8>(at + kPacketSubType, sub);
    for (size_t i = 0; i < payload.size(); ++i) m.poke<u8>(at + 8 + static_cast<u32>(i), payload[i]);
  }
  // This console's outgoing packet.
  u8 sent_type() { return g_NetMatch->send[kPacketType]; }
  u8 sent_sub() { return g_NetMatch->send[kPacketSubType]; }
  u8 sent_length() { return g_NetMatch->send[kPacketLength]; }
  u8 sent_byte(u32 i) { return g_NetMatch->send[8 + i]; }
  u32 handle(u32 offset) { return m.peek<u32>(work().addr() + offset); }
  Window* window_at(u32 offset) { return window_of(handle(offset)); }
  // Gives a window room for n items, so that cursors can be put on them.
  void items(u32 offset, u8 n) { m.poke<u8>(window_at(offset)->object + 224 + 46, n); }
  s32 last_label() { return labels->count() ? std::get<2>((*labels)[labels->count() - 1]) : -1; }
  void lock(s32 slot, u8 owner, u8 st) {
    g_NetSlots->locks[slot].owner = owner;
    g_NetSlots->locks[slot].state = st;
  }

  static constexpr u32 kChildRecord = 0x08960000;
  StateFn state = nullptr;
  std::map<s32, u8> remembered;
  std::map<u32, u8> item_cursor;
  std::map<s32, u32> greyed;
  FakeCalls<s32, u32, s32>* rows_set = nullptr;
  FakeCalls<ObjectP, Ptr<u32>, s32, s16, s16, s32>* labels = nullptr;
  FakeCalls<ObjectP, Ptr<u32>, s32>* bubbles = nullptr;
  FakeCalls<s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32>* spawned = nullptr;
  std::array<u32, 2> selector_params{};
};

#define STATE(f) [](Game g, ObjectP t, u8 msg, s32 arg) -> s32 { return f(g, t, msg, arg); }

// ---- the rules screens ----------------------------------------------------------------------------

class RulesScreensTest : public SetupScreensTest {
 protected:
  // The host's battle-mode window reports the menu choice under its cursor.
  void host_choose(u8 choice) {
    remembered[75] = choice;
    child(2);
    run();
  }
  void host_at_editing(u8 choice) {
    start(STATE(NetRulesScreen_HostHandler), 2, 0);
    run(2);  // phase 18, then 2
    host_choose(choice);
  }
};

TEST_F(RulesScreensTest, TheHostsMenuChoiceRestoresASavedSetOrStartsFromTheDefaults) {
  host_at_editing(3);
  EXPECT_EQ(work()->phase, 3);
  EXPECT_EQ(g_NetRules->mode, 3);
  EXPECT_EQ(g_NetRules->stage_option, 4);  // mode 3's defaults
  EXPECT_EQ(window_at(32)->id, *k_NetRulesWindows[3]);

  // A saved set of choice 2 comes back as it was, not as the defaults.
  g_NetRules->slot = 2;
  g_NetRules->mode = 2;
  g_NetRules->stage_option = 7;
  g_NetRules->lives = 9;
  start(STATE(NetRulesScreen_HostHandler), 2, 0);
  NetRules_SaveForChoice(g(), task().addr());
  work()->entry_b69 = 1;
  run(2);
  host_choose(2);
  EXPECT_EQ(g_NetRules->stage_option, 7);
  EXPECT_EQ(g_NetRules->lives, 9);
  EXPECT_EQ(g_NetRulesMenu->menu_choice, 2);
}

TEST_F(RulesScreensTest, TheRandomChoiceDrawsAModeAndTheClientsKeepItsRow) {
  host_at_editing(6);
  EXPECT_EQ(g_NetRules->slot, 6);
  EXPECT_LT(g_NetRules->mode, 6);
  run();  // the form goes out
  EXPECT_EQ(sent_type(), 5);
  EXPECT_EQ(sent_byte(14), 6);
  std::vector<u8> form(15);
  for (u32 i = 0; i < 15; ++i) form[i] = sent_byte(i);

  // A client following the mode choice takes the form and keeps the battle-mode row 6.
  start(STATE(NetRulesScreen_ClientHandler), 2, 1);
  run(2);
  EXPECT_EQ(work()->phase, 19);
  items(20, 7);
  says(0, 5, 2, form);
  run();
  EXPECT_EQ(work()->phase, 20);
  EXPECT_EQ(item_cursor[window_at(20)->object], 6);
  EXPECT_EQ(window_at(32)->id, *k_NetRulesWindows[g_NetRulesMenu->mode]);
  EXPECT_TRUE(window_at(32)->flags & 0x7000000);
}

TEST_F(RulesScreensTest, CancellingTheRulesWindowReturnsBothSidesToTheModeWindow) {
  host_at_editing(4);
  item_cursor[window_at(32)->object] = 3;
  run();
  EXPECT_EQ(sent_type(), 5);
  EXPECT_EQ(sent_sub(), 3);
  child(3);
  run();
  EXPECT_EQ(work()->phase, 21);
  EXPECT_EQ(sent_sub(), 3);   // the former row goes with the last form
  EXPECT_EQ(work()->step, 4);  // then the menu choice is the row
  window_at(32)->alive = false;  // the cancelled window closes itself
  run();
  EXPECT_EQ(work()->phase, 2);
  EXPECT_EQ(sent_type(), 4);
  EXPECT_EQ(sent_byte(0), 4);

  // The client closes the rules windows and follows the mode row again.
  start(STATE(NetRulesScreen_ClientHandler), 2, 1);
  run(2);
  says(0, 5, 0, std::vector<u8>(15, 0));
  run();
  EXPECT_TRUE(alive(handle(32)));
  says(0, 4, 0, {4});
  run();
  EXPECT_EQ(work()->phase, 19);
  EXPECT_EQ(work()->step, 4);
  EXPECT_FALSE(alive(handle(32)));
  EXPECT_FALSE(alive(handle(24)));
}

TEST_F(RulesScreensTest, ConfirmOnTheFirstEditingFrameSendsNoFormAndTheClientTakesTheOffer) {
  start(STATE(NetRulesScreen_HostHandler), 2, 0);
  run(2);
  remembered[75] = 1;
  child(2);
  run();
  confirm = true;
  run();
  EXPECT_EQ(work()->phase, 4);
  EXPECT_EQ(sent_type(), 4);  // still the mode choice
  run();
  EXPECT_EQ(work()->phase, 19);
  EXPECT_EQ(sent_type(), 6);
  EXPECT_EQ(sent_sub(), 128);
  std::vector<u8> rules(19);
  for (u32 i = 0; i < 19; ++i) rules[i] = sent_byte(i);

  confirm = false;
  start(STATE(NetRulesScreen_ClientHandler), 2, 1);
  run(2);
  says(0, 6, 128, rules);
  run();
  EXPECT_EQ(work()->phase, 2);
  EXPECT_EQ(g_NetRules->mode, 1);
  EXPECT_EQ(g_NetRulesMenu->mode, 1);
}

TEST_F(RulesScreensTest, TheClientsCountdownRunsOverBothPromptsAndAccepts) {
  start(STATE(NetRulesScreen_ClientHandler), 2, 1);
  run(2);
  std::vector<u8> rules(19, 0);
  rules[14] = 2;
  says(0, 6, 128, rules);
  run();
  ASSERT_EQ(work()->phase, 2);
  run();
  EXPECT_EQ(last_label(), 20);
  run(299);
  back = true;
  run();
  back = false;
  EXPECT_EQ(work()->phase, 3);
  run(270);  // frame 570
  EXPECT_EQ(last_label(), 2);
  run();
  EXPECT_EQ(last_label(), 1);
  run(29);  // frame 600
  EXPECT_EQ(last_label(), 1);
  EXPECT_EQ(work()->phase, 3);
  run();
  EXPECT_EQ(work()->phase, 21);
  EXPECT_EQ(work()->step, 1);
  EXPECT_EQ(sent_type(), 6);
  EXPECT_EQ(sent_sub(), 3);
}

TEST_F(RulesScreensTest, ARefusalHoldsTheHostBeforeItEditsAgain) {
  host_at_editing(0);
  confirm = true;
  run(2);
  confirm = false;
  ASSERT_EQ(work()->phase, 19);
  says(1, 6, 4);
  run();
  EXPECT_EQ(work()->phase, 20);
  EXPECT_EQ(sent_sub(), 4);
  run(75);
  EXPECT_EQ(work()->phase, 20);
  run();
  EXPECT_EQ(work()->phase, 3);
  EXPECT_EQ(sent_type(), 5);
  EXPECT_EQ(sent_sub(), 0);
}

TEST_F(RulesScreensTest, EverybodysAcceptanceLeadsToTheNextSetupScreen) {
  struct Case {
    u8 team, life_rule, host_next;
  };
  for (const Case c : {Case{1, 0, 19}, Case{0, 2, 21}, Case{0, 0, 23}}) {
    host_at_editing(0);
    g_NetRulesMenu->cursor[0] = c.team;  // byte 1 of the form
    g_NetRulesMenu->cursor[3] = c.life_rule;
    remembered[77] = c.team;
    remembered[80] = c.life_rule;
    confirm = true;
    run(2);
    confirm = false;
    says(1, 6, 3);
    run();
    EXPECT_EQ(work()->next_state, c.host_next) << int(c.team) << int(c.life_rule);
    EXPECT_EQ(sent_sub(), 3);
    EXPECT_FALSE(alive(handle(32)));
  }
}

// ---- the slot screens -----------------------------------------------------------------------------

class SlotScreensTest : public SetupScreensTest {
 protected:
  void host_grid(s32 players = 3) {
    start(STATE(NetSlotScreen_HostHandler), players, 0);
    run(2);
  }
  void client_grid(s32 players = 3, s32 local = 1) {
    start(STATE(NetSlotScreen_ClientHandler), players, local);
    run(2);
  }
  void press_confirm_at(NetSlotScreenVarsP v, s32 slot) {
    v->column = static_cast<s8>(slot & 3);
    v->row = static_cast<s8>(slot >> 2);
    confirm = true;
    run();
    confirm = false;
  }
  // The host's block of locks and flags as its packet carries it.
  std::vector<u8> host_block() {
    std::vector<u8> b(32);
    for (u32 i = 0; i < 32; ++i) b[i] = m.peek<u8>(g_NetSlots.addr + i);
    return b;
  }
};

TEST_F(SlotScreensTest, TheHostEditsItsOwnSlotAndFreeComputerSlotsOnly) {
  struct Case {
    const char* what;
    s32 slot;
    u8 owner, lock_state;
    s32 window;  // 0: nothing opens
  };
  const Case cases[] = {
      {"own slot, its lock held by another", 0, 2, 1, 101},
      {"another human's slot", 1, 0xFF, 0, 0},
      {"a free computer slot", 5, 0xFF, 0, 103},
      {"a computer slot being edited", 4, 1, 1, 0},
  };
  for (const Case& c : cases) {
    host_grid();
    lock(c.slot, c.owner, c.lock_state);
    press_confirm_at(g_NetSlotHostUi.ptr(), c.slot);
    EXPECT_EQ(windows_opened(101) + windows_opened(103), c.window ? 1 : 0) << c.what;
    if (!c.window) {
      EXPECT_EQ(work()->phase, 2) << c.what;
      continue;
    }
    EXPECT_EQ(windows_opened(c.window), 1) << c.what;
    EXPECT_EQ(work()->phase, 3) << c.what;
    EXPECT_EQ(g_NetSlots->locks[c.slot].owner, 0) << c.what;
  }
}

TEST_F(SlotScreensTest, TheHostStoresTheEditedComputerSlot) {
  host_grid();
  press_confirm_at(g_NetSlotHostUi.ptr(), 6);
  remembered[104] = 1;  // team 1
  remembered[105] = 2;  // level 2
  remembered[106] = 1;  // the extra flag
  child(2);
  run();
  EXPECT_EQ(g_NetSlots->entries[6][0], 0x40 | 0x10 | 2);
  EXPECT_EQ(g_NetSlots->locks[6].state, 0);
  EXPECT_EQ(work()->phase, 19);
}

TEST_F(SlotScreensTest, AClientIsRefusedSilentlyAndItsCancelStillCommits) {
  client_grid();
  const NetSlotScreenVarsP v = g_NetSlotClientUi.ptr();
  press_confirm_at(v, 4);
  EXPECT_EQ(work()->phase, 19);
  EXPECT_EQ(sent_byte(0), 4);
  EXPECT_EQ(sent_byte(1), 2);  // asks for the lock

  // Another player got the lock: back to the grid.
  lock(4, 2, 1);
  says(0, 7, 0, host_block());
  run();
  EXPECT_EQ(work()->phase, 2);
  EXPECT_EQ(windows_opened(103), 0);

  // This time the lock is ours; the cancelled window still commits the unchanged flags.
  lock(4, 0xFF, 0);
  says(0, 7, 0, host_block());
  run();
  press_confirm_at(v, 4);
  const u8 flags = g_NetSlots->entries[4][0];
  lock(4, 1, 1);
  says(0, 7, 0, host_block());
  run();
  EXPECT_EQ(work()->phase, 3);
  EXPECT_EQ(windows_opened(103), 1);
  child(3);
  run();
  EXPECT_EQ(work()->phase, 20);
  run();
  EXPECT_EQ(sent_type(), 7);
  EXPECT_EQ(sent_byte(0), 4);
  EXPECT_EQ(sent_byte(1), 3);
  EXPECT_EQ(sent_byte(2), flags);
  lock(4, 0xFF, 0);
  says(0, 7, 0, host_block());
  run();
  EXPECT_EQ(work()->phase, 2);
}

TEST_F(SlotScreensTest, IdleUpdatesShowTheBubbleAndMakeThePlayerReady) {
  host_grid();
  run(31);
  EXPECT_EQ(bubbles->count(), 0u);
  run();
  ASSERT_EQ(bubbles->count(), 1u);
  EXPECT_EQ(std::get<2>((*bubbles)[0]), 31);
  run(118);
  EXPECT_EQ(work()->phase, 2);
  run();
  EXPECT_EQ(work()->phase, 4);
  EXPECT_EQ(g_NetSlots->locks[0].state, 5);
}

TEST_F(SlotScreensTest, AllReadyWithADepartedPlayerAndNoStartOnOneTeam) {
  for (const bool one_team : {false, true}) {
    host_grid();
    if (one_team)
      for (s32 i = 0; i < 3; ++i) g_NetSlots->entries[i][0] &= 0x3F;
    pressed = 0x8;
    run();
    pressed = 0;
    EXPECT_EQ(work()->phase, 4);
    lock(1, 0xFF, 6);
    lock(2, 0xFF, 5);
    run();
    EXPECT_EQ(work()->phase, 5);
    EXPECT_EQ(sent_sub(), 128);
    confirm = true;
    run();
    confirm = false;
    messages.clear();
    draw();
    if (one_team) {
      EXPECT_EQ(work()->phase, 5);
      EXPECT_EQ(messages.back().first, 5506);
    } else {
      EXPECT_EQ(work()->phase, 21);
      EXPECT_EQ(sent_sub(), 3);
    }
  }
}

TEST_F(SlotScreensTest, AKeptBlockSpreadsHumansOfOneTeam) {
  struct Case {
    u8 team_bits;
    u8 expected[3];
  };
  for (const Case c : {Case{0x00, {0x01, 0x41, 0x01}}, Case{0x40, {0x41, 0x41, 0x41}}}) {
    start(STATE(NetSlotScreen_HostHandler), 3, 0);
    NetSlots_Reset(g());
    for (s32 i = 0; i < 3; ++i) g_NetSlots->entries[i][0] = static_cast<u8>(c.team_bits | 1);
    work()->entry_b69 = 1;
    run();
    for (s32 i = 0; i < 3; ++i) EXPECT_EQ(g_NetSlots->entries[i][0], c.expected[i]) << int(c.team_bits) << i;
  }
}

// ---- the aircraft selection ------------------------------------------------------------------------

class AircraftScreensTest : public SetupScreensTest {
 protected:
  Ptr<AircraftSelEdit> edit() { return aircraft_sel_edit(); }
  Window* selector() { return window_of(m.peek<u32>(task().addr() + 116)); }
  // The selector closes with a result (2 decided, 3 cancelled) and the configuration's aircraft.
  void selector_closes(u32 kind, u8 aircraft = 0) {
    g_Config->aircraft = aircraft;
    child(kind);
    selector()->alive = false;
    run();
  }
  void host_browsing(s32 players = 2) {
    start(STATE(NetScreen_AircraftSelHost), players, 0);
    run(2);
  }
};

TEST_F(AircraftScreensTest, TheLivesComeFromTheRuleBytes) {
  struct Case {
    u8 life_rule, lives;
    s8 expected;
  };
  for (const Case c : {Case{2, 1, 2}, Case{2, 3, 4}, Case{2, 0, 1}, Case{1, 5, 1}, Case{2, 200, 4}}) {
    g_NetRules->life_rule = c.life_rule;
    g_NetRules->lives = c.lives;
    host_browsing();
    EXPECT_EQ(g_NetAircraftSel->lives, c.expected) << int(c.life_rule) << " " << int(c.lives);
  }
  // The backdrops are made once: a second entry keeps them.
  const size_t backdrops = spawned->count();
  work()->phase = kNetPhaseEnter;
  run();
  EXPECT_EQ(spawned->count(), backdrops);
}

TEST_F(AircraftScreensTest, OneRowWithoutTeamPlay) {
  for (const u8 team : {0, 1}) {
    g_NetRules->team = team;
    host_browsing();
    pressed = 0x40;
    run();
    pressed = 0x80;
    run();
    pressed = 0;
    EXPECT_EQ(edit()->host_row, team ? 1 : 0);
    EXPECT_EQ(edit()->host_column, 3);
  }
}

TEST_F(AircraftScreensTest, CancelOnTheFirstLifeCommitsUnchangedOnALaterLifeGoesBack) {
  g_NetRules->life_rule = 2;
  g_NetRules->lives = 1;
  host_browsing();
  const u8 before = g_NetAircraftSel->records[0].aircraft[0];
  confirm = true;
  run();
  confirm = false;
  EXPECT_EQ(work()->phase, 10);
  EXPECT_EQ(g_NetAircraftSel->locks[0].state, 1);
  run();
  ASSERT_EQ(work()->phase, 11);
  EXPECT_EQ(selector_params[1], *k_AircraftSelParams[1]);
  selector_closes(2, 30);  // life 0 chosen
  EXPECT_EQ(edit()->life, 1);
  EXPECT_EQ(work()->phase, 10);
  run();
  selector_closes(3, 30);  // life 1 cancelled: back to life 0
  EXPECT_EQ(edit()->life, 0);
  EXPECT_EQ(work()->phase, 10);
  run();
  selector_closes(3, 30);  // life 0 cancelled: the record stays
  EXPECT_EQ(work()->phase, 3);
  run();
  EXPECT_EQ(work()->phase, 19);
  EXPECT_EQ(g_NetAircraftSel->records[0].aircraft[0], before);
  EXPECT_EQ(g_NetAircraftSel->locks[0].state, 0);
}

TEST_F(AircraftScreensTest, SpecialSettingsGoOnTheOwnSlotOnly) {
  m.fake(Config_GetAircraftOption, [](Game, ConfigP, s32, s32 k) -> s8 { return k == 2 ? 4 : k == 3 ? 5 : 7; });
  g_NetRules->team = 1;
  for (const s32 slot : {0, 4}) {
    host_browsing();
    g_NetSlots->entries[4][0] = 0x01;  // a computer of the host's team
    edit()->host_column = static_cast<s8>(slot & 3);
    edit()->host_row = static_cast<s8>(slot >> 2);
    confirm = true;
    run();
    confirm = false;
    run();
    g_Config->colour = 1;
    g_Config->byte333 = 2;
    selector_closes(2, 24);
    run();
    const NetAircraftRecord& r = g_NetAircraftSel->records[slot];
    EXPECT_EQ(r.aircraft[0], 24) << slot;
    EXPECT_EQ(r.colour[0], slot == 0 ? 0x61 : 0x01) << slot;
    EXPECT_EQ(r.extra[0], slot == 0 ? 0x52 : 0x02) << slot;
  }
  EXPECT_EQ(AircraftSel_SpecialSetting(g(), g_Config.addr, 23, 2), 0);
}

TEST_F(AircraftScreensTest, TheStartLeadsToTheScreenTheRulesName) {
  auto& reset = m.fake(NetHandicap_Reset);
  struct Case {
    u8 screens, host_next, client_next;
    size_t resets;
  };
  for (const Case c : {Case{0, 29, 30, 1}, Case{1, 25, 26, 0}, Case{2, 27, 28, 0}}) {
    g_NetRules->aircraft_screens = c.screens;
    reset.calls.clear();
    host_browsing();
    pressed = 0x8;
    run();
    pressed = 0;
    g_NetAircraftSel->locks[1].state = 5;
    run();
    ASSERT_EQ(work()->phase, 5);
    confirm = true;
    run();
    confirm = false;
    EXPECT_EQ(sent_sub(), 3);
    run(7);
    EXPECT_EQ(work()->next_state, c.host_next);
    EXPECT_EQ(reset.count(), c.resets);

    start(STATE(NetScreen_AircraftSelClient), 2, 1);
    run(2);
    work()->phase = 22;
    says(0, 8, 3, std::vector<u8>(112, 0));
    run(8);
    EXPECT_EQ(work()->next_state, c.client_next);
  }
}

TEST_F(AircraftScreensTest, TheCommonAircraftReachesEverySlotInPlay) {
  g_NetRules->team = 1;
  start(STATE(NetScreen_CommonAircraftHost), 3, 0);
  NetSlots_Reset(g());
  for (s32 i = 3; i < 8; ++i) g_NetSlots->entries[i][0] = i == 5 ? 0x81 : 0x41;
  run(2);
  ASSERT_EQ(work()->phase, 2);
  g_Config->colour = 2;
  g_Config->byte333 = 1;
  selector_closes(2, 17);
  EXPECT_EQ(work()->phase, 19);
  for (s32 i = 0; i < 8; ++i) EXPECT_EQ(g_NetAircraftSel->records[i].aircraft[0], i == 5 ? 11 : 17) << i;
  EXPECT_EQ(g_NetAircraftSel->records[2].colour[0], 2);
  EXPECT_EQ(g_NetAircraftSel->records[2].extra[0], 1);
  EXPECT_EQ(sent_sub(), 3);
  EXPECT_EQ(sent_length(), 8 + 112);

  // The acknowledgements arrive: the host goes on.
  says(1, 8, 3);
  says(2, 8, 3);
  run(8);
  EXPECT_EQ(work()->next_state, 29);

  // A client takes life 0 of the host's records.
  std::vector<u8> payload(112, 0);
  for (s32 i = 0; i < 8; ++i) payload[16 + 12 * i] = 21;
  start(STATE(NetScreen_CommonAircraftClient), 3, 2);
  g_NetRules->team = 0;
  run(7);
  EXPECT_EQ(work()->phase, 19);
  says(0, 8, 3, payload);
  run();
  EXPECT_EQ(sent_sub(), 3);
  for (s32 i = 0; i < 8; ++i) EXPECT_EQ(g_NetAircraftSel->records[i].aircraft[0], i < 3 ? 21 : 11) << i;
}

TEST_F(AircraftScreensTest, TheHostLeavesWhenTheClientsAreLost) {
  start(STATE(NetScreen_CommonAircraftHost), 2, 0);
  run(2);
  selector_closes(2, 5);
  ASSERT_EQ(work()->phase, 19);
  g_NetMatch->lost_mask = 0x2;
  run();
  EXPECT_EQ(work()->next_state, 51);
  EXPECT_EQ(work()->error_code, 2);
}

}  // namespace
