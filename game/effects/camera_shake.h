// The camera shakes: the global shake (a level in two globals, raised by a request and run back
// down, with a screen flash while it lasts) and the shake emitter (an effect object with its own
// level that only runs down). Both add random offsets to the view's look-at target once a frame.
#pragma once
#include "game/engine/objects/object_manager.h"

GAME_FN(0x0895ac04, Fx_CameraShakeHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_CameraShakeHandler);  // the class table's handler
GAME_FN(0x089594f8, Fx_ShakeEmitterHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_ShakeEmitterHandler);  // the class table's handler

// The global shake's requested level (one update long) and current level.
GUEST_VAR(0x08aa4950, f32, g_CameraShakeRequest);
GUEST_VAR(0x08aa4954, f32, g_CameraShakeLevel);

// The shake emitter's level, in its class work area.
inline constexpr u32 kShakeEmitterLevel = 224 + 64;

IMAGE_CONST(0x08a48110, f32, k_ShakeRequest);    // the level a request asks for
IMAGE_CONST(0x08a480ec, f32, k_ShakeRate);       // level change per 60 Hz tick
IMAGE_CONST(0x08a480f0, f32, k_ShakeCeiling);    // level ceiling, random factor's top, flash alpha
IMAGE_CONST(0x08a480f4, f32, k_ShakeRandomLow);  // random factor's bottom
IMAGE_CONST(0x08a480f8, f32, k_ShakeScale);      // offset scale
IMAGE_CONST(0x08a480fc, f32, k_ShakeFlashRed);   // flash colour per unit of level
IMAGE_CONST(0x08a48100, f32, k_ShakeFlashGreen);
IMAGE_CONST(0x08a48104, f32, k_ShakeFlashBlue);
IMAGE_CONST(0x08a48108, f32, k_ShakeFlashRight);  // the flash rectangle's far corner (pixels)
IMAGE_CONST(0x08a4810c, f32, k_ShakeFlashBottom);
IMAGE_CONST(0x08a48054, f32, k_EmitterLevel);      // level at creation, random factor's top
IMAGE_CONST(0x08a48058, f32, k_EmitterDecay);      // level decay per 60 Hz tick
IMAGE_CONST(0x08a4805c, f32, k_EmitterScale);      // offset scale
IMAGE_CONST(0x08a48060, f32, k_EmitterScaleM27);   // offset scale in mission 27
IMAGE_CONST(0x08a48064, f32, k_EmitterRandomLow);  // random factor's bottom
