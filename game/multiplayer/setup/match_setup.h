// The match set-up data: the rules, the slot assignment, the aircraft selection and the
// handicaps that the set-up screens edit and the host hands to the clients.
//
//   rules.cpp              the rules block, its defaults, accessors, saved sets, the rules menu's
//                          cursors, the random rules and the resolution of random options
//   slots.cpp              the slot assignment, the host's lock service and the slot panels
//   aircraft_handicap.cpp  the aircraft selection block and the handicaps
//
// The rules block comes from the host: every accessor bounds its index to its table. Requests
// from the clients naming a slot past the eight are ignored.
#pragma once
#include "game/engine/objects/object_manager.h"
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

// ---- the slot assignment --------------------------------------------------------------------------

// A slot's edit lock: {owner, state}; {0xFF, 0} is free. The aircraft and handicap blocks start
// with the same eight records.
struct GUEST_RECORD NetSlotLock {
  u8 owner;  // +0 the editing player, 0xFF none
  u8 state;  // +1 0 free, 1 held, 5 ready, 6 left, 7 closed
};
GUEST_LAYOUT(NetSlotLock, 2, (owner, 0), (state, 1));
using NetSlotLockP = Ptr<NetSlotLock>;

struct GUEST_RECORD NetSlotAssign {
  NetSlotLock locks[8];  // +0
  u8 entries[8][2];      // +16 flags (level bits 0-1, extra bit 4, team bits 6-7), then 0
  u32 names[8];          // +32 guest addresses of the slots' display names
};
GUEST_LAYOUT(NetSlotAssign, 64, (locks, 0), (entries, 16), (names, 32));
using NetSlotsP = Ptr<NetSlotAssign>;

GUEST_VAR(0x08aa9124, NetSlotAssign, g_NetSlots);
GUEST_VAR(0x08aa9164, u8[4], g_NetSlotRequest);  // slot, code, flags, 0
GUEST_VAR(0x08aa69c4, char[8][4][24], g_NetPanelTexts);
GUEST_VAR(0x08aa6d80, u8, g_NetPanelBlink);
GUEST_VAR(0x08a5a1a0, s16[2], k_NetMarkerOffsetFree);
GUEST_VAR(0x08a5a1a4, s16[2], k_NetMarkerOffsetLocked);
GUEST_VAR(0x08a5a1a8, s16[2], k_NetMarkerOffsetReady);
GUEST_VAR(0x08a5a1b0, s16[2], k_NetMarkerOffsetLeft);
IMAGE_CONST(0x08a48920, f32, k_NetMarkerDepth);
// Chosen (the game keeps them in data without address): the marker behaviour of each lock
// state, the cell label template and the team, level and extra labels.
GUEST_VAR(provisional::k_NetLockBehaviours, u8[8], k_NetLockBehaviours);
GUEST_VAR(provisional::k_NetCellLabelTemplate, s16[4], k_NetCellLabelTemplate);
GUEST_VAR(provisional::k_NetTeamLabels, s16[4], k_NetTeamLabels);
GUEST_VAR(provisional::k_NetLevelLabels, s16[4], k_NetLevelLabels);
GUEST_VAR(provisional::k_NetExtraLabels, s16[2], k_NetExtraLabels);

GAME_FN(provisional::NetSlots_Get, NetSlots_Get, u32);
GAME_FN(provisional::NetSlots_Reset, NetSlots_Reset, void);
GAME_FN(provisional::NetSlots_Fill, NetSlots_Fill, void);
GAME_FN(provisional::NetSlots_UpdateGridItems, NetSlots_UpdateGridItems, void);
GAME_FN(provisional::NetSlots_HostServe, NetSlots_HostServe, void);
// 1 the host's block arrived, 0 none, -1 the host is lost.
GAME_FN(provisional::NetSlots_ClientReceive, NetSlots_ClientReceive, s32);
GAME_FN(provisional::NetSlots_StoreFlagsEntry, NetSlots_StoreFlagsEntry, void, s32 slot, u32 data);
GAME_FN(provisional::NetLock_Take, NetLock_Take, void, Ptr<u8> lock, u8 player);
GAME_FN(provisional::NetLock_SetReady, NetLock_SetReady, void, Ptr<u8> lock);
GAME_ALIAS(NetLock_Take, AircraftSel_LockSlot);
GAME_ALIAS(NetLock_SetReady, AircraftSel_MarkDone);
// The host's service of the clients' lock requests on a lock table; store(slot, record) applies
// a commit. The packet type names the screen, whose rule decides which slots a player may lock.
GAME_FN(provisional::NetHost_ProcessRequests, NetHost_ProcessRequests, void, u8 type, u32 locks, u32 store);
GAME_ALIAS(NetHost_ProcessRequests, NetLock_ServeRequests);
GAME_FN(provisional::NetMes_IsGone, NetMes_IsGone, s32);
GAME_ALIAS(NetMes_IsGone, NetUi_IsSlotGridGone);
GAME_FN(provisional::NetPanel_OpenMarker, NetPanel_OpenMarker, ObjectP, ObjectP parent, s32 slot, s32 id, s16 x, s16 y);
GAME_FN(provisional::NetPanel_Update, NetPanel_Update, void, ObjectP task, u32 locks, s32 slot, s32 flag);
GAME_ALIAS(NetPanel_Update, NetUi_RefreshSlotGrid);
GAME_FN(provisional::NetPanel_SetLabels, NetPanel_SetLabels, void, s32 panel, u32 labels, u32 values);
GAME_ALIAS(NetPanel_SetLabels, NetUi_SetSlotCellLabels);
GAME_FN(provisional::NetPanel_BindItemText, NetPanel_BindItemText, u32, s32 panel, s32 item);
GAME_FN(provisional::NetPanel_Highlight, NetPanel_Highlight, void, s32 cursor, s32 dim, s32 any_team);
GAME_ALIAS(NetPanel_Highlight, NetUi_HighlightSlotCell);
GAME_FN(provisional::NetPanel_ApplyTeamFlags, NetPanel_ApplyTeamFlags, void);
GAME_ALIAS(NetPanel_ApplyTeamFlags, NetUi_ColourSlotGridByTeam);

// ---- the aircraft selection -----------------------------------------------------------------------

struct GUEST_RECORD NetAircraftRecord {
  u8 aircraft[4];  // +0 per life; bit 7: a life beyond the lives
  u8 colour[4];    // +4
  u8 extra[4];     // +8
};
GUEST_LAYOUT(NetAircraftRecord, 12, (aircraft, 0), (colour, 4), (extra, 8));

struct GUEST_RECORD AircraftSelBlock {
  NetSlotLock locks[8];          // +0
  NetAircraftRecord records[8];  // +16
  u32 names[8];                  // +112 0 for a closed slot
  u8 allowed[5];                 // +144 bit id & 7 of byte id >> 3: aircraft id may be chosen
  u8 _149[3];                    //
  u8 request[14];                // +152 the client's request: slot, code, record
  s8 lives;                      // +166 lives per player, 1..4
  u8 edit[25];                   // +167 the selection screens' fields, up to the client's idle count +190
};
GUEST_LAYOUT(AircraftSelBlock, 192, (locks, 0), (records, 16), (names, 112), (allowed, 144), (request, 152),
             (lives, 166), (edit, 167));

inline constexpr u32 kNetAllowedSetBytes = 5;
inline constexpr u32 kNetAllowedSetAddr = 0x08aa9180 + 144;
GUEST_VAR(0x08aa9180, AircraftSelBlock, g_NetAircraftSel);

GAME_FN(provisional::NetAircraft_Get, NetAircraft_Get, u32);
GAME_FN(provisional::NetAircraft_SetDefaults, NetAircraft_SetDefaults, void);
// The local allowed-aircraft set from the configuration's unlocks.
GAME_FN(provisional::NetAircraft_InitAllowed, NetAircraft_InitAllowed, void);
GAME_FN(provisional::NetAircraft_SetRecord, NetAircraft_SetRecord, void, s32 slot, u32 record);
GAME_FN(provisional::NetAircraft_PrepareSlots, NetAircraft_PrepareSlots, void);
GAME_FN(provisional::NetAircraft_RandomiseComputers, NetAircraft_RandomiseComputers, void);
GAME_ALIAS(NetAircraft_SetDefaults, AircraftSel_ResetBlock);
GAME_ALIAS(NetAircraft_InitAllowed, AircraftSel_BuildAllowedSet);
GAME_ALIAS(NetAircraft_SetRecord, AircraftSel_StoreRecord);
GAME_ALIAS(NetAircraft_PrepareSlots, AircraftSel_InitSlots);
GAME_ALIAS(NetAircraft_RandomiseComputers, AircraftSel_RandomizeCpu);

// ---- handicaps ------------------------------------------------------------------------------------

struct GUEST_RECORD HandicapRecord {
  u8 missile;  // +0 level 0..5 (0xFF closed)
  u8 special;  // +1
  u8 weapon;   // +2 a row of the weapon-level list
  u8 spare;    // +3
};
GUEST_LAYOUT(HandicapRecord, 4, (missile, 0), (special, 1), (weapon, 2), (spare, 3));

struct GUEST_RECORD NetHandicapBlock {
  NetSlotLock locks[8];       // +0
  HandicapRecord records[8];  // +16
  u32 names[8];               // +48
};
GUEST_LAYOUT(NetHandicapBlock, 80, (locks, 0), (records, 16), (names, 48));

GUEST_VAR(0x08aa9240, NetHandicapBlock, g_NetHandicap);
GUEST_VAR(0x08aa9290, u8[6], g_HandicapRequest);  // slot, code, then a record
// Chosen (the game's data holds them): the grid cells' line labels, value labels and the labels of
// the levels.
GUEST_VAR(provisional::k_NetHandicapLineLabels, s16[4], k_NetHandicapLineLabels);
GUEST_VAR(provisional::k_NetHandicapValueLabels, s16[4], k_NetHandicapValueLabels);
GUEST_VAR(provisional::k_NetHandicapLevelLabels, s16[6], k_NetHandicapLevelLabels);

GAME_FN(provisional::NetHandicap_Get, NetHandicap_Get, u32);
GAME_FN(provisional::NetHandicap_SetDefaults, NetHandicap_SetDefaults, void);
GAME_FN(provisional::NetHandicap_Reset, NetHandicap_Reset, void);
GAME_FN(provisional::NetHandicap_PrepareSlots, NetHandicap_PrepareSlots, void);
GAME_FN(provisional::NetHandicap_SetRecord, NetHandicap_SetRecord, void, s32 slot, u32 record);
GAME_FN(provisional::NetHandicap_GetMissileFactor, NetHandicap_GetMissileFactor, f32);
GAME_FN(provisional::NetHandicap_GetSpecialFactor, NetHandicap_GetSpecialFactor, f32);
GAME_FN(provisional::NetHandicapUi_HostServe, NetHandicapUi_HostServe, void);
GAME_FN(provisional::NetHandicapUi_ClientReceive, NetHandicapUi_ClientReceive, s32);
GAME_FN(provisional::NetHandicapUi_ClientMirror, NetHandicapUi_ClientMirror, s32, u32 work);  // the task's work area
GAME_FN(provisional::NetHandicapUi_LabelRows, NetHandicapUi_LabelRows, void);
