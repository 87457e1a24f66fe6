// The GE register file, its defaults, the CLUT load, the block transfer and the per-frame
// bookkeeping.
#include "runtime/ge/frontend/ge_state.h"

#include <x86intrin.h>

#include <cstdlib>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/frontend/ge_draw.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/platform/switches.h"

GeState g_ge;
thread_local constinit __attribute__((tls_model("local-exec"))) u32 g_ge_state_gen = 1;
bool g_prof_on = false;

namespace {

u16 s_zbuf[kGeZbufEntries];
u8* s_ram = nullptr;
bool s_ge_inited = false;
u32 s_ge_frame = 0;
bool s_rain_seen = false;
u32 s_rain_frame = 0;

void apply_defaults() {
  ge_backend_drain_queue();  // queued primitives read the state and the depth buffer
  std::memset(&g_ge, 0, sizeof g_ge);
  g_ge.scissor_x2 = 479;
  g_ge.scissor_y2 = 271;
  g_ge.max_z = 0xFFFF;
  g_ge.tex_scale_u = 1.0f;
  g_ge.tex_scale_v = 1.0f;
  g_ge.shade_model = 1;
  g_ge.ambient_alpha = 255;
  std::memset(s_zbuf, 0, sizeof s_zbuf);
  s_ge_inited = true;
  ++g_ge_state_gen;  // state derived from the old values is stale
  ge_backend_reset_state();
}

// Moves n bytes inside guest memory, both ranges cut at the end of guest RAM so that a row
// starting near the end never reaches past it.
void guest_move(u8* ram, u32 dst, u32 src, u32 n) {
  dst &= kGuestAddrMask;
  src &= kGuestAddrMask;
  u32 room = kGuestRamSize - (dst > src ? dst : src);
  if (n > room) n = room;
  std::memmove(ram + dst, ram + src, n);
}

}  // namespace

void ge_raster_init() { apply_defaults(); }
void ge_state_reset() { apply_defaults(); }
void ge_state_ensure_init() {
  if (!s_ge_inited) apply_defaults();
}

GeState* ge_state_ptr() { return &g_ge; }
u16* ge_zbuf_ptr() { return s_zbuf; }

u32 ge_zbuf_stride() {
  if (g_ge.z_width) return g_ge.z_width;
  if (g_ge.fb_width) return g_ge.fb_width;
  return kGeZbufStride;
}

u32 ge_framebuffer() { return (g_ge.fb_ptr & 0x1FFFFF) | kVramBase; }
u32 ge_framebuffer_addr() { return ge_framebuffer(); }

u8* ge_ram() { return s_ram ? s_ram : g_ram; }
void ge_set_ram(u8* ram) {
  if (ram == s_ram) return;
  ge_backend_drain_queue();  // queued primitives draw into the memory they were given
  ++g_ge_state_gen;          // state derived from the old base is stale
  s_ram = ram;
}

f32 ge_float24(u32 arg) {
  u32 bits = arg << 8;
  f32 f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// ---- CLUT load ---------------------------------------------------------------------------

void ge_load_clut(u32 arg) {
  // Queued primitives keep the palette they were queued with; those that may draw into the
  // palette's bytes are drawn first.
  ge_backend_drain_for_read(g_ge.clut_addr, (arg & 0x3F) * 32);
  // A palette in video memory may still be in the backend's render targets: have it read
  // them back into guest memory first.
  if ((g_ge.clut_addr & 0x0F000000) == kVramBase) ge_backend_flush_work("loadclut");
  u32 bytes = (arg & 0x3F) * 32;
  if (bytes) {
    g_ge.clut_bytes = bytes;
    if (bytes > g_ge.clut_max_bytes) g_ge.clut_max_bytes = bytes;
    u8* ram = ge_ram();
    for (u32 i = 0; i < bytes; i += 4) {
      u32 w = load<u32>(ram, g_ge.clut_addr + i);
      std::memcpy(g_ge.clut + i, &w, 4);
    }
  }
  ++g_ge.clut_loads;
}

// ---- block transfer ------------------------------------------------------------------------

void ge_block_transfer(u32 kick) {
  u32 src_w = g_ge.xfer_src_w & 0x7F8;
  u32 dst_w = g_ge.xfer_dst_w & 0x7F8;
  if (src_w > 1024) src_w = 0;
  if (dst_w > 1024) dst_w = 0;
  if (src_w == 0 || dst_w == 0) return;
  u32 src = (g_ge.xfer_src & 0xFFFFF0) | ((g_ge.xfer_src_w << 8) & 0x1F000000);
  u32 dst = (g_ge.xfer_dst & 0xFFFFF0) | ((g_ge.xfer_dst_w << 8) & 0xFF000000);
  u32 bpp = (kick & 1) ? 4 : 2;
  g_ge.xfer_bpp = bpp;

  if (ge_backend_transfer_block(kick)) return;
  ge_backend_flush_work("xfersrc");

  u32 w = (g_ge.xfer_size & 0x3FF) + 1;
  u32 h = ((g_ge.xfer_size >> 10) & 0x3FF) + 1;
  u32 sx = g_ge.xfer_src_pos & 0x3FF, sy = (g_ge.xfer_src_pos >> 10) & 0x3FF;
  u32 dx = g_ge.xfer_dst_pos & 0x3FF, dy = (g_ge.xfer_dst_pos >> 10) & 0x3FF;
  u8* ram = ge_ram();
  for (u32 r = 0; r < h; ++r) {
    u32 s = (src + ((sy + r) * src_w + sx) * bpp) & 0x1FFFFFFE;
    u32 d = (dst + ((dy + r) * dst_w + dx) * bpp) & 0x1FFFFFFE;
    guest_move(ram, d, s, w * bpp);
  }
  ge_backend_note_write(dst + (dy * dst_w + dx) * bpp, ((h - 1) * dst_w + w) * bpp);
}

// ---- per-frame bookkeeping ------------------------------------------------------------------

void ge_set_frame(u32 frame) {
  ge_backend_drain_queue();  // the frame's primitives are all drawn before it is shown or counted
  static const bool prof = switch_value(Switch::SR_GEPROF) != nullptr;
  g_prof_on = prof;
  s_ge_frame = frame;
  if (ge_stat_enabled() && frame != 0 && frame % 60 == 0) ge_stat_period_report(frame);
}

u32 ge_frame() { return s_ge_frame; }

void ge_weather_rain_seen() {
  s_rain_seen = true;
  s_rain_frame = s_ge_frame;
}

bool ge_weather_rain_active() { return s_rain_seen && s_ge_frame - s_rain_frame < 3; }

u64 ge_prof_now_tk() { return __rdtsc(); }
