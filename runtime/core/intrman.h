// Sub-interrupts (InterruptManager): the handlers the game installs on PSP sub-interrupts,
// and their dispatch. The only interrupt raised here is the vblank, dispatched by the
// display's vblank work on the scheduler's interrupt context.
#pragma once
#include "runtime/core/guest_context.h"

inline constexpr int kMaxSubIntr = 16;
inline constexpr u32 kErrIntrNotRegistered = 0x80020001;

struct SubIntrSlot {
  u32 in_use;
  u32 enabled;
  u32 intr;
  u32 sub;
  u32 handler;  // guest address
  u32 argument;
};

extern SubIntrSlot g_subintr[kMaxSubIntr];

// Forgets every handler.
void intrman_reset();
// Runs, in slot order, every registered and enabled handler of `intr` on ctx, restoring ctx
// after each; the number run.
int intrman_dispatch(GuestContext* ctx, u8* ram, u32 intr);
// Whether a registered and enabled handler of `intr` exists.
bool intrman_has_handlers(u32 intr);
// The vblank's interrupt number (30).
u32 intrman_vblank_intr();
