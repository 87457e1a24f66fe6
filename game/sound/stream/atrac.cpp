// The ATRAC music slots: their threads, the entry points that start, hold, pause, stop, seek
// and set the volume of a slot, the decode thread that feeds the PCM output library, and the
// file thread of the file mode.
#include "game/sound/stream/atrac.h"

#include <algorithm>

#include "game/libc/libc.h"
#include "game/sound/lib/voices.h"
#include "game/sound/pcm_out/pcm_out.h"
#include "runtime/core/alx.h"

namespace {

constexpr u32 kAtracBufferAlign = 64;
constexpr s32 kDecodePriority = 17;
constexpr s32 kFilePriority = 112;
constexpr s32 kAtracThreadStack = 0x8000;
constexpr s32 kEndOfData = static_cast<s32>(0x80630023);
constexpr u32 kMediumCommand = 0x02425823;
// The test is "greater than", so compaction starts at 6144 frames, three blocks of 2048.
constexpr u32 kCompactAfter = 6143;     // frames decoded before the buffer is compacted
constexpr u32 kFinalBlockBytes = 8192;  // 2048 frames
constexpr s32 kShortRead = 1024;
constexpr u32 kNameRoom = 64;

bool slot_ok(s32 slot) { return slot >= 0 && slot < kSndAtracSlotCount; }
SndAtracSlotP slot_at(s32 slot) { return g_SndAtracSlots[slot]; }

// Starts a slot's thread with a 4-byte argument block holding the slot number.
s32 start_with_slot(Game g, s32 thread, s32 slot) {
  GuestFrame frame(g);
  const Ptr<s32> arg = frame.alloc<s32>();
  *arg = slot;
  // The kernel copies the argument block to the new thread's stack, so it need not outlive this
  // frame.
  return os::sceKernelStartThread(g, thread, 4, arg.addr());
}

// The medium check: false when the device answers that no readable medium is there.
bool medium_present(Game g) {
  GuestFrame frame(g);
  const Ptr<s32> out = frame.alloc<s32>();
  // A device call that fails counts as present; the answer is false just when the call succeeds
  // and writes something other than 1.
  return !(os::sceIoDevctl(g, k_SndAtracMediumDevice, kMediumCommand, 0, 0, out.addr(), 4) >= 0 && *out != 1);
}

// The file-mode starts: the name kept (at most 63 characters) and the file thread started.
s32 play_file(Game g, s32 slot, Ptr<const char> name, s32 offset, bool prepare) {
  if (!slot_ok(slot)) return kSndAtracRefused;
  const SndAtracSlotP s = slot_at(slot);
  if (s->state != kSndAtracIdle) return kSndAtracRefused;
  if (!prepare && s->file_buffer_size < 1) return kSndAtracRefused;
  // The count includes the terminator: a 5-character name copies 6 bytes. A 100-character name
  // copies 63, and the zero fill below leaves the last byte as its terminator.
  const u32 n = std::min(libc::strlen(g, name) + 1, kNameRoom - 1);
  guest_fill(s.at(&SndAtracSlot::name), 0, kNameRoom);
  libc::memcpy(g, s.at(&SndAtracSlot::name), name, n);
  s->file_offset = offset;
  // With hold at 1 the decode thread sets the stream up and then waits for SndAtrac_Begin; with 0
  // it goes straight on.
  s->hold = prepare ? 1 : 0;
  s->pause = 0;
  // Set before the thread starts, so that a second start is refused from here on and a state the
  // thread writes itself is not overwritten.
  s->state = kSndAtracRequested;
  s->medium_check = libc::memcmp(g, name, k_SndAtracMediumPrefix, 2) == 0 ? 1 : 0;
  return start_with_slot(g, s->file_thread, slot);
}

// Polls the slot's file request until it completes, a vblank between polls; its result.
s64 wait_polled(Game g, SndAtracSlotP s) {
  GuestFrame frame(g);
  const Ptr<s64> result = frame.alloc<s64>();
  *result = 0;
  while (os::sceIoPollAsync(g, s->fd, result) != 0) os::sceDisplayWaitVblankStart(g);
  return *result;
}

}  // namespace

// The size picks what a slot can do: above 0 it gets a file buffer and both threads, at 0 the
// decode thread alone for data already in memory, and below 0 no thread, so SndAtrac_Start refuses
// it.
GAME_BODY(SndAtrac_CreateThreads, s32, s32 size0, s32 size1) {
  slot_at(0)->file_buffer_size = size0;
  slot_at(1)->file_buffer_size = size1;
  for (s32 i = 0; i < kSndAtracSlotCount; ++i) {
    const SndAtracSlotP s = slot_at(i);
    s->state = 0;
    s->data = s->pcm = 0;
    s->id = s->fd = s->stop = s->refill_threshold = s->bytes_in = s->pause = s->max_read = s->hold = 0;
    s->file_thread = s->decode_thread = s->medium_check = s->end_sample = s->loop_start = s->loop_end = 0;
    s->volume = SndLib_VolumeCurve(g, 1, 255) * 128;
    // A loop count of -1 makes the ATRAC service repeat without end.
    s->loops = -1;
  }
  for (s32 i = 0; i < kSndAtracSlotCount; ++i) {
    const SndAtracSlotP s = slot_at(i);
    if (s->file_buffer_size >= 1)
      s->data = libc::memalign(g, kAtracBufferAlign, static_cast<u32>(s->file_buffer_size) + 2).addr();
    s->pcm = libc::memalign(g, kAtracBufferAlign, kSndAtracPcmBytes).addr();
  }
  for (s32 i = 0; i < kSndAtracSlotCount; ++i) {
    const SndAtracSlotP s = slot_at(i);
    if (s->file_buffer_size < 0) continue;
    // The threads are created here but not started. Each play starts them again from the top,
    // since a thread that has exited stays dormant until it is deleted.
    s->decode_thread = os::sceKernelCreateThread(g, k_SndAtracDecodeThreadName, VLM_Atrac_StreamThread_VblankYield.addr,
                                                 kDecodePriority, kAtracThreadStack, 0, 0);
    if (s->file_buffer_size > 0)
      s->file_thread = os::sceKernelCreateThread(g, k_SndAtracFileThreadName, VLM_Atrac_OpenThread_VblankYield.addr,
                                                 kFilePriority, kAtracThreadStack, 0, 0);
  }
  return 0;
}

GAME_BODY(SndAtrac_DeleteThreads, s32) {
  for (s32 i = 0; i < kSndAtracSlotCount; ++i) {
    const SndAtracSlotP s = slot_at(i);
    if (s->file_buffer_size > 0) libc::free(g, Ptr<void>(s->data));
    if (s->file_buffer_size < 0) continue;
    // The wait has no timeout: a slot that is still playing, paused or held blocks this call until
    // its thread ends.
    os::sceKernelWaitThreadEnd(g, s->decode_thread, Ptr<u32>{});
    os::sceKernelDeleteThread(g, s->decode_thread);
    if (s->file_buffer_size > 0) {
      os::sceKernelWaitThreadEnd(g, s->file_thread, Ptr<u32>{});
      os::sceKernelDeleteThread(g, s->file_thread);
    }
  }
  return 0;
}

GAME_BODY(SndAtrac_Start, s32, s32 slot, u32 data, s32 size) {
  if (!slot_ok(slot)) return kSndAtracRefused;
  const SndAtracSlotP s = slot_at(slot);
  if (s->state != kSndAtracIdle || s->file_buffer_size < 0) return kSndAtracRefused;
  s->state = kSndAtracRequested;
  s->data = data;
  s->bytes_in = size;
  // Descriptor 0 marks data played from memory; the decode thread closes no file at the end when
  // it finds it.
  s->fd = 0;
  s->hold = s->pause = s->medium_check = 0;
  return start_with_slot(g, s->decode_thread, slot);
}

GAME_BODY(SndAtrac_PlayFile, s32, s32 slot, Ptr<const char> name) { return play_file(g, slot, name, 0, false); }

GAME_BODY(SndAtrac_PlayFileAt, s32, s32 slot, Ptr<const char> name, s32 offset) {
  return play_file(g, slot, name, offset, false);
}

GAME_BODY(SndAtrac_PrepareFile, s32, s32 slot, Ptr<const char> name) { return play_file(g, slot, name, 0, true); }

GAME_BODY(SndAtrac_PrepareFileAt, s32, s32 slot, Ptr<const char> name, s32 offset) {
  return play_file(g, slot, name, offset, true);
}

GAME_BODY(SndAtrac_Begin, s32, s32 slot) {
  if (!slot_ok(slot)) return kSndAtracRefused;
  const SndAtracSlotP s = slot_at(slot);
  if (s->state != kSndAtracRequested && s->state != kSndAtracSetUp) return kSndAtracRefused;
  // The decode thread waits only while hold is exactly 1, so a Begin that comes before it reaches
  // the wait is not lost: it finds 2 and passes through.
  s->hold = 2;
  return 0;
}

GAME_BODY(SndAtrac_RequestStop, s32, s32 slot) {
  if (!slot_ok(slot)) return kSndAtracRefused;
  const SndAtracSlotP s = slot_at(slot);
  if (s->state != kSndAtracOutputting && s->state != kSndAtracPaused) return kSndAtracRefused;
  // This is only a request. The decode thread answers it by sending one muted block, or none if
  // paused, then moves stop to 2 and leaves its loop.
  s->stop = 1;
  return 0;
}

// The flag changes at once but the state follows later, set by the decode thread: it becomes
// paused when the channel's queued sound has run out, and outputting again with the next block. A
// resume asked for before the pause has taken hold is therefore refused.
GAME_BODY(SndAtrac_SetPaused, s32, s32 slot, s32 pause) {
  if (!slot_ok(slot)) return kSndAtracRefused;
  const SndAtracSlotP s = slot_at(slot);
  if (pause == 1 && s->state == kSndAtracOutputting) {
    s->pause = 1;
    return 0;
  }
  if (pause == 0 && s->state == kSndAtracPaused) {
    s->pause = 0;
    return 0;
  }
  return kSndAtracRefused;
}

GAME_BODY(SndAtrac_GetState, s32, s32 slot) { return slot_ok(slot) ? slot_at(slot)->state : kSndAtracIdle; }

GAME_BODY(SndAtrac_SetVolume, s32, s32 slot, f32 volume) {
  if (!slot_ok(slot)) return kSndAtracRefused;
  const s16 level = static_cast<s16>(alx_trunc_w_s(volume * k_SndAtracVolumeScale));
  // The decode thread reads the volume anew for each block, so a change is heard from the next
  // block on.
  slot_at(slot)->volume = SndLib_VolumeCurve(g, 1, level) * 128;
  return 0;
}

GAME_BODY(SndAtrac_SetLoopCount, s32, s32 slot, s32 loops) {
  if (!slot_ok(slot)) return kSndAtracRefused;
  // The count is given to the service during set-up, so a change made while a stream plays counts
  // from the next start.
  slot_at(slot)->loops = loops;
  return 0;
}

GAME_BODY(SndAtrac_Seek, s32, s32 slot, s32 sample) {
  if (!slot_ok(slot)) return kSndAtracRefused;
  const SndAtracSlotP s = slot_at(slot);
  if (s->state == kSndAtracOutputting) return kSndAtracRefused;
  // end_sample is 0 until set-up and again after the end, so a slot without a stream is refused
  // here. The unsigned comparison also turns away negative positions: -1 becomes 0xFFFFFFFF, above
  // any end.
  if (!(s->end_sample > 0 && static_cast<u32>(sample) <= static_cast<u32>(s->end_sample))) return kSndAtracRefused;
  GuestFrame frame(g);
  const Ptr<s32> loops = frame.alloc<s32>();
  const Ptr<u32> status = frame.alloc<u32>();
  const s32 r = os::sceAtracGetLoopStatus(g, s->id, loops, status);
  os::sceAtracResetPlayPosition(g, s->id, sample, 0, 0);
  // The loop count read before the position reset is put back after it, provided it could be read.
  if (r == 0) os::sceAtracSetLoopNum(g, s->id, *loops);
  return 0;
}

GAME_BODY(SndAtrac_GetDecodePosition, s32, s32 slot) {
  if (!slot_ok(slot)) return kSndAtracRefused;
  GuestFrame frame(g);
  const Ptr<u32> position = frame.alloc<u32>();
  const s32 r = os::sceAtracGetNextDecodePosition(g, slot_at(slot)->id, position);
  return r == 0 ? static_cast<s32>(*position) : r;
}

GAME_BODY(SndAtrac_GetEndSample, s32, s32 slot) { return slot_ok(slot) ? slot_at(slot)->end_sample : 0; }

// Decodes into the PCM buffer and hands out blocks from it. Frame d is where the next decoded
// frame goes and o the first one not yet output, so o <= d and d - o frames are waiting; a frame
// takes 4 bytes.
GAME_BODY(VLM_Atrac_StreamThread_VblankYield, s32, u32 arg_size, Ptr<s32> slot_arg) {
  (void)arg_size;
  const s32 slot = *slot_arg;
  const SndAtracSlotP s = slot_at(std::clamp(slot, 0, kSndAtracSlotCount - 1));
  const u32 channel = static_cast<u32>(slot) + 1;
  GuestFrame frame(g);
  const Ptr<s32> samples = frame.alloc<s32>();
  const Ptr<s32> end = frame.alloc<s32>();
  const Ptr<s32> remain = frame.alloc<s32>();
  const Ptr<u32> write = frame.alloc<u32>();
  const Ptr<u32> writable = frame.alloc<u32>();
  const Ptr<u32> read_offset = frame.alloc<u32>();
  const Ptr<s64> result = frame.alloc<s64>();
  u32 d = 0;
  u32 o = 0;
  // True while a file read is outstanding. No second read or seek is issued on the descriptor
  // until it has been handed over.
  bool pending = false;

  // The slot works only while it is the service's only user, which then hands out id 0.
  const s32 id = os::sceAtracSetDataAndGetID(g, s->data, static_cast<u32>(s->bytes_in));
  s->id = id;
  if (id != 0) {
    s->state = kSndAtracIdle;
    os::sceKernelExitThread(g, 0);
    return 0;
  }
  os::sceAtracSetLoopNum(g, id, s->loops);
  os::sceAtracGetSoundSample(g, id, s.at(&SndAtracSlot::end_sample), s.at(&SndAtracSlot::loop_start),
                             s.at(&SndAtracSlot::loop_end));
  PcmOut_SetChannelDataLen(g, channel, kSndAtracBlockFrames);
  *remain = 0;
  os::sceAtracGetRemainFrame(g, id, remain);
  // Refilling begins at half of what the first fill holds: with 100 frames remaining after set-up,
  // a read is issued once fewer than 50 are left.
  s->refill_threshold = *remain / 2;
  s->state = kSndAtracSetUp;
  while (s->hold == 1) os::sceDisplayWaitVblankStart(g);

  auto hand_over = [&] {
    // Valid only after a wait or poll has completed and filled result. bytes_in advances with it
    // to stay the stream offset where the next sequential read would begin.
    os::sceAtracAddStreamData(g, id, static_cast<u32>(*result));
    pending = false;
    s->bytes_in += static_cast<s32>(*result);
  };
  for (;;) {
    if (s->pause == 1) {
      if (s->stop != 0) {
        s->stop = 2;
        break;
      }
      // Blocks already queued still play after a pause, so the state waits for the channel to run
      // empty.
      if (PcmOut_GetChannelRestLength(g, channel) == 0) s->state = kSndAtracPaused;
      os::sceDisplayWaitVblankStart(g);
      continue;
    }
    *samples = 0;
    *end = 0;
    if (os::sceAtracDecodeData(g, id, s->pcm + 4 * d, samples, end, remain) == kEndOfData) break;
    if (s->medium_check && !medium_present(g)) break;
    // A remain of -1 is the service's answer that all data is in memory, so nothing is read then.
    if (!pending && *remain != -1 && *remain < s->refill_threshold) {
      os::sceAtracGetStreamDataInfo(g, id, write, writable, read_offset);
      const u32 n = std::min(*writable, static_cast<u32>(s->max_read));
      // The offsets differ when the service wants data from elsewhere, as after a loop or a seek.
      // They count from the stream's start, so file_offset is added: offset 2048 in a stream at
      // 4096 seeks to 6144.
      if (static_cast<s32>(*read_offset) != s->bytes_in) {
        os::sceIoLseek(g, s->fd, static_cast<s64>(*read_offset) + s->file_offset, 0);
        s->bytes_in = static_cast<s32>(*read_offset);
      }
      os::sceIoReadAsync(g, s->fd, *write, n);
      pending = true;
    }
    d += static_cast<u32>(std::max(*samples, 0));
    if (d - o > kSndAtracBlockFrames - 1) {
      // The output length must be a multiple of 64 frames: 3000 waiting frames send 2944 and leave
      // 56 for the next block.
      const u32 m = (d - o) & ~63u;
      PcmOut_SetChannelDataLen(g, channel, m);
      s->state = kSndAtracOutputting;
      if (s->stop == 1) {
        PcmOut_OutputPannedBlocking(g, channel, 0, 0, s->pcm + 4 * o);
        s->stop = 2;
      } else {
        const u32 v = static_cast<u32>(s->volume);
        PcmOut_OutputPannedBlocking(g, channel, v, v, s->pcm + 4 * o);
      }
      o += m;
    }
    if (d > kCompactAfter) {
      // Moves the waiting frames to the front; copying upwards works because the source lies ahead
      // of the target. With d 6200 and o 6144, 56 frames move and d becomes 56.
      for (u32 i = 0; i < d - o; ++i) store<u32>(s->pcm + 4 * i, load<u32>(s->pcm + 4 * (o + i)));
      d -= o;
      o = 0;
      // Writes the moved frames out of the CPU cache, so that hardware reading memory directly
      // gets them.
      os::sceKernelDcacheWritebackRange(g, s->pcm, 4 * d);
    }
    // With no frame left to decode, the thread has to block for the read; otherwise it just polls
    // and goes on decoding.
    if (*remain == 0 && pending) {
      os::sceIoWaitAsync(g, s->fd, result);
      hand_over();
    } else if (pending && os::sceIoPollAsync(g, s->fd, result) == 0) {
      hand_over();
    }
    if (s->stop == 2 || *end != 0) break;
  }

  // An outstanding read still writes into the data buffer and uses the descriptor, so it must
  // finish before the close below. Its data is dropped.
  while (pending) {
    if (os::sceIoPollAsync(g, s->fd, result) == 0) break;
    os::sceDisplayWaitVblankStart(g);
  }
  s->state = kSndAtracFinishing;
  // Cleared so that the next play on this slot does not stop at its first block.
  s->stop = 0;
  // Fewer than 2048 frames can be waiting, as a full block is sent at once. With 56 waiting, they
  // fill 224 bytes and 7968 zero bytes follow.
  if (s->volume > 0 && d > o) {
    // The frames still waiting go out muted in one block of the 2048 frames prepared here,
    // whatever length the channel had last.
    libc::memset(g, Ptr<void>(s->pcm + 4 * d), 0, kFinalBlockBytes - 4 * (d - o));
    PcmOut_SetChannelDataLen(g, channel, kSndAtracBlockFrames);
    PcmOut_OutputPannedBlocking(g, channel, 0, 0, s->pcm + 4 * o);
  }
  os::sceAtracReleaseAtracID(g, id);
  if (s->fd != 0) os::sceIoClose(g, s->fd);
  s->loop_end = 0;
  s->state = kSndAtracIdle;
  s->end_sample = 0;
  s->loop_start = 0;
  os::sceKernelExitThread(g, 0);
  return 0;
}

GAME_BODY(VLM_Atrac_OpenThread_VblankYield, s32, u32 arg_size, Ptr<s32> slot_arg) {
  (void)arg_size;
  const s32 slot = std::clamp(*slot_arg, 0, kSndAtracSlotCount - 1);
  const SndAtracSlotP s = slot_at(slot);
  const Ptr<const char> name = s.at(&SndAtracSlot::name);
  // Caps each later refill, not the first fill, which always asks for the whole buffer.
  s->max_read = libc::memcmp(g, name, k_SndAtracShortReadPrefix, 5) == 0 ? kShortRead : s->file_buffer_size;
  if (s->medium_check && !medium_present(g)) {
    s->state = kSndAtracIdle;
    return 0;
  }
  // The descriptor comes back at once; whether the file really opened is known only from the
  // polled result below.
  s->fd = os::sceIoOpenAsync(g, name, 1, 0);
  if (s->fd < 0) {
    s->state = kSndAtracIdle;
    return -1;
  }
  if (wait_polled(g, s) < 0) {
    s->state = kSndAtracIdle;
    return 0;
  }
  os::sceIoLseek(g, s->fd, s->file_offset, 0);
  os::sceIoReadAsync(g, s->fd, s->data, static_cast<u32>(s->file_buffer_size));
  const s64 got = wait_polled(g, s);
  if (got < 0) {
    s->state = kSndAtracIdle;
    return 0;
  }
  // The decode thread takes this as the amount of valid data, so a file shorter than the buffer
  // passes its real length.
  s->bytes_in = static_cast<s32>(got);
  // From here the decode thread owns the descriptor: it reads on from it and closes it at the end,
  // while this thread finishes.
  start_with_slot(g, s->decode_thread, slot);
  os::sceKernelExitThread(g, 0);
  return 0;
}
