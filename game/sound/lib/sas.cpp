// The SAS wrappers. Each entry point answers its guard result before set-up, whatever its
// arguments, then makes its own checks and at most one service call.
#include "game/sound/lib/sas.h"

namespace {

u32 work_area() { return g_SasWorkArea.ptr().addr(); }
// Sas_Init sets the flag only after the service call has succeeded and the voice defaults are in
// place.
bool ready() { return *g_SasInitialised != 0; }
// An output buffer the mixer can take: non-zero and 64-byte aligned.
bool buffer_ok(u32 out) { return out != 0 && out % 64 == 0; }

}  // namespace

GAME_BODY(Sas_Core, s32, u32 out) {
  if (!ready()) return kSasResultNotInit;
  // For example, an address ending in 0x20 leaves a remainder of 32 and is refused without a
  // service call.
  if (!buffer_ok(out)) return kSasResultAddress;
  return os::__sceSasCore(g, work_area(), out);
}

GAME_BODY(Sas_CoreWithMix, s32, u32 out, s32 left, s32 right) {
  if (!ready()) return kSasResultNotInit;
  if (!buffer_ok(out)) return kSasResultAddress;
  // The volumes are converted to unsigned with their bits unchanged; their range is left to the
  // service.
  return os::__sceSasCoreWithMix(g, work_area(), out, static_cast<u32>(left), static_cast<u32>(right));
}

GAME_BODY(Sas_Init, s32, u32 grain) {
  if (ready()) return kSasResultAlreadyInit;
  const s32 r = os::__sceSasInit(g, work_area(), grain, kSasVoiceCount, 0, 44100);
  // On failure the flag is still 0, so the other wrappers keep refusing and Sas_Init can be called
  // again.
  if (r != 0) return r;
  // The voice defaults go to the service directly: the guarded entries would refuse them.
  for (s32 v = 0; v < kSasVoiceCount; ++v) {
    os::__sceSasSetPitch(g, work_area(), v, 0x1000);
    os::__sceSasSetSimpleADSR(g, work_area(), v, 0x000F, 0x5FC0);
    // All four volumes start at 0, so a voice stays silent until Sas_SetVolume raises them.
    os::__sceSasSetVolume(g, work_area(), v, 0, 0, 0, 0);
  }
  *g_SasInitialised = 1;
  return 0;
}

// A grain of 256 stereo frames at 4 bytes each makes the 1024 bytes by which the mixer thread
// advances in its buffer.
GAME_BODY(Sas_InitDefault, s32) { return Sas_Init(g, kSasGrainDefault); }

GAME_BODY(Sas_Exit, s32) {
  // Leaving only clears the flag and makes no service call. A second call gets kSasResultNotInit,
  // and a later Sas_Init runs the whole set-up again.
  if (*g_SasInitialised != 1) return kSasResultNotInit;
  *g_SasInitialised = 0;
  return 0;
}

GAME_BODY(Sas_SetKeyOn, s32, s32 voice) {
  return ready() ? os::__sceSasSetKeyOn(g, work_area(), voice) : kSasResultNotInit;
}

GAME_BODY(Sas_SetKeyOff, s32, s32 voice) {
  return ready() ? os::__sceSasSetKeyOff(g, work_area(), voice) : kSasResultNotInit;
}

GAME_BODY(Sas_SetVoicePause, s32, s32 voice, u32 pause) {
  if (!ready()) return kSasResultNotInit;
  // The unsigned comparison also catches negative numbers. It must precede the shift, which is
  // undefined for 32 or more; voice 5 becomes the mask 0x20.
  if (static_cast<u32>(voice) >= 32) return kSasResultVoice;
  return os::__sceSasSetPause(g, work_area(), 1u << voice, pause);
}

GAME_BODY(Sas_SetPause, s32, u32 voice_bits, u32 pause) {
  // Takes a mask, so one call can change several voices: 0x5 means voices 0 and 2.
  return ready() ? os::__sceSasSetPause(g, work_area(), voice_bits, pause) : kSasResultNotInit;
}

// The result is a set of voice bits, so before set-up it is 0 and not an error code. Read as bits,
// 0x80420100 would mark voices 8, 17, 22 and 31 as paused.
GAME_BODY(Sas_GetPauseFlag, s32) { return ready() ? os::__sceSasGetPauseFlag(g, work_area()) : 0; }

GAME_BODY(Sas_SetVolume, s32, s32 voice, s32 left, s32 right, s32 effect_left, s32 effect_right) {
  if (!ready()) return kSasResultNotInit;
  return os::__sceSasSetVolume(g, work_area(), voice, static_cast<u32>(left), static_cast<u32>(right),
                               static_cast<u32>(effect_left), static_cast<u32>(effect_right));
}

GAME_BODY(Sas_SetPitch, s32, s32 voice, s32 pitch) {
  if (!ready()) return kSasResultNotInit;
  // Only a pitch of exactly 0 is refused here; other values go to the service.
  if (pitch == 0) return kSasResultPitch;
  return os::__sceSasSetPitch(g, work_area(), voice, pitch);
}

GAME_BODY(Sas_SetVoice, s32, s32 voice, u32 vag, u32 size, u32 loop) {
  return ready() ? os::__sceSasSetVoice(g, work_area(), voice, vag, size, loop) : kSasResultNotInit;
}

GAME_BODY(Sas_SetNoise, s32, s32 voice, u32 frequency) {
  return ready() ? os::__sceSasSetNoise(g, work_area(), voice, frequency) : kSasResultNotInit;
}

GAME_BODY(Sas_SetADSR, s32, s32 voice, s32 flags, s32 attack, s32 decay, s32 sustain, s32 release) {
  return ready() ? os::__sceSasSetADSR(g, work_area(), voice, flags, attack, decay, sustain, release)
                 : kSasResultNotInit;
}

GAME_BODY(Sas_SetADSRMode, s32, s32 voice, s32 flags, u32 attack, u32 decay, u32 sustain, u32 release) {
  return ready() ? os::__sceSasSetADSRmode(g, work_area(), voice, flags, attack, decay, sustain, release)
                 : kSasResultNotInit;
}

GAME_BODY(Sas_SetSustainLevel, s32, s32 voice, s32 level) {
  return ready() ? os::__sceSasSetSL(g, work_area(), voice, level) : kSasResultNotInit;
}

GAME_BODY(Sas_SetSimpleADSR, s32, s32 voice, u32 adsr1, u32 adsr2) {
  return ready() ? os::__sceSasSetSimpleADSR(g, work_area(), voice, adsr1, adsr2) : kSasResultNotInit;
}

// Answers 0 before set-up for the same reason as Sas_GetPauseFlag: the caller reads voice bits.
GAME_BODY(Sas_GetEndFlag, s32) { return ready() ? os::__sceSasGetEndFlag(g, work_area()) : 0; }

GAME_BODY(Sas_GetEnvelopeHeight, s32, s32 voice) {
  return ready() ? os::__sceSasGetEnvelopeHeight(g, work_area(), voice) : kSasResultNotInit;
}

GAME_BODY(Sas_RevType, s32, s32 type) {
  // The type may be negative: the reverb set-up passes the preset's first value minus 1, so a
  // preset value of 0 arrives as −1.
  return ready() ? os::__sceSasRevType(g, work_area(), type) : kSasResultNotInit;
}

GAME_BODY(Sas_RevParam, s32, s32 delay, s32 feedback) {
  return ready() ? os::__sceSasRevParam(g, work_area(), delay, feedback) : kSasResultNotInit;
}

GAME_BODY(Sas_RevEVOL, s32, s32 left, s32 right) {
  return ready() ? os::__sceSasRevEVOL(g, work_area(), static_cast<u32>(left), static_cast<u32>(right))
                 : kSasResultNotInit;
}

GAME_BODY(Sas_RevVON, s32, s32 dry, s32 wet) {
  return ready() ? os::__sceSasRevVON(g, work_area(), dry, wet) : kSasResultNotInit;
}
