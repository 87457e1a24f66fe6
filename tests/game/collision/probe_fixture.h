// A collision probe as the game's builders make one, for the tests of everything that reads
// probes: start and end with the point weight 1, the unit direction, the length, the reach.
#pragma once
#include <cmath>

#include "game/collision/collision.h"

inline CollProbe segment_probe(Vec4 s, Vec4 e, f32 reach, u32 cells) {
  CollProbe q{};
  q.start = Vec4{s.x, s.y, s.z, 1};
  q.end = Vec4{e.x, e.y, e.z, 1};
  q.delta = Vec4{e.x - s.x, e.y - s.y, e.z - s.z, 0};
  q.length = std::sqrt(q.delta.x * q.delta.x + q.delta.y * q.delta.y + q.delta.z * q.delta.z);
  q.dir = q.length > 0 ? Vec4{q.delta.x / q.length, q.delta.y / q.length, q.delta.z / q.length, 0} : Vec4{};
  q.hitDist = reach;
  q.cells = cells;
  return q;
}
