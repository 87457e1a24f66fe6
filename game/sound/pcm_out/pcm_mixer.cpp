// The PCM output library's software mixer: eight channels playing VAG ADPCM or 16-bit PCM
// buffers (or streams from a feed routine), mixed by the output thread in chunks of 28 frames
// into two alternating 448-frame buffers for the library's own audio channel. Volume changes
// apply at once; a start of a playing channel, a stop and a pause become request bits with a
// pending record that the mixer applies after a 112-frame fade-out.
#include "game/sound/pcm_out/pcm_out.h"

#include <algorithm>

namespace {

// The pause between polls while no channel is active; output that blocks paces the thread only
// when there is something to play.
constexpr u32 kNoChannelSleepUs = 10000;
constexpr s32 kFullLevel = 127;
constexpr s32 kUnity = 4096;
constexpr u32 kVagBlock = 16;
constexpr u32 kMonoChunkBytes = 56;
// VAG data uses predictors 0..4 and shifts 0..12; larger values are clamped to them.
constexpr u32 kMaxPredictor = 4;
// Keeps the decoder's 1 << (18 - s) at 64 or more, so the smallest nibble step is still one whole
// sample unit after the >> 6.
constexpr u32 kMaxShift = 12;

// VAG block flags.
constexpr s32 kVagLoopEnd = 3;
constexpr s32 kVagLoopStart = 6;
// The decoder writes no samples for this flag, so callers clear the output chunk before decoding.
constexpr s32 kVagEnd = 7;

bool channel_ok(u32 c) { return c < static_cast<u32>(kPcmOutSoftChannels); }
PcmOutChannelP channel(u32 c) { return g_PcmOutChannels[static_cast<s32>(c)]; }
PcmOutChannelP pending(u32 c) { return g_PcmOutPending[static_cast<s32>(c)]; }
// Level 127 gives exactly 4096 and level 64 gives 2064, the fraction being dropped.
s32 scale_volume(u32 v) { return static_cast<s32>(v * 4096 / 127); }
// A stored volume (0..4096) as a level 0..127.
s32 level_of(s32 v) {
  if (v <= 0) return 0;
  // Undoes scale_volume for every level 0..127. Level 127 is stored as 4096, where a plain v / 32
  // would give 128; level 3 is stored as 96, where (v - 1) / 32 would give 2.
  return v < 128 ? v / 32 : (v - 1) / 32;
}
s16 clamp16(s32 v) { return static_cast<s16>(std::clamp(v, -32768, 32767)); }

// A play with the given stored volumes: at once on an idle channel, after a fade-out on a
// playing one.
void pcm_mixer_play(u32 c, s32 left, s32 right) {
  const PcmOutChannelP ch = channel(c);
  const bool playing = ch->active != 0;
  // Buffer, size and mode are not part of a start, so a playing channel restarts the same data
  // from offset 0. A second play during the fade overwrites the pending values.
  const PcmOutChannelP to = playing ? pending(c) : ch;
  to->active = 1;
  to->position = 0;
  to->left = left;
  to->right = right;
  to->carried_a = to->carried_b = 0;
  to->history1 = to->history2 = 0;
  // Raised after the pending fields are written, because PcmOut_MixInto copies them when the fade
  // runs out.
  if (playing) ch->flags |= kPcmOutFading | kPcmOutStartPending;
}

s32 play_checked(u32 c, u32 left, u32 right, u32 limit, bool scaled) {
  if (!channel_ok(c)) return kPcmOutErrChannel;
  if (left > limit || right > limit) return kPcmOutErrVolume;
  const PcmOutChannelP ch = channel(c);
  // Only a stream may have no buffer, since its samples come from the feed routine.
  if (ch->buffer == 0 && !(ch->flags & kPcmOutStream)) return kPcmOutErrBuffer;
  if (scaled) {
    pcm_mixer_play(c, scale_volume(left), scale_volume(right));
  } else {
    pcm_mixer_play(c, static_cast<s32>(left), static_cast<s32>(right));
  }
  return 0;
}

// The loop-flag rule of the looping modes, after the block at pos was decoded.
void follow_loop_flags(PcmOutChannelP ch, s32 flag, s32 pos) {
  if (flag == kVagLoopEnd) {
    // The block carrying the flag has already been decoded and is heard before the jump. With a
    // loop start at 32 and the end flag at 96, the next read is at 32; without a start flag it is
    // at 0, as set-up left it. The decoder history carries across the jump.
    ch->loop_end = pos;
    ch->position = ch->loop_start;
  } else if (flag == kVagLoopStart) {
    ch->loop_start = pos;
    ch->position = pos + static_cast<s32>(kVagBlock);
  } else {
    ch->position = pos + static_cast<s32>(kVagBlock);
  }
}

s32 decode_at(Game g, PcmOutChannelP ch, u32 out, s32 pos) {
  // The caller must ensure that a whole block lies at pos; nothing is checked here.
  guest_copy(g_PcmOutBlockScratch.addr, ch->buffer + static_cast<u32>(pos), kVagBlock, kVagBlock);
  return PcmOut_DecodeVagBlock(g, out, g_PcmOutBlockScratch.addr, ch.at(&PcmOutChannel::history1),
                               ch.at(&PcmOutChannel::history2));
}

void stop_here(PcmOutChannelP ch) {
  // Buffer, size and volumes stay, so the channel can be played again without a new set-up.
  ch->active = 0;
  ch->position = 0;
}

// Copies n bytes of the channel's buffer from offset from to out + at.
void copy_pcm(PcmOutChannelP ch, u32 out, u32 at, s32 from, s32 n) {
  // PcmOut_ReadPcm passes remainders that can be zero, for instance when the chunk is already
  // full.
  if (n <= 0) return;
  guest_copy(out + at, ch->buffer + static_cast<u32>(from), static_cast<u32>(n), kPcmOutChunkBytes - at);
}

}  // namespace

GAME_BODY(PcmOut_SetupChannel, s32, u32 c, u32 buffer, u32 size, u32 flags) {
  if (!channel_ok(c)) return kPcmOutErrChannel;
  if (size > kPcmOutMaxBuffer) return kPcmOutErrSize;
  const PcmOutChannelP ch = channel(c);
  // Set-up rewrites the live record directly, so it is refused while the mixer may be reading it.
  // A channel that is fading out still counts as active.
  if (ch->active) return kPcmOutErrPlaying;
  if (flags & kPcmOutStream) {
    if (buffer != 0) return kPcmOutErrBuffer;
    if (size != 0) return kPcmOutErrSize;
  } else {
    if (buffer == 0) return kPcmOutErrBuffer;
    if (size == 0) return kPcmOutErrSize;
  }
  ch->buffer = buffer;
  ch->size = static_cast<s32>(size);
  // Replaces the whole word, so a request bit left from earlier use goes too unless the caller
  // passes it.
  ch->flags = flags;
  ch->left = ch->right = kUnity;
  ch->fade_length = kPcmOutFadeFrames;
  ch->loop_start = ch->loop_end = ch->active = ch->position = ch->setup_word = 0;
  ch->carried_a = ch->carried_b = ch->history1 = ch->history2 = ch->fade_position = 0;
  return 0;
}

GAME_BODY(PcmOut_SetChannelMode, s32, u32 c, u32 mode) {
  if (!channel_ok(c)) return kPcmOutErrChannel;
  // Mode 0, play once without following loop flags, can be chosen only through the set-up flags.
  if (mode != 1 && mode != 2) return kPcmOutErrMode;
  const PcmOutChannelP ch = channel(c);
  ch->flags = (ch->flags & ~kPcmOutModeMask) | mode;
  return 0;
}

GAME_BODY(PcmOut_PlayChannel, s32, u32 c, u32 left, u32 right) { return play_checked(c, left, right, 127, true); }

GAME_BODY(PcmOut_PlayChannelRaw, s32, u32 c, u32 left, u32 right) {
  return play_checked(c, left, right, kUnity, false);
}

GAME_BODY(PcmOut_StopChannel, s32, u32 c) {
  if (!channel_ok(c)) return kPcmOutErrChannel;
  const PcmOutChannelP ch = channel(c);
  const PcmOutChannelP to = ch->active ? pending(c) : ch;
  if (ch->active) {
    to->active = 0;
    ch->flags |= kPcmOutFading | kPcmOutStopPending;
  }
  // A paused channel is inactive, so this rewinds it at once and a later resume begins at the
  // start of the buffer.
  to->position = 0;
  to->carried_a = to->carried_b = to->history1 = to->history2 = 0;
  return 0;
}

GAME_BODY(PcmOut_StopAllChannels, s32) {
  // Active channels are only asked to stop; they go on playing until their fade-outs finish.
  for (u32 c = 0; c < kPcmOutSoftChannels; ++c) PcmOut_StopChannel(g, c);
  return 0;
}

GAME_BODY(PcmOut_PauseChannel, s32, u32 c) {
  if (!channel_ok(c)) return kPcmOutErrChannel;
  const PcmOutChannelP ch = channel(c);
  if (ch->active) {
    // Only the active flag is prepared: the mixer leaves the position alone for a pause, so a
    // resume continues after the faded part.
    pending(c)->active = 0;
    ch->flags |= kPcmOutFading | kPcmOutPausePending;
  }
  return 0;
}

GAME_BODY(PcmOut_ResumeChannel, s32, u32 c) {
  if (!channel_ok(c)) return kPcmOutErrChannel;
  const PcmOutChannelP ch = channel(c);
  // Paused and finished channels look alike here; a finished one has position 0 and so plays from
  // the beginning.
  if (!ch->active) ch->active = 1;
  return 0;
}

GAME_BODY(PcmOut_SetChannelVolume, s32, u32 c, u32 left, u32 right) {
  if (!channel_ok(c)) return kPcmOutErrChannel;
  if (left > 127 || right > 127) return kPcmOutErrVolume;
  // Written to the live record. If a start is pending, its own volumes replace these when the fade
  // ends.
  channel(c)->left = scale_volume(left);
  channel(c)->right = scale_volume(right);
  return 0;
}

GAME_BODY(PcmOut_GetChannelVolume, s32, u32 c, Ptr<s32> left, Ptr<s32> right) {
  if (!channel_ok(c)) return kPcmOutErrChannel;
  if (!left || !right) return kPcmOutErrVolume;
  *left = level_of(channel(c)->left);
  *right = level_of(channel(c)->right);
  return 0;
}

GAME_BODY(PcmOut_SetChannelVolumeRaw, s32, u32 c, u32 left, u32 right) {
  if (!channel_ok(c)) return kPcmOutErrChannel;
  if (left > static_cast<u32>(kUnity) || right > static_cast<u32>(kUnity)) return kPcmOutErrVolume;
  channel(c)->left = static_cast<s32>(left);
  channel(c)->right = static_cast<s32>(right);
  return 0;
}

GAME_BODY(PcmOut_GetChannelVolumeRaw, s32, u32 c, Ptr<s32> left, Ptr<s32> right) {
  if (!channel_ok(c)) return kPcmOutErrChannel;
  if (!left || !right) return kPcmOutErrVolume;
  *left = channel(c)->left;
  *right = channel(c)->right;
  return 0;
}

GAME_BODY(PcmOut_GetChannelRemaining, s32, u32 c, Ptr<s32> result) {
  if (!channel_ok(c)) return kPcmOutErrChannel;
  if (!result) return kPcmOutErrResult;
  // The result is in bytes, not frames. Paused channels and streams both give 0.
  const PcmOutChannelP ch = channel(c);
  *result = ch->active && ch->buffer != 0 ? ch->size - ch->position : 0;
  return 0;
}

GAME_BODY(PcmOut_IsChannelPlaying, s32, u32 c) {
  if (!channel_ok(c)) return kPcmOutErrChannel;
  // Stays nonzero through the fade-out of a stop or pause, until the mixer applies the request.
  return channel(c)->active;
}

GAME_BODY(PcmOut_OutputThread, s32, u32 arg_size, PcmOutThreadArgsP args) {
  (void)arg_size;
  // The channel comes from the thread's own copy of the block.
  const u32 out_channel = static_cast<u32>(args->channel);
  u32 b = 0;
  // The exit flag is read once per block, so a block already begun is still mixed and output while
  // PcmOut_StopThread waits.
  while (*g_PcmOutExit == 0) {
    const u32 buffer = g_PcmOutBuffers.addr + b * kPcmOutBlockBytes;
    // The first chunk doubles as the test for active channels. On 0 the buffer is dropped and b
    // stays, so the next try refills the same one.
    if (PcmOut_MixChunk(g, buffer) == 0) {
      os::sceKernelDelayThread(g, kNoChannelSleepUs);
      continue;
    }
    for (u32 k = 1; k < kPcmOutChunksPerBlock; ++k) PcmOut_MixChunk(g, buffer + k * kPcmOutChunkBytes);
    os::sceAudioOutputBlocking(g, out_channel, 0x8000, buffer);
    // The buffer just handed over is still being played, so the next block must go into the other
    // one.
    b = 1 - b;
  }
  os::sceAudioOutputBlocking(g, out_channel, 0, 0);
  os::sceKernelExitThread(g, 0);
  return 0;
}

GAME_BODY(PcmOut_MixChunk, s32, u32 chunk) {
  // PcmOut_MixInto adds to what is there, so the chunk has to start as silence.
  guest_fill(chunk, 0, kPcmOutChunkBytes, kPcmOutChunkBytes);
  s32 count = 0;
  for (u32 c = 0; c < kPcmOutSoftChannels; ++c) {
    const PcmOutChannelP ch = channel(c);
    if (!ch->active) continue;
    // Counted before reading, so a channel that ends within this chunk still makes the result
    // nonzero.
    ++count;
    if (ch->flags & kPcmOutStream) {
      // A stream without a feed routine plays silence rather than the last channel's samples.
      guest_fill(g_PcmOutScratch.ptr(), 0, kPcmOutChunkBytes);
      if (ch->feed != 0) {
        s32 r;
        if (ch->flags & kPcmOutPcm) {
          r = call_guest<PcmOutFeed>(g, ch->feed, c, g_PcmOutScratch.addr, kPcmOutChunkBytes, ch->feed_argument);
        } else {
          r = call_guest<PcmOutFeed>(g, ch->feed, c, g_PcmOutBlockScratch.addr, kVagBlock, ch->feed_argument);
          PcmOut_DecodeVagBlock(g, g_PcmOutScratch.addr, g_PcmOutBlockScratch.addr, ch.at(&PcmOutChannel::history1),
                                ch.at(&PcmOutChannel::history2));
        }
        if (r != 0) ch->active = 0;  // this chunk is still heard
      }
    } else if (ch->flags & kPcmOutPcm) {
      PcmOut_ReadPcm(g, c, g_PcmOutScratch.addr);
    } else {
      PcmOut_ReadAdpcm(g, c, g_PcmOutScratch.addr);
    }
    // All channels share the one scratch chunk, so each is mixed in before the next is read.
    PcmOut_MixInto(g, c, chunk, g_PcmOutScratch.addr);
  }
  return count;
}

GAME_BODY(PcmOut_ReadAdpcm, void, u32 c, u32 out) {
  guest_fill(out, 0, kPcmOutChunkBytes, kPcmOutChunkBytes);
  const PcmOutChannelP ch = channel(c);
  const u32 mode = ch->flags & kPcmOutModeMask;
  const s32 pos = ch->position;
  const s32 size = ch->size;
  // A partial block at the end is not decoded: with size 40, the blocks at 0 and 16 play and the
  // one at 32 counts as past the end.
  const bool past_end = pos + static_cast<s32>(kVagBlock) > size;
  switch (mode) {
    case 0:
      if (past_end) return stop_here(ch);
      ch->position = pos + static_cast<s32>(kVagBlock);
      decode_at(g, ch, out, pos);
      return;
    case 1: {
      if (size < static_cast<s32>(kVagBlock)) return;
      // Data that runs out without a loop-end flag wraps too, to the last loop start seen or to 0.
      const s32 at = past_end ? ch->loop_start : pos;
      ch->position = at;
      follow_loop_flags(ch, decode_at(g, ch, out, at), at);
      return;
    }
    case 2:
      if (size < static_cast<s32>(kVagBlock)) return;
      // Loop flags are followed as in mode 1, but running off the end stops the channel, so data
      // without loop flags plays once.
      if (past_end) return stop_here(ch);
      follow_loop_flags(ch, decode_at(g, ch, out, pos), pos);
      return;
    default: return;  // no such mode: silence, the channel stays active
  }
}

GAME_BODY(PcmOut_DecodeVagBlock, s32, u32 out, u32 block, Ptr<s32> history1, Ptr<s32> history2) {
  const u8 head = load<u8>(block);
  const s32 flag = load<u8>(block + 1);
  if (flag == kVagEnd) return flag;
  const u32 p = std::min<u32>(head >> 4, kMaxPredictor);
  const u32 s = std::min<u32>(head & 15, kMaxShift);
  const s32 f0 = *k_PcmOutVagF0[static_cast<s32>(p)];
  const s32 f1 = *k_PcmOutVagF1[static_cast<s32>(p)];
  s32 h1 = *history1;
  s32 h2 = *history2;
  for (u32 k = 2; k < kVagBlock; ++k) {
    const u8 byte = load<u8>(block + k);
    // The low nibble comes first; the 14 data bytes give 28 samples, exactly one mono chunk.
    for (u32 nibble : {byte & 15u, static_cast<u32>(byte >> 4)}) {
      // Sign-extends four bits: 7 stays 7, 9 becomes -7 and 15 becomes -1.
      const s32 n = static_cast<s32>(nibble << 28) >> 28;
      // The filter factors are in 64ths, hence the common >> 6. With no prediction, nibble -7 at
      // shift 4 gives -7 * 16384 >> 6 = -1792. The clamped value feeds the history, so an overflow
      // does not carry into later samples.
      const s32 sample = std::clamp((n * (1 << (18 - s)) + h1 * f0 + h2 * f1) >> 6, -32768, 32767);
      store<s16>(out, static_cast<s16>(sample));
      out += 2;
      h2 = h1;
      h1 = sample;
    }
  }
  *history1 = h1;
  *history2 = h2;
  return flag;
}

GAME_BODY(PcmOut_ReadPcm, void, u32 c, u32 out) {
  const PcmOutChannelP ch = channel(c);
  const s32 n = static_cast<s32>((ch->flags & kPcmOutStereo) ? kPcmOutChunkBytes : kMonoChunkBytes);
  const s32 pos = ch->position;
  const s32 size = ch->size;
  // Mode 1 alone has this bit, so PCM in mode 2 also plays once. PCM loops always return to byte 0
  // and ignore the loop points.
  if (!(ch->flags & 1)) {  // once
    if (size >= pos + n) {
      copy_pcm(ch, out, 0, pos, n);
      ch->position = pos + n;
    } else {
      guest_fill(out, 0, kPcmOutChunkBytes, kPcmOutChunkBytes);
      // With mono data, size 100 and position 56, the last 44 bytes are copied and 12 bytes of
      // silence follow. Data ending exactly on a chunk boundary takes one more, silent, chunk
      // before the channel stops.
      copy_pcm(ch, out, 0, pos, size - pos);
      stop_here(ch);
    }
    return;
  }
  // Also keeps the copying loop below from running forever on a size of 0.
  if (size <= 0) {  // nothing to loop over
    guest_fill(out, 0, kPcmOutChunkBytes, kPcmOutChunkBytes);
    return;
  }
  if (size < n) {
    // A buffer shorter than a chunk: its rest, then whole copies, then the start that completes
    // the chunk.
    s32 at = std::max(size - pos, 0);
    copy_pcm(ch, out, 0, pos, at);
    // For size 20, position 10 and a 56-byte chunk, at goes 10, 30, 50; the last 6 bytes come from
    // the start and the new position is 6.
    while (at + size <= n) {
      copy_pcm(ch, out, static_cast<u32>(at), 0, size);
      at += size;
    }
    copy_pcm(ch, out, static_cast<u32>(at), 0, n - at);
    ch->position = n - at;
  } else if (pos + n < size) {
    copy_pcm(ch, out, 0, pos, n);
    ch->position = pos + n;
  } else {
    // An exact fit lands here too: rest equals n, the second copy is empty and the position
    // returns to 0. With size 100, position 72 and n 56, 28 bytes come from each end and the
    // position becomes 28.
    const s32 rest = size - pos;
    copy_pcm(ch, out, 0, pos, rest);
    copy_pcm(ch, out, static_cast<u32>(rest), 0, n - rest);
    ch->position = n - rest;
  }
}

GAME_BODY(PcmOut_MixInto, void, u32 c, u32 chunk, u32 source) {
  const PcmOutChannelP ch = channel(c);
  const PcmOutChannelP to = pending(c);
  for (u32 i = 0; i < kPcmOutChunkFrames; ++i) {
    if (ch->flags & kPcmOutFading) {
      const s32 length = ch->fade_length;
      const s32 h = ch->fade_position;
      // Over 112 frames the level runs from 127 at h = 0 through 63 at h = 56 to 1 at h = 111. A
      // length of 0 gives silence and applies the request on this frame.
      const s32 level = length > 0 ? (length - h) * kFullLevel / length : 0;
      ch->fade_level = level > 0 ? level : 0;
      ch->fade_position = h + 1;
      // The source chunk was read before the request is applied, so frames after this point still
      // hold the old samples, at full level. A 112-frame fade begun on a chunk's first frame ends
      // on the last frame of the fourth chunk, which leaves none.
      if (h + 1 >= length) {
        ch->flags &= ~kPcmOutFading;
        ch->fade_position = 0;
        // A start is tested first, so it wins over a stop or pause requested during the same fade.
        if (ch->flags & kPcmOutStartPending) {
          ch->active = to->active;
          ch->position = to->position;
          ch->left = to->left;
          ch->right = to->right;
          ch->history1 = to->history1;
          ch->history2 = to->history2;
          ch->carried_a = to->carried_a;
          ch->carried_b = to->carried_b;
          ch->flags &= ~kPcmOutStartPending;
        } else if (ch->flags & kPcmOutStopPending) {
          ch->active = to->active;
          ch->position = to->position;
          ch->history1 = to->history1;
          ch->history2 = to->history2;
          ch->carried_a = to->carried_a;
          ch->carried_b = to->carried_b;
          ch->flags &= ~(kPcmOutStopPending | kPcmOutStartPending);
        } else if (ch->flags & kPcmOutPausePending) {
          ch->active = to->active;
          ch->flags &= ~(kPcmOutPausePending | kPcmOutStopPending | kPcmOutStartPending);
        }
      }
    } else {
      ch->fade_level = kFullLevel;
    }
    // At level 127 the stored volume passes unchanged; 4096 at level 63 gives 2031.
    const s32 gl = ch->left * ch->fade_level / kFullLevel;
    const s32 gr = ch->right * ch->fade_level / kFullLevel;
    s32 l;
    s32 r;
    // Decoded VAG is mono whatever the stereo flag says, so both flags are needed to read pairs.
    if ((ch->flags & (kPcmOutPcm | kPcmOutStereo)) == (kPcmOutPcm | kPcmOutStereo)) {
      l = load<s16>(source + 4 * i);
      r = load<s16>(source + 4 * i + 2);
    } else {
      l = r = load<s16>(source + 2 * i);
    }
    const u32 at = chunk + 4 * i;
    // Saturates after each channel is added, so loud sums clip instead of wrapping round, and the
    // order of channels can affect a clipped result.
    store<s16>(at, clamp16(load<s16>(at) + l * gl / kUnity));
    store<s16>(at + 2, clamp16(load<s16>(at + 2) + r * gr / kUnity));
  }
}
