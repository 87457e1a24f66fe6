// The game's sound manager and the sound calls other subsystems make (declarations; written
// with the sound engine).
#pragma once
#include "game/layer/game.h"

// The game's sound manager, passed first to every sound call. Its fields belong to the sound
// engine.
struct GUEST_RECORD SndManager {
  u8 _0[14844];
};
GUEST_LAYOUT(SndManager, 14844);
using SndManagerP = Ptr<SndManager>;

GUEST_VAR(0x08a7c930, SndManager, g_SoundManager);

// Plays sound effect id (bank: top byte + 70, entry: low 16 bits), at pos when pos is not 0;
// vel and rot are further vectors or 0. Returns the sound's handle.
GAME_FN(0x089f6924, Sfx_Trigger, s32, SndManagerP mgr, u32 id, Ptr<const Vec4> pos, u32 vel, u32 rot);
// The name other descriptions give it.
GAME_ALIAS_TEXT(Sfx_Trigger, "Sfx_Trigger?");
// Pops the top entry of the manager's bank stack.
GAME_FN(0x089f5bd8, Snd_PopBank, void, SndManagerP mgr);
// Non-zero while the sound of a handle plays (a stale or -1 handle gives 0).
GAME_FN(0x089f762c, Snd_IsSePlaying, s32, SndManagerP mgr, s32 handle);
// Stops the sound of a handle that is still valid; always -1, which callers store as the handle.
GAME_FN(0x089f73a0, Snd_StopSe, s32, SndManagerP mgr, s32 handle);
// Moves a playing positioned sound (t1 64, param and level the sound's parameters).
GAME_FN(0x089f6d90, Snd_UpdateSe3D, void, SndManagerP mgr, s32 handle, Ptr<const Vec4> pos, Ptr<const Vec4> vel,
        Ptr<const Vec4> rot, s32 mode, s32 param, f32 level);
// The state word of a bank; 3 = loaded and ready.
GAME_FN(0x089f5c48, Snd_QueryBank, s32, SndManagerP mgr, s32 bank);
// Starts an entry of a bank as a positioned sound: its handle.
GAME_FN(0x089f6254, Snd_PlaySeAtObject, s32, SndManagerP mgr, s32 bank, u32 entry, Ptr<const Vec4> pos,
        Ptr<const Vec4> vel, Ptr<const Vec4> rot, s32 minus_one);
// Queues a sound to start after delay ticks (at once without a position or with delay 0): its
// handle.
GAME_FN(0x089f6fc4, Sfx_TriggerDelayed, s32, SndManagerP mgr, u32 id, Ptr<const Vec4> pos, u32 vel, u32 rot,
        s32 delay, f32 param);
