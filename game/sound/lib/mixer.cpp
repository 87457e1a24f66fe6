// The mixer thread and its start and stop.
#include "game/sound/lib/mixer.h"

#include "game/libc/libc.h"
#include "game/sound/lib/mix_groups.h"
#include "game/sound/lib/sas.h"
#include "game/sound/lib/voices.h"
#include "game/sound/pcm_out/pcm_out.h"

namespace {

constexpr u32 kMixerChannel = 0;  // the PCM output index the mixer outputs through
constexpr u32 kAtracChannelSamples = 2048;
// Sas_Core refuses an output address that isn't a multiple of 64. Grains lie 1024 bytes apart, so
// an aligned buffer start keeps all three grain addresses aligned.
constexpr u32 kMixerBufferAlign = 64;
constexpr u32 kFullVolume = 0x8000;

}  // namespace

GAME_BODY(SndLib_StartMixer, s32) {
  s32 r = PcmOut_ReserveChannels(g);
  if (r != 0) return r;
  PcmOut_SetChannelFormat(g, kMixerChannel, 0);
  PcmOut_SetChannelDataLen(g, kMixerChannel, kSndMixerOutputFrames);
  // Indices 1 and 2 are the music streams'.
  PcmOut_SetChannelDataLen(g, 1, kAtracChannelSamples);
  PcmOut_SetChannelDataLen(g, 2, kAtracChannelSamples);
  // Must come before SndRev_Init: the reverb wrappers refuse calls until SAS is initialised, and
  // SndRev_Init ignores their results.
  r = Sas_InitDefault(g);
  if (r != 0) return r;
  SndRev_Init(g);
  SndLib_VoiceTableCreate(g);
  for (s32 b = 0; b < 2; ++b) *g_SndMixerBuffers[b] = libc::memalign(g, kMixerBufferAlign, kSndMixerBufferBytes).addr();
  *g_SndMixerRunning = 1;
  *g_SndMixerThread = os::sceKernelCreateThread(g, k_SndMixerThreadName, SndLib_MixerThread.addr, kSndMixerPriority,
                                                kSndMixerStack, 0, 0);
  // The buffers and the run flag are already set, since the thread uses both at once; a flag of 0
  // would end its loop immediately.
  os::sceKernelStartThread(g, *g_SndMixerThread, 0, 0);
  return 0;
}

GAME_BODY(SndLib_StopMixer, s32) {
  *g_SndMixerRunning = 0;
  // The thread may still be rendering or in the blocking output, so the buffers are freed only
  // once it has ended.
  os::sceKernelWaitThreadEnd(g, *g_SndMixerThread, Ptr<u32>{});
  os::sceKernelDeleteThread(g, *g_SndMixerThread);
  for (s32 b = 0; b < 2; ++b) libc::free(g, Ptr<void>(*g_SndMixerBuffers[b]));
  return 0;
}

GAME_BODY(SndLib_MixerThread, void, u32 arg_size, u32 args) {
  (void)arg_size;
  (void)args;
  s32 b = 0;
  u32 grain = 0;
  // The run flag is read once per grain: a stop ends the thread after the grain in progress.
  while (*g_SndMixerRunning != 0) {
    Sas_Core(g, *g_SndMixerBuffers[b] + kSndMixerGrainBytes * grain);
    ++*g_SndMixGrains;
    SndLib_VoiceUpdateEnds(g);
    // Grains 0, 1 and 2 start at bytes 0, 1024 and 2048; after the third the buffer is full and
    // goes out.
    if (++grain >= kSndMixerGrainsPerOutput) {
      grain = 0;
      PcmOut_OutputPannedBlocking(g, kMixerChannel, kFullVolume, kFullVolume, *g_SndMixerBuffers[b]);
      *g_SndMixSamples += kSndMixerOutputFrames;
      // Rendering moves to the other buffer, so the one just handed over isn't overwritten while
      // it may still be playing.
      b ^= 1;
    }
  }
  os::sceKernelExitThread(g, 0);
}

GAME_BODY(SndLib_MixerHasRun, s32) {
  // A large count restarts at 1, not 0, so the answer stays 1.
  if (*g_SndMixGrains > 0x6FFFFFFF) *g_SndMixGrains = 1;
  return *g_SndMixGrains != 0 ? 1 : 0;
}

GAME_BODY(SndLib_MixerResetCount, void) { *g_SndMixGrains = 0; }
