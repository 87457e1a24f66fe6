// The match start screens with their ready handshake, the client's continue screen and the quit
// screens, run through their states with the peers' packets written into the player records;
// and the registration of every function and datum of the round.
#include <string>
#include <vector>

#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/music/music.h"
#include "game/frontend/menu_cursor.h"
#include "game/hud/panels/panels.h"
#include "game/multiplayer/match/match_state.h"
#include "game/menu/message/message_window.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/results/results.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/replay/track_playback.h"
#include "game/save/game_save.h"
#include "game/sound/manager/stream_control.h"
#include "tests/game/multiplayer/net_task_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace net_test;
using RoundScreenFn = s32 (*)(Game, ObjectP, u8, s32);

// Fixture for driving one screen's state machine update by update. Resource loading, packet
// receipt, saving, sound and drawing are replaced by fakes, so a test decides what each of them
// reports and reads the outcome from the task's work area and the flags below.
class RoundScreensTest : public NetTaskTest {
 protected:
  void SetUp() override {
    NetTaskTest::SetUp();
    // The fake is kept by pointer so that a test can count the loads; it must still take place
    // exactly once after several waiting updates.
    loads = &m.fake(NetMatch_LoadResources);
    m.fake(Mes_SetStateWord8);
    m.fake(NetSync_ReceiveStates);
    m.fake(NetMatch_EndRound, [this](Game, ObjectP) { ended = true; });
    m.fake(Net_ReloadFrontEnd, [this](Game, ObjectP) { reloaded = true; });
    // Returns the member at the time of the call, so a test can hold a screen in its leaving phase
    // by setting music_stopped to 0 and let it go by setting it back to 1.
    m.fake(Snd_AtracStop, [this](Game, SndStreamCtlP) -> s32 { return music_stopped; });
    m.fake(NetResults_ApplyProgress);
    m.fake(NetUi_FillSessionRows);
    m.fake(NetUi_DrawPlayerList);
    m.fake(NetWnd_OpenTaskWindow);
    m.fake(Net_CompactSession, [this](Game) { compacted = true; });
    // The save is represented by a window whose handle goes into save. A test finishes the save by
    // clearing that window's alive flag; until then the continue screen stays in phase 10.
    m.fake(Save_CreateSaveTask, [this](Game) { return ObjectP(windows[save = open_window(-1)].object); });
    m.fake(Menu_GetCursor, [this](Game, ConfigP, s32) -> s32 { return cursor; });
    // The list window is handed over twice, as the handle written through the pointer and as the
    // returned object, so both have to refer to the same window.
    m.fake(NetWnd_OpenItemList, [this](Game, ObjectP, Ptr<u32> handle) {
      *handle = open_window(kNetMemberListId);
      return ObjectP(windows[*handle].object);
    });
  }
  // Also used to restart within one test. The work area is zeroed byte by byte so that no phase,
  // timer or error code of the previous run survives, and then the entry phase is set. The
  // fixture's own flags, such as ended, reloaded and cursor, are not reset here.
  void start(RoundScreenFn fn, s32 players, s32 local) {
    screen = fn;
    open_session(players, local);
    for (u32 i = 0; i < sizeof(NetTaskWork); ++i) m.poke<u8>(work().addr() + i, 0);
    work()->phase = kNetPhaseEnter;
  }
  // One call of the screen stands for one update, so the counts passed here are the exact lengths
  // of the waits under test.
  void run(s32 times = 1) {
    for (s32 i = 0; i < times; ++i) screen(g(), task(), MSG_UPDATE, 0);
  }

  RoundScreenFn screen = nullptr;
  FakeCalls<ObjectP>* loads = nullptr;
  bool ended = false, reloaded = false, compacted = false;
  // The defaults let a test ignore both: the music counts as stopped, and cursor 0 is the answer
  // that continues, while 1 quits.
  s32 music_stopped = 1, cursor = 0;
  u32 save = 0;
};

// The lambda captures nothing and therefore converts to the plain RoundScreenFn pointer that
// start() stores.
#define ROUND_SCREEN(f) [](Game g, ObjectP t, u8 msg, s32 arg) -> s32 { return f(g, t, msg, arg); }

// ---- the start screens ---------------------------------------------------------------------------------

TEST_F(RoundScreensTest, TheHostLoadsWaitsForEveryClientAndHandsOverToTheModesScreen) {
  g_NetRules->mode = 3;
  // The table holds 4-byte entries indexed by mode, so offset 12 is the entry of mode 3. Of the
  // word 0x1240 only the low byte, 0x40, is expected as the next state at the end of the test.
  m.poke<u32>(k_NetStartNextHost.addr + 12, 0x1240);
  start(ROUND_SCREEN(NetMatch_StartScreenHost), 2, 0);
  run();
  EXPECT_EQ(work()->phase, 18);
  EXPECT_EQ(sent_type(), 11);
  // Phase 18 lasts seven updates: six leave it unchanged and the seventh moves on. Checking both
  // sides of the step catches a wait that is off by one in either direction.
  run(6);
  EXPECT_EQ(work()->phase, 18);
  run();
  EXPECT_EQ(work()->phase, 19);
  run();
  EXPECT_EQ(loads->count(), 1u);
  EXPECT_EQ(work()->phase, 20);
  EXPECT_EQ(sent_type(), 128);
  EXPECT_EQ(sent_sub(), 0);
  // The countdown holds its full value right after the handshake packet goes out; the following
  // test runs it down to zero.
  EXPECT_EQ(g_NetMatch->reply_countdown, 750);
  EXPECT_TRUE(window_of(work()->task_window)->flags & 0x20000);
  run(3);
  EXPECT_EQ(work()->phase, 20);
  // Player 1 is the only client, so this single reply of type 128, sub 3 completes the handshake,
  // and the host answers with sub 3 of its own.
  says(1, 128, 3);
  run();
  EXPECT_EQ(work()->phase, 21);
  EXPECT_EQ(sent_sub(), 3);
  run(6);
  EXPECT_EQ(work()->phase, 21);
  run();
  EXPECT_EQ(work()->phase, kNetPhaseLeave);
  EXPECT_EQ(work()->next_state, 0x40);
}

TEST_F(RoundScreensTest, AnUnansweredHandshakeEndsInTheErrorScreen) {
  start(ROUND_SCREEN(NetMatch_StartScreenHost), 2, 0);
  // Nine updates reach the handshake wait: one for the entry, seven in phase 18 and one for
  // loading in phase 19.
  run(9);
  EXPECT_EQ(work()->phase, 20);
  // Running out of time only marks the client as dropped; the phase stays at 20. The move to the
  // error screen follows from lost_mask, where bit 1 (0x02) stands for player 1.
  run(750);
  EXPECT_EQ(work()->phase, 20);
  EXPECT_EQ(player(1)->dropped, 1);  // the countdown ran out: the client is dropped
  g_NetMatch->lost_mask = 0x02;      // as the next poll records it
  run();
  EXPECT_EQ(work()->next_state, 51);
  EXPECT_EQ(work()->error_code, 2);
  EXPECT_FALSE(alive(work()->task_window));

  // The same silence seen from the client. Its wait is longer than the host's: 899 updates leave
  // it in phase 20 and the 900th gives up, with error code 3 where the host reports 2.
  start(ROUND_SCREEN(NetMatch_StartScreenClient), 2, 1);
  run(9);
  EXPECT_EQ(sent_type(), 128);
  EXPECT_EQ(sent_sub(), 3);
  run(899);
  EXPECT_EQ(work()->phase, 20);
  run();
  EXPECT_EQ(work()->next_state, 51);
  EXPECT_EQ(work()->error_code, 3);
}

// ---- the continue screen --------------------------------------------------------------------------------

class RoundContinueTest : public RoundScreensTest {
 protected:
  // From the entry to the wait for acceptance, the player answering "continue".
  void to_acceptance() {
    start(ROUND_SCREEN(NetMatch_PhaseTask), 2, 1);
    run();
    EXPECT_EQ(work()->phase, 10);
    run();
    EXPECT_EQ(work()->phase, 10);  // saving
    // Closing the save window is what ends phase 10.
    window_of(save)->alive = false;
    run();
    EXPECT_EQ(work()->phase, 18);
    run(16);
    EXPECT_EQ(work()->phase, 19);
    // The handle is read while the screen is in phase 19, so that the window can be closed later
    // as the player's answer. With cursor still 0, closing it leads to phase 11, the wait for the
    // host.
    question = work()->windows[0];
    run();
    EXPECT_EQ(work()->phase, 2);
    window_of(question)->alive = false;
    run();
    EXPECT_EQ(work()->phase, 11);
    EXPECT_EQ(sent_sub(), 3);
    EXPECT_EQ(g_NetMatch->send[kPacketLength], 8 + 24);
  }
  // Builds the payload of the host's member list: 96 bytes, four entries of 24. The nickname
  // starts at byte 14 of an entry, and the top bit of byte 23 marks the member as out, so list[24
  // + 23] concerns player 1, the local client.
  std::vector<u8> member_list(bool local_out) {
    std::vector<u8> list(96, 0);
    list[14] = 'H';
    list[24 + 14] = 'C';
    if (local_out) list[24 + 23] = 0x80;
    return list;
  }
  // Walks through the three exchanges with the host, each answered before the next begins: the
  // member list (sub 3) by sub 11, the decision (sub 1) by sub 12, and the mask (sub 9) by sub 13.
  // The mask 0x03 has the bits of both players set. In phase 22 only the departure is left, and
  // the decision picks its destination.
  void to_decision(u8 decision) {
    to_acceptance();
    says(0, 15, 3, member_list(false));
    run();
    EXPECT_EQ(work()->phase, 20);
    EXPECT_EQ(sent_sub(), 11);
    says(0, 15, 1, {decision});
    run();
    EXPECT_EQ(work()->phase, 21);
    EXPECT_EQ(sent_sub(), 12);
    says(0, 15, 9, {0x03});
    run();
    EXPECT_EQ(work()->phase, 22);
    EXPECT_EQ(sent_sub(), 13);
  }
  u32 question = 0;
};

TEST_F(RoundContinueTest, TheHostsDecisionLeadsToTheNextBattleTheSetUpOrTheMenu) {
  g_NetRules->mode = 2;
  // Offset 8 is the 4-byte entry for mode 2; decision 6 takes its next state, 37, from there.
  m.poke<u32>(k_NetModeScreens.addr + 8, 37);
  to_decision(6);
  EXPECT_EQ(g_NetSession->members[0].nickname[0], 'H');
  music_stopped = 0;
  run();
  EXPECT_EQ(work()->phase, 22);  // the music has not stopped yet
  music_stopped = 1;
  run();
  EXPECT_EQ(work()->next_state, 37);
  EXPECT_EQ(g_Config->level, 2);

  // Decision 7 goes back to the set-up: the session is compacted and the open sockets are kept.
  // Decision 0, further down, returns to the menu instead, reloading the front end and leaving the
  // sockets flag clear.
  to_decision(7);
  g_NetMatch->flags |= NET_SOCKETS_OPEN;
  run();
  EXPECT_EQ(work()->next_state, 18);
  EXPECT_TRUE(compacted);
  EXPECT_TRUE(g_NetMatch->flags & NET_SOCKETS_OPEN);

  to_decision(0);
  run();
  EXPECT_EQ(work()->next_state, 2);
  EXPECT_TRUE(reloaded);
  EXPECT_FALSE(g_NetMatch->flags & NET_SOCKETS_OPEN);
}

TEST_F(RoundContinueTest, AMemberListMarkingTheClientOutKeepsItWaitingUntilItGivesUp) {
  to_acceptance();
  // The list is applied, as the marked field shows, but a client marked out does not acknowledge
  // it and stays in phase 11.
  says(0, 15, 3, member_list(true));
  run(3);
  EXPECT_EQ(work()->phase, 11);
  EXPECT_EQ(sent_sub(), 3);  // never packet 11
  EXPECT_EQ(g_NetSession->members[1].marked, 1);
  // A decision arriving while the client is still unaccepted does not take it to the next battle.
  // It moves to phase 5 and sends sub 8, and leaves for phase 23 only once confirm is set.
  says(0, 15, 1, {6});
  run();
  EXPECT_EQ(work()->phase, 5);
  EXPECT_EQ(sent_sub(), 8);
  confirm = true;
  run();
  EXPECT_EQ(work()->phase, 23);
}

TEST_F(RoundContinueTest, LosingTheHostWhileWaitingForTheDecisionOrTheMembersIsAnError) {
  to_acceptance();
  says(0, 15, 3, member_list(false));
  run();
  EXPECT_EQ(work()->phase, 20);
  // Bit 0 is player 0, the host. Its loss ends the wait for the decision at once, without any
  // countdown.
  g_NetMatch->lost_mask = 0x01;
  run();
  EXPECT_EQ(work()->next_state, 51);
  EXPECT_EQ(work()->error_code, 3);

  // Second case, one phase later: here the host is not reported lost, so the screen has to notice
  // the silence by its own count of 60 updates.
  to_acceptance();
  says(0, 15, 3, member_list(false));
  run();
  says(0, 15, 1, {6});
  run();
  EXPECT_EQ(work()->phase, 21);
  // Replaces the decision packet in the host's record with one of another type, so the screen
  // finds no further type 15 message from it.
  says(0, 14, 0);  // the host falls silent
  run(59);
  EXPECT_EQ(work()->phase, 21);
  run();  // the 60 checks have run out
  EXPECT_EQ(work()->next_state, 51);
  EXPECT_EQ(work()->error_code, 3);
}

TEST_F(RoundContinueTest, BackInTheQuitStateAsksAgainAtOnce) {
  start(ROUND_SCREEN(NetMatch_PhaseTask), 2, 1);
  // Cursor 1 is the quitting answer, which takes the closed question to phase 3 rather than to
  // phase 11.
  cursor = 1;
  run();
  window_of(save)->alive = false;
  // The same path as in to_acceptance() in one go: one update to leave the save, sixteen in phase
  // 18 and one from 19 to 2.
  run(18);
  EXPECT_EQ(work()->phase, 2);
  window_of(work()->windows[0])->alive = false;
  run();
  EXPECT_EQ(work()->phase, 3);
  back = true;
  run();
  EXPECT_EQ(work()->phase, 18);
  back = false;
  // Phase 18 took sixteen updates on the first pass. After backing out, a single update must open
  // the question again, which the window count proves independently of the phase.
  const s32 before = windows_opened(123);
  run();
  EXPECT_EQ(windows_opened(123), before + 1);
  EXPECT_EQ(work()->phase, 19);
}

// ---- the quit screens -----------------------------------------------------------------------------------

TEST_F(RoundScreensTest, TheHostWaitsForEveryConnectedClientsAcknowledgement) {
  auto& stops = m.fake(NetSync_StopSendThread);
  start(ROUND_SCREEN(NetMatch_QuitScreenHost), 1, 0);
  // With no clients there is nothing to wait for, so the second update already leaves phase 18.
  run(2);
  EXPECT_EQ(work()->phase, 19);  // alone: passes at once

  start(ROUND_SCREEN(NetMatch_QuitScreenHost), 3, 0);
  says(1, kNetStateType, 0);
  says(2, kNetStateType, 0);
  player(2)->lost = 1;  // dropped before the quit: not awaited
  run(4);
  EXPECT_EQ(work()->phase, 18);
  // Byte 9 of the client's latest packet carries its acknowledgement, 171, the value the client
  // screen writes to status[0]. Player 2 never sends it, yet the host moves on, because lost
  // players are left out of the wait.
  m.poke<u8>(player(1)->last + 9, 171);
  run();
  EXPECT_EQ(work()->phase, 19);
  EXPECT_EQ(work()->timer, 10);
  // The timer of 10 is used up by ten updates and the sending thread stops on the eleventh, so
  // packets can still go out during the whole delay.
  run(10);
  EXPECT_EQ(stops.count(), 0u);
  run();
  EXPECT_EQ(stops.count(), 1u);
  EXPECT_EQ(work()->phase, 20);
  // The round ends on the fourth update after the thread has stopped, not together with it.
  run(3);
  EXPECT_FALSE(ended);
  run();
  EXPECT_TRUE(ended);
  EXPECT_EQ(work()->next_state, 2);
  // The next state is already chosen, but the screen stays in its leaving phase while the music
  // plays. Only then is the front end reloaded and the phase set back to entry for the following
  // state.
  music_stopped = 0;
  run();
  EXPECT_EQ(work()->phase, kNetPhaseLeave);
  music_stopped = 1;
  run();
  EXPECT_TRUE(reloaded);
  EXPECT_EQ(work()->phase, kNetPhaseEnter);
}

TEST_F(RoundScreensTest, AQuittingClientAcknowledgesInEveryFrameThenEndsTheRound) {
  auto& stops = m.fake(NetSync_StopSendThread);
  start(ROUND_SCREEN(NetMatch_QuitScreenClient), 2, 1);
  run();
  EXPECT_EQ(g_NetMatchState->status[0], 171);
  for (s32 i = 0; i < 10; ++i) {
    // Clearing the byte before each update proves that it is written anew every time; a value set
    // once at the entry would pass only the first check.
    g_NetMatchState->status[0] = 0;
    run();
    EXPECT_EQ(g_NetMatchState->status[0], 171);
  }
  EXPECT_EQ(stops.count(), 0u);
  run();
  EXPECT_EQ(stops.count(), 1u);
  run(4);
  EXPECT_TRUE(ended);
  EXPECT_EQ(work()->next_state, 2);
}

// ---- registration ------------------------------------------------------------------------------------

TEST(NetRoundRegistration, FunctionsAndDataAtTheirAddresses) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(NetMatch_StartScreenHost),
      FUNCTION_AT(NetMatch_StartScreenClient),
      FUNCTION_AT(NetMatch_LoadResources),
      FUNCTION_AT(NetMatch_SpawnAircraft),
      FUNCTION_AT(NetMatch_UpdateCpuRespawn),
      FUNCTION_AT(NetMatch_GetRespawnSelection),
      FUNCTION_AT(NetMatch_GetLifeIndex),
      FUNCTION_AT(NetMatch_PlaceStartPositions),
      FUNCTION_AT(NetMatch_PlaceOnCircle),
      FUNCTION_AT(NetMatch_Reset),
      FUNCTION_AT(NetMatch_ResetState),
      FUNCTION_AT(NetMatch_StartRound),
      FUNCTION_AT(NetMatch_EndRound),
      FUNCTION_AT(NetMatch_PollMenu),
      FUNCTION_AT(NetMatch_ShowRoundResult),
      FUNCTION_AT(NetStats_ClearSavedTotals),
      FUNCTION_AT(Config_GetWord256),
      FUNCTION_AT(Config_SetWord272),
      FUNCTION_AT(Net_ClearMatchFlag2),
      FUNCTION_AT(Net_ClearMatchFlag4),
      FUNCTION_AT(NetMatch_HostFrame),
      FUNCTION_AT(NetMatch_ClientFrame),
      FUNCTION_AT(NetMatch_HostRoundEnd),
      FUNCTION_AT(NetMatch_ClientRoundEnd),
      FUNCTION_AT(NetMatch_HostDraw),
      FUNCTION_AT(NetMatch_ClientDraw),
      FUNCTION_AT(NetMatch_HostCheckPlayers),
      FUNCTION_AT(NetMatch_ClientCheckPlayers),
      FUNCTION_AT(NetMode_EvalRound),
      FUNCTION_AT(NetMode_EvalScoreSolo),
      FUNCTION_AT(NetMode_EvalScoreTeam),
      FUNCTION_AT(NetMode_EvalKillsSolo),
      FUNCTION_AT(NetMode_EvalKillsTeam),
      FUNCTION_AT(NetMatch_SpawnRuleUnits),
      FUNCTION_AT(NetMatch_CheckTargetReached),
      FUNCTION_AT(NetMatch_QueryModeValue),
      FUNCTION_AT(NetMatch_GetTeamByte),
      FUNCTION_AT(NetSync_StaticInit),
      FUNCTION_AT(NetSync_StaticInitEntry),
      FUNCTION_AT(NetMatch_PhaseTask),
      FUNCTION_AT(NetMatch_ApplyHostMemberList),
      FUNCTION_AT(NetMatch_QuitScreenHost),
      FUNCTION_AT(NetMatch_QuitScreenClient),
  });
  // These two addresses are pinned as literals, and the first one must also answer to a second
  // name, checked just below.
  EXPECT_EQ(GAME_FN_TYPE(NetMatch_GetRespawnSelection)::addr, 0x0899cc54u);
  EXPECT_EQ(GAME_FN_TYPE(NetStats_ClearSavedTotals)::addr, 0x089a1b88u);
  expect_second_names({{GAME_FN_TYPE(NetMatch_GetRespawnSelection)::addr, "NetMatch_PlaceRespawn"}});
  // Each row gives address, name and size in bytes. Neighbouring rows can be checked against each
  // other: k_NetFormations at 0x08a5a6dc with 32 bytes ends at 0x08a5a6fc, where
  // k_NetFormationAngles begins.
  expect_data_at({
      {0x08a4a53c, "k_NetStageNameA", 0},        {0x08a4a54c, "k_NetStageNameB", 0},
      {0x08a4a558, "k_NetStageNameC", 0},        {0x08a4a560, "k_NetOwnModelName", 0},
      {0x08a4a568, "k_NetOwnTextureName", 0},    {0x08a4a570, "k_NetOtherModelName", 0},
      {0x08a4a57c, "k_NetOtherTextureName", 0},  {0x08a4a588, "k_NetMatchFixedResource", 0},
      {0x08a4a590, "k_NetLangPackName", 0},      {0x08a51fb4, "k_NetLanguageNames", 28},
      {0x08a5a688, "k_NetStartNextHost", 24},    {0x08a5a6a0, "k_NetStartNextClient", 24},
      {0x08a4a30c, "k_NetStartWindowHost", 4},   {0x08a4a310, "k_NetStartDepthHost", 4},
      {0x08a4a3c4, "k_NetStartWindowClient", 4}, {0x08a4a3c8, "k_NetStartDepthClient", 4},
      {0x08a4a59c, "k_NetParamTableName", 0},    {0x08a4a5ac, "k_NetCpuModelName", 0},
      {0x08a4a5bc, "k_NetCpuTextureName", 0},    {0x08a4a5cc, "k_NetSpawnCoord", 4},
      {0x08a4a5d0, "k_NetCircleOffsetA", 4},     {0x08a4a5d4, "k_NetCircleOffsetB", 4},
      {0x08a4a5d8, "k_NetCircleRadius", 4},      {0x08a4a5dc, "k_NetCircleStart", 4},
      {0x08a4a5e0, "k_NetFormationOffsetA", 4},  {0x08a4a5e4, "k_NetFormationOffsetB", 4},
      {0x08a4a5e8, "k_NetFormationShift", 4},    {0x08a4a5ec, "k_NetSide1Heading", 4},
      {0x08a5a6b8, "k_NetCircleSteps", 36},      {0x08a5a6dc, "k_NetFormations", 32},
      {0x08a5a6fc, "k_NetFormationAngles", 24},  {0x08a5a714, "k_NetSide0Headings", 24},
      {0x08a4a300, "k_NetMatchMesFile", 0},      {0x08a4a63c, "k_NetRoundFadeIn", 4},
      {0x08a4a640, "k_NetRoundFadeOutHost", 4},  {0x08a4a644, "k_NetRoundFadeOutClient", 4},
      {0x08a4a69c, "k_NetRoundTextDepth", 4},    {0x08a4a6a4, "k_NetStaticCoordA", 4},
      {0x08a4a6a8, "k_NetStaticCoordB", 4},      {0x08a4a6ac, "k_NetStaticCoordC", 4},
      {0x08a5a72c, "k_NetTargetThresholds", 8},  {0x08ab2de0, "g_NetTargetReached", 1},
      {0x08ab2bd0, "g_NetStaticVectors", 448},   {0x08a49ef8, "k_NetContinueMesFile", 0},
      {0x08a4a06c, "k_NetContinueDepth", 4},     {0x08a4a070, "k_NetContinueListDepth", 4},
  });
}

TEST(NetRoundRegistration, TheStateTableReachesTheRoundsScreens) {
  GameMachine m;
  // State numbers paired with the name that the function in that table entry has to receive.
  const std::pair<u8, const char*> screens[] = {{31, "NetMatch_StartScreenHost"},
                                                {32, "NetMatch_StartScreenClient"},
                                                {33, "NetMatch_QuitScreenHost"},
                                                {34, "NetMatch_QuitScreenClient"},
                                                {50, "NetMatch_PhaseTask"}};
  // Every state gets a made-up address of its own, so a mix-up between entries would show. State
  // 31 is written at offset 124 and points to 0x08991f00. The table is filled before build(), and
  // the names are looked up afterwards.
  for (const auto& [n, name] : screens) m.poke<u32>(k_NetTaskStates.addr + 4 * n, 0x08990000 + 0x100 * n);
  m.build();
  // The cast makes a failure print the state as a number, since a u8 would be streamed as a
  // character.
  for (const auto& [n, name] : screens) EXPECT_STREQ(func_name(0x08990000 + 0x100 * n), name) << int(n);
}

}  // namespace
