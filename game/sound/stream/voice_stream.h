// Voice streams: a long ADPCM recording played from a disc file through SAS voices 29 (left)
// and 30 (right) without loading the whole file. The two voices loop over two voice buffers of
// three segments, which the stream refills one segment ahead of the play position from a read
// buffer filled by asynchronous reads; the play position comes from the mixer's sample count.
// Everything runs inside the sound library's update on the main thread: no step blocks.
#pragma once
#include "game/layer/game.h"

inline constexpr s32 kSndErrNoStream = static_cast<s32>(0x8000000a);
inline constexpr s32 kSndErrStreamState = static_cast<s32>(0x8000000c);
inline constexpr s32 kSndErrStreamRefused = static_cast<s32>(0x80000000);

inline constexpr s32 kSndStreamLeftVoice = 29;
inline constexpr s32 kSndStreamRightVoice = 30;
inline constexpr u32 kSndStreamHeaderBytes = 2048;

// Stream states (+16).
inline constexpr u16 kSndStreamIdle = 0;
inline constexpr u16 kSndStreamLoading = 1;
inline constexpr u16 kSndStreamReady = 2;
inline constexpr u16 kSndStreamPlaying = 3;
inline constexpr u16 kSndStreamPaused = 4;
inline constexpr u16 kSndStreamStopping = 5;

// Load steps (+100).
inline constexpr s32 kSndLoadIdle = 0;
inline constexpr s32 kSndLoadOpen = 1;
inline constexpr s32 kSndLoadSeekAgain = 2;
inline constexpr s32 kSndLoadHeader = 3;
inline constexpr s32 kSndLoadSeek = 4;
inline constexpr s32 kSndLoadStartSeek = 5;
inline constexpr s32 kSndLoadFirstRead = 6;
inline constexpr s32 kSndLoadHold = 7;
inline constexpr s32 kSndLoadStartVoices = 8;
inline constexpr s32 kSndLoadStreaming = 9;
inline constexpr s32 kSndLoadClosing = 11;

// Read states (+120).
inline constexpr s32 kSndReadNone = 0;
inline constexpr s32 kSndReadPending = 1;
inline constexpr s32 kSndReadTail = 2;
inline constexpr s32 kSndReadLoop = 3;
inline constexpr s32 kSndReadDone = -1;

struct GUEST_RECORD SndStreamState {
  s32 info_data_size;  // +0   copies written by SndStream_GetInfo
  s32 info_rate;       // +4
  u8 info_byte;        // +8   never set
  u8 config_flag;      // +9   SndStream_Configure's flag byte
  u8 _10[2];
  s32 user_word;    // +12
  u16 state;        // +16  kSndStream*
  u16 user_half;    // +18
  u16 info_volume;  // +20
  u16 pan_base;     // +22  never set
  s32 unused24;     // +24  never set
  s32 unused28;     // +28  never set
  s32 played;       // +32  per-channel bytes played (and the start position)
  s32 unused36;     // +36  never set
  u8 _40[4];
  s8 channels;  // +44  header
  u8 _45[3];
  s32 interleave;     // +48  header
  s32 data_size;      // +52  header: per channel
  s32 rate;           // +56  header
  s32 loop_start;     // +60  header: in samples, -1 = no loop
  u16 group_word;     // +64  header +32: its low byte is the voices' mix group
  u16 send_word;      // +66  header +36
  s32 level_word;     // +68  header +40
  s32 header_volume;  // +72  header
  u16 base_pan;       // +76  header
  u8 _78[6];
  s32 ring_position;      // +84  per-channel bytes, 0 .. chunk-1
  s32 stream_position;    // +88  next per-channel byte to copy to the voices
  s32 read_toggle;        // +92  half of the next read
  s32 play_position;      // +96  in the voice buffer, a multiple of 16
  s32 load_step;          // +100 kSndLoad*
  s32 fd;                 // +104 -1 = none
  s32 close_on_stop;      // +108
  s32 file_offset;        // +112 of the stream's header
  s32 hold;               // +116 wait for SndStream_Begin after loading
  s32 read_state;         // +120 kSndRead*
  s32 padded_size;        // +124 both channels
  s32 copied;             // +128 per-channel bytes copied since the last read was issued
  s32 laps;               // +132
  s32 start_request;      // +136 requested start position, per-channel bytes
  s32 segment1_entered;   // +140
  s32 umd_not_ready;      // +144
  s32 voice_buffer_size;  // +148 3 × seg
  s32 read_buffer_size;   // +152 2 × chunk
  s32 seg;                // +156
  s32 chunk;              // +160
  s32 tail;               // +164 bytes of this lap's tail read, -1 = none yet
  u8 _168[16];
  s32 pan_offset;  // +184 -128..128
  f32 volume;      // +188
  u8 _192[4];
  s32 saved_samples;  // +196 the mixer's count while paused
  s32 elapsed_ms;     // +200
  s32 reading;        // +204
  s32 end_reached;    // +208
  u32 left_buffer;    // +212
  u32 right_buffer;   // +216
  u32 read_buffer;    // +220
};
GUEST_LAYOUT(SndStreamState, 224, (info_data_size, 0), (info_rate, 4), (info_byte, 8), (config_flag, 9),
             (user_word, 12), (state, 16), (user_half, 18), (info_volume, 20), (pan_base, 22), (unused24, 24),
             (unused28, 28), (played, 32), (unused36, 36), (channels, 44), (interleave, 48), (data_size, 52),
             (rate, 56), (loop_start, 60), (group_word, 64), (send_word, 66), (level_word, 68), (header_volume, 72),
             (base_pan, 76), (ring_position, 84), (stream_position, 88), (read_toggle, 92), (play_position, 96),
             (load_step, 100), (fd, 104), (close_on_stop, 108), (file_offset, 112), (hold, 116), (read_state, 120),
             (padded_size, 124), (copied, 128), (laps, 132), (start_request, 136), (segment1_entered, 140),
             (umd_not_ready, 144), (voice_buffer_size, 148), (read_buffer_size, 152), (seg, 156), (chunk, 160),
             (tail, 164), (pan_offset, 184), (volume, 188), (saved_samples, 196), (elapsed_ms, 200), (reading, 204),
             (end_reached, 208), (left_buffer, 212), (right_buffer, 216), (read_buffer, 220));
using SndStreamStateP = Ptr<SndStreamState>;

struct GUEST_RECORD SndStreamFade {
  f32 current;      // +0
  f32 step;         // +4  per millisecond
  s32 remaining;    // +8  milliseconds
  s32 delay;        // +12 milliseconds before the fade starts, -1 = none
  s32 stop_at_end;  // +16
};
GUEST_LAYOUT(SndStreamFade, 20, (current, 0), (step, 4), (remaining, 8), (delay, 12), (stop_at_end, 16));

struct GUEST_RECORD SndStreamInfo {
  s32 data_size;   // +0  per channel
  s32 rate;        // +4
  u8 byte8;        // +8
  u8 config_flag;  // +9
  u8 _10[2];
  s32 user_word;  // +12
  u16 state;      // +16
  u16 user_half;  // +18
  u16 volume;     // +20 as an integer
  u16 pan;        // +22
  s32 word24;     // +24
  s32 word28;     // +28
  s32 played;     // +32
  s32 word36;     // +36
  s32 total_ms;   // +40
};
GUEST_LAYOUT(SndStreamInfo, 44, (data_size, 0), (rate, 4), (byte8, 8), (config_flag, 9), (user_word, 12), (state, 16),
             (user_half, 18), (volume, 20), (pan, 22), (word24, 24), (word28, 28), (played, 32), (word36, 36),
             (total_ms, 40));
using SndStreamInfoP = Ptr<SndStreamInfo>;

// The stream file's header (2048 bytes at the stream's file offset).
struct GUEST_RECORD SndStreamHeader {
  u8 _0[8];
  s32 data_size;  // +8  per channel
  u8 channels;    // +12 1 or 2
  u8 _13[3];
  s32 interleave;  // +16 bytes of one channel's unit
  s32 loop_start;  // +20 sample, -1 = no loop
  s32 rate;        // +24
  s32 volume;      // +28
  u16 group;       // +32 low byte: the voices' mix group
  u8 _34[2];
  u16 send;  // +36 low byte: the voices' send group
  u8 _38[2];
  s32 level;  // +40 low byte: the voices' send level
  u8 _44[4];
  u16 base_pan;  // +48
  u8 _50[1998];
};
GUEST_LAYOUT(SndStreamHeader, 2048, (data_size, 8), (channels, 12), (interleave, 16), (loop_start, 20), (rate, 24),
             (volume, 28), (group, 32), (send, 36), (level, 40), (base_pan, 48));

GUEST_VAR(0x08ba008c, SndStreamState[1], g_SndStreams);
GUEST_VAR(0x08ba016c, s32, g_SndStreamCount);
GUEST_VAR(0x08ba0170, SndStreamFade, g_SndStreamFade);
GUEST_VAR(0x08b992f0, SndStreamHeader, g_SndStreamHeader);
GUEST_VAR(0x08b992e0, s32, g_SndStreamUmdCallbackId);

IMAGE_CONST(0x08a4d290, f32, k_SndStreamInitVolume);
IMAGE_CONST(0x08a4d294, f32, k_SndStreamRestartVolume);
IMAGE_CONST(0x08a4d298, f32, k_SndStreamInfoVolumeScale);
IMAGE_CONST(0x08a4d29c, f32, k_SndStreamStartFadeLevel);
IMAGE_CONST(0x08a4d2a0, f32, k_SndStreamBeginFadeLevel);
IMAGE_CONST(0x08a4d2a4, f32, k_SndStreamMsPerSecond);
IMAGE_CONST(0x08a4d2a8, f32, k_SndStreamFadeToDivisor);
IMAGE_CONST(0x08a4d2ac, f32, k_SndStreamOpenVolume);
IMAGE_CONST(0x08a4d2b0, f32, k_SndStreamHeaderVolumeDivisor);
IMAGE_CONST(0x08a4d2b4, f32, k_SndStreamNeutralFactor);
IMAGE_CONST(0x08a4d2b8, f32, k_SndStreamLevelScale);
IMAGE_CONST(0x08a4d2bc, f32, k_SndStreamLapVolume);
IMAGE_STRING(0x08a4d284, k_SndStreamUmdCallbackName);

GAME_FN(0x089fe1a0, SndStream_Init, s32, s32 count);
GAME_FN(0x089fe178, SndStream_UmdCallback, s32, s32 count, u32 status, u32 argument);
GAME_REACHED_BY_ADDRESS(SndStream_UmdCallback);  // the disc-medium callback
GAME_FN(0x089fe92c, SndStream_Configure, s32, s32 stream, s32 chunk, s32 seg, u8 flag);
GAME_FN(0x089fe99c, SndStream_AllocBuffers, s32);
GAME_FN(0x089fefa0, SndStream_SetFlag, void, s32 stream, s32 flag);
GAME_FN(0x089fe268, SndStream_Shutdown, s32);
GAME_FN(0x089fe2b0, SndStream_Start, s32, s32 stream, Ptr<const char> name, s32 offset);
GAME_FN(0x089fe578, SndStream_Prepare, s32, s32 stream, Ptr<const char> name, s32 offset);
GAME_FN(0x089fef60, SndStream_Play, s32, s32 stream, Ptr<const char> name, s32 offset);
GAME_FN(0x089fec08, SndStream_StartFadeIn, s32, s32 stream, Ptr<const char> name, s32 offset, s32 ms);
GAME_FN(0x089fef7c, SndStream_PlayFadeIn, s32, s32 stream, Ptr<const char> name, s32 offset, s32 ms);
GAME_FN(0x089fe64c, SndStream_Begin, s32, s32 stream);
GAME_FN(0x089fecac, SndStream_BeginFadeIn, s32, s32 stream, s32 ms);
GAME_FN(0x089fe394, SndStream_StopAll, s32, s32 stream);
GAME_FN(0x089fe454, SndStream_Stop, s32, s32 stream);
GAME_FN(0x089fe4f0, SndStream_SetPaused, s32, s32 stream, s32 pause);
GAME_FN(0x089fe6d4, SndStream_FadeOut, s32, s32 stream, s32 ms);
GAME_FN(0x089fefd0, SndStream_FadeOutAndClose, s32, s32 stream, s32 ms);
GAME_FN(0x089ff110, SndStream_FadeOutDelayed, s32, s32 stream, s32 delay_ms, s32 ms);
GAME_FN(0x089feddc, SndStream_FadeTo, s32, s32 stream, s32 ms, f32 target);
GAME_FN(0x089fee78, SndStream_CancelFade, s32, s32 stream);
GAME_FN(0x089feeb4, SndStream_FadeTick, s32, s32 elapsed_ms);
GAME_FN(0x089feba8, SndStream_SetVolume, s32, s32 stream, f32 volume);
GAME_FN(0x089feb4c, SndStream_SetPan, s32, s32 stream, s32 pan);
GAME_FN(0x089fe9f4, SndStream_SetStartPosition, s32, s32 stream, u32 samples);
GAME_FN(0x089fea88, SndStream_SetUserHalf, s32, s32 stream, u16 value);
GAME_FN(0x089fead4, SndStream_SetUserWord, s32, s32 stream, s16 value);
GAME_FN(0x089feb24, SndStream_CheckIndex, s32, s32 stream);
GAME_FN(0x089fe814, SndStream_GetInfo, s32, s32 stream, SndStreamInfoP info);
GAME_FN(0x089fed50, SndStream_BytesToMs, s32, s32 stream, s32 bytes);
GAME_FN(0x089ff254, SndStream_GetElapsedMs, s32, s32 stream);
GAME_FN(0x089ff274, SndStream_AddElapsed, s32, s32 elapsed_ms);
GAME_FN(0x089ff2a0, SndStream_IsEndReached, s32);
GAME_FN(0x089ff2b0, SndStream_GetPaddedSize, s32);
GAME_FN(0x089ff2bc, SndStream_IsMediumMissing, s32);
GAME_FN(0x089ff600, SndStream_Service, s32);
GAME_FN(0x089fe6cc, SndStream_NoOpA, s32);
GAME_FN(0x089fe994, SndStream_NoOpB, s32);
GAME_FN(0x089fef98, SndStream_NoOpC, void);

// The loading and refilling machine.
GAME_FN(0x089ff2c8, SndStream_OpenFile, s32, Ptr<const char> name, s32 offset, s32 hold);
GAME_FN(0x089ff7e0, SndStream_FeedVoice, void);
GAME_FN(0x089ff3bc, SndStream_SetupVoices, void, s32 voice);
GAME_FN(0x089ff72c, SndStream_PauseVoices, void, s32 pause);
GAME_FN(0x08a001f8, SndStream_Refill, void, s32 segment);
GAME_FN(0x08a0044c, SndStream_CopyFromRing, s32, s32 source, s32 count, s32 destination);
GAME_FN(0x08a00514, SndStream_CopyBlocks, s32, s32 channels, s32 source, s32 count, s32 destination, s32 interleave);
