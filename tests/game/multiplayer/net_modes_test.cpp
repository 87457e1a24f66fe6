// The battle-mode screens: their common steps (entry, the wait for the other consoles, the fade,
// play, leaving, the round end, the late update and the draw), the score battle and kill race
// screens' team mirror, and flag capture's screens, escorts and round evaluator; the round's
// own steps and the statistics are faked.
#include <map>
#include <string>
#include <vector>

#include "game/engine/fade/fade.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/timing/frame_timer.h"
#include "game/mission/mission.h"
#include "game/mission/radio/radio_queue.h"
#include "game/player/player.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/hud/hud.h"
#include "game/hud/panels/panels.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/modes/flags.h"
#include "game/multiplayer/modes/modes.h"
#include "game/multiplayer/net_sync.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/units/slot_services.h"
#include "tests/game/multiplayer/net_task_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace net_test;

// Base fixture for the battle-mode screens. The faked steps append a word to `trace` when a screen
// calls them, so one comparison of `trace` checks which steps ran, their arguments where these
// matter, and their order. The derived fixtures call this `SetUp` first and then replace some of
// the fakes, so a later `m.fake` on the same function has to win.
class ModeScreenTest : public NetTaskTest {
 protected:
  void SetUp() override {
    NetTaskTest::SetUp();
    // Builds a fake for a step whose arguments do not matter: the generic lambda accepts whatever
    // the faked function is passed and records the word alone. The word is captured by value
    // because the `note` parameter is gone by the time the fake runs.
    const auto note = [this](const std::string& what) { return [this, what](auto&&...) { trace.push_back(what); }; };
    m.fake(NetMatch_Reset, note("reset"));
    m.fake(NetMatch_SpawnAircraft, note("aircraft"));
    m.fake(NetMatch_SpawnRuleUnits, note("rule units"));
    m.fake(NetMatch_PlaceOnCircle, note("circle"));
    m.fake(NetMatch_PlaceStartPositions, note("start positions"));
    m.fake(NetSync_StartSendThread, note("send thread"));
    m.fake(Obj_SetRunMode, [this](Game, s32 mode) { trace.push_back("run mode " + std::to_string(mode)); });
    m.fake(NetWnd_OpenTaskWindow, note("window"));
    m.fake(NetWnd_Close, note("close"));
    m.fake(NetWnd_Show, note("show"));
    m.fake(Net_SetPhase, [this](Game, NetMatchP, s16 n) { trace.push_back("phase " + std::to_string(n)); });
    m.fake(Net_RecvAll, note("recv"));
    // Leaves nothing in `trace`, as do the reply and fader queries below, so a test can expect an
    // empty trace while a screen is merely waiting.
    m.fake(Net_PollPeers);
    // A test steers the wait for the other consoles through `replies`: 0 and 2 keep waiting, 1
    // goes on to the fade, and -1 leaves with an error.
    m.fake(Net_HostCollectReplies, [this](Game, NetMatchP, u8, u8, u8) { return replies; });
    // Starting a fade also makes the fader report that it is running. No fake ends it, so a test
    // that wants the round to start after a fade must set `fading` to false itself.
    m.fake(Fade_Start, [this](Game, FadeP, u8, f32) {
      trace.push_back("fade");
      fading = true;
    });
    m.fake(Fade_IsRunning, [this](Game, FadeP) -> s32 { return fading; });
    m.fake(NetMatch_StartRound, note("start"));
    m.fake(NetMatch_EndRound, note("end"));
    m.fake(Task_EnterState, note("enter"));
    m.fake(Task_SetNextState, [this](Game, ObjectP, u8 n) { trace.push_back("next " + std::to_string(n)); });
    // Keeps the address of the evaluator the screen hands over, and raises both teams' counts as a
    // received frame would. A value mirrored after this step therefore differs from one mirrored
    // before it: `alive[0]` of 3 reads as 4 afterwards.
    m.fake(NetMatch_HostFrame, [this](Game, ObjectP, FnPtr<NetRoundEvaluator> e) {
      trace.push_back("host frame");
      evaluator = e.addr();
      for (s32 t = 0; t < 2; ++t) ++alive[t], ++kills[t];
    });
    m.fake(NetMatch_ClientFrame, note("client frame"));
    m.fake(NetMatch_HostRoundEnd, note("host end"));
    m.fake(NetMatch_ClientRoundEnd, note("client end"));
    m.fake(NetMatch_HostDraw, note("host draw"));
    m.fake(NetMatch_ClientDraw, note("client draw"));
    m.fake(NetSync_WriteLocalState, note("write"));
    m.fake(NetMatch_CheckTargetReached, note("target"));
    m.fake(NetStats_GetTeamAlive, [this](Game, s32 t) { return alive[t]; });
    m.fake(NetStats_GetTeamKills, [this](Game, s32 t) { return kills[t]; });
    // The last argument is the address of a flag creation record, which is read here, while the
    // call runs. The word ends with the record's team and local marker, so "class 71 10" is class
    // 71 for team 1, not marked as local.
    m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16, Ptr<Vec4>, Ptr<Vec4>, ObjectP, u32 user) {
      const Ptr<NetFlagCreateRecord> r(user);
      trace.push_back("class " + std::to_string(cls) + " " + std::to_string(r->team) + std::to_string(r->local));
      return ObjectP();
    });
    m.fake(Entity_SpawnSlot, [this](Game, s32 n, s32 side, s32) {
      trace.push_back("slot " + std::to_string(n) + " side " + std::to_string(side));
    });
    m.fake(Entity_SetSlotLevel, [this](Game, s32 n, s32) { trace.push_back("level " + std::to_string(n)); });
    open_session(2, 0);
    // The task's work area is cleared byte by byte so that the error code, the phase and the mode
    // timers start at zero and nothing carries over into the first screen call.
    for (u32 i = 0; i < sizeof(NetTaskWork); ++i) m.poke<u8>(work().addr() + i, 0);
  }
  // Runs one message through a screen after forcing its state. A test that follows a screen's own
  // state changes calls the screen function directly for the later frames, since going through
  // here would overwrite the state just reached.
  template <typename Screen>
  s32 screen(const Screen& fn, u8 message, u8 state) {
    work()->phase = state;
    return fn(g(), task(), message, 0);
  }
  // The fakes of the ladder the flag capture, convoy race and core assault evaluators share: team
  // 0's summed score (team 1's far below the clamp), a tally result of 0x21, the humans each team
  // has in play, the time limit and a score target of 500. Returns the result byte, cleared.
  Ptr<u8> fake_round_ladder(s32 score0, s32 h0, s32 h1, bool time_up) {
    // Team 1's sum is put at -20000000, beyond the lowest value an evaluator may leave, so the
    // callers can check that it ends at -9999999 whichever rung of the ladder decides the round.
    m.fake(NetStats_SumTeams, [score0](Game) {
      g_NetMatchState->team_values[0] = score0;
      g_NetMatchState->team_values[1] = -20000000;
    });
    // The tally answers 0x21 whatever the scores are. A result of 0x21, or 0xA1 once the time is
    // up, thus shows that the evaluator took the tally's answer and did not work out a winner from
    // captures, arrivals or objectives.
    m.fake(NetStats_ResultByTallyA, [](Game) { return 0x21; });
    m.fake(NetStats_GetModeCounterD, [h0, h1](Game, s32 t) { return t == 0 ? h0 : h1; });
    m.fake(NetMatch_IsTimeUp, [time_up](Game) { return time_up ? 1 : 0; });
    m.fake(NetRules_GetValue3, [](Game) { return 500; });
    const Ptr<u8> out(0x08D70000u);
    *out = 0;
    return out;
  }

  std::vector<std::string> trace;
  // What the faked reply collection returns on the next update; 0 means that the wait goes on.
  s32 replies = 0;
  bool fading = false;
  // Address of the evaluator most recently passed to the host frame. Client frames do not touch
  // it.
  u32 evaluator = 0;
  // Team statistics served by the fakes. The host frame raises them on each call, so a test that
  // expects exact values has to set them again before each frame.
  s32 alive[2] = {3, 1};
  s32 kills[2] = {7, 9};
};

TEST_F(ModeScreenTest, EntryWaitFadeAndStartInOrder) {
  // Without team play the aircraft are placed on the circle; the last part of this test enters
  // again with team play and expects the start positions in the same place of the sequence.
  g_NetRules->team = 0;
  screen(NetMode_CombatHostScreen, MSG_UPDATE, kNetModeStateEntry);
  EXPECT_EQ(trace, (std::vector<std::string>{"reset", "aircraft", "rule units", "circle", "send thread", "run mode 4",
                                             "window", "phase 900", "recv"}));
  EXPECT_EQ(work()->phase, kNetModeStateWait);

  // Waiting: 0 and 2 stay; 1 fades in; the round starts on the first update with the fader idle.
  trace.clear();
  for (s32 r : {0, 2}) {
    replies = r;
    NetMode_CombatHostScreen(g(), task(), MSG_UPDATE, 0);
  }
  EXPECT_TRUE(trace.empty());
  replies = 1;
  // Called directly, not through `screen`, so the state the last update left is the one that runs.
  // The trace is not cleared from here until the round starts, and the list checked below covers
  // both transitions.
  NetMode_CombatHostScreen(g(), task(), MSG_UPDATE, 0);
  EXPECT_EQ(work()->phase, kNetModeStateFade);
  *g_NetTargetReached = 1;
  // The fader still runs because `Fade_Start` set `fading`, so this update must neither start the
  // round nor leave the fade state.
  NetMode_CombatHostScreen(g(), task(), MSG_UPDATE, 0);
  EXPECT_EQ(work()->phase, kNetModeStateFade);
  fading = false;
  NetMode_CombatHostScreen(g(), task(), MSG_UPDATE, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"show", "close", "fade", "run mode 0", "start"}));
  EXPECT_EQ(work()->phase, kNetModeStatePlay);
  // The flag was raised by hand during the fade; the round start has to clear it, or the new round
  // would begin with its target already counted as reached.
  EXPECT_EQ(*g_NetTargetReached, 0);

  // With team play: the start positions.
  trace.clear();
  // A value of 2 is enough for the start positions, so placement depends on the rule being
  // nonzero. The score mirror is stricter and wants exactly 1.
  g_NetRules->team = 2;
  screen(NetMode_CombatClientScreen, MSG_UPDATE, kNetModeStateEntry);
  EXPECT_EQ(trace[3], "start positions");
}

// A reply of -1 ends the wait. The screen returns to run mode 0, asks for state 51 and closes the
// window, and no "fade" word appears. The host screen reports error 2 and the client screen error
// 3, so the two cannot share one constant.
TEST_F(ModeScreenTest, EverybodyLostWhileWaitingLeavesWithoutAFade) {
  replies = -1;
  screen(NetMode_CombatHostScreen, MSG_UPDATE, kNetModeStateWait);
  EXPECT_EQ(work()->error_code, 2);
  EXPECT_EQ(trace, (std::vector<std::string>{"run mode 0", "next 51", "close"}));
  trace.clear();
  screen(NetMode_FlagClientScreen, MSG_UPDATE, kNetModeStateWait);
  EXPECT_EQ(work()->error_code, 3);
  EXPECT_EQ(trace, (std::vector<std::string>{"run mode 0", "next 51", "close"}));
}

TEST_F(ModeScreenTest, LateUpdateWritesOnlyInPlayAndTheFirstRoundEndStates) {
  // Sweeps the states from 0 to 59 so that a state which wrongly writes is caught as well as one
  // that fails to write. The trace is cleared per state, which makes its size the number of writes
  // of that state.
  for (s32 state = 0; state < 60; ++state) {
    trace.clear();
    screen(NetMode_FlagHostScreen, MSG_LATE_UPDATE, static_cast<u8>(state));
    // States 2, 3, 20 and 44 also belong to the round end, as the loop below shows, yet they must
    // not write the local state any more.
    const bool writes = state == 10 || state == 18 || state == 19;
    EXPECT_EQ(trace.size(), writes ? 1u : 0u) << state;
  }
  // The round-end states go to the round-end step; leaving ends the round; the draw by side.
  for (u8 state : {2, 3, 18, 19, 20, 44}) {
    trace.clear();
    screen(NetMode_CombatClientScreen, MSG_UPDATE, state);
    EXPECT_EQ(trace, (std::vector<std::string>{"client end"})) << int(state);
  }
  trace.clear();
  // Three calls share one trace. Leaving gives "end" and then "enter"; the two draw messages, both
  // sent in state 10, show that the host and client screens go to different draw steps.
  screen(NetMode_CombatHostScreen, MSG_UPDATE, kNetModeStateLeave);
  screen(NetMode_CombatHostScreen, MSG_DRAW10 + 15, 10);
  screen(NetMode_FlagClientScreen, MSG_DRAW10 + 15, 10);
  EXPECT_EQ(trace, (std::vector<std::string>{"end", "enter", "host draw", "client draw"}));
}

// The team byte is mirrored only when the team rule is exactly 1, and the mode picks its source.
// Mode 0 takes the units alive, 3 raised to 4 by the frame; mode 1 takes the kills, 9 raised to
// 10. With a team rule of 0 or 2 the marker 0xEE must survive.
TEST_F(ModeScreenTest, CombatHostMirrorsTeamBytesOnlyWithTeamPlayExactlyOne) {
  struct Case {
    u8 team, mode;
    u8 before0, after0;
  } cases[] = {{1, 0, 4, 4}, {1, 1, 10, 10}, {0, 0, 0xEE, 0xEE}, {2, 1, 0xEE, 0xEE}};
  for (const Case& c : cases) {
    g_NetRules->team = c.team;
    g_NetRules->mode = c.mode;
    // Set again for each case because the faked host frame raises both counts; without this the
    // expected 4 and 10 would hold for the first case alone.
    alive[0] = 3, kills[0] = 9;
    *NetMatch_TeamBytePtr(g(), 0) = 0xEE;
    trace.clear();
    screen(NetMode_CombatHostScreen, MSG_UPDATE, kNetModeStatePlay);
    // The mirror after the frame step reads the statistics the step has just received.
    EXPECT_EQ(*NetMatch_TeamBytePtr(g(), 0), c.after0) << int(c.team) << int(c.mode);
    EXPECT_EQ(trace, (std::vector<std::string>{"host frame", "target"}));
  }
  // The score battle's host screen passes `NetMode_EvalRound`. The check comes before the client
  // screen runs, and sees the address stored by the last host frame.
  EXPECT_EQ(evaluator, GAME_FN_TYPE(NetMode_EvalRound)::addr);
  trace.clear();
  screen(NetMode_CombatClientScreen, MSG_UPDATE, kNetModeStatePlay);
  EXPECT_EQ(trace, (std::vector<std::string>{"client frame", "target"}));
}

TEST_F(ModeScreenTest, FlagEntrySpawnsEscortsAndFlagsWithoutARunMode) {
  // With the escort rule at 1, each team gets one pair: slots 18 and 19 for team 0, 24 and 25 for
  // team 1. The trace shows all four spawns before the first level is set, unlike core assault,
  // where each spawn is followed at once by its level.
  g_NetRules->units_b = 1;
  // The local player is of team 1, so team 0's escorts are spawned on side 1 and team 1's on side
  // 0: the side is relative to the local player, not the team number.
  m.fake(Net_GetLocalTeam, [](Game) { return 1; });
  // The code sits in the top two bits of the entry: 0x40 >> 6 is 1, which matches team 1's flag
  // and gives "class 71 11". Below, 0x80 >> 6 is 2, which matches neither team.
  NetSlotsP(NetSlots_Get(g()))->entries[0][0] = 0x40;  // local code 1
  screen(NetMode_FlagHostScreen, MSG_UPDATE, kNetModeStateEntry);
  EXPECT_EQ(trace,
            (std::vector<std::string>{"reset", "aircraft", "slot 18 side 1", "slot 19 side 1", "slot 24 side 0",
                                      "slot 25 side 0", "level 18", "level 19", "level 24", "level 25", "class 71 00",
                                      "class 71 11", "start positions", "send thread", "window", "phase 900", "recv"}));
  // A slot code of 2 marks neither flag as the local team's; no escort pairs, no escorts.
  trace.clear();
  // Without escorts the flags follow directly after "reset" and "aircraft", at index 2. The faked
  // local team is still 1, yet team 1's flag is not marked as local, which shows that the marker
  // comes from the slot entry and not from `Net_GetLocalTeam`.
  g_NetRules->units_b = 0;
  NetSlotsP(NetSlots_Get(g()))->entries[0][0] = 0x80;
  screen(NetMode_FlagClientScreen, MSG_UPDATE, kNetModeStateEntry);
  EXPECT_EQ(trace[2], "class 71 00");
  EXPECT_EQ(trace[3], "class 71 10");
}

// In play the host copies the captures into the team bytes and the scores into the team words, and
// passes the player's flag byte on as status byte 3.
TEST_F(ModeScreenTest, FlagHostPublishesCapturesScoresAndTheModeByte) {
  m.fake(NetObj_GetCaptureCount, [](Game, s32 t) { return t == 0 ? 2 : 5; });
  m.fake(NetStats_GetTeamScore, [](Game, s32 t) { return 100 * (t + 1); });
  m.fake(NetMatch_GetPlayerFlagByte, [](Game, s32) { return 3; });
  auto& status = m.fake(NetMatch_SetStatusByte3);
  screen(NetMode_FlagHostScreen, MSG_UPDATE, kNetModeStatePlay);
  EXPECT_EQ(*NetMatch_TeamBytePtr(g(), 1), 5);
  EXPECT_EQ(*NetMatch_TeamWordPtr(g(), 1), 200);
  EXPECT_EQ(std::get<0>(status.calls.back()), 3);
  EXPECT_EQ(evaluator, GAME_FN_TYPE(NetMode_EvalFlag)::addr);
  screen(NetMode_FlagClientScreen, MSG_UPDATE, kNetModeStatePlay);
  // The second call comes from the client screen: a client publishes its own status byte too, and
  // its frame step is the last word in the trace.
  EXPECT_EQ(status.calls.size(), 2u);
  EXPECT_EQ(trace.back(), "client frame");
}

// Walks the decision ladder of flag capture. In the expected bytes the low bits name the leading
// team, 1 for team 0 and 2 for team 1; 0x20 goes with a decision by score, 0x40 with one by
// captures, and 0x80 is added when the time is up. So 0xC2 is time up, by captures, for team 1.
TEST_F(ModeScreenTest, FlagEvaluator) {
  // The captures of both teams, team 0's score, the humans each team has in play and the time
  // limit go in. The result byte and the return value come out; a return of 0 means that play goes
  // on even though the byte already names a leader.
  struct Case {
    s32 c0, c1, score0, h0, h1;
    bool time_up;
    u8 result;
    s32 decided;
  } cases[] = {
      {3, 3, 0, 1, 1, false, 0x21, 1},    // both reach the target: by score
      {3, 1, 0, 1, 1, false, 0x41, 1},    // team 0 reaches it
      {0, 3, 0, 1, 1, false, 0x42, 1},    // team 1 reaches it
      {0, 0, 500, 1, 1, false, 0x21, 1},  // score target
      {1, 0, 0, 1, 1, false, 0x01, 0},    // play goes on: the provisional leader
      {1, 1, 0, 1, 1, true, 0xA1, 1},     // time up, equal captures: by score
      {0, 2, 0, 1, 1, true, 0xC2, 1},     // time up, more captures for team 1
      {0, 0, 0, 0, 2, false, 0x02, 1},    // only team 1 has humans in play
      {2, 0, 0, 0, 0, false, 0x41, 1},    // nobody in play
  };
  for (const Case& c : cases) {
    // The case is captured by value, so the fake owns its copy and does not depend on the loop's
    // reference staying alive.
    m.fake(NetObj_GetCaptureCount, [c](Game, s32 t) { return t == 0 ? c.c0 : c.c1; });
    // The capture target is 3. Cases with one or two captures therefore stay below it and have to
    // be settled by a later rung or left open.
    m.fake(NetRules_GetValue11, [](Game) { return 3; });
    const Ptr<u8> out = fake_round_ladder(c.score0, c.h0, c.h1, c.time_up);
    EXPECT_EQ(NetMode_EvalFlag(g(), out), c.decided) << c.c0 << c.c1;
    EXPECT_EQ(*out, c.result) << c.c0 << " " << c.c1;
    // Checked for every case, as the clamp from -20000000 has to happen even when captures settle
    // the round and the scores are not needed.
    EXPECT_EQ(g_NetMatchState->team_values[1], -9999999);
  }
}

// Sets up a zone with round numbers. The mission header puts it at x 1000, z 2000 and the offset
// of 10 is added to both, so the axis stands at (1010, 2010). The radius is 100 at height 0 and
// shrinks by 0.1 for each unit of height, up to the ceiling at 500.
class ZoneTest : public ModeScreenTest {
 protected:
  void SetUp() override {
    ModeScreenTest::SetUp();
    m.plant(k_NetZoneCeiling, 500.0f);
    m.plant(k_NetZoneOffset, 10.0f);
    m.plant(k_NetZoneRadius, 100.0f);
    m.plant(k_NetZoneNarrowing, 0.1f);
    // One hold lasts 60 ticks, and the frame delta below is 1 tick, so in these tests a number of
    // frames is also a number of ticks.
    m.plant(k_NetZoneHoldHost, 60.0f);
    m.plant(k_NetZoneHoldClient, 60.0f);
    m.plant(k_NetZoneTotalHost, 1.5f);
    const Ptr<MissionHeader> stage(0x08D90000u);
    stage.store<f32>(16, 1000.0f);
    stage.store<f32>(20, 2000.0f);
    g_MissionScript->header = stage;
    // A zeroed block stands in for the player's aircraft. With its flags clear the aircraft counts
    // as flying; a test brings it down by setting 0x8000 in `frame_flags`.
    aircraft = ObjectP(0x08D91000u);
    for (u32 k = 0; k < 256; k += 4) m.poke<u32>(aircraft.addr() + k, 0);
    *g_PlayerTransform = aircraft;
    *g_ft_delta_60HzTicks = 1.0f;
  }
  // Asks about a free point. The point is passed in separately, but the answer also depends on the
  // state of the player's aircraft, as the last check of the cone test shows.
  s32 inside(f32 x, f32 y, f32 z) {
    const Ptr<Vec4> p(0x08D92000u);
    *p = Vec4{x, y, z, 0};
    return NetMode_ZoneContains(g(), p);
  }
  ObjectP aircraft;
};

TEST_F(ZoneTest, TheConeCeilingAndADownAircraft) {
  // The edge belongs to the zone: a distance of exactly 100 is inside and 100.5 is not.
  EXPECT_EQ(inside(1010.0f + 100.0f, 0.0f, 2010.0f), 1);  // at the edge
  EXPECT_EQ(inside(1010.0f + 100.5f, 0.0f, 2010.0f), 0);
  // At height 200 the radius is 100 - 200 * 0.1 = 80, so 80 along z is still inside and 81 is out.
  // The distance is taken in x and z, and the height acts through the radius.
  EXPECT_EQ(inside(1010.0f, 200.0f, 2010.0f + 80.0f), 1);  // the cone narrows: r = 80
  EXPECT_EQ(inside(1010.0f, 200.0f, 2010.0f + 81.0f), 0);
  // The point is on the axis, where the narrowed radius of about 49.9 would still hold it, so the
  // ceiling alone can turn it away.
  EXPECT_EQ(inside(1010.0f, 501.0f, 2010.0f), 0);  // above the ceiling
  aircraft->frame_flags = 0x8000;
  EXPECT_EQ(inside(1010.0f, 0.0f, 2010.0f), 0);
}

TEST_F(ZoneTest, HoldingScoresPerHoldTimeAndLeavingLosesTheTime) {
  auto& scores = m.fake(NetStats_AddScore);
  auto& totals = m.fake(NetMatch_AddModeTotal);
  aircraft->pos = Vec4{1010.0f, 0.0f, 2010.0f, 0};
  // The fader is idle by default, so this one update starts the round and enters play. The hold
  // time at work offset 8 must begin at zero.
  screen(NetMode_ZoneHostScreen, MSG_UPDATE, kNetModeStateFade);
  EXPECT_EQ(work().load<f32>(8), 0.0f);
  // 150 ticks with a hold of 60 give two awards, at 60 and 120, and leave 30 on the timer. The
  // remainder must be kept between frames, and an award must take off one hold and no more.
  for (s32 i = 0; i < 150; ++i) NetMode_ZoneHostScreen(g(), task(), MSG_UPDATE, 0);  // 2.5 T
  EXPECT_EQ(scores.calls.size(), 2u);
  EXPECT_EQ(std::get<1>(scores.calls[0]), 5);
  EXPECT_EQ(std::get<0>(totals.calls[0]), 1.5f);
  EXPECT_EQ(work().load<f32>(8), 30.0f);
  // Bit 0x4 of a player's flags says that the player is inside the zone; the entry cues read the
  // same bit.
  EXPECT_NE(g_NetMatchState->player_flags[0] & 0x4, 0);
  // A height of 600 is above the ceiling. A single frame outside drops the 30 ticks already held
  // and clears the inside bit.
  aircraft->pos.y = 600.0f;
  NetMode_ZoneHostScreen(g(), task(), MSG_UPDATE, 0);
  EXPECT_EQ(work().load<f32>(8), 0.0f);
  EXPECT_EQ(g_NetMatchState->player_flags[0] & 0x4, 0);
}

TEST_F(ZoneTest, EntryCuesByTeam) {
  auto& radio = m.fake(Radio_QueueMatchMessage);
  // Player 2 alone is of team 0, which is also the local team. With team play, player 2's entry is
  // thus a team mate's and stays silent, while players 1 and 3 give 8321. The local player's own
  // entry gives 8320 in both rounds.
  m.fake(Net_GetPlayerTeam, [](Game, s32 i) { return i == 2 ? 0 : 1; });
  m.fake(Net_GetLocalTeam, [](Game) { return 0; });
  open_session(4, 0);
  for (s32 team : {0, 1}) {
    g_NetRules->team = static_cast<u8>(team);
    radio.calls.clear();
    // Clears the memory of who was inside and marks all four players as inside, so that both
    // passes of the loop start with four fresh entries.
    for (s32 i = 0; i < 4; ++i) (*g_NetZoneInside)[i] = 0, g_NetMatchState->player_flags[i] = 0x4;
    NetMode_ZoneEntryCues(g());
    // The second call sees the same bits with the entries already remembered and must add no cue;
    // otherwise the radio would repeat them each frame.
    NetMode_ZoneEntryCues(g());  // once per entry
    std::vector<s32> cues;
    for (const auto& c : radio.calls) cues.push_back(std::get<0>(c));
    EXPECT_EQ(cues, team == 0 ? (std::vector<s32>{8320, 8321, 8321, 8321}) : (std::vector<s32>{8320, 8321, 8321}));
  }
  // Leaving is noticed when the inside bit has gone: the remembered entry is cleared as well, so
  // that coming back counts as a new entry.
  g_NetMatchState->player_flags[1] = 0;
  NetMode_ZoneEntryCues(g());
  EXPECT_EQ((*g_NetZoneInside)[1], 0);
}

// The solo evaluator's low bits form a mask of players, so a tie between players 0 and 1 is 0x03.
// When the time runs out on that tie the byte becomes 0xB3: the mask with 0x80 and 0x20 as
// elsewhere, and 0x10, which appears in the tied case alone.
TEST_F(ZoneTest, SoloEvaluatorKeepsTiesWithoutDeaths) {
  open_session(3, 0);
  g_NetRules->team = 0;
  struct Case {
    s32 s0, s1, s2, lives;  // lives: bit i = player i has lives left
    bool time_up;
    u8 result;
    s32 decided;
  } cases[] = {
      {50, 50, 10, 0x7, false, 0x03, 0},   // play goes on: both leaders
      {50, 50, 10, 0x7, true, 0xB3, 1},    // time up with a tie
      {90, 50, 10, 0x4, false, 0x01, 1},   // one player with lives: the score leader wins
      {90, 50, 10, 0x0, false, 0x21, 1},   // nobody with lives
      {200, 50, 10, 0x7, false, 0x21, 1},  // score target
  };
  // In the third case the one player with lives is player 2 (0x4 >> 2 is 1), yet player 0 wins
  // with 90 points. Having one survivor ends the round; it does not choose the winner.
  for (const Case& c : cases) {
    m.fake(NetStats_GetScore, [c](Game, s32 i) { return i == 0 ? c.s0 : i == 1 ? c.s1 : c.s2; });
    m.fake(NetStats_HasLivesLeft, [c](Game, s32 i) { return (c.lives >> i) & 1; });
    m.fake(NetMatch_IsTimeUp, [c](Game) { return c.time_up ? 1 : 0; });
    m.fake(NetRules_GetValue3, [](Game) { return 100; });
    const Ptr<u8> out(0x08D70000u);
    // The byte is not cleared between cases. The expected 0x01 directly after 0xB3 shows that the
    // evaluator has to overwrite the whole byte and not merely add bits to it.
    EXPECT_EQ(NetMode_EvalZone(g(), out), c.decided);
    EXPECT_EQ(*out, c.result) << c.s0 << " " << c.lives;
  }
}

// Core assault: two cores (slots 32, 35) and their generators (28, 29) as zeroed units; the
// local player is of team 0 unless a test says otherwise.
class CoreTest : public ModeScreenTest {
 protected:
  void SetUp() override {
    ModeScreenTest::SetUp();
    for (s32 slot : {28, 29, 32, 35}) {
      // Each unit gets a 0x200 stride, of which 0x140 bytes are zeroed, so units of different
      // slots never overlap. Slot 28, for example, lies 0x3800 past the base.
      const UnitP u(kCoreUnits + 0x200u * static_cast<u32>(slot));
      for (u32 k = 0; k < 0x140; k += 4) m.poke<u32>(u.addr() + k, 0);
      units[slot] = u;
    }
    // A slot without an entry in `units` yields a null unit, so a test can remove a core by
    // erasing it from the map.
    m.fake(Entity_SlotObject, [this](Game, s32 n) {
      const auto it = units.find(n);
      return it == units.end() ? UnitP() : it->second;
    });
    m.fake(Net_GetPlayerTeam, [this](Game, s32) { return local_team; });
    m.fake(Net_GetLocalTeam, [this](Game) { return local_team; });
    m.fake(Entity_SetSideUnitsState, [this](Game, s32 side, s32 state) {
      trace.push_back("side " + std::to_string(side) + " state " + std::to_string(state));
    });
    // Copies the fields of the hit message during the call, since the record behind `arg` need not
    // outlive it.
    m.fake(Obj_Notify, [this](Game, ObjMgrP, ObjectP o, u8 msg, u32 arg) -> s32 {
      const Ptr<NetHitMsg> hit(arg);
      hits.push_back({o.addr(), msg, hit->kind, hit->damage, hit->attacker});
      return 0;
    });
    radio = &m.fake(Radio_QueueMatchMessage);
    flash = &m.fake(Hud_StartSlotFlash);
    m.fake(Hud_SetLabelVariant);
    m.plant(k_NetCoreFirstTimer, 600.0f);
    m.plant(k_NetCoreSecondTimer, 1200.0f);
    m.plant(k_NetCoreGaugeTop, 1.0f);
    m.plant(k_NetCoreCueCooldown, 90.0f);
    *g_ft_deltaRounded = 1.0f;
    *g_ft_delta_60HzTicks = 1.0f;
    // Has to come after the units have been created, because it writes hit points and flags into
    // both cores.
    reset_core();
  }
  // Both sides shielded, both cores standing at 400.
  void reset_core() {
    for (s32 i = 0; i < 2; ++i) {
      // The shield state and the proposal are set together. A proposal that differed from the
      // state would be a pending step, which the next shield update would take.
      g_NetCoreState->shield[i] = g_NetCoreState->proposal[i] = kNetCoreShielded;
      g_NetCoreState->destroyed[i] = g_NetCoreState->shield_down[i] = 0;
      g_NetCoreState->first_timer[i] = g_NetCoreState->second_timer[i] = 0.0f;
      units[kNetCoreSlots[i]]->hit_points = 400;
      units[kNetCoreSlots[i]]->unit_flags = 0x200000;
    }
  }
  // One frame of play's shield steps.
  void frame() {
    NetMode_CoreUpdateShields(g());
    NetMode_CoreExposureCues(g());
  }
  std::vector<s32> cues() const {
    std::vector<s32> out;
    for (const auto& c : radio->calls) out.push_back(std::get<0>(c));
    return out;
  }
  // The status byte carries one nibble per team, team 0 in the low one. The two low bits of a
  // nibble are the shield state (0 exposed, 1 exposed late, 2 shielded) and 0x8 means the core is
  // destroyed. So 0x22 is both shielded, 0x02 is team 1's core exposed, and 0x2A is team 0's core
  // destroyed.
  u8 status() { return g_NetMatchState->status[2]; }

  static constexpr u32 kCoreUnits = 0x08DA0000;
  struct Hit {
    u32 target;
    u8 msg;
    s16 kind, damage;
    u32 attacker;
  };
  std::map<s32, UnitP> units;
  std::vector<Hit> hits;
  std::vector<f32> gauge;  // Entity_SetSharedValue
  s32 local_team = 0;
  decltype(&m.fake(Radio_QueueMatchMessage)) radio = nullptr;
  decltype(&m.fake(Hud_StartSlotFlash)) flash = nullptr;
};

TEST_F(CoreTest, SetUpSpawnsTheRowsGeneratorsAndShieldedCores) {
  local_team = 1;
  g_NetRules->option7 = 9;  // past the table: its last row
  g_NetRules->option13 = 2;
  // A row holds escort numbers, with -1 for none. Numbers 4 and 5 become slots 20 and 21 for team
  // 0 and 26 and 27 for team 1, so the bases are 16 and 22.
  for (s32 k = 0; k < 6; ++k) (*k_NetCoreEscortRows)[3][k] = static_cast<s8>(k < 2 ? 4 + k : -1);
  (*k_NetCoreHitPoints)[2] = 900;
  (*k_NetCoreGeneratorHitPoints)[2] = 300;
  // The old side bits, here all four set, must be replaced and not added to: a leftover bit would
  // put the core on two sides at once. The shield bit 0x200000 has to survive.
  units[32]->unit_flags = 0xF | 0x200000;
  units[28]->unit_flags = 0x40000000;
  // Generator 28's spawn record: its parameter row takes the generator's hit points too.
  const RecordP spawn(0x08DB0000u);
  const Ptr<UnitParamRow> row(0x08DB1000u);
  spawn->param_row = row;
  row->base_hit_points = 1;
  g_EntitySlots[28]->record = spawn;
  NetMode_CoreSetup(g());
  EXPECT_EQ(row->base_hit_points, 300);
  EXPECT_EQ(trace,
            (std::vector<std::string>{"slot 20 side 1", "level 20", "slot 21 side 1", "level 21", "slot 26 side 0",
                                      "level 26", "slot 27 side 0", "level 27", "slot 28 side 1", "slot 29 side 0"}));
  // The local player is of team 1: team 0's core and generator are the opposing side's.
  EXPECT_EQ(units[32]->unit_flags, 0x40000000u | 0x200000u | 0x2u);
  EXPECT_EQ(units[35]->unit_flags & 0x4000000Fu, 0x40000004u);
  // The generator started with the protection bit 0x40000000 alone; the set-up has to take it off
  // so that the generator can be brought down, while both cores get it.
  EXPECT_EQ(units[28]->unit_flags, 0x2u);
  EXPECT_EQ(units[29]->unit_flags, 0x4u);
  EXPECT_NE(as_object(units[35])->flags & 0x8000000u, 0u);
  EXPECT_EQ(units[35]->hit_points, 900);
  EXPECT_EQ(units[29]->hit_points, 300);
  // The hit points last seen start at full strength. The radio step compares against them, so a
  // lower start could hide the first hit.
  EXPECT_EQ(g_NetCoreState->seen_hit_points[1], 900);
  EXPECT_EQ(status(), 0x22);
}

TEST_F(CoreTest, AGeneratorDownExposesItsCoreOnTheNextUpdateWithOneCue) {
  for (s32 own : {0, 1}) {
    reset_core();
    // `reset_core` leaves the generators alone, so the down and protected bits from the first pass
    // are cleared here.
    units[29]->unit_flags = 0;
    radio->calls.clear();
    flash->calls.clear();
    local_team = own;
    frame();
    EXPECT_EQ(status(), 0x22);
    // Bit 0x8000 marks a unit as down. The frame that notices it exposes the core, loads the first
    // timer with 600 and sets side 1 to state 0.
    units[29]->unit_flags |= 0x8000;  // team 1's generator falls
    frame();
    EXPECT_EQ(g_NetCoreState->shield[1], kNetCoreExposed);
    EXPECT_EQ(status(), 0x02);
    EXPECT_EQ(g_NetCoreState->first_timer[1], 600.0f);
    EXPECT_EQ(trace.back(), "side 1 state 0");
    for (s32 i = 0; i < 5; ++i) frame();
    // The shield is down and the generator protected; the cue came once.
    EXPECT_EQ(units[35]->unit_flags & 0x40200000u, 0u);
    EXPECT_NE(units[29]->unit_flags & 0x40000000u, 0u);
    EXPECT_EQ(flash->count(), 1u);
    // The flash is 29 when the enemy's core is exposed and 30 when it is the player's own. The
    // radio cue 8311 belongs to the enemy's core alone.
    EXPECT_EQ(std::get<0>(flash->calls[0]), own == 0 ? 29 : 30);
    EXPECT_EQ(cues(), own == 0 ? std::vector<s32>{8311} : std::vector<s32>{});
    // 600 less the five later frames: the frame that exposes the core loads the timer without
    // counting it down.
    EXPECT_EQ(g_NetCoreState->first_timer[1], 595.0f);
  }
}

TEST_F(CoreTest, TheCycleRunsBothTimersThenRaisesTheShield) {
  g_NetCoreState->shield[0] = g_NetCoreState->proposal[0] = kNetCoreExposed;
  // The first timer takes two frames to run down and the state changes on the third. The second
  // timer of 1 then needs one frame to run down and one to change the state; had it run alongside
  // the first, the shield would be back too early.
  g_NetCoreState->first_timer[0] = 2.0f;
  g_NetCoreState->second_timer[0] = 1.0f;
  for (s32 i = 0; i < 3; ++i) frame();
  EXPECT_EQ(g_NetCoreState->shield[0], kNetCoreExposedLate);
  EXPECT_EQ(g_NetCoreState->first_timer[0], 0.0f);
  for (s32 i = 0; i < 2; ++i) frame();
  EXPECT_EQ(g_NetCoreState->shield[0], kNetCoreShielded);
  EXPECT_EQ(trace, (std::vector<std::string>{"side 0 state 1", "side 0 state 2"}));
  frame();
  EXPECT_NE(units[32]->unit_flags & 0x40200000u, 0u);
}

// The states go round as 2, 0, 1, 2, and a console follows a peer only into the state directly
// after its own. From 2 it follows a peer at 0, but not one at 1, which may just as well be
// lagging behind. A value of 3 is no state and is ignored.
TEST_F(CoreTest, APeerOneStepAheadIsFollowedTwoStepsAheadIsNot) {
  struct Case {
    u8 local, peer, after;
  } cases[] = {{2, 0, 0}, {0, 1, 1}, {1, 2, 2}, {2, 1, 2}, {0, 2, 0}, {1, 0, 1}, {2, 2, 2}, {2, 3, 2}};
  for (const Case& c : cases) {
    g_NetCoreState->shield[1] = g_NetCoreState->proposal[1] = c.local;
    // Both timers are far from running out, so a change of state in these cases can come from the
    // peer's status and from nothing else.
    g_NetCoreState->first_timer[1] = g_NetCoreState->second_timer[1] = 500.0f;
    // Team 0's nibble stays at 2, its current state, and the peer's value goes into team 1's
    // nibble: a peer at 1 sends 0x12.
    NetMode_CoreApplyStatus(g(), 0x02 | c.peer << 4);
    NetMode_CoreUpdateShields(g());
    EXPECT_EQ(g_NetCoreState->shield[1], c.after) << int(c.local) << " " << int(c.peer);
  }
  // A later peer of the same frame does not take a proposed step back.
  g_NetCoreState->shield[0] = g_NetCoreState->proposal[0] = kNetCoreShielded;
  // The low nibble 0 proposes exposing team 0's core. The next status still says 2, from a peer
  // that has not got there yet, and must not cancel the proposal before the shield update takes
  // it.
  NetMode_CoreApplyStatus(g(), 0x20);
  NetMode_CoreApplyStatus(g(), 0x22);
  EXPECT_EQ(g_NetCoreState->proposal[0], kNetCoreExposed);
}

TEST_F(CoreTest, ACoreAPeerSawDestroyedIsDestroyedWithItsFullHitPoints) {
  units[32]->hit_points = 275;
  // 0x08 in the low nibble reports team 0's core destroyed. The shield update then deals the core
  // a hit worth all its 275 hit points, with no attacker, so that its destruction goes through the
  // normal hit message on this console too.
  NetMode_CoreApplyStatus(g(), 0x08 | 0x22);
  NetMode_CoreApplyStatus(g(), 0x22);  // the bit never clears
  NetMode_CoreUpdateShields(g());
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].target, units[32].addr());
  EXPECT_EQ(hits[0].msg, MSG_HIT);
  EXPECT_EQ(hits[0].kind, -1);
  EXPECT_EQ(hits[0].damage, 275);
  EXPECT_EQ(hits[0].attacker, 0u);
  EXPECT_EQ(status(), 0x2A);
  // Once down it takes no more hits; a core down here is reported destroyed.
  units[32]->unit_flags |= 0x8000;
  units[35]->unit_flags |= 0x8000;
  NetMode_CoreUpdateShields(g());
  EXPECT_EQ(hits.size(), 1u);
  EXPECT_EQ(status(), 0xAA);
}

TEST_F(CoreTest, TheLabelCountsBothTimersWhileExposed) {
  m.poke_str(k_NetCoreHostLabelFormat.addr(), "%d:%02d");
  auto& words = m.fake(Hud_SetSlotWord);
  g_NetCoreState->shield[1] = kNetCoreExposedLate;
  g_NetCoreState->first_timer[1] = 0.0f;
  // The label shows the sum of both timers as seconds and sixtieths: 1865 ticks are 31 * 60 + 5,
  // hence "31:05", and the half tick is dropped.
  g_NetCoreState->second_timer[1] = 1865.5f;
  units.erase(32);  // a missing core is skipped
  screen(NetMode_CoreHostScreen, MSG_LATE_UPDATE, kNetModeStateFade);
  // Labels take 16 bytes per team, so team 1's host label is at +16. The client labels follow the
  // two host labels, which puts team 1's client label 32 bytes further on.
  const u32 label = g_NetCoreState.ptr().at(&NetCoreState::host_labels).addr() + 16;
  EXPECT_EQ(m.peek_str(label), "31:05");
  // The core keeps a pointer to the label text at offset 160, and the HUD receives the same
  // address. Both have to be taken back to 0 when the shield returns, as checked below.
  EXPECT_EQ(units[35].load<u32>(160), label);
  ASSERT_EQ(words.count(), 1u);
  EXPECT_EQ(words.calls[0], std::make_tuple(1u, label));
  // Shielded again: taken from the core and the HUD. The client screen writes its own labels.
  g_NetCoreState->shield[1] = kNetCoreShielded;
  screen(NetMode_CoreClientScreen, MSG_LATE_UPDATE, kNetModeStatePlay);
  EXPECT_EQ(units[35].load<u32>(160), 0u);
  EXPECT_EQ(words.calls[1], std::make_tuple(1u, 0u));
  g_NetCoreState->shield[1] = kNetCoreExposed;
  g_NetCoreState->first_timer[1] = 59.0f;
  g_NetCoreState->second_timer[1] = 0.0f;
  screen(NetMode_CoreClientScreen, MSG_LATE_UPDATE, kNetModeStatePlay);
  EXPECT_EQ(m.peek_str(label + 32), "0:59");
}

TEST_F(CoreTest, RadioCuesAndTheGauge) {
  m.fake(Entity_SetSharedValue, [this](Game, f32 v) { gauge.push_back(v); });
  g_NetRules->option13 = 1;
  (*k_NetCoreHitPoints)[1] = 400;
  // The enemy core at 0: 8312 every frame; the own core hit: 8310, then the cool-down.
  units[35]->hit_points = 0;
  // Damage is found by comparing the core's hit points with those last seen: 300 against 400 is a
  // hit on the player's own core.
  g_NetCoreState->seen_hit_points[0] = 400;
  units[32]->hit_points = 300;
  for (s32 i = 0; i < 3; ++i) NetMode_CoreRadio(g());
  EXPECT_EQ(cues(), (std::vector<s32>{8312, 8310, 8312, 8312}));
  // The cool-down of 90 is set in the first frame and already counts in that frame, so three
  // frames leave 87.
  EXPECT_EQ(g_NetCoreState->cue_cooldown, 87.0f);
  // A second hit within the cool-down gives no 8310; the fifth cue is the 8312 that comes every
  // frame.
  units[32]->hit_points = 200;
  NetMode_CoreRadio(g());
  EXPECT_EQ(cues().size(), 5u);

  // The gauge: K - hp / full, never above K, and K for a table entry of 0.
  for (s16 hp : {100, -50}) {
    units[32]->hit_points = hp;
    NetMode_CoreDamageGauge(g());
  }
  (*k_NetCoreHitPoints)[1] = 0;
  NetMode_CoreDamageGauge(g());
  EXPECT_EQ(gauge, (std::vector<f32>{0.75f, 1.0f, 1.0f}));
}

TEST_F(CoreTest, PlayMirrorsObjectivesAndScoresForTheClients) {
  // The value is a bit mask with one bit per team: 2 sets team 1's byte to 1 and team 0's to 0.
  // The evaluator later reads the objectives from these bytes.
  m.fake(Entity_GetSideFlags, [](Game) { return 2; });
  m.fake(NetStats_GetTeamScore, [](Game, s32 t) { return 10 * (t + 1); });
  m.fake(Entity_SetSharedValue);
  screen(NetMode_CoreHostScreen, MSG_UPDATE, kNetModeStatePlay);
  EXPECT_EQ(*NetMatch_TeamBytePtr(g(), 0), 0);
  EXPECT_EQ(*NetMatch_TeamBytePtr(g(), 1), 1);
  EXPECT_EQ(*NetMatch_TeamWordPtr(g(), 1), 20);
  EXPECT_EQ(evaluator, GAME_FN_TYPE(NetMode_EvalCore)::addr);
  trace.clear();
  screen(NetMode_CoreClientScreen, MSG_UPDATE, kNetModeStatePlay);
  EXPECT_EQ(trace, (std::vector<std::string>{"client frame"}));
  // Entry: start positions then the set-up, run mode 4; the round start clears the cool-down.
  trace.clear();
  g_NetRules->option7 = 0;
  (*k_NetCoreEscortRows)[0][0] = -1;  // no escorts
  screen(NetMode_CoreHostScreen, MSG_UPDATE, kNetModeStateEntry);
  EXPECT_EQ(trace, (std::vector<std::string>{"reset", "aircraft", "start positions", "slot 28 side 0", "slot 29 side 1",
                                             "send thread", "run mode 4", "window", "phase 900", "recv"}));
  auto& cleared = m.fake(NetMatch_ClearModeCounter);
  // The cool-down outlives a round in the shared state, so the round start clears it; otherwise
  // the first hit of a new round could go without its cue.
  g_NetCoreState->cue_cooldown = 5.0f;
  screen(NetMode_CoreClientScreen, MSG_UPDATE, kNetModeStateFade);
  EXPECT_EQ(cleared.count(), 1u);
  EXPECT_EQ(g_NetCoreState->cue_cooldown, 0.0f);
}

// The same ladder as flag capture, with the objective bytes in place of the captures. An objective
// held by one team wins outright, 0x41 or 0x42; held by both, the tally decides. With nobody in
// play the tally decides as well.
TEST_F(CoreTest, Evaluator) {
  struct Case {
    u8 byte0, byte1;
    s32 score0, h0, h1;
    bool time_up;
    u8 result;
    s32 decided;
  } cases[] = {
      {1, 1, 0, 1, 1, false, 0x21, 1},    // both objectives: by score
      {1, 0, 0, 1, 1, false, 0x41, 1},    // team 0's objective
      {0, 1, 0, 1, 1, false, 0x42, 1},    // team 1's
      {0, 0, 500, 1, 1, false, 0x21, 1},  // score target
      {0, 0, 0, 1, 1, false, 0x01, 0},    // play goes on
      {0, 0, 0, 1, 1, true, 0xA1, 1},     // time up
      {0, 0, 0, 1, 0, false, 0x01, 1},    // only team 0 has humans in play
      {0, 0, 0, 0, 0, false, 0x21, 1},    // nobody
  };
  for (const Case& c : cases) {
    *NetMatch_TeamBytePtr(g(), 0) = c.byte0;
    *NetMatch_TeamBytePtr(g(), 1) = c.byte1;
    const Ptr<u8> out = fake_round_ladder(c.score0, c.h0, c.h1, c.time_up);
    EXPECT_EQ(NetMode_EvalCore(g(), out), c.decided);
    EXPECT_EQ(*out, c.result) << int(c.byte0) << int(c.byte1) << c.score0;
    EXPECT_EQ(g_NetMatchState->team_values[1], -9999999);
  }
}

// Convoy race: leaders and escorts come to life when their slot is spawned; a leader's slot of
// team t, wave w, group k is 40 + 20t + 5w + k with one escort 100 + that, and its handle is its
// address. The lines: team 0 at x 1000, team 1 at 2000; the local player is of team 0.
class ConvoyTest : public ModeScreenTest {
 protected:
  void SetUp() override {
    ModeScreenTest::SetUp();
    m.fake(Entity_SpawnSlot, [this](Game, s32 n, s32 side, s32) {
      trace.push_back("slot " + std::to_string(n) + " side " + std::to_string(side));
      // Wave leaders and escorts use slots up to 179, and the markers are numbered from 200 on, so
      // a marker never takes a convoy unit's place. Setting `no_objects` models spawns that
      // produce nothing.
      if (n < 200 && !no_objects) make_unit(n);
    });
    m.fake(Entity_SlotObject, [this](Game, s32 n) {
      const auto it = units.find(n);
      return it == units.end() ? UnitP() : it->second;
    });
    m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) {
      for (const auto& [n, u] : units)
        if (u.addr() == h) return as_object(u);
      return ObjectP();
    });
    m.fake(Obj_ToHandle, [](Game, ObjMgrP, ObjectP o) { return o.addr(); });
    m.fake(Obj_SetState, [this](Game, ObjectP o, u8 state) { dying.push_back({o.addr(), state}); });
    m.fake(Obj_SpawnClass, [this](Game, s32 cls, s16 sub, Ptr<Vec4> at, Ptr<Vec4>, ObjectP, u32) {
      const UnitP u = make_unit(200 + static_cast<s32>(markers.size()));
      markers.push_back({cls, sub, *at, u});
      return as_object(u);
    });
    m.fake(Net_GetLocalTeam, [this](Game) { return local_team; });
    m.fake(Hud_SetLabelVariant);
    m.fake(Hud_SetMeterValue, [this](Game, f32 v) { meter = v; });
    m.fake(NetStats_ShareTeamAward, [this](Game, s32 t) { trace.push_back("award " + std::to_string(t)); });
    flash = &m.fake(Hud_StartSlotFlash);
    radio = &m.fake(Radio_QueueMatchMessage);
    *g_ft_delta_60HzTicks = 1.0f;
    m.plant(k_NetConvoyProgressTop, 1.0f);
    // The host and client delays differ, 120 against 150, so a test can tell from the cool-down
    // which side's constant was used.
    m.plant(k_NetConvoyLastCueDelayHost, 120.0f);
    m.plant(k_NetConvoyLastCueDelayClient, 150.0f);
    m.plant(k_NetConvoyCueCooldown, 60.0f);
    m.plant(k_NetConvoyNearDistance, 300.0f);
    m.plant(k_NetConvoyNearCooldown, 200.0f);
    for (u32 v = 0; v < 2; ++v) (*k_NetConvoyLines)[v][0] = 1000.0f, (*k_NetConvoyLines)[v][1] = 2000.0f;
    for (s32 t = 0; t < 2; ++t)
      for (s32 w = 0; w < 4; ++w)
        for (s32 k = 0; k < 5; ++k) {
          u8* e = (*k_NetConvoyGroups)[t][w][k];
          const s32 leader = 40 + 20 * t + 5 * w + k;
          // A group is its leader, one escort and two entries of 0xFF, which mean no unit. Team 1,
          // wave 2, group 3, for example, has leader 40 + 20 + 10 + 3 = 73 and escort 173.
          e[0] = static_cast<u8>(leader), e[1] = static_cast<u8>(100 + leader), e[2] = e[3] = 0xFF;
        }
    g_NetRules->stage = 0;
    // Starts each test from the reset state, after the tables are in place. The trace is then
    // cleared, so tests see just their own steps.
    NetMode_ConvoyReset(g());
    trace.clear();
  }
  // The address depends on the slot alone, so making a unit twice gives the same zeroed block and
  // the same handle.
  UnitP make_unit(s32 slot) {
    const UnitP u(kConvoyUnits + 0x200u * static_cast<u32>(slot));
    for (u32 k = 0; k < 0x140; k += 4) m.poke<u32>(u.addr() + k, 0);
    u->entity_slot = static_cast<s16>(slot);
    units[slot] = u;
    return u;
  }
  // Leader k of team t standing at x, as the current wave's.
  UnitP leader(s32 t, s32 k, f32 x) {
    const UnitP u = make_unit(40 + 20 * t + k);
    u->pos.x = x;
    g_NetConvoyState->leaders[t][k] = u.addr();
    return u;
  }
  std::vector<s32> cues() const {
    std::vector<s32> out;
    for (const auto& c : radio->calls) out.push_back(std::get<0>(c));
    return out;
  }

  static constexpr u32 kConvoyUnits = 0x08DC0000;
  struct Marker {
    s32 cls;
    s16 subtype;
    alignas(4) Vec4 at;  // at its floats' alignment, which the packed Vec4 alone does not keep
    UnitP unit;
  };
  std::map<s32, UnitP> units;
  std::vector<Marker> markers;
  std::vector<std::pair<u32, u8>> dying;
  s32 local_team = 0;
  bool no_objects = false;
  f32 meter = -1.0f;
  decltype(&m.fake(Radio_QueueMatchMessage)) radio = nullptr;
  decltype(&m.fake(Hud_StartSlotFlash)) flash = nullptr;
};

TEST_F(ConvoyTest, AWaveSpawnsItsGroupsSixtyFramesApart) {
  // Leader 40 stands at its spawn record's height; team 1's wave has no groups.
  const RecordP spawn(0x08DB0000u);
  spawn->height_offset = 35.0f;
  g_EntitySlots[40]->record = spawn;
  // A leader entry of 0xFF means no group. Team 1's timer runs like team 0's but spawns nothing,
  // and its leader handles stay at the value for none.
  for (s32 k = 0; k < 5; ++k) (*k_NetConvoyGroups)[1][0][k][0] = 0xFF;
  (*g_NetConvoyWaveTimers)[0] = (*g_NetConvoyWaveTimers)[1] = 300;
  g_NetConvoyState->arrived[0] = 1;
  std::vector<s32> frames;
  for (s32 f = 1; f <= 300; ++f) {
    const size_t before = trace.size();
    NetMode_ConvoyHostWaves(g());
    // A frame is noted when the trace grew. The wave timer falls from 300, so the first group
    // appears at 240, in frame 60, and the fifth at 0, in frame 300.
    if (trace.size() != before) frames.push_back(f);
    // The arrival flag of the last wave is still up at frame 99 and is down by the time the whole
    // wave has been spawned.
    if (f == 99) { EXPECT_EQ(NetMode_ConvoyGetArrivalFlag(g(), 0), 1); }
  }
  EXPECT_EQ(frames, (std::vector<s32>{60, 120, 180, 240, 300}));
  EXPECT_EQ(NetMode_ConvoyGetArrivalFlag(g(), 0), 0);
  EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 4),
            (std::vector<std::string>{"slot 40 side 0", "level 40", "slot 140 side 0", "level 140"}));
  EXPECT_EQ(units[40]->pos.y, 35.0f);
  EXPECT_EQ(g_NetConvoyState->leaders[0][4], units[44].addr());
  EXPECT_EQ(g_NetConvoyState->leaders[1][0], kNetConvoyNone);
  EXPECT_EQ((*g_NetConvoyWaveTimers)[0], 0);
}

TEST_F(ConvoyTest, ALeaderOnTheLineArrivesAndTwoCrossingScoreOnce) {
  // Two leaders cross in one frame, one exactly on the line and one beyond it. Both units are
  // removed, but the team byte goes from 2 to 3 and one award is shared: the score is per wave,
  // not per leader. The down leader neither scores nor is sent to the dying state.
  const UnitP a = leader(0, 1, 1000.0f);  // exactly on the line
  const UnitP b = leader(0, 3, 900.0f);   // past it in the same frame
  leader(0, 4, 1500.0f)->unit_flags |= 0x8000;
  g_NetConvoyState->wave[0] = 1;
  *NetMatch_TeamBytePtr(g(), 0) = 2;
  NetMode_ConvoyHostWaves(g());
  EXPECT_EQ(*NetMatch_TeamBytePtr(g(), 0), 3);
  EXPECT_EQ(NetMode_ConvoyGetArrivalFlag(g(), 0), 1);
  EXPECT_EQ(trace, (std::vector<std::string>{"award 0"}));
  EXPECT_EQ(std::get<0>(flash->calls.at(0)), 23);
  EXPECT_EQ(dying, (std::vector<std::pair<u32, u8>>{{a.addr(), OBJ_DYING}, {b.addr(), OBJ_DYING}}));
  EXPECT_EQ(cues(), (std::vector<s32>{8344}));
  EXPECT_EQ(g_NetConvoyState->last_cooldown, 120.0f);
  EXPECT_EQ(g_NetConvoyState->wave[0], 2);
  EXPECT_EQ((*g_NetConvoyWaveTimers)[0], 300);

  // Half a unit short of the line: no arrival. Team 1's arrival gives no cue here and resets
  // the meter.
  NetMode_ConvoyReset(g());
  // The reset does not touch the team byte, which still reads 3. At 1000.5 the leader is short of
  // the line; moved to exactly 1000 it arrives and makes it 4.
  const UnitP c = leader(0, 0, 1000.5f);
  NetMode_ConvoyHostWaves(g());
  EXPECT_EQ(*NetMatch_TeamBytePtr(g(), 0), 3);
  c->pos.x = 1000.0f;  // alone on the line
  NetMode_ConvoyHostWaves(g());
  EXPECT_EQ(*NetMatch_TeamBytePtr(g(), 0), 4);
  // Team 1's line is at 2000, so 1999 is past it. Its wave timer is set to 0 below so that the
  // leader is looked at in this frame instead of the wave still being on its way.
  leader(1, 0, 1999.0f);
  g_NetConvoyState->meter = 0.5f;
  (*g_NetConvoyWaveTimers)[1] = 0;
  NetMode_ConvoyHostWaves(g());
  EXPECT_EQ(*NetMatch_TeamBytePtr(g(), 1), 1);
  EXPECT_EQ(cues(), (std::vector<s32>{8344, 8344}));
  EXPECT_EQ(meter, 0.0f);
}

// A wave with no leader left standing ends without a score and moves on. After wave 3 the count
// returns to 0 and the level rises by one, from 2 to 3, where it stays however many rounds of
// waves follow.
TEST_F(ConvoyTest, TheLevelRisesAfterTheFourthWaveUpToThree) {
  // No leader left: the next wave without a score; a fallen leader takes its escorts.
  leader(0, 2, 500.0f)->unit_flags |= 0x8000;
  // The escort is looked up in the group table by the current wave, not from the leader's slot:
  // wave 3, group 2 has leader 40 + 15 + 2 = 57 and escort 157.
  make_unit(157);  // the escort of wave 3's group 2
  g_NetConvoyState->wave[0] = 3;
  g_NetConvoyState->level[0] = 2;
  (*g_NetConvoyWaveTimers)[1] = 50;
  NetMode_ConvoyHostWaves(g());
  EXPECT_EQ(*NetMatch_TeamBytePtr(g(), 0), 0);
  EXPECT_EQ(dying, (std::vector<std::pair<u32, u8>>{{units[157].addr(), OBJ_DYING}}));
  EXPECT_EQ(g_NetConvoyState->wave[0], 0);
  EXPECT_EQ(g_NetConvoyState->level[0], 3);
  g_NetConvoyState->wave[0] = 3;
  (*g_NetConvoyWaveTimers)[0] = 0;
  NetMode_ConvoyHostWaves(g());
  EXPECT_EQ(g_NetConvoyState->level[0], 3);
}

// A client does not judge arrivals itself: a leader at 800, well past the line, changes nothing
// until the host's team byte moves ahead of the count in `seen`. The client then runs the arrival,
// and brings `seen` up to the host's value without adding to the byte.
TEST_F(ConvoyTest, AClientScoresOnlyFromTheHostsTeamBytes) {
  leader(0, 0, 800.0f);
  NetMode_ConvoyClientWaves(g());
  EXPECT_EQ(*NetMatch_TeamBytePtr(g(), 0), 0);
  EXPECT_EQ(g_NetConvoyState->wave[0], 0);
  EXPECT_TRUE(dying.empty());
  // The host counted one: the arrival runs here, and the count stays the host's.
  *NetMatch_TeamBytePtr(g(), 0) = 1;
  NetMode_ConvoyClientWaves(g());
  EXPECT_EQ(*NetMatch_TeamBytePtr(g(), 0), 1);
  EXPECT_EQ(g_NetConvoyState->seen[0], 1);
  EXPECT_EQ(g_NetConvoyState->wave[0], 1);
  EXPECT_EQ(g_NetConvoyState->arrived[0], 1);
  EXPECT_EQ(g_NetConvoyState->last_cooldown, 150.0f);
  EXPECT_EQ(dying.size(), 1u);
  // No datagram of the host through the whole next wave: no arrival comes of it.
  no_objects = true;
  // 301 frames cover the whole 300-tick wave timer and one frame beyond it. With no leaders to be
  // found, the client must not invent a score, and the arrival flag has run out.
  for (s32 frame = 0; frame <= 300; ++frame) NetMode_ConvoyClientWaves(g());
  EXPECT_EQ(*NetMatch_TeamBytePtr(g(), 0), 1);
  EXPECT_EQ(g_NetConvoyState->seen[0], 1);
  EXPECT_EQ(g_NetConvoyState->arrived[0], 0);
}

TEST_F(ConvoyTest, TheMeterShowsTheOpposingTeamsProgress) {
  // Otherwise the group spawned when a timer reaches 240 could take the place of the leader that
  // this test has put in position.
  no_objects = true;  // the groups the timers reach spawn nothing
  leader(1, 0, 2250.0f);
  leader(1, 1, 2100.0f)->unit_flags |= 0x8000;  // down: not counted
  (*g_NetConvoyWaveTimers)[0] = (*g_NetConvoyWaveTimers)[1] = 250;
  NetMode_ConvoyHostWaves(g());
  // The timer is still above 240 after this frame. The next step starts from 241, which counts
  // down to 240 and lets the meter follow the leader.
  EXPECT_EQ(meter, 0.0f);  // above 240: the meter keeps its value
  (*g_NetConvoyWaveTimers)[1] = 241;
  NetMode_ConvoyHostWaves(g());
  // The leader at 2250 is 250 from its line and the lines are 1000 apart, so the progress is 1 -
  // 0.25 = 0.75. The down leader at 2100 would have given 0.9.
  EXPECT_EQ(meter, 0.75f);
  // Lines that coincide: no progress, no division.
  for (u32 v = 0; v < 2; ++v) (*k_NetConvoyLines)[v][1] = 1000.0f;
  EXPECT_EQ(NetMode_ConvoyEnemyProgress(g()), 0.0f);
}

TEST_F(ConvoyTest, RadioCues) {
  // A loss during the cool-down is not remembered: the words clear every frame.
  NetMode_ConvoyMarkLoss(g(), 0);
  NetMode_ConvoyMarkLoss(g(), 1);
  NetMode_ConvoyRadio(g());
  EXPECT_EQ(cues(), (std::vector<s32>{8342}));
  EXPECT_EQ(g_NetConvoyState->loss[1], 0);
  // Losses are marked throughout the cool-down of 60. The further call after the loop has no new
  // mark and must stay silent, which shows that none of the earlier ones was kept.
  for (s32 i = 0; i < 59; ++i) {
    NetMode_ConvoyMarkLoss(g(), 0);
    NetMode_ConvoyRadio(g());
  }
  NetMode_ConvoyRadio(g());
  EXPECT_EQ(cues().size(), 1u);

  // A down leader near the line: the leader-down and near-line cues; two standing leaders: no
  // last-group cue, which a down leader does not make.
  radio->calls.clear();
  // 100 from the line is within the near distance of 300, and the leader is down as well, so both
  // cues come in the same frame.
  leader(0, 0, 1100.0f)->unit_flags |= 0x8000;
  leader(0, 1, 5000.0f);
  leader(0, 2, 6000.0f);
  NetMode_ConvoyRadio(g());
  EXPECT_EQ(cues(), (std::vector<s32>{8343, 8341}));
  // Leaves one leader standing, which makes it the last group and gives 8340. The leader cool-down
  // set below keeps 8343 from sounding again, and 8341 is held back by its own cool-down.
  units[42]->unit_flags |= 0x8000;
  g_NetConvoyState->leader_cooldown = 5.0f;
  NetMode_ConvoyRadio(g());
  EXPECT_EQ(cues(), (std::vector<s32>{8343, 8341, 8340}));
  // Set to 200 in the first of the two frames and counted down in the second, so unlike the core's
  // cool-down it does not count in the frame that sets it.
  EXPECT_EQ(g_NetConvoyState->near_cooldown, 199.0f);
}

TEST_F(ConvoyTest, EntryPlacesTheFirstWaveTheMarkersAndAClientsCleanBuffer) {
  NetMode_StaticInitEntry(g());
  g_NetRules->stage = 7;  // direct slots
  local_team = 1;
  (*k_NetConvoyMarkers)[1][0][0] = 10.0f, (*k_NetConvoyMarkers)[1][0][1] = 20.0f;
  (*k_NetConvoyMarkers)[1][1][0] = 30.0f, (*k_NetConvoyMarkers)[1][1][1] = 40.0f;
  const Ptr<u8> buffer = Net_GetSendBuffer(g());
  // Filled with a value that is neither 0 nor 0xFF, so a byte that the entry fails to write shows
  // up. Bytes 72 to 83 must end at 0xFF and the others at 0.
  for (u32 k = 0; k < 256; ++k) buffer[k] = 0x5A;
  screen(NetMode_ConvoyClientScreen, MSG_UPDATE, kNetModeStateEntry);
  EXPECT_EQ(trace[2], "start positions");
  EXPECT_EQ(trace[3], "slot 16 side 1");  // team 0 is the other side
  EXPECT_EQ(trace[4], "level 16");
  // Each team's first wave is five spawns, each followed by its level. Team 0's ten words take
  // indices 3 to 12, team 1's take 13 to 22, and the send thread follows at 23.
  EXPECT_EQ(trace[13], "slot 36 side 0");
  EXPECT_EQ(trace[23], "send thread");
  EXPECT_EQ(trace[24], "run mode 4");
  EXPECT_EQ(g_NetConvoyState->variant, 1);
  EXPECT_EQ(units[17]->pos.x, (*g_NetConvoyStarts)[1][0][1].x);
  EXPECT_EQ(units[37]->pos.z, (*g_NetConvoyStarts)[1][1][1].z);
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].cls, kNetFlagBaseClass);
  // A marker's table entry is a pair, x and then z: 10 and 20 for the first marker, 30 and 40 for
  // the second.
  EXPECT_EQ(markers[0].at.x, 10.0f);
  EXPECT_EQ(markers[1].at.z, 40.0f);
  // The side bits are relative to the local player, who is of team 1 here, so the first marker
  // carries 0x2 for the opposing side and the second 0x4 for the player's own.
  EXPECT_EQ(markers[0].unit->unit_flags, 0x2u | 0x20u | 0x100000u | 0x40000000u);  // swapped
  EXPECT_EQ(markers[1].unit->unit_flags, 0x4u | 0x20u | 0x100000u | 0x40000000u);
  EXPECT_EQ(markers[1].unit->hit_points, 10);
  for (u32 k = 0; k < 256; ++k) EXPECT_EQ(buffer[k], k >= 72 && k <= 83 ? 0xFF : 0) << k;
  // The round start marks work byte +70.
  screen(NetMode_ConvoyHostScreen, MSG_UPDATE, kNetModeStateFade);
  EXPECT_EQ(work().load<u8>(70), 2);
  EXPECT_EQ(work()->phase, kNetModeStatePlay);
}

// Arrivals are compared against a target of 3. When the time is up, or nobody is in play, the
// count of side events decides first and the tally settles equal counts: 3 against 2 gives 0xC1, 2
// against 2 gives 0xA1. While play goes on the events do not end the round.
TEST_F(ConvoyTest, Evaluator) {
  struct Case {
    u8 a0, a1;
    s32 score0, h0, h1, e0, e1;
    bool time_up;
    u8 result;
    s32 decided;
  } cases[] = {
      {3, 3, 0, 1, 1, 0, 0, false, 0x21, 1},    // both reach the target: by score
      {3, 0, 0, 1, 1, 0, 0, false, 0x41, 1},    // team 0's arrivals
      {1, 3, 0, 1, 1, 0, 0, false, 0x42, 1},    // team 1's
      {0, 0, 500, 1, 1, 0, 0, false, 0x21, 1},  // score target
      {0, 0, 0, 1, 1, 2, 0, false, 0x01, 0},    // play goes on
      {0, 0, 0, 1, 1, 2, 2, true, 0xA1, 1},     // time up, equal side events: by score
      {0, 0, 0, 1, 1, 3, 2, true, 0xC1, 1},     // time up, more events for team 0
      {0, 0, 0, 1, 1, 1, 2, true, 0xC2, 1},     // and for team 1
      {0, 0, 0, 0, 1, 5, 0, false, 0x02, 1},    // only team 1 has humans in play
      {0, 0, 0, 0, 0, 5, 0, false, 0x41, 1},    // nobody: by side events
  };
  for (const Case& c : cases) {
    *NetMatch_TeamBytePtr(g(), 0) = c.a0;
    *NetMatch_TeamBytePtr(g(), 1) = c.a1;
    m.fake(Entity_CountSideEvents, [c](Game, s32 side) { return side == 0 ? c.e0 : c.e1; });
    m.fake(NetRules_GetValue11, [](Game) { return 3; });
    const Ptr<u8> out = fake_round_ladder(c.score0, c.h0, c.h1, c.time_up);
    EXPECT_EQ(NetMode_EvalConvoy(g(), out), c.decided) << int(c.a0) << int(c.a1) << c.e0 << c.e1;
    EXPECT_EQ(*out, c.result) << int(c.a0) << int(c.a1) << c.e0 << c.e1;
    EXPECT_EQ(g_NetMatchState->team_values[1], -9999999);
  }
}

// Checks that the functions and data are registered at their fixed addresses, so moving or
// renaming one of them has to be matched here.
TEST_F(ModeScreenTest, Registration) {
  expect_functions_at({
      FUNCTION_AT(NetMode_CombatHostScreen),   FUNCTION_AT(NetMode_CombatClientScreen),
      FUNCTION_AT(NetMode_FlagHostScreen),     FUNCTION_AT(NetMode_FlagClientScreen),
      FUNCTION_AT(NetMode_EvalFlag),           FUNCTION_AT(NetMode_FlagSpawnUnits),
      FUNCTION_AT(NetMode_ZoneHostScreen),     FUNCTION_AT(NetMode_ZoneClientScreen),
      FUNCTION_AT(NetMode_EvalZone),           FUNCTION_AT(NetMode_EvalZoneSolo),
      FUNCTION_AT(NetMode_EvalZoneTeam),       FUNCTION_AT(NetMode_ZoneContains),
      FUNCTION_AT(NetMode_ZoneSpawnUnits),     FUNCTION_AT(NetMode_ZoneEntryCues),
      FUNCTION_AT(NetMode_CoreHostScreen),     FUNCTION_AT(NetMode_CoreClientScreen),
      FUNCTION_AT(NetMode_EvalCore),           FUNCTION_AT(NetMode_CoreSetup),
      FUNCTION_AT(NetMode_CoreUpdateShields),  FUNCTION_AT(NetMode_CoreApplyStatus),
      FUNCTION_AT(NetMode_CoreExposureCues),   FUNCTION_AT(NetMode_CoreDamageGauge),
      FUNCTION_AT(NetMode_CoreRadio),          FUNCTION_AT(NetMode_ConvoyHostScreen),
      FUNCTION_AT(NetMode_ConvoyClientScreen), FUNCTION_AT(NetMode_EvalConvoy),
      FUNCTION_AT(NetMode_ConvoyMarkLoss),     FUNCTION_AT(NetMode_ConvoyGetArrivalFlag),
      FUNCTION_AT(NetMode_ConvoySetup),        FUNCTION_AT(NetMode_ConvoyReset),
      FUNCTION_AT(NetMode_ConvoySpawnStart),   FUNCTION_AT(NetMode_ConvoySpawnStartDirect),
      FUNCTION_AT(NetMode_ConvoySpawnGroup),   FUNCTION_AT(NetMode_ConvoySpawnGroupDirect),
      FUNCTION_AT(NetMode_ConvoyCheckWave),    FUNCTION_AT(NetMode_ConvoyEnemyProgress),
      FUNCTION_AT(NetMode_ConvoyHostWaves),    FUNCTION_AT(NetMode_ConvoyClientWaves),
      FUNCTION_AT(NetMode_ConvoyRadio),        FUNCTION_AT(NetMode_StaticInit),
      FUNCTION_AT(NetMode_StaticInitEntry),
  });
  // This function is registered under a second name at the same address, and both names must keep
  // resolving to it.
  expect_second_names({{GAME_FN_TYPE(NetMode_ConvoyMarkLoss)::addr, "NetMode_MarkPlayer"}});
  // Each row is an address, a name and a size in bytes. The sizes matter because neighbours touch:
  // `g_NetConvoyState` at 0x08ab2e50 with 96 bytes ends where `g_NetConvoyStarts` begins, and that
  // one's 320 bytes end at `g_NetZoneInside`. A field added to the convoy state would run into the
  // start positions.
  expect_data_at({{0x08ab2ff0, "g_NetZoneInside", 4},
                  {0x08a4ad4c, "k_NetZoneCeiling", 4},
                  {0x08a4ae20, "k_NetZoneTotalClient", 4},
                  {0x08ab2de4, "g_NetCoreState", 104},
                  {0x08a4a998, "k_NetCoreGaugeTop", 4},
                  {0x08a4a9a4, "k_NetCoreCueCooldown", 4},
                  {0x08a5a734, "k_NetCoreHitPoints", 8},
                  {0x08a5a744, "k_NetCoreEscortRows", 24},
                  {0x08ab2e50, "g_NetConvoyState", 96},
                  {0x08ab2eb0, "g_NetConvoyStarts", 320},
                  {0x08a5a75c, "g_NetConvoyWaveTimers", 4},
                  {0x08a5a760, "k_NetConvoyLines", 16},
                  {0x08a57918, "k_NetConvoyGroups", 160},
                  {0x08a4ab1c, "k_NetConvoyMarkers", 32},
                  {0x08a4ab50, "k_NetConvoyNearCooldown", 4}});
}

}  // namespace
