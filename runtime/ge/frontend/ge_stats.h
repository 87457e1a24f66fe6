// Counters of the software GE: the run totals reported at exit and the SR_GESTAT period
// statistics that the drawing code increments and the periodic report prints and clears.
//
// The counters the pixel pipeline and the texture unit touch are per thread: the rasteriser's
// worker threads count into their own copies, and the drawing thread adds them to its own
// (ge_counters_take, ge_counters_add) once a primitive is done. The drawing thread's copies
// are the totals everything else reads.
#pragma once
#include "runtime/core/types.h"

// The counters live in the program itself (the GE is a static library), so each thread's copy
// is at a fixed offset from its thread pointer: one instruction per count.
#define GE_COUNTER thread_local constinit __attribute__((tls_model("local-exec")))

// ---- counters (ge_stats.cpp) ------------------------------------------------------------
struct GeStat {
  u32 tri2d, tri3d, spr2d, spr3d, cull, near, zfail, afail, px2d, px3d, zrange;
  u32 mw_world, mw_view, mw_proj;  // matrix data words
  u32 xform, blk3d;
  u32 fb_addr[4], fb_px[4];  // the first four framebuffers written in the period
  u32 fog0, fogfull, texa0, skin, bonew, deg3d, line3d;
};
static_assert(sizeof(GeStat) == 31 * 4);

// One alpha-test tally per texture of transformed primitives (SR_GESTAT).
struct GeAtexEntry {
  u32 tex_addr;  // 0 for untextured
  u32 fail, pass;
};
inline constexpr int kGeAtexEntries = 16;

extern GE_COUNTER GeStat g_ge_stat;
extern GE_COUNTER GeAtexEntry g_ge_atex[kGeAtexEntries];
// SR_GESTAT: read once, on first use.
bool ge_stat_enabled();
// Forgets the switch (tests).
void ge_stat_switch_reset();
// Set by the rasteriser per primitive: 1 transformed, 0 through mode.
extern GE_COUNTER int g_ge_in3d;

// Run totals.
extern u32 g_ge_prim_count;             // PRIM commands drawn (not those skipped by the settings)
extern GE_COUNTER u64 g_ge_pixels;      // pixels written
extern GE_COUNTER u64 g_list_writes;    // pixel writes ...
extern GE_COUNTER u64 g_list_nonblack;  // ... of which R, G or B is non-zero
extern GE_COUNTER u64 g_list_clearpx;   // ... in clear mode
extern GE_COUNTER u64 g_tex_samples;    // texel fetches
extern GE_COUNTER u64 g_tex_nonzero;    // texel fetches with R, G or B non-zero

// The calling thread's drawing counters above (GeStat, the alpha-test tallies and the six run
// totals), moved between threads.
struct GeCounterSet {
  GeStat stat;
  GeAtexEntry atex[kGeAtexEntries];
  u64 pixels, writes, nonblack, clearpx, tex_samples, tex_nonzero;
};
// Moves the calling thread's counters into out and zeroes them.
void ge_counters_take(GeCounterSet& out);
// Adds counters to the calling thread's: every count summed, the framebuffer addresses and the
// alpha-test textures tallied as ge_stat_note_fb and ge_stat_note_atest would have tallied
// them (a set taken from one primitive holds at most one of each).
void ge_counters_add(const GeCounterSet& in);

// Trace budgets of the SR_* traces, renewed with the period statistics: what each trace has
// printed since the last report.
struct GeTraceBudget {
  u32 ashade;     // ASHADE lines (alpha-test failures)
  u32 pxpass;     // PXPASS lines (first pixels of transformed primitives)
  u32 pxc;        // PXC lines (the picture's centre)
  u32 neardump;   // near-plane clipping dumps of the primitive front end
  u32 ge3d;       // transformed-primitive dumps of the primitive front end
  u32 pixwho_n;   // PIXWHO lines
  u32 rt_frames;  // RTRACE frames
};
extern GeTraceBudget g_ge_trace;

// The SR_GEPROF profile (g_prof_on, ge_state.h), in CPU time-stamp ticks; display_vblank
// prints and clears it.
extern u64 g_prof_prim_tk;   // in ge_draw_prim
extern u64 g_prof_xform_tk;  // in the vertex transform
extern u64 g_prof_gpu_tk;    // in the backend's primitive hooks
extern u64 g_prof_tex_tk;    // in texture uploads
extern u64 g_prof_rback_tk;  // in render-target read-backs
extern u64 g_prof_wait_tk;   // waiting for the GPU
extern u32 g_prof_wait_n;    // ... and how many waits

// Tallies a pixel written to the framebuffer at fb_addr (only the first four addresses of
// a period are kept).
void ge_stat_note_fb(u32 fb_addr);
// Tallies one alpha test of a transformed primitive using the texture at tex_addr.
void ge_stat_note_atest(u32 tex_addr, bool pass);
// Clears the period counters, the alpha-test tallies and the trace budgets.
void ge_stat_reset();

// ---- the periodic report (ge_stats_report.cpp) ------------------------------------------
// Called by ge_set_frame with SR_GESTAT set at every non-zero multiple of 60 frames: prints
// the period's statistics and clears them.
// With SR_FBSNAP it also writes snap_fNNNNN.ppm of the GE framebuffer.
void ge_stat_period_report(u32 frame);
// Restarts the report clock and forgets SR_FBSNAP and the snapshots written (tests).
void ge_stat_report_reset();
// After a list that drew: the non-black pixel count of the framebuffer (KESTRIN_GE_PROBE).
void ge_raster_probe(u8* ram, const char* label);
// Forgets KESTRIN_GE_PROBE (tests; ge_diag_reset calls it).
void ge_probe_reset();
