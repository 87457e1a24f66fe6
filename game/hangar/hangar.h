// The hangar and shop functions that the configuration code calls (declarations; written with
// the hangar and shop).
#pragma once
#include "game/engine/config/config.h"
#include "game/layer/provisional/hangar.h"

// Adds an amount to the credits (+836) and clamps them to 999,999,999 (unsigned comparison).
GAME_FN(0x0884613c, Config_AddCredits, void, ConfigP c, u32 amount);
// ORs the low byte of bits into the parts-table byte +965 + 12 × row + column.
GAME_FN(0x08846280, Config_SetPartBits, void, ConfigP c, s8 row, s8 column, u32 bits);

// The screen glare level: the level of the second view-space particle instance, which also
// draws it as a screen tint (game/hangar/viewfx).
GUEST_VAR(0x08a56c10, f32, g_FxGlareLevel);
// Stores min(x, the image's ceiling) into g_FxGlareLevel.
GAME_FN(0x088b6d08, ViewFx_SetParticleLevel, void, f32 x);
GAME_ALIAS(ViewFx_SetParticleLevel, Hangar_StoreClampedFloat);

// The aircraft whose resources the hangar or the shop last loaded (255 none); the model
// objects compare it with the current aircraft.
GUEST_VAR(provisional::g_HangarModelAircraft, u8, g_HangarModelAircraft);
