// The vertex pipeline of vertices outside through mode: skinning, the world, view and
// projection transforms, fog, texture-coordinate generation, lighting, the depth-range and
// guard-band classification, and the projection to screen space.
#pragma once
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_vertex.h"

// One transformed vertex in clip space.
struct GeClipVertex {
  f32 x, y, z, w;  // clip position
  f32 u, v;        // texels (already multiplied by the texture size)
  f32 fog;         // 0..1, 1 = no fog
  s32 r, g, b, a;  // 0..255
  s32 range;       // 0 inside, 1 out of range, 2 interpolated by clipping and not yet tested
  s32 far_flag;    // beyond the far plane
  s32 near_flag;   // before the near plane
  f32 sx, sy, sz;  // projected position before the screen offset is subtracted
};

// The guard band of projected x and y.
inline constexpr f32 kGeGuardMax = 4095.96875f;
// The depth flags' threshold on z / w.
inline constexpr f32 kGeZFlagLimit = 1.0f + 1.0f / 32768;

// ---- the pipeline (ge_transform.cpp) ------------------------------------------------------
// Transforms a decoded vertex into clip space, with fog, texture coordinates and lit colour,
// and classifies it.
void transform_vertex(const GeVertexData& vertex, const GeVertexLayout& layout, GeClipVertex& out);
// The same for the vertex at a guest address, decoded through the general reads.
void transform_vtx_clip(u32 addr, const GeVertexLayout& layout, GeClipVertex& out);
// The transformed vertices of one primitive, made four at a time: asking for vertex i
// transforms i to i + 3 unless i is among the four made last or the four before them, so
// consecutive vertices cost one pass of four. The results are those of transform_vertex, their
// screen positions those of project_cvtx, and each vertex asked for counts as one transform.
class GeVertexStream {
 public:
  // A made vertex and its projection, held in the stream: valid until two more blocks of four
  // have been made, so the last three vertices asked for in order always are.
  struct Made {
    const GeClipVertex* clip;
    const GeScreenVertex* screen;
  };

  GeVertexStream(const GeVertexDecoder& dec, u8* ram, u32 vbase, u32 ibase);
  void clip(u32 i, GeClipVertex& out) { out = *at(i).clip; }
  Made at(u32 i);

 private:
  // A screen vertex with room for a whole 16-byte store past its last field.
  struct alignas(16) Screen {
    GeScreenVertex s;
    f32 pad;
  };
  struct Block {
    u32 first = 0;
    bool have = false;
    GeClipVertex v[4];
    Screen s[4];
  };
  GeVertexDecoder dec_;
  u8* ram_;
  u32 vbase_, ibase_;
  int last_ = 0;  // the block made last
  Block b_[2];
};
// The vertex state runs are made with: the registers the pipeline reads and what it works out
// of them, taken at once, so that runs can be made later and on any thread with the results
// they have now.
struct alignas(16) GeVertexSnap {
  unsigned char bytes[3072];
};
void ge_vertex_snap_take(GeVertexSnap& out);
// The version of the vertex state: snapshots taken at the same version are the same.
u32 ge_vertex_snap_version();
// clip_vtx_out_of_range and project_cvtx with a snapshot's state.
int clip_vtx_out_of_range(const GeVertexSnap& snap, GeClipVertex& v);
void project_cvtx(const GeVertexSnap& snap, const GeClipVertex& v, GeScreenVertex& out);

// The transformed vertices of a primitive, made a run of up to kGeRunVertices consecutive
// vertices at a time for the triangles that use them: decoded side by side and transformed
// four at a time. Each keeps its screen vertex (the same to the bit as transform_vertex and
// project_cvtx make it) and the facts about its clip vertex that decide a triangle's fate;
// a triangle that must be clipped or traced gets its clip vertices from clip_vertex. Slot
// kKeep + k holds vertex first + k of the run made last; slots kKeep - 2 and kKeep - 1 hold
// the last two vertices of the run before it in the same primitive, so that the first
// triangles of a run find their earlier vertices. Each made vertex counts as one transform.
class GeVertexRunOut {
 public:
  static constexpr int kKeep = 4;
  static constexpr int kSlots = kKeep + kGeRunVertices;
  // A slot's facts, one bit each: out of range; the far and near depth flags; clip w below 0;
  // clip w above 0.001; z + w not negative ("in" front of the near plane); z + w negative.
  // (A not-a-number z + w is neither in nor out.)
  enum : u8 { kRange = 1, kFar = 2, kNear = 4, kWNeg = 8, kWPos = 16, kIn = 32, kOut = 64 };

  // Makes vertices first .. first + n - 1 (1 <= n <= kGeRunVertices) of the primitive whose
  // vertex and index addresses were vaddr and iaddr, with the current registers; first 0
  // starts a primitive.
  void make(const GeVertexDecoder& dec, u8* ram, u32 vaddr, u32 iaddr, u32 first, int n);
  // The same with a snapshot's state, into slots kKeep on without the run before; the last
  // `counted` of them count as transforms (the others were counted when made before).
  void make_alone(const GeVertexSnap& snap, const GeVertexDecoder& dec, u8* ram, u32 vaddr, u32 iaddr, u32 first, int n,
                  int counted);
  const GeScreenVertex& screen(int slot) const { return screen_[slot].s; }
  // The bytes that hold slots first .. last - 1, from the first one's vertex.
  size_t screen_bytes(int first, int last) const { return (size_t)(last - first) * sizeof(Screen); }
  u8 facts(int slot) const { return facts_[slot]; }
  // The facts of a clip vertex.
  static u8 facts_of(const GeClipVertex& c);
  // The clip vertex of vertex i of a primitive, made again on its own (not counted): the
  // same as the run's.
  static void clip_vertex(const GeVertexDecoder& dec, u8* ram, u32 vaddr, u32 iaddr, u32 i, GeClipVertex& out);
  static void clip_vertex(const GeVertexSnap& snap, const GeVertexDecoder& dec, u8* ram, u32 vaddr, u32 iaddr, u32 i,
                          GeClipVertex& out);

 private:
  struct alignas(16) Screen {
    GeScreenVertex s;
    f32 pad;  // room for a whole 16-byte store past the last field
  };

  // Makes the run from a state (the pipeline's record of it).
  void make_with(const void* state, const GeVertexDecoder& dec, u8* ram, u32 vaddr, u32 iaddr, u32 first, int n);

  int made_ = 0;  // vertices in the run made last
  Screen screen_[kSlots];
  alignas(16) u8 facts_[kSlots];
  GeVertexRun in_;
};

// Transform and project in one step (points and sprites); returns 1 when the vertex is
// usable, 0 when rejected (counted as "near").
int transform_vertex_3d(const GeVertexData& vertex, const GeVertexLayout& layout, GeScreenVertex& out);
int transform_vtx_3d(u32 addr, const GeVertexLayout& layout, GeScreenVertex& out);
// The vertex at fraction t from a to b (range state 2, flags and screen position 0).
void clip_lerp_cvtx(const GeClipVertex& a, const GeClipVertex& b, f32 t, GeClipVertex& out);
// 1 when an interpolated vertex cannot be drawn; stores its screen position. Vertices straight
// from the transform (range state 0 or 1) return 0: they were classified there.
int clip_vtx_out_of_range(GeClipVertex& v);
// Projects into the rasteriser's screen space (screen offset subtracted, z clamped).
void project_cvtx(const GeClipVertex& v, GeScreenVertex& out);

// Forgets SR_NOFOG and SR_NOLIGHT (tests).
void ge_transform_reset();
