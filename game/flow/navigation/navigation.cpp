// Front-end navigation: the record's start, requests and their history, and its accessors.
#include "game/flow/navigation/navigation.h"

#include "game/libc/libc.h"

// Holds the navigation record's side of a screen change: a request stores the arguments, pushes
// the screen being left onto the history and raises the change flag, which the session acts on
// later. The sub-state doubles as the lock, since a request is taken only while it is 0.
GAME_BODY(Nav_Init, void, u32 nav) {
  const NavStateP n(nav);
  n->screen = kNavFirstScreen;
  n->sub_state = 0;
  n->change = 1;
  n->timer = 0.0f;
  // Group and key bytes alike become 0xFF, the key of a level that wants nothing, so the session
  // skips such levels.
  libc::memset(g, n.at(&NavState::levels), kNavNothing, sizeof(n->levels));
  for (s32 i = 0; i < kNavHistory; ++i) n->history[i] = kNavFirstScreen;
  n->fade = 0;
  Nav_ClearRequest(g, n.at(&NavState::request));
}

GAME_BODY(Nav_Request, s32, u32 nav, s8 screen, NavRequestP args) {
  const NavStateP n(nav);
  if (n->sub_state != 0) return n->sub_state;
  if (args)
    Nav_CopyRequest(g, n.at(&NavState::request), args);
  else
    Nav_ClearRequest(g, n.at(&NavState::request));
  // Shifting from the oldest end copies each entry before it is overwritten. With history 6, 4, 4,
  // leaving screen 7 gives 7, 6, 4.
  for (s32 i = kNavHistory - 1; i > 0; --i) n->history[i] = n->history[i - 1];
  n->history[0] = n->screen;
  n->fade = 0;
  n->screen = screen;
  n->change = 1;
  return 1;
}

GAME_BODY(Nav_ClearRequest, void, NavRequestP request) { libc::memset(g, request, 0, sizeof(NavRequest)); }
GAME_BODY(Nav_CopyRequest, void, NavRequestP dst, NavRequestP src) { libc::memcpy(g, dst, src, sizeof(NavRequest)); }
GAME_BODY(Nav_GetScreen, s8, u32 nav) { return NavStateP(nav)->screen; }

GAME_BODY(Nav_GetSubState, s8, u32 nav) { return static_cast<s8>(NavStateP(nav)->sub_state); }

GAME_BODY(Nav_GetHistory, s8, u32 nav, s32 i) {
  if (i < 0 || i >= kNavHistory) return -1;
  return NavStateP(nav)->history[i];
}

GAME_BODY(Nav_GetRequestArg5, s8, u32 nav) { return NavStateP(nav)->request.arg_c; }

GAME_BODY(Nav_AddTimer, f32, u32 nav, f32 delta) {
  const NavStateP n(nav);
  n->timer = n->timer + delta;
  return n->timer;
}

GAME_BODY(Nav_GetTimer, f32, u32 nav) { return NavStateP(nav)->timer; }
