// Replay playback: the live world frozen and hidden while every replay id is shown on an object
// playback makes for it, posed each frame from the next frame record; the pad's overlay, save
// and exit controls, the loop at the last frame, the stop that puts the world back, and the
// overlay drawn over the replay. The camera state the controller steers lives here too.
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/flow/respack/respack.h"
#include "game/layer/provisional/replay_playback.h"
#include "game/replay/replay_record.h"

// The replay camera's state (one instance).
struct GUEST_RECORD ReplayCamState {
  s32 mode;                  // +0  the selected mode, 0..8 (8 automatic)
  s32 auto_mode;             // +4  the automatic selection's last pick, 0..7
  s32 forced_count;          // +8  the forced view runs while non-zero
  s32 forced_variant;        // +12
  s32 forced_end_countdown;  // +16
  f32 shot_timer;            // +20
  u32 frames_since_reset;    // +24
  u8 column, row;            // +28 the viewer's cell of the mode grid
  u8 _30[2];
  ObjectP cockpit_object;  // +32 made on the first played frame
  u32 followed_shot;       // +36 handle; below 4096 none
  u32 newest_shot;         // +40
  s32 kind1_played;        // +44 the player's aircraft was played absent this frame
  f32 min_height;          // +48
};
GUEST_LAYOUT(ReplayCamState, 52, (mode, 0), (auto_mode, 4), (forced_count, 8), (forced_variant, 12),
             (forced_end_countdown, 16), (shot_timer, 20), (frames_since_reset, 24), (column, 28), (row, 29),
             (cockpit_object, 32), (followed_shot, 36), (newest_shot, 40), (kind1_played, 44), (min_height, 48));
GUEST_VAR(provisional::g_ReplayCam, ReplayCamState, g_ReplayCam);
GUEST_VAR_ALIAS(g_ReplayCamRestart, chaseReinit);
inline constexpr s32 kReplayCamAuto = 8;
inline constexpr s32 kReplayCamForced = 9;

// What playback keeps besides the camera.
struct GUEST_RECORD ReplayPlayState {
  u32 no_save;         // +0  the save option hidden, CROSS and CIRCLE ignored
  u32 closing_fade;    // +4  the final fade-out began
  u32 exit_requested;  // +8
  u32 finished;        // +12
  u32 overlay;         // +16 the overlay is shown
  s32 focus_id;        // +20 the player's aircraft, -1 none
  s16 aircraft[3];     // +24 aircraft, colour, variant
  u8 _30[2];
  s32 ambient[2];  // +32 the voices of the two sounds of the replay
  u8 _40[4];
  u32 record_end;  // +44 the end of the frame record being played
  u32 record_bad;  // +48 a read went past record_end: the record is not well formed
};
GUEST_LAYOUT(ReplayPlayState, 52, (no_save, 0), (closing_fade, 4), (exit_requested, 8), (finished, 12), (overlay, 16),
             (focus_id, 20), (aircraft, 24), (ambient, 32), (record_end, 44), (record_bad, 48));
GUEST_VAR(provisional::g_ReplayPlay, ReplayPlayState, g_ReplayPlay);
// The handle of the class-66 object that plays the replayed shots and impacts (0 none).
GUEST_VAR(0x08a88cd4, u32, g_ReplayPresenter);
// The frame delta of the record being played.
GUEST_VAR(provisional::g_ReplayFrameDelta, f32, g_ReplayFrameDelta);

// The object the active camera is while a replay plays.
GUEST_VAR(provisional::g_ReplayViewObject, GameObject, g_ReplayViewObject);

// What the start saves of the live world and the stop puts back.
struct GUEST_RECORD ReplaySavedState {
  s32 run_mode;      // +0
  ObjectP camera;    // +4  g_ActiveCamera
  u32 player_flags;  // +8  PlayerAircraft +540
  u32 throttle[2];   // +12 PlayerAircraft +184..+191
  u32 axes[2];       // +20 PlayerAircraft +248..+255
};
GUEST_LAYOUT(ReplaySavedState, 28, (run_mode, 0), (camera, 4), (player_flags, 8), (throttle, 12), (axes, 20));
GUEST_VAR(provisional::g_ReplaySavedState, ReplaySavedState, g_ReplaySavedState);

// 1 when n bytes at the cursor lie inside the frame record being played; otherwise the record
// is marked as not well formed (record_bad) and 0.
bool replay_record_fits(ReplayCursorP c, u32 n);

// Start (noSave, pauseWorld, keepCamera), the per-frame controller, one object entry, the
// object of a replay id (re-created when missing), the focus, stop, the queries, the overlay.
GAME_FN(0x08850614, Replay_Start, void, u32 no_save, u32 pause_world, u32 keep_camera);
GAME_FN(provisional::Replay_PlaybackStep, Replay_PlaybackStep, void, ReplayCursorP cursor);
GAME_FN(provisional::Replay_GetObjectForId, Replay_GetObjectForId, ObjectP, s32 id);
GAME_FN(0x088509f8, Replay_Stop, void, u32 restore_run_mode);
GAME_FN(provisional::Replay_IsFinished, Replay_IsFinished, s32);
GAME_FN(provisional::Replay_DrawOverlay, Replay_DrawOverlay, void);
GAME_FN(provisional::Replay_DrawOverlaySprite, Replay_DrawOverlaySprite, void, ResPackViewP table, s32 index, s16 x,
        s16 y, u32 colour, s32 mode);

// What playback calls of the camera, the event player and the re-created objects.
GAME_FN(provisional::ReplayCam_Update, ReplayCam_Update, void, s32 mode);
GAME_FN(provisional::ReplayCam_SetMode, ReplayCam_SetMode, void, s32 mode);
GAME_FN(provisional::ReplayCam_ResetSway, ReplayCam_ResetSway, void);
GAME_FN(0x088521e0, Replay_PlayEvent, void, ReplayCursorP cursor);
GAME_ALIAS(Replay_PlayEvent, Replay_PlayWeapons);
GAME_FN(provisional::Replay_SetupPuppet, Replay_SetupPuppet, void, ObjectP o, ReplaySlotEntryP entry);
GAME_FN(provisional::ReplayCockpit_Handler, ReplayCockpit_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ReplayCockpit_Handler);
// Handlers events give re-created objects: a ballistic piece, spinning nodes.
GAME_FN(provisional::ReplayFx_BallisticHandler, ReplayFx_BallisticHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ReplayFx_BallisticHandler);
GAME_FN(provisional::ReplayFx_SpinNodesHandler, ReplayFx_SpinNodesHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(ReplayFx_SpinNodesHandler);
// The muzzle flash of a replayed shot.
GAME_FN(provisional::Replay_SpawnMuzzleFlash, Replay_SpawnMuzzleFlash, void, ObjectP o, Vec4P shot);
GAME_FN(0x088516f8, Replay_IsPlaying, s32);
GAME_FN(0x08854c28, ReplayCam_GetMode, s32);

// Pad bits the controller reads (pressed bits of pad 0 under the input mask).
inline constexpr u32 kReplayPadSquare = 0x8000;
inline constexpr u32 kReplayPadCross = 0x4000;
inline constexpr u32 kReplayPadCircle = 0x2000;
inline constexpr u32 kReplayPadStart = 0x0008;
inline constexpr u32 kReplayPadUp = 0x10, kReplayPadRight = 0x20, kReplayPadDown = 0x40, kReplayPadLeft = 0x80;

// Fixed values: the two ambient sounds, the run mode that freezes the world, the closing fade's
// lead, the classes spawned at the start, the re-created objects' list, subtype and flags.
inline constexpr u32 kReplayAmbientSounds[2] = {0x3100007a, 0x3100004d};
inline constexpr s32 kReplayFrozenRunMode = 3;
inline constexpr u32 kReplayFadeLead = 100;
inline constexpr s32 kReplayPresenterClass = 66;
inline constexpr s32 kReplayClass92 = 92;
inline constexpr u8 kReplayObjectList = 1;
inline constexpr u16 kReplayModelSubtype = 0x1000;
inline constexpr u32 kReplayModelFlags = 0x00200020;
inline constexpr u32 kReplayDrawnFlag = 0x20;
inline constexpr u32 kReplayAbsentFlag = 0x00800000;
inline constexpr u32 kPlayerReplayHiddenFlag = 0x20;  // PlayerAircraft +540, cleared while playing
inline constexpr u32 kReplayFaderRunning = 0x04;

// Chosen values of the game's data: the fades' durations, the overlay's sprite table and label
// table, the camera grid's row limits, the shot decrement, the decode factors (the recorder's
// factors), the spinning step, the target parts' fourth w, the aircraft parameter resource and
// the control resource's name format.
inline constexpr f32 kReplayFadeInTime = 30.0f;
inline constexpr f32 kReplayFadeOutTime = 60.0f;
inline constexpr f32 kReplayShotDecrement = 1.0f;
inline constexpr u8 kReplayCamRowMax[3] = {1, 2, 3};
inline constexpr f32 kReplaySpinStep = 0.05f;
inline constexpr f32 kReplayPartW = 1.0f;
inline constexpr f32 kReplaySpriteScale = 1.0f;
GUEST_VAR(provisional::k_ReplayOverlayPack, char[16], k_ReplayOverlayPack);
GUEST_VAR(provisional::k_ReplayCellLabels, s32[3][4], k_ReplayCellLabels);
GUEST_VAR(provisional::k_ReplayControlFormat, char[16], k_ReplayControlFormat);
// The event player's: the suffix of a changed model's animation name, the muzzle point's offset
// and w, the forced-view end countdown.
GUEST_VAR(provisional::k_ReplayAnimSuffix, char[16], k_ReplayAnimSuffix);
inline constexpr f32 kReplayMuzzleDrop = 0.0f;
inline constexpr f32 kReplayMuzzleW = 1.0f;
inline constexpr s32 kReplayForcedEndFrames = 12;
