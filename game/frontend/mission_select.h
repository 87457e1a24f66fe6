// The campaign's two entry screens: the mission select (screen 8), a menu with a sub-menu from
// which the player starts a new campaign, continues it, saves or loads; and the campaign
// continue (screen 9), which shows nothing and requests the screen that goes on with the
// campaign, through a story movie where one is due.
#pragma once
#include "game/frontend/front_records.h"
#include "game/layer/game.h"
#include "game/layer/provisional/mission_select.h"

inline constexpr s8 kScreenCampaignContinue = 9;

// The mission select's class work area.
struct GUEST_RECORD MissionSelectWork {
  u32 menuWindow;  // +0 window 0
  u8 subMenu;      // +4 1 while window 0's sub-menu (window 1) is open
  u8 _5[3];
};
GUEST_LAYOUT(MissionSelectWork, 8, (menuWindow, 0), (subMenu, 4), (_5, 5));
using MissionSelectWorkP = Ptr<MissionSelectWork>;

inline constexpr s32 kMissionSelectHelpRows = 4;
inline constexpr s32 kMissionSelectNameBytes = 16;

// The draw pass's sort key (the game's data; chosen).
struct GUEST_RECORD MissionSelectShape {
  f32 depth;  // +0
  u8 _4[4];
};
GUEST_LAYOUT(MissionSelectShape, 8, (depth, 0), (_4, 4));

GUEST_VAR(provisional::k_MissionSelectShape, MissionSelectShape, k_MissionSelectShape);
GUEST_VAR(provisional::k_MissionSelectHelp, s32[kMissionSelectHelpRows], k_MissionSelectHelp);  // by window 0's row
GUEST_VAR(provisional::k_MissionSelectHelpFile, char[kMissionSelectNameBytes], k_MissionSelectHelpFile);

GAME_FN(provisional::Front_MissionSelectHandler, Front_MissionSelectHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Front_MissionSelectHandler);  // class 8's handler
GAME_FN(provisional::Front_CampaignContinue, Front_CampaignContinue, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Front_CampaignContinue);  // class 9's handler
