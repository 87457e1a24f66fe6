// The software GE's drawing entry points: the primitive front end that executes PRIM
// commands, the rasteriser it hands screen-space primitives to, and the diagnostics around
// them (self-test, end-of-run report, probes, frame dumps).
#pragma once
#include "runtime/ge/ge_state.h"

// ---- rasteriser (ge_raster.cpp) ----------------------------------------------------------
// Each entry point first offers the primitive to the installed backend (GpuHooks) and draws
// it in software when no backend takes it. mode: 1 transformed, 0 through mode.
void raster_tri(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2, int mode);
void fill_sprite(const GeScreenVertex* first, const GeScreenVertex* second, int mode);
void draw_line_vtx(const GeScreenVertex* p0, const GeScreenVertex* p1, int mode);
void draw_point_vtx(const GeScreenVertex* v, int mode);
// The depth rule of through-mode primitives: the depth test is enabled and SR_NO2DZ is not set.
bool thru_ztest();
// Forgets the switches read from the environment (SR_NOCULL, SR_NO2DZ, the traces) (tests).
void ge_raster_reset();

// ---- primitive front end (ge_prim.cpp) ---------------------------------------------------
// Executes one PRIM command word (bits 0-15 vertex count, 16-18 primitive type).
void ge_draw_prim(u8* ram, u32 word);
// PRIM commands drawn since start (not those skipped by the settings).
extern u32 g_ge_prim_count;
// The assembly proper, with the settings' overrides already in force.
void draw_prim(u32 word);
// The triangle decisions of the last PRIM, one counter per decision: 0 drawn, 1 a vertex out
// of range, 2 all clip w negative, 3 beyond a depth plane with clipping off, 4 all beyond one
// depth plane, 5 all behind the near plane, 6 a clip w too small, 7 clipped at the near plane.
const u32* ge_prim_last_decisions();
// Forgets the switches read from the environment and the trace counters (tests).
void ge_prim_reset();

// ---- diagnostics (ge_diag.cpp) -----------------------------------------------------------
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
// After a list that drew: the non-black pixel count of the framebuffer (KESTRIN_GE_PROBE).
void ge_raster_probe(u8* ram, const char* label);
// Forgets KESTRIN_GE_PROBE (tests).
void ge_diag_reset();

// ---- frame dumps (ge_framedump.cpp) -------------------------------------------------------
// BMP dumps of the displayed picture (KESTRIN_FRAMEDUMP, KESTRIN_FRAMEDUMP_EVERY), called
// once per vblank with the displayed framebuffer.
bool framedump_enabled();
void framedump_frame(u8* ram, u32 fb_addr, u32 stride, u32 format, s32 width, s32 height);
// Forgets the switches and the sequence number (tests).
void framedump_reset();
