// The results screen (screen 27), the debriefing after a mission: the playback of the recorded
// flight tracks with four result windows counting up the clock and the points, the debriefing
// dialog, the unlock notices, the menu (save and continue, continue, retry, change aircraft) and
// the commit of the mission to the saved progress.
//
//   results_panels.cpp  the four result windows, their fillers and updaters, and the accessors
//                       of the mission's results and of the track recorder's tallies
//   results_screen.cpp  the screen: its states, the common tail, the menu choices, the draw
#pragma once
#include "game/engine/config/config.h"
#include "game/frontend/front_records.h"
#include "game/layer/game.h"
#include "game/layer/provisional/results.h"
#include "game/menu/message/message_dialog.h"
#include "game/menu/window/window.h"
#include "game/replay/replay.h"
#include "game/replay/track_recorder.h"
#include "game/layer/provisional/campaign.h"

inline constexpr s32 kScreenResults = 27;

inline constexpr s32 kResultsPanels = 4;
inline constexpr s32 kResultsKinds = 10;      // target kinds tallied by the recorder
inline constexpr s32 kResultsNamedKinds = 9;  // kinds 0 to 8 carry a name; kind 9 is every other target
inline constexpr s32 kResultsScoreRows = 11;  // nine kind rows, a blank separator, the others row
inline constexpr s32 kResultsCategories = 8;  // unlock categories of the notices
inline constexpr s32 kResultsPages = 8;       // debriefing pages a mission may have
inline constexpr s32 kResultsPageMissions = 31;
inline constexpr s32 kResultsPageTests = 25;  // missions 6 to 30
inline constexpr u32 kResultsMoneyLimit = 999'999'999;

// The result windows and their handles' places in `panels`.
inline constexpr s32 kResultsMissionWindow = 64, kResultsCreditsWindow = 65, kResultsMasteryWindow = 66,
                     kResultsScoreWindow = 67;
// The menu window (63, or 159 in play mode 1) and the window its item 2 opens.
inline constexpr s32 kResultsMenuWindow = 63, kResultsMenuWindowMode1 = 159, kResultsRetryWindow = 23;

// Screen states.
enum ResultsState : u8 {
  kResultsSetUp = 0,
  kResultsOpening = 1,
  kResultsDialog = 2,
  kResultsShown = 3,
  kResultsClosing = 4,
  kResultsRestart = 5,
  kResultsBeforeHangar = 6,
  kResultsBackToMenu = 7,
  kResultsNotices = 9,
  kResultsHangar = 10,
  kResultsOpenMenu = 11,
  kResultsMenu = 12,
  kResultsSave = 13,
  kResultsContinue = 14,
  kResultsConfirm = 15,
  kResultsRetry = 16,
  kResultsChangeAircraft = 17,
  kResultsBackOut = 18,
};

// The menu's help text (`menuHelp`).
enum ResultsMenuHelp : u8 {
  kResultsHelpSave = 0,
  kResultsHelpContinue = 1,
  kResultsHelpRetry = 2,
  kResultsHelpSameAircraft = 3,
  kResultsHelpOtherAircraft = 4,
};

struct GUEST_RECORD ResultsWork {
  u32 panels[kResultsPanels];        // +0  windows 64, 65, 66, 67
  u32 menu;                          // +16 window 63 or 159
  u32 clock;                         // +20 the shown mission clock, recorder ticks
  s32 notice;                        // +24 message of the notice on display; -1 none left
  s32 points;                        // +28 the points counted so far (all ten kinds)
  s16 sessionMode;                   // +32 Campaign_CommitSessionMode writes these two
  s16 bonus;                         // +34
  u32 dialog;                        // +36
  u32 hangar;                        // +40
  u8 state;                          // +44 ResultsState
  u8 menuHelp;                       // +45 ResultsMenuHelp
  s8 playbackDone;                   // +46 1 ended or cut short; 0 running; -1 at creation
  s8 noticeCategory;                 // +47
  s8 countdown;                      // +48
  u8 anyNew;                         // +49
  u8 newCounts[kResultsCategories];  // +50
  // 1 once a leaving state (13, 14, 16, 10 with an aircraft chosen) has done its work: the
  // mission is committed once, later updates only repeat the navigation request.
  u8 left;  // +58
  u8 _59;
};
GUEST_LAYOUT(ResultsWork, 60, (panels, 0), (menu, 16), (clock, 20), (notice, 24), (points, 28), (sessionMode, 32),
             (bonus, 34), (dialog, 36), (hangar, 40), (state, 44), (menuHelp, 45), (playbackDone, 46),
             (noticeCategory, 47), (countdown, 48), (anyNew, 49), (newCounts, 50), (left, 58), (_59, 59));
using ResultsWorkP = Ptr<ResultsWork>;

// The debriefing dialog's record: the page list, the mission twice, the page count, 0.
using ResultsDialogRecord = MesDialogParams;

// The default text of an empty score row: its label and its two column values.
struct GUEST_RECORD ResultsScoreDefaults {
  u32 label;
  u32 columnA;
  u32 columnB;
};
GUEST_LAYOUT(ResultsScoreDefaults, 12, (label, 0), (columnA, 4), (columnB, 8));

// The recorder ticks' scales: to microseconds (the filler) and to hundredths (the updater).
struct GUEST_RECORD ResultsClockScales {
  f32 micro;
  f32 hundredths;
};
GUEST_LAYOUT(ResultsClockScales, 8, (micro, 0), (hundredths, 4));

// The tests that clear condition bits of the debriefing pages (the page-test table's values).
enum ResultsPageTest : s8 {
  kResultsTestNone = -1,
  kResultsTestUnlock197 = 0,
  kResultsTestUnlock163 = 1,
  kResultsTestProgressByte = 2,
  kResultsTestRoute = 3,
  kResultsTestPlayMode = 4,
};

// ---- module data -------------------------------------------------------------------------------
GUEST_VAR(provisional::g_ResultsTimeText, char[32], g_ResultsTimeText);
GUEST_VAR(provisional::g_ResultsMasteryText, char[16], g_ResultsMasteryText);
GUEST_VAR(provisional::g_ResultsScoreItems, WndItemRow[kResultsScoreRows], g_ResultsScoreItems);
GUEST_VAR(provisional::g_ResultsScoreColumns, ValueColumn[kResultsKinds][2], g_ResultsScoreColumns);
GUEST_VAR(provisional::g_ResultsSavedIdle, u32[2], g_ResultsSavedIdle);
GUEST_VAR(provisional::g_ResultsSavedAircraft, u8[3], g_ResultsSavedAircraft);

// ---- game data ---------------------------------------------------------------------------------
GUEST_VAR(provisional::k_ResultsClockScales, ResultsClockScales, k_ResultsClockScales);
GUEST_VAR(provisional::k_ResultsClockFormat, char[32], k_ResultsClockFormat);
GUEST_VAR(provisional::k_ResultsPercentFormat, char[16], k_ResultsPercentFormat);
// The mastery factors by mission variant are the progress commit's multipliers.
GUEST_VAR_ALIAS(k_ConfigDifficultyMultipliers, k_ResultsMasteryFactors);
GUEST_VAR(provisional::k_ResultsScoreDefaults, ResultsScoreDefaults, k_ResultsScoreDefaults);
GUEST_VAR(provisional::k_ResultsEmptyRowText, char[16], k_ResultsEmptyRowText);
GUEST_VAR(provisional::k_ResultsMessageFile, char[32], k_ResultsMessageFile);
GUEST_VAR(provisional::k_ResultsPageTable, u8[kResultsPageMissions * kResultsPages], k_ResultsPageTable);
GUEST_VAR(provisional::k_ResultsPageTests, s8[kResultsPageTests], k_ResultsPageTests);
GUEST_VAR(provisional::k_ResultsNotices, s16[kResultsCategories], k_ResultsNotices);
GUEST_VAR(provisional::k_ResultsHangarRequest, u8[8], k_ResultsHangarRequest);
inline constexpr f32 kResultsDrawDepth = 10.0f;  // the view depth of the screen's draw object (chosen)

// ---- the result windows and accessors (results_panels.cpp) ------------------------------------
GAME_FN(provisional::Results_FillMissionPanel, Results_FillMissionPanel, void, ObjectP o);
GAME_FN(provisional::Results_FillCreditsPanel, Results_FillCreditsPanel, void, ObjectP o);
GAME_FN(provisional::Results_FillMasteryPanel, Results_FillMasteryPanel, void, ObjectP o);
GAME_FN(provisional::Results_FillScorePanel, Results_FillScorePanel, void, ObjectP o);
GAME_FN(provisional::Results_UpdateMissionPanel, Results_UpdateMissionPanel, void, ObjectP o);
GAME_FN(provisional::Results_UpdateCreditsPanel, Results_UpdateCreditsPanel, void, ObjectP o);
GAME_FN(provisional::Results_UpdateMasteryPanel, Results_UpdateMasteryPanel, void, ObjectP o);
GAME_FN(provisional::Results_UpdateScorePanel, Results_UpdateScorePanel, void, ObjectP o);
GAME_FN(provisional::Results_SetItemRow, Results_SetItemRow, void, WndItemRowP row, s16 window, s16 opens, s32 label,
        u32 flags, u32 value, u32 value2);
GAME_FN(provisional::Config_GetByte296, Config_GetByte296, s8, ConfigP c);
GAME_FN(provisional::Config_GetWord300, Config_GetWord300, u32, ConfigP c);
GAME_FN(provisional::TrackRec_GetKindPoints, TrackRec_GetKindPoints, u16, TrackRecP r, s32 kind);
GAME_FN(provisional::TrackRec_GetKindCount, TrackRec_GetKindCount, u8, TrackRecP r, s32 kind);
GAME_FN(provisional::TrackRec_GetKindName, TrackRec_GetKindName, u32, TrackRecP r, s32 kind);
GAME_FN(provisional::TrackRec_GetKindPointsTotal, TrackRec_GetKindPointsTotal, u16, TrackRecP r, s32 kind);
GAME_FN(provisional::TrackRec_GetKindCountTotal, TrackRec_GetKindCountTotal, u8, TrackRecP r, s32 kind);
GAME_FN(provisional::TrackRec_GetPlaybackClock, TrackRec_GetPlaybackClock, u32, TrackRecP r);

// ---- the screen (results_screen.cpp) -----------------------------------------------------------
GAME_FN(provisional::Results_Handler, Results_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Results_Handler);  // class 27's handler
// Counts the new-unlock list's ids by category into `newCounts`; 1 when any was counted.
GAME_FN(provisional::Results_CountNewUnlocks, Results_CountNewUnlocks, s32, ObjectP o);
GAME_FN(provisional::Config_GetShort284, Config_GetShort284, s16, ConfigP c);
