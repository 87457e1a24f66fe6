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
