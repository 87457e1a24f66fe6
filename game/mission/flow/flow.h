// The way out of a mission: the result sequences that the tick runs in state 3 (clear and end),
// the transition between the phases, the event scenes and the loading loop they load under.
//
//   sequences.cpp    the clear, end and transition sequences
//   event_scene.cpp  event scenes, the loading loop, and the per-scene file table (chosen)
//   sortie.cpp       the sortie screen and the holding screen (sortie.h)
#pragma once
#include "game/layer/provisional/mission_exit.h"
#include "game/mission/mission.h"

// The length in ticks of the running clear sequence, set on its first tick.
GUEST_VAR(provisional::g_MissionSeqLength, s32, g_MissionSeqLength);
// The loading loop's blink phase in 60 Hz ticks; never reset, so the blink goes on from one
// loading screen to the next.
GUEST_VAR(provisional::g_loadBlinkPhase2, f32, g_loadBlinkPhase2);

// The file of each event scene (chosen names, in guest memory).
inline constexpr s32 kEventScenes = 40;
GUEST_VAR(provisional::k_MissionSceneFiles, char[kEventScenes][16], k_MissionSceneFiles);

// Loads and starts an event scene; a negative scene, or one beyond the table, only stops the
// radio.
GAME_FN(provisional::Mission_PlayEventScene, Mission_PlayEventScene, void, s32 scene);
GAME_ALIAS(Mission_PlayEventScene, Mission_ShowLoadingScreen);  // the front end's name
// Requests the named archive file and draws the loading overlay until the loader is idle.
GAME_FN(0x0895cc24, VLM_LoadingScreen_Loop2_60Hz, void, Ptr<const char> name);
