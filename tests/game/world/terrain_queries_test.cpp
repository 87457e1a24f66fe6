// The terrain's ray cast, height and segment queries: their edge cases, the stage overrides, and
// against a brute force that tests every cell of the planted tiles.
#include <algorithm>
#include <cmath>
#include <random>

#include "game/engine/config/config.h"
#include "tests/game/world/stage_fixture.h"

namespace {

using namespace stage_mem;

constexpr f32 kLocal = 512.0f;  // world units per local unit
Vec4 world(f32 x, f32 y, f32 z) { return Vec4{x * kLocal, y * kLocal, z * kLocal, 1}; }

class TerrainQueries : public StageTest {
 protected:
  CollProbe result() { return m.peek<CollProbe>(kScratch); }
  s32 cast(Vec4 s, Vec4 e, u32 mode = 0, f32 reach = 1e6f) { return Terrain_RayCast(g(), probe(s, e, reach), mode); }
};

TEST_F(TerrainQueries, EdgeCases) {
  prepare();
  // No world object: nothing, and the cell list untouched.
  m.poke<u32>(g_WorldObject.addr, 0);
  CollProbeP q = probe(world(17, 5, 17), world(17, -5, 17));
  q->cellCount = -1;
  EXPECT_EQ(Terrain_RayCast(g(), q, 0), 0);
  EXPECT_EQ(result().cellCount, -1);
  EXPECT_EQ(Terrain_GetHeight(g(), Ptr<const Vec4>(kScratch)), 0.0f);
  m.poke<u32>(g_WorldObject.addr, kWorldObject);

  // Land below, down through it: code 1 at height 1 (512 world units).
  EXPECT_EQ(cast(world(17, 5, 17), world(17, -5, 17)), 1);
  EXPECT_FLOAT_EQ(result().hitPos.y, 512.0f);
  EXPECT_FLOAT_EQ(result().hitDist, 4 * 512.0f);
  EXPECT_EQ(result().hitCode, 1);
  EXPECT_EQ(result().hitObject, 0u);

  // Wholly above every cell's highest point: no surface test runs.
  {
    auto& tests = m.fake(Terrain_TestCell);
    EXPECT_EQ(cast(world(10, 5, 10), world(30, 4, 30)), 0);
    EXPECT_EQ(tests.count(), 0u);
  }
}

TEST_F(TerrainQueries, NearestHitsReachAndTheTileObject) {
  // Type 1's terrain rises west of local x 20: going west from the object's +x wall, the wall is
  // met first although the near block lists the western cells first.
  plant_terrain([](s32 t, f32 x, f32) { return t == 1 && x < 20 ? 1 + (20 - x) * 0.75f : 1.0f; },
                [](s32, s32) -> u16 { return 0; });
  prepare();
  EXPECT_EQ(cast(world(23.9f, 1.5f, 22), world(12, 1.5f, 22), 1), 3);
  EXPECT_NEAR(result().hitPos.x, 23.5f * kLocal, 1e-2f);
  EXPECT_EQ(result().hitCode, 3);
  EXPECT_EQ(result().cellCount, 9);

  // Terrain and the object's roof at the same distance in one cell: the object.
  plant_terrain([](s32, f32, f32) { return 3.0f; }, [](s32, s32) -> u16 { return 0; });
  Terrain_PrepareBlockPlanes(g());  // the tile object's faces are rewritten already
  EXPECT_EQ(cast(world(22, 10, 22), world(22, -10, 22)), 3);

  // A reach short of the terrain: nothing, and the reach handed back.
  const Ptr<Vec4> from(kScratch + 0x200), to(kScratch + 0x210), hit(kScratch + 0x220), normal(kScratch + 0x230);
  const Ptr<f32> limit(kScratch + 0x240);
  *from = world(17, 10, 17), *to = world(17, -10, 17), *limit = 1000.0f;
  EXPECT_EQ(Terrain_SegmentQuery(g(), hit, limit, from, to), 0);
  EXPECT_EQ(*limit, 1000.0f);
  *limit = 1e6f;
  EXPECT_EQ(Terrain_SegmentQuery(g(), hit, limit, from, to), 1);
  EXPECT_FLOAT_EQ(*limit, 7 * kLocal);
  EXPECT_FLOAT_EQ(hit->y, 3 * kLocal);
  *normal = Vec4{};
  EXPECT_EQ(Terrain_SegmentQueryNormal(g(), Ptr<Vec4>{}, normal, Ptr<f32>{}, from, to), 1);
  EXPECT_FLOAT_EQ(normal->y, 1.0f);

  // Near mode from a start off the map lists nothing.
  EXPECT_EQ(cast(Vec4{-100, 10, 100, 1}, Vec4{100, -10, 100, 1}, 1), 0);
  EXPECT_EQ(result().cellCount, 0);
}

TEST_F(TerrainQueries, HeightsAndLoadedTiles) {
  plant_terrain([](s32 t, f32, f32) { return t == 4 ? -1.0f : 0.5f * static_cast<f32>(t); },
                [](s32 t, s32) -> u16 { return t == 4 ? 0x2000 : 0; });
  prepare();
  const Ptr<Vec4> pos(kScratch + 0x200);
  struct Case {
    Vec4 at;
    f32 height;
  };
  const Case cases[] = {
      {Vec4{1000, 0, 1000, 1}, 0.5f * kLocal},   // type 1
      {Vec4{40000, 0, 1000, 1}, 1.0f * kLocal},  // type 2
      {Vec4{40000, 0, 40000, 1}, 0.0f},          // type 4: the sea over its terrain
      {Vec4{100000, 0, 1000, 1}, 0.0f},          // no terrain at that map position
      {Vec4{-1, 0, 1000, 1}, 0.0f},              // off the map
  };
  for (const Case& c : cases) {
    *pos = c.at;
    EXPECT_FLOAT_EQ(Terrain_GetHeight(g(), pos), c.height) << c.at.x << " " << c.at.z;
  }
  m.poke<u8>(kTileMap + 2, 0);  // a tile map value of 0 counts as no terrain
  *pos = Vec4{70000, 0, 1000, 1};
  EXPECT_EQ(Terrain_GetHeight(g(), pos), 0.0f);
  const Ptr<f32> out(kScratch + 0x240);
  *out = 77.0f;
  EXPECT_EQ(Terrain_SampleHeight(g(), out, pos), 0);
  EXPECT_EQ(*out, 77.0f);

  const ObjectP o(kScratch + 0x300);
  m.poke(o.addr(), GameObject{});
  m.poke<u32>(g_TileByPos[5].addr(), 0x08900000);
  struct Tile {
    s16 tile, cell;
    s32 loaded;
  };
  for (const Tile& t : {Tile{5, 3, 1}, Tile{6, 3, 0}, Tile{-1, 3, 0}, Tile{5, -1, 0}, Tile{300, 3, 0}}) {
    o->cell_tile = t.tile, o->cell_index = t.cell;
    EXPECT_EQ(Terrain_IsObjectTileLoaded(g(), o), t.loaded) << t.tile << " " << t.cell;
  }
}

TEST_F(TerrainQueries, StageOverrides) {
  prepare();
  s8 mode = 0, mission = 0;
  m.fake(Config_GetByte327, [&](Game, ConfigP) { return mode; });
  m.fake(Config_GetMissionId, [&](Game, ConfigP) { return mission; });
  // Every cell of type 1 shows water, so an override's land is seen.
  for (u32 c = 0; c < 256; ++c) m.poke<u16>(kCellTex + 16 + 2 * c, 1);
  const f32 centre = 262144.0f;
  struct Case {
    s8 mode, mission;
    f32 d;  // offset from the centre, x and z
    s32 result;
    u8 code;
  };
  const Case cases[] = {
      {2, 1, 8000, 1, 1},   {2, 1, 1000, 3, 35},  {2, 1, 20000, 2, 2},   // A, A′, outside A
      {2, 2, 1000, 2, 2},                                                // mission 2: unchanged
      {0, 16, 20000, 1, 1}, {0, 17, 5000, 3, 35}, {0, 16, 30000, 1, 1},  // B, B′
      {1, 4, 1000, 3, 35},  {1, 5, 1000, 2, 2},   {0, 4, 1000, 2, 2},
  };
  for (const Case& c : cases) {
    mode = c.mode, mission = c.mission;
    const f32 x = centre + c.d, z = centre + c.d;
    EXPECT_EQ(cast(Vec4{x, 2000, z, 1}, Vec4{x, -2000, z, 1}), c.result)
        << int(c.mode) << " " << int(c.mission) << " " << c.d;
    EXPECT_EQ(result().hitCode, c.code) << int(c.mode) << " " << int(c.mission) << " " << c.d;
  }
}

// Every cell of the 2 × 2 tiles tested with the same cell tests on a work query of its own: the
// nearest hit among them is the cast's.
TEST_F(TerrainQueries, TheCastFindsWhatTestingEveryCellFinds) {
  std::mt19937 rng(9601);
  std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
  f32 bumps[4][4];
  for (auto& b : bumps)
    for (f32& v : b) v = unit(rng);
  plant_terrain(
      [&](s32 t, f32 x, f32 z) {
        const f32* b = bumps[t - 1];
        return 0.3f + b[0] * (1 + std::sin(x * (0.2f + b[1]))) + b[2] * (1 + std::cos(z * (0.15f + b[3])));
      },
      [](s32 t, s32 c) -> u16 { return (c * 7 + t) % 11 == 0 ? (c % 2 ? 0x2000 : 0x4000) : 0; });
  prepare();
  for (u32 c = 0; c < 256; ++c) m.poke<u16>(kCellTex + 16 + 512 + 2 * c, c % 5 == 0 ? 1 : 0);  // some water texels

  const CollProbeP w(kScratch + 0x400);
  s32 hits = 0;
  for (s32 i = 0; i < 3000; ++i) {
    // Within the planted tiles, at most 8 cells across, above height 0.
    const f32 x = 2048 + unit(rng) * 61440, z = 2048 + unit(rng) * 61440;
    const f32 dx = (unit(rng) - 0.5f) * 16384, dz = (unit(rng) - 0.5f) * 16384;
    const Vec4 s{x, 200 + unit(rng) * 3000, z, 1};
    const Vec4 e{std::clamp(x + dx, 1.0f, 65535.0f), 1 + unit(rng) * 1500, std::clamp(z + dz, 1.0f, 65535.0f), 1};
    const s32 got = cast(s, e);
    const CollProbe after = result();

    // The reference: each cell on its own.
    const f32 F = 4.0f / 2048.0f;
    const Vec4 S{s.x * F, s.y * F, s.z * F, s.w * F}, E{e.x * F, e.y * F, e.z * F, e.w * F};
    Vec4 d{E.x - S.x, E.y - S.y, E.z - S.z, E.w - S.w};
    const f32 l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w);
    d = Vec4{d.x / l, d.y / l, d.z / l, d.w / l};
    f32 best = 1e6f * F;
    s32 code = 0;
    Vec4 pos{};
    for (s32 tile = 0; tile < 4; ++tile) {
      const s32 tc = tile % 2, tr = tile / 2, type = tile + 1;
      for (s32 c = 0; c < 256; ++c) {
        for (s32 which = 0; which < 2; ++which) {
          m.poke(w.addr(), CollProbe{});
          w->start = Vec4{S.x - 64 * tc, S.y, S.z - 64 * tr, S.w};
          w->end = Vec4{E.x - 64 * tc, E.y, E.z - 64 * tr, E.w};
          w->dir = d;
          w->hitDist = best;
          const s32 r = which == 0 ? Terrain_TestCell(g(), w, type, c, 0) : Terrain_TestTileObject(g(), w, type, c);
          if (!r) continue;
          best = w->hitDist;
          code = which == 0 ? r : 3;
          pos = Vec4{w->hitPos.x + 64 * tc, w->hitPos.y, w->hitPos.z + 64 * tr, 0};
        }
      }
    }
    ASSERT_EQ(got, code) << "segment " << i;
    if (!code) continue;
    ++hits;
    EXPECT_NEAR(after.hitDist, best / F, 1e-3f * best / F) << "segment " << i;
    EXPECT_NEAR(after.hitPos.x, pos.x / F, 0.5f) << "segment " << i;
    EXPECT_NEAR(after.hitPos.y, pos.y / F, 0.5f) << "segment " << i;
    EXPECT_NEAR(after.hitPos.z, pos.z / F, 0.5f) << "segment " << i;
  }
  EXPECT_GT(hits, 1000);
}

}  // namespace
