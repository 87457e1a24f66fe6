// The scheduler's door to the display service: the installed vblank work, or, with none, the
// guest's vblank interrupt handlers at the PSP's rate.
#include "runtime/core/display.h"

#include "runtime/core/intrman.h"

namespace {
DisplayVblankFn s_vblank = nullptr;
}  // namespace

void display_set_vblank(DisplayVblankFn fn) { s_vblank = fn; }

void display_vblank(GuestContext* intr_ctx, u8* ram) {
  if (s_vblank) return s_vblank(intr_ctx, ram);
  intrman_dispatch(intr_ctx, ram, intrman_vblank_intr());
}

u64 display_frame_us() { return 16683; }
