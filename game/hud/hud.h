// The HUD calls of the flight code (declarations; written with the HUD).
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"
#include "game/layer/game.h"
#include "game/layer/provisional/text.h"

// Stores the value the HUD gauge shows.
GAME_FN(0x08903adc, Hud_SetMeterValue, void, f32 value);
// The value the HUD gauge shows.
GAME_FN(0x08903b08, Hud_GetMeterValue, f32);
// The HUD's per-aircraft set-up from the current aircraft and the selected weapon slot.
GAME_FN(0x0891f708, Hud_SetupAircraft, void);
// Spawns the HUD overlay object (class 94) that belongs to an NPC aircraft.
GAME_FN(0x0893cc74, Hud_CreatePeerOverlay, ObjectP, ObjectP aircraft);
// Starts the HUD's out-of-rounds flash of an element (41 gun, 42 standard missiles, 43 special
// weapon) for 60 frames.
GAME_FN(0x089226a0, Hud_StartFireFlash, void, s32 element);

// The sprite-key services the animated sprite drawer uses (the pack view, key addresses).
// The transform of an animated part at a time, between two keys.
GAME_FN(provisional::Hud_DrawTransformedSprite, Hud_DrawTransformedSprite, void, u32 pack, MtxP out, u32 key0,
        u32 key1, s32 time);
// The progress of time from key0 to key1.
GAME_FN(provisional::Hud_KeyRatio, Hud_KeyRatio, f32, u32 key0, u32 key1, s32 time);
// t * b + (L - t) * a.
GAME_FN(provisional::Hud_Lerp, Hud_Lerp, f32, f32 a, f32 b, f32 t);
