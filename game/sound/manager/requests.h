// Sound-effect requests of the game's sound manager: plays that take one of the 22 sound slots
// of the current page and answer a handle, the operations on a playing sound by its handle,
// delayed requests, the pages that a pause sets aside and brings back with its looping sounds,
// the per-tick release of slots whose voices ended, and the listener of positioned sounds.
//
// A handle is (serial | slot index) & 0x7FFFFFFF: bits 0..7 the slot, bits 8..29 the handle
// counter, bit 30 set; −1 is no sound, and every handle operation accepts it. A slot argument
// of −1 asks for a free slot; an index restarts a sound in its own slot (Snd_ResumeSlots).
#pragma once
#include "game/sound/lib/sound_ids.h"
#include "game/sound/manager/manager.h"

using SndVecP = Ptr<const Vec4>;

// ---- Plays: a handle, or −1 ----
// Plays sound effect id (bank: top byte + 70, entry: low 16 bits), at pos when pos is not 0;
// vel and rot are further vectors or 0. Returns the sound's handle.
GAME_FN(0x089f6924, Sfx_Trigger, s32, SndManagerP mgr, u32 id, Ptr<const Vec4> pos, u32 vel, u32 rot);
// The name other descriptions give it.
GAME_ALIAS_TEXT(Sfx_Trigger, "Sfx_Trigger?");
GAME_FN(0x089f60cc, Snd_PlaySe, s32, SndManagerP mgr, SndBank<s16> bank_number, SndEntry<s16> entry, s32 slot);
GAME_FN(0x089f65a8, Snd_PlaySe3D, s32, SndManagerP mgr, SndBank<s16> bank_number, SndEntry<s16> entry, SndVecP position,
        SndVecP velocity, SndVecP third, s32 slot);
GAME_FN(0x089f5dcc, Snd_PlaySeEx, s32, SndManagerP mgr, SndBank<s32> bank_slot, SndEntry<s32> entry, s32 slot);
GAME_FN(0x089f5f2c, Snd_PlaySeParam, s32, SndManagerP mgr, SndBank<s32> bank_slot, SndEntry<s32> entry, f32 volume,
        SndPan<s32> pan, SndPitch<s32> pitch, s32 slot);
GAME_FN(0x089f6254, Snd_PlaySeAtObject, s32, SndManagerP mgr, SndBank<s32> bank_slot, SndEntry<s32> entry,
        SndVecP position, SndVecP velocity, SndVecP third, s32 slot);
// Plays unless a slot already plays that bank slot and entry: the handle, or −1.
GAME_FN(0x089f69dc, Snd_PlayMenuSe, s32, SndManagerP mgr, SndBank<s32> bank_slot, SndEntry<s32> entry);

// ---- Delayed requests ----
// Queues a positioned sound for `delay` sound ticks: the request's index, −1 when the page's
// requests are all in use; without a position or delay, plays at once and answers the handle.
GAME_FN(0x089f6fc4, Sfx_TriggerDelayed, s32, SndManagerP mgr, u32 id, SndVecP position, SndVecP velocity, SndVecP third,
        s32 delay, f32 volume);
GAME_FN(0x089f71c8, Snd_UpdateDelayed, void, SndManagerP mgr);

// ---- A playing sound ----
// A negative setting is left unchanged: 0, −1 for a dead handle, or the library's error.
GAME_FN(0x089f6a38, Snd_SetSeParam, s32, SndManagerP mgr, s32 handle, f32 volume, SndPan<s32> pan, SndPitch<s32> pitch);
// Move the sound: the 3D module's result, or −1 (a dead handle, no position or third vector).
GAME_FN(0x089f6b84, Snd_SetSePosition, s32, SndManagerP mgr, s32 handle, SndVecP position, SndVecP velocity,
        SndVecP third);
// Moves the sound and sets its volume and its pan and pitch offsets. The volume travels in the
// first float register and the offsets in the integer registers after the vectors, so the order
// of the float among the words is the callers' only contract: keep it.
GAME_FN(0x089f6d90, Snd_UpdateSe3D, s32, SndManagerP mgr, s32 handle, SndVecP position, SndVecP velocity, SndVecP third,
        f32 volume, SndPan<s32> pan, SndPitch<s32> pitch);
// Always −1, which callers store back into their handle.
GAME_FN(0x089f73a0, Snd_StopSe, s32, SndManagerP mgr, s32 handle);
GAME_FN(0x089f762c, Snd_IsSePlaying, s32, SndManagerP mgr, s32 handle);
// Slots of the current page in use by that bank slot and entry.
GAME_FN(0x089f7524, Snd_FindPlaying, s32, SndManagerP mgr, SndBank<u16> bank_slot, SndEntry<u16> entry);

// ---- Pages ----
// Keys off every voice; clears every page and selects page 0 (all), or clears the current one.
GAME_FN(0x089f742c, Snd_StopAll, s32, SndManagerP mgr, s32 all);
GAME_FN(0x089f7a08, Snd_SuspendSlots, void, SndManagerP mgr);
GAME_FN(0x089f7af4, Snd_ResumeSlots, void, SndManagerP mgr);
GAME_FN(0x089f8344, Snd_UpdateVoices, void, SndManagerP mgr);

// ---- Listener ----
GAME_FN(0x089f5c8c, Snd_SetListener, void, SndManagerP mgr, SndVecP position, SndVecP velocity, SndVecP forward,
        SndVecP up);

// ---- Slots and vectors ----
GAME_FN(0x089f8068, Snd_AllocSlot, s32, SndManagerP mgr);
GAME_FN(0x089f8108, Snd_CommitSlot, s32, SndManagerP mgr, s32 slot, u32 loop_flag, SndSlotP record);
// 0 with the slot's address written, or −1.
GAME_FN(0x089f8254, Snd_LookupHandle, s32, SndManagerP mgr, s32 handle, Ptr<SndSlotP> slot);
GAME_FN(0x089f85a0, Snd_InitSlotRecord, void, SndSlotP record);
// dst.xyz = src.xyz × factor, or 0 for a null source.
GAME_FN(0x089f847c, Snd_ScaleVec3, void, SndManagerP mgr, Ptr<Vec4> dst, SndVecP src, f32 factor);
// dst = listener + normalise(point − listener) × the listener-sphere radius.
GAME_FN(0x089f851c, Snd_ProjectToListener, void, SndManagerP mgr, Ptr<Vec4> dst, SndVecP point);

// Image data (values from the disc): the factors of each operation's vectors, the distance
// limits of the positioned plays and the radius of the listener sphere.
IMAGE_CONST(0x08a4d0c0, f32, k_SndListenerScale);      // position and velocity
IMAGE_CONST(0x08a4d0c4, f32, k_SndListenerAxisScale);  // forward and up
IMAGE_CONST(0x08a4d0c8, f32, k_SndAtObjectLimit);
IMAGE_CONST(0x08a4d0cc, f32, k_SndAtObjectScale);  // position and velocity
IMAGE_CONST(0x08a4d0d0, f32, k_SndAtObjectThirdScale);
IMAGE_CONST(0x08a4d0d4, f32, k_SndPlay3DLimit);
IMAGE_CONST(0x08a4d0d8, f32, k_SndPlay3DScale);
IMAGE_CONST(0x08a4d0dc, f32, k_SndPlay3DThirdScale);
IMAGE_CONST(0x08a4d0e0, f32, k_SndMoveScale);
IMAGE_CONST(0x08a4d0e4, f32, k_SndMoveThirdScale);
IMAGE_CONST(0x08a4d0e8, f32, k_SndUpdate3DScale);
IMAGE_CONST(0x08a4d0ec, f32, k_SndUpdate3DThirdScale);
IMAGE_CONST(0x08a4d0f0, f32, k_SndDelayedVolumeFloor);  // a fired request's volume applies above it
IMAGE_CONST(0x08a4d118, f32, k_SndListenerSphereRadius);
