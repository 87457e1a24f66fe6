// Counters of the software GE (see ge_stats.h).
#include "runtime/ge/frontend/ge_stats.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "runtime/platform/switches.h"

GE_COUNTER GeStat g_ge_stat{};
GE_COUNTER GeAtexEntry g_ge_atex[kGeAtexEntries]{};
GE_COUNTER int g_ge_in3d = 0;
GeTraceBudget g_ge_trace;

u64 g_prof_prim_tk = 0;
u64 g_prof_xform_tk = 0;
u64 g_prof_gpu_tk = 0;
u64 g_prof_tex_tk = 0;
u64 g_prof_rback_tk = 0;
u64 g_prof_wait_tk = 0;
u32 g_prof_wait_n = 0;

u32 g_ge_prim_count = 0;
GE_COUNTER u64 g_ge_pixels = 0;
GE_COUNTER u64 g_list_writes = 0;
GE_COUNTER u64 g_list_nonblack = 0;
GE_COUNTER u64 g_list_clearpx = 0;
GE_COUNTER u64 g_tex_samples = 0;
GE_COUNTER u64 g_tex_nonzero = 0;

namespace {
int s_gestat = -1;  // SR_GESTAT, -1 until read
}  // namespace

// Looks the switch up on the first call and keeps 0 or 1 in place of the -1, so a later change of
// the switch goes unseen until ge_stat_switch_reset().
bool ge_stat_enabled() {
  if (s_gestat < 0) s_gestat = switch_value(Switch::SR_GESTAT) != nullptr;
  return s_gestat != 0;
}

void ge_stat_switch_reset() { s_gestat = -1; }

namespace {

// n more pixels written to the framebuffer at fb_addr.
void note_fb(u32 fb_addr, u32 n) {
  for (int i = 0; i < 4; ++i) {
    // A slot is in use when its pixel count is not 0. The address alone cannot tell, as cleared
    // slots hold address 0. Slots fill from the front, and a fifth address finds none and is
    // dropped.
    if (g_ge_stat.fb_addr[i] == fb_addr && g_ge_stat.fb_px[i] != 0) {
      g_ge_stat.fb_px[i] += n;
      return;
    }
    if (g_ge_stat.fb_px[i] == 0) {
      g_ge_stat.fb_addr[i] = fb_addr;
      g_ge_stat.fb_px[i] = n;
      return;
    }
  }
}

// fail and pass more alpha tests with the texture at tex_addr (at least one of them).
void note_atest(u32 tex_addr, u32 fail, u32 pass) {
  for (GeAtexEntry& e : g_ge_atex) {
    // An entry without tests is free: it takes this address and so passes the next check. With all
    // 16 entries taken by other textures, the tests go uncounted.
    if (e.fail + e.pass == 0) e.tex_addr = tex_addr;
    if (e.tex_addr != tex_addr) continue;
    e.fail += fail;
    e.pass += pass;
    return;
  }
}

}  // namespace

void ge_stat_note_fb(u32 fb_addr) { note_fb(fb_addr, 1); }

void ge_stat_note_atest(u32 tex_addr, bool pass) { note_atest(tex_addr, pass ? 0 : 1, pass ? 1 : 0); }

void ge_counters_take(GeCounterSet& out) {
  out.stat = g_ge_stat;
  std::memcpy(out.atex, g_ge_atex, sizeof g_ge_atex);
  out.pixels = g_ge_pixels;
  out.writes = g_list_writes;
  out.nonblack = g_list_nonblack;
  out.clearpx = g_list_clearpx;
  out.tex_samples = g_tex_samples;
  out.tex_nonzero = g_tex_nonzero;
  std::memset(&g_ge_stat, 0, sizeof g_ge_stat);
  std::memset(g_ge_atex, 0, sizeof g_ge_atex);
  g_ge_pixels = g_list_writes = g_list_nonblack = g_list_clearpx = g_tex_samples = g_tex_nonzero = 0;
}

void ge_counters_add(const GeCounterSet& in) {
  // Every field of GeStat is a count except the framebuffer addresses, which go by note_fb.
  static_assert(offsetof(GeStat, fb_px) == offsetof(GeStat, fb_addr) + sizeof(GeStat::fb_addr));
  u32 sum[sizeof(GeStat) / 4];
  std::memcpy(sum, &g_ge_stat, sizeof sum);
  const u32* add = reinterpret_cast<const u32*>(&in.stat);
  // Indices in 32-bit words: fb_addr starts at 16 and fb_px ends before 24, so the loop sums words
  // 0-15 and 24-30.
  constexpr size_t fb_first = offsetof(GeStat, fb_addr) / 4, fb_end = offsetof(GeStat, fb_px) / 4 + 4;
  for (size_t i = 0; i < sizeof(GeStat) / 4; ++i) {
    if (i < fb_first || i >= fb_end) sum[i] += add[i];
  }
  // Stored before the note_fb() calls, which change g_ge_stat itself; storing the sums afterwards
  // would put the old framebuffer slots back.
  std::memcpy(&g_ge_stat, sum, sizeof sum);
  for (int i = 0; i < 4; ++i) {
    // Matched by address, not by slot: 5 pixels for an address that already has 10 here make 15,
    // whichever slot each set keeps it in.
    if (in.stat.fb_px[i] != 0) note_fb(in.stat.fb_addr[i], in.stat.fb_px[i]);
  }
  for (const GeAtexEntry& e : in.atex) {
    if (e.fail + e.pass != 0) note_atest(e.tex_addr, e.fail, e.pass);
  }
  g_ge_pixels += in.pixels;
  g_list_writes += in.writes;
  g_list_nonblack += in.nonblack;
  g_list_clearpx += in.clearpx;
  g_tex_samples += in.tex_samples;
  g_tex_nonzero += in.tex_nonzero;
}

// Clears the calling thread's copies only, and leaves the run totals such as g_ge_pixels and
// g_tex_samples counting.
void ge_stat_reset() {
  std::memset(&g_ge_stat, 0, sizeof g_ge_stat);
  std::memset(g_ge_atex, 0, sizeof g_ge_atex);
  g_ge_trace = GeTraceBudget{};
}
