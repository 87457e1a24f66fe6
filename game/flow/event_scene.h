// The event-scene state as other subsystems ask for it (declaration; written with the scene code).
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"

// Starts scene `number` of the scene name table: freezes the world's objects and enters the
// scene; a scene whose script is not loaded starts nothing.
GAME_FN(0x08847290, Scene_StartNamed, void, s32 number);
// One frame of the running scene (Scene_Controller); on 2, the scene ended in this frame and the
// world's objects run again. 0 while no scene runs, 1 while one runs.
GAME_FN(0x08847338, Scene_Begin, s32);
// Non-zero while a script-driven event scene runs.
GAME_FN(0x08847534, Scene_IsActive, s32);
// The event-scene word: the current scene's name while one runs (the last one's after it ends).
GAME_FN(0x08847558, Scene_GetState, u32);
// The power callback's notice: a running scene counts a power event.
GAME_FN(provisional::Scene_OnPowerEvent, Scene_OnPowerEvent, void);
// The scene's screen overlays, drawn once a frame after the screen fader.
GAME_FN(provisional::Scene_DrawOverlay, Scene_DrawOverlay, void);
