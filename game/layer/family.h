// Families of function copies. The game carries some functions as several copies, one in each
// module that uses them (the GE command helpers, the file-local helpers of a weapon or an
// effect); every copy behaves alike and calls the copies of its own module. A family is
// written here once:
//
//   - its functions, one enumerator each, with a FamilyOp specialisation giving the name and
//     the typed signature (an X-macro list keeps the three in step);
//   - its modules, one table each in one place: which copies the module carries, at which
//     address (and, optionally, data of the module's own, such as the address of a jump table);
//   - one body per function, written with FAMILY_BODY and registered at the address of every
//     copy. A body runs with a FamilyGame<Op> as its `g`: the address it runs at (g.self)
//     tells its module, and sibling<Callee>(g, ...) calls that module's copy of Callee through
//     the function table, as the game's copy calls its own. A module that carries a body but
//     lacks a sibling the body calls does not compile.
//
//   enum class GeOp : u8 { PutWord, EmitScissor, ..., Count };
//   template <> struct FamilyOp<GeOp::PutWord> { using Sig = void(GeListP, u32); static constexpr const char* name = "GeList_PutWord"; };
//   inline constexpr Family<GeOp, GeModuleData, 8> k_GeFamily{{{ {"main", {{GeOp::PutWord, 0x08806b6c}, ...}}, ... }}};
//   constexpr const auto& family_of(GeOp) { return k_GeFamily; }   // found by argument lookup
//
//   FAMILY_BODY(GeOp, SetScissorEnable, void, GeListP list, s32 value) {
//     sibling<GeOp::EmitScissor>(g, list, 0, 0, 479, 271);
//   }
//
// Outside the family, family_fn<Op, Module> is the typed call stub of one module's copy and
// family_call<Op>(g, addr, ...) calls whichever copy of Op lies at a run-time address.
#pragma once
#include <array>
#include <cstddef>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "game/layer/game_fn.h"

// The name and signature of a family's function: specialised for each enumerator.
//   using Sig = R(A...);  static constexpr const char* name = "...";
template <auto Op>
struct FamilyOp;

template <typename Op>
inline constexpr size_t kFamilyOps = static_cast<size_t>(Op::Count);

template <typename Op>
struct FamilyCopy {
  Op op;
  u32 addr;
};

struct FamilyNoData {};

inline constexpr size_t kFamilyNoLender = ~size_t{0};

// One module: the copies it carries (0: none) and its own data. A module whose own copies of
// some siblings have no known address borrows them from another module (`lender`, an index
// into the family): its copies call the lender's copy of any sibling it does not carry.
template <typename Op, typename Data = FamilyNoData>
struct FamilyModule {
  const char* name = nullptr;
  std::array<u32, kFamilyOps<Op>> at{};
  Data data{};
  size_t lender = kFamilyNoLender;

  constexpr FamilyModule() = default;
  constexpr FamilyModule(const char* n, std::initializer_list<FamilyCopy<Op>> copies, Data d = {},
                         size_t lent_by = kFamilyNoLender)
      : name(n), data(d), lender(lent_by) {
    for (const FamilyCopy<Op>& c : copies) {
      const auto i = static_cast<size_t>(c.op);
      if (i >= at.size() || c.addr == 0 || at[i] != 0) throw "a module lists a copy twice, or one at address 0";
      at[i] = c.addr;
    }
  }
  constexpr u32 operator[](Op op) const { return at[static_cast<size_t>(op)]; }
  constexpr bool carries(Op op) const { return (*this)[op] != 0; }
};

// A family body running at an address no module lists for it: one line, then abort.
[[noreturn]] void family_trap_foreign(Game g, const char* name);

template <typename Op, typename Data, size_t M>
struct Family {
  using Module = FamilyModule<Op, Data>;
  std::array<Module, M> modules;

  static constexpr size_t size() { return M; }

  // Every module that carries caller also carries callee, or borrows it.
  constexpr bool covers(Op caller, Op callee) const {
    for (const Module& m : modules)
      if (m.carries(caller) && callee_addr(m, callee) == 0) return false;
    return true;
  }
  // The copy of op that module m's copies call: its own, else its lender's, else (for a
  // borrowing module whose lender lacks it too) the first module's that carries it (0: none).
  constexpr u32 callee_addr(const Module& m, Op op) const {
    if (m.carries(op)) return m[op];
    if (m.lender >= M || modules[m.lender].lender != kFamilyNoLender) return 0;
    if (modules[m.lender].carries(op)) return modules[m.lender][op];
    for (const Module& other : modules)
      if (other.lender == kFamilyNoLender && other.carries(op)) return other[op];
    return 0;
  }
  // No address is given to two copies.
  constexpr bool distinct() const {
    for (size_t a = 0; a < M; ++a)
      for (size_t i = 0; i < kFamilyOps<Op>; ++i) {
        const u32 x = modules[a].at[i];
        if (x == 0) continue;
        for (size_t b = a; b < M; ++b)
          for (size_t j = (b == a ? i + 1 : 0); j < kFamilyOps<Op>; ++j)
            if (modules[b].at[j] == x) return false;
      }
    return true;
  }
  // The module whose copy of op lies at self (the address a body runs at).
  const Module& module_of(Op op, Game g, const char* name) const {
    for (const Module& m : modules)
      if (m[op] == g.self) return m;
    family_trap_foreign(g, name);
  }
};

template <auto Op>
inline constexpr const auto& k_family_of = family_of(Op);

// The `g` of a family body: a Game whose type names the function it runs.
template <auto Op>
struct FamilyGame : Game {
  // The module this copy belongs to.
  const auto& module() const { return k_family_of<Op>.module_of(Op, *this, FamilyOp<Op>::name); }
};

namespace game_detail {

// A direct call, through the function table, to a copy found at run time.
template <typename Sig>
struct CopyStub;
template <typename R, typename... A>
struct CopyStub<R(A...)> : CallOpsOf<CopyStub<R(A...)>, R, A...> {
  u32 addr;
  const char* name;
  constexpr CopyStub(u32 a, const char* n) : addr(a), name(n) {}
  void jump(Game g) const {
    const int i = func_index(addr);
    if (i < 0) [[unlikely]]
      game_trap_missing(g, addr, name);
    g_func_ptr[i](g.ctx, g_ram);
  }
};

template <auto Op, typename Sig>
struct FamilyThunk;
template <auto Op, typename R, typename... A>
struct FamilyThunk<Op, R(A...)> {
  using Body = R(FamilyGame<Op>, A...);
  template <u32 Addr, Body* F>
  static void run(GuestContext* c, u8*) {
    guest_abi::Signature<R(A...)>::run(c, [c](A... a) { return F(FamilyGame<Op>{{c, Addr}}, a...); });
  }
};

}  // namespace game_detail

// Registers one body at every copy of Op that the family's modules list.
template <auto Op, typename FamilyThunkBody, FamilyThunkBody* F>
struct FamilyRegistrar {
  FamilyRegistrar() { add(std::make_index_sequence<std::remove_cvref_t<decltype(k_family_of<Op>)>::size()>{}); }

 private:
  using Thunk = game_detail::FamilyThunk<Op, typename FamilyOp<Op>::Sig>;
  template <size_t... K>
  static void add(std::index_sequence<K...>) {
    (add_one<k_family_of<Op>.modules[K][Op]>(), ...);
  }
  template <u32 Addr>
  static void add_one() {
    if constexpr (Addr != 0) func_registry_add(Addr, FamilyOp<Op>::name, &Thunk::template run<Addr, F>);
  }
};

// This module's copy of Callee, called from the body of Caller (the module is the one Caller
// runs in). Every module that carries Caller must carry Callee.
template <auto Callee, auto Caller, typename... X>
auto sibling(FamilyGame<Caller> g, X... x) {
  static_assert(k_family_of<Caller>.covers(Caller, Callee), "a module carries the caller but not this sibling");
  using Stub = game_detail::CopyStub<typename FamilyOp<Callee>::Sig>;
  return Stub(k_family_of<Caller>.callee_addr(g.module(), Callee), FamilyOp<Callee>::name)(g, x...);
}

// The address of module m's copy of Op; a module that carries none does not compile.
template <auto Op, size_t M>
consteval u32 family_copy_addr() {
  const u32 addr = k_family_of<Op>.modules[M][Op];
  if (addr == 0) throw "the module carries no copy of this function";
  return addr;
}

// The copy of Op in module m, as a typed call stub.
template <auto Op, size_t M>
inline constexpr GameFn<family_copy_addr<Op, M>(), typename FamilyOp<Op>::Sig> family_fn{FamilyOp<Op>::name};

// Calls the copy of Op at addr (tests, and code that picks a copy at run time).
template <auto Op, typename... X>
auto family_call(Game g, u32 addr, X... x) {
  return game_detail::CopyStub<typename FamilyOp<Op>::Sig>(addr, FamilyOp<Op>::name)(g, x...);
}

// Defines the body of the family function Enum::op and registers it at every copy. Write the
// signature as FamilyOp gives it; `g` is the FamilyGame.
#define FAMILY_BODY(Enum, op, ret, ...)                                                                                \
  static ret Enum##_##op##_body(FamilyGame<Enum::op> g __VA_OPT__(, ) __VA_ARGS__);                                    \
  static_assert(                                                                                                       \
      std::is_same_v<decltype(Enum##_##op##_body), game_detail::FamilyThunk<Enum::op, FamilyOp<Enum::op>::Sig>::Body>, \
      #op ": the body's signature differs from its declaration");                                                      \
  static const FamilyRegistrar<Enum::op, decltype(Enum##_##op##_body), &Enum##_##op##_body> Enum##_##op##_registrar;   \
  static ret Enum##_##op##_body(FamilyGame<Enum::op> g __VA_OPT__(, ) __VA_ARGS__)
