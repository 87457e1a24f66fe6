// The music and voice-stream controller: a small record beside the sound manager that starts,
// queues, fades and restarts the voice stream and the ATRAC music, with its per-tick state
// machine. The manager's start-up, shutdown and tick call the entries declared here.
#pragma once
#include "game/layer/game.h"

// The record ends where g_SoundManager begins.
struct GUEST_RECORD SndStreamCtl {
  u8 _0[288];
};
GUEST_LAYOUT(SndStreamCtl, 288);
using SndStreamCtlP = Ptr<SndStreamCtl>;

GUEST_VAR(0x08a7c810, SndStreamCtl, g_SndStreamCtl);

GAME_FN(0x089f85f8, Snd_StreamControlTick, s32, SndStreamCtlP ctl);
// Stop voice stream `stream` at once: the stream module's result.
GAME_FN(0x089f8b4c, Snd_StreamStopNow, s32, SndStreamCtlP ctl, s32 stream);
// Ask ATRAC slot `slot` to stop: the ATRAC module's result.
GAME_FN(0x089f8ea0, Snd_AtracStopSlot, s32, SndStreamCtlP ctl, s32 slot);
