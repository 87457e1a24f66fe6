// Typed views of guest memory: Ptr<T> is a 32-bit guest address that knows what lies there,
// FnPtr<Sig> one that names a game function, Vec4 the game's four-float vector. Records of the
// game are packed structs of these (GUEST_RECORD) whose layout GUEST_LAYOUT checks.
//
// A Ptr is made only from a guest address, never from a host pointer, so a host local cannot
// be handed to guest code by mistake: a local whose address escapes lives in a GuestFrame.
//
//   o->pos.x = 1.0f;                     // a field, in place
//   Ptr<Vec4> p = o.at(&GameObject::pos); // the field's guest address, typed
//   Ptr<char[32]> name = r.at(&Rec::name);
//   guest_copy(name, src, n);             // at most 32 bytes: the field's size
//   for (Ptr<u32> e = table; *e; ++e) ...
#pragma once
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "runtime/core/guest_memory.h"

// Packed: the layout is exactly the offsets the game uses, whatever the host's alignment.
#define GUEST_RECORD __attribute__((packed))

// Checks a record's size and the offset of every named field, in one list:
//   GUEST_LAYOUT(ObjTimer, 32, (broadcast, 22), (msg, 23), (time_left, 24), (target, 28));
#define GUEST_LAYOUT(T, size, ...)                              \
  static_assert(sizeof(T) == (size), #T " has the wrong size"); \
  GUEST_LAYOUT_EACH_(GUEST_LAYOUT_FIELD_, T, __VA_ARGS__) static_assert(true, "")

// Applies m(T, field, offset) to each (field, offset) group; up to 256 groups.
#define GUEST_LAYOUT_FIELD_(T, f, o) static_assert(offsetof(T, f) == (o), #T "::" #f " is misplaced");
#define GUEST_LAYOUT_PARENS_ ()
#define GUEST_LAYOUT_EXPAND_(...) \
  GUEST_LAYOUT_EXPAND3_(GUEST_LAYOUT_EXPAND3_(GUEST_LAYOUT_EXPAND3_(GUEST_LAYOUT_EXPAND3_(__VA_ARGS__))))
#define GUEST_LAYOUT_EXPAND3_(...) \
  GUEST_LAYOUT_EXPAND2_(GUEST_LAYOUT_EXPAND2_(GUEST_LAYOUT_EXPAND2_(GUEST_LAYOUT_EXPAND2_(__VA_ARGS__))))
#define GUEST_LAYOUT_EXPAND2_(...) \
  GUEST_LAYOUT_EXPAND1_(GUEST_LAYOUT_EXPAND1_(GUEST_LAYOUT_EXPAND1_(GUEST_LAYOUT_EXPAND1_(__VA_ARGS__))))
#define GUEST_LAYOUT_EXPAND1_(...) __VA_ARGS__
#define GUEST_LAYOUT_EACH_(m, T, ...) __VA_OPT__(GUEST_LAYOUT_EXPAND_(GUEST_LAYOUT_STEP_(m, T, __VA_ARGS__)))
#define GUEST_LAYOUT_STEP_(m, T, pair, ...)             \
  GUEST_LAYOUT_APPLY_(m, T, GUEST_LAYOUT_UNPAREN_ pair) \
  __VA_OPT__(GUEST_LAYOUT_AGAIN_ GUEST_LAYOUT_PARENS_(m, T, __VA_ARGS__))
#define GUEST_LAYOUT_AGAIN_() GUEST_LAYOUT_STEP_
#define GUEST_LAYOUT_UNPAREN_(...) __VA_ARGS__
#define GUEST_LAYOUT_APPLY_(m, T, ...) GUEST_LAYOUT_APPLY2_(m, T, __VA_ARGS__)
#define GUEST_LAYOUT_APPLY2_(m, T, f, o) m(T, f, o)

namespace guest_detail {
// The byte offset of a data member, from the member pointer (on this platform's ABI a data
// member pointer holds the offset). Folds to a constant where the member is named.
template <typename C, typename U>
inline u32 member_offset(U C::*m) {
  static_assert(sizeof(m) == sizeof(std::ptrdiff_t), "data member pointers hold offsets");
  return static_cast<u32>(std::bit_cast<std::ptrdiff_t>(m));
}
}  // namespace guest_detail

namespace guest_detail {
// The conversions C makes without a cast: any object pointer to void* (keeping const), T* to
// const T*, and an array to a pointer to its first element.
template <typename From, typename To>
constexpr bool ptr_converts() {
  using FromElem = std::remove_extent_t<From>;
  if constexpr (std::is_same_v<From, To>) {
    return false;
  } else if constexpr (std::is_void_v<To>) {
    return !std::is_void_v<From> && (std::is_const_v<To> || !std::is_const_v<FromElem>);
  } else if constexpr (std::is_array_v<From>) {
    return std::is_same_v<To, FromElem> || std::is_same_v<To, const FromElem>;
  } else {
    return std::is_same_v<To, const From>;
  }
}
}  // namespace guest_detail

// Packed (alignment 1) so that a Ptr field of a packed record can be used in place.
//
// Ptr<T[N]> is the address of an array field: it indexes elements, and bounded copies into it
// stop at its size.
//
// A Ptr converts as a C pointer does without a cast: to Ptr<void> and Ptr<const void>, to
// Ptr<const T>, and from an array field to its first element (so a Ptr<char[32]> field is
// passed where a function takes a Ptr<char>).
template <typename T>
class GUEST_RECORD Ptr {
 public:
  using Elem = std::remove_extent_t<T>;
  static constexpr bool is_array = std::is_array_v<T>;

  Ptr() = default;  // trivial, so that records holding a Ptr stay plain bytes
  constexpr explicit Ptr(u32 addr) : addr_(addr) {}
  template <typename U>
  requires(guest_detail::ptr_converts<U, T>()) constexpr Ptr(Ptr<U> p)
      : addr_(p.addr()) {}  // NOLINT: converts as the C pointer does

  constexpr u32 addr() const { return addr_; }
  constexpr explicit operator bool() const { return addr_ != 0; }
  friend constexpr bool operator==(Ptr a, Ptr b) { return a.addr_ == b.addr_; }

  // The host view (address masked into guest RAM). Records are packed, and the game only
  // loads scalars from addresses aligned for them, so references into RAM are safe to use.
  T* host() const requires(!std::is_void_v<T>) { return reinterpret_cast<T*>(guest_ptr(addr_)); }
  T* operator->() const requires(!std::is_void_v<T>) { return host(); }
  auto& operator*() const requires(!std::is_void_v<T>) { return *host(); }

  // Element arithmetic, in steps of the element (of T, or of the array's elements).
  Ptr operator+(s32 i) const requires(!std::is_void_v<T> && !is_array) { return Ptr(addr_ + step(i)); }
  Ptr operator-(s32 i) const requires(!std::is_void_v<T> && !is_array) { return Ptr(addr_ - step(i)); }
  Ptr& operator+=(s32 i) requires(!std::is_void_v<T> && !is_array) { return addr_ += step(i), *this; }
  Ptr& operator-=(s32 i) requires(!std::is_void_v<T> && !is_array) { return addr_ -= step(i), *this; }
  Ptr& operator++() requires(!std::is_void_v<T> && !is_array) { return *this += 1; }
  Ptr& operator--() requires(!std::is_void_v<T> && !is_array) { return *this -= 1; }
  Ptr operator++(int) requires(!std::is_void_v<T> && !is_array) {
    Ptr p = *this;
    *this += 1;
    return p;
  }
  Ptr operator--(int) requires(!std::is_void_v<T> && !is_array) {
    Ptr p = *this;
    *this -= 1;
    return p;
  }
  // Element i of the array that starts here (of an array field: its element i).
  auto& operator[](s32 i) const requires(!std::is_void_v<T>) {
    return *reinterpret_cast<Elem*>(guest_ptr(addr_ + static_cast<u32>(i) * static_cast<u32>(sizeof(Elem))));
  }
  // Element distance (this − base) / sizeof(T), as the game's pointer subtraction gives it.
  s32 operator-(Ptr base) const requires(!std::is_void_v<T>) {
    return static_cast<s32>(addr_ - base.addr_) / static_cast<s32>(sizeof(T));
  }
  // An array field's first element as a plain element pointer.
  Ptr<Elem> begin() const requires is_array { return Ptr<Elem>(addr_); }

  // A field of the record here, as a typed pointer: o.at(&GameObject::pos).
  template <typename U, typename C>
  requires std::is_same_v<std::remove_cv_t<C>, std::remove_cv_t<T>> Ptr<U> at(U C::*field)
  const { return Ptr<U>(addr_ + guest_detail::member_offset(field)); }
  // The same address seen as another type, or a byte offset seen as U (for fields no record
  // names yet).
  template <typename U>
  constexpr Ptr<U> as() const {
    return Ptr<U>(addr_);
  }
  template <typename U>
  constexpr Ptr<U> at(u32 offset) const {
    return Ptr<U>(addr_ + offset);
  }
  // One-off reads and writes at a byte offset, for fields no record names.
  template <typename U>
  U load(u32 offset) const {
    return ::load<U>(addr_ + offset);
  }
  template <typename U>
  void store(u32 offset, U v) const {
    ::store<U>(addr_ + offset, v);
  }

 private:
  static constexpr u32 step(s32 i) { return static_cast<u32>(i) * static_cast<u32>(sizeof(T)); }
  u32 addr_;
};
static_assert(sizeof(Ptr<int>) == 4 && std::is_trivially_copyable_v<Ptr<int>>);

template <typename T>
inline constexpr bool is_guest_ptr = false;
template <typename T>
inline constexpr bool is_guest_ptr<Ptr<T>> = true;

// The game's vector: four floats (16-byte aligned where the game keeps it).
struct GUEST_RECORD Vec4 {
  f32 x, y, z, w;
};
GUEST_LAYOUT(Vec4, 16, (x, 0), (y, 4), (z, 8), (w, 12));

// A 4x4 matrix of rows: element m[r][c] at byte 16·r + 4·c; row 3 is the translation.
struct GUEST_RECORD Mtx {
  f32 m[4][4];
};
GUEST_LAYOUT(Mtx, 64, (m, 0));

// Bounded copies inside guest memory. The count is clamped to cap (the room of the
// destination record) so that a size taken from game data can never write past it; the number
// of bytes copied is returned.
u32 guest_copy(u32 dst, u32 src, u32 n, u32 cap);
u32 guest_fill(u32 dst, u8 value, u32 n, u32 cap);
// A zero-terminated string into a record of cap bytes (cap >= 1): at most cap - 1 characters
// and the terminator, so a source without one, or a longer one, is cut. The characters copied.
u32 guest_copy_str(u32 dst, u32 src, u32 cap);
// The same into a field or record, whose size is the cap.
template <typename T>
u32 guest_copy(Ptr<T> dst, u32 src, u32 n) {
  return guest_copy(dst.addr(), src, n, static_cast<u32>(sizeof(T)));
}
template <typename T>
u32 guest_fill(Ptr<T> dst, u8 value, u32 n) {
  return guest_fill(dst.addr(), value, n, static_cast<u32>(sizeof(T)));
}
template <typename T>
u32 guest_copy_str(Ptr<T> dst, u32 src) {
  return guest_copy_str(dst.addr(), src, static_cast<u32>(sizeof(T)));
}
