// The guest calling convention: one rule for every place that passes arguments between host
// code and guest code — game functions and their call stubs, OS-import handlers, the mod API's
// hook frames and guest calls, and the test machine's fakes.
//
//   integers and pointers  a0 a1 a2 a3 t0 t1 t2 t3, then the stack
//   f32                    f12 f13 ... f19 (counted apart from the integers), then the stack
//   64-bit integers, f64   an aligned register pair a0:a1, a2:a3, t0:t1 or t2:t3 (low word in
//                          the even register; an odd register skipped for alignment stays
//                          unused), else two stack words at an 8-aligned slot
//   the stack              4-byte words from the callee's entry sp + 0 upward, in argument
//                          order; once the eight integer registers are used up, every further
//                          integer argument goes to the stack
//   results                v0 (8–32-bit values extended by their signedness), v1:v0 for 64 bits
//                          and f64 (low word in v0), f0 for f32
//
// Variadic arguments continue the integer sequence: every variadic word is an integer word
// (a float is passed as the f64 it promotes to, in a pair). A variadic function stores the
// words still in registers directly below its entry sp, so that they and the stack words form
// one array in guest memory: a guest va_list is the address of its next word.
#pragma once
#include <algorithm>
#include <bit>
#include <concepts>
#include <tuple>
#include <type_traits>

#include "runtime/core/guest_context.h"
#include "runtime/core/guest_memory.h"

namespace guest_abi {

inline constexpr u32 kIntArgRegs[8] = {R_A0, R_A1, R_A2, R_A3, R_T0, R_T1, R_T2, R_T3};
inline constexpr u32 kIntArgCount = 8;
inline constexpr u32 kFloatArgBase = 12;  // f12
inline constexpr u32 kFloatArgCount = 8;  // f12-f19

// A guest address in one word: a type with addr() and a constructor from the address (the
// game layer's typed pointers, function pointers and va_lists).
template <typename T>
concept AddressWord = requires(const T t) {
  { t.addr() } -> std::same_as<u32>;
}
&&std::is_constructible_v<T, u32>;

// An integer with a meaning of its own, kept apart from other integers by its type: a type
// with a `value` of an integer type `Value` and an explicit constructor from it. It travels as
// its value does.
template <typename T>
concept TaggedWord = requires(const T t) {
  typename T::Value;
  { t.value } -> std::convertible_to<typename T::Value>;
}
&&std::is_integral_v<typename T::Value> &&
    sizeof(typename T::Value) <= 4 && std::is_constructible_v<T, typename T::Value>;

template <typename T>
concept Word = ((std::is_integral_v<T> || std::is_enum_v<T>)&&sizeof(T) <= 4) || AddressWord<T> || TaggedWord<T>;
template <typename T>
concept DWord = (std::is_integral_v<T> && sizeof(T) == 8) || std::is_same_v<T, f64>;
template <typename T>
concept Single = std::is_same_v<T, f32>;

class VarArgs;
template <typename T>
concept Arg = Word<T> || DWord<T> || Single<T>;
template <typename T>
concept Result = std::is_void_v<T> || Arg<T>;

// ---- values and words ------------------------------------------------------------------

template <Word T>
constexpr u32 to_word(T v) {
  if constexpr (AddressWord<T>) {
    return v.addr();
  } else if constexpr (TaggedWord<T>) {
    return to_word(static_cast<typename T::Value>(v.value));
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? 1u : 0u;
  } else if constexpr (std::is_enum_v<T>) {
    return to_word(static_cast<std::underlying_type_t<T>>(v));
  } else if constexpr (std::is_signed_v<T>) {
    return static_cast<u32>(static_cast<s32>(v));
  } else {
    return static_cast<u32>(v);
  }
}
template <Word T>
constexpr T from_word(u32 w) {
  if constexpr (AddressWord<T>) {
    return T(w);
  } else if constexpr (TaggedWord<T>) {
    return T(from_word<typename T::Value>(w));
  } else if constexpr (std::is_same_v<T, bool>) {
    return w != 0;
  } else {
    return static_cast<T>(w);
  }
}
template <DWord T>
constexpr u64 to_dword(T v) {
  if constexpr (std::is_same_v<T, f64>) {
    return std::bit_cast<u64>(v);
  } else {
    return static_cast<u64>(v);
  }
}
template <DWord T>
constexpr T from_dword(u64 w) {
  if constexpr (std::is_same_v<T, f64>) {
    return std::bit_cast<f64>(w);
  } else {
    return static_cast<T>(w);
  }
}

// ---- where each argument lies ----------------------------------------------------------

struct Loc {
  enum Kind : u8 { IntReg, FloatReg, Stack } kind;
  u32 n;  // register number, or stack word index from the callee's entry sp
};

// Hands out argument locations in order; the same walk serves reading, writing and sizing.
class Cursor {
 public:
  constexpr Loc word() {
    if (ni_ < kIntArgCount) return {Loc::IntReg, kIntArgRegs[ni_++]};
    return {Loc::Stack, ns_++};
  }
  // The low word's location; the high word lies in the next register or stack word.
  constexpr Loc dword() {
    ni_ += ni_ & 1;  // an odd register is skipped
    if (ni_ < kIntArgCount) {
      const u32 r = kIntArgRegs[ni_];
      ni_ += 2;
      return {Loc::IntReg, r};
    }
    ns_ += ns_ & 1;  // an 8-aligned stack slot
    const u32 s = ns_;
    ns_ += 2;
    return {Loc::Stack, s};
  }
  constexpr Loc single() {
    if (nf_ < kFloatArgCount) return {Loc::FloatReg, kFloatArgBase + nf_++};
    return {Loc::Stack, ns_++};
  }
  template <typename T>
  constexpr void skip() {
    if constexpr (Single<T>) {
      single();
    } else if constexpr (DWord<T>) {
      dword();
    } else {
      word();
    }
  }
  constexpr u32 int_regs_used() const { return ni_; }
  constexpr u32 stack_words() const { return ns_; }

 private:
  u32 ni_ = 0, nf_ = 0, ns_ = 0;
};

// Stack words a list of argument types needs.
template <typename... A>
constexpr u32 stack_words() {
  Cursor c;
  (c.template skip<A>(), ...);
  return c.stack_words();
}

// The bytes a caller lowers sp by for a call with these arguments: their stack words,
// rounded up to 16 so that sp keeps its alignment.
template <typename... A>
constexpr u32 call_frame_bytes() {
  return (stack_words<A...>() * 4 + 15) & ~15u;
}

// The high register of a pair.
constexpr u32 pair_high(u32 reg) { return reg + 1; }

// ---- variadic arguments ----------------------------------------------------------------

// The guest va_list: the address of the next argument word in guest memory.
class VaList {
 public:
  VaList() = default;
  constexpr explicit VaList(u32 addr) : addr_(addr) {}
  constexpr u32 addr() const { return addr_; }

  u32 word() {
    const u32 w = ::load<u32>(addr_);
    addr_ += 4;
    return w;
  }
  u64 dword() {
    addr_ = (addr_ + 7) & ~7u;  // an even word: 8-aligned, since the array starts at sp
    const u64 lo = ::load<u32>(addr_), hi = ::load<u32>(addr_ + 4);
    addr_ += 8;
    return lo | hi << 32;
  }
  template <typename T>
  T get() {
    if constexpr (DWord<T>) {
      return from_dword<T>(dword());
    } else {
      return from_word<T>(word());
    }
  }

 private:
  u32 addr_ = 0;
};

// The variadic arguments of a call, as its callee received them: a copy of the integer
// argument registers and the entry sp, read in order from where the fixed arguments ended.
// Reading never touches the live registers, so calls made in between change nothing.
class VarArgs {
 public:
  VarArgs() = default;
  VarArgs(const GuestContext* c, Cursor at) : entry_sp_(c->r[R_SP]), at_(at) {
    for (u32 i = 0; i < kIntArgCount; ++i) regs_[i] = c->r[kIntArgRegs[i]];
  }

  u32 word() { return read(at_.word()); }
  u64 dword() {
    const Loc lo = at_.dword();
    const u64 l = read(lo);
    const u64 h = read(lo.kind == Loc::IntReg ? Loc{Loc::IntReg, pair_high(lo.n)} : Loc{Loc::Stack, lo.n + 1});
    return l | h << 32;
  }
  template <typename T>
  T get() {
    if constexpr (DWord<T>) {
      return from_dword<T>(dword());
    } else {
      return from_word<T>(word());
    }
  }

  u32 entry_sp() const { return entry_sp_; }
  // Word index of the next argument (0 is a0, 8 the first stack word).
  u32 next_index() const {
    return at_.int_regs_used() < kIntArgCount ? at_.int_regs_used() : kIntArgCount + at_.stack_words();
  }

  // The collector: stores the register words not yet read (from the next one to t3) directly
  // below the entry sp, where they join the stack words into one array, and returns the
  // va_list of that array. The caller must own the stack below entry sp down to
  // collect_bytes() (a guest frame does).
  u32 collect_bytes() const { return 4 * (kIntArgCount - std::min(at_.int_regs_used(), kIntArgCount)); }
  VaList collect() const {
    const u32 first = at_.int_regs_used();
    if (first >= kIntArgCount) return VaList(entry_sp_ + 4 * at_.stack_words());
    for (u32 k = first; k < kIntArgCount; ++k) ::store<u32>(entry_sp_ - 4 * (kIntArgCount - k), regs_[k]);
    return VaList(entry_sp_ - 4 * (kIntArgCount - first));
  }

 private:
  // The integer argument registers are r4-r11, in order.
  static_assert(R_T3 - R_A0 == kIntArgCount - 1);
  u32 read(Loc l) const { return l.kind == Loc::Stack ? ::load<u32>(entry_sp_ + 4 * l.n) : regs_[l.n - R_A0]; }

  u32 regs_[kIntArgCount] = {};
  u32 entry_sp_ = 0;
  Cursor at_;
};

// ---- reading and writing arguments and results -----------------------------------------

class ArgReader {
 public:
  explicit ArgReader(const GuestContext* c) : c_(c) {}
  template <typename T>
  T get() {
    if constexpr (std::is_same_v<T, VarArgs>) {
      return VarArgs(c_, at_);
    } else if constexpr (Single<T>) {
      const Loc l = at_.single();
      return l.kind == Loc::FloatReg ? c_->f[l.n] : std::bit_cast<f32>(stack(l.n));
    } else if constexpr (DWord<T>) {
      const Loc l = at_.dword();
      const u64 lo = l.kind == Loc::IntReg ? c_->r[l.n] : stack(l.n);
      const u64 hi = l.kind == Loc::IntReg ? c_->r[pair_high(l.n)] : stack(l.n + 1);
      return from_dword<T>(lo | hi << 32);
    } else {
      const Loc l = at_.word();
      return from_word<T>(l.kind == Loc::IntReg ? c_->r[l.n] : stack(l.n));
    }
  }

 private:
  u32 stack(u32 n) const { return ::load<u32>(c_->r[R_SP] + 4 * n); }
  const GuestContext* c_;
  Cursor at_;
};

// Writes arguments for a call; sp must already be the callee's entry sp.
class ArgWriter {
 public:
  explicit ArgWriter(GuestContext* c) : c_(c) {}
  template <typename T>
  void put(T v) {
    if constexpr (Single<T>) {
      const Loc l = at_.single();
      if (l.kind == Loc::FloatReg) {
        c_->f[l.n] = v;
      } else {
        stack(l.n, std::bit_cast<u32>(v));
      }
    } else if constexpr (DWord<T>) {
      const u64 w = to_dword(v);
      const Loc l = at_.dword();
      if (l.kind == Loc::IntReg) {
        c_->r[l.n] = static_cast<u32>(w);
        c_->r[pair_high(l.n)] = static_cast<u32>(w >> 32);
      } else {
        stack(l.n, static_cast<u32>(w));
        stack(l.n + 1, static_cast<u32>(w >> 32));
      }
    } else {
      const Loc l = at_.word();
      if (l.kind == Loc::IntReg) {
        c_->r[l.n] = to_word(v);
      } else {
        stack(l.n, to_word(v));
      }
    }
  }

 private:
  void stack(u32 n, u32 w) { ::store<u32>(c_->r[R_SP] + 4 * n, w); }
  GuestContext* c_;
  Cursor at_;
};

template <typename R>
void put_result(GuestContext* c, R v) {
  if constexpr (Single<R>) {
    c->f[0] = v;
  } else if constexpr (DWord<R>) {
    const u64 w = to_dword(v);
    c->r[R_V0] = static_cast<u32>(w);
    c->r[R_V1] = static_cast<u32>(w >> 32);
  } else {
    c->r[R_V0] = to_word(v);
  }
}
template <typename R>
R get_result(const GuestContext* c) {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (Single<R>) {
    return c->f[0];
  } else if constexpr (DWord<R>) {
    return from_dword<R>(static_cast<u64>(c->r[R_V0]) | static_cast<u64>(c->r[R_V1]) << 32);
  } else {
    return from_word<R>(c->r[R_V0]);
  }
}

// What a variadic argument is passed as: floats as the f64 they promote to, the rest as is.
template <typename T>
using Promoted = std::conditional_t<std::is_same_v<T, f32>, f64, T>;

// ---- the two sides of a call -----------------------------------------------------------

template <typename... A>
constexpr bool last_is_varargs() {
  if constexpr (sizeof...(A) == 0) {
    return false;
  } else {
    return std::is_same_v<std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>, VarArgs>;
  }
}

template <typename Sig>
struct Signature;
template <typename R, typename... A>
requires Result<R> &&((Arg<A> || std::is_same_v<A, VarArgs>)&&...) struct Signature<R(A...)> {
  static constexpr bool variadic = last_is_varargs<A...>();
  static_assert(((std::is_same_v<A, VarArgs> ? 1 : 0) + ... + 0) <= (variadic ? 1 : 0), "VarArgs stands only last");
  // The callee's side: reads the arguments from c, calls body(args...), writes the result.
  template <typename Body>
  static void run(GuestContext* c, Body&& body) {
    ArgReader rd(c);
    // A braced list evaluates left to right, so the arguments are read in order.
    std::tuple<A...> args{rd.get<A>()...};
    if constexpr (std::is_void_v<R>) {
      std::apply(body, args);
    } else {
      put_result<R>(c, std::apply(body, args));
    }
  }
};

// The caller's side: lowers sp for the stack words, writes the arguments (X, in order, the
// types they are passed as), sets ra, runs `jump` (which transfers to the callee), puts ra and
// sp back and reads the result.
template <typename R, typename... X, typename Jump>
R call(GuestContext* c, u32 ra, Jump&& jump, X... x) {
  static_assert((Arg<X> && ...), "an argument type the guest convention cannot pass");
  constexpr u32 frame = call_frame_bytes<X...>();
  const u32 saved_sp = c->r[R_SP];
  const u32 saved_ra = c->r[R_RA];
  if constexpr (frame != 0) c->r[R_SP] = saved_sp - frame;
  ArgWriter w(c);
  (w.put(x), ...);
  c->r[R_RA] = ra;
  jump();
  c->r[R_SP] = saved_sp;
  c->r[R_RA] = saved_ra;
  return get_result<R>(c);
}

// A call from host code into the guest that leaves no trace in c: interrupt handlers, OS
// callbacks, fill callbacks. As call(), after lowering sp by `frame` bytes, with the whole
// context put back afterwards.
template <typename R, typename... X, typename Jump>
R call_isolated(GuestContext* c, u32 ra, u32 frame, Jump&& jump, X... x) {
  const GuestContext saved = *c;
  c->r[R_SP] -= frame;
  if constexpr (std::is_void_v<R>) {
    call<void>(c, ra, jump, x...);
    *c = saved;
  } else {
    const R r = call<R>(c, ra, jump, x...);
    *c = saved;
    return r;
  }
}

}  // namespace guest_abi
