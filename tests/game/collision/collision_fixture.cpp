// The collision tests' fixture: collision meshes and mission targets planted in guest memory.
#include "tests/game/collision/collision_fixture.h"

// Lays the mesh out as one block from `at`: header, part table, 80-byte part records, then for
// each part a 32-byte geometry header followed by its 112-byte triangles. Stored offsets count
// from `at`, not from the record holding them. With two parts of one triangle each, the geometry
// headers land at 192 and 336, and the first part's triangle at 224.
u32 CollisionTest::mesh(u32 at, const std::vector<MeshPart>& parts) {
  const u32 table = 0x10, first_part = 0x20;
  u32 cursor = first_part + 80 * static_cast<u32>(parts.size());
  m.poke<u32>(at + 4, table);
  m.poke<u32>(at + table, static_cast<u32>(parts.size()));
  m.poke<u32>(at + table + 4, first_part);
  for (size_t i = 0; i < parts.size(); ++i) {
    const MeshPart& p = parts[i];
    const CollMeshPartP part(at + first_part + 80 * static_cast<u32>(i));
    part->matrix = p.matrix;
    part->geometry = cursor;
    part->kind = p.kind;
    part->anim_node = p.node;
    // The geometry block: its bounding sphere holds every vertex.
    const Ptr<CollMeshGeometry> geo(at + cursor);
    Vec4 c{};
    for (const MeshTri& t : p.tris)
      for (const Vec4& v : {t.a, t.b, t.c}) c = Vec4{c.x + v.x, c.y + v.y, c.z + v.z, 0};
    // Three vertices per triangle; a part without triangles divides by 3 instead of 0 and gets a
    // sphere of radius 1 at its origin.
    const f32 n = 3.0f * static_cast<f32>(p.tris.empty() ? 1 : p.tris.size());
    c = Vec4{c.x / n, c.y / n, c.z / n, 0};
    f32 r = 0;
    for (const MeshTri& t : p.tris)
      for (const Vec4& v : {t.a, t.b, t.c}) r = std::max(r, std::sqrt(dot3(sub3(v, c), sub3(v, c))));
    geo->count = static_cast<u32>(p.tris.size());
    geo->first = cursor + 32;
    geo->centre[0] = c.x, geo->centre[1] = c.y, geo->centre[2] = c.z;
    // The extra unit keeps the farthest vertex strictly inside despite rounding.
    geo->radius = r + 1.0f;
    cursor += 32;
    for (const MeshTri& t : p.tris) {
      // A triangle without area gets a zero normal, and so zero edge normals, as unit3 returns
      // zero for a zero vector.
      const Vec4 n3 = unit3(cross3(sub3(t.b, t.a), sub3(t.c, t.a)));
      CollMeshTriangle tri{};
      tri.a = t.a, tri.b = t.b, tri.c = t.c, tri.normal = n3;
      tri.edgeA = unit3(cross3(n3, sub3(t.b, t.a)));  // each pointing into the triangle
      tri.edgeB = unit3(cross3(n3, sub3(t.c, t.b)));
      tri.edgeC = unit3(cross3(n3, sub3(t.a, t.c)));
      m.poke(at + cursor, tri);
      cursor += 112;
    }
  }
  return at;
}

// Every target made by target() points at this one block, so it must be planted before a query
// reads a target's faces.
void CollisionTest::plant_target_table() {
  using namespace coll_mem;
  const Ptr<TgtHeader> h(kTargetBlock);
  m.poke(kTargetBlock, TgtHeader{});
  h->target_count = 1;
  h->part_records = 0x100;
  h->model_records = 0x200;
  m.poke<s16>(kTargetBlock + 0x80, 0);  // row 0's part list: part 0
  TgtRecord r{};
  r.list_a = 0x80;
  r.a = 1;
  r.list_b = kTgtNoList;
  m.poke(kTargetBlock + 32, r);
  TgtPartRecord part{};
  part.model = 0x200;
  part.attach_list = -1;
  m.poke(kTargetBlock + 0x100, part);
  TgtModelRecord model{};
  model.quads = 6;
  m.poke(kTargetBlock + 0x200, model);
  // The cube's six quads, counter-clockwise seen from outside: the vertex copy at +0x1000, the
  // face data (outward normal, inward edge normals) at +0x2000.
  const f32 h2 = kTargetHalf;
  const Vec4 quads[6][4] = {
      {vc(h2, -h2, -h2), vc(h2, h2, -h2), vc(h2, h2, h2), vc(h2, -h2, h2)},
      {vc(-h2, -h2, -h2), vc(-h2, -h2, h2), vc(-h2, h2, h2), vc(-h2, h2, -h2)},
      {vc(-h2, h2, -h2), vc(-h2, h2, h2), vc(h2, h2, h2), vc(h2, h2, -h2)},
      {vc(-h2, -h2, -h2), vc(h2, -h2, -h2), vc(h2, -h2, h2), vc(-h2, -h2, h2)},
      {vc(-h2, -h2, h2), vc(h2, -h2, h2), vc(h2, h2, h2), vc(-h2, h2, h2)},
      {vc(-h2, -h2, -h2), vc(-h2, h2, -h2), vc(h2, h2, -h2), vc(h2, -h2, -h2)},
  };
  // Vertex and face records both advance 80 bytes per quad: four 20-byte vertices with the
  // position at byte 8, and a 12-byte normal followed by four 12-byte edge normals.
  for (u32 f = 0; f < 6; ++f) {
    const Vec4* q = quads[f];
    const Vec4 n = unit3(cross3(sub3(q[1], q[0]), sub3(q[2], q[0])));
    const u32 face = kTargetBlock + 0x2000 + 80 * f;
    m.poke(face, n.x), m.poke(face + 4, n.y), m.poke(face + 8, n.z);
    for (u32 k = 0; k < 4; ++k) {
      const u32 v = kTargetBlock + 0x1000 + 80 * f + 20 * k;
      m.poke(v + 8, q[k].x), m.poke(v + 12, q[k].y), m.poke(v + 16, q[k].z);
      // The modulo closes the outline: edge 3 runs from corner 3 back to corner 0.
      const Vec4 e = unit3(cross3(n, sub3(q[(k + 1) % 4], q[k])));
      m.poke(face + 12 + 12 * k, e.x), m.poke(face + 16 + 12 * k, e.y), m.poke(face + 20 + 12 * k, e.z);
    }
  }
}

// The target is not filed in the grid here; a test that queries the grid calls file() on it
// afterwards.
ObjectP CollisionTest::target(u32 i, Vec4 pos, u32 flags) {
  using namespace coll_mem;
  const ObjectP o = object(i, kTargetSubtype, pos, flags);
  const TargetWorkP w = target_work(o);
  const u32 part_object = kTargetParts + 320 * i;
  w->row = 0;
  w->form = 0;
  w->parts[0] = part_object;
  const TargetPartP d = part_data(part_object);
  m.poke(d.addr(), TargetPartData{});
  d->matrix = Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {pos.x, pos.y, pos.z, 1}}};
  d->world_pos = Vec4{pos.x, pos.y, pos.z, 1};
  // Covers the cube's corners: 20 × 1.8 = 36, against 20 × √3 ≈ 34.6.
  d->radius = kTargetHalf * 1.8f;
  // The vertices are relative to the cube's centre, so targets can share them and differ only in
  // matrix and position.
  d->vertices = kTargetBlock + 0x1000;
  d->faces = kTargetBlock + 0x2000;
  d->quads = 6;
  return o;
}
