// The ad-hoc layer: start and stop of the services, the control state word, control connect,
// the matching context and its callbacks, the discovered hosts, and the socket records.
#include <string>

#include "game/libc/libc.h"
#include "game/multiplayer/front/lobby.h"
#include "runtime/core/net_codes.h"
#include "tests/game/multiplayer/net_fixture.h"

namespace {

using namespace net_test;

// Each test here runs the layer's own functions on the one global g_NetAdhoc block and replaces
// the system calls beneath them with fakes, so every result is read back from that block or from
// the recorded calls.
class NetAdhoc : public NetTest {
 protected:
  NetAdhocStateP state() { return g_NetAdhoc.ptr(); }
  std::vector<std::string> trace;
  // Each service start records its name and answers from answers[name] (0 otherwise).
  std::map<std::string, s32> answers;
  // The answer lambda holds this, not a copy of the map, so a test can change answers after the
  // fakes are in place and the next call sees the change.
  void record_services() {
    auto answer = [this](const char* name) {
      trace.push_back(name);
      auto it = answers.find(name);
      return it == answers.end() ? 0 : it->second;
    };
    m.fake(os::sceUtilityLoadNetModule, [=](Game, u32 mod) -> s32 { return answer(mod == 1 ? "load1" : "load2"); });
    m.fake(os::sceNetInit, [=](Game, s32, s32, s32, s32, s32) -> s32 { return answer("net"); });
    m.fake(os::sceNetAdhocInit, [=](Game) -> s32 { return answer("adhoc"); });
    m.fake(os::sceNetAdhocctlInit, [=](Game, s32, s32, u32) -> s32 { return answer("ctl"); });
    m.fake(os::sceNetAdhocctlAddHandler, [=](Game, u32, u32) -> s32 { return answer("handler"); });
  }
};

TEST_F(NetAdhoc, InitStartsTheServicesInOrderAndStopsAtTheFirstFailure) {
  record_services();
  // The product code goes in before the init because the fake of the control start reads it back:
  // it must already lie at offset 4 of the block whose address that call receives.
  m.poke_str(k_AdhocProductCode.addr, "ULXX00000");
  // These three fakes replace the ones just set, to keep their arguments or give another answer.
  // They still push their names, or the trace compared below would have gaps.
  auto& net = m.fake(os::sceNetInit, [this](Game, s32, s32, s32, s32, s32) -> s32 {
    trace.push_back("net");
    return 0;
  });
  auto& ctl = m.fake(os::sceNetAdhocctlInit, [this](Game, s32, s32, u32) -> s32 {
    trace.push_back("ctl");
    EXPECT_EQ(m.peek_str(g_NetAdhoc.addr + 4, 9), "ULXX00000");
    return 0;
  });
  auto& add = m.fake(os::sceNetAdhocctlAddHandler, [this](Game, u32, u32) -> s32 {
    trace.push_back("handler");
    return 7;
  });
  // A value other than 0 is planted here so that the 0 read after the init can only come from the
  // init itself.
  state()->matching_id = -1;
  answers["load2"] = static_cast<s32>(0x80110802);  // already loaded counts as loaded
  EXPECT_EQ(Adhoc_Init(g(), state()), 1);
  EXPECT_EQ(trace, (std::vector<std::string>{"load1", "load2", "net", "adhoc", "ctl", "handler"}));
  EXPECT_EQ(net[0], std::make_tuple(0x40000, 40, 4096, 40, 4096));
  EXPECT_EQ(ctl[0], std::make_tuple(8192, 40, g_NetAdhoc.addr));
  // The handler is registered by its address in the game's memory, because the system call takes a
  // plain 32-bit number and not a host function.
  EXPECT_EQ(std::get<0>(add[0]), GAME_FN_TYPE(Adhoc_CtlHandler)::addr);
  EXPECT_EQ(state()->handler_id, 7);
  EXPECT_EQ(state()->matching_id, 0);  // the whole block was cleared

  // This puts the fakes that look in answers back over the three special ones, so that net and ctl
  // can be made to fail too.
  record_services();
  // The number is the length of the trace with the failing call included: when net fails, load1,
  // load2 and net have run, which makes 3.
  const std::pair<const char*, size_t> failures[] = {{"load1", 1}, {"load2", 2}, {"net", 3}, {"adhoc", 4}, {"ctl", 5}};
  for (const auto& [step, calls] : failures) {
    SCOPED_TRACE(step);
    trace.clear();
    // Assigning a new map also drops the previous step's error. If load1 kept its failure, every
    // later round would end after one call.
    answers = {{step, static_cast<s32>(0x80410001)}};
    EXPECT_EQ(Adhoc_Init(g(), state()), static_cast<s32>(0x80410001));
    EXPECT_EQ(trace.size(), calls);
  }
}

TEST_F(NetAdhoc, TermStopsEverythingAndForgetsTheMatchingContext) {
  std::vector<std::string> order;
  state()->handler_id = 5;
  state()->matching_id = 3;
  // Each stop call answers -1, yet the term must run through all of them and still return 1: a
  // failed step may not keep the later services running.
  auto& del = m.fake(os::sceNetAdhocctlDelHandler, [&](Game, s32) -> s32 { return order.push_back("del"), -1; });
  m.fake(os::sceNetAdhocctlTerm, [&](Game) -> s32 { return order.push_back("ctl"), -1; });
  m.fake(os::sceNetAdhocTerm, [&](Game) -> s32 { return order.push_back("adhoc"), -1; });
  m.fake(os::sceNetTerm, [&](Game) -> s32 { return order.push_back("net"), -1; });
  m.fake(os::sceUtilityUnloadNetModule,
         [&](Game, u32 mod) -> s32 { return order.push_back("unload" + std::to_string(mod)), -1; });
  EXPECT_EQ(Adhoc_Term(g(), state()), 1);
  // The order is the reverse of the start: handler, control, ad-hoc, net, then module 2 before
  // module 1.
  EXPECT_EQ(order, (std::vector<std::string>{"del", "ctl", "adhoc", "net", "unload2", "unload1"}));
  EXPECT_EQ(std::get<0>(del[0]), 5);
  // The mark for no context is -1, unlike the 0 that Adhoc_Init leaves behind.
  EXPECT_EQ(state()->matching_id, -1);
}

TEST_F(NetAdhoc, ControlEventsKeepTheStateWord) {
  auto& errors = m.fake(Adhoc_OnCtlError);
  auto& connects = m.fake(Adhoc_OnCtlConnect);
  auto& disconnects = m.fake(Adhoc_OnCtlDisconnect);
  struct Step {
    s32 event;
    s32 error;
    u32 bits;
    s32 code;
  };
  // The rows build on each other, as the word is not reset between them. The error sets 0x01,
  // connect adds 0x02 (0x03), disconnect swaps 0x02 for 0x04 (0x05), the next connect swaps back,
  // scan adds 0x08 (0x0B) and game mode adds 0x10 (0x1B). The error bit outlives all of these
  // events, and event 11 changes nothing. Connect, disconnect and scan leave the code at -9
  // although they bring 0; game mode stores its 0.
  const Step steps[] = {
      {kCtlEventError, -9, 0x01, -9},
      {kCtlEventConnect, 0, 0x03, -9},
      {kCtlEventDisconnect, 0, 0x05, -9},
      {kCtlEventConnect, 0, 0x03, -9},
      {kCtlEventScan, 0, 0x0B, -9},
      {kCtlEventGameMode, 0, 0x1B, 0},
      {11, 0, 0x1B, 0},
  };
  for (const Step& s : steps) {
    Adhoc_CtlHandler(g(), s.event, s.error, 0x44);
    EXPECT_EQ(state()->state_bits, s.bits) << s.event;
    EXPECT_EQ(state()->error_code, s.code) << s.event;
  }
  EXPECT_EQ(errors.count(), 1u);
  // The event, the error and the caller's third argument reach the error hook unchanged.
  EXPECT_EQ(errors[0], std::make_tuple(0, -9, 0x44u));
  EXPECT_EQ(connects.count(), 2u);
  EXPECT_EQ(disconnects.count(), 1u);

  Adhoc_ClearError(g(), state());
  // Only the error bit goes: 0x1B without 0x01 is 0x1A, so the connection, scan and game mode bits
  // survive.
  EXPECT_EQ(state()->state_bits, 0x1Au);
  state()->state_bits |= 1;
  state()->error_code = 4;
  // A busy answer is turned into 0 for the caller instead of the raw code. The error bit and code
  // set just above are cleared by the same call, and the service is asked once, without a retry.
  auto& leave = m.fake(os::sceNetAdhocctlDisconnect, [](Game) -> s32 { return static_cast<s32>(kCtlErrBusy); });
  EXPECT_EQ(Adhoc_Disconnect(g(), state()), 0);
  EXPECT_EQ(state()->state_bits & 1, 0u);
  EXPECT_EQ(state()->error_code, 0);
  EXPECT_EQ(leave.count(), 1u);
}

TEST_F(NetAdhoc, ConnectBuildsTheEightByteGroupName) {
  std::vector<std::string> names;
  s32 answer = 0;
  // All eight bytes are copied one by one, since reading the name as a string would stop at the
  // first zero and hide the padding.
  m.fake(os::sceNetAdhocctlConnect, [&](Game, Ptr<const char> name) -> s32 {
    std::string bytes;
    for (u32 i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(m.peek<u8>(name.addr() + i)));
    names.push_back(bytes);
    return answer;
  });
  EXPECT_EQ(Adhoc_Connect(g(), state(), Ptr<const char>()), 1);
  // A null name selects the built-in group name. The explicit length 8 keeps the three trailing
  // zeros in the expected string.
  EXPECT_EQ(names.back(), std::string("KSTRN\0\0\0", 8));
  m.poke_str(0x08900000, "ABCDEFG");
  EXPECT_EQ(Adhoc_Connect(g(), state(), Ptr<const char>(0x08900000)), 1);
  EXPECT_EQ(names.back(), std::string("ABCDEFG\0", 8));
  // The caller sees three kinds of result: 1 for a connect that was accepted, 0 for busy (ask
  // again later), and any other error as its raw negative code.
  answer = static_cast<s32>(kCtlErrBusy);
  EXPECT_EQ(Adhoc_Connect(g(), state(), Ptr<const char>()), 0);
  answer = static_cast<s32>(kCtlErrInvalidArg);
  EXPECT_EQ(Adhoc_Connect(g(), state(), Ptr<const char>()), static_cast<s32>(kCtlErrInvalidArg));
}

TEST_F(NetAdhoc, MatchingStartsOnceAndStopsOnce) {
  auto& init = m.fake(os::sceNetAdhocMatchingInit);
  // The fakes capture the answers by reference, so the assignments further down change what the
  // same fakes return.
  s32 create_answer = 4;
  auto& create = m.fake(os::sceNetAdhocMatchingCreate,
                        [&](Game, s32, s32, u16, s32, u32, u32, s32, u32, u32) -> s32 { return create_answer; });
  s32 start_answer = 0;
  auto& start = m.fake(os::sceNetAdhocMatchingStart,
                       [&](Game, s32, s32, s32, s32, s32, s32, u32) -> s32 { return start_answer; });
  auto& del = m.fake(os::sceNetAdhocMatchingDelete);
  auto& stop = m.fake(os::sceNetAdhocMatchingStop);
  auto& term = m.fake(os::sceNetAdhocMatchingTerm);
  m.fake(libc::printf);

  // Two starts in a row create two contexts but initialise the matching service once;
  // g_AdhocMatchingReady remembers that it is up.
  AdhocMatch_Start(g(), state(), kAdhocRoleClient, 136, 0x08900000);
  AdhocMatch_Start(g(), state(), kAdhocRoleHost, 136, 0x08900000);
  EXPECT_EQ(init.count(), 1u);
  EXPECT_EQ(std::get<0>(init[0]), 0x7800);
  // The role decides the first and the last argument, the mode and the callback; for the host only
  // these two are checked again below.
  EXPECT_EQ(create[0], std::make_tuple(kMatchModeClient, 8, u16{3}, 2048, 1000000u, 3000000u, 3, 500000u,
                                       GAME_FN_TYPE(AdhocMatch_ClientCallback)::addr));
  EXPECT_EQ(std::get<0>(create[1]), kMatchModeHost);
  EXPECT_EQ(std::get<8>(create[1]), GAME_FN_TYPE(AdhocMatch_HostCallback)::addr);
  // The leading 4 is the id that the create call answered, and the closing 136 and 0x08900000 are
  // the caller's hello length and data, passed on untouched.
  EXPECT_EQ(start[0], std::make_tuple(4, 41, 0x2C00, 41, 0x2000, 136, 0x08900000u));
  EXPECT_EQ(state()->matching_id, 4);

  // The first stop leaves the id at -1 and the ready flag at 0, so the second one makes no service
  // call and the counts stay at 1.
  AdhocMatch_Stop(g(), state());
  AdhocMatch_Stop(g(), state());
  EXPECT_EQ(stop.count(), 1u);
  EXPECT_EQ(del.count(), 1u);
  EXPECT_EQ(term.count(), 1u);
  EXPECT_EQ(state()->matching_id, -1);
  EXPECT_EQ(*g_AdhocMatchingReady, 0);

  // A failed start deletes the context it created; a failed create changes nothing.
  start_answer = static_cast<s32>(kMatchErrInvalidArg);
  AdhocMatch_Start(g(), state(), kAdhocRoleHost, 0, 0);
  EXPECT_EQ(del.count(), 2u);
  EXPECT_EQ(state()->matching_id, 4);
  state()->matching_id = -1;
  create_answer = static_cast<s32>(kMatchErrInvalidMode);
  AdhocMatch_Start(g(), state(), kAdhocRoleHost, 0, 0);
  EXPECT_EQ(state()->matching_id, -1);
  // Three, not four: both good starts and the failed one got this far, while the failed create
  // ended before the start call.
  EXPECT_EQ(start.count(), 3u);
}

TEST_F(NetAdhoc, TheHostsHelloCarriesItsMemberCount) {
  state()->matching_id = 6;
  // The member list is asked for twice, first with a null buffer to learn its size and then for
  // the data. The size is 120 bytes here, but the second call may offer no more than 96, which is
  // eight entries of 12 bytes.
  m.fake(os::sceNetAdhocMatchingGetMembers, [](Game, s32, Ptr<s32> len, u32 buffer) -> s32 {
    if (!buffer)
      *len = 10 * 12;  // more members than the buffer holds
    else
      EXPECT_EQ(*len, 96);
    return 0;
  });
  m.fake(os::sceNetAdhocMatchingGetHelloOpt, [this](Game, s32, Ptr<s32> len, u32 opt) -> s32 {
    EXPECT_EQ(*len, 17);
    // The first byte is junk that the member count must replace. The second stands for the rest of
    // the hello data, which has to be read, kept and written back.
    m.poke<u8>(opt, 0xEE);
    m.poke<u8>(opt + 1, 0x12);
    return 0;
  });
  std::vector<u8> written;
  auto& set = m.fake(os::sceNetAdhocMatchingSetHelloOpt, [&](Game, s32, s32 len, u32 opt) -> s32 {
    for (s32 i = 0; i < len; ++i) written.push_back(m.peek<u8>(opt + static_cast<u32>(i)));
    return 0;
  });
  AdhocMatch_SetHelloOpt(g(), 6);
  ASSERT_EQ(set.count(), 1u);
  EXPECT_EQ(std::get<0>(set[0]), 6);
  EXPECT_EQ(written[0], 8);  // the eight entries that fit
  EXPECT_EQ(written[1], 0x12);
}

TEST_F(NetAdhoc, TheCallbacksForwardEachEventToItsLobbyHandler) {
  std::vector<std::string> calls;
  const auto handler = [&](const char* name) {
    // The name is captured by value because the parameter is gone once the factory returns; calls
    // lives as long as the test and can be a reference.
    return [&calls, name](Game, s32, s32, u32, s32, u32) { calls.push_back(name); };
  };
  m.fake(NetLobby_OnJoinRequest, handler("join"));
  m.fake(NetLobby_OnMemberLinked, handler("linked"));
  m.fake(NetLobby_HostIgnoreA, handler("ignoreA"));
  m.fake(NetLobby_HostIgnoreB, handler("ignoreB"));
  m.fake(NetLobby_OnMemberLost, handler("lost"));
  m.fake(NetLobby_HostIgnoreC, handler("ignoreC"));
  m.fake(NetLobby_OnMemberLeft, handler("left"));
  m.fake(NetLobby_ClientIgnoreHello, handler("hello"));
  m.fake(NetLobby_OnSessionFixed, handler("fixed"));
  m.fake(NetLobby_OnRequestEnded, handler("ended"));
  m.fake(NetLobby_OnAccepted, handler("accepted"));
  m.fake(NetLobby_OnClientEvent3, handler("event3"));
  m.fake(NetLobby_OnHostGoneA, handler("goneA"));
  m.fake(NetLobby_OnHostGoneB, handler("goneB"));
  auto& hello = m.fake(AdhocMatch_SetHelloOpt);
  auto& update = m.fake(PeerTable_Update);

  // Twelve events go in and seven names come out, so some events reach no lobby handler. The order
  // of the names follows the event numbers.
  for (s32 e = 0; e <= 11; ++e) AdhocMatch_HostCallback(g(), 3, e, 0x08900000, 0, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"join", "ignoreA", "ignoreB", "linked", "lost", "ignoreC", "left"}));
  EXPECT_EQ(hello.count(), 3u);

  // The client's table of the game's data: eight case bodies and the switch's end.
  const u32 cases[9] = {0x08950000, 0x08950010, 0x08950020, 0x08950030, 0x08950040,
                        0x08950050, 0x08950060, 0x08950070, 0x08950080};
  // The formula turns a case number into an index of cases: case 1 gives (1 + 8) % 9 = 0, the
  // first body, and case 0 gives 8, the switch's end. The table has entries for events 0 to 10
  // only, so event 11, sent below, must be dropped before the lookup.
  for (u32 e = 0; e < 11; ++e)
    m.poke<u32>(g_AdhocClientEventTable.addr + 4 * e, cases[(k_AdhocClientEventCases[e] + 8) % 9]);
  calls.clear();
  for (s32 e = 0; e <= 11; ++e) AdhocMatch_ClientCallback(g(), 3, e, 0x08900000, 24, 0x08900100);
  EXPECT_EQ(calls,
            (std::vector<std::string>{"hello", "ended", "fixed", "accepted", "event3", "goneA", "goneA", "goneB"}));
  ASSERT_EQ(update.count(), 1u);
  // The one event that updates the host table passes on the sender's address, the length and the
  // data of the hello.
  EXPECT_EQ(update[0], std::make_tuple(g_NetAdhoc.ptr(), 0x08900000u, 24, 0x08900100u));
}

TEST_F(NetAdhoc, TheHostTableRefreshesFillsFromTheTopAndAges) {
  // The addresses differ only in their last byte, so a lookup that compared fewer than six bytes
  // would take all of these hosts for one.
  const auto hello = [&](u8 id, s32 len = 4) {
    const Mac mac{1, 1, 1, 1, 1, id};
    m.poke_bytes(0x08900000, mac.data(), 6);
    PeerTable_Update(g(), state(), 0x08900000, len, 0x08900100);
  };
  std::vector<u8> data(200, 0x5A);
  m.poke_bytes(0x08900100, data.data(), data.size());
  hello(1);
  EXPECT_EQ(state()->hosts[7].used, 1);  // the highest free record
  hello(2);
  EXPECT_EQ(state()->hosts[6].mac[5], 2);
  state()->hosts[7].age = 50;
  hello(1);
  EXPECT_EQ(state()->hosts[7].age, 0);  // refreshed in place
  // The repeated address took no second record; the next free one below is still empty.
  EXPECT_EQ(state()->hosts[5].used, 0);
  // Hosts 3 to 8 fill records 5 down to 0, so with the first two all eight are in use.
  for (u8 id = 3; id <= 8; ++id) hello(id);
  hello(9);  // full: dropped
  for (const NetHostEntry& e : state()->hosts) EXPECT_NE(e.mac[5], 9);

  // Hello data from a peer is kept up to the entry's 183 bytes.
  PeerTable_Clear(g(), state());
  hello(1, 600);
  EXPECT_EQ(state()->hosts[7].data[182], 0x5A);
  // Record 6 lies directly before record 7, so data running past its end would spoil the address
  // of host 1, which is checked next.
  hello(2, 600);
  EXPECT_EQ(state()->hosts[6].data[182], 0x5A);
  EXPECT_EQ(state()->hosts[7].mac[0], 1);  // untouched by its neighbour's data

  const Mac gone{1, 1, 1, 1, 1, 2};
  m.poke_bytes(0x08900000, gone.data(), 6);
  // The record is found by the address in memory, not by its index, and host 1 in record 7 stays.
  PeerTable_Remove(g(), state(), 0x08900000);
  EXPECT_EQ(state()->hosts[6].used, 0);
  // The age counts from the last hello: after 179 steps the host is still listed and the 180th
  // frees its record.
  for (s32 i = 1; i <= 180; ++i) {
    PeerTable_Age(g(), state());
    EXPECT_EQ(state()->hosts[7].used, i < 180 ? 1 : 0) << i;
  }
  EXPECT_EQ(PeerTable_Get(g(), state()).addr(), g_NetAdhoc.addr + 32);
}

// ---- sockets ------------------------------------------------------------------------------------

class NetSockets : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    m.poke_bytes(0x08900000, member_mac(1).data(), 6);  // the peer this socket serves
    AdhocPdp_Create(g(), sock, 16, 0x08900000, kSlot0, kSlot1, 256);
  }
  // The slots are 256 bytes each and touch: 0x08910000 + 0x100 is the start of the second one. A
  // datagram too long for slot 0 would run into slot 1.
  static constexpr u32 kSlot0 = 0x08910000, kSlot1 = 0x08910100;
  AdhocPdpSocketP sock{0x08920000};
};

TEST_F(NetSockets, AReceiveDrainsTheSocketIntoAlternatingSlots) {
  EXPECT_EQ(sock->id, 100);
  EXPECT_EQ(sock->port, 16);
  EXPECT_EQ(AdhocPdp_Recv(g(), sock), 0);  // nothing pending anywhere

  // The first datagram goes to slot index 1 and the second to index 0. The result is the index
  // plus one, here 0 + 1, so that 0 stays free to mean nothing received.
  queue(100, {member_mac(1), packet(1, 1)});
  queue(100, {member_mac(1), packet(2, 1)});
  EXPECT_EQ(AdhocPdp_Recv(g(), sock), 1);  // slot 1 holds the newest (the receive toggles first)
  EXPECT_EQ(m.peek<u8>(kSlot0 + 1), 2);
  EXPECT_EQ(m.peek<u8>(kSlot1 + 1), 1);
  EXPECT_EQ(sock->current_slot, 0);

  // Another socket's bytes only: this one's current slot again.
  queue(999, {member_mac(2), packet(9, 1)});
  EXPECT_EQ(AdhocPdp_Recv(g(), sock), 1);

  // An oversized datagram is cut at the slot.
  const u8 guard = 0x33;
  // The guard sits on the first byte after slot 1, where the 600-byte datagram would land if the
  // receive offered more than 256 bytes.
  m.poke<u8>(kSlot1 + 256, guard);
  queue(100, {member_mac(1), packet(3, 1, 0, 0, 600)});
  EXPECT_EQ(AdhocPdp_Recv(g(), sock), 2);
  EXPECT_EQ(m.peek<u8>(kSlot1 + 256), guard);

  // An error other than would-block comes back.
  m.fake(os::sceNetAdhocPdpRecv, [](Game, s32, u32, Ptr<u16>, u32, Ptr<s32>, u32, s32) -> s32 {
    return static_cast<s32>(kAdhocErrInvalidSocketId);
  });
  EXPECT_EQ(AdhocPdp_Recv(g(), sock), static_cast<s32>(kAdhocErrInvalidSocketId));
}

TEST_F(NetSockets, TheBufferedSocketKeepsOneReadBackToBack) {
  const AdhocPdpBufP lobby = g_NetLobbyPdp.ptr();
  // An id of -1 marks the record as closed; with any other id the open would leave it alone, as
  // the second open below shows.
  lobby->id = -1;
  AdhocPdp_OpenLobby(g(), lobby, 80, 9, g_NetLobbyRecvBuf.addr, 8192);
  // The fixture's own socket already took id 100.
  EXPECT_EQ(lobby->id, 101);
  EXPECT_EQ(lobby->tag, 9);
  EXPECT_EQ(lobby->write, g_NetLobbyRecvBuf.addr);
  AdhocPdp_OpenLobby(g(), lobby, 81, 1, 0, 0);  // already open: unchanged
  EXPECT_EQ(lobby->port, 80u);

  const Mac host{9, 9, 9, 9, 9, 9};
  queue(101, {host, {1, 2, 3}});
  queue(101, {member_mac(3), {4, 5}});
  queue(101, {host, {6, 7, 8, 9}});
  m.poke<u32>(0x08900000, 0);
  m.poke_bytes(0x08900000, host.data(), 6);
  // The host's 3 bytes land at offset 0. The other sender's 2 bytes land at offset 3 but do not
  // move the write position, so the host's 4 bytes go to offset 3 as well and the position ends at
  // 7.
  EXPECT_EQ(AdhocPdpBuf_RecvAll(g(), lobby, 0x08900000), 2);
  EXPECT_EQ(m.peek<u8>(g_NetLobbyRecvBuf.addr + 3), 6);  // the other sender's datagram was overwritten
  EXPECT_EQ(lobby->write, g_NetLobbyRecvBuf.addr + 7);
  EXPECT_EQ(lobby->space, 8192 - 7);
  EXPECT_EQ(*g_AdhocPdpBufLengths[0], 3) << "each kept datagram's length, in order";
  EXPECT_EQ(*g_AdhocPdpBufLengths[1], 4);

  // Nothing pending: the last read stands.
  EXPECT_EQ(AdhocPdpBuf_RecvAll(g(), lobby, 0), 0);
  // The return value covers this call only, while the record's count still describes the two
  // datagrams in the buffer.
  EXPECT_EQ(lobby->count, 2);

  // A read keeps as many datagrams as it has lengths for; the rest wait for the next read.
  for (s32 i = 0; i < kAdhocPdpBufKept + 6; ++i) queue(101, {host, {static_cast<u8>(i)}});
  EXPECT_EQ(AdhocPdpBuf_RecvAll(g(), lobby, 0), kAdhocPdpBufKept);
  EXPECT_EQ(AdhocPdpBuf_RecvAll(g(), lobby, 0), 6);
  // Each datagram carries its own number, so this byte shows that the second read began again at
  // the start of the buffer, with the first datagram left over.
  EXPECT_EQ(m.peek<u8>(g_NetLobbyRecvBuf.addr), kAdhocPdpBufKept);

  AdhocPdpBuf_Delete(g(), lobby);
  EXPECT_EQ(lobby->id, -1);
}

TEST_F(NetSockets, StreamMessagesArriveInPiecesAndAcceptsNeedAFreeSlot) {
  const AdhocPtpSetP set{0x08930000};
  m.fake(os::sceNetAdhocPtpListen, [](Game, u32, u16, u32, u32, s32, s32, s32) -> s32 { return 40; });
  EXPECT_EQ(AdhocPtp_Listen(g(), set, 5, 8192, 200000, 5, 7), 40);
  // The last argument of the listen picks the slot that keeps the new id.
  EXPECT_EQ(set->ids[7], 40);

  // The first byte is the length of the whole message, itself included. The pieces bring 6 and 5
  // bytes, one more than the 10 announced.
  std::deque<std::vector<u8>> pieces{{10, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 0xEE}};
  m.fake(os::sceNetAdhocPtpRecv, [&](Game, s32, u32 buffer, Ptr<s32> len, u32, s32) -> s32 {
    if (pieces.empty()) return static_cast<s32>(kAdhocErrWouldBlock);
    std::vector<u8> p = pieces.front();
    pieces.pop_front();
    m.poke_bytes(buffer, p.data(), p.size());
    *len = static_cast<s32>(p.size());
    return 0;
  });
  set->ids[2] = 41;
  const Ptr<s32> len{0x08940000};
  EXPECT_EQ(AdhocPtp_Recv(g(), set, 0x08940010, len, 3), -1);  // an empty slot
  // A result of 1 means the message is not complete yet and 2 that it is. The bytes gathered so
  // far are kept between the calls, and a would-block also comes back as 1.
  EXPECT_EQ(AdhocPtp_Recv(g(), set, 0x08940010, len, 2), 1);
  EXPECT_EQ(AdhocPtp_Recv(g(), set, 0x08940010, len, 2), 2);
  EXPECT_EQ(*len, 10);
  EXPECT_EQ(m.peek<u8>(0x08940010 + 9), 9);
  EXPECT_EQ(m.peek<u8>(0x08940010 + 10), 0);  // the byte beyond the message is dropped
  EXPECT_EQ(AdhocPtp_Recv(g(), set, 0x08940010, len, 2), 1);

  s32 next = 50;
  m.fake(os::sceNetAdhocPtpAccept, [&](Game, s32, u32, Ptr<u16>, u32, s32) -> s32 { return next++; });
  const Ptr<s32> slot{0x08940100};
  // Slot 2 holds the stream from above and slot 7 the listener, which leaves 0, 1, 3, 4, 5 and 6.
  // The sixth accept therefore reports slot 6, and the seventh finds no room and returns 2.
  for (s32 i = 0; i < 6; ++i) EXPECT_EQ(AdhocPtp_Accept(g(), set, 0x08940200, Ptr<u16>(0x08940210), 0, slot), 1);
  EXPECT_EQ(*slot, 6);
  EXPECT_EQ(AdhocPtp_Accept(g(), set, 0x08940200, Ptr<u16>(0x08940210), 0, slot), 2);
  EXPECT_EQ(set->accepted, 6);

  // Sending hands the rest on until the message is out.
  std::vector<s32> takes{4, 6};
  m.fake(os::sceNetAdhocPtpSend, [&](Game, s32, u32, Ptr<s32> n, u32, s32) -> s32 {
    *n = takes.front();
    takes.erase(takes.begin());
    return 0;
  });
  EXPECT_EQ(AdhocPtp_Send(g(), set, 0x08940010, 10, 2), 1);
  EXPECT_EQ(AdhocPtp_Send(g(), set, 0x08940010, 10, 2), 2);
}

}  // namespace
