// The game patches: what knows both the game and the runtime. Runtime knows the PSP, game knows
// the game, patches know both: they hook the game's functions by their declarations and hand
// the runtime what it asks of the game through its doors (app/wiring.cpp shows each).
//
//   framerate.h    the 60 FPS mode: its hooks, step accounting, frame gate and flip
//   timectl.h      time control over the game's frame timer
//   qol_input.h    the quality-of-life controls: free look, the modern layout, R3 view change
//   rumble.h       rumble events from the player's aircraft
//   game_facts.h   the game facts the host's input and overlay act on
//   hook.h         hooks named by declarations
#pragma once
#include "runtime/core/types.h"

// Start-up, after the scripts and the parameter tables: the 60 FPS hooks, the quality-of-life
// hooks, rumble and time control, in this order (each says what it installed or why not).
void patches_install(u8* ram);
