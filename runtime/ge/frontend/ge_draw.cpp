// The door from the primitive front end to the backends: the chosen backend is offered each
// primitive first, the software rasteriser draws what it leaves.
#include "runtime/ge/frontend/ge_draw.h"

#include <cmath>

#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/raster/ge_raster.h"

namespace {

// A primitive with a non-finite position would make every integer conversion of a backend
// undefined; such primitives are dropped before any backend sees them.
inline bool finite_pos(const GeScreenVertex* v) {
  return std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z);
}

// Offers a primitive to the chosen backend's operation; true when it drew it. The time spent
// there counts as the backend's in the SR_GEPROF profile.
template <typename Op, typename... Args>
bool backend_took(Op op, Args... args) {
  if (!op) return false;
  if (!g_prof_on) return op(args...) != 0;
  u64 t0 = ge_prof_now_tk();
  int took = op(args...);
  g_prof_gpu_tk += ge_prof_now_tk() - t0;
  return took != 0;
}

}  // namespace

void raster_tri(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2, int mode) {
  if (!finite_pos(p0) || !finite_pos(p1) || !finite_pos(p2)) return;
  if (const GpuHooks* h = ge_gpu_hooks(); h && backend_took(h->triangle, p0, p1, p2, mode)) return;
  soft_tri(p0, p1, p2, mode);
}

void fill_sprite(const GeScreenVertex* first, const GeScreenVertex* second, int mode) {
  if (!finite_pos(first) || !finite_pos(second)) return;
  if (const GpuHooks* h = ge_gpu_hooks(); h && backend_took(h->sprite, first, second, mode)) return;
  soft_sprite(first, second, mode);
}

void draw_line_vtx(const GeScreenVertex* p0, const GeScreenVertex* p1, int mode) {
  if (!finite_pos(p0) || !finite_pos(p1)) return;
  if (const GpuHooks* h = ge_gpu_hooks(); h && backend_took(h->line, p0, p1, mode)) return;
  soft_line(p0, p1, mode);
}

void draw_point_vtx(const GeScreenVertex* p, int mode) {
  if (!finite_pos(p)) return;
  if (const GpuHooks* h = ge_gpu_hooks(); h && backend_took(h->point, p, mode)) return;
  soft_point(p, mode);
}
