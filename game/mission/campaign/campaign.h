// The campaign: the mission tables and the route progress, the recorded results, the route
// branches and special missions, and the clear awards.
//
//   campaign_data.cpp     the campaign's tables (chosen contents, in guest memory)
//   campaign_tables.cpp   look-ups on the tables, the route history, time bands
//   campaign_results.cpp  recording a clear, the next mission and branches, special missions
//   mission_awards.cpp    the grade, the score bonus, experience points and the clear unlocks
#pragma once
#include "game/mission/mission.h"
#include "game/layer/provisional/campaign.h"

inline constexpr s32 kCampaignMissions = 31;  // campaign indices 0..30
inline constexpr s32 kCampaignMapNodes = 16;
inline constexpr s32 kCampaignAreas = 8;
inline constexpr s32 kSpecialMissions = 12;
inline constexpr s32 kSpecialKinds = 6;
inline constexpr s32 kTimeBands = 5;
inline constexpr s32 kHistoryLength = 20;
inline constexpr s32 kCampaignGroups = 4;
inline constexpr s32 kGroupSlots = 8;

// ---- the tables ---------------------------------------------------------------------------
// One mission of the campaign: 16 bytes.
struct GUEST_RECORD CampaignMission {
  s16 title_text;     // +0  the title is the message-table strings that follow this index
  s16 title_message;  // +2
  s8 mission_id;      // +4
  s8 attr;            // +5  a small number: the history mask and the award tables use it
  s8 group;           // +6  0..3
  u8 _7;
  s8 scenes[4];   // +8  event scenes: opening, phase change, clear, failure (-1 none)
  s8 special[2];  // +12 the special mission entered after outcome 0 and 1 (-1 none)
  s8 next[2];     // +14 the next mission id after outcome 0 and 1
};
GUEST_LAYOUT(CampaignMission, 16, (title_text, 0), (title_message, 2), (mission_id, 4), (attr, 5), (group, 6),
             (scenes, 8), (special, 12), (next, 14));

// A node of the campaign map: 12 bytes.
struct GUEST_RECORD CampaignMapNode {
  s8 links[4];   // +0
  s16 word;      // +4
  s8 byte6;      // +6
  s8 byte7;      // +7
  s8 values[4];  // +8
};
GUEST_LAYOUT(CampaignMapNode, 12, (links, 0), (word, 4), (byte6, 6), (byte7, 7), (values, 8));

// An area of the campaign map: 16 bytes.
struct GUEST_RECORD CampaignArea {
  s8 slots[5];   // +0 -1 empty
  s8 bytes[11];  // +5 read by a small index
};
GUEST_LAYOUT(CampaignArea, 16, (slots, 0), (bytes, 5));

// One half of a special mission: the first serves ordinary aircraft, the second those whose
// parameter row has its special flag set.
struct GUEST_RECORD SpecialMissionHalf {
  s8 mode_byte;   // +0 for g_Config +327
  s8 mission_id;  // +1
  s8 kind;        // +2 for g_Config +340: 0 is no special mission
  s8 scenes[2];   // +3
};
GUEST_LAYOUT(SpecialMissionHalf, 5, (mode_byte, 0), (mission_id, 1), (kind, 2), (scenes, 3));
struct GUEST_RECORD SpecialMission {
  SpecialMissionHalf halves[2];
};
GUEST_LAYOUT(SpecialMission, 10, (halves, 0));

struct CampaignBgm {
  s8 phases[2];  // -1 none
};
struct SpecialFlash {
  s16 at[3];  // HUD flash numbers at the start, the clear and the failure
};
struct TimeBandRow {
  s16 limits[3];  // frames, for special kinds 1, 3 and 5
  s16 points;     // the band's points
};

GUEST_VAR(provisional::g_CampaignTable, CampaignMission[31], g_CampaignTable);
GUEST_VAR(provisional::g_CampaignMapNodes, CampaignMapNode[16], g_CampaignMapNodes);
GUEST_VAR(provisional::g_CampaignAreaTable, CampaignArea[8], g_CampaignAreaTable);
GUEST_VAR(provisional::g_CampaignBgmTable, s8[62], g_CampaignBgmTable);
GUEST_VAR(provisional::g_SpecialFlashTable, s16[18], g_SpecialFlashTable);
GUEST_VAR(provisional::g_SpecialMissionTable, SpecialMission[12], g_SpecialMissionTable);
GUEST_VAR(provisional::g_TimeBandTable, s16[20], g_TimeBandTable);
// The award rule (S0..S7) of each campaign index.
GUEST_VAR(provisional::g_CampaignAwardRules, s8[31], g_CampaignAwardRules);

// ---- the progress ---------------------------------------------------------------------------
// The player's way through the campaign: 96 bytes, saved at g_Config +472; a mission works on
// the copy at +568.
struct GUEST_RECORD CampaignProgress {
  u32 play_time;  // +0  frames: the sum of the cleared missions' times
  u32 _4;
  s8 history[20];  // +8  campaign indices cleared, in order, ended by -1
  s8 grades[31];   // +28 grade of the last clear, by campaign index
  u8 _59;
  u8 clears;    // +60 recorded clears (wraps)
  s8 branch_a;  // +61 2 once index 1 has been cleared
  s8 branch_b;  // +62 2 once index 4 has been cleared
  u8 _63;
  s8 groups[4][8];  // +64 cleared indices by group, -1 empty
};
GUEST_LAYOUT(CampaignProgress, 96, (play_time, 0), (history, 8), (grades, 28), (clears, 60), (branch_a, 61),
             (branch_b, 62), (groups, 64));
using ProgressP = Ptr<CampaignProgress>;

// The mission statistics block at g_Config +664 (the work block's word +100).
inline constexpr u8 STATS_RECORDED_FINAL = 0x1;  // index 8 or 9 recorded
inline constexpr u8 STATS_FINAL_ON_2 = 0x2;      // ... on difficulty 2
inline constexpr u8 STATS_COMPLETE = 0x4;        // the completion test passed
inline constexpr u8 STATS_FINAL_ON_3 = 0x10;     // index 8 or 9 recorded on difficulty 3 (the id-29 award tests it)
struct GUEST_RECORD MissionStatsBlock {
  u8 flags;        // +0  STATS_*
  s8 index;        // +1  campaign index
  s8 difficulty;   // +2
  s8 aircraft;     // +3
  u32 best[3][2];  // +4  (score, time), best first
  s8 best_grade;   // +28 lower is better; 4 never cleared
  u8 _29[27];
  s32 points;     // +56 the aircraft's accumulated points
  u32 play_time;  // +60
  u8 _64[4];
  u32 sorties;      // +68
  u32 total_score;  // +72
  u8 _76[16];
  s32 counter_a;  // +92
  s32 counter_b;  // +96
  u8 byte100;     // +100 tested by the difficulty awards
};
GUEST_LAYOUT(MissionStatsBlock, 101, (flags, 0), (index, 1), (difficulty, 2), (aircraft, 3), (best, 4),
             (best_grade, 28), (points, 56), (play_time, 60), (sorties, 68), (total_score, 72), (counter_a, 92),
             (counter_b, 96), (byte100, 100));
using StatsP = Ptr<MissionStatsBlock>;

// The grade rule (script section 7).
struct GUEST_RECORD MissionGradeRule {
  u8 kind;               // +0
  s8 counter;            // +1 kinds 2 and 3
  s16 thresholds[4][3];  // +2 + 6d + 2g
};
GUEST_LAYOUT(MissionGradeRule, 26, (kind, 0), (counter, 1), (thresholds, 2));

// ---- the session's launch bytes -------------------------------------------------------------
// What a special-mission switch leaves for the screens that follow (not saved).
struct GUEST_RECORD SessionInfo {
  s8 special_index;  // +0 the special mission being played, -1 none
  s8 mode_byte;      // +1 its mode byte (for g_Config +327)
  s8 mission_id;     // +2 its mission id
  u8 second_half;    // +3 1 when the record's second half is used
  s8 saved_mode;     // +4 g_Config +327 before the switch
  s8 saved_mission;  // +5 the mission id before the switch
  u8 launch_mode;    // +6
};
GUEST_LAYOUT(SessionInfo, 7, (special_index, 0), (mode_byte, 1), (mission_id, 2), (second_half, 3), (saved_mode, 4),
             (saved_mission, 5), (launch_mode, 6));

GUEST_VAR(provisional::g_SessionInfo, SessionInfo, g_SessionInfo);

// ---- look-ups (campaign_tables.cpp) -----------------------------------------------------------
// The campaign index of a mission id (0 when no record holds it).
GAME_FN(provisional::Campaign_FindMission, Campaign_FindMission, s32, s32 mission_id);
// A campaign index's music track of a phase (0 or 1); negative: none.
GAME_FN(provisional::Campaign_GetMissionBgm, Campaign_GetMissionBgm, s32, s32 index, s32 phase);
GAME_FN(provisional::Campaign_GetMissionId, Campaign_GetMissionId, s32, s32 index);
GAME_FN(provisional::Campaign_GetMissionWord, Campaign_GetMissionWord, s32, s32 index);
GAME_FN(provisional::Campaign_GetMissionWord2, Campaign_GetMissionWord2, s32, s32 index);
GAME_FN(provisional::Campaign_GetMissionAttr, Campaign_GetMissionAttr, s32, s32 index);
GAME_FN(provisional::Campaign_GetMissionAttrBounded, Campaign_GetMissionAttrBounded, s32, s32 index);
GAME_ALIAS(Campaign_GetMissionAttrBounded, Campaign_GetMissionByte1);
GAME_FN(provisional::Campaign_GetMissionScene, Campaign_GetMissionScene, s32, s32 mission_id, s32 k);
GAME_FN(provisional::Campaign_GetMissionAttrById, Campaign_GetMissionAttrById, s32, s32 mission_id);
GAME_FN(provisional::Campaign_GetMissionGroupById, Campaign_GetMissionGroupById, s32, s32 mission_id);
GAME_FN(provisional::Campaign_GetMissionIdBounded, Campaign_GetMissionIdBounded, s32, s32 index);
GAME_FN(provisional::Campaign_GetMapNodeByte, Campaign_GetMapNodeByte, s32, s32 node, s32 k);
GAME_FN(provisional::Campaign_GetMapNodeWord, Campaign_GetMapNodeWord, s32, s32 node);
GAME_FN(provisional::Campaign_GetMapLink, Campaign_GetMapLink, s32, s32 node, s32 k);
GAME_FN(provisional::Campaign_GetMapNodeByte6, Campaign_GetMapNodeByte6, s32, s32 node);
GAME_FN(provisional::Campaign_GetMapNodeByte7, Campaign_GetMapNodeByte7, s32, s32 node);
GAME_FN(provisional::Campaign_GetMapNodeByte8, Campaign_GetMapNodeByte8, s32, s32 node);
GAME_FN(provisional::Campaign_GetMapNodeByte11, Campaign_GetMapNodeByte11, s32, s32 node);
GAME_FN(provisional::Campaign_MapNodeHasLink, Campaign_MapNodeHasLink, s32, s32 node, s32 value);
GAME_ALIAS(Campaign_MapNodeHasLink, Campaign_FindMapLinkSlot);
GAME_FN(provisional::Campaign_GetAreaByte, Campaign_GetAreaByte, s32, s32 area, s32 k);
GAME_FN(provisional::Campaign_CountAreaSlots, Campaign_CountAreaSlots, s32, s32 area);
GAME_FN(provisional::Campaign_CountAreaSlotsUpTo, Campaign_CountAreaSlotsUpTo, s32, s32 last);
GAME_ALIAS(Campaign_CountAreaSlotsUpTo, Campaign_FindArea);
// The route history of a progress block.
GAME_FN(provisional::Campaign_HistoryLength, Campaign_HistoryLength, s32, ProgressP p);
GAME_FN(provisional::Campaign_LastInHistory, Campaign_LastInHistory, s32, ProgressP p);
GAME_FN(provisional::Campaign_HistoryContains, Campaign_HistoryContains, s32, ProgressP p, s32 value);
GAME_FN(provisional::Campaign_HistoryCategoryMask, Campaign_HistoryCategoryMask, u32, ProgressP p);
GAME_ALIAS(Campaign_HistoryCategoryMask, Campaign_CountMapEntries);
GAME_FN(provisional::Campaign_LastMissionGroup, Campaign_LastMissionGroup, s32, ProgressP p);
GAME_ALIAS(Campaign_LastMissionGroup, Campaign_GetLastMissionWord);
GAME_FN(provisional::Campaign_RecordByte, Campaign_RecordByte, s32, s32 ignored, u32 block, s32 k);
// Special missions and time bands.
GAME_FN(provisional::Campaign_GetSpecialFlash, Campaign_GetSpecialFlash, s32, s32 kind, s32 which);
GAME_FN(provisional::Campaign_GetSpecialScene, Campaign_GetSpecialScene, s32, s32 which);
GAME_FN(provisional::Campaign_TimeBandPoints, Campaign_TimeBandPoints, s32, s32 kind, s32 time);
// The aircraft's special flag (its parameter row's +297).
GAME_FN(provisional::Aircraft_GetSpecialFlag, Aircraft_GetSpecialFlag, s32, s32 aircraft);
// Stores an object's handle as the player's target (the flight block +76); nothing calls it.
GAME_FN(provisional::Campaign_StoreObjectHandle, Campaign_StoreObjectHandle, void, ObjectP o);
GAME_ALIAS(Campaign_StoreObjectHandle, Campaign_SetPlayerTarget);

// ---- results, branches, special missions (campaign_results.cpp) -----------------------------
GAME_FN(provisional::Campaign_RecordMissionResult, Campaign_RecordMissionResult, void, StatsP stats, ProgressP p,
        s32 mission_id, u32 time, s32 grade);
GAME_FN(provisional::Campaign_GetNextMission, Campaign_GetNextMission, s32, s32 mission_id, s32 outcome);
GAME_FN(provisional::Campaign_ResolveBranch, Campaign_ResolveBranch, s32, ProgressP p);
GAME_FN(provisional::Campaign_EnterSpecialMission, Campaign_EnterSpecialMission, s32, s32 mission_id, s32 outcome);
GAME_FN(provisional::Campaign_SwitchToSpecialMission, Campaign_SwitchToSpecialMission, s32, s32 index);
GAME_FN(provisional::Campaign_RestoreSavedMission, Campaign_RestoreSavedMission, void);
GAME_FN(provisional::Campaign_ResetSession, Campaign_ResetSession, void, s32 clear_route_bits);
GAME_FN(provisional::Campaign_SetSessionMode, Campaign_SetSessionMode, void, s32 mode);
GAME_FN(provisional::Campaign_SetSessionModeByte, Campaign_SetSessionModeByte, void, s32 mode);
GAME_FN(provisional::Campaign_GetSessionResult, Campaign_GetSessionResult, void, Ptr<s16> result);
GAME_ALIAS(Campaign_GetSessionResult, Campaign_CommitSessionMode);
// The campaign's own accessors of g_Config +284, +286, +296 and +300.
GAME_FN(provisional::Config_SetByte296, Config_SetByte296, void, ConfigP c, s32 v);
GAME_FN(provisional::Config_SetWord300, Config_SetWord300, void, ConfigP c, u32 v);
GAME_FN(provisional::Config_GetShort286, Config_GetShort286, s16, ConfigP c);
GAME_FN(provisional::Config_ClearShort286, Config_ClearShort286, void, ConfigP c);
GAME_FN(provisional::Config_AddShort284, Config_AddShort284, void, ConfigP c, s32 v);
GAME_FN(provisional::Config_AddShort286, Config_AddShort286, void, ConfigP c, s32 v);

// The sortie screen's special kind, which the campaign sets (its body is the sortie screen's);
// the route bits and the second reward part it reads are the front end's (game/frontend/
// menu_cursor.h, game/frontend/results/results.h).
GAME_FN(provisional::Config_SetByte340, Config_SetByte340, void, ConfigP c, u8 v);

// ---- the clear awards (mission_awards.cpp) --------------------------------------------------
GAME_FN(provisional::Mission_EvaluateGrade, Mission_EvaluateGrade, s32, Ptr<MissionGradeRule> rule);
GAME_FN(provisional::Mission_AwardClearUnlocks, Mission_AwardClearUnlocks, void, s32 points);
GAME_FN(provisional::Mission_AwardSpecialUnlocks, Mission_AwardSpecialUnlocks, void, StatsP stats, ProgressP p,
        MissionWorkP work);
// The award step: the last tick of the clear sequence.
GAME_FN(provisional::Mission_AwardClear, Mission_AwardClear, void);
