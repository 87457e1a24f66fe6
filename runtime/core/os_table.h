// OS handlers: the PSP functions the runtime implements, one typed body each, declared by the
// OS table (os_table.inc) and registered by the body itself.
//
//   // SceUID sceIoOpen(const char* path, int flags, SceMode mode)
//   OS_HANDLER(sceIoOpen, s32, Ptr<const char> path, s32 flags, s32 mode) {
//     ...
//     return fd;
//   }
//
// A body is written with its function's signature as the table gives it (a differing one does
// not compile). Its arguments are read and its result written by the guest calling convention
// (guest_abi.h); a 32-bit result clears v1, and a function with no result or a float result
// leaves v0 and v1 zero. In a body a guest pointer Ptr<T> is the guest address of a T; guest
// memory is g_ram. A body that must see the calling context (threads, callbacks, the caller's
// return address) is an OS_HANDLER_CTX and receives `GuestContext* ctx` before its arguments.
//
// Each body also defines hle_<name>(GuestContext*, u8*), its register-level entry: the one the
// binding holds (hle.h) and tests call.
//
// Adding an OS function takes one row in os_table.inc and one body in its service.
#pragma once
#include <type_traits>

#include "runtime/core/guest_abi.h"
#include "runtime/core/hle.h"

// The typed signature of every OS function, named like the function.
namespace os_sig {
template <typename T>
using Ptr = u32;
using guest_abi::VarArgs;
#define OS_IMPORT(stub, nid, module, fn, ret, params) using fn = ret params;
#define OS_IMPORT_UNHANDLED OS_IMPORT
#define OS_EXTRA(nid, fn, ret, params) using fn = ret params;
#define OS_UNBOUND(fn, ret, params) using fn = ret params;
#include "runtime/core/os_table.inc"
}  // namespace os_sig

// The register-level entry of every handled function.
#define OS_IMPORT(stub, nid, module, fn, ret, params) void hle_##fn(GuestContext* ctx, u8* ram);
#define OS_IMPORT_UNHANDLED(stub, nid, module, fn, ret, params)
#define OS_EXTRA(nid, fn, ret, params) void hle_##fn(GuestContext* ctx, u8* ram);
#define OS_UNBOUND(fn, ret, params) void hle_##fn(GuestContext* ctx, u8* ram);
#include "runtime/core/os_table.inc"

// The handler bodies, and the names their signatures use.
namespace os_body {
using guest_abi::VarArgs;
using os_sig::Ptr;
}  // namespace os_body

namespace os_detail {

template <typename Sig>
struct Call;
template <typename R, typename... A>
struct Call<R(A...)> {
  using WithContext = R(GuestContext*, A...);

  template <R (*Body)(A...)>
  static void run(GuestContext* c) {
    guest_abi::Signature<R(A...)>::run(c, Body);
    finish(c);
  }
  template <R (*Body)(GuestContext*, A...)>
  static void run_ctx(GuestContext* c) {
    guest_abi::Signature<R(A...)>::run(c, [c](A... a) { return Body(c, a...); });
    finish(c);
  }

 private:
  static void finish(GuestContext* c) {
    if constexpr (std::is_void_v<R> || guest_abi::Single<R>) {
      c->r[R_V0] = 0;
      c->r[R_V1] = 0;
    } else if constexpr (guest_abi::Word<R>) {
      c->r[R_V1] = 0;
    }
  }
};

struct Registrar {
  Registrar(const char* name, HleHandler handler) { hle_register_handler(name, handler); }
};

}  // namespace os_detail

#define OS_HANDLER(name, ret, ...)                                                                     \
  namespace os_body {                                                                                  \
  ret name(__VA_ARGS__);                                                                               \
  }                                                                                                    \
  static_assert(std::is_same_v<decltype(os_body::name), os_sig::name>,                                 \
                #name ": the handler's signature differs from the OS table's");                        \
  void hle_##name(GuestContext* ctx, u8*) { os_detail::Call<os_sig::name>::run<&os_body::name>(ctx); } \
  static const os_detail::Registrar name##_os_registrar{#name, &hle_##name};                           \
  auto os_body::name(__VA_ARGS__)->ret

#define OS_HANDLER_CTX(name, ret, ...)                                                                     \
  namespace os_body {                                                                                      \
  ret name(GuestContext* ctx __VA_OPT__(, ) __VA_ARGS__);                                                  \
  }                                                                                                        \
  static_assert(std::is_same_v<decltype(os_body::name), os_detail::Call<os_sig::name>::WithContext>,       \
                #name ": the handler's signature differs from the OS table's");                            \
  void hle_##name(GuestContext* ctx, u8*) { os_detail::Call<os_sig::name>::run_ctx<&os_body::name>(ctx); } \
  static const os_detail::Registrar name##_os_registrar{#name, &hle_##name};                               \
  auto os_body::name(GuestContext* ctx __VA_OPT__(, ) __VA_ARGS__)->ret
