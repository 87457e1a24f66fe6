// The awards of a cleared mission: its grade by the mission's grade rule, the score bonus of
// the grade, the aircraft's experience points, the campaign record, and the unlocks a clear
// earns; special missions earn a time bonus instead.
#include "game/flow/front_end.h"
#include "game/flow/unlock_tables.h"
#include "game/mission/campaign/campaign.h"

namespace {

// Chosen: the experience multipliers by difficulty (M1 for 0 and 1, M2, M3) and the meter
// limit K of the award rules S0..S2 (the image's values are not known). K is compared with the
// phase-1 meter, a fraction of the full meter (0 to 1): a fifth of it.
constexpr f32 kMultiplierEasy = 1.0f;    // M1
constexpr f32 kMultiplierHard = 1.5f;    // M2
constexpr f32 kMultiplierExpert = 2.0f;  // M3
constexpr f32 kMeterLimit = 0.2f;        // K

constexpr s8 kCampaignScreen = 12;
constexpr s8 kSpecialScreen = 22;
constexpr s32 kMissionAwardsNone = -1;
constexpr s32 kMissionAwardsTicksPerSecond = 30;
constexpr s32 kRetryTicks = 300;  // each retry costs ten seconds of the time bonus
constexpr s32 kGrades = 3;        // grades 0..2 have thresholds; 3 is the rest
constexpr s32 kMasteryBase = 120;
constexpr u16 kCollectionBits = 0x0372;
constexpr u8 kPartUnlockedBit = 0x02;

MissionWorkP mission_awards_work() { return g_MissionWork.ptr(); }
void mission_awards_unlock(Game g, s32 id) { Config_QueueUnlock(g, g_Config.ptr(), static_cast<s16>(id)); }
StatsP stats_block() { return StatsP(mission_awards_work()->stats); }
ProgressP progress() { return ProgressP(mission_awards_work()->progress.addr()); }

f32 multiplier(s32 difficulty) {
  switch (difficulty) {
    case 2: return kMultiplierHard;
    case 3: return kMultiplierExpert;
    default: return kMultiplierEasy;
  }
}

// The sum of g_Config's s32 words at these offsets.
s32 config_sum(std::initializer_list<u32> offsets) {
  s32 sum = 0;
  for (u32 o : offsets) sum += g_Config.ptr().load<s32>(o);
  return sum;
}

// Every aircraft's flag word holds the collection bits and every part id 160..219 but six is
// unlocked.
bool collection_complete() {
  for (s32 j = 0; j < kConfigAircraft; ++j)
    if ((g_Config->unlock_words[j] & kCollectionBits) != kCollectionBits) return false;
  for (s32 id = 160; id <= 219; ++id) {
    if (id == 165 || id == 182 || id == 183 || id == 192 || id == 198 || id == 209) continue;
    if (!(g_Config.ptr().load<u8>(805u + static_cast<u32>(id)) & kPartUnlockedBit)) return false;
  }
  return true;
}

// The grade rule's counter: an index from the disc that is negative or lies past the work
// block reads 0.
s32 rule_counter(MissionWorkP w, s8 n) { return n < 0 ? 0 : mission_counter(w, n); }

}  // namespace

GAME_BODY(Mission_EvaluateGrade, s32, Ptr<MissionGradeRule> rule) {
  if (!rule) return kGrades;
  const s32 d = mission_difficulty_column(Config_GetByte329(g, g_Config.ptr()));
  const MissionWorkP w = mission_awards_work();
  const s32 frames = static_cast<s32>(w->frame_counter);
  for (s32 grade = 0; grade < kGrades; ++grade) {
    const s32 t = rule->thresholds[d][grade];
    bool holds = false;
    switch (rule->kind) {
      case 0: holds = w->target_tally >= t; break;
      case 1: holds = Config_GetWord280(g, g_Config.ptr()) >= t; break;
      case 2: holds = rule_counter(w, rule->counter) >= t; break;
      case 3: holds = rule_counter(w, rule->counter) <= t; break;
      case 4: holds = frames <= t * kMissionAwardsTicksPerSecond; break;
      case 5: holds = frames >= t * kMissionAwardsTicksPerSecond; break;
      default: break;
    }
    if (holds) return grade;
  }
  return kGrades;
}

GAME_BODY(Mission_AwardClearUnlocks, void, s32 points) {
  const ConfigP c = g_Config.ptr();
  const s32 i = Campaign_FindMission(g, Config_GetMissionId(g, c));
  const s32 mode = Config_GetPlayMode(g, c);
  for (s32 n = 0; n < 2; ++n) {
    const s32 id = Aircraft_GetStartTableB(g, i, n);
    if (id == kMissionAwardsNone || (id == 37 && mode == 1)) continue;
    mission_awards_unlock(g, id);
    if (id == 29 && (stats_block()->flags & STATS_FINAL_ON_3)) mission_awards_unlock(g, 0);
  }
  for (s32 n = 0; n < 3; ++n) {
    const s32 id = Aircraft_GetStartTableA(g, i, n);
    if (id != kMissionAwardsNone) mission_awards_unlock(g, id);
  }
  if (mode == 0 && g_Config->unlock_flags848 != 0) {
    const s32 id = Aircraft_GetStartTableC(g, Campaign_GetMissionAttr(g, i));
    if (id != kMissionAwardsNone) mission_awards_unlock(g, id);
  }
  const s32 aircraft = Config_CurrentAircraft(g, c);
  if (points >= Aircraft_MasteryDivisor(g, aircraft)) mission_awards_unlock(g, kMasteryBase + aircraft);

  const s32 tallies = Config_GetShort288(g, c) + Config_GetShort290(g, c) + Config_GetShort292(g, c);
  switch (stats_block()->aircraft) {
    case 24:
    case 30:
      if (tallies + config_sum({5704, 5708, 5712, 5848, 5852, 5856}) >= 200) mission_awards_unlock(g, 166);
      break;
    case 25:
    case 26:
    case 27:
    case 29:
      if (tallies + config_sum({5728, 5732, 5736, 5752, 5756, 5760, 5776, 5780, 5784, 5824, 5828, 5832}) >= 400)
        mission_awards_unlock(g, 216);
      break;
    default: break;
  }
}

GAME_BODY(Mission_AwardSpecialUnlocks, void, StatsP stats, ProgressP, MissionWorkP w) {
  const s32 i = Campaign_FindMission(g, Config_GetMissionId(g, g_Config.ptr()));
  if (i >= 0 && i < kCampaignMissions) {
    const f32 meter = w->meter_phase1;
    switch (*g_CampaignAwardRules[i]) {
      case 0:
        if (meter < kMeterLimit) mission_awards_unlock(g, 220);
        break;
      case 1:
        if (meter < kMeterLimit) mission_awards_unlock(g, 221);
        break;
      case 2:
        if (meter <= kMeterLimit) mission_awards_unlock(g, 222);
        break;
      case 3:
        if (w->clear_time < 10800) mission_awards_unlock(g, 223);
        break;
      case 4: mission_awards_unlock(g, 224); break;
      case 5:
        if (w->goal_time1 < 18000) mission_awards_unlock(g, 225);
        break;
      case 6:
        if (Config_GetByte329(g, g_Config.ptr()) == 3 && stats->best_grade == 0) mission_awards_unlock(g, 80);
        break;
      default: break;
    }
  }
  if (stats->byte100 != 0 && stats->best_grade == 0) {
    switch (stats->difficulty) {
      case 1: mission_awards_unlock(g, 235); break;
      case 2: mission_awards_unlock(g, 236); break;
      case 3: mission_awards_unlock(g, 237); break;
      default: break;
    }
  }
}

GAME_BODY(Mission_AwardClear, void) {
  const ConfigP c = g_Config.ptr();
  const MissionWorkP w = mission_awards_work();
  const s32 aircraft = Config_CurrentAircraft(g, c);
  const f32 factor = multiplier(Config_GetByte329(g, c));
  const s8 screen = Nav_GetScreen(g, g_Nav.addr);
  if (screen == kCampaignScreen) {
    const StatsP stats = stats_block();
    s32 points = static_cast<s32>(static_cast<f32>(Config_GetWord280(g, c)) * factor) + stats->points;
    const s32 cap = Aircraft_MasteryDivisor(g, aircraft);
    if (cap < points) points = cap;
    // The rule and the bonus table come from the disc: one that does not lie inside the script
    // container grades 3 and adds nothing.
    const u32 script = g_MissionScript.addr;
    const s32 grade = Mission_EvaluateGrade(
        g, Ptr<MissionGradeRule>(omd_record(g, script, kSecGradeRule, 0, sizeof(MissionGradeRule))));
    const Ptr<s16> bonus(omd_record(g, script, kSecScoreBonus, grade, sizeof(s16)));
    Config_AddShort284(g, c, bonus ? *bonus : 0);
    Campaign_RecordMissionResult(g, stats, progress(), Config_GetMissionId(g, c), w->frame_counter, grade);
    Mission_AwardClearUnlocks(g, points);
    Mission_AwardSpecialUnlocks(g, stats, progress(), w);
    if (collection_complete()) mission_awards_unlock(g, 228);
  }
  if (screen == kSpecialScreen && !(w->flags & MISSIONF_START_END)) {
    const s32 mode = Config_GetByte340(g, c);
    if (mode == 1 || mode == 3 || mode == 5) {
      const s32 time = w->retry_count * kRetryTicks + static_cast<s32>(w->frame_counter);
      Config_AddShort286(g, c, Campaign_TimeBandPoints(g, mode, time));
    }
  }
}
