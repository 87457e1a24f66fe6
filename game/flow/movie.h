// The movie player as the sequence calls it (declaration; written with the movie player).
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/boot.h"
#include "game/layer/provisional/movies.h"

// Draws the newest movie picture while a movie plays; every game frame, from the sequence's draw.
GAME_FN(provisional::Movie_DrawFrame, Movie_DrawFrame, void);

GAME_FN(provisional::Movie_IsPlaying, Movie_IsPlaying, s32);
// Records the request and installs Seq_StartMovie (game/flow/frame_driver.h) as the next
// flip's post-flip call.
GAME_FN(0x0880abac, Seq_RequestMovie, void, s32 index);
// Frames since the movie started: -1 before the first and after a skip (the attract screen reads
// it as the movie's running frame count).
GUEST_VAR(provisional::g_SeqMovieSkipCounter, s32, g_SeqMovieSkipCounter);
GUEST_VAR(provisional::g_SeqMovieFadeCount, u8, g_SeqMovieFadeCount);  // 41 at START, then down
