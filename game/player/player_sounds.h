// The player's cockpit sounds, warnings and radio calls (declarations; written with the sound
// and radio steps).
#pragma once
#include "game/player/player.h"

GAME_FN(0x0887fed0, Player_CheckRadioEvents, void, ObjectP o, AircraftP b, PlRowP r, PlayerWorkP w);
GAME_FN(0x0887f9a0, Aircraft_WarningSounds, void, ObjectP o, AircraftP b, PlRowP r, PlayerWorkP w);
GAME_FN(0x0887e77c, Aircraft_UpdateEffects, void, ObjectP o, AircraftP b, PlRowP r, PlayerWorkP w);
// Stops and forgets every player sound (the argument is not read).
GAME_FN(0x088817a4, Player_StopAllSounds, void, PlayerWorkP w);
// Queues radio message id (nothing for a negative id or a dead player) and restarts the
// cooldown at 300.
GAME_FN(0x08880b84, Player_Radio, void, s32 id, Ptr<s16> cooldown, s32 urgency);
// Guidance messages chosen from two positions; -1 for none.
GAME_FN(0x08880bfc, Player_ChoosePositionCallA, s32, Vec4P a, Vec4P b, AircraftP block, PlayerWorkP w);
GAME_FN(0x088810a0, Player_ChoosePositionCallB, s32, Vec4P a, Vec4P b, AircraftP block, PlayerWorkP w);
// The warning voice handles and their cooldown to -1.
GAME_FN(0x0887e70c, Player_ResetWarningVoices, void);
