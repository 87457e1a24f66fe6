// The game's boot and exit services that the engine calls or installs (declarations; written
// with the game flow).
#pragma once
#include "game/layer/game.h"

struct CdiEntry;

// 0 while the game's exit has not been requested; once it has, shuts the engine down, wakes
// the boot thread and ends the calling thread (it does not return).
GAME_FN(0x08805910, VLM_Shutdown_WakeBootThread, s32);
// The resource registry's registration callback: hands models (kind 0) and textures (kind 1)
// to the graphics engine, which gives each the next slot of its counter.
GAME_FN(0x088046bc, CDI_OnResourceRegistered, s32, Ptr<CdiEntry> entry, s8 kind, Ptr<s16> slot_counters);
