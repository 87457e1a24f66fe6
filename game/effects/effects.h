// The effect object classes' calls of other subsystems (declarations; written with the effect
// code).
#pragma once
#include "game/engine/objects/object_manager.h"

// Sets the effect's stop byte (+224) to 1; the effect then ends itself.
GAME_FN(0x08957f9c, Fx_SetStopFlag, void, ObjectP effect);

// value times the effects' scale constant of the game image.
GAME_FN(0x08940870, Fx_ScaleByConst, f32, f32 value);

// For weapon kinds 13, 15, 19 and 26 clears the effects' kind latch; other kinds do nothing.
GAME_FN(0x08946728, Fx_ClearKindLatch, void, s32 kind);

// Releases a motion tube: it stops following its owner, shrinks and ends itself.
GAME_FN(0x08954f98, Fx_ReleaseTube, void, ObjectP effect);
GAME_ALIAS(Fx_ReleaseTube, Fx_TriggerRing);  // the unit code's name
// Steps an effect random state (state × 37 + 11, 31 bits) and returns its old bits 2-17
// scaled into the effects' range.
GAME_FN(0x089539ac, Fx_RandomStep, f32, Ptr<u32> state);
// Requests a shake of the global camera, as a hit on the player does.
GAME_FN(0x0895b080, Fx_StartCameraShake, void);
// Creates an effect of a kind (0..15) for the owner at the position, with a direction (or 0)
// and four f32 parameters; the effect object, or 0.
GAME_FN(0x0893e354, Fx_CreateByKind, ObjectP, ObjectP owner, s32 kind, Ptr<Vec4> position, Ptr<Vec4> direction,
        Ptr<f32> params);
GAME_ALIAS(Fx_CreateByKind, Fx_SlotQueryKind);  // the unit code's name

// The world tint the world-effect loader sets: a colour (r, g, b, 0) on the 0..1 scale, and
// the same grey as three equal bytes (r, g, b; top byte 0) for vertex colours.
GUEST_VAR(0x08aa00f0, Vec4, g_FxWorldTint);
GUEST_VAR(0x08aa0100, u32, g_FxWorldTintBytes);
