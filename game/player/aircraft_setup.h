// Loading the aircraft, its hit shape, the reset of the per-flight state, the model with its
// attached objects and the weapon mounts (declarations; written with the loading and reset
// code).
#pragma once
#include "game/player/player.h"

// Loads the live row, the fitted parts, the free-flight override and the weapon rows; 1 when
// both weapon row pointers were set.
GAME_FN(0x0886dbd8, Aircraft_Load, s32, ObjectP o, AircraftP b, s32 aircraft);
// Respawn pose, probes, gun muzzle.
GAME_FN(0x0886af20, Aircraft_BuildHitShape, void, ObjectP o, AircraftP b, PlRowP r);
// Clears the work area (all of it with clear_all 1; 0 keeps the two attach handles).
GAME_FN(0x0886e214, Player_InitWork, void, PlayerWorkP w, s32 clear_all);
// Places and resets the aircraft from a placement record (or 0).
GAME_FN(0x0886a514, Player_ResetState, void, ObjectP o, AircraftP b, u32 placement);
GAME_FN(0x0886b5f4, Player_ConfigureObject, void, ObjectP o, u32 mask, u32 flags, u32 model_kind, u32 subtype);
// Model animation, attached objects, blend table (the second argument is not read).
GAME_FN(0x0886df34, Player_SetupModel, void, ObjectP o, u32 unused, s32 aircraft, s32 colour, u8 spawn);
GAME_FN(0x0886eee4, Player_SpawnPods, void, ObjectP o);
GAME_FN(0x0886ad8c, Aircraft_FindMountLocators, void, ObjectP o, AircraftP b, PlRowP r);
// attitude and the pods' pose.
GAME_FN(0x0886f0c0, Aircraft_UpdateMounts, void, ObjectP o);
