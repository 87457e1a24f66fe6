// Vertex decoding: the vertex type word turned into a layout, the vertices of a primitive
// located directly or through an index buffer, and their components read out of guest memory
// with the GE's scaling rules; blending of positions and normals with the bone matrices.
// Every component is read at its guest address masked with 0x1FFFFFFF; the guest RAM block's
// tail guard keeps a component that starts at the very end inside mapped memory.
#pragma once
#include "runtime/core/types.h"

// The decoded vertex type word. A vertex with every group present holds, in this order:
// weights, texture coordinates, colour, normal, position.
struct GeVertexLayout {
  s32 stride;   // bytes from one vertex to the next
  s32 tc_off;   // -1 when absent
  u32 tc_fmt;   // 0 none, 1 8-bit, 2 16-bit, 3 float
  s32 col_off;  // -1 when absent
  u32 col_fmt;  // 0 none, 4 5650, 5 5551, 6 4444, 7 8888 (1-3 reserved: read as absent)
  s32 nrm_off;  // -1 when absent
  u32 nrm_fmt;  // 0 none, 1 8-bit, 2 16-bit, 3 float
  s32 pos_off;
  u32 pos_fmt;       // 1 8-bit, 2 16-bit, 3 float (0 laid out and read as float)
  s32 weight_off;    // always 0: weights come first
  u32 weight_fmt;    // 0 none, 1 8-bit, 2 16-bit, 3 float
  u32 weight_count;  // 0 without weights, else 1-8
  u32 through;       // bit 23: positions are screen coordinates, no transform
};

inline constexpr int kGeMaxWeights = 8;

// ---- layout and addressing (ge_vertex.cpp) ----------------------------------------------
// Fills the layout from a vertex type word; returns the stride.
s32 decode_vtype(u32 vtype, GeVertexLayout& layout);
// The index format of a vertex type word: 0 none, 1 8-bit, 2 16-bit, 3 32-bit.
inline u32 ge_vtype_index_format(u32 vtype) { return (vtype >> 11) & 3; }
// Guest address of vertex i of a primitive whose vertex and index addresses were vaddr and
// iaddr when it started (32-bit arithmetic).
u32 ge_vertex_address(const GeVertexLayout& layout, u32 index_format, u32 vaddr, u32 iaddr, u32 i);

// ---- components (ge_vertex.cpp) -----------------------------------------------------------
// Position: float as stored; 16-bit and 8-bit scaled by 1/32768 and 1/128 (transformed) or,
// in through mode, x and y as signed and z as unsigned integers.
void read_pos(u32 addr, const GeVertexLayout& layout, f32& x, f32& y, f32& z);
// Texture coordinates, unsigned for the integer formats: texels in through mode, scaled by
// 1/32768 or 1/128 otherwise; (0, 0) when absent.
void read_uv(u32 addr, const GeVertexLayout& layout, f32& u, f32& v);
// Colour channels 0-255; without a colour, the material colour and alpha when they were set,
// else white.
void read_color(u32 addr, const GeVertexLayout& layout, s32& r, s32& g, s32& b, s32& a);
// Normal, negated when the reverse-normals flag is set; (0, 0, 1) when absent.
void read_nrm(u32 addr, const GeVertexLayout& layout, f32& nx, f32& ny, f32& nz);
// The weights (unsigned for the integer formats, 0x80 and 0x8000 are 1.0) into w[0..count).
void read_weights(u32 addr, const GeVertexLayout& layout, f32* w);

// ---- skinning (ge_vertex.cpp) --------------------------------------------------------------
// p' = sum over k of w[k] x (p through bone matrix k); zero weights are skipped, so weights
// that are all 0 give (0, 0, 0). The bone matrices are the registers' or, given, those at
// bones (8 of 3x4, one after the other).
void ge_skin_pos(const f32* w, u32 count, f32& x, f32& y, f32& z);
void ge_skin_pos(const f32* bones, const f32* w, u32 count, f32& x, f32& y, f32& z);
// n' = sum over k of w[k] x (n through the 3x3 part of bone matrix k), zero weights skipped.
void ge_skin_nrm(const f32* w, u32 count, f32& nx, f32& ny, f32& nz);
void ge_skin_nrm(const f32* bones, const f32* w, u32 count, f32& nx, f32& ny, f32& nz);
// The normal, blended with the 3x3 parts of the bone matrices when skinned is non-zero (not
// renormalised).
void read_nrm_skinned(u32 addr, const GeVertexLayout& layout, const f32* w, int skinned, f32& nx, f32& ny, f32& nz);

// ---- whole vertices (ge_vertex.cpp) ---------------------------------------------------------
// Every component of one vertex as the reads above give it.
struct GeVertexData {
  f32 x, y, z;           // read_pos
  f32 u, v;              // read_uv
  s32 r, g, b, a;        // read_color
  f32 nx, ny, nz;        // read_nrm
  f32 w[kGeMaxWeights];  // read_weights: the first weight_count entries
};

// Decodes a vertex component by component through the reads above, whatever its type.
void ge_decode_vertex_general(u32 addr, const GeVertexLayout& layout, GeVertexData& out);

// What a vertex takes from the registers when it is decoded: the colour of a vertex without
// one (read_color) and whether normals are reversed.
struct GeVertexDefaults {
  s32 r, g, b, a;
  bool reverse_normals;
};
GeVertexDefaults ge_vertex_defaults();

// The vertices of a run of a primitive decoded side by side: one array per component, vertex
// k of the run at index k, so that four or eight consecutive vertices load as one register
// each. The arrays have room for whole blocks of eight.
inline constexpr int kGeRunVertices = 64;
struct GeVertexRun {
  alignas(16) f32 x[kGeRunVertices], y[kGeRunVertices], z[kGeRunVertices];
  alignas(16) f32 u[kGeRunVertices], v[kGeRunVertices];
  alignas(16) s32 r[kGeRunVertices], g[kGeRunVertices], b[kGeRunVertices], a[kGeRunVertices];
  alignas(16) f32 nx[kGeRunVertices], ny[kGeRunVertices], nz[kGeRunVertices];
  alignas(16) f32 w[kGeMaxWeights][kGeRunVertices];  // the first weight_count rows
};

// A vertex type word's layout with decode functions specialised to its formats, chosen once
// when the word changes rather than tested per component of every vertex.
struct GeVertexDecoder {
  using Fn = void (*)(const u8* ram, u32 addr, const GeVertexLayout& layout, GeVertexData& out);
  using IndexFn = u32 (*)(u8* ram, u32 iaddr, u32 i);
  // Decodes the vertices at the n guest addresses into a run (vertex k at index k).
  using RunFn = void (*)(const u8* ram, const u32* addr, int n, const GeVertexLayout& layout,
                         const GeVertexDefaults& defaults, GeVertexRun& out);
  // The guest addresses of vertices first .. first + n - 1 of a primitive.
  using AddressFn = void (*)(u8* ram, u32 vaddr, u32 iaddr, u32 stride, u32 first, int n, u32* out);
  u32 vtype = 0;
  GeVertexLayout layout{};
  u32 index_format = 0;
  IndexFn index = nullptr;  // vertex number i of a primitive
  Fn components = nullptr;  // position, texture coordinates, colour, normal
  Fn weights = nullptr;     // null without weights
  AddressFn addresses = nullptr;
  RunFn run_components = nullptr;  // null in through mode (those vertices are read one by one)
  RunFn run_weights = nullptr;     // null without weights

  // Decodes the vertex at a guest address of the RAM block (same results as the general
  // decode).
  void decode(u8* ram, u32 addr, GeVertexData& out) const {
    components(ram, addr, layout, out);
    if (weights) weights(ram, addr, layout, out);
  }
  // Guest address of vertex i of a primitive that started at vaddr and iaddr.
  u32 address(u8* ram, u32 vaddr, u32 iaddr, u32 i) const { return vaddr + index(ram, iaddr, i) * (u32)layout.stride; }
  // Decodes vertices first .. first + n - 1 (1 <= n <= kGeRunVertices) of a primitive into a
  // run, each the same to the bit as decode() makes it with the registers that gave defaults;
  // the run is filled up to a whole block of eight with copies of its last vertex. Not for
  // through mode.
  void decode_run(u8* ram, u32 vaddr, u32 iaddr, u32 first, int n, const GeVertexDefaults& defaults,
                  GeVertexRun& out) const;
};

// Builds the decoder of a vertex type word.
GeVertexDecoder ge_make_vertex_decoder(u32 vtype);
// The decoder of a vertex type word, kept while the same word is drawn.
const GeVertexDecoder& ge_vertex_decoder(u32 vtype);
