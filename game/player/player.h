// The player's aircraft: its flight block (all flight state that outlives one routine), the
// live aircraft parameter row inside it, the object's class work area, the player globals
// beside the block, and the functions of the player object's source file: the message
// handler, its small helpers, the quaternion and rotation builders, the accessors the whole
// game calls, and the file's static initialisation.
//
//   player_object.cpp     the message handler Player_FlightFSM and its four small helpers
//   special_modes.cpp     the special flight modes of the second per-frame pass, the guide
//   player_utils.cpp      quaternions, rounding, projection, the count accessors, static init
//   inline_accessors.cpp  vector, object, configuration and player accessors, the camera file's
//                         static initialiser
//
// The flight routines are entered with a0 the player object, a1 the flight block and a2 the
// live row (the value of g_PlayerFlightRow). Units: positions 0.2 m per unit, speeds in
// position units per 60 Hz tick, angles in radians.
#pragma once
#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"

// ---- the aircraft parameter row -------------------------------------------------------------
// A weapon slot group of the row: 8 bytes. Group k holds the table's weapon_slot_k,
// rounds_slot_k, air_to_air_slot_k, air_to_ground_slot_k and price_slot_k.
struct GUEST_RECORD PlWeaponSlot {
  u8 weapon_slot;    // +0 WPN_PRM row, 0xFF empty
  s8 rounds;         // +1
  u8 air_to_air;     // +2 air-to-air bonus
  u8 air_to_ground;  // +3 air-to-ground bonus
  u32 price;         // +4
};
GUEST_LAYOUT(PlWeaponSlot, 8, (weapon_slot, 0), (rounds, 1), (air_to_air, 2), (air_to_ground, 3), (price, 4));

// The slot loops stop at five groups; the sixth is never reached.
inline constexpr s32 kPlWeaponSlots = 5;

// One row of PL_PARAM.PRM, and the layout of the flight block's live row: 392 bytes. The
// table holds a 4-byte header and 42 rows: 0..39 the aircraft, 40 the per-field maximum and 41
// the per-field minimum of the parts folding.
struct GUEST_RECORD PlParamRow {
  f32 alt_best_speed;         // +0   altitude of the best top speed
  f32 alt_ceiling;            // +4
  f32 vmax_at_best_alt;       // +8
  f32 vmax_at_ceiling;        // +12
  f32 vmax_sea_level;         // +16
  f32 vmin_sea_level;         // +20
  f32 vsettle_sea_level;      // +24
  f32 alt_speed_ref;          // +28
  f32 v_at_alt_ref;           // +32
  f32 thrust;                 // +36
  f32 drag_brake;             // +40
  f32 authority_margin;       // +44
  f32 authority_ramp;         // +48
  f32 slow_authority_bonus;   // +52
  f32 pitch_rate;             // +56
  f32 pitch_down_scale;       // +60
  f32 pitch_response;         // +64
  f32 pitch_damping;          // +68
  f32 aoa_align_rate;         // +72
  f32 aoa_pitch_coupling;     // +76
  f32 yaw_rate;               // +80
  f32 yaw_response;           // +84
  f32 yaw_damping;            // +88
  f32 sideslip_align_rate;    // +92
  f32 sideslip_yaw_coupling;  // +96
  f32 roll_rate;              // +100
  f32 roll_response;          // +104
  f32 roll_damping;           // +108
  f32 turn_response;          // +112
  f32 turn_damping;           // +116
  f32 climb_response;         // +120
  f32 climb_damping;          // +124
  f32 bank_turn_rate;         // +128
  f32 bank_climb_rate;        // +132
  f32 slow_turn_rate;         // +136
  f32 chase_eye_x;            // +140 chase-camera eye offset in model space
  f32 chase_eye_y;            // +144
  f32 chase_eye_z;            // +148
  u8 _152[8];
  f32 chase_target_z;  // +160
  f32 gun_muzzle_x;    // +164
  f32 gun_muzzle_y;    // +168
  f32 gun_muzzle_z;    // +172
  u8 _176[40];
  f32 hit_point[6][3];  // +216 hit_point0_x .. hit_point5_z: the hit-shape probes
  s16 durability;       // +288 hit points before the level scaling
  u8 gun_mount;         // +290
  s8 gun_effects;       // +291
  f32 effect_scale;     // +292
  u8 spawn_state;       // +296
  s8 special_flag;      // +297
  u8 mount_mode;        // +298 names the partner's locator in special flight mode 1
  u8 _299;
  u32 mastery_target;     // +300
  f32 lockon_aid_air;     // +304
  f32 lockon_aid_ground;  // +308
  s8 gun_weapon_row;      // +312 standard missile row (its absolute value)
  u8 missile_ammo;        // +313
  s8 gun_type;            // +314
  u8 _315;
  s32 gun_rounds;         // +316
  PlWeaponSlot slots[6];  // +320
  s8 hangar_order;        // +368
  u8 _369[3];
  u32 price;             // +372
  u8 bar_speed;          // +376
  u8 bar_air_to_air;     // +377
  u8 bar_air_to_ground;  // +378
  u8 bar_mobility;       // +379
  u8 bar_stability;      // +380
  u8 bar_defense;        // +381
  u8 _382[2];
  f32 ground_clearance;   // +384
  f32 centred_stick_deg;  // +388 ground pitch in special flight modes 2 to 5
};
GUEST_LAYOUT(PlParamRow, 392, (alt_best_speed, 0), (alt_ceiling, 4), (vmax_at_best_alt, 8), (vmax_at_ceiling, 12),
             (vmax_sea_level, 16), (vmin_sea_level, 20), (vsettle_sea_level, 24), (alt_speed_ref, 28),
             (v_at_alt_ref, 32), (thrust, 36), (drag_brake, 40), (authority_margin, 44), (authority_ramp, 48),
             (slow_authority_bonus, 52), (pitch_rate, 56), (pitch_down_scale, 60), (pitch_response, 64),
             (pitch_damping, 68), (aoa_align_rate, 72), (aoa_pitch_coupling, 76), (yaw_rate, 80), (yaw_response, 84),
             (yaw_damping, 88), (sideslip_align_rate, 92), (sideslip_yaw_coupling, 96), (roll_rate, 100),
             (roll_response, 104), (roll_damping, 108), (turn_response, 112), (turn_damping, 116),
             (climb_response, 120), (climb_damping, 124), (bank_turn_rate, 128), (bank_climb_rate, 132),
             (slow_turn_rate, 136), (chase_eye_x, 140), (chase_eye_y, 144), (chase_eye_z, 148), (chase_target_z, 160),
             (gun_muzzle_x, 164), (gun_muzzle_y, 168), (gun_muzzle_z, 172), (hit_point, 216), (durability, 288),
             (gun_mount, 290), (gun_effects, 291), (effect_scale, 292), (spawn_state, 296), (special_flag, 297),
             (mount_mode, 298), (mastery_target, 300), (lockon_aid_air, 304), (lockon_aid_ground, 308),
             (gun_weapon_row, 312), (missile_ammo, 313), (gun_type, 314), (gun_rounds, 316), (slots, 320),
             (hangar_order, 368), (price, 372), (bar_speed, 376), (bar_air_to_air, 377), (bar_air_to_ground, 378),
             (bar_mobility, 379), (bar_stability, 380), (bar_defense, 381), (ground_clearance, 384),
             (centred_stick_deg, 388));
using PlRowP = Ptr<PlParamRow>;

// ---- the flight block -------------------------------------------------------------------------
// state_flags (+540).
inline constexpr u32 PLS_AFTERBURNER = 0x01;
inline constexpr u32 PLS_LOW_AUTHORITY = 0x08;
inline constexpr u32 PLS_ON_GROUND = 0x10;  // special flight modes
inline constexpr u32 PLS_DESTROYED = 0x20;
inline constexpr u32 PLS_HIT_FLASH = 0x40;
inline constexpr u32 PLS_OUTSIDE_OUTER = 0x80;
inline constexpr u32 PLS_OUTSIDE_INNER = 0x80000;
inline constexpr u32 PLS_HIT_NOTICE = 0x100000;
inline constexpr u32 PLS_INPUT_LOCKED = 0x400000;
inline constexpr u32 PLS_MISS_NOTICE = 0x1000000;
// ability_flags (+536).
inline constexpr u32 PLA_POSITION_HELD = 0x40000000;  // special flight mode 1
// sound_events (+544).
inline constexpr u32 PLE_HIT_OTHER = 0x20;   // hit kind -1
inline constexpr u32 PLE_HIT = 0x40;         // any other positive kind
inline constexpr u32 PLE_THRESHOLD = 0x100;  // the damage threshold was crossed
inline constexpr u32 PLE_HIT_BLAST = 0x400;  // hit kinds 96 and 97
inline constexpr u32 PLE_STATUS_RAN = 0x800;

// The flight block: 1008 bytes at g_PlayerAircraft. Bytes not named are cleared at creation
// and have no other use.
struct GUEST_RECORD PlayerAircraft {
  u8 std_weapon_row;        // +0   WPN_PRM row of the standard missile
  u8 special_weapon_row;    // +1   WPN_PRM row of the equipped special weapon
  u8 saved_view_mode;       // +2
  u8 gun_cooldown;          // +3
  u32 blend_table;          // +4   g_PlayerBlendTable
  u8 lock_hold_frames[4];   // +8   [0] is also the frame counter of the special flight modes
  u8 target_switch_hold;    // +12
  u8 missile_hold;          // +13
  u8 level_hold;            // +14
  u8 contact_surface;       // +15
  u8 best_stable_frames;    // +16
  u8 action_flags;          // +17
  u8 weapon_ammo[2];        // +18  standard missiles, special weapon
  u8 rack_cursor[2];        // +20
  u8 spawn_state;           // +22
  u8 landing_sound_timer;   // +23
  s16 weapon_obj_state[6];  // +24  per rack: -1 loaded, -2 empty for good, 0 reload due, >0 frames
  u8 _36[24];
  s16 respawn_countdown;      // +60
  s16 last_attacker_slot;     // +62  -1 none
  s16 max_hp;                 // +64
  s16 target_range;           // +66
  u32 best_candidate_handle;  // +68
  u32 radar_handle;           // +72
  u32 target_handle;          // +76  also the partner of special flight modes 1 and 5
  u32 lock_handles[4];        // +80
  u32 weapon_handles[6];      // +96
  u32 last_missile_handle;    // +120
  f32 reticle_pitch[5];       // +124 [0] is the guide's screen x in special flight mode 1
  f32 reticle_yaw[5];         // +144 [0] is the guide's screen y in special flight mode 1
  f32 airspeed;               // +164
  f32 speed_max;              // +168
  f32 speed_stall;            // +172
  f32 speed_settle;           // +176
  f32 throttle_input;         // +180
  f32 throttle;               // +184
  f32 afterburner_blend;      // +188
  f32 airbrake_blend;         // +192
  f32 nozzle_anim;            // +196
  f32 rudder_ramp;            // +200
  f32 stall_margin_ramp;      // +204
  f32 authority;              // +208
  f32 authority_boosted;      // +212
  f32 sink_step;              // +216
  f32 pitch_vel;              // +220
  f32 yaw_vel;                // +224
  f32 roll_vel;               // +228
  f32 bank_turn_vel;          // +232
  f32 bank_climb_vel;         // +236
  f32 aoa;                    // +240
  f32 sideslip;               // +244
  f32 pitch_input;            // +248
  f32 roll_input;             // +252
  f32 yaw_input;              // +256
  f32 ground_height;          // +260
  s32 mount_locators[6];      // +264 -1 absent
  s32 effect_locators[2];     // +288
  u8 _296[8];
  f32 pitch_step;  // +304 one Vec4: this frame's rotation about the three axes
  f32 yaw_step;    // +308
  f32 roll_step;   // +312
  f32 _316;
  Vec4 velocity;      // +320 world axes, per 60 Hz tick
  Vec4 respawn_pos;   // +336
  Vec4 respawn_rot;   // +352
  Vec4 attitude;      // +368 Euler angles of g_PlayerMatrix
  Vec4 probes[6];     // +384 hit-shape probe points in model space
  Vec4 gun_muzzle;    // +480
  f32 area_inner[4];  // +496 x min, z min, x max, z max
  f32 area_outer[4];  // +512
  u8 _528[4];
  u32 prev_input_mask;  // +532
  u32 ability_flags;    // +536 PLA_*
  u32 state_flags;      // +540 PLS_*
  u32 sound_events;     // +544 PLE_*
  s32 gun_rounds;       // +548
  u8 _552[16];
  f32 hit_flash;         // +568
  f32 hit_notice_time;   // +572
  f32 notice_timer_2;    // +576
  f32 miss_notice_time;  // +580
  f32 notice_timer_5;    // +584
  f32 state_timer;       // +588
  u8 _592[4];
  f32 reticle_progress;  // +596 also the ground pitch of special flight modes 2 to 5
  PlParamRow live_row;   // +600
  PlRowP live_row_ptr;   // +992 g_PlayerFlightRow
  u32 weapon_rows[2];    // +996 WPN_PRM rows of the standard missile and the special weapon
  u32 mission_table;     // +1004
};
GUEST_LAYOUT(PlayerAircraft, 1008, (std_weapon_row, 0), (special_weapon_row, 1), (saved_view_mode, 2),
             (gun_cooldown, 3), (blend_table, 4), (lock_hold_frames, 8), (target_switch_hold, 12), (missile_hold, 13),
             (level_hold, 14), (contact_surface, 15), (best_stable_frames, 16), (action_flags, 17), (weapon_ammo, 18),
             (rack_cursor, 20), (spawn_state, 22), (landing_sound_timer, 23), (weapon_obj_state, 24),
             (respawn_countdown, 60), (last_attacker_slot, 62), (max_hp, 64), (target_range, 66),
             (best_candidate_handle, 68), (radar_handle, 72), (target_handle, 76), (lock_handles, 80),
             (weapon_handles, 96), (last_missile_handle, 120), (reticle_pitch, 124), (reticle_yaw, 144),
             (airspeed, 164), (speed_max, 168), (speed_stall, 172), (speed_settle, 176), (throttle_input, 180),
             (throttle, 184), (afterburner_blend, 188), (airbrake_blend, 192), (nozzle_anim, 196), (rudder_ramp, 200),
             (stall_margin_ramp, 204), (authority, 208), (authority_boosted, 212), (sink_step, 216), (pitch_vel, 220),
             (yaw_vel, 224), (roll_vel, 228), (bank_turn_vel, 232), (bank_climb_vel, 236), (aoa, 240), (sideslip, 244),
             (pitch_input, 248), (roll_input, 252), (yaw_input, 256), (ground_height, 260), (mount_locators, 264),
             (effect_locators, 288), (pitch_step, 304), (yaw_step, 308), (roll_step, 312), (velocity, 320),
             (respawn_pos, 336), (respawn_rot, 352), (attitude, 368), (probes, 384), (gun_muzzle, 480),
             (area_inner, 496), (area_outer, 512), (prev_input_mask, 532), (ability_flags, 536), (state_flags, 540),
             (sound_events, 544), (gun_rounds, 548), (hit_flash, 568), (hit_notice_time, 572), (notice_timer_2, 576),
             (miss_notice_time, 580), (notice_timer_5, 584), (state_timer, 588), (reticle_progress, 596),
             (live_row, 600), (live_row_ptr, 992), (weapon_rows, 996), (mission_table, 1004));
using AircraftP = Ptr<PlayerAircraft>;

// The special weapon whose rounds are a meter.
inline constexpr u8 kMeterWeaponRow = 29;

// ---- the object's class work area ----------------------------------------------------------------
// PlayerWork: the 96 bytes at object +224.
struct GUEST_RECORD PlayerWork {
  u32 attach_handle_a;     // +0  attached class-74 object spawned with t1 = 1
  u32 attach_handle_b;     // +4  the one spawned with t1 = 2
  u8 engine_loop_started;  // +8
  u8 _9[3];
  f32 switch_timer;  // +12
  u8 weapon_select;  // +16 3 standard missiles, 5 the special weapon
  u8 _17;
  u8 ground_phase;       // +18 0 taxi step, else roll-out step (special flight modes 2 to 5)
  u8 last_view_mode;     // +19
  u8 mode_stage;         // +20 stage of the special flight mode
  s8 meter_alarm;        // +21
  s16 work_timer;        // +22
  s16 target_frames;     // +24
  s16 off_cone_frames;   // +26
  u16 radio_latch;       // +28
  s16 radio_cooldown;    // +30
  s16 sound_bank;        // +32 -1 until the sounds may run
  s16 rendezvous_grade;  // +34
  f32 low_alt_timer;     // +36
  f32 meter;             // +40 the HUD gauge
  s16 engine_param[4];   // +44
  u8 _52[44];
};
GUEST_LAYOUT(PlayerWork, 96, (attach_handle_a, 0), (attach_handle_b, 4), (engine_loop_started, 8), (switch_timer, 12),
             (weapon_select, 16), (ground_phase, 18), (last_view_mode, 19), (mode_stage, 20), (meter_alarm, 21),
             (work_timer, 22), (target_frames, 24), (off_cone_frames, 26), (radio_latch, 28), (radio_cooldown, 30),
             (sound_bank, 32), (rendezvous_grade, 34), (low_alt_timer, 36), (meter, 40), (engine_param, 44));
static_assert(sizeof(PlayerWork) == sizeof(GameObject::work));
using PlayerWorkP = Ptr<PlayerWork>;
inline PlayerWorkP player_work(ObjectP o) { return o.at(&GameObject::work).as<PlayerWork>(); }

// A weapon slot record of the player: 12 bytes; record 0 the standard missile, 1 the special
// weapon.
struct GUEST_RECORD PlayerSlotRecord {
  u8 _0;
  u8 rack_count;     // +1
  u8 lock_capacity;  // +2
  u8 _3;
  s16 reload_time;  // +4
  u8 _6[2];
  f32 lock_range;  // +8
};
GUEST_LAYOUT(PlayerSlotRecord, 12, (rack_count, 1), (lock_capacity, 2), (reload_time, 4), (lock_range, 8));

// A position query (the argument of the position body): where the position and the point one
// unit ahead of the nose go.
struct GUEST_RECORD PlayerPosQuery {
  Ptr<Vec4> position;  // +0
  Ptr<Vec4> ahead;     // +4
};
GUEST_LAYOUT(PlayerPosQuery, 8, (position, 0), (ahead, 4));

// The hit record a hit message carries (its sender's record; the fields the player reads).
struct GUEST_RECORD HitRecord {
  u8 _0[4];
  u32 result;  // +4  set to 1 when damage was taken
  u8 _8[4];
  s16 kind;          // +12 96/97, -1, -2, other positive kinds
  s16 damage;        // +14 rewritten with the damage actually taken
  ObjectP attacker;  // +16 0 for none
};
GUEST_LAYOUT(HitRecord, 20, (result, 4), (kind, 12), (damage, 14), (attacker, 16));
using HitRecordP = Ptr<HitRecord>;

// ---- globals ------------------------------------------------------------------------------------
// The local player's aircraft object, 0 while there is none.
GUEST_VAR(0x08a82ed8, ObjectP, g_PlayerTransform);
GUEST_VAR(0x08a8b9c0, PlayerAircraft, g_PlayerAircraft);
GUEST_VAR(0x08a8b9c4, u32, g_PlayerBlendTable);    // the block's blend_table
GUEST_VAR(0x08a8bda0, PlRowP, g_PlayerFlightRow);  // the block's live_row_ptr
GUEST_VAR(0x08a8bdb0, s32[15], g_PlayerSfxVoices);
GUEST_VAR(0x08a8bdec, PlayerSlotRecord[2], g_PlayerSlotRecords);
GUEST_VAR(0x08a8be10, Mtx, g_PlayerMatrix);   // the aircraft's world matrix, nose along -z
GUEST_VAR(0x08a8be50, u32, g_PlayerGunRows);  // the GUN_PRM rows (the loaded table + 4)
GUEST_VAR_ALIAS(g_PlayerGunRows, g_PlayerGunPrmRows);
GUEST_VAR(0x08a8be54, u32[2], g_PlayerPodHandles);
GUEST_VAR(0x08a8be60, Vec4, g_PlayerAimVector);
GUEST_VAR(0x08a8be70, u32, g_PlayerCountArmed);  // the respawn countdown's permission
GUEST_VAR(0x08a8be80, s32[16], g_PlayerWarnVoices);

// The image's message table of the handler: one body address per message 0..31.
GUEST_VAR(0x08a432c8, u32[32], g_PlayerMsgTable);
// The stage tables of the special flight modes: mode 1 by stage, modes 3 and 5 by stage + 1.
GUEST_VAR(0x08a43348, u32[10], g_PlayerRendezvousStages);
GUEST_VAR(0x08a43370, u32[6], g_PlayerApproachStages);

// ---- image constants -----------------------------------------------------------------------------
IMAGE_CONST(0x08a43220, f32, k_PlayerFarFromCamera);  // beyond it, outside the area only the model moves
IMAGE_CONST(0x08a43224, f32, k_PlayerGroundPitchDecay);
IMAGE_CONST(0x08a43228, f32, k_PlayerMeterFull);        // also the guide difference's w (mode 1)
IMAGE_CONST(0x08a4322c, f32, k_PlayerMeterDecay);       // also the guide scale (mode 1)
IMAGE_CONST(0x08a432c0, f32, k_PlayerDamageThreshold);  // fraction of durability
IMAGE_CONST(0x08a432c4, f32, k_PlayerMeterPerDamage);
IMAGE_CONST(0x08a43558, f32, k_PlayerHitFlashTime);
IMAGE_CONST(0x08a434e8, f32, k_QuatAxisHalfAngle);
IMAGE_CONST(0x08a434ec, f32, k_QuatXHalfAngle);
IMAGE_CONST(0x08a434f0, f32, k_QuatYHalfAngle);
IMAGE_CONST(0x08a434f4, f32, k_QuatZHalfAngle);
IMAGE_CONST(0x08a434f8, f32, k_RotXCorner);      // m[0][0] and m[3][3] of Mtx_RotXScalar
IMAGE_CONST(0x08a434fc, f32, k_RoundStepScale);  // K1 of Math_RoundToStep
IMAGE_CONST(0x08a43500, f32, k_RoundStepBias);   // K2
IMAGE_CONST(0x08a43504, f32, k_RoundStepUnit);   // K3
IMAGE_CONST(0x08a43510, f32, k_ProjectW);
IMAGE_CONST(0x08a43514, f32, k_ProjectScaleX);
IMAGE_CONST(0x08a43518, f32, k_ProjectScaleY);
IMAGE_CONST(0x08a4351c, f32, k_ProjectOffsetY);

// ---- the player object's handler and helpers -----------------------------------------------------
GAME_FN(0x08867adc, Player_FlightFSM, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Player_FlightFSM);  // the class table's handler
// object word +140 &= ~bits; returns the new word.
GAME_FN(0x0886fcf0, Obj_ClearMaskBits, u32, ObjectP o, u32 bits);
// state_flags |= PLS_HIT_FLASH; hit_flash = k_PlayerHitFlashTime.
GAME_FN(0x0886fc08, Aircraft_MarkHit, void, AircraftP b);
// GameConfig byte +325 (the aircraft's sound bank) and word +264 (a microsecond clock).
GAME_FN(0x0886fca4, Config_GetByte325, s8, ConfigP c);
GAME_FN(0x0886fc7c, Config_GetTimeMicros, u32, ConfigP c);

// ---- utilities of the player's file -----------------------------------------------------------------
// Quaternion builders (x, y, z, w with w the scalar): the result goes to dst and, when second
// is not 0, is copied there too; they return dst.
GAME_FN(0x0886e3dc, Quat_FromAxisAngle, QuatP, QuatP dst, QuatP second, Vec4P axis, f32 angle);
GAME_FN(0x0886e538, Quat_FromAngleX, QuatP, QuatP dst, QuatP second, f32 angle);
GAME_FN(0x0886e63c, Quat_FromAngleY, QuatP, QuatP dst, QuatP second, f32 angle);
GAME_FN(0x0886e740, Quat_FromAngleZ, QuatP, QuatP dst, QuatP second, f32 angle);
GAME_FN(0x0886e844, Quat_MulOut, QuatP, QuatP dst, QuatP second, QuatP a, QuatP b);  // Hamilton a * b
GAME_FN(0x0886ea88, Mtx_RotXScalar, void, MtxP dst, f32 angle);
GAME_FN(0x0886eb68, Math_RoundToStep, f32, f32 x);
// v = v · m with w set first, then x and y mapped to the screen.
GAME_FN(0x0886f540, Vec4_ProjectToScreen, void, Vec4P v, MtxP m);
GAME_FN(0x0886fccc, Player_GetAimVector, Vec4P);
GAME_FN(0x08870748, Player_IsCountActive, s32);
GAME_FN(0x08870774, Player_ArmCount, void, s32 flag);
GAME_ALIAS(Player_ArmCount, Player_MarkCounter);  // the match code's name
GAME_FN(0x0886fa80, Player_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(0x0886fb04, PlayerAircraft_Ctor, void, AircraftP b);
GAME_ALIAS(PlayerAircraft_Ctor, PlayerAircraft_Construct);
GAME_FN(0x0886fc4c, Player_GlobalCtor, void);

// The guide geometry of special flight mode 1: the partner's and the player's points, the
// guide position and offset, the distance.
GAME_FN(0x0886f6f8, Player_UpdateGuide, void, ObjectP player, ObjectP partner, Vec4P partner_point, Vec4P player_point,
        Vec4P guide, Vec4P offset, Ptr<f32> distance);

// ---- inline accessors the whole game calls ----------------------------------------------------------
GAME_FN(0x08867860, Vec4_SubInPlace, Vec4P, Vec4P v, Vec4P w);
GAME_FN(0x088678f8, Vec4_Negate, Vec4P, Vec4P dst, Vec4P src);
// Store the object's subtype (+26, low 16 bits) and model kind (+181).
GAME_FN(0x088679a0, Obj_SetSubtype, void, ObjectP o, u32 subtype);
GAME_FN(0x088679d4, Obj_SetModelKind, void, ObjectP o, u32 kind);
GAME_FN(0x08867a08, Config_SetByte322, void, ConfigP c, u32 value);
GAME_FN(0x08867a3c, Player_SlotRecord, Ptr<PlayerSlotRecord>, s32 index);  // index a signed byte
GAME_FN(0x08867a80, Player_GunPrmRow, u32, s32 gun_type);                  // gun_type a signed byte
GAME_FN(0x08867ab8, Player_GetMatrix, MtxP);
