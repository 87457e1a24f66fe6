// NPC aircraft (class 59): the enemy and allied aircraft the game flies. Each one is a
// GameObject whose class work area (NpcWork) holds its UnitRecord, its UnitPoseBlock and its
// flight state (NpcFlight). Every update the handler lets the AI choose a mode, runs the route,
// the attack loop or the mode's manoeuvre, which write a pending turn and a speed mode, and then
// the turn and speed steps fly them.
//
//   npc_plane.cpp   the class handler: creation, the update, hits with the radio reports and
//                   the kill counters, release and the draw pass
//   npc_setup.cpp   binding to the mission data, the mode switch, the claim routines, the
//                   held speed of the player's rendezvous partner
//   npc_modes.cpp   the mode selection and the obstacle floors of single missions
//   npc_flight.cpp  the turn and speed steps
//   npc_attack.cpp  the attack loop of an aircraft whose route has ended
//   npc_route.cpp   the route: the manoeuvre of each step (patrol, go to a point, engage, hold,
//                   guard, straight run, turn to a point, go by an offset, warp, formation)
//   npc_sequence.cpp  the attack and evasion sequences and their step routines
//   npc_recovery.cpp  the altitude recovery, the return into the area and the head-on pass
//
// Every float of the image named below is read at each use; the dispatch tables of the
// handler, of the AI mode and of the speed mode are read from the image as well.
#pragma once
#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/mission/radio.h"
#include "game/units/focus_entity.h"
#include "game/units/npc.h"
#include "game/units/unit_library.h"

// ---- the aircraft's memory ------------------------------------------------------------------
// Speed modes (NpcFlight::speed_mode): which target speed the speed step approaches.
inline constexpr u8 NPC_SPEED_STOP = 0;  // speed 0 at once, the velocity kept
inline constexpr u8 NPC_SPEED_CRUISE = 1;
inline constexpr u8 NPC_SPEED_MAX = 2;
inline constexpr u8 NPC_SPEED_MIN = 3;
inline constexpr u8 NPC_SPEED_HOLD = 4;    // the speed a caller wrote, capped at the maximum
inline constexpr u8 NPC_SPEED_OFFSET = 5;  // the current speed plus NpcFlight::speed_offset

// AI modes (NpcFlight::ai_mode).
inline constexpr u8 NPC_MODE_ROUTE = 0;     // the route, or the attack loop once it has ended
inline constexpr u8 NPC_MODE_ALTITUDE = 1;  // altitude recovery
inline constexpr u8 NPC_MODE_RETURN = 2;    // return into the mission area
inline constexpr u8 NPC_MODE_ATTACK = 3;    // attack sequence
inline constexpr u8 NPC_MODE_EVADE = 4;     // evasion sequence
inline constexpr u8 NPC_MODE_HEAD_ON = 5;   // head-on pass with the manoeuvre token

// The aircraft's meanings of the record's flag words.
// Record flags (+140), besides RECF_HIT_PROOF and RECF_PLAYER_DAMAGE.
inline constexpr u32 NPCF_MOUNT_MODE0 = 0x40;       // class 228 while the player's mount mode is 0
inline constexpr u32 NPCF_RETURN_NOW = 0x100;       // comes back at once when destroyed
inline constexpr u32 NPCF_RETURN_AT_SAVED = 0x200;  //   and at the saved position
inline constexpr u32 NPCF_GUN_KILL = 0x400;         // every hit so far was the player's gun
inline constexpr u32 NPCF_PAIRED_CLASS = 0x2000;    // classes 173 and 215
// Action flags (+144), besides ACTF_CLAIM.
inline constexpr u32 ACTF_HANDOVER_ALLOWED = 0x2;  // hands the claim over when asked
inline constexpr u32 ACTF_HANDOVER_REQUESTED = 0x4;
inline constexpr u32 ACTF_MATCH_PLAYER_SPEED = 0x10;  // cleared every update
// Event flags (+212).
inline constexpr u32 EVF_HEAD_ON_OFF = 0x2000;  // never starts a head-on pass
inline constexpr u32 EVF_KIND28_HITS_ONLY = 0x100000;
inline constexpr u32 EVF_PLAYER_HITS_ONLY = 0x1000000;
inline constexpr u32 EVF_RAISE_LEVELS = 0x20000000;  // attack and evasion levels climb every update

// Record state +153 of the turn-to-point manoeuvre: the pending turn is applied directly.
inline constexpr u8 NPC_TURN_DIRECT = 6;
// Record +153 outside the route.
inline constexpr u8 NPC_NO_MANEUVER = 255;

// The flight state: 80 bytes at NpcWork +16; the UnitRecord's +100 points here.
struct GUEST_RECORD NpcFlight {
  Vec4 axis_scale;                  // +0  turn-rate scale per axis (pitch, yaw, roll, 0)
  Ptr<AircraftParamRow> param_row;  // +16 the same row as record +96
  u32 attack_row;                   // +20 attack row of the running attack sequence
  u32 evasion_row;                  // +24 evasion row of the running evasion sequence
  u32 step_descriptor;              // +28 current sequence step, 0 after binding
  f32 speed_offset;                 // +32 speed mode 5: added (divided) to the speed
  u32 word36;                       // +36 0 after binding
  u8 speed_mode;                    // +40 NPC_SPEED_*
  u8 ai_mode;                       // +41 NPC_MODE_*
  s16 pitch_authority;              // +42 updates under threat: lowers the pitch-up limit
  f32 yaw_step_limit;               // +44 per-update yaw limit of NPC_TURN_DIRECT
  s8 sequence_phase;                // +48
  s8 cone_counter;                  // +49 decision updates since the unit was seen in the cone
  u8 attack_level;                  // +50 255: never starts attack sequences
  u8 evasion_level;                 // +51 255: never starts evasion sequences
  s16 step_timer;                   // +52
  s16 sequence_timer;               // +54
  f32 step_params[4];               // +56 .. +68
  u8 _72[8];
};
GUEST_LAYOUT(NpcFlight, 80, (axis_scale, 0), (param_row, 16), (attack_row, 20), (evasion_row, 24),
             (step_descriptor, 28), (speed_offset, 32), (word36, 36), (speed_mode, 40), (ai_mode, 41),
             (pitch_authority, 42), (yaw_step_limit, 44), (sequence_phase, 48), (cone_counter, 49), (attack_level, 50),
             (evasion_level, 51), (step_timer, 52), (sequence_timer, 54), (step_params, 56));
using FlightP = Ptr<NpcFlight>;

// The class work area (GameObject +224): 96 bytes.
struct GUEST_RECORD NpcWork {
  RecordP record;           // +0  passive object 1 + 32
  ObjectP record_object;    // +4  passive object 1
  Ptr<UnitPoseBlock> pose;  // +8  passive object 2 + 32
  ObjectP pose_object;      // +12 passive object 2
  NpcFlight flight;         // +16
};
GUEST_LAYOUT(NpcWork, 96, (record, 0), (record_object, 4), (pose, 8), (pose_object, 12), (flight, 16));
static_assert(sizeof(NpcWork) == sizeof(GameObject::work));
using NpcWorkP = Ptr<NpcWork>;

inline NpcWorkP npc_work(UnitP o) { return o.at(&CombatUnit::work).as<NpcWork>(); }

// The pose block as the aircraft uses it, by offset.
inline constexpr u32 kNpcPosePrevMatrix = 64;  // Mtx: the matrix of the previous speed step
inline constexpr u32 kNpcPosePredicted = 128;  // Vec4: position ahead by the prediction time
inline constexpr u32 kNpcPoseTurnRate = 144;   // Vec4: turn rate per axis
inline constexpr u32 kNpcPoseSavedPos = 176;   // Vec4: where a NPCF_RETURN_AT_SAVED return puts it
inline constexpr u32 kNpcPosePairPhase = 229;  // u8: (2 x slot) mod 16 for classes 173 and 215

inline constexpr s32 kNpcClass = 59;

// ---- the mission's sequence tables ----------------------------------------------------------
// A sequence level row: 12 bytes, chosen by the instance record's byte +6.
struct GUEST_RECORD NpcLevelRow {
  u8 _0[4];
  s8 attack_rows[4];   // +4 per attack level 0..3
  s8 evasion_rows[4];  // +8 per evasion level 0..3
};
GUEST_LAYOUT(NpcLevelRow, 12, (attack_rows, 4), (evasion_rows, 8));

// An attack row: 8 bytes.
struct GUEST_RECORD NpcAttackRow {
  s16 delay;      // +0
  s16 duration;   // +2
  u8 far_choice;  // +4 choice table of the far band
  u8 _5;
  u8 near_choice;    // +6
  u8 middle_choice;  // +7
};
GUEST_LAYOUT(NpcAttackRow, 8, (delay, 0), (duration, 2), (far_choice, 4), (near_choice, 6), (middle_choice, 7));

// An attack choice table: 32 bytes.
struct GUEST_RECORD NpcAttackChoice {
  u8 steps[16];       // +0  step descriptor indices
  u8 thresholds[16];  // +16 cumulative, 0..100
};
GUEST_LAYOUT(NpcAttackChoice, 32, (steps, 0), (thresholds, 16));

// An evasion row: 20 bytes.
struct GUEST_RECORD NpcEvasionRow {
  s16 delay;         // +0
  s16 duration;      // +2
  u8 steps[8];       // +4  step descriptor indices
  u8 thresholds[8];  // +12 cumulative
};
GUEST_LAYOUT(NpcEvasionRow, 20, (delay, 0), (duration, 2), (steps, 4), (thresholds, 12));

// A sequence step descriptor: 12 bytes.
struct GUEST_RECORD NpcStepDescriptor {
  u8 kind;           // +0
  u8 variant;        // +1
  s16 params[4];     // +2 .. +8
  s16 speed_factor;  // +10
};
GUEST_LAYOUT(NpcStepDescriptor, 12, (kind, 0), (variant, 1), (params, 2), (speed_factor, 10));

// The sequence container and its five sections, bound at mission load.
struct GUEST_RECORD MissionSeqTables {
  u32 container;                    // +0
  Ptr<NpcStepDescriptor> steps;     // +4
  Ptr<NpcAttackChoice> choices;     // +8
  Ptr<NpcAttackRow> attack_rows;    // +12
  Ptr<NpcEvasionRow> evasion_rows;  // +16
  Ptr<NpcLevelRow> level_rows;      // +20
};
GUEST_LAYOUT(MissionSeqTables, 24, (container, 0), (steps, 4), (choices, 8), (attack_rows, 12), (evasion_rows, 16),
             (level_rows, 20));
GUEST_VAR(0x08aa5380, MissionSeqTables, g_MissionSeqTables);

// ---- image constants and tables -------------------------------------------------------------
IMAGE_CONST(0x08a45bf8, f32, k_NpcRatioScale);        // Vec4_MulByRatio: v x (this / d)
IMAGE_CONST(0x08a45c08, f32, k_NpcAxisScale);         // the turn-rate scale every mode change restores
IMAGE_CONST(0x08a45c0c, f32, k_NpcObstacleACentreX);  // obstacle of mission types 8 and 9
IMAGE_CONST(0x08a45c10, f32, k_NpcObstacleACentreZ);
IMAGE_CONST(0x08a45c14, f32, k_NpcObstacleAHalf);
IMAGE_CONST(0x08a45c18, f32, k_NpcObstacleAHeight);
IMAGE_CONST(0x08a45c1c, f32, k_NpcObstacleBCentre);  // obstacle of mission types 24 and 25 (x and z)
IMAGE_CONST(0x08a45c20, f32, k_NpcObstacleBHalf);
IMAGE_CONST(0x08a45c24, f32, k_NpcObstacleBHeight);
IMAGE_CONST(0x08a45c28, f32, k_NpcObstacleMargin);     // added to either obstacle's height
IMAGE_CONST(0x08a45c2c, f32, k_NpcPredictTime);        // updates ahead of the predicted position
IMAGE_CONST(0x08a45c30, f32, k_NpcAttackDistance);     // farthest player distance of an attack entry
IMAGE_CONST(0x08a45c38, f64, k_NpcConeSlope);          // forward cone: |x|, |y| below |z| x this
IMAGE_CONST(0x08a45c40, f32, k_NpcPitchAuthority);     // full pitch authority
IMAGE_CONST(0x08a45c44, f32, k_NpcAuthorityDivisor0);  // counter divisor at level offset 0
IMAGE_CONST(0x08a45c48, f32, k_NpcAuthorityDivisor1);  //   and 1
IMAGE_CONST(0x08a45c4c, f32, k_NpcAuthorityLoss);      // authority lost per unit of the ratio
IMAGE_CONST(0x08a45c50, f32, k_NpcRateDamping);        // rate factor while braking
IMAGE_CONST(0x08a45c54, f32, k_NpcSpeedOffsetDivisor);
IMAGE_CONST(0x08a45c58, f32, k_NpcPlayerSpeedMargin);  // matched speed: the player's plus this
IMAGE_CONST(0x08a45c74, f32, k_NpcAimRaise);           // attack loop: aim above the target by this
IMAGE_CONST(0x08a45c78, f32, k_NpcChaseDistance);      // beyond this from the player: full speed

// Speed mode to block (0..5).
GUEST_VAR(0x08a45c5c, u32[6], g_NpcSpeedModeTable);
// Message 0..27 to block.
GUEST_VAR(0x08a45e04, u32[28], g_NpcMessageTable);
// AI mode 0..5 to block.
GUEST_VAR(0x08a45e74, u32[6], g_NpcAiModeTable);

// ---- the object -----------------------------------------------------------------------------
GAME_FN(0x088e799c, Npc_PlaneHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Npc_PlaneHandler);  // the class table's handler
// The u16 +288 (aircraft destroyed by the player) and +294 (of those, by the gun) plus one.
GAME_FN(0x088e8ae0, Config_AddAirKill, void, ConfigP c);
GAME_FN(0x088e8b14, Config_AddGunKill, void, ConfigP c);

// ---- set-up, mode switch and claims (npc_setup.cpp) -----------------------------------------
// Binds the aircraft to placement `index` of the tables and gives it its starting state.
GAME_FN(0x088e0b5c, Npc_InitFlight, void, UnitP o, RecordP r, FlightP f, Ptr<MissionObjTables> tables, s32 index);
// Sets the AI mode, restores the turn-rate scale and restarts the attack sub-state.
GAME_FN(0x088e0e00, Npc_SetMode, void, RecordP r, FlightP f, u8 mode);
// Clears the sequence phase, the cone counter, the timers and the step parameters.
GAME_FN(0x088e0ea8, Npc_ResetManeuver, void, FlightP f);
GAME_FN(0x088e0f08, Npc_TakeClaim, void, UnitP o, RecordP r, FlightP f);
// 1 when the unit may take the focus entity's claim (asking the holder to hand it over when
// this unit is the nearest marked one).
GAME_FN(0x088e0f64, Npc_MayClaim, s32, UnitP o, RecordP r);

// ---- mode selection (npc_modes.cpp) ---------------------------------------------------------
GAME_FN(0x088e129c, Npc_SelectMode, void, UnitP o, RecordP r, FlightP f);
// The height an obstacle of the current mission imposes at the unit's position, or 0.0.
GAME_FN(0x088e1068, Npc_ObstacleFloor, f32, UnitP o);

// ---- flight (npc_flight.cpp, npc_attack.cpp) ------------------------------------------------
GAME_FN(0x088e1d14, Npc_AttitudeStep, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e2aa4, Npc_SpeedStep, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e2e10, Npc_AttackStep, void, UnitP o, RecordP r, FlightP f);

// ---- the route (npc_route.cpp) --------------------------------------------------------------
// One update of the route's current step: the step command's behaviour entry runs its
// manoeuvre by kind (record +153 takes the kind); 0xFFFF, a kind above 9 or a jump onto another
// special command end the route, 0xFFDE and 0xFFDF destroy the aircraft.
GAME_FN(0x088e3188, Npc_RunManeuver, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e6600, Npc_ManEndRoute, void, UnitP o, RecordP r, FlightP f, Ptr<BehaviourEntry> e);
GAME_FN(0x088e6640, Npc_ManPatrolPoint, void, UnitP o, RecordP r, FlightP f, Ptr<BehaviourEntry> e);
GAME_FN(0x088e691c, Npc_MoveToPoint, void, UnitP o, RecordP r, FlightP f, Ptr<BehaviourEntry> e, Vec4P point);
GAME_FN(0x088e6af4, Npc_ManGoToPoint, void, UnitP o, RecordP r, FlightP f, Ptr<BehaviourEntry> e);
GAME_FN(0x088e6bec, Npc_ManEngageSlot, void, UnitP o, RecordP r, FlightP f, Ptr<BehaviourEntry> e);
GAME_FN(0x088e6e2c, Npc_ManHold, void, UnitP o, RecordP r, FlightP f, Ptr<BehaviourEntry> e);
GAME_FN(0x088e6f6c, Npc_ManGuardHere, void, UnitP o, RecordP r, FlightP f, Ptr<BehaviourEntry> e);
GAME_FN(0x088e71e0, Npc_ManStraightRun, void, UnitP o, RecordP r, FlightP f, Ptr<BehaviourEntry> e);
GAME_FN(0x088e73f8, Npc_ManTurnToPoint, void, UnitP o, RecordP r, FlightP f, Ptr<BehaviourEntry> e);
GAME_FN(0x088e75fc, Npc_ManGoToOffset, void, UnitP o, RecordP r, FlightP f, Ptr<BehaviourEntry> e);
GAME_FN(0x088e76ec, Npc_ManWarp, void, UnitP o, RecordP r, FlightP f, Ptr<BehaviourEntry> e);
GAME_FN(0x088e773c, Npc_ManFormation, void, UnitP o, RecordP r, FlightP f, Ptr<BehaviourEntry> e);

// The route's speed and angle conversions.
IMAGE_CONST(0x08a45de0, f32, k_NpcGoSpeedScale);  // go to a point: speed x this / A / B
IMAGE_CONST(0x08a45de4, f32, k_NpcGoSpeedDivisorA);
IMAGE_CONST(0x08a45de8, f32, k_NpcGoSpeedDivisorB);
IMAGE_CONST(0x08a45dec, f32, k_NpcRunSpeedScale);   // straight run: speed x this
IMAGE_CONST(0x08a45df0, f32, k_NpcTurnSpeedScale);  // turn to a point: speed x this / A / B
IMAGE_CONST(0x08a45df4, f32, k_NpcTurnSpeedDivisorA);
IMAGE_CONST(0x08a45df8, f32, k_NpcTurnDivisorB);  //   B also divides the yaw limit
IMAGE_CONST(0x08a45dfc, f32, k_NpcTurnYawScale);  //   yaw limit: angle x this / A / B
IMAGE_CONST(0x08a45e00, f32, k_NpcTurnYawDivisorA);

// ---- the attack and evasion sequences (npc_sequence.cpp) ------------------------------------
// Sequence phases (NpcFlight::sequence_phase): choose a step, wait the delay, then the step
// routine's own phases from 3 on; a step routine that is done sets the phase back to 0.
inline constexpr s8 NPC_SEQ_CHOOSE = 0;
inline constexpr s8 NPC_SEQ_DELAY = 1;
inline constexpr s8 NPC_SEQ_STEP = 3;
inline constexpr s8 NPC_SEQ_LAST = 9;
// Sequence kinds: the AI modes that fly them.
inline constexpr s32 NPC_SEQ_ATTACK = NPC_MODE_ATTACK;
inline constexpr s32 NPC_SEQ_EVADE = NPC_MODE_EVADE;
// The radio event of a sequence that ends while the player is locked on the aircraft.
inline constexpr s32 RADIO_UNIT_SEQUENCE_ENDED = 13;

GAME_FN(0x088e3c90, Npc_RunSequence, void, UnitP o, RecordP r, FlightP f, s32 kind);
GAME_FN(0x088e482c, Npc_SeqIdle, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e4854, Npc_SeqLevelFlight, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e49fc, Npc_SeqLevelOut, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e4cdc, Npc_SeqBankTurn, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e5290, Npc_SeqBankToPitch, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e54e4, Npc_SeqRollPull, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e57c0, Npc_SeqLevelBankPull, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e5bb0, Npc_SeqBankPull, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e5e88, Npc_SeqPullReverse, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e638c, Npc_SeqRandomPull, void, UnitP o, RecordP r, FlightP f);

// The sequences' constants.
IMAGE_CONST(0x08a45cb8, f32, k_NpcSeqFarDistance);     // player distance above this: the far band
IMAGE_CONST(0x08a45cbc, f32, k_NpcSeqMiddleDistance);  //   above this: the middle band, else near
IMAGE_CONST(0x08a45cc0, f32, k_NpcSeqSpeedScale);      // speed: factor x cruise x this
IMAGE_CONST(0x08a45cf8, f32, k_NpcLevelFlightSpeedDivisor);
IMAGE_CONST(0x08a45cfc, f32, k_NpcLevelOutScale);
IMAGE_CONST(0x08a45d00, f32, k_NpcLevelOutYawScale);
IMAGE_CONST(0x08a45d04, f32, k_NpcBankTurnBankScale);
IMAGE_CONST(0x08a45d08, f32, k_NpcBankTurnScale);
IMAGE_CONST(0x08a45d0c, f32, k_NpcBankTurnYawScale);  // also the turn factor's upper limit
IMAGE_CONST(0x08a45d10, f32, k_NpcBankTurnSpeedDivisor);
IMAGE_CONST(0x08a45d14, f32, k_NpcBankTurnRollDivisor);
IMAGE_CONST(0x08a45d18, f32, k_NpcBankTurnFactorMin);
IMAGE_CONST(0x08a45d1c, f32, k_NpcBankTurnPull);
IMAGE_CONST(0x08a45d20, f32, k_NpcBankToPitchBankScale);
IMAGE_CONST(0x08a45d24, f32, k_NpcBankToPitchScale);
IMAGE_CONST(0x08a45d28, f32, k_NpcBankToPitchYawScale);
IMAGE_CONST(0x08a45d2c, f32, k_NpcBankToPitchTarget);
IMAGE_CONST(0x08a45d30, f32, k_NpcRollPullRoll);
IMAGE_CONST(0x08a45d34, f32, k_NpcRollPullRate);  // roll scale: this / the step's parameter
IMAGE_CONST(0x08a45d38, f32, k_NpcRollPullEnd0);  // variant 0 ends above this roll still to turn
IMAGE_CONST(0x08a45d3c, f32, k_NpcRollPullEnd1);  // variant 1 below this
IMAGE_CONST(0x08a45d40, f32, k_NpcLevelBankPullBankScale);
IMAGE_CONST(0x08a45d44, f32, k_NpcLevelBankPullScale);
IMAGE_CONST(0x08a45d48, f32, k_NpcLevelBankPullWindow);  // |pitch| below this counts as level
IMAGE_CONST(0x08a45d4c, f32, k_NpcLevelBankPullLead);    // updates of travel ahead of the aim point
IMAGE_CONST(0x08a45d50, f32, k_NpcLevelBankPullYawScale);
IMAGE_CONST(0x08a45d54, f32, k_NpcLevelBankPullPitch);
IMAGE_CONST(0x08a45d74, f32, k_NpcBankPullBankScale);
IMAGE_CONST(0x08a45d78, f32, k_NpcBankPullScale);
IMAGE_CONST(0x08a45d7c, f32, k_NpcBankPullYawScale);
IMAGE_CONST(0x08a45d80, f32, k_NpcBankPullPitch);
IMAGE_CONST(0x08a45d9c, f32, k_NpcPullReversePitch);
IMAGE_CONST(0x08a45da0, f32, k_NpcPullReverseScaleA);  // pitch and yaw rate scale
IMAGE_CONST(0x08a45da4, f32, k_NpcPullReverseScaleB);  // roll rate scale
IMAGE_CONST(0x08a45dcc, f32, k_NpcRandomPullPitch);
GUEST_VAR(0x08a45dd0, f32[4], g_NpcRandomPullRolls);  // by the mission frame counter & 3

// Step kind 0..8 to block; the phases of the two longer step routines to block.
GUEST_VAR(0x08a45cc4, u32[9], g_NpcSeqStepTable);
GUEST_VAR(0x08a45d58, u32[7], g_NpcLevelBankPullTable);  // phases 3..9
GUEST_VAR(0x08a45d84, u32[5], g_NpcBankPullTable);       // phases 3..7

// ---- the recovery modes and the head-on pass (npc_recovery.cpp) -----------------------------
GAME_FN(0x088e34d0, Npc_ModeAltitude, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e3b04, Npc_ModeReturnToArea, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e451c, Npc_ModeAttack, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e4560, Npc_ModeEvade, void, UnitP o, RecordP r, FlightP f);
GAME_FN(0x088e45a4, Npc_ModeHeadOnPass, void, UnitP o, RecordP r, FlightP f);

IMAGE_CONST(0x08a45c7c, f32, k_NpcAltitudeLead);        // updates of travel ahead of the aim point
IMAGE_CONST(0x08a45c80, f32, k_NpcAltitudeMidDivisor);  // mid-band height: (floor + ceiling) / this
IMAGE_CONST(0x08a45c84, f32, k_NpcAltitudeClimbPitch);  // below the mid-band height
IMAGE_CONST(0x08a45c88, f32, k_NpcAltitudeDivePitch);   // at or above it
IMAGE_CONST(0x08a45c8c, f32, k_NpcAltitudeMargin);      // kept from the band's edges
IMAGE_CONST(0x08a45cb0, f32, k_NpcReturnMidDivisor);
IMAGE_CONST(0x08a45cb4, f32, k_NpcReturnBoxDivisor);  // arrival half-size: area size / this
IMAGE_CONST(0x08a45ce8, f32, k_NpcHeadOnAimRaise);
IMAGE_CONST(0x08a45cec, f32, k_NpcHeadOnSlowBox);  // within this: cruise speed
IMAGE_CONST(0x08a45cf4, f32, k_NpcHeadOnEndBox);   // within this: the pass is over
// Altitude sub-state 0..7 to block.
GUEST_VAR(0x08a45c90, u32[8], g_NpcAltitudeTable);
