// The player's controls, lock-on, firing and special-weapon meter (declarations; written with
// the controls and weapon steps).
#pragma once
#include "game/player/player.h"

GAME_FN(0x0887c34c, Ctrl_Update, void, ObjectP o, AircraftP b);
GAME_FN(0x0887583c, Aircraft_LockOn, void, ObjectP o, PlayerWorkP w, AircraftP b, PlRowP r);
GAME_FN(0x08878170, Aircraft_FireGun, void, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x08878f90, Aircraft_FireWeapon, void, ObjectP o, AircraftP b, PlRowP r);
GAME_FN(0x08878994, Aircraft_ReloadRacks, void, ObjectP o, AircraftP b, PlRowP r);
GAME_ALIAS(Aircraft_ReloadRacks, Aircraft_TickCooldowns);  // the mod layer's name
GAME_FN(0x08879c18, Aircraft_UpdateMeter, void, ObjectP o, AircraftP b, PlRowP r, PlayerWorkP w);
