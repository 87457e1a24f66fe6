// The routines every combat unit class shares for its life in a mission: damage and the
// destruction chain with its kill credit, unlocks, effect and mission notices; the unit flag
// word, replay kind and sound kind derived from the placement; choosing and keeping a target;
// the set-up of a unit from its placement with the objects it carries; and its body in the
// world (awake or not, warps, ground contact, the collision-grid cell, turning toward a point).
//
// Per-mission and per-placement-type rules go through jump tables of the game image, read at
// each use; every float named below is a constant of the game image, read at each use.
//
//   unit_damage.cpp     damage, destruction, respawn count and timer, destroy cues
//   unit_flags.cpp      unit flags, replay kind and sound kind from the placement
//   unit_targeting.cpp  target upkeep and choice, the default aim point
//   unit_placement.cpp  activation, warps, ground contact, grid cell, turning and steering
//   unit_setup.cpp      Unit_InitRecord and its helpers, attachments and set-up sounds, the
//                       kill-credit accessors, the module's static initialiser
#pragma once
#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/player/player.h"
#include "game/replay/replay.h"
#include "game/units/entity.h"
// The wreck name formats and the collision mesh names are the model code's.
#include "game/units/unit_model.h"

// ---- fields of the unit's GameObject that only the set-up writes --------------------------------
inline constexpr u32 kUnitScale = 112;    // Vec4: the model scale (s, s, s, 0)
inline constexpr u32 kUnitRow96 = 128;    // u32: the unit's 96-byte row, 0 none
inline constexpr u32 kUnitAuxRow = 160;   // u32: the unit's 16-byte auxiliary row, 0 none
inline constexpr u32 kUnitNameRow = 164;  // u32: the unit's CONT.PRM row, 0 none
// Fields of the parameter row and the instance record that only these routines read.
inline constexpr u32 kParamKillValue = 8;       // u16 parameter row: kill value
inline constexpr u32 kParamRow96 = 20;          // u8 parameter row: the 96-byte row, 255 none
inline constexpr u32 kInstanceAuxRow = 3;       // u8 instance record: auxiliary row, 0 none
inline constexpr u32 kInstanceParent = 7;       // u8 instance record: the parent entity slot, 255 none
inline constexpr u32 kInstanceTargetBits = 14;  // u8 instance record of a stage target: variant bits
inline constexpr u32 kPoseRestMatrix = 64;      // Mtx of the pose block, identity at set-up
inline constexpr u32 kPoseVec128 = 128;         // three Vec4s of the pose block, zero at set-up
inline constexpr u32 kPoseVec144 = 144;
inline constexpr u32 kPoseVec160 = 160;

// Object flag bits (+136) the set-up sets.
inline constexpr u32 OBJF_UNIT_EVENT_40000 = 0x10;   // placement event flag 0x40000
inline constexpr u32 OBJF_UNIT_2000000 = 0x2000000;  // placement type 2, event flag 0x400000
inline constexpr u32 OBJF_UNIT_8000000 = 0x8000000;  // cleared for worthless stage units
// Record flag 0x80 (+140) read by the replay kind; behaviour flag 0x80 set by the type-9 kind 2.
inline constexpr u32 RECF_REPLAY_16 = 0x80;
inline constexpr u32 BEHF_KIND2_ATTACHED = 0x80;
// Event flags (+212) the shared routines read.
inline constexpr u32 EVF_NOT_A_TARGET = 0x40;   // on a candidate: skipped by target scans
inline constexpr u32 EVF_KEEP_HEIGHT = 0x1000;  // not put on the ground
inline constexpr u32 EVF_OBJ_FLAG_10 = 0x40000;
inline constexpr u32 EVF_AIRBORNE = 0x80000;
inline constexpr u32 EVF_NEAREST_TARGET = 0x200000;  // on the searching unit: nearest-target mode
inline constexpr u32 EVF_OBJ_FLAG_2000000 = 0x400000;
inline constexpr u32 EVF_NO_KILL_FLAG = 0x800000;
// The player's flight block: state flag set when the player destroys a unit.
inline constexpr u32 PLS_UNIT_KILL = 0x200000;

// The player's slot and the kind test's target-kind bits (parameter row +5).
inline constexpr s32 kPlayerSlot = 0;
inline constexpr u8 TKIND_AIRBORNE = 0x1;
inline constexpr u8 TKIND_GROUND = 0x2;

// The block the class-75 destruction effect reads while it is created: 12 bytes.
struct GUEST_RECORD DestroyFxBlock {
  f32 speed;  // +0
  f32 size;   // +4
  u8 kind;    // +8 2 falls, 4 explodes in place
  u8 _9[3];
};
GUEST_LAYOUT(DestroyFxBlock, 12, (speed, 0), (size, 4), (kind, 8));
inline constexpr s32 kDestroyFxClass = 75;

// The route point a warp step passes: 24 bytes of its step entry.
struct GUEST_RECORD RoutePoint {
  u8 _0[4];
  f32 x;      // +4  relative to g_FocusFarPoint
  f32 y;      // +8
  f32 z;      // +12
  f32 pitch;  // +16 in the game's angle unit (k_UnitAngleUnit converts to radians)
  f32 yaw;    // +20
};
GUEST_LAYOUT(RoutePoint, 24, (x, 4), (y, 8), (z, 12), (pitch, 16), (yaw, 20));

// The payload of replay event 6 (an attachment spawned): 28 bytes.
struct GUEST_RECORD AttachEventPayload {
  f32 x, y, z;  // +0 the spawned object's position
  u8 _12[12];
  u16 code;   // +24 effect code
  u16 param;  // +26 effect parameter; 0 records no event
};
GUEST_LAYOUT(AttachEventPayload, 28, (x, 0), (y, 4), (z, 8), (code, 24), (param, 26));

// Replay event kinds of these routines.
inline constexpr u32 REPLAY_EV_ATTACHMENT = 6;
inline constexpr u32 REPLAY_EV_TARGET = 18;
inline constexpr u32 REPLAY_EV_KIND2_ATTACHED = 25;

// ---- image constants --------------------------------------------------------------------------
IMAGE_CONST(0x08a45880, f32, k_UnitAngleUnit);          // route point angles to radians
IMAGE_STRING(0x08a45884, k_UnitGroundNode);             // the model node whose height lifts a unit
IMAGE_CONST(0x08a4588c, f32, k_UnitGroundProbeTop);     // ground probe: segment from this height
IMAGE_CONST(0x08a45890, f32, k_UnitGroundProbeBottom);  //   down to this one,
IMAGE_CONST(0x08a45894, f32, k_UnitGroundProbeLimit);   //   with this length limit
IMAGE_CONST(0x08a45898, f32, k_UnitDefaultLift);        // height offset of a model without the node
IMAGE_CONST(0x08a4589c, f32, k_UnitWakeRange2);         // activation mode 2: awake below this distance
IMAGE_CONST(0x08a458a0, f32, k_UnitWakeRange0);         // activation mode 0
IMAGE_CONST(0x08a458a4, f32, k_UnitLargeSize);          // scaled, the size above which a class is large
IMAGE_CONST(0x08a459ac, f32, k_UnitFallHeight);         // a destroyed aircraft above this falls
IMAGE_CONST(0x08a459b0, f32, k_UnitBlastSize);          // size of an explosion in place
IMAGE_CONST(0x08a459b4, f32, k_UnitFallSizeDivisor);    // falling size: 2 (class size / this + addend)
IMAGE_CONST(0x08a459b8, f32, k_UnitFallSizeAddend);
IMAGE_CONST(0x08a459bc, f32, k_UnitTurnYawOffset);       // added to the yaw toward a point
IMAGE_CONST(0x08a459c0, f64, k_UnitRollLimit);           // |roll| above which a steer sets the roll
IMAGE_CONST(0x08a459c8, f32, k_UnitRollPositive);        //   to this for a positive roll
IMAGE_CONST(0x08a459cc, f32, k_UnitRollNegative);        //   and this for a negative one
IMAGE_CONST(0x08a459d0, f32, k_UnitAimAreaOffset);       // multiplayer aim: area centre plus this
IMAGE_CONST(0x08a459d4, f32, k_UnitAimBandDivisor);      // middle of the altitude band: sum / this
IMAGE_CONST(0x08a459d8, f32, k_UnitAimRaise);            // aim above the player by this
IMAGE_CONST(0x08a459dc, f32, k_UnitPlayerRangeSpecial);  // engagement range of a player with 0x4000000
IMAGE_CONST(0x08a459e0, f32, k_UnitNearestStart);        // nearest-target scan: the first best distance
IMAGE_CONST(0x08a45a10, f32, k_UnitBeamRise);            // velocity y of a unit with a beam object
IMAGE_CONST(0x08a45a14, f32, k_UnitAttachParamA);        // Model_SetParamB of type-9 kinds 0, 5, 6
IMAGE_CONST(0x08a45a18, f32, k_UnitAttachParamB);        //                   and kind 3
IMAGE_CONST(0x08a45a40, f32, k_UnitPlaceOffset);         // K1: added to x and z of a placement
IMAGE_CONST(0x08a45a44, f32, k_UnitScaleDivisor);        // model scale: class size / this
IMAGE_CONST(0x08a45a48, f32, k_UnitDefaultScale);        //   or this when that is 0
IMAGE_CONST(0x08a45aac, f32, k_UnitFarPoint);            // g_FocusFarPoint = (K, 0, K, 0) at start-up
IMAGE_CONST(0x08a45ac8, f32, k_UnitKillNoticeTime);      // the player's notice timer on a kill

// Jump tables: per mission index (30 and 18 entries) and per placement type (10).
GUEST_VAR(0x08a45768, u32[30], g_UnitMissionFlagTable);
GUEST_VAR(0x08a457e0, u32[30], g_UnitMissionOutTable);
GUEST_VAR(0x08a45858, u32[10], g_UnitReplayKindTable);
GUEST_VAR(0x08a458c0, u32[18], g_UnitScriptedClassTable);

// ---- damage and destruction (unit_damage.cpp) ---------------------------------------------------
// After a hit has lowered the hit points: the damaged flag and, at 0 or below, the destruction
// chain (kill credit, cue, effect, mission event and counter, losses, the wreck).
GAME_FN(0x088d649c, Entity_ApplyDamage, void, UnitP o, RecordP r);
// The chain for the mission script: no kill credit, no effect, no respawns left.
GAME_FN(0x088d6970, Entity_CheckDestroyed, void, UnitP o, RecordP r);
// Takes the unit of slot n out of play for good (removed, no respawns), with no event.
GAME_FN(0x088d68a0, Entity_DeactivateSlot, void, s32 n);
// State, flags and wreck model of a destroyed unit, by the class's destruction mode.
GAME_FN(0x088d4264, Entity_BeginDestruction, void, UnitP o, RecordP r);
// Kill value, unlocks and the player-kill flag.
GAME_FN(0x088d5f9c, Entity_CreditPlayerKill, void, UnitP o, RecordP r);
// The per-mission sound cues of a destruction; script is 1 when the script destroyed the unit.
GAME_FN(0x088d6270, Entity_PlayDestroyCue, void, UnitP o, RecordP r, s32 script);
// Respawns left from the placement's respawn code; the four bytes +196 to 255.
GAME_FN(0x088d8578, Entity_InitRespawn, void, UnitP o, RecordP r);
// For a unit that is down: 0 no respawns left, 1 respawn now, 2 still waiting.
GAME_FN(0x088d40cc, Entity_TickRespawn, s32, UnitP o, RecordP r);

// ---- the mission's event flags (declaration; written with the event rules) ----------------------
// Turns the record's event flags and the per-mission rules into actions, every update.
GAME_FN(0x088d47e8, Entity_MissionEventUpdate, void, UnitP o, RecordP r);

// ---- flags, replay kind and sound kind (unit_flags.cpp) ---------------------------------------
GAME_FN(0x088d3244, Entity_InitUnitFlags, void, UnitP o, RecordP r);
GAME_FN(0x088d276c, Entity_ApplyMissionUnitFlags, void, UnitP o, RecordP r);
GAME_FN(0x088d2cb4, Entity_SetReplayKind, void, UnitP o, RecordP r);
// 1 for the key units of the current mission.
GAME_FN(0x088d4444, Entity_IsScriptedClass, s32, UnitP o, RecordP r);
GAME_FN(0x088d2ee4, Entity_SetSoundKind, void, UnitP o, RecordP r);

// ---- targets (unit_targeting.cpp) -----------------------------------------------------------------
// Target upkeep, then re-acquisition when the target is gone, dead or out of range.
GAME_FN(0x088d83f8, Entity_RefreshTarget, void, UnitP o, RecordP r);
// Counts the target time and drops a target that is no longer valid (re-acquiring on the
// unit's frames of mask 31).
GAME_FN(0x088d73dc, Entity_UpdateTargeting, void, UnitP o, RecordP r);
// Entity_SelectTarget, then replay event 18 with the new target's replay id.
GAME_FN(0x088d8368, Entity_AcquireTarget, void, UnitP o, RecordP r);
GAME_FN(0x088d75f0, Entity_SelectTarget, void, UnitP o, RecordP r);
// The default aim point into out.
GAME_FN(0x088d721c, Entity_AimAtPlayer, void, UnitP o, Ptr<Vec4> out);

// ---- the unit in the world (unit_placement.cpp) -------------------------------------------------
GAME_FN(0x088d3fec, Entity_IsAwake, s32, UnitP o, RecordP r);
GAME_FN(0x088d3540, Entity_WarpToPoint, void, UnitP o, RecordP r, Ptr<RoutePoint> point);
GAME_FN(0x088d3d90, Entity_PlaceOnGround, void, UnitP o, RecordP r);
GAME_FN(0x088d3cd8, Entity_UpdateGridCell, void, UnitP o, RecordP r);
GAME_FN(0x088d6f10, Entity_TurnToward, void, UnitP o, RecordP r, Ptr<Vec4> point);
// params +16 holds the parameter row that a direct steer flies by.
GAME_FN(0x088d7000, Entity_SteerToPoint, void, UnitP o, RecordP r, Ptr<u32> params, Ptr<Vec4> point);
GAME_FN(0x088d41e0, Entity_IsLargeClass, s32, u32 unused, RecordP r);

// ---- set-up (unit_setup.cpp) ----------------------------------------------------------------------
// The common second half of a unit's creation (and of its return after destruction).
GAME_FN(0x088d9950, Unit_InitRecord, void, UnitP o, RecordP r, s32 slot);
GAME_FN(0x088d9744, Unit_InitRespawnDelay, void, UnitP unused, RecordP r);
GAME_FN(0x088d9824, Unit_InitProgramState, void, RecordP r);
GAME_FN(0x088d9878, Entity_ResetAttack, void, RecordP r);
GAME_FN(0x088d98a8, Unit_InitPulseState, void, Ptr<DeviceState> d);
GAME_FN(0x088d98fc, Unit_InitCycleState, void, Ptr<DeviceState> d);
// record +216 = record +212, so that a change of the event flags is seen in one update.
GAME_FN(0x088d8e4c, Unit_LatchFlags, void, UnitP unused, RecordP r);
GAME_FN(0x088dad7c, Unit_FileInit, void, s32 initialise, s32 priority);
GAME_FN(0x088dae40, Unit_FileCtor, void);
// The objects a unit carries, spawned at its set-up.
GAME_FN(0x088d8f58, Unit_SpawnAttachments, void, UnitP o, RecordP r);
// The sounds classes 97 and 165 make from the start.
GAME_FN(0x088d8e94, Unit_StartClassSounds, void, UnitP o, RecordP r);
// Kill credit accessors.
GAME_FN(0x088dae98, Entity_MarkPlayerKill, void, UnitP o);
GAME_FN(0x088daed0, Entity_AddKillValue, void, ConfigP c, u32 amount);
GAME_FN(0x088dadf8, Entity_NotifyPlayerKill, void, AircraftP b);

// A unit class's work area keeps its record and its pose in two passive objects of its own:
// record +0, its object +4, pose +8, its object +12 (GroundWork, NpcWork). Creates both,
// cleared, and links the pose to the record; when the pool is full the unit, which cannot act
// without them, is set dying and false is answered.
template <typename WorkP>
bool unit_create_blocks(Game g, UnitP o, WorkP w) {
  const ObjectP o1 = Obj_CreatePassive(g, as_object(o));
  const ObjectP o2 = o1 ? Obj_CreatePassive(g, as_object(o)) : ObjectP{};
  if (!o2) {
    if (o1) Obj_DestroyPassive(g, o1);
    Obj_SetState(g, as_object(o), OBJ_DYING);
    return false;
  }
  w->record_object = o1;
  w->record = RecordP(o1.addr() + kPassiveData);
  w->pose_object = o2;
  w->pose = Ptr<UnitPoseBlock>(o2.addr() + kPassiveData);
  *w->record = UnitRecord{};
  *w->pose = UnitPoseBlock{};
  w->record->pose = w->pose;
  w->record->flags = 0;
  return true;
}

// The other end of unit_create_blocks, as a unit class's destroy message runs it: stops the
// record's sound, frees the unit's entity slot and both blocks, and takes the unit off the
// object grid. A unit created without its blocks only leaves the grid.
template <typename WorkP>
void unit_release_blocks(Game g, UnitP o, WorkP w) {
  if (const RecordP r = w->record) {
    if (r->sound_handle >= 0) Replay_StopSound(g, r->sound_handle);
    Entity_ClearSlot(g, o, r.addr());
    Obj_DestroyPassive(g, w->record_object);
    Obj_DestroyPassive(g, w->pose_object);
  }
  Obj_GridRemoveWrap(g, as_object(o));
}
