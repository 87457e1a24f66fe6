// Stands in for the display service until it is written: vblanks come at the PSP's rate and
// run the guest's vblank interrupt handlers, nothing more.
#include "runtime/core/display.h"
#include "runtime/core/intrman.h"

void display_vblank(GuestContext* intr_ctx, u8* ram) { intrman_dispatch(intr_ctx, ram, intrman_vblank_intr()); }

u64 display_frame_us() { return 16683; }
