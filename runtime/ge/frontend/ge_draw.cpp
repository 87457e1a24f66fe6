// The door from the front end to the backends: the chosen backend is offered each primitive
// first, the software rasteriser draws what it leaves.
#include "runtime/ge/frontend/ge_draw.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>

#include "runtime/ge/frontend/ge_stats.h"

namespace {

constexpr const GeBackend* k_reference = &ge_backend_software;

// A primitive with a non-finite position would make every integer conversion of a backend
// undefined; such primitives are dropped before any backend sees them.
inline bool finite_pos(const GeScreenVertex* v) {
  return std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
}
// finite_pos of three vertices in one test: x, y and z of each in SSE lanes (with q, not
// looked at), each below infinity in magnitude (a lane that is not a number fails).
inline bool finite_pos3(const GeScreenVertex* a, const GeScreenVertex* b, const GeScreenVertex* c) {
  static_assert(offsetof(GeScreenVertex, y) == offsetof(GeScreenVertex, x) + 4 &&
                offsetof(GeScreenVertex, z) == offsetof(GeScreenVertex, x) + 8 &&
                offsetof(GeScreenVertex, q) == offsetof(GeScreenVertex, x) + 12);
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)), inf = _mm_set1_ps(INFINITY);
  auto lanes = [&](const GeScreenVertex* v) { return _mm_cmplt_ps(_mm_and_ps(_mm_loadu_ps(&v->x), magnitude), inf); };
  return (_mm_movemask_ps(_mm_and_ps(_mm_and_ps(lanes(a), lanes(b)), lanes(c))) & 7) == 7;
}

// Offers a primitive to the chosen backend's operation; true when it drew it. The time spent
// in a backend other than the reference counts as the GPU's in the SR_GEPROF profile.
template <typename Op, typename... Args>
bool backend_took(Op op, Args... args) {
  if (!op) return false;
  if (!g_prof_on || g_ge_backend == k_reference) return op(args...) != 0;
  u64 t0 = ge_prof_now_tk();
  int took = op(args...);
  g_prof_gpu_tk += ge_prof_now_tk() - t0;
  return took != 0;
}

// Runs an operation of the chosen backend and, when another backend is chosen, the same
// operation of the reference, which may hold primitives the chosen one left to it.
template <typename Op>
void both(Op GeBackend::*op) {
  if (g_ge_backend != k_reference) {
    if (auto f = g_ge_backend->*op) f();
  }
  (k_reference->*op)();
}

}  // namespace

const GeBackend* g_ge_backend = &ge_backend_software;

void ge_backend_use(const GeBackend* backend) { g_ge_backend = backend ? backend : k_reference; }
const GeBackend* ge_backend() { return g_ge_backend; }

void ge_backend_draw_triangle(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2, int mode) {
  if (finite_pos3(p0, p1, p2)) ge_backend_draw_finite_triangle(p0, p1, p2, mode);
}

namespace {

// A triangle offered to the chosen backend other than the reference, drawn by the reference
// when it is left.
__attribute__((noinline)) void offer_tri(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2,
                                         int mode) {
  if (backend_took(g_ge_backend->draw_triangle, p0, p1, p2, mode)) return;
  k_reference->draw_triangle(p0, p1, p2, mode);
}

}  // namespace

void ge_backend_draw_finite_triangle(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2,
                                     int mode) {
  // The software rasteriser chosen: straight to it (it draws every triangle, and its time is
  // not the GPU's).
  if (g_ge_backend == k_reference) {
    k_reference->draw_triangle(p0, p1, p2, mode);
  } else {
    offer_tri(p0, p1, p2, mode);
  }
}

void ge_backend_draw_finite_triangles(const GeScreenVertex* const* tris, int n, int mode) {
  if (g_ge_backend == k_reference && k_reference->draw_triangles) {
    k_reference->draw_triangles(tris, n, mode);
    return;
  }
  for (int i = 0; i < n; ++i) ge_backend_draw_finite_triangle(tris[3 * i], tris[3 * i + 1], tris[3 * i + 2], mode);
}

bool ge_backend_queue_triangle_runs(const GeTriangleRuns& prim) {
  return g_ge_backend == k_reference && k_reference->queue_triangle_runs && k_reference->queue_triangle_runs(prim);
}

void ge_backend_draw_sprite(const GeScreenVertex* first, const GeScreenVertex* second, int mode) {
  if (!finite_pos(first) || !finite_pos(second)) return;
  if (backend_took(g_ge_backend->draw_sprite, first, second, mode)) return;
  k_reference->draw_sprite(first, second, mode);
}

void ge_backend_draw_line(const GeScreenVertex* p0, const GeScreenVertex* p1, int mode) {
  if (!finite_pos(p0) || !finite_pos(p1)) return;
  if (backend_took(g_ge_backend->draw_line, p0, p1, mode)) return;
  k_reference->draw_line(p0, p1, mode);
}

void ge_backend_draw_point(const GeScreenVertex* p, int mode) {
  if (!finite_pos(p)) return;
  if (backend_took(g_ge_backend->draw_point, p, mode)) return;
  k_reference->draw_point(p, mode);
}

// A list's primitives are queued across its commands only by a backend that keeps guest
// memory to itself until the batch ends: with another backend chosen, which reads video memory
// in between, the primitives left to the rasteriser are drawn per command.
void ge_backend_begin_batch() {
  if (auto f = g_ge_backend->begin_batch) f();
}
void ge_backend_end_batch() {
  if (auto f = g_ge_backend->end_batch) f();
}
void ge_backend_begin_prim() { both(&GeBackend::begin_batch); }
void ge_backend_end_prim() { both(&GeBackend::end_batch); }
void ge_backend_drain_queue() { both(&GeBackend::drain_queue); }
void ge_backend_drain_for_read(u32 addr, u32 bytes) {
  auto drain = [addr, bytes](const GeBackend* b) {
    if (b->drain_for_read) {
      b->drain_for_read(addr, bytes);
    } else if (b->drain_queue) {
      b->drain_queue();
    }
  };
  if (g_ge_backend != k_reference) drain(g_ge_backend);
  drain(k_reference);
}
void ge_backend_reset_state() { both(&GeBackend::reset_state); }

int ge_backend_transfer_block(u32 kick) {
  auto f = g_ge_backend->transfer_block;
  return f ? f(kick) : 0;
}

void ge_backend_flush_work(const char* reason) {
  if (auto f = g_ge_backend->flush_work) f(reason);
}

void ge_backend_note_write(u32 addr, u32 bytes) {
  if (auto f = g_ge_backend->note_write) f(addr, bytes);
}

int ge_backend_share_frame(u32 addr, u32 format, u32 stride, GeFramePicture* picture) {
  auto f = g_ge_backend->share_frame;
  return f ? f(addr, format, stride, picture) : -1;
}
