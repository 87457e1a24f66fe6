// The voice streams' machine: opening, seeking and reading the header and the first data,
// starting the two voices, following their play position, refilling the segment ahead of it
// from the read buffer, scheduling reads (the tail of a lap and the loop's restart included),
// looping, the lap rule and the stop with its wait for outstanding I/O.
#include <algorithm>

#include "game/libc/libc.h"
#include "game/sound/lib/mix_groups.h"
#include "game/sound/lib/mixer.h"
#include "game/sound/lib/sas.h"
#include "game/sound/lib/voices.h"
#include "game/sound/stream/async_file.h"
#include "game/sound/stream/voice_stream.h"
#include "runtime/core/alx.h"

namespace {

// The values SndFile_Poll gives besides 0 for done. Most steps below wait on anything but 0, while
// the closing step tells busy apart from failed.
constexpr s32 kPollBusy = 1;
constexpr s32 kPollFailed = -1;
constexpr s32 kStreamPriority = 127;
constexpr s32 kNoGroup = 32;
constexpr s32 kVoicePanSpread = 64;
constexpr u32 kAdsr1 = 0x00FF;
constexpr u32 kAdsr2 = 0x1FC6;
constexpr s32 kUnityPitch = 0x1000;
// Each 16-byte ADPCM block holds 28 samples. Positions, sizes and ring offsets here are bytes of
// one channel, so 28000 samples are 1000 blocks, or 16000 bytes, per channel.
constexpr s32 kStreamLoaderSamplesPerBlock = 28;
constexpr s32 kStreamLoaderBlockBytes = 16;
constexpr s32 kLoopUnit = 2048;  // the loop arithmetic's unit, whatever the interleave
constexpr u8 kFlagLoopEnd = 3;
constexpr u8 kFlagEnd = 7;
constexpr s32 kLapFadeLead = 5500;  // ms before the data end of the last lap
constexpr s32 kLapFadeMs = 1000;
constexpr s32 kFadingLap = 2;
constexpr s32 kRestartLap = 3;

SndStreamStateP stream_loader_first() { return g_SndStreams[0]; }

// Polls the outstanding request: 0 done, -1 done with a negative result, else busy. The
// 64-bit result goes to *result.
s32 poll(Game g, SndStreamStateP s, s64* result = nullptr) {
  // The result word has to lie in guest memory, since the file layer writes it through a guest
  // pointer; the frame gives it a place for the length of this call.
  GuestFrame frame(g);
  const Ptr<s64> r = frame.alloc<s64>();
  *r = 0;
  const s32 p = SndFile_Poll(g, s->fd, r);
  if (result) *result = *r;
  return p;
}

// Closes the file when the stream closes on stop.
void close_if_asked(Game g, SndStreamStateP s) {
  // With close_on_stop clear the descriptor stays open, and the next SndStream_OpenFile seeks in
  // that file instead of opening one.
  if (s->close_on_stop && s->fd >= 0) {
    os::sceIoClose(g, s->fd);
    s->fd = -1;
  }
}

void to_idle(Game g, SndStreamStateP s) {
  s->load_step = kSndLoadIdle;
  s->state = kSndStreamIdle;
  s->laps = 0;
  close_if_asked(g, s);
}

// The per-lap fields a start and a restart clear.
void clear_positions(SndStreamStateP s) {
  // start_request is cleared here as well, so a start position counts only when it is set after
  // the open and before parse_header reads it.
  s->played = s->ring_position = s->stream_position = s->read_toggle = s->play_position = 0;
  s->read_state = s->copied = s->laps = s->start_request = s->segment1_entered = s->elapsed_ms = 0;
}

// at is the second byte of a 16-byte block, where the ADPCM flags sit. Callers get it as the
// block's end minus 15: a block ending at 6144 has its flag at 6129. An offset outside the voice
// buffer is ignored.
void mark_block(SndStreamStateP s, s32 at, u8 flag) {
  if (at < 0 || at >= s->voice_buffer_size) return;
  store<u8>(s->left_buffer + static_cast<u32>(at), flag);
  store<u8>(s->right_buffer + static_cast<u32>(at), flag);
}

// The read buffer is two halves of chunk bytes; a toggle of 1 selects the second. Both halves are
// filled before the voices start, so with the toggle at 0 the first refill goes to the half that
// is used up first.
u32 read_half(SndStreamStateP s) { return s->read_buffer + (s->read_toggle == 1 ? static_cast<u32>(s->chunk) : 0); }

// A header the stream can play: the divisions and copies below rely on these.
bool header_ok(SndStreamStateP s) {
  // An interleave that is a multiple of 16 keeps ADPCM blocks whole within one channel's run, and
  // the test for more than 0 protects the division in parse_header.
  return s->interleave > 0 && s->interleave % kStreamLoaderBlockBytes == 0 && (s->channels == 1 || s->channels == 2) &&
         s->data_size > 0;
}

void parse_header(Game g, SndStreamStateP s) {
  os::sceKernelDcacheWritebackAll(g);
  const Ptr<SndStreamHeader> h = g_SndStreamHeader.ptr();
  s->channels = static_cast<s8>(h->channels);
  s->interleave = h->interleave;
  s->data_size = h->data_size;
  s->rate = h->rate;
  s->loop_start = h->loop_start;
  s->group_word = h->group;
  s->send_word = h->send;
  s->level_word = h->level;
  s->header_volume = h->volume;
  s->base_pan = h->base_pan;
  if (!header_ok(s)) {
    s->state = kSndStreamStopping;  // nothing here can be played: the next step closes it
    return;
  }
  // The data of one channel is rounded up to whole interleave units, then counted for two
  // channels. With data_size 100000 and interleave 2048 that is 49 units, so padded_size is
  // 200704.
  const s32 units = (s->data_size + s->interleave - 1) / s->interleave;
  s->padded_size = s->interleave * units * 2;
  const s32 start = s->start_request;
  // A start position is honoured if at least two chunks per channel follow it; otherwise the
  // stream begins at its first block.
  if (start != 0 && start + 2 * s->chunk <= s->data_size) {
    // The file stands just behind the header, so the seek is relative. start counts one channel's
    // bytes, hence the factor of two.
    SndFile_Seek(g, s->fd, 2 * static_cast<s64>(start), 1);
    s->played = start;
    s->stream_position = start;
    s->load_step = kSndLoadStartSeek;
    return;
  }
  s->start_request = 0;
  // Both halves of the read buffer are filled in one request, or less when the padded data is
  // shorter.
  SndFile_Read(g, s->fd, s->read_buffer, static_cast<u32>(std::min(s->padded_size, 2 * s->chunk)));
  s->load_step = kSndLoadFirstRead;
}

// The order matters: SndStream_SetupVoices fills in the voice records, then the first data is
// copied into the voice buffers, and then the SAS voices are pointed at those buffers.
void start_voices(Game g, SndStreamStateP s) {
  SndStream_SetupVoices(g, kSndStreamLeftVoice);
  const s32 n = std::min(s->data_size, s->voice_buffer_size);
  const s32 c = SndStream_CopyBlocks(g, s->channels, 0, n, 0, s->interleave);
  // stream_position may already hold a start position, so the copied bytes are added to it.
  // ring_position starts from 0 because the read buffer was filled from its beginning.
  s->stream_position += c;
  s->ring_position = c;
  // The bytes copied here count towards the first scheduled read, since they free space in the
  // read buffer just as later refills do.
  s->copied = c;
  Sas_SetVoice(g, kSndStreamLeftVoice, s->left_buffer, static_cast<u32>(n), 1);
  Sas_SetVoice(g, kSndStreamRightVoice, s->right_buffer, static_cast<u32>(n), 1);
  const s32 last = n / kStreamLoaderBlockBytes * kStreamLoaderBlockBytes - 15;
  if (s->data_size <= s->voice_buffer_size && s->loop_start == -1) {
    // The whole recording fits the voice buffer: it plays once to its last block, and the
    // stream ends when the voices have ended.
    mark_block(s, last, kFlagEnd);
    // This state keeps schedule_read from issuing reads and makes SndStream_FeedVoice end the
    // stream once the left voice's state is 0.
    s->read_state = kSndReadDone;
    s->end_reached = 1;
  } else {
    // The voice jumps back at this block, which turns its buffer into a ring that refill_ahead
    // keeps filling.
    mark_block(s, last, kFlagLoopEnd);
  }
  // The sample counter restarts together with the voices, because SndStream_FeedVoice derives the
  // play position from it. A leftover count would make the refills run out of step with what is
  // heard.
  s->load_step = kSndLoadStreaming;
  *g_SndMixSamples = 0;
  s->state = kSndStreamPlaying;
  s->saved_samples = 0;
}

// Which segment to refill, from the previous and the current play position.
void refill_ahead(Game g, SndStreamStateP s, s32 p, s32 now) {
  // Data that fits the voice buffer is all there from the start.
  if (s->data_size <= s->voice_buffer_size) return;
  // The voice buffer is three segments, and entering one refills the next to be played. With seg
  // 4096, moving from 4000 to 4200 enters segment 1 and refills segment 2; moving from 12200 to
  // 100 wraps round and refills segment 1. One call refills at most one segment, so the service
  // has to run more often than a segment takes to play. While paused, p and now are both 0 and no
  // branch applies.
  const s32 seg = s->seg;
  if (now < p) {
    SndStream_Refill(g, 1);
    s->copied += seg;
  } else if (p < seg && seg <= now) {
    if (s->segment1_entered == 0) {
      // Segment 2 still holds unplayed data from the start, so the first entry into segment 1
      // copies nothing and just records that it happened.
      s->segment1_entered = 1;  // all three segments were filled at the start
    } else {
      SndStream_Refill(g, 2);
      s->copied += seg;
      // The refill has overwritten the buffer's last block, so its flag must be set again or the
      // voices would not jump back to segment 0.
      mark_block(s, s->voice_buffer_size - 15, kFlagLoopEnd);
    }
  } else if (2 * seg <= now && p < 2 * seg) {
    SndStream_Refill(g, 0);
    s->copied += seg;
  }
}

void schedule_read(Game g, SndStreamStateP s) {
  // A read waits until one half of the read buffer is used up. For stereo and a chunk of 32768
  // that is 16384 bytes per channel. One request runs at a time, and reading being 0 holds back
  // new ones.
  if (s->copied < s->chunk / s->channels || !s->reading || s->read_state != kSndReadNone) return;
  const s32 remaining = s->data_size - s->stream_position;
  s->copied = 0;
  // The half is chosen before the toggle flips below.
  const u32 target = read_half(s);
  // After half a ring has been used, chunk / 2 bytes per channel are still buffered. If less than
  // chunk remains, a full read would run past the end of the data, so the last piece is read
  // separately. A tail other than -1 means this was already done on this lap.
  if (remaining < s->chunk && remaining >= s->chunk / 2 && s->tail == -1) {
    // What is left in the file: the padded total, less the chunk still buffered, less the whole
    // units already used. With padded_size 200704, chunk 32768, interleave 2048, stereo and
    // stream_position 81920 this is 200704 - 32768 - 163840 = 4096 bytes.
    s32 tail = s->padded_size - s->chunk - s->interleave * (s->stream_position / s->interleave) * s->channels;
    // The unsigned comparison also catches a negative tail, which turns into a very large number
    // and is cut to one chunk.
    if (static_cast<u32>(tail) > static_cast<u32>(s->chunk)) tail = s->chunk;
    s->tail = tail;
    SndFile_Read(g, s->fd, target, static_cast<u32>(tail));
    // The toggle stays as it is, because the data from the loop start goes into the rest of this
    // same half. The kSndReadLoop step flips it.
    s->read_state = kSndReadTail;
  } else {
    SndFile_Read(g, s->fd, target, static_cast<u32>(s->chunk));
    s->read_state = kSndReadPending;
    // The next read goes to the other half.
    s->read_toggle ^= 1;
  }
}

// Moves an outstanding request on by one step. A plain read ends here; a tail read on a looping
// stream goes on to a seek to the loop start and then to a read that fills up the half.
void complete_read(Game g, SndStreamStateP s) {
  if (s->read_state <= kSndReadNone) return;
  const s32 r = poll(g, s);
  if (r == kPollFailed) {
    s->read_state = kSndReadNone;  // the half keeps what arrived; the stream plays on
    return;
  }
  if (r != 0) return;
  switch (s->read_state) {
    case kSndReadPending:
      os::sceKernelDcacheWritebackAll(g);
      s->read_state = kSndReadNone;
      break;
    case kSndReadTail: {
      // loop_start is in samples and is rounded up to a whole block: sample 1000 gives 1027 / 28 =
      // 36 blocks, so byte 576.
      const s32 loop_byte = (s->loop_start + 27) / kStreamLoaderSamplesPerBlock * kStreamLoaderBlockBytes;
      os::sceKernelDcacheWritebackAll(g);
      if (s->loop_start == -1) {
        // Without a loop nothing follows the tail, so no more reads are scheduled.
        s->read_state = kSndReadDone;
      } else {
        // The seek goes to the start of the interleave unit that holds the loop byte, not to the
        // byte itself. For loop byte 4992, interleave 2048 and stereo that is 2 * 2048 * 2 = 8192
        // bytes behind the header. SndStream_Refill skips the remaining 896 bytes when it copies.
        const s64 at = static_cast<s64>(s->file_offset) + kSndStreamHeaderBytes +
                       static_cast<s64>(s->interleave) * (loop_byte / s->interleave) * s->channels;
        SndFile_Seek(g, s->fd, at, 0);
        s->read_state = kSndReadLoop;
      }
      break;
    }
    case kSndReadLoop: {
      // The space behind the tail in the same half: a chunk of 32768 and a tail of 4096 leave
      // 28672 bytes. If the tail filled the half, nothing is read now, and the next scheduled read
      // continues from the loop start.
      const s32 n = s->chunk - s->tail;
      if (n == 0) {
        s->read_state = kSndReadNone;
      } else {
        SndFile_Read(g, s->fd, read_half(s) + static_cast<u32>(s->tail), static_cast<u32>(n));
        s->read_state = kSndReadPending;
      }
      // This comes after read_half was used above, so the rest lands in the tail's half and the
      // following read in the other.
      s->read_toggle ^= 1;
      break;
    }
    default: break;
  }
}

// The chain from the open to streaming, one finished request per step. Each step issues the next
// request and returns, so the caller never blocks on the file; p and now matter to the refill
// alone.
void load_step(Game g, SndStreamStateP s, s32 p, s32 now) {
  switch (s->load_step) {
    case kSndLoadOpen: {
      const s32 r = poll(g, s);
      // A failed open leaves a descriptor to give back. It is closed whatever close_on_stop says,
      // so that the next start opens by name.
      if (r == kPollFailed) {
        os::sceIoClose(g, s->fd);
        s->fd = -1;
        s->state = kSndStreamIdle;
        s->load_step = kSndLoadIdle;
      } else if (r == 0) {
        if (s->file_offset >= 1) {
          SndFile_Seek(g, s->fd, s->file_offset, 0);
          s->load_step = kSndLoadSeek;
        } else {
          SndFile_Read(g, s->fd, g_SndStreamHeader.addr, kSndStreamHeaderBytes);
          s->load_step = kSndLoadHeader;
        }
      }
      return;
    }
    // Used when SndStream_OpenFile finds the file still open. The seek is issued here and polled
    // within the same step.
    case kSndLoadSeekAgain:
      SndFile_Seek(g, s->fd, s->file_offset, 0);
      s->load_step = kSndLoadSeek;
      [[fallthrough]];
    case kSndLoadSeek:
      if (poll(g, s) == 0) {
        SndFile_Read(g, s->fd, g_SndStreamHeader.addr, kSndStreamHeaderBytes);
        s->load_step = kSndLoadHeader;
      }
      return;
    case kSndLoadHeader: {
      s64 got = 0;
      // A short header keeps the stream loading until it is stopped.
      if (poll(g, s, &got) == 0 && got >= static_cast<s64>(kSndStreamHeaderBytes)) parse_header(g, s);
      return;
    }
    case kSndLoadStartSeek:
      if (poll(g, s) == 0) {
        // Both halves can be read in full, since parse_header accepted the start position only
        // with that much data behind it.
        SndFile_Read(g, s->fd, s->read_buffer, static_cast<u32>(2 * s->chunk));
        s->load_step = kSndLoadFirstRead;
      }
      return;
    case kSndLoadFirstRead:
      if (poll(g, s) != 0) return;
      os::sceKernelDcacheWritebackAll(g);
      // The state has to be tested before the next line overwrites it. A stream paused during
      // loading therefore becomes ready and waits for SndStream_Begin, like a prepared one.
      s->load_step = s->state == kSndStreamPaused || s->hold == 1 ? kSndLoadHold : kSndLoadStartVoices;
      s->state = kSndStreamReady;
      if (s->load_step != kSndLoadHold) return;
      [[fallthrough]];
    case kSndLoadHold:
      // SndStream_Begin changes just the state; this test is where the change takes effect and the
      // voices get started.
      if (s->state != kSndStreamPlaying) return;
      s->load_step = kSndLoadStartVoices;
      [[fallthrough]];
    case kSndLoadStartVoices: start_voices(g, s); return;
    case kSndLoadStreaming: refill_ahead(g, s, p, now); return;
    default: return;
  }
}

}  // namespace

GAME_BODY(SndStream_OpenFile, s32, Ptr<const char> name, s32 offset, s32 hold) {
  const SndStreamStateP s = stream_loader_first();
  if (s->load_step != kSndLoadIdle) return kSndErrStreamRefused;  // a load or a close still runs
  if (s->fd == -1) {
    // The open finishes later: the kSndLoadOpen step polls for its result. A negative descriptor
    // is refused here with the stream left as it was.
    const s32 fd = SndFile_Open(g, name, 1, 0);
    if (fd < 0) return kSndErrStreamRefused;
    s->fd = fd;
    s->load_step = kSndLoadOpen;
  } else {
    // name is not used on this path.
    s->load_step = kSndLoadSeekAgain;  // the open file is sought again at the new offset
  }
  s->state = kSndStreamLoading;
  s->volume = k_SndStreamOpenVolume;
  s->tail = -1;
  s->file_offset = offset;
  s->hold = hold;
  s->reading = 1;
  s->end_reached = 0;
  // This also sets laps to 0, which ends any lap restart that was still due.
  clear_positions(s);
  return 0;
}

GAME_BODY(SndStream_Service, s32) {
  const SndStreamStateP s = stream_loader_first();
  // SndStream_Refill counts a lap at each loop. On the second, when under 5500 ms are left and no
  // read is outstanding, a fade is started that stops the stream at its end. Reading is switched
  // off as well, so the file is free for the restart's seek.
  if (s->laps == kFadingLap) {
    const s32 total = SndStream_BytesToMs(g, 0, s->data_size);
    const s32 played = SndStream_BytesToMs(g, 0, s->played);
    if (total - played < kLapFadeLead && s->read_state == kSndReadNone) {
      SndStream_FadeOut(g, 0, kLapFadeMs);
      s->reading = 0;
      s->laps = kRestartLap;
    }
  }
  // After that fade the stream turns idle with its file open, and the load starts over from the
  // header. clear_positions puts laps back to 0, so the same cycle can repeat.
  if (s->laps >= kRestartLap && s->state == kSndStreamIdle) {
    // Again from the top, with the file still open.
    s->reading = 1;
    SndFile_Seek(g, s->fd, s->file_offset, 0);
    s->load_step = kSndLoadSeek;
    s->state = kSndStreamLoading;
    s->tail = -1;
    s->volume = k_SndStreamLapVolume;
    s->end_reached = 0;
    s->hold = 0;
    clear_positions(s);
  }
  SndStream_FeedVoice(g);
  return 0;
}

GAME_BODY(SndStream_FeedVoice, void) {
  const SndStreamStateP s = stream_loader_first();
  if (s->state == kSndStreamIdle) return;
  // Keying off happens once, on the first step after the stop; the closing step afterwards just
  // waits.
  if (s->state == kSndStreamStopping && s->load_step != kSndLoadClosing) {
    SndLib_RequestKeyOff(g, kSndStreamLeftVoice);
    SndLib_RequestKeyOff(g, kSndStreamRightVoice);
    SndLib_LimitRemove(g, kSndStreamLeftVoice);
    SndLib_LimitRemove(g, kSndStreamRightVoice);
    if (s->laps >= kRestartLap) {
      s->state = kSndStreamIdle;  // the file stays open for the restart
      s->load_step = kSndLoadIdle;
      return;
    }
    // With a request outstanding the file can't be closed or reused yet, so the stream stays in
    // the closing step until the poll reports an end.
    if ((s->load_step >= kSndLoadOpen && s->load_step <= kSndLoadFirstRead) || s->read_state > kSndReadNone) {
      s->load_step = kSndLoadClosing;
    } else {
      to_idle(g, s);
      return;
    }
  }
  if (s->load_step == kSndLoadClosing) {
    const s32 r = poll(g, s);
    if (r == kPollBusy) return;
    to_idle(g, s);
    if (r == kPollFailed) s->fd = -1;
    return;
  }
  // The voices play out what is buffered after the last read, so the end is taken from the left
  // voice and not from the file.
  if (s->read_state == kSndReadDone && SndLib_VoiceRecordOf(g, 0, kSndStreamLeftVoice)->state == 0) {
    s->state = kSndStreamIdle;
    s->load_step = kSndLoadIdle;
    close_if_asked(g, s);
    return;
  }
  s32 p = 0;
  s32 now = 0;
  if (s->load_step >= kSndLoadStreaming) {
    if (s->state != kSndStreamPaused) {
      const s32 size = s->voice_buffer_size;
      // Samples mixed become bytes, wrapped to the voice buffer. With a buffer of 12288, 28000
      // samples give 16000 bytes, so position 3712.
      now = guest_rem(
          g, guest_div(g, static_cast<s32>(*g_SndMixSamples), kStreamLoaderSamplesPerBlock) * kStreamLoaderBlockBytes,
          size);
      p = s->play_position;
      // Adding size before the remainder handles a wrap: from 12000 to 3712 is (3712 - 12000 +
      // 12288) = 4000 bytes played.
      s->played += guest_rem(g, now - p + size, size);
      s->play_position = now;
    }
    // This is how SndStream_SetVolume and the fades reach the voices. It also runs while the
    // stream is paused.
    for (s32 voice : {kSndStreamLeftVoice, kSndStreamRightVoice}) SndLib_VoiceRecordOf(g, 0, voice)->volume = s->volume;
    schedule_read(g, s);
    complete_read(g, s);
  }
  load_step(g, s, p, now);
}

GAME_BODY(SndStream_SetupVoices, void, s32 voice) {
  (void)voice;  // always 29 and 30
  const SndStreamStateP s = stream_loader_first();
  const s32 group = s->group_word & 0xFF;
  for (auto [v, pan_offset] :
       {std::pair{kSndStreamLeftVoice, -kVoicePanSpread}, {kSndStreamRightVoice, kVoicePanSpread}}) {
    GuestFrame frame(g);
    // SndLib_LimitAlloc fills this in, and SndLib_LimitEnter further down needs it to enter the
    // voice.
    const Ptr<s32> place = frame.alloc<s32>();
    SndLib_LimitAlloc(g, kStreamPriority, place, 0);
    const SndVoiceRecordP rec = SndLib_VoiceRecordOf(g, 0, v);
    rec->state = kSndVoiceStarting;
    rec->age = 0;
    rec->limit_group = 0;
    rec->curve = 1;
    rec->group = static_cast<u8>(group);
    rec->send_group = static_cast<u8>(s->send_word & 0xFF);
    rec->send_level = static_cast<u8>(s->level_word & 0xFF);
    rec->entry_flag = 1;
    rec->volume_offset = 0.0f;
    rec->base_pitch = kUnityPitch;
    rec->volume_scale = static_cast<f32>(s->header_volume) / k_SndStreamHeaderVolumeDivisor;
    rec->base_pan = static_cast<s16>(s->base_pan);
    rec->base_pitch_offset = 0;
    rec->volume_factor = k_SndStreamNeutralFactor;
    rec->volume = s->volume;
    rec->param_a = static_cast<s16>(pan_offset);
    rec->param_b = 0;
    rec->start_pan = static_cast<s16>(s->base_pan + pan_offset);
    rec->sas_pitch = kUnityPitch;
    // An inactive group along the chain leaves the chain unwritten: the neutral factor then.
    f32 factor = k_SndStreamNeutralFactor;
    if (group < kNoGroup) {
      const SndGroupChainP chain = frame.alloc<SndGroupChain>();
      if (SndLib_GroupChain(g, static_cast<s16>(group), chain) >= 0) factor = chain->volume;
    }
    const s32 level = SndLib_VolumeCurve(g, 1, alx_trunc_w_s(rec->volume_scale * factor * k_SndStreamLevelScale)) * 16;
    rec->last_level = static_cast<s16>(level);
    const Ptr<s32> gains = frame.alloc<s32>(2);
    SndLib_PanGains(g, s->base_pan + pan_offset, gains, gains + 1);
    // Gains count in 256ths: a gain of 128 on a level of 2048 gives 1024.
    const s32 left = gains[0] * level / 256;
    const s32 right = gains[1] * level / 256;
    rec->last_left = static_cast<s16>(left);
    rec->last_right = static_cast<s16>(right);
    rec->last_send_left = rec->last_send_right = 0;
    SndLib_MarkKeyOn(g, v);
    SndLib_LimitEnter(g, kStreamPriority, *place, 0, v);
    Sas_SetSimpleADSR(g, v, kAdsr1, kAdsr2);
    Sas_SetVolume(g, v, left, right, 0, 0);
    Sas_SetPitch(g, v, kUnityPitch);
  }
}

GAME_BODY(SndStream_Refill, void, s32 segment) {
  const SndStreamStateP s = stream_loader_first();
  const s32 seg = s->seg;
  const s32 at = segment * seg;
  if (s->data_size >= seg + s->stream_position) {
    SndStream_CopyFromRing(g, s->ring_position, seg, at);
    // The ring wraps at chunk because the read buffer of 2 * chunk bytes holds chunk bytes for
    // each of two channels.
    s->ring_position = guest_rem(g, s->ring_position + seg, s->chunk);
    s->stream_position += seg;
    return;
  }
  // What is left of the data, from 0 up to less than a segment.
  const s32 n = std::clamp(s->data_size - s->stream_position, 0, seg);
  SndStream_CopyFromRing(g, s->ring_position, n, at);
  if (s->loop_start == -1) {
    s->stream_position = 0;
    // The end flag goes on the last block copied; with nothing copied that is the block
    // before this segment, the data's last.
    const s32 end = at + n >= kStreamLoaderBlockBytes
                        ? (at + n) / kStreamLoaderBlockBytes * kStreamLoaderBlockBytes - 15
                        : s->voice_buffer_size - 15;
    // With at 4096 and n 1000 the last whole block ends at 5088, so the flag goes to 5073. With n
    // 0 it goes to 4081, in the segment before.
    mark_block(s, end, kFlagEnd);
    s->end_reached = 1;
    s->state = kSndStreamStopping;
    return;
  }
  // The tail is followed by the data from the loop start, read after the tail.
  const s32 loop_byte = (s->loop_start + 27) / kStreamLoaderSamplesPerBlock * kStreamLoaderBlockBytes;
  // How far the loop start lies inside its unit; the data in the ring begins at the unit's start.
  const s32 r = loop_byte % kLoopUnit;
  // The loop data begins in the unit after the one where the tail ends. With ring_position 0, n
  // 1696 and loop byte 4992, r is 896 and q is 0 + 2048 + 896 = 2944.
  const s32 q = guest_rem(g, (s->ring_position + n) / kLoopUnit * kLoopUnit + kLoopUnit + r, s->chunk);
  // The played count jumps back with the loop, so the time left that SndStream_Service computes
  // belongs to the current lap.
  s->played = loop_byte;
  SndStream_CopyFromRing(g, q, seg - n, at + n);
  s->ring_position = guest_rem(g, q + seg - n, s->chunk);
  s->stream_position = loop_byte + (seg - n) + r - kLoopUnit;
  s->laps += 1;
  // Lets schedule_read recognise the data's end again on the new lap.
  s->tail = -1;
}

GAME_BODY(SndStream_CopyFromRing, s32, s32 source, s32 count, s32 destination) {
  const SndStreamStateP s = stream_loader_first();
  if (source + count <= s->chunk) {
    SndStream_CopyBlocks(g, s->channels, source, count, destination, s->interleave);
  } else {
    // A copy across the ring's end is made in two parts: with chunk 32768, source 30720 and count
    // 4096, 2048 bytes come from 30720 and 2048 from 0.
    const s32 first_part = s->chunk - source;
    SndStream_CopyBlocks(g, s->channels, source, first_part, destination, s->interleave);
    SndStream_CopyBlocks(g, s->channels, 0, count - first_part, destination + first_part, s->interleave);
  }
  return count;
}

// De-interleaves count per-channel bytes from ring position source into both voice buffers at
// destination. Every copy stays inside the read buffer and the voice buffers.
GAME_BODY(SndStream_CopyBlocks, s32, s32 channels, s32 source, s32 count, s32 destination, s32 interleave) {
  const SndStreamStateP s = stream_loader_first();
  if (interleave <= 0) return 0;
  s32 copied = 0;
  while (count > 0) {
    // Turns a one-channel position into a place in the interleaved buffer. For source 5000,
    // interleave 2048 and stereo, unit is 2 and offset 904, so the left bytes are at 9096 and the
    // right ones at 11144; at most 1144 bytes are copied before the next unit.
    const s32 unit = source / interleave;
    const s32 offset = source - unit * interleave;
    const s32 from = channels * unit * interleave + offset;
    const s32 right_from = from + (channels == 2 ? interleave : 0);
    s32 n = std::min(count, interleave - offset);
    // right_from is never below from, so this one limit covers both channels.
    n = std::min({n, s->read_buffer_size - right_from, s->voice_buffer_size - destination - copied});
    if (n <= 0 || from < 0 || destination + copied < 0) break;
    const u32 to = static_cast<u32>(destination + copied);
    libc::memcpy(g, Ptr<void>(s->left_buffer + to), Ptr<const void>(s->read_buffer + static_cast<u32>(from)),
                 static_cast<u32>(n));
    if (channels == 2)
      libc::memcpy(g, Ptr<void>(s->right_buffer + to), Ptr<const void>(s->read_buffer + static_cast<u32>(right_from)),
                   static_cast<u32>(n));
    count -= n;
    source += n;
    copied += n;
  }
  return copied;
}
