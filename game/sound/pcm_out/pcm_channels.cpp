// The PCM output library's audio channels: the initialisation that reserves them, the release,
// the output thread's start and stop, and the wrappers through which callers reach their three
// channels by index.
#include "game/sound/pcm_out/pcm_out.h"

namespace {

constexpr u32 kPcmChannelsThreadStack = 0x1000;
constexpr u32 kThreadSettleUs = 10000;  // the new thread runs first
constexpr u32 kCallerChannels = 3;

// The channel behind a wrapper index, or none. Index 3 names a word the initialisation never
// sets, so it is refused like any index past the three reserved channels.
bool pcm_channels_index_ok(u32 index) { return index < kCallerChannels; }
u32 hw_channel(u32 index) { return static_cast<u32>(*g_PcmOutHwChannels[static_cast<s32>(index)]); }

}  // namespace

GAME_BODY(PcmOut_ReserveChannels, s32) {
  if (*g_PcmOutState != kPcmOutDown) return kPcmOutErrInit;
  *g_PcmOutScratchAddrs[0] = g_PcmOutBlockScratch.addr;
  *g_PcmOutScratchAddrs[1] = g_PcmOutScratch.addr;
  guest_fill(g_PcmOutChannels.ptr(), 0, sizeof(PcmOutChannel[8]));
  guest_fill(g_PcmOutPending.ptr(), 0, sizeof(PcmOutChannel[8]));

  // The 448-sample channel, then the three callers' channels; each id is kept before it is
  // tested, and a failure gives back what was reserved before it.
  const Ptr<s32> ids[4] = {g_PcmOutThreadArgs.at(&PcmOutThreadArgs::channel), g_PcmOutHwChannels[0],
                           g_PcmOutHwChannels[1], g_PcmOutHwChannels[2]};
  for (int i = 0; i < 4; ++i) {
    *ids[i] = os::sceAudioChReserve(g, -1, i == 0 ? kPcmOutThreadSamples : kPcmOutCallerSamples, 0);
    if (*ids[i] < 0) {
      for (int j = 0; j < i; ++j) os::sceAudioChRelease(g, static_cast<u32>(*ids[j]));
      return kPcmOutErrInit;
    }
  }
  *g_PcmOutState = kPcmOutReserved;
  return 0;
}

GAME_BODY(PcmOut_ReleaseChannels, s32) {
  if (*g_PcmOutState != kPcmOutReserved) return kPcmOutErrRelease;
  os::sceAudioChRelease(g, static_cast<u32>(g_PcmOutThreadArgs->channel));
  for (s32 i = 0; i < 3; ++i) os::sceAudioChRelease(g, static_cast<u32>(*g_PcmOutHwChannels[i]));
  *g_PcmOutScratchAddrs[0] = 0;
  *g_PcmOutScratchAddrs[1] = 0;
  *g_PcmOutState = kPcmOutDown;
  return 0;
}

GAME_BODY(PcmOut_StartThread, s32, s32 priority) {
  if (*g_PcmOutState != kPcmOutReserved) return kPcmOutErrStart;
  if (static_cast<u32>(priority - 8) > 111) return kPcmOutErrPriority;
  return PcmOut_CreateThread(g, priority);
}

GAME_BODY(PcmOut_CreateThread, s32, s32 priority) {
  *g_PcmOutExit = 0;
  const s32 id = os::sceKernelCreateThread(g, k_PcmOutThreadName, PcmOut_OutputThread.addr, priority,
                                           static_cast<s32>(kPcmChannelsThreadStack), 0, 0);
  g_PcmOutThreadArgs->thread = id;
  if (id < 0) return kPcmOutErrStart;
  g_PcmOutThreadArgs->priority = priority;
  if (os::sceKernelStartThread(g, id, sizeof(PcmOutThreadArgs), g_PcmOutThreadArgs.addr) != 0) return kPcmOutErrStart;
  os::sceKernelDelayThread(g, kThreadSettleUs);
  *g_PcmOutState = kPcmOutThreadRunning;
  return 0;
}

GAME_BODY(PcmOut_StopThread, s32) {
  if (*g_PcmOutState != kPcmOutThreadRunning) return kPcmOutErrStop;
  for (u32 c = 0; c < kPcmOutSoftChannels; ++c) PcmOut_StopChannel(g, c);
  *g_PcmOutExit = 1;
  os::sceKernelWaitThreadEnd(g, g_PcmOutThreadArgs->thread, Ptr<u32>());
  os::sceKernelDeleteThread(g, g_PcmOutThreadArgs->thread);
  *g_PcmOutExit = 0;
  *g_PcmOutState = kPcmOutReserved;
  return 0;
}

GAME_BODY(PcmOut_SetChannelDataLen, s32, u32 index, u32 samples) {
  if (!pcm_channels_index_ok(index)) return kPcmOutErrIndex;
  if (samples < 64 || samples > 65472 || samples % 64 != 0) return kPcmOutErrDataLen;
  return os::sceAudioSetChannelDataLen(g, hw_channel(index), samples);
}

GAME_BODY(PcmOut_SetChannelFormat, s32, u32 index, u32 format) {
  if (!pcm_channels_index_ok(index)) return kPcmOutErrIndex;
  return os::sceAudioChangeChannelConfig(g, hw_channel(index), format);
}

GAME_BODY(PcmOut_ChangeChannelVolume, s32, u32 index, u32 left, u32 right) {
  if (!pcm_channels_index_ok(index)) return kPcmOutErrIndex;
  if (left > 0x8000 || right > 0x8000) return kPcmOutErrVolume;
  return os::sceAudioChangeChannelVolume(g, hw_channel(index), left, right);
}

GAME_BODY(PcmOut_OutputPanned, s32, u32 index, u32 left, u32 right, u32 buffer) {
  if (!pcm_channels_index_ok(index)) return kPcmOutErrIndex;
  if (left > 0x8000 || right > 0x8000) return kPcmOutErrVolume;
  return os::sceAudioOutputPanned(g, hw_channel(index), left, right, buffer);
}

GAME_BODY(PcmOut_OutputPannedBlocking, s32, u32 index, u32 left, u32 right, u32 buffer) {
  if (!pcm_channels_index_ok(index)) return kPcmOutErrIndex;
  if (left > 0x8000 || right > 0x8000) return kPcmOutErrVolume;
  return os::sceAudioOutputPannedBlocking(g, hw_channel(index), left, right, buffer);
}

GAME_BODY(PcmOut_GetChannelRestLength, s32, u32 index) {
  if (!pcm_channels_index_ok(index)) return kPcmOutErrIndex;
  return os::sceAudioGetChannelRestLength(g, hw_channel(index));
}
