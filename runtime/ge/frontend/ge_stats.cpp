// Counters of the software GE (see ge_stats.h).
#include "runtime/ge/frontend/ge_stats.h"

#include <cstdlib>
#include <cstring>

#include "runtime/platform/switches.h"

GeStat g_ge_stat;
GeAtexEntry g_ge_atex[kGeAtexEntries];
int g_ge_in3d = 0;
GeTraceBudget g_ge_trace;

u64 g_prof_prim_tk = 0;
u64 g_prof_xform_tk = 0;
u64 g_prof_gpu_tk = 0;
u64 g_prof_tex_tk = 0;
u64 g_prof_rback_tk = 0;
u64 g_prof_wait_tk = 0;
u32 g_prof_wait_n = 0;

u32 g_ge_prim_count = 0;
u64 g_ge_pixels = 0;
u64 g_list_writes = 0;
u64 g_list_nonblack = 0;
u64 g_list_clearpx = 0;
u64 g_tex_samples = 0;
u64 g_tex_nonzero = 0;

namespace {
int s_gestat = -1;  // SR_GESTAT, -1 until read
}  // namespace

bool ge_stat_enabled() {
  if (s_gestat < 0) s_gestat = switch_value(Switch::SR_GESTAT) != nullptr;
  return s_gestat != 0;
}

void ge_stat_switch_reset() { s_gestat = -1; }

void ge_stat_note_fb(u32 fb_addr) {
  for (int i = 0; i < 4; ++i) {
    if (g_ge_stat.fb_addr[i] == fb_addr && g_ge_stat.fb_px[i] != 0) {
      ++g_ge_stat.fb_px[i];
      return;
    }
    if (g_ge_stat.fb_px[i] == 0) {
      g_ge_stat.fb_addr[i] = fb_addr;
      g_ge_stat.fb_px[i] = 1;
      return;
    }
  }
}

void ge_stat_note_atest(u32 tex_addr, bool pass) {
  for (GeAtexEntry& e : g_ge_atex) {
    if (e.fail + e.pass == 0) e.tex_addr = tex_addr;
    if (e.tex_addr != tex_addr) continue;
    if (pass) {
      ++e.pass;
    } else {
      ++e.fail;
    }
    return;
  }
}

void ge_stat_reset() {
  std::memset(&g_ge_stat, 0, sizeof g_ge_stat);
  std::memset(g_ge_atex, 0, sizeof g_ge_atex);
  g_ge_trace = GeTraceBudget{};
}
