// Moving the campaign forward: recording a cleared mission in the working progress, the
// statistics block and the running totals with the unlocks they earn; the next mission and the
// route branch; entering and leaving special missions; the session's launch bytes.
#include "game/engine/config/config.h"
#include "game/mission/campaign/campaign.h"
#include "game/frontend/results/results.h"
#include "game/frontend/menu_cursor.h"

namespace {

// Serves both as the empty-slot marker in the history and group lists and as the "nothing" result
// of the functions below.
constexpr s32 kCampaignResultsNone = -1;
constexpr s32 kIndexBranchA = 1;
constexpr s32 kIndexBranchB = 4;
constexpr s8 kBranchTaken = 2;
constexpr s32 kFinalA = 8;  // the two final missions
constexpr s32 kFinalB = 9;
constexpr s32 kNextBranched = 10;  // next mission 9 becomes this when the branch resolves to 0
constexpr s32 kNeverCleared = 4;   // a mission record's grade byte before the first clear
// Indices 0..29 count towards completion; the table's last index, 30, is left out.
constexpr s32 kCompletionMissions = 30;

void campaign_results_unlock(Game g, s32 id) { Config_QueueUnlock(g, g_Config.ptr(), static_cast<s16>(id)); }

// The first free slot of a byte list, or -1.
template <typename Row>
s32 first_free(const Row& row, s32 n) {
  // A full list also gives -1, so callers must test the result before using it as an index.
  for (s32 k = 0; k < n; ++k)
    if (row[k] == kCampaignResultsNone) return k;
  return kCampaignResultsNone;
}

// Every campaign index 0..29 but `last` has been cleared at some difficulty.
bool campaign_complete(s32 last) {
  // `last` is the mission being recorded now: it counts as cleared without a look at its record.
  // With -1 or 30 no index is exempt, and all thirty records must show a clear.
  for (s32 i = 0; i < kCompletionMissions; ++i) {
    if (i == last) continue;
    bool cleared = false;
    for (s32 d = 0; d < kConfigDifficulties; ++d)
      if (g_Config->missions[d][i].state != kNeverCleared) cleared = true;
    if (!cleared) return false;
  }
  return true;
}

// The unlocks of the two final missions.
void final_unlocks(Game g, StatsP stats, ProgressP p, s32 difficulty) {
  stats->flags = stats->flags | STATS_RECORDED_FINAL;
  campaign_results_unlock(g, 256);
  campaign_results_unlock(g, 257);
  if (difficulty == 2) {
    campaign_results_unlock(g, 258);
    stats->flags = stats->flags | STATS_FINAL_ON_2;
  }
  if (difficulty == 3) {
    stats->flags = stats->flags | STATS_FINAL_ON_3;
    // Id 0 depends on id 29 being held already.
    if (Config_TestUnlockId(g, g_Config.ptr(), 29)) campaign_results_unlock(g, 0);
    // 69 is left out of this range because the next list queues it for difficulties 2 and 3 alike.
    for (s32 id = 41; id <= 79; ++id)
      if (id != 69) campaign_results_unlock(g, id);
  }
  if (difficulty >= 2)
    for (s32 id : {69, 104, 108, 105, 107, 106, 110}) campaign_results_unlock(g, id);
  if (difficulty == 3) campaign_results_unlock(g, 109);
  // The caller has already appended this final mission to the history, so a length of 10 means
  // nine clears before it.
  const s32 length = Campaign_HistoryLength(g, p);
  if (length == 10) campaign_results_unlock(g, 226);
  if (length == 17) campaign_results_unlock(g, 227);
}

// The route: history, completion, finals, group slot or branch byte, time and grade.
void record_route(Game g, StatsP stats, ProgressP p, s32 id, u32 time, s32 grade) {
  p->clears = static_cast<u8>(p->clears + 1);
  // The append comes first because every step below works from the last history entry, not from
  // the mission id.
  const s32 free = first_free(p->history, kHistoryLength);
  if (free != kCampaignResultsNone) p->history[free] = static_cast<s8>(Campaign_FindMission(g, id));
  const s32 last = Campaign_LastInHistory(g, p);

  if (campaign_complete(last)) {
    stats->flags = stats->flags | STATS_COMPLETE;
    campaign_results_unlock(g, 259);
  }
  if (last == kFinalA || last == kFinalB) final_unlocks(g, stats, p, Config_GetByte329(g, g_Config.ptr()));

  // The early missions override the looked-up group: index 5 goes to group 2, although its table
  // group byte is 5 / 8 = 0. Other indices keep the looked-up value.
  s32 group = Campaign_LastMissionGroup(g, p);
  switch (last) {
    case 0: group = 0; break;
    case 2:
    case 3: group = 1; break;
    case 5:
    case 6:
    case 7: group = 2; break;
    default: break;
  }
  // Indices 1 and 4 take no group slot; they set the branch bytes that Campaign_ResolveBranch
  // reads later.
  if (last == kIndexBranchB) {
    p->branch_b = kBranchTaken;
  } else if (last == kIndexBranchA) {
    p->branch_a = kBranchTaken;
  } else if (group >= 0 && group < kCampaignGroups) {
    // Only the four groups have slots: another group byte would write past the block.
    const s32 slot = first_free(p->groups[group], kGroupSlots);
    // A group whose eight slots are taken stays as it is.
    if (slot != kCampaignResultsNone) p->groups[group][slot] = static_cast<s8>(last);
  }

  p->play_time = p->play_time + time;
  // The grade byte exists for indices 0..30 only.
  if (last >= 0 && last < kCampaignMissions) p->grades[last] = static_cast<s8>(grade);
}

// The best results, best first: the new one goes before the first entry it beats.
void insert_best(StatsP stats, u32 score, u32 time) {
  for (s32 k = 0; k < 3; ++k) {
    const u32 s = stats->best[k][0], t = stats->best[k][1];
    // On equal scores the shorter time wins, and a full tie puts the newer result first. With
    // (900, 50), (700, 40), (500, 30) stored, a new (700, 35) stops at k = 1; (700, 40) moves to
    // the last place and (500, 30) drops out.
    if (s < score || (s == score && t >= time)) {
      // Moves from the bottom up, so that each entry is copied before it is overwritten. At k = 2
      // nothing moves and the last entry is replaced.
      for (s32 j = 2; j > k; --j) {
        stats->best[j][0] = stats->best[j - 1][0];
        stats->best[j][1] = stats->best[j - 1][1];
      }
      stats->best[k][0] = score;
      stats->best[k][1] = time;
      return;
    }
  }
}

}  // namespace

GAME_BODY(Campaign_RecordMissionResult, void, StatsP stats, ProgressP p, s32 id, u32 time, s32 grade) {
  const ConfigP c = g_Config.ptr();
  const s32 mode = Config_GetPlayMode(g, c);
  // Only play mode 0 advances the route and can earn its unlocks; the totals and statistics below
  // are kept in every mode.
  if (mode == 0) record_route(g, stats, p, id, time, grade);

  Config_SetByte296(g, c, grade);
  Config_SetWord300(g, c, time);
  Config_AccumulateStats(g, c, mode);

  // The totals are raised before they are tested, so this clear counts: the 100th sortie queues
  // 171. The tests are thresholds, so later clears queue the same id again.
  stats->sorties = stats->sorties + 1;
  if (stats->sorties >= 100) campaign_results_unlock(g, 171);
  stats->play_time = stats->play_time + time;
  if (stats->play_time > 1'079'999) campaign_results_unlock(g, 181);
  const u32 score = static_cast<u32>(Config_GetWord280(g, c) + Config_GetShort284(g, c));
  stats->total_score = stats->total_score + score;
  if (stats->total_score > 999'999) campaign_results_unlock(g, 194);
  // Lower is better, and the never-cleared value 4 gives way to any grade from 0 to 3.
  if (grade < stats->best_grade) stats->best_grade = static_cast<s8>(grade);
  insert_best(stats, score, time);

  // These two sums run over all aircraft, while the kill and gun totals further down start from
  // this statistics block's own counters.
  s32 a = Config_GetShort288(g, c), b = Config_GetShort290(g, c) + Config_GetShort292(g, c);
  for (s32 k = 0; k < kConfigAircraft; ++k) {
    a += static_cast<s32>(g_Config->aircraft_progress[k].results[0]);
    b += static_cast<s32>(g_Config->aircraft_progress[k].results[1] + g_Config->aircraft_progress[k].results[2]);
  }
  if (b > 499) campaign_results_unlock(g, 199);
  if (a >= 300) campaign_results_unlock(g, 218);

  // counter_a is only read here, with this mission's three counts added on top: 190 + 4 + 5 + 3 =
  // 202 queues 229 alone. The thresholds are cumulative, so 500 queues both 229 and 230.
  const s32 kills = stats->counter_a + Config_GetShort288(g, c) + Config_GetShort290(g, c) + Config_GetShort292(g, c);
  if (kills >= 200) campaign_results_unlock(g, 229);
  if (kills >= 500) campaign_results_unlock(g, 230);
  if (kills >= 1000) campaign_results_unlock(g, 231);
  const s32 guns = stats->counter_b + Config_GetShort294(g, c);
  if (guns >= 5) campaign_results_unlock(g, 232);
  if (guns >= 15) campaign_results_unlock(g, 233);
  if (guns >= 50) campaign_results_unlock(g, 234);

  // Only the awards for grade 0 follow; an unlock meant for other grades has to go above this
  // return.
  if (grade != 0) return;
  struct AircraftAward {
    s8 aircraft, index;
    s16 id;
  };
  // Each row pairs an aircraft with a campaign index and the id it earns. No aircraft appears
  // twice, so one clear matches at most one row.
  static constexpr AircraftAward kAwards[] = {{25, 11, 167}, {27, 10, 180}, {26, 20, 187}, {28, 13, 206},
                                              {30, 26, 202}, {29, 22, 200}, {24, 0, 215}};
  for (const AircraftAward& w : kAwards)
    if (stats->aircraft == w.aircraft && stats->index == w.index) campaign_results_unlock(g, w.id);
}

GAME_BODY(Campaign_ResolveBranch, s32, ProgressP p) {
  const s32 n = Campaign_HistoryLength(g, p);
  const s8 a = p->branch_a, b = p->branch_b;
  if (n > 16) return 1;
  // At 15 clears either branch byte at 1 or 2 gives 0. With a = 2 and b = 0 the result is 0 here,
  // but 1 at length 16.
  if (n == 15) return a != 1 && a != 2 && b != 1 && b != 2 ? 1 : 0;
  // At 16 one branch taken is allowed, but both at 2 still give 0; from 17 on the bytes no longer
  // matter.
  if (n == 16) return a != 1 && b != 1 && !(a == 2 && b == 2) ? 1 : 0;
  return 0;
}

GAME_BODY(Campaign_GetNextMission, s32, s32 id, s32 outcome) {
  if (outcome != 0 && outcome != 1) return kCampaignResultsNone;
  const s32 next = g_CampaignTable[Campaign_FindMission(g, id)]->next[outcome];
  // The branch is judged on the mission's working progress, not the saved copy. After mission 8
  // the table gives 9; with a history of 12 the branch resolves to 0 and the result is 10.
  if (next == kFinalB && !Campaign_ResolveBranch(g, ProgressP(g_MissionWork->progress.addr()))) return kNextBranched;
  return next;
}

GAME_BODY(Campaign_EnterSpecialMission, s32, s32 id, s32 outcome) {
  // Cleared first, so that every early return leaves no special mission marked as being played.
  g_SessionInfo->special_index = kCampaignResultsNone;
  if (outcome != 0 && outcome != 1) return kCampaignResultsNone;
  const s32 s = g_CampaignTable[Campaign_FindMission(g, id)]->special[outcome];
  // A table entry alone is not enough. Mission 5 with outcome 0 names special mission 0, whose
  // kind is 0, so the result is -1; mission 12 with outcome 1 names special mission 1 of kind 1
  // and returns 1.
  if (s == kCampaignResultsNone || !Campaign_SwitchToSpecialMission(g, s)) return kCampaignResultsNone;
  g_SessionInfo->special_index = static_cast<s8>(s);
  return s;
}

GAME_BODY(Campaign_SwitchToSpecialMission, s32, s32 k) {
  if (k < 0 || k >= kSpecialMissions) return 0;
  const ConfigP c = g_Config.ptr();
  const s32 half = Aircraft_GetSpecialFlag(g, Config_CurrentAircraft(g, c)) ? 1 : 0;
  const Ptr<SpecialMissionHalf> r = g_SpecialMissionTable[k].at(&SpecialMission::halves).begin() + half;
  const SessionInfo before = *g_SessionInfo;
  SessionInfo s = before;
  s.second_half = static_cast<u8>(half);
  s.mode_byte = r->mode_byte;
  s.mission_id = r->mission_id;
  *g_SessionInfo = s;
  Config_SetByte340(g, c, static_cast<u8>(r->kind));
  // Kind 0 stops here: the session block already holds the record's bytes, but the configuration's
  // mode and mission id are untouched.
  if (r->kind == 0) return 0;
  // Both values must be saved before the two setters below replace them, since
  // Campaign_RestoreSavedMission puts them back from here.
  g_SessionInfo->saved_mode = Config_GetByte327(g, c);
  g_SessionInfo->saved_mission = Config_GetMissionId(g, c);
  Config_SetByte327(g, c, static_cast<u8>(g_SessionInfo->mode_byte));
  Config_SetMissionId(g, c, static_cast<u8>(g_SessionInfo->mission_id));
  return 1;
}

// Meaningful only after a switch that returned 1, the one place that fills the saved bytes.
// special_index keeps its value.
GAME_BODY(Campaign_RestoreSavedMission, void) {
  const ConfigP c = g_Config.ptr();
  Config_SetByte327(g, c, static_cast<u8>(g_SessionInfo->saved_mode));
  Config_SetMissionId(g, c, static_cast<u8>(g_SessionInfo->saved_mission));
  Config_SetByte340(g, c, 0);
}

GAME_BODY(Campaign_ResetSession, void, s32 clear_route_bits) {
  const ConfigP c = g_Config.ptr();
  // The defaults go in first, so that the clears after them have the last word.
  Config_SetDefaults(g, c);
  Config_SetByte340(g, c, 0);
  Campaign_SetSessionMode(g, 0);
  if (clear_route_bits) Config_ClearWord338(g, c);
}

// Also zeroes the short at +286, which Campaign_SetSessionModeByte leaves alone.
GAME_BODY(Campaign_SetSessionMode, void, s32 mode) {
  Campaign_SetSessionModeByte(g, mode);
  Config_ClearShort286(g, g_Config.ptr());
}

GAME_BODY(Campaign_SetSessionModeByte, void, s32 mode) { g_SessionInfo->launch_mode = static_cast<u8>(mode); }

GAME_BODY(Campaign_GetSessionResult, void, Ptr<s16> r) {
  // The stored byte is read back as signed: a mode of -1 is kept as 255 and comes out as -1.
  r[0] = static_cast<s8>(g_SessionInfo->launch_mode);
  r[1] = Config_GetShort286(g, g_Config.ptr());
}

// ---- the campaign's configuration accessors -------------------------------------------------

GAME_BODY(Config_SetByte296, void, ConfigP c, s32 v) { c->byte296 = static_cast<u8>(v); }
GAME_BODY(Config_SetWord300, void, ConfigP c, u32 v) { c->word300 = v; }
GAME_BODY(Config_GetShort286, s16, ConfigP c) { return c.load<s16>(286); }
GAME_BODY(Config_ClearShort286, void, ConfigP c) { c.store<s16>(286, 0); }
// The sum is cut to 16 bits and wraps: 32760 + 10 is stored as -32766.
GAME_BODY(Config_AddShort284, void, ConfigP c, s32 v) { c->reward_bonus = static_cast<s16>(c->reward_bonus + v); }
GAME_BODY(Config_AddShort286, void, ConfigP c, s32 v) { c.store<s16>(286, static_cast<s16>(c.load<s16>(286) + v)); }
