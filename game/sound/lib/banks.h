// Sound banks: a table resource (a header and 80-byte sound entries) and a sample-data
// resource with the entries' VAG data. The bank manager registers banks into 64 slots used as
// a stack (registration takes the lowest free slot, unloading frees the highest used one),
// keeps the address of every entry, and may copy each bank's sample data into a copy buffer.
// A bank is addressed by its slot (0..63) or by the bank number of its header.
#pragma once
#include "game/layer/game.h"
#include "game/sound/lib/sound_ids.h"

inline constexpr s32 kSndBankSlots = 64;
inline constexpr s32 kSndBankMaxEntries = 196;  // entries one row of the address table holds
inline constexpr u8 kSndBank3DMark = '3';
inline constexpr u8 kSndBankPitchRaw = 'p';        // base pitches still in the bank's own unit
inline constexpr u8 kSndBankPitchConverted = 'P';  // converted by an earlier registration
inline constexpr s32 kSndQueryBankUsed = 3;        // SndLib_QueryBank's state of a used slot

// Sound engine results of the banks and the plays.
inline constexpr s32 kSndFail = static_cast<s32>(0x80000000);
inline constexpr s32 kSndErrNoBankNumber = static_cast<s32>(0x8000000f);
inline constexpr s32 kSndErrBankSlot = static_cast<s32>(0x80000010);
inline constexpr s32 kSndErrEntry = static_cast<s32>(0x80000011);
inline constexpr s32 kSndErrSlotsFull = static_cast<s32>(0x8000001c);
inline constexpr s32 kSndErrNoBank = static_cast<s32>(0x8000001d);
inline constexpr s32 kSndErrSlotRange = static_cast<s32>(0x8000001f);
inline constexpr s32 kSndErrCopyBufferFull = static_cast<s32>(0x80000021);
inline constexpr s32 kSndErrRecordAddress = static_cast<s32>(0x80000023);
inline constexpr s32 kSndErrStateAddress = static_cast<s32>(0x80000024);

// The table resource's header; the entries follow it at +16, and banks of the 3D emitter
// module carry further data after the entries.
struct GUEST_RECORD SndBankHeader {
  u8 _0;
  u8 mark_3d;  // +1  kSndBank3DMark: the slot's flag word is 1
  u8 _2;
  u8 pitch_mark;  // +3  kSndBankPitchRaw or kSndBankPitchConverted
  u8 _4[2];
  u16 number;  // +6  the bank number sound ids name
  u16 count;   // +8  entries
  u8 _10[2];
  u32 data_size;  // +12 bytes of sample data
};
GUEST_LAYOUT(SndBankHeader, 16, (mark_3d, 1), (pitch_mark, 3), (number, 6), (count, 8), (data_size, 12));
using SndBankHeaderP = Ptr<SndBankHeader>;

// One sound of a bank.
struct GUEST_RECORD SndBankEntry {
  u8 _0[2];
  u8 flags;            // +2  bit 2: the entry flag
  s8 limit_group;      // +3  default voice-limit group
  u8 priority;         // +4  higher wins when voices are stolen
  u8 probability;      // +5  percent
  u8 variation;        // +6  random variation modes: bits 0-1 pitch, 2-3 volume, 4-5 pan
  u8 curve;            // +7  volume curve 0 or 1
  s16 link_entry;      // +8  linked entry, −1 or 255 for none
  u16 link_value;      // +10
  s16 link_condition;  // +12 kSndLinkAlways, kSndLinkAfterStart, kSndLinkAfterRefusal
  u8 _14[2];
  u8 group;       // +16 primary mix group
  u8 send_group;  // +17 secondary (effect send) mix group
  u8 send_level;  // +18
  u8 _19;
  u32 delay_ms;      // +20
  u16 base_pitch;    // +24 SAS pitch once converted
  s16 pitch_offset;  // +26 cents
  s16 pitch_range;   // +28 pitch variation range
  u8 volume;         // +30
  s8 volume_range;   // +31
  u8 pan;            // +32 64 is the centre
  u8 _33;
  s8 pan_range;  // +34
  u8 _35;
  f32 volume_offset;  // +36
  f32 min_volume;     // +40 0.0 for none
  f32 max_volume;     // +44 k_SndNoMaxVolume for none
  u16 adsr1;          // +48 SAS envelope words
  u16 adsr2;          // +50
  u32 data_base;      // +52 written on registration
  u32 data_size;      // +56
  u32 data_offset;    // +60 of the entry's VAG data from the base
  u8 _64[16];
};
GUEST_LAYOUT(SndBankEntry, 80, (flags, 2), (limit_group, 3), (priority, 4), (probability, 5), (variation, 6),
             (curve, 7), (link_entry, 8), (link_value, 10), (link_condition, 12), (group, 16), (send_group, 17),
             (send_level, 18), (delay_ms, 20), (base_pitch, 24), (pitch_offset, 26), (pitch_range, 28), (volume, 30),
             (volume_range, 31), (pan, 32), (pan_range, 34), (volume_offset, 36), (min_volume, 40), (max_volume, 44),
             (adsr1, 48), (adsr2, 50), (data_base, 52), (data_size, 56), (data_offset, 60));
using SndBankEntryP = Ptr<SndBankEntry>;

// Entry j of a table resource.
inline SndBankEntryP snd_bank_entry(SndBankHeaderP table, u32 j) {
  return SndBankEntryP(table.addr() + static_cast<u32>(sizeof(SndBankHeader)) +
                       j * static_cast<u32>(sizeof(SndBankEntry)));
}

struct GUEST_RECORD SndBankSlot {
  s32 number;            // +0 −1 when free
  u32 data_base;         // +4 the copy in the copy buffer, or the caller's sample data
  SndBankHeaderP table;  // +8 0 when free
};
GUEST_LAYOUT(SndBankSlot, 12, (number, 0), (data_base, 4), (table, 8));
using SndBankSlotP = Ptr<SndBankSlot>;

struct GUEST_RECORD SndBankManager {
  SndBankSlot slots[64];  // +0
  u32 entries[64 * 196];  // +768   row s, column j: entry j of the bank in slot s
  s32 capacity;           // +50944 of the copy buffer; 0 = no copy buffer
  s32 used;               // +50948 bytes of the copy buffer in use
  u32 buffer;             // +50952 the copy buffer (16-byte aligned)
  u32 flags[64];          // +50956 per slot: 1 when the bank's 3D mark is set
};
GUEST_LAYOUT(SndBankManager, 51212, (slots, 0), (entries, 768), (capacity, 50944), (used, 50948), (buffer, 50952),
             (flags, 50956));
using SndBankManagerP = Ptr<SndBankManager>;

GUEST_VAR(0x08b96590, SndBankManagerP, g_SndBankManager);
// The pitch conversion of registration: trunc(pitch × multiplier / divisor + addend).
IMAGE_CONST(0x08a4d17c, f32, k_SndPitchMultiplier);
IMAGE_CONST(0x08a4d180, f32, k_SndPitchDivisor);
IMAGE_CONST(0x08a4d184, f32, k_SndPitchAddend);
// The diagnostic of a full slot table; never shown.
IMAGE_STRING(0x08a4d15c, k_SndBankFullMessage);

// ---- Entry points ----
GAME_FN(0x089fa56c, SndLib_RegisterBank, s32, SndBankHeaderP table, u32 data, Ptr<u16> slot);
GAME_FN(0x089fa598, SndLib_UnloadLastBank, s32);
// 0 with the state written: kSndQueryBankUsed for a registered slot, else 0.
GAME_FN(0x089fa5b4, SndLib_QueryBank, s32, u16 slot, Ptr<u16> state);
GAME_FN(0x089fa640, SndLib_GetBankRecord, s32, u16 slot, SndBankSlotP out);
// Stops every limit group, then unloads every bank.
GAME_FN(0x089fa618, SndLib_Reset, s32);

// ---- The bank manager: entry points (they load g_SndBankManager) and operations ----
// The names of the operations, of the constructor and destructor and of the second create and
// destroy entries are ours.
GAME_FN(0x089fab98, SndLib_BankMgrCreate, s32, s32 capacity);
GAME_FN(0x089fad94, SndLib_BankMgrCreateB, s32, s32 capacity);  // a second entry, the same
GAME_FN(0x089fabd4, SndLib_BankMgrDestroy, s32);
GAME_FN(0x089fadb4, SndLib_BankMgrDestroyB, s32);  // a second entry, the same
GAME_FN(0x089fa684, SndBankMgr_Ctor, void, SndBankManagerP mgr, s32 capacity);
GAME_FN(0x089fa6f0, SndBankMgr_Dtor, void, SndBankManagerP mgr);
// 0 with the slot written, kSndErrCopyBufferFull or kSndErrSlotsFull.
GAME_FN(0x089fac20, SndLib_BankMgrRegister, s32, SndBankHeaderP table, u32 data, Ptr<u16> slot);
GAME_FN(0x089fa720, SndBankMgr_Register, s32, SndBankManagerP mgr, SndBankHeaderP table, u32 data, Ptr<u16> slot);
// Frees the highest used slot: 0 or kSndErrNoBank.
GAME_FN(0x089fac54, SndLib_BankMgrPop, s32);
GAME_FN(0x089fa95c, SndBankMgr_Pop, s32, SndBankManagerP mgr);
// Pops until a pop fails, at most 64 times.
GAME_FN(0x089faca4, SndLib_BankMgrPopAll, s32);
GAME_FN(0x089faa80, SndBankMgr_PopAll, s32, SndBankManagerP mgr);
GAME_FN(0x089fac74, SndLib_BankMgrGetRecord, s32, u16 slot, SndBankSlotP out);
GAME_FN(0x089faac8, SndBankMgr_GetRecord, s32, SndBankManagerP mgr, u16 slot, SndBankSlotP out);
// 0 for a registered slot below 64, else kSndErrBankSlot.
GAME_FN(0x089facc8, SndLib_BankMgrCheckSlot, s32, u16 slot);
GAME_FN(0x089faa30, SndBankMgr_CheckSlot, s32, SndBankManagerP mgr, u16 slot);
// The slot's entry count (at most kSndBankMaxEntries); the slot is not checked beyond its range.
GAME_FN(0x089facf0, SndLib_BankMgrEntryCount, s32, u16 slot);
GAME_FN(0x089fa9dc, SndBankMgr_EntryCount, s32, SndBankManagerP mgr, u16 slot);
// The lowest slot holding the bank number, or kSndErrNoBankNumber.
GAME_FN(0x089fad14, SndLib_BankMgrFind, s32, u16 number);
GAME_FN(0x089fa9f8, SndBankMgr_Find, s32, SndBankManagerP mgr, u16 number);
// The entry's address; 0 for a slot that fails the check or an entry not below the count.
GAME_FN(0x089fad3c, SndLib_BankMgrGetEntry, SndBankEntryP, SndBank<u16> slot, SndEntry<u16> entry);
GAME_FN(0x089faaf8, SndBankMgr_GetEntry, SndBankEntryP, SndBankManagerP mgr, SndBank<u16> slot, SndEntry<u16> entry);
GAME_FN(0x089fad6c, SndLib_BankMgrGetFlag, u32, u16 slot);
GAME_FN(0x089fab7c, SndBankMgr_GetFlag, u32, SndBankManagerP mgr, u16 slot);

// Takes a format and arguments and does nothing. The game carries two copies; the name is the
// same at both, the second copy's stub is SndLib_DebugPrintCopy.
GAME_FN(0x089fd874, SndLib_DebugPrint, void, Ptr<const char> format, VarArgs args);
GAME_FN(0x089fd89c, SndLib_DebugPrintCopy, void, Ptr<const char> format, VarArgs args);
