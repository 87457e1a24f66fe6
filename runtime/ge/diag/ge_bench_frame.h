// The benchmark frame of the GE: two clears, 20,000 lit, textured triangles in strips under a
// perspective projection (a fifth of them skinned) and 300 textured through-mode sprites, all
// issued as PRIM commands. Shared by the software GE's and the Vulkan backend's benchmarks so
// that both measure the same frame.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/frontend/ge_commands.h"
#include "runtime/ge/frontend/ge_draw.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/raster/ge_raster.h"

namespace ge_bench_frame {

constexpr u32 kFb = 0x04000000;
constexpr u32 kZb = 0x04088000;
constexpr u32 kTex = 0x08900000;
constexpr u32 kMesh = 0x08A00000;
constexpr u32 kSprites = 0x08C00000;
constexpr u32 kClearVtx = 0x08C10000;

constexpr int kStrips = 100;  // strips of ...
constexpr int kQuads = 100;   // ... 100 quads, 200 triangles each
constexpr int kSkinnedStrips = 20;
constexpr int kSpriteCount = 300;
constexpr int kTrianglesPerFrame = kStrips * kQuads * 2;

inline void cmd(u32 id, u32 arg) { ge_state_command(g_ram, id << 24 | (arg & 0xFFFFFF), kMesh & 0x0F000000); }
inline u32 f24(f32 f) {
  u32 b;
  std::memcpy(&b, &f, 4);
  return b >> 8;
}
inline void matrix(u32 index_cmd, const f32* m, int n) {
  cmd(index_cmd, 0);
  for (int i = 0; i < n; ++i) cmd(index_cmd + 1, f24(m[i]));
}
inline void prim(u32 type, u32 count) { ge_draw_prim(g_ram, 0x04u << 24 | type << 16 | count); }

inline u32 s_mesh_addr[kStrips];

// Writes the vertex data once; returns nothing, leaves the addresses in s_mesh_addr.
inline void build_scene(u8* ram) {
  u32 seed = 7;
  for (u32 i = 0; i < 64 * 64; ++i) {
    seed = seed * 1664525 + 1013904223;
    store<u32>(ram, kTex + i * 4, seed | 0xFF000000);
  }
  // Strips: horizontal bands of the view, two layers at different depths; plain strips are
  // uv, normal, position (type 0x1E3, 32 bytes), skinned ones have two float weights first
  // (type 0x47E3, 40 bytes).
  u32 at = kMesh;
  for (int s = 0; s < kStrips; ++s) {
    s_mesh_addr[s] = at;
    const bool skinned = s < kSkinnedStrips;
    const int band = s % 50;
    const f32 z = s < 50 ? -6.0f : -5.0f;
    const f32 y0 = -2.0f + (f32)band * 0.08f, y1 = y0 + 0.08f;
    for (int k = 0; k <= kQuads; ++k) {
      const f32 x = -3.5f + (f32)k * 0.07f;
      for (int row = 0; row < 2; ++row) {
        if (skinned) {
          store<f32>(ram, at, 0.75f);
          store<f32>(ram, at + 4, 0.25f);
          at += 8;
        }
        store<f32>(ram, at, (f32)k / kQuads);
        store<f32>(ram, at + 4, (f32)row);
        store<f32>(ram, at + 8, 0.2f * std::sin((f32)k));
        store<f32>(ram, at + 12, 0.0f);
        store<f32>(ram, at + 16, 1.0f);
        store<f32>(ram, at + 20, x);
        store<f32>(ram, at + 24, row ? y1 : y0);
        store<f32>(ram, at + 28, z + 0.3f * std::cos((f32)k * 0.3f));
        at += 32;
      }
    }
  }
  // Sprites: 16-bit uv, 8888 colour, 16-bit position, through mode (type 0x80011E, 16 bytes).
  for (int i = 0; i < kSpriteCount * 2; ++i) {
    const u32 a = kSprites + (u32)i * 16;
    const int corner = i & 1;
    const int x = (i / 2 * 37) % 460, y = (i / 2 * 53) % 256;
    store<u16>(ram, a, corner ? 64 : 0);
    store<u16>(ram, a + 2, corner ? 64 : 0);
    store<u32>(ram, a + 4, 0xC0FFFFFF);
    store<s16>(ram, a + 8, (s16)(x + corner * 16));
    store<s16>(ram, a + 10, (s16)(y + corner * 16));
    store<u16>(ram, a + 12, 0);
  }
  // The clear rectangle, 8888 colour and 16-bit position (type 0x80011C, 12 bytes).
  store<u32>(ram, kClearVtx, 0xFF402010);
  store<u32>(ram, kClearVtx + 12, 0xFF402010);
  store<s16>(ram, kClearVtx + 16, 480);
  store<s16>(ram, kClearVtx + 18, 272);
}

inline void setup_state(u8* ram) {
  ge_set_ram(ram);
  ge_state_reset();
  cmd(0x9C, kFb & 0xFFFFFF);
  cmd(0x9D, 512);
  cmd(0xD2, 3);
  cmd(0x9E, kZb & 0xFFFFFF);
  cmd(0x9F, 512);
  cmd(0x23, 1);  // depth test ...
  cmd(0xDE, 7);  // ... greater or equal (nearer is larger)
  cmd(0x1D, 0);
  cmd(0xA0, kTex & 0xFFFFFF);
  cmd(0xA8, ((kTex >> 8) & 0xFF0000) | 64);
  cmd(0xB8, 6 | 6 << 8);
  cmd(0xC3, 3);
  cmd(0xC6, 0x101);
  cmd(0xC9, 0);  // modulate
  cmd(0x1E, 1);

  const f32 identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
  matrix(0x3A, identity, 12);
  matrix(0x3C, identity, 12);
  const f32 n = 1.0f, fr = 100.0f, f = 1.0f / std::tan(0.5f), aspect = 480.0f / 272.0f;
  const f32 proj[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (fr + n) / (n - fr), -1, 0, 0, 2 * fr * n / (n - fr), 0};
  matrix(0x3E, proj, 16);
  const f32 bone0[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.05f, 0, 0};
  const f32 bone1[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, -0.05f, 0.02f, 0};
  cmd(0x2A, 0);
  for (f32 v : bone0) cmd(0x2B, f24(v));
  for (f32 v : bone1) cmd(0x2B, f24(v));
  cmd(0x42, f24(240));
  cmd(0x43, f24(-136));
  cmd(0x44, f24(-32767.5f));
  cmd(0x45, f24(2048));
  cmd(0x46, f24(2048));
  cmd(0x47, f24(32767.5f));
  cmd(0x4C, 1808 * 16);
  cmd(0x4D, 1912 * 16);
  cmd(0x1C, 1);

  // Lighting: a directional light and a point light, white diffuse material with ambient.
  cmd(0x17, 1);
  cmd(0x5C, 0x202020);
  cmd(0x5D, 0xFF);
  cmd(0x56, 0xFFFFFF);
  cmd(0x55, 0xFFFFFF);
  cmd(0x57, 0x808080);
  cmd(0x5B, f24(8.0f));
  cmd(0x18, 1);
  cmd(0x5F, 1);  // diffuse and specular, directional
  cmd(0x63, f24(0.3f));
  cmd(0x64, f24(0.5f));
  cmd(0x65, f24(1.0f));
  cmd(0x90, 0xC0C0C0);
  cmd(0x91, 0xFFFFFF);
  cmd(0x19, 1);
  cmd(0x60, 1 << 8);  // point
  cmd(0x66, f24(1.0f));
  cmd(0x67, f24(0.0f));
  cmd(0x68, f24(-3.0f));
  cmd(0x7E, f24(0.5f));
  cmd(0x93, 0x4060A0);
}

inline void clear(u32 flags) {
  cmd(0xD3, 1 | flags);
  cmd(0x12, 0x80011C);
  cmd(0x01, kClearVtx & 0xFFFFFF);
  prim(6, 2);
  cmd(0xD3, 0);
}

// The frame. With state_every, each strip is drawn in runs of that many triangles (an even
// number), the fog colour changing between them: a pixel state change every few primitives, as
// a game's frame brings them, leaving the same picture.
inline void draw_frame(int state_every = 0) {
  const GeRasterBatch batch;  // one display list
  clear(0x700);
  cmd(0x1E, 1);
  constexpr int kStripVertices = (kQuads + 1) * 2;
  for (int s = 0; s < kStrips; ++s) {
    cmd(0x12, s < kSkinnedStrips ? 0x47E3 : 0x1E3);
    if (state_every <= 0) {
      cmd(0x01, s_mesh_addr[s] & 0xFFFFFF);
      prim(4, kStripVertices);
      continue;
    }
    const u32 stride = s < kSkinnedStrips ? 40 : 32;
    for (int first = 0; first + 2 < kStripVertices; first += state_every) {
      cmd(0xCF, (u32)(first / state_every % 2) * 0x102030);
      cmd(0x01, (s_mesh_addr[s] + (u32)first * stride) & 0xFFFFFF);
      prim(4, (u32)std::min(state_every + 2, kStripVertices - first));
    }
  }
  clear(0x400);
  cmd(0x21, 1);
  cmd(0xDF, 2 | 3 << 4);  // source alpha, one minus source alpha
  cmd(0x12, 0x80011E);
  cmd(0x01, kSprites & 0xFFFFFF);
  for (int i = 0; i < kSpriteCount; ++i) prim(6, 2);
  cmd(0x21, 0);
}

}  // namespace ge_bench_frame
