// The movie service's count of open movie contexts, one per MPEG instance. The 60 FPS mode
// (a layer above) listens to its changes: while any context is open, movies keep the game's
// own cadence.
#pragma once

// One call per instance created, one per instance freed.
void movie_context_opened();
// Never goes below 0: a close with none open is not passed on.
void movie_context_closed();
// Movie contexts open now.
int framerate_movie_contexts();

// Told of every open and every close that changed the count; null removes a listener.
using MovieContextListener = void (*)();
void movie_context_set_listeners(MovieContextListener opened, MovieContextListener closed);
