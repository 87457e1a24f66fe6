// ATRAC music streams: two music slots, each with a decode thread that has the PSP's ATRAC
// service decode a track held in memory and plays it through PCM output channel slot + 1 in
// blocks of at least 2048 frames; and, in a file mode no caller of the game uses, a file thread
// that reads the first part of a track file and starts the decode thread, which then streams
// the rest with asynchronous reads. Entry points return 0 or 0x80000000 (refused).
#pragma once
#include "game/layer/game.h"

inline constexpr s32 kSndAtracRefused = static_cast<s32>(0x80000000);
inline constexpr s32 kSndAtracSlotCount = 2;
inline constexpr u32 kSndAtracPcmBytes = 0x7ffc;  // 8,191 stereo frames
inline constexpr u32 kSndAtracBlockFrames = 2048;

// Slot states.
inline constexpr s32 kSndAtracIdle = 0;
inline constexpr s32 kSndAtracRequested = 1;
inline constexpr s32 kSndAtracSetUp = 2;
inline constexpr s32 kSndAtracOutputting = 3;
inline constexpr s32 kSndAtracPaused = 4;
inline constexpr s32 kSndAtracFinishing = 5;

struct GUEST_RECORD SndAtracSlot {
  s32 state;             // +0   kSndAtrac*
  s32 file_buffer_size;  // +4   0 or more: a decode thread; more than 0: a file thread too
  u32 data;              // +8   the track in memory, or the file buffer
  u32 pcm;               // +12  the PCM buffer
  s32 id;                // +16  ATRAC id
  s32 fd;                // +20  0 = no file
  s32 volume;            // +24  output volume
  s32 stop;              // +28  1 requested, 2 taken by the decode thread
  s32 refill_threshold;  // +32  half the frames remaining at the start
  s32 bytes_in;          // +36  bytes handed to the service so far
  s32 pause;             // +40
  s32 max_read;          // +44
  s32 hold;              // +48  1 hold before decoding, 2 released
  s32 file_thread;       // +52
  s32 decode_thread;     // +56
  s32 loops;             // +60  handed to the service at the start
  s32 medium_check;      // +64
  s32 file_offset;       // +68
  s32 end_sample;        // +72
  s32 loop_start;        // +76
  s32 loop_end;          // +80
  char name[64];         // +84
};
GUEST_LAYOUT(SndAtracSlot, 148, (state, 0), (file_buffer_size, 4), (data, 8), (pcm, 12), (id, 16), (fd, 20),
             (volume, 24), (stop, 28), (refill_threshold, 32), (bytes_in, 36), (pause, 40), (max_read, 44), (hold, 48),
             (file_thread, 52), (decode_thread, 56), (loops, 60), (medium_check, 64), (file_offset, 68),
             (end_sample, 72), (loop_start, 76), (loop_end, 80), (name, 84));
using SndAtracSlotP = Ptr<SndAtracSlot>;

GUEST_VAR(0x08ba0184, SndAtracSlot[2], g_SndAtracSlots);
IMAGE_STRING(0x08a4d2f8, k_SndAtracDecodeThreadName);
IMAGE_STRING(0x08a4d30c, k_SndAtracFileThreadName);
IMAGE_STRING(0x08a4d2e8, k_SndAtracMediumDevice);
IMAGE_STRING(0x08a4d2f0, k_SndAtracShortReadPrefix);  // names read 1024 bytes at a time
IMAGE_STRING(0x08a4d320, k_SndAtracMediumPrefix);     // names whose medium is checked
IMAGE_CONST(0x08a4d324, f32, k_SndAtracVolumeScale);

GAME_FN(0x08a00df4, SndAtrac_CreateThreads, s32, s32 size0, s32 size1);
GAME_FN(0x08a00f98, SndAtrac_DeleteThreads, s32);
GAME_FN(0x08a0129c, SndAtrac_Start, s32, s32 slot, u32 data, s32 size);
GAME_FN(0x08a01020, SndAtrac_PlayFile, s32, s32 slot, Ptr<const char> name);
GAME_FN(0x08a01158, SndAtrac_PlayFileAt, s32, s32 slot, Ptr<const char> name, s32 offset);
GAME_FN(0x08a013e0, SndAtrac_PrepareFile, s32, s32 slot, Ptr<const char> name);
GAME_FN(0x08a01508, SndAtrac_PrepareFileAt, s32, s32 slot, Ptr<const char> name, s32 offset);
GAME_FN(0x08a0163c, SndAtrac_Begin, s32, s32 slot);
GAME_FN(0x08a01320, SndAtrac_RequestStop, s32, s32 slot);
GAME_FN(0x08a01360, SndAtrac_SetPaused, s32, s32 slot, s32 pause);
GAME_FN(0x08a01700, SndAtrac_GetState, s32, s32 slot);
GAME_FN(0x08a0167c, SndAtrac_SetVolume, s32, s32 slot, f32 volume);
GAME_FN(0x08a016dc, SndAtrac_SetLoopCount, s32, s32 slot, s32 loops);
GAME_FN(0x08a01720, SndAtrac_Seek, s32, s32 slot, s32 sample);
GAME_FN(0x08a017dc, SndAtrac_GetDecodePosition, s32, s32 slot);
GAME_FN(0x08a0181c, SndAtrac_GetEndSample, s32, s32 slot);

// The threads; each reads its slot number through its argument pointer.
GAME_FN(0x08a0063c, VLM_Atrac_StreamThread_VblankYield, s32, u32 arg_size, Ptr<s32> slot);
GAME_REACHED_BY_ADDRESS(VLM_Atrac_StreamThread_VblankYield);  // the decode thread's entry
GAME_FN(0x08a00b60, VLM_Atrac_OpenThread_VblankYield, s32, u32 arg_size, Ptr<s32> slot);
GAME_REACHED_BY_ADDRESS(VLM_Atrac_OpenThread_VblankYield);  // the file thread's entry
