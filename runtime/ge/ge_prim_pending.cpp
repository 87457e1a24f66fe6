// Stands in for the primitive front end until it is written: PRIM commands draw nothing.
#include "runtime/ge/ge_raster.h"

void ge_draw_prim(u8*, u32) {}
u32 g_ge_prim_count = 0;
