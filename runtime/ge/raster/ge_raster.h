// The software rasteriser, the GE's reference backend: it draws every screen-space primitive
// the chosen backend leaves to it (frontend/ge_draw.h), straight into guest memory, and the
// Vulkan backend is tested against it.
//
//   ge_raster.cpp    triangles, sprites, lines and points
//   ge_raster_rows.cpp   their rows: depth and attributes in lanes, small triangles at once
//   ge_raster_batch.cpp  batches: queued primitives drawn by tiles on the worker threads
//   ge_raster_internal.h what those three share
//   ge_pixel.cpp     the pixel pipeline (ge_pixel.h)
//   ge_texture.cpp   texture decoding and sampling (ge_texture.h)
//   ge_trace.cpp     the per-pixel SR_* traces (ge_trace.h)
//   ge_bench.cpp     fill-rate benchmarks
//   ge_raster_bench.cpp  the benchmark frame and a fill by 1 to 8 threads
#pragma once
#include "runtime/ge/frontend/ge_state.h"

// ---- drawing (ge_raster.cpp) ---------------------------------------------------------------
// The positions are finite (the front end drops other primitives). mode: 1 transformed,
// 0 through mode.
void soft_tri(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2, int mode);
// soft_tri of n triangles of one PRIM in order, triangle i of vertices tris[3 i .. 3 i + 2].
void soft_tris(const GeScreenVertex* const* tris, int n, int mode);
void soft_sprite(const GeScreenVertex* first, const GeScreenVertex* second, int mode);
void soft_line(const GeScreenVertex* p0, const GeScreenVertex* p1, int mode);
void soft_point(const GeScreenVertex* v, int mode);
// The depth rule of through-mode primitives: the depth test is enabled and SR_NO2DZ is not set.
bool thru_ztest();
// Forgets the switches read from the environment (SR_NOCULL, SR_NO2DZ, the traces) and goes
// back to the fast path (tests).
void ge_raster_reset();
// Draws triangles and sprites through the reference path: every pixel of the bounding box
// tested, every covered pixel shaded before its depth test. The fast path must give the same
// picture, depth buffer and pixel counts (tests compare the two).
void ge_raster_use_reference(bool on);

// ---- worker threads (ge_raster.cpp, ge_raster_batch.cpp) ---------------------------------
// The triangles, sprites and clears of a batch, and other primitives of many pixels, are
// drawn by the calling thread and worker threads together, each thread its own tiles of the
// screen or bands of rows, so the picture and every counter are the same whatever the number
// of threads; when three threads or more can draw at once (no more than there are cores), the
// workers also set up the triangles of a batch. Workers with nothing to draw sleep. The number
// follows the soft_threads setting (gfx_settings.h): by default the cores this process may run
// on, up to 8; 1 draws everything on the calling thread.
// count threads in all from now on, 0 to follow the setting again (tests, benchmarks).
void ge_raster_set_threads(int count);
// Draws as on a machine of count cores from now on, 0 for the cores this process may run on
// (tests, benchmarks): the thread count the workers' share of the work is chosen for.
void ge_raster_set_cores(int count);
// The threads drawing now (1 when no worker could be started).
int ge_raster_threads();
// Inside a batch, primitives are queued and drawn together by all threads, in order: the
// worker threads draw one queue while the calling thread goes on filling the next, and all are
// drawn by the time the batch ends (or a primitive draws into another framebuffer, or one
// must be drawn at once). Batches nest: a display list is one, each PRIM command inside it
// another, and the queue is drawn when the outermost ends, so it spans state commands: each
// queued primitive keeps the pixel state it came with, its palette included. Guest memory and
// the counters are up to date only once the queue is drawn; whatever reads or changes memory
// the queued primitives use (block transfers, the end of a list, a frame set, a reset of the
// GE state) calls ge_raster_sync first, and a CLUT load ge_raster_sync_read.
void ge_raster_begin_batch();
void ge_raster_end_batch();
// Draws the queue and returns when every queued primitive is drawn; open batches stay open.
void ge_raster_sync();
// ge_raster_sync when the queued primitives may draw into these bytes, about to be read (a
// palette loaded from them); otherwise the queue goes on.
void ge_raster_sync_read(u32 addr, u32 bytes);
// Draws the queue and closes every open batch.
void ge_raster_flush();
// A batch for the lifetime of the object.
struct GeRasterBatch {
  GeRasterBatch() { ge_raster_begin_batch(); }
  ~GeRasterBatch() { ge_raster_end_batch(); }
  GeRasterBatch(const GeRasterBatch&) = delete;
  GeRasterBatch& operator=(const GeRasterBatch&) = delete;
};
