// The number of movie frames the game has shown, which the frame-hash traces (the movie
// service's and the GPU backend's) print beside each frame. Where the game keeps it is the
// game's to know: the game patches hand over the reader at start-up; without one it is 0.
#pragma once
#include "runtime/core/types.h"

using MovieFrameCountFn = u32 (*)(u8* ram);
void movie_frame_count_set(MovieFrameCountFn fn);  // null: none
u32 movie_frame_count(u8* ram);
