// InterruptManager: registering, releasing and enabling sub-interrupt handlers, and running
// them when their interrupt is raised.
#include "runtime/core/intrman.h"

#include <cstring>

#include "runtime/core/os_table.h"
#include "runtime/core/kernel_errors.h"

// A slot is free when in_use is zero. Registration looks for the pair before taking a free slot,
// so a pair of interrupt and sub-interrupt numbers occupies at most one slot in use.
SubIntrSlot g_subintr[kMaxSubIntr];

namespace {

constexpr u32 kVblankIntr = 30;

// Released slots keep their old numbers, so the in_use test is what stops them from matching.
SubIntrSlot* find_pair(u32 intr, u32 sub) {
  for (SubIntrSlot& s : g_subintr)
    if (s.in_use && s.intr == intr && s.sub == sub) return &s;
  return nullptr;
}

}  // namespace

void intrman_reset() { std::memset(g_subintr, 0, sizeof g_subintr); }

u32 intrman_vblank_intr() { return kVblankIntr; }

bool intrman_has_handlers(u32 intr) {
  for (const SubIntrSlot& s : g_subintr)
    if (s.in_use && s.enabled && s.intr == intr) return true;
  return false;
}

// Walks the live table rather than a copy, so a handler that registers, releases or enables an
// entry affects the slots this pass has not reached yet.
int intrman_dispatch(GuestContext* ctx, u8* ram, u32 intr) {
  int run = 0;
  for (const SubIntrSlot& s : g_subintr) {
    if (!s.in_use || !s.enabled || s.intr != intr) continue;
    RecompFn fn = recomp_lookup(s.handler);
    if (!fn) recomp_trap_unknown_indirect(ctx, ram, ctx->ra(), s.handler);
    // The guest handler receives its sub-interrupt number and the registered argument; its own
    // result is not used.
    guest_abi::call_isolated<void>(
        ctx, 0, 0, [&] { fn(ctx, ram); }, s.sub, s.argument);
    ++run;
  }
  return run;
}

// int sceKernelRegisterSubIntrHandler(int intno, int no, void* handler, void* arg);
// Registering a pair again replaces its handler and argument and keeps it enabled or not.
OS_HANDLER(sceKernelRegisterSubIntrHandler, s32, u32 intr, u32 sub, u32 handler, u32 arg) {
  SubIntrSlot* slot = find_pair(intr, sub);
  if (!slot) {
    // The lowest free slot is taken, so run order need not be registration order: with slots 0 to
    // 2 in use, releasing slot 1 and registering a new pair puts it ahead of slot 2.
    for (SubIntrSlot& s : g_subintr) {
      if (s.in_use) continue;
      slot = &s;
      // A new pair starts disabled and is skipped by dispatch until sceKernelEnableSubIntr is
      // called for it.
      slot->enabled = 0;
      break;
    }
  }
  // Reached with no slot only when all 16 are in use by other pairs; a pair already present can
  // still be replaced in a full table.
  if (!slot) {
    hle_log("[hle] sceKernelRegisterSubIntrHandler(intr=%u, sub=%u): no free slot (MAX_SUBINTR=%d)", intr, sub,
            kMaxSubIntr);
    return kErrNoMemory;
  }
  slot->in_use = 1;
  slot->intr = intr;
  slot->sub = sub;
  slot->handler = handler;
  slot->argument = arg;
  hle_log("[hle] sceKernelRegisterSubIntrHandler(intr=%u, sub=%u, handler=%08x, arg=%08x)%s", intr, sub, slot->handler,
          slot->argument, intr == kVblankIntr ? "  [vblank]" : "");
  return 0;
}

// int sceKernelReleaseSubIntrHandler(int intno, int no);
OS_HANDLER(sceKernelReleaseSubIntrHandler, s32, u32 intr, u32 sub) {
  SubIntrSlot* slot = find_pair(intr, sub);
  if (!slot) {
    hle_log("[hle] sceKernelReleaseSubIntrHandler(intr=%u, sub=%u): not registered", intr, sub);
    return kErrIntrNotRegistered;
  }
  slot->in_use = 0;
  // Registering the pair again later starts from disabled, so it has to be enabled anew.
  slot->enabled = 0;
  hle_log("[hle] sceKernelReleaseSubIntrHandler(intr=%u, sub=%u)", intr, sub);
  return 0;
}

// int sceKernelEnableSubIntr(int intno, int no);
OS_HANDLER(sceKernelEnableSubIntr, s32, u32 intr, u32 sub) {
  SubIntrSlot* slot = find_pair(intr, sub);
  if (!slot) {
    hle_log("[hle] sceKernelEnableSubIntr(intr=%u, sub=%u): not registered", intr, sub);
    return kErrIntrNotRegistered;
  }
  slot->enabled = 1;
  hle_log("[hle] sceKernelEnableSubIntr(intr=%u, sub=%u)", intr, sub);
  return 0;
}
