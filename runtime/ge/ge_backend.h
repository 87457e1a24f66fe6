// The GE backend contract: what a backend that draws the GE's work is given, and the door
// through which the front end (frontend/) reaches it. The front end calls nothing of a backend
// but this table.
//
// Two backends implement it: the software rasteriser (raster/, `ge_backend_software`), the
// reference, which draws straight into guest memory, and the Vulkan backend (vulkan/,
// `ge_backend_vulkan`), which draws into render targets on the host's Vulkan device and hands
// the displayed one to the presenter as its picture of the frame. The program chooses one at start-up (app/wiring.cpp); until it does, and
// whenever it chooses none, the software rasteriser draws.
//
// Every operation is named by what it does and to what (verb_object), and every operation may
// be null: a null operation is one the backend does not need. A primitive the chosen backend
// declines (returns 0, or has no operation for) is drawn by the software rasteriser, so a
// backend may leave it what it cannot draw.
#pragma once
#include "runtime/core/types.h"

struct GeTriangleRuns;

// The screen-space vertex of a primitive, as the front end hands it to a backend.
struct GeScreenVertex {
  f32 x, y;  // pixels from the top-left of the drawing area
  f32 z;     // 0..65535
  f32 q;     // 1/w (transformed), 1.0 (through mode)
  f32 u, v;  // texels; multiplied by q in transformed mode
  f32 fog;   // 0 full fog colour .. 1 no fog
  s32 r, g, b, a;
};
static_assert(sizeof(GeScreenVertex) == 44);

// A backend's own picture of the displayed framebuffer: an image of the host's Vulkan device
// (runtime/host/vk_device.h; a VkImage, carried as a pointer so that this contract needs no
// Vulkan include) in TRANSFER_SRC_OPTIMAL, its contents written by earlier submissions, and its
// size in pixels.
struct GeFramePicture {
  void* image;
  s32 width, height;
};

struct GeBackend {
  // ---- per primitive ---------------------------------------------------------------------
  // The positions are finite (the front end drops other primitives); the register file
  // (frontend/ge_state.h) holds the state to draw with. mode: 1 transformed, 0 through mode.
  // Non-zero when the backend drew the primitive.
  int (*draw_triangle)(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2, int mode);
  // n triangles of one PRIM, in order, triangle i of vertices tris[3 i], tris[3 i + 1] and
  // tris[3 i + 2], each drawn as draw_triangle would draw it: the per-primitive checks made once
  // for all. Only the software rasteriser is offered them (it draws every one); null: one by one.
  void (*draw_triangles)(const GeScreenVertex* const* tris, int n, int mode);
  int (*draw_sprite)(const GeScreenVertex* first, const GeScreenVertex* second, int mode);
  int (*draw_line)(const GeScreenVertex* p0, const GeScreenVertex* p1, int mode);
  int (*draw_point)(const GeScreenVertex* v, int mode);
  // A transformed triangle PRIM offered whole (GeTriangleRuns, frontend/ge_runs.h), its
  // triangles made later, run by run, on the backend's threads, and drawn as draw_triangle
  // would have drawn them, in the same order; non-zero when the backend took it. Only the
  // software rasteriser is offered them.
  int (*queue_triangle_runs)(const GeTriangleRuns& prim);
  // The primitives between begin and end may be drawn together (a display list, and each PRIM
  // command inside it); batches nest.
  void (*begin_batch)();
  void (*end_batch)();

  // ---- per state change ------------------------------------------------------------------
  // Draws every queued primitive now: the state or the memory they use is about to change or
  // be read (a CLUT load, a block transfer, the end of a list, a new frame, a reset, a new
  // memory base).
  void (*drain_queue)();
  // These bytes of guest memory are about to be read outside the backend (a CLUT load): the
  // queued primitives that may write them are drawn first. Null: drain_queue serves.
  void (*drain_for_read)(u32 addr, u32 bytes);
  // The register file was reset to its defaults: whatever was derived from it is stale.
  void (*reset_state)();

  // ---- per transfer ----------------------------------------------------------------------
  // TRANSFERSTART's argument, the transfer registers set: non-zero when the backend performed
  // the block transfer itself; otherwise the front end copies in guest memory.
  int (*transfer_block)(u32 kick);
  // These bytes of guest memory were written outside the backend (a block transfer, a DMA
  // copy, a movie frame).
  void (*note_write)(u32 addr, u32 bytes);

  // ---- per flush -------------------------------------------------------------------------
  // Submits pending work and writes back what guest memory must show; reason is "listend",
  // "loadclut" or "xfersrc".
  void (*flush_work)(const char* reason);

  // ---- per frame -------------------------------------------------------------------------
  // The displayed framebuffer (address, pixel format, stride in pixels) as the backend's own
  // picture: > 0 with *picture filled, for the presenter to show; otherwise the frame is shown
  // from guest memory.
  int (*share_frame)(u32 addr, u32 format, u32 stride, GeFramePicture* picture);
};

// The two implementations (raster/ge_raster.cpp, vulkan/gegpu_batch.cpp).
extern const GeBackend ge_backend_software;
extern const GeBackend ge_backend_vulkan;

// ---- the door (frontend/ge_draw.cpp) ---------------------------------------------------------
// Chooses the backend; null chooses the software rasteriser.
void ge_backend_use(const GeBackend* backend);
// The chosen backend (never null).
const GeBackend* ge_backend();
extern const GeBackend* g_ge_backend;  // the same, read inline by the per-primitive checks
// True while the software rasteriser is the chosen backend (asked for every queued triangle).
inline bool ge_backend_is_software() { return g_ge_backend == &ge_backend_software; }
// The chosen backend's operations, for the callers outside the front end.
void ge_backend_flush_work(const char* reason);
void ge_backend_note_write(u32 addr, u32 bytes);
int ge_backend_share_frame(u32 addr, u32 format, u32 stride, GeFramePicture* picture);  // <= 0: none
