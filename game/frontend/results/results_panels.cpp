// The results screen's four windows: the mission record (64), the credits (65), the mastery of
// the aircraft (66) and the score per target kind (67). A filler opens its window once; its
// updater refreshes the items on every update from the screen's clock, points and bonus.
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_manager.h"
#include "game/flow/unlock_tables.h"
#include "game/frontend/results/results.h"
#include "game/libc/libc.h"
#include "game/menu/window/window.h"
#include "game/mission/campaign/campaign.h"
#include "runtime/core/alx.h"

// Chosen values of the game's data: the recorded duration and the playback clock count mission
// ticks, 30 a second; the clock as m'ss"hh.
PROVISIONAL_VALUE(k_ResultsClockScales, ResultsClockScales{1'000'000.0f / 30.0f, 100.0f / 30.0f});
PROVISIONAL_STRING(k_ResultsClockFormat, "%02d'%02d\"%02d");
PROVISIONAL_STRING(k_ResultsPercentFormat, "%d%%");
PROVISIONAL_STRING(k_ResultsEmptyRowText, "---");
// Label and both column values hold the address of the same placeholder text. The label is thus an
// address carried in an integer, and a row showing it needs the text label flag, not the index
// one.
PROVISIONAL_VALUE(k_ResultsScoreDefaults,
                  ResultsScoreDefaults{provisional::k_ResultsEmptyRowText, provisional::k_ResultsEmptyRowText,
                                       provisional::k_ResultsEmptyRowText});

namespace {

constexpr s32 kResultsBlankLabel = 7, kResultsGradeLabel = 693, kResultsBonusLabel = 701, kResultsBonusLabelMode1 = 707,
              kResultsOthersLabel = 706;
// Tells a score row how to read its label: as the address of a text (target names, the
// placeholder) or as a message number (706 for the others row).
constexpr u32 kResultsColumnsLabelText = 0x420000, kResultsColumnsLabelIndex = 0x400000;
constexpr u16 kResultsDefaultFormatA = 0x1000, kResultsDefaultFormatB = 0x1001;
constexpr u16 kResultsCountFormat = 0x4000, kResultsPointsFormat = 0x3001;
constexpr s16 kResultsCountX = 61;
// Rows and kinds share numbers only from 0 to 8. Row 9 is the blank separator, so kind 9 is shown
// in row 10 while its column pair stays at index 9.
constexpr s32 kResultsSeparatorRow = 9, kResultsOthersRow = 10, kResultsOthersKind = 9;

ResultsWorkP results_work(ObjectP o) { return object_work<ResultsWork>(o); }

// Goes through the stored handle on each call instead of keeping an object pointer; the updaters
// return early when the result is null.
ObjectP results_panel(Game g, ObjectP o, s32 i) {
  return Obj_FromHandle(g, g_ObjectTable.ptr(), results_work(o)->panels[i]);
}

// The money sums: signed, clamped from above only.
s32 results_money(s32 sum) { return sum > static_cast<s32>(kResultsMoneyLimit) ? kResultsMoneyLimit : sum; }

// clock × scale in single precision, back to unsigned as the game converts.
u32 results_scaled_ticks(u32 clock, f32 scale) { return alx_trunc_wu_s(static_cast<f32>(clock) * scale); }

// Every call rewrites the one module buffer whose address item 5 of window 64 is given, so the
// text stays in place after this function returns. Output is bounded by the buffer's size.
void results_clock_text(Game g, u32 minutes, u32 seconds, u32 hundredths) {
  libc::snprintf(g, Ptr<char>(g_ResultsTimeText.addr), g_ResultsTimeText.size(),
                 Ptr<const char>(k_ResultsClockFormat.addr), minutes, seconds, hundredths);
}

s16 results_reward(Game g) { return Config_GetShort284(g, g_Config.ptr()); }

// The mastery text of the current aircraft, with `replayed` points weighted by the variant: by
// the multipliers the progress commit weighs them with (Config_AwardMission), so that the
// percentage shown is the one the aircraft gets.
void results_mastery_text(Game g, s32 replayed) {
  const s32 a = Config_CurrentAircraft(g, g_Config.ptr());
  // An aircraft index out of range counts as zero mastery instead of reading past the table. The
  // sum is a local copy: saved progress is not changed here.
  s64 e = a >= 0 && a < kConfigAircraft ? g_Config->aircraft_progress[a].mastery : 0;
  const s32 variant = Config_GetByte329(g, g_Config.ptr());
  // A variant outside the table adds nothing. Otherwise the weighted points lose their fraction:
  // with a multiplier of 1.5, 101 points add 151.
  if (variant >= 0 && variant < kConfigDifficulties)
    e += alx_trunc_w_s(*k_ConfigDifficultyMultipliers[variant] * static_cast<f32>(replayed));
  libc::snprintf(g, Ptr<char>(g_ResultsMasteryText.addr), g_ResultsMasteryText.size(),
                 Ptr<const char>(k_ResultsPercentFormat.addr), mastery_percent(g, a, e));
}

void results_show_mastery(Game g, ObjectP window) {
  Menu_ItemSetFlags(g, window, kValueText, 0);
  Menu_ItemClearFlags(g, window, kItemLabelKindMask, 0);
  Menu_ItemSetValue(g, window, g_ResultsMasteryText.addr, 0);
  Menu_ItemSetLabel(g, window, kResultsBlankLabel, 0);
}

void results_set_column(ValueColumn& c, u16 format, s16 x, u32 value) {
  c.flags = format;
  c.column = x;
  c.value = value;
}

// Resets format and value together. A pair that last showed numbers has numeric formats, which
// would not suit the text addresses put back here.
void results_default_pair(s32 i) {
  const ResultsScoreDefaults d = *k_ResultsScoreDefaults;
  results_set_column(g_ResultsScoreColumns[i][0], kResultsDefaultFormatA, kResultsCountX, d.columnA);
  results_set_column(g_ResultsScoreColumns[i][1], kResultsDefaultFormatB, 0, d.columnB);
}

// The index is the target kind, not the window row; the two differ for the others row.
void results_count_pair(s32 i, u32 count, u32 points) {
  results_set_column(g_ResultsScoreColumns[i][0], kResultsCountFormat, kResultsCountX, count);
  results_set_column(g_ResultsScoreColumns[i][1], kResultsPointsFormat, 0, points);
}

void results_score_row(Game g, s32 row, s32 label, u32 flags, u32 value, u32 value2) {
  Results_SetItemRow(g, g_ResultsScoreItems[row], kResultsScoreWindow, -1, label, flags, value, value2);
}

}  // namespace

GAME_BODY(Results_SetItemRow, void, WndItemRowP row, s16 window, s16 opens, s32 label, u32 flags, u32 value,
          u32 value2) {
  row->group = static_cast<u16>(window);
  row->opens_window = opens;
  row->label = label;
  row->flags = flags;
  row->value = value;
  row->value2 = value2;
}

// Fills the items that stay fixed while the window is up (mission, grade, reward, bonus) and gives
// first values to the clock and the total, which Results_UpdateMissionPanel then refreshes.
GAME_BODY(Results_FillMissionPanel, void, ObjectP o) {
  const ResultsWorkP w = results_work(o);
  const ObjectP win = Menu_OpenChild(g, o, kResultsMissionWindow, -1, -1, 0, 0, 0);
  // Stored before the null test, so a failed open also replaces the entry and no older handle is
  // left for the updater to find.
  w->panels[0] = Obj_ToHandle(g, g_ObjectTable.ptr(), win);
  if (!win) return;
  const s32 mission = Config_GetMissionId(g, g_Config.ptr());
  Menu_ItemSetLabel(g, win, static_cast<s16>(Campaign_GetMissionWord(g, Campaign_FindMission(g, mission))), 0);
  // Grade messages are consecutive from 693, so a grade byte of 2 selects message 695.
  Menu_ItemSetLabel(g, win, kResultsGradeLabel + Config_GetByte296(g, g_Config.ptr()), 1);
  const s16 reward = results_reward(g);
  Menu_ItemSetFlags(g, win, kValueInt1, 3);
  // Widening through s32 first keeps the sign of a negative reward in the 32-bit item value.
  Menu_ItemSetValue(g, win, static_cast<u32>(static_cast<s32>(reward)), 3);

  // The clock is scaled to microseconds, then split by division. For example, 2745 ticks are
  // 91,500,000, which gives 1 minute, 31 seconds and 50 hundredths. Minutes wrap at 60.
  const u32 t = results_scaled_ticks(w->clock, k_ResultsClockScales->micro);
  results_clock_text(g, t / 60'000'000 % 60, t / 1'000'000 % 60, t / 10'000 % 100);
  Menu_ItemSetFlags(g, win, kValueText, 5);
  Menu_ItemSetValue(g, win, g_ResultsTimeText.addr, 5);

  // Only session modes 1, 3 and 5 show a bonus line, and mode 1 has its own label.
  const s16 mode = w->sessionMode;
  if (mode == 1 || mode == 3 || mode == 5) {
    Menu_ItemSetLabel(g, win, mode == 1 ? kResultsBonusLabelMode1 : kResultsBonusLabel, 6);
    Menu_ItemSetFlags(g, win, kValueInt1, 7);
    Menu_ItemSetValue(g, win, static_cast<u32>(static_cast<s32>(w->bonus)), 7);
  } else {
    // Without a bonus line both items get the blank label, and item 7 also loses its number flag
    // so that it is not treated as a value.
    Menu_ItemSetLabel(g, win, kResultsBlankLabel, 6);
    Menu_ItemSetLabel(g, win, kResultsBlankLabel, 7);
    Menu_ItemClearFlags(g, win, kValueInt1, 7);
  }
  Menu_ItemSetFlags(g, win, kValueInt1, 10);
  // The bonus is added whatever the session mode, even when its own line is blank. Counted points
  // are left out here and join in the updater.
  Menu_ItemSetValue(g, win, static_cast<u32>(results_money(w->bonus + reward)), 10);
}

GAME_BODY(Results_FillCreditsPanel, void, ObjectP o) {
  const ResultsWorkP w = results_work(o);
  const ObjectP win = Menu_OpenChild(g, o, kResultsCreditsWindow, -1, -1, 0, 0, 0);
  w->panels[1] = Obj_ToHandle(g, g_ObjectTable.ptr(), win);
  if (!win) return;
  Menu_ItemSetFlags(g, win, kValueInt1, 0);
  // A preview of the balance: the saved credits are read, not written. With 999,999,000 credits
  // and 5,000 earned, the item shows the limit of 999,999,999.
  const s32 sum = w->bonus + results_reward(g) + static_cast<s32>(g_Config->credits);
  Menu_ItemSetValue(g, win, static_cast<u32>(results_money(sum)), 0);
}

GAME_BODY(Results_FillMasteryPanel, void, ObjectP o) {
  const ResultsWorkP w = results_work(o);
  const ObjectP win = Menu_OpenChild(g, o, kResultsMasteryWindow, -1, -1, 0, 0, 0);
  w->panels[2] = Obj_ToHandle(g, g_ObjectTable.ptr(), win);
  if (!win) return;
  // Zero replayed points give the aircraft's saved mastery, the starting point from which the
  // updater counts up.
  results_mastery_text(g, 0);
  results_show_mastery(g, win);
}

GAME_BODY(Results_FillScorePanel, void, ObjectP o) {
  const ResultsWorkP w = results_work(o);
  // The rows are module data that may still hold an earlier screen's contents, and their address
  // goes to Menu_OpenChild, so they are blanked before the call.
  for (s32 row = 0; row < kResultsScoreRows; ++row) results_score_row(g, row, kResultsBlankLabel, 0, 0, 0);
  const ObjectP win = Menu_OpenChild(g, o, kResultsScoreWindow, -1, -1, 0, g_ResultsScoreItems.addr, 0);
  w->panels[3] = Obj_ToHandle(g, g_ObjectTable.ptr(), win);
  if (!win) return;
  const s32 label = static_cast<s32>(k_ResultsScoreDefaults->label);
  // The column pairs must hold placeholders before the rows below are pointed at them.
  for (s32 i = 0; i < kResultsKinds; ++i) results_default_pair(i);
  // Each named row gets the address of its kind's column pair once; later updates change the pair
  // and the label but leave this link alone.
  for (s32 row = 0; row < kResultsNamedKinds; ++row)
    results_score_row(g, row, label, kResultsColumnsLabelText, 2, g_ResultsScoreColumns[row].addr());
  results_score_row(g, kResultsSeparatorRow, kResultsBlankLabel, 0, 0, 0);
  results_score_row(g, kResultsOthersRow, label, kResultsColumnsLabelText, 2,
                    g_ResultsScoreColumns[kResultsOthersKind].addr());
}

GAME_BODY(Results_UpdateMissionPanel, void, ObjectP o) {
  const ResultsWorkP w = results_work(o);
  const ObjectP win = results_panel(g, o, 0);
  if (!win) return;
  // Uses the hundredths scale, so the divisors differ from the filler's: 2745 ticks become 9150,
  // again shown as 1 minute, 31 seconds and 50 hundredths.
  const u32 t = results_scaled_ticks(w->clock, k_ResultsClockScales->hundredths);
  results_clock_text(g, t / 6000 % 60, t / 100 % 60, t % 100);
  Menu_ItemSetFlags(g, win, kValueText, 5);
  Menu_ItemSetValue(g, win, g_ResultsTimeText.addr, 5);
  Menu_ItemSetFlags(g, win, kValueInt1, 10);
  // Recomputed in full from the running points on every update, so repeated calls do not add the
  // same points twice.
  Menu_ItemSetValue(g, win, static_cast<u32>(results_money(w->bonus + results_reward(g) + w->points)), 10);
}

GAME_BODY(Results_UpdateCreditsPanel, void, ObjectP o) {
  const ResultsWorkP w = results_work(o);
  const ObjectP win = results_panel(g, o, 1);
  if (!win) return;
  // The points counted so far are added to the unchanged saved credits, which makes the balance
  // climb with the playback.
  const s32 sum = w->bonus + results_reward(g) + w->points + static_cast<s32>(g_Config->credits);
  Menu_ItemSetValue(g, win, static_cast<u32>(results_money(sum)), 0);
  Menu_ItemSetFlags(g, win, kValueInt1, 0);
}

GAME_BODY(Results_UpdateMasteryPanel, void, ObjectP o) {
  const ObjectP win = results_panel(g, o, 2);
  if (!win) return;
  // Passes the raw points; the variant's multiplier is applied inside results_mastery_text, so
  // weighting them here would count it twice.
  results_mastery_text(g, results_work(o)->points);
  results_show_mastery(g, win);
}

// Writes only to the shared row and column tables, without looking up window 67 or calling any
// menu function.
GAME_BODY(Results_UpdateScorePanel, void, ObjectP o) {
  const ResultsWorkP w = results_work(o);
  const TrackRecP rec = g_TrackRec.ptr();
  // Any nonzero value selects the totals, including the -1 set at creation; the running tallies
  // are read only while the flag is 0.
  const bool done = w->playbackDone != 0;
  const auto count_of = [&](s32 i) -> u32 {
    return done ? TrackRec_GetKindCountTotal(g, rec, i) : TrackRec_GetKindCount(g, rec, i);
  };
  const auto points_of = [&](s32 i) -> u32 {
    return done ? TrackRec_GetKindPointsTotal(g, rec, i) : TrackRec_GetKindPoints(g, rec, i);
  };
  const u32 default_label = k_ResultsScoreDefaults->label;
  for (s32 i = 0; i < kResultsNamedKinds; ++i) {
    const u32 count = count_of(i);
    const u32 points = points_of(i);
    const u32 name = TrackRec_GetKindName(g, rec, i);
    // A kind needs both a count and a name to be listed. One with kills but no name keeps the
    // placeholder. The label flag needs no change, as names and the placeholder are both text
    // addresses.
    if (count != 0 && name != 0) {
      results_count_pair(i, count, points);
      g_ResultsScoreItems[i]->label = static_cast<s32>(name);
    } else {
      results_default_pair(i);
      g_ResultsScoreItems[i]->label = static_cast<s32>(default_label);
    }
  }
  const u32 count = count_of(kResultsOthersKind);
  const u32 points = points_of(kResultsOthersKind);
  const WndItemRowP others = g_ResultsScoreItems[kResultsOthersRow];
  // This row has no recorded name, so the count alone decides. Its label switches between a
  // message number and a text address, so flag and label must change together in both branches.
  if (count != 0) {
    results_count_pair(kResultsOthersKind, count, points);
    others->flags = kResultsColumnsLabelIndex;
    others->label = kResultsOthersLabel;
  } else {
    results_default_pair(kResultsOthersKind);
    others->flags = kResultsColumnsLabelText;
    others->label = static_cast<s32>(default_label);
  }
}

GAME_BODY(Config_GetShort284, s16, ConfigP c) { return c->reward_bonus; }
GAME_BODY(Config_GetByte296, s8, ConfigP c) { return static_cast<s8>(c->byte296); }
GAME_BODY(Config_GetWord300, u32, ConfigP c) { return c->word300; }

// Returns the low 16 bits of the score. This and the accessors below index by kind without
// checking it; the callers here pass 0 to 9.
GAME_BODY(TrackRec_GetKindPoints, u16, TrackRecP r, s32 kind) { return static_cast<u16>(r->frame_score[kind]); }
GAME_BODY(TrackRec_GetKindCount, u8, TrackRecP r, s32 kind) { return r->frame_kills[kind]; }
GAME_BODY(TrackRec_GetKindName, u32, TrackRecP r, s32 kind) { return r->group_names[kind]; }
// The whole mission's counterpart of TrackRec_GetKindPoints, likewise cut to 16 bits, used once
// the playback flag is nonzero.
GAME_BODY(TrackRec_GetKindPointsTotal, u16, TrackRecP r, s32 kind) { return static_cast<u16>(r->total_score[kind]); }
GAME_BODY(TrackRec_GetKindCountTotal, u8, TrackRecP r, s32 kind) { return r->total_kills[kind]; }
GAME_BODY(TrackRec_GetPlaybackClock, u32, TrackRecP r) { return r->dropped_ticks; }
