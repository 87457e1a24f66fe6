// The movie-context count and the listeners of its changes.
#include "runtime/media/framerate_movie.h"

namespace {
int s_movie_contexts = 0;
MovieContextListener s_opened = nullptr;
MovieContextListener s_closed = nullptr;
}  // namespace

void movie_context_opened() {
  ++s_movie_contexts;
  // Called after the count has changed, so a listener that reads framerate_movie_contexts sees the
  // new value.
  if (s_opened) s_opened();
}

void movie_context_closed() {
  if (s_movie_contexts <= 0) return;
  --s_movie_contexts;
  if (s_closed) s_closed();
}

int framerate_movie_contexts() { return s_movie_contexts; }

void movie_context_set_listeners(MovieContextListener opened, MovieContextListener closed) {
  // Both listeners are replaced together, so a null argument drops one even when the other is
  // being set.
  s_opened = opened;
  s_closed = closed;
}
