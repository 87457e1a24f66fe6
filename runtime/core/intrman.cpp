// InterruptManager: registering, releasing and enabling sub-interrupt handlers, and running
// them when their interrupt is raised.
#include "runtime/core/intrman.h"

#include <cstring>

#include "runtime/core/hle.h"
#include "runtime/core/threadman.h"

SubIntrSlot g_subintr[kMaxSubIntr];

namespace {

constexpr u32 kVblankIntr = 30;

void result(GuestContext* ctx, u32 v0) {
  ctx->v0() = v0;
  ctx->v1() = 0;
}

SubIntrSlot* find_pair(u32 intr, u32 sub) {
  for (SubIntrSlot& s : g_subintr)
    if (s.in_use && s.intr == intr && s.sub == sub) return &s;
  return nullptr;
}

}  // namespace

void intrman_reset() { std::memset(g_subintr, 0, sizeof g_subintr); }

u32 intrman_vblank_intr() { return kVblankIntr; }

int intrman_dispatch(GuestContext* ctx, u8* ram, u32 intr) {
  int run = 0;
  for (const SubIntrSlot& s : g_subintr) {
    if (!s.in_use || !s.enabled || s.intr != intr) continue;
    RecompFn fn = recomp_lookup(s.handler);
    if (!fn) recomp_trap_unknown_indirect(ctx, ram, ctx->ra(), s.handler);
    const GuestContext saved = *ctx;
    ctx->a0() = s.sub;
    ctx->a1() = s.argument;
    ctx->ra() = 0;
    fn(ctx, ram);
    *ctx = saved;
    ++run;
  }
  return run;
}

// int sceKernelRegisterSubIntrHandler(int intno, int no, void* handler, void* arg);
// Registering a pair again replaces its handler and argument and keeps it enabled or not.
void hle_sceKernelRegisterSubIntrHandler(GuestContext* ctx, u8*) {
  const u32 intr = ctx->a0(), sub = ctx->a1();
  SubIntrSlot* slot = find_pair(intr, sub);
  if (!slot) {
    for (SubIntrSlot& s : g_subintr) {
      if (s.in_use) continue;
      slot = &s;
      slot->enabled = 0;
      break;
    }
  }
  if (!slot) {
    hle_log("[hle] sceKernelRegisterSubIntrHandler(intr=%u, sub=%u): no free slot (MAX_SUBINTR=%d)", intr, sub,
            kMaxSubIntr);
    return result(ctx, kErrNoMemory);
  }
  slot->in_use = 1;
  slot->intr = intr;
  slot->sub = sub;
  slot->handler = ctx->a2();
  slot->argument = ctx->a3();
  hle_log("[hle] sceKernelRegisterSubIntrHandler(intr=%u, sub=%u, handler=%08x, arg=%08x)%s", intr, sub, slot->handler,
          slot->argument, intr == kVblankIntr ? "  [vblank]" : "");
  result(ctx, 0);
}

// int sceKernelReleaseSubIntrHandler(int intno, int no);
void hle_sceKernelReleaseSubIntrHandler(GuestContext* ctx, u8*) {
  const u32 intr = ctx->a0(), sub = ctx->a1();
  SubIntrSlot* slot = find_pair(intr, sub);
  if (!slot) {
    hle_log("[hle] sceKernelReleaseSubIntrHandler(intr=%u, sub=%u): not registered", intr, sub);
    return result(ctx, kErrIntrNotRegistered);
  }
  slot->in_use = 0;
  slot->enabled = 0;
  hle_log("[hle] sceKernelReleaseSubIntrHandler(intr=%u, sub=%u)", intr, sub);
  result(ctx, 0);
}

// int sceKernelEnableSubIntr(int intno, int no);
void hle_sceKernelEnableSubIntr(GuestContext* ctx, u8*) {
  const u32 intr = ctx->a0(), sub = ctx->a1();
  SubIntrSlot* slot = find_pair(intr, sub);
  if (!slot) {
    hle_log("[hle] sceKernelEnableSubIntr(intr=%u, sub=%u): not registered", intr, sub);
    return result(ctx, kErrIntrNotRegistered);
  }
  slot->enabled = 1;
  hle_log("[hle] sceKernelEnableSubIntr(intr=%u, sub=%u)", intr, sub);
  result(ctx, 0);
}
