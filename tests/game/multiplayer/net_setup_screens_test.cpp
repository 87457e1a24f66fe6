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

// Fixture the screen tests derive from. It replaces the menu, sound and panel calls with fakes
// that remember cursors and item flags, so a test can play the user by writing those maps and can
// read back what a handler did to them.
class SetupScreensTest : public NetTaskTest {
 protected:
  void SetUp() override {
    NetTaskTest::SetUp();
    // Setting and getting a cursor share one map, so a value a test writes into remembered is what
    // the handler reads as the player's choice. An id nobody has written reads as 0.
    m.fake(Menu_SetCursor, [this](Game, ConfigP, s32 id, u8 v) { remembered[id] = v; });
    m.fake(Menu_GetCursor, [this](Game, ConfigP, s32 id) -> s32 { return remembered[id]; });
    m.fake(Menu_SetItemCursor, [this](Game, ObjectP o, u8 n) { item_cursor[o.addr()] = n; });
    m.fake(Menu_GetItemCursor, [this](Game, ObjectP o) -> s8 { return static_cast<s8>(item_cursor[o.addr()]); });
    m.fake(Menu_SetWindowBgRow);
    m.fake(Menu_GetLeftEdge);
    // The bits are kept by item number alone, whatever object they were set on. Tests that look at
    // greyed clear it before the step they measure, since start() does not.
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
    // A spawned class is recorded as a window whose id is the negated class number, which keeps it
    // apart from the positive ids of real windows. For class 11 the first two words of the user
    // block are copied at once, so a test can check them after the call.
    spawned = &m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32 user) -> ObjectP {
      const u32 h = open_window(-cls);
      if (cls == 11) selector_params = {m.peek<u32>(user), m.peek<u32>(user + 4)};
      return ObjectP(windows[h].object);
    });
  }

  // The state function at phase 1.
  void start(StateFn fn, s32 players, s32 local) {
    // The session is opened first, then the work area is zeroed byte by byte, so anything a test
    // wants in the work must be written after start() and before the first run(). The maps
    // remembered, item_cursor and greyed keep their contents from one start() to the next.
    state = fn;
    open_session(players, local);
    for (u32 i = 0; i < sizeof(NetTaskWork); ++i) m.poke<u8>(work().addr() + i, 0);
    windows.clear();
    opened.clear();
    work()->phase = kNetPhaseEnter;
  }
  // Each round is one update. The fresh bytes are cleared afterwards, so a packet scripted with
  // says() counts as new for a single update, as if nothing more had arrived.
  void run(s32 times = 1) {
    for (s32 i = 0; i < times; ++i) {
      state(g(), task(), MSG_UPDATE, 0);
      for (s32 p = 0; p < kNetMaxPlayers; ++p) player(p)->fresh = 0;
    }
  }
  void draw() { state(g(), task(), MSG_DRAW25, 0); }
  // A child window's result record of the given kind (2 chosen, 3 cancelled).
  void child(u32 kind) {
    // The kind goes into the second word of the record, whose address is the message argument. The
    // message is delivered outside run(), so tests follow it with an update to see the phase
    // change.
    m.poke<u32>(kChildRecord + 4, kind);
    state(g(), task(), MSG_CHILD_RESULT, static_cast<s32>(kChildRecord));
  }
  // This console's outgoing packet.
  u8 sent_length() { return g_NetMatch->send[kPacketLength]; }
  // The payload starts 8 bytes into the packet, and the length byte counts those 8 as well: a
  // payload of 112 bytes gives a length of 120.
  u8 sent_byte(u32 i) { return g_NetMatch->send[8 + i]; }
  // The work area holds its window handles at fixed byte offsets. The tests read those at 20, 24
  // and 32, which mean something only once the phase that opens the window has run.
  u32 handle(u32 offset) { return m.peek<u32>(work().addr() + offset); }
  Window* window_at(u32 offset) { return window_of(handle(offset)); }
  // Gives a window room for n items, so that cursors can be put on them.
  void items(u32 offset, u8 n) { m.poke<u8>(window_at(offset)->object + 224 + 46, n); }
  // The third argument of the latest label call is the number shown. With no call yet the result
  // is -1, which no expected number equals.
  s32 last_label() { return labels->count() ? std::get<2>((*labels)[labels->count() - 1]) : -1; }
  // In these tests a free slot has owner 0xFF and state 0, and state 1 means that the owner is
  // editing. State 5 marks a ready player, and 6 is used for one who has left.
  void lock(s32 slot, u8 owner, u8 st) {
    g_NetSlots->locks[slot].owner = owner;
    g_NetSlots->locks[slot].state = st;
  }

  static constexpr u32 kChildRecord = 0x08960000;
  StateFn state = nullptr;
  // Keyed by cursor id, by object address and by item number respectively.
  std::map<s32, u8> remembered;
  std::map<u32, u8> item_cursor;
  std::map<s32, u32> greyed;
  // These point at call records held by the machine's fakes. SetUp fills them in, so they are not
  // to be used before it has run.
  FakeCalls<s32, u32, s32>* rows_set = nullptr;
  FakeCalls<ObjectP, Ptr<u32>, s32, s16, s16, s32>* labels = nullptr;
  FakeCalls<ObjectP, Ptr<u32>, s32>* bubbles = nullptr;
  FakeCalls<s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32>* spawned = nullptr;
  std::array<u32, 2> selector_params{};
};

// A lambda without captures converts to a plain function pointer, which lets every state handler
// be stored as a StateFn.
#define STATE(f) [](Game g, ObjectP t, u8 msg, s32 arg) -> s32 { return f(g, t, msg, arg); }

// ---- the rules screens ----------------------------------------------------------------------------

class RulesScreensTest : public SetupScreensTest {
 protected:
  // The host's battle-mode window reports the menu choice under its cursor.
  void host_choose(u8 choice) {
    // The choice must be in place before the result message, because the handler takes the mode
    // from this cursor and not from the message. The update that follows moves the host on to
    // editing in phase 3.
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

// Choice 3 has no saved set, so the mode's defaults are loaded. For choice 2 a set is saved with
// values of its own, and these must win over the defaults.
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
  // The save and the entry byte come after start(), which would have wiped the byte, and before
  // the first update, which runs the entry phase.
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
  // Choice 6 is not a mode itself: the slot keeps 6 while the mode drawn lies between 0 and 5. The
  // form therefore carries the choice in byte 14, so that a client can keep the row on 6 whatever
  // mode was drawn.
  EXPECT_LT(g_NetRules->mode, 6);
  run();  // the form goes out
  EXPECT_EQ(sent_type(), 5);
  EXPECT_EQ(sent_byte(14), 6);
  // The form is copied now because the client half of the test runs on the same outgoing packet.
  std::vector<u8> form(15);
  for (u32 i = 0; i < 15; ++i) form[i] = sent_byte(i);

  // A client following the mode choice takes the form and keeps the battle-mode row 6.
  start(STATE(NetRulesScreen_ClientHandler), 2, 1);
  run(2);
  EXPECT_EQ(work()->phase, 19);
  // The battle-mode window needs seven items before row 6 can be selected, and it exists only
  // after the two updates above.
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
  // The form's subtype is the row under the host's cursor, so row 3 is expected as subtype 3.
  item_cursor[window_at(32)->object] = 3;
  run();
  EXPECT_EQ(sent_type(), 5);
  EXPECT_EQ(sent_sub(), 3);
  child(3);
  run();
  EXPECT_EQ(work()->phase, 21);
  EXPECT_EQ(sent_sub(), 3);      // the former row goes with the last form
  EXPECT_EQ(work()->step, 4);    // then the menu choice is the row
  // Phase 21 waits for the window to go. Once it is gone the host falls back to the mode choice
  // and sends type 4 with the choice, here 4, in byte 0.
  window_at(32)->alive = false;  // the cancelled window closes itself
  run();
  EXPECT_EQ(work()->phase, 2);
  EXPECT_EQ(sent_type(), 4);
  EXPECT_EQ(sent_byte(0), 4);

  // The client closes the rules windows and follows the mode row again.
  start(STATE(NetRulesScreen_ClientHandler), 2, 1);
  run(2);
  // Fifteen zero bytes are a valid form for mode 0 and are enough to make the client open its
  // rules window. The later type 4 packet is what tells it to close the window again.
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

// Confirm is held on the very first update of phase 3, so the host leaves editing before a form
// has gone out. The client has then seen no form and must build its rules from the 19 bytes of the
// offer alone, straight from phase 19.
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

// The countdown belongs to both prompts together. If moving from phase 2 to phase 3 restarted it,
// the label 270 frames later would be far above 2.
TEST_F(RulesScreensTest, TheClientsCountdownRunsOverBothPromptsAndAccepts) {
  start(STATE(NetRulesScreen_ClientHandler), 2, 1);
  run(2);
  std::vector<u8> rules(19, 0);
  rules[14] = 2;
  says(0, 6, 128, rules);
  run();
  ASSERT_EQ(work()->phase, 2);
  // Counting this update as frame 0, the 299 that follow end at frame 299 and the one with back
  // pressed is frame 300. Another 270 reach frame 570. The checked labels fit 30 frames to a
  // number: 2 ends at 570 and 1 lasts from 571 to 600.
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
  // Frame 601 is past the end, and the client accepts by itself with type 6, subtype 3, although
  // the second prompt was the one showing.
  run();
  EXPECT_EQ(work()->phase, 21);
  EXPECT_EQ(work()->step, 1);
  EXPECT_EQ(sent_type(), 6);
  EXPECT_EQ(sent_sub(), 3);
}

TEST_F(RulesScreensTest, ARefusalHoldsTheHostBeforeItEditsAgain) {
  host_at_editing(0);
  confirm = true;
  // Two updates with confirm held: the first leaves editing for phase 4, the second sends the
  // offer and waits in phase 19.
  run(2);
  confirm = false;
  ASSERT_EQ(work()->phase, 19);
  says(1, 6, 4);
  run();
  EXPECT_EQ(work()->phase, 20);
  EXPECT_EQ(sent_sub(), 4);
  // The refusal stays up for 75 updates after the one that received it. The 76th returns to
  // editing and sends the form again, with the cursor on row 0.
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
  // Team play leads to the slot grid (19). Without it, life rule 2 leads to the aircraft selection
  // (21) and life rule 0 to the common aircraft (23).
  for (const Case c : {Case{1, 0, 19}, Case{0, 2, 21}, Case{0, 0, 23}}) {
    host_at_editing(0);
    // The values are written both to the menu's own cursors and to the remembered ones. Remembered
    // cursors 77 and 80 stand for rows 0 and 3, and both copies must agree for the case to hold
    // whichever one the handler reads.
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
  // The grid has four slots to a row, so slot 6 is column 2 of row 1. Confirm is released after
  // one update, or the next phase would see it as well.
  void press_confirm_at(NetSlotScreenVarsP v, s32 slot) {
    v->column = static_cast<s8>(slot & 3);
    v->row = static_cast<s8>(slot >> 2);
    confirm = true;
    run();
    confirm = false;
  }
  // The host's block of locks and flags as its packet carries it.
  std::vector<u8> host_block() {
    // The block is read from this machine's own slot table. Client tests first change the table
    // with lock() and then send it back to themselves as the host's packet, so the order of those
    // two steps matters.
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
  // The host may always open its own slot, even with the lock in another player's name, and takes
  // the lock over. A computer slot must be free: slot 4, being edited by player 1, does not open.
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
    // The two windows are counted together so that opening the wrong one, or both, also fails. The
    // host needs no permission over the network, so it is in phase 3 with the lock in its name
    // within the same update.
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
  // The three cursors are packed into one byte: team 1 gives 0x40, the extra flag 0x10 and level 2
  // the low bits, together 0x52. Storing also gives the lock back.
  remembered[104] = 1;  // team 1
  remembered[105] = 2;  // level 2
  remembered[106] = 1;  // the extra flag
  child(2);
  run();
  EXPECT_EQ(g_NetSlots->entries[6][0], 0x40 | 0x10 | 2);
  EXPECT_EQ(g_NetSlots->locks[6].state, 0);
  EXPECT_EQ(work()->phase, 19);
}

// A client never takes a lock by itself. It sends the slot with command 2, waits in phase 19 and
// looks in the host's next block to see whose name the lock bears.
TEST_F(SlotScreensTest, AClientIsRefusedSilentlyAndItsCancelStillCommits) {
  client_grid();
  const NetSlotScreenVarsP v = g_NetSlotClientUi.ptr();
  press_confirm_at(v, 4);
  EXPECT_EQ(work()->phase, 19);
  EXPECT_EQ(sent_byte(0), 4);
  EXPECT_EQ(sent_byte(1), 2);  // asks for the lock

  // Another player got the lock: back to the grid.
  lock(4, 2, 1);
  // The block names player 2 as the owner, so the client returns to the grid without opening the
  // window.
  says(0, 7, 0, host_block());
  run();
  EXPECT_EQ(work()->phase, 2);
  EXPECT_EQ(windows_opened(103), 0);

  // This time the lock is ours; the cancelled window still commits the unchanged flags.
  lock(4, 0xFF, 0);
  says(0, 7, 0, host_block());
  run();
  press_confirm_at(v, 4);
  // Read before the window opens, to be compared with the byte the cancel sends. Command 3 carries
  // the flags and also ends the edit, so a cancel has to send it too, with the old value.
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
  // The client stays in phase 20 until a block from the host shows the lock free. Only then is the
  // grid active again.
  lock(4, 0xFF, 0);
  says(0, 7, 0, host_block());
  run();
  EXPECT_EQ(work()->phase, 2);
}

TEST_F(SlotScreensTest, IdleUpdatesShowTheBubbleAndMakeThePlayerReady) {
  host_grid();
  // The bubble shows the number of idle updates before the current one: none for the first 31,
  // then 31 on the 32nd. After 31 + 1 + 118 = 150 updates the grid is still open, and the 151st
  // makes the player ready with lock state 5.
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

// A departed player, state 6, counts as ready so that the others need not wait for it. Start is
// refused only when everybody is on the same team.
TEST_F(SlotScreensTest, AllReadyWithADepartedPlayerAndNoStartOnOneTeam) {
  for (const bool one_team : {false, true}) {
    host_grid();
    if (one_team)
      for (s32 i = 0; i < 3; ++i) g_NetSlots->entries[i][0] &= 0x3F;
    // This button makes the host ready. The other two players are then made ready by writing their
    // locks directly, without packets.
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
    // Cleared after the update, so that the last message is one that this draw produced.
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

// Three humans kept on team 0 are dealt out by slot: 0x01, 0x41, 0x01. With all three on team 1
// the bytes stay at 0x41. The low bit survives in both cases.
TEST_F(SlotScreensTest, AKeptBlockSpreadsHumansOfOneTeam) {
  struct Case {
    u8 team_bits;
    u8 expected[3];
  };
  for (const Case c : {Case{0x00, {0x01, 0x41, 0x01}}, Case{0x40, {0x41, 0x41, 0x41}}}) {
    start(STATE(NetSlotScreen_HostHandler), 3, 0);
    NetSlots_Reset(g());
    for (s32 i = 0; i < 3; ++i) g_NetSlots->entries[i][0] = static_cast<u8>(c.team_bits | 1);
    // Marks the entry as a return, so the slots written above are kept. It must follow start(),
    // which zeroes the work.
    work()->entry_b69 = 1;
    run();
    for (s32 i = 0; i < 3; ++i) EXPECT_EQ(g_NetSlots->entries[i][0], c.expected[i]) << int(c.team_bits) << i;
  }
}

// ---- the aircraft selection ------------------------------------------------------------------------

class AircraftScreensTest : public SetupScreensTest {
 protected:
  Ptr<AircraftSelEdit> edit() { return aircraft_sel_edit(); }
  // The selector's handle lies in the task object itself, not in the work area that handle()
  // reads.
  Window* selector() { return window_of(m.peek<u32>(task().addr() + 116)); }
  // The selector closes with a result (2 decided, 3 cancelled) and the configuration's aircraft.
  void selector_closes(u32 kind, u8 aircraft = 0) {
    // The result message carries no aircraft: the handler takes it from the configuration, which
    // is therefore filled first. The window is marked gone after the message, and the update then
    // sees both the result and the closed window.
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
  // Under life rule 2 the count is the rule byte plus one, held between 1 and 4: 1 gives 2, 3
  // gives 4, 0 gives 1. The byte 200 must also give 4, so the bound has to be applied before the
  // sum is narrowed to the signed field. Other rules give one life.
  for (const Case c : {Case{2, 1, 2}, Case{2, 3, 4}, Case{2, 0, 1}, Case{1, 5, 1}, Case{2, 200, 4}}) {
    g_NetRules->life_rule = c.life_rule;
    g_NetRules->lives = c.lives;
    host_browsing();
    EXPECT_EQ(g_NetAircraftSel->lives, c.expected) << int(c.life_rule) << " " << int(c.lives);
  }
  // The backdrops are made once: a second entry keeps them.
  const size_t backdrops = spawned->count();
  // Only the phase is put back. start() would zero the work and forget the session's windows, and
  // would not show a second entry.
  work()->phase = kNetPhaseEnter;
  run();
  EXPECT_EQ(spawned->count(), backdrops);
}

// The first press moves to the lower row only in team play. The second leaves the cursor in column
// 3 either way, so the missing row does not hinder movement along the first.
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

// A lives byte of 1 gives two lives, hence two selections. Choosing life 0 opens the selector
// again for life 1, and cancelling there steps back to life 0. Cancelling at life 0 ends the edit.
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
  // The configuration holds aircraft 30 at this point and life 0 had been decided with it once,
  // yet the record must keep its former aircraft and the lock must be released.
  selector_closes(3, 30);  // life 0 cancelled: the record stays
  EXPECT_EQ(work()->phase, 3);
  run();
  EXPECT_EQ(work()->phase, 19);
  EXPECT_EQ(g_NetAircraftSel->records[0].aircraft[0], before);
  EXPECT_EQ(g_NetAircraftSel->locks[0].state, 0);
}

// The low halves of the colour and extra bytes come from the configuration, 1 and 2. The high
// halves hold the special settings and are filled for the host's own slot only; computer slot 4
// keeps them at 0.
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
    // The selector has been open since the previous update. The colours are set now, as if picked
    // in it, and read when it closes.
    g_Config->colour = 1;
    g_Config->byte333 = 2;
    selector_closes(2, 24);
    run();
    const NetAircraftRecord& r = g_NetAircraftSel->records[slot];
    EXPECT_EQ(r.aircraft[0], 24) << slot;
    EXPECT_EQ(r.colour[0], slot == 0 ? 0x61 : 0x01) << slot;
    EXPECT_EQ(r.extra[0], slot == 0 ? 0x52 : 0x02) << slot;
  }
  // For aircraft 23 the result is 0 although the faked option is not.
  EXPECT_EQ(AircraftSel_SpecialSetting(g(), g_Config.addr, 23, 2), 0);
}

TEST_F(AircraftScreensTest, TheStartLeadsToTheScreenTheRulesName) {
  auto& reset = m.fake(NetHandicap_Reset);
  struct Case {
    u8 screens, host_next, client_next;
    size_t resets;
  };
  // The rule byte names the next pair of states: 1 the handicap grid, 2 the common handicap, 0
  // straight to the summary. With 0 nobody gets to edit handicaps, so that path resets them,
  // exactly once.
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
    // The client is put directly into the phase that waits for the start, which spares the test
    // the steps of getting ready.
    work()->phase = 22;
    says(0, 8, 3, std::vector<u8>(112, 0));
    run(8);
    EXPECT_EQ(work()->next_state, c.client_next);
  }
}

// Slots 0 to 2 are human, slot 5 is closed with 0x80 and the other computers play. The closed slot
// must keep aircraft 11 while the rest take 17.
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
  // Both clients have to acknowledge before the host moves on.
  says(2, 8, 3);
  run(8);
  EXPECT_EQ(work()->next_state, 29);

  // A client takes life 0 of the host's records.
  std::vector<u8> payload(112, 0);
  // The records follow 16 bytes of locks and take 12 bytes each, so the aircraft of slot 2 for
  // life 0 is byte 40. In all this makes 16 + 8 * 12 = 112 bytes.
  for (s32 i = 0; i < 8; ++i) payload[16 + 12 * i] = 21;
  start(STATE(NetScreen_CommonAircraftClient), 3, 2);
  // Without team play the computer slots are out of play, so slots 3 to 7 keep aircraft 11
  // although the payload holds 21 for them too.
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
  // The mask has one bit per player. Bit 1 is the sole client of this session, so no
  // acknowledgement can come any more.
  g_NetMatch->lost_mask = 0x2;
  run();
  EXPECT_EQ(work()->next_state, 51);
  EXPECT_EQ(work()->error_code, 2);
}

// On the slot grid, the handicap grid and the aircraft selection, a client that loses the host
// closes the screen and goes on to the error screen once the panels have gone (each used to close
// them and stay).
TEST_F(SetupScreensTest, AClientThatLosesTheHostEntersTheErrorScreen) {
  struct Case {
    const char* screen;
    StateFn fn;
    u8 state;
  };
  const Case cases[] = {
      {"slots", STATE(NetSlotScreen_ClientHandler), kNetStateClientSlots},
      {"handicaps", STATE(NetHandicapUi_ClientGridHandler), kNetStateClientHandicapGrid},
      {"aircraft", STATE(NetScreen_AircraftSelClient), kNetStateClientAircraft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    start(c.fn, 3, 1);
    // start() has zeroed the state number, and it is needed here because the test checks that the
    // number itself changes to the error state. Bit 0 of the lost mask is the host.
    work()->state = c.state;
    run(2);
    ASSERT_EQ(work()->phase, 2);
    g_NetMatch->lost_mask = 0x1;
    run(3);
    EXPECT_EQ(work()->state, kNetStateError);
    EXPECT_EQ(work()->phase, kNetPhaseEnter);
    EXPECT_EQ(work()->error_code, 3);
    EXPECT_FALSE(alive(*g_NetSlotGridWnd[0]));
    // The next case must start with the host present again.
    g_NetMatch->lost_mask = 0;
  }
}

// ---- the handicap screens ---------------------------------------------------------------------------

class HandicapScreensTest : public SetupScreensTest {
 protected:
  std::vector<u8> host_block() {
    std::vector<u8> b(48);
    for (u32 i = 0; i < 48; ++i) b[i] = m.peek<u8>(g_NetHandicap.addr + i);
    return b;
  }
};

// A player may edit its own slot and the computers of its team, but not another human, even one on
// the same side. For a computer the window opens with nine rows flagged and item 1 greyed.
TEST_F(HandicapScreensTest, PlayersEditTheirOwnTeamAndComputersKeepTheirLimits) {
  struct Case {
    const char* what;
    s32 slot;
    bool opens, computer;
  };
  const Case cases[] = {
      {"own slot", 0, true, false},
      {"a computer of the own team", 4, true, true},
      {"a computer of the other team", 5, false, false},
      {"another human of the own team", 2, false, false},
  };
  g_NetRules->team = 1;
  for (const Case& c : cases) {
    start(STATE(NetHandicapUi_HostGridHandler), 3, 0);
    NetSlots_Reset(g());
    g_NetSlots->entries[4][0] = 0x01;
    g_NetSlots->entries[5][0] = 0x41;
    run(2);
    // Cleared once the grid stands, so that the counts below cover just what opening the edit
    // window does.
    rows_set->calls.clear();
    greyed.clear();
    g_NetHandicapHostUi->column = static_cast<s8>(c.slot & 3);
    g_NetHandicapHostUi->row = static_cast<s8>(c.slot >> 2);
    confirm = true;
    run();
    confirm = false;
    EXPECT_EQ(windows_opened(115), c.opens ? 1 : 0) << c.what;
    EXPECT_EQ(rows_set->count(), c.computer ? 9u : 0u) << c.what;
    EXPECT_EQ(greyed[1], c.computer ? 4u : 0u) << c.what;
  }
}

TEST_F(HandicapScreensTest, TheHostsBackUnreadiesEverybody) {
  start(STATE(NetHandicapUi_HostGridHandler), 3, 0);
  run(2);
  pressed = 0x8;
  run();
  pressed = 0;
  // One player is ready and one has left. Going back must clear both states, not only the host's
  // own.
  g_NetHandicap->locks[1].state = 5;
  g_NetHandicap->locks[2].state = 6;
  run();
  EXPECT_EQ(work()->phase, 5);
  EXPECT_EQ(sent_sub(), 128);
  back = true;
  run();
  back = false;
  EXPECT_EQ(sent_sub(), 4);
  run(7);
  EXPECT_EQ(work()->phase, 2);
  EXPECT_EQ(sent_sub(), 10);
  for (s32 i = 0; i < 3; ++i) EXPECT_EQ(g_NetHandicap->locks[i].state, 0) << i;
}

TEST_F(HandicapScreensTest, AClientsCancelCommitsTheRecordAsItStood) {
  start(STATE(NetHandicapUi_ClientGridHandler), 2, 1);
  run(2);
  confirm = true;
  run();
  confirm = false;
  EXPECT_EQ(work()->phase, 19);
  // Plays the host's grant: player 1 owns the lock and its record holds known values. Both are
  // written to the local table and then sent as the host's block.
  g_NetHandicap->locks[1] = {1, 1};
  g_NetHandicap->records[1] = {3, 2, 1, 0};
  says(0, 9, 10, host_block());
  run();
  EXPECT_EQ(work()->phase, 3);
  child(3);
  run();
  EXPECT_EQ(work()->phase, 20);
  run();
  EXPECT_EQ(sent_type(), 9);
  // Slot 1, command 3 to commit, then the record's first three values as they stood before the
  // cancelled edit.
  const u8 expected[5] = {1, 3, 3, 2, 1};
  for (u32 i = 0; i < 5; ++i) EXPECT_EQ(sent_byte(i), expected[i]) << i;
}

TEST_F(HandicapScreensTest, TheCommonHandicapReachesEverySlot) {
  struct Case {
    u8 missile;
    u8 computer_missile;
  };
  // The humans get exactly what was chosen. Computers take the weapon, always have special 0 and
  // get a missile value of their own: a choice of 0 stays 0, while 3 becomes 5.
  for (const Case c : {Case{0, 0}, Case{3, 5}}) {
    start(STATE(NetHandicapUi_HostCommonHandler), 2, 0);
    run(2);
    remembered[112] = c.missile;
    remembered[113] = 2;
    remembered[114] = 4;
    run();
    EXPECT_EQ(sent_type(), 9);
    confirm = true;
    run(2);
    confirm = false;
    EXPECT_EQ(work()->phase, 19);
    EXPECT_EQ(sent_type(), 128);
    EXPECT_EQ(sent_sub(), 128);
    says(1, 128, 3);
    run();
    EXPECT_EQ(sent_sub(), 3);
    for (s32 i = 0; i < 8; ++i) {
      const HandicapRecord& r = g_NetHandicap->records[i];
      EXPECT_EQ(r.missile, i < 2 ? c.missile : c.computer_missile) << i;
      EXPECT_EQ(r.special, i < 2 ? 2 : 0) << i;
      EXPECT_EQ(r.weapon, 4) << i;
    }
    run(7);
    EXPECT_EQ(work()->next_state, 29);
  }
}

TEST_F(HandicapScreensTest, ARefusalOfTheCommonHandicapSendsTheHostBackToEditing) {
  start(STATE(NetHandicapUi_ClientCommonHandler), 2, 1);
  run(2);
  EXPECT_EQ(work()->phase, 19);
  says(0, 128, 128, {3, 0, 1, 0});
  run();
  EXPECT_EQ(work()->phase, 2);
  // Back and then confirm gives a refusal, while confirm alone would accept. The client sends
  // subtype 4 and then waits for the host to repeat it.
  back = true;
  run();
  back = false;
  confirm = true;
  run();
  confirm = false;
  EXPECT_EQ(work()->phase, 21);
  EXPECT_EQ(sent_type(), 128);
  EXPECT_EQ(sent_sub(), 4);
  says(0, 128, 4, {3, 0, 1, 0});
  run();
  EXPECT_EQ(work()->phase, 22);
  // The host is editing again. This packet brings the client back to following, and it answers
  // with the same type.
  says(0, 9, 0, {3, 0, 1, 0});
  run();
  EXPECT_EQ(work()->phase, 19);
  EXPECT_EQ(sent_type(), 9);
  EXPECT_EQ(sent_sub(), 0);

  // The host's side: 75 frames, then 6, then editing again.
  start(STATE(NetHandicapUi_HostCommonHandler), 2, 0);
  run(2);
  confirm = true;
  run(2);
  confirm = false;
  says(1, 128, 4);
  run();
  EXPECT_EQ(work()->phase, 20);
  EXPECT_EQ(sent_sub(), 4);
  run(82);
  EXPECT_EQ(work()->phase, 21);
  run();
  EXPECT_EQ(work()->phase, 2);
  EXPECT_EQ(sent_type(), 9);
}

// ---- the summary and the client's confirmation -------------------------------------------------------

class SummaryScreensTest : public SetupScreensTest {
 protected:
  // Column 0 holds the headings and column n the slot n - 1, with eight rows each. Values are
  // label numbers, or addresses where a row shows a name.
  s32 row(s32 column, s32 r) { return (g_NetSetupRows[column].begin() + r)->value; }
  u32 column_flags(s32 column) { return g_NetSetupItems[column]->flags; }
  // Three humans; computer slots 3 and 4 of teams 0 and 1, slots 5..7 closed.
  void three_humans() {
    // The session is opened without start(), because these tests call the summary builder directly
    // and run no phases. The reset and fill come before the computer slots are written, or they
    // would undo them.
    open_session(3, 0);
    NetSlots_Reset(g());
    NetSlots_Fill(g());
    g_NetSlots->entries[3][0] = 0x01;
    g_NetSlots->entries[4][0] = 0x41;
    g_NetRules->team = 1;
    NetAircraft_SetDefaults(g());
  }
};

TEST_F(SummaryScreensTest, TheColumnsHoldTheSlotsInPlay) {
  three_humans();
  g_NetAircraftSel->records[1].aircraft[0] = 55;  // no aircraft of the table
  g_NetHandicap->records[0] = {2, 1, 3, 0};
  NetSetupUi_OpenSummary(g(), task());
  EXPECT_EQ(window_at(20)->id, 117);
  EXPECT_EQ(window_at(20)->flags, 0x7000008u);
  EXPECT_EQ(g_NetSetupItems[1]->value2, g_NetSetupRows[1].begin().addr());
  // Bit 0x200 marks this console's own column. 0x1000 stands for team 0 and 0x2000 for team 1:
  // column 2 is slot 1 and column 5 is slot 4, both of team 1.
  EXPECT_EQ(column_flags(1), 0x400000u | 0x200 | 0x1000);
  EXPECT_EQ(column_flags(2), 0x400000u | 0x2000);
  EXPECT_EQ(column_flags(5), 0x400000u | 0x2000);
  EXPECT_EQ(static_cast<u32>(row(1, 0)), Net_GetMemberName(g(), 0).addr());
  EXPECT_EQ(g_NetSetupRows[1].begin()->flags, 0x1000);
  EXPECT_EQ(static_cast<u32>(row(4, 0)), g_NetSlots->names[3]);
  // An aircraft's label is 762 plus its number. Label 2 fills rows that have nothing to show,
  // which covers an aircraft number outside the table as well.
  EXPECT_EQ(row(1, 1), 762 + 11);
  EXPECT_EQ(row(2, 1), 2);  // aircraft 55 shows as unused
  EXPECT_EQ(row(1, 5), *k_NetSetupLevelLabels[2]);
  EXPECT_EQ(row(1, 7), *k_NetSetupWeaponLabels[3]);
  // Columns 6 to 8 are the closed slots 5 to 7. They lose the team bits, and every row shows the
  // unused label.
  for (s32 c = 6; c < 9; ++c) {
    EXPECT_EQ(column_flags(c), 0x400000u) << c;
    for (s32 r = 0; r < 8; ++r) EXPECT_EQ(row(c, r), 2) << c << r;
  }
  EXPECT_EQ(row(0, 1), 323);
  EXPECT_EQ(row(0, 5), 943);
}

// Under life rule 2 with a lives byte of 1, rows 1 and 2 list the aircraft of the two lives. The
// player who left keeps the name and the team bit, but the aircraft rows are replaced.
TEST_F(SummaryScreensTest, ADroppedHumanAndTheLifeRuleRows) {
  three_humans();
  g_NetSession->members[2].absent = 1;
  g_NetRules->life_rule = 2;
  g_NetRules->lives = 1;
  g_NetAircraftSel->records[0].aircraft[1] = 7;
  NetSetupUi_OpenSummary(g(), task());
  const s32 header[5] = {7, 939, 940, 7, 7};
  for (s32 r = 0; r < 5; ++r) EXPECT_EQ(row(0, r), header[r]) << r;
  EXPECT_EQ(row(1, 1), 762 + 11);
  EXPECT_EQ(row(1, 2), 762 + 7);
  EXPECT_EQ(row(1, 3), 2);
  EXPECT_EQ(row(3, 1), 988);
  EXPECT_EQ(row(3, 2), 7);
  for (s32 r = 3; r < 8; ++r) EXPECT_EQ(row(3, r), 2) << r;
  EXPECT_EQ(static_cast<u32>(row(3, 0)), Net_GetMemberName(g(), 2).addr());
  EXPECT_EQ(column_flags(3), 0x400000u | 0x1000);
}

TEST_F(SummaryScreensTest, TheSeedGoesOutWithTheStartAndTheClientsTakeIt) {
  auto& seeds = m.fake(libc::srand);
  // A fixed random value makes the seed predictable. Its lowest byte, 0x67, is sent first.
  m.fake(libc::rand, [](Game) -> s32 { return 0x1234567; });
  start(STATE(NetSetupUi_HostHandler), 2, 0);
  run(2);
  EXPECT_EQ(work()->entry_b69, 1);
  confirm = true;
  run();
  confirm = false;
  EXPECT_EQ(work()->phase, 19);
  says(1, 10, 3);
  run();
  EXPECT_EQ(work()->phase, 12);
  EXPECT_EQ(sent_sub(), 3);
  std::vector<u8> seed(4);
  for (u32 i = 0; i < 4; ++i) seed[i] = sent_byte(i);
  EXPECT_EQ(seed[0], 0x67);

  start(STATE(NetScreen_RulesConfirmClient), 2, 1);
  run(2);
  EXPECT_EQ(work()->phase, 2);
  says(0, 10, 3, seed);
  run();
  // The record covers the host's half of the test too, so this also shows that the host had not
  // yet seeded when it sent the start.
  ASSERT_EQ(seeds.count(), 1u);
  EXPECT_EQ(std::get<0>(seeds[0]), 0x1234567u);
  EXPECT_EQ(sent_sub(), 11);
  EXPECT_EQ(work()->phase, 21);
}

TEST_F(SummaryScreensTest, TheMenuGreysWhatTheRulesLeaveOut) {
  struct Case {
    u8 screens, team;
    u32 item0, item2;
    u8 choice;
  };
  // With no handicap screens item 0 is greyed, and without team play item 2. The cursor starts on
  // the first item left: 1 in the first case, 0 in the second.
  for (const Case c : {Case{0, 0, 4, 4, 1}, Case{1, 1, 0, 0, 0}}) {
    g_NetRules->aircraft_screens = c.screens;
    g_NetRules->team = c.team;
    greyed.clear();
    start(STATE(NetSetupUi_HostHandler), 2, 0);
    run(2);
    back = true;
    run();
    back = false;
    confirm = true;
    run();
    confirm = false;
    EXPECT_EQ(work()->phase, 12);
    EXPECT_EQ(sent_sub(), 4);
    says(1, 10, 11);
    run();
    EXPECT_EQ(sent_sub(), 17);
    // The refusal is held for a while here as well before the menu opens in phase 5.
    run(76);
    EXPECT_EQ(work()->phase, 5);
    EXPECT_EQ(windows_opened(196), 1);
    EXPECT_EQ(greyed[0], c.item0);
    EXPECT_EQ(greyed[2], c.item2);
    EXPECT_EQ(work()->step, c.choice);

    // The client's menu greys the same items.
    greyed.clear();
    start(STATE(NetScreen_RulesConfirmClient), 2, 1);
    work()->phase = 21;
    run();
    EXPECT_EQ(work()->phase, 12);
    EXPECT_EQ(greyed[0], c.item0);
    EXPECT_EQ(greyed[2], c.item2);
    EXPECT_EQ(work()->step, c.choice);
  }
}

TEST_F(SummaryScreensTest, EveryMenuChoiceLeadsToItsState) {
  // These rules leave no item greyed, so each of the five choices can be reached.
  g_NetRules->aircraft_screens = 1;
  g_NetRules->life_rule = 0;
  g_NetRules->team = 1;
  struct Case {
    u8 choice, host_next, client_next;
  };
  for (const Case c : {Case{0, 25, 26}, Case{1, 23, 24}, Case{2, 19, 20}, Case{3, 17, 18}, Case{4, 2, 2}}) {
    start(STATE(NetSetupUi_HostHandler), 2, 0);
    // The host is set to the phase just before the menu, so one update opens it.
    work()->phase = 14;
    run();
    ASSERT_EQ(work()->phase, 5);
    item_cursor[window_at(24)->object] = c.choice;
    confirm = true;
    run();
    // Choice 4 first asks again, in phase 6, and the confirm button still held answers it. The
    // other choices are announced at once with subtype 15 and wait for the client's subtype 13.
    if (c.choice == 4) {
      EXPECT_EQ(work()->phase, 6);
      run();
    } else {
      EXPECT_EQ(work()->phase, 13);
      EXPECT_EQ(sent_sub(), 15);
      EXPECT_EQ(sent_byte(0), c.choice);
      says(1, 10, 13);
      run();
    }
    confirm = false;
    run(8);
    EXPECT_EQ(work()->next_state, c.host_next) << int(c.choice);

    // The client follows the host's cursor, bounded to the menu, and its final choice.
    start(STATE(NetScreen_RulesConfirmClient), 2, 1);
    work()->phase = 21;
    run();
    // The menu has five items, so the host's row 3 is taken, while row 9 is out of range and
    // leaves both the cursor and the step at 3.
    items(24, 5);
    says(0, 10, 10, {3});
    run();
    EXPECT_EQ(item_cursor[window_at(24)->object], 3);
    says(0, 10, 10, {9});
    run();
    EXPECT_EQ(item_cursor[window_at(24)->object], 3);
    EXPECT_EQ(work()->step, 3);
    says(0, 10, 15, {c.choice});
    run();
    EXPECT_EQ(sent_sub(), 13);
    // Leaving the session keeps the client on the screen for 76 updates more than the other
    // choices: 76 + 7 = 83.
    run(c.choice == 4 ? 83 : 7);
    EXPECT_EQ(work()->next_state, c.client_next) << int(c.choice);
  }
}

// ---- registration -------------------------------------------------------------------------------------

TEST(NetSetupScreensRegistration, EveryFunctionStandsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(NetRulesScreen_HostHandler),
      FUNCTION_AT(NetRulesScreen_ClientHandler),
      FUNCTION_AT(NetSlotScreen_HostHandler),
      FUNCTION_AT(NetSlotScreen_ClientHandler),
      FUNCTION_AT(NetScreen_AircraftSelHost),
      FUNCTION_AT(NetScreen_AircraftSelClient),
      FUNCTION_AT(NetScreen_CommonAircraftHost),
      FUNCTION_AT(NetScreen_CommonAircraftClient),
      FUNCTION_AT(NetHandicapUi_HostGridHandler),
      FUNCTION_AT(NetHandicapUi_ClientGridHandler),
      FUNCTION_AT(NetHandicapUi_HostCommonHandler),
      FUNCTION_AT(NetHandicapUi_ClientCommonHandler),
      FUNCTION_AT(NetSetupUi_HostHandler),
      FUNCTION_AT(NetScreen_RulesConfirmClient),
      FUNCTION_AT(AircraftSel_HostPoll),
      FUNCTION_AT(AircraftSel_ClientPoll),
      FUNCTION_AT(AircraftSel_RefreshPanels),
      FUNCTION_AT(AircraftSel_SpecialSetting),
      FUNCTION_AT(BitSet_Set),
      FUNCTION_AT(BitSet_Clear40),
      FUNCTION_AT(NetSetupUi_OpenSummary),
      FUNCTION_AT(NetSetupUi_BuildHeaderColumn),
      FUNCTION_AT(NetSetupUi_BuildSlotColumns),
      FUNCTION_AT(NetSetupUi_BuildSlotColumn),
  });
  // The sizes follow from the layout: nine columns of eight rows at 8 bytes, and nine column items
  // at 20 bytes.
  expect_data_at({
      {0x08aa9168, "g_NetSlotHostUi", 12},
      {0x08aa9174, "g_NetSlotClientUi", 12},
      {0x08aa92a4, "g_NetSetupRows", 9 * 8 * 8},
      {0x08a5a4c4, "g_NetSetupItems", 9 * 20},
  });
  // The summary function is known under two names at one address, and both must be found.
  expect_second_names({{GAME_FN_TYPE(NetSetupUi_OpenSummary)::addr, "NetSettings_OpenWindow"}});
}

// The state functions have no address of their own in the image: the task's state table names
// where the game reaches them, and the function table is built with them there.
TEST(NetSetupScreensRegistration, TheStateTableReachesEveryState) {
  GameMachine m;
  const std::pair<u8, const char*> states[] = {
      {17, "NetRulesScreen_HostHandler"},      {18, "NetRulesScreen_ClientHandler"},
      {19, "NetSlotScreen_HostHandler"},       {20, "NetSlotScreen_ClientHandler"},
      {21, "NetScreen_AircraftSelHost"},       {22, "NetScreen_AircraftSelClient"},
      {23, "NetScreen_CommonAircraftHost"},    {24, "NetScreen_CommonAircraftClient"},
      {25, "NetHandicapUi_HostGridHandler"},   {26, "NetHandicapUi_ClientGridHandler"},
      {27, "NetHandicapUi_HostCommonHandler"}, {28, "NetHandicapUi_ClientCommonHandler"},
      {29, "NetSetupUi_HostHandler"},          {30, "NetScreen_RulesConfirmClient"},
  };
  // Each state gets an invented address of its own, 16 bytes apart. This must come before build(),
  // which reads the table to place the handlers. A handler bound to the wrong number then shows up
  // under another one's name.
  for (const auto& [n, name] : states) m.poke<u32>(k_NetTaskStates[n].addr(), 0x08a70000 + 16 * n);
  m.build();
  for (const auto& [n, name] : states) EXPECT_STREQ(func_name(0x08a70000 + 16 * n), name) << int(n);
}

}  // namespace
