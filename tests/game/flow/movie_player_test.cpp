// The movie player's steps with the OS faked: the work area's rounding and bound, time stamps
// without a value, the first audio unit, the decoder's output delay, the show, drop or hold
// decision at two refreshes, presenting, and the full-screen sprite through the software GE.
#include <algorithm>
#include <tuple>
#include <vector>

#include "game/engine/resources/res_registry.h"
#include "game/flow/movie/movie.h"
#include "game/gfx/frame/list_slots.h"
#include "game/libc/libc.h"
#include "game/sound/pcm_out/pcm_out.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/registration.h"

namespace {

// The registry heap runs from 0x09000000 to 0x09800000. The work area starts inside it, so
// Movie_WorkAlloc has an end to be checked against, while the scratch records lie below the work
// area and the list slots above the heap, where blocks handed out upwards cannot reach them.
constexpr u32 kMoviePlayerHeap = 0x09000000, kMoviePlayerHeapSize = 0x00800000;
constexpr u32 kMoviePlayerWork = 0x09200000;
constexpr u32 kMoviePlayerScreenCopy = 0x040CC000;
// Offsets in use from here: 0x80 is the word pop() reads back, 0x100 to 0x300 the handle and
// access units below, and single tests borrow 0x400 and 0x500. A new record must keep clear of
// these.
constexpr u32 kMoviePlayerScratch = 0x09100000;  // the streams record and the access units
constexpr u32 kMoviePlayerMpeg = 0x09100100;
constexpr u32 kMoviePlayerVideoAu = 0x09100200, kMoviePlayerAudioAu = 0x09100300;
constexpr u32 kMoviePlayerVram = 0x04000000;
constexpr u32 kMoviePlayerSlots = 0x09A00000;

// Holds the faked kernel and display calls together with the queue records. The record pointers
// are unset until make_queues() runs, so a test that uses fq, aq, av or streams must call it
// first.
class MoviePlayer : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    g_CDI_Registry->heap_base = kMoviePlayerHeap;
    g_CDI_Registry->heap_size = kMoviePlayerHeapSize;
    // Has to be set before Movie_SetupDisplay, which takes both display buffers from this address.
    g_Gfx->screenCopyAddr = kMoviePlayerScreenCopy;
    // The semaphore and event flag handles are non-negative, since the kernel reports failure as a
    // negative value, and they differ from each other.
    m.fake(os::sceKernelCreateSema, [](Game, Ptr<const char>, u32, s32, s32, u32) -> s32 { return 7; });
    m.fake(os::sceKernelCreateEventFlag, [](Game, Ptr<const char>, u32, u32, u32) -> s32 { return 9; });
    waits = &m.fake(os::sceKernelWaitSema);
    signals = &m.fake(os::sceKernelSignalSema);
    m.fake(os::sceKernelClearEventFlag);
    // Reads the member at each call, so a test can make a later set-up fail by changing
    // display_mode.
    m.fake(os::sceDisplaySetMode, [this](Game, s32, s32, s32) -> s32 { return display_mode; });
    // A round 60 keeps the stamp step a whole 3000, and the sums and limits expected in the tests
    // rest on that.
    m.fake(os::sceDisplayGetFramePerSec, [](Game) -> f32 { return 60.0f; });
    vblanks = &m.fake(os::sceDisplayWaitVblankStart);
    copies = &m.fake(os::sceDmacMemcpy);
    m.fake(PcmOut_SetChannelDataLen);
    m.fake(libc::printf);
  }

  // The three records of one movie, created and reset as the play thread does.
  void make_queues() {
    // The order matters: the work area must exist before a record is taken from it, and the sync
    // record is created last because it is given both queues. A failed ASSERT leaves only this
    // helper, so the calling test would still run on with incomplete records.
    Movie_WorkInit(g(), kMoviePlayerWork);
    fq = MovieFrameQueueP(Movie_WorkAlloc(g(), sizeof(MovieFrameQueue)));
    ASSERT_EQ(Movie_SetupDisplay(g(), fq, kMoviePictureBytes, kMoviePictures), 0);
    aq = MovieAudioQueueP(Movie_WorkAlloc(g(), sizeof(MovieAudioQueue)));
    ASSERT_EQ(Movie_CreateSync(g(), aq, 8192, kMovieAudioBlocks), 0);
    av = MovieAvSyncP(Movie_WorkAlloc(g(), sizeof(MovieAvSync)));
    ASSERT_EQ(VLM_Movie_AvSync_Create_PtsStepX2(g(), av, fq, aq, kMoviePtsRing), 0);
    Movie_ResetDisplay(g(), fq);
    Movie_ResetSync(g(), aq);
    Movie_AvSyncReset(g(), av);
    streams = MovieStreamsP(kMoviePlayerScratch);
    // The two stream values differ so that a test can tell which one reaches the decoder library;
    // the audio test looks for 0x22.
    Movie_StreamsInit(g(), streams, 0x11, kMoviePlayerVideoAu, 0x22, kMoviePlayerAudioAu);
  }
  // The record holds the address of a table of 32-bit addresses, not the buffers themselves, hence
  // the step of 4 bytes per entry.
  u32 picture(s32 i) const { return m.peek<u32>(fq->pictures + 4 * static_cast<u32>(i)); }
  u32 block(s32 i) const { return m.peek<u32>(aq->blocks + 4 * static_cast<u32>(i)); }
  // Stamps are read as signed words, since -1 is a meaningful input to the code that stores them.
  s32 picture_pts(s32 i) const { return m.peek<s32>(fq->pts + 4 * static_cast<u32>(i)); }
  s32 block_pts(s32 i) const { return m.peek<s32>(aq->pts + 4 * static_cast<u32>(i)); }
  // Puts n pictures and one audio block in the queues with the head stamps given.
  void queue_heads(s32 pictures, s32 video_pts, s32 audio_pts) {
    // Writes the counts directly instead of committing, so no semaphore call is recorded. The
    // stamps go to the slots at the read indexes, so the helper also works after earlier pictures
    // were consumed; the stamps of pictures behind the head stay as they were.
    fq->filled = pictures;
    m.poke<s32>(fq->pts + 4 * static_cast<u32>(fq->readIndex), video_pts);
    aq->filled = 1;
    m.poke<s32>(aq->pts + 4 * static_cast<u32>(aq->readIndex), audio_pts);
  }
  // Goes through an out word in guest memory because the callee takes an address there. Call it
  // only while the ring holds a stamp, as the callee's own result is not looked at.
  s32 pop() {
    const Ptr<s32> out(kMoviePlayerScratch + 0x80);
    Movie_PtsRingPop(g(), av, out);
    return *out;
  }

  // What the faked sceDisplaySetMode returns: 0 for success, a negative value for a failure.
  s32 display_mode = 0;
  MovieFrameQueueP fq;
  MovieAudioQueueP aq;
  MovieAvSyncP av;
  MovieStreamsP streams;
  FakeCalls<s32, s32, Ptr<u32>>* waits = nullptr;
  FakeCalls<s32, s32>* signals = nullptr;
  FakeCalls<>* vblanks = nullptr;
  FakeCalls<u32, u32, u32>* copies = nullptr;
};

TEST_F(MoviePlayer, TheWorkAreaRoundsDownAndAddsABlockWithinTheHeap) {
  Movie_WorkInit(g(), kMoviePlayerWork);
  struct Case {
    u32 asked, taken;
  };
  s32 used = 0;
  // The size taken is the request rounded down to a multiple of 64, plus 64. So 65 gives 64 + 64 =
  // 128, 63 gives 0 + 64 = 64, and an exact 128 still grows to 192. The result is always larger
  // than the request, even for 0.
  for (const Case c : {Case{64, 128}, Case{65, 128}, Case{63, 64}, Case{0, 64}, Case{128, 192}}) {
    const u32 before = *g_movieWorkPtr;
    EXPECT_EQ(Movie_WorkAlloc(g(), c.asked), before) << c.asked;
    EXPECT_EQ(*g_movieWorkPtr - before, c.taken) << c.asked;
    // The used count covers the whole size taken, not the size asked for: 128 + 128 + 64 + 64 +
    // 192 = 576 after the five cases.
    used += static_cast<s32>(c.taken);
    EXPECT_EQ(*g_movieWorkUsed, used);
  }
  // A block that would pass the registry heap's end is refused, and the set-up that asks for it
  // fails.
  g_CDI_Registry->heap_size = *g_movieWorkPtr + 100 - kMoviePlayerHeap;
  // The heap now ends 100 bytes past this point. The first request takes 64 and fits; the second
  // would end at 128, so it yields 0 and leaves the pointer where it was.
  const u32 at = *g_movieWorkPtr;
  EXPECT_EQ(Movie_WorkAlloc(g(), 63), at);
  EXPECT_EQ(Movie_WorkAlloc(g(), 63), 0u);
  EXPECT_EQ(*g_movieWorkPtr, at + 64);
  // Only 36 bytes remain, far too few for a picture. The record is placed in scratch memory
  // because the work area can no longer supply one.
  EXPECT_LT(Movie_SetupDisplay(g(), MovieFrameQueueP(kMoviePlayerScratch + 0x400), kMoviePictureBytes, 4), 0);
}

TEST_F(MoviePlayer, SetUpTakesItsBlocksAndADisplayModeFailureStopsItFirst) {
  make_queues();
  EXPECT_EQ(fq->capacity, 4);
  EXPECT_EQ(aq->capacity, 5);
  EXPECT_EQ(aq->blockBytes, 8192);
  EXPECT_EQ(av->ringCapacity, 6);
  EXPECT_EQ(*g_moviePtsStep_2x, 3000);  // 90,000 / 60 x 2
  EXPECT_EQ(*g_movieAudioPtsStep, 4179);
  // Equal gaps show that the buffers are taken one after another with nothing between them; the
  // extra 64 bytes are what the allocator adds to a size that is already a multiple of 64.
  for (s32 i = 1; i < 4; ++i) EXPECT_EQ(picture(i) - picture(i - 1), kMoviePictureBytes + 64);
  for (s32 i = 1; i < 5; ++i) EXPECT_EQ(block(i) - block(i - 1), 8192u + 64);
  // Buffer 0 is the back buffer, the next one to be copied into, and buffer 1 is the front one
  // that is drawn. Presenting swaps the two entries.
  EXPECT_EQ(*g_movieDisplayBuf[0], kMoviePlayerScreenCopy);
  EXPECT_EQ(*g_movieDisplayBuf[1], kMoviePlayerScreenCopy + kMoviePictureBytes);
  EXPECT_EQ(fq->mode, kMovieShow);

  display_mode = -5;
  const u32 at = *g_movieWorkPtr;
  // The error code comes back unchanged, and the unmoved pointer proves that the mode is set
  // before any picture memory is taken.
  EXPECT_EQ(Movie_SetupDisplay(g(), fq, kMoviePictureBytes, 4), -5);
  EXPECT_EQ(*g_movieWorkPtr, at);
}

TEST_F(MoviePlayer, StampsWithoutAValueFollowTheLastOneAndAFullRingDropsItsOldest) {
  make_queues();
  // A stamp of -1 means that the unit carried none. The ring then continues from the last stamp by
  // one picture step: 1000 + 3000 = 4000.
  Movie_PtsRingPush(g(), av, 1000);
  Movie_PtsRingPush(g(), av, -1);
  EXPECT_EQ(pop(), 1000);
  EXPECT_EQ(pop(), 4000);  // + g_moviePtsStep_2x
  // Nothing is committed between these two calls, so the write index stays at 0 and the second
  // stamp replaces the first in the same slot: 500 + 4179 = 4679.
  Movie_AudioQueueSetPts(g(), aq, 500);
  Movie_AudioQueueSetPts(g(), aq, -1);
  EXPECT_EQ(aq->lastPts, 4679);  // + 4179
  EXPECT_EQ(block_pts(0), 4679);

  // Seven stamps go into six places. The 100 is lost and 200 to 700 come out in order, so a full
  // ring gives up its oldest entry rather than refusing the new one.
  for (s32 i = 1; i <= 7; ++i) Movie_PtsRingPush(g(), av, 100 * i);
  EXPECT_EQ(av->ringCount, 6);
  for (s32 i = 2; i <= 7; ++i) EXPECT_EQ(pop(), 100 * i);
  EXPECT_EQ(av->ringCount, 0);
}

TEST_F(MoviePlayer, TheFirstAudioUnitIsDecodedButNotQueued) {
  make_queues();
  s32 next_pts = 100, get_result = 0, decode_result = 0;
  // Plays the part of the demuxer by writing the stamp into the word at au + 4, which is where the
  // decode step picks it up.
  auto& gets = m.fake(os::sceMpegGetAtracAu, [&](Game, u32, u32, u32 au, Ptr<s32>) -> s32 {
    m.poke<s32>(au + 4, next_pts);
    next_pts += 100;
    return get_result;
  });
  auto& decodes = m.fake(os::sceMpegAtracDecode, [&](Game, u32, u32, u32, s32) { return decode_result; });
  // The last argument marks the first unit. It is passed on to the decoder, and the output is left
  // uncommitted, so the next call gets the same free block and overwrites it. That is why both
  // decodes below name block(0) and why the block ends up with stamp 200, not 100.
  EXPECT_EQ(Movie_DecodeAudioAu(g(), kMoviePlayerMpeg, streams, av, 1), 0);
  EXPECT_EQ(aq->filled, 0);
  EXPECT_EQ(Movie_DecodeAudioAu(g(), kMoviePlayerMpeg, streams, av, 0), 0);
  EXPECT_EQ(aq->filled, 1);
  EXPECT_EQ(aq->writeIndex, 1);
  ASSERT_EQ(decodes.count(), 2u);
  EXPECT_EQ(decodes[0], std::make_tuple(kMoviePlayerMpeg, kMoviePlayerAudioAu, block(0), 1));
  EXPECT_EQ(decodes[1], std::make_tuple(kMoviePlayerMpeg, kMoviePlayerAudioAu, block(0), 0));
  EXPECT_EQ(std::get<1>(gets[0]), 0x22u);
  EXPECT_EQ(block_pts(0), 200);  // the second unit's stamp

  get_result = kMovieNoData;  // no whole unit in the ring yet: returned, nothing decoded
  EXPECT_EQ(Movie_DecodeAudioAu(g(), kMoviePlayerMpeg, streams, av, 0), kMovieNoData);
  get_result = 0;
  decode_result = static_cast<s32>(0x80618005);  // a decode error: returned, nothing queued
  EXPECT_EQ(Movie_DecodeAudioAu(g(), kMoviePlayerMpeg, streams, av, 0), decode_result);
  EXPECT_EQ(aq->filled, 1);
  decode_result = 0;
  // One block is already queued, so four more fill all five.
  for (s32 i = 0; i < 4; ++i) EXPECT_EQ(Movie_DecodeAudioAu(g(), kMoviePlayerMpeg, streams, av, 0), 0);
  const size_t asked = gets.count();
  // The free block is looked for before a unit is fetched. In the other order, a unit would be
  // taken out of the ring with nowhere to decode it and would be lost.
  EXPECT_EQ(Movie_DecodeAudioAu(g(), kMoviePlayerMpeg, streams, av, 0), 1);  // no free block
  EXPECT_EQ(gets.count(), asked);
}

TEST_F(MoviePlayer, PicturesTakeTheStampsOfTheirUnitsAcrossTheDecoderDelay) {
  make_queues();
  // picture_out is what the decoder reports for the current unit: 0 for the first, then 1, so each
  // picture appears one unit after its data went in.
  s32 next_pts = 1000, picture_out = 0, status = 0;
  m.fake(os::sceMpegGetAvcAu, [&](Game, u32, u32, u32 au, Ptr<s32>) -> s32 {
    m.poke<s32>(au + 4, next_pts);
    next_pts += 1000;
    return 0;
  });
  std::vector<u32> targets;
  m.fake(os::sceMpegAvcDecode, [&](Game, u32, u32 au, u32 width, Ptr<u32> buffer, Ptr<s32> out) -> s32 {
    EXPECT_EQ(au, kMoviePlayerVideoAu);
    EXPECT_EQ(width, 512u);
    EXPECT_EQ(buffer.addr(), g_movieDecodeDest.addr);
    // The decoder receives the address of g_movieDecodeDest, not of the picture, so the
    // destination is read through it at the time of the call.
    targets.push_back(*buffer);
    *out = picture_out;
    picture_out = 1;  // one unit of delay
    return 0;
  });
  m.fake(os::sceMpegAvcDecodeStop, [&](Game, u32, u32, u32 buffer, Ptr<s32> out) -> s32 {
    EXPECT_EQ(buffer, g_movieDecodeDest.addr);
    *out = status;
    return 0;
  });
  // Units stamped 1000, 2000 and 3000 go in, but only two pictures come out. Stamps wait in the
  // ring until a picture appears, so the second call pairs its picture with 1000 and the third
  // with 2000. Using the current unit's stamp would put each picture one step late.
  for (s32 i = 0; i < 3; ++i) EXPECT_EQ(Movie_DecodeVideoAu(g(), kMoviePlayerMpeg, streams, av), 0);
  EXPECT_EQ(fq->filled, 2);
  EXPECT_EQ(picture_pts(0), 1000);
  EXPECT_EQ(picture_pts(1), 2000);
  // Picture 0 is the target twice because the first call produced nothing and so did not move the
  // write index.
  EXPECT_EQ(targets, (std::vector<u32>{picture(0), picture(0), picture(1)}));
  EXPECT_EQ(Movie_FlushVideo(g(), kMoviePlayerMpeg, av), 0);  // nothing came out
  EXPECT_EQ(fq->filled, 2);
  // The decoder now hands over the picture it was still holding, which takes the 3000 left in the
  // ring.
  status = 1;
  EXPECT_EQ(Movie_FlushVideo(g(), kMoviePlayerMpeg, av), 0);
  EXPECT_EQ(fq->filled, 3);
  EXPECT_EQ(picture_pts(2), 3000);
  // Two pictures from decoding and one from the flush. The two calls that produced no picture
  // touch the semaphore not at all, and every wait is matched by a signal.
  EXPECT_EQ(waits->count(), 3u);  // each commit under the semaphore
  EXPECT_EQ(signals->count(), 3u);
}

TEST_F(MoviePlayer, APictureMoreThanTwoRefreshesOffTheAudioIsDroppedOrHeld) {
  make_queues();
  struct Case {
    s32 audio, video, mode;
  };
  // The limit is 6000, twice the 3000 step, and it is exclusive: a gap of exactly 6000 is still
  // shown. At 6001 a picture behind the audio is dropped and one ahead of it is held. The last
  // case shows that only the difference counts, not the size of the stamps.
  for (const Case c : {Case{6000, 0, kMovieShow}, Case{6001, 0, kMovieDrop}, Case{0, 6000, kMovieShow},
                       Case{0, 6001, kMovieHold}, Case{50000, 50000, kMovieShow}}) {
    queue_heads(1, c.video, c.audio);
    EXPECT_EQ(Movie_AvSyncDecide(g(), av), c.mode) << c.audio << " " << c.video;
  }
  // With audio queued, a picture 90000 behind would be dropped. An empty audio queue gives nothing
  // to compare with, so its leftover head stamp must be ignored.
  queue_heads(1, 0, 90000);
  aq->filled = 0;  // no audio: shown
  EXPECT_EQ(Movie_AvSyncDecide(g(), av), kMovieShow);
}

TEST_F(MoviePlayer, PresentingShowsDropsHoldsOrCountsALoss) {
  make_queues();
  VLM_Movie_PresentFrame(g(), av);  // nothing decoded: a loss
  EXPECT_EQ(*g_movieFrameLoss, 1);
  EXPECT_EQ(*g_movieFrameCount, 0);

  // The picture is 20000 ahead of the audio. Holding leaves it at the head to be judged again at
  // the next call, so neither the read index nor the frame count moves.
  queue_heads(3, 20000, 0);  // early: held
  VLM_Movie_PresentFrame(g(), av);
  EXPECT_EQ(fq->mode, kMovieHold);
  EXPECT_EQ(std::make_tuple(s32{fq->readIndex}, s32{fq->filled}, s32{*g_movieFrameCount}), std::make_tuple(0, 3, 0));

  // A dropped picture leaves the queue and still adds to g_movieFrameCount, so that count follows
  // pictures consumed, not pictures shown.
  queue_heads(3, 0, 20000);  // late: dropped without touching the display
  VLM_Movie_PresentFrame(g(), av);
  EXPECT_EQ(std::make_tuple(s32{fq->readIndex}, s32{fq->filled}, s32{*g_movieFrameCount}), std::make_tuple(1, 2, 1));
  EXPECT_EQ(copies->count(), 0u);
  EXPECT_EQ(vblanks->count(), 0u);
  EXPECT_EQ(*g_movieFrameReady, 0);

  // The read index is 1 after the drop, so the head stamp goes to slot 1 and picture(1) is the
  // source of the copy.
  queue_heads(2, 0, 0);  // in time: copied into the back buffer, which becomes the front
  VLM_Movie_PresentFrame(g(), av);
  ASSERT_EQ(copies->count(), 1u);
  EXPECT_EQ((*copies)[0], std::make_tuple(kMoviePlayerScreenCopy, picture(1), kMoviePictureBytes));
  EXPECT_EQ(*g_movieDisplayBuf[1], kMoviePlayerScreenCopy);
  EXPECT_EQ(*g_movieDisplayBuf[0], kMoviePlayerScreenCopy + kMoviePictureBytes);
  EXPECT_EQ(*g_movieFrameReady, 1);
  EXPECT_EQ(vblanks->count(), 1u);
  EXPECT_EQ(std::make_tuple(s32{fq->readIndex}, s32{fq->filled}, s32{*g_movieFrameCount}), std::make_tuple(2, 1, 2));
  // Still 1 from the empty queue at the start: holding and dropping are not counted as losses.
  EXPECT_EQ(*g_movieFrameLoss, 1);
}

TEST_F(MoviePlayer, TheFrontBufferIsDrawnAsAFullScreenSpriteOnceAPictureIsReady) {
  GeList_InitGlobals(g());
  u32 at = kMoviePlayerSlots;
  // Each call returns the first address after its slot, which becomes the start of the next, so
  // the slots are laid end to end.
  for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
  for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
  const GeListP list = ge_current_list();
  const u32 front = kMoviePlayerScreenCopy + kMoviePictureBytes;
  *g_movieDisplayBuf[1] = front;
  *g_moviePlaying = 1;
  // An unmoved write pointer means that no command was added. Both flags are needed: the first
  // call has playing without a ready picture, the second a ready picture without playing.
  const u32 from = list->writePtr;
  Movie_DrawFrame(g());  // no picture yet
  EXPECT_EQ(list->writePtr, from);
  *g_movieFrameReady = 1;
  *g_moviePlaying = 0;  // the play thread has ended
  Movie_DrawFrame(g());
  EXPECT_EQ(list->writePtr, from);

  *g_moviePlaying = 1;
  // The texels: each pixel names its column and row.
  for (u32 y = 0; y < 272; ++y)
    for (u32 x = 0; x < 512; ++x) m.poke<u32>(front + 4 * (512 * y + x), 0xFF000000 | (y << 12) | x);
  // Clears one 512 by 272 buffer of 4-byte pixels, so that a pixel the sprite misses reads 0. The
  // range ends at 0x04088000, below the screen copies, and leaves the texels alone.
  for (u32 a = 0; a < 512 * 272 * 4; a += 4) m.poke<u32>(kMoviePlayerVram + a, 0);
  m.use_software_ge();
  // Two starting points are kept: the run must include the draw buffer and texture set-up, while
  // the word checks below begin at Movie_DrawFrame's own output.
  const u32 run_from = list->writePtr;
  GeList_DrawBuffer(g(), list, 3, 0, 512);
  GeList_TexFunc(g(), list, 3, 1);  // replace: the texels as they are
  const u32 draw_from = list->writePtr;
  Movie_DrawFrame(g());
  const std::vector<u32> w = words(list, draw_from);
  ASSERT_GE(w.size(), 4u);
  EXPECT_EQ(w.front(), 0x12800102u);
  // BASE and the vertex address before the sprite, which comes once.
  const auto prim = std::find(w.begin(), w.end(), 0x04060002u);
  // The two words before the primitive are read next, so both must exist.
  ASSERT_TRUE(prim != w.end() && prim - w.begin() >= 2);
  EXPECT_EQ(std::count(w.begin(), w.end(), 0x04060002u), 1);
  const u32 base = *(prim - 2), vaddr = *(prim - 1);
  EXPECT_EQ(base >> 24, 0x10u);
  EXPECT_EQ(vaddr >> 24, 0x01u);
  // BASE carries the top address bits in bits 16 to 19, and the vertex command carries the low 24.
  // For example, 0x10090000 with 0x01A01000 gives 0x09000000 | 0x00A01000 = 0x09A01000.
  const u32 vertices = ((base & 0x000F0000) << 8) | (vaddr & 0x00FFFFFF);
  // A vertex is ten bytes of 16-bit values, so the second corner starts at offset 10. Equal
  // texture and screen extents of 512 by 272 mean one texel per pixel, without scaling.
  EXPECT_EQ(m.peek<u16>(vertices + 10), 512u);  // the far corner: u, v, x, y
  EXPECT_EQ(m.peek<u16>(vertices + 12), 272u);
  EXPECT_EQ(m.peek<u16>(vertices + 14), 512u);
  EXPECT_EQ(m.peek<u16>(vertices + 16), 272u);
  // The list needs its end command before it is run.
  GeList_EmitFinish(g(), list, 0);
  m.run_ge_list(run_from);
  // Each pixel must hold its own coordinates, which would expose a shift or scaling. At (479, 271)
  // the value is 0x10F000 | 0x1DF = 0x10F1DF. The top byte is masked off, so alpha is not checked.
  for (auto [x, y] : {std::pair{0u, 0u}, {479u, 271u}, {200u, 100u}})
    EXPECT_EQ(m.peek<u32>(kMoviePlayerVram + 4 * (512 * y + x)) & 0x00FFFFFF, (y << 12) | x) << x << "," << y;
  // The sprite spans 512 columns, so without clipping this pixel would hold the texel 0x0051F4 in
  // its low 24 bits.
  EXPECT_EQ(m.peek<u32>(kMoviePlayerVram + 4 * (512 * 5 + 500)), 0u);  // the screen ends at 480 columns
}

// A video that ends while the audio queue is full, before priming could fill the pictures:
// only the audio thread can make room, and it plays once priming ends. The loop then ends its
// priming and waits for the next vblank in each pass until the audio has room, decodes the rest
// of the audio and ends, instead of repeating the decode at once for ever. The audio here plays
// one block per vblank once started; the video's fake gives up after many calls, so that a loop
// that spins fails instead of hanging.
TEST_F(MoviePlayer, AVideoThatEndsWithTheAudioQueueFullWaitsForTheAudio) {
  constexpr u32 kLoopAvSync = kMoviePlayerScratch + 0x400, kRing = kMoviePlayerScratch + 0x500;
  constexpr s32 kGiveUp = static_cast<s32>(0x80000001);
  // The queue state lives in these locals, shared by the fakes, instead of in records from
  // make_queues(). The audio queue starts full with eight units still to decode, so at least eight
  // blocks must be played before the loop can finish.
  s32 queued = kMovieAudioBlocks, units = 8;
  u32 vcount = 0;
  bool started = false, ended = false;
  s32 video_calls = 0;
  m.fake(os::sceDisplayGetVcount, [&](Game) { return vcount; });
  // Replaces the fixture's fake. The vblank count moves only here, so time stands still for a loop
  // that decodes again without waiting, and no audio block is freed.
  m.fake(os::sceDisplayWaitVblankStart, [&](Game) -> s32 {
    ++vcount;
    if (started && queued > 0) --queued;
    return 0;
  });
  // Never reports priming as complete, so the loop must end it for another reason: the video has
  // run out and the audio queue is full.
  m.fake(Movie_IsPriming, [](Game, MovieAvSyncP, u32, s32, s32) { return -1; });  // pictures missing
  m.fake(Movie_RingbufferPut, [](Game, u32) { return 0; });
  m.fake(Movie_DecodeAudioAu, [&](Game, u32, MovieStreamsP, MovieAvSyncP, s32) -> s32 {
    // The full queue is tested before the end of the data, so the loop cannot learn that the audio
    // is finished until a block has been freed.
    if (queued >= kMovieAudioBlocks) return kMovieQueueFull;
    if (units == 0) return kMovieNoData;
    --units, ++queued;
    return 0;
  });
  // The video has no data from the first call on. After 1000 calls the negative result breaks a
  // spinning loop, which then fails the check on r.
  m.fake(Movie_DecodeVideoAu,
         [&](Game, u32, MovieStreamsP, MovieAvSyncP) { return ++video_calls > 1000 ? kGiveUp : kMovieNoData; });
  m.fake(Movie_FlushVideo, [](Game, u32, MovieAvSyncP) { return 0; });
  m.fake(Movie_FrameQueueCount, [](Game, MovieFrameQueueP) { return 0; });
  m.fake(VLM_Movie_PresentFrame, [](Game, MovieAvSyncP) { return 0; });
  // Lets the vblank fake start draining the queue. If the loop never signals the start, no room
  // ever appears.
  m.fake(Movie_SignalAudioStart, [&](Game, MovieAudioQueueP) { started = true; });
  m.fake(Movie_SignalAudioEnd, [&](Game, MovieAudioQueueP) {
    ended = true;
    return 0;
  });
  const s32 r = VLM_Movie_PlayLoop_VcountPaced(g(), kMoviePlayerMpeg, kRing, MovieStreamsP(kMoviePlayerScratch),
                                               MovieAvSyncP(kLoopAvSync), 0);
  EXPECT_EQ(r, 0);
  // Eight units at one freed block per vblank need only a small number of passes, so 100 leaves
  // ample margin while still catching repeated decoding within one vblank.
  EXPECT_LT(video_calls, 100);
  EXPECT_TRUE(started);
  EXPECT_TRUE(ended);
  EXPECT_EQ(units, 0);  // every audio unit decoded
}

TEST_F(MoviePlayer, EveryAddressIsRegistered) {
  // The list is kept by hand, so a function added to the player is checked here only once it has
  // its own entry.
  expect_functions_at({
      FUNCTION_AT(Movie_WorkInit),
      FUNCTION_AT(Movie_WorkAlloc),
      FUNCTION_AT(Movie_WorkFree),
      FUNCTION_AT(Movie_SetupDisplay),
      FUNCTION_AT(Movie_ResetDisplay),
      FUNCTION_AT(Movie_ReleaseDisplay),
      FUNCTION_AT(Movie_FrameQueueFreeSlots),
      FUNCTION_AT(Movie_FrameQueueCount),
      FUNCTION_AT(Movie_FrameQueueGetFree),
      FUNCTION_AT(Movie_FrameQueueSetPts),
      FUNCTION_AT(Movie_FrameQueueHeadPts),
      FUNCTION_AT(Movie_FrameQueueCommit),
      FUNCTION_AT(Movie_FrameQueueSetMode),
      FUNCTION_AT(Movie_FrameQueueGetMode),
      FUNCTION_AT(Movie_CreateSync),
      FUNCTION_AT(Movie_ResetSync),
      FUNCTION_AT(Movie_DeleteSync),
      FUNCTION_AT(Movie_AudioQueueFreeSlots),
      FUNCTION_AT(Movie_AudioQueueCount),
      FUNCTION_AT(Movie_AudioQueueGetFree),
      FUNCTION_AT(Movie_AudioQueueSetPts),
      FUNCTION_AT(Movie_AudioQueueHeadPts),
      FUNCTION_AT(Movie_AudioQueueCommit),
      FUNCTION_AT(VLM_Movie_AvSync_Create_PtsStepX2),
      FUNCTION_AT(Movie_AvSyncReset),
      FUNCTION_AT(Movie_AvSyncDelete),
      FUNCTION_AT(Movie_PtsRingClear),
      FUNCTION_AT(Movie_PtsRingPush),
      FUNCTION_AT(Movie_PtsRingPop),
      FUNCTION_AT(Movie_AvSyncDecide),
      FUNCTION_AT(Movie_StreamsInit),
      FUNCTION_AT(Movie_DecodeAudioAu),
      FUNCTION_AT(Movie_DecodeVideoAu),
      FUNCTION_AT(Movie_FlushVideo),
      FUNCTION_AT(VLM_Movie_PresentFrame),
      FUNCTION_AT(Movie_WaitVblankCopy),
      FUNCTION_AT(Movie_CopyToDisplayBuffer),
      FUNCTION_AT(Movie_DrawFrame),
      FUNCTION_AT(Movie_IsPlaying),
  });
  // Each entry pairs an address with the name and byte size expected there. The two buffer tables
  // are 8 bytes because they hold two 32-bit addresses each, and the message table is its row
  // count times the room per row, so a change to either constant changes the expected size.
  expect_data_at({
      {0x08b906a4, "g_movieFrameCount", 4},
      {provisional::g_movieWorkPtr, "g_movieWorkPtr", 4},
      {provisional::g_movieWorkUsed, "g_movieWorkUsed", 4},
      {provisional::g_moviePtsStep_2x, "g_moviePtsStep_2x", 4},
      {provisional::g_movieAudioPtsStep, "g_movieAudioPtsStep", 4},
      {provisional::g_movieDecodeDest, "g_movieDecodeDest", 4},
      {provisional::g_movieFrameLoss, "g_movieFrameLoss", 4},
      {provisional::g_moviePlaying, "g_moviePlaying", 4},
      {provisional::g_movieFrameReady, "g_movieFrameReady", 4},
      {provisional::g_movieDisplayBuf, "g_movieDisplayBuf", 8},
      {provisional::g_movieOutBuf, "g_movieOutBuf", 8},
      {provisional::k_MovieFrameSemaName, "k_MovieFrameSemaName", 16},
      {provisional::k_MovieAudioSemaName, "k_MovieAudioSemaName", 16},
      {provisional::k_MovieEventFlagName, "k_MovieEventFlagName", 16},
      {provisional::k_MovieMessages, "k_MovieMessages", kMovieMessages * kMovieMessageRoom},
  });
}

}  // namespace
