// Mission data as the combat units read it: the mission work block, the placement and unit
// containers the mission loader binds (read in place), the level tables of the units' weapon
// records, the mission script sections with the area and altitude band, and the parameter
// tables by name. Only the fields the unit code uses are named here; the mission code names
// the rest when it is written.
#pragma once
#include "game/engine/config/config.h"
#include "game/layer/game.h"

// ---- the mission work block -----------------------------------------------------------------
// Mission states (+0).
inline constexpr u8 MISSION_STARTING = 1;  // start-up sequence: units ignore hits and hold fire
inline constexpr u8 MISSION_END_PHASE = 2;
inline constexpr u8 MISSION_ENDING = 3;  // end sequence: as MISSION_STARTING

// Mission flag word (+4), the bits the units use.
inline constexpr u32 MISSIONF_METER_CUT_OFF = 0x40;     // mission 12: special weapon 29 is taken away
inline constexpr u32 MISSIONF_PLAYER_INPUT_OFF = 0x80;  // the player's controls are not read
inline constexpr u32 MISSIONF_KIND6_WEAPON = 0x8000;    // read and cleared by the class-233 kind-6 weapon
inline constexpr u32 MISSIONF_COMPANION = 0x40000;      // the companion object is present
inline constexpr u32 MISSIONF_PURSUER_A = 0x100000;     // set by close pursuers
inline constexpr u32 MISSIONF_PURSUER_B = 0x200000;

inline constexpr s32 kMissionCounters = 24;  // counter k is the s16 at +24 + 2k; counter 23 is the meter

// The mission work block: 124 bytes; the entity slot table follows it directly.
struct GUEST_RECORD MissionWork {
  u8 state;                  // +0   MISSION_*
  u8 _1;
  s8 mission_index;          // +2   chooses the per-mission unit rules
  u8 _3;
  u32 flags;                 // +4   MISSIONF_*
  u32 frame_counter;         // +8   +1 per mission update
  s32 end_phase_counter;     // +12
  u8 _16[8];
  s16 counters[23];          // +24  mission counters 0..22
  s16 threat_meter;          // +70  counter 23: the threat meter, 0..100
  s16 flagged_losses;        // +72
  u8 _74[30];
  s8 variant;                // +104 mission (route) variant
  u8 _105[7];
  u8 meter_rise_period;      // +112
  u8 meter_decay_period;     // +113
  u8 _114[2];
  u32 companion_owner;       // +116 unit that owns the companion object
  u32 companion_handle;      // +120 handle of the companion object
};
GUEST_LAYOUT(MissionWork, 124, (state, 0), (mission_index, 2), (flags, 4), (frame_counter, 8), (end_phase_counter, 12),
             (counters, 24), (threat_meter, 70), (flagged_losses, 72), (variant, 104), (meter_rise_period, 112),
             (meter_decay_period, 113), (companion_owner, 116), (companion_handle, 120));

GUEST_VAR(0x08aa4960, MissionWork, g_MissionWork);

// ---- the placement container ----------------------------------------------------------------
// Placement types (+0).
inline constexpr u8 PLACE_PLAYER_START = 0;
inline constexpr u8 PLACE_AIRCRAFT = 1;  // 2..7 and 9 are ground kinds
inline constexpr u8 PLACE_STAGE_TARGET = 8;
inline constexpr s32 kPlacementTypes = 10;

// One placement of the mission: 44 bytes. Its index is the unit's entity slot.
struct GUEST_RECORD MissionPlacement {
  u8 type;               // +0  PLACE_*
  u8 instance_row;       // +1  row of the instance section of this type
  u8 side;               // +2  bits 0-1 side code, bit 7 a flag
  u8 activation;         // +3  bits 0-1 activation mode, bits 4-6 respawn code
  f32 pos_x;             // +4
  f32 pos_y;             // +8
  f32 pos_z;             // +12
  f32 rot_x;             // +16 pitch
  f32 rot_y;             // +20 yaw
  f32 rot_z;             // +24 roll
  u8 route_row;          // +28 step program row, 255 none
  u8 counter_index;      // +29 mission counter, 255 none
  u8 byte30;             // +30 copied to the unit (CombatUnit::placement_byte30)
  s8 unlock_offset;      // +31 negative: none
  u8 target_row;         // +32 stage target row
  u8 unlock_on_kill;     // +33
  u8 _34[2];
  u32 event_flags;       // +36 initial event flags of the unit
  u8 _40[4];
};
GUEST_LAYOUT(MissionPlacement, 44, (type, 0), (instance_row, 1), (side, 2), (activation, 3), (pos_x, 4), (pos_y, 8),
             (pos_z, 12), (rot_x, 16), (rot_y, 20), (rot_z, 24), (route_row, 28), (counter_index, 29), (byte30, 30),
             (unlock_offset, 31), (target_row, 32), (unlock_on_kill, 33), (event_flags, 36));
inline constexpr u8 kPlacementSideMask = 0x03;
inline constexpr u8 kNoRoute = 255;

// An instance record: 20 bytes, one section per placement type 1..9. The fields are those of
// type 1 (aircraft).
struct GUEST_RECORD UnitTypeInstance {
  u8 param_row;       // +0 row of the parameter section of the type
  u8 weapon_level1;   // +1
  u8 weapon_level2;   // +2
  u8 _3;
  u8 attack_level;    // +4
  u8 evasion_level;   // +5
  u8 sequence_row;    // +6
  u8 _7[13];
};
GUEST_LAYOUT(UnitTypeInstance, 20, (param_row, 0), (weapon_level1, 1), (weapon_level2, 2), (attack_level, 4),
             (evasion_level, 5), (sequence_row, 6));

// One step of a behaviour: the entry a step command names. Coordinates and distances are
// integers, world points relative to g_FocusFarPoint; each unit class gives the kinds their
// meanings.
struct GUEST_RECORD BehaviourEntry {
  u8 kind;        // +0
  u8 param;       // +1
  u8 _2[2];
  s32 values[5];  // +4 .. +20
};
GUEST_LAYOUT(BehaviourEntry, 24, (kind, 0), (param, 1), (values, 4));

// A step program (route): 32 step commands; a command below 0xFFDE indexes the behaviour
// entries.
inline constexpr s32 kRouteSteps = 32;
inline constexpr u16 kStepNone = 0xFFFF;
struct GUEST_RECORD StepProgram {
  u16 steps[32];
};
GUEST_LAYOUT(StepProgram, 64, (steps, 0));

// The section table of the placement container.
struct GUEST_RECORD MissionObjTables {
  u32 container;                          // +0
  Ptr<MissionPlacement> placements;       // +4
  Ptr<UnitTypeInstance> instances[9];     // +8 .. +40, placement types 1..9
  Ptr<BehaviourEntry> behaviours;         // +44
  Ptr<StepProgram> routes;                // +48
};
GUEST_LAYOUT(MissionObjTables, 52, (container, 0), (placements, 4), (instances, 8), (behaviours, 44), (routes, 48));

GUEST_VAR(0x08aa52e8, MissionObjTables, g_MissionObjTables);

// The creation parameter of the aircraft and ground unit classes: the object's user word
// points at it while the object is created.
struct GUEST_RECORD UnitSpawnParam {
  Ptr<MissionObjTables> tables;  // +0
  Ptr<s32> index;                // +4 the placement index
  Ptr<Vec4> position;            // +8 start position, 0 for the placement's own
};
GUEST_LAYOUT(UnitSpawnParam, 12, (tables, 0), (index, 4), (position, 8));

// ---- the unit container ---------------------------------------------------------------------
// A unit class record: 12 bytes.
struct GUEST_RECORD UnitClassRecord {
  s16 class_id;         // +0 the unit "type" of the per-class and per-mission rules
  u8 model_row;         // +2 MODEL.PRM row
  u8 destruction_mode;  // +3 255 wreck as it is, 254 vanish, else wreck with a model change
  u8 _4[2];
  s16 size;             // +6
  u8 _8[4];
};
GUEST_LAYOUT(UnitClassRecord, 12, (class_id, 0), (model_row, 2), (destruction_mode, 3), (size, 6));

// The fields every unit parameter row shares; rows are 72 (type 1), 24, 44, 56, 48, 48, 32, 32
// and 28 bytes (types 2..9) long.
struct GUEST_RECORD UnitParamRow {
  s16 class_index;      // +0 row of the class records
  u8 _2[3];
  u8 target_kinds;      // +5
  s16 base_hit_points;  // +6
  u8 _8[2];
  u8 aim_flags;         // +10 bit 0: steer directly
  u8 byte11;            // +11
  f32 engagement_range; // +12
  s8 level_kind1;       // +16 level table of weapon slot 1
  s8 level_row1;        // +17
  s8 level_kind2;       // +18 the same for weapon slot 2
  s8 level_row2;        // +19
  u8 _20[2];
  s8 colour_row;        // +22 the colour argument of the aircraft's model selection
  u8 hud_type;          // +23
};
GUEST_LAYOUT(UnitParamRow, 24, (class_index, 0), (target_kinds, 5), (base_hit_points, 6), (aim_flags, 10), (byte11, 11),
             (engagement_range, 12), (level_kind1, 16), (level_row1, 17), (level_kind2, 18), (level_row2, 19),
             (colour_row, 22), (hud_type, 23));
inline constexpr u32 kUnitParamRowSize[kPlacementTypes] = {0, 72, 24, 44, 56, 48, 48, 32, 32, 28};

// The parameter row of placement type 1 (aircraft): the shared fields and the flight limits.
// Speeds are per update, rates in radians per update.
struct GUEST_RECORD AircraftParamRow {
  UnitParamRow common;    // +0  (+6 the maximum hit points, +10 bit 0: turn by adding angles)
  f32 max_speed;          // +24
  f32 min_speed;          // +28
  f32 cruise_speed;       // +32
  f32 acceleration;       // +36
  f32 deceleration;       // +40
  f32 pitch_up_limit;     // +44 also the turn factor of a banked steer
  f32 pitch_down_limit;   // +48 negative: used with its sign
  f32 pitch_rate_step;    // +52
  f32 roll_limit;         // +56
  f32 roll_rate_step;     // +60
  f32 yaw_limit;          // +64 the largest yaw step of a direct steer
  f32 yaw_rate_step;      // +68
};
GUEST_LAYOUT(AircraftParamRow, 72, (common, 0), (max_speed, 24), (min_speed, 28), (cruise_speed, 32),
             (acceleration, 36), (deceleration, 40), (pitch_up_limit, 44), (pitch_down_limit, 48),
             (pitch_rate_step, 52), (roll_limit, 56), (roll_rate_step, 60), (yaw_limit, 64), (yaw_rate_step, 68));
inline constexpr u8 kAircraftAddAngles = 0x1;  // common.aim_flags: turn by adding the rates to the angles

// The section table of the unit container.
struct GUEST_RECORD MissionNpcTables {
  u32 container;                   // +0
  Ptr<UnitClassRecord> classes;    // +4
  u32 param_rows[9];               // +8 .. +40, placement types 1..9 (kUnitParamRowSize)
  u32 rows96;                      // +44 a section of 96-byte rows
};
GUEST_LAYOUT(MissionNpcTables, 48, (container, 0), (classes, 4), (param_rows, 8), (rows96, 44));

GUEST_VAR(0x08aa5350, MissionNpcTables, g_MissionNpcTables);

// The units' weapon parameter container: seven sections of level records; a table row is four
// consecutive records, one per level 0..3.
inline constexpr s32 kLevelSections = 7;
inline constexpr u32 kLevelRecordSize[kLevelSections] = {24, 16, 20, 16, 16, 16, 24};
inline constexpr s32 kLevels = 4;
struct GUEST_RECORD MissionLevelTables {
  u32 container;    // +0
  u32 sections[7];  // +4 .. +28: section k + 1
};
GUEST_LAYOUT(MissionLevelTables, 32, (container, 0), (sections, 4));

GUEST_VAR(0x08aa5398, MissionLevelTables, g_MissionLevelTables);

// ---- the mission script sections ------------------------------------------------------------
// Section 1: the mission header.
struct GUEST_RECORD MissionHeader {
  u8 _0[8];
  f32 area_size;      // +8
  u8 _12[4];
  f32 area_centre_x;  // +16 offset of the area centre
  f32 area_centre_z;  // +20
};
GUEST_LAYOUT(MissionHeader, 24, (area_size, 8), (area_centre_x, 16), (area_centre_z, 20));

// Section 9: the altitude band of flying units.
struct GUEST_RECORD AltitudeBand {
  f32 floor;    // +0
  f32 ceiling;  // +4
};
GUEST_LAYOUT(AltitudeBand, 8, (floor, 0), (ceiling, 4));

// The section table of the mission script, as far as the units read it: section k's address
// at +4k.
struct GUEST_RECORD MissionScript {
  u32 container;                    // +0 the script container; section 10's count is its s16 +40
  Ptr<MissionHeader> header;        // +4  section 1
  u8 _8[28];
  Ptr<AltitudeBand> altitude_band;  // +36 section 9
  Ptr<u32> section10;               // +40 bits 0-1 of its first word: the type-4 attachment
};
GUEST_LAYOUT(MissionScript, 44, (container, 0), (header, 4), (altitude_band, 36), (section10, 40));

GUEST_VAR(0x08aa5200, MissionScript, g_MissionScript);

// The mission area rectangle that Mission_GetAreaRect fills.
struct GUEST_RECORD AreaRect {
  f32 min_x;  // +0
  f32 min_z;  // +4
  f32 max_x;  // +8
  f32 max_z;  // +12
};
GUEST_LAYOUT(AreaRect, 16, (min_x, 0), (min_z, 4), (max_x, 8), (max_z, 12));

// ---- parameter tables by name ---------------------------------------------------------------
// CONT.PRM: row n is the NUL-padded name of class id n.
struct GUEST_RECORD ContPrmRow {
  char name[32];
};
GUEST_LAYOUT(ContPrmRow, 32, (name, 0));

GUEST_VAR(0x08aa53c0, Ptr<ContPrmRow>, g_ContPrm);
GUEST_VAR(0x08aa53c4, u32, g_UnitAuxRows);  // 16-byte rows
GUEST_VAR(0x08aa53c8, u32, g_ModelPrm);     // MODEL.PRM rows

// ---- functions (declarations; written with the mission code) ---------------------------------
// Writes the mission area rectangle (a default square when no mission is loaded).
GAME_FN(0x0895b864, Mission_GetAreaRect, void, Ptr<AreaRect> rect);
// The outer mission area rectangle.
GAME_FN(0x0895b664, Mission_GetAreaRectOuter, void, Ptr<AreaRect> rect);
// The guest address of a label's text in the current language's message table.
GAME_FN(0x089241c8, MMES_String, u32, s32 label);

// The mission result value at +294 of the configuration block, sign-extended.
GAME_FN(0x08969964, Config_GetShort294, s16, ConfigP c);

// The mission calls of the player's code.
// Ends the mission at once (state MISSION_ENDING, flag 0x100, and more).
GAME_FN(0x08964c94, Mission_RequestEnd, void);
// Counter 0 when work byte +2 is 4, else 0.
GAME_FN(0x0895b4cc, Mission_GetModeCounter, s32);
// Counter 3 in mission 12, else 0.
GAME_FN(0x0895b5d4, Mission_GetSpecialCounter, s32);
// Stops the mission frame counter.
GAME_FN(0x0895b0dc, Mission_StopFrameCounter, void);
// The mission frame counter less 10, never below 0.
GAME_FN(0x0895b110, Mission_GetElapsedFrames, s32);
// Set or clear bit 0x800 of the flag word +212 of the unit of mission slot 10.
GAME_FN(0x08969dec, Mission_SetSlotUnitBit800, void);
GAME_FN(0x08969e24, Mission_ClearSlotUnitBit800, void);
// An entry of the campaign's grading tables for a special flight mode (the player clamps it
// to 0..4).
GAME_FN(0x08969f78, Campaign_PickTimedValue, s32, s32 mode);

// The low four bits of the mission flag word; the units test its low two bits.
GAME_FN(0x0895b15c, Mission_GetFlagsLow, u32);
// The mission flag bits 0x10 and 0x20 (each set for one mission tick).
GAME_FN(0x0895bafc, Mission_GetTickFlags, u32);
// Runs one mission action with the parameter record of that index.
GAME_FN(0x089616d4, Mission_ExecAction, void, s32 opcode, s32 index);
// The radio's answer to a unit event: queues the message of the code (record may be 0).
GAME_FN(0x08934bcc, Radio_OnUnitEvent, void, s32 code, u32 record);
// ---- the unit code's mission calls and statics -------------------------------------------------
// Runs the mission-script actions bound to the slot's destruction event.
GAME_FN(0x0896280c, Mission_RaiseEvent, void, s32 slot);
// 1 when the mount mode of the player's aircraft parameter row (byte +298) is 0.
GAME_FN(0x08969dbc, Mission_IsPlayerMountMode0, s32);
// Adds amount to mission counter index and runs the mission triggers.
GAME_FN(0x08960928, MScript_OpAddCounter, void, u8 index, s16 amount);
// Spawns the unit of placement n into slot n, or moves a live one on (a destroyed one is
// marked for its return).
GAME_FN(0x089604f0, Mission_ActionSpawn, void, u8 slot);
// Sets the step of the slot's step program when the slot is active and has one; a step whose
// command is 0xFFFF resets the step byte to 0.
GAME_FN(0x08960280, MScript_OpUnitSetRoute, void, u8 slot, u8 step);
// Evaluates the mission's trigger tables once.
GAME_FN(0x089624cc, Mission_RunTriggers, void, Ptr<MissionWork> work, Ptr<MissionScript> script);

// An entry of the destruction effect resource, indexed by a class record's model row.
struct GUEST_RECORD DestroyFxEntry {
  s8 a;      // +0
  u8 b;      // +1 the effect kind is 2a + b + 2
  s16 size;  // +2
};
GUEST_LAYOUT(DestroyFxEntry, 4, (a, 0), (b, 1), (size, 2));
// The mission's destruction effect resource (0: none) and its entries (the resource + 16).
GUEST_VAR(0x08aa53b8, u32, g_DestroyFxTable);
GUEST_VAR(0x08aa53bc, Ptr<DestroyFxEntry>, g_DestroyFxEntries);

// The game flow's view of the running mission: non-zero once it has a result (the flag word's
// result bits).
GAME_FN(provisional::Mission_GetResultFlags, Mission_GetResultFlags, u32);

// ---- the mission controller -------------------------------------------------------------------
// One step of the mission scripts and triggers (the controller's update); 1 after a normal step.
GAME_FN(0x08965218, Mission_Tick, s32);
