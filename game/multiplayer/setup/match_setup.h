// The match set-up data: the rules, the slot assignment, the aircraft selection and the
// handicaps that the set-up screens edit and the host hands to the clients.
//
//   rules.cpp  the rules block, its defaults, accessors, saved sets, the rules menu's cursors,
//              the random rules and the resolution of random options
//
// The rules block comes from the host: every accessor bounds its index to its table.
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/hud.h"
#include "game/layer/provisional/hud_elements.h"
#include "game/layer/provisional/match_setup_data.h"
#include "game/layer/provisional/radar.h"

// ---- the rules ----------------------------------------------------------------------------------

struct GUEST_RECORD NetRules {
  u8 slot;              // +0  the menu choice 0..6; the index of the saved set
  u8 team;              // +1  1 = two teams over eight slots
  u8 time_option;       // +2  round time (NetRules_GetValue2)
  u8 option3;           // +3  NetRules_GetValue3
  u8 life_rule;         // +4  2 = aircraft rotation over the lives
  u8 lives;             // +5  life-count option (NetRules_GetLifeLimit)
  u8 aircraft_screens;  // +6  which aircraft screens follow the rules
  u8 option7;           // +7  4 = random
  u8 option8;           // +8  4 = random
  u8 option9;           // +9  2 = random
  u8 stage_option;      // +10 9 = random
  u8 option11;          // +11 NetRules_GetValue11
  u8 option12;          // +12 NetRules_GetValue12
  u8 option13;          // +13
  u8 mode;              // +14 battle mode 0..5
  u8 music;             // +15 resolved option 9 (3..4)
  u8 stage;             // +16 resolved stage
  u8 units_a;           // +17 resolved option 8
  u8 units_b;           // +18 resolved option 7
};
GUEST_LAYOUT(NetRules, 19, (slot, 0), (team, 1), (time_option, 2), (option3, 3), (life_rule, 4), (lives, 5),
             (aircraft_screens, 6), (option7, 7), (option8, 8), (option9, 9), (stage_option, 10), (option11, 11),
             (option12, 12), (option13, 13), (mode, 14), (music, 15), (stage, 16), (units_a, 17), (units_b, 18));
using NetRulesP = Ptr<NetRules>;

// The rules screen's cursors: cursor k is byte k + 1.
struct GUEST_RECORD NetRulesMenu {
  u8 mode;         // +0  the battle mode the cursors belong to
  u8 cursor[13];   // +1  c0..c12
  u8 menu_choice;  // +14 a copy of the rules' menu choice
};
GUEST_LAYOUT(NetRulesMenu, 15, (mode, 0), (cursor, 1), (menu_choice, 14));

inline constexpr u32 kNetRuleModes = 6;
inline constexpr u32 kNetRuleChoices = 7;

GUEST_VAR(0x08aa9078, NetRules, g_NetRules);
GUEST_VAR(0x08aa908c, NetRules[kNetRuleChoices], g_NetRulesSaved);
GUEST_VAR(0x08aa9114, NetRulesMenu, g_NetRulesMenu);
GUEST_VAR_ALIAS(g_NetRulesMenu, g_NetRulesForm);

// Value, row and label tables of the game's data.
GUEST_VAR(0x08a5a288, s8[8], k_NetLifeLimits);
GUEST_VAR(0x08a5a290, s32[6], k_NetRuleValues3);
GUEST_VAR(0x08a5a2a8, s8[8], k_NetRuleValues12);
GUEST_VAR(0x08a5a2b0, s8[8], k_NetRuleValues11);
GUEST_VAR(0x08a5a2b8, s32[6], k_NetRuleValues2);
GUEST_VAR(0x08a5a2d0, s32[7], k_NetRulesRowValues);
GUEST_VAR(0x08a5a2ec, u8[kNetRuleModes * 11], k_NetRulesRowFields);
GUEST_VAR(0x08a5a33c, s32[(0x08a5a45c - 0x08a5a33c) / 4], k_NetRulesLabels);

GAME_FN(provisional::NetRules_Get, NetRules_Get, u32);
GAME_FN(provisional::NetRules_GetMode, NetRules_GetMode, s32);
GAME_FN(provisional::NetRules_GetLifeLimit, NetRules_GetLifeLimit, s32);
GAME_FN(provisional::NetRules_GetValue2, NetRules_GetValue2, s32);
GAME_FN(provisional::NetRules_GetValue3, NetRules_GetValue3, s32);
GAME_FN(provisional::NetRules_GetValue11, NetRules_GetValue11, s32);
GAME_FN(provisional::NetRules_GetValue12, NetRules_GetValue12, s32);
// Copies the block into the saved set of its menu choice and marks the set in the task's work
// area (+78 + choice): 1.
GAME_FN(provisional::NetRules_SaveForChoice, NetRules_SaveForChoice, s32, u32 task);
GAME_ALIAS(NetRules_SaveForChoice, NetRules_SaveForMode);
GAME_FN(provisional::NetRules_Randomize, NetRules_Randomize, void);
GAME_FN(provisional::NetRules_ResolveRandom, NetRules_ResolveRandom, void);
// -1 clears the block; 0..5 a mode's defaults; other values the common defaults only.
GAME_FN(provisional::NetRules_SetDefaults, NetRules_SetDefaults, void, s32 mode);
GAME_FN(provisional::NetRules_ToMenu, NetRules_ToMenu, void, s32 mode);
GAME_FN(provisional::NetRules_FromMenu, NetRules_FromMenu, void, s32 mode);
GAME_FN(provisional::NetRules_SaveCursors, NetRules_SaveCursors, void, s32 mode);
GAME_FN(provisional::NetRules_LoadCursors, NetRules_LoadCursors, void, s32 mode);
GAME_FN(provisional::NetRules_GetRowValue, NetRules_GetRowValue, s32, u32 task);
GAME_FN(provisional::NetRules_GetRowHelp, NetRules_GetRowHelp, s32, u32 task);
GAME_ALIAS(NetRules_ToMenu, NetRules_ToForm);
GAME_ALIAS(NetRules_FromMenu, NetRules_FromForm);
GAME_ALIAS(NetRules_SaveCursors, NetRulesForm_SaveCursors);
GAME_ALIAS(NetRules_LoadCursors, NetRulesForm_LoadCursors);
GAME_ALIAS(NetRules_GetRowValue, NetRules_ModeLabelId);
GAME_ALIAS(NetRules_GetRowHelp, NetRules_RowValueLabelId);

// ---- the aircraft selection -----------------------------------------------------------------------

// The aircraft selection block; its allowed-aircraft set (40 bits) lies at +144.
inline constexpr u32 kNetAircraftSelAddr = 0x08aa9180;
inline constexpr u32 kNetAllowedSetAddr = kNetAircraftSelAddr + 144;
inline constexpr u32 kNetAllowedSetBytes = 5;

// The local allowed-aircraft set from the configuration's unlocks.
GAME_FN(provisional::NetAircraft_InitAllowed, NetAircraft_InitAllowed, void);
GAME_ALIAS(NetAircraft_InitAllowed, AircraftSel_BuildAllowedSet);
