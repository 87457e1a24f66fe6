// The replay recorder's calls of the flight code (declarations; written with the replay
// code).
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"
#include "game/layer/provisional/boot.h"
#include "game/layer/provisional/replay_playback.h"
#include "game/replay/track_recorder.h"

// Plays sound id (plus variant when variant is not negative) at pos with the given velocity
// and rotation (or 0), and records it while a replay is being recorded; the handle (0..254) of
// a looping sound, -1 for others.
GAME_FN(0x0884fcb4, Replay_PlaySound, s32, u32 id, Vec4P pos, Vec4P vel, Vec4P rot, s8 variant, f32 near, f32 far);
// Appends an event of the object to the frame's event buffer while a replay is recorded.
GAME_FN(0x0884f888, Replay_RecordEvent, void, ObjectP o, u32 kind, u32 data, u32 length);
// Moves a looping sound (handle from Replay_PlaySound) and records the move: velocity and
// direction are Vec4 addresses or 0; the volume travels in the first float register.
GAME_FN(0x0885005c, Replay_UpdateSound, void, s32 handle, Vec4P pos, u32 velocity, u32 direction, u32 parameter,
        u32 pitch, f32 volume);
// Stops a looping sound (handles 0..254; others are ignored) and records the stop.
GAME_FN(0x0885028c, Replay_StopSound, void, s32 handle);

// The replay calls of the unit code.
// 1 while a replay is being recorded.
GAME_FN(0x0884e2a0, Replay_IsRecording, s32);
// The object's replay id (0..223), registering it on first use with its replay kind; -1 when
// the table is full.
GAME_FN(0x0884eff0, Replay_GetObjectId, s32, ObjectP o);
// The object of the playback's current focus id, or 0.
GAME_FN(0x08853648, Replay_GetFocusObject, ObjectP);

// The replay camera's weapon-view set-ups, which the projectile camera runs too: each writes a
// camera into g_ViewState (+0 eye, +16 target, +32 up, +64 field of view). work is the shot's
// class work area (+16 f32 speed, +20 the weapon kind byte). The follow of a missile has a
// forwarding entry with the same arguments.
GAME_FN(0x088572e4, ReplayCam_FollowShot, void, ObjectP shot, u32 work);
GAME_FN(0x08856a30, ReplayCam_FollowMissileFwd, void, ObjectP shot, u32 work);
GAME_FN(0x08856a68, ReplayCam_FollowMissile, void, ObjectP shot, u32 work);
// The aim point of an object for a camera mode, and the radius around it.
GAME_FN(0x08857638, ReplayCam_AimPoint, void, Vec4P out, Ptr<f32> radius, ObjectP o, s32 mode);
// A chase of the focus held in its attitude frame, with angles chosen by coin flips.
GAME_FN(0x08854d5c, ReplayCam_AttitudeChase, void, Vec4P aim, Vec4P attitude, s32 mode, f32 diameter);
// The projectile camera's names of the same functions.
GAME_ALIAS(ReplayCam_FollowShot, ReplayCam_SetupA);
GAME_ALIAS(ReplayCam_FollowMissileFwd, ReplayCam_SetupB);
GAME_ALIAS(ReplayCam_FollowMissile, ReplayCam_SetupC);
GAME_ALIAS(ReplayCam_AimPoint, ReplayCam_Chase);
GAME_ALIAS(ReplayCam_AttitudeChase, ReplayCam_SetupRandom);
inline constexpr const auto& ReplayCam_SetupA = ReplayCam_FollowShot;
inline constexpr const auto& ReplayCam_SetupB = ReplayCam_FollowMissileFwd;
inline constexpr const auto& ReplayCam_SetupC = ReplayCam_FollowMissile;
inline constexpr const auto& ReplayCam_Chase = ReplayCam_AimPoint;
inline constexpr const auto& ReplayCam_SetupRandom = ReplayCam_AttitudeChase;
// Set to 1 to make the replay camera start over.
GUEST_VAR(0x08a890c8, u32, g_ReplayCamRestart);
// The effective view mode (0, 1 or 2): the replay camera's while a replay plays, else the
// configured view.
GAME_FN(0x08854c94, View_GetMode, s32);
// The player's engine level recorded in the replay, 0..1.
GAME_FN(0x0884dec4, Replay_GetEngineLevel, f32);

// The replay and the track recorder as the engine start and the frame call them.
// Carves the replay region from cursor (size bytes): the cursor past it.
GAME_FN(provisional::Replay_InitBuffers, Replay_InitBuffers, u32, u32 cursor, u32 size);
// Playback control, once a frame after the input sample.
GAME_FN(provisional::Replay_Control, Replay_Control, void);
// One frame of recording, after the object step and timers.
GAME_FN(provisional::Replay_FrameUpdate, Replay_FrameUpdate, void);
// The mission track recorder: its buffers from cursor (the cursor past them); one tick.
GAME_FN(provisional::TrackRec_InitBuffers, TrackRec_InitBuffers, u32, u32 recorder, u32 cursor);
GAME_FN(provisional::TrackRec_RecordTick, TrackRec_RecordTick, void, u32 recorder);
GUEST_VAR(0x08a89720, TrackRecState, g_TrackRec);
// The replay file's static construction (initialise 1, priority 0xFFFF: the replay camera's two
// sway vectors) and its entry in the start-up's constructor list.
GAME_FN(provisional::Replay_StaticInit, Replay_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(provisional::Replay_GlobalCtor, Replay_GlobalCtor, void);
