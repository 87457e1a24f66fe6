// The PCM output library: the sound engine's PSP audio channels and a small software mixer.
// Its initialisation reserves four audio channels: one of 448 samples for its own output
// thread and three of 256 samples that callers reach by index 0..2 through wrappers which
// check the index and the arguments and call the audio service on the mapped channel. The
// software mixer plays up to 8 channels (VAG ADPCM or 16-bit PCM buffers, or streams fed by a
// routine) in chunks of 28 frames into the 448-sample channel; starts of a playing channel,
// stops and pauses fade out over 112 frames first so that nothing clicks.
// Errors are 0x8044xxxx codes; results that come from the audio service pass unchanged.
#pragma once
#include "game/layer/game.h"

inline constexpr s32 kPcmOutErrInit = static_cast<s32>(0x80440001);
inline constexpr s32 kPcmOutErrRelease = static_cast<s32>(0x80440002);
inline constexpr s32 kPcmOutErrStart = static_cast<s32>(0x80440003);
inline constexpr s32 kPcmOutErrStop = static_cast<s32>(0x80440004);
inline constexpr s32 kPcmOutErrChannel = static_cast<s32>(0x80440005);
inline constexpr s32 kPcmOutErrBuffer = static_cast<s32>(0x80440006);
inline constexpr s32 kPcmOutErrSize = static_cast<s32>(0x80440007);
inline constexpr s32 kPcmOutErrMode = static_cast<s32>(0x80440008);
inline constexpr s32 kPcmOutErrPlaying = static_cast<s32>(0x80440009);
inline constexpr s32 kPcmOutErrVolume = static_cast<s32>(0x8044000a);
inline constexpr s32 kPcmOutErrResult = static_cast<s32>(0x8044000c);
inline constexpr s32 kPcmOutErrIndex = static_cast<s32>(0x80440010);
inline constexpr s32 kPcmOutErrDataLen = static_cast<s32>(0x80440011);
inline constexpr s32 kPcmOutErrPriority = static_cast<s32>(0x80440012);

// Library states.
inline constexpr u32 kPcmOutDown = 0;
inline constexpr u32 kPcmOutReserved = 1;
inline constexpr u32 kPcmOutThreadRunning = 3;

inline constexpr s32 kPcmOutSoftChannels = 8;
inline constexpr u32 kPcmOutThreadSamples = 448;  // the output thread's audio channel
inline constexpr u32 kPcmOutCallerSamples = 256;  // each of the three callers' channels
inline constexpr u32 kPcmOutChunkFrames = 28;
inline constexpr u32 kPcmOutChunkBytes = 112;  // 28 stereo frames
inline constexpr u32 kPcmOutChunksPerBlock = 16;
inline constexpr u32 kPcmOutBlockBytes = kPcmOutChunkBytes * kPcmOutChunksPerBlock;  // 448 frames
inline constexpr s32 kPcmOutFadeFrames = 112;
inline constexpr u32 kPcmOutMaxBuffer = 0x1800000;

// Channel flags (+24): the play mode in bits 0..7.
inline constexpr u32 kPcmOutModeMask = 0xFF;
inline constexpr u32 kPcmOutPcm = 0x100;     // 16-bit PCM (clear: VAG ADPCM)
inline constexpr u32 kPcmOutStereo = 0x200;  // left/right pairs, with kPcmOutPcm
inline constexpr u32 kPcmOutStream = 0x400;  // no buffer: a feed routine gives the samples
inline constexpr u32 kPcmOutStartPending = 0x10000;
inline constexpr u32 kPcmOutStopPending = 0x20000;
inline constexpr u32 kPcmOutPausePending = 0x40000;
inline constexpr u32 kPcmOutFading = 0x100000;

// The block passed to the output thread (it reads its copy).
struct GUEST_RECORD PcmOutThreadArgs {
  s32 thread;    // +0
  s32 channel;   // +4 the 448-sample audio channel
  s32 priority;  // +8
};
GUEST_LAYOUT(PcmOutThreadArgs, 12, (thread, 0), (channel, 4), (priority, 8));
using PcmOutThreadArgsP = Ptr<PcmOutThreadArgs>;

// A software channel; the pending record of the same layout holds the state it takes when its
// fade-out ends.
struct GUEST_RECORD PcmOutChannel {
  u32 buffer;         // +0  sample buffer; 0 for a stream channel
  s32 size;           // +4  bytes
  s32 left;           // +8  0..4096 (4096 = unity)
  s32 right;          // +12
  s32 loop_start;     // +16 ADPCM: offset of the block marked as loop start
  s32 loop_end;       // +20 ADPCM: offset of the last loop-end block played
  u32 flags;          // +24 kPcmOut*
  s32 active;         // +28 1 while the channel plays
  s32 position;       // +32 read offset in bytes
  s32 setup_word;     // +36 cleared by the set-up only
  s32 carried_a;      // +40 cleared by play and stop, carried over from the pending state
  s32 carried_b;      // +44
  s32 history1;       // +48 ADPCM decoder: the last sample
  s32 history2;       // +52 ADPCM decoder: the one before it
  s32 fade_level;     // +56 0..127
  s32 fade_length;    // +60 frames
  s32 fade_position;  // +64 frames
  u32 feed;           // +68 a stream channel's feed routine
  u32 feed_argument;  // +72
};
GUEST_LAYOUT(PcmOutChannel, 76, (buffer, 0), (size, 4), (left, 8), (right, 12), (loop_start, 16), (loop_end, 20),
             (flags, 24), (active, 28), (position, 32), (setup_word, 36), (carried_a, 40), (carried_b, 44),
             (history1, 48), (history2, 52), (fade_level, 56), (fade_length, 60), (fade_position, 64), (feed, 68),
             (feed_argument, 72));
using PcmOutChannelP = Ptr<PcmOutChannel>;

GUEST_VAR(0x08b99bf0, u32, g_PcmOutState);
GUEST_VAR(0x08b99bf4, u32, g_PcmOutExit);
GUEST_VAR(0x08b9af38, PcmOutThreadArgs, g_PcmOutThreadArgs);
GUEST_VAR(0x08b9af44, u32[2], g_PcmOutScratchAddrs);
// Channel ids behind wrapper indices 0..3; index 3 is never set.
GUEST_VAR(0x08b9af4c, s32[4], g_PcmOutHwChannels);
GUEST_VAR(0x08b9aa78, PcmOutChannel[8], g_PcmOutChannels);
GUEST_VAR(0x08b9acd8, PcmOutChannel[8], g_PcmOutPending);
GUEST_VAR(0x08b99bf8, u8[112], g_PcmOutScratch);
GUEST_VAR(0x08b99c68, u8[16], g_PcmOutBlockScratch);
GUEST_VAR(0x08b99c78, u8[2 * 1792], g_PcmOutBuffers);
// The VAG predictor coefficients: two tables of five signed bytes.
GUEST_VAR(0x08a4d758, s8[5], k_PcmOutVagF0);
GUEST_VAR(0x08a4d75d, s8[5], k_PcmOutVagF1);
IMAGE_STRING(0x08a4d764, k_PcmOutThreadName);

// Audio channels and control.
GAME_FN(0x08a03ba4, PcmOut_ReserveChannels, s32);
GAME_FN(0x08a046dc, PcmOut_ReleaseChannels, s32);
GAME_FN(0x08a045f0, PcmOut_StartThread, s32, s32 priority);
GAME_FN(0x08a0490c, PcmOut_CreateThread, s32, s32 priority);
GAME_FN(0x08a04640, PcmOut_StopThread, s32);
GAME_FN(0x08a04448, PcmOut_SetChannelDataLen, s32, u32 index, u32 samples);
GAME_FN(0x08a04894, PcmOut_SetChannelFormat, s32, u32 index, u32 format);
GAME_FN(0x08a044b8, PcmOut_ChangeChannelVolume, s32, u32 index, u32 left, u32 right);
GAME_FN(0x08a04520, PcmOut_OutputPanned, s32, u32 index, u32 left, u32 right, u32 buffer);
GAME_FN(0x08a04588, PcmOut_OutputPannedBlocking, s32, u32 index, u32 left, u32 right, u32 buffer);
GAME_FN(0x08a048d0, PcmOut_GetChannelRestLength, s32, u32 index);

// Software channels (c = 0..7).
GAME_FN(0x08a03d14, PcmOut_SetupChannel, s32, u32 c, u32 buffer, u32 size, u32 flags);
GAME_FN(0x08a04760, PcmOut_SetChannelMode, s32, u32 c, u32 mode);
GAME_FN(0x08a04158, PcmOut_PlayChannel, s32, u32 c, u32 left, u32 right);
GAME_FN(0x08a042c4, PcmOut_PlayChannelRaw, s32, u32 c, u32 left, u32 right);
GAME_FN(0x08a043bc, PcmOut_StopChannel, s32, u32 c);
GAME_FN(0x08a0485c, PcmOut_StopAllChannels, s32);
GAME_FN(0x08a047b8, PcmOut_PauseChannel, s32, u32 c);
GAME_FN(0x08a04818, PcmOut_ResumeChannel, s32, u32 c);
GAME_FN(0x08a03e6c, PcmOut_SetChannelVolume, s32, u32 c, u32 left, u32 right);
GAME_FN(0x08a03f0c, PcmOut_GetChannelVolume, s32, u32 c, Ptr<s32> left, Ptr<s32> right);
GAME_FN(0x08a03ffc, PcmOut_SetChannelVolumeRaw, s32, u32 c, u32 left, u32 right);
GAME_FN(0x08a04058, PcmOut_GetChannelVolumeRaw, s32, u32 c, Ptr<s32> left, Ptr<s32> right);
GAME_FN(0x08a040b8, PcmOut_GetChannelRemaining, s32, u32 c, Ptr<s32> result);
GAME_FN(0x08a04124, PcmOut_IsChannelPlaying, s32, u32 c);

// The output thread and the mixing.
GAME_FN(0x08a049b0, PcmOut_OutputThread, s32, u32 arg_size, PcmOutThreadArgsP args);
GAME_REACHED_BY_ADDRESS(PcmOut_OutputThread);  // the output thread's entry
GAME_FN(0x08a04ac8, PcmOut_MixChunk, s32, u32 chunk);
GAME_FN(0x08a04de8, PcmOut_ReadAdpcm, void, u32 c, u32 out);
GAME_FN(0x08a05094, PcmOut_ReadPcm, void, u32 c, u32 out);
GAME_FN(0x08a04cb0, PcmOut_DecodeVagBlock, s32, u32 out, u32 block, Ptr<s32> history1, Ptr<s32> history2);
GAME_FN(0x08a05604, PcmOut_MixInto, void, u32 c, u32 chunk, u32 source);

// A stream channel's feed routine: (c, destination, byte count, argument); non-zero ends the
// channel after this chunk.
using PcmOutFeed = s32(u32 c, u32 destination, u32 bytes, u32 argument);
