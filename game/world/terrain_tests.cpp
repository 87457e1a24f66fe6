// The segment tests of one terrain cell, in the tile-local frame: the cell's sea plane and its
// block's planes (land or water, by the texel under the hit), and the tile object standing in
// the cell through its boxes and faces. Every face is met only from its front, a segment ending
// on a plane does not cross it, and a hit at the running best distance replaces the earlier one.
#include <cmath>

#include "game/collision/vec_math.h"
#include "game/world/stage.h"
#include "game/world/terrain.h"

namespace {

// The layout's constants (chosen values of the image's; the layouts fix them): the cell's
// extent and middle line; the planes of the fine level (0–7) and of the coarse one (8, 9); the
// texels per local unit (a cell's 4 units on its texture's 64 texels); the sea plane normal's y
// (any positive value: the plane passes through 0); the box faces' facing threshold, a little
// below 0 so that the faces parallel to an axis-aligned segment do not count; the axis values.
constexpr f32 kCellExtent = 4.0f;
constexpr f32 kCellMiddle = 2.0f;
constexpr s32 kPlaneRange[4] = {0, 8, 8, 10};
constexpr f32 kTexelsPerUnit = 16.0f;
constexpr f32 kSeaNormalY = 1.0f;
constexpr f32 kBoxFacing = -0.0001f;
constexpr f32 kAxisPlus = 1.0f, kAxisMinus = -1.0f;
// A texel whose palette alpha is at most this is water.
constexpr u8 kWaterAlpha = 174;

using namespace vec_math;

Vec4 v3(Ptr<const f32> p) { return Vec4{p[0], p[1], p[2], 0}; }

// The running best of one test: the query's segment, its farthest accepted distance, and the
// hit kept so far.
struct Crossing {
  Vec4 p0, p1, dir;
  f32 best;
  Vec4 hit{}, normal{};
  bool found = false;

  explicit Crossing(CollProbeP q) : p0(q->start), p1(q->end), dir(q->dir), best(q->hitDist) {}

  // The point where the segment enters the plane (n, d) from its front, not beyond the best.
  bool cross(Vec4 n, f32 d, Vec4& at, f32& t) const {
    const f32 den = dot3(dir, n);
    if (den > 0.0f) return false;  // leaving through the back
    const f32 s0 = dot3(p0, n) - d, s1 = dot3(p1, n) - d;
    if (s0 * s1 >= 0.0f) return false;  // both ends on one side, or one on the plane
    t = -s0 / den;
    if (best < t) return false;
    at = add4(scale4(dir, t), p0);
    return true;
  }
  void keep(Vec4 at, Vec4 n, f32 t) { hit = at, normal = n, best = t, found = true; }
  void write(CollProbeP q) const {
    q->hitPos = hit;
    q->hitNormal = Vec4{normal.x, normal.y, normal.z, 0};
    q->hitDist = best;
  }
};

// Whether (lx, lz) lies in the triangle of block plane k (a plane of 10 or more has none).
bool in_plane_triangle(s32 k, f32 lx, f32 lz) {
  const f32 C = kCellExtent, H = kCellMiddle;
  switch (k) {
    case 0: return lx <= H && lz >= 0 && lx >= lz;
    case 1: return lx >= H && lz >= 0 && lx + lz <= C;
    case 2: return lx <= C && lz <= H && lx + lz >= C;
    case 3: return lx <= C && lz >= H && lx >= lz;
    case 4: return lx >= H && lz <= C && lx <= lz;
    case 5: return lx <= H && lz <= C && lx + lz >= C;
    case 6: return lx >= 0 && lz >= H && lx + lz <= C;
    case 7: return lx >= 0 && lz <= H && lx <= lz;
    case 8: return lx <= C && lz >= 0 && lx >= lz;
    case 9: return lx >= 0 && lz <= C && lx <= lz;
    default: return true;
  }
}

// The palette alpha of the texel under the hit, in the 64-texel-wide texture of the cell, stored
// in blocks of 16 bytes by 8 rows.
u8 texel_alpha(s32 tile_type, s32 cell, f32 lx, f32 lz) {
  const Ptr<u16> tex_table(*g_CellTexTable + kCellTexHeaderBytes + kTerrainCellTableBytes * (tile_type - 1));
  const u32 tex = tex_table[cell] & kCellTexNumberMask;
  const u32 u = static_cast<u32>(static_cast<s64>(lx * kTexelsPerUnit)) & 0xFF;
  const u32 v = static_cast<u32>(static_cast<s64>(lz * kTexelsPerUnit)) & 0xFF;
  const u32 offset = 4096 * tex + u % 16 + 16 * (v % 8) + 512 * ((v / 8) % 32) + 128 * (u / 16);
  const u8 texel = load<u8>(*g_TerrainTexturePtrs[12] + offset);
  return load<u8>(*g_TerrainPalette + 4 * texel + 3);
}

void build_box_axes() {
  if (*g_TerrainBoxAxesReady) return;
  const f32 p = kAxisPlus, n = kAxisMinus;
  const Vec4 axes[6] = {{p, 0, 0, 0}, {n, 0, 0, 0}, {0, 0, p, 0}, {0, 0, n, 0}, {0, p, 0, 0}, {0, n, 0, 0}};
  for (s32 i = 0; i < 6; ++i) *g_TerrainBoxAxes[i] = axes[i];
  *g_TerrainBoxAxesReady = 1;
}
constexpr s32 kFaceAxis[6] = {0, 0, 2, 2, 1, 1};

// A face of a tile object: its plane through `first` and its edges, each starting at its vertex.
void test_face(Crossing& c, Vec4 n, const Vec4* vertices, const Vec4* edges, s32 count) {
  Vec4 at;
  f32 t;
  if (!c.cross(n, dot3(vertices[0], n), at, t)) return;
  for (s32 k = 0; k < count; ++k)
    if (dot3(sub4(vertices[k], at), edges[k]) > 0.0f) return;
  c.keep(at, n, t);
}

}  // namespace

GAME_BODY(Terrain_TestCell, s32, CollProbeP q, s32 tile_type, s32 cell, s32 level) {
  const Ptr<TerrainBlockSet> set(*g_BlockSet);
  const u8 bank = load<u8>(set.addr() + kBlockSetTileTables + static_cast<u32>(tile_type - 1));
  const u16 entry =
      load<u16>(set.addr() + set->cell_tables + kTerrainCellTableBytes * bank + 2u * static_cast<u32>(cell));
  const u32 block = entry & ~static_cast<u32>(kTerrainSeaFlag | kTerrainSeaOnlyFlag);
  const f32 x0 = static_cast<f32>(4 * (cell % 16)), z0 = static_cast<f32>(4 * (cell / 16));
  Crossing c(q);
  s32 kind = kCollHitNone;
  Vec4 at;
  f32 t;

  if (entry & (kTerrainSeaFlag | kTerrainSeaOnlyFlag)) {
    const Vec4 n{0, kSeaNormalY, 0, 0};
    if (c.cross(n, 0.0f, at, t) && at.x - x0 >= 0 && at.x - x0 <= kCellExtent && at.z - z0 >= 0 &&
        at.z - z0 <= kCellExtent) {
      c.keep(at, n, t);
      kind = kCollHitWater;
    }
  }
  if (!(entry & kTerrainSeaOnlyFlag)) {
    const u32 block_at = set.addr() + set->blocks + static_cast<u32>(sizeof(TerrainBlock)) * block;
    const u32 planes = (block_at + 15) & ~15u;
    for (s32 k = kPlaneRange[level & 1]; k < kPlaneRange[(level & 1) + 2]; ++k) {
      const Ptr<f32> p(planes + 16 * static_cast<u32>(k));
      const Vec4 n{p[0], p[1], p[2], 0};
      if (!c.cross(n, p[3], at, t) || !in_plane_triangle(k, at.x - x0, at.z - z0)) continue;
      c.keep(at, n, t);
      kind = kCollHitLand;
    }
  }
  if (kind == kCollHitNone) return kind;
  c.write(q);
  if (kind == kCollHitLand && texel_alpha(tile_type, cell, c.hit.x - x0, c.hit.z - z0) <= kWaterAlpha)
    return kCollHitWater;
  return kind;
}

GAME_BODY(Terrain_TestTileObject, s32, CollProbeP q, s32 tile_type, s32 cell) {
  const Ptr<TileObjectSet> set(*g_ObjectSet);
  if (!set) return 0;
  const s8 object = load<s8>(set.addr() + 16 + static_cast<u32>(tile_type));
  if (object < 0) return 0;
  const Ptr<TileObject> o(set.addr() + static_cast<u32>(sizeof(TileObjectSet)) +
                          static_cast<u32>(sizeof(TileObject)) * static_cast<u32>(object));
  const s16 shape_no = o->cell_shape[cell];
  if (shape_no < 0) return 0;
  const Ptr<TileShape> shape(set.addr() + o->shapes + static_cast<u32>(sizeof(TileShape)) * static_cast<u32>(shape_no));
  if (!Terrain_SegmentHitsBox(g, shape.at(&TileShape::half).begin(), shape.at(&TileShape::centre).begin(), q)) return 0;

  Crossing c(q);
  const u32 faces = set.addr() + set->vertices;
  const u32 loaded = *g_ObjectVertexCopy;
  const auto vertex = [](u32 at) { return Vec4{load<f32>(at + 8), load<f32>(at + 12), load<f32>(at + 16), 0}; };
  const Ptr<TilePart> parts(set.addr() + shape->parts);
  for (s32 i = 0; i < shape->part_count; ++i) {
    const Ptr<TilePart> part = parts + i;
    if (!Terrain_SegmentHitsBox(g, part.at(&TilePart::half).begin(), part.at(&TilePart::centre).begin(), q)) continue;
    if (part->pretri_count) {
      const Ptr<PreTri> pre(set.addr() + part->pretris);
      for (u32 k = 0; k < part->pretri_count; ++k) {
        const PreTri f = pre[static_cast<s32>(k)];
        test_face(c, f.normal, f.v, f.edge, 3);
      }
      continue;
    }
    for (u32 k = 0, at = part->first_triangle; k < part->triangles; ++k, at += kTerrainTriangleBytes) {
      const Vec4 vs[3] = {vertex(loaded + at), vertex(loaded + at + 20), vertex(loaded + at + 40)};
      const Vec4 es[3] = {v3(Ptr<f32>(faces + at + 12)), v3(Ptr<f32>(faces + at + 24)), v3(Ptr<f32>(faces + at + 36))};
      test_face(c, v3(Ptr<f32>(faces + at)), vs, es, 3);
    }
    for (u32 k = 0, at = part->first_quad; k < part->quads; ++k, at += kTerrainQuadBytes) {
      const Vec4 vs[4] = {vertex(loaded + at), vertex(loaded + at + 20), vertex(loaded + at + 40),
                          vertex(loaded + at + 60)};
      const Vec4 es[4] = {v3(Ptr<f32>(faces + at + 12)), v3(Ptr<f32>(faces + at + 24)), v3(Ptr<f32>(faces + at + 36)),
                          v3(Ptr<f32>(faces + at + 48))};
      test_face(c, v3(Ptr<f32>(faces + at)), vs, es, 4);
    }
  }
  if (!c.found) return 0;
  c.write(q);
  return 1;
}

GAME_BODY(Terrain_SegmentHitsBox, s32, Ptr<const f32> half, Ptr<const f32> centre, CollProbeP q) {
  const Vec4 e = v3(half), mid = v3(centre);
  const Vec4 a = sub4(q->start, mid), b = sub4(q->end, mid);
  Vec4 d = sub4(b, a);
  d.w = 0;
  d = unit3(d);
  for (s32 j = 0; j < 3; ++j) {
    const f32 ej = axis3(e, j);
    if ((axis3(a, j) > ej && axis3(b, j) > ej) || (axis3(a, j) < -ej && axis3(b, j) < -ej)) return 0;
  }
  const auto inside = [&](Vec4 p) {
    for (s32 j = 0; j < 3; ++j)
      if (axis3(p, j) < -axis3(e, j) || axis3(p, j) > axis3(e, j)) return false;
    return true;
  };
  if (inside(a) || inside(b)) return 1;

  build_box_axes();
  s32 candidates[6], count = 0;
  f32 facing[6];
  for (s32 f = 0; f < 6; ++f) {
    const f32 cf = dot3(d, *g_TerrainBoxAxes[f]);
    if (cf <= kBoxFacing) facing[count] = cf, candidates[count++] = f;
  }
  if (count >= 4) return 0;
  for (s32 k = 0; k < count; ++k) {
    const s32 f = candidates[k], ax = kFaceAxis[f];
    const Vec4 n = *g_TerrainBoxAxes[f];
    const f32 s0 = dot3(a, n) - axis3(e, ax), s1 = dot3(b, n) - axis3(e, ax);
    if (s0 * s1 >= 0.0f) continue;
    const f32 t = -s0 / facing[k];
    if (q->hitDist < t) continue;
    const Vec4 p = add4(scale4(d, t), a);
    bool within = true;
    for (s32 j = 0; j < 3; ++j)
      if (j != ax && (axis3(p, j) < -axis3(e, j) || axis3(p, j) > axis3(e, j))) within = false;
    if (within) return 1;
  }
  return 0;
}
