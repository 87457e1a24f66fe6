// The rasteriser's per-pixel and per-primitive SR_* traces (stderr). Each switch is read
// once; the rasteriser asks ge_trace_on() per primitive and calls the hooks only then, so
// drawing without a trace switch costs one test per primitive.
#pragma once
#include "runtime/ge/frontend/ge_state.h"

struct GeTraceSwitches {
  bool pixwho = false;  // SR_PIXWHO=x,y
  int pix_x = -1, pix_y = -1;
  int sprtrace = 0;     // SR_SPRTRACE=n: through sprites per GE frame
  bool gestat = false;  // SR_GESTAT: PXPASS, PXC, ASHADE
  bool any = false;
};

// ---- ge_trace.cpp ---------------------------------------------------------------------------
const GeTraceSwitches& ge_trace_switches();
inline bool ge_trace_on() { return ge_trace_switches().any; }
// Forgets the switches and the per-frame sprite budget (tests).
void ge_trace_reset();

// SR_PIXWHO: the chosen pixel in a clear-mode triangle, a clear-mode sprite, or an ordinary
// triangle (tri: the three vertices in drawing order; rgba the shaded colour, or the vertex
// colour when the pixel was rejected).
void ge_trace_pixwho_cleartri(int x, int y, f32 z, int mode, const GeScreenVertex* colour);
void ge_trace_pixwho_clearspr(int x0, int y0, int x1, int y1, f32 z, const GeScreenVertex* colour);
void ge_trace_pixwho_tri(int x, int y, int mode, const int vcol[4], f32 u, f32 v, const int rgba[4], int fog, f32 z,
                         const GeScreenVertex* const tri[3]);
// SR_SPRTRACE: one through sprite.
void ge_trace_sprite(const GeScreenVertex* first, const GeScreenVertex* second);
// SR_GESTAT: a pixel that passed shading (PXPASS for transformed non-clear primitives, PXC
// at the picture's centre), a full colour clear (PXC CLEARFILL when it covers the centre),
// an alpha-test failure of a transformed primitive (ASHADE, ACLUT).
void ge_trace_pixel(int x, int y, const int rgba[4]);
void ge_trace_clearfill(int x0, int y0, int x1, int y1, const GeScreenVertex* colour);
void ge_trace_alpha_fail(int vertex_alpha, f32 u, f32 v);
