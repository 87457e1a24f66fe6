// After a match: the rank window's counting animation and its final form, the rank insignia, the
// unlocks a match earns, the battle mode's record and the progress update, and the three sets
// of scoreboard windows.
#include <algorithm>

#include "game/engine/config/config.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_modules.h"
#include "game/gfx/sort/object_sort.h"
#include "game/hud/elements/elements.h"
#include "game/multiplayer/match/match_state.h"
#include "game/libc/libc.h"
#include "game/menu/text/sprite_text.h"
#include "game/multiplayer/results/results.h"
#include "game/multiplayer/setup/match_setup.h"
#include "runtime/core/alx.h"

namespace {

constexpr s32 kCountStep = 13;  // match points counted per frame
constexpr s8 kStepFrames = 48;  // frames each rank step shows
constexpr s32 kProgressRankNameBase = 1144;
constexpr s32 kPromotedLabelA = 7, kPromotedLabelB = 984;
constexpr u32 kProgressTopTotal = 159999, kTopTotalShown = 160000;
constexpr u32 kProgressDrawBit = 0x10;
constexpr u32 kUsPerSecond = 1000000;
constexpr s32 kModes = 6;
constexpr s32 kProgressAircraftIds = 40;
constexpr u8 kRotationRule = 2;
constexpr s32 kKillsUnlock = 166;
constexpr u32 kInsigniaVertexType = 0x12800102;
constexpr s16 kInsigniaX = 282, kInsigniaY = 93;
// Chosen: the depth of the insignia's sub-list and the sprites' scale.
constexpr f32 k_NetInsigniaDepth = 0.25f;
constexpr f32 k_NetInsigniaScale = 1.0f;

constexpr auto progress_ge_put_word = family_fn<GeOp::PutWord, kGeObjectConv>;
constexpr auto progress_ge_set_color = family_fn<GeOp::SetColor, kGeObjectConv>;

// One row per battle mode, indexed by mode_index(). CheckUnlocks queues `first` after a match of
// the mode whatever its outcome, and `twentieth` when the match being settled is at least the
// mode's twentieth.
struct ModeUnlocks {
  s16 first, twentieth;
};
constexpr ModeUnlocks kModeUnlocks[kModes] = {{165, 171}, {198, 216}, {209, 199}, {182, 218}, {183, 181}, {192, 194}};
// The tally unlocks by mode: at the thresholds, the highest reached first.
struct TallyUnlocks {
  // An id of 0 marks an unused entry. Its threshold is 0 as well, so the value test alone would
  // pass and the id has to be tested too.
  s32 at[3];
  s16 id[3];
};
constexpr TallyUnlocks kTallyUnlocks[kModes] = {{{30, 0, 0}, {241, 0, 0}},      {{30, 0, 0}, {242, 0, 0}},
                                                {{30, 15, 5}, {246, 245, 244}}, {{1800, 900, 300}, {249, 248, 247}},
                                                {{30, 15, 5}, {252, 251, 250}}, {{30, 15, 5}, {255, 254, 253}}};

ConfigP config() { return g_Config.ptr(); }
// Keeps a mode number inside the six-row tables: 7 gives row 5.
s32 mode_index() { return std::min<s32>(g_NetRules->mode, kModes - 1); }
// Looks the window up by its handle on each call. The result can be null, for instance once the
// window is gone, so callers test it.
ObjectP rank_window(Game g, ObjectP task) {
  return Obj_FromHandle(g, g_ObjectTable.ptr(), net_task_work(task)->windows[4]);
}

// The local side's outcome in the result byte: won, and a draw when won with the draw bit.
struct Outcome {
  bool won, draw;
};
// In a team match the bit number is the local team, otherwise the local player's slot; a number
// outside 0..7 counts as not won. With result 0x12, slot 1 has won and bit 0x10 turns that into a
// draw, while slot 0 has simply lost.
Outcome local_outcome(Game g, u32 result, s32 team_flag) {
  const s32 bit = team_flag ? Net_GetLocalTeam(g) : Net_GetLocalPlayer(g);
  const bool won = bit >= 0 && bit < 8 && (result & (1u << bit));
  return {won, won && (result & kProgressDrawBit) != 0};
}

// The rank window's items: the rank name, the points still to count and the total.
void show_rank_items(Game g, ObjectP w, u8 rank, u32 total, s32 left) {
  // `left` is printed only while the total is at most 159999; above that the full format takes no
  // number. `rank` is the rank to name, which during a rank step is one ahead of the work area's
  // shown_rank.
  const Ptr<NetResults> r = g_NetResults.ptr();
  const Ptr<char> text_a = r.at(&NetResults::points_text).begin();
  const Ptr<char> text_b = r.at(&NetResults::total_text).begin();
  Menu_ItemSetLabel(g, w, kProgressRankNameBase + std::min(rank, kNetTopRank), 1);
  if (total > kProgressTopTotal) {
    libc::snprintf(g, text_a, sizeof(NetResults::points_text), k_NetRankPointsFullFormat);
  } else {
    libc::snprintf(g, text_a, sizeof(NetResults::points_text), k_NetRankPointsFormat, left);
  }
  // A threshold of -1 means there is no next rank to reach, so the text shows the fixed 160000
  // instead of the running total and its goal.
  const s32 threshold = Rank_GetThreshold(g, rank);
  if (threshold == -1) {
    libc::snprintf(g, text_b, sizeof(NetResults::total_text), k_NetRankTopFormat, kTopTotalShown);
  } else {
    libc::snprintf(g, text_b, sizeof(NetResults::total_text), k_NetRankTotalFormat, total, threshold);
  }
}

u32 capped(u32 v, u32 cap) { return std::min(v, cap); }

}  // namespace

// ---- the rank window ----------------------------------------------------------------------------

GAME_BODY(NetResults_UpdateRankWindow, s32, ObjectP task) {
  // The saved record is only read here: the window shows the saved points plus what has been
  // counted so far, and the record itself changes in ApplyProgress.
  const NetResultsWorkP w = results_work(task);
  const u32 points = static_cast<u32>(*g_NetRankPoints);
  s32 done = 0;
  // With 30 match points the calls show 13, 26 and 30, and the fourth call returns 1. With 0
  // points the first call returns 1 at once.
  if (static_cast<u32>(w->shown_points) < points) {
    w->shown_points = static_cast<s32>(std::min(static_cast<u32>(w->shown_points) + kCountStep, points));
  } else {
    w->shown_points = static_cast<s32>(points);
    done = 1;
  }
  const Ptr<MpProgress> p = mp_progress();
  const u32 total = p->rank_points + static_cast<u32>(w->shown_points);
  w->shown_total = static_cast<s32>(total);
  // Two separate tests: `promoted` compares with the saved rank and drives the blinking label,
  // while `rank_up` compares with the rank on display and turns false once the display has caught
  // up.
  const bool promoted = Rank_CanPromote(g, total, p->rank) != 0;
  const bool rank_up = Rank_CanPromote(g, total, w->shown_rank) != 0;
  // The name and threshold switch to the next rank as soon as the step begins, while shown_rank
  // follows only when the step's frames are over. The insignia uses that interval for its
  // cross-fade.
  const u8 shown = static_cast<u8>(w->shown_rank + (rank_up ? 1 : 0));

  if (const ObjectP win = rank_window(g, task)) {
    if (promoted) {
      // The two labels alternate, 32 ticks each, on the task's wait counter, which the state
      // function advances after each update.
      const bool first_half = (net_task_work(task)->wait_anim % 64) < 32;
      Menu_ItemSetValue(g, win, first_half ? kPromotedLabelA : kPromotedLabelB, 0);
    }
    if (rank_up) {
      w->step_delay = static_cast<s8>(w->step_delay + 1);
      // The 48th frame raises the rank and resets the delay, so the stored delay stays within
      // 0..47. A total that passes two thresholds runs two steps in a row, 96 frames. The return
      // value depends on the points alone and does not wait for a step to end.
      if (w->step_delay > kStepFrames - 1) {
        w->shown_rank = std::min<u8>(w->shown_rank + 1, kNetTopRank);
        w->step_delay = 0;
      }
    }
    show_rank_items(g, win, shown, total, static_cast<s32>(points - static_cast<u32>(w->shown_points)));
  }
  return done;
}

GAME_BODY(NetResults_FinishRankWindow, s32, ObjectP task) {
  // Sets final values rather than adding to them, so calling it again in later frames gives the
  // same result. It also completes a count or a rank step that was cut short, because the rank
  // comes straight from the total. The promotion test needs the old rank still in the record, so
  // this has to run before ApplyProgress.
  const NetResultsWorkP w = results_work(task);
  const Ptr<MpProgress> p = mp_progress();
  w->shown_points = *g_NetRankPoints;
  const u32 total = p->rank_points + static_cast<u32>(w->shown_points);
  w->shown_total = static_cast<s32>(total);
  const bool promoted = Rank_CanPromote(g, total, p->rank) != 0;
  w->shown_rank = static_cast<u8>(Rank_FromPoints(g, total));
  w->step_delay = 0;
  if (const ObjectP win = rank_window(g, task)) show_rank_items(g, win, w->shown_rank, total, 0);
  return promoted ? Rank_GetPromotionMessage(g, w->shown_rank) : -1;
}

GAME_BODY(NetResults_DrawRankInsignia, void, ObjectP task) {
  const ObjectP win = rank_window(g, task);
  if (!win) return;
  const s8 state = Menu_GetResult(g, win);
  if (state < 2 || state > 5) return;
  const NetResultsWorkP w = results_work(task);
  // The clamp keeps both alpha formulas within 0..255.
  const s32 d = std::clamp<s32>(w->step_delay, 0, kStepFrames - 1);
  // The current insignia fades out over frames 0..31 and the next fades in from frame 16, so they
  // overlap. Frame 0 gives 255 and 0, frame 16 gives 127 and 7, frame 31 gives 7 and 127, frame 47
  // gives 0 and 255.
  s32 alpha_now = d < 32 ? 255 - 8 * d : 0;
  s32 alpha_next = d > 15 ? 8 * d - 121 : 0;
  // Once the window is decided both sprites drop to a quarter of their alpha: 255 becomes 63.
  if (NetWnd_IsDecided(g, net_task_work(task))) {
    alpha_now /= 4;
    alpha_next /= 4;
  }
  const Ptr<NetResults> r = g_NetResults.ptr();
  const u8 rank = std::min(w->shown_rank, kNetTopRank);
  Gfx_BeginObject(g, g_Gfx.ptr(), k_NetInsigniaDepth);
  Gfx_BindTexture(g, g_Gfx.ptr(), r->insignia_texture, 0);
  progress_ge_put_word(g, ge_current_list(), kInsigniaVertexType);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  // The alpha goes into the top byte above white, so 127 gives 0x7FFFFFFF. The colour has to be
  // set before each sprite, as the two differ in alpha.
  progress_ge_set_color(g, ge_current_list(), 0x00FFFFFFu | (static_cast<u32>(alpha_now) << 24));
  Text_SpriteDraw(g, r.at(&NetResults::insignia), rank, kInsigniaX, kInsigniaY, -1, k_NetInsigniaScale, 0);
  progress_ge_set_color(g, ge_current_list(), 0x00FFFFFFu | (static_cast<u32>(alpha_next) << 24));
  // At the top rank there is no next insignia, so the same one is drawn again.
  Text_SpriteDraw(g, r.at(&NetResults::insignia), std::min<u8>(rank + 1, kNetTopRank), kInsigniaX, kInsigniaY, -1,
                  k_NetInsigniaScale, 0);
  Gfx_EndObject(g, g_Gfx.ptr());
}

// ---- unlocks ------------------------------------------------------------------------------------

GAME_BODY(NetResults_CheckUnlocks, void, ObjectP task) {
  // Adds this match's values to the saved ones itself, so it must run before ApplyProgress;
  // afterwards the match would count twice.
  const ConfigP c = config();
  const Ptr<MpProgress> p = mp_progress();
  const auto queue = [&](s32 id) { Config_QueueUnlock(g, c, static_cast<s16>(id)); };

  // The sum over the aircraft is skipped when this id is already unlocked. The ids further down
  // are queued without such a test.
  if (!Config_TestUnlockId(g, c, kKillsUnlock)) {
    // The sum is 64 bits wide because it adds eighty 32-bit counters, the two kinds of kills of 40
    // aircraft.
    u64 kills = 0;
    for (s32 a = 0; a < kProgressAircraftIds; ++a) kills += u64{p->aircraft[a].air_kills} + p->aircraft[a].other_kills;
    for (s32 k = 0; k < kNetLives; ++k) {
      kills += static_cast<u64>(NetStats_GetLifeAircraftKills(g, k) + NetStats_GetLifeOtherKills(g, k));
    }
    if (kills > 99) queue(kKillsUnlock);
  }

  const s32 mode = mode_index();
  queue(kModeUnlocks[mode].first);
  // The record does not hold this match yet, hence the + 1: 19 saved matches make this the
  // twentieth.
  if (p->modes[mode].played + 1 >= 20) queue(kModeUnlocks[mode].twentieth);

  const Outcome o = local_outcome(g, NetMatch_GetResultByte(g), g_NetRules->team);
  const u32 this_win = o.won && !o.draw ? 1 : 0;
  u64 wins = this_win;
  for (s32 m = 0; m < kModes; ++m) wins += p->modes[m].wins;
  // Wins are summed over the six modes and a draw adds nothing. The tests do not exclude each
  // other: 50 wins queue 240, 239 and 238.
  if (wins > 49) queue(240);
  if (wins >= 25) queue(239);
  if (wins >= 10) queue(238);

  // Opponents already counted in this session are not counted again. Otherwise 3 known and 2 new
  // ones make 5, which is enough.
  if (!results_work(task)->opponents_met && NetStats_CountNewOpponents(g) + p->opponent_count > 4) queue(243);

  s64 value = 0;
  switch (mode) {
    case 0:
    case 1: value = s64{p->modes[mode].wins} + this_win; break;
    case 2: value = s64{p->mode2_tally} + NetMatch_GetModeCounter(g); break;
    // The truncation drops the fraction, so with nothing saved a total of 299.9 counts as 299 and
    // misses the threshold of 300.
    case 3: value = s64{p->mode3_tally} + alx_trunc_w_s(NetMatch_GetModeTotal(g)); break;
    case 4: value = s64{p->mode4_tally} + NetMatch_GetPlayerFlagByte(g, Net_GetLocalPlayer(g)); break;
    default: value = s64{p->mode5_tally} + NetMatch_GetLocalTeamByte(g); break;
  }
  // Each reached threshold queues its own id: in mode 2 a value of 17 queues 245 and 244 but not
  // 246.
  for (s32 t = 0; t < 3; ++t) {
    const TallyUnlocks& u = kTallyUnlocks[mode];
    if (u.id[t] != 0 && value >= u.at[t]) queue(u.id[t]);
  }
}

GAME_BODY(NetResults_CountNewUnlocks, void, ObjectP task) {
  const NetResultsWorkP w = results_work(task);
  // Both counts start from zero so that a second call does not add to the first.
  w->new_a = 0;
  w->new_b = 0;
  const s32 count = Config_GetNewUnlockCount(g, config());
  for (s32 i = 0; i < count; ++i) {
    const s32 id = Config_GetNewUnlockId(g, config(), i);
    // Id 166 falls in the first group and 243 in the second; an id outside 160..255 counts in
    // neither. The results state shows the groups as announcement pages 0 and 1.
    if (id >= 160 && id <= 219) w->new_a = static_cast<u8>(w->new_a + 1);
    if (id >= 220 && id <= 255) w->new_b = static_cast<u8>(w->new_b + 1);
  }
}

// ---- progress -----------------------------------------------------------------------------------

GAME_BODY(NetResults_UpdateModeRecord, void, u32 result, s32 mode, s32 team_flag) {
  const Ptr<MpModeRecord> r = mp_progress().at(&MpProgress::modes).begin() + std::clamp(mode, 0, kModes - 1);
  // Each call adds one match and exactly one loss, draw or win, so call it once per match.
  r->played = capped(r->played + 1, kMpPlayedCap);
  const Outcome o = local_outcome(g, result, team_flag);
  if (!o.won) {
    r->losses += 1;
  } else if (o.draw) {
    r->draws += 1;
  } else {
    r->wins += 1;
  }
}

GAME_BODY(NetResults_ApplyProgress, void, ObjectP task) {
  // Adds the match to the saved record, so a second call for the same match would count it again.
  const Ptr<MpProgress> p = mp_progress();
  const s32 mode = mode_index();
  NetResults_UpdateModeRecord(g, NetMatch_GetResultByte(g), mode, g_NetRules->team);
  switch (mode) {
    case 2:
      // The tally stops at 30, the highest threshold in the mode's unlock row: 28 plus 5 is stored
      // as 30.
      p->mode2_tally = static_cast<u8>(std::clamp<s32>(p->mode2_tally + NetMatch_GetModeCounter(g), 0, 30));
      break;
    case 3: {
      const s64 v = s64{p->mode3_tally} + alx_trunc_w_s(NetMatch_GetModeTotal(g));
      // The cap is the mode's top threshold, 1800, which needs the 16-bit field.
      p->mode3_tally = static_cast<u16>(std::clamp<s64>(v, 0, 1800));
      break;
    }
    case 4: {
      const s32 v = p->mode4_tally + NetMatch_GetPlayerFlagByte(g, Net_GetLocalPlayer(g));
      p->mode4_tally = static_cast<u8>(std::clamp(v, 0, 30));
      break;
    }
    case 5: p->mode5_tally = static_cast<u8>(std::clamp(p->mode5_tally + NetMatch_GetLocalTeamByte(g), 0, 30)); break;
    // Modes 0 and 1 keep no tally; their unlocks go by the wins in the mode record.
    default: break;
  }

  // Under the rotation rule each life has its own aircraft choice: a `lives` of 2 gives three
  // entries, up to kNetLives. Under other rules only the first entry counts.
  s32 lives = 1;
  if (g_NetRules->life_rule == kRotationRule) lives = std::min(g_NetRules->lives + 1, kNetLives);
  const s32 local = Net_GetLocalPlayer(g);
  if (local >= 0 && local < kNetSlots) {
    const Ptr<u8> selection(NetAircraft_Get(g));
    for (s32 k = 0; k < lives; ++k) {
      // The choices start at byte 16, twelve bytes per slot: slot 2, life 1 reads byte 41.
      const u8 id = selection[static_cast<u32>(local * 12 + k + 16)];
      if (id >= kProgressAircraftIds) continue;  // an id from a peer's block that names no aircraft
      const Ptr<MpAircraftRecord> a = p.at(&MpProgress::aircraft).begin() + id;
      a->sorties = capped(a->sorties + 1, kMpAircraftCap);
      a->air_kills = capped(a->air_kills + static_cast<u32>(NetStats_GetLifeAircraftKills(g, k)), kMpAircraftCap);
      a->other_kills = capped(a->other_kills + static_cast<u32>(NetStats_GetLifeOtherKills(g, k)), kMpAircraftCap);
      a->losses = capped(a->losses + static_cast<u32>(NetStats_GetLifeLosses(g, k)), kMpAircraftCap);
    }
  }

  if (!results_work(task)->opponents_met) NetStats_RecordOpponents(g);

  // Summed in 64 bits and clamped before narrowing, so a negative sum is stored as 0 instead of a
  // huge unsigned number.
  const s64 total = std::clamp<s64>(s64{p->rank_points} + NetStats_GetRankPoints(g), 0, kMpRankPointsCap);
  p->rank_points = static_cast<u32>(total);
  // The rank is derived from the clamped points just stored, so the points have to be written
  // first.
  p->rank = static_cast<u8>(Rank_FromPoints(g, p->rank_points));
  // Whole seconds only: 59,900,000 microseconds add 59.
  p->play_seconds = capped(p->play_seconds + NetStats_GetFlightTime(g) / kUsPerSecond, kMpPlayTimeCap);
  Config_AccumulateStats(g, config(), 2);
  Config_ApplyNewUnlocks(g, config());
}

// ---- the scoreboard sets -----------------------------------------------------------------------

GAME_BODY(NetResults_OpenTeamBoard, void, ObjectP task) {
  // Used for a team match in any mode; only this set has the standings and team windows.
  NetResults_OpenVersusWindow(g, task);
  NetResults_OpenStandingsWindow(g, task);
  NetResults_OpenTeamWindows(g, task);
}
GAME_BODY(NetResults_OpenSoloBoard, void, ObjectP task) {
  NetResults_OpenVersusWindow(g, task);
  NetResults_OpenPlayerList(g, task);
}
GAME_BODY(NetResults_OpenMode1Board, void, ObjectP task) {
  // Mode 1 without teams differs from the solo set only in opening the kills form of the player
  // list.
  NetResults_OpenVersusWindow(g, task);
  NetResults_OpenPlayerListKills(g, task);
}
