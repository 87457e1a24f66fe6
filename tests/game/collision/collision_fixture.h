// The collision tests' machine: the map's extent and the matrix constants planted, probes built
// as the game builds them, objects as plain records in guest memory (filed in the grid by the
// object layer's own functions), collision meshes of a few parts, and mission targets as the
// world object leaves them: a cube of six quads per target, with the target table's face data.
#pragma once
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <vector>

#include "game/collision/collision.h"
#include "game/engine/model/model_objects.h"
#include "game/units/targets/targets.h"
#include "game/world/terrain.h"
#include "tests/game/collision/probe_fixture.h"
#include "tests/support/game_machine.h"

namespace coll_mem {
inline constexpr u32 kProbe = 0x08900000;
inline constexpr u32 kCells = 0x08900100;    // 64 entries
inline constexpr u32 kVecs = 0x08900400;     // scratch vectors and matrices
inline constexpr u32 kObjects = 0x08A00000;  // 320 bytes apart
inline constexpr u32 kShapes = 0x08B00000;   // box shape records, 32 bytes apart
inline constexpr u32 kMeshes = 0x08C00000;
inline constexpr u32 kTargetBlock = 0x08D00000;
inline constexpr u32 kTargetParts = 0x08D80000;  // part objects of the targets, 320 bytes apart
}  // namespace coll_mem

inline Vec4 pt(f32 x, f32 y, f32 z) { return Vec4{x, y, z, 1.0f}; }
inline Vec4 vc(f32 x, f32 y, f32 z) { return Vec4{x, y, z, 0.0f}; }

// A triangle of a collision mesh, in its part's frame; its normal and edge normals are worked
// out from the vertices (the front side is where a, b, c run counter-clockwise).
struct MeshTri {
  Vec4 a, b, c;
};
struct MeshPart {
  Mtx matrix;  // the object's frame into the part's
  s8 node;     // −1 unbound
  u8 kind;     // 1 tested
  std::vector<MeshTri> tris;
};

class CollisionTest : public GameTest {
 protected:
  void SetUp() override {
    m.plant(k_TerrainMapExtent, 524288.0f);
    m.plant(k_EulerQuarterTurns, 2.0f / std::numbers::pi_v<f32>);
    m.plant(k_MtxScaleW, 1.0f);
  }
  Game g() { return m.game(); }
  CollProbeP probe() const { return CollProbeP(coll_mem::kProbe); }

  // A probe from s to e as the game builds one: cleared, w the point weight 1, the unit
  // direction, reach `reach`, the 64-entry cell array.
  CollProbeP build(Vec4 s, Vec4 e, f32 reach = 1e6f) {
    m.poke(coll_mem::kProbe, segment_probe(s, e, reach, coll_mem::kCells));
    return probe();
  }

  // Object i: a plain record of the given subtype at pos (rotation rot), flag word +140 flags.
  ObjectP object(u32 i, u16 subtype, Vec4 pos, u32 flags = 0xFF, Vec4 rot = {}) {
    const ObjectP o(coll_mem::kObjects + 320 * i);
    m.poke(o.addr(), GameObject{});
    o->subtype = subtype;
    o->pos = Vec4{pos.x, pos.y, pos.z, 1};
    o->rot = rot;
    o->frame_flags = flags;
    o->cell_tile = -1;
    o->cell_index = -1;
    return o;
  }
  ObjectP sphere(u32 i, Vec4 pos, f32 radius, u32 flags = 0xFF) {
    const ObjectP o = object(i, 2, pos, flags);
    o->coll_radius = radius;
    return o;
  }
  // A box of half extents `half` whose centre lies `offset` from the object in its frame.
  ObjectP box(u32 i, Vec4 pos, Vec4 half, Vec4 offset = {}, Vec4 rot = {}, u32 flags = 0xFF, f32 radius = 0) {
    const ObjectP o = object(i, 3, pos, flags, rot);
    const Ptr<CollShape> s(coll_mem::kShapes + 32 * i);
    *s = CollShape{{half.x, half.y, half.z}, {offset.x, offset.y, offset.z}};
    o->coll_shape = s.addr();
    o->coll_radius = radius;
    return o;
  }
  // Files the object in the grid cell of its position, as the object layer does.
  void file(ObjectP o) { Obj_GridUpdate(g(), o); }

  // A collision mesh at `at` with these parts; returns its address.
  u32 mesh(u32 at, const std::vector<MeshPart>& parts);

  // The target table for the targets below: row 0 one part, a cube of half size kTargetHalf.
  void plant_target_table();
  // Target i at pos: a subtype-5 object whose part stands at pos, as the target's update leaves it.
  ObjectP target(u32 i, Vec4 pos, u32 flags = 0xFF);
  static constexpr f32 kTargetHalf = 20.0f;

  // A matrix from Euler angles and a position, as the game makes one (Mtx_FromPosRot).
  Mtx pose(Vec4 rot, Vec4 pos) {
    const Ptr<Vec4> r(coll_mem::kVecs), p(coll_mem::kVecs + 16);
    const Ptr<Mtx> out(coll_mem::kVecs + 32);
    *r = rot;
    *p = pos;
    Mtx_FromPosRot(g(), out, r, p);
    return *out;
  }
};

inline Vec4 sub3(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
inline Vec4 cross3(const Vec4& a, const Vec4& b) {
  return Vec4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0};
}
inline f32 dot3(const Vec4& a, const Vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec4 unit3(const Vec4& a) {
  const f32 l = std::sqrt(dot3(a, a));
  return l > 0 ? Vec4{a.x / l, a.y / l, a.z / l, 0} : Vec4{};
}
