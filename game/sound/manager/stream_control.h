// The music and voice-stream controller: a small record beside the sound
// manager that starts, queues, fades and restarts the voice stream and the
// ATRAC music, with its per-tick state machine. The manager's start-up,
// shutdown and tick call the entries declared here.
//
// Every operation takes the record first (callers pass g_SndStreamCtl);
// "stream" is a voice stream index and "slot" an ATRAC slot, 0 at every caller.
// The tick drives stream 0 and slot 0.
#pragma once
#include "game/layer/game.h"
#include "game/sound/stream/atrac.h"
#include "game/sound/stream/voice_stream.h"

// Room of the stream name, with its terminator: the record ends where
// g_SoundManager begins.
inline constexpr u32 kSndStreamNameRoom = 262;

// What the tick starts once the stream it names is idle (+12).
inline constexpr u32 kSndStreamPendingNone = 0;
inline constexpr u32 kSndStreamPendingVoice = 1;  // voice stream 0 with the name at +26
inline constexpr u32 kSndStreamPendingAtrac = 2;  // the ATRAC music with +16 and +20

struct GUEST_RECORD SndStreamCtl {
  f32 fade_step;    // +0  ATRAC fade step per tick; 0 = no fade running
  f32 fade_volume;  // +4  the ATRAC volume while fading
  u8 _8[4];
  u32 pending;                    // +12 kSndStreamPending*
  u32 atrac_data;                 // +16 guest address of the last music started
  s32 atrac_size;                 // +20 its size; the tick also keeps voice stream 0's last
                                  // played position here
  s8 countdown;                   // +24 ticks, counted down while voice stream 0 plays or is
                                  // paused
  u8 paused;                      // +25 the pause flag last given to Snd_StreamSetPaused
  char name[kSndStreamNameRoom];  // +26 the last voice stream's name
};
GUEST_LAYOUT(SndStreamCtl, 288, (fade_step, 0), (fade_volume, 4), (pending, 12), (atrac_data, 16), (atrac_size, 20),
             (countdown, 24), (paused, 25), (name, 26));
using SndStreamCtlP = Ptr<SndStreamCtl>;

GUEST_VAR(0x08a7c810, SndStreamCtl, g_SndStreamCtl);

IMAGE_CONST(0x08a4d11c, f32,
            k_SndStreamGroupVolume);  // group 0's volume when the countdown runs out
IMAGE_CONST(0x08a4d120, f32,
            k_SndMusicFadeFloor);  // a fade stops at or below this volume
IMAGE_STRING(0x08a4d124,
             k_SndStreamNameFormat);  // the stream name from the caller's name
IMAGE_CONST(0x08a4d128, f32,
            k_SndMusicVolumeDivisor);  // option byte +7059 to a volume
IMAGE_CONST(0x08a4d12c, f32,
            k_SndMusicFadeDivisor);  // the same for a fade's starting volume
IMAGE_CONST(0x08a4d130, f32,
            k_SndMusicFadeStopLevel);  // a fade from this volume or less stops at once

// Once per sound tick: voice stream 0 first, then the ATRAC music.
GAME_FN(0x089f85f8, Snd_StreamControlTick, s32, SndStreamCtlP ctl);
// Starts the named voice stream, or, while stream 0 is busy, stops it and
// queues the name (0).
GAME_FN(0x089f8998, Snd_StreamPlay, s32, SndStreamCtlP ctl, s32 stream, Ptr<const char> name);
// While stream 0 is not idle: stops it (with fadeFrames) and queues the name
// for the tick.
GAME_FN(0x089f8920, Snd_StreamOpenByName, s32, SndStreamCtlP ctl, Ptr<const char> name, s32 fadeFrames);
// Drops a queued start and stops stream 0: a fade over fadeFrames at 30 per
// second while it plays, -1 through SndStream_StopAll, anything else at once.
GAME_FN(0x089f8a7c, Snd_StreamStop, s32, SndStreamCtlP ctl, s32 fadeFrames);
// Stop voice stream `stream` at once: the stream module's result.
GAME_FN(0x089f8b4c, Snd_StreamStopNow, s32, SndStreamCtlP ctl, s32 stream);
// Begins a stream held ready (state 2): 0, or the module's error for any other
// state.
GAME_FN(0x089f8a40, Snd_StreamReleaseHeld, s32, SndStreamCtlP ctl, s32 stream);
GAME_ALIAS(Snd_StreamReleaseHeld,
           Snd_StreamRequestStop);  // the name the game's callers know it by
// The state of a voice stream, and of stream 0.
GAME_FN(0x089f8b84, Snd_StreamIsBusy, u16, SndStreamCtlP ctl, s32 stream);
GAME_FN(0x089f8bc4, Snd_StreamGetStatus, u16, SndStreamCtlP ctl);
GAME_FN(0x089f8c6c, Snd_StreamSetPaused, s32, SndStreamCtlP ctl, s32 stream, s32 paused);
// Applies the music volume option to ATRAC slot 0 and mix group 6.
GAME_FN(0x089f8bf8, Snd_ApplyMusicVolume, s32, SndStreamCtlP ctl);
// Starts the ATRAC music from guest memory: the module's result, -1 while the
// music is not idle.
GAME_FN(0x089f8cbc, Snd_AtracPlay, s32, SndStreamCtlP ctl, s32 slot, u32 data, s32 size);
// Fades the music out over `frames` ticks: -1 when idle or finishing, 0 when it
// stopped at once, 1 when a fade was set up. The second argument is not read.
GAME_FN(0x089f8d54, Snd_AtracFadeOut, s32, SndStreamCtlP ctl, s32 spare, s32 frames);
// Ask ATRAC slot `slot` to stop: the ATRAC module's result.
GAME_FN(0x089f8ea0, Snd_AtracStopSlot, s32, SndStreamCtlP ctl, s32 slot);
GAME_FN(0x089f8edc, Snd_AtracGetState, s32, SndStreamCtlP ctl);
// Asks the music to stop: 1 once it is idle, else 0 (callers poll it).
GAME_FN(0x089f8f14, Snd_AtracStop, s32, SndStreamCtlP ctl);
