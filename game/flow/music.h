// Background music and the sound-bank stack as the sequence calls them (declarations; written
// with the music and sound-bank loading).
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"
#include "game/layer/provisional/mission_core.h"

// Starts background track `track` on the music stream (its stream name formatted from the
// number); the second argument is not used.
GAME_FN(provisional::Bgm_PlayByName, Bgm_PlayByName, void, s32 track, s32 unused);
// Stops the music stream, fading it out over frames / 30 seconds when it plays.
GAME_FN(provisional::Bgm_Stop, Bgm_Stop, void, s32 frames);
// Unloads the sound banks down to the three resident ones.
GAME_FN(provisional::Load_ReleaseSoundBanks, Load_ReleaseSoundBanks, void);
