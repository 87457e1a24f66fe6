// ModuleMgrForUser. The game's code is the only code there is: the one extra module it
// loads, LIBFONT.PRX, is served by the font service's own OS functions, so loading it answers
// a fixed id and any other module, whose code cannot exist here, stops the program.
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/os_table.h"
#include "runtime/core/kernel.h"
#include "runtime/core/threadman.h"

namespace {

constexpr u32 kErrUnknownModule = 0x80020001;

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

OS_HANDLER(sceKernelGetModuleId, s32) { return kModuleIdGame; }

OS_HANDLER(sceKernelGetModuleIdByAddress, s32, u32 addr) {
  hle_log("[hle] sceKernelGetModuleIdByAddress(%08x) -> %d", addr, static_cast<s32>(kModuleIdGame));
  return kModuleIdGame;
}

// SceUID sceKernelLoadModule(const char* path, int flags, SceKernelLMOption* option);
OS_HANDLER_CTX(sceKernelLoadModule, s32, Ptr<const char> path_addr, u32 flags, u32 option) {
  const char* path = hle_cstr(path_addr);
  if (hle_module_id_for_path(path) == kModuleIdLibFont) {
    hle_log("[hle] sceKernelLoadModule(\"%s\") -> %d (its exports are provided by kestrin's HLE)", path,
            static_cast<s32>(kModuleIdLibFont));
    return kModuleIdLibFont;
  }
  hle_log("[hle] sceKernelLoadModule(\"%s\", flags=%08x)", path, flags);
  recomp_trap_unimplemented(ctx, g_ram, ctx->ra(), "sceKernelLoadModule: this PRX is neither recompiled nor HLE'd");
}

// int sceKernelStartModule(SceUID modid, SceSize argsize, void* argp, int* status, SceKernelSMOption* option);
OS_HANDLER(sceKernelStartModule, s32, u32 modid, u32 argsize, u32 argp, Ptr<s32> status, u32 option) {
  if (status) store<u32>(status, 0);
  if (modid == kModuleIdLibFont) {
    hle_log("[hle] sceKernelStartModule(%d) -- HLE'd module, already live", static_cast<s32>(modid));
    return kModuleIdLibFont;
  }
  hle_log("[hle] sceKernelStartModule(%d): unknown module", static_cast<s32>(modid));
  return kErrUnknownModule;
}

// int sceKernelStopModule(SceUID modid, SceSize argsize, void* argp, int* status, SceKernelSMOption* option);
OS_HANDLER(sceKernelStopModule, s32, s32 modid, u32 argsize, u32 argp, Ptr<s32> status, u32 option) {
  hle_log("[hle] sceKernelStopModule(%d)", modid);
  if (status) store<u32>(status, 0);
  return 0;
}

OS_HANDLER(sceKernelUnloadModule, s32, s32 modid) {
  hle_log("[hle] sceKernelUnloadModule(%d)", modid);
  return 0;
}

OS_HANDLER(sceKernelStopUnloadSelfModuleWithStatus, s32, s32 exit_code, u32 argsize, u32 argp, Ptr<s32> status,
           u32 option) {
  hle_log("[hle] sceKernelStopUnloadSelfModuleWithStatus(%d) - module is shutting itself down", exit_code);
  threadman_request_exit();
  return 0;
}
