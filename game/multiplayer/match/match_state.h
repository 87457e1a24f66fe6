// The running match: the match state block and its accessors, the match state datagram that
// every console sends several times a second (its state block, its event area and the event
// records behind it), the send and wait-all-players threads, the writer of the local state and
// the events of the local player's missiles, the reception of the peers' states and events,
// and the networked aircraft that stands for each remote player.
//
//   state.cpp          the match state block, the slot tables and their accessors
//   sync_send.cpp      the threads, the local state writer, the event records and the packer
//   sync_receive.cpp   the peers' statistics, team values, mode bytes and events
//   net_plane.cpp      class 70, the remote player's aircraft
//
// Everything read from a peer's datagram stays inside the 240 bytes it sent: an event block
// whose length or count runs past them ends the replay of that datagram, and aircraft ids and
// gun types read from the selection block or a table row are bounded before they index one.
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"
#include "game/layer/provisional/match_state.h"
#include "game/multiplayer/net/net_blocks.h"
#include "game/multiplayer/net_sync.h"
#include "game/layer/provisional/hud_elements.h"
#include "game/layer/provisional/radar.h"

// ---- the match state --------------------------------------------------------------------------

struct GUEST_RECORD NetMatchState {
  u8 sync_id;             // +0   the next sync id of the local player's synchronised objects
  s8 frame_count;         // +1   local-state writes since the previous send
  u8 spare;               // +2   saturating at 255
  u8 _3;                  //
  s32 team_values[2];     // +4
  u8 team_bytes[2];       // +12
  u8 result;              // +14  the round's result byte
  u8 _15;                 //
  s32 time_limit;         // +16  microseconds of the play clock; 0 or less: none
  s32 running;            // +20  1 while the round counts
  u8 phase;               // +24  datagram byte 3
  u8 status[4];           // +25  status bytes 1..4 (datagram bytes 9, 10, 11 and 7)
  u8 _29[11];             //
  s8 cpu_lives_lost[8];   // +40
  s8 cpu_respawn[8];      // +48
  u8 _56[40];             //
  u8 cpu_entity_slot[8];  // +96  0xFF none
  u8 id_owner[128];       // +104 owner slot of each entity slot number, 0xFF none
  u8 player_flags[4];     // +232 bit 0 left, 1 out of lives, 2 and 3 the battle modes'
  s8 mode_counter;        // +236
  u8 _237[3];             //
  f32 mode_total;         // +240
  s8 mode_bytes[4];       // +244
  u8 mode_events;         // +248 saturating at 255
  s8 menu_open;           // +249
};
GUEST_LAYOUT(NetMatchState, 250, (sync_id, 0), (frame_count, 1), (spare, 2), (team_values, 4), (team_bytes, 12),
             (result, 14), (time_limit, 16), (running, 20), (phase, 24), (status, 25), (cpu_lives_lost, 40),
             (cpu_respawn, 48), (cpu_entity_slot, 96), (id_owner, 104), (player_flags, 232), (mode_counter, 236),
             (mode_total, 240), (mode_bytes, 244), (mode_events, 248), (menu_open, 249));

struct GUEST_RECORD NetMatchSlotTables {
  s32 active;         // +0  slots that received a side
  s32 side_count[2];  // +4
  u32 objects[8];     // +12 handle of each slot's aircraft object
};
GUEST_LAYOUT(NetMatchSlotTables, 44, (active, 0), (side_count, 4), (objects, 12));

// ---- the datagram -----------------------------------------------------------------------------

inline constexpr u8 kNetStateType = 12;
inline constexpr u8 kNetStateLength = 240;  // every datagram sends this many bytes
inline constexpr u32 kNetStateFreshByte = 6;
inline constexpr u32 kNetEventArea = 160;
// The event area's bytes inside the 240 sent ones: its last four never leave the console.
inline constexpr u32 kNetEventsSent = kNetStateLength - kPacketHeader - 76;
inline constexpr u32 kNetCannonBytes = 12;
inline constexpr u32 kNetSyncHits = 61;

// The state block: the datagram from its byte 8.
struct GUEST_RECORD NetStateBlock {
  u8 frames;                 // +0  writes since the previous send; 0 = no fresh state
  u8 status[3];              // +1  status bytes 1..3
  s32 team_values[2];        // +4  host only
  u8 team_bytes[2];          // +12 host only
  u8 blocks;                 // +14 event blocks in the event area, 1..4
  u8 _15;                    //
  s32 score;                 // +16
  f32 pos[3];                // +20 bit for bit
  s16 attitude[3];           // +32 times the attitude scale
  s16 velocity[3];           // +38 times the velocity scale
  s16 hit_points;            // +44
  s16 deaths;                // +46
  s16 kills;                 // +48
  u8 flags;                  // +50 NETSTATE_*
  u8 recorded_slot;          // +51 0xFF none
  u8 per_slot[4];            // +52 0x20 locked on, 0x40 the recorded slot
  u8 decisions[2][4];        // +56 battle mode 4: the two decision records
  u8 cannon[12];             // +64 four groups of three frames
  u8 events[kNetEventArea];  // +76
};
GUEST_LAYOUT(NetStateBlock, 236, (frames, 0), (status, 1), (team_values, 4), (team_bytes, 12), (blocks, 14),
             (score, 16), (pos, 20), (attitude, 32), (velocity, 38), (hit_points, 44), (deaths, 46), (kills, 48),
             (flags, 50), (recorded_slot, 51), (per_slot, 52), (decisions, 56), (cannon, 64), (events, 76));
using NetStateP = Ptr<NetStateBlock>;

// State flags (NetStateBlock::flags).
inline constexpr u8 NETSTATE_FLIGHT40 = 0x01;  // flight flag 0x40
inline constexpr u8 NETSTATE_DESTROYED = 0x02;
inline constexpr u8 NETSTATE_DOWN = 0x04;
inline constexpr u8 NETSTATE_STATUS_2000 = 0x08;
inline constexpr u8 NETSTATE_STATUS_4000 = 0x10;
inline constexpr u8 NETSTATE_SHIELDED = 0x40;
inline constexpr u8 NETSTATE_FIRING = 0x80;
// Per-slot bits (NetStateBlock::per_slot).
inline constexpr u8 NETSLOT_LOCKED = 0x20;
inline constexpr u8 NETSLOT_RECORDED = 0x40;

// One event record per sync id of the local player's objects.
struct GUEST_RECORD NetSyncRecord {
  u8 flags;               // +0 NETEV_*
  u8 target;              // +1 0xFF none
  u8 count;               // +2 hit entries
  u8 hits[kNetSyncHits];  // +3
};
GUEST_LAYOUT(NetSyncRecord, 64, (flags, 0), (target, 1), (count, 2), (hits, 3));
using NetSyncRecordP = Ptr<NetSyncRecord>;

inline constexpr u8 NETEV_BUSY = 0x01;
inline constexpr u8 NETEV_SEVERAL = 0x04;
inline constexpr u8 NETEV_HITS = 0x08;
inline constexpr u8 NETEV_DETONATED = 0x10;
inline constexpr u8 NETEV_ALERT = 0x20;
inline constexpr u8 NETEV_SPECIAL = 0x40;
inline constexpr u8 NETEV_LAUNCH = 0x80;

// The threads' words.
struct GUEST_RECORD NetSyncThreads {
  s32 wait_thread;  // +0
  s32 send_thread;  // +4
  s32 running;      // +8  1 from a successful start until the send thread leaves its loop
  s32 stop;         // +12 1: the send thread leaves at its next loop test
};
GUEST_LAYOUT(NetSyncThreads, 16, (wait_thread, 0), (send_thread, 4), (running, 8), (stop, 12));

// The argument of the launch message of a remote player's shot.
struct GUEST_RECORD NetLaunchMsg {
  u32 target;      // +0  0 none
  u8 _4[12];       //
  Vec4 direction;  // +16
  f32 speed;       // +32
  s16 word36;      // +36
  u8 _38;          //
  u8 byte39;       // +39
};
GUEST_LAYOUT(NetLaunchMsg, 40, (target, 0), (direction, 16), (speed, 32), (word36, 36), (byte39, 39));

// The argument of a hit message (cannon hits and remote weapon hits).
struct GUEST_RECORD NetHitMsg {
  u32 word0;     // +0  not set
  u32 word4;     // +4
  s32 count;     // +8  1
  s16 kind;      // +12 weapon kind, -1 cannon
  s16 damage;    // +14
  u32 attacker;  // +16
};
GUEST_LAYOUT(NetHitMsg, 20, (word0, 0), (word4, 4), (count, 8), (kind, 12), (damage, 14), (attacker, 16));

// ---- the networked aircraft -------------------------------------------------------------------

inline constexpr s32 kNetPlaneClass = 70;

struct GUEST_RECORD NetPlaneCreateRecord {
  s32 player;    // +0
  s32 local;     // +4
  s32 side;      // +8  4 teammate, 2 opponent
  s32 aircraft;  // +12
};
GUEST_LAYOUT(NetPlaneCreateRecord, 16, (player, 0), (local, 4), (side, 8), (aircraft, 12));

struct GUEST_RECORD NetPlaneWork {
  u32 prev_obj;      // +0  passive object A: the previous state at its +32
  u32 trail_obj;     // +4  passive object B: the trail at its +32
  u32 gun_row;       // +8  GUN_PRM row
  u32 pl_row;        // +12 PL_PARAM row
  u32 wreck;         // +16 wreck handle
  f32 word20;        // +20
  u8 conceal_bonus;  // +24
  u8 last_flags;     // +25 state flags of the last applied state
  u8 slot_byte;      // +26 the remote's per-slot byte for the local player
  u8 _27;            //
  s8 player;         // +28
  u8 local;          // +29
  u8 _30[3];         //
  u8 byte33;         // +33
  u8 byte34;         // +34
  u8 missile_row;    // +35
  u8 special_row;    // +36
  u8 cannon_kind;    // +37
  u8 has_state;      // +38
  s8 blink;          // +39
  u8 _40[7];         //
  u8 byte47;         // +47
  u8 gun_type;       // +48
  u8 lock_mask;      // +49
  u8 visible;        // +50
  s8 down;           // +51
  u8 protection;     // +52
  u8 since_state;    // +53
  u8 trail_next;     // +54
  u8 _55;            //
};
GUEST_LAYOUT(NetPlaneWork, 56, (prev_obj, 0), (trail_obj, 4), (gun_row, 8), (pl_row, 12), (wreck, 16), (word20, 20),
             (conceal_bonus, 24), (last_flags, 25), (slot_byte, 26), (player, 28), (local, 29), (byte33, 33),
             (byte34, 34), (missile_row, 35), (special_row, 36), (cannon_kind, 37), (has_state, 38), (blink, 39),
             (byte47, 47), (gun_type, 48), (lock_mask, 49), (visible, 50), (down, 51), (protection, 52),
             (since_state, 53), (trail_next, 54));
using NetPlaneWorkP = Ptr<NetPlaneWork>;

// In passive object A from its +32.
struct GUEST_RECORD NetPlanePrevState {
  u8 _0[16];      //
  Vec4 pos;       // +16
  Vec4 velocity;  // +32
  Vec4 attitude;  // +48
  u8 _64[16];     //
  u8 frames;      // +80
  u8 _81[15];     //
};
GUEST_LAYOUT(NetPlanePrevState, 96, (pos, 16), (velocity, 32), (attitude, 48), (frames, 80));

struct GUEST_RECORD NetPlaneWreckRecord {
  f32 speed;  // +0
  f32 param;  // +4
  u8 kind;    // +8
  u8 _9[3];
};
GUEST_LAYOUT(NetPlaneWreckRecord, 12, (speed, 0), (param, 4), (kind, 8));

// Status word bits of a networked aircraft (object +140).
inline constexpr u32 NETPLANE_CREATED = 0x1000;
inline constexpr u32 NETPLANE_DESTROYED = 0x8000;
inline constexpr u32 NETPLANE_LOCK_WARNING = 0x40000;
inline constexpr u32 NETPLANE_UNTARGETABLE = 0x40100000;
inline constexpr u32 NETPLANE_SHIELDED = 0x40000000;
inline constexpr u32 NETPLANE_OPTIONS = 0x07000000;

// ---- guest data -------------------------------------------------------------------------------

GUEST_VAR(0x08ab2a90, NetMatchState, g_NetMatchState);
GUEST_VAR(0x08aa9a64, NetMatchSlotTables, g_NetMatchSlots);
GUEST_VAR(0x08aa9a90, u32[4][256], g_NetSyncHandles);
GUEST_VAR(0x08aaaa90, u8[16384], g_NetSyncCleared);
GUEST_VAR(0x08aaea90, NetSyncRecord[256], g_NetSyncRecords);
GUEST_VAR(0x08a5a5e0, s32, g_NetSyncSendSema);
GUEST_VAR(0x08aa9970, s32, g_NetSyncWaiting);
GUEST_VAR(0x08aa9a54, NetSyncThreads, g_NetSyncThreads);
GUEST_VAR(0x08ab2ff4, char[32], g_NetPlaneModelName);
GUEST_VAR(0x08ab3014, char[32], g_NetPlaneTextureName);
GUEST_VAR(0x08ab3034, char[32], g_NetPlaneRespawnModelName);
GUEST_VAR(0x08ab3054, char[32], g_NetPlaneRespawnTextureName);

// The game's data.
IMAGE_STRING(0x08a4a5f0, k_NetWaitThreadName);
IMAGE_STRING(0x08a4a608, k_NetSendThreadName);
IMAGE_STRING(0x08a4a618, k_NetSendSemaName);
GUEST_VAR(0x08a4a62c, u8[6], k_NetStateDestination);
IMAGE_CONST(0x08a4a638, f32, k_NetVelocityNumerator);
IMAGE_CONST(0x08a4a6bc, f32, k_NetAttitudeScale);
IMAGE_CONST(0x08a4a6c0, f32, k_NetVelocityScale);
IMAGE_CONST(0x08a4af14, f32, k_NetPlaneSize);
IMAGE_CONST(0x08a4af18, f32, k_NetPlaneWreckParam);
IMAGE_CONST(0x08a4af1c, f32, k_NetPlaneTrailValue);
IMAGE_CONST(0x08a4af90, f32, k_NetPlaneFacingParam);
IMAGE_CONST(0x08a4af94, f32, k_NetPlaneFacingScale);
IMAGE_CONST(0x08a4af98, f32, k_NetPlaneConcealHeight);
IMAGE_CONST(0x08a4afac, f32, k_NetPlaneKillNoticeTime);
IMAGE_CONST(0x08a4afb0, f32, k_NetPlaneAttitudeScale);
IMAGE_CONST(0x08a4afb4, f32, k_NetPlaneVelocityScale);

// ---- the match state's accessors ---------------------------------------------------------------
// Here, and declared beside their first callers of this subsystem: NetMatch_IsRunning and
// NetMatch_IsEnding (game/multiplayer/net_sync.h), NetMatch_GetLocalTeamWord and
// NetMatch_TeamBytePtr (game/multiplayer/net/net_blocks.h), NetMatch_GetIdOwner and
// NetMatch_IncModeCounter, NetMatch_GetModeCounter (game/multiplayer/stats/match_stats.h),
// NetMatch_GetModeTotal, NetMatch_GetLocalTeamByte, NetMatch_ClearPlayerStatus and
// NetMatch_GetActiveSlotCount (game/multiplayer/results/results.h).

// A remote player's aircraft: its concealment level 0..100 (the radar's visibility code), -1
// when its slot is no player's.
GAME_FN(provisional::NetPlane_GetRadarCode, NetPlane_GetConcealLevel, s32, ObjectP object);
GAME_ALIAS(NetPlane_GetConcealLevel, NetPlane_GetRadarCode);
// Player i's match aircraft handle.
GAME_FN(provisional::NetMatch_GetPlayerObject, NetMatch_GetPlayerObject, u32, s32 player);
// Player i's match flags.
GAME_FN(provisional::NetMatch_GetPlayerFlags, NetMatch_GetPlayerFlags, u32, s32 player);
// Player i's flag byte.
GAME_FN(provisional::NetMatch_GetPlayerFlagByte, NetMatch_GetPlayerFlagByte, s32, s32 player);
GAME_ALIAS(NetMatch_GetPlayerFlagByte, NetMode_GetPlayerByte);
// Bit i: player i won (team i with the rules' team flag); 0x20 and 0x40 choose the part that blinks.
GAME_FN(provisional::NetMatch_GetResultByte, NetMatch_GetResultByte, u32);
// The score word of a team.
GAME_FN(provisional::NetMatch_TeamWordPtr, NetMatch_TeamWordPtr, Ptr<s32>, s32 team);
GAME_FN(provisional::NetMatch_GetTeamByte, NetMatch_GetTeamByte, s32, s32 team);
// The battle mode's counter goal, -1 when the mode has none.
GAME_FN(provisional::NetMatch_QueryModeValue, NetMatch_QueryModeValue, s32);

GAME_FN(provisional::NetMatch_GetSideSlotCount, NetMatch_GetSideSlotCount, s32, s32 side);
GAME_FN(provisional::NetMatch_GetEventWord, NetMatch_GetEventWord, u32, s32 player, s32 id);
GAME_FN(provisional::NetMatch_GetSyncRecord, NetMatch_GetSyncRecord, NetSyncRecordP, s32 id);
GAME_FN(provisional::NetMatch_ClearPlayerFlags, NetMatch_ClearPlayerFlags, void);
GAME_FN(provisional::NetMatch_SetPlayerFlag0, NetMatch_SetPlayerFlag0, void, s32 player, s32 on);
GAME_FN(provisional::NetMatch_SetPlayerFlag1, NetMatch_SetPlayerFlag1, void, s32 player, s32 on);
GAME_FN(provisional::NetMatch_SetPlayerFlag2, NetMatch_SetPlayerFlag2, void, s32 player, s32 on);
GAME_FN(provisional::NetMatch_SetPlayerFlag3, NetMatch_SetPlayerFlag3, void, s32 player, s32 on);
GAME_FN(provisional::NetMatch_ClearSpareCounter, NetMatch_ClearSpareCounter, void);
GAME_FN(provisional::NetMatch_ClearTeamWords, NetMatch_ClearTeamWords, void);
GAME_FN(provisional::NetMatch_ClearTeamBytes, NetMatch_ClearTeamBytes, void);
GAME_FN(provisional::NetMatch_SetResultByte, NetMatch_SetResultByte, void, u8 value);
GAME_FN(provisional::NetMatch_ClearModeCounter, NetMatch_ClearModeCounter, void);
GAME_FN(provisional::NetMatch_AddModeTotal, NetMatch_AddModeTotal, void, f32 value);
GAME_FN(provisional::NetMatch_ClearPlayerModeBytes, NetMatch_ClearPlayerModeBytes, void);
GAME_FN(provisional::NetMatch_IncModeEvents, NetMatch_IncModeEvents, void);
GAME_FN(provisional::NetMatch_SetPlayerModeByte, NetMatch_SetPlayerModeByte, void, s32 player, s8 value);
GAME_FN(provisional::NetMatch_IncPlayerModeByte, NetMatch_IncPlayerModeByte, void, s32 player);
GAME_FN(provisional::NetMatch_SetRoundTimeLimit, NetMatch_SetRoundTimeLimit, void, s32 limit);
GAME_FN(provisional::NetMatch_IsTimeUp, NetMatch_IsTimeUp, s32);
GAME_FN(provisional::NetMatch_GetPhaseByte, NetMatch_GetPhaseByte, u8);
GAME_FN(provisional::NetMatch_SetPhaseByte, NetMatch_SetPhaseByte, void, u8 value);
GAME_FN(provisional::NetMatch_GetStatusByte1, NetMatch_GetStatusByte1, u8);
GAME_FN(provisional::NetMatch_GetStatusByte2, NetMatch_GetStatusByte2, u8);
GAME_FN(provisional::NetMatch_GetStatusByte3, NetMatch_GetStatusByte3, u8);
GAME_FN(provisional::NetMatch_GetStatusByte4, NetMatch_GetStatusByte4, u8);
GAME_FN(provisional::NetMatch_SetStatusByte1, NetMatch_SetStatusByte1, void, u8 value);
GAME_FN(provisional::NetMatch_SetStatusByte2, NetMatch_SetStatusByte2, void, u8 value);
GAME_FN(provisional::NetMatch_SetStatusByte3, NetMatch_SetStatusByte3, void, u8 value);
GAME_FN(provisional::NetMatch_SetStatusByte4, NetMatch_SetStatusByte4, void, u8 value);

// ---- the threads ------------------------------------------------------------------------------

GAME_FN(provisional::NetSync_StartWaitThread, NetSync_StartWaitThread, s32);
GAME_FN(provisional::NetSync_StartSendThread, NetSync_StartSendThread, s32);
// NetSync_StopSendThread: game/multiplayer/front/net_task.h.
GAME_FN(provisional::VLM_Net_SendThread_30Hz, VLM_Net_SendThread_30Hz, s32, s32 arg_len, u32 args);
GAME_REACHED_BY_ADDRESS(VLM_Net_SendThread_30Hz);
GAME_FN(provisional::VLM_Net_WaitAllPlayers_30Hz, VLM_Net_WaitAllPlayers_30Hz, s32, s32 arg_len, u32 args);
GAME_REACHED_BY_ADDRESS(VLM_Net_WaitAllPlayers_30Hz);

// ---- the local state and the events -----------------------------------------------------------

GAME_FN(0x0899dcf4, NetSync_WriteLocalState, void);
GAME_FN(provisional::NetSync_PackEvents, NetSync_PackEvents, void, s32 frame_count);
GAME_FN(provisional::NetSync_PackPosition, NetSync_PackPosition, void, Ptr<u8> block16, Vec4P v);
GAME_FN(provisional::NetSync_PackAttitude, NetSync_PackAttitude, void, Ptr<u8> block16, Vec4P v);
GAME_FN(provisional::NetSync_PackVelocity, NetSync_PackVelocity, void, Ptr<u8> block16, Vec4P v);

// ---- the reception ----------------------------------------------------------------------------

GAME_FN(provisional::NetSync_ReceiveStates, NetSync_ReceiveStates, void, ObjectP controller);
GAME_FN(provisional::NetSync_ApplyRemoteLaunch, NetSync_ApplyRemoteLaunch, void, ObjectP controller, s32 player, s32 id,
        s32 special, s32 target);
GAME_FN(provisional::NetSync_ApplyRemoteAlert, NetSync_ApplyRemoteAlert, void, ObjectP controller, s32 player, s32 id,
        s32 alert);
GAME_FN(provisional::NetSync_ApplyRemoteDetonation, NetSync_ApplyRemoteDetonation, void, ObjectP controller, s32 player,
        s32 id, s32 mode);
GAME_FN(provisional::NetSync_ApplyRemoteHits, NetSync_ApplyRemoteHits, void, ObjectP controller, s32 player, s32 id,
        Ptr<const u8> list, s32 count);
GAME_FN(provisional::NetLaunchMsg_Construct, NetLaunchMsg_Construct, void, Ptr<NetLaunchMsg> msg);

// ---- the networked aircraft -------------------------------------------------------------------

GAME_FN(provisional::NetPlane_Handler, NetPlane_Handler, void, ObjectP object, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(NetPlane_Handler);
// NetPlane_GetConcealLevel: game/hud/elements/elements.h.
GAME_FN(provisional::NetPlane_ApplyAircraftOptions, NetPlane_ApplyAircraftOptions, void, ObjectP object, s32 aircraft,
        s8 option_b, s8 option_c);
GAME_FN(provisional::NetPlane_FlagLocalKill, NetPlane_FlagLocalKill, void, u32 flight);
GAME_FN(provisional::NetPlane_DecodePosition, NetPlane_DecodePosition, void, NetStateP block, Vec4P out);
GAME_FN(provisional::NetPlane_DecodeAttitude, NetPlane_DecodeAttitude, void, NetStateP block, Vec4P out);
GAME_FN(provisional::NetPlane_DecodeVelocity, NetPlane_DecodeVelocity, void, NetStateP block, Vec4P out);
GAME_FN(provisional::NetPlane_SpawnPlayerFacingEffect, NetPlane_SpawnPlayerFacingEffect, ObjectP, ObjectP object);

// ---- what the match calls of the battle modes (written with them) -----------------------------

// Host: each capture-the-flag decision record whose first byte is not 0x80 becomes its team's
// current record.
GAME_FN(provisional::NetObj_HostApplyDecisions, NetObj_HostApplyDecisions, void);
GAME_FN(provisional::NetObj_HostArbitrate, NetObj_HostArbitrate, void);
GAME_FN(provisional::NetObj_ClientPublishRequests, NetObj_ClientPublishRequests, void);
// The four-byte decision record of a team.
GAME_FN(provisional::NetObj_DecisionRecordPtr, NetObj_DecisionRecordPtr, Ptr<u8>, s32 team);
// Core assault: the host's status byte taken over by a client.
GAME_FN(provisional::NetMode_CoreApplyStatus, NetMode_CoreApplyStatus, void, s32 status);
