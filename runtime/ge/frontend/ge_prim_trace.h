// The primitive front end's diagnostic output (SR_GEDUMP, SR_GEWATCH, SR_GEMAT, SR_RTRACE,
// SR_TEXDUMP, SR_VDUMP, SR_GESTAT), all to stderr. Each switch is read once, at the first
// PRIM; none of them changes what is drawn.
#pragma once
#include "runtime/ge/frontend/ge_transform.h"

struct GePrimTraceSwitches {
  bool any;  // one of the switches below is on
  bool gedump, gewatch, gemat, rtrace, texdump, vdump, gestat;
};
extern GePrimTraceSwitches g_ge_prim_trace;

// Reads the switches the first time; later calls do nothing.
void ge_prim_trace_read();
// Forgets the switches and every trace counter (tests).
void ge_prim_trace_reset();

// One PRIM about to be drawn (the GE state holds the overrides); vbase and ibase are its
// vertex and index base addresses. Prints the per-PRIM lines and decides whether the
// triangles of this PRIM are traced (SR_RTRACE).
void ge_prim_trace_begin(const GeVertexLayout& l, u32 word, u32 vbase, u32 ibase);
// Triangle tracing of the current PRIM (SR_RTRACE): on or off.
bool ge_prim_trace_tris();
// One triangle's decision (0 "DRAW" .. 7 "CLIP") with its three clip records.
void ge_prim_trace_tri(u32 index, int decision, const GeClipVertex* v);
// One clipped polygon: m outputs with their bad flags and screen records.
void ge_prim_trace_clip(int m, const GeClipVertex* out, const int* bad, const GeScreenVertex* s);
// The end of a traced PRIM with its decision counts.
void ge_prim_trace_end(const u32* decisions);
// A through-mode sprite about to be drawn (SR_GEDUMP, SR_GEWATCH); indexed: the PRIM has
// an index buffer.
void ge_prim_trace_sprite(const GeScreenVertex& a, const GeScreenVertex& b, bool indexed);
// A transformed line dropped with both ends behind the near plane (SR_GESTAT).
void ge_prim_trace_neardump(u32 addr, const GeVertexLayout& l, const GeClipVertex& a, const GeClipVertex& b);

// Where SR_TEXDUMP reads the bound texture: the texel (u, v) of the texture the GE state
// names, as 8-bit RGBA. The program hands it the software rasteriser's texture unit at
// start-up; null (the default): SR_TEXDUMP writes nothing.
using GeTexelReader = void (*)(int u, int v, int& r, int& g, int& b, int& a);
void ge_prim_trace_set_texel_reader(GeTexelReader reader);

// The name of a triangle decision as the traces print it.
const char* ge_prim_decision_name(int decision);
