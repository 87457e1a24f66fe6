// Capture the flag (battle mode 4): the two flag objects (class 71) and their base markers
// (class 72), the block through which every machine shares the flag state, the exchange of that
// state (requests from every machine, decisions by the host) and each flag's per-frame state
// machine.
#pragma once

#include "game/engine/objects/object_manager.h"
#include "game/layer/provisional/battle_modes.h"
#include "game/multiplayer/match/match_round.h"
#include "game/multiplayer/match/match_state.h"
#include "game/player/player.h"
#include "game/world/terrain.h"
#include "game/layer/provisional/replay_recording.h"
#include "game/layer/provisional/replay_playback.h"
#include "game/layer/provisional/hud_elements.h"

// ---- records ----------------------------------------------------------------------------------

// One flag record: its state, the player it names, and the low bytes of the tile and cell index
// of the terrain cell it lies in.
struct GUEST_RECORD NetObjRecord {
  u8 state;   // +0 NETFLAG_*; 0x80 = an empty record
  u8 player;  // +1
  u8 tile;    // +2
  u8 cell;    // +3
};
GUEST_LAYOUT(NetObjRecord, 4, (state, 0), (player, 1), (tile, 2), (cell, 3));
using NetObjRecordP = Ptr<NetObjRecord>;

// Flag states.
inline constexpr u8 NETFLAG_HOME = 1;
inline constexpr u8 NETFLAG_DROPPED_A = 2;  // lying in a cell after state 5
inline constexpr u8 NETFLAG_DROPPED_B = 3;  // lying in a cell after state 6
inline constexpr u8 NETFLAG_CARRIED = 4;
inline constexpr u8 NETFLAG_LOST_A = 5;     // the carrier was destroyed
inline constexpr u8 NETFLAG_LOST_B = 6;     // the carrier's flight byte +17 raised bit 7
inline constexpr u8 NETFLAG_RETURNING = 7;  // the carrier's flight word +540 raised 0x80
inline constexpr u8 NETFLAG_CAPTURED = 8;
inline constexpr u8 NETFLAG_RETURNED = 9;  // sent home by the host
inline constexpr u8 NETFLAG_REQ_RETURN = 10;
inline constexpr u8 NETFLAG_REQ_TAKE = 11;
inline constexpr u8 NETFLAG_EMPTY = 0x80;

// The work area of a flag object (object +224).
struct GUEST_RECORD NetObjWork {
  Vec4 home;                 // +0
  u32 carrier;               // +16 handle of the carrier's aircraft
  TerrainCellPos home_cell;  // +20
  u32 base;                  // +28 the class-72 base object
  f32 carry_time;            // +32 the local carrier's scoring accumulator
  f32 spin_a;                // +36 marker spin angles
  f32 spin_b;                // +40
  f32 radio_delay;           // +44 until the next "nearing the capture point" message
  u8 state;                  // +48 NETFLAG_*
  s8 team;                   // +49
  u8 drawn;                  // +50 1 while the marker is drawn
  u8 _51[4];
  u8 counted;    // +55 1 once the current capture is counted
  u8 countdown;  // +56 frames of states 5..8
  u8 _57[3];
};
GUEST_LAYOUT(NetObjWork, 60, (home, 0), (carrier, 16), (home_cell, 20), (base, 28), (carry_time, 32), (spin_a, 36),
             (spin_b, 40), (radio_delay, 44), (state, 48), (team, 49), (drawn, 50), (counted, 55), (countdown, 56));
using NetObjWorkP = Ptr<NetObjWork>;

// The creation record of class 71 (the spawn's user word).
struct GUEST_RECORD NetFlagCreateRecord {
  s32 team;   // +0
  s32 local;  // +4 1 when the team is the local player's
};
GUEST_LAYOUT(NetFlagCreateRecord, 8, (team, 0), (local, 4));

inline constexpr s32 kNetFlagClass = 71;
inline constexpr s32 kNetFlagBaseClass = 72;
inline constexpr u32 kNetFlagLabelAt = 164;  // object word: the name label's address

// ---- the flag block ------------------------------------------------------------------------------

GUEST_VAR(0x08ab3074, char[2][16], g_NetFlagNames);
GUEST_VAR(0x08ab3094, NetObjRecord[2], g_NetFlagDecisions);    // host: decisions; client: own requests
GUEST_VAR(0x08ab309c, u32[2], g_NetFlagObjects);               // 0 once destroyed
GUEST_VAR(0x08ab30a4, u32[2], g_NetFlagObjectives);            // the HUD's objective of each side
GUEST_VAR(0x08ab30ac, NetObjRecord[4][2], g_NetFlagRequests);  // [player][team]
GUEST_VAR(0x08ab30ec, NetObjRecord[2], g_NetFlagCurrent);      // the last decision applied
GUEST_VAR(0x08ab30f4, s8[4], g_NetFlagCaptures);               // two counts, two spare bytes
GUEST_VAR(0x08ab30f8, u32[2], g_NetFlagMarkerTextures);
GUEST_VAR(0x08ab3100, f32[2], g_NetFlagReturnTimers);  // frame ticks

// ---- the game's data -----------------------------------------------------------------------------

IMAGE_CONST(0x08a4afd8, f32, k_NetFlagCountdownUnit);
IMAGE_STRING(0x08a4b000, k_NetFlagNameFormat);
IMAGE_STRING(0x08a4b004, k_NetFlagTextureA);
IMAGE_STRING(0x08a4b010, k_NetFlagTextureB);
IMAGE_CONST(0x08a4b01c, f32, k_NetFlagHomeBase);
IMAGE_CONST(0x08a4b020, f32, k_NetFlagHomeX1);
IMAGE_CONST(0x08a4b024, f32, k_NetFlagHomeY);
IMAGE_CONST(0x08a4b028, f32, k_NetFlagHomeZ1);
IMAGE_CONST(0x08a4b02c, f32, k_NetFlagHomeX0);
IMAGE_CONST(0x08a4b030, f32, k_NetFlagHomeZ0);
IMAGE_CONST(0x08a4b034, f32, k_NetFlagStartTimer);
IMAGE_CONST(0x08a4b038, f32, k_NetFlagMeterDivisor);
IMAGE_CONST(0x08a4b03c, f32, k_NetFlagMeterFull);  // also the spin angles' turn
IMAGE_CONST(0x08a4b040, f32, k_NetFlagSpinStepA);
IMAGE_CONST(0x08a4b044, f32, k_NetFlagSpinStepB);
IMAGE_CONST(0x08a4b074, f32, k_NetFlagHomeTimer);
IMAGE_CONST(0x08a4b078, f32, k_NetFlagDropATop);
IMAGE_CONST(0x08a4b07c, f32, k_NetFlagDropABottom);
IMAGE_CONST(0x08a4b080, f32, k_NetFlagDropARange);
IMAGE_CONST(0x08a4b084, f32, k_NetFlagDropATakeLimit);
IMAGE_CONST(0x08a4b088, f32, k_NetFlagDropBTop);
IMAGE_CONST(0x08a4b08c, f32, k_NetFlagDropBBottom);
IMAGE_CONST(0x08a4b090, f32, k_NetFlagDropBRange);
IMAGE_CONST(0x08a4b094, f32, k_NetFlagDropBTakeLimit);
IMAGE_CONST(0x08a4b098, f32, k_NetFlagCaptureDistance);
IMAGE_CONST(0x08a4b09c, f32, k_NetFlagScorePeriod);
IMAGE_CONST(0x08a4b0a0, f32, k_NetFlagRadioDistance);
IMAGE_CONST(0x08a4b0a4, f32, k_NetFlagRadioDelay);
IMAGE_CONST(0x08a4b0a8, f32, k_NetFlagCarriedTimer);
IMAGE_CONST(0x08a4b0ac, f32, k_NetFlagLostATimer);
IMAGE_CONST(0x08a4b0b0, f32, k_NetFlagLostATop);
IMAGE_CONST(0x08a4b0b4, f32, k_NetFlagLostABottom);
IMAGE_CONST(0x08a4b0b8, f32, k_NetFlagLostARange);
IMAGE_CONST(0x08a4b0bc, f32, k_NetFlagLostBTimer);
IMAGE_CONST(0x08a4b0c0, f32, k_NetFlagLostBTop);
IMAGE_CONST(0x08a4b0c4, f32, k_NetFlagLostBBottom);
IMAGE_CONST(0x08a4b0c8, f32, k_NetFlagLostBRange);
IMAGE_CONST(0x08a4b0cc, f32, k_NetFlagCapturedTimer);
IMAGE_CONST(0x08a4b0d0, f32, k_NetFlagDropTimer);
IMAGE_CONST(0x08a4b160, f32, k_NetFlagCellCentre);
IMAGE_CONST(0x08a4b168, f32, k_NetFlagNoticeTime);

// ---- the objects ---------------------------------------------------------------------------------

GAME_FN(provisional::NetObj_Handler, NetObj_Handler, void, ObjectP object, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(NetObj_Handler);
GAME_FN(provisional::NetObj_BaseHandler, NetObj_BaseHandler, void, ObjectP object, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(NetObj_BaseHandler);

// ---- the exchange and the accessors ----------------------------------------------------------------
// NetObj_ResetState, NetObj_ClearCaptureCounts: match_round.h. NetObj_HostApplyDecisions,
// NetObj_HostArbitrate, NetObj_ClientPublishRequests, NetObj_DecisionRecordPtr: match_state.h.
// NetObj_GetSideFlag: game/hud/elements/elements.h. NetObj_GetByte274, NetObj_GetBlock260:
// game/replay/replay_record.h.

GAME_FN(provisional::NetObj_GetCaptureCount, NetObj_GetCaptureCount, s32, s32 team);
GAME_FN(provisional::NetObj_GetDecisionPlayer, NetObj_GetDecisionPlayer, s32, s32 team);
GAME_FN(provisional::NetObj_GetTeamFlag, NetObj_GetTeamFlag, ObjectP, s32 team);
// 0, or the frames of the flag the object stands for until it goes home, in the countdown's unit.
GAME_FN(provisional::NetObj_GetReturnCountdown, NetObj_GetReturnCountdown, s32, ObjectP object);
GAME_FN(provisional::NetObj_HostCollectRequests, NetObj_HostCollectRequests, void);
GAME_FN(provisional::NetObj_ClientApplyDecisions, NetObj_ClientApplyDecisions, void);
GAME_FN(provisional::NetObj_OnSend, NetObj_OnSend, void);
GAME_FN(provisional::NetObj_IsTransitionAllowed, NetObj_IsTransitionAllowed, s32, s32 team, s32 requested);

// ---- the state machine -----------------------------------------------------------------------------

GAME_FN(provisional::NetObj_StepStateMachine, NetObj_StepStateMachine, void, ObjectP flag);
GAME_FN(provisional::NetObj_ApplyStateBits, NetObj_ApplyStateBits, void, ObjectP flag);
GAME_FN(provisional::NetObj_StateAtHome, NetObj_StateAtHome, void, ObjectP flag);
GAME_FN(provisional::NetObj_StateDroppedA, NetObj_StateDroppedA, void, ObjectP flag);
GAME_FN(provisional::NetObj_StateDroppedB, NetObj_StateDroppedB, void, ObjectP flag);
GAME_FN(provisional::NetObj_StateCarried, NetObj_StateCarried, void, ObjectP flag);
GAME_FN(provisional::NetObj_StateLostA, NetObj_StateLostA, void, ObjectP flag);
GAME_FN(provisional::NetObj_StateLostB, NetObj_StateLostB, void, ObjectP flag);
GAME_FN(provisional::NetObj_StateReturning, NetObj_StateReturning, void, ObjectP flag);
GAME_FN(provisional::NetObj_StateCaptured, NetObj_StateCaptured, void, ObjectP flag);
GAME_FN(provisional::NetObj_SameCell, NetObj_SameCell, s32, Ptr<const TerrainCellPos> a, Ptr<const TerrainCellPos> b);
GAME_FN(provisional::NetObj_CellToPosition, NetObj_CellToPosition, s32, TerrainCellPosP cell, Ptr<Vec4> position);
GAME_FN(provisional::NetObj_FlagTeamNotice, NetObj_FlagTeamNotice, void, Ptr<PlayerAircraft> flight, s32 team);
// Reads of a match object's network layout (the replay recorder records them).
GAME_FN(provisional::NetObj_GetByte274, NetObj_GetByte274, s8, ObjectP o);
GAME_FN(provisional::NetObj_GetBlock260, NetObj_GetBlock260, Ptr<const u8>, ObjectP o);
// The scoring match's marker drawing: at the position, team variant 0 or 1, two scroll offsets and two texture slots.
GAME_FN(provisional::NetObj_DrawMarker, NetObj_DrawMarker, void, Ptr<const Vec4> position, s32 variant, f32 size1,
        f32 size2, u32 resource1, u32 resource2);
// The objective of side i (capture the flag: 0 the enemy flag or what stands for it, 1 none), or
// null.
GAME_FN(provisional::NetObj_GetPlayerWord, NetObj_GetSideFlag, ObjectP, s32 side);
GAME_ALIAS(NetObj_GetSideFlag, NetObj_GetPlayerWord);

// The records of team t (0 or 1) and player p (0..3) as pointers.
inline NetObjRecordP net_flag_decision(s32 t) { return g_NetFlagDecisions[t & 1]; }
inline NetObjRecordP net_flag_current(s32 t) { return g_NetFlagCurrent[t & 1]; }
inline NetObjRecordP net_flag_request(s32 p, s32 t) { return g_NetFlagRequests[p & 3].begin() + (t & 1); }
inline NetObjWorkP net_flag_work(ObjectP flag) { return flag.at(&GameObject::work).as<NetObjWork>(); }

// ---- the marker ---------------------------------------------------------------------------------
// NetObj_DrawMarker: game/replay/replay_puppets.h.

IMAGE_CONST(0x08a4b128, f32, k_NetMarkerHeight);
IMAGE_CONST(0x08a4b12c, f32, k_NetMarkerUnit);
IMAGE_CONST(0x08a4b130, f32, k_NetMarkerSide1);
IMAGE_CONST(0x08a4b134, f32, k_NetMarkerSide2);
IMAGE_CONST(0x08a4b138, f32, k_NetMarkerVBottom);
IMAGE_CONST(0x08a4b13c, f32, k_NetMarkerVTop);
IMAGE_CONST(0x08a4b140, f32, k_NetMarkerColour0);
IMAGE_CONST(0x08a4b144, f32, k_NetMarkerColour1);
IMAGE_CONST(0x08a4b148, f32, k_NetMarkerColour2);
IMAGE_CONST(0x08a4b14c, f32, k_NetMarkerSide3);
IMAGE_CONST(0x08a4b150, f32, k_NetMarkerSide4);
IMAGE_CONST(0x08a4b154, f32, k_NetMarkerScrollV);
IMAGE_CONST(0x08a4b158, f32, k_NetMarkerScrollU);

// One vertex of the marker's quads.
struct GUEST_RECORD NetMarkerVertex {
  f32 u, v;     // +0
  u32 colour;   // +8 r | g << 8 | b << 16 | a << 24
  f32 x, y, z;  // +12
};
GUEST_LAYOUT(NetMarkerVertex, 24, (u, 0), (v, 4), (colour, 8), (x, 12), (y, 16), (z, 20));
inline constexpr u32 kNetMarkerVertexType = 0x1200019f;
