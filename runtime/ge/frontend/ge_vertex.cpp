// Vertex decoding and skinning (see ge_vertex.h).
#include "runtime/ge/frontend/ge_vertex.h"

#include <immintrin.h>

#include <array>
#include <utility>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/frontend/ge_formats.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/ge_simd.h"

namespace {

// Component sizes of the 2-bit formats (0 none, 1 8-bit, 2 16-bit, 3 float).
constexpr u32 k_comp_size[4] = {0, 1, 2, 4};

// Rounds off up to a multiple of a by integer division, so a must be positive but need not be a
// power of two: off 5 with a 4 gives 8 / 4 * 4 = 8, and off 8 stays 8.
s32 align_up(s32 off, s32 a) { return (off + a - 1) / a * a; }

template <typename T>
T rd(u32 addr) {
  return load<T>(ge_ram(), addr);
}

// Reads the three components of a 2-bit-format vector (normals, transformed positions).
void read_vec3(u32 addr, u32 fmt, f32& x, f32& y, f32& z) {
  switch (fmt) {
    // Signed fractions: the byte -128 becomes -1.0 and 127 becomes 0.9921875, so +1.0 cannot be
    // reached. The 16-bit case behaves the same way with 32768.
    case 1:
      x = rd<s8>(addr) * (1.0f / 128);
      y = rd<s8>(addr + 1) * (1.0f / 128);
      z = rd<s8>(addr + 2) * (1.0f / 128);
      return;
    case 2:
      x = rd<s16>(addr) * (1.0f / 32768);
      y = rd<s16>(addr + 2) * (1.0f / 32768);
      z = rd<s16>(addr + 4) * (1.0f / 32768);
      return;
    default:  // float; a position of format 0 is laid out as floats and read as such
      x = rd<f32>(addr);
      y = rd<f32>(addr + 4);
      z = rd<f32>(addr + 8);
      return;
  }
}

}  // namespace

// Gathers from the registers what a vertex may lack, in the form the table decoders take. The
// values must stay those of read_color's no-colour branch, or the general and the table paths
// would colour the same vertex differently.
GeVertexDefaults ge_vertex_defaults() {
  GeVertexDefaults d;
  if (g_ge.mat_color_set) {
    d.r = (s32)(g_ge.mat_color & 0xFF);
    d.g = (s32)((g_ge.mat_color >> 8) & 0xFF);
    d.b = (s32)((g_ge.mat_color >> 16) & 0xFF);
  } else {
    d.r = d.g = d.b = 255;
  }
  // Alpha has a set flag of its own, so a set colour can go with the default alpha of 255 and the
  // other way round.
  d.a = g_ge.mat_alpha_set ? (s32)(g_ge.mat_alpha & 0xFF) : 255;
  d.reverse_normals = g_ge.reverse_normals != 0;
  return d;
}

// Lays the components out in the order weights, texture coordinates, colour, normal, position,
// each aligned to its own component size. Example: vtype 0x13E has 16-bit texture coordinates at
// 0, a 32-bit colour at 4, an 8-bit normal at 8 (ending at 11) and a 16-bit position at 12 (ending
// at 18); the widest alignment is 4, so the stride is 20.
s32 decode_vtype(u32 vtype, GeVertexLayout& l) {
  l = GeVertexLayout{};
  // An offset of -1 marks an absent component. read_color and read_nrm test for it, while the
  // texture-coordinate reads go by tc_fmt and never use the offset when the format is 0.
  l.tc_off = l.col_off = l.nrm_off = -1;
  l.through = (vtype >> 23) & 1;
  s32 off = 0;
  s32 align = 1;

  l.weight_off = 0;
  l.weight_fmt = (vtype >> 9) & 3;
  if (l.weight_fmt) {
    s32 size = (s32)k_comp_size[l.weight_fmt];
    // The 3-bit field holds the count less one, so 0 to 7 mean 1 to 8 weights. It is read only
    // when a weight format is present.
    l.weight_count = ((vtype >> 14) & 7) + 1;
    off = (s32)l.weight_count * size;
    align = size;
  }

  l.tc_fmt = vtype & 3;
  if (l.tc_fmt) {
    s32 size = (s32)k_comp_size[l.tc_fmt];
    l.tc_off = align_up(off, size);
    off = l.tc_off + 2 * size;
    if (size > align) align = size;
  }

  l.col_fmt = (vtype >> 2) & 7;
  // Colour formats 1 to 3 take no space and keep the offset -1, so such vertices get the material
  // colour just as format 0 does.
  if (l.col_fmt >= 4) {
    s32 size = l.col_fmt == 7 ? 4 : 2;
    l.col_off = align_up(off, size);
    off = l.col_off + size;
    if (size > align) align = size;
  }

  l.nrm_fmt = (vtype >> 5) & 3;
  if (l.nrm_fmt) {
    s32 size = (s32)k_comp_size[l.nrm_fmt];
    l.nrm_off = align_up(off, size);
    off = l.nrm_off + 3 * size;
    if (size > align) align = size;
  }

  l.pos_fmt = (vtype >> 7) & 3;
  // A position takes space even when its format is 0: it is then three 4-byte floats, which is how
  // read_vec3's default case reads it.
  s32 size = l.pos_fmt ? (s32)k_comp_size[l.pos_fmt] : 4;
  l.pos_off = align_up(off, size);
  off = l.pos_off + 3 * size;
  if (size > align) align = size;
  // Rounding up to the widest alignment keeps the components of the following vertices aligned as
  // the first one's are.
  l.stride = align_up(off, align);
  return l.stride;
}

// Without an index buffer vertex i is the i-th in memory; otherwise its number comes from the
// index list. The sum is unsigned 32-bit arithmetic and wraps, and the run address functions below
// must compute the same.
u32 ge_vertex_address(const GeVertexLayout& l, u32 index_format, u32 vaddr, u32 iaddr, u32 i) {
  u32 n = i;
  switch (index_format) {
    case 1: n = rd<u8>(iaddr + i); break;
    case 2: n = rd<u16>(iaddr + i * 2); break;
    case 3: n = rd<u32>(iaddr + i * 4); break;
    default: break;
  }
  return vaddr + n * (u32)l.stride;
}

// Transformed positions are signed fractions, through-mode integers are taken unscaled with x and
// y signed but z unsigned. The 16-bit z 0xFFFF is thus 65535 in through mode and -1/32768
// otherwise.
void read_pos(u32 addr, const GeVertexLayout& l, f32& x, f32& y, f32& z) {
  u32 a = addr + (u32)l.pos_off;
  if (!l.through || l.pos_fmt == 3 || l.pos_fmt == 0) {
    read_vec3(a, l.pos_fmt, x, y, z);
  } else if (l.pos_fmt == 2) {
    x = rd<s16>(a);
    y = rd<s16>(a + 2);
    z = rd<u16>(a + 4);
  } else {
    x = rd<s8>(a);
    y = rd<s8>(a + 1);
    z = rd<u8>(a + 2);
  }
}

// Texture coordinates are unsigned in both integer formats. Outside through mode the byte 128
// gives 1.0 and 255 gives 1.9921875, so values reach almost 2; in through mode the integers are
// kept as they are.
void read_uv(u32 addr, const GeVertexLayout& l, f32& u, f32& v) {
  u32 a = addr + (u32)l.tc_off;
  switch (l.tc_fmt) {
    case 1: {
      f32 s = l.through ? 1.0f : 1.0f / 128;
      u = rd<u8>(a) * s;
      v = rd<u8>(a + 1) * s;
      return;
    }
    case 2: {
      f32 s = l.through ? 1.0f : 1.0f / 32768;
      u = rd<u16>(a) * s;
      v = rd<u16>(a + 2) * s;
      return;
    }
    case 3:
      u = rd<f32>(a);
      v = rd<f32>(a + 4);
      return;
    default: u = v = 0.0f; return;
  }
}

void read_color(u32 addr, const GeVertexLayout& l, s32& r, s32& g, s32& b, s32& a) {
  if (l.col_off < 0) {
    if (g_ge.mat_color_set) {
      r = (s32)(g_ge.mat_color & 0xFF);
      g = (s32)((g_ge.mat_color >> 8) & 0xFF);
      b = (s32)((g_ge.mat_color >> 16) & 0xFF);
    } else {
      r = g = b = 255;
    }
    a = g_ge.mat_alpha_set ? (s32)(g_ge.mat_alpha & 0xFF) : 255;
    return;
  }
  u32 at = addr + (u32)l.col_off;
  if (l.col_fmt == 7) {
    u32 c = rd<u32>(at);
    r = (s32)(c & 0xFF);
    g = (s32)((c >> 8) & 0xFF);
    b = (s32)((c >> 16) & 0xFF);
    a = (s32)(c >> 24);
    return;
  }
  int cr, cg, cb, ca;
  // Formats 4 to 6 become unpack_color's codes 0 to 2.
  unpack_color(rd<u16>(at), l.col_fmt - 4, cr, cg, cb, ca);
  r = cr;
  g = cg;
  b = cb;
  a = ca;
}

void read_nrm(u32 addr, const GeVertexLayout& l, f32& nx, f32& ny, f32& nz) {
  if (l.nrm_off < 0) {
    nx = 0.0f;
    ny = 0.0f;
    nz = 1.0f;
    return;
  }
  read_vec3(addr + (u32)l.nrm_off, l.nrm_fmt, nx, ny, nz);
  if (g_ge.reverse_normals) {
    nx = -nx;
    ny = -ny;
    nz = -nz;
  }
}

// Writes weight_count entries and leaves the rest of w as it was, so w needs room for 8. Integer
// weights are unsigned with 128 or 32768 as 1.0, and nothing makes their sum 1.
void read_weights(u32 addr, const GeVertexLayout& l, f32* w) {
  u32 a = addr + (u32)l.weight_off;
  for (u32 k = 0; k < l.weight_count; ++k) {
    switch (l.weight_fmt) {
      case 1: w[k] = rd<u8>(a + k) * (1.0f / 128); break;
      case 2: w[k] = rd<u16>(a + k * 2) * (1.0f / 32768); break;
      default: w[k] = rd<f32>(a + k * 4); break;
    }
  }
}

// The blends run x, y and z side by side in SSE lanes; each lane sums in the order of the
// one-component formula, so the result is the same to the bit.
namespace {
// Sets the lanes one by one because a whole four-float load of a bone's last row would read
// element 12, which belongs to the next bone or lies past the end of the array.
inline __m128 bone_row(const f32* b) { return _mm_setr_ps(b[0], b[1], b[2], 0.0f); }
inline void store3(__m128 v, f32& x, f32& y, f32& z) {
  alignas(16) f32 out[4];
  _mm_store_ps(out, v);
  x = out[0];
  y = out[1];
  z = out[2];
}
}  // namespace

void ge_skin_pos(const f32* w, u32 count, f32& x, f32& y, f32& z) { ge_skin_pos(g_ge.bone, w, count, x, y, z); }
void ge_skin_nrm(const f32* w, u32 count, f32& nx, f32& ny, f32& nz) { ge_skin_nrm(g_ge.bone, w, count, nx, ny, nz); }

// A bone is 12 floats: three axis rows and a translation row. x, y and z are both input and
// output, so they are copied into vectors before the result is stored. With weights 0.5 and 0.5,
// identity axes and translations of 2 and 4 in x, x = 1 becomes 0.5 * 3 + 0.5 * 5 = 4. If all
// weights are zero the result is the origin.
void ge_skin_pos(const f32* bones, const f32* w, u32 count, f32& x, f32& y, f32& z) {
  const __m128 px = _mm_set1_ps(x), py = _mm_set1_ps(y), pz = _mm_set1_ps(z);
  __m128 o = _mm_setzero_ps();
  for (u32 k = 0; k < count; ++k) {
    // The skip also matters for the result: multiplying by a zero weight would still turn an
    // infinity or a not-a-number in the bone into a not-a-number in the sum.
    if (w[k] == 0.0f) continue;
    const f32* b = bones + k * 12;
    // w x (((x b0 + y b3) + z b6) + b9)
    const __m128 p = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(px, bone_row(b)), _mm_mul_ps(py, bone_row(b + 3))),
                                           _mm_mul_ps(pz, bone_row(b + 6))),
                                bone_row(b + 9));
    o = _mm_add_ps(o, _mm_mul_ps(_mm_set1_ps(w[k]), p));
  }
  store3(o, x, y, z);
}

// As for positions but without the translation row, since a normal is a direction. The result is
// not brought back to unit length here.
void ge_skin_nrm(const f32* bones, const f32* w, u32 count, f32& nx, f32& ny, f32& nz) {
  const __m128 px = _mm_set1_ps(nx), py = _mm_set1_ps(ny), pz = _mm_set1_ps(nz);
  __m128 o = _mm_setzero_ps();
  for (u32 k = 0; k < count; ++k) {
    if (w[k] == 0.0f) continue;
    const f32* b = bones + k * 12;
    const __m128 p = _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, bone_row(b)), _mm_mul_ps(py, bone_row(b + 3))),
                                _mm_mul_ps(pz, bone_row(b + 6)));
    o = _mm_add_ps(o, _mm_mul_ps(_mm_set1_ps(w[k]), p));
  }
  store3(o, nx, ny, nz);
}

// The reversal in read_nrm comes before the bones are applied. With skinned 0 the weights are not
// looked at.
void read_nrm_skinned(u32 addr, const GeVertexLayout& l, const f32* w, int skinned, f32& nx, f32& ny, f32& nz) {
  read_nrm(addr, l, nx, ny, nz);
  if (skinned) ge_skin_nrm(w, l.weight_count, nx, ny, nz);
}

// Fills the vertex as it lies in memory: the weights are read but no bone is applied. Formats and
// registers are tested at each call, and the table decoders below must give the same values.
void ge_decode_vertex_general(u32 addr, const GeVertexLayout& l, GeVertexData& o) {
  read_pos(addr, l, o.x, o.y, o.z);
  read_uv(addr, l, o.u, o.v);
  read_color(addr, l, o.r, o.g, o.b, o.a);
  read_nrm(addr, l, o.nx, o.ny, o.nz);
  read_weights(addr, l, o.w);
}

namespace {

// The reads above with every format test resolved at compile time. TC, NRM and POS are the
// 2-bit formats (a position of format 0 comes as 3), COL is 0 (absent) or 4-7.
template <typename T>
T at(const u8* ram, u32 addr) {
  return load<T>(const_cast<u8*>(ram), addr);
}

template <u32 F>
void vec3_of(const u8* ram, u32 a, f32& x, f32& y, f32& z) {
  if constexpr (F == 1) {
    x = at<s8>(ram, a) * (1.0f / 128);
    y = at<s8>(ram, a + 1) * (1.0f / 128);
    z = at<s8>(ram, a + 2) * (1.0f / 128);
  } else if constexpr (F == 2) {
    x = at<s16>(ram, a) * (1.0f / 32768);
    y = at<s16>(ram, a + 2) * (1.0f / 32768);
    z = at<s16>(ram, a + 4) * (1.0f / 32768);
  } else {
    x = at<f32>(ram, a);
    y = at<f32>(ram, a + 4);
    z = at<f32>(ram, a + 8);
  }
}

// Must match read_pos, read_uv, read_color and read_nrm case by case, so a change to one of them
// belongs here too. Register values come in through def instead of g_ge, which lets a caller fix
// them once for a whole run.
template <bool THROUGH, u32 TC, u32 COL, u32 NRM, u32 POS>
__attribute__((always_inline)) inline void decode_components(const u8* ram, u32 addr, const GeVertexLayout& l,
                                                             const GeVertexDefaults& def, GeVertexData& o) {
  const u32 p = addr + (u32)l.pos_off;
  if constexpr (!THROUGH || POS == 3) {
    vec3_of<POS>(ram, p, o.x, o.y, o.z);
  } else if constexpr (POS == 2) {
    o.x = at<s16>(ram, p);
    o.y = at<s16>(ram, p + 2);
    o.z = at<u16>(ram, p + 4);
  } else {
    o.x = at<s8>(ram, p);
    o.y = at<s8>(ram, p + 1);
    o.z = at<u8>(ram, p + 2);
  }

  // With TC 0 this is computed from the offset -1, but no branch then reads from it.
  const u32 t = addr + (u32)l.tc_off;
  if constexpr (TC == 1) {
    constexpr f32 s = THROUGH ? 1.0f : 1.0f / 128;
    o.u = at<u8>(ram, t) * s;
    o.v = at<u8>(ram, t + 1) * s;
  } else if constexpr (TC == 2) {
    constexpr f32 s = THROUGH ? 1.0f : 1.0f / 32768;
    o.u = at<u16>(ram, t) * s;
    o.v = at<u16>(ram, t + 2) * s;
  } else if constexpr (TC == 3) {
    o.u = at<f32>(ram, t);
    o.v = at<f32>(ram, t + 4);
  } else {
    o.u = o.v = 0.0f;
  }

  if constexpr (COL == 0) {
    o.r = def.r;
    o.g = def.g;
    o.b = def.b;
    o.a = def.a;
  } else if constexpr (COL == 7) {
    const u32 c = at<u32>(ram, addr + (u32)l.col_off);
    o.r = (s32)(c & 0xFF);
    o.g = (s32)((c >> 8) & 0xFF);
    o.b = (s32)((c >> 16) & 0xFF);
    o.a = (s32)(c >> 24);
  } else {
    int cr, cg, cb, ca;
    unpack_color(at<u16>(ram, addr + (u32)l.col_off), COL - 4, cr, cg, cb, ca);
    o.r = cr;
    o.g = cg;
    o.b = cb;
    o.a = ca;
  }

  if constexpr (NRM == 0) {
    o.nx = 0.0f;
    o.ny = 0.0f;
    o.nz = 1.0f;
  } else {
    vec3_of<NRM>(ram, addr + (u32)l.nrm_off, o.nx, o.ny, o.nz);
    // Tested at run time because the reversal is register state and not part of the vertex type
    // that picks the decoder.
    if (def.reverse_normals) {
      o.nx = -o.nx;
      o.ny = -o.ny;
      o.nz = -o.nz;
    }
  }
}

template <u32 F>
__attribute__((always_inline)) inline void decode_weights(const u8* ram, u32 addr, const GeVertexLayout& l,
                                                          GeVertexData& o) {
  const u32 a = addr + (u32)l.weight_off;
  for (u32 k = 0; k < l.weight_count; ++k) {
    if constexpr (F == 1) {
      o.w[k] = at<u8>(ram, a + k) * (1.0f / 128);
    } else if constexpr (F == 2) {
      o.w[k] = at<u16>(ram, a + k * 2) * (1.0f / 32768);
    } else {
      o.w[k] = at<f32>(ram, a + k * 4);
    }
  }
}

// The component decoders indexed by [through][tc][colour 0/4-7 as 0-4][normal][position 1-3].
constexpr u32 kColCodes = 5, kPosCodes = 3;
// Skips the formats without a colour: codes 0, 1 and 4 stand for formats 0, 4 and 7.
// ge_make_vertex_decoder does the reverse with col_fmt - 3.
constexpr u32 col_of_code(u32 c) { return c == 0 ? 0 : c + 3; }
constexpr size_t kComponentFns = 2 * 4 * kColCodes * 4 * kPosCodes;

// decode_components with the registers' defaults.
template <bool THROUGH, u32 TC, u32 COL, u32 NRM, u32 POS>
void decoded(const u8* ram, u32 addr, const GeVertexLayout& l, GeVertexData& o) {
  // The defaults are fetched at each vertex, so a decoder kept for its vertex type still follows
  // changes of the material registers.
  decode_components<THROUGH, TC, COL, NRM, POS>(ram, addr, l, ge_vertex_defaults(), o);
}

// Takes the table index apart, the position being the fastest-changing digit, and must mirror the
// formula in ge_make_vertex_decoder. Index 172 gives position 172 % 3 + 1 = 2, normal 57 % 4 = 1,
// colour code 14 % 5 = 4 (format 7), texture coordinates 172 / 60 = 2, and no through mode.
template <size_t I>
constexpr GeVertexDecoder::Fn component_fn() {
  constexpr u32 pos = I % kPosCodes + 1;
  constexpr u32 nrm = I / kPosCodes % 4;
  constexpr u32 col = col_of_code(I / (kPosCodes * 4) % kColCodes);
  constexpr u32 tc = I / (kPosCodes * 4 * kColCodes) % 4;
  constexpr bool through = I / (kPosCodes * 4 * kColCodes * 4) != 0;
  return &decoded<through, tc, col, nrm, pos>;
}

template <size_t... I>
constexpr std::array<GeVertexDecoder::Fn, sizeof...(I)> component_table(std::index_sequence<I...>) {
  return {component_fn<I>()...};
}

constexpr auto k_component_fns = component_table(std::make_index_sequence<kComponentFns>{});
// Entry 0 is null because there is nothing to decode; callers test the pointer before the call.
constexpr GeVertexDecoder::Fn k_weight_fns[4] = {nullptr, &decode_weights<1>, &decode_weights<2>, &decode_weights<3>};

// Vertex numbers without an index buffer and through each index format.
u32 unindexed(u8*, u32, u32 i) { return i; }
template <typename T>
u32 index_at(u8* ram, u32 iaddr, u32 i) {
  return load<T>(ram, iaddr + i * (u32)sizeof(T));
}
constexpr GeVertexDecoder::IndexFn k_index_fns[4] = {&unindexed, &index_at<u8>, &index_at<u16>, &index_at<u32>};

// The addresses of a run of vertices, in the 32-bit arithmetic of address().
void unindexed_addresses(u8*, u32 vaddr, u32, u32 stride, u32 first, int n, u32* out) {
  // The sum first + k and the product are unsigned, so they wrap just as ge_vertex_address does
  // for the same vertex.
  for (int k = 0; k < n; ++k) out[k] = vaddr + (first + (u32)k) * stride;
}
template <typename T>
void indexed_addresses(u8* ram, u32 vaddr, u32 iaddr, u32 stride, u32 first, int n, u32* out) {
  for (int k = 0; k < n; ++k) out[k] = vaddr + (u32)load<T>(ram, iaddr + (first + (u32)k) * (u32)sizeof(T)) * stride;
}
constexpr GeVertexDecoder::AddressFn k_address_fns[4] = {&unindexed_addresses, &indexed_addresses<u8>,
                                                         &indexed_addresses<u16>, &indexed_addresses<u32>};

// decode_components and decode_weights for a run: each vertex through the same code, its
// components spread over the run's arrays (the n vertices at addr into indices at .. at + n - 1).
template <u32 TC, u32 COL, u32 NRM, u32 POS>
__attribute__((always_inline)) inline void run_components_at(const u8* ram, const u32* addr, int n,
                                                             const GeVertexLayout& l, const GeVertexDefaults& def,
                                                             GeVertexRun& o, int at) {
  for (int i = 0; i < n; ++i) {
    GeVertexData d;
    decode_components<false, TC, COL, NRM, POS>(ram, addr[i], l, def, d);
    // Addresses count from 0 but results go to at + i, which lets run_floats_avx2 hand over eight
    // vertices from the middle of a run.
    const int k = at + i;
    o.x[k] = d.x;
    o.y[k] = d.y;
    o.z[k] = d.z;
    o.u[k] = d.u;
    o.v[k] = d.v;
    o.r[k] = d.r;
    o.g[k] = d.g;
    o.b[k] = d.b;
    o.a[k] = d.a;
    o.nx[k] = d.nx;
    o.ny[k] = d.ny;
    o.nz[k] = d.nz;
  }
}
template <u32 TC, u32 COL, u32 NRM, u32 POS>
void run_components(const u8* ram, const u32* addr, int n, const GeVertexLayout& l, const GeVertexDefaults& def,
                    GeVertexRun& o) {
  run_components_at<TC, COL, NRM, POS>(ram, addr, n, l, def, o, 0);
}

// A layout whose texture coordinates, normal and position are floats side by side (u, v, nx,
// ny, nz, x, y, z: no colour between them), the common layout of a lit, textured mesh.
bool floats_side_by_side(const GeVertexLayout& l) {
  // Weights may still come first. Three 8-bit weights put the texture coordinates at 4, the normal
  // at 12 and the position at 24, with a stride of 36.
  return !l.through && l.tc_fmt == 3 && l.col_fmt < 4 && l.nrm_fmt == 3 && (l.pos_fmt == 3 || l.pos_fmt == 0) &&
         l.nrm_off == l.tc_off + 8 && l.pos_off == l.nrm_off + 12;
}

// run_components of such a layout for CPUs with AVX2, n a multiple of 8: eight vertices' eight
// floats loaded a row each and turned into the run's eight arrays (a transpose), their bits
// as they are (a normal reversed by its sign bits, as negation does). Eight vertices of which
// one would wrap at the end of the guest address space are read component by component.
// The eight floats of the vertex at guest address addr, from the first texture coordinate
// (base: the RAM block plus its offset), their signs flipped as flip's.
__attribute__((target("avx2,popcnt"))) inline __m256 float_row(const u8* base, u32 addr, __m256 flip) {
  // The mask is applied to the vertex's address only, and the component offset already in base is
  // added after it. The 32 bytes therefore do not wrap by themselves, and the caller must rule
  // that case out first.
  return _mm256_xor_ps(_mm256_loadu_ps(reinterpret_cast<const f32*>(base + (addr & kGuestAddrMask))), flip);
}

__attribute__((target("avx2,popcnt"))) void run_floats_avx2(const u8* ram, const u32* addr, int n,
                                                            const GeVertexLayout& l, const GeVertexDefaults& def,
                                                            GeVertexRun& o) {
  // -0.0f has only its sign bit set, so the exclusive or flips the signs of lanes 2 to 4, the
  // normal, and leaves the other lanes as they are.
  const __m256 flip = def.reverse_normals ? _mm256_setr_ps(0, 0, -0.0f, -0.0f, -0.0f, 0, 0, 0) : _mm256_setzero_ps();
  // This layout has no colour, so all vertices share the default one and it is spread over the
  // lanes once, before the loop.
  const __m256i col_r = _mm256_set1_epi32(def.r), col_g = _mm256_set1_epi32(def.g), col_b = _mm256_set1_epi32(def.b),
                col_a = _mm256_set1_epi32(def.a);
  for (int k = 0; k < n; k += 8) {
    const u32* const at = addr + k;
    // The highest masked address at which a whole stride still fits. The eight floats end within
    // the stride, so a vertex at or below it can be loaded in one piece.
    const u32 last = kGuestAddrMask + 1 - (u32)l.stride;
    if ((at[0] & kGuestAddrMask) > last || (at[1] & kGuestAddrMask) > last || (at[2] & kGuestAddrMask) > last ||
        (at[3] & kGuestAddrMask) > last || (at[4] & kGuestAddrMask) > last || (at[5] & kGuestAddrMask) > last ||
        (at[6] & kGuestAddrMask) > last || (at[7] & kGuestAddrMask) > last) {
      // One wrapping vertex sends its whole group of eight this way; the results land at k, where
      // the vector path would have put them.
      run_components_at<3, 0, 3, 3>(ram, at, 8, l, def, o, k);
      continue;
    }
    // Rows j (vertex j's u v nx ny nz x y z) into columns (one component of the eight).
    const u8* const base = ram + l.tc_off;
    const __m256 r0 = float_row(base, at[0], flip), r1 = float_row(base, at[1], flip),
                 r2 = float_row(base, at[2], flip), r3 = float_row(base, at[3], flip),
                 r4 = float_row(base, at[4], flip), r5 = float_row(base, at[5], flip),
                 r6 = float_row(base, at[6], flip), r7 = float_row(base, at[7], flip);
    // Unpacking works within each 128-bit half: t0 holds u0 u1 v0 v1 and nz0 nz1 x0 x1, t1 holds
    // nx0 nx1 ny0 ny1 and y0 y1 z0 z1.
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 t4 = _mm256_unpacklo_ps(r4, r5), t5 = _mm256_unpackhi_ps(r4, r5);
    const __m256 t6 = _mm256_unpacklo_ps(r6, r7), t7 = _mm256_unpackhi_ps(r6, r7);
    // Now each half holds one component of four vertices: c0 is u and nz, c1 v and x, c2 nx and y,
    // c3 ny and z for vertices 0 to 3. c4 to c7 are the same for vertices 4 to 7.
    const __m256 c0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 c1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 c2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 c3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 c4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 c5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 c6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 c7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    // Selector 0x20 joins the two low halves, here u0 to u3 with u4 to u7.
    _mm256_storeu_ps(o.u + k, _mm256_permute2f128_ps(c0, c4, 0x20));
    _mm256_storeu_ps(o.v + k, _mm256_permute2f128_ps(c1, c5, 0x20));
    _mm256_storeu_ps(o.nx + k, _mm256_permute2f128_ps(c2, c6, 0x20));
    _mm256_storeu_ps(o.ny + k, _mm256_permute2f128_ps(c3, c7, 0x20));
    // Selector 0x31 joins the two high halves of the same pairs, which hold nz, x, y and z.
    _mm256_storeu_ps(o.nz + k, _mm256_permute2f128_ps(c0, c4, 0x31));
    _mm256_storeu_ps(o.x + k, _mm256_permute2f128_ps(c1, c5, 0x31));
    _mm256_storeu_ps(o.y + k, _mm256_permute2f128_ps(c2, c6, 0x31));
    _mm256_storeu_ps(o.z + k, _mm256_permute2f128_ps(c3, c7, 0x31));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o.r + k), col_r);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o.g + k), col_g);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o.b + k), col_b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o.a + k), col_a);
  }
}

// The choice is made at each call, and both ways give the same arrays. Only the vector way needs n
// to be a multiple of 8, which decode_run sees to.
void run_floats(const u8* ram, const u32* addr, int n, const GeVertexLayout& l, const GeVertexDefaults& def,
                GeVertexRun& o) {
  if (ge_simd_level() >= kGeSimdAvx2) {
    run_floats_avx2(ram, addr, n, l, def, o);
  } else {
    run_components<3, 0, 3, 3>(ram, addr, n, l, def, o);
  }
}

template <u32 F>
void run_weights(const u8* ram, const u32* addr, int n, const GeVertexLayout& l, const GeVertexDefaults&,
                 GeVertexRun& o) {
  for (int k = 0; k < n; ++k) {
    GeVertexData d;
    decode_weights<F>(ram, addr[k], l, d);
    // The run keeps one array per weight, indexed by vertex, so the weights of one vertex are
    // spread across weight_count arrays.
    for (u32 j = 0; j < l.weight_count; ++j) o.w[j][k] = d.w[j];
  }
}

// The run decoders of transformed vertices, indexed as the component decoders without the
// through-mode half.
constexpr size_t kRunFns = kComponentFns / 2;
template <size_t I>
constexpr GeVertexDecoder::RunFn run_fn() {
  constexpr u32 pos = I % kPosCodes + 1;
  constexpr u32 nrm = I / kPosCodes % 4;
  constexpr u32 col = col_of_code(I / (kPosCodes * 4) % kColCodes);
  constexpr u32 tc = I / (kPosCodes * 4 * kColCodes) % 4;
  return &run_components<tc, col, nrm, pos>;
}
template <size_t... I>
constexpr std::array<GeVertexDecoder::RunFn, sizeof...(I)> run_table(std::index_sequence<I...>) {
  return {run_fn<I>()...};
}
constexpr auto k_run_fns = run_table(std::make_index_sequence<kRunFns>{});
constexpr GeVertexDecoder::RunFn k_run_weight_fns[4] = {nullptr, &run_weights<1>, &run_weights<2>, &run_weights<3>};

GeVertexDecoder s_decoder;
// Needed besides the type comparison, since the vtype of a decoder not yet made could equal the
// one asked for.
bool s_decoder_valid = false;

}  // namespace

// Turns a vertex type into function pointers once, so that decoding needs no format tests.
// Register values are not stored in the decoder; they are read or passed in when vertices are
// decoded.
GeVertexDecoder ge_make_vertex_decoder(u32 vtype) {
  GeVertexDecoder d;
  d.vtype = vtype;
  decode_vtype(vtype, d.layout);
  const GeVertexLayout& l = d.layout;
  d.index_format = ge_vtype_index_format(vtype);
  d.index = k_index_fns[d.index_format];
  const u32 col = l.col_fmt >= 4 ? l.col_fmt - 3 : 0;
  // Format 0 is read as floats, so it shares the decoders of format 3 and the tables need only
  // three position codes.
  const u32 pos = l.pos_fmt == 0 ? 3 : l.pos_fmt;
  // Continuing the vtype 0x13E example: texture format 2, colour code 4, normal 1 and position 2
  // give ((2 * 5 + 4) * 4 + 1) * 3 + 1 = 172.
  const size_t i = (((l.through * 4 + l.tc_fmt) * kColCodes + col) * 4 + l.nrm_fmt) * kPosCodes + (pos - 1);
  d.components = k_component_fns[i];
  d.weights = l.weight_count ? k_weight_fns[l.weight_fmt] : nullptr;
  d.addresses = k_address_fns[d.index_format];
  // Through mode adds 240 to the index, past the end of the run table, so it gets null here and
  // decode_run must not be called for it. Without through mode the same index fits both tables.
  d.run_components = l.through ? nullptr : floats_side_by_side(l) ? &run_floats : k_run_fns[i];
  d.run_weights = l.weight_count ? k_run_weight_fns[l.weight_fmt] : nullptr;
  return d;
}

// Works out all addresses first and then decodes components and weights from them in two passes. n
// must be 1 to kGeRunVertices, the layout not through mode, and without weights out.w is left
// untouched.
void GeVertexDecoder::decode_run(u8* ram, u32 vaddr, u32 iaddr, u32 first, int n, const GeVertexDefaults& defaults,
                                 GeVertexRun& out) const {
  u32 addr[kGeRunVertices];
  addresses(ram, vaddr, iaddr, (u32)layout.stride, first, n, addr);
  // Rounds up to whole groups of eight: 13 becomes 16. The address array and the run's arrays must
  // have room for the rounded count, as the extra entries are written too.
  const int whole = (n + 7) & ~7;
  // The filler entries repeat the last vertex, so they read no memory beyond what the real ones
  // do; for n = 13, entries 13 to 15 are copies of vertex 12.
  for (int k = n; k < whole; ++k) addr[k] = addr[n - 1];
  run_components(ram, addr, whole, layout, defaults, out);
  if (run_weights) run_weights(ram, addr, whole, layout, defaults, out);
}

// Remembers only the last type asked for. The reference returned is to that one shared decoder, so
// a call with another type changes what it refers to; a caller that needs it longer must copy it.
const GeVertexDecoder& ge_vertex_decoder(u32 vtype) {
  if (!s_decoder_valid || s_decoder.vtype != vtype) {
    s_decoder = ge_make_vertex_decoder(vtype);
    s_decoder_valid = true;
  }
  return s_decoder;
}
