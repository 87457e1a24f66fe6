// Stands in for the software rasteriser and its diagnostics until they are written: nothing
// is drawn, the self-test fails.
#include "runtime/ge/ge_raster.h"

void raster_tri(const GeScreenVertex*, const GeScreenVertex*, const GeScreenVertex*, int) {}
void fill_sprite(const GeScreenVertex*, const GeScreenVertex*, int) {}
void draw_line_vtx(const GeScreenVertex*, const GeScreenVertex*, int) {}
void draw_point_vtx(const GeScreenVertex*, int) {}

int ge_raster_selftest(u8*) { return 1; }
void ge_raster_report() {}
void ge_raster_probe(u8*, const char*) {}
bool framedump_enabled() { return false; }
void framedump_frame(u8*, u32, u32, u32, s32, s32) {}
