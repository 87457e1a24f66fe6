// The event-scene state as other subsystems ask for it (declaration; written with the scene code).
#pragma once
#include "game/layer/game.h"

// Non-zero while a script-driven event scene runs.
GAME_FN(0x08847534, Scene_IsActive, s32);
// The event-scene word: the current scene's name while one runs (the last one's after it ends).
GAME_FN(0x08847558, Scene_GetState, u32);
