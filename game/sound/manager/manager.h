// The game's sound manager: one record, g_SoundManager, that every game-side sound call takes
// first. It starts and shuts down the whole sound engine, keeps the stack of sound banks it
// loaded, runs the per-frame sound tick, applies the volume options and follows the power
// callback. Its sound slots, handles and delayed requests are the requests' (requests.h).
//
// A sound id names a sound effect: bank number = signed top byte + 70, entry = low 16 bits as
// a signed value of which bits 0..13 reach the library, bit 14 places a positioned sound on the
// listener sphere. Whether a sound loops comes from a fixed list of ids (Snd_GetSeFlags).
#pragma once
#include "game/layer/game.h"
#include "game/sound/lib/voice_start.h"

inline constexpr s32 kSndPages = 3;
inline constexpr s32 kSndSlotsPerPage = 22;
inline constexpr s32 kSndBankStackSize = 15;

// Bank-stack kinds: a library bank, or one also registered with the 3D emitter module.
inline constexpr u8 kSndBankKindLibrary = 1;
inline constexpr u8 kSndBankKind3D = 2;

// What Snd_LoadBank answers when it registered nothing: no bank slot, so plays refuse it.
inline constexpr u16 kSndNoBankSlot = 0xFFFF;

// The loop flag of Snd_GetSeFlags; also the flag a commit tests.
inline constexpr u32 kSndLoopFlag = 0x8000;
// Entry bit of a positioned play: place the sound on the listener sphere.
inline constexpr s32 kSndOnListenerSphere = 0x4000;
inline constexpr s32 kSndEntryMask = 0x3FFF;

// Sound kinds: which play started the sound, and so how it restarts.
inline constexpr u8 kSndKindBySlot = 1;        // Snd_PlaySeEx
inline constexpr u8 kSndKindBySlotParams = 2;  // Snd_PlaySeParam
inline constexpr u8 kSndKindByNumber = 3;      // Snd_PlaySe
inline constexpr u8 kSndKind3DBySlot = 4;      // Snd_PlaySeAtObject
inline constexpr u8 kSndKind3DByNumber = 5;    // Snd_PlaySe3D

// Slot states: free, releasing (3, 2, 1), playing once, playing and looping.
inline constexpr s8 kSndSlotFree = 0;
inline constexpr s8 kSndSlotOnce = 4;
inline constexpr s8 kSndSlotLooping = 5;

// One sound slot; a play builds a record of this layout on its stack and copies it in.
struct GUEST_RECORD SndSlot {
  SndVoiceRef ref;  // +0   written by the library or the 3D module when the voice starts
  u8 _36[16];
  s32 bank;    // +52  bank number (kinds 3, 5) or bank slot; looping sounds only
  s32 entry;   // +56  looping sounds only
  f32 volume;  // +60  kind 2, looping; Snd_SetSeParam
  s32 pan;     // +64  same rule
  s32 pitch;   // +68  same rule
  u8 kind;     // +72  kSndKind*
  u8 _73[23];
  Vec4 position;  // +96  kinds 4, 5: looping sounds and the move operations
  Vec4 velocity;  // +112
  Vec4 third;     // +128
  u32 serial;     // +144 (counter << 8) | 0x40000000; 0 once stopped by handle
  u8 index;       // +148 0..21
  s8 state;       // +149 kSndSlot*, or 3..1 while releasing
  u8 _150[10];
};
GUEST_LAYOUT(SndSlot, 160, (ref, 0), (bank, 52), (entry, 56), (volume, 60), (pan, 64), (pitch, 68), (kind, 72),
             (position, 96), (velocity, 112), (third, 128), (serial, 144), (index, 148), (state, 149));
using SndSlotP = Ptr<SndSlot>;

// A sound waiting for its delay to run out.
struct GUEST_RECORD SndDelayedRequest {
  Vec4 position;  // +0
  Vec4 velocity;  // +16
  Vec4 third;     // +32
  s32 delay;      // +48 sound ticks left
  u32 id;         // +52 sound id
  f32 volume;     // +56
  u8 active;      // +60 1 in use, 0 free
  u8 _61[3];
};
GUEST_LAYOUT(SndDelayedRequest, 64, (position, 0), (velocity, 16), (third, 32), (delay, 48), (id, 52), (volume, 56),
             (active, 60));
using SndDelayedRequestP = Ptr<SndDelayedRequest>;

struct GUEST_RECORD SndManager {
  f32 volume_scale;                                        // +0  into the bank-number plays' volume
  u32 time_base;                                           // +4  clock (µs, low word) at the last tick
  u32 serial_counter;                                      // +8  of sound handles
  u8 source_mode;                                          // +12 positional sources: 0 off, 1 live, 2 replay
  u8 suppress;                                             // +13 non-zero: no new slot is handed out
  u16 tick_count;                                          // +14
  Vec4 listener;                                           // +16 world units
  u8 bank_depth;                                           // +32 0..15
  u8 bank_kinds[kSndBankStackSize];                        // +33 bottom first
  SndSlot slots[kSndPages][kSndSlotsPerPage];              // +48
  SndDelayedRequest delayed[kSndPages][kSndSlotsPerPage];  // +10608
  SndSlotP slot_page;                                      // +14832 the current page's slot 0
  SndDelayedRequestP delayed_page;                         // +14836 the current page's request 0
  s32 page;                                                // +14840 0..2
};
GUEST_LAYOUT(SndManager, 14844, (volume_scale, 0), (time_base, 4), (serial_counter, 8), (source_mode, 12),
             (suppress, 13), (tick_count, 14), (listener, 16), (bank_depth, 32), (bank_kinds, 33), (slots, 48),
             (delayed, 10608), (slot_page, 14832), (delayed_page, 14836), (page, 14840));
using SndManagerP = Ptr<SndManager>;

GUEST_VAR(0x08a7c930, SndManager, g_SoundManager);
// 1 between a power suspend and the following resume; the stream controller reads it.
GUEST_VAR(0x08b96584, u32, g_SndSuspended);

// Image data (values from the disc).
IMAGE_CONST(0x08a4d0a4, f32, k_SndStartVolumeScale);  // +0 at start-up
IMAGE_STRING(0x08a4d0a8, k_SndBank3DHeaderFormat);    // a bank's resource names from its name
IMAGE_STRING(0x08a4d0b0, k_SndBankBodyFormat);
IMAGE_STRING(0x08a4d0b8, k_SndBankHeaderFormat);
IMAGE_CONST(0x08a4d0f4, f32, k_SndEffectsVolumeDivisor);  // option byte +7061
IMAGE_CONST(0x08a4d0f8, f32, k_SndEffectsVolumeScale);    // +0 after the effects volume is applied
IMAGE_CONST(0x08a4d0fc, f32, k_SndOption7060Divisor);     // option byte +7060

// ---- Start-up, shutdown, tick ----
GAME_FN(0x089f56b0, Snd_Init, void, SndManagerP mgr);
GAME_FN(0x089f57ec, Snd_Shutdown, s32, SndManagerP mgr);
// Whole milliseconds since the last tick to the library and the 3D module, then the stream
// controller, the release pass and the delayed requests.
GAME_FN(0x089f77f0, VLM_Sound_Tick_Milliseconds, void, SndManagerP mgr);
// The power callback's word: 0x10000 suspending, 0x20000 resuming.
GAME_FN(0x089f8f84, Snd_OnPowerEvent, void, u32 flags);

// ---- Banks ----
// The bank slot of the named bank, loaded and pushed unless it is registered already;
// kSndNoBankSlot, with nothing pushed, when its header or samples are not loaded, the stack is
// full or the registration fails.
GAME_FN(0x089f586c, Snd_LoadBank, u16, SndManagerP mgr, Ptr<const char> name, u32 is_3d);
// With to_depth set, pops until the stack is depth deep and returns 0; else pops one entry.
GAME_FN(0x089f5ab8, Snd_PopBanks, s32, SndManagerP mgr, u32 to_depth, s32 depth);
// Pops the top entry of the manager's bank stack: the 3D module's result for a 3D bank, else 0.
GAME_FN(0x089f5bd8, Snd_PopBank, s32, SndManagerP mgr);
// 3 when the library holds a bank in the slot, else 0.
GAME_FN(0x089f5c48, Snd_QueryBank, u16, SndManagerP mgr, u16 bank_slot);

// ---- Sound ids and settings ----
// The id with kSndLoopFlag or-ed in when it is a looping sound.
GAME_FN(0x089f7d84, Snd_GetSeFlags, u32, SndManagerP mgr, u32 id);
GAME_FN(0x089f76e8, Snd_SetSuppress, u8, SndManagerP mgr, u8 value);
GAME_FN(0x089f7798, Snd_ApplyVolumeSetting1, void, SndManagerP mgr);
GAME_FN(0x089f7724, Snd_ApplyVolumeSetting2, void, SndManagerP mgr);
