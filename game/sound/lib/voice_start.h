// The voice start: the one path by which an entry of a bank becomes a sounding SAS voice
// (volume range and probability, a place in the entry's limit group, random variation, the
// voice reference and its serial, the SAS set-up for the next key-on, the entry's linked
// entry), the delayed-play queue that holds sounds whose entry asks for a delay, the setters
// that change a playing voice, the pitch ratio of a cents offset and the library's random
// numbers.
#pragma once
#include "game/layer/game.h"
#include "game/sound/lib/banks.h"
#include "game/sound/lib/sound_ids.h"

inline constexpr s32 kSndErrVolumeRange = static_cast<s32>(0x80000017);
inline constexpr s32 kSndErrSkipped = static_cast<s32>(0x80000018);

// Start modes: keep the reference's serial and delay, or give the sound a new serial.
inline constexpr s32 kSndStartNew = 0;
inline constexpr s32 kSndStartKeep = 1;

// Link conditions of an entry, and the entries that mean no link.
inline constexpr s32 kSndLinkAlways = 0;
inline constexpr s32 kSndLinkAfterStart = 2;
inline constexpr s32 kSndLinkAfterRefusal = 3;
inline constexpr s32 kSndNoLink = -1;
inline constexpr s32 kSndNoLinkByte = 255;
inline constexpr s32 kSndLinkDepthLimit = 16;  // a chain stops at this level

inline constexpr s32 kSndDelayEntries = 64;
inline constexpr s32 kSndDelayFree = -1;
inline constexpr s32 kSndDelayUsed = 0;

// What a caller of the library keeps for a sound it plays: written by the start, read by every
// operation on the sound.
struct GUEST_RECORD SndVoiceRef {
  s32 voice;       // +0  0..31; after a start refused before a voice was found, the error
  u16 entry;       // +4
  u16 slot;        // +6  bank slot
  u32 serial;      // +8  shared by a sound, its delayed start and its linked entries
  u32 link_value;  // +12
  f32 volume;      // +16
  s16 param_a;     // +20 pan offset
  u8 _22[2];
  s32 delay_ms;    // +24 0 = start now
  s16 param_b;     // +28 pitch offset in cents
  u16 group;       // +30 the entry's primary mix group
  u32 entry_flag;  // +32 bit 2 of the entry's flag byte
};
GUEST_LAYOUT(SndVoiceRef, 36, (voice, 0), (entry, 4), (slot, 6), (serial, 8), (link_value, 12), (volume, 16),
             (param_a, 20), (delay_ms, 24), (param_b, 28), (group, 30), (entry_flag, 32));
using SndVoiceRefP = Ptr<SndVoiceRef>;

// An entry's link: the linked entry, its condition, the entry's own delay.
struct GUEST_RECORD SndLinkInfo {
  s32 entry;      // +0
  s32 condition;  // +4
  s32 delay_ms;   // +8
};
GUEST_LAYOUT(SndLinkInfo, 12, (entry, 0), (condition, 4), (delay_ms, 8));
using SndLinkInfoP = Ptr<SndLinkInfo>;

// A queued sound: a copy of its reference, whose voice word says whether the entry is in use
// (kSndDelayFree, kSndDelayUsed) and whose delay counts down.
struct GUEST_RECORD SndDelayEntry {
  SndVoiceRef ref;  // +0
  u32 key;          // +36 the serial again: updates find the entry by it
};
GUEST_LAYOUT(SndDelayEntry, 40, (ref, 0), (key, 36));
using SndDelayEntryP = Ptr<SndDelayEntry>;

struct GUEST_RECORD SndDelayQueue {
  SndDelayEntry entries[64];  // +0
  s32 count;                  // +2560 −1 while not initialised
};
GUEST_LAYOUT(SndDelayQueue, 2564, (entries, 0), (count, 2560));
using SndDelayQueueP = Ptr<SndDelayQueue>;

GUEST_VAR(0x08b97eac, SndDelayQueueP, g_SndDelayQueue);  // the object while bound, else 0
GUEST_VAR(0x08b97eb0, SndDelayQueue, g_SndDelayQueueObj);
GUEST_VAR(0x08a647c4, s32, g_SndSerial);  // the next serial; its first value is image data
GUEST_VAR(0x08b98abc, u32, g_SndRandomSeed);
GUEST_VAR(0x08b988b4, s32, g_SndLinkDepth);

// The pitch ratio of a cents offset: the value at 0, the value from 2400 up, and
// base ^ (cents / divisor) between.
IMAGE_CONST(0x08a4d258, f32, k_SndRatioAtZero);
IMAGE_CONST(0x08a4d25c, f32, k_SndRatioMax);
IMAGE_CONST(0x08a4d260, f32, k_SndRatioDivisor);
IMAGE_CONST(0x08a4d264, f32, k_SndRatioBase);
// 2^31, for the float-to-unsigned conversions of the pitch setters.
IMAGE_CONST(0x08a4d268, f32, k_SndPitchTwo31A);
IMAGE_CONST(0x08a4d26c, f32, k_SndPitchTwo31B);
// An entry's maximum volume meaning none; also a voice's first pitch factor.
IMAGE_CONST(0x08a4d270, f32, k_SndNoMaxVolume);
// Divides an entry's volume and a send level.
IMAGE_CONST(0x08a4d274, f32, k_SndVolumeDivisor);
// 2^31, for the start's float-to-unsigned pitch conversion.
IMAGE_CONST(0x08a4d278, f32, k_SndStartTwo31);
IMAGE_CONST(0x08a4d27c, f32, k_SndStartLevelScale);
// The volume factor of linked and delayed starts.
IMAGE_CONST(0x08a4d280, f32, k_SndLinkVolumeFactor);

// Starts entry `entry` of the bank in `slot` (both valid) with pan offset a and pitch offset b
// into ref. group −1 takes the entry's default limit group. 0 when the sound started or was
// queued; else an error, with the entry's link run as after a refusal.
GAME_FN(0x089fd034, SndLib_StartVoice, s32, SndBank<u16> slot, SndEntry<u16> entry, SndPan<s16> a, SndPitch<s16> b,
        SndVoiceRefP ref, s32 mode, s32 group, f32 volume, f32 factor);
// Starts an entry from a reference in mode kSndStartKeep: 0 (whatever the start gave),
// kSndErrBankSlot or kSndErrEntry.
GAME_FN(0x089fd7d4, SndLib_StartEntry, s32, SndBank<u16> slot, SndEntry<u16> entry, SndVoiceRefP req);
GAME_FN(0x089fcc3c, SndLib_StartLinks, s32, SndBank<u16> slot, SndEntry<u16> entry, s32 started, SndVoiceRefP ref);
GAME_FN(0x089fbdc0, SndLib_StartLink, s32, SndVoiceRefP ref, SndLinkInfoP info, s32 started);
GAME_FN(0x089fd704, SndLib_EntryLinkOf, s32, SndBank<u16> slot, SndEntry<u16> entry, SndLinkInfoP out);
GAME_FN(0x089fd678, SndLib_EntryDelayOf, s32, SndBank<u16> slot, SndEntry<u16> entry, SndVoiceRefP ref);
GAME_FN(0x089fc8d4, SndLib_FillVoiceRef, void, SndVoiceRefP ref, s32 voice, SndBank<u16> slot, SndEntry<u16> entry,
        SndPan<s16> a, SndPitch<s16> b, f32 volume);
GAME_FN(0x089fc98c, SndLib_FillVoiceRefSerial, void, SndVoiceRefP ref, s32 voice, SndBank<u16> slot,
        SndEntry<u16> entry, SndPan<s16> a, SndPitch<s16> b, f32 volume);
GAME_FN(0x089fc9e8, SndLib_ApplyVariation, void, SndBankEntryP e, Ptr<s32> volume, Ptr<s16> pan, Ptr<s16> pitch);
GAME_FN(0x089fcc88, SndLib_CentsToRatio, f32, s16 cents);
GAME_FN(0x089fd64c, SndLib_Random, s32);
// Change a voice's parameters; the next voice tick (volume, pan) or pitch flush uses them. A
// voice outside 0..31 is left alone.
GAME_FN(0x089fcce4, SndLib_VoiceSetParams, void, s32 voice, SndPan<s16> a, SndPitch<s16> b, f32 volume);
GAME_FN(0x089fcd8c, SndLib_VoiceSetVolume, void, s32 voice, f32 volume);
GAME_FN(0x089fcdbc, SndLib_VoiceSetPan, void, s32 voice, s16 a);
GAME_FN(0x089fcdf0, SndLib_VoiceSetPitch, void, s32 voice, s16 b);
GAME_FN(0x089fceb0, SndLib_VoiceSetPitchFactor, void, s32 voice, f32 factor);

// ---- The delayed-play queue: entry points (they load g_SndDelayQueue) and operations ----
// The names of the operations with an entry point of their own, of the constructor and of the
// static initialisation are ours.
GAME_FN(0x089fbcd4, SndLib_DelayCreate, s32, s32 count);  // kSndFail when already bound
GAME_FN(0x089fbd18, SndLib_DelayDestroy, s32);            // kSndFail when not bound
GAME_FN(0x089fba40, SndLib_DelayInit, void, SndDelayQueueP q, s32 count);
GAME_FN(0x089fba70, SndLib_DelayDeinit, s32, SndDelayQueueP q);
GAME_FN(0x089fbd60, SndLib_DelayTick, s32, s32 elapsed_ms);
GAME_FN(0x089fba80, SndDelayQueue_Tick, s32, SndDelayQueueP q, s32 elapsed_ms);
// kSndFail when the reference has no delay; else SndLib_DelayAdd.
GAME_FN(0x089fbd84, SndLib_DelayAddIfDelayed, s32, SndVoiceRefP ref);
// 0, or −1 when every entry is in use (the sound is dropped).
GAME_FN(0x089fbbf0, SndLib_DelayAdd, s32, SndDelayQueueP q, SndVoiceRefP ref);
GAME_FN(0x089fbef8, SndLib_DelayUpdate, s32, SndVoiceRefP ref);
GAME_FN(0x089fbc80, SndDelayQueue_Update, s32, SndDelayQueueP q, SndVoiceRefP ref);
GAME_FN(0x089fbf1c, SndLib_DelayCancel, s32, SndVoiceRefP ref);
GAME_FN(0x089fbb30, SndDelayQueue_Cancel, s32, SndDelayQueueP q, SndVoiceRefP ref);
GAME_FN(0x089fbf40, SndLib_DelayClear, s32);
GAME_FN(0x089fbb7c, SndDelayQueue_Clear, s32, SndDelayQueueP q);
GAME_FN(0x089fbf60, SndLib_DelayCount, s32, SndVoiceRefP ref);
GAME_FN(0x089fbbb0, SndDelayQueue_Count, s32, SndDelayQueueP q, SndVoiceRefP ref);
// The queue object's static initialisation: with (1, 0xFFFF) the constructor, which marks the
// queue not initialised; with (0, 0xFFFF) nothing.
GAME_FN(0x089fbf88, SndLib_DelayStaticInit, void, s32 initialise, s32 priority);
GAME_FN(0x089fbfcc, SndLib_DelayStaticInitEntry, void);
GAME_FN(0x089fbfec, SndLib_DelayStaticFiniEntry, void);
GAME_FN(0x089fba34, SndDelayQueue_Ctor, void, SndDelayQueueP q);
GAME_FN(0x089fba28, SndDelayQueue_CtorCopy, void, SndDelayQueueP q);  // a copy nothing calls
