// The player's controls, lock-on, firing and special-weapon meter.
//
//   controls.cpp        the per-frame input step, the pad reading and the seventeen action handlers
//   lock_on.cpp         target choice, the four lock slots and their reticles, the main reticle
//   weapon_firing.cpp   the cannon, the missile and special-weapon launch, the rack reload
//   player_status.cpp   the special-weapon meter (with the status words)
#pragma once
#include "game/player/player.h"

// ---- request and state bits ------------------------------------------------------------------
// action_flags (+17): requests of the controls, taken by the lock-on, firing, HUD and camera.
inline constexpr u8 ACT_LAUNCH = 0x01;
inline constexpr u8 ACT_GUN = 0x02;
inline constexpr u8 ACT_SWITCH_TARGET = 0x04;
inline constexpr u8 ACT_TARGET_HELD = 0x08;  // the target button held long
inline constexpr u8 ACT_HUD_PANEL = 0x10;
inline constexpr u8 ACT_MISSILE_CAMERA = 0x20;
inline constexpr u8 ACT_SPECIAL_REFUSED = 0x80;  // a launch met an unavailable special weapon
// state_flags (+540).
inline constexpr u32 PLS_AUTO_LEVEL = 0x2000000;
inline constexpr u32 PLS_SPECIAL_UNAVAILABLE = 0x4000000;
inline constexpr u32 PLS_NET_DESTROYED = 0x80000000u;
inline constexpr u32 pls_slot_locked(s32 slot) { return 0x100u << slot; }
inline constexpr u32 pls_slot_tracking(s32 slot) { return 0x1000u << slot; }
// ability_flags (+536).
inline constexpr u32 PLA_WIDE_CONE = 0x10;
inline constexpr u32 PLA_AUTO_GUN = 0x08;       // with PLA_RETICLE_DRAWN: the gun fires by itself
inline constexpr u32 PLA_RETICLE_DRAWN = 0x80;  // the HUD drew the main reticle on a target in range
inline constexpr u32 PLA_FIXED_CONE = 0x800;
inline constexpr u32 PLA_LOCKS_SUSPENDED = 0x10000000;
inline constexpr u32 PLA_RETICLE_ON_TARGET = 0x20000000;
// sound_events (+544) posted here.
inline constexpr u32 PLE_GUN_SHOT = 0x01;
inline constexpr u32 PLE_SELECT_STANDARD = 0x04;
inline constexpr u32 PLE_SELECT_SPECIAL = 0x08;
inline constexpr u32 PLE_REFUSED = 0x10;  // out of rounds or a refused switch
// weapon_select of the work area.
inline constexpr u8 kSelectStandard = 3;
inline constexpr u8 kSelectSpecial = 5;
// HUD flash elements.
inline constexpr s32 kFlashGun = 41;
inline constexpr s32 kFlashStandard = 42;
inline constexpr s32 kFlashSpecial = 43;
// A handle is cleared by keeping its low 12 bits, which resolve to no object.
inline constexpr u32 kHandleClearMask = 0xFFF;
// Racks of the flight block.
inline constexpr s32 kPlayerRacks = 6;
inline constexpr s32 kLockSlots = 4;

// ---- the per-frame steps -------------------------------------------------------------------------
GAME_FN(0x0887c34c, Ctrl_Update, void, ObjectP o, AircraftP b);
GAME_FN(0x0887583c, Aircraft_LockOn, void, ObjectP o, PlayerWorkP w, AircraftP b, PlRowP r);
GAME_FN(0x08878170, Aircraft_FireGun, void, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x08878f90, Aircraft_FireWeapon, void, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x08878994, Aircraft_ReloadRacks, void, ObjectP o, AircraftP b, PlRowP r);
GAME_ALIAS(Aircraft_ReloadRacks, Aircraft_TickCooldowns);  // the mod layer's name
GAME_FN(0x08879c18, Aircraft_UpdateMeter, void, ObjectP o, AircraftP b, PlRowP r, PlayerWorkP w);

// ---- controls --------------------------------------------------------------------------------------
// The input slots: 0..3 the stick directions, 4..7 the D-pad, 8..15 the shoulders and buttons.
inline constexpr s32 kInputSlots = 16;
inline constexpr s32 kCtrlActions = 17;  // 0..7 axes, 8..13 held, 14..16 edges
inline constexpr s32 kActionAutoLevel = 8;
inline constexpr s32 kActionNone = 17;

// The handler of each action, called through recomp_call_indirect with a0 the player object,
// a1 the flight block, a2 the state and, for the axis actions, f12 the amount.
GUEST_VAR(0x08a539b4, u32[17], g_CtrlActionTable);

GAME_FN(0x0887cbf4, Ctrl_ClearAxes, void, ObjectP o, AircraftP b);
// The pad as stick values (squared, sign kept) and the 16-slot input mask; *auto_level = 1
// when a D-pad or button slot carrying the auto-level action is held.
GAME_FN(0x0887cc30, Ctrl_ReadPad, u32, Ptr<f32> x, Ptr<f32> y, Ptr<u8> auto_level);
// With the exchange option, stick slot k and D-pad slot k + 4 trade places.
GAME_FN(0x0887e654, Ctrl_SwapPadIndex, s32, s32 slot);
// The signed action byte of an input slot (g_Config +7064 + slot).
GAME_FN(0x0887e6d0, Config_GetInputAction, s32, ConfigP c, s8 slot);

GAME_FN(0x0887d560, Ctrl_PitchUp, void, ObjectP o, AircraftP b, s32 pressed, f32 amount);
GAME_FN(0x0887d60c, Ctrl_PitchDown, void, ObjectP o, AircraftP b, s32 pressed, f32 amount);
GAME_FN(0x0887d6c4, Ctrl_PitchUpExtra, void, ObjectP o, AircraftP b, s32 pressed, f32 amount);
GAME_FN(0x0887d7d0, Ctrl_PitchDownExtra, void, ObjectP o, AircraftP b, s32 pressed, f32 amount);
GAME_FN(0x0887d8e8, Ctrl_RudderLeft, void, ObjectP o, AircraftP b, s32 pressed, f32 amount);
GAME_FN(0x0887da18, Ctrl_RudderRight, void, ObjectP o, AircraftP b, s32 pressed, f32 amount);
GAME_FN(0x0887db54, Ctrl_RollLeft, void, ObjectP o, AircraftP b, s32 pressed, f32 amount);
GAME_FN(0x0887dc0c, Ctrl_RollRight, void, ObjectP o, AircraftP b, s32 pressed, f32 amount);
GAME_FN(0x0887dcb8, Ctrl_AutoLevel, void, ObjectP o, AircraftP b, s32 held);
GAME_FN(0x0887ddd8, Ctrl_Brake, void, ObjectP o, AircraftP b, s32 held);
GAME_FN(0x0887dec0, Ctrl_Accelerate, void, ObjectP o, AircraftP b, s32 held);
GAME_FN(0x0887dfa8, Ctrl_SwitchTarget, void, ObjectP o, AircraftP b, s32 held);
GAME_FN(0x0887e084, Ctrl_FireGun, void, ObjectP o, AircraftP b, s32 held);
GAME_FN(0x0887e0cc, Ctrl_FireMissile, void, ObjectP o, AircraftP b, s32 held);
GAME_FN(0x0887e228, Ctrl_ToggleHudPanel, void, ObjectP o, AircraftP b, s32 pressed);
GAME_FN(0x0887e270, Ctrl_SwitchWeapon, void, ObjectP o, AircraftP b, s32 pressed);
GAME_FN(0x0887e528, Ctrl_ChangeView, void, ObjectP o, AircraftP b, s32 pressed);
// Reached only through g_CtrlActionTable.
GAME_REACHED_BY_ADDRESS(Ctrl_PitchUp);
GAME_REACHED_BY_ADDRESS(Ctrl_PitchDown);
GAME_REACHED_BY_ADDRESS(Ctrl_PitchUpExtra);
GAME_REACHED_BY_ADDRESS(Ctrl_PitchDownExtra);
GAME_REACHED_BY_ADDRESS(Ctrl_RudderLeft);
GAME_REACHED_BY_ADDRESS(Ctrl_RudderRight);
GAME_REACHED_BY_ADDRESS(Ctrl_RollLeft);
GAME_REACHED_BY_ADDRESS(Ctrl_RollRight);
GAME_REACHED_BY_ADDRESS(Ctrl_AutoLevel);
GAME_REACHED_BY_ADDRESS(Ctrl_Brake);
GAME_REACHED_BY_ADDRESS(Ctrl_Accelerate);
GAME_REACHED_BY_ADDRESS(Ctrl_SwitchTarget);
GAME_REACHED_BY_ADDRESS(Ctrl_FireGun);
GAME_REACHED_BY_ADDRESS(Ctrl_FireMissile);
GAME_REACHED_BY_ADDRESS(Ctrl_ToggleHudPanel);
GAME_REACHED_BY_ADDRESS(Ctrl_SwitchWeapon);
GAME_REACHED_BY_ADDRESS(Ctrl_ChangeView);

IMAGE_CONST(0x08a43958, f32, k_CtrlRudderDecay);
IMAGE_CONST(0x08a4395c, f32, k_CtrlStickScale);
IMAGE_CONST(0x08a43960, f32, k_CtrlStickMin);
IMAGE_CONST(0x08a43964, f32, k_CtrlStickMax);
IMAGE_CONST(0x08a43968, f32, k_CtrlPitchUp);
IMAGE_CONST(0x08a4396c, f32, k_CtrlPitchDown);
IMAGE_CONST(0x08a43970, f32, k_CtrlPitchUpExtra);
IMAGE_CONST(0x08a43974, f32, k_CtrlPitchUpExtraStep);
IMAGE_CONST(0x08a43978, f32, k_CtrlPitchDownExtra);
IMAGE_CONST(0x08a4397c, f32, k_CtrlPitchDownExtraStep);
IMAGE_CONST(0x08a43980, f32, k_CtrlRudderLeft);
IMAGE_CONST(0x08a43984, f32, k_CtrlRudderLeftRampMax);
IMAGE_CONST(0x08a43988, f32, k_CtrlRudderLeftRampStep);
IMAGE_CONST(0x08a4398c, f32, k_CtrlRudderRight);
IMAGE_CONST(0x08a43990, f32, k_CtrlRudderRightRampMin);
IMAGE_CONST(0x08a43994, f32, k_CtrlRudderRightRampStep);
IMAGE_CONST(0x08a43998, f32, k_CtrlRollLeft);
IMAGE_CONST(0x08a4399c, f32, k_CtrlRollRight);
IMAGE_CONST(0x08a439a0, f32, k_CtrlBrakeMin);
IMAGE_CONST(0x08a439a4, f32, k_CtrlBrakeStep);
IMAGE_CONST(0x08a439a8, f32, k_CtrlBrakeRelease);
IMAGE_CONST(0x08a439ac, f32, k_CtrlAccelMax);
IMAGE_CONST(0x08a439b0, f32, k_CtrlAccelStep);
IMAGE_CONST(0x08a439b4, f32, k_CtrlAccelRelease);

// ---- lock-on ---------------------------------------------------------------------------------------
// Distance and off-nose cosine of a unit; inverse the inverse player matrix.
GAME_FN(0x0887bdcc, Aircraft_AimGeometry, void, Ptr<f32> distance, Ptr<f32> cosine, ObjectP player, ObjectP unit,
        MtxP inverse);
// ability_flags & PLA_LOCKS_SUSPENDED.
GAME_FN(0x0887bf60, Aircraft_TestLocksSuspended, u32, AircraftP b);

// Unit fields the lock-on uses (a combat unit's object).
inline constexpr u16 kUnitSubtypeAir = 3;  // lockable subtypes
inline constexpr u16 kUnitSubtypeGround = 5;
inline constexpr u16 kUnitSubtypeDropped = 4;         // a current target of this subtype is dropped
inline constexpr u32 kTargetAir = 0x1000;             // flag word +140: an air unit
inline constexpr u32 kTargetNotLockable = 0x500084;   // refused by the target scan
inline constexpr u32 kTargetNotSlottable = 0x500004;  // refused by the slot search
inline constexpr u32 kUnitMarkByte = 142;             // 0x02 the player's target, 0x04 locked by the player
inline constexpr u32 kUnitLockByte = 143;             // 0x01 reduced slew rate, 0x02 lock held at most 30 frames

IMAGE_CONST(0x08a4381c, f32, k_LockConeScale);
IMAGE_CONST(0x08a43820, f32, k_LockFarLevel);
IMAGE_CONST(0x08a43824, f32, k_LockAimAngleA);
IMAGE_CONST(0x08a43828, f32, k_LockAimBonusA);
IMAGE_CONST(0x08a4382c, f32, k_LockAimAngleB);
IMAGE_CONST(0x08a43830, f32, k_LockStrongLevel);  // also the second bonus and the base score
IMAGE_CONST(0x08a43834, f32, k_LockAimAngleC);
IMAGE_CONST(0x08a43838, f32, k_LockRankStep);
IMAGE_CONST(0x08a4383c, f32, k_LockSwitchThreshold);  // also the smallest projected distance
IMAGE_CONST(0x08a43840, f32, k_LockSwitchStart);
IMAGE_CONST(0x08a43844, f32, k_LockRangeScale);
IMAGE_CONST(0x08a4384c, f32, k_LockSearchCos);  // also the scale of the aim vector
IMAGE_CONST(0x08a43854, f32, k_LockSlewScale);
IMAGE_CONST(0x08a43858, f32, k_LockSlewDivisor);
IMAGE_CONST(0x08a4385c, f32, k_LockReducedRate);  // also the decay of reticle_progress
IMAGE_CONST(0x08a43860, f32, k_LockMainConeScaleA);
IMAGE_CONST(0x08a43864, f32, k_LockMainConeFixed);
IMAGE_CONST(0x08a43868, f32, k_LockMainConeScaleB);
IMAGE_CONST(0x08a43874, f32, k_LockMainStepTravel);
IMAGE_CONST(0x08a43878, f32, k_LockMainStepArrive);
IMAGE_CONST(0x08a4387c, f32, k_LockProjectScale);
IMAGE_CONST(0x08a43880, f32, k_LockMainReturnStep);
IMAGE_CONST(0x08a43938, f32, k_LockCosAtZero);

// ---- firing -----------------------------------------------------------------------------------------
// 255 without a player object, 0 when standard missiles are selected, else 1.
GAME_FN(0x08878f20, Player_SelectedWeaponIndex, s32);
// Constructs a launch record (its Vec4 at +16; nothing is written).
GAME_FN(0x0887bf28, Aircraft_InitLaunchRecord, void, u32 record);

// The cannon's shot word, the entity slot its last hit struck, and the per-rack launch markers
// the weapon and HUD code read: 176 bytes.
struct GUEST_RECORD GunShotState {
  u32 shot;             // +0   0x80 when a shot was fired this frame
  s16 hit_slots[4];     // +4   g_GunHitSlots, -1 none
  u32 rack_handles[6];  // +12  handle of the rack's projectile at its launch
  u8 _36[12];
  Vec4 vectors[6];       // +48  constructed at start-up
  s16 rack_marker_a[6];  // +144 -1 at launch and while the rack is ready
  s16 rack_marker_b[6];  // +156 0 at launch
  u8 rack_marker_c[6];   // +168 255 while the rack is ready
  s8 hit_count;          // +174 g_GunHitCount
  u8 _175;
};
GUEST_LAYOUT(GunShotState, 176, (shot, 0), (hit_slots, 4), (rack_handles, 12), (vectors, 48), (rack_marker_a, 144),
             (rack_marker_b, 156), (rack_marker_c, 168), (hit_count, 174));
inline constexpr u32 kGunShotFired = 0x80;

GUEST_VAR(0x08a82ee0, GunShotState, g_GunShotState);
GUEST_VAR(0x08a8be78, u8, g_TwinBarrelToggle);
// The sound id of each launch sound index (WPN_PRM +40); a negative id plays nothing.
inline constexpr s32 kLaunchSoundCount = 13;
GUEST_VAR(0x08a53980, s32[kLaunchSoundCount], g_LaunchSoundIds);
// The launch sound's variant byte per view mode 0..2.
GUEST_VAR(0x08a438b0, s8[3], g_LaunchSoundVariants);

IMAGE_CONST(0x08a43884, f32, k_GunNoseScale);
IMAGE_CONST(0x08a43888, f32, k_GunMotionWeight);
IMAGE_CONST(0x08a4388c, f32, k_GunFlashScale);  // also reticle_progress on target
IMAGE_CONST(0x08a43894, f32, k_GunFlashScaleCockpit);
IMAGE_CONST(0x08a43898, f32, k_GunMount7Dx);
IMAGE_CONST(0x08a4389c, f32, k_GunMount7Dy);
IMAGE_CONST(0x08a438a0, f32, k_GunSecondBarrelDz);
IMAGE_CONST(0x08a438a4, f32, k_GunMount8Dx);
IMAGE_CONST(0x08a438a8, f32, k_GunMount8Dy);
IMAGE_CONST(0x08a438ac, f32, k_ReloadStepScale);
IMAGE_CONST(0x08a438b4, f32, k_DropMaxBank);
IMAGE_CONST(0x08a438b8, f32, k_DropMaxPitch);
