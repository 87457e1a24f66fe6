// GE diagnostics: the rasteriser self-test, the end-of-run report and frame dumps.
//
//   ge_diag.cpp         self-test, report
//   ge_framedump.cpp    BMP dumps of the displayed picture
//   ge_frame_bench.cpp  the benchmark of a recorded frame's lists (ge_bench_frame.h)
#pragma once
#include "runtime/core/types.h"

// ---- self-test, report, probe (ge_diag.cpp) ------------------------------------------------
// The rasteriser self-test of --selftest: the number of failed checks. It prints a line per
// failed check and a last "ok" or "FAIL" line.
int ge_raster_selftest(u8* ram);
// The self-test's set-up: ram becomes the GE's memory, the GE state is reset and the target is
// a 512 x 272 8888 framebuffer at 0x04100000 with a 512-wide depth buffer ...
void st_target(u8* ram);
// ... and identity world, view and projection matrices with a viewport mapping (x, y) to
// screen (240 + 240 x, 136 + 136 y).
void st_identity(u8* ram);
// The end-of-run "[gpu]" lines.
void ge_raster_report();
// The framebuffer probe after lists is the front end's (ge_raster_probe, frontend/ge_stats.h);
// this forgets KESTRIN_GE_PROBE and the diagnostics' own switches (tests).
void ge_diag_reset();

// ---- frame dumps (ge_framedump.cpp) -------------------------------------------------------
// BMP dumps of the displayed picture (KESTRIN_FRAMEDUMP, KESTRIN_FRAMEDUMP_EVERY), called
// once per vblank with the displayed framebuffer.
bool framedump_enabled();
void framedump_frame(u8* ram, u32 fb_addr, u32 stride, u32 format, s32 width, s32 height);
// Forgets the switches and the sequence number (tests).
void framedump_reset();
