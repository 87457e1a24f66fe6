// The tile objects: the load that copies the set's vertices and precompiles one list per shape
// and one per map position, the layer's texture state, and the per-frame pass over the visible
// tiles. The target block's lists are built alike.
#include <algorithm>

#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "game/world/resource_extent.h"
#include "game/world/tile_objects.h"
#include "game/world/world_helpers.h"
#include "runtime/core/alx.h"

namespace {

constexpr u32 tile_objects_round16(u32 a) { return (a + 15) & ~15u; }
constexpr u32 tile_objects_room_to_end(u32 at) { return at < kVideoMemoryEnd ? kVideoMemoryEnd - at : 0; }
// The list builders' room: what the scratch area has left, at most this (chosen).
constexpr u32 kListRoom = 0x100000;
constexpr u32 kVideoMemoryBase = 0x04000000;
constexpr u32 room_from(u32 at) {
  return at >= kVideoMemoryBase && at < kVideoMemoryEnd ? tile_objects_room_to_end(at) : kListRoom;
}

// A local list context over buffer; the end written.
template <typename F>
u32 build_at(Game g, u32 buffer, F body) {
  GuestFrame f(g);
  const GeListP list = f.alloc<GeListContext>();
  guest_fill(list, 0, sizeof(GeListContext));
  GeList_Init(g, list, buffer, room_from(buffer));
  body(list);
  return list->writePtr;
}

// BASE, VADDR, the triangles as one list, each quad as a fan of four, RET.
void emit_shape(Game g, GeListP list, u32 vertices, u32 triangles, u32 quads) {
  GeList_PutWord(g, list, ge_base_word(vertices));
  GeList_PutWord(g, list, 0x01000000 | ge_lo24(vertices));
  if (triangles != 0) GeList_PutWord(g, list, kPrimTriangles | (3 * triangles & 0xFFFF));
  for (u32 q = 0; q < quads; ++q) GeList_PutWord(g, list, kPrimQuadFan);
  GeList_Ret(g, list);
}

// Copies the vertex section into the scratch area; a copy in video memory stops at its end.
u32 copy_vertices(Game g, u32 source, u32 count, Ptr<u32> scratch) {
  const u32 at = *scratch;
  const u32 bytes = count * kObjectVertexBytes;
  guest_copy(at, source, bytes, at >= kVideoMemoryBase && at < kVideoMemoryEnd ? tile_objects_room_to_end(at) : bytes);
  *scratch = at + bytes;
  return at;
}

// The texture state shared by the tile objects and the targets: the levels, texturing, the
// mode, the palette of the last level and the level parameters. A record without a first
// texture has no palette to load: no CLUT load, mode level 0.
void emit_tex_state(Game g, GeListP list, Ptr<const u32> ids, f32 bias, f32 slope, u32 trilinear) {
  GuestFrame f(g);
  const Ptr<u32> texels = f.alloc<u32>(), palette = f.alloc<u32>();
  s32 levels = 0;
  u32 last_palette = 0;
  for (s32 i = 0; i < 3 && ids[i] != 0; ++i) {
    const u32 element = Gfx_LookupTexture(g, g_Gfx.ptr(), static_cast<s32>(ids[i]), 0, texels, palette);
    const s32 width = load<u16>(element + 4), height = load<u16>(element + 6);
    GeList_TexImage(g, list, i, width, height, width, *texels);
    last_palette = *palette;
    ++levels;
  }
  GeList_Enable(g, list, kGeStateTexture);
  GeList_TexMode(g, list, 5, std::max(levels - 1, 0), 0, 1);
  if (levels == 0) return;
  GeList_ClutLoad(g, list, 32, last_palette);
  GeList_TexLevelMode(g, list, 2, bias);
  GeTerrain_TexSlope(g, list, slope);
  GeList_TexFilter(g, list, trilinear != 0 ? 7 : 5, 1);
}

// The objects of the set, and the shapes of an object, that lie inside the set's resource: the
// same records the rewrite of the collision data walks, so a bad count builds no lists past
// them and no loop runs on through counts that pass the set.
s32 objects_in(const ResourceExtent& res, Ptr<const TileObjectSet> s) {
  const u32 count = s->object_count > 0 ? static_cast<u32>(s->object_count) : 0;
  return static_cast<s32>(res.fit(s.addr() + kTileObjectSetObjects, count, sizeof(TileObject)));
}
s32 shapes_in(const ResourceExtent& res, u32 set, Ptr<const TileObject> object) {
  const u32 count = object->shape_count > 0 ? static_cast<u32>(object->shape_count) : 0;
  return static_cast<s32>(res.fit(set + object->shapes, count, sizeof(TileShape)));
}

}  // namespace

// ---- the tile objects -------------------------------------------------------------------

GAME_BODY(Terrain_ClearTileObjects, void, TileObjectDrawP draw) { draw->set = 0; }

GAME_BODY(Terrain_SetObjectTexParams, void, TileObjectDrawP draw, f32 bias, f32 slope, u32 trilinear) {
  draw->bias = bias;
  draw->slope = slope;
  draw->trilinear = trilinear;
}

GAME_BODY(Terrain_InitTileObjects, u32, TileObjectDrawP draw, u32 p, u32 set, Ptr<const u32> textures, u32 tile_map,
          Ptr<u32> scratch) {
  const Ptr<const TileObjectSet> s(set);
  draw->set = set;
  for (s32 i = 0; i < 3; ++i) draw->textures[i] = textures[i];
  draw->vertices = copy_vertices(g, set + s->vertices, s->vertex_count, scratch);
  draw->bias = 0.0f;
  draw->slope = kTerrainInitialSlope;
  draw->trilinear = 1;
  draw->list_table = p;
  p = tile_objects_round16(p + kTileObjectListTableBytes);
  GuestFrame f(g);
  const Ptr<TileShapeLookup> lookup = f.alloc<TileShapeLookup>(kTileShapeLookupEntries);
  guest_fill(lookup.addr(), 0, kTileShapeLookupEntries * sizeof(TileShapeLookup),
             kTileShapeLookupEntries * sizeof(TileShapeLookup));
  p = tile_objects_round16(Terrain_BuildShapeLists(g, draw, p, lookup));
  return tile_objects_round16(Terrain_BuildTileObjectLists(g, draw, p, lookup, Ptr<u32>(draw->list_table), tile_map));
}

// The table holds 256 entries: shapes past them get their lists but no entry. A shape's faces
// are cut, as the rewrite cuts them, where they would pass the end of the set.
GAME_BODY(Terrain_BuildShapeLists, u32, TileObjectDrawP draw, u32 cursor, Ptr<TileShapeLookup> lookup) {
  const u32 set = draw->set;
  const Ptr<const TileObjectSet> s(set);
  const ResourceExtent res(g, set);
  s32 entries = 0;
  return build_at(g, cursor, [&](GeListP list) {
    const s32 objects = objects_in(res, s);
    for (s32 i = 0; i < objects; ++i) {
      const Ptr<const TileObject> object(set + kTileObjectSetObjects + static_cast<u32>(i) * sizeof(TileObject));
      const s32 shapes = shapes_in(res, set, object);
      for (s32 k = 0; k < shapes; ++k) {
        const Ptr<const TileShape> shape(set + object->shapes + static_cast<u32>(k) * sizeof(TileShape));
        if (entries < kTileShapeLookupEntries) lookup[entries++] = TileShapeLookup{i, k, list->writePtr};
        const u32 first = set + s->vertices + shape->first_triangle;
        const u32 triangles = res.fit(first, shape->triangles, kTerrainTriangleBytes);
        const u32 quads = triangles < shape->triangles
                              ? 0
                              : res.fit(first + triangles * kTerrainTriangleBytes, shape->quads, kTerrainQuadBytes);
        emit_shape(g, list, draw->vertices + shape->first_triangle, triangles, quads);
      }
    }
  });
}

GAME_BODY(Terrain_FindShapeList, u32, Ptr<const TileShapeLookup> lookup, s32 object, s32 shape) {
  for (s32 i = 0; i < kTileShapeLookupEntries && lookup[i].list != 0; ++i)
    if (lookup[i].object == object && lookup[i].shape == shape) return lookup[i].list;
  return 0;
}

// An object byte naming no object of the set gives no list; a cell whose shape is not in the
// table is not called.
GAME_BODY(Terrain_BuildTileObjectLists, u32, TileObjectDrawP draw, u32 cursor, Ptr<const TileShapeLookup> lookup,
          Ptr<u32> list_table, u32 tile_map) {
  const u32 set = draw->set;
  const Ptr<const TileObjectSet> s(set);
  const s32 objects = objects_in(ResourceExtent(g, set), s);
  return build_at(g, cursor, [&](GeListP list) {
    for (s32 pos = 0; pos < 256; ++pos) {
      const u8 type = load<u8>(tile_map + static_cast<u32>(pos));
      const u8 index = type >= 1 && type <= 47 ? load<u8>(set + 16 + type) : kTileObjectNone;
      if (index == kTileObjectNone || index >= objects) {
        list_table[pos] = 0;
        continue;
      }
      list_table[pos] = list->writePtr;
      const Ptr<const TileObject> object(set + kTileObjectSetObjects + index * sizeof(TileObject));
      for (s32 cell = 0; cell < 256; ++cell) {
        const s16 shape = object->cell_shape[cell];
        if (shape == -1) continue;
        const u32 target = Terrain_FindShapeList(g, lookup, index, shape);
        if (target != 0) GeList_Call(g, list, target);
      }
      GeList_Ret(g, list);
    }
  });
}

GAME_BODY(Terrain_SetTileObjectState, s32, TileObjectDrawP draw) {
  if (draw->set == 0) return 0;
  const GeListP list = ge_current_list();
  emit_tex_state(g, list, draw.at(&TileObjectDraw::textures), draw->bias, draw->slope, draw->trilinear);
  Gfx_SetDepthRange(g, list, -2, 1);
  GeList_Disable(g, list, kGeStateLighting);
  GeTerrain_FrontFace(g, list, 1);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 0, 0);
  GeList_PutWord(g, ge_current_list(), 0x12000000 | kObjectVertexType);
  return 1;
}

GAME_BODY(Terrain_TileObjectList, u32, TileObjectDrawP draw, s32 position) {
  if (draw->set == 0 || position < 0 || position > 255) return 0;
  return Ptr<const u32>(draw->list_table)[position];
}

GAME_BODY(Terrain_DrawTileObjects, void, TerrainDrawStateP s, TileObjectDrawP draw) {
  if (Terrain_SetTileObjectState(g, draw) == 0) return;
  const GeListP list = ge_current_list();
  const Vec4 camera = *Ptr<const Vec4>(s->camera);
  const s32 tile = alx_trunc_w_s(s->worldScale * kTerrainTileSize);
  GuestFrame f(g);
  const Ptr<Vec4> d = f.alloc<Vec4>();
  for (s32 i = 0; i < s->visibleCount; ++i) {
    const TerrainVisibleEntry e = *Ptr<const TerrainVisibleEntry>(s->visible + static_cast<u32>(i) * 8);
    const TerrainBoundsNodeP node(e.node);
    const Vec4 c = node->centre;
    *d = Vec4{c.x - camera.x, c.y - camera.y, c.z - camera.z, c.w};
    if (Terrain_TestBoxPlanes(g, s, d, node.at(&TerrainBoundsNode::half)) == -1) continue;
    const s32 column = guest_div(g, alx_trunc_w_s(c.x), tile);
    const s32 row = guest_div(g, alx_trunc_w_s(c.z), tile);
    const u32 target = Terrain_TileObjectList(g, draw, row * 16 + column);
    if (target == 0) continue;
    Terrain_EmitTileOffset(g, s, node);
    GeList_Call(g, list, target);
  }
  Terrain_EndTileObjects(g, draw);
}

GAME_BODY(Terrain_EndTileObjects, void, TileObjectDrawP draw) {
  (void)draw;
  const GeListP list = ge_current_list();
  GeList_TexFilter(g, list, 1, 1);
  Gfx_SetDepthRange(g, list, 0, 1);
  GeTerrain_FrontFace(g, list, 0);
}

// ---- the target models ------------------------------------------------------------------

GAME_BODY(Terrain_ClearTargetModels, void, TargetModelDrawP draw) { draw->block = 0; }

GAME_BODY(Terrain_InitTargetModels, u32, TargetModelDrawP draw, u32 cursor, u32 block, Ptr<const u32> textures,
          Ptr<u32> scratch) {
  draw->block = block;
  for (s32 i = 0; i < 3; ++i) draw->textures[i] = textures[i];
  draw->vertices = copy_vertices(g, block + load<u32>(block + 28), load<u16>(block + 14), scratch);
  draw->bias = 0.0f;
  draw->slope = kTerrainInitialSlope;
  draw->trilinear = 1;
  draw->begin_list = cursor;
  cursor = tile_objects_round16(Terrain_BuildTargetStateList(g, draw, cursor));
  draw->end_list = cursor;
  cursor = tile_objects_round16(Terrain_BuildTargetRestoreList(g, draw, cursor));
  draw->list_table = cursor;
  const u32 shapes = std::min<u32>(load<u16>(block + 10), kTargetShapesMax);
  cursor = tile_objects_round16(cursor + 4 * shapes);
  return tile_objects_round16(Terrain_BuildTargetShapeLists(g, draw, cursor, Ptr<u32>(draw->list_table)));
}

GAME_BODY(Terrain_SetTargetTexParams, void, TargetModelDrawP draw, f32 bias, f32 slope, u32 trilinear) {
  draw->bias = bias;
  draw->slope = slope;
  draw->trilinear = trilinear;
  Terrain_BuildTargetStateList(g, draw, draw->begin_list);
}

GAME_BODY(Terrain_BuildTargetStateList, u32, TargetModelDrawP draw, u32 buffer) {
  return build_at(g, buffer, [&](GeListP list) {
    emit_tex_state(g, list, draw.at(&TargetModelSet::textures), draw->bias, draw->slope, draw->trilinear);
    GeTerrain_DepthRange(g, list, kTerrainDepthNear, kTerrainDepthFar);
    Gfx_SetDepthRange(g, list, -2, 1);
    GeList_Disable(g, list, kGeStateLighting);
    GeTerrain_FrontFace(g, list, 1);
    GeList_PutWord(g, list, 0x12000000 | kObjectVertexType);
    GeList_Ret(g, list);
  });
}

GAME_BODY(Terrain_BuildTargetRestoreList, u32, TargetModelDrawP draw, u32 buffer) {
  (void)draw;
  return build_at(g, buffer, [&](GeListP list) {
    GeTerrain_DepthRange(g, list, kTerrainDepthNear, kTerrainDepthFar);
    Gfx_SetDepthRange(g, list, 0, 1);
    GeTerrain_FrontFace(g, list, 0);
    GeList_Ret(g, list);
  });
}

// A block of more than 128 shapes lists the first 128: the users read the index byte as signed.
GAME_BODY(Terrain_BuildTargetShapeLists, u32, TargetModelDrawP draw, u32 buffer, Ptr<u32> table) {
  const u32 block = draw->block;
  const s32 count = std::min<s32>(load<u16>(block + 10), kTargetShapesMax);
  const u32 shapes = block + load<u16>(block + 20);
  return build_at(g, buffer, [&](GeListP list) {
    for (s32 i = 0; i < count; ++i) {
      const u32 shape = shapes + 48 * static_cast<u32>(i);
      store<u8>(shape + 14, static_cast<u8>(i));
      table[i] = list->writePtr;
      emit_shape(g, list, draw->vertices + load<u32>(shape), load<u16>(shape + 4), load<u16>(shape + 6));
    }
  });
}
