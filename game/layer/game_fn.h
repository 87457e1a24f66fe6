// Game functions: one line declares a function of the game at its guest address with its
// typed signature, and from it come the typed body, the register thunk, the typed call stub
// and the entry in the function registry.
//
//   header:  GAME_FN(0x089cafb8, Obj_Create, ObjectP, ObjMgrP m, u8 list, s16 subtype, ...);
//   source:  GAME_BODY(Obj_Create, ObjectP, ObjMgrP m, u8 list, s16 subtype, ...) { ... }
//   caller:  ObjectP o = Obj_Create(g, m, 1, 0, handler, ObjectP{}, 0);
//
// A body receives `Game g` (the context, guest RAM and its own address) and its typed
// arguments; it calls other game functions only through their stubs, which go through
// g_func_ptr so that hooks see every call (bodies are file-local: nothing else can name them). Calls through a guest address (FnPtr, call_guest)
// go through recomp_call_indirect.
//
// Calling convention, one rule everywhere: integer and pointer arguments in a0-a3 then t0-t3,
// f32 arguments in f12, f13, ... (counted apart from the integers), further arguments in 4-byte
// slots at sp+0, sp+4, ... of the callee's entry sp, in argument order. Results: 8-32-bit
// integers and pointers in v0 (extended to 32 bits by their signedness), 64-bit in v0 (low)
// and v1 (high), f32 in f0. A call sets ra to the caller's start address unless it states the
// return address of its call site (.from(ra)); it restores ra and sp afterwards.
#pragma once
#include <tuple>
#include <type_traits>

#include "game/layer/guest_ptr.h"
#include "runtime/core/guest_context.h"
#include "runtime/core/recomp.h"

// What a body runs with. Passed by value; `self` is the running function's guest address.
struct Game {
  GuestContext* ctx;
  u8* ram;
  u32 self;
};

template <typename Sig>
class FnPtr;

namespace game_detail {

template <typename T>
inline constexpr bool is_fnptr = false;
template <typename S>
inline constexpr bool is_fnptr<FnPtr<S>> = true;

template <typename T>
concept IntArg = std::is_integral_v<T> || std::is_enum_v<T> || is_guest_ptr<T> || is_fnptr<T>;
template <typename T>
concept FloatArg = std::is_same_v<T, f32>;
template <typename T>
concept Arg = (IntArg<T> && sizeof(T) <= 4) || FloatArg<T>;
template <typename T>
concept Result = std::is_void_v<T> || IntArg<T> || FloatArg<T>;

inline constexpr u32 kIntArgRegs[8] = {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1, R_T2, R_T3};
inline constexpr u32 kFloatArgBase = 12;
inline constexpr u32 kRegArgs = 8;

template <typename T>
constexpr u32 to_reg(T v) {
  if constexpr (is_guest_ptr<T> || is_fnptr<T>) {
    return v.addr();
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? 1u : 0u;
  } else if constexpr (std::is_enum_v<T>) {
    return to_reg(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_signed_v<T>) {
    return static_cast<u32>(static_cast<s32>(v));
  } else {
    return static_cast<u32>(v);
  }
}
template <typename T>
constexpr T from_reg(u32 r) {
  if constexpr (is_guest_ptr<T> || is_fnptr<T>) {
    return T(r);
  } else if constexpr (std::is_same_v<T, bool>) {
    return r != 0;
  } else {
    return static_cast<T>(r);
  }
}

// Stack slots a signature needs beyond its registers.
template <typename... A>
constexpr u32 stack_slots() {
  u32 ni = 0, nf = 0, ns = 0;
  ((FloatArg<A> ? (nf++ < kRegArgs ? 0 : ns++) : (ni++ < kRegArgs ? 0 : ns++)), ...);
  return ns;
}

class ArgReader {
 public:
  explicit ArgReader(const GuestContext* c) : c_(c) {}
  template <typename T>
  T get() {
    if constexpr (FloatArg<T>) {
      if (nf_ < kRegArgs) return c_->f[kFloatArgBase + nf_++];
      u32 bits = slot();
      f32 f;
      std::memcpy(&f, &bits, 4);
      return f;
    } else {
      if (ni_ < kRegArgs) return from_reg<T>(c_->r[kIntArgRegs[ni_++]]);
      return from_reg<T>(slot());
    }
  }

 private:
  u32 slot() { return ::load<u32>(c_->r[R_SP] + 4 * ns_++); }
  const GuestContext* c_;
  u32 ni_ = 0, nf_ = 0, ns_ = 0;
};

class ArgWriter {
 public:
  explicit ArgWriter(GuestContext* c) : c_(c) {}
  template <typename T>
  void put(T v) {
    if constexpr (FloatArg<T>) {
      if (nf_ < kRegArgs) {
        c_->f[kFloatArgBase + nf_++] = v;
        return;
      }
      u32 bits;
      std::memcpy(&bits, &v, 4);
      slot(bits);
    } else {
      if (ni_ < kRegArgs) {
        c_->r[kIntArgRegs[ni_++]] = to_reg(v);
        return;
      }
      slot(to_reg(v));
    }
  }

 private:
  void slot(u32 v) { ::store<u32>(c_->r[R_SP] + 4 * ns_++, v); }
  GuestContext* c_;
  u32 ni_ = 0, nf_ = 0, ns_ = 0;
};

template <typename R>
void put_result(GuestContext* c, R v) {
  if constexpr (FloatArg<R>) {
    c->f[0] = v;
  } else if constexpr (sizeof(R) == 8) {
    u64 w = static_cast<u64>(v);
    c->r[R_V0] = static_cast<u32>(w);
    c->r[R_V1] = static_cast<u32>(w >> 32);
  } else {
    c->r[R_V0] = to_reg(v);
  }
}
template <typename R>
R get_result(const GuestContext* c) {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (FloatArg<R>) {
    return c->f[0];
  } else if constexpr (sizeof(R) == 8) {
    return static_cast<R>(static_cast<u64>(c->r[R_V0]) | static_cast<u64>(c->r[R_V1]) << 32);
  } else {
    return from_reg<R>(c->r[R_V0]);
  }
}

// The calling convention of one signature: running a body on the registers, and making a call.
template <typename Sig>
struct Conv;
template <typename R, typename... A>
struct Conv<R(A...)> {
  // Runs a typed body on the registers of c: unpacks the arguments, calls, packs the result.
  template <typename Body>
  static void run(GuestContext* c, u8* ram, u32 self, Body&& body) {
    ArgReader rd(c);
    // A braced list evaluates left to right, so the arguments are read in order.
    std::tuple<A...> args{rd.get<A>()...};
    Game g{c, ram, self};
    if constexpr (std::is_void_v<R>) {
      std::apply([&](A... a) { body(g, a...); }, args);
    } else {
      R r = std::apply([&](A... a) { return body(g, a...); }, args);
      put_result<R>(c, r);
    }
  }

  // Packs the arguments into g's context, sets ra, runs `jump` (which transfers to the
  // callee) and unpacks the result; ra and sp are as they were afterwards.
  template <typename Jump>
  static R call(Game g, u32 ra, Jump&& jump, A... a) {
    GuestContext* c = g.ctx;
    constexpr u32 frame = (stack_slots<A...>() * 4 + 15) & ~15u;
    const u32 saved_sp = c->r[R_SP];
    const u32 saved_ra = c->r[R_RA];
    if constexpr (frame != 0) c->r[R_SP] = saved_sp - frame;
    ArgWriter w(c);
    (w.put(a), ...);
    c->r[R_RA] = ra;
    jump();
    c->r[R_SP] = saved_sp;
    c->r[R_RA] = saved_ra;
    return get_result<R>(c);
  }
};

}  // namespace game_detail

// A direct call to an address that has no function in the table: one line, then abort.
[[noreturn]] void game_trap_missing(Game g, u32 addr, const char* name);

// The typed call stub of a game function declared with GAME_FN.
template <u32 Addr, typename Sig>
struct GameFn;

template <u32 Addr, typename R, typename... A>
  requires game_detail::Result<R> && (game_detail::Arg<A> && ...)
struct GameFn<Addr, R(A...)> {
  using Body = R(Game, A...);
  using Sig = R(A...);
  static constexpr u32 addr = Addr;
  const char* name;

  // Calls through the function table with ra = the caller's address.
  R operator()(Game g, A... a) const { return call(g, g.self, a...); }

  // The same call with the return address of the call site, for the sites the runtime tests.
  struct At {
    const GameFn& fn;
    u32 ra;
    R operator()(Game g, A... a) const { return fn.call(g, ra, a...); }
  };
  At from(u32 ra) const { return At{*this, ra}; }

  // The register thunk of a body: what the function table holds for this address.
  template <Body* F>
  static void thunk(GuestContext* c, u8* ram) {
    game_detail::Conv<Sig>::run(c, ram, Addr, F);
  }

  R call(Game g, u32 ra, A... a) const {
    return game_detail::Conv<Sig>::call(
        g, ra,
        [&] {
          int i = func_index(Addr);
          if (i < 0) game_trap_missing(g, Addr, name);
          g_func_ptr[i](g.ctx, g.ram);
        },
        a...);
  }
};

// A guest address of a game function with signature Sig (handlers, dispatch words, callbacks).
// Calling it goes through recomp_call_indirect: substitutes apply and an unknown target traps.
template <typename R, typename... A>
class GUEST_RECORD FnPtr<R(A...)> {
 public:
  FnPtr() = default;
  constexpr explicit FnPtr(u32 addr) : addr_(addr) {}
  template <u32 X>
  constexpr FnPtr(const GameFn<X, R(A...)>&) : addr_(X) {}  // NOLINT: a declared function of this type

  constexpr u32 addr() const { return addr_; }
  constexpr explicit operator bool() const { return addr_ != 0; }
  friend constexpr bool operator==(FnPtr a, FnPtr b) { return a.addr_ == b.addr_; }

  R operator()(Game g, A... a) const {
    return game_detail::Conv<R(A...)>::call(
        g, g.self, [&] { recomp_call_indirect(g.ctx, g.ram, g.self, addr_); }, a...);
  }

 private:
  u32 addr_;
};

// Calls the game function at a guest address read from data, typed at the call.
template <typename Sig, typename... A>
auto call_guest(Game g, u32 target, A... a) {
  return FnPtr<Sig>(target)(g, a...);
}

#define GAME_FN_TYPE(name) std::remove_cvref_t<decltype(name)>

// Declares a game function: `name`, its call stub. The body is private to the source that
// defines it, so no other code can call it past the table.
#define GAME_FN(addr, name, ret, ...) inline constexpr GameFn<addr, ret(__VA_ARGS__)> name { #name }

// Defines the body of a function declared with GAME_FN and registers it at its address.
// Write the signature as declared; a body that differs fails to compile.
#define GAME_BODY(name, ret, ...)                                                                 \
  static ret name##_body(Game g __VA_OPT__(, ) __VA_ARGS__);                                      \
  static_assert(std::is_same_v<decltype(name##_body), GAME_FN_TYPE(name)::Body>,                  \
                #name ": the body's signature differs from its declaration");                    \
  static const FuncRegistrar name##_registrar{GAME_FN_TYPE(name)::addr, #name,                    \
                                              &GAME_FN_TYPE(name)::template thunk<&name##_body>}; \
  static ret name##_body(Game g __VA_OPT__(, ) __VA_ARGS__)

// Registers an existing body at the address of `name`: one body for several copies of a
// function (write the body once, parameterised by what differs, and register it at each).
#define GAME_BODY_AS(name, body)                                                                   \
  static const FuncRegistrar name##_registrar{GAME_FN_TYPE(name)::addr, #name,                     \
                                              &GAME_FN_TYPE(name)::template thunk<body>}
