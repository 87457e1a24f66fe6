// Stands in for the display service until it is written: vblanks come at the PSP's rate and
// do no work of their own.
#include "runtime/core/display.h"

void display_vblank(GuestContext*, u8*) {}

u64 display_frame_us() { return 16683; }
