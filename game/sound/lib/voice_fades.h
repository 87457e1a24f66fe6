// Voice fades: a per-voice ramp of a sound's volume in steps per millisecond, run by the
// library's update, with an optional stop at its end; and plays that start a sound with a
// fade-in.
#pragma once
#include "game/layer/game.h"
#include "game/sound/lib/sound_ids.h"
#include "game/sound/lib/voice_start.h"

struct GUEST_RECORD SndVoiceFade {
  f32 step;          // +0  volume per millisecond
  s32 left_ms;       // +4  the fade runs while this is above 0
  u32 stop;          // +8  1: stop the sound when the fade ends
  SndVoiceRefP ref;  // +12 the sound's reference
};
GUEST_LAYOUT(SndVoiceFade, 16, (step, 0), (left_ms, 4), (stop, 8), (ref, 12));
using SndVoiceFadeP = Ptr<SndVoiceFade>;

// Indexed by voice number; a fade whose voice is reused keeps acting on its reference.
GUEST_VAR(0x08b988b8, SndVoiceFade[32], g_SndVoiceFades);

// ---- Entry points (they pass g_SndVoiceFades) and operations ----
// The fade operations answer kSndErrVoiceRef for a null reference or one whose voice number is
// not 0..31. The operations' names are ours.
GAME_FN(0x089fc00c, SndLib_VoiceFade, s32, s32 ms, SndVoiceRefP ref, f32 target);
GAME_FN(0x089fc10c, SndVoiceFades_Fade, s32, SndVoiceFadeP fades, s32 ms, SndVoiceRefP ref, f32 target);
// Fades to silence and stops; a sound already silent is stopped at once.
GAME_FN(0x089fc0b8, SndLib_VoiceFadeOutStop, s32, s32 ms, SndVoiceRefP ref);
GAME_FN(0x089fc45c, SndVoiceFades_FadeOutStop, s32, SndVoiceFadeP fades, s32 ms, SndVoiceRefP ref);
GAME_FN(0x089fc0d4, SndLib_VoiceFadeCancel, s32, SndVoiceRefP ref);
GAME_FN(0x089fc520, SndVoiceFades_Cancel, s32, SndVoiceFadeP fades, SndVoiceRefP ref);
// Moves every running fade on by the elapsed time. The last step is not cut to the time left.
GAME_FN(0x089fc0f0, SndLib_VoiceFadeTick, void, s32 elapsed_ms);
GAME_FN(0x089fc56c, SndVoiceFades_Tick, void, SndVoiceFadeP fades, s32 elapsed_ms);
// Plays from silence to `volume` over ms. They differ at times of 0 and below: the plain play
// by number plays at full volume for 0 and refuses (kSndFail) a time below 0; the others stay
// silent for 0 and run no fade below 0.
GAME_FN(0x089fc028, SndLib_PlayByNumberFadeIn, s32, SndBank<u16> number, SndEntry<u16> entry, s32 ms, SndVoiceRefP ref,
        f32 volume);
GAME_FN(0x089fc1cc, SndVoiceFades_PlayByNumberFadeIn, s32, SndVoiceFadeP fades, SndBank<u16> number,
        SndEntry<u16> entry, s32 ms, SndVoiceRefP ref, f32 volume);
GAME_FN(0x089fc048, SndLib_PlayByNumberParamsFadeIn, s32, SndBank<u16> number, SndEntry<u16> entry, SndPan<s16> a,
        SndPitch<s16> b, s32 ms, SndVoiceRefP ref, f32 volume);
GAME_FN(0x089fc2b0, SndVoiceFades_PlayByNumberParamsFadeIn, s32, SndVoiceFadeP fades, SndBank<u16> number,
        SndEntry<u16> entry, SndPan<s16> a, SndPitch<s16> b, s32 ms, SndVoiceRefP ref, f32 volume);
GAME_FN(0x089fc070, SndLib_PlayBySlotFadeIn, s32, SndBank<u16> slot, SndEntry<u16> entry, s32 ms, SndVoiceRefP ref,
        f32 volume);
GAME_FN(0x089fc340, SndVoiceFades_PlayBySlotFadeIn, s32, SndVoiceFadeP fades, SndBank<u16> slot, SndEntry<u16> entry,
        s32 ms, SndVoiceRefP ref, f32 volume);
GAME_FN(0x089fc090, SndLib_PlayBySlotParamsFadeIn, s32, SndBank<u16> slot, SndEntry<u16> entry, SndPan<s16> a,
        SndPitch<s16> b, s32 ms, SndVoiceRefP ref, f32 volume);
GAME_FN(0x089fc3d0, SndVoiceFades_PlayBySlotParamsFadeIn, s32, SndVoiceFadeP fades, SndBank<u16> slot,
        SndEntry<u16> entry, SndPan<s16> a, SndPitch<s16> b, s32 ms, SndVoiceRefP ref, f32 volume);
