// The mission system's core, and the mission data as the combat units, the HUD and the script
// read it: the mission work block and its queries, the OMD containers the loaders bind (read
// in place: only the trigger records' fired bytes are written), the placement and unit
// containers, the level tables of the units' weapon records, the mission script's sections
// with the phase headers, goal and end-condition lists, the parameter tables by name, the
// mission controller and the calls it makes into the rest of the mission system.
//
//   mission_work.cpp        the work block's set-up and queries, the area rectangles, the clock
//   mission_data.cpp        load entries, archive readers, binders, unpacking, model preload,
//                           and the bounded section counts every reader takes
//   mission_controller.cpp  the controller object: create, tick, frame update, forced end,
//                           teardown
//   mission_goals.cpp       goal and end-condition lists
#pragma once
#include "game/engine/config/config.h"
#include "game/engine/objects/object_manager.h"
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"
#include "game/layer/provisional/mission_core.h"

// ---- the mission work block -----------------------------------------------------------------
// Mission states (+0). States only move forward: 0, 1, 2, 3, or from 0 or 2 straight to 3.
inline constexpr u8 MISSION_PHASE1 = 0;
inline constexpr u8 MISSION_TRANSITION = 1;  // between the phases: units ignore hits and hold fire
inline constexpr u8 MISSION_PHASE2 = 2;
inline constexpr u8 MISSION_RESULT = 3;  // a result sequence plays: as MISSION_TRANSITION

// Results (+1), published when the result sequence has finished.
inline constexpr u8 MISSION_RESULT_NONE = 0;
inline constexpr u8 MISSION_RESULT_CLEARED = 1;
inline constexpr u8 MISSION_RESULT_ENDED = 2;

// Mission flag word (+4).
inline constexpr u32 MISSIONF_PLAY_MODE0 = 0x1;  // launch bits, set at initialisation
inline constexpr u32 MISSIONF_PLAY_MODE1 = 0x2;
inline constexpr u32 MISSIONF_MAP_LAUNCH = 0x4;  // launched from the map screen
inline constexpr u32 MISSIONF_MULTIPLAYER = 0x8;
inline constexpr u32 MISSIONF_TIME_WARN1 = 0x10;     // 300 ticks or fewer left (more than 150), this tick
inline constexpr u32 MISSIONF_TIME_WARN2 = 0x20;     // 150 ticks or fewer left (more than 0), this tick
inline constexpr u32 MISSIONF_METER_CUT_OFF = 0x40;  // set by the radio; mission 12: special weapon 29 is taken away
inline constexpr u32 MISSIONF_PLAYER_INPUT_OFF =
    0x80;                                       // the player's controls are not read (until the control release)
inline constexpr u32 MISSIONF_CLEARED = 0x100;  // result bits 0x100..0x4000
inline constexpr u32 MISSIONF_TIME_UP = 0x200;
inline constexpr u32 MISSIONF_LOST = 0x400;
inline constexpr u32 MISSIONF_OUT_OF_AREA = 0x800;
inline constexpr u32 MISSIONF_LOST_VARIANT = 0x1000;  // lost, with the flight block's +62 at -1
inline constexpr u32 MISSIONF_COUNTER_END = 0x2000;   // a counter end condition
inline constexpr u32 MISSIONF_START_END = 0x4000;     // ended by START (map-screen launch)
inline constexpr u32 MISSIONF_KIND6_WEAPON =
    0x8000;  // set at initialisation; read and cleared by the class-233 kind-6 weapon
inline constexpr u32 MISSIONF_HUD_LABEL_A = 0x10000;  // HUD label mode (script opcode 32)
inline constexpr u32 MISSIONF_HUD_LABEL_B = 0x20000;
inline constexpr u32 MISSIONF_RADAR_MARK = 0x40000;    // the radar mark (+116) waits for the radar
inline constexpr u32 MISSIONF_RADIO_80000 = 0x80000;   // set by the radio
inline constexpr u32 MISSIONF_METER_HELD = 0x100000;   // the meter does not fall this tick (set by close pursuers)
inline constexpr u32 MISSIONF_METER_RISES = 0x200000;  // ... and rises
inline constexpr u32 MISSIONF_HAZARD_REQUEST = 0x400000;
inline constexpr u32 MISSIONF_HAZARD_OFF = 0x800000;
inline constexpr u32 MISSIONF_FRAMES_FROZEN = 0x1000000;  // the frame counter stands still

inline constexpr u32 kMissionResultMask = 0x3F00;  // the published result
inline constexpr u32 kMissionEndMask = 0x3E00;     // ended otherwise than by a clear
inline constexpr u32 kMissionFailMask = 0x1E00;    // a failure: the world stops during the sequence
inline constexpr u32 kMissionLaunchMask = 0xF;

inline constexpr s32 kMissionCounters = 24;  // counter k is the s16 at +24 + 2k; counter 23 is the meter
inline constexpr s32 kMissionMeterCounter = 23;
inline constexpr s16 kMissionEndDelay = 180;  // ticks of the end sequence unless an end condition chose others

// The mission work block: 124 bytes; the entity slot table follows it directly.
struct GUEST_RECORD MissionWork {
  u8 state;                // +0   MISSION_*
  u8 result;               // +1   MISSION_RESULT_*
  s8 mission_index;        // +2   the campaign index (0..30): chooses the per-mission rules
  u8 retry_count;          // +3   kept by Mission_InitWork
  u32 flags;               // +4   MISSIONF_*
  u32 frame_counter;       // +8   ticks since the mission began; stops in state 3
  s32 phase2_counter;      // +12  ticks since phase 2 began
  s32 time_limit;          // +16  ticks; set when the placements are spawned
  u32 timer_bits;          // +20  bit n: counter n counts up once per tick
  s16 counters[23];        // +24  script counters 0..22 (22: the hazard step's one-tick marking request)
  s16 meter_value;         // +70  counter 23: the meter, 0..100
  s16 target_tally;        // +72  destroyed units whose placement is marked as a target
  s16 sequence_counter;    // +74  ticks of the running result sequence
  f32 meter_phase1;        // +76  last meter value given to the HUD in state 0
  f32 meter_phase2;        // +80  ... in state 2
  s32 goal_time1;          // +84  frame counter when the phase-1 goals were met
  s32 goal_time2;          // +88  phase-2 counter when the phase-2 goals were met
  s32 clear_time;          // +92  frame counter when the last phase's goals were met
  CampaignP progress;      // +96  the working campaign progress, g_Config +568
  u32 stats;               // +100 the mission statistics block, g_Config +664
  s8 variant;              // +104 route variant 0..7, from the campaign progress
  u8 start_lock;           // +105 non-zero: START does not end a map-screen launch
  s16 spare;               // +106
  s16 transition_counter;  // +108 ticks of the phase transition
  s16 end_delay;           // +110 length of the end sequence, kMissionEndDelay by default
  u8 meter_rise_period;    // +112 ticks per meter step up
  u8 meter_fall_period;    // +113 ticks per meter step down; 0 means 10
  s16 hazard_counter;      // +114 ticks since a hazard request
  u32 radar_mark;          // +116 the object handed once to the radar with MISSIONF_RADAR_MARK
  u32 marker_handle;       // +120 handle of the marker object the units create; the null handle at first
};
GUEST_LAYOUT(MissionWork, 124, (state, 0), (result, 1), (mission_index, 2), (retry_count, 3), (flags, 4),
             (frame_counter, 8), (phase2_counter, 12), (time_limit, 16), (timer_bits, 20), (counters, 24),
             (meter_value, 70), (target_tally, 72), (sequence_counter, 74), (meter_phase1, 76), (meter_phase2, 80),
             (goal_time1, 84), (goal_time2, 88), (clear_time, 92), (progress, 96), (stats, 100), (variant, 104),
             (start_lock, 105), (spare, 106), (transition_counter, 108), (end_delay, 110), (meter_rise_period, 112),
             (meter_fall_period, 113), (hazard_counter, 114), (radar_mark, 116), (marker_handle, 120));
using MissionWorkP = Ptr<MissionWork>;

GUEST_VAR(0x08aa4960, MissionWork, g_MissionWork);
// The effect code's name of the marker handle.
GUEST_VAR_ALIAS_VIEW(0x08aa4960 + 120, u32, g_FxUnitEffectHandle);

// Counter n of a work block as the goal and end-condition lists read it: the s16 at +24 + 2n,
// so that n = 24 is the target tally; an index whose s16 lies outside the block reads 0.
s16 mission_counter(MissionWorkP work, s32 n);
// A difficulty as an index of the per-difficulty columns (0..3): the saved byte may hold
// anything, and any other value reads column 0.
inline s32 mission_difficulty_column(s32 difficulty) { return difficulty >= 0 && difficulty <= 3 ? difficulty : 0; }

// ---- OMD containers -------------------------------------------------------------------------
// An OMD container: a header word, then for section k = 1..N at +4k its record count and its
// start in 32-bit words from the container (both signed). A section table made from it holds
// the container's address in entry 0 and the address of section k in entry k.
struct GUEST_RECORD OmdSection {
  s16 count;        // +0 0 or less: an empty section
  s16 word_offset;  // +2 the section starts at container + 4 × this
};
GUEST_LAYOUT(OmdSection, 4, (count, 0), (word_offset, 2));

// The usable record count of section k of a section table: 0 for a count of 0 or less, and no
// more records than lie inside the container's registered block (the registry entry that holds
// the container gives its size; a container the registry does not hold has none). The counts
// come from the disc: every reader of a section's count takes it from here.
s32 omd_count(Game g, u32 table, s32 section, u32 record_size);
// The address of record i of section k, or 0 when the record would not lie wholly inside the
// container's registered block. Past the section's count it reads on into what follows, as the
// game does.
u32 omd_record(Game g, u32 table, s32 section, s32 index, u32 record_size);

// ---- the placement container ----------------------------------------------------------------
// Placement types (+0).
inline constexpr u8 PLACE_PLAYER_START = 0;
inline constexpr u8 PLACE_AIRCRAFT = 1;  // 2..7 and 9 are ground kinds
inline constexpr u8 PLACE_STAGE_TARGET = 8;
inline constexpr s32 kPlacementTypes = 10;

// One placement of the mission: 44 bytes. Its index is the unit's entity slot.
struct GUEST_RECORD MissionPlacement {
  u8 type;            // +0  PLACE_*
  u8 instance_row;    // +1  row of the instance section of this type
  u8 side;            // +2  bits 0-1 side code, bit 7 a flag
  u8 activation;      // +3  bits 0-1 activation mode, bits 4-6 respawn code
  f32 pos_x;          // +4
  f32 pos_y;          // +8
  f32 pos_z;          // +12
  f32 rot_x;          // +16 pitch
  f32 rot_y;          // +20 yaw
  f32 rot_z;          // +24 roll
  u8 route_row;       // +28 step program row, 255 none
  u8 counter_index;   // +29 mission counter, 255 none
  u8 byte30;          // +30 copied to the unit (CombatUnit::placement_byte30)
  s8 unlock_offset;   // +31 negative: none
  u8 target_row;      // +32 stage target row
  u8 unlock_on_kill;  // +33
  u8 _34[2];
  u32 event_flags;  // +36 initial event flags of the unit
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
  u8 param_row;      // +0 row of the parameter section of the type
  u8 weapon_level1;  // +1
  u8 weapon_level2;  // +2
  u8 _3;
  u8 attack_level;   // +4
  u8 evasion_level;  // +5
  u8 sequence_row;   // +6
  u8 _7[13];
};
GUEST_LAYOUT(UnitTypeInstance, 20, (param_row, 0), (weapon_level1, 1), (weapon_level2, 2), (attack_level, 4),
             (evasion_level, 5), (sequence_row, 6));

// One step of a behaviour: the entry a step command names. Coordinates and distances are
// integers, world points relative to g_FocusFarPoint; each unit class gives the kinds their
// meanings.
struct GUEST_RECORD BehaviourEntry {
  u8 kind;   // +0
  u8 param;  // +1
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
  u32 container;                       // +0
  Ptr<MissionPlacement> placements;    // +4
  Ptr<UnitTypeInstance> instances[9];  // +8 .. +40, placement types 1..9
  Ptr<BehaviourEntry> behaviours;      // +44
  Ptr<StepProgram> routes;             // +48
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
  s16 size;  // +6
  u8 _8[4];
};
GUEST_LAYOUT(UnitClassRecord, 12, (class_id, 0), (model_row, 2), (destruction_mode, 3), (size, 6));

// The fields every unit parameter row shares; rows are 72 (type 1), 24, 44, 56, 48, 48, 32, 32
// and 28 bytes (types 2..9) long.
struct GUEST_RECORD UnitParamRow {
  s16 class_index;  // +0 row of the class records
  u8 _2[3];
  u8 target_kinds;      // +5
  s16 base_hit_points;  // +6
  u8 _8[2];
  u8 aim_flags;          // +10 bit 0: steer directly
  u8 byte11;             // +11
  f32 engagement_range;  // +12
  s8 level_kind1;        // +16 level table of weapon slot 1
  s8 level_row1;         // +17
  s8 level_kind2;        // +18 the same for weapon slot 2
  s8 level_row2;         // +19
  u8 _20[2];
  s8 colour_row;  // +22 the colour argument of the aircraft's model selection
  u8 hud_type;    // +23
};
GUEST_LAYOUT(UnitParamRow, 24, (class_index, 0), (target_kinds, 5), (base_hit_points, 6), (aim_flags, 10), (byte11, 11),
             (engagement_range, 12), (level_kind1, 16), (level_row1, 17), (level_kind2, 18), (level_row2, 19),
             (colour_row, 22), (hud_type, 23));
inline constexpr u32 kUnitParamRowSize[kPlacementTypes] = {0, 72, 24, 44, 56, 48, 48, 32, 32, 28};

// The parameter row of placement type 1 (aircraft): the shared fields and the flight limits.
// Speeds are per update, rates in radians per update.
struct GUEST_RECORD AircraftParamRow {
  UnitParamRow common;   // +0  (+6 the maximum hit points, +10 bit 0: turn by adding angles)
  f32 max_speed;         // +24
  f32 min_speed;         // +28
  f32 cruise_speed;      // +32
  f32 acceleration;      // +36
  f32 deceleration;      // +40
  f32 pitch_up_limit;    // +44 also the turn factor of a banked steer
  f32 pitch_down_limit;  // +48 negative: used with its sign
  f32 pitch_rate_step;   // +52
  f32 roll_limit;        // +56
  f32 roll_rate_step;    // +60
  f32 yaw_limit;         // +64 the largest yaw step of a direct steer
  f32 yaw_rate_step;     // +68
};
GUEST_LAYOUT(AircraftParamRow, 72, (common, 0), (max_speed, 24), (min_speed, 28), (cruise_speed, 32),
             (acceleration, 36), (deceleration, 40), (pitch_up_limit, 44), (pitch_down_limit, 48),
             (pitch_rate_step, 52), (roll_limit, 56), (roll_rate_step, 60), (yaw_limit, 64), (yaw_rate_step, 68));
inline constexpr u8 kAircraftAddAngles = 0x1;  // common.aim_flags: turn by adding the rates to the angles

// The section table of the unit container.
struct GUEST_RECORD MissionNpcTables {
  u32 container;                 // +0
  Ptr<UnitClassRecord> classes;  // +4
  u32 param_rows[9];             // +8 .. +40, placement types 1..9 (kUnitParamRowSize)
  u32 rows96;                    // +44 a section of 96-byte rows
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
// Sections 1 and 2: the phase headers (of section 2 only the time limit is read). The area is
// taken from the phase-1 header in both phases.
inline constexpr u8 kGoalsLeadToClear = 0;
inline constexpr u8 kGoalsLeadToPhase2 = 1;  // any other value: met goals do nothing
struct GUEST_RECORD MissionHeader {
  u8 _0;
  u8 goals_lead_to;  // +1  what the phase-1 goals lead to (kGoalsLeadTo*)
  u8 _2;
  u8 radio_byte;      // +3  read by the radio
  s32 time_limit;     // +4  ticks
  f32 area_size_x;    // +8  the area's size along x (divided for the half size)
  f32 area_size_z;    // +12 along z
  f32 area_centre_x;  // +16 offset of the area centre
  f32 area_centre_z;  // +20
  s16 control_frame;  // +24 the frame counter value at which the player gets control
  s16 clear_delay;    // +26 ticks from a clear to the start of the closing fade
};
GUEST_LAYOUT(MissionHeader, 28, (goals_lead_to, 1), (radio_byte, 3), (time_limit, 4), (area_size_x, 8),
             (area_size_z, 12), (area_centre_x, 16), (area_centre_z, 20), (control_frame, 24), (clear_delay, 26));

// Sections 3 and 4 (goals) and 5 and 6 (end conditions): 24-byte records; the target for
// difficulty d is target[d].
inline constexpr s16 GOAL_NEVER = 0;  // the list is not met, whatever came before
inline constexpr s16 GOAL_TALLY = 1;  // target tally ≥ target
inline constexpr s16 GOAL_SCORE = 2;  // score (g_Config +280) ≥ target
inline constexpr s16 GOAL_REACH = 3;  // the player within a radius of a point: x, z, radius at target[0..2]
inline constexpr s16 GOAL_COUNTER_AT_LEAST = 4;
inline constexpr s16 GOAL_COUNTER_AT_MOST = 5;
inline constexpr s16 GOAL_TIME = 6;  // the phase's time ≥ target seconds
struct GUEST_RECORD MissionGoal {
  s16 kind;       // +0 GOAL_*; 7 and above are ignored
  s16 counter;    // +2 counter index of kinds 4 and 5
  s32 target[4];  // +4 per difficulty
  u8 _20[4];
};
GUEST_LAYOUT(MissionGoal, 24, (kind, 0), (counter, 2), (target, 4));

inline constexpr s16 END_NONE = 0;  // the result is 0, whatever came before
inline constexpr s16 END_ANY = 1;   // lost, out of the area, or out of time
inline constexpr s16 END_LOST = 2;
inline constexpr s16 END_AREA = 3;
inline constexpr s16 END_TIME = 4;
inline constexpr s16 END_COUNTER_AT_LEAST = 5;  // counter ≥ target
inline constexpr s16 END_COUNTER_AT_MOST = 6;   // target ≥ counter
struct GUEST_RECORD MissionEndCondition {
  s16 kind;       // +0 END_*; 7 and above do nothing
  s16 counter;    // +2 counter index of kinds 5 and 6
  s32 target[4];  // +4 per difficulty
  s16 end_delay;  // +20 kinds 5 and 6: 0 means 180 ticks, v means v + 40
  u8 _22[2];
};
GUEST_LAYOUT(MissionEndCondition, 24, (kind, 0), (counter, 2), (target, 4), (end_delay, 20));

// Section 8: the HUD meter definitions. The first record of the running phase (0 any, 1 phase 1
// only, 2 phase 2 only) drives the meter; the first of phase 0 or 1 gives the meter's start value.
struct GUEST_RECORD MissionMeterDef {
  u8 phase;  // +0
  u8 _1[3];
  s32 full_scale;   // +4 the value of counter 23 that fills the meter
  u16 start_value;  // +8 counter 23 at the mission's start
  u8 _10[2];
};
GUEST_LAYOUT(MissionMeterDef, 12, (phase, 0), (full_scale, 4), (start_value, 8));

// Section 9: the altitude band of flying units.
struct GUEST_RECORD AltitudeBand {
  f32 floor;    // +0
  f32 ceiling;  // +4
};
GUEST_LAYOUT(AltitudeBand, 8, (floor, 0), (ceiling, 4));

// Section 11: the recommended ratings the hangar compares with the loadout's bonuses.
struct GUEST_RECORD MissionRatings {
  u8 air;     // +0 air-to-air
  u8 ground;  // +1 air-to-ground
};
GUEST_LAYOUT(MissionRatings, 2, (air, 0), (ground, 1));

// The section table of the mission script: 57 sections, section k's address at +4k.
inline constexpr s32 kScriptSections = 57;
inline constexpr s32 kSecHeader1 = 1;
inline constexpr s32 kSecHeader2 = 2;
inline constexpr s32 kSecGoals1 = 3;
inline constexpr s32 kSecGoals2 = 4;
inline constexpr s32 kSecEnds1 = 5;
inline constexpr s32 kSecEnds2 = 6;
inline constexpr s32 kSecGradeRule = 7;
inline constexpr s32 kSecMeters = 8;  // 12-byte meter definitions
inline constexpr s32 kSecAltitude = 9;
inline constexpr s32 kSecRadio = 10;  // radio settings: its first word is the radio flag word
inline constexpr s32 kSecRatings = 11;
inline constexpr s32 kSecScoreBonus = 12;  // s16 per grade 0..3
inline constexpr s32 kSecOpcodes = 13;     // 13..45: the parameter table of opcode (section - 13)
inline constexpr s32 kScriptOpcodes = 33;
inline constexpr s32 kSecTriggers = 46;  // 46..57: the twelve trigger tables
inline constexpr s32 kTriggerTables = 12;
inline constexpr u32 kTriggerRecordSize[kTriggerTables] = {12, 8, 12, 20, 16, 16, 12, 20, 20, 12, 12, 12};
struct GUEST_RECORD MissionScript {
  u32 container;                    // +0   the script container
  Ptr<MissionHeader> header;        // +4   section 1: phase 1
  Ptr<MissionHeader> header2;       // +8   section 2: phase 2
  Ptr<MissionGoal> goals1;          // +12  section 3
  Ptr<MissionGoal> goals2;          // +16  section 4
  Ptr<MissionEndCondition> ends1;   // +20  section 5
  Ptr<MissionEndCondition> ends2;   // +24  section 6
  u32 grade_rule;                   // +28  section 7
  Ptr<MissionMeterDef> meters;      // +32  section 8
  Ptr<AltitudeBand> altitude_band;  // +36  section 9
  Ptr<u32> section10;               // +40  section 10: bits 0-1 of its first word also the type-4 attachment
  Ptr<MissionRatings> ratings;      // +44  section 11
  Ptr<s16> score_bonus;             // +48  section 12
  u32 opcode_params[33];            // +52  sections 13..45
  u32 triggers[12];                 // +184 sections 46..57
};
GUEST_LAYOUT(MissionScript, 232, (container, 0), (header, 4), (header2, 8), (goals1, 12), (goals2, 16), (ends1, 20),
             (ends2, 24), (grade_rule, 28), (meters, 32), (altitude_band, 36), (section10, 40), (ratings, 44),
             (score_bonus, 48), (opcode_params, 52), (triggers, 184));
using MissionScriptP = Ptr<MissionScript>;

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

// An entry of the destruction effect resource, indexed by a class record's model row.
struct GUEST_RECORD DestroyFxEntry {
  s8 a;      // +0
  u8 b;      // +1 the effect kind is 2a + b + 2
  s16 size;  // +2
};
GUEST_LAYOUT(DestroyFxEntry, 4, (a, 0), (b, 1), (size, 2));
// The mission's model resource, the destruction effect table (0: none), and its entries (the
// resource + 16).
GUEST_VAR(0x08aa53b8, u32, g_DestroyFxTable);
GUEST_VAR(0x08aa53bc, Ptr<DestroyFxEntry>, g_DestroyFxEntries);

// ---- loading and binding (mission_data.cpp) -------------------------------------------------
// The load variant: 0 after the load entries A and B, 1 after C; it chooses the script and
// placement containers, also when the controller binds the tables again.
GUEST_VAR(provisional::g_MissionLoadVariant, u32, g_MissionLoadVariant);

// The loader's names of the bound tables, over the globals the units declare.
GUEST_VAR_ALIAS_VIEW(0x08aa5380, u32[6], g_MissionUnitGroups);  // g_MissionSeqTables
GUEST_VAR_ALIAS(g_MissionLevelTables, g_MissionUnitRecords);
GUEST_VAR_ALIAS_VIEW(0x08aa53b8, u32[2], g_MissionModelTable);  // g_DestroyFxTable, g_DestroyFxEntries
GUEST_VAR_ALIAS(g_UnitAuxRows, g_MissionAuxPrm);
GUEST_VAR_ALIAS_VIEW(0x08a9ede0, u32[6], g_EntityParamTables);  // g_BeamTable .. g_DevicePulseTable

// Sections of the placement container (g_MissionObjTables) and the unit container
// (g_MissionNpcTables): placement type t (1..9) uses section t + 1 of both.
inline constexpr s32 kObjSecPlacements = 1;  // 44-byte placements: the mission's placement count
inline constexpr u32 kPlacementSize = 44;
inline constexpr u32 kTypeRecordSize = 20;  // per-type records of the placement container
inline constexpr s32 kNpcSecModels = 1;     // 12-byte model records (UnitClassRecord)
inline constexpr u32 kModelRecordSize = 12;
inline constexpr s32 kModelIds = 134;  // 0..39 aircraft, 40..133 MODEL.PRM rows
inline constexpr s32 kFirstModelPrmId = 40;
inline constexpr u32 kModelPrmRowSize = 8;

// The names the loaders read and look up: the image's are not known, these are chosen (the
// archive's files and resources must carry them). Formats take their values in the order given.
GUEST_VAR(provisional::k_MissionCommonFile, char[32], k_MissionCommonFile);          // the fixed file of entry A
GUEST_VAR(provisional::k_MissionFileFormat, char[32], k_MissionFileFormat);          // (mode byte 327, mission id)
GUEST_VAR(provisional::k_MissionTextFormat, char[32], k_MissionTextFormat);          // (language code)
GUEST_VAR(provisional::k_MissionSpecialFormat, char[32], k_MissionSpecialFormat);    // (session bytes 1, 2, 3)
GUEST_VAR(provisional::k_MissionWorkBlockName, char[32], k_MissionWorkBlockName);    // the 256 KiB block of entry A
GUEST_VAR(provisional::k_MissionLanguageCodes, char[7][4], k_MissionLanguageCodes);  // by Config_Language
GUEST_VAR(provisional::k_MissionScriptName, char[32], k_MissionScriptName);          // variant 0
GUEST_VAR(provisional::k_MissionScriptNameC, char[32], k_MissionScriptNameC);        // variant 1
GUEST_VAR(provisional::k_MissionObjName, char[32], k_MissionObjName);                // variant 0
GUEST_VAR(provisional::k_MissionObjNameC, char[32], k_MissionObjNameC);              // variant 1
GUEST_VAR(provisional::k_MissionNpcName, char[32], k_MissionNpcName);                // "NPCOBJ.OMD"
GUEST_VAR(provisional::k_MissionSeqName, char[32], k_MissionSeqName);                // the five-section unit container
GUEST_VAR(provisional::k_MissionLevelName, char[32], k_MissionLevelName);            // the seven-section unit container
GUEST_VAR(provisional::k_MissionModelResName, char[32], k_MissionModelResName);      // g_MissionModelTable's resource
GUEST_VAR(provisional::k_MissionParamNames, char[6][16], k_MissionParamNames);       // g_EntityParamTables' resources
GUEST_VAR(provisional::k_MissionContPrmName, char[32], k_MissionContPrmName);        // "CONT.PRM"
GUEST_VAR(provisional::k_MissionAuxPrmName, char[32], k_MissionAuxPrmName);          // g_MissionAuxPrm's resource
GUEST_VAR(provisional::k_MissionModelPrmName, char[32], k_MissionModelPrmName);      // "MODEL.PRM"
GUEST_VAR(provisional::k_MissionAircraftFormat, char[32], k_MissionAircraftFormat);  // (aircraft model id)
GUEST_VAR(provisional::k_MissionColourFormats, char[4][16], k_MissionColourFormats);  // colours 0..3 (model id)

// The three load entries (the flow and the front end call one, then the preload): read the
// mission's archive files, bind the tables, keep the variant.
GAME_FN(provisional::Mission_Load, Mission_Load, void);
GAME_FN(provisional::Mission_LoadB, Mission_LoadB, void);
GAME_FN(provisional::Mission_LoadC, Mission_LoadC, void);
// Their archive readers: A the fixed file, the mission file, its language file and the named
// work block; B the mission file only; C the special mission's file.
GAME_FN(provisional::Mission_ReadArchive, Mission_ReadArchive, void);
GAME_FN(provisional::Mission_ReadArchiveB, Mission_ReadArchiveB, void);
GAME_FN(provisional::Mission_ReadArchiveC, Mission_ReadArchiveC, void);
// Binds the NPC, unit and script tables, then resets the work block and empties the entity
// slots: 1, or 0 when the NPC binder fails.
GAME_FN(0x0895c098, Mission_BindTables, s32, s32 variant);
// Bind the tables from the registered resources (an absent one leaves 0): both return 1.
GAME_FN(0x089669c4, Mission_BindNpcTables, s32, s32 variant);
GAME_FN(0x08966cbc, Mission_BindObjTables, s32, s32 variant);
// Fill a section table of 13, 12, 8, 6 or 58 entries from a container (0: all entries 0); the
// script's also copies byte 0 into byte 1 of every trigger record (its fired byte).
GAME_FN(provisional::OMD_UnpackSections12, OMD_UnpackSections12, void, u32 container, Ptr<u32> table);
GAME_FN(provisional::OMD_UnpackSections11, OMD_UnpackSections11, void, u32 container, Ptr<u32> table);
GAME_FN(provisional::OMD_UnpackSections7, OMD_UnpackSections7, void, u32 container, Ptr<u32> table);
GAME_FN(provisional::OMD_UnpackSections5, OMD_UnpackSections5, void, u32 container, Ptr<u32> table);
GAME_FN(provisional::OMD_UnpackScript, OMD_UnpackScript, void, u32 container, Ptr<u32> table);
// 1 when the script and placement containers are bound.
GAME_FN(provisional::Mission_IsLoaded, Mission_IsLoaded, s32);
// The recommended air-to-air and air-to-ground ratings; 255 when nothing is bound.
GAME_FN(provisional::Mission_GetAirRating, Mission_GetAirRating, s32);
GAME_FN(provisional::Mission_GetGroundRating, Mission_GetGroundRating, s32);
// Loads every model the placements will need, each file once, by ascending model id.
GAME_FN(provisional::Mission_StartModelPreload, Mission_StartModelPreload, void);
GAME_FN(provisional::Mission_PreloadModels, Mission_PreloadModels, void);

// ---- the work block's set-up and queries (mission_work.cpp) ---------------------------------
// The outer mission rectangle (min x, min z, max x, max z) the end conditions test.
GUEST_VAR(provisional::g_MissionAreaOuter, AreaRect, g_MissionAreaOuter);

// The static initialiser of the controller's module (acts on (1, 0xFFFF) only) and its entry
// in the start-up's constructor list.
GAME_FN(provisional::Mission_StaticInit, Mission_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(provisional::Mission_GlobalCtor, Mission_GlobalCtor, void);
GAME_REACHED_BY_ADDRESS(Mission_GlobalCtor);  // the constructor list's entry
// Resets the work block for a new mission (the retry count survives).
GAME_FN(provisional::Mission_InitWork, Mission_InitWork, void, MissionWorkP work);
// Sets MISSIONF_FRAMES_FROZEN.
GAME_FN(0x0895b0dc, Mission_StopFrameCounter, void);
// The frame counter less 10, never below 0.
GAME_FN(0x0895b110, Mission_GetElapsedFrames, s32);
// The launch bits (flag word & 0xF); the units test its low two bits.
GAME_FN(0x0895b15c, Mission_GetFlagsLow, u32);
// The radio flag word (the first word of script section 10), 0 when nothing is bound.
GAME_FN(provisional::Mission_GetRadioFlags, Mission_GetRadioFlags, u32);
GAME_ALIAS(Mission_GetRadioFlags, Mission_GetRadioTable);  // the replay recorder's name
// The special unit's slot: 4 in campaign index 16, 3 in 3, else 255.
GAME_FN(provisional::Mission_GetSpecialUnitSlot, Mission_GetSpecialUnitSlot, s32, s32 index);
// 2 for 2, 6 for 3, 39 for 8, 2 for 16, else 255 (nothing calls it).
GAME_FN(provisional::Mission_MapIndexValue, Mission_MapIndexValue, s32, s32 index);
// Radar slot n (0..11) of campaign index 4: slot n + 2; -1 otherwise.
GAME_FN(provisional::Mission_GetRadarSlot, Mission_GetRadarSlot, s32, s32 n);
// The object of radar slot n, 0 without one.
GAME_FN(provisional::Mission_GetSlotObject, Mission_GetSlotObject, u32, s32 n);
// Counter 0 in campaign index 4, else 0.
GAME_FN(0x0895b4cc, Mission_GetModeCounter, s32);
// Counter 3 in mission id 12, else 0.
GAME_FN(0x0895b5d4, Mission_GetSpecialCounter, s32);
// The radar mark once (clearing it and MISSIONF_RADAR_MARK), else 0.
GAME_FN(provisional::Mission_TakeRadarRefresh, Mission_TakeRadarRefresh, u32);
// The result bits (flag word & 0x3F00) once the result sequence has finished, else 0.
GAME_FN(provisional::Mission_GetResultFlags, Mission_GetResultFlags, u32);
// The clock warnings of this tick (flag word & 0x30).
GAME_FN(0x0895bafc, Mission_GetTickFlags, u32);
// Ticks left of the running phase's time limit, never below 0.
GAME_FN(provisional::Mission_GetRemainingFrames, Mission_GetRemainingFrames, s32);
// The score target of the running phase's goals (its first kind-2 goal), -1 without one.
GAME_FN(provisional::Mission_GetScoreTarget, Mission_GetScoreTarget, s32);
// Write the mission area rectangle or the outer one (a default square when nothing is bound):
// 1, or 0 for a null rectangle.
GAME_FN(0x0895b864, Mission_GetAreaRect, s32, Ptr<AreaRect> rect);
GAME_FN(0x0895b664, Mission_GetAreaRectOuter, s32, Ptr<AreaRect> rect);
// The outer rectangle's margin.
GAME_FN(provisional::Mission_GetAreaMargin, Mission_GetAreaMargin, f32);
// The mission score (the s32 at g_Config +280) and a match's end time (+272, µs; -1 no limit).
GAME_FN(provisional::Config_GetWord280, Config_GetWord280, s32, ConfigP c);
GAME_FN(provisional::Config_GetWord272, Config_GetWord272, s32, ConfigP c);

// ---- the controller (mission_controller.cpp) ------------------------------------------------
// The controller object's handler (no class id of its own is known: the flow spawns it):
// create binds and spawns, update runs the tick, destroy tears down.
GAME_FN(provisional::Mission_ObjectHandler, Mission_ObjectHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Mission_ObjectHandler);  // a class record's handler
// One mission tick; always 1 (the 60 FPS mode's wrapper relies on it).
GAME_FN(0x08965218, Mission_Tick, s32);
// The tick's first step: the START abort, goals and end conditions, the late loss.
GAME_FN(0x08964cc0, Mission_FrameUpdate, void);
// End the mission as cleared (state 3, MISSIONF_CLEARED); RequestEnd is the player code's call.
GAME_FN(provisional::Mission_ForceEnd, Mission_ForceEnd, void);
GAME_FN(0x08964c94, Mission_RequestEnd, void);
// Empties the entity slots and stops the mission's music and sounds.
GAME_FN(provisional::Mission_Teardown, Mission_Teardown, void);

// ---- goals and end conditions (mission_goals.cpp) -------------------------------------------
// 1 when a goal list is met.
GAME_FN(provisional::Mission_CheckGoals, Mission_CheckGoals, s32, Ptr<MissionGoal> records, s32 count, s32 difficulty);
// The result bits of an end-condition list (0: none); a counter condition also sets the end
// delay.
GAME_FN(provisional::Mission_CheckEndConditions, Mission_CheckEndConditions, u32, Ptr<MissionEndCondition> records,
        s32 count, s32 difficulty);

// ---- the script engine's calls (bodies with the script engine) ------------------------------
// Runs one mission action with the parameter record of that index.
GAME_FN(0x089616d4, Mission_ExecAction, void, s32 opcode, s32 index);
// Runs the mission-script actions bound to the slot's destruction event.
GAME_FN(0x0896280c, Mission_RaiseEvent, void, s32 slot);
// Adds amount to mission counter index and runs the mission triggers.
GAME_FN(0x08960928, MScript_OpAddCounter, void, u8 index, s16 amount);
// Spawns the unit of placement n into slot n, or moves a live one on (a destroyed one is
// marked for its return).
GAME_FN(0x089604f0, Mission_ActionSpawn, void, u8 slot);
// Sets the step of the slot's step program when the slot is active and has one; a step whose
// command is 0xFFFF resets the step byte to 0.
GAME_FN(0x08960280, MScript_OpUnitSetRoute, void, u8 slot, u8 step);
// The controller's create step: the companion object, the initial placements, the time limit.
GAME_FN(0x0895f544, Mission_SpawnInitial, void);
// The start of phase 2: its placements, the player's re-placement, its time limit.
GAME_FN(provisional::Mission_RestartPlacements, Mission_RestartPlacements, void);
// The tick services: counter timers, the hazard, the HUD meter, the clock warnings.
GAME_FN(provisional::Mission_TickCounterTimers, Mission_TickCounterTimers, void, MissionWorkP work,
        MissionScriptP script);
GAME_FN(provisional::Mission_UpdateHazard, Mission_UpdateHazard, void, MissionWorkP work, MissionScriptP script);
GAME_FN(provisional::Mission_UpdateHudMeter, Mission_UpdateHudMeter, void, MissionWorkP work, MissionScriptP script);
GAME_FN(provisional::Mission_UpdateClock, Mission_UpdateClock, void, MissionWorkP work, MissionScriptP script);
// The eleven per-tick trigger tables (sections 46 and 48..57); the counter table (48) also
// runs whenever a counter changes. Section 47 is raised by unit destruction.
GAME_FN(provisional::Mission_RunTimeTriggers, Mission_RunTimeTriggers, void, MissionWorkP work, MissionScriptP script);
GAME_FN(0x089624cc, Mission_RunTriggers, void, MissionWorkP work, MissionScriptP script);
GAME_FN(provisional::Mission_RunAreaTriggers, Mission_RunAreaTriggers, void, MissionWorkP work, MissionScriptP script);
GAME_FN(provisional::Mission_RunProximityTriggers, Mission_RunProximityTriggers, void, MissionWorkP work,
        MissionScriptP script);
GAME_FN(provisional::Mission_RunPositionTriggers, Mission_RunPositionTriggers, void, MissionWorkP work,
        MissionScriptP script);
GAME_FN(provisional::Mission_RunFlagTriggers, Mission_RunFlagTriggers, void, MissionWorkP work, MissionScriptP script);
GAME_FN(provisional::Mission_RunPairAllTriggers, Mission_RunPairAllTriggers, void, MissionWorkP work,
        MissionScriptP script);
GAME_FN(provisional::Mission_RunPairAnyTriggers, Mission_RunPairAnyTriggers, void, MissionWorkP work,
        MissionScriptP script);
GAME_FN(provisional::Mission_RunValueTriggers, Mission_RunValueTriggers, void, MissionWorkP work,
        MissionScriptP script);
GAME_FN(provisional::Mission_RunHealthTriggers, Mission_RunHealthTriggers, void, MissionWorkP work,
        MissionScriptP script);
GAME_FN(provisional::Mission_RunConfigTriggers, Mission_RunConfigTriggers, void, MissionWorkP work,
        MissionScriptP script);

// ---- the result sequences (bodies with the mission's way out) -------------------------------
// One tick of the clear sequence and of the end sequence: 1 while running, 0 from the tick on
// which it finishes (the result byte is then set).
GAME_FN(provisional::Mission_ClearSequence, Mission_ClearSequence, s32);
GAME_FN(provisional::Mission_EndSequence, Mission_EndSequence, s32);
// One tick of the transition between the phases: 1 when it is done.
GAME_FN(provisional::Mission_PhaseTransition, Mission_PhaseTransition, s32);

// ---- the campaign's and the player's mission calls (campaign/) ------------------------------
// The mission result value at +294 of the configuration block, sign-extended.
GAME_FN(0x08969964, Config_GetShort294, s16, ConfigP c);
// Set or clear bit 0x800 of the flag word +212 of the unit of mission slot 10.
GAME_FN(0x08969dec, Mission_SetSlotUnitBit800, void);
GAME_FN(0x08969e24, Mission_ClearSlotUnitBit800, void);
// An entry of the campaign's grading tables for a special flight mode (the player clamps it
// to 0..4).
GAME_FN(0x08969f78, Campaign_PickTimedValue, s32, s32 mode);
// 1 when the mount mode of the player's aircraft parameter row (byte +298) is 0.
GAME_FN(0x08969dbc, Mission_IsPlayerMountMode0, s32);

// ---- the radio's unit call (radio/) and a text call ---------------------------------------
// The radio's answer to a unit event: queues the message of the code (record may be 0).
GAME_FN(0x08934bcc, Radio_OnUnitEvent, void, s32 code, u32 record);
