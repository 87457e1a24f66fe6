// The music and voice-stream controller: wrappers over voice stream 0 and ATRAC
// slot 0 that remember what was last started, so that the tick can start a
// queued stream once the previous one has stopped, restart either kind after a
// power suspend, fade the music out over a number of ticks, release a stream
// held ready and resume a paused one.
#include "game/sound/manager/stream_control.h"

#include "game/engine/config/config.h"
#include "game/libc/libc.h"
#include "game/sound/lib/mix_groups.h"
#include "game/sound/manager/manager.h"
#include "game/sound/stream/atrac.h"
#include "game/sound/stream/voice_stream.h"

namespace {

// Fades are given in frames at this rate.
constexpr s32 kFramesPerSecond = 30;
// The mix group the music plays in, and the one the countdown restores.
constexpr u8 kMusicGroup = 6;
constexpr u8 kStreamGroup = 0;

// Formats `name` into the record's name buffer. The game formats with sprintf
// and no bound; here the text is cut at the buffer's room. The tick's restart
// passes the buffer itself: the name it holds is the formatted one already and
// stays as it is. Another name inside the buffer is copied out first, so the
// buffer is never formatted from itself.
void store_name(Game g, SndStreamCtlP ctl, Ptr<char> scratch, Ptr<const char> name) {
  const Ptr<char> buffer = ctl.at(&SndStreamCtl::name);
  const u32 start = buffer.addr(), end = start + kSndStreamNameRoom;
  if (name.addr() == start) return;
  if (name.addr() > start && name.addr() < end) {
    const u32 n = end - name.addr();
    libc::memcpy(g, scratch, name, n);
    scratch[n - 1] = 0;
    name = scratch;
  }
  libc::snprintf(g, buffer, kSndStreamNameRoom, k_SndStreamNameFormat, name);
}

}  // namespace

// ---- voice streams ----

GAME_BODY(Snd_StreamPlay, s32, SndStreamCtlP ctl, s32 stream, Ptr<const char> name) {
  GuestFrame frame(g);
  const Ptr<char> scratch = frame.alloc<char>(kSndStreamNameRoom);
  if (Snd_StreamIsBusy(g, ctl, 0) != kSndStreamIdle) {
    Snd_StreamOpenByName(g, ctl, name, 0);
    return 0;
  }
  store_name(g, ctl, scratch, name);
  const s32 r = SndStream_Start(g, stream, ctl.at(&SndStreamCtl::name), 0);
  Snd_ApplyMusicVolume(g, ctl);
  ctl->countdown = 0;
  ctl->atrac_size = 0;
  return r;
}

GAME_BODY(Snd_StreamOpenByName, s32, SndStreamCtlP ctl, Ptr<const char> name, s32 fadeFrames) {
  GuestFrame frame(g);
  const Ptr<char> scratch = frame.alloc<char>(kSndStreamNameRoom);
  if (Snd_StreamIsBusy(g, ctl, 0) == kSndStreamIdle) return 0;
  Snd_StreamStop(g, ctl, fadeFrames);
  store_name(g, ctl, scratch, name);
  ctl->pending = kSndStreamPendingVoice;
  return 0;
}

GAME_BODY(Snd_StreamStop, s32, SndStreamCtlP ctl, s32 fadeFrames) {
  ctl->pending = kSndStreamPendingNone;
  if (Snd_StreamIsBusy(g, ctl, 0) == kSndStreamPlaying && fadeFrames > 0)
    return SndStream_FadeOut(g, 0, (fadeFrames / kFramesPerSecond) * 1000);
  if (fadeFrames == -1) return SndStream_StopAll(g, 0);
  return Snd_StreamStopNow(g, ctl, 0);
}

GAME_BODY(Snd_StreamStopNow, s32, SndStreamCtlP, s32 stream) { return SndStream_Stop(g, stream); }

GAME_BODY(Snd_StreamReleaseHeld, s32, SndStreamCtlP, s32 stream) { return SndStream_Begin(g, stream); }

GAME_BODY(Snd_StreamIsBusy, u16, SndStreamCtlP, s32 stream) {
  GuestFrame frame(g);
  const SndStreamInfoP info = frame.alloc<SndStreamInfo>();
  info->state = kSndStreamIdle;
  SndStream_GetInfo(g, stream, info);
  return info->state;
}

GAME_BODY(Snd_StreamGetStatus, u16, SndStreamCtlP ctl) { return Snd_StreamIsBusy(g, ctl, 0); }

GAME_BODY(Snd_StreamSetPaused, s32, SndStreamCtlP ctl, s32 stream, s32 paused) {
  const s32 r = SndStream_SetPaused(g, stream, paused);
  ctl->paused = static_cast<u8>(paused);
  return r;
}

// ---- the music ----

GAME_BODY(Snd_ApplyMusicVolume, s32, SndStreamCtlP) {
  const f32 v = static_cast<f32>(Config_GetMusicVolume(g, g_Config.ptr())) / k_SndMusicVolumeDivisor;
  SndAtrac_SetVolume(g, 0, v);
  return SndLib_SetGroupVolume(g, kMusicGroup, v);
}

GAME_BODY(Snd_AtracPlay, s32, SndStreamCtlP ctl, s32 slot, u32 data, s32 size) {
  if (SndAtrac_GetState(g, 0) != kSndAtracIdle) return -1;
  ctl->atrac_data = data;
  ctl->atrac_size = size;
  const s32 r = SndAtrac_Start(g, slot, data, size);
  Snd_ApplyMusicVolume(g, ctl);
  return r;
}

GAME_BODY(Snd_AtracFadeOut, s32, SndStreamCtlP ctl, s32, s32 frames) {
  const s32 s = SndAtrac_GetState(g, 0);
  if (s == kSndAtracIdle || s == kSndAtracFinishing) return -1;
  ctl->fade_volume = static_cast<f32>(Config_GetMusicVolume(g, g_Config.ptr())) / k_SndMusicFadeDivisor;
  // A paused music, or one not yet outputting, stops at once: there is nothing
  // to hear fading.
  if (frames < 1 || ctl->fade_volume <= k_SndMusicFadeStopLevel || s == kSndAtracPaused || s < kSndAtracOutputting) {
    Snd_AtracStopSlot(g, ctl, 0);
    return 0;
  }
  ctl->fade_step = ctl->fade_volume / static_cast<f32>(frames);
  return ctl->fade_volume > 0.0f ? 1 : 0;
}

GAME_BODY(Snd_AtracStopSlot, s32, SndStreamCtlP, s32 slot) { return SndAtrac_RequestStop(g, slot); }

GAME_BODY(Snd_AtracGetState, s32, SndStreamCtlP) { return SndAtrac_GetState(g, 0); }

GAME_BODY(Snd_AtracStop, s32, SndStreamCtlP ctl) {
  const s32 s = SndAtrac_GetState(g, 0);
  if (s == kSndAtracIdle) return 1;
  if (s != kSndAtracFinishing) Snd_AtracStopSlot(g, ctl, 0);
  return 0;
}

// ---- the tick ----

GAME_BODY(Snd_StreamControlTick, s32, SndStreamCtlP ctl) {
  GuestFrame frame(g);
  const SndStreamInfoP info = frame.alloc<SndStreamInfo>();

  switch (Snd_StreamIsBusy(g, ctl, 0)) {
    case kSndStreamIdle:
      if (ctl->pending == kSndStreamPendingVoice && *g_SndSuspended == 0) {
        Snd_StreamPlay(g, ctl, 0, ctl.at(&SndStreamCtl::name));
        ctl->pending = kSndStreamPendingNone;
      }
      break;
    case kSndStreamReady:
      if (ctl->paused == 0) Snd_StreamReleaseHeld(g, ctl, 0);
      break;
    case kSndStreamPaused:
      if (ctl->countdown > 0) {
        ctl->countdown = static_cast<s8>(ctl->countdown - 1);
        if (ctl->countdown == 0) Snd_StreamSetPaused(g, ctl, 0, 0);
      }
      break;
    case kSndStreamPlaying: {
      if (ctl->countdown > 0) {
        ctl->countdown = static_cast<s8>(ctl->countdown - 1);
        if (ctl->countdown == 0) SndLib_SetGroupVolume(g, kStreamGroup, k_SndStreamGroupVolume);
      }
      if (*g_SndSuspended != 0) {
        Snd_StreamStop(g, ctl, 0);
        ctl->pending = kSndStreamPendingVoice;
        break;
      }
      SndStream_GetInfo(g, 0, info);
      const s32 played = info->played;
      // The position went back: the stream looped (the volume is applied again)
      // or started over from nothing, which restarts it from its name.
      if (played < ctl->atrac_size) {
        if (played > 0) {
          Snd_ApplyMusicVolume(g, ctl);
        } else {
          Snd_StreamStop(g, ctl, 0);
          ctl->pending = kSndStreamPendingVoice;
        }
      }
      ctl->atrac_size = played;
      break;
    }
    default: break;
  }

  if (SndAtrac_GetState(g, 0) != kSndAtracIdle) {
    if (*g_SndSuspended != 0) {
      Snd_AtracStopSlot(g, ctl, 0);
      ctl->pending = kSndStreamPendingAtrac;
    } else if (0.0f < ctl->fade_step) {
      ctl->fade_volume -= ctl->fade_step;
      if (k_SndMusicFadeFloor < ctl->fade_volume) {
        SndAtrac_SetVolume(g, 0, ctl->fade_volume);
      } else {
        ctl->fade_step = 0.0f;
        SndAtrac_RequestStop(g, 0);
        Snd_ApplyMusicVolume(g, ctl);  // the slot gets the option volume back for the next music
      }
    }
  } else if (ctl->pending == kSndStreamPendingAtrac && *g_SndSuspended == 0) {
    Snd_AtracPlay(g, ctl, 0, ctl->atrac_data, ctl->atrac_size);
    ctl->pending = kSndStreamPendingNone;
  }
  return 0;
}
