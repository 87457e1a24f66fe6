// The primitive front end's diagnostic output (see ge_prim_trace.h).
#include "runtime/ge/frontend/ge_prim_trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/platform/switches.h"

// Prints the front end's diagnostics to stderr and, for textures, to image files.
// ge_prim_trace_read turns the environment switches into g_ge_prim_trace, and ge_prim_trace_begin
// uses those flags to choose the printers for one PRIM. When rtrace_prim picks a PRIM for tracing,
// s_rt_prim stays set until ge_prim_trace_end, and the triangle and clip calls in between add
// their lines. Nearly all output is limited by counters at file scope or in g_ge_trace, so the
// printers depend on what earlier calls have already used up.
GePrimTraceSwitches g_ge_prim_trace;

namespace {

// Makes ge_prim_trace_read work only once. ge_prim_trace_reset clears it, so that the next read
// looks at the switches again.
bool s_read = false;

// SR_GEDUMP
u32 s_dump_prims = 0, s_dump_xform = 0, s_dump_texspr = 0;
// SR_GEWATCH
u32 s_watch_after = 0, s_watch_limit = 240, s_watch_spr = 0, s_watch_xform = 0;
// SR_GEMAT
u32 s_gemat = 0;
// SR_RTRACE
u32 s_rt_frames_max = 2;
// s_rt_have_frame tells "no frame seen yet" from frame 0, since s_rt_frame also starts at 0.
// s_rt_frame_on keeps one decision for the whole frame. s_rt_prim is true only while a traced
// triangle PRIM is open.
bool s_rt_have_frame = false, s_rt_frame_on = false, s_rt_prim = false;
// s_rt_prims starts again with each new frame, s_rt_tridec with each traced PRIM.
u32 s_rt_frame = 0, s_rt_prims = 0, s_rt_tridec = 0;
bool s_pixwho = false;
int s_pix_x = 0, s_pix_y = 0;
// The statistics as they stood when the traced PRIM began; ge_prim_trace_end prints the
// differences from them.
GeStat s_rt_stat0;
// SR_TEXDUMP
GeTexelReader s_texel_reader = nullptr;
// Only the first s_tex_seen_n entries count. A texture is known by its address alone, so new
// contents at the same address are not dumped again.
u32 s_tex_seen[32];
u32 s_tex_seen_n = 0;
// SR_VDUMP
struct VdumpEntry {
  // printed counts the dumps of this vertex type within window, a span of 60 frames.
  u32 vtype, window, printed;
};
VdumpEntry s_vdump[16];
u32 s_vdump_n = 0;
// SR_GESTAT: the "GE3D" signatures printed this period (their number is the budget).
u32 s_ge3d_sig[48];

// Gives the fallback for an unset or empty switch. Base 0 accepts hexadecimal and octal, so "0x10"
// gives 16 and "010" gives 8. Text without a leading number gives 0, not the fallback.
u32 env_u32(Switch s, u32 fallback) {
  const char* v = switch_value(s);
  if (!v || !*v) return fallback;
  return (u32)std::strtoul(v, nullptr, 0);
}

// The index is the decision number, and ge_prim_trace_end prints its counts in this same order, so
// the table, the numbers and that line must change together.
constexpr const char* k_decision_names[8] = {"DRAW",       "drop-oor",     "drop-wneg",  "drop-zout",
                                             "drop-zsame", "drop-nearall", "drop-cwlow", "CLIP"};

void print_mat(const char* label, const f32* m, int n) {
  std::fprintf(stderr, "  %s:", label);
  for (int i = 0; i < n; ++i) std::fprintf(stderr, " %.4g", (double)m[i]);
  std::fputc('\n', stderr);
}

// Treats p as a row vector with an implied fourth component of 1; the translation is in m[9] to
// m[11]. With an identity rotation and m[9] = 5, (1,2,3) becomes (6,2,3). o must not overlap p,
// because o[0] is written before p[0] is last read.
void mul34(const f32* m, const f32* p, f32* o) {
  o[0] = p[0] * m[0] + p[1] * m[3] + p[2] * m[6] + m[9];
  o[1] = p[0] * m[1] + p[1] * m[4] + p[2] * m[7] + m[10];
  o[2] = p[0] * m[2] + p[1] * m[5] + p[2] * m[8] + m[11];
}

f32 vp_f(u32 raw) { return ge_float24(raw); }
// The low 16 bits are fixed point with four fraction bits: 0x7800 is 30720, which gives 1920.0.
f32 off_x() { return (f32)(g_ge.offset_x & 0xFFFF) / 16.0f; }
f32 off_y() { return (f32)(g_ge.offset_y & 0xFFFF) / 16.0f; }

// The index format comes from the current GE state and not from l, so l must be the layout of
// g_ge.vertex_type.
u32 vertex_addr(const GeVertexLayout& l, u32 vbase, u32 ibase, u32 i) {
  return ge_vertex_address(l, ge_vtype_index_format(g_ge.vertex_type), vbase, ibase, i);
}

void gedump_prim(const GeVertexLayout& l, u32 word, u32 vbase, u32 ibase) {
  // Both counters advance before the limit is tested, so the nthrough and nxform totals include
  // the PRIMs that were not printed.
  ++s_dump_prims;
  if (!l.through) ++s_dump_xform;
  // The first 40 PRIMs all print. After that only transformed ones do, up to the 19th, so a start
  // full of through-mode PRIMs cannot hide the first 3D ones.
  if (s_dump_prims > 40 && (l.through || s_dump_xform > 19)) return;
  std::fprintf(stderr,
               "GE PRIM type=%u count=%u vtype=0x%06x through=%u idx=%u tex=%u tfmt=%u fb=0x%08x vaddr=0x%08x "
               "iaddr=0x%08x nthrough=%u nxform=%u\n",
               (word >> 16) & 7, word & 0xFFFF, g_ge.vertex_type, l.through, ge_vtype_index_format(g_ge.vertex_type),
               g_ge.tex_enable, g_ge.tex_format, ge_framebuffer(), vbase, ibase, s_dump_prims - s_dump_xform,
               s_dump_xform);
}

void watch_xform(u32 word) {
  // PRIMs before the starting frame do not use up the limit. Sprites have a counter of their own,
  // so neither kind can crowd out the other.
  if (ge_frame() < s_watch_after || s_watch_xform >= s_watch_limit) return;
  ++s_watch_xform;
  std::fprintf(stderr,
               "GEWATCH frame=%u xform type=%u count=%u vtype=0x%06x tex=%u/0x%08x light=%u fog=%u cull=%u clip=%u "
               "z=%u/%u/%u blend=%u/0x%06x\n",
               ge_frame(), (word >> 16) & 7, word & 0xFFFF, g_ge.vertex_type, g_ge.tex_enable, g_ge.tex_addr,
               g_ge.lighting_enable, g_ge.fog_enable, g_ge.cull_enable, g_ge.clip_enable, g_ge.z_test_enable,
               g_ge.z_func, g_ge.z_write_mask, g_ge.blend_enable, g_ge.blend_mode);
}

// Prints the matrices and then takes the PRIM's first vertex through them by hand, so each stage
// from model to clip space can be compared.
void gemat(const GeVertexLayout& l, u32 word, u32 vbase, u32 ibase) {
  if (s_gemat >= 16) return;
  ++s_gemat;
  std::fprintf(stderr, "GEMAT frame=%u type=%u count=%u vtype=0x%06x\n", ge_frame(), (word >> 16) & 7, word & 0xFFFF,
               g_ge.vertex_type);
  print_mat("world", g_ge.world, 12);
  print_mat("view ", g_ge.view, 12);
  print_mat("proj ", g_ge.proj, 16);
  std::fprintf(stderr, "  vp   : xs=%g ys=%g zs=%g xc=%g yc=%g zc=%g off=(%g,%g)\n", (double)vp_f(g_ge.vp_x_scale),
               (double)vp_f(g_ge.vp_y_scale), (double)vp_f(g_ge.vp_z_scale), (double)vp_f(g_ge.vp_x_center),
               (double)vp_f(g_ge.vp_y_center), (double)vp_f(g_ge.vp_z_center), (double)off_x(), (double)off_y());
  // An empty PRIM has no first vertex to read, so only the matrices are printed.
  if ((word & 0xFFFF) == 0) return;
  u32 a = vertex_addr(l, vbase, ibase, 0);
  f32 mp[3], wp[3], vw[3], cp[4];
  read_pos(a, l, mp[0], mp[1], mp[2]);
  // Skinning changes the model position in place, so it has to come before the world matrix is
  // applied.
  if (l.weight_count) {
    f32 w[kGeMaxWeights];
    read_weights(a, l, w);
    ge_skin_pos(w, l.weight_count, mp[0], mp[1], mp[2]);
  }
  mul34(g_ge.world, mp, wp);
  mul34(g_ge.view, wp, vw);
  const f32* p = g_ge.proj;
  for (int c = 0; c < 4; ++c) cp[c] = vw[0] * p[c] + vw[1] * p[4 + c] + vw[2] * p[8 + c] + p[12 + c];
  std::fprintf(stderr, "  model: (%.4g,%.4g,%.4g)\n  world: (%.4g,%.4g,%.4g)\n  view : (%.4g,%.4g,%.4g)\n",
               (double)mp[0], (double)mp[1], (double)mp[2], (double)wp[0], (double)wp[1], (double)wp[2], (double)vw[0],
               (double)vw[1], (double)vw[2]);
  // The mark depends only on w being zero or negative here; it does not report a decision of the
  // front end.
  std::fprintf(stderr, "  clip : (%.4g,%.4g,%.4g,%.4g)%s\n", (double)cp[0], (double)cp[1], (double)cp[2], (double)cp[3],
               cp[3] <= 0.0f ? "  << NEAR-REJECTED" : "");
}

void rtrace_prim(u32 word) {
  const u32 frame = ge_frame();
  // The first transformed PRIM of a new frame decides whether the whole frame is traced. With a
  // limit of 2, rt_frames values 0 and 1 pass and the third such frame stays off. Frames without a
  // transformed PRIM never get here and use up nothing.
  if (!s_rt_have_frame || frame != s_rt_frame) {
    s_rt_have_frame = true;
    s_rt_frame = frame;
    s_rt_prims = 0;
    s_rt_frame_on = g_ge_trace.rt_frames < s_rt_frames_max;
    if (s_rt_frame_on) {
      ++g_ge_trace.rt_frames;
      std::fprintf(stderr, "RTRACE f=%u BEGIN\n", frame);
    }
  }
  if (!s_rt_frame_on || s_rt_prims >= 4000) return;
  ++s_rt_prims;
  const u32 type = (word >> 16) & 7;
  // Only lists, strips and fans (3, 4 and 5) are traced. Other types still count towards the 4000
  // PRIMs of the frame, but leave s_rt_prim false.
  if (type < 3 || type > 5) return;
  s_rt_prim = true;
  s_rt_tridec = 0;
  // Must be taken before the PRIM is drawn, or the differences at the end would miss part of its
  // work.
  s_rt_stat0 = g_ge_stat;
  std::fprintf(stderr,
               "TRIDRW f=%u type=%u count=%u vtype=0x%06x clip=%u cull=%u/%u clear=%u/0x%03x z=%u/%u/%u zr=[%u,%u] "
               "blend=%u/0x%06x fix=%06x/%06x atest=%u/0x%06x tex=%u/0x%08x fmt=%u %ux%u func=0x%06x light=%u "
               "fog=%u shade=%u fb=0x%08x/%u fmt=%u zb=0x%08x/%u scissor=(%u,%u)-(%u,%u)\n",
               ge_frame(), type, word & 0xFFFF, g_ge.vertex_type, g_ge.clip_enable, g_ge.cull_enable, g_ge.front_face,
               g_ge.clear_mode, g_ge.clear_word & 0x700, g_ge.z_test_enable, g_ge.z_func, g_ge.z_write_mask, g_ge.min_z,
               g_ge.max_z, g_ge.blend_enable, g_ge.blend_mode, g_ge.blend_fix_a, g_ge.blend_fix_b,
               g_ge.alpha_test_enable, g_ge.alpha_test, g_ge.tex_enable, g_ge.tex_addr, g_ge.tex_format, g_ge.tex_width,
               g_ge.tex_height, g_ge.tex_func, g_ge.lighting_enable, g_ge.fog_enable, g_ge.shade_model,
               ge_framebuffer(), g_ge.fb_width, g_ge.fb_format, g_ge.z_ptr, g_ge.z_width, g_ge.scissor_x1,
               g_ge.scissor_y1, g_ge.scissor_x2, g_ge.scissor_y2);
}

void texdump() {
  if (!s_texel_reader || !g_ge.tex_enable || g_ge.tex_addr == 0) return;
  for (u32 i = 0; i < s_tex_seen_n; ++i)
    if (s_tex_seen[i] == g_ge.tex_addr) return;
  if (s_tex_seen_n >= 32) return;
  // Recorded before the size check and the file opening, so a texture that fails either one takes
  // a slot and is not tried again at every PRIM.
  s_tex_seen[s_tex_seen_n++] = g_ge.tex_addr;
  const int w = (int)g_ge.tex_width, h = (int)g_ge.tex_height;
  if (w < 1 || w > 512 || h < 1 || h > 512) return;
  char rgb_name[64], a_name[64];
  // PPM has no alpha channel, so alpha goes to a grey image of its own beside the colour one.
  std::snprintf(rgb_name, sizeof rgb_name, "tex_%08x_f%u_%dx%d.ppm", g_ge.tex_addr, g_ge.tex_format, w, h);
  std::snprintf(a_name, sizeof a_name, "tex_%08x_f%u_%dx%d_a.pgm", g_ge.tex_addr, g_ge.tex_format, w, h);
  FILE* rgb = std::fopen(rgb_name, "wb");
  FILE* alpha = std::fopen(a_name, "wb");
  // Texels are written only if both files opened; if just one did, it is still closed below.
  if (rgb && alpha) {
    std::fprintf(rgb, "P6\n%d %d\n255\n", w, h);
    std::fprintf(alpha, "P5\n%d %d\n255\n", w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        int r, g, b, a;
        s_texel_reader(x, y, r, g, b, a);
        const unsigned char px[3] = {(unsigned char)r, (unsigned char)g, (unsigned char)b};
        std::fwrite(px, 1, 3, rgb);
        std::fputc(a, alpha);
      }
    }
  }
  if (rgb) std::fclose(rgb);
  if (alpha) std::fclose(alpha);
  if (rgb && alpha) std::fprintf(stderr, "TEXDUMP f=%u wrote %s\n", ge_frame(), rgb_name);
}

void vdump(const GeVertexLayout& l, u32 word, u32 vbase, u32 ibase) {
  // Frames 0 to 59 are window 0 and frame 60 starts window 1. Each vertex type may print twice per
  // window, so a long run keeps giving fresh samples.
  const u32 window = ge_frame() / 60;
  VdumpEntry* e = nullptr;
  for (u32 i = 0; i < s_vdump_n; ++i)
    if (s_vdump[i].vtype == g_ge.vertex_type) e = &s_vdump[i];
  if (!e) {
    // Only the first 16 different vertex types get an entry; later ones are never dumped until a
    // reset.
    if (s_vdump_n >= 16) return;
    e = &s_vdump[s_vdump_n++];
    *e = {g_ge.vertex_type, window, 0};
  }
  if (e->window != window) {
    e->window = window;
    e->printed = 0;
  }
  if (e->printed >= 2) return;
  ++e->printed;
  std::fprintf(stderr,
               "VDUMP f=%u vtype=0x%06x type=%u count=%u stride=%d w=%d/%u/%u tc=%d/%u col=%d/%u nrm=%d/%u pos=%d/%u "
               "through=%u light=%u shade=%u fog=%u tmm=0x%03x\n",
               ge_frame(), g_ge.vertex_type, (word >> 16) & 7, word & 0xFFFF, l.stride, l.weight_off, l.weight_fmt,
               l.weight_count, l.tc_off, l.tc_fmt, l.col_off, l.col_fmt, l.nrm_off, l.nrm_fmt, l.pos_off, l.pos_fmt,
               l.through, g_ge.lighting_enable, g_ge.shade_model, g_ge.fog_enable, g_ge.tex_map_mode & 0x3FF);
  if (l.weight_count) print_mat("bone0", g_ge.bone, 12);
  // At most six vertices are shown, and fewer when the PRIM has fewer, so no vertex beyond its
  // count is read.
  const u32 n = (word & 0xFFFF) < 6 ? (word & 0xFFFF) : 6;
  for (u32 i = 0; i < n; ++i) {
    u32 a = vertex_addr(l, vbase, ibase, i);
    std::fprintf(stderr, "  v%u @%08x:", i, a);
    // Cuts the raw bytes at 32 per vertex; the decoded values after them still come from the whole
    // vertex.
    u32 bytes = l.stride < 32 ? (u32)l.stride : 32;
    for (u32 k = 0; k < bytes; ++k) std::fprintf(stderr, " %02x", load<u8>(ge_ram(), a + k));
    f32 x, y, z, u, v, nx, ny, nz;
    s32 r, g, b, al;
    read_pos(a, l, x, y, z);
    read_uv(a, l, u, v);
    read_color(a, l, r, g, b, al);
    read_nrm(a, l, nx, ny, nz);
    std::fprintf(stderr, " pos=(%.4g,%.4g,%.4g) uv=(%.4g,%.4g) rgba=(%d,%d,%d,%d) nrm=(%.3g,%.3g,%.3g)", (double)x,
                 (double)y, (double)z, (double)u, (double)v, r, g, b, al, (double)nx, (double)ny, (double)nz);
    if (!l.through) {
      const u32 xform = g_ge_stat.xform;  // the dump is not counted
      GeClipVertex c;
      transform_vtx_clip(a, l, c);
      g_ge_stat.xform = xform;
      std::fprintf(stderr,
                   " clip=(%.4g,%.4g,%.4g,%.4g) scr=(%.1f,%.1f,%.0f) uvt=(%.2f,%.2f) lit=(%d,%d,%d,%d) fog=%.3f",
                   (double)c.x, (double)c.y, (double)c.z, (double)c.w, (double)c.sx, (double)c.sy, (double)c.sz,
                   (double)c.u, (double)c.v, c.r, c.g, c.b, c.a, (double)c.fog);
    }
    std::fputc('\n', stderr);
  }
}

void ge3d(u32 word) {
  // The type is below 8, so type and count do not overlap: type 3 with count 6 gives 3 + 48 = 51.
  // The other fields are mixed in by XOR, so two different states can share a signature, and then
  // only the first prints.
  const u32 sig = (((word >> 16) & 7) + 8 * (word & 0xFFFF)) ^ (g_ge.vertex_type << 13) ^ g_ge.tex_addr ^
                  (g_ge.tex_enable ? 0x80000000u : 0);
  // A reference to the shared counter, which is both the length of the list and the budget.
  // Setting it to 0 elsewhere empties the list, and the old entries are overwritten.
  u32& n = g_ge_trace.ge3d;
  for (u32 i = 0; i < n && i < 48; ++i)
    if (s_ge3d_sig[i] == sig) return;
  if (n >= 48) return;
  s_ge3d_sig[n++] = sig;
  std::fprintf(stderr,
               "GE3D f=%u type=%u count=%u vtype=0x%06x tex=%u/0x%08x fmt=%u %ux%u light=%u fog=%u blend=%u/0x%06x "
               "atest=%u/0x%06x z=%u/%u/%u cull=%u/%u clip=%u tmm=0x%03x\n",
               ge_frame(), (word >> 16) & 7, word & 0xFFFF, g_ge.vertex_type, g_ge.tex_enable, g_ge.tex_addr,
               g_ge.tex_format, g_ge.tex_width, g_ge.tex_height, g_ge.lighting_enable, g_ge.fog_enable,
               g_ge.blend_enable, g_ge.blend_mode, g_ge.alpha_test_enable, g_ge.alpha_test, g_ge.z_test_enable,
               g_ge.z_func, g_ge.z_write_mask, g_ge.cull_enable, g_ge.front_face, g_ge.clip_enable,
               g_ge.tex_map_mode & 0x3FF);
  if (!g_ge.lighting_enable) return;
  std::fprintf(stderr,
               "GE3D+ f=%u lights=%u%u%u%u types=%03x/%03x/%03x/%03x amb=0x%06x/%02x mat=0x%06x dif=0x%06x "
               "specular=0x%06x emi=0x%06x upd=%u pow=%g\n",
               ge_frame(), g_ge.light_enable[0], g_ge.light_enable[1], g_ge.light_enable[2], g_ge.light_enable[3],
               g_ge.light_type[0], g_ge.light_type[1], g_ge.light_type[2], g_ge.light_type[3], g_ge.ambient_color,
               g_ge.ambient_alpha, g_ge.mat_color, g_ge.mat_diffuse, g_ge.mat_specular, g_ge.mat_emissive,
               g_ge.mat_update, (double)g_ge.mat_spec_power);
}

}  // namespace

void ge_prim_trace_read() {
  if (s_read) return;
  s_read = true;
  GePrimTraceSwitches& t = g_ge_prim_trace;
  // Only the presence of a value counts for these flags; its text is not looked at here.
  t.gedump = switch_value(Switch::SR_GEDUMP) != nullptr;
  t.gewatch = switch_value(Switch::SR_GEWATCH) != nullptr;
  t.gemat = switch_value(Switch::SR_GEMAT) != nullptr;
  t.rtrace = switch_value(Switch::SR_RTRACE) != nullptr;
  t.texdump = switch_value(Switch::SR_TEXDUMP) != nullptr;
  t.vdump = switch_value(Switch::SR_VDUMP) != nullptr;
  t.gestat = ge_stat_enabled();
  t.any = t.gedump || t.gewatch || t.gemat || t.rtrace || t.texdump || t.vdump || t.gestat;
  s_watch_after = env_u32(Switch::SR_GEWATCH_AFTER, 0);
  const char* lim = switch_value(Switch::SR_GEWATCH_LIMIT);
  // A limit below 1, or text that is not a number, falls back to 240, so a limit of "0" does not
  // silence the output. The frame limit below works the same way with 2.
  long l = lim ? std::strtol(lim, nullptr, 0) : 240;
  s_watch_limit = l < 1 ? 240 : (u32)l;
  const char* fr = switch_value(Switch::SR_RTRACE_FRAMES);
  long f = fr ? std::strtol(fr, nullptr, 0) : 2;
  s_rt_frames_max = f < 1 ? 2 : (u32)f;
  const char* pw = switch_value(Switch::SR_PIXWHO);
  // Both coordinates are needed: "100,50" turns the probe on, while "100" reads only one number
  // and leaves it off.
  s_pixwho = pw && std::sscanf(pw, "%d,%d", &s_pix_x, &s_pix_y) == 2;
}

// The texel reader stays installed, because it is set by the program and not by a switch.
void ge_prim_trace_reset() {
  s_read = false;
  g_ge_prim_trace = GePrimTraceSwitches{};
  s_dump_prims = s_dump_xform = s_dump_texspr = 0;
  s_watch_spr = s_watch_xform = 0;
  s_gemat = 0;
  s_rt_have_frame = s_rt_frame_on = s_rt_prim = false;
  s_rt_frame = s_rt_prims = s_rt_tridec = 0;
  s_tex_seen_n = 0;
  s_vdump_n = 0;
}

void ge_prim_trace_set_texel_reader(GeTexelReader reader) { s_texel_reader = reader; }

const char* ge_prim_decision_name(int d) { return d >= 0 && d < 8 ? k_decision_names[d] : "?"; }

void ge_prim_trace_begin(const GeVertexLayout& l, u32 word, u32 vbase, u32 ibase) {
  const GePrimTraceSwitches& t = g_ge_prim_trace;
  // Cleared first, so a PRIM that returns early or is not traced cannot inherit the state of an
  // earlier one.
  s_rt_prim = false;
  if (t.gedump) gedump_prim(l, word, vbase, ibase);
  if (t.vdump) vdump(l, word, vbase, ibase);
  // Through-mode PRIMs stop here; the printers below report transform state or keep budgets meant
  // for transformed PRIMs.
  if (l.through) return;
  if (t.gewatch) watch_xform(word);
  if (t.gemat) gemat(l, word, vbase, ibase);
  if (t.rtrace) rtrace_prim(word);
  if (t.texdump) texdump();
  if (t.gestat) ge3d(word);
}

bool ge_prim_trace_tris() { return s_rt_prim; }

// Prints the first 12 triangles of a PRIM, and beyond them only those near the probed pixel. v
// must point to three records. s_rt_prim is not tested here, so the caller has to ask
// ge_prim_trace_tris first.
void ge_prim_trace_tri(u32 index, int d, const GeClipVertex* v) {
  bool probe = false;
  if (s_pixwho) {
    const f32 ox = off_x(), oy = off_y();
    f32 x0 = v[0].sx, x1 = v[0].sx, y0 = v[0].sy, y1 = v[0].sy;
    for (int k = 1; k < 3; ++k) {
      if (v[k].sx < x0) x0 = v[k].sx;
      if (v[k].sx > x1) x1 = v[k].sx;
      if (v[k].sy < y0) y0 = v[k].sy;
      if (v[k].sy > y1) y1 = v[k].sy;
    }
    // sx and sy still include the screen offset, so it is added to the pixel. The test uses the
    // bounding box widened by one pixel: pixel 100 with offset 1920 is 2020, which matches a box
    // starting at 2021. A match therefore does not prove that the triangle covers the pixel.
    const f32 px = (f32)s_pix_x + ox, py = (f32)s_pix_y + oy;
    probe = px >= x0 - 1.0f && px <= x1 + 1.0f && py >= y0 - 1.0f && py <= y1 + 1.0f;
  }
  if (s_rt_tridec >= 12 && !probe) return;
  ++s_rt_tridec;
  std::fprintf(stderr, "TRIDEC f=%u i=%u %s", ge_frame(), index, ge_prim_decision_name(d));
  for (int k = 0; k < 3; ++k)
    std::fprintf(stderr, " %c(%.1f,%.1f,%.0f w=%.4g r=%d f=%d/%d)", 'A' + k, (double)v[k].sx, (double)v[k].sy,
                 (double)v[k].sz, (double)v[k].w, v[k].range, v[k].far_flag, v[k].near_flag);
  std::fprintf(stderr, "%s\n", probe ? " PROBE" : "");
}

void ge_prim_trace_clip(int m, const GeClipVertex* out, const int* bad, const GeScreenVertex* s) {
  // Reads the count that ge_prim_trace_tri advances and does not add to it, so that call must come
  // first for the same triangle.
  if (s_rt_tridec >= 14) return;
  std::fprintf(stderr, "TRICLP f=%u n=%d", ge_frame(), m);
  for (int k = 0; k < m; ++k) {
    // For a bad vertex the screen record is not read; its clip w is printed instead.
    if (bad[k]) {
      std::fprintf(stderr, " [%d bad w=%.4g]", k, (double)out[k].w);
    } else {
      std::fprintf(stderr, " [%d (%.1f,%.1f,%.0f)]", k, (double)s[k].x, (double)s[k].y, (double)s[k].z);
    }
  }
  std::fputc('\n', stderr);
}

// dec must hold eight counts, in the order of the decision names. Does nothing unless this PRIM
// was traced, so it may be called after any PRIM.
void ge_prim_trace_end(const u32* dec) {
  if (!s_rt_prim) return;
  s_rt_prim = false;
  const GeStat& a = s_rt_stat0;
  const GeStat& b = g_ge_stat;
  // The statistics keep running across PRIMs, so only differences belong to this one: tri3d at 100
  // before and 130 now prints 30.
  std::fprintf(stderr,
               "TRIDRW+ f=%u draw=%u oor=%u wneg=%u zout=%u zsame=%u nearall=%u cwlow=%u clip=%u tri3d=%u cull=%u "
               "px3d=%u zfail=%u afail=%u\n",
               ge_frame(), dec[0], dec[1], dec[2], dec[3], dec[4], dec[5], dec[6], dec[7], b.tri3d - a.tri3d,
               b.cull - a.cull, b.px3d - a.px3d, b.zfail - a.zfail, b.afail - a.afail);
}

void ge_prim_trace_sprite(const GeScreenVertex& a, const GeScreenVertex& b, bool indexed) {
  const GePrimTraceSwitches& t = g_ge_prim_trace;
  if (t.gedump && g_ge.tex_enable && !g_ge.clear_mode && s_dump_texspr < 12) {
    ++s_dump_texspr;
    std::fprintf(stderr,
                 "  texspr x=[%.1f,%.1f] y=[%.1f,%.1f] u=[%.1f,%.1f] v=[%.1f,%.1f] tex=0x%08x %ux%u fmt=%u "
                 "rgba=(%d,%d,%d,%d)\n",
                 (double)a.x, (double)b.x, (double)a.y, (double)b.y, (double)a.u, (double)b.u, (double)a.v, (double)b.v,
                 g_ge.tex_addr, g_ge.tex_width, g_ge.tex_height, g_ge.tex_format, b.r, b.g, b.b, b.a);
  }
  if (!t.gewatch || ge_frame() < s_watch_after || s_watch_spr >= s_watch_limit) return;
  // The corners may come in either order, so the size is taken as an absolute difference.
  const f32 w = b.x > a.x ? b.x - a.x : a.x - b.x;
  const f32 h = b.y > a.y ? b.y - a.y : a.y - b.y;
  // Small sprites are skipped without using the limit: 64 by 64 is 4096 and prints, 64 by 63 is
  // 4032 and does not. Indexed sprites print at any size.
  if (!indexed && w * h < 4096.0f) return;
  ++s_watch_spr;
  std::fprintf(stderr,
               "GEWATCH frame=%u spr rect=(%.1f,%.1f)-(%.1f,%.1f) uv=(%.1f,%.1f)-(%.1f,%.1f) rgba0=(%d,%d,%d,%d) "
               "rgba1=(%d,%d,%d,%d) tex=%u/0x%08x blend=%u/0x%06x fix=%06x/%06x idx=%d\n",
               ge_frame(), (double)a.x, (double)a.y, (double)b.x, (double)b.y, (double)a.u, (double)a.v, (double)b.u,
               (double)b.v, a.r, a.g, a.b, a.a, b.r, b.g, b.b, b.a, g_ge.tex_enable, g_ge.tex_addr, g_ge.blend_enable,
               g_ge.blend_mode, g_ge.blend_fix_a, g_ge.blend_fix_b, indexed ? 1 : 0);
}

// Prints only three times until g_ge_trace.neardump is set back. The raw position belongs to the
// vertex at addr alone and is shown before any skinning, while the two w values cover both ends.
void ge_prim_trace_neardump(u32 addr, const GeVertexLayout& l, const GeClipVertex& a, const GeClipVertex& b) {
  if (g_ge_trace.neardump >= 3) return;
  ++g_ge_trace.neardump;
  f32 x, y, z;
  read_pos(addr, l, x, y, z);
  std::fprintf(stderr, "NEARDUMP f=%u raw=(%.4g,%.4g,%.4g) w=(%.4g,%.4g)\n", ge_frame(), (double)x, (double)y,
               (double)z, (double)a.w, (double)b.w);
  print_mat("world", g_ge.world, 12);
  print_mat("view ", g_ge.view, 12);
  print_mat("proj ", g_ge.proj, 16);
}
