// The collision probe and the grid queries: what does a line segment meet first?
//
//   cell_walk.cpp     the walks that list the terrain cells a probe's segment crosses
//   narrow_phase.cpp  the tests of one object: sphere, box, ellipsoid, collision mesh
//   grid_query.cpp    the grid queries, the global collider and the ray casts
//   contact.cpp       the contact reports
//
// Every question is asked with one record, the CollProbe, built on the asker's stack. Every test
// that writes a hit into it follows one rule: a candidate at distance t from start along dir is
// taken only when t is not greater than hitDist, so a hit at exactly hitDist replaces the
// earlier one; a taken hit writes hitDist = t, hitPos and hitNormal, then hitObject and hitCode.
// After any sequence of tests the probe holds the nearest hit, ties going to the later test.
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"
#include "game/layer/game.h"
#include "game/layer/provisional/collision_tests.h"
#include "game/layer/provisional/terrain_cells.h"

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
GUEST_LAYOUT(CollProbe, 128, (start, 0), (end, 16), (delta, 32), (dir, 48), (hitPos, 64), (hitNormal, 80), (cells, 96),
             (length, 100), (hitDist, 104), (hitObject, 108), (hitCode, 112), (cellCount, 113));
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

// ---- narrow-phase tests ----------------------------------------------------------------------
// The collision box of an object (its coll_shape): half extents along the object's x, y, z, then
// the box centre's offset in the object's frame.
struct GUEST_RECORD CollShape {
  f32 half[3];    // +0
  f32 offset[3];  // +12
};
GUEST_LAYOUT(CollShape, 24, (half, 0), (offset, 12));

// A collision mesh (an object's coll_mesh), read in place; offsets count from the mesh's first
// byte. Its parts are CollMeshPart (model_objects.h), 80 bytes each.
struct GUEST_RECORD CollMeshHeader {
  u8 _0[4];
  u32 parts;  // +4 offset of the part table
};
GUEST_LAYOUT(CollMeshHeader, 8, (parts, 4));
struct GUEST_RECORD CollMeshTable {
  u32 count;  // +0 parts
  u32 first;  // +4 offset of the first part
};
GUEST_LAYOUT(CollMeshTable, 8, (count, 0), (first, 4));
// A part's triangles, with the sphere around them in the part's frame.
struct GUEST_RECORD CollMeshGeometry {
  u32 count;  // +0  triangles
  u32 first;  // +4  offset of the first triangle
  u8 _8[8];
  f32 centre[3];  // +16
  f32 radius;     // +28
};
GUEST_LAYOUT(CollMeshGeometry, 32, (count, 0), (first, 4), (centre, 16), (radius, 28));
// A triangle: its front is where the normal points; a point of its plane lies inside when
// (A − q) · edgeA, (B − q) · edgeB and (C − q) · edgeC are all at most 0.
struct GUEST_RECORD CollMeshTriangle {
  Vec4 a, b, c;              // +0, +16, +32
  Vec4 normal;               // +48
  Vec4 edgeA, edgeB, edgeC;  // +64, +80, +96
};
GUEST_LAYOUT(CollMeshTriangle, 112, (a, 0), (b, 16), (c, 32), (normal, 48), (edgeA, 64), (edgeB, 80), (edgeC, 96));
inline constexpr u8 kCollMeshPartTested = 1;  // the part kind whose triangles are tested

// The segment against one object of subtype 2 or 3, by the mode's bits: 1 the box when the
// object has one, 2 nothing without the box used. So mode 0 tests the sphere, 1 the box or the
// sphere, 3 the box or nothing, 2 nothing. A hit also writes hitObject and hitCode 19.
GAME_FN(provisional::Coll_TestObject, Coll_TestObject, s32, ObjectP o, CollProbeP q, s32 mode);
// The shape tests: 1 when a hit was taken (hitDist, hitPos, hitNormal written), else 0 with the
// probe untouched. A segment starting inside never hits.
GAME_FN(provisional::Coll_TestSphere, Coll_TestSphere, s32, Ptr<const Vec4> centre, CollProbeP q, f32 radius);
GAME_FN(provisional::Coll_TestBox, Coll_TestBox, s32, Ptr<const Vec4> halfExtents, Ptr<const Mtx> boxMatrix,
        CollProbeP q);
GAME_FN(provisional::Coll_TestEllipsoid, Coll_TestEllipsoid, s32, Ptr<const Vec4> radii, Ptr<const Mtx> matrix,
        CollProbeP q);
// The nearest front face of the object's collision mesh: hitObject the object, hitCode 35.
GAME_FN(0x089c1e30, Coll_TestMesh, s32, ObjectP o, CollProbeP q);

// The box test's face normals (+x, −x, +z, −z, +y, −y), built on its first call.
GUEST_VAR(provisional::g_CollBoxNormals, Vec4[6], g_CollBoxNormals);
GUEST_VAR(provisional::g_CollBoxNormalsReady, u8, g_CollBoxNormalsReady);

// ---- grid queries ---------------------------------------------------------------------------
// The objects filed in the cells the probe's segment crosses (its walk runs first), then the
// global collider: 1 when the probe holds a hit afterwards. Objects of subtype 2 and 3 sharing a
// bit with mask, out of bit 30 and without a mesh take Coll_TestObject(mode); mission targets
// (subtype 5) are tested whatever their flags.
GAME_FN(0x089c1990, Coll_QueryGrid, u32, CollProbeP q, u32 mask, s32 mode);
// The mission targets (without bit 30) of the probe's cells, walked first when walk is non-zero
// (else the list already in the probe), then the global collider.
GAME_FN(0x089c1bf4, Coll_QueryTargets, u32, CollProbeP q, s32 walk);
// The global collider's mesh, whatever the collider is; 0 without one.
GAME_FN(provisional::Coll_QueryGlobalMesh, Coll_QueryGlobalMesh, s32, CollProbeP q);
// A grid query along start..end from a probe on its own stack: the object hit (0 none); on a hit
// the point, normal and distance go to the outputs given.
GAME_FN(provisional::Coll_RayCast, Coll_RayCast, u32, Ptr<Vec4> out_pos, Ptr<Vec4> out_normal, Ptr<f32> out_dist,
        Ptr<const Vec4> start, Ptr<const Vec4> end, u32 mask, s32 mode);
// Coll_RayCast(out_pos, 0, out_dist, start, end, mask, 0).
GAME_FN(0x089c1670, Coll_RayCastFrom, s32, u32 out_pos, u32 out_dist, u32 start, u32 end, u32 mask);
// Coll_RayCast(out_pos, out_normal, out_dist, start, end, mask, 0).
GAME_FN(provisional::Coll_RayCastDefault, Coll_RayCastDefault, u32, Ptr<Vec4> out_pos, Ptr<Vec4> out_normal,
        Ptr<f32> out_dist, Ptr<const Vec4> start, Ptr<const Vec4> end, u32 mask);
// Coll_RayCastDefault(out_pos, 0, out_dist, start, end, mask); the sixth word is not used.
GAME_FN(provisional::Coll_RayCastPoint, Coll_RayCastPoint, u32, Ptr<Vec4> out_pos, Ptr<f32> out_dist,
        Ptr<const Vec4> start, Ptr<const Vec4> end, u32 mask, u32 unused);

// ---- contact reports ------------------------------------------------------------------------
// A report is offered to the object layer's accept operation (Obj_ContactQuery) and would then go
// as MSG_CONTACT to the receiver the object layer's hook names; the operation accepts everything
// and no hook is installed, so each returns 1 and sends nothing.
GAME_FN(provisional::Coll_ReportContact, Coll_ReportContact, s32, ObjectP o, u32 a, u32 b, u32 c);
// With a point (x, y, z); the flags reach the accept operation with bit 23 set.
GAME_FN(provisional::Coll_ReportContactAt, Coll_ReportContactAt, s32, ObjectP o, Ptr<Vec4> where, f32 x, f32 y, f32 z,
        u32 flags);
// Coll_ReportContactAt with the point (s, s, s).
GAME_FN(provisional::Coll_ReportContactUniform, Coll_ReportContactUniform, s32, ObjectP o, Ptr<Vec4> where, f32 s,
        u32 flags);
// 0, with no effect.
GAME_FN(provisional::Coll_StubZero, Coll_StubZero, s32, u32 a, u32 b, f32 f, u32 c, u32 d);
