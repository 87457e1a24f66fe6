// What the program calls of the mod layer at start-up, after the OS imports are bound and
// vlm_api_init (mod_api.h) has run, in this order. None of the results is examined: a part of
// the layer that cannot start leaves the game running without it.
#pragma once
#include "runtime/core/types.h"

// Stages the mods folder's files (KESTRIN_MODS, default "mods") into the mod heap.
int mod_init(u8* ram);
// The Lua state with the mod API's library and the mods' scripts.
int script_init();
// The hook that finds the live flight-model row of the parameter-table editor.
int table_init();
// The 60 FPS mode's hooks when KESTRIN_FPS is "60", else the game's own 30 FPS.
int framerate_init(u8* ram);
// The modern controller layout's yaw-axis hook.
void qol_input_install(u8* ram);
// The hooks of controller rumble.
void rumble_install(u8* ram);
// The frame-timer hook of time scaling (KESTRIN_TIME_SCALE, KESTRIN_TIME_AFTER).
int timectl_init();
