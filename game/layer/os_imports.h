// Typed wrappers of the game's OS imports. Each goes through hle_dispatch_stub with the
// import's stub address, never straight to a handler: the OS-call log, the spin guard and the
// return-address checks live on that path. Any OS call may switch to another guest thread.
//
//   os::sceKernelDelayThread(g, 1000);
//
// One line per import, added as game code needs it; the stub address comes from hle_stub::.
#pragma once
#include "game/layer/game_fn.h"
#include "runtime/core/hle.h"

template <u32 Stub, typename Sig>
struct OsFn;
template <u32 Stub, typename R, typename... A>
  requires guest_abi::Result<R> && ((guest_abi::Arg<A> || std::is_same_v<A, VarArgs>) && ...)
struct OsFn<Stub, R(A...)> : game_detail::CallOpsOf<OsFn<Stub, R(A...)>, R, A...> {
  using Sig = R(A...);
  static constexpr u32 stub = Stub;
  // The same call with the return address of the call site, for the sites the runtime tests.
  game_detail::At<OsFn> from(u32 ra) const { return {*this, ra}; }
  void jump(Game g) const { hle_dispatch_stub(g.ctx, g_ram, Stub); }
};

#define OS_IMPORT(name, ret, ...) inline constexpr OsFn<hle_stub::name, ret(__VA_ARGS__)> name {}

namespace os {
// Threads, semaphores and time.
OS_IMPORT(sceKernelCreateThread, s32, Ptr<const char> name, u32 entry, s32 priority, s32 stack_size, u32 attr, u32 options);
OS_IMPORT(sceKernelStartThread, s32, s32 thid, s32 arglen, u32 argp);
OS_IMPORT(sceKernelExitDeleteThread, s32, s32 status);
OS_IMPORT(sceKernelGetThreadCurrentPriority, s32);
OS_IMPORT(sceKernelChangeThreadPriority, s32, s32 thid, s32 priority);
OS_IMPORT(sceKernelCreateSema, s32, Ptr<const char> name, u32 attr, s32 init, s32 max, u32 options);
OS_IMPORT(sceKernelWaitSema, s32, s32 semid, s32 count, Ptr<u32> timeout);
OS_IMPORT(sceKernelSignalSema, s32, s32 semid, s32 count);
OS_IMPORT(sceKernelDeleteSema, s32, s32 semid);
OS_IMPORT(sceKernelDelayThread, s32, u32 us);
OS_IMPORT(sceKernelGetSystemTime, s32, Ptr<u64> time);
OS_IMPORT(sceKernelGetSystemTimeLow, u32);
OS_IMPORT(sceKernelGetSystemTimeWide, s64);
// Files.
OS_IMPORT(sceIoOpen, s32, Ptr<const char> path, s32 flags, s32 mode);
OS_IMPORT(sceIoRead, s32, s32 fd, u32 buf, u32 size);
OS_IMPORT(sceIoClose, s32, s32 fd);
OS_IMPORT(sceIoGetstat, s32, Ptr<const char> path, u32 stat);
OS_IMPORT(sceIoReadAsync, s32, s32 fd, u32 buf, u32 size);
OS_IMPORT(sceIoPollAsync, s32, s32 fd, Ptr<s64> result);
OS_IMPORT(sceIoWrite, s32, s32 fd, u32 data, u32 size);
OS_IMPORT(sceKernelStdout, s32);
OS_IMPORT(sceKernelStderr, s32);
// Memory, power, disc and console.
OS_IMPORT(sceKernelAllocPartitionMemory, s32, s32 partition, Ptr<const char> name, s32 type, u32 size, u32 addr);
OS_IMPORT(sceKernelGetBlockHeadAddr, u32, s32 uid);
OS_IMPORT(sceKernelVolatileMemLock, s32, s32 unknown, Ptr<u32> addr, Ptr<u32> size);
OS_IMPORT(sceKernelVolatileMemUnlock, s32, s32 unknown);
OS_IMPORT(sceKernelPowerLock, s32, s32 unknown);
OS_IMPORT(sceKernelPowerUnlock, s32, s32 unknown);
OS_IMPORT(sceUmdGetDriveStat, s32);
OS_IMPORT(sceUmdCancelWaitDriveStat, s32);
OS_IMPORT(sceKernelDcacheWritebackAll, void);
OS_IMPORT(sceKernelPrintf, s32, Ptr<const char> text);
// Display and controller.
OS_IMPORT(sceDisplaySetMode, s32, s32 mode, s32 width, s32 height);
OS_IMPORT(sceDisplaySetFrameBuf, s32, u32 top, s32 buffer_width, s32 pixel_format, s32 sync);
OS_IMPORT(sceDisplayWaitVblankStart, s32);
OS_IMPORT(sceDisplayIsVblank, s32);
OS_IMPORT(sceDisplayGetCurrentHcount, s32);
OS_IMPORT(sceDisplayGetAccumulatedHcount, s32);
OS_IMPORT(sceCtrlSetSamplingMode, s32, s32 mode);
OS_IMPORT(sceCtrlSetIdleCancelThreshold, s32, s32 idle_reset, s32 idle_back);
OS_IMPORT(sceCtrlReadBufferPositive, s32, u32 records, s32 count);
OS_IMPORT(sceRtcGetWin32FileTime, s32, u32 datetime, Ptr<u64> filetime);
}  // namespace os
