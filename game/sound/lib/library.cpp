// The sound library core.
#include "game/sound/lib/library.h"

#include "game/sound/lib/banks.h"
#include "game/sound/lib/mix_groups.h"
#include "game/sound/lib/mixer.h"
#include "game/sound/lib/sound_config.h"
#include "game/sound/lib/voice_fades.h"
#include "game/sound/lib/voice_start.h"
#include "game/sound/lib/voices.h"
#include "game/sound/stream/voice_stream.h"

namespace {

// Used both as the mix group whose dirty flag is polled and as the argument of SndRev_ApplyPreset.
constexpr u8 kReverbPreset = 1;

}  // namespace

// Stops at the first failing step and undoes nothing before it.
GAME_BODY(SndLib_Init, s32, u32 copy_buffer_size, Ptr<const char> config_text) {
  // Checked before any module is touched; the limit also keeps the later cast to s32 from turning
  // negative.
  if (copy_buffer_size > kSndMaxCopyBuffer) return kSndErrGeneric;
  // The configuration comes first because the group set-up takes its values from the configured
  // groups and presets.
  s32 r = SndLib_ReadConfig(g, config_text);
  if (r != 0) return r;
  r = SndLib_InitGroups(g);
  if (r != 0) return r;
  r = SndLib_StartMixer(g);
  if (r != 0) return r;
  SndLib_LimitCreate(g);
  SndLib_BankMgrCreate(g, static_cast<s32>(copy_buffer_size));
  SndLib_DelayCreate(g, kSndDelayQueueEntries);
  return 0;
}

GAME_BODY(SndLib_Shutdown, s32) {
  // Waiting plays name bank slots and entries, so the queue goes before the banks do.
  SndLib_DelayDestroy(g);
  SndLib_ConfigShutdown(g);
  SndStream_Shutdown(g);
  SndLib_BankMgrDestroy(g);
  SndLib_StopMixer(g);
  return 0;
}

// One tick: the first negative step result is returned and the later steps are skipped.
GAME_BODY(SndLib_Update, s32, s32 elapsed_ms) {
  s32 r = SndLib_GroupFadeTick(g, elapsed_ms);
  if (r < 0) return r;
  SndLib_VoiceFadeTick(g, elapsed_ms);
  r = SndLib_VoicePass(g);
  if (r < 0) return r;
  SndStream_FadeTick(g, elapsed_ms);
  SndStream_AddElapsed(g, elapsed_ms);
  r = SndStream_Service(g);
  if (r < 0) return r;
  // Delayed plays start after this tick's voice pass has already run. Freezing holds back only
  // their countdown; fades, voices and streams above still advance.
  r = SndLib_DelayTick(g, *g_SndQueueFrozen != 0 ? 0 : elapsed_ms);
  return r < 0 ? r : 0;
}

GAME_BODY(SndLib_VoicePass, s32) {
  // Taking the flag clears it, so one preset change is applied once. SndLib_GroupsInit raises it,
  // which makes the first pass apply the preset too.
  if (SndLib_TakeGroupPresetDirty(g, kReverbPreset) != 0) SndRev_ApplyPreset(g, kReverbPreset);
  SndLib_FlushPitch(g);
  SndLib_FlushKeyOn(g);
  SndLib_FlushKeyOff(g);
  const s32 r = SndLib_VoiceTick(g);
  return r < 0 ? r : 0;
}

GAME_BODY(SndLib_SetQueueFrozen, s32, u32 frozen) {
  *g_SndQueueFrozen = frozen;
  return 0;
}

GAME_BODY(SndLib_SetMode, s32, s16 mode) {
  // Other modes are refused and leave the stored one as it was.
  if (mode != 0 && mode != 1) return kSndErrGeneric;
  *g_SndLibMode = static_cast<u32>(mode);
  return 0;
}

GAME_BODY(SndLib_GetMode, s32) { return static_cast<s16>(*g_SndLibMode); }

GAME_BODY(SndLib_SetMasterVolume, s32, f32 volume) {
  if (volume < 0.0f) return kSndErrMasterVolume;
  // Master volume is group 0's volume. This setter writes both values, so the current pan is read
  // back and passed through unchanged.
  SndLib_SetGroupVolumePan(g, 0, SndLib_GetGroupPan(g, 0), volume);
  return 0;
}

GAME_BODY(SndLib_GetMasterVolume, f32) { return SndLib_GetGroupVolume(g, 0); }

GAME_BODY(SndLib_NoOpA, s32) { return 0; }
GAME_BODY(SndLib_NoOpB, s32) { return 0; }
GAME_BODY(SndLib_NoOpC, s32) { return 0; }
GAME_BODY(SndLib_NoOpD, s32) { return 0; }
