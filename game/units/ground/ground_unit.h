// Ground units (class 60): tanks, guns, ships, mounts and the other placements of types 2 to 7
// and 9, and the type-8 routines mission targets share. Each one is a GameObject whose class
// work area (GroundWork) holds its UnitRecord, its UnitPoseBlock and its parameter row. Every
// update the step program's behaviour (or the attack loop once the program has ended) sets an
// aim point, a speed and a pending turn; the turning and movement routines of the placement
// type carry them out.
//
//   ground_object.cpp     the class handler: creation, the update, hits, release, the draw passes
//   ground_binding.cpp    binding a record to the mission data, the row speed
//   ground_behaviour.cpp  the step program, its behaviours and the attack loop
//   ground_turning.cpp    the turning routines by placement type
//   ground_movement.cpp   the movement routines by placement type
//
// Every float of the image named below is read at each use.
#pragma once
#include "game/units/ground/ground.h"
#include "game/units/unit_library.h"

// ---- the unit's memory ----------------------------------------------------------------------
// The class work area (GameObject +224): 96 bytes, of which the first 22 are used.
struct GUEST_RECORD GroundWork {
  RecordP record;           // +0  passive object 1 + 32
  ObjectP record_object;    // +4  passive object 1
  Ptr<UnitPoseBlock> pose;  // +8  passive object 2 + 32
  ObjectP pose_object;      // +12 passive object 2
  u32 param_row;            // +16 the row slot: the parameter row, record +100 points here
  s16 sink_counter;         // +20 updates a destroyed type-5 unit has sunk
  u8 _22[74];
};
GUEST_LAYOUT(GroundWork, 96, (record, 0), (record_object, 4), (pose, 8), (pose_object, 12), (param_row, 16),
             (sink_counter, 20));
static_assert(sizeof(GroundWork) == sizeof(GameObject::work));
using GroundWorkP = Ptr<GroundWork>;

inline GroundWorkP ground_work(UnitP o) { return o.at(&CombatUnit::work).as<GroundWork>(); }
inline Ptr<u32> row_slot_of(GroundWorkP w) { return w.at(&GroundWork::param_row); }

inline constexpr s32 kGroundClass = 60;
// Class records with a model row at or above this have no model.
inline constexpr u8 kGroundNoModel = 134;

// The instance record as ground units read it: 20 bytes.
struct GUEST_RECORD GroundInstance {
  u8 param_row;   // +0
  u8 level_base;  // +1  255 none
  u8 _2[5];
  u8 parent_slot;  // +7  types 6 and 9; 255 none
  s16 offset[3];   // +8  mount offset x, y, z from the parent
  u8 _14;
  s8 anti_object;  // +15 type 3: 1 switches the unit to anti-object mode
  u8 _16[4];
};
GUEST_LAYOUT(GroundInstance, 20, (param_row, 0), (level_base, 1), (parent_slot, 7), (offset, 8), (anti_object, 15));
inline Ptr<GroundInstance> ground_instance(RecordP r) { return r->instance.as<GroundInstance>(); }

// The parameter rows by placement type: the shared fields (UnitParamRow) and each type's own.
struct GUEST_RECORD GroundRow3 {  // and type 6 (48 bytes)
  UnitParamRow common;
  f32 yaw_min;     // +24 pending yaw range
  f32 yaw_max;     // +28
  f32 pitch_min;   // +32 pending pitch range
  f32 pitch_max;   // +36
  f32 mount_rate;  // +40
};
GUEST_LAYOUT(GroundRow3, 44, (common, 0), (yaw_min, 24), (yaw_max, 28), (pitch_min, 32), (pitch_max, 36),
             (mount_rate, 40));
struct GUEST_RECORD GroundRow4 {
  UnitParamRow common;
  f32 speed;     // +24
  f32 yaw_rate;  // +28 hull
  u8 _32[16];
  f32 turret_rate;  // +48
  f32 block_half;   // +52 half-size of the box a hostile type-4 unit blocks
};
GUEST_LAYOUT(GroundRow4, 56, (common, 0), (speed, 24), (yaw_rate, 28), (turret_rate, 48), (block_half, 52));
struct GUEST_RECORD GroundRow5 {
  UnitParamRow common;
  f32 speed;            // +24
  f32 yaw_rate;         // +28 hull
  f32 mount_yaw_min;    // +32
  f32 mount_yaw_max;    // +36
  f32 mount_pitch_min;  // +40
  f32 mount_pitch_max;  // +44
};
GUEST_LAYOUT(GroundRow5, 48, (common, 0), (speed, 24), (yaw_rate, 28), (mount_yaw_min, 32), (mount_yaw_max, 36),
             (mount_pitch_min, 40), (mount_pitch_max, 44));
struct GUEST_RECORD GroundRow6 {
  GroundRow3 mount;
  u8 _44[4];
};
GUEST_LAYOUT(GroundRow6, 48, (mount, 0));
struct GUEST_RECORD GroundRow7 {  // and type 8 (32 bytes)
  UnitParamRow common;
  f32 speed;     // +24
  f32 yaw_rate;  // +28
};
GUEST_LAYOUT(GroundRow7, 32, (common, 0), (speed, 24), (yaw_rate, 28));
struct GUEST_RECORD GroundRow9 {
  UnitParamRow common;
  f32 speed;  // +24
};
GUEST_LAYOUT(GroundRow9, 28, (common, 0), (speed, 24));
static_assert(sizeof(UnitParamRow) == kUnitParamRowSize[2] && sizeof(GroundRow3) == kUnitParamRowSize[3] &&
              sizeof(GroundRow4) == kUnitParamRowSize[4] && sizeof(GroundRow5) == kUnitParamRowSize[5] &&
              sizeof(GroundRow6) == kUnitParamRowSize[6] && sizeof(GroundRow7) == kUnitParamRowSize[7] &&
              sizeof(GroundRow7) == kUnitParamRowSize[8] && sizeof(GroundRow9) == kUnitParamRowSize[9]);
// The speed of the types that move by one (+24 of their rows).
inline constexpr u32 kGroundRowSpeed = 24;
inline bool ground_type_has_speed(u8 t) { return t == 4 || t == 5 || t == 7 || t == 8 || t == 9; }

// Record flags (+140) of a ground unit, besides RECF_HIT_PROOF and RECF_PLAYER_DAMAGE.
inline constexpr u32 GRF_PARENT_FOCUS_MATRIX = 0x4;  // of a parent: mounts take Entity_FocusRecord's matrix
inline constexpr u32 GRF_TURRET = 0x10;              // +188 holds the turret yaw relative to the hull
inline constexpr u32 GRF_BARREL = 0x20;              // +192 holds the barrel pitch
inline constexpr u32 GRF_SPINNER = 0x80;             // +188 turns by a constant every update
inline constexpr u32 GRF_RETURN_NOW = 0x100;         // comes back at once when destroyed
inline constexpr u32 GRF_RETURN_AT_SAVED = 0x200;    //   and at the saved position
inline constexpr u32 GRF_GUN_KILL = 0x400;           // the kill is counted for the gun too
// Behaviour flags (+148).
inline constexpr u32 GBF_SNAP = 0x1;                  // ground snap pending
inline constexpr u32 GBF_SURFACE_CHECK = 0x2;         // surface check pending
inline constexpr u32 GBF_BLOCKED = 0x4;               // blocked by a hostile type-4 unit
inline constexpr u32 GBF_HOLDING = 0x8;               // holding position
inline constexpr u32 GBF_BEAM = 0x20;                 // the beam attack replaces the AI
inline constexpr u32 GBF_NO_AI = 0x40;                // type 3 in anti-object mode
inline constexpr u32 GBF_PURSUER = 0x80;              // the pursuer's flight replaces the AI
inline constexpr u32 GBF_OWNS_ATTACHED = 0x1000;      // owns the attached object at +184
inline constexpr u32 GBF_HALT = 0x2000;               // surface latch: type-4 movement stops
inline constexpr u32 GBF_SNAP_EVERY_UPDATE = 0x8000;  // snap while the snap keeps changing the height
inline constexpr u32 GBF_SURFACE_LATCH = 0x10000;
// Event flags (+212), besides EVF_KEEP_HEIGHT, EVF_KIND28_HITS_ONLY and EVF_PLAYER_HITS_ONLY.
inline constexpr u32 GEVF_SPINNING_PART = 0x200;  // type 7
// The level-table kind of a type-3 row (+16) that makes a beam attack unit.
inline constexpr s8 kGroundBeamKind = 6;
// The registered-target index (+208) and sink step (+209) of the surface check.
inline constexpr u32 kGroundSurfaceTarget = 208;
inline constexpr u32 kGroundSinkStep = 209;

// ---- the object (ground_object.cpp) ---------------------------------------------------------
GAME_FN(0x088ed6e0, Ground_UnitHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Ground_UnitHandler);  // the class table's handler
// Message 0..27 to block.
GUEST_VAR(0x08a45ff8, u32[28], g_GroundMessageTable);
// The names of class 201's spinning model nodes: six driven, then three turned (12 bytes each).
GUEST_VAR(0x08a45f60, char[9][12], g_GroundSpinnerNodes);
IMAGE_CONST(0x08a45fcc, f32, k_GroundSurfaceMargin);    // a surface above height offset + this sinks the unit
IMAGE_CONST(0x08a45fd0, f32, k_GroundSinkPitchStep);    // a destroyed type-5 unit: pitch per update,
IMAGE_CONST(0x08a45fd4, f32, k_GroundSinkPitchMax);     //   up to this,
IMAGE_CONST(0x08a45fd8, f32, k_GroundSinkDrop);         //   and its fall per update
IMAGE_CONST(0x08a45fdc, f32, k_GroundSpinnerDrawStep);  // class 201: spin angle per draw
IMAGE_CONST(0x08a45fe0, f32, k_GroundNodeDrive);        // its node drive step and target; the billboard size
IMAGE_CONST(0x08a45fe4, f32, k_GroundBeaconX4);         // class 179's billboard point in mission 4,
IMAGE_CONST(0x08a45fe8, f32, k_GroundBeaconY);
IMAGE_CONST(0x08a45fec, f32, k_GroundBeaconZ4);
IMAGE_CONST(0x08a45ff0, f32, k_GroundBeaconX5);  //   and in mission 5
IMAGE_CONST(0x08a45ff4, f32, k_GroundBeaconZ5);
// Class 179's light beam: it runs from the unit's position to the mission's point of the image
// (missions 4 and 5) given relative to g_FocusFarPoint, as the route points are. The beam's
// width, colour and draw flags go with it. The replay draws the same beam for its puppets.
inline constexpr u32 kGroundBeamColour = 0xFFFFFFFFu, kGroundBeamFlags = 11;
// The point's offset from g_FocusFarPoint in a mission that has one (4 or 5); false in others.
bool ground_beacon_offset(s32 mission, Vec4& out);

// ---- binding (ground_binding.cpp) -----------------------------------------------------------
// The row's speed back into the record, for the types that move by one.
GAME_FN(0x088e952c, Ground_ResetSpeed, void, UnitP o, RecordP r, Ptr<u32> row_slot);

// ---- step program and behaviours (ground_behaviour.cpp) -------------------------------------
GAME_FN(0x088e9d94, Ground_MoveToPoint, void, UnitP o, RecordP r, Ptr<u32> row_slot, Ptr<BehaviourEntry> e,
        Vec4P point);
GAME_FN(0x088e9aec, Ground_BhvPatrolPoint, void, UnitP o, RecordP r, Ptr<u32> row_slot, Ptr<BehaviourEntry> e);
GAME_FN(0x088e9f58, Ground_BhvGoToPoint, void, UnitP o, RecordP r, Ptr<u32> row_slot, Ptr<BehaviourEntry> e);
GAME_FN(0x088ea04c, Ground_BhvEngageSlot, void, UnitP o, RecordP r, Ptr<u32> row_slot, Ptr<BehaviourEntry> e);
GAME_FN(0x088ea264, Ground_BhvHold, void, UnitP o, RecordP r, Ptr<u32> row_slot, Ptr<BehaviourEntry> e);
GAME_FN(0x088ea3e8, Ground_BhvGuardHere, void, UnitP o, RecordP r, Ptr<u32> row_slot, Ptr<BehaviourEntry> e);
GAME_FN(0x088ea628, Ground_BhvGoToOffset, void, UnitP o, RecordP r, Ptr<u32> row_slot, Ptr<BehaviourEntry> e);
GAME_FN(0x088ea718, Ground_BhvWarp, void, UnitP o, RecordP r, Ptr<u32> row_slot, Ptr<BehaviourEntry> e);
GAME_FN(0x088ea768, Ground_BhvFaceSlot, void, UnitP o, RecordP r, Ptr<u32> row_slot, Ptr<BehaviourEntry> e);

// The speed of a move step: the entry's speed x this.
IMAGE_CONST(0x08a45e90, f32, k_GroundSpeedScale);

// ---- turning (ground_turning.cpp) -----------------------------------------------------------
GAME_FN(0x088ea8cc, Ground_TurnType2, void, UnitP o, RecordP r, Ptr<UnitParamRow> row);
GAME_FN(0x088ea94c, Ground_TurnType3, void, UnitP o, RecordP r, Ptr<GroundRow3> row);
GAME_FN(0x088eb394, Ground_TurnType4, void, UnitP o, RecordP r, Ptr<GroundRow4> row);
GAME_FN(0x088eb680, Ground_TurnType5, void, UnitP o, RecordP r, Ptr<GroundRow5> row);
GAME_FN(0x088eb8c8, Ground_TurnType6, void, UnitP o, RecordP r, Ptr<GroundRow6> row);
GAME_FN(0x088ebf34, Ground_TurnType7, void, UnitP o, RecordP r, Ptr<GroundRow7> row);
GAME_FN(0x088ec234, Ground_TurnType8, void, UnitP o, RecordP r, Ptr<GroundRow7> row);
GAME_FN(0x088ec368, Ground_TurnType9, void, UnitP o, RecordP r, Ptr<GroundRow9> row);

IMAGE_CONST(0x08a45e94, f32, k_GroundAntiObjectNear);  // type 3: targets farther than this
IMAGE_CONST(0x08a45e98, f32, k_GroundAntiObjectFar);   //   and nearer than this
IMAGE_CONST(0x08a45e9c, f32, k_GroundMountRange);      // type 3: mount angles kept within this of the player
IMAGE_CONST(0x08a45ea0, f32, k_GroundSpinnerStep);     // type 6 with GRF_SPINNER: +188 per update
IMAGE_CONST(0x08a45ea4, f32, k_GroundBankScale);       // type 7: bank target = yaw step x this / yaw rate
IMAGE_CONST(0x08a45ea8, f32, k_GroundBankRollUp);      //   roll step while below the target
IMAGE_CONST(0x08a45eac, f32, k_GroundBankRollDown);    //   and while above it
IMAGE_CONST(0x08a45eb0, f32, k_GroundSpinRange);       // type 7 spinning part: turns within this of the player
IMAGE_CONST(0x08a45eb4, f32, k_GroundSpinAccel);
IMAGE_CONST(0x08a45eb8, f32, k_GroundSpinMaxRate);
IMAGE_CONST(0x08a45ebc, f32, k_GroundSpinWrapAt);
IMAGE_CONST(0x08a45ec0, f32, k_GroundSpinWrapBy);

// ---- movement (ground_movement.cpp) ---------------------------------------------------------
GAME_FN(0x088ec530, Ground_MoveType2, void, UnitP o, RecordP r, Ptr<UnitParamRow> row);
GAME_FN(0x088ec558, Ground_MoveType3, void, UnitP o, RecordP r, Ptr<GroundRow3> row);
GAME_FN(0x088ec5ec, Ground_MoveType4, void, UnitP o, RecordP r, Ptr<GroundRow4> row);
GAME_FN(0x088ec9fc, Ground_MoveType5, void, UnitP o, RecordP r, Ptr<GroundRow5> row);
GAME_FN(0x088eca78, Ground_MoveType6, void, UnitP o, RecordP r, Ptr<GroundRow6> row);
GAME_FN(0x088ecf00, Ground_MoveType7, void, UnitP o, RecordP r, Ptr<GroundRow7> row);
GAME_FN(0x088ed138, Ground_MoveType8, void, UnitP o, RecordP r, Ptr<GroundRow7> row);
GAME_FN(0x088ed258, Ground_MoveType9, void, UnitP o, RecordP r, Ptr<GroundRow9> row);

// The boxes of mission 15 inside which a type-4 unit's surface is checked.
struct GUEST_RECORD GroundSurfaceBox {
  f32 x_min, x_max, z_min, z_max;
};
GUEST_LAYOUT(GroundSurfaceBox, 16, (x_min, 0), (x_max, 4), (z_min, 8), (z_max, 12));
inline constexpr s32 kGroundSurfaceBoxes = 4;
GUEST_VAR(0x08a45eec, GroundSurfaceBox[4], g_GroundSurfaceBoxes);
IMAGE_CONST(0x08a45f2c, f32, k_GroundFixedMountYaw);  // class 233: added to the parent's yaw
