// The multiplayer results: the result tables built from the players' result lines and the
// statistics, the result windows, the rank window with its counting and insignia, the unlocks
// and the progress a match writes, the results state with its exchange, the host's
// continuation state and the compaction of the session when members leave.
//
//   tables.cpp          the local result line and the tables (order, states, ranks, team sums)
//   windows.cpp         the head-to-head, standings, team, player-list and rank windows
//   progress.cpp        the rank window's counting and final form, the insignia, the unlocks,
//                       the mode record, the progress update, the scoreboard sets
//   results_state.cpp   the results state
//   continue_state.cpp  the host's continuation state and its entry list
//   compaction.cpp      the session compaction
//
// The host's 88-byte block reaches the clients as it is: every index read from it is bounded
// (order entries outside 0..7 count as unused, states and ranks are only compared).
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/flow/respack/respack.h"
#include "game/layer/game.h"
#include "game/layer/provisional/match_stats.h"
#include "game/layer/provisional/replay_recording.h"
#include "game/menu/window/window.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/stats/match_stats.h"
#include "game/replay/track_playback.h"
#include "game/save/game_save.h"

// ---- the result tables --------------------------------------------------------------------------

struct GUEST_RECORD NetResultLine {
  s32 score;   // +0
  s16 kills;   // +4 shot down by the player, at most 99
  s16 deaths;  // +6 at most 99; -2 marks a line not yet received
};
GUEST_LAYOUT(NetResultLine, 8, (score, 0), (kills, 4), (deaths, 6));

// Slot states of the tables.
inline constexpr u8 kSlotInPlay = 0, kSlotOut = 255, kSlotGone = 254, kSlotEmpty = 253;

struct GUEST_RECORD NetResults {
  NetResultLine lines[4];  // +0   each human player's line
  s32 score[8];            // +32  the host's block (88 bytes) from here
  s32 team_score[2];       // +64
  s16 kills[8];            // +72
  s16 team_kills[2];       // +88
  s16 team_bytes[2];       // +92  the match state's two team bytes
  s8 order[8];             // +96  slots in result order, -1 unused
  u8 rank[8];              // +104 each human player's placing, 0 first
  u8 state[8];             // +112 kSlot*
  u8 _120[8];              //
  char points_text[16];    // +128 the rank window's texts
  char total_text[24];     // +144
  ResPackView insignia;    // +168 the rank insignia sprites
  s16 insignia_texture;    // +204
  u8 _206[2];
};
GUEST_LAYOUT(NetResults, 208, (lines, 0), (score, 32), (team_score, 64), (kills, 72), (team_kills, 88),
             (team_bytes, 92), (order, 96), (rank, 104), (state, 112), (points_text, 128), (total_text, 144),
             (insignia, 168), (insignia_texture, 204));
inline constexpr u32 kNetResultBlockOffset = 32, kNetResultBlockBytes = 88;

// A column of a row with columns (item flag 0x400000).
struct GUEST_RECORD NetResultColumn {
  u16 kind;   // +0 bit 0: x from the right edge, right-aligned; 0xF000: the content
  s16 x;      // +2
  s32 value;  // +4
};
GUEST_LAYOUT(NetResultColumn, 8, (kind, 0), (x, 2), (value, 4));

// The item rows and column records of the result windows.
struct GUEST_RECORD NetResultItems {
  WndItemRow versus[10];              // +0   window 122
  NetResultColumn versus_won[4][2];   // +200
  NetResultColumn versus_lost[4][2];  // +264
  WndItemRow standings[8];            // +328 window 119
  WndItemRow team0[3];                // +488 window 120
  WndItemRow team1[3];                // +548 window 121
  WndItemRow players[5];              // +608 windows 131 and 132
  NetResultColumn header[3];          // +708
  NetResultColumn columns[4][3];      // +732
};
GUEST_LAYOUT(NetResultItems, 828, (versus, 0), (versus_won, 200), (versus_lost, 264), (standings, 328), (team0, 488),
             (team1, 548), (players, 608), (header, 708), (columns, 732));

GUEST_VAR(0x08aa94f4, NetResultItems, g_NetResultItems);
GUEST_VAR(0x08aa9830, NetResults, g_NetResults);
GUEST_VAR_ALIAS_VIEW(0x08aa9830, NetResultLine[4], g_NetResultRecords);
GUEST_VAR_ALIAS_VIEW(0x08aa9850, u8[88], g_NetResultBlock);
GUEST_VAR_ALIAS_VIEW(0x08aa9898, u8[8], g_NetPlacing);
// The continuation's entry list: each member's identity; bit 7 of the rank byte: not taking part.
GUEST_VAR(0x08aa9908, NetIdentity[4], g_NetEntryList);

// The results state's own globals.
GUEST_VAR(provisional::g_NetResultsMessage, s32, g_NetResultsMessage);  // the footer message, -1 none
GUEST_VAR(provisional::g_NetResultsPage, u8, g_NetResultsPage);         // the unlock page, 255 none yet
GUEST_VAR(provisional::g_NetResultsIdle, s32[2], g_NetResultsIdle);     // the saved idle-cancel thresholds
// The game's data without a known address: the two unlock announcements and the format of the
// players' display names.
GUEST_VAR(provisional::k_NetAnnounceMessages, s16[2], k_NetAnnounceMessages);
GUEST_VAR(provisional::k_NetDisplayNameFormat, char[32], k_NetDisplayNameFormat);

// The game's data: the empty head-to-head row's texts, the team row's label per battle mode, the
// rank window's formats and its depth.
GUEST_VAR(0x08a5a588, u32[3], k_NetVersusEmptyTexts);
GUEST_VAR(0x08a5a598, s32[6], k_NetModeTeamLabels);
// The match screen of each battle mode: the low byte of its 4-byte entry.
GUEST_VAR(0x08a5a5c8, u32[6], k_NetModeScreens);
IMAGE_STRING(0x08a49d90, k_NetRankPointsFormat);
IMAGE_STRING(0x08a49d94, k_NetRankPointsFullFormat);
IMAGE_STRING(0x08a49d9c, k_NetRankTotalFormat);
IMAGE_STRING(0x08a49da4, k_NetRankTopFormat);
IMAGE_CONST(0x08a49db0, f32, k_NetRankWindowDepth);

// ---- the results task's work area -------------------------------------------------------------

// The fields of the task's work area (NetTaskWork) the results and the continuation use.
struct GUEST_RECORD NetResultsWork {
  u8 _0[16];
  u8 decision;       // +16 continuation: 6 rematch, 7 back to the set-up, 0 none
  u8 present;        // +17 continuation: bit i, member i takes part
  u8 _18[38];        //
  s32 shown_points;  // +56 rank window: match points counted so far
  s32 shown_total;   // +60 the saved total plus them
  u8 _64[8];         //
  u8 shown_rank;     // +72
  s8 step_delay;     // +73 frames of the current rank step, 0..47
  u8 _74;            //
  u8 new_a;          // +75 new unlocks of ids 160..219
  u8 new_b;          // +76 and of ids 220..255
  u8 opponents_met;  // +77 the opponents of this session are counted already
  u8 _78[18];
};
GUEST_LAYOUT(NetResultsWork, 96, (decision, 16), (present, 17), (shown_points, 56), (shown_total, 60), (shown_rank, 72),
             (step_delay, 73), (new_a, 75), (new_b, 76), (opponents_met, 77));
using NetResultsWorkP = Ptr<NetResultsWork>;
inline NetResultsWorkP results_work(ObjectP task) { return task.at(&GameObject::work).as<NetResultsWork>(); }

// Window ids.
inline constexpr s32 kNetVersusWindow = 122, kNetStandingsWindow = 119, kNetTeamWindow0 = 120, kNetTeamWindow1 = 121,
                     kNetPlayerListWindow = 131, kNetPlayerKillsWindow = 132, kNetRankWindow = 151;
inline constexpr s32 kNetGoOnWindow = 123, kNetRulesChoiceWindow = 124;
// States.
inline constexpr u8 kNetStateHostResults = 47, kNetStateClientResults = 48, kNetStateHostContinue = 49,
                    kNetStateClientContinue = 50;

// ---- the tables and windows -------------------------------------------------------------------

GAME_FN(provisional::NetResults_StoreLocalLine, NetResults_StoreLocalLine, void);
GAME_ALIAS(NetResults_StoreLocalLine, NetResults_FillLocalRecord);
GAME_FN(provisional::NetResults_Build, NetResults_Build, void);
GAME_ALIAS(NetResults_Build, NetResults_SortScoreboard);
GAME_FN(provisional::NetResultItem_Set, NetResultItem_Set, void, WndItemRowP row, s16 group, s16 opens_window,
        s32 label, u32 flags, s32 value, s32 value2);
GAME_FN(provisional::NetResults_OpenVersusWindow, NetResults_OpenVersusWindow, void, ObjectP task);
GAME_ALIAS(NetResults_OpenVersusWindow, NetResults_OpenExchangeWindow);
GAME_FN(provisional::NetResults_OpenStandingsWindow, NetResults_OpenStandingsWindow, void, ObjectP task);
GAME_FN(provisional::NetResults_OpenTeamWindows, NetResults_OpenTeamWindows, void, ObjectP task);
GAME_FN(provisional::NetResults_OpenPlayerList, NetResults_OpenPlayerList, void, ObjectP task);
GAME_FN(provisional::NetResults_OpenPlayerListKills, NetResults_OpenPlayerListKills, void, ObjectP task);
GAME_FN(provisional::NetResults_OpenRankWindow, NetResults_OpenRankWindow, void, ObjectP task);

// ---- the rank window, unlocks and progress --------------------------------------------------------

// One frame of counting: 1 once every match point is counted.
GAME_FN(provisional::NetResults_UpdateRankWindow, NetResults_UpdateRankWindow, s32, ObjectP task);
// The final form: the promotion message of the new rank, or -1.
GAME_FN(provisional::NetResults_FinishRankWindow, NetResults_FinishRankWindow, s32, ObjectP task);
GAME_FN(provisional::NetResults_CheckUnlocks, NetResults_CheckUnlocks, void, ObjectP task);
GAME_FN(provisional::NetResults_CountNewUnlocks, NetResults_CountNewUnlocks, void, ObjectP task);
GAME_FN(provisional::NetResults_UpdateModeRecord, NetResults_UpdateModeRecord, void, u32 result, s32 mode,
        s32 team_flag);
GAME_FN(provisional::NetResults_ApplyProgress, NetResults_ApplyProgress, void, ObjectP task);
GAME_FN(provisional::NetResults_OpenTeamBoard, NetResults_OpenTeamBoard, void, ObjectP task);
GAME_FN(provisional::NetResults_OpenSoloBoard, NetResults_OpenSoloBoard, void, ObjectP task);
GAME_FN(provisional::NetResults_OpenMode1Board, NetResults_OpenMode1Board, void, ObjectP task);
GAME_FN(provisional::NetResults_DrawRankInsignia, NetResults_DrawRankInsignia, void, ObjectP task);
// Start-up of the insignia's sprite view: (1, 0xFFFF) initialises it; the constructor-list entry.
GAME_FN(provisional::NetResults_StaticInit, NetResults_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(provisional::NetResults_GlobalCtor, NetResults_GlobalCtor, void);

// ---- the states ---------------------------------------------------------------------------------

NET_STATE_FN(NetFlow_ResultsState);
NET_STATE_FN(NetFlow_ContinueState);
GAME_FN(provisional::NetFlow_CollectEntries, NetFlow_CollectEntries, void);
// 2 every member stays, 1 some left and two or more remain, 0 fewer than two remain.
GAME_FN(provisional::NetFlow_CountRemaining, NetFlow_CountRemaining, s32);
GAME_FN(provisional::Net_CompactSession, Net_CompactSession, void);
GAME_ALIAS(Net_CompactSession, Net_ReloadMatchSetup);

// ---- what the results call of modules written elsewhere ------------------------------------------

// The match (subsystem 21).
GAME_FN(provisional::NetMatch_GetModeValue, NetMatch_GetModeTotal, f32);
GAME_ALIAS(NetMatch_GetModeTotal, NetMatch_GetModeValue);
GAME_FN(provisional::NetMatch_GetLocalTeamByte, NetMatch_GetLocalTeamByte, s32);
GAME_FN(provisional::NetMatch_ClearPlayerStatus, NetMatch_ClearPlayerStatus, void, NetPlayerP player);
GAME_FN(provisional::NetMatch_GetActiveSlotCount, NetMatch_GetActiveSlotCount, s32);
// The multiplayer save flow's object, Save_CreateSaveTask, is the game save's (game_save.h).
