// The multiplayer task's handler, its common per-frame work, the window helpers and the
// connection states on scripted control events.
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/net_session.h"
#include "game/multiplayer/setup/match_setup.h"
#include "tests/game/multiplayer/net_task_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace net_test;

// Runs the multiplayer task one message at a time against faked platform calls and checks the
// state, phase, dialog and windows it leaves behind. Tests set inputs as plain fields (the control
// word, the buttons, a state's result), call update() and read the task's work. Those inputs
// persist until a test changes them, so the order of assignments and updates is part of each case.
// The first suite drives the handler through a probe state, the second calls the window helpers
// directly, and the third steps through the real connection states. The last test checks names,
// addresses and sizes in the registry.
constexpr u8 kNetTaskProbeState = 40;

// Isolates the handler from the real states: the probe stands in the state table, logs the
// messages it receives and returns whatever result the test has set. Anything else that changes in
// the work therefore comes from the handler or its common work.
class NetTaskHandler : public NetTaskTest {
 protected:
  void SetUp() override {
    NetTaskTest::SetUp();
    probe = m.function<NetStateSig>("probe", [this](Game, ObjectP, u8 message, s32) -> s32 {
      seen.push_back(message);
      return result;
    });
    // The table holds one 4-byte function address per state, so state 40 sits at offset 160,
    // inside the 212 bytes the registration test expects. The handler finds the probe by the same
    // lookup as a real state.
    m.poke<u32>(k_NetTaskStates.addr + 4 * kNetTaskProbeState, probe);
    // Keeps the fake's call record, because the number of sends is how the tests see whether the
    // common work ran.
    sends = &m.fake(Net_SendPacket);
    m.fake(Net_PollLinks);
    work()->state = kNetTaskProbeState;
    work()->phase = 2;
  }
  u32 probe = 0;
  s32 result = 0;
  std::vector<u8> seen;
  FakeCalls<NetMatchP>* sends = nullptr;
};

// The log must match exactly, so it proves both that MSG_DESTROY is held back and that the other
// three arrive once each, in order.
TEST_F(NetTaskHandler, EveryMessageButDestroyReachesTheState) {
  send(MSG_DESTROY);
  send(MSG_DRAW25);
  send(MSG_UPDATE);
  send(MSG_CHILD_RESULT, 0x1234);
  EXPECT_EQ(seen, (std::vector<u8>{MSG_DRAW25, MSG_UPDATE, MSG_CHILD_RESULT}));
}

TEST_F(NetTaskHandler, ResultsEndTheTaskOrEnterTheErrorState) {
  // Ending marks the task object as dying but leaves its state alone, unlike an error result,
  // which rewrites state and phase.
  result = kNetStateEnd;
  update();
  EXPECT_EQ(task_dying, 1);
  EXPECT_EQ(work()->state, kNetTaskProbeState);

  result = -7;  // a state's own error result
  update();
  EXPECT_EQ(work()->state, kNetStateError);
  EXPECT_EQ(work()->phase, kNetPhaseEnter);
}

// The handler compares the control service's code with the one it has stored. A code it already
// knows is ignored even though the error bit is still set; a different code sends the task to the
// error state again.
TEST_F(NetTaskHandler, ANewAdhocErrorCodeSendsTheTaskToTheErrorStateOnce) {
  result = kNetStateEnd;  // the error check runs first and replaces the result
  control(ADHOC_CTL_ERROR, static_cast<s32>(0x80410B05));
  update();
  EXPECT_EQ(work()->state, kNetStateError);
  EXPECT_EQ(work()->error_code, static_cast<s32>(0x80410B05));
  EXPECT_EQ(task_dying, 0);

  // Only the state is put back. The stored error code stays, which is what makes the next update
  // see a repeated code.
  work()->state = kNetTaskProbeState;
  result = 0;
  update();  // the same code again: nothing
  EXPECT_EQ(work()->state, kNetTaskProbeState);
  EXPECT_EQ(sends->count(), 0u);  // no common work while the error bit stands

  control(ADHOC_CTL_ERROR, static_cast<s32>(0x80410B0F));
  update();
  EXPECT_EQ(work()->state, kNetStateError);
}

TEST_F(NetTaskHandler, ThePacketGoesOutEverySecondUpdate) {
  update(6);
  EXPECT_EQ(sends->count(), 3u);
  // A state that ends the task sends nothing that update.
  result = kNetStateEnd;
  // Two updates are needed here: with a packet every second update, one of the two would otherwise
  // have sent, so an unchanged count shows that the ending result suppressed it.
  const size_t before = sends->count();
  update(2);
  EXPECT_EQ(sends->count(), before);
}

// Covers both answers to the question. Back takes two updates, one to record the answer and one to
// clear the dialog, while confirm changes the state within the same update.
TEST_F(NetTaskHandler, SquareAsksTheQuitQuestionAndBackClosesItAFrameLater) {
  pressed = 0x8000;
  update();
  EXPECT_EQ(work()->dialog, 1);
  // The pressed mask is a plain field that the fakes keep reporting, so it must be cleared by hand
  // or the next update would see Square pressed again.
  pressed = 0;
  back = true;
  update();
  EXPECT_EQ(work()->dialog_answered, 1);
  EXPECT_EQ(work()->dialog, 1);
  back = false;
  update();
  EXPECT_EQ(work()->dialog, 0);
  EXPECT_EQ(work()->state, kNetTaskProbeState);

  // Confirm on the question runs the quit screen at once.
  pressed = 0x8000;
  update();
  pressed = 0;
  confirm = true;
  update();
  EXPECT_EQ(work()->state, kNetStateQuit);
  EXPECT_EQ(work()->phase, kNetPhaseEnter);
}

// The scripted member check drives the dialog: 2 raises notice 2, 0 leaves room for the quit
// question, and 4 goes to the error state with error code 3, clearing the dialog that was open.
TEST_F(NetTaskHandler, TheSessionNoticeGivesWayToTheQuitQuestionAndResultsAboveTwoAreErrors) {
  s32 check = 2;
  m.fake(NetSession_CheckMembers, [&](Game, ObjectP) -> s32 { return check; });
  update();
  EXPECT_EQ(work()->dialog, 2);
  check = 0;
  pressed = 0x8000;
  update();
  EXPECT_EQ(work()->dialog, 1);
  pressed = 0;

  check = 4;
  update();
  EXPECT_EQ(work()->state, kNetStateError);
  EXPECT_EQ(work()->error_code, 3);
  EXPECT_EQ(work()->dialog, 0);

  // Suspended: no check, no question.
  work()->state = kNetTaskProbeState;
  // The shown flag suspends the task's own checks. The scripted check still returns 4 here, so
  // without the suspension this update would go to the error state again.
  NetWnd_Show(g(), work());
  pressed = 0x8000;
  update();
  EXPECT_EQ(work()->dialog, 0);
  EXPECT_EQ(work()->state, kNetTaskProbeState);
}

TEST_F(NetTaskHandler, TheMembershipNoticeShows105UpdatesAndExtendsBySix) {
  // The task window has to be open first, because the notice hides it while it runs and shows it
  // again afterwards; the flag checks below need a live window.
  NetWnd_OpenTaskWindow(g(), task());
  ASSERT_TRUE(alive(work()->task_window));
  g_NetMatch->flags = NET_LOST_CHANGED;
  update();
  ASSERT_EQ(windows_opened(kNetNoticeWindowId), 1);
  EXPECT_EQ(*g_NetNoticeTimer, 104);  // set to 105, then counted once
  EXPECT_EQ(g_NetMatch->flags & NET_LOST_CHANGED, 0);
  EXPECT_TRUE(window_of(work()->task_window)->flags & kNetWndHidden);

  // Extending adds to the time left: 104 + 6 = 110, so 110 further updates bring the timer to 0.
  NetNotice_Extend(g(), task());
  EXPECT_EQ(*g_NetNoticeTimer, 110);
  update(110);
  EXPECT_EQ(*g_NetNoticeTimer, 0);
  EXPECT_TRUE(window_with_id(kNetNoticeWindowId)->alive);
  // The window outlives the timer by one update: it is still alive when the count reaches 0, and
  // the update that finds 0 closes it and brings the task window back.
  update();
  EXPECT_FALSE(window_with_id(kNetNoticeWindowId)->alive);
  EXPECT_FALSE(window_of(work()->task_window)->flags & kNetWndHidden);
  EXPECT_TRUE(window_of(work()->task_window)->flags & kNetWndShown);

  // With the timer at 0 there is nothing to extend; adding 6 regardless would start a countdown
  // with no notice on screen.
  NetNotice_Extend(g(), task());  // no notice running
  EXPECT_EQ(*g_NetNoticeTimer, 0);
  EXPECT_EQ(windows_opened(kNetNoticeWindowId), 1);
}

// The window follows the dialog field on the draw message, not on the update. Repeated draws must
// reuse the open window, and the first draw after the field returns to 0 closes it.
TEST_F(NetTaskHandler, TheDialogWindowOpensWithTheDialogAndDiesWithIt) {
  work()->dialog = 1;
  send(MSG_DRAW25);
  ASSERT_EQ(windows_opened(kNetDialogWindowId), 1);
  EXPECT_EQ(window_with_id(kNetDialogWindowId)->flags, 0x27000008u);
  send(MSG_DRAW25);
  EXPECT_EQ(windows_opened(kNetDialogWindowId), 1);
  work()->dialog = 0;
  send(MSG_DRAW25);
  EXPECT_FALSE(window_with_id(kNetDialogWindowId)->alive);
}

// Calls the helpers without going through the handler, so no state function or probe is involved.
class NetTaskWindows : public NetTaskTest {};

TEST_F(NetTaskWindows, HelpersTreatAMissingWindowAsAbsent) {
  // The slot is the first handle in the task's own work. The helper stores the new handle there
  // and looks at it on the next call to decide whether to open another window.
  Ptr<u32> slot = work().at(&NetTaskWork::windows).begin();
  const ObjectP first = NetWnd_OpenOnce(g(), slot, task(), 73, -1, -1, 0, 0, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(NetWnd_OpenOnce(g(), slot, task(), 73, -1, -1, 0, 0, 0), first);
  EXPECT_EQ(windows_opened(73), 1);

  window_of(*slot)->result = 1;  // still opening
  EXPECT_EQ(NetWnd_IsOpen(g(), *slot), 1);
  // The result follows the menu state: 1 while the window is still opening, 0 once it is idle,
  // although the window exists in both cases. NetWnd_Exists is the call that tells whether there
  // is a window.
  window_of(*slot)->result = 3;  // idle
  EXPECT_EQ(NetWnd_IsOpen(g(), *slot), 0);
  NetWnd_Close(g(), *slot);
  EXPECT_EQ(NetWnd_Exists(g(), *slot), 0);
  EXPECT_EQ(NetWnd_IsOpen(g(), *slot), 0);
  // These two calls have no expectation of their own; closing a dead handle and destroying one
  // this test never opened simply have to return.
  NetWnd_Close(g(), *slot);
  NetWnd_Destroy(g(), 0x7777);

  // A failed open returns null and leaves the old handle in the slot. A nonzero slot is therefore
  // no proof of a live window.
  windows_fail = true;
  const u32 stale = *slot;
  EXPECT_FALSE(NetWnd_OpenOnce(g(), slot, task(), 73, -1, -1, 0, 0, 0));
  EXPECT_EQ(*slot, stale);
}

// Show and hide are not symmetrical: hiding keeps the open dialog, while showing clears it along
// with setting the shown flag.
TEST_F(NetTaskWindows, ShowHideAndTheReloadFlag) {
  work()->dialog = 1;
  NetWnd_Hide(g(), work());
  EXPECT_EQ(work()->dialog, 1);
  NetWnd_Show(g(), work());
  EXPECT_EQ(work()->dialog, 0);
  EXPECT_EQ(NetWnd_IsShown(g(), work()), 1);
  Net_ReloadFrontEnd(g(), task());
  EXPECT_EQ(Net_GetTaskByte71(g(), work()), 1);
}

// ---- the connection states ----------------------------------------------------------------------

class NetConnect : public NetTaskTest {
 protected:
  void SetUp() override {
    NetTaskTest::SetUp();
    connects = &m.fake(Adhoc_Connect, [](Game, NetAdhocStateP, Ptr<const char>) -> s32 { return 1; });
    disconnects = &m.fake(Adhoc_Disconnect, [](Game, NetAdhocStateP) -> s32 { return 1; });
    starts = &m.fake(AdhocMatch_Start);
    m.fake(Net_PollLinks);
    m.fake(Net_SendPacket);
  }
  FakeCalls<NetAdhocStateP, Ptr<const char>>* connects = nullptr;
  FakeCalls<NetAdhocStateP>* disconnects = nullptr;
  FakeCalls<NetAdhocStateP, s32, s32, u32>* starts = nullptr;
};

// Follows the host from the connect request to the recruit state: the first update asks for the
// connection, the one after the connected bit starts matching and fills the session, and a third
// changes state.
TEST_F(NetConnect, TheHostConnectsInThePhaseOneUpdateAndBuildsItsSession) {
  m.poke_str(k_NetGroupNameFormat.addr(), "G%02X%02X%02X");
  m.poke_str(g_Config.addr + 808, "Pilot");
  // The group name is formatted from the last three bytes of the address, so AB CD EF gives
  // "GABCDEF"; the leading 2, 0, 0 do not appear in it.
  own = {2, 0, 0, 0xAB, 0xCD, 0xEF};
  enter(kNetStateHostConnect);
  update();
  EXPECT_EQ(connects->count(), 1u);
  EXPECT_EQ(work()->phase, 18);
  control(ADHOC_CTL_CONNECTED);
  update();
  ASSERT_EQ(starts->count(), 1u);
  EXPECT_EQ((*starts)[0], std::make_tuple(g_NetAdhoc.ptr(), kAdhocRoleHost, 136, g_NetAnnounce.addr));
  EXPECT_EQ(g_NetSession->player_count, 1);
  // Member records begin 4 bytes into the session with the name 20 bytes into each, so this is the
  // host's own entry, member 0.
  EXPECT_EQ(m.peek_str(g_NetSession.addr + 4 + 20), "Pilot");
  EXPECT_EQ(m.peek_str(g_NetSession.addr + 148, 8), "GABCDEF");
  EXPECT_EQ(g_NetAnnounce->count, 1);
  EXPECT_EQ(m.peek_str(g_NetAnnounce.addr, 4), "HOST");
  EXPECT_EQ(work()->phase, kNetPhaseLeave);
  EXPECT_EQ(work()->next_state, kNetStateRecruit);
  update();  // the task window is closed: the next state starts
  EXPECT_EQ(work()->state, kNetStateRecruit);
}

// A connection left from before must go first: no connect request is made while the connected bit
// stands. Once matching has started, the client is in the search state in that same update,
// without the separate leaving update the host takes.
TEST_F(NetConnect, AClientEntersTheSearchAtOnceWithTheTaskWindowOpen) {
  enter(kNetStateClientConnect);
  control(ADHOC_CTL_CONNECTED);  // already connected: the step waits for a disconnect
  update();
  EXPECT_EQ(connects->count(), 0u);
  control(0);
  update();
  control(ADHOC_CTL_CONNECTED);
  // Replaces the search screen, so the phase checked below is the one the connect state set and
  // not one the screen moved on to.
  m.fake(NetScreen_HostSearch);
  update();
  EXPECT_EQ(work()->state, kNetStateSearch);
  EXPECT_EQ(work()->phase, kNetPhaseEnter);
  EXPECT_EQ(std::get<2>((*starts)[0]), 24);
  EXPECT_TRUE(alive(work()->task_window));
}

// The connect step takes over the error code itself, so the handler does not treat it as new. The
// failure then travels through next_state and needs one more update than an error the handler
// finds.
TEST_F(NetConnect, AFailedConnectGoesToTheErrorState) {
  enter(kNetStateHostConnect);
  update();
  control(ADHOC_CTL_ERROR, -5);
  update();  // the step keeps the code: the handler sees no new one
  EXPECT_EQ(work()->next_state, kNetStateError);
  update();
  EXPECT_EQ(work()->state, kNetStateError);
  EXPECT_EQ(work()->error_code, -5);
}

TEST_F(NetConnect, LeavingShowsTheTaskWindowAtLeastEightUpdates) {
  control(ADHOC_CTL_CONNECTED);
  enter(kNetStateLeaveGroup);
  update();
  EXPECT_EQ(disconnects->count(), 1u);
  ASSERT_TRUE(alive(work()->task_window));
  // The group counts as left straight after the request, so every further update in the loop is
  // the window's minimum display time and not waiting for the network.
  control(0);
  s32 updates = 1;
  // Starts from the one update already made; the bound of 50 turns a state that never leaves into
  // a failed check and not an endless loop.
  while (work()->phase != kNetPhaseLeave && updates < 50) {
    update();
    ++updates;
  }
  EXPECT_GE(updates, 10);  // phase 1, eight counted updates, then the step that sees it left
  EXPECT_FALSE(alive(work()->task_window));
  update();
  EXPECT_EQ(work()->state, kNetStateEntry);
}

// No connection is scripted, so there is no group to wait for: one update shuts the service down
// and chooses the next state without opening the task window, and the next update ends the task.
TEST_F(NetConnect, LeavingTheModeWhenTheGroupIsLeftEndsWithoutTheWindow) {
  auto& term = m.fake(Adhoc_Term);
  enter(kNetStateExitMode);
  work()->res_reloaded = 1;
  update();
  EXPECT_EQ(term.count(), 1u);
  EXPECT_EQ(windows_opened(kNetTaskWindowId), 0);
  EXPECT_EQ(work()->next_state, kNetStateLeaveMode);
  update();
  EXPECT_EQ(task_dying, 1);
}

// The handshake on the real links: the host collects "ready" for 300 updates and leaves out a
// client that never answers.
TEST_F(NetConnect, TheHostsCollectionDropsASilentClient) {
  m.fake(Net_SendPacket);  // the links' own sends are not looked at
  // Replaces the empty fake from SetUp with one that runs the real peer polling, since the
  // collection depends on datagrams being received and on silence being counted.
  m.fake(Net_PollLinks, [](Game g, NetMatchP match) { Net_PollPeers(g, match); });
  // Three players: the host, client 1, which answers in the loop below, and client 2, which stays
  // silent.
  g_NetSession->player_count = 3;
  enter(kNetStateHostStart);
  control(ADHOC_CTL_CONNECTED);
  update();  // phase 1
  control(0);
  update();  // left the lobby group
  update();  // asks to join the match group
  control(ADHOC_CTL_CONNECTED);
  // Fixes where socket numbering starts, so that the loop can queue client 1's datagrams on socket
  // 101.
  next_socket = 100;
  own = member_mac(0);
  // The session needs the same addresses the queued datagrams carry, so a packet can be matched to
  // its member; the host itself is member 0.
  for (s32 i = 0; i < kNetMaxPlayers; ++i) std::copy_n(member_mac(i).begin(), 6, g_NetSession->members[i].mac);
  update();  // joined: the links open
  ASSERT_EQ(work()->phase, 20);
  s32 updates = 0;
  // Client 1 sends a fresh packet before each update, so it is not lost to silence itself. The
  // sequence number is a u8 and wraps from 255 to 0 during a collection of full length, and 400
  // bounds the loop.
  for (u8 seq = 1; work()->phase == 20 && updates < 400; ++seq, ++updates) {
    queue(101, Datagram{member_mac(1), packet(seq, 1, 128)});
    update();
  }
  EXPECT_GE(updates, 150);  // the silent client counts as lost only once its silence ran out
  EXPECT_LE(updates, 301);
  EXPECT_EQ(work()->phase, 21);
  EXPECT_EQ(g_NetMatch->send[kPacketType], 1);
  EXPECT_EQ(g_NetMatch->send[kPacketSubType], 3);  // go
  update(5);
  EXPECT_EQ(work()->next_state, kNetStateExchange);
}

// The merge must combine the sets and not overwrite them. Every local byte starts as 0x01 and the
// packet's set begins at its byte 8: 0x01 | 0x80 = 0x81 in byte 0, 0x01 | 0x06 = 0x07 in byte 4,
// and byte 1, which the peer leaves 0, keeps 0x01.
TEST_F(NetConnect, TheExchangeOrsTheAllowedSets) {
  open_session(2, 1);
  m.fake(Net_PollLinks, [](Game g, NetMatchP match) { Net_PollPeers(g, match); });
  m.fake(NetAircraft_InitAllowed, [this](Game) {
    for (u32 k = 0; k < kNetAllowedSetBytes; ++k) m.poke<u8>(kNetAllowedSetAddr + k, 0x01);
  });
  enter(kNetStateExchange);
  update();
  std::vector<u8> answer = packet(1, 2, 128, 0, 16);
  answer[8] = 0x80;
  answer[12] = 0x06;
  queue(100, Datagram{member_mac(0), answer});
  update(2);
  EXPECT_EQ(m.peek<u8>(kNetAllowedSetAddr), 0x81);
  EXPECT_EQ(m.peek<u8>(kNetAllowedSetAddr + 4), 0x07);
  EXPECT_EQ(m.peek<u8>(kNetAllowedSetAddr + 1), 0x01);
  update(17);
  EXPECT_EQ(work()->next_state, kNetStateClientSetup);
}

}  // namespace

namespace {

// Guards the registry: a function that is moved, renamed or dropped without its entry being
// updated fails here. It builds its own machine and needs no task fixture.
TEST(NetTaskRegistration, EveryTaskFunctionStandsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Task_SetNextState),
      FUNCTION_AT(Task_EnterState),
      FUNCTION_AT(NetTask_Handler),
      FUNCTION_AT(NetTask_QuitDialogInput),
      FUNCTION_AT(NetTask_CommonUpdate),
      FUNCTION_AT(NetTask_DrawDialog),
      FUNCTION_AT(NetTask_TickWaitAnim),
      FUNCTION_AT(NetNotice_Update),
      FUNCTION_AT(NetNotice_Extend),
      FUNCTION_AT(Net_ConnectStep),
      FUNCTION_AT(Net_DisconnectStep),
      FUNCTION_AT(NetWnd_OpenOnce),
      FUNCTION_AT(NetWnd_OpenTaskWindow),
      FUNCTION_AT(NetWnd_Close),
      FUNCTION_AT(NetWnd_Destroy),
      FUNCTION_AT(NetWnd_IsOpen),
      FUNCTION_AT(NetWnd_Exists),
      FUNCTION_AT(NetWnd_Show),
      FUNCTION_AT(NetWnd_Hide),
      FUNCTION_AT(NetWnd_SetDecided),
      FUNCTION_AT(NetWnd_SetConfirmed),
      FUNCTION_AT(NetWnd_IsShown),
      FUNCTION_AT(NetWnd_IsDecided),
      FUNCTION_AT(Net_SetTaskByte71),
      FUNCTION_AT(Net_GetTaskByte71),
      FUNCTION_AT(Net_ReloadFrontEnd),
      FUNCTION_AT(NetState_StartAdhoc),
      FUNCTION_AT(NetState_HostConnect),
      FUNCTION_AT(NetState_ClientConnect),
      FUNCTION_AT(NetState_HostStartMatch),
      FUNCTION_AT(NetState_ClientJoinMatch),
      FUNCTION_AT(NetState_ExchangeAircraft),
      FUNCTION_AT(NetState_LeaveGroup),
      FUNCTION_AT(NetState_ExitMode),
      FUNCTION_AT(Net_HostBuildSession),
      FUNCTION_AT(Net_Leave),
      FUNCTION_AT(NetWnd_OpenItemList),
      FUNCTION_AT(NetUi_FillMemberRows),
      FUNCTION_AT(NetUi_FillSessionRows),
      FUNCTION_AT(NetUi_LoadEmblems),
      FUNCTION_AT(NetUi_DrawLobbyEmblems),
      FUNCTION_AT(NetUi_DrawPlayerList),
      FUNCTION_AT(NetUi_ShowNumberLabel),
      FUNCTION_AT(NetUi_ShowCountdown),
      FUNCTION_AT(NetWnd_DestroyStored),
      FUNCTION_AT(NetUi_OpenSlotGrid),
      FUNCTION_AT(NetUi_CloseSlotGrid),
      FUNCTION_AT(NetUi_IsSlotGridDone),
      FUNCTION_AT(NetReply_ClearFlags),
      FUNCTION_AT(NetReply_Evaluate),
      FUNCTION_AT(NetReply_HostStatus),
      FUNCTION_AT(NetSession_MarkDropped),
      FUNCTION_AT(NetSession_CheckMembers),
      FUNCTION_AT(NetSlots_ClearEntry),
      FUNCTION_AT(NetUi_StaticInit),
      FUNCTION_AT(NetUi_GlobalCtor),
      FUNCTION_AT(NetUi_GlobalDtor),
      FUNCTION_AT(NetScreen_Entry),
      FUNCTION_AT(NetScreen_HostRecruit),
      FUNCTION_AT(NetLobby_StopMatching),
      FUNCTION_AT(NetScreen_HostList),
      FUNCTION_AT(NetScreen_HostSearch),
      FUNCTION_AT(NetScreen_NoHostFound),
      FUNCTION_AT(NetState_HostExitMatch),
      FUNCTION_AT(NetState_ClientExitMatch),
      FUNCTION_AT(NetState_Disconnect),
      FUNCTION_AT(NetState_StopNoticeA),
      FUNCTION_AT(NetState_StopNoticeB),
  });
  // Each row gives address, name and size in bytes. The state table's 212 bytes are 53 entries of
  // 4 bytes, so adding a state changes this row too.
  expect_data_at({
      {0x08a59cc8, "k_NetTaskStates", 212},
      {0x08a4894c, "k_NetSessionCheckTable", 56},
      {0x08a59f10, "g_NetSlotGridItems", 640},
      {0x08aa6984, "g_NetSlotGridWnd", 32},
      {0x08aa69a4, "g_NetSlotGridWnd2", 32},
      {0x08aa6d54, "g_NetEmblemPack", 36},
      {0x08aa6d78, "g_NetEmblemTexture", 2},
      {0x08aa8f60, "g_NetHostListSpritesReady", 1},
      {0x08aa9054, "g_NetHostListSprites", 36},
  });
  // One address may carry several names, and the names listed here must keep resolving to it.
  // NetSlots_ClearEntry has two of them, hence its two rows.
  expect_second_names({
      {GAME_FN_TYPE(NetWnd_SetDecided)::addr, "NetTask_OpenQuitDialog"},
      {GAME_FN_TYPE(NetWnd_SetConfirmed)::addr, "NetTask_AnswerDialog"},
      {GAME_FN_TYPE(NetWnd_IsShown)::addr, "NetTask_IsSuspended"},
      {GAME_FN_TYPE(NetTask_TickWaitAnim)::addr, "NetTask_TickBlink"},
      {GAME_FN_TYPE(NetWnd_Destroy)::addr, "NetWnd_Dismiss"},
      {GAME_FN_TYPE(Net_HostBuildSession)::addr, "Net_HostCreateSession"},
      {GAME_FN_TYPE(NetUi_OpenSlotGrid)::addr, "NetPanel_OpenAll"},
      {GAME_FN_TYPE(NetUi_CloseSlotGrid)::addr, "NetPanel_CloseAll"},
      {GAME_FN_TYPE(NetUi_IsSlotGridDone)::addr, "NetMes_IsIdle"},
      {GAME_FN_TYPE(NetUi_ShowCountdown)::addr, "NetPanel_ShowCountdown"},
      {GAME_FN_TYPE(NetUi_ShowNumberLabel)::addr, "NetCountdown_Show"},
      {GAME_FN_TYPE(NetUi_LoadEmblems)::addr, "NetRes_BindEntryTextures"},
      {GAME_FN_TYPE(NetUi_FillMemberRows)::addr, "NetUi_SetMemberItems"},
      {GAME_FN_TYPE(NetUi_DrawLobbyEmblems)::addr, "NetUi_DrawMemberList"},
      {GAME_FN_TYPE(NetWnd_DestroyStored)::addr, "NetPanel_HideCountdown"},
      {GAME_FN_TYPE(NetSlots_ClearEntry)::addr, "NetLock_Reset"},
      {GAME_FN_TYPE(NetSlots_ClearEntry)::addr, "AircraftSel_FreeSlot"},
      {g_NetSlotGridWnd.addr, "g_NetPanels"},
      {g_NetAdhoc.addr, "g_NetState"},
  });
}

}  // namespace
