// Game functions: one line declares a function of the game at its guest address with its
// typed signature, and from it come the typed body, the register thunk, the typed call stub
// and the entry in the function registry.
//
//   header:  GAME_FN(0x089cafb8, Obj_Create, ObjectP, ObjMgrP m, u8 list, s16 subtype, ...);
//   source:  GAME_BODY(Obj_Create, ObjectP, ObjMgrP m, u8 list, s16 subtype, ...) { ... }
//   caller:  ObjectP o = Obj_Create(g, m, 1, 0, handler, ObjectP{}, 0);
//
// A body receives `Game g` (the context and its own address) and its typed arguments; it
// calls other game functions only through their stubs, which go through g_func_ptr so that
// hooks see every call (bodies are file-local: nothing else can name them). Calls through a
// guest address (FnPtr, call_guest) go through recomp_call_indirect.
//
// Arguments and results follow the guest convention of runtime/core/guest_abi.h. A call sets
// ra to the caller's start address unless it states the return address of its call site
// (.from(ra)); it restores ra and sp afterwards.
//
// A variadic function ends its parameter list with VarArgs; its body reads the further words
// in order (args.get<s32>(), args.get<f64>()) or collects them into a guest va_list
// (GuestFrame::collect). Its stub takes any further int, pointer, f32 (passed as f64), f64 or
// 64-bit arguments after the fixed ones.
#pragma once
#include <tuple>
#include <type_traits>

#include "game/layer/guest_ptr.h"
#include "runtime/core/guest_abi.h"
#include "runtime/core/recomp.h"

using guest_abi::VaList;
using guest_abi::VarArgs;

// What a body runs with: the guest context it runs on and its own guest address. Two words,
// so that it travels in host registers.
struct Game {
  GuestContext* ctx;
  u32 self;
  u8* ram() const { return g_ram; }
};
static_assert(sizeof(Game) == 16 && std::is_trivially_copyable_v<Game>);

template <typename Sig>
class FnPtr;

namespace game_detail {

template <typename... T>
struct Types {};

// A parameter list split into its fixed part and whether VarArgs ends it.
template <typename Done, typename... Rest>
struct Split;
template <typename... D>
struct Split<Types<D...>> {
  using Fixed = Types<D...>;
  static constexpr bool variadic = false;
};
template <typename... D>
struct Split<Types<D...>, VarArgs> {
  using Fixed = Types<D...>;
  static constexpr bool variadic = true;
};
template <typename... D, typename H, typename... R>
struct Split<Types<D...>, H, R...> : Split<Types<D..., H>, R...> {};

// The operator() of a stub: Derived supplies jump(Game, ra) that transfers to the callee.
template <typename Derived, typename R, typename Fixed, bool Variadic>
struct CallOps;
template <typename Derived, typename R, typename... F>
struct CallOps<Derived, R, Types<F...>, false> {
  R operator()(Game g, F... a) const { return call_from(g, g.self, a...); }
  R call_from(Game g, u32 ra, F... a) const {
    return guest_abi::call<R>(
        g.ctx, ra, [&] { static_cast<const Derived*>(this)->jump(g); }, a...);
  }
};
template <typename Derived, typename R, typename... F>
struct CallOps<Derived, R, Types<F...>, true> {
  template <typename... E>
  R operator()(Game g, F... a, E... extra) const {
    return call_from(g, g.self, a..., extra...);
  }
  template <typename... E>
  R call_from(Game g, u32 ra, F... a, E... extra) const {
    return guest_abi::call<R>(
        g.ctx, ra, [&] { static_cast<const Derived*>(this)->jump(g); }, a...,
        static_cast<guest_abi::Promoted<E>>(extra)...);
  }
};

template <typename Derived, typename R, typename... A>
using CallOpsOf = CallOps<Derived, R, typename Split<Types<>, A...>::Fixed, Split<Types<>, A...>::variadic>;

// The same call with the return address of its call site stated (.from(ra)).
template <typename Stub>
struct At {
  const Stub& fn;
  u32 ra;
  template <typename... X>
  auto operator()(Game g, X&&... x) const {
    return fn.call_from(g, ra, std::forward<X>(x)...);
  }
};

// Records at static initialisation that code reaches the function at A the way `How` says
// (kReachDirect through its stub, kReachIndirect through its address); naming the variable
// instantiates it, and taking its address costs nothing at run time. (A record in a section
// would not do: GCC leaves out a variable template's instances that no emitted code refers to,
// `used` or not, and a stub made into an FnPtr in a constant expression emits no code.)
template <u32 A, u8 How>
inline const FuncReachRegistrar reached{A, How};

}  // namespace game_detail

// A direct call to an address that has no function in the table: one line, then abort.
[[noreturn]] void game_trap_missing(Game g, u32 addr, const char* name);
// A state the game cannot go on from (a block it cannot have, sizes that do not fit): one line
// naming the function and what failed, then the run ends as it ends on any such state.
[[noreturn]] void game_fail(Game g, const char* fmt, ...) __attribute__((format(printf, 2, 3)));

// The typed call stub of a game function declared with GAME_FN.
template <u32 Addr, typename Sig>
struct GameFn;

template <u32 Addr, typename R, typename... A>
requires guest_abi::Result<R> &&((guest_abi::Arg<A> || std::is_same_v<A, VarArgs>)&&...) struct GameFn<Addr, R(A...)>
    : game_detail::CallOpsOf<GameFn<Addr, R(A...)>, R, A...> {
  using Body = R(Game, A...);
  using Sig = R(A...);
  static constexpr u32 addr = Addr;
  const char* name;

  constexpr explicit GameFn(const char* n) : name(n) {}

  // The call with the return address of the call site, for the sites the runtime tests.
  game_detail::At<GameFn> from(u32 ra) const { return {*this, ra}; }

  // The register thunk of a body: what the function table holds for this address.
  template <Body* F>
  static void thunk(GuestContext* c, u8*) {
    guest_abi::Signature<Sig>::run(c, [c](A... a) { return F(Game{c, Addr}, a...); });
  }

  // Transfers to whatever the table holds at Addr (a hook, a fake, the body).
  void jump(Game g) const {
    (void)&game_detail::reached<Addr, kReachDirect>;
    const int i = func_index(Addr);
    if (i < 0) [[unlikely]]
      game_trap_missing(g, Addr, name);
    g_func_ptr[i](g.ctx, g_ram);
  }
};

// A guest address of a game function with signature Sig (handlers, dispatch words, callbacks).
// Calling it goes through recomp_call_indirect: substitutes apply and an unknown target traps.
template <typename R, typename... A>
class GUEST_RECORD FnPtr<R(A...)> : public game_detail::CallOpsOf<FnPtr<R(A...)>, R, A...> {
 public:
  FnPtr() = default;
  constexpr explicit FnPtr(u32 addr) : addr_(addr) {}
  template <u32 X>
  constexpr FnPtr(const GameFn<X, R(A...)>&) : addr_(X) {  // NOLINT: a declared function of this type
    (void)&game_detail::reached<X, kReachIndirect>;
  }

  constexpr u32 addr() const { return addr_; }
  constexpr explicit operator bool() const { return addr_ != 0; }
  friend constexpr bool operator==(FnPtr a, FnPtr b) { return a.addr_ == b.addr_; }

  game_detail::At<FnPtr> from(u32 ra) const { return {*this, ra}; }
  void jump(Game g) const { recomp_call_indirect(g.ctx, g_ram, g.self, addr_); }

 private:
  u32 addr_;
};

// Calls the game function at a guest address read from data, typed at the call.
template <typename Sig, typename... A>
auto call_guest(Game g, u32 target, A... a) {
  return FnPtr<Sig>(target)(g, a...);
}

#define GAME_FN_TYPE(name) std::remove_cvref_t<decltype(name)>

// Declares a game function: `name`, its call stub, and its record in the symbol table (data
// only: runtime/core/link_records.h). The body is private to the source that defines it, so no
// other code can call it past the table.
#define GAME_FN(addr, name, ret, ...)                          \
  inline constexpr GameFn<addr, ret(__VA_ARGS__)> name{#name}; \
  static constexpr FuncDecl name##_decl_ KESTRIN_LINK_RECORD(kestrin_func_decls) { addr, #name }

// States that the game reaches a declared function through an address it holds in its own
// data (a class handler in the class table, a thread entry), which no call in our code shows:
// GAME_REACHED_BY_ADDRESS(Player_FlightFSM);
#define GAME_REACHED_BY_ADDRESS(name)                                                  \
  static constexpr FuncReach name##_reached_ KESTRIN_LINK_RECORD(kestrin_func_reach) { \
    GAME_FN_TYPE(name)::addr, kReachIndirect                                           \
  }

// Defines the body of a function declared with GAME_FN and registers it at its address.
// Write the signature as declared; a body that differs fails to compile.
#define GAME_BODY(name, ret, ...)                                                                 \
  static ret name##_body(Game g __VA_OPT__(, ) __VA_ARGS__);                                      \
  static_assert(std::is_same_v<decltype(name##_body), GAME_FN_TYPE(name)::Body>,                  \
                #name ": the body's signature differs from its declaration");                     \
  static const FuncRegistrar name##_registrar{GAME_FN_TYPE(name)::addr, #name,                    \
                                              &GAME_FN_TYPE(name)::template thunk<&name##_body>}; \
  static ret name##_body(Game g __VA_OPT__(, ) __VA_ARGS__)

// A second name of a declared function, listed by the symbol table at its address (where two
// descriptions name one function differently, the name where it is specified is the
// function's own): GAME_ALIAS(Entity_IsOutOfPlay, Entity_IsTargetable);
#define GAME_ALIAS(name, alias)                                                         \
  static constexpr FuncAlias alias##_alias_ KESTRIN_LINK_RECORD(kestrin_func_aliases) { \
    GAME_FN_TYPE(name)::addr, #alias                                                    \
  }
// The same for a second name that is no identifier (GAME_ALIAS_TEXT(Sfx_Trigger, "Sfx_Trigger?")):
// listed as written; one such name per function.
#define GAME_ALIAS_TEXT(name, text)                                                         \
  static constexpr FuncAlias name##_text_alias_ KESTRIN_LINK_RECORD(kestrin_func_aliases) { \
    GAME_FN_TYPE(name)::addr, text                                                          \
  }

// A function with no known address that the game reaches through a word of its image (a
// class's handler in the class table): registered as well at the address that word holds when
// the table is built (runtime/core/recomp.h), after its GAME_BODY:
// GAME_BODY_AT_WORD(Seq_Handler, g_ObjClassTable[3].at(&ObjClassRecord::handler).addr());
#define GAME_BODY_AT_WORD(name, word_addr)                                                          \
  static const FuncWordBinder name##_word_registrar {                                               \
    (word_addr), GAME_FN_TYPE(name)::addr, #name, &GAME_FN_TYPE(name)::template thunk<&name##_body> \
  }

// Registers an existing body at the address of `name`: one body for several copies of a
// function (write the body once, parameterised by what differs, and register it at each).
#define GAME_BODY_AS(name, body)                                               \
  static const FuncRegistrar name##_registrar {                                \
    GAME_FN_TYPE(name)::addr, #name, &GAME_FN_TYPE(name)::template thunk<body> \
  }
