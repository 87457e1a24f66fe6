// The game flow's functions that the graphics engine registers or calls back, and the
// aircraft's sound-bank loading (declarations; written with the game flow).
#pragma once
#include "game/layer/game.h"

// The GE finish handler the main thread registers: stores a time stamp.
GAME_FN(0x08804bdc, VLM_GeFinishCB_Timestamp, void, s32 code, u32 arg);
// Called once by the flip after a movie was requested; clears the graphics state's postFlipCall.
GAME_FN(0x0880abfc, Seq_StartMovie, void);
// Loads the sound bank named after the current aircraft and stores its number in the
// configuration (byte +325).
GAME_FN(0x0880b1dc, Load_AircraftSoundBank, void);
