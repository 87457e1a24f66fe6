// What the movie service tells the 60 FPS mode: one active movie context per MPEG instance.
// While any is active, the 60 FPS mode stands aside and movies keep the game's own cadence.
#pragma once

void framerate_movie_begin();
// Never goes below 0.
void framerate_movie_end();
// Movie contexts active now.
int framerate_movie_contexts();
