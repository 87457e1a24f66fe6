// The replay-aware sound calls: each plays its sound live unless a replay plays, and records
// it while a replay is recorded. A looping sound keeps a replay sound channel so that the
// replay can move and stop it.
#include "game/engine/math/random.h"
#include "game/player/player.h"
#include "game/player/player_sounds.h"
#include "game/replay/replay_record.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "runtime/core/alx.h"

namespace {

// The two sounds that play one time in three.
constexpr u32 kRareSounds[] = {0x30000095, 0x30000098};
// Marks a recorded start whose caller gave a variant; the event keeps the plain id plus this bit,
// not the variant number.
constexpr u32 kViewDependent = 0x80000000u;

// The voice a caller's handle names: channels through the table, 255 none, others themselves.
s32 resolve(s32 handle) {
  // Callers turn away negative handles first, since one would index before the table here.
  if (handle < static_cast<s32>(kReplaySoundChannels)) return *g_ReplaySndChannels[handle];
  if (handle <= 254) return -1;  // no channel of the table
  if (handle == kReplayNoChannel) return -1;
  return handle;
}

// Drops the fraction, then keeps the low 16 bits: 300.7 gives 300, and 70000 gives 4464.
u16 cut16(f32 v) { return static_cast<u16>(alx_trunc_w_s(v)); }

}  // namespace

GAME_BODY(ReplaySnd_StopAllChannels, void) {
  for (s32 i = 0; i < static_cast<s32>(kReplaySoundChannels); ++i)
    if (*g_ReplaySndChannels[i] != -1) {
      Snd_StopSe(g, g_SoundManager.ptr(), *g_ReplaySndChannels[i]);
      *g_ReplaySndChannels[i] = -1;
    }
}

GAME_BODY(Replay_PlaySound, s32, u32 id, Vec4P pos, Vec4P vel, Vec4P rot, s8 variant, f32 near, f32 far) {
  // Two draws in three end here with -1, before anything is recorded, so a replay holds just the
  // starts that were heard.
  for (u32 rare : kRareSounds)
    if (id == rare && Rand_Next(g) % 3 != 0) return -1;
  const bool looping = (Snd_GetSeFlags(g, g_SoundManager.ptr(), id) & kSndLoopFlag) != 0;
  s32 voice = -1;
  if (!*g_ReplayPlaying) {
    // The variant is an offset on the id: 0x30000010 with variant 2 plays 0x30000012. A negative
    // variant plays the id itself.
    const u32 played = variant >= 0 ? id + static_cast<u32>(variant) : id;
    voice = near > 0.0f && far > 0.0f ? Player_PlayDistanceSe(g, played, pos, vel.addr(), rot.addr(), near, far)
                                      : Sfx_Trigger(g, g_SoundManager.ptr(), played, pos, vel.addr(), rot.addr());
  }
  // While a replay plays, voice is still -1, so the call ends here. Outside recording the caller
  // gets the voice itself.
  if (!*g_ReplayRecording || voice < 0) return voice;
  // A loop gets a channel that later calls can name. A one-shot gets 255, which resolve() turns
  // into no voice.
  const s32 handle = looping ? ReplaySnd_AllocChannel(g, voice) : kReplayNoChannel;
  GuestFrame frame(g);
  const Ptr<u8> ev = frame.alloc<u8>(replay_event_bytes(kReplayEventSoundStart));
  // The placement fills bytes 0 to 23, so the event's own fields begin at 24.
  ReplaySnd_PackPlacement(g, ev.addr(), pos, vel, rot);
  ev.store<u16>(24, cut16(near));
  ev.store<u16>(26, cut16(far));
  ev.store<u32>(28, id | (variant >= 0 ? kViewDependent : 0));
  ev.store<u8>(32, static_cast<u8>(handle));
  ev.store<u8>(33, 0);
  // Without a player transform the event is left out, but the handle is still returned and the
  // live sound goes on.
  if (const ObjectP player = *g_PlayerTransform)
    Replay_RecordEvent(g, player, kReplayEventSoundStart, ev.addr(), replay_event_bytes(kReplayEventSoundStart));
  return handle;
}

GAME_BODY(Replay_UpdateSound, void, s32 handle, Vec4P pos, u32 velocity, u32 direction, u32 parameter, u32 pitch,
          f32 volume) {
  // Odd frames are skipped for the recording and the live voice alike, so both move at half rate.
  if (handle < 0 || (Replay_GetFrameCounter(g) & 1) != 0) return;
  if (*g_ReplayRecording) {
    GuestFrame frame(g);
    const Ptr<u8> ev = frame.alloc<u8>(replay_event_bytes(kReplayEventSoundMove));
    ReplaySnd_PackPlacement(g, ev.addr(), pos, Ptr<const Vec4>(velocity), Ptr<const Vec4>(direction));
    ev.store<u8>(24, static_cast<u8>(alx_trunc_w_s(volume * kReplaySoundVolumeScale)));
    ev.store<u8>(25, static_cast<u8>(parameter));
    ev.store<s16>(26, static_cast<s16>(pitch));
    ev.store<u8>(28, static_cast<u8>(handle));
    ev.store<u8>(29, 0);
    ev.store<u16>(30, 0);
    if (const ObjectP player = *g_PlayerTransform)
      Replay_RecordEvent(g, player, kReplayEventSoundMove, ev.addr(), replay_event_bytes(kReplayEventSoundMove));
  }
  if (*g_ReplayPlaying) return;
  const s32 voice = resolve(handle);
  if (voice < 0) return;
  // At or below the threshold just the placement changes; volume, pan and pitch keep their last
  // values.
  if (volume > kReplaySoundVolumeThreshold) {
    Snd_UpdateSe3D(g, g_SoundManager.ptr(), voice, pos, SndVecP(velocity), SndVecP(direction), volume,
                   SndPan<s32>(static_cast<s32>(parameter)), SndPitch<s32>(static_cast<s32>(pitch)));
  } else {
    Snd_SetSePosition(g, g_SoundManager.ptr(), voice, pos, SndVecP(velocity), SndVecP(direction));
  }
}

GAME_BODY(Replay_StopSound, void, s32 handle) {
  if (handle < 0) return;
  if (*g_ReplayRecording) {
    GuestFrame frame(g);
    const Ptr<u8> ev = frame.alloc<u8>(2);
    ev.store<u8>(0, static_cast<u8>(handle));
    if (const ObjectP player = *g_PlayerTransform)
      Replay_RecordEvent(g, player, kReplayEventSoundStop, ev.addr(), replay_event_bytes(kReplayEventSoundStop));
  }
  if (*g_ReplayPlaying) return;
  // The voice is looked up before the channel is freed, because the table entry is what links the
  // handle to it.
  const s32 voice = resolve(handle);
  if (voice >= 0) Snd_StopSe(g, g_SoundManager.ptr(), voice);
  if (handle < static_cast<s32>(kReplaySoundChannels)) ReplaySnd_FreeChannel(g, handle);
}
