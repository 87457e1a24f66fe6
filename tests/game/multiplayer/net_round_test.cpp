// Round control, the round steps of host and client, and the round evaluators: run on the task
// fixture with the peers' datagrams written into their player records and the statistics, the
// HUD, the replay and the battle modes' calls faked.
#include <map>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/music/music.h"
#include "game/gfx/sort/object_sort.h"
#include "game/hud/hud.h"
#include "game/hud/panels/panels.h"
#include "game/multiplayer/match/match_state.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/flow/sortie.h"
#include "game/mission/radio/radio_queue.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/net_stats.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/replay/replay_record.h"
#include "game/replay/track_recorder.h"
#include "game/units/slot_services.h"
#include "tests/game/multiplayer/net_task_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace net_test;

// An evaluator that reports a finished round: the return value 1 ends it, and the byte is the
// result that the host must pass on to its clients.
s32 round_test_decided(Game g, Ptr<u8> out) {
  *out = 0x21;
  return 1;
}
// The opposite answer, a round still open. It is the default that SetUp installs, so a host frame
// ends a round only for other reasons.
s32 round_test_open(Game g, Ptr<u8> out) {
  *out = 0;
  return 0;
}

// The step functions run for real on the task fixture. Calls whose order matters write a word to
// the trace, and the answers of the fade and the count are switched by the tests through two
// flags.
class RoundTest : public NetTaskTest {
 protected:
  void SetUp() override {
    NetTaskTest::SetUp();
    // The inner lambda takes any arguments and returns nothing, so one helper fits fakes of
    // different signatures. It keeps only the pointer to the text, which must therefore be a
    // string literal.
    const auto note = [this](const char* what) { return [this, what](auto&&...) { trace.emplace_back(what); }; };
    m.fake(NetObj_ResetState, note("capture records"));
    m.fake(NetObj_ClearCaptureCounts, note("capture counts"));
    m.fake(Bgm_PlayFromTable, [this](Game, s32 id) { trace.push_back("music " + std::to_string(id)); });
    m.fake(TrackRec_Reset, note("track reset"));
    m.fake(TrackRec_SetFlag7384, note("track on"));
    m.fake(Replay_BeginRecording, note("replay on"));
    m.fake(NetStats_ResetRankPoints, note("clock"));
    m.fake(NetStats_StartTimer, note("timer"));
    m.fake(Menu_OverlaySetMode, [this](Game, u8 mode) { trace.push_back("overlay " + std::to_string(mode)); });
    m.fake(Fade_Start, [this](Game, FadeP, u8 mode, f32) {
      trace.push_back("fade " + std::to_string(mode));
      // Starting a fade leaves it running until the test clears the flag; no frame count ends it.
      fading = true;
    });
    m.fake(Fade_IsRunning, [this](Game, FadeP) -> s32 { return fading; });
    // Both kinds of flash go to one list, so the tests check labels and their order but not which
    // kind was used.
    m.fake(Hud_StartSlotFlash, [this](Game, s32 label, s32) { flashes.push_back(label); });
    m.fake(Hud_StartSlotFlashLong, [this](Game, s32 label, s32) { flashes.push_back(label); });
    m.fake(Hud_HideTargetMarkers);
    m.fake(TrackRec_RecordTick);
    m.fake(NetSync_ReceiveStates);
    m.fake(NetMatch_UpdateCpuRespawn);
    m.fake(Replay_EndRecording, note("replay off"));
    m.fake(Player_IsCountActive, [this](Game) -> s32 { return counting; });
    m.fake(NetMode_EvalRound, round_test_open);
    // A spawned object is kept in the fixture's window list under its negated class number, so a
    // class-16 menu is counted by windows_opened(-16).
    m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32) -> ObjectP {
      const u32 h = open_window(-cls);
      return ObjectP(windows[h].object);
    });
    open_session(2, 0);
    // The work block is cleared after the session opens, so phase and timer start at 0.
    for (u32 i = 0; i < sizeof(NetTaskWork); ++i) m.poke<u8>(work().addr() + i, 0);
  }

  // Player i's newest datagram with its status bytes 1 and 2 and the out mask.
  void peer(s32 i, u8 status1, u8 status2 = 0, u8 out_mask = 0) {
    // The bytes go straight into the packet that last points at. They stay there, so every later
    // frame sees the same datagram until the next call of peer().
    const u32 at = player(i)->last;
    // The type byte marks the packet as a round state datagram; the tests write it each time
    // together with the status.
    m.poke<u8>(at + kPacketType, kNetStateType);
    m.poke<u8>(at + 9, status1);
    m.poke<u8>(at + 10, status2);
    m.poke<u8>(at + 7, out_mask);
  }
  template <typename Step>
  void frames(const Step& step, s32 n) {
    for (s32 i = 0; i < n; ++i) step(g(), task());
  }
  // Word 124 of the task holds the in-match menu's handle. It can outlive its menu, so a nonzero
  // value alone does not mean that one is open.
  u32 menu_handle() { return task().load<u32>(124); }

  std::vector<std::string> trace;
  std::vector<s32> flashes;
  bool fading = false;
  bool counting = false;
};

// ---- round control --------------------------------------------------------------------------------

TEST_F(RoundTest, TheResetLeavesADatagramOfPhase255WithEmptyStatusAndNoCannonHits) {
  // Each field is first given a value the reset must not leave, since a field that was clean
  // before would pass unnoticed.
  g_NetMatch->flags = 0xFF;
  g_NetMatchState->running = 0;
  g_NetMatchState->result = 9;
  g_NetMatchState->status[0] = 128;
  // Record 7 of the 64-byte records is dirtied, so a reset that stops short of it would fail the
  // check below.
  m.poke<u8>(g_NetSyncRecords.addr + 64 * 7, 0x80);
  m.poke<u8>(g_NetMatch.ptr().at(&NetMatchBlock::send).addr() + 100, 5);
  NetMatch_Reset(g(), task());
  EXPECT_EQ(g_NetMatchState->phase, 255);
  for (u8 s : g_NetMatchState->status) EXPECT_EQ(s, 0);
  EXPECT_EQ(g_NetMatchState->running, 1);
  EXPECT_EQ(g_NetMatchState->result, 0);
  EXPECT_EQ(g_NetMatch->flags & (NET_POLLING | NET_SENDING), 0);
  EXPECT_EQ(m.peek<u8>(g_NetSyncRecords.addr + 64 * 7), 0);
  // In the 256-byte datagram bytes 72 to 83 are filled with 0xFF and the rest is zero, including
  // byte 100 dirtied above.
  for (u32 k = 0; k < 256; ++k) EXPECT_EQ(g_NetMatch->send[k], k >= 72 && k < 84 ? 0xFF : 0) << k;
  EXPECT_EQ(messages.back(), std::make_pair(-1, -1));  // the shared message window closes
  EXPECT_EQ(trace, (std::vector<std::string>{"overlay 2", "capture counts", "capture records"}));
}

// The start is checked as one sequence: music, recorder, replay, clock and timer come first, then
// the overlay, and the fade last.
TEST_F(RoundTest, TheRoundStartsInOrderAndTheEndStopsItAndSetsTheMatchFlags) {
  g_NetRules->music = 4;
  // A peer that was silent or marked lost before the start must begin the round afresh, otherwise
  // the old silence would count against it.
  player(1)->silence = 80;
  player(1)->lost = 1;
  NetMatch_StartRound(g(), task());
  EXPECT_EQ(trace, (std::vector<std::string>{"music 4", "track reset", "track on", "replay on", "clock", "timer",
                                             "overlay 3", "fade 2"}));
  EXPECT_EQ(g_NetMatchState->phase, 0);
  EXPECT_EQ(player(1)->silence, 0);
  EXPECT_EQ(player(1)->lost, 0);
  EXPECT_EQ(g_Config->byte337, 0);

  const u32 round_object = open_window(-104);
  // The end finds the round's object through this task word and has to remove it.
  task().store<u32>(120, round_object);
  // Both flags are cleared first, so the check shows that the end of the round sets them itself.
  g_NetMatch->flags = 0;
  NetMatch_EndRound(g(), task());
  EXPECT_FALSE(alive(round_object));
  EXPECT_EQ(g_NetMatch->flags & (NET_POLLING | NET_SENDING), NET_POLLING | NET_SENDING);
  EXPECT_EQ(g_Config->level, 6);
  EXPECT_EQ(trace.back(), "replay off");
}

// The menu is opened with START and answers through a byte in the configuration, which the poll
// hands out once and then clears.
TEST_F(RoundTest, StartOpensOneMenuAndTheLeaveChoiceIsReturnedOnce) {
  pressed = 0x8;
  EXPECT_EQ(NetMatch_PollMenu(g(), task()), 0);
  EXPECT_EQ(NetMatch_PollMenu(g(), task()), 0);  // a menu is open: START does nothing
  EXPECT_EQ(windows_opened(-16), 1);
  EXPECT_EQ(g_NetMatchState->menu_open, 1);

  // The choice byte is looked at only on frames without START.
  g_Config->byte337 = 7;
  EXPECT_EQ(NetMatch_PollMenu(g(), task()), 0);
  pressed = 0;
  EXPECT_EQ(NetMatch_PollMenu(g(), task()), 7);
  EXPECT_EQ(g_Config->byte337, 0);
  EXPECT_EQ(g_NetMatchState->menu_open, 0);
  // The choice has been consumed, so a second poll finds nothing. Without the clearing, the round
  // would be left again on each frame.
  EXPECT_EQ(NetMatch_PollMenu(g(), task()), 0);

  // A stale handle counts as no menu.
  window_of(menu_handle())->alive = false;
  pressed = 0x8;
  NetMatch_PollMenu(g(), task());
  EXPECT_EQ(windows_opened(-16), 2);
}

// Labels 21, 22 and 20 are won, lost and draw. The low bits name the winners, by team in team play
// and by player otherwise, and 0x10 makes it a draw.
TEST_F(RoundTest, TheRoundResultShowsWonDrawOrLostByPlayerOrTeam) {
  struct Case {
    u8 team_play, local_slot_bits, result;
    std::vector<s32> shown;
  };
  // With teams, result 0x01 is a win for side 0 and a loss for a local player on side 1 (0x40).
  // Alone, 0x80 shows 19 for the time and then 22, since bit 0 of local player 0 is not set; 0x02
  // names player 1 and is a loss too.
  const Case cases[] = {
      {1, 0x00, 0x01, {21}},     {1, 0x40, 0x01, {22}}, {1, 0x00, 0x11, {20}},
      {0, 0x00, 0x80, {19, 22}}, {0, 0x00, 0x21, {21}}, {0, 0x00, 0x02, {22}},
  };
  for (const Case& c : cases) {
    g_NetRules->team = c.team_play;
    g_NetSlots->entries[0][0] = c.local_slot_bits;
    flashes.clear();
    NetMatch_ShowRoundResult(g(), c.result);
    EXPECT_EQ(flashes, c.shown) << int(c.result) << " team " << int(c.team_play);
  }
}

// ---- the round steps -------------------------------------------------------------------------------

TEST_F(RoundTest, TheHostGoesToTheQuitStateWhenTheLastClientLeaves) {
  // A client that is present with status 0 keeps the round in phase 0, even though this is the
  // last client.
  peer(1, 0);
  NetMatch_HostFrame(g(), task(), FnPtr<NetRoundEvaluator>(provisional::NetMode_EvalRound));
  EXPECT_EQ(work()->phase, 0);
  // With its only client dropped the host changes to phase 2 in the same frame, and the
  // evaluator's open answer no longer matters.
  player(1)->dropped = 1;
  NetMatch_HostFrame(g(), task(), FnPtr<NetRoundEvaluator>(provisional::NetMode_EvalRound));
  EXPECT_EQ(work()->phase, 2);
  EXPECT_EQ(g_NetMatchState->status[0], 171);
  EXPECT_EQ(g_NetMatchState->status[1], 255);
  // One bit for each player who is out: player 1 gives 1 << 1 = 0x02.
  EXPECT_EQ(g_NetMatchState->status[3], 0x02);  // the out mask
  EXPECT_EQ(g_NetSession->members[1].absent, 1);

  // The quit confirmation leaves for screen 33.
  NetMatch_HostRoundEnd(g(), task());
  EXPECT_EQ(g_NetMatchState->menu_open, 1);
  confirm = true;
  NetMatch_HostRoundEnd(g(), task());
  EXPECT_EQ(work()->phase, kNetPhaseLeave);
  EXPECT_EQ(work()->next_state, 33);
}

// The phases run 18 (wait for the clients), 19 (linger), 20 (fade) and leave, and each test step
// stops one frame before and after a change.
TEST_F(RoundTest, ADecidedRoundWaitsForEveryMachineThenLingersFadesAndLeavesForTheResults) {
  m.fake(NetMode_EvalRound, round_test_decided);
  peer(1, 0);
  NetMatch_HostFrame(g(), task(), FnPtr<NetRoundEvaluator>(provisional::NetMode_EvalRound));
  EXPECT_EQ(work()->phase, 18);
  EXPECT_EQ(g_NetMatchState->status[0], 128);
  // The evaluator's byte 0x21 has to appear both in the status that is sent and in the local
  // result, so all machines show the same outcome.
  EXPECT_EQ(g_NetMatchState->status[1], 0x21);
  EXPECT_EQ(g_NetMatchState->result, 0x21);
  EXPECT_EQ(g_NetMatchState->running, 0);

  // As long as the client's datagram says 0, no number of frames moves the host on. Leaving early
  // could take away the only machine that tells the client about the end.
  frames(NetMatch_HostRoundEnd, 3);
  EXPECT_EQ(work()->phase, 18);  // the client has not seen the end yet
  // Status 128 from the client confirms that it has seen the end, and starts the timer of 150.
  peer(1, 128);
  NetMatch_HostRoundEnd(g(), task());
  EXPECT_EQ(work()->phase, 19);
  EXPECT_EQ(work()->timer, 150);
  // 150 frames use up the timer and still belong to phase 19; the 151st starts the fade.
  frames(NetMatch_HostRoundEnd, 150);
  EXPECT_EQ(work()->phase, 19);
  NetMatch_HostRoundEnd(g(), task());
  EXPECT_EQ(work()->phase, 20);
  EXPECT_EQ(trace.back(), "fade 1");
  // Two conditions hold phase 20: ten frames must pass and the fade must have stopped. The
  // eleventh frame fails only on the second one.
  frames(NetMatch_HostRoundEnd, 10);
  EXPECT_EQ(work()->phase, 20);
  NetMatch_HostRoundEnd(g(), task());
  EXPECT_EQ(work()->phase, 20);  // the fade still runs
  fading = false;
  NetMatch_HostRoundEnd(g(), task());
  EXPECT_EQ(work()->phase, kNetPhaseLeave);
  EXPECT_EQ(work()->next_state, 47);
}

TEST_F(RoundTest, AClientFollowsTheHostsStatusAndQuitsWhenTheHostIsLost) {
  open_session(2, 1);
  peer(0, 0, 0x05);
  NetMatch_ClientFrame(g(), task());
  EXPECT_EQ(work()->phase, 0);
  EXPECT_EQ(g_NetMatchState->result, 0x05);  // the result byte follows the host's

  // 128 is the same end status that the host sets when its evaluator has decided, and the result
  // byte is taken over with it.
  peer(0, 128, 0x22);
  NetMatch_ClientFrame(g(), task());
  EXPECT_EQ(work()->phase, 18);
  EXPECT_EQ(g_NetMatchState->result, 0x22);
  peer(0, 128);
  NetMatch_ClientRoundEnd(g(), task());
  EXPECT_EQ(work()->phase, 19);
  // The client needs the same counts as the host: 150 frames and one more for the linger, then ten
  // and one more for the fade.
  frames(NetMatch_ClientRoundEnd, 151);
  fading = false;
  frames(NetMatch_ClientRoundEnd, 11);
  EXPECT_EQ(work()->next_state, 48);

  // The host quits: state 2 with status 2 = 255.
  work()->phase = 0;
  peer(0, 171);
  NetMatch_ClientFrame(g(), task());
  EXPECT_EQ(work()->phase, 2);
  EXPECT_EQ(g_NetMatchState->status[0], 171);
  EXPECT_EQ(g_NetMatchState->status[1], 255);

  // The host is lost: state 3, whose quit body sends status 2 = 0.
  work()->phase = 0;
  // Status 0 comes first, since the 171 from the case before is still in the datagram and would
  // lead to phase 2 instead.
  peer(0, 0);
  player(0)->lost = 1;
  NetMatch_ClientFrame(g(), task());
  EXPECT_EQ(work()->phase, 3);
  NetMatch_ClientRoundEnd(g(), task());
  // The two ways out differ in this byte: 255 after the host quit, 0 after it was lost.
  EXPECT_EQ(g_NetMatchState->status[1], 0);
  confirm = true;
  NetMatch_ClientRoundEnd(g(), task());
  EXPECT_EQ(work()->next_state, 34);
}

// When the lives are used up the replay ends once the countdown is down to 2. While lives remain,
// the same moment arms the player's count instead.
TEST_F(RoundTest, TheLifeLimitEndsTheReplayOnlyBelowOptionFour) {
  counting = true;
  struct Case {
    u8 option;
    u32 lost;
    s16 counter;
    bool replay_off, marked;
  };
  // Option 2 means three lives, so 3 lost are all of them: a countdown of 2 ends the replay and
  // one of 5 does nothing yet. With 2 lost a life remains. Option 4 has no limit, so even 9 lost
  // lives lead to a respawn.
  const Case cases[] = {
      {2, 3, 2, true, false}, {2, 3, 5, false, false}, {2, 2, 2, false, true}, {4, 9, 2, false, true}};
  for (const Case& c : cases) {
    trace.clear();
    g_NetRules->lives = c.option;
    g_Config->word256 = c.lost;
    g_PlayerAircraft->respawn_countdown = c.counter;
    *g_PlayerCountArmed = 0;
    peer(1, 0);
    NetMatch_HostFrame(g(), task(), FnPtr<NetRoundEvaluator>(provisional::NetMode_EvalRound));
    // The emptiness test must come first, since back() on an empty vector is undefined and some
    // cases leave no trace.
    EXPECT_EQ(!trace.empty() && trace.back() == "replay off", c.replay_off) << int(c.option) << " " << c.lost;
    EXPECT_EQ(*g_PlayerCountArmed != 0, c.marked) << int(c.option);
  }
}

TEST_F(RoundTest, TeamPlayStopsWhenATeamHasNobodyLeftAndTheHostIsNeverAbsent) {
  open_session(4, 0);
  g_NetRules->team = 1;
  // The top two bits give the team: players 0 and 1 are on team 0, player 2 alone on team 1.
  g_NetSlots->entries[0][0] = 0x00;
  g_NetSlots->entries[1][0] = 0x00;
  g_NetSlots->entries[2][0] = 0x40;
  g_NetSlots->entries[3][0] = 0x80;  // team -1: counted for neither team
  // The host can be wrongly marked absent; the check below must clear the mark, because the
  // machine running it is present.
  g_NetSession->members[0].absent = 1;
  const Ptr<u8> mask(0x08970000);
  EXPECT_EQ(NetMatch_HostCheckPlayers(g(), mask), 1);
  EXPECT_EQ(g_NetSession->members[0].absent, 0);
  // Team 1 loses its only player. Two players are still on team 0, yet the round may not go on,
  // and the mask names player 2 as 1 << 2 = 0x04.
  player(2)->lost = 1;
  EXPECT_EQ(NetMatch_HostCheckPlayers(g(), mask), 0);
  EXPECT_EQ(*mask, 0x04);
}

TEST_F(RoundTest, TheQuitAndWaitingTextsAreDrawnByState) {
  m.fake(Mes_SetStateWord8);
  struct Case {
    bool host;
    u8 phase;
    std::vector<std::pair<s32, s32>> shown;
  };
  // Phase 2 asks the same question on both sides. Phase 3, the lost host, exists only for a
  // client, so the host draws nothing there. The waiting text belongs to phase 1 on the host and
  // phase 25 on the client.
  const Case cases[] = {
      {true, 2, {{0x1550, 1}}},
      {false, 2, {{0x1550, 1}}},
      {false, 3, {{0x154F, 1}}},
      {true, 3, {}},
      {true, 1, {{0x1706, 1}}},
      {false, 25, {{0x1706, 1}}},
      {true, 18, {}},
  };
  for (const Case& c : cases) {
    messages.clear();
    work()->phase = c.phase;
    if (c.host)
      NetMatch_HostDraw(g(), task());
    else
      NetMatch_ClientDraw(g(), task());
    EXPECT_EQ(messages, c.shown) << c.host << " " << int(c.phase);
  }
  // With the in-match menu open the quit text waits.
  task().store<u32>(124, open_window(-16));
  messages.clear();
  work()->phase = 2;
  NetMatch_HostDraw(g(), task());
  EXPECT_TRUE(messages.empty());
}

// ---- the evaluation ---------------------------------------------------------------------------------

class RoundEvalTest : public RoundTest {
 protected:
  // The defaults describe a player who is still in the contest: nothing scored, but with lives
  // left. Tests that assign three values keep lives at true.
  struct Player {
    s32 score = 0, kills = 0, deaths = 0;
    bool lives = true;
  };
  void SetUp() override {
    RoundTest::SetUp();
    m.fake(NetStats_GetScore, [this](Game, s32 i) { return players[i].score; });
    m.fake(NetStats_GetKills, [this](Game, s32 i) { return players[i].kills; });
    m.fake(NetStats_GetDeaths, [this](Game, s32 i) { return players[i].deaths; });
    m.fake(NetStats_HasLivesLeft, [this](Game, s32 i) -> s32 { return players[i].lives; });
    m.fake(NetRules_GetValue3, [this](Game) { return score_target; });
    m.fake(NetRules_GetValue12, [this](Game) { return kill_target; });
    m.fake(NetMatch_IsTimeUp, [this](Game) -> s32 { return time_up; });
    m.fake(NetStats_SumTeams);
    m.fake(NetStats_GetTeamAlive, [this](Game, s32 t) { return alive_count[t]; });
    m.fake(NetStats_GetModeCounterD, [this](Game, s32 t) { return humans[t]; });
    m.fake(NetStats_GetTeamScore, [this](Game, s32 t) { return team_score[t]; });
    m.fake(NetStats_GetTeamKills, [this](Game, s32 t) { return team_kills[t]; });
    // The tally answers with the higher team score, 0x21 or 0x22, and with 0x13 on a tie: both
    // teams and the draw bit.
    m.fake(NetStats_ResultByTallyA, [this](Game) {
      return team_score[0] > team_score[1] ? 0x21 : team_score[1] > team_score[0] ? 0x22 : 0x13;
    });
    open_session(3, 0);
  }
  // The byte is filled with 0xEE first, so an evaluator that returns without writing a result is
  // noticed.
  u8 eval(s32 (*fn)(Game, Ptr<u8>), s32* decided = nullptr) {
    const Ptr<u8> out(0x08970010);
    *out = 0xEE;
    const s32 d = fn(g(), out);
    if (decided) *decided = d;
    return *out;
  }

  Player players[4];
  s32 score_target = 1000, kill_target = 10;
  bool time_up = false;
  s32 alive_count[2] = {1, 1}, humans[2] = {1, 1}, team_score[2] = {0, 0}, team_kills[2] = {0, 0};
};

// These four have the plain signature that eval() takes as a function pointer, and pass the call
// on unchanged.
s32 round_eval_score_solo(Game g, Ptr<u8> o) { return NetMode_EvalScoreSolo(g, o); }
s32 round_eval_kills_solo(Game g, Ptr<u8> o) { return NetMode_EvalKillsSolo(g, o); }
s32 round_eval_score_team(Game g, Ptr<u8> o) { return NetMode_EvalScoreTeam(g, o); }
s32 round_eval_kills_team(Game g, Ptr<u8> o) { return NetMode_EvalKillsTeam(g, o); }

// The low bits of a result name players, bit i for player i. Equal scores are ranked by fewer
// deaths, so the test swaps the deaths to show that the order of the players plays no part.
TEST_F(RoundEvalTest, ScoreTiesAreBrokenByDeathsInEitherOrder) {
  g_NetSession->members[2].absent = 1;
  players[2].score = 50;  // absent: no candidate
  // Scores are level at 10 and player 0 has 3 deaths against 5, so he leads alone with 0x01. The
  // round goes on, as no limit has been reached.
  players[0] = {10, 0, 3};
  players[1] = {10, 0, 5};
  s32 decided = -1;
  EXPECT_EQ(eval(round_eval_score_solo, &decided), 0x01);
  EXPECT_EQ(decided, 0);
  players[0].deaths = 5;
  players[1].deaths = 3;
  EXPECT_EQ(eval(round_eval_score_solo), 0x02);
  players[0].deaths = 3;
  time_up = true;
  // Score and deaths are now equal, so the time ends it as a draw of players 0 and 1: 0x80 | 0x10
  // | 0x03 = 0x93.
  EXPECT_EQ(eval(round_eval_score_solo, &decided), 0x80 | 0x10 | 0x03);
  EXPECT_EQ(decided, 1);
  time_up = false;
  // 1000 reaches the score target exactly, which is enough to win without the time.
  players[0].score = 1000;
  EXPECT_EQ(eval(round_eval_score_solo), 0x21);
}

// With nobody left the best ranked win, and player 2 with 5 points is not among them. One more
// death for player 1 breaks the tie and turns the draw into a win for player 0.
TEST_F(RoundEvalTest, EverybodyOutOrOneLeftWithLivesEndsTheScoreContest) {
  players[0] = {10, 0, 3, false};
  players[1] = {10, 0, 3, false};
  players[2] = {5, 0, 0, false};
  EXPECT_EQ(eval(round_eval_score_solo), 0x50 | 0x03);
  players[1].deaths = 4;
  EXPECT_EQ(eval(round_eval_score_solo), 0x20 | 0x01);
  // Being the only one with lives outranks the score: player 2 has the fewest points and still
  // wins, with 1 << 2 = 0x04.
  players[2].lives = true;
  s32 decided = 0;
  EXPECT_EQ(eval(round_eval_score_solo, &decided), 0x04);  // the last player with lives wins alone
  EXPECT_EQ(decided, 1);
}

TEST_F(RoundEvalTest, TheKillContestDecidesByTargetScoreOrTime) {
  players[0] = {100, 10, 1};
  players[1] = {100, 10, 1};
  EXPECT_EQ(eval(round_eval_kills_solo), 0x50 | 0x03);  // target reached with a draw
  players[1].kills = 4;
  players[0].kills = 6;
  s32 decided = 1;
  // Below the target the running result joins the leaders of both rankings: player 0 by kills,
  // players 0 and 1 by score. That is 0x03, and nothing is decided.
  EXPECT_EQ(eval(round_eval_kills_solo, &decided), 0x01 | 0x03);  // kill leader and score leaders
  EXPECT_EQ(decided, 0);
  time_up = true;
  // Once the time is up the kill ranking counts alone, so player 1 drops out although his score is
  // level.
  EXPECT_EQ(eval(round_eval_kills_solo), 0x01 | 0x40 | 0x80);
  players[1].kills = 6;
  // Players 0 and 1 tie at 6 kills. The score then decides, and player 2 leads it with 200 without
  // a single kill.
  players[2].score = 200;  // ties on kills, the score ranking has one leader
  players[1].score = 100;
  EXPECT_EQ(eval(round_eval_kills_solo), 0x80 | 0x04 | 0x20);
  score_target = 150;
  time_up = false;
  // 200 points pass the lowered score target of 150, so the score can end a kill contest before
  // the time does.
  EXPECT_EQ(eval(round_eval_kills_solo), 0x20 | 0x04);
}

TEST_F(RoundEvalTest, TeamContestsClampTheTeamValuesAndDecideByTheTeams) {
  g_NetMatchState->team_values[0] = 12345678;
  g_NetMatchState->team_values[1] = -12345678;
  s32 decided = 1;
  // While the round is open the tally's high bits are masked off: 0x13 becomes 0x03, both teams
  // leading, with no draw shown yet.
  EXPECT_EQ(eval(round_eval_score_team, &decided), 0x13 & 0x0F);
  EXPECT_EQ(decided, 0);
  // The evaluator also limits the stored team values to seven digits in both directions.
  EXPECT_EQ(g_NetMatchState->team_values[0], 9999999);
  EXPECT_EQ(g_NetMatchState->team_values[1], -9999999);

  humans[0] = humans[1] = 0;  // only computer units in play: decided by score at once
  team_score[1] = 5;
  EXPECT_EQ(eval(round_eval_score_team, &decided), 0x22);
  EXPECT_EQ(decided, 1);
  // A team with nobody alive loses whatever the score is. Team 1 wins here, and below team 0 wins
  // although it trails 0 to 5.
  alive_count[0] = 0;
  EXPECT_EQ(eval(round_eval_score_team), 0x42);
  alive_count[0] = 1;
  alive_count[1] = 0;
  EXPECT_EQ(eval(round_eval_score_team), 0x41);

  // The state of the score checks carries over: the team scores are 0 and 5, and team 1 has nobody
  // alive. Both teams reach the target of 10, and the score breaks the tie for team 1.
  team_kills[0] = 10;
  team_kills[1] = 10;
  EXPECT_EQ(eval(round_eval_kills_team), 0x22);
  team_kills[1] = 3;
  EXPECT_EQ(eval(round_eval_kills_team), 0x41);
  team_kills[0] = 2;
  time_up = true;
  // Neither team reaches 10, so the time decides by kills, 2 against 3, for team 1: 0x42 | 0x80 =
  // 0xC2.
  EXPECT_EQ(eval(round_eval_kills_team), 0x42 | 0x80);
}

TEST_F(RoundEvalTest, TheModeQueriesAndTheTargetMessage) {
  m.fake(NetRules_GetValue11, [](Game) { return 7; });
  // Mode 1 returns the kill target, modes 4 and 5 the faked value 7. The other modes have no such
  // number and give -1.
  const s32 expected[6] = {-1, 10, -1, -1, 7, 7};
  for (u8 mode = 0; mode < 6; ++mode) {
    g_NetRules->mode = mode;
    EXPECT_EQ(NetMatch_QueryModeValue(g()), expected[mode]) << int(mode);
  }
  auto& radio = m.fake(Radio_QueueMatchMessage);
  // option12 picks the threshold: entry 2 is set to 3 kills here.
  m.poke<u8>(k_NetTargetThresholds.addr + 2, 3);
  g_NetRules->option12 = 2;
  g_NetRules->mode = 1;
  players[0].kills = 2;
  NetMatch_CheckTargetReached(g());
  EXPECT_EQ(radio.count(), 0u);
  players[0].kills = 3;
  // The second call finds the same 3 kills and must stay silent, as the message is queued once in
  // a round and not on each frame.
  NetMatch_CheckTargetReached(g());
  NetMatch_CheckTargetReached(g());
  ASSERT_EQ(radio.count(), 1u);
  EXPECT_EQ(std::get<0>(radio[0]), 8300);

  g_NetMatchState->team_bytes[1] = 9;
  EXPECT_EQ(NetMatch_GetTeamByte(g(), 1), 9);
}

// The rule units go to fixed entity slots, the two sides six slots apart, and each further unit
// takes the next slot on both sides.
TEST_F(RoundEvalTest, TheRuleUnitsAndTheStaticTables) {
  auto& spawned_units = m.fake(Entity_SpawnSlot);
  m.fake(Entity_SetSlotLevel);
  g_NetRules->units_b = 1;
  g_NetRules->units_a = 2;
  NetMatch_SpawnRuleUnits(g());
  std::vector<s32> slots;
  for (size_t i = 0; i < spawned_units.count(); ++i) slots.push_back(std::get<0>(spawned_units[i]));
  // One units_b pair fills 16 and 22. Two units_a pairs fill 28 and 34, then 29 and 35, after the
  // units_b pair.
  EXPECT_EQ(slots, (std::vector<s32>{16, 22, 28, 34, 29, 35}));

  // Three different values make each coordinate of the built vectors traceable to its constant;
  // the first of the 28 is (A, A) and the last (C, B).
  m.plant(k_NetStaticCoordA, 1.0f);
  m.plant(k_NetStaticCoordB, 2.0f);
  m.plant(k_NetStaticCoordC, 3.0f);
  NetSync_StaticInitEntry(g());
  const Vec4 first = (*g_NetStaticVectors)[0], last = (*g_NetStaticVectors)[27];
  EXPECT_EQ(first.x, 1.0f);
  EXPECT_EQ(first.z, 1.0f);
  EXPECT_EQ(last.x, 3.0f);
  EXPECT_EQ(last.z, 2.0f);
  EXPECT_EQ(m.peek<f32>(0x08ab2c70 + 16 * 3), 1.0f);  // table 5's (A, C)
  EXPECT_EQ(m.peek<f32>(0x08ab2c70 + 16 * 3 + 8), 3.0f);
}

}  // namespace
