// The multiplayer panels of the HUD: the team panels and score lines, one row per player with
// its name, score, counter, status and lives, the objective text of the team battle map and the
// notice while the local player is down (their drawers are declared with the HUD object in
// game/hud/hud.h), the slot words the battle modes publish the objective texts through, and
// the match services they ask.
//
//   panels.cpp        the panels, rows, objective text and down notice
#pragma once
#include <array>

#include "game/hud/hud.h"
#include "game/layer/provisional/radar.h"
#include "game/multiplayer/net/net_blocks.h"

// The objective texts of teams 0 and 1 (0: none).
GUEST_VAR(0x08a9f9b4, u32[2], g_HudSlotWords);

GAME_FN(provisional::Hud_SetSlotWord, Hud_SetSlotWord, void, u32 index, u32 text);
GAME_FN(provisional::Hud_DrawPlayerRow, Hud_DrawPlayerRow, void, HudWorkP work, s32 player, s32 row);
GAME_FN(provisional::Hud_DrawPlayerNameLine, Hud_DrawPlayerNameLine, void, HudWorkP work, s32 player, s32 row);

// ---- match services the panels ask: the team words and bytes, the mode's counter goal and the
// players' flag bytes (game/multiplayer/match/match_state.h); the local team word, the membership
// block and the member names, `NetMatch_GetLocalTeamWord`, `Net_GetSessionInfo` and
// `Net_GetMemberName`, are the network layer's ----------------------------------------------

// The texts the panels format, passed by address (chosen, panels.cpp).
GUEST_VAR(provisional::k_PanelScoreFormat, char[16], k_PanelScoreFormat);          // score
GUEST_VAR(provisional::k_PanelScoreGoalFormat, char[16], k_PanelScoreGoalFormat);  // score, goal
GUEST_VAR(provisional::k_PanelCountFormat, char[16], k_PanelCountFormat);          // counter, goal
GUEST_VAR(provisional::k_PanelNoCountText, char[16], k_PanelNoCountText);          // a mode without a counter
GUEST_VAR(provisional::k_PanelLineFormat, char[16], k_PanelLineFormat);            // two texts joined
GUEST_VAR(provisional::k_PanelTeamFormat, char[16], k_PanelTeamFormat);            // one text
GUEST_VAR(provisional::k_PanelOwnFormat, char[16], k_PanelOwnFormat);              // the local player's line
GUEST_VAR(provisional::k_PanelNameFormat, char[16], k_PanelNameFormat);            // a player's name

// A row's text starts here in its record (chosen).
inline constexpr std::array<s16, 2> kPanelRowText = {0, 0};
// The score lines' colours of teams 0 and 1 (chosen: red and blue, as the panels).
inline constexpr std::array<u32, 2> kPanelTeamColours = {0x7F17177F, 0x7F7F1000};
inline constexpr u32 kPanelTextBytes = 256;
