// The movie player's steps: the work area, the picture and audio queues, the AV sync with its
// time-stamp ring, decoding one access unit of each stream, presenting one picture per pass, and
// the full-screen sprite of the newest picture in the game's frame.
#include <array>

#include "game/engine/resources/res_registry.h"
#include "game/flow/movie/movie.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/libc/libc.h"
#include "game/sound/pcm_out/pcm_out.h"
#include "runtime/core/alx.h"

namespace {

// Chosen: the names of the sync objects and threads, and the diagnostics.
constexpr std::array<const char*, kMovieMessages> kMessageTexts = {
    "movie work area %08x\n",                     // 0
    "movie block %08x total %d size %d\n",        // 1
    "movie work area full at %08x (%d bytes)\n",  // 2
    "movie atrac decode %08x\n",                  // 3
    "movie avc decode %08x\n",                    // 4
    "movie avc decode stop %08x\n",               // 5
    "movie set-up step %d failed %08x\n",         // 6
    "movie decode error %08x\n",                  // 7
    "movie frames %d lost %d\n",                  // 8
    "movie no device for %s\n",                   // 9
    "movie open %s\n",                            // 10
    "movie drive not ready\n",                    // 11
    "movie open %s failed %08x\n",                // 12
    "movie gave up opening %s\n",                 // 13
    "movie header %d bytes\n",                    // 14
    "movie stream offset %08x\n",                 // 15
    "movie stream size %08x\n",                   // 16
    "movie header seek failed\n",                 // 17
    "movie audio blocks %d underruns %d\n",       // 18
    "movie play loop %08x\n",                     // 19
};

constexpr std::array<char, kMovieMessages * kMovieMessageRoom> message_block() {
  std::array<char, kMovieMessages * kMovieMessageRoom> out{};
  for (size_t i = 0; i < kMessageTexts.size(); ++i) {
    const char* t = kMessageTexts[i];
    if (t == nullptr) continue;
    for (size_t c = 0; t[c] != 0 && c + 1 < kMovieMessageRoom; ++c) out[i * kMovieMessageRoom + c] = t[c];
  }
  return out;
}

}  // namespace

PROVISIONAL_STRING(k_MovieFrameSemaName, "MovieFrameSema");
PROVISIONAL_STRING(k_MovieAudioSemaName, "MovieAudioSema");
PROVISIONAL_STRING(k_MovieEventFlagName, "MovieAudioFlag");
PROVISIONAL_STRING(k_MoviePlayThreadName, "MoviePlay");
PROVISIONAL_STRING(k_MovieAudioThreadName, "MovieAudio");
PROVISIONAL_VALUE(k_MovieDevicePrefixes,
                  std::array<char, kMovieDevices * 8>{'h', 'o', 's', 't', '0', ':', 0,   0,   'd', 'i', 's', 'c',
                                                      '0', ':', 0,   0,   'm', 's', '0', ':', 0,   0,   0,   0});
PROVISIONAL_VALUE(k_MovieMessages, message_block());

namespace {

constexpr u32 kWorkAlign = 64;
// Chosen: the clock rate behind g_moviePtsStep_2x, in ticks of the 90 kHz MPEG clock a second.
constexpr f32 kMovieClockRate = 90000.0f;
constexpr s32 kDisplayWidth = 480, kDisplayHeight = 272;
constexpr u32 kSpriteWidth = 512, kSpriteHeight = 272;

// The draw's words: vertex type (through mode, 16-bit texture coordinates and positions), the
// sprite primitive with two vertices, the colour.
constexpr u32 kVertexTypeWord = 0x12800102;
constexpr u32 kVertexAddrWord = 0x01000000;
constexpr u32 kSpritePrimWord = 0x04060002;
constexpr u32 kSpriteColour = 0x7F7F7F7F;
constexpr s32 kStateAlphaTest = 0, kStateDepthTest = 1, kStateTexture = 9;
constexpr s32 kTexFormat8888 = 3;
constexpr s32 kTexSide = 512;

struct GUEST_RECORD MovieVertex {
  u16 u, v;
  s16 x, y, z;
};
GUEST_LAYOUT(MovieVertex, 10, (u, 0), (v, 2), (x, 4), (y, 6), (z, 8));

s32 next_slot(Game g, s32 index, s32 capacity) { return guest_rem(g, index + 1, capacity); }

Ptr<u32> word_at(u32 table, s32 index) { return Ptr<u32>(table + 4 * static_cast<u32>(index)); }
Ptr<s32> stamp_at(u32 table, s32 index) { return Ptr<s32>(table + 4 * static_cast<u32>(index)); }

// A table of count words taken from the work area and cleared; 0 when the area has no room.
u32 take_table(Game g, s32 count) {
  const u32 bytes = 4 * static_cast<u32>(count);
  const u32 table = Movie_WorkAlloc(g, bytes);
  if (table != 0) libc::memset(g, Ptr<void>(table), 0, bytes);
  return table;
}

}  // namespace

// ---- the work area ------------------------------------------------------------------------------

GAME_BODY(Movie_WorkInit, void, u32 base) {
  *g_movieWorkPtr = base;
  *g_movieWorkUsed = 0;
  libc::printf(g, movie_message(kMovieMsgWorkInit), base);
}

// The area has no bound of its own: it lies at the top of the registry's heap, so a block that
// would pass the heap's end is refused (0) and the movie's set-up fails.
GAME_BODY(Movie_WorkAlloc, u32, u32 size) {
  const u32 block = *g_movieWorkPtr;
  const u32 taken = (size & ~(kWorkAlign - 1)) + kWorkAlign;
  const u64 heap_end = u64{g_CDI_Registry->heap_base} + g_CDI_Registry->heap_size;
  if (u64{block} + taken > heap_end) {
    libc::printf(g, movie_message(kMovieMsgWorkFull), block, size);
    return 0;
  }
  *g_movieWorkPtr = block + taken;
  *g_movieWorkUsed = *g_movieWorkUsed + static_cast<s32>(taken);
  libc::printf(g, movie_message(kMovieMsgWorkAlloc), block, *g_movieWorkUsed, taken);
  return block;
}

GAME_BODY(Movie_WorkFree, void, u32) {}

// ---- the picture queue ----------------------------------------------------------------------------

GAME_BODY(Movie_SetupDisplay, s32, MovieFrameQueueP q, u32 pictureBytes, s32 capacity) {
  q->sema = os::sceKernelCreateSema(g, k_MovieFrameSemaName.ptr(), 0, 1, 1, 0);
  const s32 mode = os::sceDisplaySetMode(g, 0, kDisplayWidth, kDisplayHeight);
  if (mode < 0) return mode;
  const u32 pictures = take_table(g, capacity);
  if (pictures == 0) return -1;
  q->pictures = pictures;
  for (s32 i = 0; i < capacity; ++i) {
    const u32 picture = Movie_WorkAlloc(g, pictureBytes);
    if (picture == 0) return -1;
    *word_at(pictures, i) = picture;
  }
  q->pts = take_table(g, capacity);
  if (q->pts == 0) return -1;
  *g_movieDisplayBuf[0] = g_Gfx->screenCopyAddr;
  *g_movieDisplayBuf[1] = g_Gfx->screenCopyAddr + kMoviePictureBytes;
  q->capacity = kMoviePictures;
  return mode;
}

GAME_BODY(Movie_ResetDisplay, s32, MovieFrameQueueP q) {
  *g_movieFrameCount = 0;
  *g_movieFrameLoss = 0;
  q->writeIndex = 0;
  q->readIndex = 0;
  q->filled = 0;
  q->mode = kMovieShow;
  const s32 r = os::sceDisplaySetMode(g, 0, kDisplayWidth, kDisplayHeight);
  return r < 0 ? r : 0;
}

GAME_BODY(Movie_ReleaseDisplay, s32, MovieFrameQueueP q) {
  os::sceKernelDeleteSema(g, q->sema);
  return 0;
}

GAME_BODY(Movie_FrameQueueFreeSlots, s32, MovieFrameQueueP q) { return q->capacity - q->filled; }
GAME_BODY(Movie_FrameQueueCount, s32, MovieFrameQueueP q) { return q->filled; }

GAME_BODY(Movie_FrameQueueGetFree, s32, MovieFrameQueueP q, Ptr<u32> out) {
  const s32 n = Movie_FrameQueueFreeSlots(g, q);
  *out = n > 0 ? *word_at(q->pictures, q->writeIndex) : 0;
  return n;
}

GAME_BODY(Movie_FrameQueueSetPts, void, MovieFrameQueueP q, s32 pts) { *stamp_at(q->pts, q->writeIndex) = pts; }
GAME_BODY(Movie_FrameQueueHeadPts, void, MovieFrameQueueP q, Ptr<s32> out) { *out = *stamp_at(q->pts, q->readIndex); }

GAME_BODY(Movie_FrameQueueCommit, s32, MovieFrameQueueP q) {
  os::sceKernelWaitSema(g, q->sema, 1, Ptr<u32>());
  q->filled = q->filled + 1;
  q->writeIndex = next_slot(g, q->writeIndex, q->capacity);
  os::sceKernelSignalSema(g, q->sema, 1);
  return 0;
}

GAME_BODY(Movie_FrameQueueSetMode, void, MovieFrameQueueP q, s32 mode) { q->mode = mode; }
GAME_BODY(Movie_FrameQueueGetMode, s32, MovieFrameQueueP q) { return q->mode; }

// ---- the audio queue ------------------------------------------------------------------------------

GAME_BODY(Movie_CreateSync, s32, MovieAudioQueueP q, s32 blockBytes, s32 capacity) {
  if (PcmOut_SetChannelDataLen(g, kMovieAudioChannel, kMovieAudioSamples) < 0) return -1;
  q->sema = os::sceKernelCreateSema(g, k_MovieAudioSemaName.ptr(), 0, 1, 1, 0);
  q->eventFlag = os::sceKernelCreateEventFlag(g, k_MovieEventFlagName.ptr(), 0, 0, 0);
  const u32 blocks = take_table(g, capacity);
  if (blocks == 0) return -1;
  q->blocks = blocks;
  const u32 bytes = static_cast<u32>(blockBytes);
  for (s32 i = 0; i < capacity; ++i) {
    const u32 block = Movie_WorkAlloc(g, bytes);
    if (block == 0) return -1;
    *word_at(blocks, i) = block;
  }
  q->pts = take_table(g, capacity);
  if (q->pts == 0) return -1;
  for (s32 i = 0; i < 2; ++i) {
    *g_movieOutBuf[i] = Movie_WorkAlloc(g, bytes);
    if (*g_movieOutBuf[i] == 0) return -1;
  }
  q->blockBytes = blockBytes;
  q->capacity = capacity;
  *g_movieAudioPtsStep = kMovieAudioPtsStep;
  return 0;
}

GAME_BODY(Movie_ResetSync, void, MovieAudioQueueP q) {
  *g_movieAudioBlocks = 0;
  *g_movieAudioUnderruns = 0;
  os::sceKernelClearEventFlag(g, q->eventFlag, 0);
  q->writeIndex = 0;
  q->readIndex = 0;
  q->filled = 0;
  q->lastPts = 0;
}

GAME_BODY(Movie_DeleteSync, s32, MovieAudioQueueP q) {
  os::sceKernelDeleteSema(g, q->sema);
  os::sceKernelDeleteEventFlag(g, q->eventFlag);
  return 0;
}

GAME_BODY(Movie_AudioQueueFreeSlots, s32, MovieAudioQueueP q) { return q->capacity - q->filled; }
GAME_BODY(Movie_AudioQueueCount, s32, MovieAudioQueueP q) { return q->filled; }

GAME_BODY(Movie_AudioQueueGetFree, s32, MovieAudioQueueP q, Ptr<u32> out) {
  const s32 n = Movie_AudioQueueFreeSlots(g, q);
  *out = n > 0 ? *word_at(q->blocks, q->writeIndex) : 0;
  return n;
}

// A unit without a time stamp is one unit after the last one.
GAME_BODY(Movie_AudioQueueSetPts, void, MovieAudioQueueP q, s32 pts) {
  if (pts == -1) pts = static_cast<s32>(static_cast<u32>(q->lastPts) + static_cast<u32>(*g_movieAudioPtsStep));
  q->lastPts = pts;
  *stamp_at(q->pts, q->writeIndex) = pts;
}

GAME_BODY(Movie_AudioQueueHeadPts, void, MovieAudioQueueP q, Ptr<s32> out) { *out = *stamp_at(q->pts, q->readIndex); }

GAME_BODY(Movie_AudioQueueCommit, s32, MovieAudioQueueP q) {
  os::sceKernelWaitSema(g, q->sema, 1, Ptr<u32>());
  q->filled = q->filled + 1;
  os::sceKernelSignalSema(g, q->sema, 1);
  q->writeIndex = next_slot(g, q->writeIndex, q->capacity);
  return 0;
}

// ---- the AV sync --------------------------------------------------------------------------------

GAME_BODY(VLM_Movie_AvSync_Create_PtsStepX2, s32, MovieAvSyncP a, MovieFrameQueueP frames, MovieAudioQueueP audio,
          s32 ringCapacity) {
  a->frameQueue = frames;
  a->audioQueue = audio;
  a->ring = take_table(g, ringCapacity);
  if (a->ring == 0) return -1;
  a->ringCapacity = kMoviePtsRing;
  const f32 fps = os::sceDisplayGetFramePerSec(g);
  *g_moviePtsStep_2x = alx_trunc_w_s(kMovieClockRate / fps * 2.0f);
  return 0;
}

GAME_BODY(Movie_AvSyncReset, s32, MovieAvSyncP a) {
  a->lastVideoPts = 0;
  Movie_PtsRingClear(g, a);
  return 0;
}

GAME_BODY(Movie_AvSyncDelete, s32, MovieAvSyncP a) {
  Movie_WorkFree(g, a->ring);
  a->ring = 0;
  return 0;
}

GAME_BODY(Movie_PtsRingClear, void, MovieAvSyncP a) {
  a->ringHead = 0;
  a->ringTail = 0;
  a->ringCount = 0;
}

// A unit without a time stamp is two refreshes after the last one. A push onto a full ring
// (a decoder whose output delay reached six units) drops the oldest stamp instead of counting
// past the ring.
GAME_BODY(Movie_PtsRingPush, void, MovieAvSyncP a, s32 pts) {
  if (pts == -1) pts = static_cast<s32>(static_cast<u32>(a->lastVideoPts) + static_cast<u32>(*g_moviePtsStep_2x));
  a->lastVideoPts = pts;
  if (a->ringCount >= a->ringCapacity) {
    a->ringTail = next_slot(g, a->ringTail, a->ringCapacity);
    a->ringCount = a->ringCount - 1;
  }
  *stamp_at(a->ring, a->ringHead) = pts;
  a->ringCount = a->ringCount + 1;
  a->ringHead = next_slot(g, a->ringHead, a->ringCapacity);
}

GAME_BODY(Movie_PtsRingPop, void, MovieAvSyncP a, Ptr<s32> out) {
  *out = *stamp_at(a->ring, a->ringTail);
  a->ringCount = a->ringCount - 1;
  a->ringTail = next_slot(g, a->ringTail, a->ringCapacity);
}

// Audio is the clock: a picture more than two refreshes behind the audio block being played is
// dropped, one more than two refreshes ahead of it is held.
GAME_BODY(Movie_AvSyncDecide, s32, MovieAvSyncP a) {
  const MovieAudioQueueP audio = a->audioQueue;
  const MovieFrameQueueP frames = a->frameQueue;
  if (Movie_AudioQueueCount(g, audio) == 0 || Movie_FrameQueueCount(g, frames) == 0) return kMovieShow;
  GuestFrame f(g);
  const Ptr<s32> audio_pts = f.alloc<s32>(), video_pts = f.alloc<s32>();
  Movie_AudioQueueHeadPts(g, audio, audio_pts);
  Movie_FrameQueueHeadPts(g, frames, video_pts);
  const s32 diff = static_cast<s32>(static_cast<u32>(*audio_pts) - static_cast<u32>(*video_pts));
  const s32 s = *g_moviePtsStep_2x;
  if (diff > 2 * s) return kMovieDrop;
  if (diff < -2 * s) return kMovieHold;
  return kMovieShow;
}

// ---- decoding ---------------------------------------------------------------------------------

GAME_BODY(Movie_StreamsInit, s32, MovieStreamsP s, u32 videoStream, u32 videoAu, u32 audioStream, u32 audioAu) {
  s->videoStream = videoStream;
  s->videoAu = videoAu;
  s->audioStream = audioStream;
  s->audioAu = audioAu;
  return 0;
}

// The movie's first unit is decoded with the decoder's initialisation flag and not queued: the
// next unit is decoded into the same block.
GAME_BODY(Movie_DecodeAudioAu, s32, u32 mpeg, MovieStreamsP s, MovieAvSyncP a, s32 first) {
  const MovieAudioQueueP q = a->audioQueue;
  if (Movie_AudioQueueFreeSlots(g, q) <= 0) return kMovieQueueFull;
  GuestFrame f(g);
  const Ptr<s32> attribute = f.alloc<s32>();
  const Ptr<u32> block = f.alloc<u32>();
  s32 r = os::sceMpegGetAtracAu(g, mpeg, s->audioStream, s->audioAu, attribute);
  if (r != 0) return r;
  Movie_AudioQueueGetFree(g, q, block);
  r = os::sceMpegAtracDecode(g, mpeg, s->audioAu, *block, first);
  if (r != 0) {
    libc::printf(g, movie_message(kMovieMsgAtracDecode), r);
    return r;
  }
  Movie_AudioQueueSetPts(g, q, Ptr<MovieAu>(s->audioAu)->pts);
  if (first == 0) Movie_AudioQueueCommit(g, q);
  return 0;
}

namespace {

// A picture came out of the decoder: it takes the oldest time stamp of the ring.
void commit_picture(Game g, MovieAvSyncP a) {
  GuestFrame f(g);
  const Ptr<s32> pts = f.alloc<s32>();
  Movie_PtsRingPop(g, a, pts);
  Movie_FrameQueueSetPts(g, a->frameQueue, *pts);
  Movie_FrameQueueCommit(g, a->frameQueue);
}

}  // namespace

GAME_BODY(Movie_DecodeVideoAu, s32, u32 mpeg, MovieStreamsP s, MovieAvSyncP a) {
  const MovieFrameQueueP q = a->frameQueue;
  if (Movie_FrameQueueFreeSlots(g, q) <= 0) return kMovieQueueFull;
  GuestFrame f(g);
  const Ptr<s32> attribute = f.alloc<s32>(), out = f.alloc<s32>();
  s32 r = os::sceMpegGetAvcAu(g, mpeg, s->videoStream, s->videoAu, attribute);
  if (r != 0) return r;
  Movie_FrameQueueGetFree(g, q, g_movieDecodeDest.ptr());
  r = os::sceMpegAvcDecode(g, mpeg, s->videoAu, kMovieRowPitch, g_movieDecodeDest.ptr(), out);
  if (r != 0) {
    libc::printf(g, movie_message(kMovieMsgAvcDecode), r);
    return r;
  }
  Movie_PtsRingPush(g, a, Ptr<MovieAu>(s->videoAu)->pts);
  if (*out == 1) commit_picture(g, a);
  return 0;
}

GAME_BODY(Movie_FlushVideo, s32, u32 mpeg, MovieAvSyncP a) {
  const MovieFrameQueueP q = a->frameQueue;
  if (Movie_FrameQueueFreeSlots(g, q) <= 0) return kMovieQueueFull;
  GuestFrame f(g);
  const Ptr<s32> status = f.alloc<s32>();
  Movie_FrameQueueGetFree(g, q, g_movieDecodeDest.ptr());
  const s32 r = os::sceMpegAvcDecodeStop(g, mpeg, kMovieRowPitch, g_movieDecodeDest.addr, status);
  if (r != 0) {
    libc::printf(g, movie_message(kMovieMsgAvcStop), r);
    return r;
  }
  if (*status > 0) commit_picture(g, a);
  return 0;
}

// ---- presenting ----------------------------------------------------------------------------------

// The play thread alone fills and empties the picture queue: the count goes down without the
// semaphore.
GAME_BODY(VLM_Movie_PresentFrame, s32, MovieAvSyncP a) {
  const MovieFrameQueueP q = a->frameQueue;
  const s32 mode = Movie_AvSyncDecide(g, a);
  Movie_FrameQueueSetMode(g, q, mode);
  if (Movie_FrameQueueCount(g, q) == 0) {
    *g_movieFrameLoss = *g_movieFrameLoss + 1;
    return 0;
  }
  if (mode == kMovieHold) return 0;
  Movie_WaitVblankCopy(g, q);
  q->filled = q->filled - 1;
  *g_movieFrameCount = *g_movieFrameCount + 1;
  return 0;
}

GAME_BODY(Movie_WaitVblankCopy, s32, MovieFrameQueueP q) {
  const s32 mode = Movie_FrameQueueGetMode(g, q);
  if (mode == kMovieShow) {
    Movie_CopyToDisplayBuffer(g, *word_at(q->pictures, q->readIndex));
    q->readIndex = next_slot(g, q->readIndex, q->capacity);
    os::sceDisplayWaitVblankStart(g);
  } else if (mode == kMovieDrop) {
    q->readIndex = next_slot(g, q->readIndex, q->capacity);
  }
  return 0;
}

// The picture goes into the back buffer, which then becomes the front buffer.
GAME_BODY(Movie_CopyToDisplayBuffer, s32, u32 picture) {
  os::sceDmacMemcpy(g, *g_movieDisplayBuf[0], picture, kMoviePictureBytes);
  *g_movieFrameReady = 1;
  const u32 written = *g_movieDisplayBuf[0];
  *g_movieDisplayBuf[0] = *g_movieDisplayBuf[1];
  *g_movieDisplayBuf[1] = written;
  return 0;
}

// The front buffer as a 512 x 272 sprite from the top-left corner (the screen shows its left
// 480 columns), on the current list; alpha and depth tests go back on after it.
GAME_BODY(Movie_DrawFrame, void) {
  if (*g_moviePlaying == 0 || *g_movieFrameReady == 0) return;
  const GeListP list = ge_current_list();
  GeList_PutWord(g, list, kVertexTypeWord);
  GeList_Enable(g, list, kStateTexture);
  GeList_Disable(g, list, kStateAlphaTest);
  GeList_Disable(g, list, kStateDepthTest);
  GeList_TexMode(g, list, kTexFormat8888, 0, 0, 0);
  GeList_TexImage(g, list, 0, kTexSide, kTexSide, kTexSide, *g_movieDisplayBuf[1]);
  const u32 v = FrameMem_Alloc(g, 2 * sizeof(MovieVertex), 16);
  GeList_SetColor(g, list, kSpriteColour);
  const Ptr<MovieVertex> corner(v), far_corner = corner + 1;
  corner->u = 0;
  corner->v = 0;
  corner->x = 0;
  corner->y = 0;
  far_corner->u = static_cast<u16>(kSpriteWidth);
  far_corner->v = static_cast<u16>(kSpriteHeight);
  far_corner->x = static_cast<s16>(kSpriteWidth);
  far_corner->y = static_cast<s16>(kSpriteHeight);
  GeList_PutWord(g, list, ge_base_word(v));
  GeList_PutWord(g, list, kVertexAddrWord | ge_lo24(v));
  GeList_PutWord(g, list, kSpritePrimWord);
  GeList_Enable(g, list, kStateAlphaTest);
  GeList_Enable(g, list, kStateDepthTest);
}

GAME_BODY(Movie_IsPlaying, s32) { return *g_moviePlaying; }
