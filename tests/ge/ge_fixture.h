// A test machine with the GE state at its defaults and every cache and switch forgotten.
#pragma once
#include "runtime/ge/frontend/ge_commands.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/raster/ge_pixel.h"
#include "runtime/ge/raster/ge_texture.h"
#include "tests/support/test_machine.h"

// A screen-space vertex with a packed RGBA colour (R in the low byte), 1/w 1 and no fog.
inline GeScreenVertex ge_vertex(f32 x, f32 y, u32 rgba = 0xFFFFFFFF, f32 z = 0.0f) {
  GeScreenVertex v{};
  v.x = x;
  v.y = y;
  v.z = z;
  v.q = 1.0f;
  v.fog = 1.0f;
  v.r = (s32)(rgba & 0xFF);
  v.g = (s32)((rgba >> 8) & 0xFF);
  v.b = (s32)((rgba >> 16) & 0xFF);
  v.a = (s32)(rgba >> 24);
  return v;
}

class GeTest : public GuestTest {
 protected:
  void SetUp() override {
    ge_set_ram(m.ram);
    ge_state_reset();
    ge_unhandled_reset();
    ge_texture_reset();
    ge_pixel_reset();
    ge_backend_use(nullptr);
    ge_stat_reset();
  }
  void TearDown() override { ge_backend_use(nullptr); }

  // Sends one state command with base register 0 (or the given one).
  int cmd(u32 id, u32 arg, u32 base = 0) { return ge_state_command(m.ram, id << 24 | (arg & 0xFFFFFF), base); }
};
