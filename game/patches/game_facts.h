// The game facts the host's input and overlay act on (input_game_state): read from the game's
// own records and globals, handed to the host at start-up.
#pragma once
#include "runtime/host/input_poll.h"

// A player aircraft exists, the front-end screen, whether it is one the player flies under
// (12 and 22) and the world runs (g_ObjRunMode 0), and whether the camera views from the
// cockpit (view mode 1). All 0 for null RAM.
InputGameState game_input_state(const u8* ram);

// The game's count of movie frames shown (the frame-hash traces print it); 0 for null RAM.
u32 game_movie_frame_count(u8* ram);
