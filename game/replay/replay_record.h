// Replay recording: the recording switch, one frame record per frame of every object with a
// replay kind, the event recorder, the sticky events re-emitted so that any stretch of the
// stream plays from its start, the replay sound channels, and what a loaded replay save
// restores.
#pragma once
#include "game/replay/replay_stream.h"

// The layouts of an object entry's fields (after its id, with the active mark).
enum class ReplayLayout : u8 { Empty, Player, Generic, Target, PositionCoarse, Position, Network };
// The layout of each replay kind 0 to 16: the recorder and the player read this one table.
ReplayLayout replay_layout(u32 kind);

// Event kinds that the replay itself relies on.
inline constexpr u32 kReplayEventRemoved = 0;
inline constexpr u32 kReplayEventSoundStart = 19;
inline constexpr u32 kReplayEventSoundMove = 20;
inline constexpr u32 kReplayEventSoundStop = 21;
inline constexpr u32 kReplayEventHandlerSwap = 23;  // sticky
inline constexpr u32 kReplayEventModel = 24;        // sticky
inline constexpr u32 kReplayEventSetUp = 25;        // sticky, never emitted
inline constexpr u32 kReplayEventForcedView = 26;   // sticky
inline constexpr u32 kReplayEventKinds = 28;
// The payload bytes of each event kind (kinds 23, 25, 26 carry none; 24 two names).
u32 replay_event_bytes(u32 kind);

// The sound channels: voices of looping sounds that must survive into the replay.
inline constexpr u32 kReplaySoundChannels = 128;
inline constexpr s32 kReplayNoChannel = 255;

// The recorder's state (the replay's recorded aircraft, colour and variant are three i16).
GUEST_VAR(0x08a88b34, u32, g_ReplayPlaying);
GUEST_VAR(provisional::g_ReplayLastFrame, u32, g_ReplayLastFrame);
GUEST_VAR(provisional::g_ReplayFirstRecord, u32, g_ReplayFirstRecord);
GUEST_VAR(provisional::g_ReplayMissionFlags, u32, g_ReplayMissionFlags);
GUEST_VAR(provisional::g_ReplayAircraft, s16[3], g_ReplayAircraft);
GUEST_VAR(provisional::g_ReplaySndChannels, s32[kReplaySoundChannels], g_ReplaySndChannels);

GAME_FN(provisional::Replay_BeginRecording, Replay_BeginRecording, void);
GAME_FN(provisional::Replay_EndRecording, Replay_EndRecording, void);
GAME_FN(provisional::Replay_ResumeRecording, Replay_ResumeRecording, void);
// Records appended since the recording began.
GAME_FN(provisional::Replay_GetFrameCounter, Replay_GetFrameCounter, u32);
GAME_ALIAS(Replay_GetFrameCounter, Replay_GetStreamStart);  // the mission code's name
// Writes the object's entry at the cursor.
GAME_FN(provisional::Replay_RecordObject, Replay_RecordObject, void, ObjectP o, ReplayCursorP c);
// Sets the sticky bit of event 23 to 26 in the object's entry.
GAME_FN(provisional::Replay_MarkStickyEvent, Replay_MarkStickyEvent, void, ObjectP o, u32 kind);
// Writes the strongest of the entry's sticky events into the frame's events.
GAME_FN(provisional::Replay_EmitStickyEvents, Replay_EmitStickyEvents, void, ObjectP o, ReplaySlotEntryP entry, s32 id);
// Restores the recording's bounds and settings from a loaded save image's header.
GAME_FN(provisional::Replay_ApplyLoadedSave, Replay_ApplyLoadedSave, void);

// The sound channels.
GAME_FN(provisional::ReplaySnd_ClearChannels, ReplaySnd_ClearChannels, void);
GAME_FN(provisional::ReplaySnd_AllocChannel, ReplaySnd_AllocChannel, s32, s32 voice);
GAME_FN(provisional::ReplaySnd_FreeChannel, ReplaySnd_FreeChannel, void, s32 channel);
GAME_FN(provisional::ReplaySnd_SetChannel, ReplaySnd_SetChannel, void, s32 channel, s32 voice);
GAME_FN(provisional::ReplaySnd_GetChannel, ReplaySnd_GetChannel, s32, s32 channel);
GAME_FN(provisional::ReplaySnd_StopAllChannels, ReplaySnd_StopAllChannels, void);

// Chosen values of the game's data: the player layout's factors and their decode twins.
inline constexpr f32 kReplaySpeedFactors[4] = {3.6f, 10.0f, 0.5f, 4.0f};  // x a x b x c / d
inline constexpr f32 kReplayAxisScale = 50.0f;                            // axis 0 lies at 50
inline constexpr f32 kReplayBlendScale = 255.0f;
inline constexpr f32 kReplayEffortCeiling = 1.0f;
inline constexpr f32 kReplayEffortScale = 255.0f;
inline constexpr f32 kReplaySoundVolumeScale = 255.0f;
inline constexpr f32 kReplaySoundVolumeThreshold = 0.0f;
