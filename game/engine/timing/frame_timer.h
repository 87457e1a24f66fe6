// The frame timer's values as the game code reads them (declarations; written with the frame
// timer).
#pragma once
#include "game/layer/game.h"

// The frame delta in 60 Hz ticks (2.0 at the game's 30 frames per second).
GUEST_VAR(0x08a82e40, f32, g_ft_delta_60HzTicks);
// Frames counted in the last whole second of wall time.
GUEST_VAR(0x08a82e6c, u32, g_FrameRate);
GUEST_VAR_ALIAS(g_FrameRate, g_ft_framesPerSecond);  // the mod layer's name

// Loading-screen frames outside the game frame, drawn while the named archive file loads (the
// game flow's loop; declared here for the loaders that call it).
GAME_FN(0x08808e2c, VLM_LoadingScreen_Loop_60Hz, void, Ptr<const char> name);
