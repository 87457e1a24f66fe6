// The movie's threads: Movie_Start launches the play thread, which sets up the MPEG library,
// opens the stream file, runs the vblank-paced play loop and tears everything down; decoded
// audio goes to the audio thread, which outputs it on PCM channel 2. The ring buffer is fed
// from the file through the library's fill callback.
#include <array>

#include "game/flow/movie/movie.h"
#include "game/libc/libc.h"
#include "game/sound/pcm_out/pcm_out.h"

namespace {

constexpr s32 kPlayPriority = 26;
constexpr s32 kPlayStack = 0x1400;
constexpr s32 kAudioStack = 2048;
constexpr s32 kPutPackets = 32;
constexpr u32 kRingRecordBytes = 48;  // the library's ring-buffer record (44 bytes), rounded
constexpr u32 kHeaderBytes = 2048;
constexpr s32 kReadNothing = static_cast<s32>(0x80210003);  // a read the file service answers with nothing
constexpr s32 kReadOnly = 1;
constexpr s32 kSeekSet = 0;
constexpr s32 kDriveReady = 0x20;
constexpr u32 kRetryMicroseconds = 1000000;
constexpr s32 kOpenTries = 10;  // an open that keeps failing gives up after this many tries
constexpr u32 kUnderrunMicroseconds = 1000;
constexpr u32 kWaitOr = 1;
constexpr u32 kFlagInfoBytes = 52;
constexpr u32 kFlagInfoPattern = 44;
constexpr s32 kPlayExitStatus = 1;
constexpr s32 kStateDecode = 0, kStateDrain = 1, kStateShowRest = 2;
constexpr std::array<u32, kMovieDevices> kPrefixLength = {6, 6, 4};

Ptr<const char> device_prefix(s32 i) { return Ptr<const char>(k_MovieDevicePrefixes.addr + 8 * static_cast<u32>(i)); }

// The first of the three prefixes that `text` starts with, or -1.
s32 match_device(Game g, Ptr<const char> text) {
  for (s32 i = 0; i < kMovieDevices; ++i)
    if (libc::strncmp(g, text, device_prefix(i), kPrefixLength[i]) == 0) return i;
  return -1;
}

s32 bytes_of(s32 packets) { return packets * static_cast<s32>(kMoviePacketBytes); }

}  // namespace

// ---- starting -------------------------------------------------------------------------------------

GAME_BODY(Movie_Start, s32, Ptr<const char> name, u32 work, u32 callback) {
  GuestFrame f(g);
  const MovieThreadArgsP args = f.alloc<MovieThreadArgs>();
  libc::memcpy(g, args.at(&MovieThreadArgs::name), name, sizeof(MovieThreadArgs::name));
  args->work = work;
  args->callback = callback;
  const s32 id = os::sceKernelCreateThread(g, k_MoviePlayThreadName.ptr(), GAME_FN_TYPE(VLM_Movie_PlayThread)::addr,
                                           kPlayPriority, kPlayStack, 0, 0);
  return os::sceKernelStartThread(g, id, sizeof(MovieThreadArgs), args.addr());
}

GAME_BODY(Movie_SetVolume, void, s32 volume) { *g_movieVolume = volume; }

// ---- the play thread ----------------------------------------------------------------------------

namespace {

// What the play thread took, so that the teardown releases exactly that.
struct PlayRecords {
  u32 mpeg = 0, ring = 0;
  MovieFileP file{};
  u32 esBuffer = 0, videoStream = 0, audioStream = 0;
  MovieStreamsP streams{};
  MovieFrameQueueP frames{};
  MovieAudioQueueP audio{};
  MovieAvSyncP avsync{};
  bool audioThread = false;
};

// The set-up in its order; false after the first failure, which is printed with its step.
bool set_up(Game g, PlayRecords& p, Ptr<const char> name, Ptr<u32> size, Ptr<u32> offset, Ptr<u32> videoAu,
            Ptr<u32> audioAu, Ptr<u32> avsyncWord) {
  const auto fail = [&](s32 step, s32 r) {
    libc::printf(g, movie_message(kMovieMsgSetupFailed), step, r);
    return false;
  };
  s32 r = os::sceMpegInit(g);
  if (r != 0) return fail(3, r);
  const s32 ringSize = os::sceMpegRingbufferQueryMemSize(g, kMovieRingPackets);
  if (ringSize < 0) return fail(4, ringSize);
  const s32 mpegSize = os::sceMpegQueryMemSize(g, 0);
  if (mpegSize < 0) return fail(4, mpegSize);
  const u32 ringMem = Movie_WorkAlloc(g, static_cast<u32>(ringSize));
  const u32 mpegMem = Movie_WorkAlloc(g, static_cast<u32>(mpegSize));
  if (ringMem == 0 || mpegMem == 0) return fail(5, -1);
  r = os::sceMpegRingbufferConstruct(g, p.ring, kMovieRingPackets, ringMem, static_cast<u32>(ringSize),
                                     GAME_FN_TYPE(Movie_RingbufferFill)::addr, p.file.addr());
  if (r != 0) return fail(6, r);
  r = os::sceMpegCreate(g, p.mpeg, mpegMem, static_cast<u32>(mpegSize), p.ring, kMovieRowPitch, 0, 0);
  if (r != 0) return fail(7, r);
  if (Movie_SetDevice(g, p.file, name) < 0) return fail(8, -1);
  if (Movie_OpenFile(g, p.file, name, kReadOnly) < 0) return fail(8, -1);
  if (Movie_QueryStreams(g, p.mpeg, p.file, size, offset) != 0) return fail(9, -1);
  p.videoStream = os::sceMpegRegistStream(g, p.mpeg, 0, 0);
  if (p.videoStream == 0) return fail(10, 0);
  p.audioStream = os::sceMpegRegistStream(g, p.mpeg, 1, 0);
  if (p.audioStream == 0) return fail(10, 0);
  p.esBuffer = static_cast<u32>(os::sceMpegMallocAvcEsBuf(g, p.mpeg));
  if (p.esBuffer == 0) return fail(11, 0);
  r = os::sceMpegInitAu(g, p.mpeg, p.esBuffer, videoAu.addr());
  if (r != 0) return fail(11, r);
  GuestFrame f(g);
  const Ptr<s32> esSize = f.alloc<s32>(), outSize = f.alloc<s32>();
  r = os::sceMpegQueryAtracEsSize(g, p.mpeg, esSize, outSize);
  if (r != 0) return fail(12, r);
  const u32 atracBuffer = Movie_WorkAlloc(g, static_cast<u32>(*esSize));
  if (atracBuffer == 0) return fail(12, -1);
  r = os::sceMpegInitAu(g, p.mpeg, atracBuffer, audioAu.addr());
  if (r != 0) return fail(12, r);
  // The records start cleared, so that the teardown never sees another movie's ids.
  const auto take = [&](u32 bytes) {
    const u32 block = Movie_WorkAlloc(g, bytes);
    if (block != 0) libc::memset(g, Ptr<void>(block), 0, bytes);
    return block;
  };
  p.streams = MovieStreamsP(take(sizeof(MovieStreams)));
  if (!p.streams) return fail(13, -1);
  Movie_StreamsInit(g, p.streams, p.videoStream, videoAu.addr(), p.audioStream, audioAu.addr());
  p.frames = MovieFrameQueueP(take(sizeof(MovieFrameQueue)));
  if (!p.frames) return fail(14, -1);
  r = Movie_SetupDisplay(g, p.frames, kMoviePictureBytes, kMoviePictures);
  if (r < 0) return fail(14, r);
  p.audio = MovieAudioQueueP(take(sizeof(MovieAudioQueue)));
  if (!p.audio) return fail(15, -1);
  r = Movie_CreateSync(g, p.audio, *outSize, kMovieAudioBlocks);
  if (r < 0) return fail(15, r);
  p.avsync = MovieAvSyncP(take(sizeof(MovieAvSync)));
  if (!p.avsync) return fail(16, -1);
  r = VLM_Movie_AvSync_Create_PtsStepX2(g, p.avsync, p.frames, p.audio, kMoviePtsRing);
  if (r < 0) return fail(16, r);
  // Without its audio thread a movie would never drain its audio queue: that is a failure too.
  const s32 thread = os::sceKernelCreateThread(g, k_MovieAudioThreadName.ptr(), GAME_FN_TYPE(Movie_AudioThread)::addr,
                                               os::sceKernelGetThreadCurrentPriority(g) - 1, kAudioStack, 0, 0);
  *g_movieAudioThread = thread;
  if (thread < 0) return fail(17, thread);
  p.audioThread = true;
  if (Movie_SeekFile(g, p.file, *offset, kSeekSet) < 0) return fail(18, -1);
  Movie_ResetDisplay(g, p.frames);
  Movie_ResetSync(g, p.audio);
  Movie_AvSyncReset(g, p.avsync);
  *avsyncWord = p.avsync.addr();
  os::sceKernelStartThread(g, thread, 4, avsyncWord.addr());
  return true;
}

}  // namespace

// Plays one movie from set-up to teardown, then deletes itself. Every handle and address the
// teardown tests starts at 0.
GAME_BODY(VLM_Movie_PlayThread, s32, u32, MovieThreadArgsP args) {
  GuestFrame f(g);
  const Ptr<u32> mpeg = f.alloc<u32>();
  const Ptr<u8> ring = f.alloc<u8>(kRingRecordBytes);
  const MovieFileP file = f.alloc<MovieFile>();
  const Ptr<u32> videoAu = f.alloc<u32>(sizeof(MovieAu) / 4), audioAu = f.alloc<u32>(sizeof(MovieAu) / 4);
  const Ptr<u32> fbAddr = f.alloc<u32>(), size = f.alloc<u32>(), offset = f.alloc<u32>(), avsyncWord = f.alloc<u32>();
  const Ptr<s32> fbWidth = f.alloc<s32>(), fbFormat = f.alloc<s32>();
  *mpeg = 0;
  libc::memset(g, ring, 0, kRingRecordBytes);
  file->descriptor = -1;
  libc::memset(g, file.at(&MovieFile::device), 0, sizeof(MovieFile::device));

  *g_moviePlaying = 1;
  os::sceDisplayGetFrameBuf(g, fbAddr, fbWidth, fbFormat, 0);
  *g_movieFrameCallback = args->callback;
  Movie_WorkInit(g, args->work);

  PlayRecords p;
  p.mpeg = mpeg.addr();
  p.ring = ring.addr();
  p.file = file;
  if (set_up(g, p, args.at(&MovieThreadArgs::name), size, offset, videoAu, audioAu, avsyncWord)) {
    const s32 r = VLM_Movie_PlayLoop_VcountPaced(g, p.mpeg, p.ring, p.streams, p.avsync, static_cast<s32>(*size));
    if (r < 0) libc::printf(g, movie_message(kMovieMsgPlayResult), r);
  }
  if (p.audioThread) {
    os::sceKernelWaitThreadEnd(g, *g_movieAudioThread, Ptr<u32>());
    os::sceKernelTerminateDeleteThread(g, *g_movieAudioThread);
  }

  if (p.avsync) Movie_AvSyncDelete(g, p.avsync);
  if (p.audio) Movie_DeleteSync(g, p.audio);
  if (p.frames) Movie_ReleaseDisplay(g, p.frames);
  if (p.esBuffer != 0) os::sceMpegFreeAvcEsBuf(g, p.mpeg, p.esBuffer);
  if (p.videoStream != 0) os::sceMpegUnRegistStream(g, p.mpeg, p.videoStream);
  if (p.audioStream != 0) os::sceMpegUnRegistStream(g, p.mpeg, p.audioStream);
  Movie_CloseFile(g, file);
  Movie_FileRelease(g, file);
  os::sceMpegDelete(g, p.mpeg);
  os::sceMpegRingbufferDestruct(g, p.ring);
  os::sceMpegFinish(g);
  os::sceDisplaySetFrameBuf(g, *fbAddr, *fbWidth, *fbFormat, 1);
  *g_moviePlaying = 0;
  *g_movieFrameReady = 0;
  os::sceKernelExitDeleteThread(g, kPlayExitStatus);
  return 0;
}

// ---- the play loop --------------------------------------------------------------------------------

namespace {

// Tops the ring buffer up; the bytes put, counted as whole packets.
s32 put_more(Game g, u32 ring) {
  const s32 n = Movie_RingbufferPut(g, ring);
  return n > 0 ? bytes_of(n) : 0;
}

}  // namespace

// Each pass lasts at least until the vblank counter has moved past its value at the pass's start.
GAME_BODY(VLM_Movie_PlayLoop_VcountPaced, s32, u32 mpeg, u32 ring, MovieStreamsP s, MovieAvSyncP a, s32 streamSize) {
  const MovieAudioQueueP audio = a->audioQueue;
  s32 bytesPut = 0, first = 1, result = 0, priming = 1, state = kStateDecode;
  const auto end = [&] {
    libc::printf(g, movie_message(kMovieMsgFramesLost), *g_movieFrameCount, *g_movieFrameLoss);
    return result;
  };
  const auto error = [&](s32 r) {
    libc::printf(g, movie_message(kMovieMsgDecodeError), r);
    Movie_SignalAudioEnd(g, audio);
    result = r;
    return end();
  };
  for (;;) {
    const u32 vc0 = os::sceDisplayGetVcount(g);
    if (priming != 0) {
      priming = Movie_IsPriming(g, a, ring, streamSize, bytesPut);
      // A stream that cannot fill both queues ends its priming once it is exhausted.
      if (state != kStateDecode) priming = 0;
    } else {
      Movie_SignalAudioStart(g, audio);
      const u32 callback = *g_movieFrameCallback;
      if (callback != 0 && call_guest<s32()>(g, callback) != 0) {
        os::sceMpegAvcDecodeFlush(g, mpeg);
        Movie_SignalAudioEnd(g, audio);
        return end();
      }
    }
    if (state == kStateDecode) {
      for (;;) {
        if (bytesPut < streamSize) {
          const s32 n = Movie_RingbufferPut(g, ring);
          if (n >= 0) bytesPut += bytes_of(n);
        }
        s32 open = 2;  // the streams that may still deliver
        s32 r = Movie_DecodeAudioAu(g, mpeg, s, a, first);
        result = r;
        const bool audio_full = r == kMovieQueueFull;
        if (r >= 0) {
          first = 0;
        } else if (r == kMovieNoData) {
          const s32 put = put_more(g, ring);
          bytesPut += put;
          if (put == 0) open -= 1;
        } else {
          return error(r);
        }
        r = Movie_DecodeVideoAu(g, mpeg, s, a);
        result = r;
        if (r >= 0) break;
        if (r != kMovieNoData) return error(r);
        const s32 put = put_more(g, ring);
        bytesPut += put;
        if (put == 0) open -= 1;
        if (open == 0) {
          Movie_SignalAudioEnd(g, audio);
          state = kStateDrain;
          break;
        }
        // The video has ended (the ring took nothing more) and the audio queue is full: only the
        // audio thread can make room, and it plays only once priming has ended. Repeating at
        // once would spin without end; the pass ends priming and waits for the next vblank
        // instead, and decodes on after it.
        if (audio_full && put == 0) {
          priming = 0;
          break;
        }
      }
    }
    if (state == kStateDrain) {
      const s32 r = Movie_FlushVideo(g, mpeg, a);
      result = r;
      if (r < 0) return error(r);
      if (r == 0) state = kStateShowRest;
    }
    if (state == kStateShowRest && Movie_FrameQueueCount(g, a->frameQueue) == 0) return end();
    if (priming != 0) continue;
    while (os::sceDisplayGetVcount(g) < vc0 + 1) {
      if (bytesPut < streamSize) {
        bytesPut += put_more(g, ring);
      } else {
        os::sceDisplayWaitVblankStart(g);
      }
    }
    VLM_Movie_PresentFrame(g, a);
  }
}

// Priming fills four pictures, five audio blocks and the ring buffer (until it has no room or
// the whole stream is put) before anything is shown or heard.
GAME_BODY(Movie_IsPriming, s32, MovieAvSyncP a, u32 ring, s32 streamSize, s32 bytesPut) {
  if (Movie_FrameQueueFreeSlots(g, a->frameQueue) > 0 || Movie_AudioQueueFreeSlots(g, a->audioQueue) > 0) return -1;
  if (os::sceMpegRingbufferAvailableSize(g, ring) != 0 && bytesPut != streamSize) return -1;
  return 0;
}

// ---- the ring buffer ----------------------------------------------------------------------------

GAME_BODY(Movie_RingbufferFill, s32, u32 data, s32 packets, MovieFileP file) {
  const s32 n = Movie_ReadFile(g, file, data, static_cast<u32>(bytes_of(packets)));
  if (n == kReadNothing) return 0;
  if (guest_rem(g, n, static_cast<s32>(kMoviePacketBytes)) != 0) return -1;
  return guest_div(g, n, static_cast<s32>(kMoviePacketBytes));
}

GAME_BODY(Movie_RingbufferPut, s32, u32 ring) {
  const s32 available = os::sceMpegRingbufferAvailableSize(g, ring);
  if (available <= 0) return 0;
  return os::sceMpegRingbufferPut(g, ring, kPutPackets, static_cast<u32>(available));
}

// The stream header: the first 2048 bytes of the file give the stream data's offset and size.
GAME_BODY(Movie_QueryStreams, s32, u32 mpeg, MovieFileP file, Ptr<u32> sizeOut, Ptr<u32> offsetOut) {
  if (Movie_SeekFile(g, file, 0, kSeekSet) < 0) return -1;
  GuestFrame f(g);
  const Ptr<u8> header = f.alloc<u8>(kHeaderBytes);
  const s32 n = Movie_ReadFile(g, file, header.addr(), kHeaderBytes);
  if (n < static_cast<s32>(kHeaderBytes)) {
    libc::printf(g, movie_message(kMovieMsgHeaderShort), n);
    return -1;
  }
  s32 r = os::sceMpegQueryStreamOffset(g, mpeg, header.addr(), offsetOut);
  if (r != 0) {
    libc::printf(g, movie_message(kMovieMsgStreamOffset), r);
    return -1;
  }
  r = os::sceMpegQueryStreamSize(g, header.addr(), sizeOut);
  if (r != 0) {
    libc::printf(g, movie_message(kMovieMsgStreamSize), r);
    return -1;
  }
  if (Movie_SeekFile(g, file, 0, kSeekSet) < 0) {
    libc::printf(g, movie_message(kMovieMsgHeaderSeek));
    return -1;
  }
  return 0;
}

// ---- the file -------------------------------------------------------------------------------------

GAME_BODY(Movie_SetDevice, s32, MovieFileP file, Ptr<const char> name) {
  const s32 device = match_device(g, name);
  if (device < 0) {
    libc::printf(g, movie_message(kMovieMsgNoDevice), name);
    return -1;
  }
  const Ptr<char> field = file.at(&MovieFile::device);
  libc::memcpy(g, field, device_prefix(device), kPrefixLength[device]);
  field[static_cast<s32>(kPrefixLength[device])] = 0;
  return 1;
}

// The disc drive is asked for its ready bit before each try there; a drive not ready or an
// open that fails waits a second for the next try. After ten tries the open gives up.
GAME_BODY(Movie_OpenFile, s32, MovieFileP file, Ptr<const char> name, s32 flags) {
  libc::printf(g, movie_message(kMovieMsgOpenName), name);
  const s32 device = match_device(g, file.at(&MovieFile::device));
  if (device < 0) {
    libc::printf(g, movie_message(kMovieMsgNoDevice), name);
    return -1;
  }
  for (s32 tries = 1;; ++tries) {
    if (device != kMovieDiscDevice || (os::sceUmdGetDriveStat(g) & kDriveReady) != 0) {
      const s32 fd = os::sceIoOpen(g, name, flags, 0);
      if (fd >= 0) {
        file->descriptor = fd;
        return 1;
      }
      libc::printf(g, movie_message(kMovieMsgOpenFailed), name, fd);
    } else {
      libc::printf(g, movie_message(kMovieMsgDriveNotReady));
    }
    if (tries >= kOpenTries) {
      libc::printf(g, movie_message(kMovieMsgOpenGaveUp), name);
      return -1;
    }
    os::sceKernelDelayThread(g, kRetryMicroseconds);
  }
}

GAME_BODY(Movie_CloseFile, s32, MovieFileP file) {
  if (file->descriptor < 0) return -1;
  return os::sceIoClose(g, file->descriptor);
}

GAME_BODY(Movie_FileRelease, s32, MovieFileP) { return 1; }

GAME_BODY(Movie_ReadFile, s32, MovieFileP file, u32 buffer, u32 bytes) {
  return os::sceIoRead(g, file->descriptor, buffer, bytes);
}

GAME_BODY(Movie_WriteFile, s32, MovieFileP file, u32 buffer, u32 bytes) {
  return os::sceIoWrite(g, file->descriptor, buffer, bytes);
}

GAME_BODY(Movie_SeekFile, s64, MovieFileP file, s64 offset, s32 whence) {
  return os::sceIoLseek(g, file->descriptor, offset, whence);
}

// ---- the audio thread -----------------------------------------------------------------------------

// Waits for the start bit, then plays every queued block; after the end bits it plays what is
// still queued and ends.
GAME_BODY(Movie_AudioThread, s32, u32, Ptr<u32> arg) {
  const MovieAvSyncP a(*arg);
  const MovieAudioQueueP q = a->audioQueue;
  {
    GuestFrame f(g);
    const Ptr<u32> pattern = f.alloc<u32>();
    os::sceKernelWaitEventFlag(g, q->eventFlag, kMovieFlagStart, kWaitOr, pattern, Ptr<u32>());
  }
  for (;;) {
    if (Movie_AudioKeepRunning(g, q) == 0 && Movie_AudioQueueCount(g, q) == 0) break;
    if (Movie_AudioQueueCount(g, q) == 0) {
      *g_movieAudioUnderruns = *g_movieAudioUnderruns + 1;
      os::sceKernelDelayThread(g, kUnderrunMicroseconds);
      continue;
    }
    Movie_OutputNextBlock(g, q);
    // The slot is free for the decoder only once its block has been handed to the output.
    os::sceKernelWaitSema(g, q->sema, 1, Ptr<u32>());
    q->filled = q->filled - 1;
    os::sceKernelSignalSema(g, q->sema, 1);
    *g_movieAudioBlocks = *g_movieAudioBlocks + 1;
  }
  libc::printf(g, movie_message(kMovieMsgAudioEnd), *g_movieAudioBlocks, *g_movieAudioUnderruns);
  os::sceKernelExitThread(g, 0);
  return 0;
}

GAME_BODY(Movie_SignalAudioStart, void, MovieAudioQueueP q) {
  os::sceKernelSetEventFlag(g, q->eventFlag, kMovieFlagStart);
}

GAME_BODY(Movie_SignalAudioEnd, s32, MovieAudioQueueP q) {
  os::sceKernelSetEventFlag(g, q->eventFlag, kMovieFlagStart | kMovieFlagEnd);
  return 0;
}

GAME_BODY(Movie_GetSyncFlags, s32, MovieAudioQueueP q, Ptr<u32> out) {
  GuestFrame f(g);
  const Ptr<u8> info = f.alloc<u8>(kFlagInfoBytes);
  store<u32>(info.addr(), kFlagInfoBytes);
  os::sceKernelReferEventFlagStatus(g, q->eventFlag, info.addr());
  *out = load<u32>(info.addr() + kFlagInfoPattern);
  return 0;
}

GAME_BODY(Movie_AudioKeepRunning, s32, MovieAudioQueueP q) {
  GuestFrame f(g);
  const Ptr<u32> pattern = f.alloc<u32>();
  Movie_GetSyncFlags(g, q, pattern);
  const u32 both = kMovieFlagStart | kMovieFlagEnd;
  return (*pattern & both) == both ? 0 : -1;
}

GAME_BODY(Movie_OutputNextBlock, s32, MovieAudioQueueP q) {
  Movie_OutputAudio(g, q, load<u32>(q->blocks + 4 * static_cast<u32>(q->readIndex)));
  return 0;
}

// The block is copied into the output buffer not handed over last, then played.
GAME_BODY(Movie_OutputAudio, s32, MovieAudioQueueP q, u32 block) {
  const u32 out = *g_movieOutBuf[*g_movieOutIndex & 1];
  libc::memcpy(g, Ptr<void>(out), Ptr<const void>(block), static_cast<u32>(q->blockBytes));
  q->readIndex = guest_rem(g, q->readIndex + 1, q->capacity);
  const u32 volume = static_cast<u32>(*g_movieVolume);
  PcmOut_OutputPannedBlocking(g, kMovieAudioChannel, volume, volume, out);
  *g_movieOutIndex = *g_movieOutIndex ^ 1;
  return 0;
}
