// Vertex layouts, component reads with their scaling rules, indexed addressing and skinning.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "runtime/ge/ge_simd.h"
#include "tests/ge/ge_prim_fixture.h"

namespace {

class GeVertex : public GePrimTest {};

TEST(GeVertexLayout, OffsetsAndStrides) {
  const struct {
    u32 vtype;
    s32 stride, tc, col, nrm, pos;
    u32 weights;
  } cases[] = {
      {0x00019F, 24, 0, 8, -1, 12, 0},    // float uv, 8888 colour, float position
      {0x000132, 16, 0, 4, 6, 10, 0},     // 16-bit uv, 5650 colour, 8-bit normal, 16-bit position
      {0x004380, 16, -1, -1, -1, 4, 2},   // two 8-bit weights, float position
      {0x1C0132, 16, 0, 4, 6, 10, 0},     // morph count bits change nothing
      {0x800102, 10, 0, -1, -1, 4, 0},    // through, 16-bit uv and position
      {0x000080, 3, -1, -1, -1, 0, 0},    // 8-bit position alone
      {0x01C4E0, 32, -1, -1, 16, 28, 8},  // eight 16-bit weights, float normal, 8-bit position
      {0x0000A1, 8, 0, -1, 2, 5, 0},      // 8-bit uv, normal and position: byte aligned
      {0x000701, 12, 4, -1, -1, 6, 1},    // one float weight, 8-bit uv, 16-bit position
      {0x000000, 12, -1, -1, -1, 0, 0},   // position format 0 laid out as floats
      {0x00008C, 3, -1, -1, -1, 0, 0},    // reserved colour format 3 takes no bytes
  };
  for (const auto& c : cases) {
    GeVertexLayout l;
    SCOPED_TRACE(testing::Message() << std::hex << c.vtype);
    EXPECT_EQ(decode_vtype(c.vtype, l), c.stride);
    EXPECT_EQ(l.stride, c.stride);
    EXPECT_EQ(l.tc_off, c.tc);
    EXPECT_EQ(l.col_off, c.col);
    EXPECT_EQ(l.nrm_off, c.nrm);
    EXPECT_EQ(l.pos_off, c.pos);
    EXPECT_EQ(l.weight_count, c.weights);
    EXPECT_EQ(l.through, c.vtype >> 23);
  }
}

TEST_F(GeVertex, ComponentReads) {
  GeVertexLayout l;
  // Float uv, 8888 colour, float position.
  decode_vtype(0x00019F, l);
  m.poke<f32>(kVtx, 0.5f);
  m.poke<f32>(kVtx + 4, 0.25f);
  m.poke<u32>(kVtx + 8, 0x80FF0000);
  m.poke<f32>(kVtx + 12, 1.0f);
  m.poke<f32>(kVtx + 16, 2.0f);
  m.poke<f32>(kVtx + 20, 3.0f);
  f32 u, v, x, y, z;
  s32 r, g, b, a;
  read_uv(kVtx, l, u, v);
  read_color(kVtx, l, r, g, b, a);
  read_pos(kVtx, l, x, y, z);
  EXPECT_EQ(u, 0.5f);
  EXPECT_EQ(v, 0.25f);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 255);
  EXPECT_EQ(a, 128);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(y, 2.0f);
  EXPECT_EQ(z, 3.0f);

  // 16-bit uv and position: unscaled integers in through mode (u unsigned, z unsigned),
  // scaled signed values otherwise.
  const u8 bytes[] = {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x10, 0x00, 0xFF, 0xFF};
  m.poke_bytes(kVtx, bytes, sizeof bytes);
  decode_vtype(0x800102, l);
  read_uv(kVtx, l, u, v);
  read_pos(kVtx, l, x, y, z);
  EXPECT_EQ(u, 65535.0f);
  EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(x, -1.0f);
  EXPECT_EQ(y, 16.0f);
  EXPECT_EQ(z, 65535.0f);
  decode_vtype(0x000102, l);
  read_uv(kVtx, l, u, v);
  read_pos(kVtx, l, x, y, z);
  EXPECT_EQ(u, 65535.0f / 32768);
  EXPECT_EQ(x, -1.0f / 32768);
  EXPECT_EQ(y, 16.0f / 32768);
  EXPECT_EQ(z, -1.0f / 32768);

  // 8-bit uv and position.
  const u8 small[] = {0xC0, 0x40, 0x80, 0x7F, 0xFF};
  m.poke_bytes(kVtx, small, sizeof small);
  decode_vtype(0x800081, l);
  read_uv(kVtx, l, u, v);
  read_pos(kVtx, l, x, y, z);
  EXPECT_EQ(u, 192.0f);
  EXPECT_EQ(v, 64.0f);
  EXPECT_EQ(x, -128.0f);
  EXPECT_EQ(y, 127.0f);
  EXPECT_EQ(z, 255.0f);
  decode_vtype(0x000081, l);
  read_uv(kVtx, l, u, v);
  read_pos(kVtx, l, x, y, z);
  EXPECT_EQ(u, 1.5f);
  EXPECT_EQ(v, 0.5f);
  EXPECT_EQ(x, -1.0f);
  EXPECT_EQ(y, 127.0f / 128);
  EXPECT_EQ(z, -1.0f / 128);
}

TEST_F(GeVertex, ColourFormats) {
  const struct {
    u32 vtype;
    u32 raw;
    s32 r, g, b, a;
  } cases[] = {
      {0x0090, 0x001F, 255, 0, 0, 255},  // 5650 red, alpha opaque
      {0x0090, 0xF800, 0, 0, 255, 255},  // 5650 blue
      {0x0090, 0x07E0, 0, 255, 0, 255},  // 5650 green
      {0x0094, 0x801F, 255, 0, 0, 255},  // 5551 red with alpha
      {0x0094, 0x001F, 255, 0, 0, 0},    // 5551 without alpha
      {0x0098, 0x8F00, 0, 0, 255, 136},  // 4444: blue 15, alpha 8
      {0x009C, 0x11223344, 0x44, 0x33, 0x22, 0x11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.vtype << " " << c.raw);
    GeVertexLayout l;
    decode_vtype(c.vtype, l);
    m.poke<u32>(kVtx, c.raw);
    s32 r, g, b, a;
    read_color(kVtx, l, r, g, b, a);
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
    EXPECT_EQ(a, c.a);
  }
}

TEST_F(GeVertex, MissingColourComesFromTheMaterial) {
  GeVertexLayout l;
  decode_vtype(0x000180, l);
  s32 r, g, b, a;
  read_color(kVtx, l, r, g, b, a);
  EXPECT_EQ(ge_rgba(r, g, b, a), 0xFFFFFFFFu);
  cmd(0x55, 32 << 16 | 64 << 8 | 96);
  read_color(kVtx, l, r, g, b, a);
  EXPECT_EQ(ge_rgba(r, g, b, a), ge_rgba(96, 64, 32, 255));
  cmd(0x58, 0x40);
  read_color(kVtx, l, r, g, b, a);
  EXPECT_EQ(a, 0x40);
}

TEST_F(GeVertex, NormalsAndTheReverseFlag) {
  GeVertexLayout none, stored;
  decode_vtype(0x000180, none);
  decode_vtype(0x0001E0, stored);  // float normal, float position
  m.poke<f32>(kVtx, 0.0f);
  m.poke<f32>(kVtx + 4, 0.0f);
  m.poke<f32>(kVtx + 8, 1.0f);
  f32 n[3];
  cmd(0x51, 1);
  read_nrm(kVtx, none, n[0], n[1], n[2]);
  EXPECT_EQ(n[2], 1.0f);
  read_nrm(kVtx, stored, n[0], n[1], n[2]);
  EXPECT_EQ(n[2], -1.0f);
  cmd(0x51, 0);
  read_nrm(kVtx, stored, n[0], n[1], n[2]);
  EXPECT_EQ(n[2], 1.0f);

  GeVertexLayout small;  // 8-bit and 16-bit normals scale as in through mode too
  decode_vtype(0x800020 | 0x80, small);
  m.poke<s8>(kVtx, -64);
  read_nrm(kVtx, small, n[0], n[1], n[2]);
  EXPECT_EQ(n[0], -0.5f);
  decode_vtype(0x800040 | 0x100, small);
  m.poke<s16>(kVtx, 16384);
  read_nrm(kVtx, small, n[0], n[1], n[2]);
  EXPECT_EQ(n[0], 0.5f);
}

TEST_F(GeVertex, IndexedAddressing) {
  GeVertexLayout l;
  decode_vtype(0x00019F, l);
  m.poke<u8>(kIdx, 7);
  m.poke<u16>(kIdx, 5);
  m.poke<u16>(kIdx + 2, 0);
  m.poke<u16>(kIdx + 4, 2);
  EXPECT_EQ(ge_vertex_address(l, 2, kVtx, kIdx, 0), kVtx + 5 * 24);
  EXPECT_EQ(ge_vertex_address(l, 2, kVtx, kIdx, 1), kVtx);
  EXPECT_EQ(ge_vertex_address(l, 2, kVtx, kIdx, 2), kVtx + 2 * 24);
  EXPECT_EQ(ge_vertex_address(l, 1, kVtx, kIdx, 0), kVtx + 5 * 24);
  EXPECT_EQ(ge_vertex_address(l, 1, kVtx, kIdx, 2), kVtx);
  m.poke<u32>(kIdx, 0x10000);
  EXPECT_EQ(ge_vertex_address(l, 3, kVtx, kIdx, 0), kVtx + 0x10000 * 24);
  EXPECT_EQ(ge_vertex_address(l, 0, kVtx, kIdx, 3), kVtx + 3 * 24);
}

TEST_F(GeVertex, WeightsAreUnsignedFractions) {
  GeVertexLayout l;
  f32 w[8];
  decode_vtype(0x004280, l);  // two 8-bit weights
  m.poke<u8>(kVtx, 0x80);
  m.poke<u8>(kVtx + 1, 0xFF);
  read_weights(kVtx, l, w);
  EXPECT_EQ(w[0], 1.0f);
  EXPECT_EQ(w[1], 255.0f / 128);
  decode_vtype(0x004480, l);  // two 16-bit weights
  m.poke<u16>(kVtx, 0x8000);
  m.poke<u16>(kVtx + 2, 0xFFFF);
  read_weights(kVtx, l, w);
  EXPECT_EQ(w[0], 1.0f);
  EXPECT_EQ(w[1], 65535.0f / 32768);
}

TEST_F(GeVertex, SkinningMatchesAHandComputation) {
  // Bone 0 turns a quarter about z and moves by (1, 2, 3); bone 1 scales by 2 and moves
  // by (0, 0, -1). Rows: x axis goes to b0..b2, y to b3..b5, z to b6..b8.
  bone(0, {0, 1, 0, -1, 0, 0, 0, 0, 1, 1, 2, 3});
  bone(1, {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, -1});
  const f32 w[2] = {0.25f, 0.75f};
  f32 x = 1, y = 2, z = 3;
  ge_skin_pos(w, 2, x, y, z);
  // bone 0: (1,2,3) -> (-2, 1, 3) + (1, 2, 3) = (-1, 3, 6); bone 1: (2, 4, 5).
  EXPECT_FLOAT_EQ(x, 0.25f * -1 + 0.75f * 2);
  EXPECT_FLOAT_EQ(y, 0.25f * 3 + 0.75f * 4);
  EXPECT_FLOAT_EQ(z, 0.25f * 6 + 0.75f * 5);

  // The normal uses the 3x3 parts only, after the reverse-normals negation, unnormalised.
  GeVertexLayout l;
  decode_vtype(0x0043E0, l);  // two 8-bit weights, float normal, float position
  ASSERT_EQ(l.nrm_off, 4);
  m.poke<f32>(kVtx + 4, 1.0f);
  m.poke<f32>(kVtx + 8, 0.0f);
  m.poke<f32>(kVtx + 12, 0.0f);
  f32 n[3];
  read_nrm_skinned(kVtx, l, w, 1, n[0], n[1], n[2]);
  EXPECT_FLOAT_EQ(n[0], 0.75f * 2);
  EXPECT_FLOAT_EQ(n[1], 0.25f);
  EXPECT_FLOAT_EQ(n[2], 0.0f);
  cmd(0x51, 1);
  read_nrm_skinned(kVtx, l, w, 1, n[0], n[1], n[2]);
  EXPECT_FLOAT_EQ(n[0], -1.5f);
  read_nrm_skinned(kVtx, l, w, 0, n[0], n[1], n[2]);
  EXPECT_FLOAT_EQ(n[0], -1.0f);
}

TEST_F(GeVertex, ZeroWeightsSkipTheirBones) {
  bone(0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0});
  bone(1, {1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 0, 0});
  const f32 half[2] = {0.5f, 0.5f};
  f32 x = 0, y = 0, z = 0;
  ge_skin_pos(half, 2, x, y, z);
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(y, 0.0f);

  // A matrix that is not a number is never read under a zero weight.
  const f32 nan = std::nanf("");
  for (int i = 0; i < 12; ++i) g_ge.bone[12 + i] = nan;
  const f32 one_zero[2] = {1.0f, 0.0f};
  x = y = z = 1;
  ge_skin_pos(one_zero, 2, x, y, z);
  EXPECT_EQ(x, 3.0f);
  EXPECT_EQ(z, 1.0f);

  const f32 none[2] = {0.0f, 0.0f};
  x = y = z = 5;
  ge_skin_pos(none, 2, x, y, z);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
  EXPECT_EQ(z, 0.0f);
}

// Every vertex type word, decoded through its specialised decoder and through the general
// reads, on random bytes (float fields included, compared bit for bit), with reversed
// normals and material colours as they change; indexed addressing in every index format.
TEST_F(GeVertex, SpecialisedDecodeEqualsTheGeneralReads) {
  u32 seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  auto same = [](const GeVertexData& a, const GeVertexData& b, u32 weights) {
    return std::memcmp(&a, &b, offsetof(GeVertexData, w)) == 0 && std::memcmp(a.w, b.w, weights * sizeof(f32)) == 0;
  };
  int failures = 0;
  for (u32 through = 0; through < 2; ++through)
    for (u32 tc = 0; tc < 4; ++tc)
      for (u32 col = 0; col < 8; ++col)
        for (u32 nrm = 0; nrm < 4; ++nrm)
          for (u32 pos = 0; pos < 4; ++pos)
            for (u32 wf = 0; wf < 4; ++wf)
              for (u32 wc = 0; wc < (wf ? 8u : 1u); ++wc) {
                const u32 ix = next() % 4;
                const u32 vtype = through << 23 | wc << 14 | ix << 11 | wf << 9 | pos << 7 | nrm << 5 | col << 2 | tc;
                const GeVertexDecoder& d = ge_vertex_decoder(vtype);
                for (int rep = 0; rep < 2; ++rep) {
                  u8 bytes[96];
                  for (u8& b : bytes) b = (u8)next();
                  m.poke_bytes(kVtx, bytes, sizeof bytes);
                  g_ge.reverse_normals = next() & 1;
                  g_ge.mat_color_set = next() & 1;
                  g_ge.mat_alpha_set = next() & 1;
                  g_ge.mat_color = next();
                  g_ge.mat_alpha = next();
                  GeVertexData want, got;
                  std::memset(&want, 0xA5, sizeof want);
                  std::memset(&got, 0x5A, sizeof got);
                  ge_decode_vertex_general(kVtx, d.layout, want);
                  d.decode(m.ram, kVtx, got);
                  if (!same(want, got, d.layout.weight_count) && failures++ < 5)
                    ADD_FAILURE() << std::hex << "vertex type 0x" << vtype;
                }
                for (u32 i = 0; i < 3; ++i) {
                  const u32 n = next() % 1000;
                  if (ix == 1) m.poke<u8>(kIdx + i, (u8)n);
                  if (ix == 2) m.poke<u16>(kIdx + i * 2, (u16)n);
                  if (ix == 3) m.poke<u32>(kIdx + i * 4, n);
                  if (d.address(m.ram, kVtx, kIdx, i) != ge_vertex_address(d.layout, ix, kVtx, kIdx, i) &&
                      failures++ < 5)
                    ADD_FAILURE() << std::hex << "address, vertex type 0x" << vtype;
                }
              }
}

// A run holds each vertex as decode() reads it, and its last block of eight filled up with
// copies of the last vertex: at every SIMD level, float layouts (read eight at a time where the
// CPU has AVX2) and others, unindexed and indexed, normals reversed or not, and vertices
// across the end of the guest address space (each component's address wraps on its own).
TEST_F(GeVertex, RunsHoldWhatSingleDecodesRead) {
  u32 seed = 99;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // Float uv, normal and position side by side (without and with float weights), with an
  // 8888 colour between them, and 16-bit ones.
  const u32 vtypes[] = {0x0001E3, 0x0047E3, 0x0001FF, 0x00013A};
  const int simd_before = ge_simd_level();
  int compared = 0;
  for (const u32 vtype : vtypes)
    for (const bool indexed : {false, true})
      for (const bool wraps : {false, true}) {
        const GeVertexDecoder d = ge_make_vertex_decoder(vtype | (indexed ? 2u << 11 : 0u));
        const u32 stride = (u32)d.layout.stride;
        // Wrapping: vertex 4 straddles the end, the ones after it are read from the start.
        const u32 vaddr = wraps ? kGuestAddrMask + 1 - 4 * stride - 7 : kVtx;
        constexpr int kCount = 13;
        for (u32 i = 0; i < kCount + 1; ++i) {
          u8 bytes[64];
          for (u8& b : bytes) b = (u8)next();
          m.poke_bytes(vaddr + i * stride, bytes, stride);
          const u32 end = (vaddr + i * stride) & kGuestAddrMask;
          if (end + stride > kGuestAddrMask + 1) m.poke_bytes(0, bytes + (kGuestAddrMask + 1 - end), stride);
          if (indexed) m.poke<u16>(kIdx + i * 2, (u16)(kCount - i));
        }
        for (const bool reversed : {false, true}) {
          g_ge.reverse_normals = reversed;
          const GeVertexDefaults defaults = ge_vertex_defaults();
          for (int level = kGeSimdSse2; level <= ge_simd_best(); ++level) {
            ge_simd_set(level);
            GeVertexRun run;
            d.decode_run(m.ram, vaddr, kIdx, 1, kCount, defaults, run);
            for (int k = 0; k < 16; ++k) {
              GeVertexData want;
              d.decode(m.ram, d.address(m.ram, vaddr, kIdx, 1 + (u32)std::min(k, kCount - 1)), want);
              const f32 got[] = {run.x[k], run.y[k], run.z[k], run.u[k], run.v[k], run.nx[k], run.ny[k], run.nz[k]};
              const f32 wanted[] = {want.x, want.y, want.z, want.u, want.v, want.nx, want.ny, want.nz};
              const s32 got_col[] = {run.r[k], run.g[k], run.b[k], run.a[k]};
              const s32 want_col[] = {want.r, want.g, want.b, want.a};
              SCOPED_TRACE(testing::Message()
                           << std::hex << "vertex type 0x" << vtype << std::dec << " indexed " << indexed << " wraps "
                           << wraps << " reversed " << reversed << " level " << level << " vertex " << k);
              ASSERT_EQ(std::memcmp(got, wanted, sizeof got), 0);
              ASSERT_EQ(std::memcmp(got_col, want_col, sizeof got_col), 0);
              for (u32 j = 0; j < d.layout.weight_count; ++j) ASSERT_EQ(std::memcmp(&run.w[j][k], &want.w[j], 4), 0);
              ++compared;
            }
          }
        }
      }
  ge_simd_set(simd_before);
  EXPECT_EQ(compared, 4 * 2 * 2 * 2 * (ge_simd_best() + 1) * 16);
}

}  // namespace
