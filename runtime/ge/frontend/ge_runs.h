// A transformed triangle primitive (a list, strip or fan) handed whole to a backend that makes
// its triangles later, on threads of its own: everything the assembly reads is in the record,
// taken when the PRIM came (the vertex addresses, culling), and in a snapshot of the vertex
// state the backend takes then (ge_vertex_snap_take; PRIMs of one state version may share
// one), so the triangles are those the front end would have given the backend then, in the
// same order, whenever and wherever they are made. The guest memory the vertices are read
// from must not change until they are: the backend makes them before anything that may write
// it.
#pragma once
#include "runtime/ge/frontend/ge_transform.h"

// The vertices a run makes of its own: a list's runs are whole triangles; a strip's and a
// fan's make the two vertices before their own (and a fan's first) again.
inline constexpr u32 kGeListRunVertices = 63;
inline constexpr u32 kGeStripRunVertices = kGeRunVertices - 2;

struct GeTriangleRuns {
  GeVertexDecoder dec;
  u8* ram;
  u32 vaddr, iaddr;  // where the PRIM's vertices (and indices) start
  u32 type;          // 3 list, 4 strip, 5 fan
  u32 vertices;      // the vertices of its whole triangles
  bool swap[2];      // the first two vertices exchanged at strip parity 0 and 1 (culling)
  bool clip_enable;
  u32 state_version;  // ge_vertex_snap_version() of the vertex state

  u32 run_vertices() const { return type == 3 ? kGeListRunVertices : kGeStripRunVertices; }
  u32 runs() const { return (vertices + run_vertices() - 1) / run_vertices(); }
  // The most triangles run r gives: each of its triangles, clipped into two at most.
  u32 run_room(u32 r) const {
    const u32 s = r * run_vertices(), e = s + run_vertices() < vertices ? s + run_vertices() : vertices;
    const u32 tris = type == 3 ? (e - s) / 3 : e - (s > 2 ? s : 2);
    return 2 * tris;
  }
};

// Where the triangles of a run go, in order: each triangle's vertices have finite positions.
// When given, vertices is called once before the first triangle with the run's vertices: the
// `bytes` bytes from `first`, which stay in place until the run's last triangle is given.
// A triangle's vertices lie among them, but for those made for the triangle alone (a clipped
// triangle's, a fan's centre), which lie elsewhere and may be in the place of another's later.
struct GeTriangleSink {
  void (*tri)(void* ctx, const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2);
  void* ctx;
  void (*vertices)(void* ctx, const void* first, size_t bytes) = nullptr;
};

// Makes run r of a primitive with its vertex state and gives its triangles to the sink (any
// thread; each vertex and drop counts into that thread's counters).
void ge_triangle_run(const GeTriangleRuns& prim, const GeVertexSnap& snap, u32 r, const GeTriangleSink& sink);
