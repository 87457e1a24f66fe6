// Typed wrappers of the game's OS imports, one per import of the OS table
// (runtime/core/os_table.inc), with the signature the table gives it. Each goes through
// hle_dispatch_stub with the import's stub address, never straight to a handler: the OS-call
// log, the spin guard and the return-address checks live on that path. Any OS call may switch
// to another guest thread.
//
//   os::sceKernelDelayThread(g, 1000);
#pragma once
#include "game/layer/game_fn.h"
#include "runtime/core/hle.h"

template <u32 Stub, typename Sig>
struct OsFn;
template <u32 Stub, typename R, typename... A>
requires guest_abi::Result<R> &&((guest_abi::Arg<A> || std::is_same_v<A, VarArgs>)&&...) struct OsFn<Stub, R(A...)>
    : game_detail::CallOpsOf<OsFn<Stub, R(A...)>, R, A...> {
  using Sig = R(A...);
  static constexpr u32 stub = Stub;
  // The same call with the return address of the call site, for the sites the runtime tests.
  game_detail::At<OsFn> from(u32 ra) const { return {*this, ra}; }
  void jump(Game g) const { hle_dispatch_stub(g.ctx, g_ram, Stub); }
};

namespace os {
#define OS_IMPORT(stub, nid, module, fn, ret, params) inline constexpr OsFn<stub, ret params> fn{};
#define OS_IMPORT_UNHANDLED OS_IMPORT
#define OS_EXTRA(nid, fn, ret, params)
#define OS_UNBOUND(fn, ret, params)
#include "runtime/core/os_table.inc"
}  // namespace os
