// Voice fades and the fade-in plays.
#include "game/sound/lib/voice_fades.h"

#include "game/sound/lib/play.h"
#include "game/sound/lib/voices.h"

namespace {

// One table serves every entry point; the operations take it as a parameter and share no other
// fade state.
SndVoiceFadeP fades() { return g_SndVoiceFades[0]; }

// The fade of the reference's voice; null for a null reference or a voice outside 0..31.
SndVoiceFadeP fade_of(SndVoiceFadeP table, SndVoiceRefP ref) {
  // The unsigned comparison rejects negative numbers along with large ones: voice −1 becomes
  // 4294967295 and fails the test against 32.
  if (!ref || static_cast<u32>(ref->voice) >= static_cast<u32>(kSndVoices)) return SndVoiceFadeP{};
  return table + ref->voice;
}

// Overwrites the whole record, so a new fade on a voice replaces the one that was running there.
// The reference is kept as a pointer and read again by each tick, so it must stay valid until the
// fade ends or is cancelled.
void set(SndVoiceFadeP f, f32 step, s32 ms, u32 stop, SndVoiceRefP ref) {
  f->step = step;
  f->left_ms = ms;
  f->stop = stop;
  f->ref = ref;
}

// After a play that returned 0: a fade from silence to the volume over ms.
void voice_fades_fade_in(SndVoiceFadeP table, SndVoiceRefP ref, s32 ms, f32 volume) {
  // A volume of 1.0 over 500 ms gives a step of 0.002 per millisecond. With a time of 0 or below,
  // left_ms is not above 0 either, so the tick skips the record and the step goes unused.
  if (const SndVoiceFadeP f = fade_of(table, ref)) set(f, volume / static_cast<f32>(ms), ms, 0, ref);
}

}  // namespace

// ---- entry points ----

GAME_BODY(SndLib_VoiceFade, s32, s32 ms, SndVoiceRefP ref, f32 target) {
  return SndVoiceFades_Fade(g, fades(), ms, ref, target);
}
GAME_BODY(SndLib_VoiceFadeOutStop, s32, s32 ms, SndVoiceRefP ref) {
  return SndVoiceFades_FadeOutStop(g, fades(), ms, ref);
}
GAME_BODY(SndLib_VoiceFadeCancel, s32, SndVoiceRefP ref) { return SndVoiceFades_Cancel(g, fades(), ref); }
GAME_BODY(SndLib_VoiceFadeTick, void, s32 elapsed_ms) { SndVoiceFades_Tick(g, fades(), elapsed_ms); }
GAME_BODY(SndLib_PlayByNumberFadeIn, s32, SndBank<u16> number, SndEntry<u16> entry, s32 ms, SndVoiceRefP ref,
          f32 volume) {
  return SndVoiceFades_PlayByNumberFadeIn(g, fades(), number, entry, ms, ref, volume);
}
GAME_BODY(SndLib_PlayByNumberParamsFadeIn, s32, SndBank<u16> number, SndEntry<u16> entry, SndPan<s16> a,
          SndPitch<s16> b, s32 ms, SndVoiceRefP ref, f32 volume) {
  return SndVoiceFades_PlayByNumberParamsFadeIn(g, fades(), number, entry, a, b, ms, ref, volume);
}
GAME_BODY(SndLib_PlayBySlotFadeIn, s32, SndBank<u16> slot, SndEntry<u16> entry, s32 ms, SndVoiceRefP ref, f32 volume) {
  return SndVoiceFades_PlayBySlotFadeIn(g, fades(), slot, entry, ms, ref, volume);
}
GAME_BODY(SndLib_PlayBySlotParamsFadeIn, s32, SndBank<u16> slot, SndEntry<u16> entry, SndPan<s16> a, SndPitch<s16> b,
          s32 ms, SndVoiceRefP ref, f32 volume) {
  return SndVoiceFades_PlayBySlotParamsFadeIn(g, fades(), slot, entry, a, b, ms, ref, volume);
}

// ---- operations ----

GAME_BODY(SndVoiceFades_Fade, s32, SndVoiceFadeP table, s32 ms, SndVoiceRefP ref, f32 target) {
  const SndVoiceFadeP f = fade_of(table, ref);
  if (!f) return kSndErrVoiceRef;
  // The ramp starts from the voice's present volume, not from an earlier fade's target. From 0.8
  // to 0.2 over 300 ms the step is −0.6 / 300 = −0.002.
  const f32 current = SndLib_GetVoiceVolume(g, ref);
  set(f, (target - current) / static_cast<f32>(ms), ms, 0, ref);
  return 0;
}

GAME_BODY(SndVoiceFades_FadeOutStop, s32, SndVoiceFadeP table, s32 ms, SndVoiceRefP ref) {
  const SndVoiceFadeP f = fade_of(table, ref);
  if (!f) return kSndErrVoiceRef;
  const f32 current = SndLib_GetVoiceVolume(g, ref);
  // A volume of 0 gives −0.0, which still counts as >= 0 in the test below and so takes the
  // immediate stop.
  f->step = -current / static_cast<f32>(ms);
  // Already silent: stopped now.
  if (f->step >= 0.0f) {
    SndLib_StopVoiceRef(g, ref);
    return 0;
  }
  f->left_ms = ms;
  f->stop = 1;
  f->ref = ref;
  return 0;
}

GAME_BODY(SndVoiceFades_Cancel, s32, SndVoiceFadeP table, SndVoiceRefP ref) {
  const SndVoiceFadeP f = fade_of(table, ref);
  if (!f) return kSndErrVoiceRef;
  // The sound plays on at the volume the last tick gave it. The reference may stay in the record,
  // since a left_ms of 0 is enough for the tick to skip it.
  f->step = 0.0f;
  f->left_ms = 0;
  f->stop = 0;
  return 0;
}

GAME_BODY(SndVoiceFades_Tick, void, SndVoiceFadeP table, s32 elapsed_ms) {
  for (s32 v = 0; v < kSndVoices; ++v) {
    const SndVoiceFadeP f = table + v;
    if (f->left_ms <= 0 || !f->ref) continue;
    const SndVoiceRefP ref = f->ref;
    // The new volume builds on the one in the reference, and no target is stored. A step of 0.002
    // with 16 ms elapsed adds 0.032.
    SndLib_SetVoiceVolume(g, ref, static_cast<f32>(elapsed_ms) * f->step + ref->volume);
    f->left_ms = f->left_ms - elapsed_ms;
    // The stop flag stays set.
    if (f->left_ms < 1 && f->stop) SndLib_StopVoiceRef(g, ref);
  }
}

GAME_BODY(SndVoiceFades_PlayByNumberFadeIn, s32, SndVoiceFadeP table, SndBank<u16> number, SndEntry<u16> entry, s32 ms,
          SndVoiceRefP ref, f32 volume) {
  if (ms < 0) return kSndFail;
  // Only a real fade starts silent; a time of 0 passes the requested volume straight to the play.
  const s32 r = SndLib_PlayByNumber(g, number, entry, SndPan<s16>(0), SndPitch<s16>(0), ref, ms == 0 ? volume : 0.0f);
  if (r != 0) return r;
  // The record is written even without a fade, because an older fade left on this voice number
  // would otherwise go on ticking.
  if (ms == 0) {
    // Full volume at once: no fade runs.
    if (const SndVoiceFadeP f = fade_of(table, ref)) set(f, volume, 0, 0, ref);
  } else {
    voice_fades_fade_in(table, ref, ms, volume);
  }
  return r;
}

GAME_BODY(SndVoiceFades_PlayByNumberParamsFadeIn, s32, SndVoiceFadeP table, SndBank<u16> number, SndEntry<u16> entry,
          SndPan<s16> a, SndPitch<s16> b, s32 ms, SndVoiceRefP ref, f32 volume) {
  // The play comes first because the fade is found through the voice number in the reference. A
  // failed play leaves the fade table untouched.
  const s32 r = SndLib_PlayByNumber(g, number, entry, a, b, ref, 0.0f);
  if (r == 0) voice_fades_fade_in(table, ref, ms, volume);
  return r;
}

GAME_BODY(SndVoiceFades_PlayBySlotFadeIn, s32, SndVoiceFadeP table, SndBank<u16> slot, SndEntry<u16> entry, s32 ms,
          SndVoiceRefP ref, f32 volume) {
  const s32 r = SndLib_PlayBySlotParams(g, slot, entry, SndPan<s16>(0), SndPitch<s16>(0), ref, 0.0f);
  if (r == 0) voice_fades_fade_in(table, ref, ms, volume);
  return r;
}

GAME_BODY(SndVoiceFades_PlayBySlotParamsFadeIn, s32, SndVoiceFadeP table, SndBank<u16> slot, SndEntry<u16> entry,
          SndPan<s16> a, SndPitch<s16> b, s32 ms, SndVoiceRefP ref, f32 volume) {
  const s32 r = SndLib_PlayBySlotParams(g, slot, entry, a, b, ref, 0.0f);
  if (r == 0) voice_fades_fade_in(table, ref, ms, volume);
  return r;
}
