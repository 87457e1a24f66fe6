// A Vulkan device for the GE backend's tests, made the way the presenter makes its own and
// handed over through the same HostVkDevice record; the validation layer (with synchronization
// validation) watches it and every message it prints fails the test.
#pragma once
#include <vulkan/vulkan.h>

#include <string>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/diag/ge_diag.h"
#include "runtime/ge/frontend/ge_draw.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/raster/ge_raster.h"
#include "runtime/ge/raster/ge_texture.h"
#include "runtime/ge/vulkan/gegpu.h"
#include "runtime/ge/vulkan/gegpu_internal.h"
#include "tests/support/test_machine.h"

// The backend's state, shortened for the tests that read it.
inline Gegpu& G = g_gegpu;

// The process's one test device (made on first use); null `device` when none can be made,
// with the reason in `why`.
struct TestVk {
  HostVkDevice vk{};
  bool validated = false;
  std::string why;
};
const TestVk& test_vk();
// What the validation layer said since the last call.
std::string test_vk_take_log();
// The backend started on a device and chosen; stopped with the software rasteriser chosen
// again first: as the program does (app/wiring.cpp).
int gpu_start(const HostVkDevice& vk);
void gpu_stop();

class GpuTest : public GuestTest {
 protected:
  static constexpr u32 kFb = 0;         // VRAM offset of the framebuffer
  static constexpr u32 kZb = 0x110000;  // VRAM offset of the depth buffer
  static constexpr u32 kTex = 0x08900000;

  void SetUp() override;
  void TearDown() override;

  // Marks the GE state as changed after a direct write to `g_ge`.
  static void touched() {
    ++g_ge_state_gen;
    ge_texture_invalidate();
  }
  static GeScreenVertex vtx(f32 x, f32 y, u32 rgba = 0xFFFFFFFF, f32 z = 0, f32 u = 0, f32 v = 0, f32 q = 1,
                            f32 fog = 1) {
    GeScreenVertex p{};
    p.x = x;
    p.y = y;
    p.z = z;
    p.q = q;
    p.u = u;
    p.v = v;
    p.fog = fog;
    p.r = static_cast<s32>(rgba & 0xFF);
    p.g = static_cast<s32>((rgba >> 8) & 0xFF);
    p.b = static_cast<s32>((rgba >> 16) & 0xFF);
    p.a = static_cast<s32>(rgba >> 24);
    return p;
  }
  // The primitives go in through the rasteriser's entry points, which offer them to the
  // installed backend first.
  static void tri(const GeScreenVertex& a, const GeScreenVertex& b, const GeScreenVertex& c, int mode = 0) {
    ge_backend_draw_triangle(&a, &b, &c, mode);
  }
  static void sprite(const GeScreenVertex& a, const GeScreenVertex& b, int mode = 0) {
    ge_backend_draw_sprite(&a, &b, mode);
  }
  static void line(const GeScreenVertex& a, const GeScreenVertex& b, int mode = 0) {
    ge_backend_draw_line(&a, &b, mode);
  }
  static void point(const GeScreenVertex& a, int mode = 0) { ge_backend_draw_point(&a, mode); }
  // An axis-aligned rectangle of two triangles with a colour per corner (tl, tr, bl, br).
  static void quad(f32 x0, f32 y0, f32 x1, f32 y1, u32 tl, u32 tr, u32 bl, u32 br, f32 z = 0) {
    tri(vtx(x0, y0, tl, z), vtx(x1, y0, tr, z), vtx(x0, y1, bl, z));
    tri(vtx(x1, y0, tr, z), vtx(x1, y1, br, z), vtx(x0, y1, bl, z));
  }
  // Submits everything and reads the framebuffer's target back into guest memory.
  void read_back();
  u32 px(u32 x, u32 y) const { return m.peek<u32>(kVramBase + kFb + (y * 512 + x) * 4); }
  // A w x h 8888 texture at kTex, made current with the given function word and filter.
  void texture(const u32* texels, u32 w, u32 h, u32 func, u32 filter);

  std::string log_;  // stderr of start-up
};

// Each channel of a and b within tol.
::testing::AssertionResult near_rgba(u32 a, u32 b, int tol);
