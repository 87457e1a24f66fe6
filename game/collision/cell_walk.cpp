// The cell walks: the terrain cells over which a probe's segment passes, listed from start
// towards end into the probe's cell array, so that a query looks only at what is filed there.
//
// Both walk along the segment's dominant horizontal axis (P) one cell line at a time, deciding
// at each line whether the segment also crossed a line of the other axis (M) on the way. The
// traced walk treats the segment as slightly thick: a crossing or end point within the near
// margin of another line lists the cells beyond it too. Both stop where the segment has gone
// below height 0, and at kCollCellCapacity entries (the cells nearest start are kept).
#include <cmath>
#include <initializer_list>
#include <utility>

#include "game/collision/collision.h"
#include "game/world/terrain.h"

namespace {

constexpr f32 kWalkCell = static_cast<f32>(kTerrainCellUnits);  // the walk's lines lie on the cells'
constexpr f32 kWalkTile = static_cast<f32>(kTerrainTileUnits);
constexpr f32 kWalkOne = 1.0f;  // the numerator of the walk's reciprocal: its parameters measure along the segment
// Chosen tuning: a crossing or end point nearer than the margin to a cell line counts as
// touching the cell beyond; the far threshold leaves a margin of the same width on the line
// behind; a walk cut at a negative height takes its end point from its descent only when it
// falls more steeply than the descent limit (a shallower one would put it far away).
constexpr f32 kWalkNearMargin = 256.0f;
constexpr f32 kWalkFarThreshold = kWalkCell - kWalkNearMargin;
constexpr f32 kWalkDescentLimit = -0.001f;

// One of the walk's axes: the coordinate it reads and its two steps.
struct WalkAxis {
  f32 Vec4::*coord;
  s8 TerrainCellPos::*tile;
  s8 TerrainCellPos::*cell;
  void (*next)(Game, TerrainCellPosP);
  void (*prev)(Game, TerrainCellPosP);
};
void walk_next_x(Game g, TerrainCellPosP c) { Terrain_CellNextX(g, c); }
void walk_prev_x(Game g, TerrainCellPosP c) { Terrain_CellPrevX(g, c); }
void walk_next_z(Game g, TerrainCellPosP c) { Terrain_CellNextZ(g, c); }
void walk_prev_z(Game g, TerrainCellPosP c) { Terrain_CellPrevZ(g, c); }
constexpr WalkAxis kWalkX{&Vec4::x, &TerrainCellPos::tileCol, &TerrainCellPos::cellCol, walk_next_x, walk_prev_x};
constexpr WalkAxis kWalkZ{&Vec4::z, &TerrainCellPos::tileRow, &TerrainCellPos::cellRow, walk_next_z, walk_prev_z};

// The cell list being written, with its running count in a guest global. A move appends a copy
// of an earlier entry stepped along the axes given (+1 ahead, −1 back, 0 not at all); once the
// list is full every further move is dropped.
class CellList {
 public:
  CellList(Game g, CollProbeP q, Ptr<s32> count) : g_(g), cells_(q->cells), count_(count) {}

  bool full() const { return *count_ >= static_cast<s32>(kCollCellCapacity); }
  s32 count() const { return *count_; }
  TerrainCellPosP at(s32 i) const { return cells_ + i; }
  TerrainCellPosP last() const { return at(*count_ - 1); }

  // Appends `from` moved by the steps, each (axis, +1 or −1).
  void append(TerrainCellPosP from, std::initializer_list<std::pair<const WalkAxis*, s32>> steps) {
    if (full()) return;
    const TerrainCellPosP e = at(*count_);
    *e = *from;
    for (const auto& [axis, by] : steps) (by > 0 ? axis->next : axis->prev)(g_, e);
    *count_ += 1;
  }

 private:
  Game g_;
  TerrainCellPosP cells_;
  Ptr<s32> count_;
};

// The next line of an axis in the direction of travel: the start cell's upper edge for a
// positive component, its lower edge otherwise.
f32 first_line(const TerrainCellPos& c, const WalkAxis& a, f32 d) {
  f32 b = static_cast<f32>(c.*a.tile) * kWalkTile + static_cast<f32>(c.*a.cell) * kWalkCell;
  if (0.0f < d) b += kWalkCell;
  return b;
}

// Whether the line b lies strictly before v on the way of a walk whose component is d.
bool before(f32 b, f32 v, f32 d) { return 0.0f < d ? b < v : v < b; }
s32 sign_of(f32 d) { return 0.0f < d ? 1 : -1; }

// A walk along its dominant axis P, with M the other horizontal axis: the next line of each
// axis ahead, and the segment's M and height where it meets the line of P.
struct WalkState {
  const WalkAxis* P;
  const WalkAxis* M;
  Vec4 end, dir;
  f32 dP, dM;
  s32 aheadP, aheadM;
  f32 bP, bM;
  f32 m, y;
  f32 mStep, yStep;

  bool sloping() const { return 0.0f < dM || dM < 0.0f; }
  // While the line of P lies before the end, the segment is not below height 0 there, and the
  // list has room.
  bool goes_on(const CellList& list) const { return before(bP, end.*P->coord, dP) && 0.0f <= y && !list.full(); }
  void next_line() {
    bP += static_cast<f32>(aheadP) * kWalkCell;
    m += mStep;
    y += yStep;
  }
};

// Starts a walk: entry 0 is start's cell. False when the walk ends there: a start off the map
// (nothing listed), or a segment with no dominant axis (a vertical one, an exact diagonal),
// which lists the start cell alone.
bool begin_walk(Game g, CollProbeP q, CellList& list, Ptr<s32> count, WalkState& w) {
  *count = 0;
  if (!Terrain_CellFromPos(g, list.at(0), q.at(&CollProbe::start))) return false;
  *count = 1;
  const Vec4 s = q->start, d = q->dir;
  if (std::fabs(d.z) < std::fabs(d.x)) {
    w.P = &kWalkX, w.M = &kWalkZ;
  } else if (std::fabs(d.x) < std::fabs(d.z)) {
    w.P = &kWalkZ, w.M = &kWalkX;
  } else {
    return false;
  }
  const TerrainCellPos first = *list.at(0);
  w.end = q->end;
  w.dir = d;
  w.dP = d.*w.P->coord;
  w.dM = d.*w.M->coord;
  w.aheadP = sign_of(w.dP);
  w.aheadM = sign_of(w.dM);
  w.bP = first_line(first, *w.P, w.dP);
  w.bM = first_line(first, *w.M, w.dM);
  const f32 inv = kWalkOne / w.dP;
  const f32 tStep = std::fabs(inv * kWalkCell);
  w.mStep = tStep * w.dM;
  w.yStep = tStep * d.y;
  const f32 t0 = (w.bP - s.*w.P->coord) * inv;
  w.m = t0 * w.dM + s.*w.M->coord;
  w.y = t0 * d.y + s.y;
  return true;
}

void trace_cells(Game g, CollProbeP q) {
  const Ptr<s32> count = g_CollTraceCount.ptr();
  CellList list(g, q, count);
  WalkState w;
  if (!begin_walk(g, q, list, count, w)) {
    q->cellCount = static_cast<s8>(list.count());
    return;
  }
  const WalkAxis* P = w.P;
  const WalkAxis* M = w.M;
  const bool sloping = w.sloping();

  // Along an axis the lane is fixed once: the cells beside the line the segment runs near.
  s32 lane = 0;
  if (!sloping) {
    const f32 dist = w.m - w.bM;
    if (dist < kWalkNearMargin)
      lane = -1;
    else if (kWalkFarThreshold < dist)
      lane = 1;
  }
  const auto lane_pass = [&] {
    const TerrainCellPosP cur = list.last();
    if (lane != 0) list.append(cur, {{M, lane}, {P, w.aheadP}});
    list.append(cur, {{P, w.aheadP}});
  };

  while (w.goes_on(list)) {
    if (sloping) {
      if (before(w.bM, w.m, w.dM)) {
        list.append(list.last(), {{M, w.aheadM}});
        w.bM += static_cast<f32>(w.aheadM) * kWalkCell;
      }
      const TerrainCellPosP cur = list.last();
      const f32 dist = 0.0f < w.dM ? w.bM - w.m : w.m - w.bM;
      if (dist < kWalkNearMargin)
        list.append(cur, {{M, w.aheadM}});
      else if (kWalkFarThreshold < dist)
        list.append(cur, {{M, -w.aheadM}, {P, w.aheadP}});
      list.append(cur, {{P, w.aheadP}});
    } else {
      lane_pass();
    }
    w.next_line();
  }

  // The end point, and the cells across the lines it lies near.
  f32 endP = w.end.*P->coord, endM = w.end.*M->coord;
  if (w.y < 0.0f && w.dir.y < kWalkDescentLimit) {
    const f32 k = w.y / w.dir.y;
    endP = w.bP + k * w.dP;
    endM = w.m + k * w.dM;
  }
  const f32 distP = 0.0f < w.dP ? w.bP - endP : endP - w.bP;
  if (sloping) {
    const bool acrossP = distP < kWalkNearMargin;
    if (acrossP) list.append(list.last(), {{P, w.aheadP}});
    const f32 distM = 0.0f < w.dM ? w.bM - endM : endM - w.bM;
    const bool acrossM = distM < kWalkNearMargin;
    if (acrossM) list.append(list.last(), {{M, w.aheadM}});
    if (acrossP && acrossM) list.append(list.last(), {{P, -w.aheadP}});
  } else if (distP < kWalkNearMargin) {
    lane_pass();
  }
  q->cellCount = static_cast<s8>(list.count());
}

void walk_cells_simple(Game g, CollProbeP q) {
  const Ptr<s32> count = g_CollWalkCount.ptr();
  CellList list(g, q, count);
  WalkState w;
  if (!begin_walk(g, q, list, count, w)) {
    q->cellCount = static_cast<s8>(list.count());
    return;
  }
  while (w.goes_on(list)) {
    if (w.sloping() && before(w.bM, w.m, w.dM)) {
      w.bM += static_cast<f32>(w.aheadM) * kWalkCell;
      list.append(list.last(), {{w.M, w.aheadM}});
    }
    list.append(list.last(), {{w.P, w.aheadP}});
    w.next_line();
  }
  q->cellCount = static_cast<s8>(list.count());
}

}  // namespace

// A probe without a cell array is left untouched.
GAME_BODY(Coll_TraceCells, void, CollProbeP q) {
  if (!q || !q->cells) return;
  trace_cells(g, q);
}

GAME_BODY(Coll_WalkCellsSimple, void, CollProbeP q) {
  if (!q || !q->cells) return;
  walk_cells_simple(g, q);
}
