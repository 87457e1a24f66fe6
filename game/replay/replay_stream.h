// The replay's memory: the region carved at engine start, the ring stream of frame records,
// the byte cursor that writes and reads them, the replay object table that binds small replay
// ids to objects, and the packed sound placement. Everything from the save image header to the
// end of the region is the replay save file's body, so every offset here is a file format.
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"
#include "game/layer/provisional/replay_recording.h"
#include "game/replay/replay.h"

// The region's fixed blocks, in carving order from the 16-aligned base.
inline constexpr u32 kReplayScratchBytes = 4096;  // the frame scratch, then the event scratch
inline constexpr u32 kReplaySaveHeaderBytes = 512;
inline constexpr u32 kReplaySlotBanks = 2;
inline constexpr u32 kReplaySlotsPerBank = 256;
inline constexpr u32 kReplayPartPoseTargets = 64;
inline constexpr u32 kReplayPartsPerTarget = 4;
inline constexpr u32 kReplayPartPoseBytes = 64;
// Bank 1 (weapon shots) gives out indices 1 to 223 only.
inline constexpr u32 kReplayShotIndices = 223;
inline constexpr u32 kReplayReleaseListBytes = 256;

// Replay ids: the index within the bank (bits 0-7), the bank (bit 8), the active mark (bit 9:
// the entry carries its kind's layout).
inline constexpr s32 kReplayIdBank1 = 0x100;
inline constexpr s32 kReplayIdActive = 0x200;
inline constexpr u32 kReplayKindPlayer = 1;
inline constexpr u32 kReplayKindNetwork = 2;
inline constexpr u32 kReplayKindShot = 3;
inline constexpr u32 kReplayKindTarget = 9;
inline constexpr u32 kReplayKindMissionTarget = 10;
inline constexpr u32 kReplayKindEveryFrameA = 12;
inline constexpr u32 kReplayKindFine = 15;
inline constexpr u32 kReplayKinds = 17;  // 0 (never recorded) to 16

// The ring stream of records: 8-byte headers (total size, sequence number) before each payload;
// a header of two zero words marks where the writer went back to the base.
struct GUEST_RECORD ReplayStream {
  u32 capacity;  // +0  buffer size minus 16
  u32 base;      // +4
  u32 counter;   // +8  records appended since the last reset
  u32 wraps;     // +12 returns of the write position to the base since the reset
  u32 head;      // +16 where the next record goes
  u32 tail;      // +20 the oldest record kept (recording) or the next to play (playback)
};
GUEST_LAYOUT(ReplayStream, 24, (capacity, 0), (base, 4), (counter, 8), (wraps, 12), (head, 16), (tail, 20));
using ReplayStreamP = Ptr<ReplayStream>;

// A write and read position over a buffer.
struct GUEST_RECORD ReplayCursor {
  u32 base;      // +0
  u32 position;  // +4
};
GUEST_LAYOUT(ReplayCursor, 8, (base, 0), (position, 4));
using ReplayCursorP = Ptr<ReplayCursor>;

// One object of the replay object table, saved with the image. For target kinds the animation
// name holds the target table index (+32) and the part count (+33); for weapon shots the slot
// state (+33: 0 free, 2 in use, 1 released), the stream's wraps and head at release (+36,
// +40) and the weapon kind (+47).
struct GUEST_RECORD ReplaySlotEntry {
  char model_name[16];    // +0
  char texture_name[16];  // +16
  char anim_name[16];     // +32
  f32 pos[3];             // +48 where the object was when it was registered
  u8 kind;                // +60
  u8 flags;               // +61 kReplaySlot*
  u16 sticky;             // +62 kReplaySticky*
  u8 byte135;             // +64 the object's byte +135
  u8 _65[3];
};
GUEST_LAYOUT(ReplaySlotEntry, 68, (model_name, 0), (texture_name, 16), (anim_name, 32), (pos, 48), (kind, 60),
             (flags, 61), (sticky, 62), (byte135, 64));
using ReplaySlotEntryP = Ptr<ReplaySlotEntry>;

inline constexpr u8 kReplaySlotRecordsByte200 = 0x01;
inline constexpr u8 kReplaySlotHalfRate = 0x02;
inline constexpr u8 kReplaySlotAlternate = 0x04;
// The weapon shot slot's fields inside the animation name.
inline constexpr u32 kReplayShotState = 33;
inline constexpr u32 kReplayShotWraps = 36;
inline constexpr u32 kReplayShotHead = 40;
inline constexpr u32 kReplayShotWeapon = 47;
inline constexpr u8 kReplayShotFree = 0;
inline constexpr u8 kReplayShotReleased = 1;
inline constexpr u8 kReplayShotInUse = 2;

// A bank of the table: bank 0 counts its registrations, bank 1 keeps the last index it gave.
struct GUEST_RECORD ReplaySlotBank {
  u32 allocation;                                // +0
  u32 record_handles[kReplaySlotsPerBank];       // +4
  u32 play_handles[kReplaySlotsPerBank];         // +1028
  ReplaySlotEntry entries[kReplaySlotsPerBank];  // +2052
};
GUEST_LAYOUT(ReplaySlotBank, 19460, (allocation, 0), (record_handles, 4), (play_handles, 1028), (entries, 2052));
using ReplaySlotBankP = Ptr<ReplaySlotBank>;

// The fixed blocks of the region: 64,008 bytes before the stream buffer.
struct GUEST_RECORD ReplayCarve {
  u8 frame_scratch[kReplayScratchBytes];                                                 // +0
  u8 event_scratch[kReplayScratchBytes];                                                 // +4096
  u8 save_header[kReplaySaveHeaderBytes];                                                // +8192
  ReplaySlotBank banks[kReplaySlotBanks];                                                // +8704
  u8 part_poses[kReplayPartPoseTargets * kReplayPartsPerTarget * kReplayPartPoseBytes];  // +47624
};
GUEST_LAYOUT(ReplayCarve, 64008, (frame_scratch, 0), (event_scratch, 4096), (save_header, 8192), (banks, 8704),
             (part_poses, 47624));
inline constexpr u32 kReplayRegionBytes = 0x80000;
inline constexpr u32 kReplaySaveImageBytes = kReplayRegionBytes - 8192;  // 516,096 with an aligned base

// The region's globals (the region itself lies in the engine's memory from the cursor).
GUEST_VAR(provisional::g_ReplayStream, ReplayStream, g_ReplayStream);
GUEST_VAR(provisional::g_ReplayFrameScratch, u32, g_ReplayFrameScratch);
GUEST_VAR(provisional::g_ReplayEventScratch, u32, g_ReplayEventScratch);
GUEST_VAR(provisional::g_ReplayEvents, ReplayCursor, g_ReplayEvents);
GUEST_VAR(provisional::g_ReplaySaveImage, u32, g_ReplaySaveImage);
GUEST_VAR(provisional::g_ReplaySaveImageSize, u32, g_ReplaySaveImageSize);
GUEST_VAR(provisional::g_ReplaySlots, Ptr<ReplaySlotBank>, g_ReplaySlots);
GUEST_VAR(provisional::g_ReplayPartPoses, u32, g_ReplayPartPoses);
// Bank-1 indices whose objects went this frame, applied once the frame is in the stream.
GUEST_VAR(provisional::g_ReplayReleaseList, u8[kReplayReleaseListBytes], g_ReplayReleaseList);
GUEST_VAR(provisional::g_ReplayReleaseCount, u32, g_ReplayReleaseCount);
// Alternates with every half-rate registration.
GUEST_VAR(provisional::g_ReplayAlternation, u32, g_ReplayAlternation);
// Set while a replay is recorded.
GUEST_VAR(provisional::g_ReplayRecording, u32, g_ReplayRecording);

// The stream.
GAME_FN(provisional::ReplayStream_Init, ReplayStream_Init, void, ReplayStreamP s, u32 buffer, u32 size);
GAME_FN(provisional::ReplayStream_Reset, ReplayStream_Reset, void, ReplayStreamP s);
// Reserves a record of n payload bytes: its payload's address (0 when n + 8 exceeds the capacity).
GAME_FN(provisional::ReplayStream_Append, ReplayStream_Append, u32, ReplayStreamP s, u32 n);
// The payload at the tail (0 when the stream holds no readable record there), the tail moved
// past it; its sequence number and payload size where the pointers are not null.
GAME_FN(provisional::ReplayStream_Next, ReplayStream_Next, u32, ReplayStreamP s, Ptr<u32> seq, Ptr<u32> size);
GAME_FN(provisional::ReplayStream_DropOldest, ReplayStream_DropOldest, void, ReplayStreamP s);
GAME_FN(provisional::ReplayStream_GetCounter, ReplayStream_GetCounter, u32, ReplayStreamP s);
GAME_FN(provisional::ReplayStream_GetWraps, ReplayStream_GetWraps, u32, ReplayStreamP s);
GAME_FN(provisional::ReplayStream_GetHead, ReplayStream_GetHead, u32, ReplayStreamP s);
GAME_FN(provisional::ReplayStream_GetTail, ReplayStream_GetTail, u32, ReplayStreamP s);
GAME_FN(provisional::ReplayStream_SetTail, ReplayStream_SetTail, void, ReplayStreamP s, u32 address);
GAME_FN(provisional::ReplayStream_Copy, ReplayStream_Copy, void, ReplayStreamP dst, ReplayStreamP src);

// The cursor.
GAME_FN(provisional::ReplayCursor_Init, ReplayCursor_Init, void, ReplayCursorP c, u32 buffer);
GAME_FN(provisional::ReplayCursor_Rewind, ReplayCursor_Rewind, void, ReplayCursorP c);
GAME_FN(provisional::ReplayCursor_Write, ReplayCursor_Write, void, ReplayCursorP c, Ptr<const void> src, u32 n);
GAME_FN(provisional::ReplayCursor_Read, ReplayCursor_Read, void, ReplayCursorP c, Ptr<void> dst, u32 n);
GAME_FN(provisional::ReplayCursor_WriteF32, ReplayCursor_WriteF32, void, ReplayCursorP c, f32 v);
GAME_FN(provisional::ReplayCursor_WriteI16, ReplayCursor_WriteI16, void, ReplayCursorP c, s16 v);
GAME_FN(provisional::ReplayCursor_WriteU8, ReplayCursor_WriteU8, void, ReplayCursorP c, u8 v);
GAME_FN(provisional::ReplayCursor_WriteS8, ReplayCursor_WriteS8, void, ReplayCursorP c, s8 v);
GAME_FN(provisional::ReplayCursor_ReadU32, ReplayCursor_ReadU32, void, ReplayCursorP c, Ptr<u32> dst);
GAME_FN(provisional::ReplayCursor_ReadI16, ReplayCursor_ReadI16, void, ReplayCursorP c, Ptr<s16> dst);
GAME_FN(provisional::ReplayCursor_ReadU8, ReplayCursor_ReadU8, void, ReplayCursorP c, Ptr<u8> dst);
GAME_FN(provisional::ReplayCursor_ReadS8, ReplayCursor_ReadS8, void, ReplayCursorP c, Ptr<s8> dst);
GAME_FN(provisional::ReplayCursor_Align, ReplayCursor_Align, void, ReplayCursorP c, u32 n);
GAME_FN(provisional::ReplayCursor_Skip, ReplayCursor_Skip, void, ReplayCursorP c, u32 n);
GAME_FN(provisional::ReplayCursor_GetBase, ReplayCursor_GetBase, u32, ReplayCursorP c);
GAME_FN(provisional::ReplayCursor_GetPos, ReplayCursor_GetPos, u32, ReplayCursorP c);
GAME_FN(provisional::ReplayCursor_GetSize, ReplayCursor_GetSize, u32, ReplayCursorP c);

// The region: the save image's header and its size in bytes.
GAME_FN(provisional::Replay_GetSaveImage, Replay_GetSaveImage, u32);
GAME_FN(provisional::Replay_GetSaveImageSize, Replay_GetSaveImageSize, u32);

// The object table: where an id's handle word (recording or playback, as recording is on or
// off) and entry are, stored where the pointers are not null.
GAME_FN(provisional::Replay_GetSlot, Replay_GetSlot, void, Ptr<u32> handle_slot, Ptr<u32> entry, s32 id);
// The release list of bank 1.
GAME_FN(provisional::Replay_QueueRelease, Replay_QueueRelease, void, u32 index);
GAME_FN(provisional::Replay_ApplyReleases, Replay_ApplyReleases, void);
GAME_FN(provisional::Replay_ClearReleaseList, Replay_ClearReleaseList, void);
GAME_FN(provisional::Replay_IsSlotReusable, Replay_IsSlotReusable, s32, u32 index);

// The 24-byte sound placement: position, then velocity and direction as truncated i16 (the
// direction scaled). Null vectors pack as zero; unpacking writes three Vec4 with w = 0.
inline constexpr u32 kReplaySoundPlacementBytes = 24;
GAME_FN(provisional::ReplaySnd_PackPlacement, ReplaySnd_PackPlacement, void, u32 dst, Ptr<const Vec4> position,
        Ptr<const Vec4> velocity, Ptr<const Vec4> direction);
GAME_FN(provisional::ReplaySnd_UnpackPlacement, ReplaySnd_UnpackPlacement, void, u32 src, Vec4P position,
        Vec4P velocity, Vec4P direction);

// Chosen values of the game's data: the quantisation factors and their decode twins.
inline constexpr f32 kReplayFineScale = 8192.0f;  // radians and part offsets to i16
inline constexpr f32 kReplayCoarseScale = 40.0f;  // radians to s8
inline constexpr f32 kReplaySoundDirScale = 4096.0f;
