// The match set-up screens: the twin states (host and client) of the multiplayer task on which
// the rules, the slots, the aircraft and the handicaps are set, the summary of the match with
// its start question and menu, and the client's side of that summary.
//
//   rules_screens.cpp     the battle mode and the rules, offered to the clients
//   slot_screens.cpp      the team and computer slots on the slot grid
//   aircraft_screens.cpp  each slot's aircraft per life, or one aircraft for everybody
//   handicap_screens.cpp  each slot's handicap on the grid, or one handicap for everybody
//   summary_screens.cpp   the summary table, the host's start question and menu, and the
//                         client's answer and menu
//
// Rows, cursors and sub-codes that come from the host's packets are bounded to the window's
// items before they move a cursor.
#pragma once
#include "game/layer/provisional/match_setup_screens.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/setup/match_setup.h"

// ---- state numbers --------------------------------------------------------------------------

enum NetSetupState : u8 {
  kNetStateHostRules = 17,
  kNetStateClientRules = 18,
  kNetStateHostSlots = 19,
  kNetStateClientSlots = 20,
  kNetStateHostAircraft = 21,
  kNetStateClientAircraft = 22,
  kNetStateHostCommonAircraft = 23,
  kNetStateClientCommonAircraft = 24,
  kNetStateHostHandicapGrid = 25,
  kNetStateClientHandicapGrid = 26,
  kNetStateHostCommonHandicap = 27,
  kNetStateClientCommonHandicap = 28,
  kNetStateHostSummary = 29,
  kNetStateClientSummary = 30,
  kNetStateHostMatchStart = 31,
  kNetStateClientMatchStart = 32,
};

// ---- the screens' own variables -------------------------------------------------------------

// The slot screen's cursor and edit (one set for the host, one for the client).
struct GUEST_RECORD NetSlotScreenVars {
  s8 column;        // +0 0..3
  s8 row;           // +1 0..1
  u8 edit_slot;     // +2 0xFF none
  u8 edit_flags;    // +3 the edited slot's flags
  s16 idle;         // +4 updates without input
  u8 _6[2];         //
  s32 teams_valid;  // +8 host: a human has another team than player 0
};
GUEST_LAYOUT(NetSlotScreenVars, 12, (column, 0), (row, 1), (edit_slot, 2), (edit_flags, 3), (idle, 4),
             (teams_valid, 8));
using NetSlotScreenVarsP = Ptr<NetSlotScreenVars>;

GUEST_VAR(0x08aa9168, NetSlotScreenVars, g_NetSlotHostUi);
GUEST_VAR(0x08aa9174, NetSlotScreenVars, g_NetSlotClientUi);

// The handicap grid's cursor and edit (one set for the host, one for the client).
struct GUEST_RECORD NetHandicapGridVars {
  s8 column;     // +0
  s8 row;        // +1
  u8 edit_slot;  // +2 0xFF none
  u8 _3;         //
  s16 idle;      // +4
  u8 _6[2];      //
};
GUEST_LAYOUT(NetHandicapGridVars, 8, (column, 0), (row, 1), (edit_slot, 2), (idle, 4));
using NetHandicapGridVarsP = Ptr<NetHandicapGridVars>;

GUEST_VAR(provisional::g_NetHandicapHostUi, NetHandicapGridVars, g_NetHandicapHostUi);
GUEST_VAR(provisional::g_NetHandicapClientUi, NetHandicapGridVars, g_NetHandicapClientUi);

// The aircraft selection's fields at the block's end (g_NetAircraftSel +166..+191).
struct GUEST_RECORD AircraftSelEdit {
  s8 lives;                // +166 lives whose aircraft are chosen, 1..4
  s8 life;                 // +167 the life being edited
  NetAircraftRecord edit;  // +168 the edit buffer
  s8 host_column;          // +180
  s8 host_row;             // +181
  s8 host_slot;            // +182 -1 none
  u8 _183;                 //
  s16 host_idle;           // +184
  s8 client_column;        // +186
  s8 client_row;           // +187
  s8 client_slot;          // +188 -1 none
  u8 client_first;         // +189 the life-0 aircraft before editing
  s16 client_idle;         // +190
};
GUEST_LAYOUT(AircraftSelEdit, 26, (lives, 0), (life, 1), (edit, 2), (host_column, 14), (host_row, 15), (host_slot, 16),
             (host_idle, 18), (client_column, 20), (client_row, 21), (client_slot, 22), (client_first, 23),
             (client_idle, 24));
inline Ptr<AircraftSelEdit> aircraft_sel_edit() { return Ptr<AircraftSelEdit>(g_NetAircraftSel.addr + 166); }
static_assert(166 + sizeof(AircraftSelEdit) <= sizeof(AircraftSelBlock), "the fields lie inside the block");

// A row of the summary table: the flags, the row's attribute, and a message or a text.
struct GUEST_RECORD NetSetupRow {
  u16 flags;      // +0 kNetSetupRowText: the value is a text's address
  u16 attribute;  // +2
  s32 value;      // +4
};
GUEST_LAYOUT(NetSetupRow, 8, (flags, 0), (attribute, 2), (value, 4));
using NetSetupRowP = Ptr<NetSetupRow>;
inline constexpr u16 kNetSetupRowText = 0x1000;

// Nine columns of eight rows: the header, then one column per slot in play.
GUEST_VAR(0x08aa92a4, NetSetupRow[9][8], g_NetSetupRows);
// The summary window's nine items, one per column.
GUEST_VAR(0x08a5a4c4, WndItemRow[9], g_NetSetupItems);

// ---- the game's data ---------------------------------------------------------------------------

GUEST_VAR(0x08a48fac, s16[4], k_AircraftSelDefaultLabels);
GUEST_VAR(0x08a48fb4, u32[2], k_AircraftSelParams);
IMAGE_STRING(0x08a48fbc, k_AircraftSelMesGroup);
IMAGE_CONST(0x08a48fc8, f32, k_AircraftSelHelpDepth);
IMAGE_CONST(0x08a48fcc, f32, k_AircraftSelCursorDepth);
IMAGE_STRING(0x08a49a34, k_NetConfirmMesGroup);
IMAGE_CONST(0x08a49bd0, f32, k_NetConfirmMenuFloat);
IMAGE_CONST(0x08a49bd4, f32, k_NetConfirmHelpDepth);

// Chosen (the game keeps them in data without address): the rules window of each battle mode,
// the stage picture row of each stage option, the windows' float parameters, the help lines'
// depths, the summary's row attributes and value labels, its item template, and the help
// messages of the summary menu and of the handicap edit windows' items.
GUEST_VAR(provisional::k_NetRulesWindows, s16[6], k_NetRulesWindows);
GUEST_VAR(provisional::k_NetStageRows, s16[10], k_NetStageRows);
// [0] host stage window, [1] client stage window, [2] slot edit window, [3] handicap edit
// window, [4] summary menu.
GUEST_VAR(provisional::k_NetSetupFloats, f32[5], k_NetSetupFloats);
// [0] rules host, [1] rules client, [2] slots, [3] slot cursor, [4] handicap, [5] handicap
// cursor, [6] summary.
GUEST_VAR(provisional::k_NetSetupDepths, f32[7], k_NetSetupDepths);
GUEST_VAR(provisional::k_NetSetupRowAttributes, u16[8], k_NetSetupRowAttributes);
GUEST_VAR(provisional::k_NetSetupLevelLabels, s32[6], k_NetSetupLevelLabels);
GUEST_VAR(provisional::k_NetSetupWeaponLabels, s32[6], k_NetSetupWeaponLabels);
GUEST_VAR(provisional::k_NetSetupItemTemplate, WndItemRow, k_NetSetupItemTemplate);
GUEST_VAR(provisional::k_NetSetupMenuHelp, s32[5], k_NetSetupMenuHelp);
GUEST_VAR(provisional::k_NetHandicapItemHelp, s32[3], k_NetHandicapItemHelp);

// ---- the states -----------------------------------------------------------------------------

NET_STATE_FN(NetRulesScreen_HostHandler);
NET_STATE_FN(NetRulesScreen_ClientHandler);
NET_STATE_FN(NetSlotScreen_HostHandler);
NET_STATE_FN(NetSlotScreen_ClientHandler);
NET_STATE_FN(NetScreen_AircraftSelHost);
NET_STATE_FN(NetScreen_AircraftSelClient);
NET_STATE_FN(NetScreen_CommonAircraftHost);
NET_STATE_FN(NetScreen_CommonAircraftClient);
NET_STATE_FN(NetHandicapUi_HostGridHandler);
NET_STATE_FN(NetHandicapUi_ClientGridHandler);
NET_STATE_FN(NetHandicapUi_HostCommonHandler);
NET_STATE_FN(NetHandicapUi_ClientCommonHandler);
NET_STATE_FN(NetSetupUi_HostHandler);
NET_STATE_FN(NetScreen_RulesConfirmClient);

// ---- the aircraft selection's helpers --------------------------------------------------------

// The clients' requests served, then the panels labelled.
GAME_FN(provisional::AircraftSel_HostPoll, AircraftSel_HostPoll, void);
// -1 the host is lost, 1 the host's block was taken in this update, else 0.
GAME_FN(provisional::AircraftSel_ClientPoll, AircraftSel_ClientPoll, s32);
GAME_FN(provisional::AircraftSel_RefreshPanels, AircraftSel_RefreshPanels, void);
// Byte k of an aircraft's special settings in the configuration (aircraft 24..30), else 0.
GAME_FN(provisional::AircraftSel_SpecialSetting, AircraftSel_SpecialSetting, u8, u32 config, s32 aircraft, s32 k);
GAME_FN(provisional::BitSet_Set, BitSet_Set, void, Ptr<u8> bits, s32 n);
GAME_FN(provisional::BitSet_Clear40, BitSet_Clear40, void, Ptr<u8> bits);

// ---- the summary ------------------------------------------------------------------------------

// Builds the nine columns and opens the summary window (117) into work +20.
GAME_FN(provisional::NetSetupUi_OpenSummary, NetSetupUi_OpenSummary, void, ObjectP task);
GAME_ALIAS(NetSetupUi_OpenSummary, NetSettings_OpenWindow);
GAME_FN(provisional::NetSetupUi_BuildHeaderColumn, NetSetupUi_BuildHeaderColumn, void);
GAME_FN(provisional::NetSetupUi_BuildSlotColumns, NetSetupUi_BuildSlotColumns, void, ObjectP task);
GAME_FN(provisional::NetSetupUi_BuildSlotColumn, NetSetupUi_BuildSlotColumn, void, s32 column, s32 slot, u32 name);
