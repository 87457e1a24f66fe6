// The grid queries: the objects filed in the cells a probe's segment crosses, the mission
// targets among them and the one global collider, each tested against the segment so that the
// probe ends with the nearest hit; and the ray casts that build a probe on their own stack.
//
// Ties go to the later test: cells in list order (from start towards end), objects in chain
// order (most recently filed first), the global collider last.
#include "game/collision/collision.h"
#include "game/engine/math/vector.h"
#include "game/engine/model/model_objects.h"
#include "game/units/targets/targets.h"
#include "game/world/terrain.h"

namespace {

// Chosen values of the image's constants (their addresses are not known): the farthest hit a
// ray cast accepts (beyond the map's diagonal), and the w given to its start and end (1, so
// that the mesh test's transforms of them are point transforms).
constexpr f32 kCollRayReach = 1048576.0f;
constexpr f32 kCollRayPointWeight = 1.0f;

constexpr u16 kSubtypeSphereOrBox = 2, kSubtypeBox = 3, kSubtypeTarget = 5;

// Each object filed in the probe's listed cells, in list and chain order; the next object is
// read after the test, from the object's own link. An entry whose grid index falls outside the
// grid names no head.
template <typename Test>
void for_filed_objects(CollProbeP q, Test&& test) {
  const TerrainCellPosP cells(q->cells);
  for (s32 i = 0; i < q->cellCount; ++i) {
    const TerrainCellPos c = cells[i];
    const u32 index = static_cast<u32>(c.tileIndex * static_cast<s32>(kCollGridSide) + c.cellIndex);
    if (index > kCollGridSide * kCollGridSide - 1) continue;
    for (ObjectP o(*g_CollGrid[static_cast<s32>(index)]); o; o = ObjectP(o->grid_next)) test(o);
  }
}

// The global collider, tested after the cells whatever its position: a mission target with its
// own test, anything else with its mesh. Neither mask nor bit 30 is consulted.
void test_global_collider(Game g, CollProbeP q) {
  const ObjectP collider(g_CollGlobalCollider->object);
  if (!collider) return;
  if (collider->subtype == kSubtypeTarget)
    Target_CollideSegment(g, collider, q);
  else
    Coll_TestMesh(g, collider, q);
}

}  // namespace

GAME_BODY(Coll_QueryGrid, u32, CollProbeP q, u32 mask, s32 mode) {
  if (!q) return 0;
  Coll_TraceCells(g, q);
  for_filed_objects(q, [&](ObjectP o) {
    const u16 subtype = o->subtype;
    if (subtype == kSubtypeSphereOrBox || subtype == kSubtypeBox) {
      const u32 flags = o->frame_flags;
      if (!(flags & mask) || (flags & OBJFF_OUT_OF_GRID) || o->coll_mesh) return;
      Coll_TestObject(g, o, q, mode);
    } else if (subtype == kSubtypeTarget) {
      Target_CollideSegment(g, o, q);  // whatever the mask and bit 30
    }
  });
  test_global_collider(g, q);
  return q->hitCode != 0 ? 1 : 0;
}

GAME_BODY(Coll_QueryTargets, u32, CollProbeP q, s32 walk) {
  if (!q) return 0;
  if (walk) Coll_TraceCells(g, q);
  for_filed_objects(q, [&](ObjectP o) {
    if (o->subtype == kSubtypeTarget && !(o->frame_flags & OBJFF_OUT_OF_GRID)) Target_CollideSegment(g, o, q);
  });
  test_global_collider(g, q);
  return q->hitCode != 0 ? 1 : 0;
}

GAME_BODY(Coll_QueryGlobalMesh, s32, CollProbeP q) {
  const ObjectP collider(g_CollGlobalCollider->object);
  return collider ? Coll_TestMesh(g, collider, q) : 0;
}

GAME_BODY(Coll_RayCast, u32, Ptr<Vec4> out_pos, Ptr<Vec4> out_normal, Ptr<f32> out_dist, Ptr<const Vec4> start,
          Ptr<const Vec4> end, u32 mask, s32 mode) {
  if (!start || !end) return 0;
  GuestFrame f(g);
  const CollProbeP q = f.alloc<CollProbe>();
  const Ptr<TerrainCellPos> cells = f.alloc<TerrainCellPos>(kCollCellCapacity);
  RayQuery_Construct(g, q);
  guest_fill(q, 0, sizeof(CollProbe));
  q->hitDist = kCollRayReach;
  q->start = *start;
  q->start.w = kCollRayPointWeight;
  q->end = *end;
  q->end.w = kCollRayPointWeight;
  Vec4_Subtract(g, q.at(&CollProbe::delta), q.at(&CollProbe::end), q.at(&CollProbe::start));
  Vec4_Normalize(g, q.at(&CollProbe::dir), q.at(&CollProbe::delta));
  q->length = Vec4_Length(g, q.at(&CollProbe::delta));
  q->cells = cells.addr();
  q->cellCount = 0;
  Coll_QueryGrid(g, q, mask, mode);
  if (q->hitCode) {
    if (out_pos) *out_pos = q->hitPos;
    if (out_normal) *out_normal = q->hitNormal;
    if (out_dist) *out_dist = q->hitDist;
  }
  return q->hitObject;
}

GAME_BODY(Coll_RayCastFrom, s32, u32 out_pos, u32 out_dist, u32 start, u32 end, u32 mask) {
  return static_cast<s32>(Coll_RayCast(g, Ptr<Vec4>(out_pos), Ptr<Vec4>{}, Ptr<f32>(out_dist), Ptr<const Vec4>(start),
                                       Ptr<const Vec4>(end), mask, 0));
}

GAME_BODY(Coll_RayCastDefault, u32, Ptr<Vec4> out_pos, Ptr<Vec4> out_normal, Ptr<f32> out_dist, Ptr<const Vec4> start,
          Ptr<const Vec4> end, u32 mask) {
  return Coll_RayCast(g, out_pos, out_normal, out_dist, start, end, mask, 0);
}

GAME_BODY(Coll_RayCastPoint, u32, Ptr<Vec4> out_pos, Ptr<f32> out_dist, Ptr<const Vec4> start, Ptr<const Vec4> end,
          u32 mask, u32 unused) {
  return Coll_RayCastDefault(g, out_pos, Ptr<Vec4>{}, out_dist, start, end, mask);
}

// The probe's six vectors, each constructed (the constructor writes nothing).
GAME_BODY(RayQuery_Construct, void, CollProbeP q) {
  for (s32 i = 0; i < 6; ++i) Vec4_Construct(g, q.as<Vec4>() + i);
}
