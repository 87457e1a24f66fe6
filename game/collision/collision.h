// Grid queries of the collision subsystem (declarations; written with the collision code).
#pragma once
#include "game/layer/game.h"

// The query record of the grid queries; only the fields used outside the collision code.
struct GUEST_RECORD CollProbe {
  u8 _0[96];
  u32 cells;      // +96  array of 8-byte cell entries
  u8 _100[12];
  u8 hit_count;   // +112
  s8 cell_count;  // +113
  u8 _114[2];
};
GUEST_LAYOUT(CollProbe, 116, (cells, 96), (hit_count, 112), (cell_count, 113));
using CollProbeP = Ptr<CollProbe>;
inline constexpr u32 kCollCellEntrySize = 8;

GAME_FN(0x089c1990, Coll_QueryGrid, void, CollProbeP q, u32 mask, s32 mode);
GAME_FN(0x089c1bf4, Coll_QueryTargets, void, CollProbeP q, s32 mode);
