// The primitive front end: PRIM commands assembled into screen-space primitives, and the one
// door through which every primitive reaches a backend.
//
// The backend is chosen once at start-up (ge_backend_use, ../ge_backend.h: the Vulkan backend
// when the presenter runs one). The software rasteriser is the reference backend: it draws
// every primitive the chosen backend leaves to it (an operation it lacks, or one it declines),
// and everything when none is chosen. Primitives with a non-finite position reach no backend.
#pragma once
#include "runtime/ge/frontend/ge_state.h"

// ---- the door to the backends (ge_draw.cpp) ----------------------------------------------
// mode: 1 transformed, 0 through mode.
void ge_backend_draw_triangle(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2, int mode);
// The same for a triangle whose positions the caller has found finite (the assembly's tri_out):
// the door's own check is not made again.
void ge_backend_draw_finite_triangle(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2,
                                     int mode);
// The same for n triangles of one PRIM, in order: triangle i of vertices tris[3 i],
// tris[3 i + 1] and tris[3 i + 2]. The software rasteriser chosen, it takes them together;
// otherwise each is offered to the chosen backend in turn.
void ge_backend_draw_finite_triangles(const GeScreenVertex* const* tris, int n, int mode);
// A transformed triangle PRIM offered whole (frontend/ge_runs.h) to the software rasteriser
// when it is the chosen backend: true when it took it.
bool ge_backend_queue_triangle_runs(const GeTriangleRuns& prim);
void ge_backend_draw_sprite(const GeScreenVertex* first, const GeScreenVertex* second, int mode);
void ge_backend_draw_line(const GeScreenVertex* p0, const GeScreenVertex* p1, int mode);
void ge_backend_draw_point(const GeScreenVertex* v, int mode);
// The other operations, each given to the chosen backend and, where it may hold primitives
// the chosen one left to it, to the software rasteriser.
void ge_backend_begin_batch();  // a display list: the chosen backend's batch
void ge_backend_end_batch();
void ge_backend_begin_prim();  // a PRIM command: the chosen backend's and the reference's
void ge_backend_end_prim();
void ge_backend_drain_queue();
// Before guest memory is read outside the backends (a CLUT load): what may write it is drawn.
void ge_backend_drain_for_read(u32 addr, u32 bytes);
void ge_backend_reset_state();
// TRANSFERSTART: non-zero when the chosen backend performed the transfer.
int ge_backend_transfer_block(u32 kick);
// A batch of the chosen backend for the lifetime of the object (a display list) ...
struct GeBackendListBatch {
  GeBackendListBatch() { ge_backend_begin_batch(); }
  ~GeBackendListBatch() { ge_backend_end_batch(); }
  GeBackendListBatch(const GeBackendListBatch&) = delete;
  GeBackendListBatch& operator=(const GeBackendListBatch&) = delete;
};
// ... and of every backend that may draw the primitives of one PRIM command.
struct GeBackendPrimBatch {
  GeBackendPrimBatch() { ge_backend_begin_prim(); }
  ~GeBackendPrimBatch() { ge_backend_end_prim(); }
  GeBackendPrimBatch(const GeBackendPrimBatch&) = delete;
  GeBackendPrimBatch& operator=(const GeBackendPrimBatch&) = delete;
};

// ---- primitive front end (ge_prim.cpp) ---------------------------------------------------
// Executes one PRIM command word (bits 0-15 vertex count, 16-18 primitive type).
void ge_draw_prim(u8* ram, u32 word);
// The assembly proper, with the settings' overrides already in force.
void draw_prim(u32 word);
// The triangle decisions of the last PRIM made on the calling thread (one handed to the
// rasteriser whole is not counted here), one counter per decision: 0 drawn, 1 a vertex out
// of range, 2 all clip w negative, 3 beyond a depth plane with clipping off, 4 all beyond one
// depth plane, 5 all behind the near plane, 6 a clip w too small, 7 clipped at the near plane.
const u32* ge_prim_last_decisions();
// Forgets the switches read from the environment and the trace counters (tests).
void ge_prim_reset();
