// The voice streams' entry points: set-up, starts, begin, stops, pause, fades, volume and
// position settings, and the queries.
#include "game/sound/stream/voice_stream.h"

#include <algorithm>

#include "game/libc/libc.h"
#include "game/sound/lib/mixer.h"
#include "game/sound/lib/voices.h"
#include "runtime/core/alx.h"

namespace {

// 64 bytes is one data cache line of the PSP's CPU, so a buffer starts on a line of its own.
constexpr u32 kVoiceStreamBufferAlign = 64;
constexpr u32 kUmdReady = 0x20;
constexpr s32 kMaxStreams = 1;  // the record array holds one stream
constexpr s32 kAllStreams = -1;
constexpr u32 kVoiceStreamSamplesPerBlock = 28;
constexpr u32 kVoiceStreamBlockBytes = 16;
constexpr u32 kStartAlign = 4096;

SndStreamStateP stream_at(s32 s) { return g_SndStreams[s]; }
SndStreamStateP voice_stream_first() { return g_SndStreams[0]; }
// The count is what SndStream_Init stored, so after an Init with 0 no index passes.
bool voice_stream_index_ok(s32 s) { return s >= 0 && s < *g_SndStreamCount; }
// Entries the game calls without an index check still stay inside the record array.
bool in_array(s32 s) { return s >= 0 && s < kMaxStreams; }

// step is the volume change per millisecond, remaining the milliseconds to go. A delay below 1
// means the fade runs at once.
void set_fade(f32 current, f32 step, s32 remaining, s32 delay, s32 stop_at_end) {
  g_SndStreamFade->current = current;
  g_SndStreamFade->step = step;
  g_SndStreamFade->remaining = remaining;
  g_SndStreamFade->delay = delay;
  g_SndStreamFade->stop_at_end = stop_at_end;
}

// The fade-in of a start or a begin: from 0 by level / ms per millisecond.
void voice_stream_fade_in(f32 level, s32 ms) { set_fade(0.0f, level / static_cast<f32>(ms), ms, -1, 0); }

// Puts one stream into its stopping state; the next service step keys its voices off and
// closes or waits for outstanding I/O.
void stop_one(SndStreamStateP s) {
  // An idle stream stays idle, as the stopping state would start the key-off steps for nothing.
  // The fade is dropped so that it can't act on a stream started later.
  if (s->state != kSndStreamIdle) s->state = kSndStreamStopping;
  g_SndStreamFade->remaining = 0;
  g_SndStreamFade->stop_at_end = 0;
}

// The close flag is set before the state, and it stays set for later stops until SndStream_SetFlag
// clears it.
s32 stop(s32 stream, bool close) {
  if (stream == kAllStreams) {
    for (s32 s = 0; s < std::min(*g_SndStreamCount, kMaxStreams); ++s) {
      if (close) stream_at(s)->close_on_stop = 1;
      stop_one(stream_at(s));
    }
    return 0;
  }
  if (!voice_stream_index_ok(stream)) return kSndErrNoStream;
  if (close) stream_at(stream)->close_on_stop = 1;
  stop_one(stream_at(stream));
  return 0;
}

using StopFn = s32 (*)(Game, s32);
s32 stop_all(Game g, s32 s) { return SndStream_StopAll(g, s); }
s32 stop_close(Game g, s32 s) { return SndStream_Stop(g, s); }

// Fades a stream that can be heard and stops one that can't. For kAllStreams there is no fade:
// streams that aren't ready-and-waiting are stopped at once.
s32 fade_out(Game g, s32 stream, s32 ms, s32 delay, bool stop_reading, StopFn stop_with) {
  if (stream == kAllStreams) {
    for (s32 s = 0; s < std::min(*g_SndStreamCount, kMaxStreams); ++s)
      if (stream_at(s)->state != kSndStreamReady) stop_with(g, s);
    return 0;
  }
  if (!in_array(stream)) return kSndErrNoStream;
  const SndStreamStateP s = stream_at(stream);
  switch (s->state) {
    case kSndStreamLoading:
    case kSndStreamReady:
      // Nothing is audible yet, so the stream is stopped immediately; the caller gets the state
      // error because no fade was started.
      stop_with(g, stream);
      s->state = kSndStreamStopping;
      return kSndErrStreamState;
    case kSndStreamPlaying:
    case kSndStreamPaused:
      // From volume 1.0 over 1000 ms the step is -0.001 per millisecond. ms has to be above 0,
      // since SndStream_FadeTick does nothing when remaining is 0. The last argument makes the end
      // of the fade stop the stream.
      set_fade(s->volume, (0.0f - s->volume) / static_cast<f32>(ms), ms, delay, 1);
      if (stop_reading) s->reading = 0;
      return 0;
    default: return kSndErrStreamState;
  }
}

// Shared by the plain and the prepared start, which differ in the hold flag handed to
// SndStream_OpenFile.
s32 start(Game g, s32 stream, Ptr<const char> name, s32 offset, bool prepare) {
  if (!voice_stream_index_ok(stream)) return kSndErrNoStream;
  const SndStreamStateP s = stream_at(stream);
  if (s->state != kSndStreamIdle) {
    SndStream_StopAll(g, stream);
    if (!prepare) s->volume = k_SndStreamRestartVolume;
    // If a request is still outstanding the load step stays at closing, SndStream_OpenFile
    // refuses, and the caller has to start again later.
    SndStream_Service(g);  // a stop with nothing outstanding completes at once
  }
  // A fade left from the previous stream would otherwise change the new one's volume or stop it.
  g_SndStreamFade->delay = -1;
  g_SndStreamFade->stop_at_end = 0;
  g_SndStreamFade->remaining = 0;
  return SndStream_OpenFile(g, name, offset, prepare ? 1 : 0);
}

}  // namespace

GAME_BODY(SndStream_Init, s32, s32 count) {
  // The record array has room for one stream. A count of 0 is accepted and leaves the record
  // untouched.
  if (count > kMaxStreams) return kSndErrStreamRefused;
  *g_SndStreamCount = count;
  const SndStreamStateP s = voice_stream_first();
  if (count == 1) {
    s->state = kSndStreamIdle;
    s->fd = -1;
    s->volume = k_SndStreamInitVolume;
    s->elapsed_ms = s->reading = s->end_reached = 0;
  }
  // The drive's condition is read once directly, because the callback registered below reports
  // later changes.
  s->umd_not_ready = os::sceUmdCheckMedium(g) == 0 ? 1 : 0;
  *g_SndStreamUmdCallbackId = os::sceKernelCreateCallback(g, k_SndStreamUmdCallbackName, SndStream_UmdCallback.addr, 0);
  os::sceUmdRegisterUMDCallBack(g, *g_SndStreamUmdCallbackId);
  return 0;
}

GAME_BODY(SndStream_UmdCallback, s32, s32 count, u32 status, u32 argument) {
  (void)count;
  (void)argument;
  // The kernel runs this on the thread that created the callback, while that thread waits in a
  // call that allows callbacks. It therefore just stores a flag for others to read.
  voice_stream_first()->umd_not_ready = (status & kUmdReady) == 0 ? 1 : 0;
  return 0;
}

// Sets sizes but allocates nothing, so it has to come before SndStream_AllocBuffers. A chunk of
// 32768 and a seg of 4096 give a read buffer of 65536 bytes and voice buffers of 12288.
GAME_BODY(SndStream_Configure, s32, s32 stream, s32 chunk, s32 seg, u8 flag) {
  if (!voice_stream_index_ok(stream)) return kSndErrNoStream;
  const SndStreamStateP s = stream_at(stream);
  s->config_flag = flag;
  s->read_buffer_size = 2 * chunk;
  s->voice_buffer_size = 3 * seg;
  s->chunk = chunk;
  s->seg = seg;
  return 0;
}

// The sizes come from SndStream_Configure. The read buffer holds interleaved file data, and the
// two voice buffers hold the separated channels.
GAME_BODY(SndStream_AllocBuffers, s32) {
  const SndStreamStateP s = voice_stream_first();
  s->read_buffer = libc::memalign(g, kVoiceStreamBufferAlign, static_cast<u32>(s->read_buffer_size)).addr();
  s->left_buffer = libc::memalign(g, kVoiceStreamBufferAlign, static_cast<u32>(s->voice_buffer_size)).addr();
  s->right_buffer = libc::memalign(g, kVoiceStreamBufferAlign, static_cast<u32>(s->voice_buffer_size)).addr();
  return 0;
}

GAME_BODY(SndStream_SetFlag, void, s32 stream, s32 flag) {
  // With the flag at 0 a stop leaves the file open, and the next start seeks in it.
  if (in_array(stream)) stream_at(stream)->close_on_stop = flag != 0 ? 1 : 0;
}

GAME_BODY(SndStream_Shutdown, s32) {
  SndStream_StopAll(g, kAllStreams);
  const SndStreamStateP s = voice_stream_first();
  libc::free(g, Ptr<void>(s->read_buffer));
  libc::free(g, Ptr<void>(s->left_buffer));
  libc::free(g, Ptr<void>(s->right_buffer));
  return 0;
}

GAME_BODY(SndStream_Start, s32, s32 stream, Ptr<const char> name, s32 offset) {
  return start(g, stream, name, offset, false);
}

// The stream loads and then stays ready, with no voice started, until SndStream_Begin.
GAME_BODY(SndStream_Prepare, s32, s32 stream, Ptr<const char> name, s32 offset) {
  return start(g, stream, name, offset, true);
}

GAME_BODY(SndStream_Play, s32, s32 stream, Ptr<const char> name, s32 offset) {
  return SndStream_Start(g, stream, name, offset);
}

GAME_BODY(SndStream_StartFadeIn, s32, s32 stream, Ptr<const char> name, s32 offset, s32 ms) {
  SndStream_Start(g, stream, name, offset);
  // The fade must be set after the start, which clears the fade fields.
  voice_stream_fade_in(k_SndStreamStartFadeLevel, ms);
  return 0;
}

GAME_BODY(SndStream_PlayFadeIn, s32, s32 stream, Ptr<const char> name, s32 offset, s32 ms) {
  return SndStream_StartFadeIn(g, stream, name, offset, ms);
}

GAME_BODY(SndStream_Begin, s32, s32 stream) {
  if (stream == kAllStreams) {
    // Unlike the single-stream path below, this sets the state without testing for ready.
    for (s32 s = 0; s < std::min(*g_SndStreamCount, kMaxStreams); ++s) stream_at(s)->state = kSndStreamPlaying;
    return 0;
  }
  if (!voice_stream_index_ok(stream)) return kSndErrNoStream;
  const SndStreamStateP s = stream_at(stream);
  if (s->state != kSndStreamReady) return kSndErrStreamState;
  // The voices don't start here: the next service step finds the playing state in its hold step
  // and starts them.
  s->state = kSndStreamPlaying;
  return 0;
}

GAME_BODY(SndStream_BeginFadeIn, s32, s32 stream, s32 ms) {
  SndStream_Begin(g, stream);
  voice_stream_fade_in(k_SndStreamBeginFadeLevel, ms);
  return 0;
}

// A stream with close-on-stop set is stopped as SndStream_Stop stops it: the flag is already
// set, so the steps are the same.
GAME_BODY(SndStream_StopAll, s32, s32 stream) { return stop(stream, false); }

GAME_BODY(SndStream_Stop, s32, s32 stream) { return stop(stream, true); }

GAME_BODY(SndStream_SetPaused, s32, s32 stream, s32 pause) {
  if (!in_array(stream)) return 0;
  const SndStreamStateP s = stream_at(stream);
  if (pause == 1) {
    // Loading, ready and playing streams can be paused.
    if (s->state >= kSndStreamLoading && s->state <= kSndStreamPlaying) {
      s->state = kSndStreamPaused;
      SndStream_PauseVoices(g, 1);
    }
  } else if (pause == 0 && s->state == kSndStreamPaused) {
    // Before the hold step no voices have been started, so going back to loading lets the load run
    // on by itself.
    if (s->load_step < kSndLoadHold) {
      s->state = kSndStreamLoading;  // still loading: the voices are not touched
    } else {
      s->state = kSndStreamPlaying;
      SndStream_PauseVoices(g, 0);
    }
  }
  return 0;
}

GAME_BODY(SndStream_FadeOut, s32, s32 stream, s32 ms) { return fade_out(g, stream, ms, -1, false, stop_all); }

GAME_BODY(SndStream_FadeOutAndClose, s32, s32 stream, s32 ms) { return fade_out(g, stream, ms, -1, false, stop_close); }

GAME_BODY(SndStream_FadeOutDelayed, s32, s32 stream, s32 delay_ms, s32 ms) {
  return fade_out(g, stream, ms, delay_ms, true, stop_all);
}

GAME_BODY(SndStream_FadeTo, s32, s32 stream, s32 ms, f32 target) {
  if (stream != 0) return kSndErrNoStream;
  GuestFrame frame(g);
  const SndStreamInfoP info = frame.alloc<SndStreamInfo>();
  // SndStream_GetInfo returns the load step on success, so the test is for a negative value rather
  // than for anything but 0.
  if (SndStream_GetInfo(g, 0, info) < 0) return kSndErrStreamRefused;
  // The starting volume is recovered from the scaled integer in the info record. From 0.5 to a
  // target of 1.0 in 500 ms the step is 0.001 per millisecond.
  const f32 current = static_cast<f32>(info->volume) / k_SndStreamFadeToDivisor;
  set_fade(current, (target - current) / static_cast<f32>(ms), ms, -1, 0);
  return 0;
}

GAME_BODY(SndStream_CancelFade, s32, s32 stream) {
  if (stream != 0) return kSndErrNoStream;
  // stop_at_end is 1 here without effect, because SndStream_FadeTick looks at it only while
  // remaining is above 0. The volume stays where the fade had brought it.
  set_fade(0.0f, 0.0f, 0, -1, 1);
  return 0;
}

// Expects the milliseconds since the last call. The delay runs down first, and the tick that uses
// it up does not fade yet.
GAME_BODY(SndStream_FadeTick, s32, s32 elapsed_ms) {
  const Ptr<SndStreamFade> f = g_SndStreamFade.ptr();
  if (f->delay >= 1) {
    f->delay -= elapsed_ms;
    return 0;
  }
  if (f->remaining > 0) {
    f->current += static_cast<f32>(elapsed_ms) * f->step;
    // A fade can run past its end by part of a tick: 1000 ms in ticks of 16 takes 63 ticks, or
    // 1008 ms, and reaches -0.008 from 1.0. SndStream_SetVolume turns that into 0.
    SndStream_SetVolume(g, 0, f->current);
    f->remaining -= elapsed_ms;
    if (f->remaining < 1 && f->stop_at_end) SndStream_StopAll(g, 0);
  }
  return 0;
}

GAME_BODY(SndStream_SetVolume, s32, s32 stream, f32 volume) {
  if (!voice_stream_index_ok(stream)) return kSndErrNoStream;
  // The value is only stored; the next SndStream_FeedVoice on a streaming load copies it to both
  // voices.
  stream_at(stream)->volume = volume < 0.0f ? 0.0f : volume;
  return 0;
}

GAME_BODY(SndStream_SetPan, s32, s32 stream, s32 pan) {
  if (!voice_stream_index_ok(stream)) return kSndErrNoStream;
  if (pan < -128 || pan > 128) return kSndErrStreamRefused;
  stream_at(stream)->pan_offset = pan;
  return 0;
}

// Useful between the open, which clears the request, and the moment the header is parsed. Once the
// stream is ready or playing the call is refused.
GAME_BODY(SndStream_SetStartPosition, s32, s32 stream, u32 samples) {
  if (!voice_stream_index_ok(stream)) return kSndErrNoStream;
  const SndStreamStateP s = stream_at(stream);
  if (s->state == kSndStreamReady || s->state == kSndStreamPlaying) return kSndErrStreamRefused;
  // Samples become whole blocks and are then rounded down to 4096 bytes: 100000 samples are 3571
  // blocks, or 57136 bytes, which gives 53248.
  const s32 bytes =
      static_cast<s32>((samples / kVoiceStreamSamplesPerBlock * kVoiceStreamBlockBytes) & ~(kStartAlign - 1));
  s->played = bytes;
  s->start_request = bytes;
  return 0;
}

GAME_BODY(SndStream_SetUserHalf, s32, s32 stream, u16 value) {
  if (!voice_stream_index_ok(stream)) return kSndErrNoStream;
  stream_at(stream)->user_half = value;
  return 0;
}

GAME_BODY(SndStream_SetUserWord, s32, s32 stream, s16 value) {
  if (!voice_stream_index_ok(stream)) return kSndErrNoStream;
  stream_at(stream)->user_word = value;
  return 0;
}

GAME_BODY(SndStream_CheckIndex, s32, s32 stream) { return voice_stream_index_ok(stream) ? 0 : kSndErrNoStream; }

GAME_BODY(SndStream_GetInfo, s32, s32 stream, SndStreamInfoP info) {
  if (!voice_stream_index_ok(stream)) return kSndErrNoStream;
  const SndStreamStateP s = stream_at(stream);
  // The stream keeps its own copy of these three values, so the query writes to the stream's
  // record as well as to the caller's.
  s->info_data_size = s->data_size;
  s->info_rate = s->rate;
  s->info_volume = static_cast<u16>(alx_trunc_w_s(s->volume * k_SndStreamInfoVolumeScale));
  info->data_size = s->data_size;
  info->rate = s->rate;
  info->byte8 = s->info_byte;
  info->config_flag = s->config_flag;
  info->user_word = s->user_word;
  info->state = s->state;
  info->user_half = s->user_half;
  info->volume = s->info_volume;
  info->pan = static_cast<u16>(s->pan_base + static_cast<u16>(s->pan_offset));
  info->word24 = s->unused24;
  info->word28 = s->unused28;
  info->played = s->played;
  info->word36 = s->unused36;
  // Before the stream is ready this field holds kSndErrStreamState instead of a length.
  info->total_ms = SndStream_BytesToMs(g, stream, s->data_size);
  return s->load_step;
}

// bytes counts one channel. The rate comes from the header, so the conversion is refused until the
// stream is ready.
GAME_BODY(SndStream_BytesToMs, s32, s32 stream, s32 bytes) {
  if (!voice_stream_index_ok(stream)) return kSndErrNoStream;
  if (stream_at(stream)->state < kSndStreamReady) return kSndErrStreamState;
  const s32 rate = voice_stream_first()->rate;
  if (rate <= 0) return kSndErrStreamState;
  if (bytes <= 16) return 0;
  // A partial block is dropped: 16000 bytes are 1000 blocks, or 28000 samples, which at a rate of
  // 44100 is 634 ms.
  const f32 samples = static_cast<f32>(bytes / 16) * static_cast<f32>(kVoiceStreamSamplesPerBlock);
  return static_cast<s32>(samples / static_cast<f32>(rate) * k_SndStreamMsPerSecond);
}

GAME_BODY(SndStream_GetElapsedMs, s32, s32 stream) { return in_array(stream) ? stream_at(stream)->elapsed_ms : 0; }

GAME_BODY(SndStream_AddElapsed, s32, s32 elapsed_ms) {
  // Time spent loading isn't counted; the clock starts once the load step has reached streaming.
  if (voice_stream_first()->load_step >= kSndLoadStreaming) voice_stream_first()->elapsed_ms += elapsed_ms;
  return 0;
}

GAME_BODY(SndStream_IsEndReached, s32) { return voice_stream_first()->end_reached; }
GAME_BODY(SndStream_GetPaddedSize, s32) { return voice_stream_first()->padded_size; }
GAME_BODY(SndStream_IsMediumMissing, s32) { return voice_stream_first()->umd_not_ready; }
GAME_BODY(SndStream_NoOpA, s32) { return 0; }
GAME_BODY(SndStream_NoOpB, s32) { return 0; }
GAME_BODY(SndStream_NoOpC, void) {}

GAME_BODY(SndStream_PauseVoices, void, s32 pause) {
  const SndStreamStateP s = voice_stream_first();
  for (s32 voice : {kSndStreamLeftVoice, kSndStreamRightVoice}) {
    const SndVoiceRecordP rec = SndLib_VoiceRecordOf(g, 0, voice);
    if (pause) {
      // The sample counter is kept here and put back on resume, so the play position continues
      // where it stood. Without that the refills would jump ahead of the voices by the length of
      // the pause.
      s->saved_samples = static_cast<s32>(*g_SndMixSamples);
      rec->sas_pitch = 1;  // the lowest pitch: the voice barely moves and the clock stands
    } else {
      rec->sas_pitch = 0x1000;
      *g_SndMixSamples = static_cast<u32>(s->saved_samples);
    }
    SndLib_MarkPitch(g, voice);
  }
}
