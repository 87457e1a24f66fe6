/*
 * Plants a small stage in guest memory, laid out as the game's own terrain and collision code
 * expects it, and points the game's globals at it. SetUp writes the tile map, textures and tile
 * object and ends with flat, dry terrain at height 1. A test may then call plant_terrain with its
 * own heights and water, and afterwards prepare, which lets the game code rewrite the faces and
 * blocks in place. Vertices are 20 bytes with the position at +8 throughout, and offsets inside a
 * set count from the set's start.
 */
#include "tests/game/world/stage_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/engine/resources/res_registry.h"
#include "tests/game/collision/probe_fixture.h"

namespace {

using namespace stage_mem;

// Offsets from the start of the block set. Four cell tables of 512 bytes fill 0x40 to 0x840
// exactly, so a fifth tile type would run into the blocks.
constexpr u32 kStageCellTables = 0x40, kStageBlocks = 0x840;
// The x and z of a cell's boundary points in ring order from its origin, corners at even places
// and edge middles at odd ones.
constexpr s32 kStageRing[8][2] = {{0, 0}, {2, 0}, {4, 0}, {4, 2}, {4, 4}, {2, 4}, {0, 4}, {0, 2}};

struct StageF3 {
  f32 x, y, z;
};
StageF3 stage_sub(StageF3 a, StageF3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
StageF3 stage_cross(StageF3 a, StageF3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A vector of length 0 is returned as it is, which avoids a division by zero.
StageF3 stage_unit(StageF3 a) {
  const f32 l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return l == 0 ? a : StageF3{a.x / l, a.y / l, a.z / l};
}

}  // namespace

void StageTest::SetUp() {
  // The map is 16 tiles of 32768 units along each side.
  m.plant(k_TerrainMapExtent, 524288.0f);
  m.fake(CDI_FindIndexByData);  // no resource is registered: bounded by guest memory only
  m.poke(kWorldObject, GameObject{});
  m.poke<u32>(kWorldObject + 224, kTileMap);  // the work area's tile map
  m.poke<u32>(g_WorldObject.addr, kWorldObject);
  // 0xFF marks a map position without a tile. Positions count column + 16 * row, so 16 is column 0
  // of row 1, and 8 + 16 * 8 is column 8 of row 8.
  for (u32 p = 0; p < 256; ++p) m.poke<u8>(kTileMap + p, 0xFF);
  m.poke<u8>(kTileMap + 0, 1), m.poke<u8>(kTileMap + 1, 2), m.poke<u8>(kTileMap + 16, 3), m.poke<u8>(kTileMap + 17, 4);
  m.poke<u8>(kTileMap + 8 + 16 * 8, 1);
  m.poke<u32>(g_TileMap.addr, kTileMap);
  m.poke<u32>(g_BlockSet.addr, kBlockSet);
  m.poke<u32>(g_CellTexTable.addr, kCellTex);
  m.poke<u32>(g_TerrainPalette.addr, kPalette);
  // Four pointers belong to each row of this table, so entry 12 is what Terrain_GetTexturePtr
  // gives for (3, 0).
  m.poke<u32>(g_TerrainTexturePtrs[12].addr(), kTexels);
  m.poke<u32>(g_TileRayData.addr, kRayData);
  // Palette alphas: 0 land, 1 water, 2 and 3 either side of the water threshold.
  const u8 alphas[4] = {255, 100, 174, 175};
  for (u32 i = 0; i < 4; ++i) m.poke<u8>(kPalette + 4 * i + 3, alphas[i]);
  // Each 4096-byte texture repeats a single palette index, its own number, so any texel read from
  // texture 1 has alpha 100.
  for (u32 t = 0; t < 4; ++t)
    for (u32 b = 0; b < 4096; ++b) m.poke<u8>(kTexels + 4096 * t + b, static_cast<u8>(t));

  // The tile object: type 1's object 0 stands in one cell; its shape's faces are a wall facing
  // −x (a triangle) and a roof facing up (a quad); its second part holds a ready wall facing +x.
  const u32 set = kObjectSet, object = set + 64, shape = set + 0x400, parts = set + 0x440, pre = set + 0x600,
            faces = set + 0x1000;
  // -1 stands for no object, both here by tile type and below by cell, so just one cell of one
  // type leads to object 0.
  for (u32 t = 0; t < 48; ++t) m.poke<s8>(set + 16 + t, -1);
  m.poke<s8>(set + 16 + 1, 0);
  m.poke<s16>(set + 4, 1);
  m.poke<u16>(set + 6, 7);
  m.poke<u32>(set + 8, 0x1000);
  m.poke<s16>(object + 2, 1);
  m.poke<u32>(object + 4, 0x400);
  for (u32 c = 0; c < 256; ++c) m.poke<s16>(object + 16 + 2 * c, -1);
  m.poke<s16>(object + 16 + 2 * kObjectCell, 0);
  TileShape s{};
  s.part_count = 2, s.parts = 0x440, s.triangles = 1, s.quads = 1, s.first_triangle = 0;
  // The box reaches from 20 to 24 in x and z, which is the cell in column 5 and row 5 (0x55) with
  // its 4-unit sides.
  s.half[0] = s.half[1] = s.half[2] = 2.0f;
  s.centre[0] = 22, s.centre[1] = 1.5f, s.centre[2] = 22;
  m.poke(shape, s);
  TilePart a{};
  a.half[0] = a.half[1] = a.half[2] = 1.6f;
  a.centre[0] = 22, a.centre[1] = 1.5f, a.centre[2] = 22;
  // Face positions are byte offsets: the quad starts at 60, behind a triangle of three 20-byte
  // vertices.
  a.first_triangle = 0, a.triangles = 1, a.first_quad = 60, a.quads = 1;
  TilePart b = a;
  b.triangles = b.quads = 0, b.pretris = 0x600, b.pretri_count = 1;
  m.poke(parts, a);
  m.poke(parts + 48, b);
  // The winding decides the facing. For the wall (0,0,2) × (0,2.5,1) = (-5,0,0), so it faces -x;
  // for the roof (0,0,3) × (3,0,3) = (0,9,0), so it faces up.
  const StageF3 verts[7] = {{20.5f, 0, 21},    {20.5f, 0, 23},    {20.5f, 2.5f, 22}, {20.5f, 3, 20.5f},
                            {20.5f, 3, 23.5f}, {23.5f, 3, 23.5f}, {23.5f, 3, 20.5f}};
  for (u32 i = 0; i < 7; ++i) {
    m.poke<f32>(faces + 20 * i + 8, verts[i].x), m.poke<f32>(faces + 20 * i + 12, verts[i].y);
    m.poke<f32>(faces + 20 * i + 16, verts[i].z);
  }
  // The copy has to be taken before prepare() runs, because the rewrite puts normals over most of
  // these vertices.
  std::vector<u8> section(140);
  for (u32 i = 0; i < 140; ++i) section[i] = m.peek<u8>(faces + i);
  m.poke_bytes(kObjectCopy, section.data(), section.size());
  m.poke<u32>(g_ObjectSet.addr, set);
  m.poke<u32>(g_ObjectVertexCopy.addr, kObjectCopy);
  const StageF3 w[3] = {{23.5f, 0, 21}, {23.5f, 2.5f, 22}, {23.5f, 0, 23}};
  const StageF3 n = stage_unit(stage_cross(stage_sub(w[1], w[0]), stage_sub(w[2], w[0])));
  PreTri r{};
  for (s32 k = 0; k < 3; ++k) {
    r.v[k] = Vec4{w[k].x, w[k].y, w[k].z, 0};
    // The normal crossed with the edge's direction points into the triangle: for the first edge
    // (1,0,0) × (0,2.5,1) = (0,-1,2.5), towards the third vertex.
    const StageF3 e = stage_unit(stage_cross(n, stage_sub(w[(k + 1) % 3], w[k])));
    r.edge[k] = Vec4{e.x, e.y, e.z, 0};
  }
  r.normal = Vec4{n.x, n.y, n.z, 0};
  m.poke(pre, r);

  plant_terrain([](s32, f32, f32) { return 1.0f; }, [](s32, s32) -> u16 { return 0; });
}

void StageTest::plant_terrain(const std::function<f32(s32, f32, f32)>& height,
                              const std::function<u16(s32, s32)>& water) {
  m.poke<u8>(kBlockSet, 0);
  m.poke<s16>(kBlockSet + 8, kTypes * 256);
  m.poke<u32>(kBlockSet + 12, kStageCellTables);
  m.poke<u32>(kBlockSet + 16, kStageBlocks);
  for (s32 t = 1; t <= kTypes; ++t) {
    m.poke<u8>(kBlockSet + 32 + static_cast<u32>(t - 1), static_cast<u8>(t - 1));
    for (s32 c = 0; c < 256; ++c) {
      const u32 number = static_cast<u32>((t - 1) * 256 + c);
      const u16 flags = water(t, c);
      // Block numbers go up to 1023 and fill the low ten bits, so the water flags must lie above
      // them or they would select another block.
      m.poke<u16>(kBlockSet + kStageCellTables + 512 * static_cast<u32>(t - 1) + 2 * static_cast<u32>(c),
                  static_cast<u16>(number | flags));
      const f32 x0 = static_cast<f32>(4 * (c % 16)), z0 = static_cast<f32>(4 * (c / 16));
      const u32 block = kBlockSet + kStageBlocks + 280 * number;
      // Clears the whole block first, which also removes the planes an earlier rewrite left in it.
      for (u32 i = 0; i < 280; ++i) m.poke<u8>(block + i, 0);
      // Vertex 0 is the middle of the cell, with the height function's own value there; the ring
      // follows as vertices 1 to 8.
      f32 top = height(t, x0 + 2, z0 + 2);
      m.poke<f32>(block + 8, x0 + 2), m.poke<f32>(block + 12, top), m.poke<f32>(block + 16, z0 + 2);
      for (s32 k = 0; k < 8; ++k) {
        const f32 x = x0 + static_cast<f32>(kStageRing[k][0]), z = z0 + static_cast<f32>(kStageRing[k][1]);
        const f32 h = height(t, x, z);
        const u32 v = block + 20 * static_cast<u32>(k + 1);
        m.poke<f32>(v + 8, x), m.poke<f32>(v + 12, h), m.poke<f32>(v + 16, z);
        top = std::max(top, h);
      }
      // A flagged cell reaches at least height 0 even where its ground lies lower, and the
      // object's cell reaches its roof at 3. A ray test that skips cells by their highest point
      // would otherwise miss them.
      if (flags) top = std::max(top, 0.0f);
      if (t == 1 && c == kObjectCell) top = std::max(top, 3.0f);
      top_[t - 1][c] = top;
      // The leaves are not in cell order, so the game's own table translates the cell number.
      m.poke<f32>(kRayData + 2752 * static_cast<u32>(t - 1) +
                      8 * (85 + m.peek<u8>(k_TerrainRayLeafOfCell.addr + static_cast<u32>(c))) + 4,
                  top);
    }
  }
}

// Works in place on what is planted at the time. Calling plant_terrain afterwards clears the
// planes again, so it needs another prepare().
void StageTest::prepare() {
  Terrain_PrepareBlockPlanes(g());
  Terrain_PrepareObjectSet(g());
}

// There is one probe slot: a second call overwrites the first probe, and the cell array is shared
// too.
CollProbeP StageTest::probe(Vec4 s, Vec4 e, f32 reach) {
  m.poke(kScratch, segment_probe(s, e, reach, kCells));
  return CollProbeP(kScratch);
}
