// The flight camera as the rest of the game reaches it, and the statics of the camera's file
// (the camera code declares the rest when it is written).
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"

GUEST_VAR(0x08a8b950, Mtx, g_CameraBlock);
GUEST_VAR(0x08a8b990, Vec4, g_FlyByLastPosition);  // the fly-by camera's last position

// The view-defining object (its +32 eye, +48 target, +64 up).
GAME_FN(0x08820f58, Camera_GetActive, ObjectP);
GAME_FN(0x08862ee0, Camera_BuildViewBasis, void, ObjectP camera);
GAME_ALIAS(Camera_BuildViewBasis, Camera_WriteViewState);  // the mod layer's name
// The camera file's static initialisation: the body and its entry.
GAME_FN(0x08867798, Camera_StaticInit, void, s32 phase, s32 priority);
GAME_FN(0x08867830, Camera_StaticInitEntry, void);
// Sets the camera mode (params a CameraParams address or 0).
GAME_FN(0x088663bc, Camera_SetMode, void, s32 mode, u32 params);
// Re-dresses the cockpit model for another aircraft.
GAME_FN(0x088819b0, Cockpit_SetAircraft, void, s32 aircraft);
// The current view mode's flag word (bit 0 an inside view).
GAME_FN(0x08862cb4, Camera_GetViewMode, s32);
