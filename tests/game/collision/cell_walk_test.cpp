// The cell walks: hand-worked segments for every direction and lane, the end cover, the
// descent cut, the capacity and an off-map start; and seeded random segments against the
// cells their x–z projection crosses, computed exactly in double precision.
#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "game/collision/collision.h"
#include "game/world/terrain.h"
#include "tests/game/collision/probe_fixture.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kWalkProbe = 0x08900000;
constexpr u32 kWalkCells = 0x08900100;
constexpr u32 kBigArray = 80;
constexpr f32 kCellSize = 2048.0f;
constexpr TerrainCellPos kFill{0x5A5A, 0x5A5A, 0x5A, 0x5A, 0x5A, 0x5A};

using Cell = std::pair<s32, s32>;  // global column and row (tile × 16 + cell)
using Walk = void (*)(Game, CollProbeP);
void trace(Game g, CollProbeP q) { Coll_TraceCells(g, q); }
void simple(Game g, CollProbeP q) { Coll_WalkCellsSimple(g, q); }

class CellWalk : public GameTest {
 protected:
  void SetUp() override { m.plant(k_TerrainMapExtent, 524288.0f); }
  Game g() { return m.game(); }
  CollProbeP probe() const { return CollProbeP(kWalkProbe); }

  // A probe from s to e with the direction given (its length is free: only its ratios matter)
  // or, without one, the unit direction; the cell array filled with a pattern.
  void build(Vec4 s, Vec4 e, const Vec4* dir = nullptr) {
    CollProbe q = segment_probe(s, e, 1e6f, kWalkCells);
    if (dir) q.dir = *dir;
    q.cellCount = -1;
    m.poke(kWalkProbe, q);
    for (u32 i = 0; i < kBigArray; ++i) m.poke(kWalkCells + 8 * i, kFill);
  }
  std::vector<Cell> run(Walk w) {
    w(g(), probe());
    std::vector<Cell> out;
    for (s32 i = 0; i < probe()->cellCount; ++i) {
      const TerrainCellPos c = m.peek<TerrainCellPos>(kWalkCells + 8 * static_cast<u32>(i));
      EXPECT_EQ(c.tileIndex, c.tileCol + 16 * c.tileRow);
      EXPECT_EQ(c.cellIndex, c.cellCol + 16 * c.cellRow);
      out.emplace_back(c.tileCol * 16 + c.cellCol, c.tileRow * 16 + c.cellRow);
    }
    return out;
  }
  // The cells as offsets from the first.
  static std::vector<Cell> offsets(const std::vector<Cell>& cells) {
    std::vector<Cell> out;
    for (const Cell& c : cells) out.emplace_back(c.first - cells[0].first, c.second - cells[0].second);
    return out;
  }
};

Vec4 p3(f32 x, f32 y, f32 z) { return Vec4{x, y, z, 1.0f}; }

TEST_F(CellWalk, EdgeCasesOfTheTracedWalk) {
  struct Case {
    const char* what;
    Vec4 s, e;
    Vec4 dir;  // w 1: use it; w 0: the unit direction
    std::vector<Cell> cells;
  } const cases[] = {
      {"start at the end", p3(3000, 10, 3000), p3(3000, 10, 3000), {}, {{1, 1}}},
      {"vertical", p3(3000, 500, 3000), p3(3000, 10, 3000), {}, {{1, 1}}},
      {"exact diagonal", p3(3000, 10, 3000), p3(9000, 10, 9000), {1, 0, 1, 1}, {{1, 1}}},
      {"inside one cell", p3(500, 10, 500), p3(1500, 10, 600), {}, {{0, 0}}},
      {"level along +x at z 1024", p3(1000, 100, 1024), p3(5000, 100, 1024), {}, {{0, 0}, {1, 0}, {2, 0}}},
      // The lower lane: the cells below lie off the map (tile row −1, cell row 15).
      {"level along +x at z 10", p3(1000, 100, 10), p3(5000, 100, 10), {}, {{0, 0}, {1, -1}, {1, 0}, {2, -1}, {2, 0}}},
      {"level along +x at z 2040",
       p3(1000, 100, 2040),
       p3(5000, 100, 2040),
       {},
       {{0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}}},
      // The crossing at x 2048 lies exactly on the line z 2048: no minor crossing there, but the
      // cell across it is near.
      {"crossing on a minor line",
       p3(1024, 10, 1536),
       p3(5120, 10, 3584),
       {1, 0, 0.5f, 1},
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 1}}},
      // An end near its cell's far corner adds the three cells there: across P, diagonal, across M.
      {"end near a corner", p3(1024, 10, 1024), p3(1950, 10, 1900), {}, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}},
      // Below 0 at the line x 4096: the walk stops there; the end point lies beyond the line, so
      // the end cover adds the cell ahead.
      {"descent cut", p3(1024, 150, 1024), p3(9216, -669.2f, 1024), {1, -0.1f, 0, 1}, {{0, 0}, {1, 0}, {2, 0}}},
      {"level, not cut",
       p3(1024, 150, 1024),
       p3(9216, 150, 1024),
       {1, 0, 0, 1},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
      // Below 0 before the first line: no pass; the start cell and the end cover.
      {"starts below 0", p3(1024, -10, 1024), p3(9216, -10, 1024), {1, 0, 0, 1}, {{0, 0}, {1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.s, c.e, c.dir.w != 0 ? &c.dir : nullptr);
    EXPECT_EQ(run(trace), c.cells);
  }
}

// One segment per direction, written in the walk's own frame (p along the dominant axis P, m
// along the minor axis M, from the start cell's lower corner, both growing in the segment's
// direction) and mirrored into each of the eight directions: the cells appended at each line
// follow the offsets of the minor crossing, near, far and pass, mirrored alike.
TEST_F(CellWalk, SlopingSegmentsFollowTheOffsetsInEveryDirection) {
  // m at the lines p = 2048, 4096 ...: 2107 (minor crossing, far), 2722, 3336, 3950 (near),
  // 4565 (minor crossing); the end lies clear of every line.
  const f32 p0 = 1024, m0 = 1800, p1 = 11000, slope = 0.3f;
  const std::vector<Cell> local{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {4, 1}, {4, 2}, {5, 2}};
  for (bool p_is_x : {true, false})
    for (s32 sp : {1, -1})
      for (s32 sm : {1, -1}) {
        SCOPED_TRACE(testing::Message() << (p_is_x ? "P = x" : "P = z") << ", d.P " << sp << ", d.M " << sm);
        const f32 origin = 8 * kCellSize;  // the start cell: column and row 8
        const auto world = [&](f32 v, s32 sign) { return sign > 0 ? origin + v : origin + kCellSize - v; };
        const auto point = [&](f32 p, f32 mm) {
          const f32 wp = world(p, sp), wm = world(mm, sm);
          return p_is_x ? p3(wp, 100, wm) : p3(wm, 100, wp);
        };
        const Vec4 dir =
            p_is_x ? Vec4{static_cast<f32>(sp), 0, sm * slope, 1} : Vec4{sm * slope, 0, static_cast<f32>(sp), 1};
        build(point(p0, m0), point(p1, m0 + slope * (p1 - p0)), &dir);
        std::vector<Cell> want;
        for (const Cell& c : local)
          want.push_back(p_is_x ? Cell{sp * c.first, sm * c.second} : Cell{sm * c.second, sp * c.first});
        EXPECT_EQ(offsets(run(trace)), want);
      }
}

// Along an axis the lane is chosen once, by where the segment runs in its start cell.
TEST_F(CellWalk, AxisSegmentsWalkInTheirLaneInEveryDirection) {
  struct Lane {
    f32 m;
    std::vector<Cell> local;  // (offset along P, offset towards larger M)
  } const lanes[] = {
      {100, {{0, 0}, {1, -1}, {1, 0}, {2, -1}, {2, 0}, {3, -1}, {3, 0}}},
      {1024, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {1950, {{0, 0}, {1, 1}, {1, 0}, {2, 1}, {2, 0}, {3, 1}, {3, 0}}},
  };
  for (bool p_is_x : {true, false})
    for (s32 sp : {1, -1})
      for (const Lane& lane : lanes) {
        SCOPED_TRACE(testing::Message() << (p_is_x ? "P = x" : "P = z") << ", d.P " << sp << ", m " << lane.m);
        const f32 origin = 8 * kCellSize;
        const auto wp = [&](f32 p) { return sp > 0 ? origin + p : origin + kCellSize - p; };
        const f32 wm = origin + lane.m;
        const auto point = [&](f32 p) { return p_is_x ? p3(wp(p), 100, wm) : p3(wm, 100, wp(p)); };
        build(point(1024), point(7000));
        std::vector<Cell> want;
        for (const Cell& c : lane.local)
          want.push_back(p_is_x ? Cell{sp * c.first, c.second} : Cell{c.second, sp * c.first});
        EXPECT_EQ(offsets(run(trace)), want);
      }
}

TEST_F(CellWalk, EdgeCasesOfTheSimpleWalk) {
  struct Case {
    const char* what;
    Vec4 s, e;
    Vec4 dir;
    std::vector<Cell> cells;
  } const cases[] = {
      {"inside one cell", p3(500, 10, 500), p3(2000, 10, 1900), {}, {{0, 0}}},
      {"vertical", p3(3000, 500, 3000), p3(3000, 10, 3000), {}, {{1, 1}}},
      {"exact diagonal", p3(3000, 10, 3000), p3(9000, 10, 9000), {1, 0, 1, 1}, {{1, 1}}},
      {"sloping", p3(1000, 10, 1800), p3(7000, 10, 3600), {}, {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}}},
      // Along the minor line z 2048 itself: never a minor step.
      {"along a minor line", p3(1000, 10, 2048), p3(7000, 10, 2048), {}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}}},
      // Negative at the line x 4096: the walk stops there.
      {"descent cut", p3(1024, 150, 1024), p3(9216, -669.2f, 1024), {1, -0.1f, 0, 1}, {{0, 0}, {1, 0}}},
      // The line z 2048 is crossed after the last line of x: not listed.
      {"towards −x and −z", p3(7000, 10, 3600), p3(1000, 10, 1800), {}, {{3, 1}, {2, 1}, {1, 1}, {0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.s, c.e, c.dir.w != 0 ? &c.dir : nullptr);
    EXPECT_EQ(run(simple), c.cells);
  }
}

// A walk needing more entries stops at the capacity, keeping the cells nearest start; a start
// off the map lists nothing; a probe without an array is left alone.
TEST_F(CellWalk, CapacityOffMapStartsAndMissingArrays) {
  for (Walk w : {trace, simple}) {
    // The lower lane along +x: two entries per line for the traced walk, one for the simple.
    build(p3(1000, 10, 10), p3(1000 + 90 * kCellSize, 10, 10));
    const std::vector<Cell> cells = run(w);
    ASSERT_EQ(cells.size(), kCollCellCapacity);
    for (size_t i = 1; i < cells.size(); ++i) {
      const Cell expected =
          w == trace ? Cell{static_cast<s32>((i + 1) / 2), i % 2 ? -1 : 0} : Cell{static_cast<s32>(i), 0};
      EXPECT_EQ(cells[i], expected) << i;
    }
    const TerrainCellPos next = m.peek<TerrainCellPos>(kWalkCells + 8 * kCollCellCapacity);
    EXPECT_EQ(next.tileIndex, kFill.tileIndex);
    EXPECT_EQ(next.cellRow, kFill.cellRow);

    build(p3(-5, 10, 1000), p3(5000, 10, 1000));
    EXPECT_TRUE(run(w).empty());
    EXPECT_EQ(probe()->cellCount, 0);
    EXPECT_EQ(m.peek<TerrainCellPos>(kWalkCells).tileIndex, kFill.tileIndex);  // entry 0 unwritten

    build(p3(1000, 10, 1000), p3(5000, 10, 1000));
    probe()->cells = 0;
    w(g(), probe());
    EXPECT_EQ(probe()->cellCount, -1);
  }
}

// The cells whose open square the x–z projection of s..e passes through, grown by `slack` on
// every side (negative: shrunk), in double precision.
std::set<Cell> crossed(const Vec4& s, const Vec4& e, double slack) {
  std::set<Cell> out;
  const double x0 = s.x, z0 = s.z, x1 = e.x, z1 = e.z, c = kCellSize;
  const s32 c0 = static_cast<s32>(std::floor((std::min(x0, x1) - 1) / c)) - 1;
  const s32 c1 = static_cast<s32>(std::floor((std::max(x0, x1) + 1) / c)) + 1;
  const s32 r0 = static_cast<s32>(std::floor((std::min(z0, z1) - 1) / c)) - 1;
  const s32 r1 = static_cast<s32>(std::floor((std::max(z0, z1) + 1) / c)) + 1;
  for (s32 col = c0; col <= c1; ++col)
    for (s32 row = r0; row <= r1; ++row) {
      // Clip the segment's parameter range to the square's slabs.
      double lo = 0, hi = 1;
      const auto slab = [&](double a, double b, double min, double max) {
        const double d = b - a;
        if (d == 0) return a > min && a < max;
        double t0 = (min - a) / d, t1 = (max - a) / d;
        if (t0 > t1) std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        return true;
      };
      if (!slab(x0, x1, col * c - slack, (col + 1) * c + slack)) continue;
      if (!slab(z0, z1, row * c - slack, (row + 1) * c + slack)) continue;
      if (lo < hi) out.insert({col, row});
    }
  return out;
}

TEST_F(CellWalk, RandomSegmentsAgainstTheCellsTheyCross) {
  std::mt19937 rng(94);
  std::uniform_real_distribution<f32> coord(0.0f, 524287.0f), reach(-12000.0f, 12000.0f), height(10.0f, 1000.0f);
  s32 tested = 0;
  while (tested < 10000) {
    const Vec4 s = p3(coord(rng), height(rng), coord(rng));
    const Vec4 e =
        p3(std::clamp(s.x + reach(rng), 0.0f, 524287.0f), height(rng), std::clamp(s.z + reach(rng), 0.0f, 524287.0f));
    if (std::fabs(e.x - s.x) == std::fabs(e.z - s.z)) continue;  // exact diagonals list the start cell alone
    ++tested;
    build(s, e);
    const std::vector<Cell> traced = run(trace);
    const std::set<Cell> listed(traced.begin(), traced.end());
    for (const Cell& c : crossed(s, e, 0.0))
      ASSERT_TRUE(listed.count(c)) << "traced walk misses " << c.first << ", " << c.second << " of (" << s.x << ", "
                                   << s.z << ") .. (" << e.x << ", " << e.z << ")";
    // The simple walk works in single precision: a cell it lists is crossed up to a rounding
    // of the crossing point.
    const std::set<Cell> near = crossed(s, e, 0.5);
    for (const Cell& c : run(simple))
      ASSERT_TRUE(near.count(c)) << "simple walk lists " << c.first << ", " << c.second << " of (" << s.x << ", " << s.z
                                 << ") .. (" << e.x << ", " << e.z << ")";
  }
}

}  // namespace
