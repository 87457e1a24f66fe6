// Unlocks and mission progress: the one numbering of every unlockable thing (ids 0..259), the
// list of unlocks won in the current mission, and the bookkeeping that carries a mission's
// results into the progress records through a working copy opened at the mission load.
#include <algorithm>

#include "game/engine/config/config.h"
#include "game/flow/unlock_tables.h"
#include "game/hangar/hangar.h"
#include "game/mission/mission.h"
#include "runtime/core/alx.h"

namespace {

// The aircraft unlock words carry four ranges of 40 ids: the aircraft itself (either of bits 0
// and 1) and three further bits.
struct WordRange {
  s32 first;
  u16 test;
  u16 set;
};
constexpr WordRange k_WordRanges[] = {{0, 0x03, 0x01}, {40, 0x10, 0x10}, {80, 0x20, 0x20}, {120, 0x40, 0x40}};

constexpr s32 kPartsFirst = 160;  // 160..219: the parts table, row 0
constexpr s32 kBits6088First = 220;
constexpr s32 kBits7016First = 238;
constexpr s32 kFlagsFirst = 256;  // 256, 257: +844 bits 31, 30; 258, 259: +848 bits 1, 2
constexpr s32 kLastId = 259;

constexpr u32 kFlag256 = 0x80000000;
constexpr u32 kFlag257 = 0x40000000;
constexpr u8 kFlag258 = 0x02;
constexpr u8 kFlag259 = 0x04;

bool valid_mission(s32 m) { return m >= 0 && m < kConfigMissions; }
bool valid_difficulty(s32 d) { return d >= 0 && d < kConfigDifficulties; }
bool valid_aircraft(s32 a) { return a >= 0 && a < kConfigAircraft; }

// The new-unlock count as a bound for reading the list: a count from save data above the
// list's capacity reads no further than its end.
s32 listed_count(ConfigP c) { return std::min<s32>(c->new_unlock_count, kNewUnlockCapacity); }

u32 clamp_total(u32 v, u32 limit) { return v > limit ? limit : v; }

// Career word limits, by index: +6084, +6088 (unlock bits: not clamped), +6092, +6096..+6112.
constexpr u32 k_CareerLimits[kConfigCareerTotals] = {kFrameCounterLimit, 0,           kRecordLimit, kTotalLimit,
                                                     kTotalLimit,        kTotalLimit, kTotalLimit,  kTotalLimit};

}  // namespace

GAME_BODY(Config_TestUnlockId, s32, ConfigP c, s32 id) {
  for (const WordRange& r : k_WordRanges)
    if (id - r.first >= 0 && id - r.first < kConfigAircraft && Config_TestUnlock(g, c, id - r.first, r.test)) return 1;
  if (id < kPartsFirst) return 0;
  if (id < kBits6088First) return (c->parts[id - kPartsFirst] & 3) != 0;
  if (id < kBits7016First) return (c->career[kCareerUnlockBits] >> (id - kBits6088First)) & 1;
  if (id < kFlagsFirst) return (c->unlock_bits7016 >> (id - kBits7016First)) & 1;
  switch (id) {
    case 256: return (c->unlock_flags & kFlag256) != 0;
    case 257: return (c->unlock_flags & kFlag257) != 0;
    case 258: return (c->unlock_flags848 & kFlag258) != 0;
    case 259: return (c->unlock_flags848 & kFlag259) != 0;
    default: return 0;
  }
}

// An id outside the word's range would shift by 32 or more (or a negative amount): nothing.
GAME_BODY(Config_SetUnlockBit6088, void, ConfigP c, s32 id) {
  const s32 bit = id - kBits6088First;
  if (bit >= 0 && bit < 32) c->career[kCareerUnlockBits] |= 1u << bit;
}
GAME_BODY(Config_SetUnlockBit7016, void, ConfigP c, s32 id) {
  const s32 bit = id - kBits7016First;
  if (bit >= 0 && bit < 32) c->unlock_bits7016 |= 1u << bit;
}

GAME_BODY(Config_ClearNewUnlocks, void, ConfigP c) {
  guest_fill(c.at(&GameConfig::new_unlocks), 0, sizeof(GameConfig::new_unlocks));
  c->new_unlock_count = 0;
}

GAME_BODY(Config_QueueUnlock, void, ConfigP c, s16 id) {
  if (id == -1 || Config_TestUnlockId(g, c, id)) return;
  // The count is save data: one outside 0..63 drops the id rather than write outside the list.
  const s32 n = c->new_unlock_count;
  if (n < 0 || n >= kNewUnlockCapacity) return;
  c->new_unlocks[n] = id;
  c->new_unlock_count = static_cast<s8>(n + 1);
}

GAME_BODY(Config_GetNewUnlockCount, s8, ConfigP c) { return c->new_unlock_count; }

GAME_BODY(Config_GetNewUnlockId, s16, ConfigP c, s32 i) {
  if (i < 0 || i >= kNewUnlockCapacity) return -1;
  return c->new_unlocks[i];
}

GAME_BODY(Config_ApplyNewUnlocks, void, ConfigP c) {
  // The count is read again before each id.
  for (s32 i = 0; i < listed_count(c); ++i) {
    const s32 id = c->new_unlocks[i];
    if (id < 0) continue;
    if (id < kPartsFirst) {
      const WordRange& r = k_WordRanges[id / kConfigAircraft];
      Config_SetUnlock(g, c, id - r.first, r.set);
    } else if (id < kBits6088First) {
      Config_SetPartBits(g, c, 0, static_cast<s8>(id - kPartsFirst), 1);
    } else if (id < kBits7016First) {
      Config_SetUnlockBit6088(g, c, id);
    } else if (id < kFlagsFirst) {
      Config_SetUnlockBit7016(g, c, id);
    } else if (id == 256) {
      c->unlock_flags |= kFlag256;
    } else if (id == 257) {
      c->unlock_flags |= kFlag257;
    }
    // 258 and 259 come only through the working copy's flag byte; ids above 259 are nothing.
  }
}

GAME_BODY(Config_BeginMissionRecord, void, ConfigP c, s8 mission, s8 difficulty, s8 aircraft) {
  c->work_flags = c->unlock_flags848;
  c->work_mission = mission;
  c->work_difficulty = difficulty;
  c->work_aircraft = aircraft;
  // The indices come from save data: a record that one of them does not name is left as it is.
  if (valid_mission(mission) && valid_difficulty(difficulty)) c->work_mission_record = c->missions[difficulty][mission];
  if (valid_aircraft(aircraft)) c->work_aircraft_record = c->aircraft_progress[aircraft];
  for (s32 k = 0; k < kConfigCareerTotals; ++k) c->work_career[k] = c->career[k];

  u32 results = 0, gun = 0;
  for (const AircraftProgressRecord& r : c->aircraft_progress) {
    results += r.results[0] + r.results[1] + r.results[2];
    gun += r.results[3];
  }
  c->aircraft_results_sum = results;
  c->aircraft_gun_sum = gun;

  c->others_clear = 1;
  if (valid_difficulty(difficulty)) {
    for (s32 m = 0; m < kConfigMissions; ++m) {
      if (m != mission && c->missions[difficulty][m].state != 0) {
        c->others_clear = 0;
        break;
      }
    }
  }
}

GAME_BODY(Config_CommitMissionRecord, void, ConfigP c) {
  const s32 mission = c->work_mission, difficulty = c->work_difficulty, aircraft = c->work_aircraft;
  c->unlock_flags848 = c->work_flags;
  if (valid_mission(mission) && valid_difficulty(difficulty)) c->missions[difficulty][mission] = c->work_mission_record;
  if (valid_aircraft(aircraft)) c->aircraft_progress[aircraft] = c->work_aircraft_record;
  for (s32 k = 0; k < kConfigCareerTotals; ++k) {
    const u32 v = c->work_career[k];
    c->career[k] = k == kCareerUnlockBits ? v : clamp_total(v, k_CareerLimits[k]);
  }
}

GAME_BODY(Config_UpdateProgress, void, ConfigP c) {
  Config_CopyBlock96(g, c, c.at(&GameConfig::campaign), c.at(&GameConfig::campaign_work));
  Config_CommitMissionRecord(g, c);
  Config_ApplyNewUnlocks(g, c);
  Config_AwardMission(g, c);
}

GAME_BODY(Config_AwardMission, void, ConfigP c) {
  const u32 earned = static_cast<u32>(static_cast<s32>(c->reward_bonus)) + c->kill_value_total;
  Config_AddCredits(g, c, earned);
  c->credits_earned = clamp_total(c->credits_earned + earned, kTotalLimit);

  // The current aircraft is save data: one outside 0..39 has no record to update.
  const s32 aircraft = Config_CurrentAircraft(g, c);
  if (!valid_aircraft(aircraft)) return;
  Ptr<AircraftProgressRecord> r = c.at(&GameConfig::aircraft_progress).begin() + aircraft;
  r->sorties += 1;
  r->results[0] += static_cast<u32>(Config_GetShort288(g, c));
  r->results[1] += static_cast<u32>(Config_GetShort290(g, c));
  r->results[2] += static_cast<u32>(Config_GetShort292(g, c));
  r->results[3] += static_cast<u32>(Config_GetShort294(g, c));
  r->sorties = clamp_total(r->sorties, kRecordLimit);
  for (s32 k = 0; k < 4; ++k) r->results[k] = clamp_total(r->results[k], kRecordLimit);

  // The difficulty picks one of four multipliers; one from save data outside 0..3 is clamped.
  const s32 difficulty = std::clamp<s32>(Config_GetByte329(g, c), 0, kConfigDifficulties - 1);
  const f32 multiplier = *k_ConfigDifficultyMultipliers[difficulty];
  const s32 points = alx_trunc_w_s(multiplier * static_cast<f32>(static_cast<s32>(c->kill_value_total)));
  r->mastery = static_cast<s32>(static_cast<u32>(r->mastery) + static_cast<u32>(points));  // wraps as the guest adds
  const s32 cap = Aircraft_MasteryDivisor(g, Config_CurrentAircraft(g, c));
  if (cap < r->mastery) r->mastery = cap;
}

GAME_BODY(Config_AccumulateStats, void, ConfigP c, s32 mode) {
  // Multiplayer adds into its own totals; otherwise into the working copy of the career words
  // +6100..+6112, which reach the career with the next commit.
  Ptr<u32> totals =
      mode == PLAYMODE_MULTIPLAYER ? c.at(&GameConfig::mp_totals).begin() : c.at(&GameConfig::work_career).begin() + 4;
  totals[0] += c->counters[0];
  totals[1] += c->counters[2];
  totals[2] += c->counters[1];
  totals[3] += c->counters[3];
  for (s32 k = 0; k < 4; ++k) totals[k] = clamp_total(totals[k], kTotalLimit);
}
