// The player's cockpit sounds, warnings and radio calls.
//
//   cockpit_sounds.cpp  the warning slots, the gun loop, engine layers, tones and one-shots, the
//                       aircraft-bank and distance sound helpers
//   radio_calls.cpp     the latched radio events, the radio call and the position choosers
#pragma once
#include "game/player/player.h"

GAME_FN(0x0887fed0, Player_CheckRadioEvents, void, ObjectP o, AircraftP b, PlRowP r, PlayerWorkP w);
GAME_FN(0x0887f9a0, Aircraft_WarningSounds, void, ObjectP o, AircraftP b, PlRowP r, PlayerWorkP w);
GAME_FN(0x0887e77c, Aircraft_UpdateEffects, void, ObjectP o, AircraftP b, PlRowP r, PlayerWorkP w);
// Stops and forgets every player sound (the argument is not read).
GAME_FN(0x088817a4, Player_StopAllSounds, void, PlayerWorkP w);
// Queues radio message id (nothing for a negative id or a dead player) and restarts the
// cooldown at 300.
GAME_FN(0x08880b84, Player_Radio, void, s32 id, Ptr<s16> cooldown, s32 urgency);
// Guidance messages chosen from two positions; -1 for none.
GAME_FN(0x08880bfc, Player_ChoosePositionCallA, s32, Vec4P a, Vec4P b, AircraftP block, PlayerWorkP w);
GAME_FN(0x088810a0, Player_ChoosePositionCallB, s32, Vec4P a, Vec4P b, AircraftP block, PlayerWorkP w);
// The warning voice handles and their cooldown to -1.
GAME_FN(0x0887e70c, Player_ResetWarningVoices, void);
// The empty constructor of the effects step's local record (two Vec4s; nothing is written).
GAME_FN(0x088818ec, Player_SoundCtxInit, void, u32 record);
// Plays entry id (low 24 bits) of an aircraft bank when the bank is ready: the handle, else -1.
GAME_FN(0x0888152c, Player_PlaySeIfLoaded, s32, s32 bank, u32 id, Ptr<const Vec4> pos, Ptr<const Vec4> vel,
        Ptr<const Vec4> rot);
// A sound without a position.
GAME_FN(0x08881760, Player_PlaySe, void, u32 id);
// A sound graded by its distance from the camera (id, id + 1 beyond near, id + 2 beyond far) and
// delayed by the distance left: the handle, -1 without a position or a camera.
GAME_FN(0x088815c8, Player_PlayDistanceSe, s32, u32 id, Ptr<const Vec4> pos, u32 vel, u32 rot, f32 near, f32 far);

// ---- warnings and effects ------------------------------------------------------------------------
// g_PlayerSfxVoices entries.
inline constexpr s32 kVoiceGun = 0;
inline constexpr s32 kVoiceEngineExtra = 1;
inline constexpr s32 kVoiceEngineC = 3;
inline constexpr s32 kVoiceEngineB = 4;
inline constexpr s32 kVoiceEngineA = 5;
inline constexpr s32 kVoiceTracking = 7;
inline constexpr s32 kVoiceLock = 8;
inline constexpr s32 kVoiceCockpit = 9;
inline constexpr s32 kVoiceMeterAlarm = 10;
inline constexpr s32 kVoiceFlagLoop = 11;
inline constexpr s32 kVoiceAimOn = 12;
inline constexpr s32 kVoiceAimOff = 13;
inline constexpr s32 kVoiceGround = 14;
inline constexpr s32 kWarnSlots = 6;
// Engine levels 0..20 index the engine tables.
inline constexpr s32 kEngineLevels = 21;

// Below 0 a warning tick may sound; a tick sets it to 30.
GUEST_VAR(0x08a8bec0, s8, g_PlayerWarnCooldown);
// The case of each warning slot, and of each radio event slot.
GUEST_VAR(0x08a439dc, u32[6], g_PlayerWarnSlotTable);
GUEST_VAR(0x08a439fc, u32[12], g_PlayerRadioSlotTable);
// The engine tables, 21 entries each: the values of layers C, B, A and the extra layer, then
// their targets in the same order.
GUEST_VAR(0x08a539f8, s32[8][21], g_PlayerEngineTables);

IMAGE_CONST(0x08a439bc, f32, k_EngineAfterburnerWeight);
IMAGE_CONST(0x08a439c0, f32, k_EngineDivisor);  // also the meter alarm level
IMAGE_CONST(0x08a439c4, f32, k_EngineLevelScale);
IMAGE_CONST(0x08a439c8, f32, k_EngineApproach);
IMAGE_CONST(0x08a439cc, f32, k_EngineValueDivisor);
IMAGE_CONST(0x08a439d0, f32, k_GroundWindHeight);
IMAGE_CONST(0x08a439d4, f32, k_GroundWindLevel);
IMAGE_CONST(0x08a43a74, f32, k_DistanceSeDelayUnit);
IMAGE_CONST(0x08a43a78, f32, k_DistanceSeParam);

// ---- radio ---------------------------------------------------------------------------------------
inline constexpr s32 kRadioSlots = 12;
GUEST_VAR(0x08a8bec4, s16[12], g_PlayerRadioCooldowns);

IMAGE_CONST(0x08a439f4, f32, k_RadioCeilingRelease);
IMAGE_CONST(0x08a439f8, f32, k_RadioMeterLevel);
IMAGE_CONST(0x08a43a2c, f32, k_RadioAUnit);
IMAGE_CONST(0x08a43a30, f32, k_RadioAIntDivisor);
IMAGE_CONST(0x08a43a34, f32, k_RadioASpeedA);
IMAGE_CONST(0x08a43a38, f32, k_RadioASpeedB);
IMAGE_CONST(0x08a43a3c, f32, k_RadioASpeedDivisor);
IMAGE_CONST(0x08a43a40, f32, k_RadioADepthFar);
IMAGE_CONST(0x08a43a44, f32, k_RadioADepthNear);
IMAGE_CONST(0x08a43a48, f32, k_RadioBUnit);
IMAGE_CONST(0x08a43a4c, f32, k_RadioBSpeedA);
IMAGE_CONST(0x08a43a50, f32, k_RadioBSpeedB);
IMAGE_CONST(0x08a43a54, f32, k_RadioBSpeedDivisor);
IMAGE_CONST(0x08a43a58, f32, k_RadioBTimeScale);
IMAGE_CONST(0x08a43a5c, f32, k_RadioBFarCall);
IMAGE_CONST(0x08a43a60, f32, k_RadioBNear);
IMAGE_CONST(0x08a43a64, f32, k_RadioBSideHigh);
IMAGE_CONST(0x08a43a68, f32, k_RadioBSideLow);
IMAGE_CONST(0x08a43a6c, f32, k_RadioBFarRight);
IMAGE_CONST(0x08a43a70, f32, k_RadioBFarLeft);
