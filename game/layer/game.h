// What every game source includes: the whole game-code layer. README.md beside it shows how
// to write each kind of thing with it.
//
//   guest_ptr.h    Ptr<T>, Vec4, Mtx, GUEST_RECORD / GUEST_LAYOUT, field pointers, guest_copy
//   game_fn.h      Game, GAME_FN / GAME_BODY / GAME_BODY_AS, FnPtr<Sig>, call_guest, VarArgs
//   guest_frame.h  GuestFrame: guest stack locals and the variadic collector
//   guest_var.h    GUEST_VAR / IMAGE_CONST / IMAGE_STRING
//   jump_table.h   jump_case / jump_block: jump tables of the image
//   family.h       FAMILY_BODY / sibling: one body for a function the game carries in several modules
//   guest_int.h    guest_div / guest_rem / guest_divu / guest_remu
//   os_imports.h   os::<import>(g, ...) through hle_dispatch_stub
//   provisional.h  the registry of provisional addresses; an area's own names come with its
//                  header, game/layer/provisional/<area>.h
//   vector_unit.h  VectorUnitMatrix: a matrix the game keeps in a vector-unit register between calls
#pragma once
#include "game/layer/family.h"
#include "game/layer/game_fn.h"
#include "game/layer/guest_frame.h"
#include "game/layer/guest_int.h"
#include "game/layer/guest_ptr.h"
#include "game/layer/guest_var.h"
#include "game/layer/jump_table.h"
#include "game/layer/os_imports.h"
#include "game/layer/provisional.h"
#include "game/layer/vector_unit.h"
