// Unlock ids, the new-unlock list and the bookkeeping of a mission's results.
#include <cstring>

#include "game/engine/config/config.h"
#include "game/flow/unlock_tables.h"
#include "game/hangar/hangar.h"
#include "game/mission/mission.h"
#include "tests/support/game_machine.h"

namespace {

class Unlocks : public GameTest {
 protected:
  void SetUp() override {
    // The hangar's part bits as the hangar sets them, so that an applied part tests unlocked.
    part_bits = &m.fake(Config_SetPartBits, [](Game, ConfigP c, s8 row, s8 column, u32 bits) {
      c->parts[12 * row + column] |= static_cast<u8>(bits);
    });
    credits = &m.fake(Config_AddCredits);
    m.fake(Config_GetShort294, [](Game, ConfigP c) { return static_cast<s16>(c->kills_gun); });
    m.fake(Aircraft_MasteryDivisor, [this](Game, s32) { return mastery_cap; });
    const f32 multipliers[4] = {1.0f, 1.5f, 2.25f, 3.0f};
    for (s32 i = 0; i < 4; ++i) m.poke<f32>(k_ConfigDifficultyMultipliers[i].addr(), multipliers[i]);
  }
  Game g() { return m.game(); }
  u32 at(u32 offset) const { return g_Config.addr + offset; }
  void clear_block() {
    for (u32 o = 0; o < sizeof(GameConfig); o += 4) m.poke<u32>(at(o), 0);
  }
  std::vector<s16> list() {
    std::vector<s16> v;
    for (s32 i = 0; i < Config_GetNewUnlockCount(g(), c); ++i) v.push_back(Config_GetNewUnlockId(g(), c, i));
    return v;
  }

  ConfigP c = g_Config.ptr();
  FakeCalls<ConfigP, s8, s8, u32>* part_bits = nullptr;
  FakeCalls<ConfigP, u32>* credits = nullptr;
  s32 mastery_cap = 1000;
};

// One row per range of the id space: the field behind an id, the bits that unlock it, bits of
// the same field that do not, and what applying it leaves in a cleared field.
struct IdCase {
  s32 id;
  u32 offset;
  u32 size;
  u32 unlocked;  // a value of the field that unlocks the id
  u32 other;     // a value of the field that does not
  u32 applied;   // the field after applying the id on a cleared block
};
const IdCase k_ids[] = {
    {0, 850, 2, 0x0002, 0xFFFC, 0x0001},
    {5, 860, 2, 0x0002, 0xFFFC, 0x0001},  // bit 1 alone counts; applying sets bit 0
    {39, 928, 2, 0x0001, 0xFFFC, 0x0001},
    {45, 860, 2, 0x0010, 0xFFEF, 0x0010},
    {85, 860, 2, 0x0020, 0xFFDF, 0x0020},
    {159, 928, 2, 0x0040, 0xFFBF, 0x0040},
    {160, 965, 1, 0x02, 0xFC, 0x01},
    {219, 1024, 1, 0x01, 0xFC, 0x01},
    {220, 6088, 4, 0x00000001, 0xFFFFFFFE, 0x00000001},
    {237, 6088, 4, 0x00020000, 0xFFFDFFFF, 0x00020000},
    {238, 7016, 4, 0x00000001, 0xFFFFFFFE, 0x00000001},
    {255, 7016, 4, 0x00020000, 0xFFFDFFFF, 0x00020000},
    {256, 844, 4, 0x80000000, 0x7FFFFFFF, 0x80000000},
    {257, 844, 4, 0x40000000, 0xBFFFFFFF, 0x40000000},
    {258, 848, 1, 0x02, 0xFD, 0},  // set only through the mission working copy
    {259, 848, 1, 0x04, 0xFB, 0},
};

TEST_F(Unlocks, EachRangeOfTheIdSpaceTestsAndAppliesItsOwnBits) {
  auto poke = [&](const IdCase& e, u32 v) {
    if (e.size == 1) m.poke<u8>(at(e.offset), static_cast<u8>(v));
    if (e.size == 2) m.poke<u16>(at(e.offset), static_cast<u16>(v));
    if (e.size == 4) m.poke<u32>(at(e.offset), v);
  };
  auto peek = [&](const IdCase& e) -> u32 {
    return e.size == 1 ? m.peek<u8>(at(e.offset)) : e.size == 2 ? m.peek<u16>(at(e.offset)) : m.peek<u32>(at(e.offset));
  };
  for (const IdCase& e : k_ids) {
    SCOPED_TRACE(e.id);
    clear_block();
    EXPECT_EQ(Config_TestUnlockId(g(), c, e.id), 0);
    poke(e, e.other);
    EXPECT_EQ(Config_TestUnlockId(g(), c, e.id), 0);
    poke(e, e.unlocked);
    EXPECT_EQ(Config_TestUnlockId(g(), c, e.id), 1);

    clear_block();
    c->new_unlocks[0] = static_cast<s16>(e.id);
    c->new_unlock_count = 1;
    Config_ApplyNewUnlocks(g(), c);
    EXPECT_EQ(peek(e), e.applied);
    EXPECT_EQ(Config_TestUnlockId(g(), c, e.id), e.applied ? 1 : 0);
  }
  ASSERT_EQ(part_bits->count(), 2u);
  EXPECT_EQ((*part_bits)[1], std::make_tuple(c, s8{0}, s8{59}, 1u));

  // Ids outside 0..259 are never unlocked and applying them changes nothing.
  for (u32 o = 0; o < sizeof(GameConfig); o += 4) m.poke<u32>(at(o), 0xFFFFFFFF);
  for (s32 id : {-1, -40, -200, 260, 1000}) EXPECT_EQ(Config_TestUnlockId(g(), c, id), 0) << id;
  clear_block();
  c->new_unlocks[0] = 260;
  c->new_unlocks[1] = -7;
  c->new_unlock_count = 2;
  Config_ApplyNewUnlocks(g(), c);
  for (u32 o = 768; o < sizeof(GameConfig); o += 4) ASSERT_EQ(m.peek<u32>(at(o)), 0u) << o;
}

TEST_F(Unlocks, QueueSkipsUnlockedIdsAndMinusOneAndHoldsSixtyFour) {
  c->unlock_words[3] = 1;  // id 3 is unlocked
  Config_QueueUnlock(g(), c, 3);
  Config_QueueUnlock(g(), c, -1);
  EXPECT_EQ(Config_GetNewUnlockCount(g(), c), 0);
  Config_QueueUnlock(g(), c, 258);
  Config_QueueUnlock(g(), c, 259);
  Config_QueueUnlock(g(), c, 258);  // twice is allowed
  EXPECT_EQ(list(), (std::vector<s16>{258, 259, 258}));
  Config_ApplyNewUnlocks(g(), c);
  EXPECT_EQ(c->unlock_flags848, 0);  // queued, but applying them changes nothing

  Config_ClearNewUnlocks(g(), c);
  EXPECT_EQ(Config_GetNewUnlockCount(g(), c), 0);
  EXPECT_EQ(c->new_unlocks[2], 0);
  for (s16 id = 100; id < 165; ++id) Config_QueueUnlock(g(), c, id);
  EXPECT_EQ(Config_GetNewUnlockCount(g(), c), 64);
  EXPECT_EQ(Config_GetNewUnlockId(g(), c, 63), 163);
  EXPECT_EQ(m.peek<u16>(at(470)), 0);  // the 65th was dropped
}

TEST_F(Unlocks, ACountFromSaveDataOutsideTheListTouchesNothingBeyondIt) {
  // Below 0: the id is dropped instead of written before the list.
  c->new_unlock_count = -1;
  c->flight_mode = 0x34;  // +340: where entry -1 would lie, with the count
  Config_QueueUnlock(g(), c, 7);
  EXPECT_EQ(c->new_unlock_count, -1);
  EXPECT_EQ(c->flight_mode, 0x34);

  // Above 64: apply and the reader stop at the list's end; the word after it is never an id.
  for (s32 i = 0; i < 64; ++i) c->new_unlocks[i] = -1;
  m.poke<s16>(at(470), 256);
  c->new_unlock_count = 100;
  Config_QueueUnlock(g(), c, 8);
  EXPECT_EQ(m.peek<u16>(at(342 + 2 * 100)), 0);
  Config_ApplyNewUnlocks(g(), c);
  EXPECT_EQ(c->unlock_flags, 0u);
  EXPECT_EQ(Config_GetNewUnlockId(g(), c, 64), -1);
  EXPECT_EQ(Config_GetNewUnlockId(g(), c, -1), -1);
}

TEST_F(Unlocks, SettingBitsOutsideTheirWordDoesNothing) {
  Config_SetUnlockBit6088(g(), c, 237);
  Config_SetUnlockBit7016(g(), c, 238);
  EXPECT_EQ(c->career[1], 0x00020000u);
  EXPECT_EQ(c->unlock_bits7016, 1u);
  for (s32 id : {219, 252, 300, -5}) Config_SetUnlockBit6088(g(), c, id);
  for (s32 id : {237, 270, 1000}) Config_SetUnlockBit7016(g(), c, id);
  EXPECT_EQ(c->career[1], 0x00020000u);
  EXPECT_EQ(c->unlock_bits7016, 1u);
  Config_SetUnlockBit6088(g(), c, 251);  // bit 31: still inside the word
  EXPECT_EQ(c->career[1], 0x80020000u);
  EXPECT_EQ(c->unlock_bits7016, 1u);
}

// ---- the mission working copy ----------------------------------------------------------------

TEST_F(Unlocks, BeginCopiesTheRecordsAndSumsAndCommitClampsTheCareer) {
  Config_ResetProgress(g(), c);
  MissionProgressRecord& mr = c->missions[2][5];
  for (u32 i = 0; i < 32; ++i) m.poke<u8>(at(1028 + 992 * 2 + 32 * 5 + i), static_cast<u8>(i + 1));
  c->aircraft_progress[7] = AircraftProgressRecord{3, {10, 20, 30, 40}, 50};
  c->aircraft_progress[39] = AircraftProgressRecord{1, {1, 2, 3, 4}, 5};
  for (s32 k = 0; k < 8; ++k) c->career[k] = 100 + static_cast<u32>(k);
  c->unlock_flags848 = 0x06;

  Config_BeginMissionRecord(g(), c, 5, 2, 7);
  EXPECT_EQ(c->work_flags, 0x06);
  EXPECT_EQ(c->work_mission, 5);
  EXPECT_EQ(c->work_difficulty, 2);
  EXPECT_EQ(c->work_aircraft, 7);
  EXPECT_EQ(std::memcmp(&c->work_mission_record, &mr, 32), 0);
  EXPECT_EQ(c->work_aircraft_record.results[3], 40u);
  EXPECT_EQ(c->work_career[7], 107u);
  EXPECT_EQ(c->aircraft_results_sum, 10u + 20 + 30 + 1 + 2 + 3);
  EXPECT_EQ(c->aircraft_gun_sum, 44u);
  EXPECT_EQ(c->others_clear, 0);  // the others are still at 4

  for (s32 mi = 0; mi < 31; ++mi) c->missions[2][mi].state = 0;
  mr.state = 4;  // this mission's own state does not count
  Config_BeginMissionRecord(g(), c, 5, 2, 7);
  EXPECT_EQ(c->others_clear, 1);

  // The results change the working copy; the commit carries it back with the clamps.
  c->work_flags = 0x02;
  c->work_mission_record.state = 0;
  c->work_aircraft_record.sorties = 4;
  const u32 career[8] = {1'200'000'000, 1'200'000'000, 100'000, 1'000'000'000, 999'999'999, 5,
                         0xFFFFFFFF,    1'000'000'000};
  for (s32 k = 0; k < 8; ++k) c->work_career[k] = career[k];
  Config_CommitMissionRecord(g(), c);
  EXPECT_EQ(c->unlock_flags848, 0x02);
  EXPECT_EQ(c->missions[2][5].state, 0);
  EXPECT_EQ(c->aircraft_progress[7].sorties, 4u);
  const u32 clamped[8] = {1'079'999'970, 1'200'000'000, 99'999, 999'999'999, 999'999'999, 5, 999'999'999, 999'999'999};
  for (s32 k = 0; k < 8; ++k) EXPECT_EQ(c->career[k], clamped[k]) << k;
}

TEST_F(Unlocks, IndicesOutsideTheTablesCopyNothingOfThatRecord) {
  Config_ResetProgress(g(), c);
  c->aircraft_progress[0].sorties = 9;
  c->work_mission_record.state = 0x77;
  c->work_aircraft_record.sorties = 0x77;
  struct Case {
    s8 mission, difficulty, aircraft;
    bool mission_copied, aircraft_copied;
  };
  const Case cases[] = {{31, 0, 40, false, false},
                        {-1, 1, -1, false, false},
                        {30, 4, 39, false, true},
                        {0, -1, 0, false, true},
                        {30, 3, 0, true, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int{k.mission} << " " << int{k.difficulty} << " " << int{k.aircraft});
    c->work_mission_record.state = 0x77;
    c->work_aircraft_record.sorties = 0x77;
    Config_BeginMissionRecord(g(), c, k.mission, k.difficulty, k.aircraft);
    EXPECT_EQ(c->work_mission_record.state, k.mission_copied ? 4 : 0x77);
    EXPECT_EQ(c->work_aircraft_record.sorties, k.aircraft_copied ? c->aircraft_progress[k.aircraft].sorties : 0x77u);

    // The commit writes no record it could not name: every record keeps its value.
    c->work_mission_record.state = 0x55;
    c->work_aircraft_record.sorties = 0x55;
    Config_CommitMissionRecord(g(), c);
    for (s32 d = 0; d < 4; ++d)
      for (s32 mi = 0; mi < 31; ++mi)
        if (!(k.mission_copied && d == k.difficulty && mi == k.mission)) {
          ASSERT_EQ(c->missions[d][mi].state, 4) << d << " " << mi;
        }
    for (s32 a = 0; a < 40; ++a)
      if (!(k.aircraft_copied && a == k.aircraft)) { ASSERT_NE(c->aircraft_progress[a].sorties, 0x55u) << a; }
    EXPECT_EQ(m.peek<u32>(at(6084)), 0u);  // past the last aircraft record
    if (k.mission_copied) c->missions[k.difficulty][k.mission].state = 4;
    if (k.aircraft_copied) c->aircraft_progress[k.aircraft].sorties = k.aircraft == 0 ? 9 : 0;
  }
}

// ---- after the mission ----------------------------------------------------------------------

TEST_F(Unlocks, UpdateProgressCommitsAppliesAndAwards) {
  Config_ResetProgress(g(), c);
  c->aircraft = 7;
  c->difficulty = 2;
  Config_BeginMissionRecord(g(), c, 3, 2, 7);
  for (u32 i = 0; i < 96; ++i) m.poke<u8>(at(568 + i), static_cast<u8>(0xC0 + i % 32));
  c->work_aircraft_record.mastery = 30;
  Config_QueueUnlock(g(), c, 12);
  Config_QueueUnlock(g(), c, 256);
  c->kill_value_total = 100;
  c->reward_bonus = -10;
  c->kills_air = 2;
  c->kills_ground = 0xFFFF;  // -1
  c->kills_type5 = 5;
  c->kills_gun = 6;
  c->credits_earned = 999'999'950;
  mastery_cap = 1000;

  Config_UpdateProgress(g(), c);
  for (u32 i = 0; i < 96; ++i) ASSERT_EQ(m.peek<u8>(at(472 + i)), static_cast<u8>(0xC0 + i % 32)) << i;
  EXPECT_EQ(c->unlock_words[12], 1);
  EXPECT_EQ(c->unlock_flags, 0x80000000u);
  ASSERT_EQ(credits->count(), 1u);
  EXPECT_EQ(std::get<1>((*credits)[0]), 90u);
  EXPECT_EQ(c->credits_earned, 999'999'999u);
  const AircraftProgressRecord& r = c->aircraft_progress[7];
  EXPECT_EQ(r.sorties, 1u);
  EXPECT_EQ(r.results[0], 2u);
  EXPECT_EQ(r.results[1], 99'999u);  // -1 added and clamped
  EXPECT_EQ(r.results[2], 5u);
  EXPECT_EQ(r.results[3], 6u);
  EXPECT_EQ(r.mastery, 30 + 225);  // trunc(2.25 × 100)
}

TEST_F(Unlocks, AwardCapsMasteryClampsTheDifficultyAndNeedsAnAircraft) {
  struct Case {
    u8 aircraft;
    u8 difficulty;
    s32 start, cap, mastery;
  };
  const Case cases[] = {
      {7, 1, 0, 1000, 150},      // 1.5 × 100
      {7, 2, 900, 1000, 1000},   // 900 + 225 capped
      {7, 3, 2000, 1000, 1000},  // already above the cap: brought down to it
      {7, 9, 0, 1000, 300},      // difficulty 9 from save data: the last multiplier
      {7, 0xFF, 0, 1000, 100},   // -1: the first
      {39, 0, -5, -3, -3},       // a negative cap holds
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int{k.difficulty} << " " << k.start);
    clear_block();
    c->aircraft = k.aircraft;
    c->difficulty = k.difficulty;
    c->kill_value_total = 100;
    c->aircraft_progress[k.aircraft].mastery = k.start;
    mastery_cap = k.cap;
    Config_AwardMission(g(), c);
    EXPECT_EQ(c->aircraft_progress[k.aircraft].mastery, k.mastery);
  }

  // No record for aircraft 40 or -1: the credits still count, nothing else changes.
  for (u8 aircraft : {40, 0xFF}) {
    clear_block();
    c->aircraft = aircraft;
    c->kill_value_total = 100;
    c->aircraft_progress[0].sorties = 1;
    const size_t calls = credits->count();
    Config_AwardMission(g(), c);
    EXPECT_EQ(credits->count(), calls + 1);
    EXPECT_EQ(c->credits_earned, 100u);
    EXPECT_EQ(c->aircraft_progress[0].sorties, 1u);
    for (u32 o = 5124 + 24; o < 6116; o += 4) ASSERT_EQ(m.peek<u32>(at(o)), 0u) << o;
  }
}

TEST_F(Unlocks, AccumulateStatsAddsIntoTheWorkingCopyOrTheMultiplayerTotals) {
  c->counters[0] = 1;    // +304 to the first total
  c->counters[1] = 10;   // +308 to the third
  c->counters[2] = 100;  // +312 to the second
  c->counters[3] = 1000;
  c->work_career[4] = 999'999'998;
  Config_AccumulateStats(g(), c, 0);
  EXPECT_EQ(c->work_career[4], 999'999'999u);
  EXPECT_EQ(c->work_career[5], 100u);
  EXPECT_EQ(c->work_career[6], 10u);
  EXPECT_EQ(c->work_career[7], 1000u);
  for (s32 k = 0; k < 8; ++k) EXPECT_EQ(c->career[k], 0u);  // only a commit reaches the career
  for (s32 k = 0; k < 4; ++k) EXPECT_EQ(c->mp_totals[k], 0u);

  Config_AccumulateStats(g(), c, 2);
  EXPECT_EQ(c->mp_totals[0], 1u);
  EXPECT_EQ(c->mp_totals[1], 100u);
  EXPECT_EQ(c->mp_totals[2], 10u);
  EXPECT_EQ(c->mp_totals[3], 1000u);
  EXPECT_EQ(c->work_career[5], 100u);
}

}  // namespace
