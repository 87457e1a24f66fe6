// The results state with scripted peers (the exchange, the replay, the scoreboard, the rank
// window, the unlock pages, the idle thresholds), the host's continuation state and the session
// compaction.
#include <array>
#include <cstring>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/objects/object_services.h"
#include "game/frontend/menu_cursor.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/gelist/ge_modules.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/multiplayer/results/results.h"
#include "game/sound/manager/stream_control.h"
#include "game/weapons/gun.h"
#include "tests/game/multiplayer/net_stats_fixture.h"

namespace {

using namespace net_test;

// Drives the results and continuation states one update() at a time: a test opens a session,
// enters a state, scripts a peer's packet or a key, and checks the phase, the last packet sent and
// the windows opened. SetUp installs the state functions in the task's table and fakes what
// surrounds them, so replay, fade and save hold nothing up. Peer packets must be written before
// the update that is to see them, since each phase reads the newest one. CompactionTest builds on
// the same set-up but calls Net_CompactSession directly, and checks that tables, sockets and names
// moved together.
class ResultsFlowTest : public NetResultsTest {
 protected:
  void SetUp() override {
    NetResultsTest::SetUp();
    // The task finds its state function through this table, indexed by state number with 4 bytes
    // an entry. Host and client results share one function, so the state number is what tells the
    // two roles apart.
    m.poke<u32>(k_NetTaskStates.addr + 4 * kNetStateHostResults, provisional::NetFlow_ResultsState);
    m.poke<u32>(k_NetTaskStates.addr + 4 * kNetStateClientResults, provisional::NetFlow_ResultsState);
    m.poke<u32>(k_NetTaskStates.addr + 4 * kNetStateHostContinue, provisional::NetFlow_ContinueState);
    m.fake(NetMatch_GetResultByte);
    m.fake(NetMatch_GetActiveSlotCount);
    m.fake(NetMatch_ClearPlayerStatus);
    m.fake(Menu_ItemSetFlags);
    m.fake(Menu_ItemClearFlags);
    m.fake(Menu_ItemSetLabel);
    m.fake(Menu_ItemSetValue);
    m.fake(Menu_ItemSetValue2);
    m.fake(Menu_SetItemCursor);
    // A window with no entry in cursors reads as 0, because the map's operator[] creates it. A
    // test that sets nothing therefore picks the first item.
    m.fake(Menu_GetCursor, [this](Game, ConfigP, s32 id) { return cursors[id]; });
    m.fake(family_fn<GeOp::SetColor, kGeObjectConv>);
    m.fake(family_fn<GeOp::PutWord, kGeObjectConv>);
    m.fake(Gun_InitPlayback);
    spawned = &m.fake(Obj_SpawnClass);
    replays = &m.fake(Replay_Start);
    m.fake(Replay_IsFinished, [](Game) { return 1; });
    m.fake(Fade_IsRunning);
    m.fake(TrackRec_SpawnProxies);
    m.fake(TrackRec_SetProxyMode);
    // 5 and 7 stand for the thresholds in force before the results. Leaving the state has to hand
    // back this same pair, which the host's test checks at its end.
    m.fake(os::sceCtrlGetIdleCancelThreshold, [](Game, Ptr<s32> a, Ptr<s32> b) -> s32 {
      *a = 5;
      *b = 7;
      return 0;
    });
    idle = &m.fake(os::sceCtrlSetIdleCancelThreshold);
    m.fake(Config_QueueUnlock);
    m.fake(Config_ClearNewUnlocks);
    // The count and the ids are read from new_unlocks at each call, so a test can change the list
    // between two updates.
    m.fake(Config_GetNewUnlockCount, [this](Game, ConfigP) { return static_cast<s8>(new_unlocks.size()); });
    m.fake(Config_GetNewUnlockId, [this](Game, ConfigP, s32 i) { return new_unlocks[static_cast<size_t>(i)]; });
    m.fake(Config_AccumulateStats);
    m.fake(Config_ApplyNewUnlocks);
    m.fake(Save_CreateSaveTask);
    m.fake(Snd_AtracStop, [](Game, SndStreamCtlP) { return 1; });
    m.fake(Net_ReloadFrontEnd);
    // The two announcements lie 2 bytes apart: 5470 belongs to unlock page 0 and 5471 to page 1.
    m.poke<s16>(k_NetAnnounceMessages.addr, 5470);
    m.poke<s16>(k_NetAnnounceMessages.addr + 2, 5471);
  }
  // Player i's newest packet: the header and a payload.
  void peer_sends(s32 i, u8 type, u8 sub_type, const std::vector<u8>& payload = {}) {
    // The header goes in first and the payload right behind it, at kPacketHeader. Without a
    // payload the bytes already there stay as they were.
    set_last(i, type, sub_type);
    m.poke_bytes(player(i)->last + kPacketHeader, payload.data(), payload.size());
  }
  u8 phase() { return work()->phase; }
  // Stops at the first change, whatever the new phase is. If nothing changes it gives up after
  // limit updates without failing, so callers must check the phase themselves.
  void run_until_phase_changes(s32 limit = 100) {
    const u8 p = phase();
    for (s32 k = 0; k < limit && phase() == p; ++k) update();
  }

  std::map<s32, s32> cursors;
  std::vector<s16> new_unlocks;
  // These point at call records that SetUp obtains from the fakes; they are null before it runs.
  FakeCalls<s32, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32>* spawned = nullptr;
  FakeCalls<u32, u32, u32>* replays = nullptr;
  FakeCalls<s32, s32>* idle = nullptr;
};

// One score line as it travels: the score at byte 0, kills at 4, deaths at 6, eight bytes in all,
// in the byte order of the machine that runs the test.
std::vector<u8> line_bytes(s32 score, s16 kills, s16 deaths) {
  std::vector<u8> b(8);
  std::memcpy(b.data(), &score, 4);
  std::memcpy(b.data() + 4, &kills, 2);
  std::memcpy(b.data() + 6, &deaths, 2);
  return b;
}

TEST_F(ResultsFlowTest, TheHostSortsSendsItsBlockAndGoesOnToTheContinuation) {
  open_session(2, 0);
  // Slots without a team take no part, so only the two members are left to sort.
  for (s32 s = 2; s < kNetSlots; ++s) set_team(s, -1);
  g_NetStats->score[0] = 80;
  g_NetSession->members[1].absent = 0;
  enter(kNetStateHostResults);
  update();
  EXPECT_EQ(phase(), 18);
  EXPECT_EQ(m.peek<u8>(g_Config.addr + 321), 6);
  EXPECT_EQ(sent_type(), 14);
  EXPECT_EQ(sent_sub(), 14);
  // The payload starts 8 bytes into the packet, behind its header, and the host's own score is its
  // first word.
  EXPECT_EQ(m.peek<s32>(g_NetMatch.addr + 2240 + 8), 80);
  EXPECT_EQ(g_NetResults->lines[1].deaths, -2);  // not received yet
  // With no packet from the peer a further update must not leave phase 18: the host waits for
  // every line before it sorts.
  update();
  EXPECT_EQ(phase(), 18);

  // 120 points beat the host's 80, so the peer must come first in the order and the host must fall
  // to rank 1.
  peer_sends(1, 14, 14, line_bytes(120, 2, 1));
  update();
  EXPECT_EQ(phase(), 17);
  EXPECT_EQ(g_NetResults->lines[1].score, 120);
  run_until_phase_changes();
  EXPECT_EQ(phase(), 25);
  EXPECT_EQ(sent_sub(), 15);
  // The length counts the header too: 8 bytes of it and 88 of block. The order begins 64 bytes
  // into the block.
  EXPECT_EQ(g_NetMatch->send[kPacketLength], 8 + 88);
  EXPECT_EQ(m.peek<s8>(g_NetMatch.addr + 2240 + 8 + 64), 1);  // the block's order: the peer first
  EXPECT_EQ(g_NetResults->rank[0], 1);

  // Sub type 12 is the reply a client gives once it has taken the block, as the client's test
  // below shows. It is what releases the host from phase 25.
  peer_sends(1, 14, 12);
  update();
  EXPECT_EQ(phase(), 22);
  update();
  ASSERT_EQ(replays->count(), 1u);
  EXPECT_EQ((*replays)[0], std::make_tuple(0u, 1u, 0u));
  EXPECT_EQ(std::get<0>((*spawned)[0]), 42);
  update();  // the replay has finished
  update();  // the fade
  update();  // the scoreboard
  EXPECT_EQ(phase(), 10);
  EXPECT_EQ(windows_opened(122), 1);
  EXPECT_EQ(windows_opened(131), 1);
  ASSERT_EQ(idle->count(), 1u);
  // Both thresholds go to 0 with the scoreboard; the pair read earlier is kept for the way out.
  EXPECT_EQ((*idle)[0], std::make_tuple(0, 0));

  confirm = true;
  update();
  EXPECT_EQ(phase(), 11);
  EXPECT_EQ(windows_opened(151), 1);
  EXPECT_NE(window_of(work()->windows[0])->flags & 0x1000, 0u);
  update();  // nothing to count: done
  update();
  EXPECT_EQ(phase(), 20);  // the rank window closes on confirm
  confirm = false;
  update();
  EXPECT_EQ(phase(), 21);  // no unlocks: 30 frames
  run_until_phase_changes();
  EXPECT_EQ(phase(), kNetPhaseLeave);
  EXPECT_EQ(work()->next_state, kNetStateHostContinue);
  // Choosing the next state restores nothing yet. The thresholds come back in the following
  // update, the same one that switches the state.
  EXPECT_EQ(idle->count(), 1u);
  update();
  EXPECT_EQ(idle->count(), 2u);  // restored on leaving
  EXPECT_EQ((*idle)[1], std::make_tuple(5, 7));
  EXPECT_EQ(work()->state, kNetStateHostContinue);
}

TEST_F(ResultsFlowTest, AClientTakesTheHostsBlock) {
  open_session(2, 1);
  enter(kNetStateClientResults);
  update();
  peer_sends(0, 14, 14, line_bytes(10, 0, 0));
  update();
  run_until_phase_changes();
  EXPECT_EQ(phase(), 24);
  // The block puts slot 1 first although the host's line carries 10 points, so order[0] == 1 shows
  // that the client takes the received order.
  std::vector<u8> block(88, 0);
  block[64] = 1;  // order: slot 1 first
  block[65] = 0;
  block[72] = 0;  // ranks
  block[73] = 0;
  peer_sends(0, 14, 15, block);
  update();
  EXPECT_EQ(phase(), 22);
  EXPECT_EQ(g_NetResults->order[0], 1);
  EXPECT_EQ(sent_sub(), 12);
}

TEST_F(ResultsFlowTest, LosingEveryOtherPlayerEndsInTheErrorStateByThisSide) {
  // Both roles run the same loss: 1 - local is the other member, so the mask is 2 when the host
  // remains and 1 when the client does. Only the error code differs.
  for (const s32 local : {0, 1}) {
    open_session(2, local);
    enter(local == 0 ? kNetStateHostResults : kNetStateClientResults);
    update();
    player(1 - local)->lost = 1;
    g_NetMatch->lost_mask = static_cast<u8>(1u << (1 - local));
    update();
    EXPECT_EQ(work()->next_state, kNetStateError) << local;
    EXPECT_EQ(work()->error_code, local == 0 ? 2 : 3);
  }
}

TEST_F(ResultsFlowTest, UnlockPagesAndStart) {
  open_session(2, 0);
  enter(kNetStateHostResults);
  update();
  new_unlocks = {230, 240};  // kind B only: page 1 first
  // Setting phase 20 by hand skips the exchange and the score windows and goes straight to the
  // check for unlocks.
  work()->phase = 20;
  update();
  EXPECT_EQ(phase(), 13);
  EXPECT_EQ(*g_NetResultsPage, 1);
  EXPECT_EQ(*g_NetResultsMessage, 5471);
  confirm = true;
  update();
  EXPECT_EQ(phase(), 21);
  // -1 means no message is showing, so the last page must clear it on its way out.
  EXPECT_EQ(*g_NetResultsMessage, -1);

  // One unlock of each kind: 161 gives page 0 and 250 gives page 1. Confirm then moves from page
  // to page instead of ending them.
  new_unlocks = {161, 250};
  confirm = false;
  work()->phase = 20;
  update();
  EXPECT_EQ(*g_NetResultsPage, 0);
  confirm = true;
  update();
  EXPECT_EQ(*g_NetResultsPage, 1);
  EXPECT_EQ(phase(), 13);
  confirm = false;
  pressed = 0x8;  // START ends them at once
  update();
  EXPECT_EQ(phase(), 21);
  EXPECT_EQ(work()->timer, 15);
}

// ---- the continuation ---------------------------------------------------------------------------

std::vector<u8> identity_bytes(u8 id, const char* nickname, u8 rank) {
  std::vector<u8> b(24, 0);
  b[0] = id;
  // The nickname has bytes 14 to 22 and the rank follows at 23. A name of nine characters fills
  // its field and leaves no terminating zero; a shorter one is padded by the zeros already there.
  std::memcpy(b.data() + 14, nickname, std::min<size_t>(std::strlen(nickname), 9));
  b[23] = rank;
  return b;
}

TEST_F(ResultsFlowTest, AnInvitationDeclinedInATwoMemberSessionLeavesOnlyQuitting) {
  open_session(2, 0);
  enter(kNetStateHostContinue);
  update();
  EXPECT_EQ(phase(), 10);
  update();  // the save object is gone
  EXPECT_EQ(phase(), 18);
  run_until_phase_changes();
  EXPECT_EQ(phase(), 19);
  ASSERT_EQ(windows_opened(kNetGoOnWindow), 1);
  EXPECT_EQ(window_with_id(kNetGoOnWindow)->flags, 0x1000000u);
  // A window that is no longer alive counts as answered, and its cursor says what was chosen.
  window_with_id(kNetGoOnWindow)->alive = false;  // cursor 0: go on
  update();
  EXPECT_EQ(phase(), 11);
  EXPECT_EQ(sent_sub(), 128);
  // 96 bytes of payload are four identities of 24 bytes, the size of g_NetEntryList.
  EXPECT_EQ(g_NetMatch->send[kPacketLength], 8 + 96);

  // The member declines; its nickname arrives without its zero.
  peer_sends(1, 15, 4, identity_bytes(9, "LONGNAMES", 3));
  update();
  EXPECT_EQ(phase(), 11);  // a decline is no reply: the invitation runs on
  EXPECT_EQ(g_NetSession->members[1].marked, 1);
  // 0x83 is the rank 3 that was sent with bit 0x80 added, which flags the member as not staying.
  EXPECT_EQ(g_NetEntryList[1]->rank, 0x83);
  // The nine letters are cut to eight so that the zero fits into the session's nickname.
  EXPECT_EQ(std::string(g_NetSession->members[1].nickname), "LONGNAME");
  // The host's confirm ends the invitation without waiting for further answers.
  confirm = true;
  update();
  EXPECT_EQ(phase(), 12);
  EXPECT_EQ(sent_sub(), 3);
  update();
  EXPECT_EQ(phase(), 5);  // fewer than two remain
}

TEST_F(ResultsFlowTest, EverybodyStaysAndGoesBackToTheSetUp) {
  open_session(3, 0);
  for (s32 s = 3; s < kNetSlots; ++s) set_team(s, 0);
  enter(kNetStateHostContinue);
  update();
  update();
  run_until_phase_changes();
  window_with_id(kNetGoOnWindow)->alive = false;
  update();
  // Sub type 3 accepts the invitation. One acceptance is not enough: phase 11 lasts until both
  // peers have answered.
  peer_sends(1, 15, 3, identity_bytes(1, "ONE", 2));
  update();
  EXPECT_EQ(phase(), 11);  // member 2 has not answered
  peer_sends(2, 15, 3, identity_bytes(2, "TWO", 4));
  update();
  EXPECT_EQ(phase(), 12);
  update();
  EXPECT_EQ(phase(), 4);
  ASSERT_EQ(windows_opened(kNetRulesChoiceWindow), 1);
  cursors[kNetRulesChoiceWindow] = 1;  // back to the set-up
  window_with_id(kNetRulesChoiceWindow)->alive = false;
  update();
  EXPECT_EQ(phase(), 24);
  EXPECT_EQ(sent_sub(), 1);
  EXPECT_EQ(g_NetMatch->send[8], 7);
  // Each step waits for the matching reply of both peers: 12 answers the choice sent as sub type
  // 1, 13 answers sub type 9.
  peer_sends(1, 15, 12);
  peer_sends(2, 15, 12);
  update();
  EXPECT_EQ(phase(), 21);
  EXPECT_EQ(sent_sub(), 9);
  EXPECT_EQ(g_NetMatch->send[8], 0x7);
  peer_sends(1, 15, 13);
  peer_sends(2, 15, 13);
  update();
  EXPECT_EQ(phase(), 22);
  update();
  EXPECT_EQ(work()->next_state, kNetStateHostSetup);
  // The flag outlives the match, so that a rematch does not count the same opponents again.
  EXPECT_EQ(results_work(task())->opponents_met, 1);
  EXPECT_EQ(g_NetSession->player_count, 3);
}

TEST_F(ResultsFlowTest, TheEntryListCountsWhoRemains) {
  open_session(4, 0);
  g_NetSession->members[2].absent = 1;
  peer_sends(1, 15, 11, identity_bytes(1, "A", 1));
  peer_sends(3, 15, 3, identity_bytes(3, "C", 1));
  NetFlow_CollectEntries(g());
  // An absent member still has an entry; bit 0x80 in its rank marks it.
  EXPECT_EQ(g_NetEntryList[2]->rank & 0x80, 0x80);
  EXPECT_EQ(g_NetEntryList[1]->rank, 1);
  EXPECT_EQ(NetFlow_CountRemaining(g()), 1);
  // Back in the session and accepting, member 2 raises the count from 1 to 2.
  g_NetSession->members[2].absent = 0;
  peer_sends(2, 15, 3, identity_bytes(2, "B", 1));
  NetFlow_CollectEntries(g());
  EXPECT_EQ(NetFlow_CountRemaining(g()), 2);
}

// ---- the compaction -----------------------------------------------------------------------------

class CompactionTest : public ResultsFlowTest {
 protected:
  // Each table gets values that spell out their slot, such as name 0x103, aircraft 23 and missile
  // 33 for slot 3. After a move, a value shows which slot it came from.
  void SetUp() override {
    ResultsFlowTest::SetUp();
    for (u32 n = 0; n < 7; ++n) m.poke<u32>(k_NetCpuSlotEntries.addr + 4 * n, 0x900 + n);
    poke_name_format();
    for (s32 s = 0; s < kNetSlots; ++s) {
      g_NetSlots->entries[s][0] = static_cast<u8>(0x10 + s);
      g_NetSlots->names[s] = 0x100 + static_cast<u32>(s);
      g_NetAircraftSel->records[s].aircraft[0] = static_cast<u8>(20 + s);
      g_NetAircraftSel->names[s] = 0x200 + static_cast<u32>(s);
      g_NetHandicap->records[s].missile = static_cast<u8>(30 + s);
      g_NetHandicap->names[s] = 0x300 + static_cast<u32>(s);
    }
    for (s32 i = 0; i < 4; ++i) std::snprintf(g_NetSession->members[i].nickname, 9, "M%d", i);
  }
  void poke_name_format() {
    // sizeof counts the terminating zero, so the format arrives complete.
    const char f[] = "<%s>";
    m.poke_bytes(k_NetDisplayNameFormat.addr, reinterpret_cast<const u8*>(f), sizeof f);
  }
};

TEST_F(CompactionTest, MemberTwoLeavesAndEveryTableMovesDown) {
  open_session(4, 3);
  // Read before the call, since the socket's place in the table changes with its member.
  const u32 socket3 = g_NetMatch->player_socket[3];
  g_NetSession->members[2].marked = 1;
  auto& deletes = m.fake(os::sceNetAdhocPdpDelete);
  Net_CompactSession(g());
  EXPECT_EQ(g_NetSession->player_count, 3);
  EXPECT_EQ(std::string(g_NetSession->members[2].nickname), "M3");
  EXPECT_EQ(g_NetMatch->local_slot, 2);
  EXPECT_EQ(g_NetMatch->player_socket[2], socket3);
  ASSERT_EQ(deletes.count(), 1u);
  EXPECT_EQ(std::get<0>(deletes[0]), 102);  // member 2's socket
  // The socket's own record points at the member's slots. It has to follow the member to record 2,
  // or data would still go to the old one.
  EXPECT_EQ(m.peek<u32>(socket3 + 4), player(2).at(&NetPlayerRecord::slots).addr());
  // Slots 0 and 1 stay, 3 to 7 move down by one, and 0x102 is gone. The last slot, now free, is
  // filled from the computer entries with 0x901.
  const std::vector<u32> names = {0x100, 0x101, 0x103, 0x104, 0x105, 0x106, 0x107, 0x901};
  for (s32 s = 0; s < kNetSlots; ++s) {
    EXPECT_EQ(g_NetSlots->names[s], names[static_cast<size_t>(s)]) << s;
    // This table began at 0x200, not 0x100, so only the low byte can be compared with the list.
    EXPECT_EQ(g_NetAircraftSel->names[s] & 0xFF, names[static_cast<size_t>(s)] & 0xFF) << s;
  }
  EXPECT_EQ(g_NetSlots->entries[3][0], 0x14);
  EXPECT_EQ(g_NetAircraftSel->records[6].aircraft[0], 27);
  EXPECT_EQ(g_NetHandicap->records[2].missile, 33);
  EXPECT_EQ(g_NetHandicap->names[7], 0x901u);
  // Record 3 has no member any more and must read as dropped.
  EXPECT_EQ(g_NetMatch->players[3].dropped, 1);
  EXPECT_EQ(std::string(Net_GetPlayerName(g(), 2).host()), "<M3>");
}

// Member 1 leaves a session of four: members 2 and 3 move down to 1 and 2, and each is still
// heard on its own socket (member 3's record now lies where member 2's was).
TEST_F(CompactionTest, EveryMemberThatMovesDownIsStillHeard) {
  open_session(4, 0);
  g_NetSession->members[1].marked = 1;
  m.fake(os::sceNetAdhocPdpDelete);
  Net_CompactSession(g());
  ASSERT_EQ(g_NetSession->player_count, 3);
  // Each pair is the old and the new index. The socket keeps its number, 100 plus the old index,
  // while its member's record moves.
  for (const auto& [from, now] : {std::pair{2, 1}, std::pair{3, 2}}) {
    queue(100 + from, {member_mac(from), packet(1, 7)});
    Net_PollPeers(g(), g_NetMatch.ptr());
    EXPECT_EQ(player(now)->fresh, 1) << "member " << from;
  }
  // A datagram of another station on a moved socket is still refused.
  queue(102, {member_mac(3), packet(2, 7)});
  Net_PollPeers(g(), g_NetMatch.ptr());
  // The loop left this flag at 1, so 0 also shows that polling clears it when nothing valid
  // arrives.
  EXPECT_EQ(player(1)->fresh, 0);
}

TEST_F(CompactionTest, EverybodyStayingTouchesNothing) {
  open_session(3, 0);
  auto& deletes = m.fake(os::sceNetAdhocPdpDelete);
  g_NetMatch->players[1].dropped = 1;  // cleared for a member that takes part
  Net_CompactSession(g());
  EXPECT_EQ(deletes.count(), 0u);
  // Had anything moved, the last slot would hold a computer entry instead of its own 0x107.
  EXPECT_EQ(g_NetSlots->names[7], 0x107u);
  EXPECT_EQ(g_NetMatch->players[1].dropped, 0);
}

}  // namespace
