// The terrain's ray cast, height query and segment queries. Each lists cells, maps the segment
// into the tile-local frame of each cell's tile (world units × F, less the tile's origin) and
// asks the cell tests with one work query, whose single running distance keeps the nearest hit
// of the whole list; results go back to world units × G.
#include <array>
#include <cmath>

#include "game/collision/vec_math.h"
#include "game/engine/config/config.h"
#include "game/world/stage.h"
#include "game/world/terrain.h"

namespace {

using namespace vec_math;

// The frames' constants (chosen values of the image's; only their relations are required): 2048
// world units are 4 local units, a tile's origins lie 64 local units apart.
constexpr f32 kRayToLocal = 4.0f / 2048.0f;
constexpr f32 kRayTileLocal = 64.0f;
constexpr f32 kRayToWorld = 2048.0f / 4.0f;
constexpr f32 kHeightToLocal = 4.0f / 2048.0f;
constexpr f32 kHeightTileLocal = 64.0f;
constexpr f32 kHeightToWorld = 2048.0f / 4.0f;
// The height query's vertical segment, in local units: from above any terrain down to just
// below the sea, a unit downward direction, and a reach longer than the segment (chosen).
constexpr f32 kHeightTop = 1024.0f;
constexpr f32 kHeightBottom = -1.0f;
constexpr f32 kHeightReach = 2048.0f;
// The segment queries' default reaches, in world units (chosen: beyond the map's diagonal).
constexpr f32 kSegmentReach = 1048576.0f;
constexpr f32 kSegmentNormalReach = 1048576.0f;

// The ray data: one record per tile type, whose 8-byte entries 85 to 340 belong to the cells;
// the second float of a cell's entry is its highest terrain, in local units.
constexpr u32 kRayRecordBytes = 2752;
constexpr u32 kRayFirstLeaf = 85;

// The cell-to-leaf table, chosen as the quadtree order (column bits at the even positions, row
// bits at the odd): the disc's own table has no known address.
constexpr std::array<u8, 256> leaf_order() {
  std::array<u8, 256> t{};
  for (u32 cell = 0; cell < 256; ++cell) {
    const u32 col = cell % 16, row = cell / 16;
    u32 leaf = 0;
    for (u32 b = 0; b < 4; ++b) leaf |= ((col >> b) & 1) << (2 * b) | ((row >> b) & 1) << (2 * b + 1);
    t[cell] = static_cast<u8>(leaf);
  }
  return t;
}

// The stage overrides: below a height, hits inside a box around the map's centre count as land,
// and inside a smaller one as the global collider's mesh. Chosen values (the image holds them):
// they are to be checked against the disc.
constexpr f32 kOverrideHeight = 1024.0f;
constexpr f32 kOverrideCentre = 262144.0f;
struct OverrideBox {
  f32 x0, x1, z0, z1;
  bool holds(f32 x, f32 z) const { return x0 <= x && x <= x1 && z0 <= z && z <= z1; }
};
constexpr OverrideBox kOverrideA{-16384.0f, 16384.0f, -16384.0f, 16384.0f};
constexpr OverrideBox kOverrideAInner{-4096.0f, 4096.0f, -4096.0f, 4096.0f};
constexpr OverrideBox kOverrideB{-32768.0f, 32768.0f, -32768.0f, 32768.0f};
constexpr OverrideBox kOverrideBInner{-8192.0f, 8192.0f, -8192.0f, 8192.0f};

// The tile type at a map position, 0 where there is no terrain: a negative value, and 0 (which
// would address the record before the first of every per-type table).
s32 tile_type_at(s32 tile_index) {
  const Ptr<WorldWork> work(ObjectP(*g_WorldObject).at(&GameObject::work).addr());
  const s8 v = load<s8>(work->tile_map + static_cast<u32>(tile_index));
  return v > 0 ? v : 0;
}

// The near block: the start's cell and its eight neighbours, column offsets outermost.
void list_near_cells(Game g, CollProbeP q) {
  const TerrainCellPosP cells(q->cells);
  q->cellCount = 0;
  if (!Terrain_CellFromPos(g, cells, q.at(&CollProbe::start))) return;  // off the map: no cells
  const TerrainCellPos start = *cells;
  s32 n = 0;
  for (s32 dc = -1; dc <= 1; ++dc) {
    for (s32 dr = -1; dr <= 1; ++dr) {
      const TerrainCellPosP e = cells + n++;
      *e = start;
      if (dc < 0) Terrain_CellPrevX(g, e);
      if (dc > 0) Terrain_CellNextX(g, e);
      if (dr < 0) Terrain_CellPrevZ(g, e);
      if (dr > 0) Terrain_CellNextZ(g, e);
    }
  }
  q->cellCount = static_cast<s8>(n);
}

// A hit below the override height inside a stage's outer box becomes land, inside its inner box
// the global collider's mesh.
s32 apply_overrides(Game g, CollProbeP q, s32 result) {
  if (!(q->hitPos.y < kOverrideHeight)) return result;
  const f32 dx = q->hitPos.x - kOverrideCentre, dz = q->hitPos.z - kOverrideCentre;
  const s8 mode = Config_GetByte327(g, g_Config.ptr());
  const s8 mission = Config_GetMissionId(g, g_Config.ptr());
  const OverrideBox *outer, *inner;
  if (mode == 2 && mission == 1)
    outer = &kOverrideA, inner = &kOverrideAInner;
  else if ((mode == 0 && (mission == 16 || mission == 17)) || (mode == 1 && mission == 4))
    outer = &kOverrideB, inner = &kOverrideBInner;
  else
    return result;
  if (!outer->holds(dx, dz)) return result;
  if (inner->holds(dx, dz)) {
    q->hitCode = kCollHitMesh;
    return kCollHitTileObject;
  }
  q->hitCode = kCollHitLand;
  return kCollHitLand;
}

// The segment queries: a terrain cast from..to with its reach, the outputs copied as given.
s32 segment_query(Game g, Ptr<Vec4> hit, Ptr<Vec4> normal, Ptr<f32> limit, Ptr<Vec4> from, Ptr<Vec4> to, f32 reach) {
  GuestFrame f(g);
  const CollProbeP q = f.alloc<CollProbe>();
  const TerrainCellPosP cells = f.alloc<TerrainCellPos>(kCollCellCapacity);
  RayQuery_Construct(g, q);
  // Cleared, so that a miss copies zeros rather than what the stack held.
  guest_fill(q, 0, sizeof(CollProbe));
  q->start = *from;
  q->end = *to;
  q->dir = unit4(sub4(*to, *from));
  q->hitDist = limit ? *limit : reach;
  q->cells = cells.addr();
  const s32 result = Terrain_RayCast(g, q, 0);
  if (hit) *hit = q->hitPos;
  if (normal) *normal = q->hitNormal;
  if (limit) *limit = q->hitDist;
  return result;
}

}  // namespace

PROVISIONAL_VALUE(k_TerrainRayLeafOfCell, leaf_order());

GAME_BODY(Terrain_RayCast, s32, CollProbeP q, u32 mode) {
  if (!*g_WorldObject) return kCollHitNone;
  if (mode == 0)
    Coll_TraceCells(g, q);
  else
    list_near_cells(g, q);

  GuestFrame f(g);
  const CollProbeP w = f.alloc<CollProbe>();
  guest_fill(w, 0, sizeof(CollProbe));
  const Vec4 s = scale4(q->start, kRayToLocal), e = scale4(q->end, kRayToLocal);
  w->delta = sub4(e, s);
  w->dir = unit4(w->delta);
  w->hitDist = q->hitDist * kRayToLocal;
  const u32 ray_data = Terrain_GetTileRayData(g);
  s32 result = kCollHitNone;

  const TerrainCellPosP cells(q->cells);
  for (s32 i = 0; i < q->cellCount; ++i) {
    const TerrainCellPos c = cells[i];
    if (c.tileCol < 0 || c.tileCol >= kTerrainTilesAcross || c.tileRow < 0 || c.tileRow >= kTerrainTilesAcross)
      continue;
    const s32 type = tile_type_at(c.tileIndex);
    if (!type) continue;
    const Vec4 origin{c.tileCol * kRayTileLocal, 0, c.tileRow * kRayTileLocal, 0};
    w->start = sub4(s, origin);
    w->end = sub4(e, origin);
    const u32 cell = static_cast<u32>(c.cellIndex) & 0xFF;
    const u32 leaf = (*k_TerrainRayLeafOfCell)[cell];
    const f32 top = load<f32>(ray_data + kRayRecordBytes * static_cast<u32>(type - 1) + 8 * (kRayFirstLeaf + leaf) + 4);
    if (top < w->start.y && top < w->end.y) continue;  // the segment passes above the cell
    const s32 r1 = Terrain_TestCell(g, w, type, static_cast<s32>(cell), 0);
    const s32 r2 = Terrain_TestTileObject(g, w, type, static_cast<s32>(cell));
    if (!r1 && !r2) continue;
    w->hitPos.x += origin.x;
    w->hitPos.z += origin.z;
    result = r2 ? kCollHitTileObject : r1;
  }
  if (result == kCollHitNone) return result;
  q->hitPos = scale4(w->hitPos, kRayToWorld);
  q->hitDist = w->hitDist * kRayToWorld;
  q->hitNormal = w->hitNormal;
  q->hitCode = static_cast<u8>(result);
  return apply_overrides(g, q, result);
}

// The mesh stage of the height query (the global collider's height in place of the terrain's)
// is not written: nothing in the game enables it.
GAME_BODY(Terrain_SampleHeight, s32, Ptr<f32> out, Ptr<const Vec4> pos) {
  if (!*g_WorldObject) return kCollHitNone;
  GuestFrame f(g);
  const TerrainCellPosP cell = f.alloc<TerrainCellPos>();
  if (!Terrain_CellFromPos(g, cell, Ptr<Vec4>(pos.addr()))) return kCollHitNone;
  const s32 type = tile_type_at(cell->tileIndex);
  if (!type) return kCollHitNone;
  const CollProbeP w = f.alloc<CollProbe>();
  guest_fill(w, 0, sizeof(CollProbe));
  const Vec4 origin{cell->tileCol * kHeightTileLocal, 0, cell->tileRow * kHeightTileLocal, 0};
  w->start = sub4(scale4(*pos, kHeightToLocal), origin);
  w->start.y = kHeightTop;
  w->end = w->start;
  w->end.y = kHeightBottom;
  w->dir = Vec4{0, kHeightBottom, 0, 0};
  w->hitDist = kHeightReach;
  const s32 r = Terrain_TestCell(g, w, type, cell->cellIndex, 0);
  if (r) *out = w->hitPos.y * kHeightToWorld;
  return r;
}

GAME_BODY(Terrain_GetHeight, f32, Ptr<const Vec4> pos) {
  GuestFrame f(g);
  const Ptr<f32> h = f.alloc<f32>();
  *h = 0.0f;
  Terrain_SampleHeight(g, h, pos);
  return *h;
}

GAME_BODY(Terrain_SegmentQuery, s32, Ptr<Vec4> hit, Ptr<f32> limit, Ptr<Vec4> start, Ptr<Vec4> end) {
  return segment_query(g, hit, Ptr<Vec4>{}, limit, start, end, kSegmentReach);
}

GAME_BODY(Terrain_SegmentQueryNormal, s32, Ptr<Vec4> hit, Ptr<Vec4> normal, Ptr<f32> limit, Ptr<Vec4> start,
          Ptr<Vec4> end) {
  return segment_query(g, hit, normal, limit, start, end, kSegmentNormalReach);
}

// An object's cell kept by the object layer; a tile index past the map's 256 positions is none.
GAME_BODY(Terrain_IsObjectTileLoaded, s32, Ptr<GameObject> o) {
  const s16 tile = o->cell_tile, cell = o->cell_index;
  if (tile < 0 || cell < 0) return 0;
  if (tile >= kTerrainTilesAcross * kTerrainTilesAcross) return 0;
  return *g_TileByPos[tile] ? 1 : 0;
}

GAME_BODY(Terrain_ObjectStubA, void, Ptr<GameObject> o, f32 value) {}
GAME_BODY(Terrain_ObjectStubB, void, Ptr<GameObject> o, f32 value) {}
GAME_BODY(Terrain_ObjectStubC, void, Ptr<GameObject> o, f32 value) {}
