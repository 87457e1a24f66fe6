// Capture the flag: the host's arbitration of the flag requests, the exchange of the records,
// and each flag's state machine as every machine runs it, on the match fixture with the
// terrain, the HUD, the radio and the scores faked.
#include <algorithm>
#include <map>
#include <ostream>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/view/view.h"
#include "game/player/camera.h"
#include "game/world/world_helpers.h"
#include "game/engine/resources/res_registry.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/hud/hud.h"
#include "game/mission/radio/radio_queue.h"
#include "game/multiplayer/modes/flags.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/player/player.h"
#include "game/replay/replay_puppets.h"
#include "game/replay/replay_record.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/game/multiplayer/net_match_fixture.h"
#include "tests/support/registration.h"

// Flag records compare and print as their four bytes.
inline bool operator==(const NetObjRecord& a, const NetObjRecord& b) {
  return a.state == b.state && a.player == b.player && a.tile == b.tile && a.cell == b.cell;
}
inline std::ostream& operator<<(std::ostream& os, const NetObjRecord& r) {
  return os << "{" << int(r.state) << ", " << int(r.player) << ", " << int(r.tile) << ", " << int(r.cell) << "}";
}

namespace {

using namespace net_test;

// Cells: x / 1000 is the tile index, z / 1000 the cell index.
s16 flags_test_tile(f32 x) { return static_cast<s16>(x / 1000.0f); }

class FlagTest : public NetMatchTest {
 protected:
  void SetUp() override {
    NetMatchTest::SetUp();
    m.plant(k_NetFlagHomeBase, 0.0f);
    m.plant(k_NetFlagHomeX0, 3000.0f);
    m.plant(k_NetFlagHomeZ0, 4000.0f);
    m.plant(k_NetFlagHomeX1, 9000.0f);
    m.plant(k_NetFlagHomeZ1, 8000.0f);
    m.plant(k_NetFlagStartTimer, 0.0f);
    m.plant(k_NetFlagHomeTimer, 0.0f);
    m.plant(k_NetFlagDropTimer, 600.0f);
    m.plant(k_NetFlagLostATimer, 600.0f);
    m.plant(k_NetFlagDropATakeLimit, 540.0f);
    m.plant(k_NetFlagCaptureDistance, 50.0f);
    m.plant(k_NetFlagScorePeriod, 60.0f);
    m.plant(k_NetFlagRadioDistance, 0.0f);
    m.plant(k_NetFlagCountdownUnit, 60.0f);
    m.plant(k_NetFlagMeterFull, 100.0f);
    m.plant(k_NetFlagMeterDivisor, 6.0f);
    m.plant(k_NetFlagSpinStepA, 30.0f);
    m.plant(k_NetFlagSpinStepB, 70.0f);
    m.poke_str(k_NetFlagNameFormat.addr(), "%s");
    m.fake(Terrain_CellFromPos, [](Game, Ptr<TerrainCellPos> out, Ptr<Vec4> pos) {
      out->tileIndex = flags_test_tile(pos->x);
      out->cellIndex = flags_test_tile(pos->z);
      return 1;
    });
    m.fake(Terrain_SegmentQuery);
    m.fake(Res_GetById, [](Game, s32) { return 0x08D40000u; });
    m.fake(Model_GetResByName, [](Game, ObjectP, Ptr<const char>) { return 5u; });
    m.fake(Hud_SetLabelVariant);
    meter = &m.fake(Hud_SetMeterValue);
    m.fake(Hud_StartSlotFlash);
    radio = &m.fake(Radio_QueueMatchMessage);
    scores = &m.fake(NetStats_AddScore);
    m.fake(NetMatch_IsRunning, [](Game) { return 1; });
    m.fake(Net_GetLocalTeam, [this](Game) { return local_team; });
    m.fake(NetMatch_GetPlayerObject, [this](Game, s32 p) { return aircraft.count(p) ? aircraft[p].addr() : 0u; });
    m.fake(Rand_Range, [this](Game, s32 lo, s32) { return lo + pick; });
    m.poke_str(0x08D40000u + 39532u, "FLAG");
  }

  // A session of four, this console player `local` of team `team`; players 0 and 1 are team 0,
  // 2 and 3 team 1. Both flags are created; player p's aircraft is object 10 + p.
  void start(s32 local, s32 team) {
    open_session(4, local);
    local_team = team;
    const NetSlotsP slots(NetSlots_Get(g()));
    for (s32 p = 0; p < 4; ++p) slots->entries[p][0] = p >= 2 ? 0x40 : 0;
    for (s32 p = 0; p < 4; ++p) aircraft[p] = p == local ? local_aircraft() : object(10 + static_cast<u32>(p));
    for (s32 t = 0; t < 2; ++t) {
      flag[t] = object(20 + static_cast<u32>(t));
      const Ptr<NetFlagCreateRecord> rec(0x08D50000u + 8u * static_cast<u32>(t));
      rec->team = t;
      rec->local = t == team ? 1 : 0;
      flag[t]->user_word = rec.addr();
      NetObj_Handler(g(), flag[t], MSG_CREATE, 0);
    }
  }
  NetObjWorkP work(s32 t) { return net_flag_work(flag[t]); }
  // The aircraft of player p into the cell (tile, cell).
  void put(s32 p, s16 tile, s16 cell) {
    aircraft[p]->cell_tile = tile;
    aircraft[p]->cell_index = cell;
  }
  void current(s32 t, u8 state, u8 player, u8 tile = 1, u8 cell = 1) {
    *net_flag_current(t) = NetObjRecord{state, player, tile, cell};
  }
  void decision(s32 t, u8 state, u8 player = 0) { *net_flag_decision(t) = NetObjRecord{state, player, 3, 4}; }
  void request(s32 p, s32 t, u8 state, u8 player) { *net_flag_request(p, t) = NetObjRecord{state, player, 0, 0}; }
  void update(s32 t) { NetObj_Handler(g(), flag[t], MSG_UPDATE, 0); }

  s32 local_team = 0;
  s32 pick = 0;
  std::map<s32, ObjectP> aircraft;
  ObjectP flag[2];
  FakeCalls<f32>* meter = nullptr;
  FakeCalls<s32>* radio = nullptr;
  FakeCalls<s32, s32>* scores = nullptr;
};

TEST_F(FlagTest, CreationPlacesBothFlagsAtHomeWithTheirBasesAndRecords) {
  start(0, 0);
  for (s32 t = 0; t < 2; ++t) {
    EXPECT_EQ(work(t)->state, NETFLAG_HOME);
    EXPECT_EQ(work(t)->team, t);
    EXPECT_EQ((*g_NetFlagObjects)[t], flag[t].addr());
    EXPECT_EQ(flag[t]->replay_kind, t == 0 ? 13 : 14);
    EXPECT_EQ(flag[t]->hit_points, 100);
    EXPECT_NE(work(t)->base, 0u);
  }
  EXPECT_EQ(flag[0]->frame_flags, 0x40300014u);  // own flag
  EXPECT_EQ(flag[1]->frame_flags, 0x40300012u);  // the flag the local player attacks
  EXPECT_EQ(ObjectP(work(0)->base)->frame_flags & 0x7u, 4u);
  EXPECT_EQ(ObjectP(work(1)->base)->frame_flags & 0x7u, 2u);
  EXPECT_EQ((*net_flag_current(1)), (NetObjRecord{1, 0, 9, 8}));
  EXPECT_EQ(NetObj_GetSideFlag(g(), 0), flag[1]);
  EXPECT_EQ(NetObj_GetSideFlag(g(), 1), flag[0]);
  EXPECT_EQ(m.peek_str(flag[1].load<u32>(kNetFlagLabelAt)), "FLAG");

  NetObj_Handler(g(), flag[1], MSG_DESTROY, 0);
  EXPECT_EQ((*g_NetFlagObjects)[1], 0u);
  EXPECT_FALSE(NetObj_GetSideFlag(g(), 0));
}

TEST_F(FlagTest, ALabelLongerThanTheNameBufferIsCutAndLeavesTheFlagBlockAlone) {
  // A text resource (a mod's, another language's) may hold up to 31 characters in a label.
  m.poke_str(0x08D40000u + 39532u, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
  decision(0, NETFLAG_EMPTY);
  decision(1, NETFLAG_EMPTY);
  start(0, 0);
  for (s32 t = 0; t < 2; ++t) {
    EXPECT_EQ(m.peek_str(flag[t].load<u32>(kNetFlagLabelAt)), "ABCDEFGHIJKLMNO");
    EXPECT_EQ((*g_NetFlagObjects)[t], flag[t].addr());
    EXPECT_EQ(*net_flag_decision(t), (NetObjRecord{NETFLAG_EMPTY, 0, 3, 4}));
  }
}

TEST_F(FlagTest, TransitionRuleFollowsTheDecisionState) {
  start(0, 0);
  struct Case {
    u8 current, requested;
    bool allowed;
  } cases[] = {
      {1, 1, true},  {1, 2, false}, {1, 4, true}, {1, 9, false}, {1, 10, true}, {2, 1, true},  {3, 4, true},
      {2, 5, false}, {4, 1, false}, {4, 5, true}, {4, 8, true},  {4, 9, true},  {5, 2, true},  {5, 3, false},
      {6, 3, true},  {7, 1, true},  {8, 1, true}, {9, 1, true},  {9, 4, false}, {0, 4, false}, {11, 1, false},
  };
  for (const Case& c : cases) {
    decision(1, c.current);
    EXPECT_EQ(NetObj_IsTransitionAllowed(g(), 1, c.requested) != 0, c.allowed)
        << int(c.current) << " -> " << int(c.requested);
  }
}

TEST_F(FlagTest, HostGrantsOneOfTwoTakersAndDropsTakesWhileCarried) {
  start(0, 0);
  decision(0, NETFLAG_HOME);
  decision(1, NETFLAG_HOME);
  for (s32 p = 0; p < 4; ++p) request(p, 0, NETFLAG_EMPTY, 0), request(p, 1, NETFLAG_EMPTY, 0);
  // Players 0 and 1 (team 0) reach team 1's flag in the same frame; the second is picked.
  request(0, 1, NETFLAG_REQ_TAKE, 0);
  request(1, 1, NETFLAG_REQ_TAKE, 1);
  pick = 1;
  NetObj_HostArbitrate(g());
  EXPECT_EQ(*net_flag_decision(1), (NetObjRecord{4, 1, 3, 4}));

  // While it is carried, a take request is dropped.
  request(1, 1, NETFLAG_EMPTY, 0);
  pick = 0;
  NetObj_HostArbitrate(g());
  EXPECT_EQ(net_flag_decision(1)->player, 1);

  // A taker of the flag's own team, and one outside the session, get nothing.
  open_session(3, 0);
  decision(0, NETFLAG_HOME);
  request(0, 1, NETFLAG_EMPTY, 0);
  request(1, 0, NETFLAG_REQ_TAKE, 1);
  request(2, 0, NETFLAG_REQ_TAKE, 7);
  NetObj_HostArbitrate(g());
  EXPECT_EQ(net_flag_decision(0)->state, NETFLAG_HOME);
}

TEST_F(FlagTest, HostAppliesOnlyAllowedRequestsOfTheirOwnPlayerAndSendsReturnsHome) {
  start(0, 0);
  for (s32 p = 0; p < 4; ++p) request(p, 0, NETFLAG_EMPTY, 0), request(p, 1, NETFLAG_EMPTY, 0);
  decision(1, NETFLAG_HOME);
  request(2, 1, NETFLAG_DROPPED_A, 2);  // 1 -> 2 refused
  NetObj_HostArbitrate(g());
  EXPECT_EQ(net_flag_decision(1)->state, NETFLAG_HOME);
  decision(1, NETFLAG_CARRIED, 1);
  request(2, 1, NETFLAG_CAPTURED, 1);  // names another player
  NetObj_HostArbitrate(g());
  EXPECT_EQ(net_flag_decision(1)->state, NETFLAG_CARRIED);
  request(1, 1, NETFLAG_REQ_RETURN, 1);
  NetObj_HostArbitrate(g());
  EXPECT_EQ(*net_flag_decision(1), (NetObjRecord{9, 0, 9, 8}));
  EXPECT_EQ(*net_flag_request(0, 1), (NetObjRecord{9, 0, 9, 8}));
  EXPECT_EQ(net_flag_request(1, 1)->player, 0);
  EXPECT_EQ(work(1)->state, NETFLAG_RETURNED);
  EXPECT_EQ(work(1)->countdown, 60);

  // After a send the decisions become the host's current records, an empty one excepted.
  decision(0, NETFLAG_EMPTY);
  current(0, NETFLAG_HOME, 0);
  NetObj_HostApplyDecisions(g());
  EXPECT_EQ(*net_flag_current(1), (NetObjRecord{9, 0, 9, 8}));
  EXPECT_EQ(net_flag_current(0)->state, NETFLAG_HOME);
}

TEST_F(FlagTest, RecordsTravelOnlyWithFreshStates) {
  start(0, 0);
  // Host: player 1 left, player 2 sent a fresh state, player 3's carries no fresh state.
  Net_GetSessionInfo(g())->members[1].absent = 1;
  NetStateP b2 = datagram(2);
  b2->frames = 1;
  b2->decisions[0][0] = 11, b2->decisions[0][1] = 2;
  b2->decisions[1][0] = 1;
  NetStateP b3 = datagram(3);
  b3->decisions[0][0] = 5;
  request(3, 0, NETFLAG_HOME, 0);
  NetObj_HostCollectRequests(g());
  EXPECT_EQ(net_flag_request(1, 0)->state, NETFLAG_REQ_RETURN);
  EXPECT_EQ(net_flag_request(1, 1)->state, NETFLAG_REQ_RETURN);
  EXPECT_EQ(*net_flag_request(2, 0), (NetObjRecord{11, 2, 0, 0}));
  EXPECT_EQ(net_flag_request(3, 0)->state, NETFLAG_HOME);

  // Client: the host's records become current unless empty.
  start(1, 0);
  NetStateP h = datagram(0);
  h->frames = 1;
  h->decisions[0][0] = NETFLAG_EMPTY;
  h->decisions[1][0] = 4, h->decisions[1][1] = 3;
  NetObj_ClientApplyDecisions(g());
  EXPECT_EQ(net_flag_current(0)->state, NETFLAG_HOME);
  EXPECT_EQ(net_flag_current(1)->state, NETFLAG_CARRIED);
  no_datagram(0);
  h->decisions[1][0] = 8;
  NetObj_ClientApplyDecisions(g());
  EXPECT_EQ(net_flag_current(1)->state, NETFLAG_CARRIED);
  // The client publishes its own requests as its decision records.
  request(1, 0, NETFLAG_REQ_TAKE, 1);
  NetObj_ClientPublishRequests(g());
  EXPECT_EQ(*net_flag_decision(0), (NetObjRecord{11, 1, 0, 0}));
}

TEST_F(FlagTest, TakeRequestOnlyByTheOtherTeamAndWithinTheTakeLimitAfterADrop) {
  start(1, 0);
  // At home: the local player (team 0) in team 1's flag cell asks to take it; not his own.
  put(1, 9, 8);
  local_aircraft()->hit_points = 10;
  update(1);
  EXPECT_EQ(*net_flag_request(1, 1), (NetObjRecord{11, 1, 9, 8}));
  put(1, 3, 4);
  update(0);
  EXPECT_EQ(net_flag_request(1, 0)->state, NETFLAG_HOME);

  // Dropped: no take while the return timer is above the limit, then a take.
  work(1)->state = NETFLAG_DROPPED_A;
  current(1, NETFLAG_DROPPED_A, 2, 5, 6);
  (*g_NetFlagReturnTimers)[1] = 560.0f;
  flag[1]->cell_tile = 5, flag[1]->cell_index = 6;
  put(1, 5, 6);
  update(1);
  EXPECT_EQ(net_flag_request(1, 1)->state, NETFLAG_DROPPED_A);
  (*g_NetFlagReturnTimers)[1] = 541.0f;
  update(1);
  EXPECT_EQ(*net_flag_request(1, 1), (NetObjRecord{11, 1, 5, 6}));
  EXPECT_EQ(std::get<0>(meter->calls.back()), 100.0f - 540.0f / 6.0f);

  // The timer runs out: the request sends it home.
  (*g_NetFlagReturnTimers)[1] = 0.5f;
  put(1, 0, 0);
  update(1);
  EXPECT_EQ(*net_flag_request(1, 1), (NetObjRecord{1, 0, 9, 8}));
  EXPECT_EQ(work(1)->state, NETFLAG_HOME);
}

TEST_F(FlagTest, CarryingScoresPerPeriodAndTheCaptureIsCountedOnce) {
  start(0, 0);
  // The local player (0) carries team 1's flag.
  current(1, NETFLAG_CARRIED, 0, 9, 8);
  local_aircraft()->pos = Vec4{20000.0f, 0, 20000.0f, 0};
  for (s32 i = 0; i < 130; ++i) update(1);
  EXPECT_EQ(work(1)->state, NETFLAG_CARRIED);
  ASSERT_EQ(scores->calls.size(), 2u);
  EXPECT_EQ(std::get<1>(scores->calls[0]), 2);
  EXPECT_EQ(std::get<0>(radio->calls.front()), 8331);
  EXPECT_NE(g_PlayerAircraft->state_flags & 0x4000000u, 0u);
  EXPECT_EQ(NetObj_GetSideFlag(g(), 0), ObjectP(work(0)->base));

  // At his own flag's home cell he requests the capture; the capture counts once.
  local_aircraft()->cell_tile = 3, local_aircraft()->cell_index = 4;
  update(1);
  EXPECT_EQ(*net_flag_request(0, 1), (NetObjRecord{8, 0, 9, 8}));
  EXPECT_EQ(work(1)->countdown, 30);
  current(1, NETFLAG_CAPTURED, 0, 9, 8);
  for (s32 i = 0; i < 40; ++i) update(1);
  EXPECT_EQ(NetObj_GetCaptureCount(g(), 0), 1);
  EXPECT_EQ(std::get<1>(scores->calls.back()), 1000);
  EXPECT_EQ(g_PlayerAircraft->state_flags & 0x4000000u, 0u);
  EXPECT_EQ(net_flag_request(0, 1)->state, NETFLAG_HOME);

  // Another machine, whose carrier is remote, counts the capture once and scores nothing.
  start(2, 1);
  scores->calls.clear();
  current(1, NETFLAG_CAPTURED, 0, 9, 8);
  work(1)->state = NETFLAG_CARRIED;
  for (s32 i = 0; i < 70; ++i) update(1);
  EXPECT_EQ(NetObj_GetCaptureCount(g(), 0), 2);
  EXPECT_TRUE(scores->calls.empty());
}

TEST_F(FlagTest, LostCarrierHidesTheFlagThenDropsItInHisCell) {
  start(0, 0);
  current(1, NETFLAG_CARRIED, 0, 9, 8);
  local_aircraft()->pos = Vec4{5000.0f, 0, 6000.0f, 0};
  update(1);
  g_PlayerAircraft->state_flags |= 0x20;
  update(1);
  EXPECT_EQ(*net_flag_request(0, 1), (NetObjRecord{5, 0, 5, 6}));
  EXPECT_EQ(flag[1]->frame_flags & 0x400010u, 0x400010u);
  EXPECT_FALSE(NetObj_GetSideFlag(g(), 0));
  // The host confirms; 60 frames hidden, then state 2 in that cell.
  current(1, NETFLAG_LOST_A, 0, 5, 6);
  for (s32 i = 0; i < 60; ++i) update(1);
  EXPECT_EQ(work(1)->state, NETFLAG_LOST_A);
  update(1);
  EXPECT_EQ(work(1)->state, NETFLAG_DROPPED_A);
  EXPECT_EQ(*net_flag_request(0, 1), (NetObjRecord{2, 0, 5, 6}));
}

TEST_F(FlagTest, StateBitsOfTheFlagsBasesAndCarrier) {
  start(0, 0);
  const ObjectP own_base(work(0)->base), enemy_base(work(1)->base);
  update(0);
  update(1);
  EXPECT_EQ(flag[1]->hit_points, 10);
  EXPECT_EQ(flag[1]->frame_flags & 0x400800u, 0x800u);
  EXPECT_EQ(flag[0]->hit_points, 0);
  EXPECT_NE(own_base->frame_flags & 0x200000u, 0u);
  EXPECT_EQ(NetObj_GetSideFlag(g(), 0), flag[1]);
  EXPECT_FALSE(NetObj_GetSideFlag(g(), 1));

  // Remote player 2 (team 1) carries team 0's flag: the carrier shows 0x400.
  current(0, NETFLAG_CARRIED, 2, 3, 4);
  update(0);
  EXPECT_EQ(aircraft[2]->frame_flags & 0xC00u, 0x400u);
  EXPECT_EQ(own_base->frame_flags & 0x200000u, 0u);
  EXPECT_EQ(std::get<0>(radio->calls.back()), 8330);
  // Remote player 1 carries team 1's flag: objective 0 is that carrier.
  current(1, NETFLAG_CARRIED, 1, 9, 8);
  update(1);
  EXPECT_EQ(aircraft[1]->frame_flags & 0xC00u, 0xC00u);
  EXPECT_EQ(NetObj_GetSideFlag(g(), 0), aircraft[1]);
  EXPECT_NE(own_base->frame_flags & 0x800u, 0u);
  EXPECT_EQ(own_base->frame_flags & 0x400000u, 0u);
  // The flag taken from the carrier: hidden, its base hidden, objective 0 cleared.
  current(1, NETFLAG_LOST_A, 1, 9, 8);
  update(1);
  EXPECT_NE(flag[1]->frame_flags & 0x10u, 0u);
  EXPECT_EQ(enemy_base->frame_flags & 0x200000u, 0u);
  EXPECT_EQ(aircraft[1]->frame_flags & 0xC00u, 0u);
  EXPECT_FALSE(NetObj_GetSideFlag(g(), 0));
}

TEST_F(FlagTest, ARecordNamingAPlayerOutsideTheSessionMarksNoCarrier) {
  start(1, 0);  // a client
  // The slot table holds eight aircraft handles; behind them lie the handles of the local
  // player's synchronised objects, here a live missile.
  const ObjectP missile = object(30);
  m.fake(NetMatch_GetPlayerObject, [this, missile](Game, s32 p) {
    if (p >= 8) return missile.addr();
    return aircraft.count(p) ? aircraft[p].addr() : 0u;
  });
  // The host's records name a player byte outside the session of four.
  for (const u8 player : {u8{4}, u8{8}, u8{9}, u8{200}}) {
    current(1, NETFLAG_CARRIED, player, 9, 8);
    update(1);
    current(0, NETFLAG_CARRIED, player, 3, 4);
    update(0);
    EXPECT_EQ(missile->frame_flags & 0xC00u, 0u) << int(player);
    EXPECT_NE(NetObj_GetSideFlag(g(), 0), missile) << int(player);
  }
}

TEST_F(FlagTest, AFlagWhoseOtherFlagIsGoneStillRuns) {
  start(0, 0);
  NetObj_Handler(g(), flag[0], MSG_DESTROY, 0);
  kill(flag[0]);
  current(1, NETFLAG_CARRIED, 0, 9, 8);
  update(1);
  update(1);
  EXPECT_EQ(work(1)->state, NETFLAG_CARRIED);
  decision(0, NETFLAG_CARRIED);
  request(0, 0, NETFLAG_REQ_RETURN, 0);
  NetObj_HostArbitrate(g());
  EXPECT_EQ(net_flag_decision(0)->state, NETFLAG_RETURNED);
}

TEST_F(FlagTest, AccessorsAndHelpers) {
  start(0, 0);
  (*g_NetFlagCaptures)[1] = -3;
  EXPECT_EQ(NetObj_GetCaptureCount(g(), 1), -3);
  NetObj_ClearCaptureCounts(g());
  EXPECT_EQ(NetObj_GetCaptureCount(g(), 1), 0);
  decision(1, NETFLAG_CARRIED, 2);
  EXPECT_EQ(NetObj_GetDecisionPlayer(g(), 1), 2);
  EXPECT_EQ(NetObj_DecisionRecordPtr(g(), 1).addr(), 0x08ab3098u);
  EXPECT_EQ(NetObj_GetTeamFlag(g(), 0), flag[0]);
  NetObj_ResetState(g());
  EXPECT_EQ(*net_flag_decision(1), (NetObjRecord{1, 0, 3, 4}));
  EXPECT_EQ(*net_flag_request(3, 0), (NetObjRecord{1, 0, 0, 0}));

  // Countdown: the flag the object stands for, in the countdown's unit, plus 1.
  (*g_NetFlagReturnTimers)[1] = 125.0f;
  EXPECT_EQ(NetObj_GetReturnCountdown(g(), flag[1]), 3);
  flag[1]->frame_flags &= ~0x10u;
  EXPECT_EQ(NetObj_GetReturnCountdown(g(), flag[1]), 0);
  EXPECT_EQ(NetObj_GetReturnCountdown(g(), ObjectP()), 0);

  // Cell to position.
  m.plant(k_NetFlagCellCentre, 1024.0f);
  const TerrainCellPosP cell(0x08D60000u);
  cell->tileIndex = 0x23;
  cell->cellIndex = 0x41;
  const Ptr<Vec4> pos(0x08D60010u);
  EXPECT_EQ(NetObj_CellToPosition(g(), cell, Ptr<Vec4>()), 0);
  EXPECT_EQ(NetObj_CellToPosition(g(), cell, pos), 1);
  EXPECT_EQ(cell->tileCol, 3);
  EXPECT_EQ(cell->tileRow, 2);
  EXPECT_EQ(pos->x, static_cast<f32>((3 * 16 + 1) << 11) + 1024.0f);
  EXPECT_EQ(pos->z, static_cast<f32>((2 * 16 + 4) << 11) + 1024.0f);

  // The replay reads the drawn byte and the spin angles; the spin stays within the turn.
  for (s32 i = 0; i < 10; ++i) update(1);
  EXPECT_EQ(NetObj_GetByte274(g(), flag[1]), 1);
  EXPECT_EQ(NetObj_GetBlock260(g(), flag[1]).addr(), flag[1].addr() + 260);
  EXPECT_LE(work(1)->spin_b, 100.0f);
  EXPECT_GE(work(1)->spin_b, 0.0f);

  // Drawing hands the marker its textures.
  auto& markers = m.fake(NetObj_DrawMarker);
  NetObj_Handler(g(), flag[1], MSG_DRAW10, 0);
  ASSERT_EQ(markers.calls.size(), 1u);
  EXPECT_EQ(std::get<1>(markers.calls[0]), 1);
  work(1)->drawn = 0;
  NetObj_Handler(g(), flag[1], MSG_DRAW10, 0);
  EXPECT_EQ(markers.calls.size(), 1u);
}

// The marker's list words, with the clipper, the frame memory and the graphics core faked.
class FlagMarkerTest : public FlagTest {
 protected:
  void SetUp() override {
    FlagTest::SetUp();
    // The render-state switch's jump tables as the image has them.
    for (const GeModule& mod : k_GeFamily.modules) {
      if (!mod.carries(GeOp::SetState)) continue;
      for (s32 s = 0; s < kGeStateCount; ++s)
        m.poke<u32>(mod.data.state_table + 4 * static_cast<u32>(s), mod[GeOp::SetState] + kStateCaseOffset[s]);
    }
    GeList_InitGlobals(g());
    u32 at = 0x09000000;
    for (s32 s = 0; s < kGeSlots; ++s) at = GeList_SetupSlotBuffers(g(), s, at, kGeSlotBytes[s]);
    *g_gfxBufferIndex = 0;
    for (s32 s = 0; s < kGeSlots; ++s) GeList_CopyFrameContext(g(), s);
    *g_gfxCtxSlot = 0;
    m.fake(FrameMem_Alloc, [this](Game, s32 size, s32) {
      const u32 a = frame_mem;
      frame_mem += static_cast<u32>(size + 15) & ~15u;
      return a;
    });
    m.fake(Model_ClipMesh,
           [this](Game, Ptr<Vec4>, Ptr<Vec4>, Ptr<Vec4>, s32 n, u32, s32) { return clip[clips++ % 2]; });
    m.fake(Color_PackRgba, [](Game, Ptr<const Vec4> c) {
      return static_cast<u32>(c->x * 255) | static_cast<u32>(c->y * 255) << 8 | static_cast<u32>(c->z * 255) << 16 |
             static_cast<u32>(c->w * 255) << 24;
    });
    m.fake(Gfx_SetTexWrap);
    m.fake(Gfx_BeginObjectBounded);
    m.fake(Gfx_EndObject);
    m.fake(Gfx_ApplyMaterial);
    binds = &m.fake(Gfx_BindTexture);
    m.plant(k_NetMarkerHeight, 100.0f);
    m.plant(k_NetMarkerUnit, 1.0f);
    m.plant(k_NetMarkerColour0, 1.0f);
    m.plant(k_NetMarkerColour1, 0.0f);
    m.plant(k_NetMarkerColour2, 0.5f);
    camera = object(30);
    *g_ActiveCamera = camera;
    g_ViewState->forward = Vec4{0, 0, 1, 0};
  }
  // The words the marker put into the current list.
  std::vector<u32> words() {
    const GeListP list = ge_current_list();
    std::vector<u32> out;
    for (u32 a = list->start; a < list->writePtr; a += 4) out.push_back(m.peek<u32>(a));
    return out;
  }
  void draw(Vec4 at, s32 team) {
    const Ptr<Vec4> p(0x08D80000u);
    *p = at;
    NetObj_DrawMarker(g(), p, team, 0.25f, 0.5f, 0x10007, 0x10009);
  }
  // The PRIM words and the bottom-left colour of each quad's vertices (quad 2 first).
  std::vector<u32> prims() {
    std::vector<u32> out;
    for (u32 w : words())
      if ((w >> 24) == 0x04) out.push_back(w);
    return out;
  }

  ObjectP camera;
  u32 frame_mem = 0x09300000;
  s32 clip[2] = {4, 4};
  s32 clips = 0;
  FakeCalls<GfxStateP, s32, s32>* binds = nullptr;
};

TEST_F(FlagMarkerTest, TeamColoursTexturesAndFans) {
  start(0, 0);
  draw(Vec4{0, 0, 50, 0}, 0);
  std::vector<u32> w = words();
  ASSERT_FALSE(w.empty());
  EXPECT_EQ(w[0], 0x10080000u);
  EXPECT_EQ(w[1], 0x0A000000u | (g_GeIdentityWorldList.addr & 0xFFFFFF));
  EXPECT_NE(std::find(w.begin(), w.end(), 0x1200019fu), w.end());
  EXPECT_EQ(prims(), (std::vector<u32>{0x04050004u, 0x04050004u}));
  ASSERT_EQ(binds->calls.size(), 2u);
  EXPECT_EQ(std::get<1>(binds->calls[0]), 9);  // the scrolling texture first
  EXPECT_EQ(std::get<1>(binds->calls[1]), 7);
  // Frame memory: quad 1's vertices first, then quad 2's; bottom colours by team.
  const Ptr<NetMarkerVertex> a(0x09300000u), b(0x09300000u + 96u);
  EXPECT_EQ(a[0].colour, 0xFF0000FFu);  // team 0: (c0, 0, 0, 1)
  EXPECT_EQ(a[2].colour, 0xFF000000u);
  EXPECT_EQ(b[0].colour, 0xFF0000FFu);  // (1, 0, 0, 1)
  EXPECT_EQ(b[2].colour, 0x000000FFu);  // faded out at the top
  EXPECT_EQ(b[3].u, 0.25f);
  EXPECT_EQ(b[3].v, 0.5f);
  EXPECT_EQ(a[0].z, 50.0f);
  EXPECT_EQ(a[2].y, 100.0f);

  frame_mem = 0x09300000;
  draw(Vec4{0, 0, 50, 0}, 1);
  EXPECT_EQ(a[0].colour, 0xFFFF7F00u);  // team 1: (c1, c2, c0, 1)
  EXPECT_EQ(b[0].colour, 0xFFFF007Fu);  // (c2, 0, 1, 1)
}

TEST_F(FlagMarkerTest, BehindTheCameraAndClippedAway) {
  start(0, 0);
  // Both points behind: nothing drawn.
  draw(Vec4{0, 0, -50, 0}, 0);
  EXPECT_TRUE(words().empty());
  // The bottom behind, the top in front: drawn.
  g_ViewState->forward = Vec4{0, 0.8f, 0.6f, 0};
  draw(Vec4{0, 0, -50, 0}, 0);
  EXPECT_EQ(prims().size(), 2u);
  // Quad 1 clipped away entirely: a fan of no vertices.
  const GeListP list = ge_current_list();
  list->writePtr = list->start;
  clip[0] = 0;
  clips = 0;
  draw(Vec4{0, 0, 50, 0}, 0);
  EXPECT_EQ(prims(), (std::vector<u32>{0x04050004u, 0x04050000u}));
}

TEST_F(FlagTest, Registration) {
  expect_functions_at({
      FUNCTION_AT(NetObj_Handler),
      FUNCTION_AT(NetObj_BaseHandler),
      FUNCTION_AT(NetObj_ResetState),
      FUNCTION_AT(NetObj_ClearCaptureCounts),
      FUNCTION_AT(NetObj_GetCaptureCount),
      FUNCTION_AT(NetObj_GetDecisionPlayer),
      FUNCTION_AT(NetObj_DecisionRecordPtr),
      FUNCTION_AT(NetObj_GetTeamFlag),
      FUNCTION_AT(NetObj_GetSideFlag),
      FUNCTION_AT(NetObj_GetReturnCountdown),
      FUNCTION_AT(NetObj_HostCollectRequests),
      FUNCTION_AT(NetObj_ClientApplyDecisions),
      FUNCTION_AT(NetObj_HostArbitrate),
      FUNCTION_AT(NetObj_ClientPublishRequests),
      FUNCTION_AT(NetObj_HostApplyDecisions),
      FUNCTION_AT(NetObj_OnSend),
      FUNCTION_AT(NetObj_IsTransitionAllowed),
      FUNCTION_AT(NetObj_GetByte274),
      FUNCTION_AT(NetObj_GetBlock260),
      FUNCTION_AT(NetObj_StepStateMachine),
      FUNCTION_AT(NetObj_ApplyStateBits),
      FUNCTION_AT(NetObj_StateAtHome),
      FUNCTION_AT(NetObj_StateDroppedA),
      FUNCTION_AT(NetObj_StateDroppedB),
      FUNCTION_AT(NetObj_StateCarried),
      FUNCTION_AT(NetObj_StateLostA),
      FUNCTION_AT(NetObj_StateLostB),
      FUNCTION_AT(NetObj_StateReturning),
      FUNCTION_AT(NetObj_StateCaptured),
      FUNCTION_AT(NetObj_SameCell),
      FUNCTION_AT(NetObj_CellToPosition),
      FUNCTION_AT(NetObj_FlagTeamNotice),
      FUNCTION_AT(NetObj_DrawMarker),
  });
  expect_second_names({{GAME_FN_TYPE(NetObj_GetSideFlag)::addr, "NetObj_GetPlayerWord"}});
  expect_data_at({
      {0x08ab3074, "g_NetFlagNames", 32},
      {0x08ab3094, "g_NetFlagDecisions", 8},
      {0x08ab309c, "g_NetFlagObjects", 8},
      {0x08ab30a4, "g_NetFlagObjectives", 8},
      {0x08ab30ac, "g_NetFlagRequests", 32},
      {0x08ab30ec, "g_NetFlagCurrent", 8},
      {0x08ab30f4, "g_NetFlagCaptures", 4},
      {0x08ab30f8, "g_NetFlagMarkerTextures", 8},
      {0x08ab3100, "g_NetFlagReturnTimers", 8},
      {0x08a4afd8, "k_NetFlagCountdownUnit", 4},
      {0x08a4b000, "k_NetFlagNameFormat", 0},
      {0x08a4b01c, "k_NetFlagHomeBase", 4},
      {0x08a4b0d0, "k_NetFlagDropTimer", 4},
      {0x08a4b168, "k_NetFlagNoticeTime", 4},
  });
}

}  // namespace
