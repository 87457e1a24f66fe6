// Stands in for the software rasteriser and its diagnostics until they are written: each
// primitive is offered to the installed backend and otherwise not drawn; the self-test fails.
#include "runtime/ge/ge_raster.h"

void raster_tri(const GeScreenVertex* p0, const GeScreenVertex* p1, const GeScreenVertex* p2, int mode) {
  if (const GpuHooks* h = ge_gpu_hooks(); h && h->triangle) h->triangle(p0, p1, p2, mode);
}
void fill_sprite(const GeScreenVertex* a, const GeScreenVertex* b, int mode) {
  if (const GpuHooks* h = ge_gpu_hooks(); h && h->sprite) h->sprite(a, b, mode);
}
void draw_line_vtx(const GeScreenVertex* p0, const GeScreenVertex* p1, int mode) {
  if (const GpuHooks* h = ge_gpu_hooks(); h && h->line) h->line(p0, p1, mode);
}
void draw_point_vtx(const GeScreenVertex* v, int mode) {
  if (const GpuHooks* h = ge_gpu_hooks(); h && h->point) h->point(v, mode);
}

int ge_raster_selftest(u8*) { return 1; }
void ge_raster_report() {}
void ge_raster_probe(u8*, const char*) {}
bool framedump_enabled() { return false; }
void framedump_frame(u8*, u32, u32, u32, s32, s32) {}
