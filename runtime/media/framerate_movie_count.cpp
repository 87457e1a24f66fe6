// The movie-context count alone, until the 60 FPS mode exists: it then takes these calls over
// (resetting its pacing at 0 -> 1 and 1 -> 0) and this file goes.
#include "runtime/media/framerate_movie.h"

namespace {
int s_movie_contexts = 0;
}

void framerate_movie_begin() { ++s_movie_contexts; }
void framerate_movie_end() {
  if (s_movie_contexts > 0) --s_movie_contexts;
}
int framerate_movie_contexts() { return s_movie_contexts; }
