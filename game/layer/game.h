// What every game source includes: the whole game-code layer.
//
//   guest_ptr.h    Ptr<T>, Vec4, Mtx, GUEST_RECORD / GUEST_SIZE / GUEST_OFFSET, guest_copy
//   game_fn.h      Game, GAME_FN / GAME_BODY / GAME_BODY_AS, FnPtr<Sig>, call_guest
//   guest_frame.h  GuestFrame: guest stack locals
//   guest_var.h    GUEST_VAR / IMAGE_CONST / IMAGE_TABLE
//   os_imports.h   os::<import>(g, ...) through hle_dispatch_stub
//   provisional.h  provisional::<Name> addresses for functions with no known address
#pragma once
#include "game/layer/game_fn.h"
#include "game/layer/guest_frame.h"
#include "game/layer/guest_ptr.h"
#include "game/layer/guest_var.h"
#include "game/layer/os_imports.h"
#include "game/layer/provisional.h"
