// ModuleMgrForUser. The game's code is the only code there is: the one extra module it
// loads, LIBFONT.PRX, is served by the font service's own OS functions, so loading it answers
// a fixed id and any other module, whose code cannot exist here, stops the program.
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/kernel.h"
#include "runtime/core/threadman.h"

namespace {

constexpr u32 kErrUnknownModule = 0x80020001;

void result(GuestContext* ctx, u32 v0) {
  ctx->v0() = v0;
  ctx->v1() = 0;
}

bool equal_ignoring_case(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return *a == *b;
}

}  // namespace

u32 hle_module_id_for_path(const char* path) {
  const char* last = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') last = p + 1;
  return equal_ignoring_case(last, "LIBFONT.PRX") ? kModuleIdLibFont : 0;
}

void hle_sceKernelGetModuleId(GuestContext* ctx, u8*) { result(ctx, kModuleIdGame); }

void hle_sceKernelGetModuleIdByAddress(GuestContext* ctx, u8*) {
  hle_log("[hle] sceKernelGetModuleIdByAddress(%08x) -> %d", ctx->a0(), static_cast<s32>(kModuleIdGame));
  result(ctx, kModuleIdGame);
}

// SceUID sceKernelLoadModule(const char* path, int flags, SceKernelLMOption* option);
void hle_sceKernelLoadModule(GuestContext* ctx, u8* ram) {
  const char* path = hle_cstr(ram, ctx->a0());
  if (hle_module_id_for_path(path) == kModuleIdLibFont) {
    hle_log("[hle] sceKernelLoadModule(\"%s\") -> %d (its exports are provided by kestrin's HLE)", path,
            static_cast<s32>(kModuleIdLibFont));
    return result(ctx, kModuleIdLibFont);
  }
  hle_log("[hle] sceKernelLoadModule(\"%s\", flags=%08x)", path, ctx->a1());
  recomp_trap_unimplemented(ctx, ram, ctx->ra(), "sceKernelLoadModule: this PRX is neither recompiled nor HLE'd");
}

// int sceKernelStartModule(SceUID modid, SceSize argsize, void* argp, int* status, SceKernelSMOption* option);
void hle_sceKernelStartModule(GuestContext* ctx, u8* ram) {
  const u32 id = ctx->a0();
  if (ctx->a3()) store<u32>(ram, ctx->a3(), 0);
  if (id == kModuleIdLibFont) {
    hle_log("[hle] sceKernelStartModule(%d) -- HLE'd module, already live", static_cast<s32>(id));
    return result(ctx, kModuleIdLibFont);
  }
  hle_log("[hle] sceKernelStartModule(%d): unknown module", static_cast<s32>(id));
  result(ctx, kErrUnknownModule);
}

// int sceKernelStopModule(SceUID modid, SceSize argsize, void* argp, int* status, SceKernelSMOption* option);
void hle_sceKernelStopModule(GuestContext* ctx, u8* ram) {
  hle_log("[hle] sceKernelStopModule(%d)", static_cast<s32>(ctx->a0()));
  if (ctx->a3()) store<u32>(ram, ctx->a3(), 0);
  result(ctx, 0);
}

void hle_sceKernelUnloadModule(GuestContext* ctx, u8*) {
  hle_log("[hle] sceKernelUnloadModule(%d)", static_cast<s32>(ctx->a0()));
  result(ctx, 0);
}

void hle_sceKernelStopUnloadSelfModuleWithStatus(GuestContext* ctx, u8*) {
  hle_log("[hle] sceKernelStopUnloadSelfModuleWithStatus(%d) - module is shutting itself down",
          static_cast<s32>(ctx->a0()));
  threadman_request_exit();
  result(ctx, 0);
}
