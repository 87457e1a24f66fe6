// The periodic SR_GESTAT report: four kinds of lines on stderr every 60 frames, then a new
// period; with SR_FBSNAP also a PPM snapshot of the GE framebuffer at these points. And the
// framebuffer probe after lists (KESTRIN_GE_PROBE).
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/frontend/ge_formats.h"
#include "runtime/ge/frontend/ge_list.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/platform/switches.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point s_last = Clock::now();  // the last report, at first the program's start
int s_snap_limit = -1;                    // SR_FBSNAP: -1 until read, 0 off
int s_snaps = 0;

// Gives every count the type that %lu expects, whatever its own width.
unsigned long ul(u64 v) { return (unsigned long)v; }

// SR_FBSNAP=n: at most n snapshots; a value below 2 means 40; empty or unset means off.
int snap_limit() {
  if (s_snap_limit < 0) {
    const char* v = switch_value(Switch::SR_FBSNAP);
    if (!v || !*v) {
      s_snap_limit = 0;
    } else {
      int n = std::atoi(v);
      // atoi() gives 0 for text that is not a number, so such a value also means 40, as "1" does;
      // "5" means 5.
      s_snap_limit = n < 2 ? 40 : n;
    }
  }
  return s_snap_limit;
}

void write_snapshot(u32 frame) {
  char name[32];
  std::snprintf(name, sizeof name, "snap_f%05u.ppm", frame);
  std::FILE* f = std::fopen(name, "wb");
  // A file that cannot be opened does not count towards the limit, since s_snaps grows only at the
  // end.
  if (!f) return;
  std::fputs("P6\n480 272\n255\n", f);
  // The row pitch is in pixels, 512 when the width register is 0. Format 3 has 4 bytes per pixel,
  // the other three have 2.
  const u32 base = ge_framebuffer(), w = g_ge.fb_width ? g_ge.fb_width : 512, fmt = g_ge.fb_format & 3;
  const u32 bpp = fmt == 3 ? 4 : 2;
  u8* ram = ge_ram();
  static u8 row[kGeScreenW * 3];
  for (u32 y = 0; y < (u32)kGeScreenH; ++y) {
    for (u32 x = 0; x < (u32)kGeScreenW; ++x) {
      // For example, x = 10, y = 2 with a pitch of 512 and 4-byte pixels lies (2 * 512 + 10) * 4 =
      // 4136 bytes past base.
      u32 addr = base + (y * w + x) * bpp;
      u32 px = bpp == 4 ? load<u32>(ram, addr) : load<u16>(ram, addr);
      u32 c = ge_unpack_pixel(fmt, px);
      // The unpacked pixel has red in its low byte, so the bytes go out in the R, G, B order of a
      // PPM; alpha is left out.
      row[x * 3] = (u8)c;
      row[x * 3 + 1] = (u8)(c >> 8);
      row[x * 3 + 2] = (u8)(c >> 16);
    }
    std::fwrite(row, 1, sizeof row, f);
  }
  std::fclose(f);
  ++s_snaps;
}

}  // namespace

void ge_stat_period_report(u32 frame) {
  Clock::time_point now = Clock::now();
  u64 wall_ms = (u64)std::chrono::duration_cast<std::chrono::milliseconds>(now - s_last).count();
  s_last = now;
  // Microseconds to whole milliseconds: 1999 prints as 1, and the remainder is dropped with the
  // accumulator's reset.
  u64 ge_ms = g_ge_us_acc / 1000;
  g_ge_us_acc = 0;
  // A reference to the live counters, not a copy, so every line that uses it must be printed
  // before ge_stat_reset() below.
  const GeStat& s = g_ge_stat;

  std::fprintf(stderr,
               "GESTAT f=%u wall=%lums ge=%lums tri2d=%lu tri3d=%lu spr2d=%lu spr3d=%lu cull=%lu near=%lu zfail=%lu "
               "afail=%lu px2d=%lu px3d=%lu mw=%lu/%lu/%lu xform=%lu\n",
               frame, ul(wall_ms), ul(ge_ms), ul(s.tri2d), ul(s.tri3d), ul(s.spr2d), ul(s.spr3d), ul(s.cull),
               ul(s.near), ul(s.zfail), ul(s.afail), ul(s.px2d), ul(s.px3d), ul(s.mw_world), ul(s.mw_view),
               ul(s.mw_proj), ul(s.xform));
  std::fprintf(stderr,
               "GESTAT+ f=%u blk3d=%lu skin=%lu bonew=%lu deg3d=%lu line3d=%lu zrange=%lu zr=[%u,%u] fmt=%u "
               "zbp=0x%08x fb=[0x%08x:%lu 0x%08x:%lu 0x%08x:%lu 0x%08x:%lu]\n",
               frame, ul(s.blk3d), ul(s.skin), ul(s.bonew), ul(s.deg3d), ul(s.line3d), ul(s.zrange), g_ge.min_z,
               g_ge.max_z, g_ge.fb_format, g_ge.z_ptr, s.fb_addr[0], ul(s.fb_px[0]), s.fb_addr[1], ul(s.fb_px[1]),
               s.fb_addr[2], ul(s.fb_px[2]), s.fb_addr[3], ul(s.fb_px[3]));
  // The viewport registers are raw and are converted here. The offsets are 12.4 fixed point:
  // 0x7000 is 28672 / 16 = 1792.
  std::fprintf(stderr,
               "GESTAT* f=%u fog0=%lu fogfull=%lu texa0=%lu/%lu atest=%d/0x%06x fogc=0x%06x fend=%g fslope=%g "
               "vp=(%.4g,%.4g,%.4g,%.4g) off=(%.4g,%.4g)\n",
               frame, ul(s.fog0), ul(s.fogfull), ul(s.texa0), ul(g_tex_samples), (int)g_ge.alpha_test_enable,
               g_ge.alpha_test, g_ge.fog_color, (double)g_ge.fog_end, (double)g_ge.fog_slope,
               (double)ge_float24(g_ge.vp_x_scale), (double)ge_float24(g_ge.vp_x_center),
               (double)ge_float24(g_ge.vp_y_scale), (double)ge_float24(g_ge.vp_y_center),
               (double)(g_ge.offset_x & 0xFFFF) / 16.0, (double)(g_ge.offset_y & 0xFFFF) / 16.0);
  for (const GeAtexEntry& e : g_ge_atex) {
    // Textures with fewer than 500 tests in the period are left out to keep the report short.
    if (e.fail + e.pass >= 500)
      std::fprintf(stderr, "ATEX f=%u addr=0x%08x fail=%lu pass=%lu\n", frame, e.tex_addr, ul(e.fail), ul(e.pass));
  }
  ge_stat_reset();

  // snap_limit() has to run first: it fills s_snap_limit, which the second test reads directly.
  if (snap_limit() > 0 && s_snaps < s_snap_limit) write_snapshot(frame);
}

// With the count back at 0 the snapshot limit starts afresh; a snapshot of a frame number already
// on disk replaces that file.
void ge_stat_report_reset() {
  s_last = Clock::now();
  s_snap_limit = -1;
  s_snaps = 0;
}

// ---- the framebuffer probe -----------------------------------------------------------------

namespace {
int s_probe = -1;  // KESTRIN_GE_PROBE, -1 until read
}  // namespace

// Walks the visible 480x272 pixels of the current framebuffer in the memory passed in, and prints
// to stdout, whereas the periodic report goes to stderr. The switch is read on the first call
// only.
void ge_raster_probe(u8* ram, const char* label) {
  if (s_probe < 0) s_probe = switch_value(Switch::KESTRIN_GE_PROBE) != nullptr;
  if (!s_probe) return;
  const u32 base = ge_framebuffer(), pitch = g_ge.fb_width ? g_ge.fb_width : 512, fmt = g_ge.fb_format & 3;
  const u32 bpp = fmt == 3 ? 4 : 2;
  unsigned long count = 0;
  for (u32 y = 0; y < (u32)kGeScreenH; ++y) {
    for (u32 x = 0; x < (u32)kGeScreenW; ++x) {
      u32 addr = base + (y * pitch + x) * bpp;
      u32 px = bpp == 4 ? load<u32>(ram, addr) : load<u16>(ram, addr);
      // The mask drops alpha, so an opaque black pixel, 0xFF000000, still counts as black.
      if (ge_unpack_pixel(fmt, px) & 0xFFFFFF) ++count;
    }
  }
  std::printf("[gpu] %s: target %08x holds %lu non-black pixels\n", label, base, count);
}

void ge_probe_reset() { s_probe = -1; }
