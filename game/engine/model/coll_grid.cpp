// Collision-grid membership: each cell of the 256 × 256 grid heads a doubly linked list of
// the objects standing in it, whose first object points back at the head slot. And the one
// global collider, with the collision mesh whose parts follow its model's animated nodes.
#include <algorithm>

#include "game/engine/model/model_objects.h"
#include "game/engine/resources/res_registry.h"
#include "game/libc/libc.h"
#include "game/units/target.h"

namespace {

constexpr u32 kGridBytes = 4 * kCollGridSide * kCollGridSide;

bool in_grid(s32 tile, s32 cell) {
  return tile >= 0 && cell >= 0 && tile < static_cast<s32>(kCollGridSide) && cell < static_cast<s32>(kCollGridSide);
}

Ptr<TerrainCellPos> cell_of(ObjectP o) { return o.at<TerrainCellPos>(104); }

// The mesh's parts: the part table's first entry, and how many whole parts lie from it to the
// end of the registered resource the mesh is. The part table's count is data and the part
// steps write into the parts, so they stop there; a mesh that is no registered resource is
// taken as its table says.
CollMeshPartP first_part(u32 mesh) { return CollMeshPartP(mesh + load<u32>(mesh + load<u32>(mesh + 4) + 4)); }
u32 parts_in_resource(Game g, u32 mesh) {
  const CdiEntryP resource = CDI_FindIndexByData(g, g_CDI_Registry.ptr(), mesh);
  if (!resource) return ~0u;
  const u64 end = u64{mesh} + resource->size, first = first_part(mesh).addr();
  if (first < mesh || first > end) return 0;
  return static_cast<u32>((end - first) / sizeof(CollMeshPart));
}
u32 part_count(Game g, u32 mesh) { return std::min(load<u32>(mesh + load<u32>(mesh + 4)), parts_in_resource(g, mesh)); }

void set_collider(Game g, ObjectP o) {
  g_CollGlobalCollider->handle = Obj_ToHandle(g, g_ObjectTable.ptr(), o);
  g_CollGlobalCollider->object = o.addr();
}

u32 grid_cell(Game g, Ptr<const s16> cell) {
  const s32 tile = cell[0], index = cell[1];
  if (!in_grid(tile, index)) return 0;
  return *g_CollGrid[tile * static_cast<s32>(kCollGridSide) + index];
}

}  // namespace

// Indices outside the grid file nothing.
GAME_BODY(Obj_GridLink, void, ObjectP o) {
  if (!in_grid(o->cell_tile, o->cell_index)) return;
  Ptr<u32> head = g_CollGrid[o->cell_tile * static_cast<s32>(kCollGridSide) + o->cell_index];
  const u32 first = *head;
  o->grid_prev = head.addr();
  *head = o.addr();
  o->grid_next = first;
  if (first) ObjectP(first)->grid_prev = o.addr();
}

GAME_BODY(Obj_GridUnlink, void, ObjectP o) {
  const u32 prev = o->grid_prev, next = o->grid_next;
  if (prev >= g_CollGrid.addr && prev < g_CollGrid.addr + kGridBytes)
    store<u32>(prev, next);
  else if (prev)
    ObjectP(prev)->grid_next = next;
  if (next) ObjectP(next)->grid_prev = prev;
  o->grid_prev = 0;
  o->grid_next = 0;
}

// A position with no cell takes the object out of the grid, with the key of no cell.
GAME_BODY(Obj_GridUpdate, void, ObjectP o) {
  GuestFrame f(g);
  Ptr<TerrainCellPos> c = f.alloc<TerrainCellPos>();
  if (!Terrain_CellFromPos(g, c, o.at(&GameObject::pos))) {
    Obj_GridUnlink(g, o);
    o->cell_tile = -1;
    o->cell_index = -1;
    return;
  }
  Ptr<TerrainCellPos> mine = cell_of(o);
  if (o->frame_flags & OBJFF_OUT_OF_GRID) {
    Obj_GridUnlink(g, o);
    if (Target_CellChanged(g, c, mine)) *mine = *c;
  } else if (o->grid_prev) {
    if (Target_CellChanged(g, c, mine)) {
      Obj_GridUnlink(g, o);
      *mine = *c;
      Obj_GridLink(g, o);
    }
  } else {
    *mine = *c;
    Obj_GridLink(g, o);
  }
}

GAME_BODY(Obj_GridClear, void) { libc::memset(g, Ptr<void>(g_CollGrid.addr), 0, kGridBytes); }

GAME_BODY(Obj_GridInsertWrap, void, ObjectP o) { Obj_GridLink(g, o); }

GAME_BODY(Obj_GridRemoveWrap, void, ObjectP o) { Obj_GridUnlink(g, o); }

// A cell outside the grid holds no object.
GAME_BODY_AS(Coll_GridCell, grid_cell);
GAME_BODY_AS(Coll_GridCellHead, grid_cell);

GAME_BODY(Obj_SetGlobalCollider, void, ObjectP o) { set_collider(g, o); }

GAME_BODY(Obj_SetGlobalColliderMesh, void, ObjectP o, u32 mesh) {
  if (!mesh) return;
  o->coll_mesh = mesh;
  CollMeshPartP part = first_part(mesh);
  for (u32 i = 0, n = part_count(g, mesh); i < n; ++i, ++part) part->anim_node = -1;
  Obj_BindMeshParts(g, o);
  set_collider(g, o);
}

GAME_BODY(Obj_BindMeshParts, void, ObjectP o) {
  const u32 mesh = o->coll_mesh;
  if (!mesh) return;
  CollMeshPartP part = first_part(mesh);
  if (o->anim_data && part->name[0] != 0) {
    for (u32 i = 0, n = part_count(g, mesh); i < n; ++i, ++part) {
      part->anim_node = -1;
      part->anim_node = static_cast<s8>(Anim_FindNode(g, obj_anim(o), part.at(&CollMeshPart::name)));
    }
    return;
  }
  if (parts_in_resource(g, mesh) == 0) return;
  part->anim_node = 0;
  Mtx_Identity(g, part.at(&CollMeshPart::matrix));
}

// A part bound to an animation node that no model node takes (or past the key record's 48)
// loses its binding.
GAME_BODY(Obj_UpdateMeshParts, void, ObjectP o, Ptr<Mtx> mtx) {
  const u32 mesh = o->coll_mesh;
  if (!mesh || !o->draw_record) return;
  GuestFrame f(g);
  Ptr<Mtx> inv = f.alloc<Mtx>(), rel = f.alloc<Mtx>();
  Mtx_InvertRigid(g, inv, 0, mtx);
  CollMeshPartP part = first_part(mesh);
  for (u32 i = 0, n = part_count(g, mesh); i < n; ++i, ++part) {
    const u8 bound = static_cast<u8>(part->anim_node);
    if (bound == 0xFF) continue;
    const u8 model_node = bound < kAnimKeyNodes && o->anim_key ? AnimKeyP(o->anim_key)->model_of_anim[bound] : 0xFF;
    if (model_node == 0xFF) {
      part->anim_node = -1;
      continue;
    }
    Mtx_Mul(g, rel, Model_GetNodeMatrix(g, o, model_node), inv);
    Mtx_InvertRigid(g, part.at(&CollMeshPart::matrix), 0, rel);
  }
}

GAME_BODY(Obj_CollideWrap, s32, u32 a, u32 b, u32 c, u32 d, u32 e) { return Coll_RayCastFrom(g, a, b, c, d, e); }
