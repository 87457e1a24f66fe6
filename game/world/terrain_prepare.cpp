// The rewrite of the terrain's collision data, once per load: every terrain block becomes ten
// planes, every triangle and quad of the tile objects and of the target table a face normal
// with one edge normal per edge, written in place over the vertices.
//
// Counts come from the data. Each is cut where its records would pass the end of the resource
// they lie in (its registry entry's size; the end of guest memory for a block the registry does
// not know), so a bad count never writes over what follows.
#include <cmath>

#include "game/collision/vec_math.h"
#include "game/units/targets/targets.h"
#include "game/world/resource_extent.h"
#include "game/world/stage.h"
#include "game/world/terrain.h"

namespace {

// The scale of every terrain normal (chosen: the image holds it). Negative, so that with the
// ring's order the normals point up, the side the terrain tests accept hits from.
constexpr f32 kBlockNormalScale = -1.0f;

using namespace vec_math;

Vec4 terrain_prepare_position(Ptr<TerrainVertex> v) { return Vec4{v->x, v->y, v->z, 0}; }
void terrain_prepare_put(u32 at, const Vec4& v) {
  store<f32>(at, v.x);
  store<f32>(at + 4, v.y);
  store<f32>(at + 8, v.z);
}

// Rewrites `triangles` triangles then `quads` quads from `first`, as far as the resource holds
// them whole.
void prepare_faces(const ResourceExtent& res, u32 first, u32 triangles, u32 quads) {
  const u32 tris = res.fit(first, triangles, kTerrainTriangleBytes);
  u32 at = first;
  for (u32 i = 0; i < tris; ++i, at += kTerrainTriangleBytes) {
    const Vec4 a = terrain_prepare_position(Ptr<TerrainVertex>(at)),
               b = terrain_prepare_position(Ptr<TerrainVertex>(at + 20)),
               c = terrain_prepare_position(Ptr<TerrainVertex>(at + 40));
    const Vec4 n = unit3(cross3(sub4(b, a), sub4(c, a)));
    terrain_prepare_put(at, n);
    terrain_prepare_put(at + 12, unit3(cross3(n, sub4(b, a))));
    terrain_prepare_put(at + 24, unit3(cross3(n, sub4(c, b))));
    terrain_prepare_put(at + 36, unit3(cross3(n, sub4(a, c))));
  }
  if (tris < triangles) return;
  const u32 qs = res.fit(at, quads, kTerrainQuadBytes);
  for (u32 i = 0; i < qs; ++i, at += kTerrainQuadBytes) {
    const Vec4 a = terrain_prepare_position(Ptr<TerrainVertex>(at)),
               b = terrain_prepare_position(Ptr<TerrainVertex>(at + 20)),
               c = terrain_prepare_position(Ptr<TerrainVertex>(at + 40)),
               d = terrain_prepare_position(Ptr<TerrainVertex>(at + 60));
    const Vec4 n = unit3(cross3(sub4(b, a), sub4(c, a)));
    terrain_prepare_put(at, n);
    terrain_prepare_put(at + 12, unit3(cross3(n, sub4(b, a))));
    terrain_prepare_put(at + 24, unit3(cross3(n, sub4(c, b))));
    terrain_prepare_put(at + 36, unit3(cross3(n, sub4(d, c))));
    terrain_prepare_put(at + 48, unit3(cross3(n, sub4(a, d))));
  }
}

}  // namespace

// Per block: planes 0–7 the fan around the centre, 8 and 9 the two coarse triangles, written from
// the block's first 16-byte boundary.
GAME_BODY(Terrain_PrepareBlockPlanes, void) {
  const Ptr<TerrainBlockSet> set(*g_BlockSet);
  const ResourceExtent res(g, set.addr());
  const u32 first = set.addr() + set->blocks;
  const u32 count = set->block_count > 0 ? static_cast<u32>(set->block_count) : 0;
  const u32 blocks = res.fit(first, count, sizeof(TerrainBlock));
  for (u32 b = 0; b < blocks; ++b) {
    const Ptr<TerrainBlock> block(first + b * static_cast<u32>(sizeof(TerrainBlock)));
    const Vec4 c = terrain_prepare_position(block.at(&TerrainBlock::v).begin());
    Vec4 ring[10];
    for (s32 k = 1; k <= 8; ++k) ring[k] = terrain_prepare_position(block.at(&TerrainBlock::v).begin() + k);
    ring[9] = ring[1];
    f32 planes[kTerrainBlockPlanes][4];
    const auto plane = [&](s32 i, Vec4 n, Vec4 through) {
      planes[i][0] = n.x, planes[i][1] = n.y, planes[i][2] = n.z, planes[i][3] = dot3(through, n);
    };
    for (s32 k = 1; k <= 8; ++k)
      plane(k - 1, scale4(unit3(cross3(sub4(ring[k], c), sub4(ring[k + 1], c))), kBlockNormalScale), c);
    plane(8, scale4(unit3(cross3(sub4(ring[3], ring[1]), sub4(ring[5], ring[1]))), kBlockNormalScale), ring[1]);
    plane(9, scale4(unit3(cross3(sub4(ring[5], ring[1]), sub4(ring[7], ring[1]))), kBlockNormalScale), ring[1]);
    const u32 start = (block.addr() + 15) & ~15u;
    for (s32 i = 0; i < kTerrainBlockPlanes; ++i)
      for (s32 j = 0; j < 4; ++j) store<f32>(start + 16 * i + 4 * j, planes[i][j]);
  }
}

GAME_BODY(Terrain_PrepareObjectSet, void) {
  const Ptr<TileObjectSet> set(*g_ObjectSet);
  if (!set) return;
  const ResourceExtent res(g, set.addr());
  const u32 first = set.addr() + sizeof(TileObjectSet);
  const u32 count = set->object_count > 0 ? static_cast<u32>(set->object_count) : 0;
  const u32 objects = res.fit(first, count, sizeof(TileObject));
  for (u32 o = 0; o < objects; ++o) {
    const Ptr<TileObject> object(first + o * static_cast<u32>(sizeof(TileObject)));
    const u32 shapes_at = set.addr() + object->shapes;
    const u32 n = object->shape_count > 0 ? static_cast<u32>(object->shape_count) : 0;
    const u32 shapes = res.fit(shapes_at, n, sizeof(TileShape));
    for (u32 s = 0; s < shapes; ++s)
      Terrain_PrepareShapePlanes(g, Ptr<TileShape>(shapes_at + s * static_cast<u32>(sizeof(TileShape))));
  }
}

GAME_BODY(Terrain_PrepareShapePlanes, void, Ptr<TileShape> shape) {
  const Ptr<TileObjectSet> set(*g_ObjectSet);
  const ResourceExtent res(g, set.addr());
  prepare_faces(res, set.addr() + set->vertices + shape->first_triangle, shape->triangles, shape->quads);
}

GAME_BODY(Terrain_PrepareTargetShapes, void) {
  const Ptr<TgtHeader> table(*g_TargetTable);
  if (!table) return;
  const ResourceExtent res(g, table.addr());
  const u32 first = table.addr() + table->model_records;
  const u32 shapes = res.fit(first, table->model_count, sizeof(TgtModelRecord));
  for (u32 s = 0; s < shapes; ++s) {
    const Ptr<TgtModelRecord> shape(first + s * static_cast<u32>(sizeof(TgtModelRecord)));
    prepare_faces(res, table.addr() + table->geometry + shape->first_slot, shape->triangles, shape->quads);
  }
}
