// The match statistics: counters under the ownership rule and their caps, the crediting of
// hits and kills, the per-frame scoring, lives, the team totals and award, ranks, rank points
// and the opponent list.
#include <functional>

#include "game/engine/timing/frame_timer.h"
#include "tests/game/multiplayer/net_stats_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace net_test;
using Changes = std::map<std::string, s64>;

// Adds nothing to its base; it only gives the counter tests a suite name. They start from the
// fixture's state: two human members, this console as member 0, every slot on team 0.
class NetStatsCounters : public NetStatsTest {};

// The Inc and Set calls split the slots between them, so each slot has one writer on this console.
// Inc works for the local index and the computer slots, Set only for the other humans. If both
// worked on one slot, a value set from outside and a local count would overwrite each other.
TEST_F(NetStatsCounters, KillAndDeathCountersFollowTheOwnershipRule) {
  session(2, 1);  // members 0 and 1, this console is 1; slots 2..7 are computer-controlled
  // Seeded one below the top so that two calls cross it: 254 goes to 255, and the next increment
  // lands on 252. The counter therefore does not rest at its highest value, and 255 must not be
  // read as a stable cap.
  g_NetStats->kills[1] = 254;
  NetStats_IncKills(g(), 1);
  EXPECT_EQ(g_NetStats->kills[1], 255);
  NetStats_IncKills(g(), 1);
  EXPECT_EQ(g_NetStats->kills[1], 252);  // not 255 again
  NetStats_IncDeaths(g(), 5);
  EXPECT_EQ(g_NetStats->deaths[5], 1);
  NetStats_IncKills(g(), 0);  // the other human: its own machine counts
  NetStats_IncDeaths(g(), 8);
  EXPECT_EQ(g_NetStats->kills[0], 0);

  // The mirror of the Inc calls: slot 0 takes all three values, while slots 1 and 4 ignore theirs
  // and still read 0 below.
  NetStats_SetKills(g(), 0, 7);
  NetStats_SetDeaths(g(), 0, 3);
  NetStats_SetScore(g(), 0, 1234);
  NetStats_SetScore(g(), 1, 99);  // the local index is ours to count
  NetStats_SetKills(g(), 4, 9);   // and so are the computer slots
  EXPECT_EQ(NetStats_GetKills(g(), 0), 7);
  EXPECT_EQ(NetStats_GetDeaths(g(), 0), 3);
  EXPECT_EQ(NetStats_GetScore(g(), 0), 1234);
  EXPECT_EQ(NetStats_GetScore(g(), 1), 0);
  EXPECT_EQ(NetStats_GetKills(g(), 4), 0);

  // Scores are held within -99999 and 99999. The first -150000 already reaches the lower bound,
  // and the second shows that adding to a held score does not push it further. AddScore follows
  // the same ownership as Inc, so the 50 for slot 0 is dropped and 1234 stays.
  NetStats_AddScore(g(), 1, 200000);
  EXPECT_EQ(NetStats_GetScore(g(), 1), 99999);
  NetStats_AddScore(g(), 3, -150000);
  NetStats_AddScore(g(), 3, -150000);
  EXPECT_EQ(NetStats_GetScore(g(), 3), -99999);
  NetStats_AddScore(g(), 0, 50);
  EXPECT_EQ(NetStats_GetScore(g(), 0), 1234);
}

// Runs each counter 120 times, well past the cap of 99. kNetNoOwner is index 8, one past the eight
// slots, and it has tallies of its own although it has no score, kills or deaths.
TEST_F(NetStatsCounters, TalliesStopAtTheirCaps) {
  for (s32 k = 0; k < 120; ++k) {
    NetStats_CountVictim(g(), 2);
    NetStats_CountVictim(g(), kNetNoOwner);
    NetStats_CountShotDownBy(g(), kNetNoOwner);
  }
  EXPECT_EQ(NetStats_GetVictimCount(g(), 2), 99);
  EXPECT_EQ(NetStats_GetVictimCount(g(), 8), 99);
  EXPECT_EQ(NetStats_GetVictimTotal(g()), 99);  // owner 8 is no player: not in the total
  EXPECT_EQ(NetStats_GetShotDownCount(g(), 8), 99);
  EXPECT_EQ(NetStats_GetShotDownTotal(g()), 99);  // the downed total counts owner 8

  // The sign picks the field: positive amounts gather in points won, negative ones in points lost,
  // and each is capped separately. 150000 is cut to 99999; two times -70000 would be -140000 and
  // is cut to -99999. The two are never netted against each other.
  NetStats_AddExchange(g(), 3, 150000);
  NetStats_AddExchange(g(), 3, -70000);
  NetStats_AddExchange(g(), 3, -70000);
  NetStats_AddExchange(g(), 3, 0);
  EXPECT_EQ(NetStats_GetPointsWon(g(), 3), 99999);
  EXPECT_EQ(NetStats_GetPointsLost(g(), 3), -99999);
  NetStats_AddExchange(g(), 9, 10);  // no such owner: nothing written
  EXPECT_EQ(g_NetStats->points_lost[0], 0);
}

// The three resets cover separate fields, so a blank record needs more than one of them. The calls
// are ordered to show this: the score survives ResetCounters and goes with ResetScores, and the
// elapsed time outlives both.
TEST_F(NetStatsCounters, ResetsClearTheirOwnFields) {
  g_NetStats->score[2] = 5;
  g_NetStats->points_won[8] = 6;
  g_NetStats->kills[3] = 7;
  g_NetStats->life_losses[3] = 8;
  g_NetStats->elapsed_us = 9;
  *g_NetRankPoints = 10;
  NetStats_ResetCounters(g());
  EXPECT_EQ(g_NetStats->kills[3], 0);
  EXPECT_EQ(g_NetStats->life_losses[3], 0);
  EXPECT_EQ(g_NetStats->score[2], 5);
  NetStats_ResetScores(g());
  EXPECT_EQ(g_NetStats->score[2], 0);
  EXPECT_EQ(g_NetStats->points_won[8], 0);
  EXPECT_EQ(g_NetStats->elapsed_us, 9u);
  NetStats_ResetRankPoints(g());
  EXPECT_EQ(*g_NetRankPoints, 0);
}

// ---- crediting ----------------------------------------------------------------------------------

class NetStatsCrediting : public NetStatsTest {
 protected:
  // The faked owner rule (id - 4) / 2 gives unit 6 to player 1 and unit 8 to player 2, a computer
  // slot. Units 20, 30 and 40 lie beyond the players' ids 4 to 15 and are booked under owner 8,
  // nobody. Unit 31 is left without a record on purpose, for the target case that needs one
  // missing.
  void SetUp() override {
    NetStatsTest::SetUp();
    for (const s32 id : {6, 8, 20, 30, 40}) unit(id);
    unit(21, 0x4);                       // a unit of the own side
    g_NetSession->members[1].rank = 10;  // factor 2.0
  }
  // Zeroes the record, the rank points and the hit mask, because all cases run on one machine and
  // changes() reports new values, not differences: a second kill would otherwise show as 2. The
  // unit tallies live in the spawn records outside NetStats, so the loop over the cases clears
  // them itself.
  void clear() {
    for (u32 b = 0; b < sizeof(NetStats); ++b) m.poke<u8>(g_NetStats.addr + b, 0);
    *g_NetRankPoints = 0;
    m.poke<u8>(g_PlayerAircraft.addr + 529, 0);
  }
};

// Runs one credit call per case and compares everything it moved. An entry that changes without
// being listed fails the case just as a missing one does, so a new side effect has to be added to
// each case it touches.
TEST_F(NetStatsCrediting, EachHitMovesWhatItShould) {
  struct Case {
    // Printed when the case fails, since the lambda itself cannot be shown.
    const char* what;
    std::function<void(Game)> hit;
    Changes expected;
  };
  // The numbers are the hit points before the hit and the damage, with the attacker's id between
  // them. Credit is the smaller of the two: 20 points hit for 50 cost 20. A fatal hit on a player
  // or a player's unit can add 300, so unit 8 earns 20 + 300 = 320, and unit 6 with 10 points left
  // is worth 310 to the local player. Units of nobody and mission targets carry no 300. Player 1's
  // own score does not move here, because that player's console counts it.
  const Case cases[] = {
      {"a player's hit on the local aircraft",
       [](Game g) { NetStats_OnPlayerDamaged(g, 100, 1, 30); },
       {{"score0", -30}, {"lost1", -30}, {"hit_mask", 0x2}}},
      {"a player's fatal hit",
       [](Game g) { NetStats_OnPlayerDamaged(g, 30, 1, 30); },
       {{"score0", -30}, {"lost1", -30}, {"hit_mask", 0x2}, {"shotby1", 1}, {"shot_total", 1}}},
      {"no hit points left: nothing at all", [](Game g) { NetStats_OnPlayerDamaged(g, 0, 1, 30); }, {}},
      {"a computer unit's fatal hit: bonus 300 to its owner, the local bit marked",
       [](Game g) { NetStats_OnPlayerDamaged(g, 20, 8, 50); },
       {{"score0", -20},
        {"score2", 320},
        {"lost2", -20},
        {"hit_mask", 0x1},
        {"shotby2", 1},
        {"shot_total", 1},
        {"kills2", 1},
        {"tally8", 320}}},
      {"ground fire", [](Game g) { NetStats_OnPlayerDamaged(g, 50, 20, 10); }, {{"score0", -10}, {"lost8", -10}}},
      {"the local player destroys a unit of the other player",
       [](Game g) { NetStats_CreditGroundKill(g, 6, 10, 0, 50); },
       {{"score0", 310},
        {"won1", 310},
        {"kills0", 1},
        {"victims1", 1},
        {"victim_total", 1},
        {"ground0", 1},
        {"rank_points", 100},  // 50 x 2.0
        {"tally6", -10}}},
      {"a computer unit destroys a unit of the other player",
       [](Game g) { NetStats_CreditGroundKill(g, 6, 10, 8, 50); },
       {{"score2", 10}, {"kills2", 1}, {"tally8", 310}, {"tally6", -10}}},
      {"the local player hits a unit of nobody",
       [](Game g) { NetStats_CreditGroundKill(g, 20, 50, 0, 10); },
       {{"score0", 10}, {"won8", 10}}},
      {"and destroys it",
       [](Game g) { NetStats_CreditGroundKill(g, 20, 10, 0, 50); },
       {{"score0", 10}, {"won8", 10}, {"victims8", 1}, {"ground0", 1}, {"rank_points", 10}}},
      {"a unit of the own side earns nothing outside battle mode 5",
       [](Game g) { NetStats_CreditGroundKill(g, 21, 10, 0, 50); },
       {}},
      {"a player aircraft is no ground victim", [](Game g) { NetStats_CreditGroundKill(g, 1, 10, 0, 50); }, {}},
      {"a mission target: no bonus on the score",
       [](Game g) { NetStats_CreditTargetKill(g, 30, 10, 0, 50); },
       {{"score0", 10}, {"won8", 10}, {"victims8", 1}, {"rank_points", 10}}},
      {"a target hit by a computer unit",
       [](Game g) { NetStats_CreditTargetKill(g, 30, 40, 8, 25); },
       {{"score2", 25}, {"tally8", 25}}},
      {"a target without a spawn record", [](Game g) { NetStats_CreditTargetKill(g, 31, 10, 0, 50); }, {}},
      {"the local player shoots down the other player",
       [](Game g) { NetStats_CreditNetAircraftKill(g, 1, 0); },
       {{"score0", 300},
        {"won1", 300},
        {"kills0", 1},
        {"victims1", 1},
        {"victim_total", 1},
        {"air0", 1},
        {"rank_points", 100}}},
      {"another player's kill is credited on its own machine",
       [](Game g) { NetStats_CreditNetAircraftKill(g, 1, 3); },
       {}},
      {"a computer aircraft's kill",
       [](Game g) { NetStats_CreditNetAircraftKill(g, 1, 8); },
       {{"score2", 300}, {"kills2", 1}, {"tally8", 300}}},
      {"a hit on another player's aircraft",
       [](Game g) { NetStats_CreditNetAircraftHit(g, 1, 100, 0, 40); },
       {{"score0", 40}, {"won1", 40}}},
  };
  for (const Case& c : cases) {
    // Both resets must come before changes(), which takes its first snapshot on entry; afterwards
    // they would show up as changes made by the call.
    for (const s32 id : {6, 8, 20, 30}) m.poke<s32>(kUnitRecords + 256 * static_cast<u32>(id) + 204, 0);
    clear();
    EXPECT_EQ(changes([&] { c.hit(g()); }), c.expected) << c.what;
  }
  // clear() does not touch the recorded fake calls, so this counts over the whole table. Of the
  // three target cases, the hit for 25 on 40 points and the target without a record must not reach
  // the mode counter.
  EXPECT_EQ(target_kills->count(), 1u);  // the fatal target hit
}

// The fixture already puts all slots on team 0, yet the cases above pay for hits on player 1.
// Sharing a team only matters once the rules' team field is set, and moving slot 1 to team 1
// brings the 300 back.
TEST_F(NetStatsCrediting, TeamMatesAndStoppedMatchesEarnNothing) {
  g_NetRules->team = 1;
  set_team(1, 0);
  EXPECT_EQ(changes([&] { NetStats_CreditNetAircraftKill(g(), 1, 0); }), Changes{});
  EXPECT_EQ(changes([&] { NetStats_CreditNetAircraftHit(g(), 1, 100, 0, 40); }), Changes{});
  set_team(1, 1);
  EXPECT_EQ(changes([&] { NetStats_CreditNetAircraftKill(g(), 1, 0); })["score0"], 300);

  // The faked NetMatch_IsRunning reads this field on each call, so the change takes effect at
  // once. All five entry points run inside one changes() call, and a single one that skips the
  // running check would make the map non-empty.
  running = 0;
  EXPECT_EQ(changes([&] {
              NetStats_OnPlayerDamaged(g(), 100, 1, 30);
              NetStats_CreditGroundKill(g(), 20, 10, 0, 50);
              NetStats_CreditTargetKill(g(), 30, 10, 0, 50);
              NetStats_CreditNetAircraftKill(g(), 1, 8);
              NetStats_OnPlayerLost(g());
            }),
            Changes{});
}

// The hits here take 4 of 10 points, so the side is marked on a hit and not only on a kill. The
// same hit on unit 21 earns nothing outside this mode.
TEST_F(NetStatsCrediting, BattleMode5MarksTheSideOfEveryHitUnitOfNobody) {
  g_NetRules->mode = 5;
  // A unit of the own side costs the local player what it took.
  EXPECT_EQ(changes([&] { NetStats_CreditGroundKill(g(), 21, 10, 0, 4); }), (Changes{{"score0", -4}, {"lost8", -4}}));
  // Slot 3 is neither the local player nor a unit, and the mark is still made: it depends on the
  // unit that was hit, not on who gets credit.
  NetStats_CreditGroundKill(g(), 40, 10, 3, 4);  // any attacker
  // At stage 6 the side no longer follows the own-side flag. Unit 40 has the same flags in both
  // calls but turns from side 1 to side 0, while id 55 gives side 1.
  g_NetRules->stage = 6;
  NetStats_CreditGroundKill(g(), 40, 10, 0, 4);
  NetStats_CreditGroundKill(g(), 55, 10, 0, 4);
  NetStats_CreditGroundKill(g(), 6, 10, 0, 4);  // a player's unit marks nothing
  // The four marks are the hits on 21, 40, 40 at stage 6, and 55, in that order; a fifth would
  // mean that player 1's unit 6 was marked too.
  ASSERT_EQ(marks->count(), 4u);
  EXPECT_EQ(std::get<0>((*marks)[0]), 0);
  EXPECT_EQ(std::get<0>((*marks)[1]), 1);
  EXPECT_EQ(std::get<0>((*marks)[2]), 0);
  EXPECT_EQ(std::get<0>((*marks)[3]), 1);
}

TEST_F(NetStatsCrediting, TheLostAircraftsHitPointsLeaveTheScore) {
  // 0x8000 is 128 records of 256 bytes, well past the highest unit id planted by this suite, so
  // the aircraft's hit points at +176 overwrite no unit object.
  const u32 aircraft = kUnitObjects + 0x8000;
  m.poke<s16>(aircraft + 176, 35);
  *g_PlayerTransform = ObjectP(aircraft);
  NetStats_OnPlayerLost(g());
  EXPECT_EQ(NetStats_GetScore(g(), 0), -35);
}

// ---- the per-frame scoring ----------------------------------------------------------------------

class NetStatsScoring : public NetStatsTest {
 protected:
  // The limits are planted as round numbers so the timers can be followed by hand: at 0.6 ticks a
  // frame, a threshold of 1.0 is crossed on the second frame (1.2). The clock fake reads the clock
  // member, so a test moves time by writing to it. Only kLive resolves to an object; any other
  // handle acts as stale.
  void SetUp() override {
    NetStatsTest::SetUp();
    m.plant(k_NetScoringThreshold, 1.0f);
    m.plant(k_NetHitMarkLimit, 2.0f);
    m.plant(k_NetLockMarkLimit, 3.0f);
    *g_ft_delta_60HzTicks = 0.6f;
    m.fake(os::sceKernelGetSystemTimeLow, [this](Game) { return clock; });
    m.fake(Obj_FromHandle, [](Game, ObjMgrP, u32 h) { return h == kLive ? ObjectP(kTarget) : ObjectP{}; });
    m.poke<s16>(kTarget + 178, 2);  // a computer-controlled aircraft
  }
  // Advances the microsecond clock before scoring. The clock feeds only the flight time, while the
  // score timers use the tick delta, so frame() without an argument still moves the timers.
  void frame(u32 advance_us = 0) {
    clock += advance_us;
    NetStats_PlayerFrameScoring(g());
  }
  static constexpr u32 kLive = 0x77, kTarget = 0x08930000;
  u32 clock = 1000;
};

// The penalty state costs 2 points per crossing. Frame one reaches 0.6 and scores nothing; frame
// two reaches 1.2, takes 2 points and keeps 0.2. The long frame brings 0.2 + 2.5 = 2.7, pays once
// and keeps 1.7.
TEST_F(NetStatsScoring, OnePointPerCrossingOfTheThreshold) {
  g_PlayerAircraft->state_flags = 0x80000;  // the penalty state
  frame();
  EXPECT_EQ(NetStats_GetScore(g(), 0), 0);
  frame();
  EXPECT_EQ(NetStats_GetScore(g(), 0), -2);
  EXPECT_NEAR(g_NetStats->penalty_timer, 0.2f, 1e-6f);
  *g_ft_delta_60HzTicks = 2.5f;  // a long frame still gives one crossing; the rest stays
  frame();
  EXPECT_EQ(NetStats_GetScore(g(), 0), -4);
  EXPECT_NEAR(g_NetStats->penalty_timer, 1.7f, 1e-6f);
  // Leaving the state drops the 1.7 still stored. If it were kept, the next entry into the state
  // would cost points on its first frame.
  g_PlayerAircraft->state_flags = 0;
  frame();
  EXPECT_EQ(g_NetStats->penalty_timer, 0.0f);

  // Locks on live aircraft score; a stale handle resets its timer every frame.
  *g_ft_delta_60HzTicks = 0.6f;
  // Bits 0x100 and 0x400 go with lock handles 0 and 2. Two frames on the live target bring one
  // point, from -4 to -3, and the stale handle adds nothing.
  g_PlayerAircraft->state_flags = 0x100 | 0x400;
  g_PlayerAircraft->lock_handles[0] = kLive;
  g_PlayerAircraft->lock_handles[2] = 0x55;
  frame();
  frame();
  EXPECT_EQ(NetStats_GetScore(g(), 0), -3);
  EXPECT_EQ(g_NetStats->lock_timers[2], 0.0f);
  // The handle still resolves; only the target's kind at +178 changes from 2 to 16. That alone is
  // enough to reset the timer of lock 0.
  m.poke<s16>(kTarget + 178, 16);  // a ground unit: no lock score
  frame();
  EXPECT_EQ(g_NetStats->lock_timers[0], 0.0f);

  // The lock bits are cleared first, so the one point lost over the next two frames, from -3 to
  // -4, comes from the exposed byte alone.
  g_PlayerAircraft->state_flags = 0;
  m.poke<u8>(g_PlayerAircraft.addr + 528, 1);  // exposed
  frame();
  frame();
  EXPECT_EQ(NetStats_GetScore(g(), 0), -4);
}

TEST_F(NetStatsScoring, FlightTimeHoldsAtOneHourAndCrossesAClockWrap) {
  // Matches the clock's starting value of 1000, so the first frame measures exactly the 500 it
  // advances.
  g_NetStats->last_sample_us = 1000;
  frame(500);
  EXPECT_EQ(g_NetStats->elapsed_us, 500u);
  // The sample goes on to 1000 + 500 + 700 = 2200 although no time is added. If it stayed behind,
  // the time spent destroyed would be counted on the first frame after the return.
  g_PlayerAircraft->state_flags = 0x20;  // destroyed: no flight time, the sample still moves
  frame(700);
  EXPECT_EQ(g_NetStats->elapsed_us, 500u);
  EXPECT_EQ(g_NetStats->last_sample_us, 2200u);
  g_PlayerAircraft->state_flags = 0;
  // This frame only brings the last sample up to just below the wrap. It also adds a huge span to
  // the flight time, which is why elapsed_us is set back to 500 before the frame that crosses.
  clock = 0xFFFFFF00u;
  frame();
  g_NetStats->elapsed_us = 500;
  clock = 0x100;
  // The wrapped span comes to 0xFF + 0x100 = 0x1FF, one less than the plain unsigned difference of
  // 0x200. A rewrite as a simple subtraction would change this result by one microsecond.
  frame();  // 0xFFFFFFFF - 0xFFFFFF00 + 0x100
  EXPECT_EQ(g_NetStats->elapsed_us, 500u + 0x1FFu);
  // 1000 microseconds short of the hour; 5000 more would pass it, so the value is held at
  // 3600000000.
  g_NetStats->elapsed_us = 3599999000u;
  frame(5000);
  EXPECT_EQ(g_NetStats->elapsed_us, 3600000000u);
  // Adding 0xF0000000 to the full hour overflows 32 bits and would come out as 3331564544, below
  // the limit. A check made only on the wrapped sum would let the flight time fall back.
  frame(0xF0000000u);  // held there, not wrapped past it
  EXPECT_EQ(g_NetStats->elapsed_us, 3600000000u);
  running = 0;
  frame(100);
  EXPECT_EQ(g_NetStats->last_sample_us, clock);
  EXPECT_EQ(NetStats_GetFlightTime(g()), 3600000000u);
}

// The mark timers are floats from +552, four bytes apart, one per bit of the mask at +529; +592
// belongs to the lock mark, whose flag is 0x40000000. Mask 0x5 sets marks 0 and 2. One frame takes
// mark 0 from 2.0 to 2.6, past its limit, so its bit and timer are cleared. Mark 2 reaches 1.6 and
// stays.
TEST_F(NetStatsScoring, HitMarksAndTheLockMarkExpire) {
  const u32 a = g_PlayerAircraft.addr;
  m.poke<u8>(a + 529, 0x5);
  m.poke<f32>(a + 552, 2.0f);  // mark 0 at its limit
  m.poke<f32>(a + 560, 1.0f);
  m.poke<f32>(a + 592, 3.0f);
  g_PlayerAircraft->state_flags = 0x40000000;
  NetStats_ExpireHitMarks(g(), g_PlayerAircraft.ptr());
  EXPECT_EQ(m.peek<u8>(a + 529), 0x4);
  EXPECT_EQ(m.peek<f32>(a + 552), 0.0f);
  EXPECT_FLOAT_EQ(m.peek<f32>(a + 560), 1.6f);
  EXPECT_EQ(g_PlayerAircraft->state_flags, 0u);
  EXPECT_FLOAT_EQ(m.peek<f32>(a + 556), 0.6f);  // timers run whether or not the mark is set
}

// ---- lives and teams ------------------------------------------------------------------------------

TEST_F(NetStatsTest, LivesLeftAndOutDifferAtTheLimit) {
  // HasLivesLeft holds while deaths do not exceed the limit, and IsOut from the moment they equal
  // it. With deaths equal to the limit both return 1, so neither can stand in for the negation of
  // the other. A limit of -1 means no limit, even at 90 deaths.
  g_NetStats->deaths[0] = 0;
  g_NetStats->deaths[1] = 1;
  limit = 0;
  EXPECT_EQ(NetStats_HasLivesLeft(g(), 0), 1);
  EXPECT_EQ(NetStats_HasLivesLeft(g(), 1), 0);
  EXPECT_EQ(NetStats_IsOut(g(), 0), 1);  // deaths at the limit: the HUD's "out"
  limit = 1;
  EXPECT_EQ(NetStats_HasLivesLeft(g(), 1), 1);
  EXPECT_EQ(NetStats_IsOut(g(), 1), 1);
  limit = -1;
  g_NetStats->deaths[1] = 90;
  EXPECT_EQ(NetStats_HasLivesLeft(g(), 1), 1);
  EXPECT_EQ(NetStats_IsOut(g(), 1), 0);
  // GetLivesLeft works from the rules' lives field, as the faked limit is still -1 here. A value
  // of 3 with one death leaves 2, but 4 gives 0 and not 3, so 4 is not treated as a count.
  g_NetRules->lives = 3;
  g_NetStats->deaths[0] = 1;
  EXPECT_EQ(NetStats_GetLivesLeft(g()), 2);
  g_NetRules->lives = 4;
  EXPECT_EQ(NetStats_GetLivesLeft(g()), 0);
}

TEST_F(NetStatsTest, TeamSumsLeaveOutAPositiveScoreOfAnOutSlot) {
  session(2, 0);
  limit = 1;
  set_team(0, 0);
  set_team(1, 1);
  set_team(2, 0);
  set_team(3, 1);
  // The fixture's SetUp put these slots on team 0. With no deaths they would count as alive for
  // it, and the single survivor expected below would not hold.
  for (s32 s = 4; s < kNetSlots; ++s) set_team(s, -1);
  const s32 score[] = {100, 200, 500, -300};
  const s16 deaths[] = {0, 1, 2, 2};  // slots 2 and 3 are out
  for (s32 s = 0; s < 4; ++s) {
    g_NetStats->score[s] = score[s];
    g_NetStats->deaths[s] = deaths[s];
    g_NetStats->kills[s] = static_cast<s16>(s + 1);
  }
  // Team 0 keeps slot 0's 100 and loses the 500 of slot 2, which is out. Team 1 gets 200 - 300 =
  // -100, because a negative score still counts when its slot is out. Slot 1 has deaths equal to
  // the limit and keeps its 200, so out here means past the limit, unlike NetStats_IsOut. Kills
  // and deaths are summed for out slots as well.
  NetStats_SumTeams(g());
  EXPECT_EQ(NetStats_GetTeamScore(g(), 0), 100);
  EXPECT_EQ(NetStats_GetTeamScore(g(), 1), -100);
  EXPECT_EQ(NetStats_GetTeamKills(g(), 0), 1 + 3);
  EXPECT_EQ(NetStats_GetTeamDeaths(g(), 1), 1 + 2);
  EXPECT_EQ(NetStats_GetTeamAlive(g(), 0), 1);
  EXPECT_EQ(NetStats_GetModeCounterD(g(), 1), 1);
  EXPECT_EQ(team_word(0), 100);
  EXPECT_EQ(team_word(1), -100);
  EXPECT_EQ(NetStats_ResultByTallyA(g()), 0x21);
  g_NetSession->members[1].absent = 1;  // a human who left counts nowhere
  NetStats_SumTeams(g());
  EXPECT_EQ(NetStats_GetTeamScore(g(), 1), -300);
  EXPECT_EQ(NetStats_ResultByTallyA(g()), 0x21);
  // Makes a tie: slot 2's 500 is still left out and slot 1 is absent, so both teams stand at -300
  // and the result changes from 0x21 to 0x13.
  g_NetStats->score[0] = -300;
  NetStats_SumTeams(g());
  EXPECT_EQ(NetStats_ResultByTallyA(g()), 0x13);
}

// The amounts fit a pool of 600 split among the team's human members in play: three get 200 each,
// and with member 2 absent two get 300, taking the local score from 200 to 500. Slots 4 to 7 are
// also on team 0 from SetUp but take no share.
TEST_F(NetStatsTest, TheTeamAwardIsSharedOnlyWhileTheLocalPlayerIsInPlay) {
  session(4, 1);
  limit = 2;
  for (s32 s = 0; s < 4; ++s) set_team(s, s == 3 ? 1 : 0);
  NetStats_ShareTeamAward(g(), 0);  // players 0, 1, 2 in play
  EXPECT_EQ(NetStats_GetScore(g(), 1), 200);
  g_NetSession->members[2].absent = 1;
  NetStats_ShareTeamAward(g(), 0);
  EXPECT_EQ(NetStats_GetScore(g(), 1), 500);
  // Three deaths exceed the limit of 2. Player 0 is still in play, but this console credits only
  // its own player, so nothing is added here.
  g_NetStats->deaths[1] = 3;  // the local player is out
  NetStats_ShareTeamAward(g(), 0);
  EXPECT_EQ(NetStats_GetScore(g(), 1), 500);
}

// ---- ranks --------------------------------------------------------------------------------------

TEST_F(NetStatsTest, RanksStopAtTheFirstFailingThreshold) {
  // Thresholds are 100 times the rank, and points equal to a threshold reach it: 99 stays at rank
  // 0 and 100 gives rank 1. Rank 20 is the last one, however many points there are.
  EXPECT_EQ(Rank_FromPoints(g(), 0), 0);
  EXPECT_EQ(Rank_FromPoints(g(), 99), 0);
  EXPECT_EQ(Rank_FromPoints(g(), 100), 1);
  EXPECT_EQ(Rank_FromPoints(g(), 2000), 20);
  EXPECT_EQ(Rank_FromPoints(g(), 0xFFFFFFFFu), 20);
  g_RankTable[4]->threshold = 50;  // lower than rank 3's: never reached past rank 2
  EXPECT_EQ(Rank_FromPoints(g(), 250), 2);
  // Read as a signed number this threshold would be negative, and 0x7FFFFFFF points would pass it
  // and climb beyond rank 2.
  g_RankTable[3]->threshold = 0x80000000u;  // compared unsigned
  EXPECT_EQ(Rank_FromPoints(g(), 0x7FFFFFFFu), 2);
  g_RankTable[1]->threshold = 0;
  EXPECT_EQ(Rank_FromPoints(g(), 0), 1);

  // The threshold returned is that of the next rank: for rank 5 it is rank 6's 600. The top rank
  // has none and gives -1. CanPromote must treat that case apart, since -1 read as unsigned is
  // 0xFFFFFFFF and the points in the last check would reach it. The promotion message, in
  // contrast, is looked up by the rank passed in.
  EXPECT_EQ(Rank_GetThreshold(g(), 5), 600);
  EXPECT_EQ(Rank_GetThreshold(g(), 20), -1);
  EXPECT_EQ(Rank_CanPromote(g(), 600, 5), 1);
  EXPECT_EQ(Rank_CanPromote(g(), 599, 5), 0);
  EXPECT_EQ(Rank_CanPromote(g(), 0xFFFFFFFFu, 20), 0);
  EXPECT_EQ(Rank_GetPromotionMessage(g(), 7), 707);
}

TEST_F(NetStatsTest, RankPointsPerOwnerAndTheSettlement) {
  session(2, 0);
  g_NetSession->members[1].rank = 10;  // factor 2.0
  NetStats_CreditRankPoints(g(), 1);
  EXPECT_EQ(*g_NetRankPoints, 100);
  // The rank is clamped before the lookup, so a number from another console cannot index past the
  // table. The credit is 50 x 3.0 = 150 on top of 100.
  g_NetSession->members[1].rank = 200;  // a peer's rank beyond the table reads rank 20 (factor 3.0)
  NetStats_CreditRankPoints(g(), 1);
  EXPECT_EQ(*g_NetRankPoints, 250);
  // The low bits hold the level, and level 2 pays cpu_points[2] = 22, giving 272. Owner 8 then
  // pays the flat 10 for nobody.
  g_NetSlots->entries[3][0] = 0x42;  // level 2
  NetStats_CreditRankPoints(g(), 3);
  EXPECT_EQ(*g_NetRankPoints, 272);
  NetStats_CreditRankPoints(g(), 8);
  EXPECT_EQ(*g_NetRankPoints, 282);

  const Ptr<RankPointTable> t = g_RankPointTable.ptr();
  t->settlement[0][1] = 0.5f;
  t->settlement[2][3] = 2.0f;
  g_NetStats->elapsed_us = 1600000;  // 3 points of time
  *g_NetRankPoints = 101;
  // The factor applies to the points earned, and the time is added afterwards: 101 x 0.5 = 50.5 is
  // cut to 50, then 3 is added. Adding the time first would give 52.
  NetStats_SettleRankPoints(g(), 1, 2);
  EXPECT_EQ(*g_NetRankPoints, 50 + 3);
  *g_NetRankPoints = 0;
  NetStats_SettleRankPoints(g(), 1, 1);  // one member reads the two-member row
  EXPECT_EQ(*g_NetRankPoints, 3);
  *g_NetRankPoints = 10;
  // Seven members and column 9 both lie beyond the table and are held to its last row and column,
  // settlement[2][3] = 2.0: 10 x 2.0 + 3 = 23.
  NetStats_SettleRankPoints(g(), 9, 7);  // row and column stay inside the table
  EXPECT_EQ(*g_NetRankPoints, 23);
}

TEST_F(NetStatsTest, TheOpponentListHoldsTenWithoutDuplicates) {
  session(4, 0);
  const Ptr<MpProgress> p = mp_progress();
  // Clears all eight id bytes before writing the first, so nothing of an earlier id is left and
  // two members differ only by the number given.
  auto give_id = [&](s32 member, u8 id) {
    for (u32 b = 0; b < 14; ++b) g_NetSession->members[member].profile_id[b % 8] = 0;
    g_NetSession->members[member].profile_id[0] = id;
    g_NetSession->members[member].profile_mac[0] = id;
  };
  give_id(1, 1);
  give_id(2, 2);
  give_id(3, 0);  // an all-zero id is always new
  g_NetSession->members[3].profile_mac[0] = 0;
  // Members 1 to 3 count as new; the local member 0 is not its own opponent.
  EXPECT_EQ(NetStats_CountNewOpponents(g()), 3);
  NetStats_RecordOpponents(g());
  EXPECT_EQ(p->opponent_count, 3);
  EXPECT_EQ(NetStats_CountNewOpponents(g()), 1);
  NetStats_RecordOpponents(g());
  EXPECT_EQ(p->opponent_count, 4);  // only the all-zero one again
  // Ids 10 to 17 are all unused so far, so each round offers three new opponents. The count goes
  // from 4 to 7 to 10, and the last two rounds meet a full list and must not raise it.
  for (u8 round = 0; round < 4; ++round) {
    give_id(1, static_cast<u8>(10 + 2 * round));
    give_id(2, static_cast<u8>(11 + 2 * round));
    NetStats_RecordOpponents(g());
  }
  EXPECT_EQ(p->opponent_count, 10);
  EXPECT_EQ(p->opponents[9].identity[0], 0);  // the tenth: the all-zero member again
}

// Pins functions and data to fixed addresses. A statistics function that is added or renamed needs
// its row here too.
TEST(NetStatsRegistration, EveryStatisticsFunctionStandsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(NetStats_ResetScores),
      FUNCTION_AT(NetStats_ResetCounters),
      FUNCTION_AT(NetStats_StartTimer),
      FUNCTION_AT(NetStats_ResetRankPoints),
      FUNCTION_AT(NetStats_IncKills),
      FUNCTION_AT(NetStats_IncDeaths),
      FUNCTION_AT(NetStats_SetKills),
      FUNCTION_AT(NetStats_SetDeaths),
      FUNCTION_AT(NetStats_GetScore),
      FUNCTION_AT(NetStats_GetKills),
      FUNCTION_AT(NetStats_GetDeaths),
      FUNCTION_AT(NetStats_AddScore),
      FUNCTION_AT(NetStats_SetScore),
      FUNCTION_AT(NetStats_AddExchange),
      FUNCTION_AT(NetStats_GetPointsWon),
      FUNCTION_AT(NetStats_GetPointsLost),
      FUNCTION_AT(NetStats_GetFlightTime),
      FUNCTION_AT(NetStats_CountVictim),
      FUNCTION_AT(NetStats_CountShotDownBy),
      FUNCTION_AT(NetStats_GetVictimTotal),
      FUNCTION_AT(NetStats_GetShotDownTotal),
      FUNCTION_AT(NetStats_GetVictimCount),
      FUNCTION_AT(NetStats_GetShotDownCount),
      FUNCTION_AT(NetStats_IncLifeAirKills),
      FUNCTION_AT(NetStats_IncLifeGroundKills),
      FUNCTION_AT(NetStats_IncLifeLosses),
      FUNCTION_AT(NetStats_GetLifeAircraftKills),
      FUNCTION_AT(NetStats_GetLifeOtherKills),
      FUNCTION_AT(NetStats_GetLifeLosses),
      FUNCTION_AT(NetStats_ExpireHitMarks),
      FUNCTION_AT(NetStats_PlayerFrameScoring),
      FUNCTION_AT(NetStats_HasLivesLeft),
      FUNCTION_AT(NetStats_IsOut),
      FUNCTION_AT(NetStats_GetLivesLeft),
      FUNCTION_AT(NetStats_SumTeams),
      FUNCTION_AT(NetStats_GetTeamScore),
      FUNCTION_AT(NetStats_GetTeamDeaths),
      FUNCTION_AT(NetStats_GetTeamKills),
      FUNCTION_AT(NetStats_GetTeamAlive),
      FUNCTION_AT(NetStats_GetModeCounterD),
      FUNCTION_AT(NetStats_ResultByTallyA),
      FUNCTION_AT(NetStats_OnPlayerDamaged),
      FUNCTION_AT(NetStats_CreditNetAircraftHit),
      FUNCTION_AT(NetStats_CreditGroundKill),
      FUNCTION_AT(NetStats_CreditTargetKill),
      FUNCTION_AT(NetStats_CreditNetAircraftKill),
      FUNCTION_AT(NetStats_OnPlayerLost),
      FUNCTION_AT(NetStats_ShareTeamAward),
      FUNCTION_AT(Rank_FromPoints),
      FUNCTION_AT(Rank_GetThreshold),
      FUNCTION_AT(Rank_CanPromote),
      FUNCTION_AT(Rank_GetPromotionMessage),
      FUNCTION_AT(NetStats_GetRankPoints),
      FUNCTION_AT(NetStats_CreditRankPoints),
      FUNCTION_AT(NetStats_SettleRankPoints),
      FUNCTION_AT(NetStats_AddTimeRankPoints),
      FUNCTION_AT(NetStats_CountNewOpponents),
      FUNCTION_AT(NetStats_RecordOpponents),
  });
  // Each row holds an address, a name and a size in bytes. The rank data lie back to back:
  // 0x08a59dd4 + 252 is 0x08a59ed0, where g_RankPointTable starts, so a changed entry size in
  // g_RankTable would run into it.
  expect_data_at({
      {0x08aa6860, "g_NetStats", 276},
      {0x08a59dd0, "g_NetRankPoints", 4},
      {0x08a59dd4, "g_RankTable", 252},
      {0x08a59ed0, "g_RankPointTable", 60},
      {0x08a4875c, "k_NetScoringThreshold", 4},
      {0x08a48760, "k_NetHitMarkLimit", 4},
      {0x08a48764, "k_NetLockMarkLimit", 4},
  });
  // These functions go by two names at one address. Some second names suggest something else, such
  // as NetStats_CreditEntityKill for the team award, so the behaviour should be taken from the
  // tests above and not from the name.
  expect_second_names({
      {GAME_FN_TYPE(NetStats_ResetRankPoints)::addr, "NetStats_ResetClock"},
      {GAME_FN_TYPE(NetStats_AddExchange)::addr, "NetStats_AddPoints"},
      {GAME_FN_TYPE(NetStats_GetFlightTime)::addr, "NetStats_GetElapsedUs"},
      {GAME_FN_TYPE(NetStats_CountVictim)::addr, "NetStats_CountLocalKill"},
      {GAME_FN_TYPE(NetStats_CountShotDownBy)::addr, "NetStats_CountLocalDowned"},
      {GAME_FN_TYPE(NetStats_IncLifeAirKills)::addr, "NetStats_IncLifeAircraftKills"},
      {GAME_FN_TYPE(NetStats_IncLifeGroundKills)::addr, "NetStats_IncLifeOtherKills"},
      {GAME_FN_TYPE(NetStats_ExpireHitMarks)::addr, "Net_TickFlightTimers"},
      {GAME_FN_TYPE(NetStats_SumTeams)::addr, "NetStats_EvaluateRanking"},
      {GAME_FN_TYPE(NetStats_ResultByTallyA)::addr, "NetStats_SumModeCounterA"},
      {GAME_FN_TYPE(NetStats_CreditRankPoints)::addr, "NetStats_AwardRankPoints"},
      {GAME_FN_TYPE(NetStats_ShareTeamAward)::addr, "NetStats_CreditEntityKill"},
  });
}

}  // namespace
