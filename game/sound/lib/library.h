// The sound library core: the start-up that brings the library's modules up in order, the
// per-tick update that drives fades, voices, the voice streams and the delayed-play queue, the
// shutdown, and the library's mode, master volume and queue freeze.
#pragma once
#include "game/layer/game.h"

inline constexpr s32 kSndErrGeneric = static_cast<s32>(0x80000000);
inline constexpr s32 kSndErrMasterVolume = static_cast<s32>(0x80000030);
inline constexpr u32 kSndMaxCopyBuffer = 0x800000;  // 8 MiB
inline constexpr s32 kSndDelayQueueEntries = 64;

// While non-zero the delayed-play queue is given 0 elapsed milliseconds.
GUEST_VAR(0x08b96588, u32, g_SndQueueFrozen);
GUEST_VAR(0x08b992d8, u32, g_SndLibMode);
// The address of the library's configuration text in the game's data.
GUEST_VAR(0x08a647c0, u32, g_SndLibConfigText);

GAME_FN(0x089f8fe0, SndLib_Init, s32, u32 copy_buffer_size, Ptr<const char> config_text);
GAME_FN(0x089f9068, SndLib_Shutdown, s32);
GAME_FN(0x089f90a8, SndLib_Update, s32, s32 elapsed_ms);
GAME_FN(0x089fc858, SndLib_VoicePass, s32);
GAME_FN(0x089f9134, SndLib_SetQueueFrozen, s32, u32 frozen);
GAME_FN(0x089f914c, SndLib_SetMode, s32, s16 mode);
GAME_FN(0x089f9188, SndLib_GetMode, s32);
GAME_FN(0x089f91a8, SndLib_SetMasterVolume, s32, f32 volume);
GAME_FN(0x089f9200, SndLib_GetMasterVolume, f32);
// Entries that do nothing and return 0.
GAME_FN(0x089f9144, SndLib_NoOpA, s32);
GAME_FN(0x089f921c, SndLib_NoOpB, s32);
GAME_FN(0x089f9224, SndLib_NoOpC, s32);
GAME_FN(0x089f922c, SndLib_NoOpD, s32);
