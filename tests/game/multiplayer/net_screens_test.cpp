// The multiplayer screens' widgets, the entry, recruiting, host list and search screens, and the
// match exit, disconnect and notice screens.
#include "game/mission/mission.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/net_session.h"
#include "tests/game/multiplayer/net_task_fixture.h"

namespace {

using namespace net_test;

// Exercises the multiplayer screens frame by frame against faked network calls, and the widgets
// and reply checks they share. The widget tests call a function directly and read back list items,
// windows or label text. The screen tests enter a state, run updates, set confirm or back, and
// follow the phase within the state and then the next state. NetScreens silences link polling,
// sending and the member check; the host list and exit fixtures add the fakes and state handlers
// their screens need. Frame counts matter throughout, since one update is one frame.
constexpr u32 kNetScreensHostTitle = 0x08960000;

class NetWidgets : public NetTaskTest {
 protected:
  void SetUp() override {
    NetTaskTest::SetUp();
    m.poke_str(kNetScreensHostTitle, "(Host)");
    // Any text id answers the same string, so the expected "(Host)" suffix does not depend on
    // which id the code asks for.
    m.fake(MMES_String, [](Game, s32) -> u32 { return kNetScreensHostTitle; });
  }
  WndItemRowP item(s32 i) { return g_NetListItems.ptr().begin() + i; }
  // A row takes two items, the name at 2 * i and the rank at 2 * i + 1. The name item's label
  // holds the address of its text, hence the cast.
  std::string row_text(s32 i) { return m.peek_str(static_cast<u32>(item(2 * i)->label)); }
  // Announcement entries at a scratch address.
  Ptr<NetAnnounceEntry> entries(const std::vector<std::pair<std::string, u8>>& members) {
    // An entry is 32 bytes, with the nickname at +20 and the rank at +29. Up to nine name bytes
    // are copied, so a nine-letter name fills +20 to +28 and leaves no terminating zero before the
    // rank. The entry is cleared first so that a shorter name does end in one.
    const u32 at = 0x08961000;
    for (size_t i = 0; i < members.size(); ++i) {
      const u32 e = at + 32 * static_cast<u32>(i);
      for (u32 k = 0; k < 32; ++k) m.poke<u8>(e + k, 0);
      m.poke_bytes(e + 20, members[i].first.data(), std::min<size_t>(members[i].first.size(), 9));
      m.poke<u8>(e + 29, members[i].second);
    }
    return Ptr<NetAnnounceEntry>(at);
  }
};

TEST_F(NetWidgets, MemberRowsMarkTheLocalMemberAndEmptyTheRest) {
  // The last argument is the local member's row; -1 marks none, so the filled row has flag 0x100.
  // Rows past the count lose their name, show label 7 in place of a rank and have no flags on that
  // item.
  NetUi_FillMemberRows(g(), entries({{"Ace", 3}}), 1, -1);
  EXPECT_EQ(row_text(0), "Ace (Host)");
  EXPECT_EQ(item(1)->label, 1147);
  EXPECT_EQ(item(0)->flags, 0x20000u | 0x100u);
  for (s32 i = 1; i < 4; ++i) {
    EXPECT_EQ(item(2 * i)->label, 0);
    EXPECT_EQ(item(2 * i + 1)->label, 7);
    EXPECT_EQ(item(2 * i + 1)->flags, 0u);
    EXPECT_EQ(item(2 * i)->value2, 26u);
  }

  // A peer's list: a count above 4, a nickname without its zero, a rank past the table.
  NetUi_FillMemberRows(g(), entries({{"Ace", 0}, {"NineChars", 200}, {"C", 1}, {"D", 2}}), 9, 1);
  EXPECT_EQ(row_text(1), "NineChar");
  EXPECT_EQ(item(3)->label, 1164);
  EXPECT_EQ(item(2)->flags, 0x20000u | 0x200u);
  EXPECT_EQ(item(3)->flags, 0x200u);
  EXPECT_EQ(item(7)->flags, 0x100u);
  EXPECT_EQ(row_text(3), "D");
}

TEST_F(NetWidgets, TheCountdownShowsSecondsLeftOfA150FrameWait) {
  // The values fit (150 - frames) / 30 + 1 in whole numbers: frame 120 leaves 30 frames and shows
  // 2, frame 149 leaves one and shows 1. The added one keeps the display from reaching 0, even at
  // frame 150.
  const std::pair<s32, std::string> cases[] = {{0, "6"}, {120, "2"}, {149, "1"}, {150, "1"}};
  Ptr<u32> slot = work().at(&NetTaskWork::windows).begin();
  for (const auto& [frames, text] : cases) {
    NetUi_ShowCountdown(g(), task(), slot, frames);
    EXPECT_EQ(m.peek_str(g_NetLabelText.addr), text) << frames;
  }
  EXPECT_EQ(windows_opened(-1), 1);  // one label window shows every value
}

TEST_F(NetWidgets, TheSlotGridHasOneRowWithoutTeamsAndTwoWithThem) {
  for (u8 teams : {0, 1}) {
    // Both records are emptied for each pass, or the four windows of the first pass would be
    // counted in the second.
    windows.clear();
    opened.clear();
    // Byte 1 of the rules block is the team setting, which decides between four windows and eight.
    m.poke<u8>(0x08aa9078 + 1, teams);
    const u32 titles = 0x08962000;
    for (u32 k = 0; k < 8; ++k) m.poke<u32>(titles + 4 * k, 0x100 + k);
    NetUi_OpenSlotGrid(g(), task(), Ptr<u32>(titles));
    ASSERT_EQ(windows_opened(kNetSlotWindowId), teams ? 8 : 4);
    // The last window proves the layout: column 3 is at 16 + 3 * 115 = 361, and the second row
    // lies 88 below the first, at 104.
    const Window* last = window_of(*g_NetSlotGridWnd[teams ? 7 : 3]);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->x, 16 + 115 * 3);
    EXPECT_EQ(last->y, teams ? 104 : 16);
    EXPECT_EQ(last->title, teams ? 0x107u : 0x103u);
    EXPECT_EQ(last->flags, kNetWndLeaf);
  }
  EXPECT_EQ(NetUi_IsSlotGridDone(g()), 1);
  NetUi_CloseSlotGrid(g());
  EXPECT_EQ(NetUi_IsSlotGridDone(g()), 0);
}

// NetReply_Evaluate answers 0 while a client is still to reply, 1 when the clients have agreed, 2
// on a refusal and -1 when nobody is left to answer. Replies are remembered in flags between
// calls, so NetReply_ClearFlags must run before a new question.
TEST_F(NetWidgets, ReplyEvaluation) {
  open_session(3, 0);
  const auto reply = [&](s32 i, u8 kind, u8 code) {
    player(i)->fresh = 1;
    set_last(i, kind, code);
  };
  NetReply_ClearFlags(g());
  reply(1, 5, 1);
  EXPECT_EQ(NetReply_Evaluate(g(), 5), 0);  // client 2 still to answer
  // Client 1's packet is no longer fresh, yet the result becomes 1 with client 2's answer, because
  // the earlier reply was kept in the flags.
  player(1)->fresh = 0;
  reply(2, 5, 1);
  EXPECT_EQ(NetReply_Evaluate(g(), 5), 1);
  reply(1, 5, 4);
  // Client 2 counts as silent for too long here, but the refusal of client 1 comes first and
  // decides the result.
  player(2)->silence = 901;
  EXPECT_EQ(NetReply_Evaluate(g(), 5), 2);  // a refusal ends the evaluation at once

  NetReply_ClearFlags(g());
  g_NetSession->player_count = 1;
  EXPECT_EQ(NetReply_Evaluate(g(), 5), -1);  // nobody to answer

  player(0)->fresh = 1;
  set_last(0, 128, 0);
  EXPECT_EQ(NetReply_HostStatus(g()), 0);
  set_last(0, 7, 0);
  EXPECT_EQ(NetReply_HostStatus(g()), 7);
  player(0)->fresh = 0;
  player(0)->silence = 901;
  EXPECT_EQ(NetReply_HostStatus(g()), -1);
}

// Through the real receive, whose silence count stops at 150: a client or host that falls
// silent is given up on once it is lost, rather than never.
TEST_F(NetWidgets, RepliesGiveUpOnAMemberThatFellSilent) {
  open_session(2, 0);
  NetReply_ClearFlags(g());
  for (s32 frame = 0; frame < 1000; ++frame) Net_PollPeers(g(), g_NetMatch.ptr());
  EXPECT_EQ(player(1)->silence, 150);
  EXPECT_EQ(NetReply_Evaluate(g(), 5), -1);

  open_session(2, 1);
  // At 149 polls the host is one short of the limit and still answers 0; the further polls take it
  // past the limit and the answer turns to -1.
  for (s32 frame = 0; frame < 149; ++frame) Net_PollPeers(g(), g_NetMatch.ptr());
  EXPECT_EQ(NetReply_HostStatus(g()), 0);
  for (s32 frame = 0; frame < 851; ++frame) Net_PollPeers(g(), g_NetMatch.ptr());
  EXPECT_EQ(NetReply_HostStatus(g()), -1);
}

// The host's own packet, as its link poll and send build it, carried to a client: the member
// the host has lost is marked dropped there, and only that one.
TEST_F(NetWidgets, AClientMarksDroppedOnlyTheMembersTheHostHasLost) {
  open_session(3, 0);
  player(2)->lost = 1;
  Net_PollPeers(g(), g_NetMatch.ptr());
  Net_SetPacket(g(), g_NetMatch.ptr(), 7, 0, 0, 0);
  Net_SendPacket(g(), g_NetMatch.ptr());
  ASSERT_EQ(sent.size(), 1u);
  // A copy of the bytes, because the same fixture is reopened below as the client that receives
  // them.
  const std::vector<u8> from_host = sent[0];

  // Before the host's first packet nobody is marked.
  open_session(3, 1);
  NetSession_MarkDropped(g());
  for (s32 i = 0; i < 3; ++i) EXPECT_EQ(g_NetSession->members[i].absent, 0) << i;

  queue(100, {member_mac(0), from_host});
  Net_PollPeers(g(), g_NetMatch.ptr());
  // The marking depends on a received host packet, so this stops the test if the packet did not
  // arrive, before the absent flags are compared.
  ASSERT_EQ(player(0)->fresh, 1);
  NetSession_MarkDropped(g());
  EXPECT_EQ(g_NetSession->members[0].absent, 0);
  EXPECT_EQ(g_NetSession->members[1].absent, 0);
  EXPECT_EQ(g_NetSession->members[2].absent, 1);
}

TEST_F(NetWidgets, TheSessionCheckFollowsTheGamesTableForStates17To30) {
  m.fake(Net_CheckStartable, [](Game, s32 teams) -> s32 { return 10 + teams; });
  auto& marks = m.fake(NetSession_MarkDropped);
  // Entry k belongs to state 17 + k, and the three targets repeat: the first checks without teams
  // and gives 10, the second with teams and gives 11, the third marks dropped members and gives 0.
  // State 20 is entry 3 and meets the first target again. States 16 and 31 lie just outside the 14
  // entries and answer 0.
  for (u32 k = 0; k < 14; ++k) m.poke<u32>(k_NetSessionCheckTable.addr + 4 * k, 0x08800000 + 0x10 * (k % 3));
  const std::pair<u8, s32> cases[] = {{17, 10}, {18, 11}, {19, 0}, {20, 10}, {16, 0}, {31, 0}};
  for (const auto& [state, result] : cases) {
    work()->state = state;
    EXPECT_EQ(NetSession_CheckMembers(g(), task()), result) << int(state);
  }
  EXPECT_EQ(marks.count(), 1u);
}

// ---- the screens --------------------------------------------------------------------------------

class NetScreens : public NetTaskTest {
 protected:
  void SetUp() override {
    NetTaskTest::SetUp();
    // Screens call these while they update. Replaced, they leave the session as the test set it
    // up, so only the screen's own logic moves the state.
    m.fake(Net_PollLinks);
    m.fake(Net_SendPacket);
    m.fake(NetSession_CheckMembers);
  }
  // A child result record of the menu: kind at +4, item at +10.
  void child_result(u32 kind, s16 item) {
    const u32 at = 0x08963000;
    m.poke<u32>(at + 4, kind);
    m.poke<s16>(at + 10, item);
    send(MSG_CHILD_RESULT, at);
  }
};

TEST_F(NetScreens, TheEntryMenuStartsANewSessionAndLeadsToHostJoinOrLeave) {
  // Kind 2 is a chosen item, where 0 leads to hosting and 1 to joining. Kind 3 leaves the menu
  // whatever the item.
  const std::tuple<u32, s16, u8> cases[] = {
      {2, 0, kNetStateHostConnect}, {2, 1, kNetStateClientConnect}, {3, 0, kNetStateExitMode}};
  for (const auto& [kind, item, next] : cases) {
    g_NetSession->player_count = 3;
    enter(kNetStateEntry);
    update();
    EXPECT_EQ(g_NetSession->player_count, 0);
    Window* menu = window_with_id(kNetEntryMenuId);
    ASSERT_TRUE(menu);
    update();  // idle: the menu is active
    EXPECT_EQ(work()->phase, 2);
    child_result(kind, item);
    update();
    EXPECT_EQ(work()->next_state, next);
    // The next state is picked at once but entered only when the menu window is gone, so the
    // window has to die before the last update.
    menu->alive = false;
    update();
    EXPECT_EQ(work()->state, next);
  }
}

TEST_F(NetScreens, RecruitingCountsDownAndTimesOutAfter1800Frames) {
  m.fake(AdhocPdpBuf_Send);
  m.fake(AdhocPdp_OpenLobby);
  g_NetSession->player_count = 1;
  enter(kNetStateRecruit);
  update();  // opening the list
  update();
  EXPECT_EQ(m.peek_str(g_NetLabelText.addr), "60\"");
  // The count runs at 30 frames a second, so 1800 frames start at 60. The first update only opens
  // the list and the second is frame 1; 1798 more reach frame 1799 and the display 1. Frame 1800
  // still waits, and the frame after it gives up.
  update(1798);
  EXPECT_EQ(m.peek_str(g_NetLabelText.addr), "1\"");
  EXPECT_EQ(work()->phase, 2);
  update();  // frame 1800
  EXPECT_EQ(work()->phase, 2);
  update();  // frame 1801
  EXPECT_EQ(work()->next_state, kNetStateNoticeA);
}

TEST_F(NetScreens, TheHostStartsWithASecondMemberAndHandsOverTheSession) {
  auto& sends = m.fake(AdhocPdpBuf_Send);
  auto& cancels = m.fake(AdhocMatch_CancelTarget);
  m.fake(AdhocPdp_OpenLobby);
  g_NetSession->player_count = 1;
  enter(kNetStateRecruit);
  update(2);
  confirm = true;
  update();  // only the host: nothing
  EXPECT_EQ(work()->phase, 2);
  confirm = false;
  // Confirm is released for this update so that the full session closes the announcement first,
  // without starting the match in the same step.
  g_NetSession->player_count = 4;
  update();
  EXPECT_EQ(g_NetAnnounce->open, 0);  // full
  confirm = true;
  update();
  EXPECT_EQ(work()->phase, 19);
  EXPECT_EQ(*g_NetLobbyStarting, 1u);
  EXPECT_EQ(g_NetAnnounce->starting, 1);
  update();
  EXPECT_EQ(*g_NetSessionHanded, 1u);
  // One cancel goes to each of the three members besides the host. Its length of 156 matches the
  // size of the session block.
  ASSERT_EQ(cancels.count(), 3u);
  EXPECT_EQ(std::get<2>(cancels[0]), 156);
  EXPECT_EQ(work()->next_state, kNetStateHostStart);
  EXPECT_GE(sends.count(), 2u);  // every second frame
}

class NetHostListScreen : public NetScreens {
 protected:
  void SetUp() override {
    NetScreens::SetUp();
    m.fake(AdhocPdp_OpenLobby);
    m.fake(AdhocPdpBuf_Delete);
    // One host, open, its announcement read.
    const auto one_host = [](Game, NetHostListP list) -> s32 {
      list->count = 1;
      list->cursor = 0;
      list->selected.data[0] = 'H';
      list->selected.data[1] = 'O';
      list->selected.data[2] = 'S';
      list->selected.data[3] = 'T';
      list->selected.data[4] = 1;  // open
      return 1;
    };
    m.fake(NetBrowse_Build, one_host);
    m.fake(NetBrowse_Read, one_host);
    select = &m.fake(AdhocMatch_SelectTarget);
  }
  // A pointer because the record exists only once SetUp has installed the fake; a reference would
  // have to be bound at construction.
  FakeCalls<NetAdhocStateP, u32, s32, u32>* select = nullptr;
};

TEST_F(NetHostListScreen, AJoinRequestWaits16FramesForTheHost) {
  enter(kNetStateHostList);
  update();
  EXPECT_EQ(work()->phase, 2);  // the list window is idle at once
  EXPECT_EQ(windows_opened(kNetJoinableWindowId), 1);
  confirm = true;
  update();
  confirm = false;
  ASSERT_EQ(select->count(), 1u);
  // The request carries 24 bytes, the size of the local identity block.
  EXPECT_EQ(std::get<2>((*select)[0]), 24);
  EXPECT_EQ(work()->phase, 19);
  // The wait ends on the 16th update: after 15 the screen is still in phase 19, and one more
  // without an answer returns it to the list in phase 2, where a new request can be made.
  update(15);
  EXPECT_EQ(work()->phase, 19);
  update();
  EXPECT_EQ(work()->phase, 2);

  confirm = true;
  update();
  confirm = false;
  *g_NetJoinState = kLobbyAccepted;
  update();
  EXPECT_EQ(work()->phase, 3);
  EXPECT_TRUE(alive(work()->task_window));
  *g_NetJoinState = kLobbyLeft;  // the link ends
  update();
  EXPECT_EQ(work()->phase, 5);
  confirm = true;
  update();
  EXPECT_EQ(work()->next_state, kNetStateLeaveGroup);
}

TEST_F(NetHostListScreen, TheSessionBlockMovesOnToTheJoinEvenFromTheLeaveQuestion) {
  m.poke_str(k_NetPlayerNameFormat.addr(), "%s");
  g_NetSession->player_count = 2;
  // Member 1 starts at 4 + 36 in the session block and its nickname is 20 bytes in. With the plain
  // "%s" format the player name table must show it unchanged after the handover.
  m.poke_str(g_NetSession.addr + 4 + 36 + 20, "Guest");
  enter(kNetStateHostList);
  update();
  confirm = true;
  update();
  confirm = false;
  *g_NetJoinState = kLobbyAccepted;
  update();
  back = true;
  update();
  back = false;
  EXPECT_EQ(work()->phase, 4);
  *g_NetSessionHanded = 1;
  update();
  EXPECT_EQ(work()->next_state, kNetStateClientJoin);
  EXPECT_EQ(m.peek_str(Net_GetPlayerName(g(), 1).addr()), "Guest");
}

TEST_F(NetScreens, TheSearchGivesUpAfter300FramesAndTheNoticeCountsItsShowings) {
  m.fake(Net_ClosePdp);
  const u8 expected[] = {kNetStateNoHost, kNetStateNoHost, kNetStateNoticeB};
  for (u8 next : expected) {
    enter(kNetStateSearch);
    update(299);
    EXPECT_EQ(work()->phase, 18);
    update();
    EXPECT_EQ(work()->next_state, next);
    if (next == kNetStateNoHost) {
      // Showing the notice is what raises no_host_count, so the loop must enter that screen
      // between searches. After two showings the third failed search goes to the other notice.
      enter(kNetStateNoHost);
      update();
    }
  }
  EXPECT_EQ(work()->no_host_count, 2);

  enter(kNetStateSearch);
  update();
  // One used entry anywhere in the host table ends the search, so a slot other than 0 is taken.
  g_NetAdhoc->hosts[5].used = 1;
  update();
  EXPECT_EQ(work()->next_state, kNetStateHostList);
}

TEST_F(NetScreens, ANoticeAnsweredWithBackStopsTheMatching) {
  auto& stops = m.fake(AdhocMatch_Stop);
  enter(kNetStateNoHost);
  update();
  confirm = true;
  update();
  EXPECT_EQ(work()->next_state, kNetStateDisconnect);
  EXPECT_EQ(stops.count(), 0u);
  confirm = false;
  enter(kNetStateNoHost);
  update();
  back = true;
  update();
  EXPECT_EQ(work()->next_state, kNetStateLeaveGroup);
  EXPECT_EQ(stops.count(), 1u);
}

// ---- exit, disconnect and notices ------------------------------------------------------------

class NetExitScreens : public NetScreens {
 protected:
  void SetUp() override {
    NetScreens::SetUp();
    leaves = &m.fake(Net_Leave);
    // The state table holds one four-byte handler address per state. Entries 30 and 31 are filled
    // here so that entering those states runs the two exit handlers.
    m.poke<u32>(k_NetTaskStates.addr + 4 * 30, provisional::NetState_HostExitMatch);
    m.poke<u32>(k_NetTaskStates.addr + 4 * 31, provisional::NetState_ClientExitMatch);
  }
  FakeCalls<>* leaves = nullptr;
};

TEST_F(NetExitScreens, TheHostShowsItsMessageByErrorCode) {
  // Error code, expected message and following state. Message 0 means that nothing is drawn, which
  // the last code shows, yet confirm still leaves the screen. Codes 2 and 3 return to LeaveGroup,
  // the other three to ExitMode.
  const std::tuple<u32, s32, u8> cases[] = {{0x80410B05, 5393, kNetStateExitMode},
                                            {2, 5397, kNetStateLeaveGroup},
                                            {3, 5398, kNetStateLeaveGroup},
                                            {0x80410D16, 5399, kNetStateExitMode},
                                            {0x80410001, 0, kNetStateExitMode}};
  for (const auto& [code, message, next] : cases) {
    messages.clear();
    enter(30);
    // Set after entering and before the first update, so the screen finds it when it starts;
    // confirming must clear it to 0 again.
    work()->error_code = static_cast<s32>(code);
    update();  // nothing left of the match: the leave steps at once
    EXPECT_EQ(work()->phase, 11);
    update();
    EXPECT_EQ(work()->phase, 2);
    send(MSG_DRAW25);
    if (message) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].first, message);
    } else {
      EXPECT_TRUE(messages.empty());
    }
    confirm = true;
    update();
    confirm = false;
    EXPECT_EQ(work()->next_state, next);
    EXPECT_EQ(work()->error_code, 0);
  }
  EXPECT_EQ(leaves->count(), 5u);
}

TEST_F(NetExitScreens, AClientSpends16UpdatesLeavingAndShowsItsMessage) {
  enter(31);
  work()->error_code = 2;
  update();
  EXPECT_EQ(g_NetMatch->send[kPacketType], kPacketTypeLeave);
  s32 updates = 0;
  // The bound of 40 keeps the test from hanging if phase 11 never ends. The update that sent the
  // leave packet is not part of the 16.
  while (work()->phase == 11 && updates < 40) {
    update();
    ++updates;
  }
  EXPECT_EQ(updates, 16);
  EXPECT_EQ(leaves->count(), 1u);
  send(MSG_DRAW25);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].first, 5898);
}

TEST_F(NetExitScreens, AMatchObjectGetsOneCloseAndIsWaitedFor) {
  const u32 h = open_window(0);
  // Places a live window in the task's list of match objects, so the exit has something to close
  // and passes through phase 20 before it goes on to phase 10.
  m.poke<u32>(task().addr() + 116, h);  // slot 1
  enter(30);
  update();
  EXPECT_EQ(work()->phase, 20);
  EXPECT_FALSE(alive(h));  // closed by the one message
  update();
  EXPECT_EQ(work()->phase, 10);
}

TEST_F(NetExitScreens, DisconnectingWhenAlreadyGoneGoesToTheClientConnection) {
  enter(kNetStateDisconnect);
  update();
  EXPECT_EQ(work()->next_state, kNetStateClientConnect);
  EXPECT_EQ(windows_opened(kNetTaskWindowId), 0);
}

}  // namespace
