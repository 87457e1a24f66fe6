// Full-screen movies: the player's records and the steps of one pass of its play loop (the
// work area, the picture and audio queues, the time-stamp ring and the show, drop or hold
// decision, the copy into the display buffers and the full-screen sprite), the threads that run
// them (the play thread with its vblank-paced loop, the audio output thread, the stream file
// and the MPEG ring buffer), and the sequence's movie requests (the start after the next flip,
// the per-frame callback that lets START skip a movie).
//
//   player.cpp     the work area, the queues, the AV sync, decoding and presenting, the draw
//   threads.cpp    Movie_Start, the play thread and its loop, the ring buffer, the file, the
//                  audio thread
//   requests.cpp   Seq_RequestMovie, Seq_StartMovie, Seq_MovieSkipCheck
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"
#include "game/layer/provisional/movies.h"

// ---- records ----------------------------------------------------------------------------------

// The picture queue: capacity decoded pictures waiting to be shown.
struct GUEST_RECORD MovieFrameQueue {
  s32 sema;        // +0  held while the filled count is raised
  u32 pictures;    // +4  table of capacity picture-buffer addresses
  u32 pts;         // +8  table of capacity s32 time stamps
  s32 writeIndex;  // +12 the slot the decoder fills next
  s32 readIndex;   // +16 the slot shown next
  s32 filled;      // +20
  s32 capacity;    // +24 4
  s32 mode;        // +28 the present mode of the current pass
};
GUEST_LAYOUT(MovieFrameQueue, 32, (sema, 0), (pictures, 4), (pts, 8), (writeIndex, 12), (readIndex, 16), (filled, 20),
             (capacity, 24), (mode, 28));
using MovieFrameQueueP = Ptr<MovieFrameQueue>;

// The audio hand-off from the play thread to the audio thread.
struct GUEST_RECORD MovieAudioQueue {
  s32 sema;        // +0  held while the filled count changes
  s32 eventFlag;   // +4  start (0x1) and end (0x2) bits
  u32 blocks;      // +8  table of capacity PCM block addresses
  u32 pts;         // +12 table of capacity s32 time stamps
  s32 writeIndex;  // +16 written by the play thread only
  s32 readIndex;   // +20 written by the audio thread only
  s32 filled;      // +24
  s32 capacity;    // +28 5
  s32 blockBytes;  // +32
  s32 lastPts;     // +36 the time stamp of the last decoded block
};
GUEST_LAYOUT(MovieAudioQueue, 40, (sema, 0), (eventFlag, 4), (blocks, 8), (pts, 12), (writeIndex, 16), (readIndex, 20),
             (filled, 24), (capacity, 28), (blockBytes, 32), (lastPts, 36));
using MovieAudioQueueP = Ptr<MovieAudioQueue>;

// The clock record: both queues and the ring of time stamps of the video units whose pictures
// the decoder has not given out yet.
struct GUEST_RECORD MovieAvSync {
  Ptr<MovieFrameQueue> frameQueue;  // +0
  Ptr<MovieAudioQueue> audioQueue;  // +4
  u32 ring;                         // +8  ringCapacity s32 time stamps
  s32 ringHead;                     // +12
  s32 ringTail;                     // +16
  s32 ringCount;                    // +20
  s32 ringCapacity;                 // +24 6
  s32 lastVideoPts;                 // +28
};
GUEST_LAYOUT(MovieAvSync, 32, (frameQueue, 0), (audioQueue, 4), (ring, 8), (ringHead, 12), (ringTail, 16),
             (ringCount, 20), (ringCapacity, 24), (lastVideoPts, 28));
using MovieAvSyncP = Ptr<MovieAvSync>;

struct GUEST_RECORD MovieStreams {
  u32 videoStream;  // +0 from sceMpegRegistStream, type 0
  u32 videoAu;      // +4 the video access-unit record
  u32 audioStream;  // +8 type 1
  u32 audioAu;      // +12
};
GUEST_LAYOUT(MovieStreams, 16, (videoStream, 0), (videoAu, 4), (audioStream, 8), (audioAu, 12));
using MovieStreamsP = Ptr<MovieStreams>;

// The stream file: its descriptor (-1 until open) and the device prefix its name starts with.
struct GUEST_RECORD MovieFile {
  s32 descriptor;  // +0
  char device[8];  // +4 NUL-terminated, at most 7 characters
};
GUEST_LAYOUT(MovieFile, 12, (descriptor, 0), (device, 4));
using MovieFileP = Ptr<MovieFile>;

// The argument block of the play thread, copied onto its stack by the thread start.
struct GUEST_RECORD MovieThreadArgs {
  char name[256];  // +0   the stream's file name
  u32 work;        // +256 the work area's base
  u32 callback;    // +260 called once per pass after priming; non-zero stops; 0 none
};
GUEST_LAYOUT(MovieThreadArgs, 264, (name, 0), (work, 256), (callback, 260));
using MovieThreadArgsP = Ptr<MovieThreadArgs>;

// The MPEG library's access-unit record; the player reads the low word of its presentation
// time stamp (-1: the unit carries none).
struct GUEST_RECORD MovieAu {
  u32 ptsHigh;   // +0
  s32 pts;       // +4
  u32 dtsHigh;   // +8
  u32 dts;       // +12
  u32 esBuffer;  // +16
  u32 auSize;    // +20
};
GUEST_LAYOUT(MovieAu, 24, (ptsHigh, 0), (pts, 4), (dtsHigh, 8), (dts, 12), (esBuffer, 16), (auSize, 20));

// ---- values ----------------------------------------------------------------------------------

inline constexpr u32 kMoviePictureBytes = 0x88000;  // one 32-bit picture of 512 x 272
inline constexpr s32 kMoviePictures = 4;
inline constexpr s32 kMovieAudioBlocks = 5;
inline constexpr s32 kMoviePtsRing = 6;
inline constexpr s32 kMovieAudioPtsStep = 4179;  // 2048 samples at 44,100 Hz in 90 kHz ticks
inline constexpr s32 kMovieRowPitch = 512;
inline constexpr s32 kMovieRingPackets = 612;
inline constexpr u32 kMoviePacketBytes = 2048;
inline constexpr u32 kMovieAudioChannel = 2;
inline constexpr u32 kMovieAudioSamples = 2048;
inline constexpr s32 kMovieNoData = static_cast<s32>(0x80618001);  // the ring does not hold a whole unit
inline constexpr s32 kMovieQueueFull = 1;                          // a decode's answer when its queue has no free slot
inline constexpr u32 kMovieFlagStart = 0x1;
inline constexpr u32 kMovieFlagEnd = 0x2;
inline constexpr s32 kMovieShow = 1, kMovieDrop = 2, kMovieHold = 3;  // present modes
inline constexpr s32 kMovieDevices = 3;
inline constexpr s32 kMovieDiscDevice = 1;  // the second prefix is the disc drive's
inline constexpr s32 kMovieNames = 9;       // the movie name table's entries

// ---- the work area ------------------------------------------------------------------------------

GAME_FN(provisional::Movie_WorkInit, Movie_WorkInit, void, u32 base);
// Hands out size rounded down to 64, plus 64; 0 when the block would pass the registry heap.
GAME_FN(provisional::Movie_WorkAlloc, Movie_WorkAlloc, u32, u32 size);
GAME_FN(provisional::Movie_WorkFree, Movie_WorkFree, void, u32 block);

// ---- the picture queue ----------------------------------------------------------------------------

GAME_FN(provisional::Movie_SetupDisplay, Movie_SetupDisplay, s32, MovieFrameQueueP q, u32 pictureBytes, s32 capacity);
GAME_FN(provisional::Movie_ResetDisplay, Movie_ResetDisplay, s32, MovieFrameQueueP q);
GAME_FN(provisional::Movie_ReleaseDisplay, Movie_ReleaseDisplay, s32, MovieFrameQueueP q);
GAME_FN(provisional::Movie_FrameQueueFreeSlots, Movie_FrameQueueFreeSlots, s32, MovieFrameQueueP q);
GAME_FN(provisional::Movie_FrameQueueCount, Movie_FrameQueueCount, s32, MovieFrameQueueP q);
GAME_FN(provisional::Movie_FrameQueueGetFree, Movie_FrameQueueGetFree, s32, MovieFrameQueueP q, Ptr<u32> out);
GAME_FN(provisional::Movie_FrameQueueSetPts, Movie_FrameQueueSetPts, void, MovieFrameQueueP q, s32 pts);
GAME_FN(provisional::Movie_FrameQueueHeadPts, Movie_FrameQueueHeadPts, void, MovieFrameQueueP q, Ptr<s32> out);
GAME_FN(provisional::Movie_FrameQueueCommit, Movie_FrameQueueCommit, s32, MovieFrameQueueP q);
GAME_FN(provisional::Movie_FrameQueueSetMode, Movie_FrameQueueSetMode, void, MovieFrameQueueP q, s32 mode);
GAME_FN(provisional::Movie_FrameQueueGetMode, Movie_FrameQueueGetMode, s32, MovieFrameQueueP q);

// ---- the audio queue ------------------------------------------------------------------------------

GAME_FN(provisional::Movie_CreateSync, Movie_CreateSync, s32, MovieAudioQueueP q, s32 blockBytes, s32 capacity);
GAME_FN(provisional::Movie_ResetSync, Movie_ResetSync, void, MovieAudioQueueP q);
GAME_FN(provisional::Movie_DeleteSync, Movie_DeleteSync, s32, MovieAudioQueueP q);
GAME_FN(provisional::Movie_AudioQueueFreeSlots, Movie_AudioQueueFreeSlots, s32, MovieAudioQueueP q);
GAME_FN(provisional::Movie_AudioQueueCount, Movie_AudioQueueCount, s32, MovieAudioQueueP q);
GAME_FN(provisional::Movie_AudioQueueGetFree, Movie_AudioQueueGetFree, s32, MovieAudioQueueP q, Ptr<u32> out);
GAME_FN(provisional::Movie_AudioQueueSetPts, Movie_AudioQueueSetPts, void, MovieAudioQueueP q, s32 pts);
GAME_FN(provisional::Movie_AudioQueueHeadPts, Movie_AudioQueueHeadPts, void, MovieAudioQueueP q, Ptr<s32> out);
GAME_FN(provisional::Movie_AudioQueueCommit, Movie_AudioQueueCommit, s32, MovieAudioQueueP q);

// ---- the AV sync --------------------------------------------------------------------------------

GAME_FN(provisional::VLM_Movie_AvSync_Create_PtsStepX2, VLM_Movie_AvSync_Create_PtsStepX2, s32, MovieAvSyncP a,
        MovieFrameQueueP frames, MovieAudioQueueP audio, s32 ringCapacity);
GAME_FN(provisional::Movie_AvSyncReset, Movie_AvSyncReset, s32, MovieAvSyncP a);
GAME_FN(provisional::Movie_AvSyncDelete, Movie_AvSyncDelete, s32, MovieAvSyncP a);
GAME_FN(provisional::Movie_PtsRingClear, Movie_PtsRingClear, void, MovieAvSyncP a);
GAME_FN(provisional::Movie_PtsRingPush, Movie_PtsRingPush, void, MovieAvSyncP a, s32 pts);
GAME_FN(provisional::Movie_PtsRingPop, Movie_PtsRingPop, void, MovieAvSyncP a, Ptr<s32> out);
// 1 show, 2 drop (the picture is late), 3 hold (early).
GAME_FN(provisional::Movie_AvSyncDecide, Movie_AvSyncDecide, s32, MovieAvSyncP a);

// ---- decoding and presenting --------------------------------------------------------------------

GAME_FN(provisional::Movie_StreamsInit, Movie_StreamsInit, s32, MovieStreamsP s, u32 videoStream, u32 videoAu,
        u32 audioStream, u32 audioAu);
// 0 decoded, 1 no free slot, else the MPEG library's error. mpeg is the handle word's address.
GAME_FN(provisional::Movie_DecodeAudioAu, Movie_DecodeAudioAu, s32, u32 mpeg, MovieStreamsP s, MovieAvSyncP a,
        s32 first);
GAME_FN(provisional::Movie_DecodeVideoAu, Movie_DecodeVideoAu, s32, u32 mpeg, MovieStreamsP s, MovieAvSyncP a);
GAME_FN(provisional::Movie_FlushVideo, Movie_FlushVideo, s32, u32 mpeg, MovieAvSyncP a);
GAME_FN(provisional::VLM_Movie_PresentFrame, VLM_Movie_PresentFrame, s32, MovieAvSyncP a);
GAME_FN(provisional::Movie_WaitVblankCopy, Movie_WaitVblankCopy, s32, MovieFrameQueueP q);
GAME_FN(provisional::Movie_CopyToDisplayBuffer, Movie_CopyToDisplayBuffer, s32, u32 picture);
// Draws the newest movie picture while a movie plays; every game frame, from the sequence's draw.
GAME_FN(provisional::Movie_DrawFrame, Movie_DrawFrame, void);
GAME_FN(provisional::Movie_IsPlaying, Movie_IsPlaying, s32);

// ---- the threads ---------------------------------------------------------------------------------

// Starts the play thread: the result of the thread start.
GAME_FN(provisional::Movie_Start, Movie_Start, s32, Ptr<const char> name, u32 work, u32 callback);
GAME_FN(provisional::Movie_SetVolume, Movie_SetVolume, void, s32 volume);
GAME_FN(provisional::VLM_Movie_PlayThread, VLM_Movie_PlayThread, s32, u32 argSize, MovieThreadArgsP args);
GAME_REACHED_BY_ADDRESS(VLM_Movie_PlayThread);
// 0 after a normal end, the last decode result after a stop, a negative code after an error.
GAME_FN(provisional::VLM_Movie_PlayLoop_VcountPaced, VLM_Movie_PlayLoop_VcountPaced, s32, u32 mpeg, u32 ring,
        MovieStreamsP s, MovieAvSyncP a, s32 streamSize);
GAME_FN(provisional::Movie_IsPriming, Movie_IsPriming, s32, MovieAvSyncP a, u32 ring, s32 streamSize, s32 bytesPut);
// The ring buffer's fill callback: packets read, 0 at the end of the file, -1 for a part packet.
GAME_FN(provisional::Movie_RingbufferFill, Movie_RingbufferFill, s32, u32 data, s32 packets, MovieFileP file);
GAME_REACHED_BY_ADDRESS(Movie_RingbufferFill);
GAME_FN(provisional::Movie_RingbufferPut, Movie_RingbufferPut, s32, u32 ring);
GAME_FN(provisional::Movie_QueryStreams, Movie_QueryStreams, s32, u32 mpeg, MovieFileP file, Ptr<u32> sizeOut,
        Ptr<u32> offsetOut);
GAME_FN(provisional::Movie_SetDevice, Movie_SetDevice, s32, MovieFileP file, Ptr<const char> name);
GAME_FN(provisional::Movie_OpenFile, Movie_OpenFile, s32, MovieFileP file, Ptr<const char> name, s32 flags);
GAME_FN(provisional::Movie_CloseFile, Movie_CloseFile, s32, MovieFileP file);
GAME_FN(provisional::Movie_FileRelease, Movie_FileRelease, s32, MovieFileP file);
GAME_FN(provisional::Movie_ReadFile, Movie_ReadFile, s32, MovieFileP file, u32 buffer, u32 bytes);
GAME_FN(provisional::Movie_WriteFile, Movie_WriteFile, s32, MovieFileP file, u32 buffer, u32 bytes);
GAME_FN(provisional::Movie_SeekFile, Movie_SeekFile, s64, MovieFileP file, s64 offset, s32 whence);
GAME_FN(provisional::Movie_AudioThread, Movie_AudioThread, s32, u32 argSize, Ptr<u32> arg);
GAME_REACHED_BY_ADDRESS(Movie_AudioThread);
GAME_FN(provisional::Movie_SignalAudioStart, Movie_SignalAudioStart, void, MovieAudioQueueP q);
GAME_FN(provisional::Movie_SignalAudioEnd, Movie_SignalAudioEnd, s32, MovieAudioQueueP q);
GAME_FN(provisional::Movie_GetSyncFlags, Movie_GetSyncFlags, s32, MovieAudioQueueP q, Ptr<u32> out);
// 0 when both the start and the end bits are set, else -1.
GAME_FN(provisional::Movie_AudioKeepRunning, Movie_AudioKeepRunning, s32, MovieAudioQueueP q);
GAME_FN(provisional::Movie_OutputNextBlock, Movie_OutputNextBlock, s32, MovieAudioQueueP q);
GAME_FN(provisional::Movie_OutputAudio, Movie_OutputAudio, s32, MovieAudioQueueP q, u32 block);

// ---- the sequence's requests ------------------------------------------------------------------------

// Records the request and installs Seq_StartMovie (game/flow/frame_driver.h) as the next
// flip's post-flip call.
GAME_FN(0x0880abac, Seq_RequestMovie, void, s32 index);
// The per-frame callback of the play thread: 1 stops the movie.
GAME_FN(provisional::Seq_MovieSkipCheck, Seq_MovieSkipCheck, s32);
GAME_REACHED_BY_ADDRESS(Seq_MovieSkipCheck);

// ---- the player's words -------------------------------------------------------------------------------

GUEST_VAR(0x08b906a4, s32, g_movieFrameCount);  // pictures shown or dropped since the queue's reset
GUEST_VAR(provisional::g_movieWorkPtr, u32, g_movieWorkPtr);
GUEST_VAR(provisional::g_movieWorkUsed, s32, g_movieWorkUsed);
GUEST_VAR(provisional::g_moviePtsStep_2x, s32, g_moviePtsStep_2x);  // ticks of two refreshes
GUEST_VAR(provisional::g_movieAudioPtsStep, s32, g_movieAudioPtsStep);
GUEST_VAR(provisional::g_movieDecodeDest, u32, g_movieDecodeDest);  // the picture the decoder writes next
GUEST_VAR(provisional::g_movieFrameLoss, s32, g_movieFrameLoss);    // passes that found no picture
GUEST_VAR(provisional::g_moviePlaying, s32, g_moviePlaying);
GUEST_VAR(provisional::g_movieFrameReady, s32, g_movieFrameReady);  // a picture was copied
// [0] the back buffer the next copy writes, [1] the front buffer Movie_DrawFrame draws.
GUEST_VAR(provisional::g_movieDisplayBuf, u32[2], g_movieDisplayBuf);
GUEST_VAR(provisional::g_movieOutBuf, u32[2], g_movieOutBuf);  // the audio thread's two output buffers
GUEST_VAR(provisional::g_movieFrameCallback, u32, g_movieFrameCallback);
GUEST_VAR(provisional::g_movieAudioThread, s32, g_movieAudioThread);
GUEST_VAR(provisional::g_movieAudioBlocks, s32, g_movieAudioBlocks);
GUEST_VAR(provisional::g_movieAudioUnderruns, s32, g_movieAudioUnderruns);
GUEST_VAR(provisional::g_movieOutIndex, s32, g_movieOutIndex);
GUEST_VAR(provisional::g_movieVolume, s32, g_movieVolume);  // 0 to 0x8000

// The names of the sync objects and threads, the device prefixes and the diagnostics.
GUEST_VAR(provisional::k_MovieFrameSemaName, char[16], k_MovieFrameSemaName);
GUEST_VAR(provisional::k_MovieAudioSemaName, char[16], k_MovieAudioSemaName);
GUEST_VAR(provisional::k_MovieEventFlagName, char[16], k_MovieEventFlagName);
GUEST_VAR(provisional::k_MoviePlayThreadName, char[16], k_MoviePlayThreadName);
GUEST_VAR(provisional::k_MovieAudioThreadName, char[16], k_MovieAudioThreadName);
GUEST_VAR(provisional::k_MovieDevicePrefixes, char[kMovieDevices][8], k_MovieDevicePrefixes);
inline constexpr u32 kMovieMessageRoom = 48;
inline constexpr s32 kMovieMessages = 32;
GUEST_VAR(provisional::k_MovieMessages, char[kMovieMessages][kMovieMessageRoom], k_MovieMessages);
// The diagnostics' formats, by index into k_MovieMessages.
enum MovieMessage : s32 {
  kMovieMsgWorkInit,
  kMovieMsgWorkAlloc,
  kMovieMsgWorkFull,
  kMovieMsgAtracDecode,
  kMovieMsgAvcDecode,
  kMovieMsgAvcStop,
  kMovieMsgSetupFailed,
  kMovieMsgDecodeError,
  kMovieMsgFramesLost,
  kMovieMsgNoDevice,
  kMovieMsgOpenName,
  kMovieMsgDriveNotReady,
  kMovieMsgOpenFailed,
  kMovieMsgOpenGaveUp,
  kMovieMsgHeaderShort,
  kMovieMsgStreamOffset,
  kMovieMsgStreamSize,
  kMovieMsgHeaderSeek,
  kMovieMsgAudioEnd,
  kMovieMsgPlayResult,
};
inline Ptr<const char> movie_message(MovieMessage m) {
  return Ptr<const char>(k_MovieMessages.addr + kMovieMessageRoom * static_cast<u32>(m));
}

// ---- the sequence's movie words -----------------------------------------------------------------------

GUEST_VAR(provisional::g_SeqMovieIndex, s32, g_SeqMovieIndex);
// Frames since the movie started: -1 before the first and after a skip (the attract screen reads
// it as the movie's running frame count).
GUEST_VAR(provisional::g_SeqMovieSkipCounter, s32, g_SeqMovieSkipCounter);
GUEST_VAR(provisional::g_SeqMovieFadeCount, u8, g_SeqMovieFadeCount);        // 41 at START, then down
GUEST_VAR(provisional::g_SeqMovieNames, u32[kMovieNames], g_SeqMovieNames);  // guest addresses of names
inline constexpr u32 kMovieNameRoom = 16;
GUEST_VAR(provisional::k_MovieNameBlock, char[kMovieNames * kMovieNameRoom], k_MovieNameBlock);
GUEST_VAR(provisional::k_MovieResourceFormat, char[16], k_MovieResourceFormat);
GUEST_VAR(provisional::k_MoviePathFormat, char[32], k_MoviePathFormat);  // the sector path
