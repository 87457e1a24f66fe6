// The match state block and the slot tables, read and written through small accessors: the
// running and menu-open flags, the status bytes every datagram carries, the round time limit,
// the team values and bytes, the per-player flag and mode bytes, and the tables that tie a
// slot to its aircraft object and an entity slot to its owner. None checks its index: callers
// pass 0..7, or 0..3 for the four-entry tables.
#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/hud/elements/elements.h"
#include "game/hud/panels/panels.h"
#include "game/multiplayer/front/net_task.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/match/match_state.h"
#include "game/multiplayer/results/results.h"
#include "game/multiplayer/setup/match_setup.h"
#include "game/multiplayer/stats/match_stats.h"

namespace {

constexpr u8 kTeamBits = 0xC0;               // a slot entry's side bits
constexpr u32 kEndWindowSlot = 112 + 4 * 3;  // the task object's handle of its end-of-match window
constexpr u8 kMsgCloseWindow = 33;

Ptr<NetMatchState> state() { return g_NetMatchState.ptr(); }

void set_flag_bit(s32 player, u32 bit, s32 on) {
  u8& b = state()->player_flags[player];
  b = static_cast<u8>(b & ~(1u << bit));
  if (on != 0) b = static_cast<u8>(b | (1u << bit));
}

// The local player's team index: 0 when the side bits of its slot entry are clear.
s32 local_team(Game g) {
  const NetSlotsP slots(NetSlots_Get(g));
  return (slots->entries[Net_GetLocalPlayer(g)][0] & kTeamBits) != 0 ? 1 : 0;
}

}  // namespace

GAME_BODY(NetMatch_ClearPlayerStatus, void, NetPlayerP player) {
  player->silence = 0;
  player->missed = 0;
  player->late = 0;
  player->lost = 0;
}

GAME_BODY(NetMatch_IsRunning, s32) { return state()->running; }
GAME_BODY(NetMatch_GetActiveSlotCount, s32) { return g_NetMatchSlots->active; }
GAME_BODY(NetMatch_GetSideSlotCount, s32, s32 side) { return g_NetMatchSlots->side_count[side]; }
GAME_BODY(NetMatch_GetPlayerObject, u32, s32 player) { return g_NetMatchSlots->objects[player]; }
GAME_BODY(NetMatch_GetEventWord, u32, s32 player, s32 id) { return (*g_NetSyncHandles)[player][id]; }
GAME_BODY(NetMatch_GetSyncRecord, NetSyncRecordP, s32 id) { return g_NetSyncRecords.ptr().begin() + id; }

GAME_BODY(NetMatch_ClearPlayerFlags, void) {
  for (u8& b : state()->player_flags) b = 0;
}
GAME_BODY(NetMatch_SetPlayerFlag0, void, s32 player, s32 on) { set_flag_bit(player, 0, on); }
GAME_BODY(NetMatch_SetPlayerFlag1, void, s32 player, s32 on) { set_flag_bit(player, 1, on); }
GAME_BODY(NetMatch_SetPlayerFlag2, void, s32 player, s32 on) { set_flag_bit(player, 2, on); }
GAME_BODY(NetMatch_SetPlayerFlag3, void, s32 player, s32 on) { set_flag_bit(player, 3, on); }
GAME_BODY(NetMatch_GetPlayerFlags, u32, s32 player) { return state()->player_flags[player]; }
GAME_BODY(NetMatch_ClearSpareCounter, void) { state()->spare = 0; }

GAME_BODY(NetMatch_TeamWordPtr, Ptr<s32>, s32 team) { return state().at(&NetMatchState::team_values).begin() + team; }
GAME_BODY(NetMatch_GetLocalTeamWord, s32) { return state()->team_values[local_team(g)]; }
GAME_BODY(NetMatch_ClearTeamWords, void) {
  state()->team_values[0] = 0;
  state()->team_values[1] = 0;
}
GAME_BODY(NetMatch_TeamBytePtr, Ptr<u8>, s32 team) { return state().at(&NetMatchState::team_bytes).begin() + team; }
GAME_BODY(NetMatch_GetLocalTeamByte, s32) { return state()->team_bytes[local_team(g)]; }
GAME_BODY(NetMatch_ClearTeamBytes, void) {
  state()->team_bytes[0] = 0;
  state()->team_bytes[1] = 0;
}

GAME_BODY(NetMatch_GetResultByte, u32) { return state()->result; }
GAME_BODY(NetMatch_SetResultByte, void, u8 value) { state()->result = value; }

GAME_BODY(NetMatch_ClearModeCounter, void) { state()->mode_counter = 0; }
GAME_BODY(NetMatch_IncModeCounter, void) { state()->mode_counter = static_cast<s8>(state()->mode_counter + 1); }
GAME_BODY(NetMatch_GetModeCounter, s32) { return state()->mode_counter; }
GAME_BODY(NetMatch_AddModeTotal, void, f32 value) { state()->mode_total = state()->mode_total + value; }
GAME_BODY(NetMatch_GetModeTotal, f32) { return state()->mode_total; }

GAME_BODY(NetMatch_ClearPlayerModeBytes, void) {
  state()->mode_events = 0;
  for (s8& b : state()->mode_bytes) b = 0;
}
GAME_BODY(NetMatch_IncModeEvents, void) {
  if (state()->mode_events != 255) state()->mode_events = static_cast<u8>(state()->mode_events + 1);
}
GAME_BODY(NetMatch_SetPlayerModeByte, void, s32 player, s8 value) { state()->mode_bytes[player] = value; }
GAME_BODY(NetMatch_IncPlayerModeByte, void, s32 player) {
  state()->mode_bytes[player] = static_cast<s8>(state()->mode_bytes[player] + 1);
}
GAME_BODY(NetMatch_GetPlayerFlagByte, s32, s32 player) { return state()->mode_bytes[player]; }

GAME_BODY(NetMatch_SetRoundTimeLimit, void, s32 limit) {
  state()->time_limit = limit;
  const ConfigP c = g_Config.ptr();
  Config_SetSessionWord(g, c, 1);
  Config_ClearSessionWord(g, c);
  Config_SetWord272(g, c, limit);
}

// The limit is compared unsigned with the clock: a clock of 0 is never past a limit of 1.
GAME_BODY(NetMatch_IsTimeUp, s32) {
  const s32 limit = state()->time_limit;
  return limit > 0 && static_cast<u32>(limit) < g_Config->play_clock ? 1 : 0;
}

GAME_BODY(NetMatch_GetPhaseByte, u8) { return state()->phase; }
GAME_BODY(NetMatch_SetPhaseByte, void, u8 value) { state()->phase = value; }
GAME_BODY(NetMatch_GetStatusByte1, u8) { return state()->status[0]; }
GAME_BODY(NetMatch_GetStatusByte2, u8) { return state()->status[1]; }
GAME_BODY(NetMatch_GetStatusByte3, u8) { return state()->status[2]; }
GAME_BODY(NetMatch_GetStatusByte4, u8) { return state()->status[3]; }
GAME_BODY(NetMatch_SetStatusByte1, void, u8 value) { state()->status[0] = value; }
GAME_BODY(NetMatch_SetStatusByte2, void, u8 value) { state()->status[1] = value; }
GAME_BODY(NetMatch_SetStatusByte3, void, u8 value) { state()->status[2] = value; }
GAME_BODY(NetMatch_SetStatusByte4, void, u8 value) { state()->status[3] = value; }

GAME_BODY(NetMatch_GetIdOwner, s32, s32 id) { return state()->id_owner[id]; }
GAME_BODY(NetMatch_IsEnding, s32) { return state()->menu_open; }

GAME_BODY(NetMatch_CloseEndWindow, void, ObjectP task) {
  const ObjectP window = Obj_FromHandle(g, g_ObjectTable.ptr(), task.load<u32>(kEndWindowSlot));
  if (window) Obj_Send(g, task, window, kMsgCloseWindow, 0);
  state()->menu_open = 0;
}
