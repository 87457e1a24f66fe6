// The collision probe and the grid queries of the collision subsystem (declarations; written
// with the collision code).
#pragma once
#include "game/engine/math/vector.h"
#include "game/layer/game.h"

// The query record of every collision question: a segment with its direction and length, the
// terrain cells it crosses and the nearest hit taken so far. 128 bytes on the stack of whoever
// builds it, cleared and its six vectors constructed first.
struct GUEST_RECORD CollProbe {
  Vec4 start;      // +0   w the point weight the builder sets
  Vec4 end;        // +16  same w
  Vec4 delta;      // +32  end - start
  Vec4 dir;        // +48  delta normalised
  Vec4 hitPos;     // +64  out: the nearest accepted hit (its y the hit height)
  Vec4 hitNormal;  // +80  out: the surface normal there
  u32 cells;       // +96  the caller's array of 8-byte cell entries
  f32 length;      // +100 length of delta
  f32 hitDist;     // +104 in: the farthest distance accepted; out: the nearest hit's
  u32 hitObject;   // +108 out: the object hit, 0 none
  u8 hitCode;      // +112 out: 0 nothing hit, else the kind of what was hit
  s8 cellCount;    // +113 valid entries in cells
  u8 _114[14];
};
GUEST_LAYOUT(CollProbe, 128, (start, 0), (end, 16), (delta, 32), (dir, 48), (hitPos, 64), (hitNormal, 80),
             (cells, 96), (length, 100), (hitDist, 104), (hitObject, 108), (hitCode, 112), (cellCount, 113));
using CollProbeP = Ptr<CollProbe>;
inline constexpr u32 kCollCellEntrySize = 8;

// Constructs the probe's six vectors (it writes nothing).
GAME_FN(0x0885a2b8, RayQuery_Construct, void, CollProbeP q);

GAME_FN(0x089c1990, Coll_QueryGrid, void, CollProbeP q, u32 mask, s32 mode);
GAME_FN(0x089c1bf4, Coll_QueryTargets, void, CollProbeP q, s32 mode);
// Casts a ray for the caller (out position, out distance, start, end, mask) and returns the
// caster's result.
GAME_FN(0x089c1670, Coll_RayCastFrom, s32, u32 out_pos, u32 out_dist, u32 start, u32 end, u32 mask);
