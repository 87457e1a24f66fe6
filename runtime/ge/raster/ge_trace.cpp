// The rasteriser's SR_* traces: the probe pixel (SR_PIXWHO), through sprites (SR_SPRTRACE)
// and, with SR_GESTAT, the first pixels of each period, the picture's centre and alpha-test
// failures. Budgets live in g_ge_trace and are renewed by the periodic statistics report.
#include "runtime/ge/raster/ge_trace.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/raster/ge_pixel.h"
#include "runtime/ge/raster/ge_raster.h"
#include "runtime/ge/raster/ge_texture.h"
#include "runtime/platform/switches.h"

namespace {

// The one parsed copy, overwritten in place by read_switches and handed out by reference, so a
// reference taken earlier shows the new values after a reset and the next read.
GeTraceSwitches s_sw;
bool s_read = false;
u32 s_spr_frame = 0;  // the GE frame the sprite budget counts for
int s_spr_lines = 0;
// Cleared by the first ASHADE line after the budget is renewed, not by the renewal itself; see
// ge_trace_alpha_fail.
bool s_aclut_done = false;  // ACLUT printed in this period

// Lines allowed per period. The counts spent against these limits are in g_ge_trace, so
// ge_trace_reset does not renew them.
constexpr u32 kPixwhoBudget = 400;
constexpr u32 kPxpassBudget = 6;
constexpr u32 kPxcBudget = 32;
constexpr u32 kAshadeBudget = 8;
constexpr int kCentreX = 240, kCentreY = 136;

void read_switches() {
  s_read = true;
  // Starting from the defaults means a switch that is unset or malformed stays off instead of
  // keeping its value from before a reset.
  s_sw = GeTraceSwitches{};
  if (const char* p = switch_value(Switch::SR_PIXWHO)) {
    int x, y;
    // Both numbers are required: "240,136" sets the probe, while "240" converts only one and
    // leaves it off.
    if (std::sscanf(p, "%d,%d", &x, &y) == 2) {
      s_sw.pixwho = true;
      s_sw.pix_x = x;
      s_sw.pix_y = y;
    }
  }
  // Text that is not a number, zero and negative counts all end as 0, which ge_trace_sprite takes
  // as off.
  if (const char* n = switch_value(Switch::SR_SPRTRACE)) s_sw.sprtrace = std::atoi(n) > 0 ? std::atoi(n) : 0;
  s_sw.gestat = ge_stat_enabled();
  // Derived from the other switches, so it has to come after them; a new switch must be added here
  // too, or ge_trace_on stays false when it is the only one set.
  s_sw.any = s_sw.pixwho || s_sw.sprtrace > 0 || s_sw.gestat;
}

// Takes one line from the budget shared by the three PIXWHO hooks; false once it is spent, and the
// caller then prints nothing.
bool pixwho_budget() {
  if (g_ge_trace.pixwho_n >= kPixwhoBudget) return false;
  ++g_ge_trace.pixwho_n;
  return true;
}

// Limits a depth to 0..65535 and drops the fraction: -3 gives 0, 100.9 gives 100, 70000 gives
// 65535.
int clampz(f32 z) { return z < 0.0f ? 0 : (z > 65535.0f ? 65535 : (int)z); }

// Clear mode and a zero texture address both count as untextured, whatever tex_enable says.
// ge_trace_alpha_fail relies on this before it reads any texel.
bool textured() { return g_ge.tex_enable && !g_ge.clear_mode && g_ge.tex_addr != 0; }

// The byte offset of (column byte bx, row r) in a texture of rowbytes bytes per row, swizzled
// in blocks of 16 bytes x 8 rows when the state says so.
u32 tex_byte_offset(u32 bx, u32 r, u32 rowbytes) {
  if (!g_ge.tex_swizzle) return r * rowbytes + bx;
  // A row shorter than 16 bytes still takes one block; with 0 blocks per row, every group of 8
  // rows would land on the same bytes.
  u32 blocks_per_row = rowbytes / 16 ? rowbytes / 16 : 1;
  // Block number times 128 bytes, then the row and the byte within the block. With rowbytes 64, bx
  // 20 and r 9: block 1 * 4 + 1 = 5, so 640 + 16 + 4 = 660, where the linear layout gives 596.
  return ((r / 8) * blocks_per_row + bx / 16) * 128 + (r % 8) * 16 + bx % 16;
}

// The CLUT index at the nearest texel and the palette entry it selects (CLUT4 / CLUT8).
void clut_probe(f32 u, f32 v, u32& idx, u32& pal) {
  idx = pal = 0;
  if (g_ge.tex_format != kTexClut4 && g_ge.tex_format != kTexClut8) return;
  // A zero size becomes 1, so the masks below are 0 rather than all ones. The masks wrap correctly
  // for power-of-two sizes.
  u32 w = g_ge.tex_width ? g_ge.tex_width : 1, h = g_ge.tex_height ? g_ge.tex_height : 1;
  u32 tu = (u32)ge_f2i(u + 0.5f) & (w - 1), tv = (u32)ge_f2i(v + 0.5f) & (h - 1);
  u32 bufw = g_ge.tex_bufw ? g_ge.tex_bufw : w;
  if (g_ge.tex_format == kTexClut4) {
    // Two texels share a byte, so both the column and the row length are halved.
    u8 byte = load<u8>(ge_ram(), g_ge.tex_addr + tex_byte_offset(tu / 2, tv, bufw / 2));
    // The even texel is the low nibble: from byte 0xA3, texel 0 is 3 and texel 1 is 0xA.
    idx = tu & 1 ? byte >> 4 : byte & 0xF;
  } else {
    idx = load<u8>(ge_ram(), g_ge.tex_addr + tex_byte_offset(tu, tv, bufw));
  }
  // The index is shifted, masked, then joined with an offset counted in steps of 16 entries. With
  // clut_mode 0x2FF03 the shift is 0, the mask 0xFF and the offset 2, so index 5 selects entry
  // 0x25.
  u32 shift = (g_ge.clut_mode >> 2) & 0x1F, mask = (g_ge.clut_mode >> 8) & 0xFF, off = (g_ge.clut_mode >> 16) & 0x1F;
  u32 entry = ((idx >> shift) & mask) | (off << 4);
  if ((g_ge.clut_mode & 3) == 3) {
    // Entries are 4 bytes here and 2 bytes in the other branch; the two limits, 0x1FF and 0x3FF,
    // both keep the reads within the first 2048 bytes of the palette.
    entry &= 0x1FF;
    pal = (u32)g_ge.clut[entry * 4] | (u32)g_ge.clut[entry * 4 + 1] << 8 | (u32)g_ge.clut[entry * 4 + 2] << 16 |
          (u32)g_ge.clut[entry * 4 + 3] << 24;
  } else {
    entry &= 0x3FF;
    // A 16-bit entry is reported raw, without expansion to 8 bits per channel.
    pal = (u32)g_ge.clut[entry * 2] | (u32)g_ge.clut[entry * 2 + 1] << 8;
  }
}

}  // namespace

const GeTraceSwitches& ge_trace_switches() {
  if (!s_read) read_switches();
  return s_sw;
}

void ge_trace_reset() {
  s_read = false;
  ge_stat_switch_reset();
  s_spr_frame = 0;
  s_spr_lines = 0;
  s_aclut_done = false;
}

// The coordinates are ignored: the hook does not check them against the probe pixel, so the caller
// must call it for that pixel only.
void ge_trace_pixwho_cleartri(int, int, f32 z, int mode, const GeScreenVertex* c) {
  if (!pixwho_budget()) return;
  std::fprintf(stderr, "PIXWHO f=%u CLEARTRI mode=0x%03x z=%.0f persp=%d rgba=(%d,%d,%d,%d)\n", ge_frame(),
               g_ge.clear_word, (double)z, mode, c->r, c->g, c->b, c->a);
}

void ge_trace_pixwho_clearspr(int x0, int y0, int x1, int y1, f32 z, const GeScreenVertex* c) {
  if (!pixwho_budget()) return;
  std::fprintf(stderr, "PIXWHO f=%u CLEARSPR mode=0x%03x z=%.0f rect=(%d,%d)-(%d,%d) rgba=(%d,%d,%d,%d)\n", ge_frame(),
               g_ge.clear_word, (double)z, x0, y0, x1, y1, c->r, c->g, c->b, c->a);
}

void ge_trace_pixwho_tri(int x, int y, int mode, const int vcol[4], f32 u, f32 v, const int rgba[4], int fog, f32 z,
                         const GeScreenVertex* const tri[3]) {
  if (!pixwho_budget()) return;
  u32 zcur = 0;
  // Computed in 64 bits so that a large y cannot wrap round to a small index. A pixel outside the
  // checked range is reported with zcur=0.
  u64 index = (u64)(u32)y * ge_zbuf_stride() + (u32)x;
  if (x >= 0 && y >= 0 && index <= 0x21FFF) zcur = ge_zbuf_ptr()[index];
  const GeScreenVertex *a = tri[0], *b = tri[1], *c = tri[2];
  // zpass is worked out from z_func even when the depth test is off, so read it together with the
  // first number of zt, the enable flag.
  std::fprintf(stderr,
               "PIXWHO f=%u d=%u persp=%d clear=%d vtype=0x%06x tex=%d/0x%08x vcol=(%d,%d,%d,%d) uv=(%.2f,%.2f) "
               "rgba=(%d,%d,%d,%d) fog=%d z=%.0f zt=%d/%d zcur=%u zpass=%d zw=%d zr=[%u,%u] blend=%d/%06x "
               "world_t=(%.4g,%.4g,%.4g) tri=A(%.1f,%.1f,%.0f)B(%.1f,%.1f,%.0f)C(%.1f,%.1f,%.0f)\n",
               ge_frame(), g_ge_prim_count, mode, (int)g_ge.clear_mode, g_ge.vertex_type, (int)textured(),
               g_ge.tex_addr, vcol[0], vcol[1], vcol[2], vcol[3], (double)u, (double)v, rgba[0], rgba[1], rgba[2],
               rgba[3], fog, (double)z, (int)g_ge.z_test_enable, (int)g_ge.z_func, zcur,
               (int)ge_z_pass(g_ge.z_func, (u32)clampz(z), zcur), (int)!g_ge.z_write_mask, g_ge.min_z, g_ge.max_z,
               (int)g_ge.blend_enable, g_ge.blend_mode, (double)g_ge.world[9], (double)g_ge.world[10],
               (double)g_ge.world[11], (double)a->x, (double)a->y, (double)a->z, (double)b->x, (double)b->y,
               (double)b->z, (double)c->x, (double)c->y, (double)c->z);
}

void ge_trace_sprite(const GeScreenVertex* f, const GeScreenVertex* s) {
  const GeTraceSwitches& sw = ge_trace_switches();
  if (sw.sprtrace <= 0) return;
  // The budget is per GE frame: with SR_SPRTRACE=5, the first five sprites of each frame are
  // printed.
  if (ge_frame() != s_spr_frame) {
    s_spr_frame = ge_frame();
    s_spr_lines = 0;
  }
  if (s_spr_lines >= sw.sprtrace) return;
  ++s_spr_lines;
  std::fprintf(stderr,
               "SPR f=%u x=[%.3f,%.3f] y=[%.3f,%.3f] w=%.3f u=[%.3f,%.3f] v=[%.3f,%.3f] tex=%d/0x%08x %dx%d fmt=%u "
               "filt=0x%04x wrap=0x%04x func=0x%06x blend=%d/0x%06x rgba=(%d,%d,%d,%d)\n",
               ge_frame(), (double)f->x, (double)s->x, (double)f->y, (double)s->y, (double)(s->x - f->x), (double)f->u,
               (double)s->u, (double)f->v, (double)s->v, (int)g_ge.tex_enable, g_ge.tex_addr, (int)g_ge.tex_width,
               (int)g_ge.tex_height, g_ge.tex_format, g_ge.tex_filter, g_ge.tex_wrap, g_ge.tex_func,
               (int)g_ge.blend_enable, g_ge.blend_mode, s->r, s->g, s->b, s->a);
}

void ge_trace_pixel(int x, int y, const int c[4]) {
  if (!ge_trace_switches().gestat) return;
  if (g_ge_in3d && !g_ge.clear_mode && g_ge_trace.pxpass < kPxpassBudget) {
    ++g_ge_trace.pxpass;
    std::fprintf(stderr, "PXPASS f=%u xy=(%d,%d) rgba=(%d,%d,%d,%d) fbp=0x%08x blend=%d/%06x\n", ge_frame(), x, y, c[0],
                 c[1], c[2], c[3], ge_framebuffer(), (int)g_ge.blend_enable, g_ge.blend_mode);
  }
  // Separate from PXPASS and its budget: the centre pixel can print both lines, and this one
  // covers clear mode as well.
  if (x == kCentreX && y == kCentreY && g_ge_trace.pxc < kPxcBudget) {
    ++g_ge_trace.pxc;
    std::fprintf(stderr,
                 "PXC f=%u rgba=(%d,%d,%d,%d) clear=%d in3d=%d tex=%d blend=%d/%06x fixab=%06x/%06x vtype=0x%06x "
                 "fbp=0x%08x\n",
                 ge_frame(), c[0], c[1], c[2], c[3], (int)g_ge.clear_mode, g_ge_in3d, (int)textured(),
                 (int)g_ge.blend_enable, g_ge.blend_mode, g_ge.blend_fix_a, g_ge.blend_fix_b, g_ge.vertex_type,
                 ge_framebuffer());
  }
}

void ge_trace_clearfill(int x0, int y0, int x1, int y1, const GeScreenVertex* c) {
  if (!ge_trace_switches().gestat) return;
  // The right and bottom edges are exclusive: (0,0)-(480,272) covers the centre, (0,0)-(240,136)
  // does not. Lines printed here use the same budget as the PXC lines of ge_trace_pixel.
  if (kCentreX < x0 || kCentreX >= x1 || kCentreY < y0 || kCentreY >= y1) return;
  if (g_ge_trace.pxc >= kPxcBudget) return;
  ++g_ge_trace.pxc;
  std::fprintf(stderr, "PXC f=%u CLEARFILL rect=(%d,%d)-(%d,%d) rgba=(%d,%d,%d,%d) fbp=0x%08x\n", ge_frame(), x0, y0,
               x1, y1, c->r, c->g, c->b, c->a, ge_framebuffer());
}

void ge_trace_alpha_fail(int va, f32 u, f32 v) {
  if (!ge_trace_switches().gestat || !g_ge_in3d) return;
  // A zero count means a new period, so the palette may be dumped again. This must come before the
  // count is raised.
  if (g_ge_trace.ashade == 0) s_aclut_done = false;
  if (g_ge_trace.ashade >= kAshadeBudget) return;
  ++g_ge_trace.ashade;
  const bool tex = textured();
  // ta stays -1 when there is no texture, which tells that case from a texel alpha of 0.
  int ta = -1, out_a = va;
  if (tex) {
    ta = (int)(ge_sample_tex_f(u, v) >> 24);
    const bool tex_alpha = g_ge.tex_func & 0x100;
    // Estimates the alpha after texturing: function 3 takes the texel's, function 1 or a texture
    // without alpha keeps the vertex's, the others multiply. With ta 200 and va 127 that is 200 *
    // 128 / 256 = 100; va 255 leaves ta unchanged.
    const u32 func = g_ge.tex_func & 7;
    if (tex_alpha && func == 3) {
      out_a = ta;
    } else if (tex_alpha && func != 1) {
      out_a = ta * (va + 1) / 256;
    }
  }
  u32 idx = 0, pal = 0;
  if (tex) clut_probe(u, v, idx, pal);
  std::fprintf(stderr,
               "ASHADE f=%u va=%d ta=%d out_a=%d texfunc=0x%06x texfmt=%u clutfmt=0x%06x texaddr=0x%08x atest=0x%06x "
               "uv=(%.1f,%.1f) tmm=0x%03x vtype=0x%06x tsc=(%g,%g) toff=(%g,%g) tw=%d th=%d bufw=%u swz=%d idx=0x%02x "
               "pal=0x%08x lit=%d mupd=%d ama=%d ala=%d\n",
               ge_frame(), va, ta, out_a, g_ge.tex_func, g_ge.tex_format, g_ge.clut_mode, g_ge.tex_addr,
               g_ge.alpha_test, (double)u, (double)v, g_ge.tex_map_mode, g_ge.vertex_type, (double)g_ge.tex_scale_u,
               (double)g_ge.tex_scale_v, (double)g_ge.tex_off_u, (double)g_ge.tex_off_v, (int)g_ge.tex_width,
               (int)g_ge.tex_height, g_ge.tex_bufw, (int)g_ge.tex_swizzle, idx, pal, (int)g_ge.lighting_enable,
               (int)g_ge.mat_update, (int)g_ge.mat_alpha, (int)g_ge.ambient_alpha);
  // An untextured or non-indexed failure returns before the flag is set, so it does not use up the
  // period's single palette dump.
  if (!tex || s_aclut_done || (g_ge.tex_format != kTexClut4 && g_ge.tex_format != kTexClut8)) return;
  s_aclut_done = true;
  const bool wide = (g_ge.clut_mode & 3) == 3;
  std::fprintf(stderr, "ACLUT f=%u addr=0x%08x pal0..15=", ge_frame(), g_ge.clut_addr);
  // Dumps the palette from its start, without the shift, mask and offset that clut_probe applies.
  for (int i = 0; i < 16; ++i) {
    u32 e = wide ? (u32)g_ge.clut[i * 4] | (u32)g_ge.clut[i * 4 + 1] << 8 | (u32)g_ge.clut[i * 4 + 2] << 16 |
                       (u32)g_ge.clut[i * 4 + 3] << 24
                 : (u32)g_ge.clut[i * 2] | (u32)g_ge.clut[i * 2 + 1] << 8;
    std::fprintf(stderr, i ? ",%08x" : "%08x", e);
  }
  std::fprintf(stderr, " tex0..15=");
  // Raw bytes in memory order, not unswizzled; for CLUT4 each byte holds two texels.
  for (u32 i = 0; i < 16; ++i) std::fprintf(stderr, "%02x", load<u8>(ge_ram(), g_ge.tex_addr + i));
  std::fprintf(stderr, "\n");
}
