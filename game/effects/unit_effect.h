// The timed unit effect (class 80: a library effect that follows its unit, grows, then leaves a
// final effect and a delayed sound) and the library colour fade (an owned effect whose emitter
// colours move from one colour to another).
#pragma once
#include "game/engine/objects/object_manager.h"

GAME_FN(0x0894f77c, Fx_SetClassGFlag, void, ObjectP o);
GAME_FN(0x0894f7b8, Fx_UnitTimedEffectHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_UnitTimedEffectHandler);  // the class table's handler
GAME_FN(0x0894fe48, Fx_LibraryColourFadeHandler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Fx_LibraryColourFadeHandler);  // the class table's handler

// The class-80 work area (object +224; +0 .. +12 are the router's effect record and parameters).
struct GUEST_RECORD FxUnitEffectWork {
  u32 entry;
  f32 param_a;
  f32 growth;     // +8: parameter B
  f32 countdown;  // +12: parameter C
  u8 pad16[48];
  u32 owner;   // +64: the unit's handle
  u32 cancel;  // +68: 1 ends the effect without its final effect
};
GUEST_LAYOUT(FxUnitEffectWork, 72, (entry, 0), (param_a, 4), (growth, 8), (countdown, 12), (owner, 64), (cancel, 68));

// The colour fade's work area.
struct GUEST_RECORD FxColourFadeWork {
  u32 entry;  // the bound library entry
  f32 param_a;
  f32 param_b;
  f32 life;  // +12: parameter C, run down once the owner is gone
  u8 pad16[48];
  f32 progress;  // +64
  u32 owner;     // +68
};
GUEST_LAYOUT(FxColourFadeWork, 72, (entry, 0), (life, 12), (progress, 64), (owner, 68));

// The unit's offsets in its own frame: level (0) and tilted (1), filled by the first update that
// finds its unit.
GUEST_VAR(0x08aa3950, Vec4[2], g_FxUnitOffsets);
GUEST_VAR(0x08aa3940, u8, g_FxUnitOffsetsReady);

IMAGE_CONST(0x08a47c08, f32, k_FxUnitGrowth);     // k, and w of the offsets
IMAGE_CONST(0x08a47c0c, f32, k_FxUnitTiltLimit);  // limit of the unit's first and third angles
IMAGE_CONST(0x08a47c10, f32, k_FxUnitTiltedK1);   // k1 of a tilted unit in mission 29
IMAGE_CONST(0x08a47c14, f32, k_FxUnitTiltedK2);   // k2 of a tilted unit in mission 29; phase-2 divisor
IMAGE_CONST(0x08a47c18, f32, k_FxUnitLevelY);     // the level offset's y and z
IMAGE_CONST(0x08a47c1c, f32, k_FxUnitLevelZ);
IMAGE_CONST(0x08a47c20, f32, k_FxUnitSinkLimit);  // sink limit factor; the final effect's B factor
IMAGE_CONST(0x08a47c24, f32, k_FxUnitSinkScale);
IMAGE_CONST(0x08a47c28, f32, k_FxUnitPhase1End);  // end of growth phase 1; its numerator
IMAGE_CONST(0x08a47c2c, f32, k_FxUnitPhase1Div);
IMAGE_CONST(0x08a47c30, f32, k_FxUnitPhase2Num);
IMAGE_CONST(0x08a47c34, f32, k_FxUnitCountdown);    // countdown rate of parameter C
IMAGE_CONST(0x08a47c38, f32, k_FxUnitFinalVolume);  // volume of the delayed final sound
IMAGE_STRING(0x08a47c00, k_FxUnitSceneMarker);      // marks the scenes that get effect 102
GUEST_VAR(0x08a47c40, f32[4], k_FxFadeDurations);   // by the configured level 0..3
IMAGE_CONST(0x08a47c50, f32, k_FxFadeStartRed);
IMAGE_CONST(0x08a47c54, f32, k_FxFadeStartGreen);
IMAGE_CONST(0x08a47c58, f32, k_FxFadeStartBlue);
IMAGE_CONST(0x08a47c5c, f32, k_FxFadeEndRed);
IMAGE_CONST(0x08a47c60, f32, k_FxFadeEndGreen);
IMAGE_CONST(0x08a47c64, f32, k_FxFadeEndBlue);
IMAGE_CONST(0x08a47c68, f32, k_FxFadeDurationScale);
IMAGE_CONST(0x08a47c6c, f32, k_FxFadeEnd);
IMAGE_CONST(0x08a47c70, f32, k_FxFadeLifeDivisor);
