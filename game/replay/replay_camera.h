// The replay camera: where the view stands while a replay plays, in one of eleven modes around
// the replay's focus (the recorded player aircraft): a random orbit, the attached and cockpit
// views, the fly-by, a fixed offset, the forced view that replay events start and end, and the
// weapon view that follows the newest shot. The eye is kept above the terrain and out of
// obstacles, a slow random sway moves the look target, and the result goes to the active
// camera object.
#pragma once
#include "game/replay/replay.h"
#include "game/replay/replay_playback.h"

// The sway of the look target (view-space offsets, eased from the previous to the current).
struct GUEST_RECORD ReplayCamSway {
  f32 timer;   // +0
  f32 period;  // +4
  u8 _8[8];
  Vec4 offset;           // +16
  Vec4 previous_offset;  // +32
};
GUEST_LAYOUT(ReplayCamSway, 48, (timer, 0), (period, 4), (offset, 16), (previous_offset, 32));
GUEST_VAR(provisional::g_ReplayCamSway, ReplayCamSway, g_ReplayCamSway);

// The routines' persistent values, each group made on first use behind its guard word.
struct GUEST_RECORD ReplayCamRoutines {
  u32 orbit_guard;           // +0
  f32 orbit_pitch;           // +4  radians
  f32 orbit_yaw;             // +8  radians
  f32 orbit_extra;           // +12 distance
  u32 fly_guard;             // +16
  s32 fly_low;               // +20
  s32 fly_fallback_latched;  // +24
  u32 attach_guard;          // +28
  Vec4 fly_point;            // +32 zero: no point
  Vec4 fly_last_target;      // +48
  Vec4 attach_eye;           // +64 the smoothed offsets of mode 3
  Vec4 attach_target;        // +80
  Vec4 attach_up;            // +96
  Vec4 frozen_point;         // +112 the forced view's
  u32 forced_guard;          // +128
  u8 _132[12];
};
GUEST_LAYOUT(ReplayCamRoutines, 144, (orbit_guard, 0), (orbit_pitch, 4), (orbit_yaw, 8), (orbit_extra, 12),
             (fly_guard, 16), (fly_low, 20), (fly_fallback_latched, 24), (attach_guard, 28), (fly_point, 32),
             (fly_last_target, 48), (attach_eye, 64), (attach_target, 80), (attach_up, 96), (frozen_point, 112),
             (forced_guard, 128));
GUEST_VAR(provisional::g_ReplayCamRoutines, ReplayCamRoutines, g_ReplayCamRoutines);

// The weapon view's persistent values.
struct GUEST_RECORD ReplayWeaponView {
  u32 chase_guard;    // +0
  f32 chase_pitch;    // +4  radians
  f32 chase_yaw;      // +8  radians
  u32 missile_guard;  // +12
  f32 elevation;      // +16 angle units
  f32 orbit_angle;    // +20 angle units
  f32 distance;       // +24
  f32 launch_height;  // +28
  f32 zoom;           // +32 field of view
  s32 phase;          // +36 0, 1, 2
  u32 shot_guard;     // +40
  u8 _44[4];
  Vec4 launch_dir;   // +48
  Vec4 track_point;  // +64
  Vec4 eased_point;  // +80
  Vec4 last_pos;     // +96
  Vec4 shot_offset;  // +112
};
GUEST_LAYOUT(ReplayWeaponView, 128, (chase_guard, 0), (chase_pitch, 4), (chase_yaw, 8), (missile_guard, 12),
             (elevation, 16), (orbit_angle, 20), (distance, 24), (launch_height, 28), (zoom, 32), (phase, 36),
             (shot_guard, 40), (launch_dir, 48), (track_point, 64), (eased_point, 80), (last_pos, 96),
             (shot_offset, 112));
GUEST_VAR(provisional::g_ReplayWeaponView, ReplayWeaponView, g_ReplayWeaponView);

// The mode routines (aim point, focus attitude, mode, diameter) and the finishing steps.
GAME_FN(provisional::ReplayCam_RandomOrbit, ReplayCam_RandomOrbit, void, Vec4P aim, Vec4P attitude, s32 mode,
        f32 diameter);
GAME_FN(provisional::ReplayCam_FixedOffset, ReplayCam_FixedOffset, void, Vec4P aim, Vec4P attitude, s32 mode,
        f32 diameter);
GAME_FN(provisional::ReplayCam_FlyBy, ReplayCam_FlyBy, void, Vec4P aim, Vec4P attitude, s32 mode, f32 diameter);
GAME_FN(provisional::ReplayCam_Attached, ReplayCam_Attached, void, Vec4P aim, Vec4P attitude, s32 mode, f32 diameter);
GAME_FN(provisional::ReplayCam_Forced, ReplayCam_Forced, void, Vec4P aim, Vec4P attitude, s32 mode, f32 diameter);
GAME_FN(provisional::ReplayCam_ForcedAttached, ReplayCam_ForcedAttached, void, Vec4P aim, Vec4P attitude, s32 mode,
        f32 diameter);
GAME_FN(provisional::ReplayCam_WeaponView, ReplayCam_WeaponView, void, Vec4P aim, Vec4P attitude, s32 mode,
        f32 diameter);
// Keeps the eye above the terrain and out of obstacles: the sway factor (the full factor
// when nothing was hit).
GAME_FN(provisional::ReplayCam_ClampEye, ReplayCam_ClampEye, f32);
GAME_FN(provisional::ReplayCam_ApplySway, ReplayCam_ApplySway, void, s32 roll_free, f32 amplitude);

// Fixed values of the camera.
inline constexpr s32 kReplayCamOffStage = 10;
inline constexpr s32 kReplayCamWeapon = 4;
inline constexpr s32 kReplayForcedRiseFrames = 120;
inline constexpr u32 kReplayShotHandleMin = 4096;

// Chosen values of the game's data (named by role).
inline constexpr f32 kReplayAngleUnit = 0.017453292f;  // degrees to radians
inline constexpr f32 kReplayCamFull = 1.0f;            // U: the full sway factor, the w of points
inline constexpr f32 kReplayCamDefaultHeight = 2.0f;
inline constexpr f32 kReplayCamSpecialHeight = 10.0f;
inline constexpr f32 kReplayCamOffStageHeight = 20.0f;
inline constexpr f32 kReplayCamWorldMin = -8192.0f, kReplayCamWorldMax = 8192.0f;
inline constexpr f32 kReplayCamProbeHeight = 50.0f;
inline constexpr f32 kReplayCamProbeMax = 200.0f;
inline constexpr f32 kReplayCamInitialSwayPeriod = 60.0f;
inline constexpr f32 kReplayCamSwayStep = 1.0f;
inline constexpr f32 kReplayCamSwayPeriodMin = 60.0f, kReplayCamSwayPeriodMax = 120.0f;
inline constexpr f32 kReplayCamEaseA = 3.0f, kReplayCamEaseB = -2.0f;  // weight = 3s² - 2s³
inline constexpr f32 kReplayCamAttachedShot = 300.0f;
inline constexpr f32 kReplayCamLookLength = 100.0f;
inline constexpr f32 kReplayCamSmoothing = 0.1f;
inline constexpr f32 kReplayCamAttachedFov = 1.0f;
inline constexpr f32 kReplayCamOrbitShot = 240.0f;
inline constexpr f32 kReplayCamOrbitPitchMin = -30.0f, kReplayCamOrbitPitchMax = 30.0f;  // angle units
inline constexpr f32 kReplayCamOrbitYawStepMin = 60.0f, kReplayCamOrbitYawStepMax = 180.0f;
inline constexpr f32 kReplayCamOrbitExtra = 20.0f, kReplayCamOrbitMargin = 5.0f;
inline constexpr f32 kReplayCamOrbitFov = 0.9f, kReplayCamOrbitAmplitude = 0.5f;
inline constexpr f32 kReplayCamFixedOffset = 30.0f, kReplayCamFixedFov = 0.9f, kReplayCamFixedAmplitude = 0.5f;
inline constexpr f32 kReplayCamFlyShot = 180.0f, kReplayCamFlyMinDistance = 20.0f;
inline constexpr f32 kReplayCamFlyYawMin = -60.0f, kReplayCamFlyYawMax = 60.0f;  // angle units
inline constexpr f32 kReplayCamFlyPitchMin = -10.0f, kReplayCamFlyPitchMax = 20.0f;
inline constexpr f32 kReplayCamFlyReach5 = 1.0f, kReplayCamFlyReach7 = 0.5f;
inline constexpr f32 kReplayCamLowCeiling = 10.0f, kReplayCamLowDrop = 30.0f, kReplayCamLowFov = 1.2f;
inline constexpr f32 kReplayCamZoomScale = 40.0f, kReplayCamZoomBase = 10.0f;  // degrees
inline constexpr f32 kReplayCamFlyAmplitude = 0.5f, kReplayCamSpeedUnit = 1.0f, kReplayCamSpeedLimit = 1.0f,
                     kReplayCamSpeedBase = 0.0f;
inline constexpr s32 kReplayCamFlyFramesMin = 45, kReplayCamFlyFramesMax = 55;
inline constexpr f32 kReplayCamRiseRate = 0.5f, kReplayCamRiseBase = 10.0f, kReplayCamForcedFov = 1.0f,
                     kReplayCamForcedAmplitude = 0.5f;
inline constexpr f32 kReplayCamAttachedRise = 0.1f, kReplayCamForcedLook = 100.0f, kReplayCamForcedUnit = 1.0f,
                     kReplayCamForcedAttachedFov = 1.0f, kReplayCamForcedAttachedAmplitude = 0.25f;
// The weapon view's.
inline constexpr f32 kReplayShotStill[3] = {180.0f, 10.0f, 15.0f};  // yaw offset, elevation, distance
inline constexpr f32 kReplayShotMoving[3] = {160.0f, 15.0f, 25.0f};
inline constexpr f32 kReplayShotStillRate = 0.1f, kReplayShotMovingRate = 0.2f, kReplayShotFirstRate = 1.0f;
inline constexpr f32 kReplayShotPitchMin = -1.2f, kReplayShotPitchMax = 1.2f;
inline constexpr f32 kReplayShotFov = 1.0f, kReplayShotAmplitude = 0.3f;
inline constexpr f32 kReplayMissileLaunchDistance = 20.0f, kReplayMissileLaunchElevation = 10.0f,
                     kReplayMissileLaunchAngle = 180.0f;
inline constexpr f32 kReplayMissileOrbitMin = 120.0f, kReplayMissileOrbitMax = 240.0f;
inline constexpr f32 kReplayMissileZoom = 0.5f, kReplayMissileZoomLimit = 1.2f, kReplayMissileZoomStep = 0.01f;
inline constexpr f32 kReplayMissileFixedDistance = 30.0f, kReplayMissileDistanceRate = 0.05f,
                     kReplayMissileOrbitStep = 0.5f, kReplayMissileEasing = 0.1f;
inline constexpr f32 kReplayMissileFov = 1.0f, kReplayMissileAmplitude = 0.3f;
inline constexpr f32 kReplayChasePitch[2] = {0.2f, -0.2f}, kReplayChaseYawNear[2] = {0.4f, -0.4f},
                     kReplayChaseYawFar[2] = {2.8f, -2.8f};
inline constexpr f32 kReplayChaseYawThreshold = 1.0f, kReplayChaseLowPitch = -0.4f, kReplayChaseShot = 200.0f,
                     kReplayChaseMargin = 10.0f;
inline constexpr f32 kReplayChaseLook[2] = {100.0f, 50.0f};  // |yaw| below the threshold, above
inline constexpr f32 kReplayChaseModeFactor = 1.0f, kReplayChaseFov = 1.0f, kReplayChaseAmplitude = 0.3f;
