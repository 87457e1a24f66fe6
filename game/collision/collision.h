// The collision probe and the grid queries: what does a line segment meet first?
//
//   cell_walk.cpp  the walks that list the terrain cells a probe's segment crosses
//
// Every question is asked with one record, the CollProbe, built on the asker's stack. Every test
// that writes a hit into it follows one rule: a candidate at distance t from start along dir is
// taken only when t is not greater than hitDist, so a hit at exactly hitDist replaces the
// earlier one; a taken hit writes hitDist = t, hitPos and hitNormal, then hitObject and hitCode.
// After any sequence of tests the probe holds the nearest hit, ties going to the later test.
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
  u32 cells;       // +96  the caller's array of 8-byte cell entries (TerrainCellPos)
  f32 length;      // +100 length of delta
  f32 hitDist;     // +104 in: the farthest distance accepted; out: the nearest hit's
  u32 hitObject;   // +108 out: the object hit, 0 none
  u8 hitCode;      // +112 out: kCollHit*
  s8 cellCount;    // +113 valid entries in cells
  u8 _114[14];
};
GUEST_LAYOUT(CollProbe, 128, (start, 0), (end, 16), (delta, 32), (dir, 48), (hitPos, 64), (hitNormal, 80),
             (cells, 96), (length, 100), (hitDist, 104), (hitObject, 108), (hitCode, 112), (cellCount, 113));
using CollProbeP = Ptr<CollProbe>;
inline constexpr u32 kCollCellEntrySize = 8;
// Entries of every cell array a probe is given: the walks stop there.
inline constexpr u32 kCollCellCapacity = 64;

// What a probe's hitCode says was hit.
inline constexpr u8 kCollHitNone = 0;
inline constexpr u8 kCollHitLand = 1;
inline constexpr u8 kCollHitWater = 2;
inline constexpr u8 kCollHitTileObject = 3;
inline constexpr u8 kCollHitObject = 19;  // an object of subtype 2 or 3, or a mission target
inline constexpr u8 kCollHitMesh = 35;    // the global collider's mesh

// Constructs the probe's six vectors (it writes nothing).
GAME_FN(0x0885a2b8, RayQuery_Construct, void, CollProbeP q);

// ---- cell walks -----------------------------------------------------------------------------
// Lists in the probe's cells, from start towards end, the terrain cells its segment passes over
// (and those across a cell line it comes near), stopping where the segment has gone below
// height 0 and at kCollCellCapacity entries; writes cellCount. A start off the map lists none.
GAME_FN(provisional::Coll_TraceCells, Coll_TraceCells, void, CollProbeP q);
// The plain walk: only the cells the segment crosses, decided at the dominant axis's lines.
GAME_FN(provisional::Coll_WalkCellsSimple, Coll_WalkCellsSimple, void, CollProbeP q);

// The running entry counts of the two walks.
GUEST_VAR(provisional::g_CollTraceCount, s32, g_CollTraceCount);
GUEST_VAR(provisional::g_CollWalkCount, s32, g_CollWalkCount);

// ---- grid queries ---------------------------------------------------------------------------
GAME_FN(0x089c1990, Coll_QueryGrid, u32, CollProbeP q, u32 mask, s32 mode);
GAME_FN(0x089c1bf4, Coll_QueryTargets, u32, CollProbeP q, s32 walk);
// Casts a ray for the caller (out position, out distance, start, end, mask) and returns the
// caster's result.
GAME_FN(0x089c1670, Coll_RayCastFrom, s32, u32 out_pos, u32 out_dist, u32 start, u32 end, u32 mask);
