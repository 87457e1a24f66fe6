// Combat units: the unit fields of a unit's GameObject (CombatUnit), the unit's two 256-byte
// blocks in passive objects (UnitRecord and UnitPoseBlock), and the entity slot table that
// joins object and record and numbers every unit of the mission by its placement index.
//
// Slot numbers are 0..254, 255 standing for none; slot 0 is the local player (the object of
// g_PlayerTransform, no record); in play mode 2 slots 0..3 are the four players. Every slot
// function answers a number outside 0..254 as it answers 255.
//
//   entity_slots.cpp     slot and side tests, level tables, step machinery, slot upkeep
//   unit_damage.cpp      damage, destruction, kill credit, respawn (unit_library.h)
//   unit_flags.cpp       flag word, replay and sound kinds from the placement
//   unit_targeting.cpp   target upkeep and choice, the default aim point
//   unit_placement.cpp   activation, warps, ground contact, grid cell, turning and steering
//   unit_setup.cpp       set-up from the placement, attachments, set-up sounds
//   unit_model.cpp       model choice and posing (unit_model.h)
//   unit_guns.cpp, unit_specials.cpp  weapon slots, guns, missiles, specials (unit_weapons.h)
//   unit_devices.cpp     devices and the gauge (unit_devices.h)
//   platform_height.cpp  platform and ground heights
//   npc/                 the NPC aircraft (npc/npc_aircraft.h)
//   ground/              the ground units (ground/ground_unit.h)
//   mission_events.cpp   the mission event update (mission_events.h)
//   special_units.cpp    the class-180 lift, the missions' looping sounds, class 228 and the
//                        timed launch (special_units.h)
//   pursuer_ai.cpp       pursuers (pursuer_ai.h)
//   beam_attack.cpp      the beam attack and the module's static set-up (beam_attack.h)
//   slot_services.cpp    the slot services of missions and battle modes (slot_services.h)
//   targets/            mission targets from the stage's target table (targets/targets.h)
//   markers/            the in-flight HUD's unit marker shapes (markers/unit_markers.h)
//   ground/             ground units (ground/ground.h)
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/mission/mission.h"

// ---- the unit's GameObject ------------------------------------------------------------------
// Unit flag word (CombatUnit +140).
inline constexpr u32 UNITF_SIDE1 = 0x2;               // side bits, one per unit: placement side code 1,
inline constexpr u32 UNITF_SIDE0 = 0x4;               //   code 0,
inline constexpr u32 UNITF_SIDE2 = 0x8;               //   codes 2 and 3
inline constexpr u32 UNITF_TYPE6 = 0x100;             // placement type 6
inline constexpr u32 UNITF_PLACEMENT_FLAG = 0x400;    // placement byte +2 bit 7
inline constexpr u32 UNITF_AIRBORNE = 0x1000;         // aircraft rules; "marked" for the focus entity
inline constexpr u32 UNITF_HIT = 0x2000;              // hit this update
inline constexpr u32 UNITF_DAMAGED = 0x4000;          // hit points at half or below
inline constexpr u32 UNITF_DESTROYED = 0x8000;        // takes no more hits
inline constexpr u32 UNITF_ATTACKED = 0x20000;        // attacked this update
inline constexpr u32 UNITF_LOCKED_ON = 0x40000;       // locked on by the player this update
inline constexpr u32 UNITF_MISSILE_TARGET = 0x80000;  // homing missiles on it this update
inline constexpr u32 UNITF_OUT_OF_PLAY = 0x100000;    // skipped by target scans
inline constexpr u32 UNITF_RULE_200000 = 0x200000;    // per-mission rules, stage target variants
inline constexpr u32 UNITF_RULE_400000 = 0x400000;
inline constexpr u32 UNITF_DOWN = 0x800000;            // removed until a respawn
inline constexpr u32 UNITF_CLASS_1000000 = 0x1000000;  // per-class rules
inline constexpr u32 UNITF_CLASS_2000000 = 0x2000000;
inline constexpr u32 UNITF_CLASS_4000000 = 0x4000000;
inline constexpr u32 UNITF_PLAYER_KILL = 0x8000000;     // destroyed by the player
inline constexpr u32 UNITF_VISIBLE = 0x20000000;        // a part was drawn in the last pass
inline constexpr u32 UNITF_NO_GRID_QUERY = 0x40000000;  // kept out of the collision grid queries

// A unit's GameObject seen with the unit names: a view of the same 320 bytes. The object
// header and the generic fields (handler, state, subtype, the object flag word +136, the model
// slots) are GameObject's.
struct GUEST_RECORD CombatUnit {
  u8 _0[32];
  Vec4 pos;       // +32  x, y (up), z, w
  Vec4 velocity;  // +48  distance per update (GameObject::rot)
  Vec4 rotation;  // +64  pitch, yaw, roll (GameObject::rot2)
  u8 _80[24];
  u8 grid_cell[8];  // +104 collision-grid cell key
  u8 _112[23];
  u8 sound_kind;  // +135 positional sound source kind, 1-based, 0 none
  u8 _136[4];
  u32 unit_flags;  // +140 UNITF_*
  u8 _144[30];
  u16 kill_value;   // +174 added to the configuration's kill value total
  s16 hit_points;   // +176 0 or below: destroyed
  s16 entity_slot;  // +178 255 none
  u8 _180[3];
  u8 placement_byte30;  // +183 copy of placement byte +30
  f32 player_distance;  // +184
  u8 _188[13];
  u8 replay_kind;  // +201 0: not recorded
  u8 _202[22];
  u8 work[96];  // +224 class work area
};
GUEST_LAYOUT(CombatUnit, 320, (pos, 32), (velocity, 48), (rotation, 64), (grid_cell, 104), (sound_kind, 135),
             (unit_flags, 140), (kill_value, 174), (hit_points, 176), (entity_slot, 178), (placement_byte30, 183),
             (player_distance, 184), (replay_kind, 201), (work, 224));
static_assert(sizeof(CombatUnit) == sizeof(GameObject));
using UnitP = Ptr<CombatUnit>;

inline UnitP as_unit(ObjectP o) { return o.as<CombatUnit>(); }
inline ObjectP as_object(UnitP u) { return u.as<GameObject>(); }

// ---- the unit's two data blocks -------------------------------------------------------------
// A weapon slot of the record: 12 bytes.
struct GUEST_RECORD WeaponSlot {
  u32 record;      // +0  weapon record of the slot's level (Entity_GetMissionRecord), 0 empty
  s16 timer;       // +4  reload countdown or frame counter
  s16 counter;     // +6  burst, lock-on or beam counter
  u8 flag;         // +8  kind-specific, cleared when the target is lost
  u8 since_shot;   // +9  frames since the last shot
  u8 burst_shots;  // +10 shots of the current burst
  u8 level;        // +11 0..3, 255 none
};
GUEST_LAYOUT(WeaponSlot, 12, (record, 0), (timer, 4), (counter, 6), (flag, 8), (since_shot, 9), (burst_shots, 10),
             (level, 11));

// The timed state of a unit device: 8 bytes.
struct GUEST_RECORD DeviceState {
  s16 counter;      // +0 frame counter of the phase or of the restart period
  s16 sub_counter;  // +2 burst counter or phase frame counter
  u8 byte4;         // +4
  s8 phase;         // +5 phase number, or the visible flag
  u8 rising;        // +6 1: the level rises
  s8 level;         // +7 100 while idle
};
GUEST_LAYOUT(DeviceState, 8, (counter, 0), (sub_counter, 2), (byte4, 4), (phase, 5), (rising, 6), (level, 7));

// The second block: 256 bytes, its first 64 the unit's world matrix.
struct GUEST_RECORD UnitPoseBlock {
  Mtx matrix;  // +0
  u8 _64[160];
  DeviceState pulse;  // +224
  DeviceState cycle;  // +232
  u8 _240[16];
};
GUEST_LAYOUT(UnitPoseBlock, 256, (matrix, 0), (pulse, 224), (cycle, 232));

// Record states (+152).
inline constexpr u8 REC_WAITING = 0;
inline constexpr u8 REC_PROGRAM_DONE = 1;
inline constexpr u8 REC_RUNNING = 2;
inline constexpr u8 REC_DESTROYED = 3;  // the wreck stays
inline constexpr u8 REC_REMOVED = 4;

// Record flags (+140).
inline constexpr u32 RECF_HIT_PROOF = 0x1;
inline constexpr u32 RECF_UNCOUNTED = 0x2;       // an attacker the focus entity does not count
inline constexpr u32 RECF_PLAYER_DAMAGE = 0x8;   // last damaged by the player
inline constexpr u32 RECF_KEPT = 0x800;          // kept across set-up
inline constexpr u32 RECF_SCRIPT_MARK = 0x1000;  // marked by the mission script
inline constexpr u32 RECF_DEVICE = 0x2000;       // device running
inline constexpr u32 RECF_PLAYER_NEAR = 0x8000;  // the player within the proximity range
// Action flags (+144; the low byte is also read as a byte).
inline constexpr u32 ACTF_CLAIM = 0x1;  // holds the focus claim
inline constexpr u32 ACTF_STRIKE_ARMED = 0x80;
// Behaviour flags (+148).
inline constexpr u32 BEHF_SOUND_LATCH = 0x10;
inline constexpr u32 BEHF_HUD_TRACKED = 0x4000;  // the HUD message area tracks the unit

// The unit's record: 256 bytes, the data block of a passive object (+32 of it).
struct GUEST_RECORD UnitRecord {
  Vec4 aim_point;                     // +0   destination or aim point of the current step
  Vec4 anchor_point;                  // +16
  Vec4 pending_turn;                  // +32  pitch, yaw, roll still to turn, 0
  Vec4 mount_angles;                  // +48  pitch, yaw, roll of the weapon mount
  Vec4 desired_mount_angles;          // +64
  Ptr<UnitPoseBlock> pose;            // +80
  Ptr<MissionPlacement> placement;    // +84
  Ptr<UnitTypeInstance> instance;     // +88
  Ptr<UnitClassRecord> class_record;  // +92
  Ptr<UnitParamRow> param_row;        // +96
  u32 owner_slot;                     // +100 an address in the class handler's work area
  WeaponSlot weapon1;                 // +104
  WeaponSlot weapon2;                 // +116
  UnitP target;                       // +128 0 none
  u8 target_slot;                     // +132 255 none
  u8 _133;
  s16 target_time;  // +134 updates spent on the current target
  u8 _136[4];
  u32 flags;            // +140 RECF_*
  u32 action_flags;     // +144 ACTF_*
  u32 behaviour_flags;  // +148 BEHF_*
  u8 state;             // +152 REC_*
  u8 aim_mode;          // +153 6: aim by direct angles
  s8 respawn_budget;    // +154
  s8 attack_substate;   // +155
  s32 attack_timer;     // +156
  s32 step_timer;       // +160 updates in the current step
  u8 step;              // +164 0..31 into the step program
  u8 step_phase;        // +165 0 on entering a step, 1 once started
  s16 respawn_delay;    // +166
  u8 respawns;          // +168 255 unlimited
  u8 _169;
  s16 class_counter;        // +170
  u8 assigned_target_slot;  // +172 255 none
  u8 _173[3];
  f32 behaviour_radius;  // +176
  f32 speed;             // +180
  u32 attached_object;   // +184 destroyed with the unit
  f32 turret_yaw;        // +188
  f32 barrel_pitch;      // +192
  u8 respawn_bytes[4];   // +196 255 at set-up
  f32 height_offset;     // +200
  u8 _204[4];
  s8 class_counter_a;       // +208
  s8 class_counter_b;       // +209
  s16 marked_time;          // +210
  u32 event_flags;          // +212 mission-controlled
  u32 prev_event_flags;     // +216 +212 as latched at the end of the last update
  u8 linked_part_slots[4];  // +220 255 free
  s16 timed_shots;          // +224
  u8 _226[2];
  s16 strike_timer;  // +228
  s16 locked_time;   // +230 updates in a row locked on by the player
  s32 sound_handle;  // +232 -1 none
  u8 _236[20];
};
GUEST_LAYOUT(UnitRecord, 256, (aim_point, 0), (anchor_point, 16), (pending_turn, 32), (mount_angles, 48),
             (desired_mount_angles, 64), (pose, 80), (placement, 84), (instance, 88), (class_record, 92),
             (param_row, 96), (owner_slot, 100), (weapon1, 104), (weapon2, 116), (target, 128), (target_slot, 132),
             (target_time, 134), (flags, 140), (action_flags, 144), (behaviour_flags, 148), (state, 152),
             (aim_mode, 153), (respawn_budget, 154), (attack_substate, 155), (attack_timer, 156), (step_timer, 160),
             (step, 164), (step_phase, 165), (respawn_delay, 166), (respawns, 168), (class_counter, 170),
             (assigned_target_slot, 172), (behaviour_radius, 176), (speed, 180), (attached_object, 184),
             (turret_yaw, 188), (barrel_pitch, 192), (respawn_bytes, 196), (height_offset, 200), (class_counter_a, 208),
             (class_counter_b, 209), (marked_time, 210), (event_flags, 212), (prev_event_flags, 216),
             (linked_part_slots, 220), (timed_shots, 224), (strike_timer, 228), (locked_time, 230),
             (sound_handle, 232));
using RecordP = Ptr<UnitRecord>;
static_assert(offsetof(UnitRecord, weapon1) + offsetof(WeaponSlot, level) == 115);
static_assert(offsetof(UnitRecord, weapon2) + offsetof(WeaponSlot, level) == 127);

// ---- the entity slot table ------------------------------------------------------------------
struct GUEST_RECORD EntitySlot {
  UnitP object;    // +0 0: empty
  RecordP record;  // +4 0: none
};
GUEST_LAYOUT(EntitySlot, 8, (object, 0), (record, 4));

inline constexpr s32 kEntitySlots = 255;
inline constexpr s32 kNoSlot = 255;
inline constexpr s32 kNoLevel = 255;

// Inside the mission work block, straight after its 124 bytes.
GUEST_VAR(0x08aa49dc, EntitySlot[255], g_EntitySlots);
static_assert(0x08aa49dc == 0x08aa4960 + sizeof(MissionWork));
// The number of placements of the mission: slot scans run below it (and below 255).
GUEST_VAR(0x08a9ebe0, s32, g_EntityCount);
// The end of a slot scan: the placement count, never past the table.
inline s32 entity_scan_end() {
  const s32 count = *g_EntityCount;
  return count < kEntitySlots ? count : kEntitySlots;
}

// The level tables' jump table: kind 0..7 to the block that picks the section.
GUEST_VAR(0x08a45748, u32[8], g_MissionRecordJumpTable);

// ---- slot and side tests --------------------------------------------------------------------
GAME_FN(0x088d3790, Entity_IsSlotActive, s32, s32 n);
GAME_FN(0x088d6da4, Entity_IsPlayerSlot, s32, s32 n);
// 1 for a unit out of play (no record, or record state 0, 3 or 4); play mode 2 keeps the
// players (slot below 4) in play.
GAME_FN(0x088d6ab8, Entity_IsOutOfPlay, s32, UnitP o, RecordP r);
GAME_ALIAS(Entity_IsOutOfPlay, Entity_IsTargetable);
// 0 for an active, non-player unit in play.
GAME_FN(0x088d6b98, Entity_IsSlotOutOfPlay, s32, s32 n);
GAME_ALIAS(Entity_IsSlotOutOfPlay, Entity_IsSlotAlive);
GAME_FN(0x088d25ac, Entity_IsSlotValid, s32, UnitP o);
// The HUD type of the unit's parameter row (signed), found through the slot that holds o.
GAME_FN(0x088d2654, Entity_FindSlotType, s32, UnitP o);
// 1 when b lacks a's first side bit among 0x4, 0x2, 0x8; 0 when b is 0 or a has none.
GAME_FN(0x088d3928, Entity_IsHostile, s32, UnitP a, UnitP b);
// 1 when the slot and the mission frame counter agree in the mask's bits.
GAME_FN(0x088d26fc, Entity_TestMask, s32, UnitP o, u32 mask);
// Active slots hostile to o within the radius of o on every axis.
GAME_FN(0x088d3a1c, Entity_CountInRadius, s32, UnitP o, f32 radius);

// ---- tables and records ---------------------------------------------------------------------
// The level record of a level table (kind 0..7 through the image's jump table), row and
// level; 0 for level 255 or kind above 7.
GAME_FN(0x088d2428, Entity_GetMissionRecord, u32, s32 kind, s32 row, u8 level);
GAME_FN(0x088d6c88, Entity_ResolveLevel, s32, s32 base);
GAME_FN(0x088d6d20, Entity_OffsetLevel, s32, s32 level, s32 offset);
// The command of the record's current step; 0xFFFF without a route or past the 32 steps.
GAME_FN(0x088d38c8, Entity_GetStepCommand, u32, RecordP r);
GAME_FN(0x088d6e4c, Entity_IsType2Placement, s32, RecordP r);

// ---- step machinery -------------------------------------------------------------------------
GAME_FN(0x088d3bb4, Entity_SetStep, void, UnitP o, RecordP r, u32 step);
GAME_FN(0x088d3bfc, Entity_AdvanceStep, void, UnitP o, RecordP r);  // 8-bit: 255 goes to 0
GAME_FN(0x088d3b74, Entity_ResetStep, void, UnitP o, RecordP r);
GAME_FN(0x088d3b40, Entity_ResetStepPhase, void, UnitP o, RecordP r);
GAME_FN(0x088d3c48, Entity_MarkStepStarted, void, UnitP o, RecordP r);
GAME_FN(0x088d3b10, Entity_MarkProgramDone, void, UnitP o, RecordP r);

// The step commands that are not behaviour entries: two that destroy the unit, then jumps to
// step (command & 0x1f).
inline constexpr u32 kStepDestroyFirst = 0xffde;
inline constexpr u32 kStepDestroyLast = 0xffdf;
inline constexpr u32 kStepJumpFirst = 0xffe0;
inline constexpr u32 kStepJumpMask = 0x1f;

// Reads the record's step command as the behaviour and route programs do: a destroy command
// zeroes the unit's hit points, the program's end marks it done, and a jump moves to its step
// (keeping the step's phase and timer) and reads that step's command at once; a jump onto
// another special command ends the program rather than reading the command as an entry index
// far outside the table. Answers the behaviour-table entry to run, or -1 when there is none.
inline s32 entity_step_entry(Game g, UnitP o, RecordP r) {
  u32 v = Entity_GetStepCommand(g, r);
  if (v == kStepDestroyFirst || v == kStepDestroyLast) {
    o->hit_points = 0;
    return -1;
  }
  if (v == kStepNone) {
    Entity_MarkProgramDone(g, o, r);
    return -1;
  }
  if (v >= kStepJumpFirst) {
    r->step = static_cast<u8>(v & kStepJumpMask);
    v = Entity_GetStepCommand(g, r);
    if (v >= kStepDestroyFirst) {
      Entity_MarkProgramDone(g, o, r);
      return -1;
    }
  }
  return static_cast<s32>(v);
}

// ---- slot upkeep ----------------------------------------------------------------------------
GAME_FN(0x088d3c78, Entity_ClearSlot, void, UnitP o, u32 unused);
GAME_FN(0x088d2c90, Entity_Noop, void, u32 a, u32 b);
// 1 when the mask's bits of the event flags changed since the last latch.
GAME_FN(0x088d4770, Entity_EventFlagsChanged, s32, u32 unused, RecordP r, u32 mask);
GAME_FN(0x088d6e98, Entity_ZeroVec4, void, u32 unused, Ptr<Vec4> dst);
