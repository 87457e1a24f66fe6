// Typed views of guest memory: Ptr<T> is a 32-bit guest address that knows what lies there,
// FnPtr<Sig> one that names a game function, Vec4 the game's four-float vector. Records of the
// game are packed structs of these (GUEST_RECORD) with static_asserts on their offsets.
//
// A Ptr is made only from a guest address, never from a host pointer, so a host local cannot
// be handed to guest code by mistake: a local whose address escapes lives in a GuestFrame.
#pragma once
#include <cstring>
#include <type_traits>

#include "runtime/core/guest_memory.h"

// Packed: the layout is exactly the offsets the game uses, whatever the host's alignment.
#define GUEST_RECORD __attribute__((packed))
// Checks a record's size and the offsets its description gives.
#define GUEST_SIZE(T, n) static_assert(sizeof(T) == (n), #T " has the wrong size")
#define GUEST_OFFSET(T, field, n) static_assert(offsetof(T, field) == (n), #T "::" #field " is misplaced")

// Packed (alignment 1) so that a Ptr field of a packed record can be used in place.
template <typename T>
class GUEST_RECORD Ptr {
 public:
  Ptr() = default;  // trivial, so that records holding a Ptr stay plain bytes
  constexpr explicit Ptr(u32 addr) : addr_(addr) {}

  constexpr u32 addr() const { return addr_; }
  constexpr explicit operator bool() const { return addr_ != 0; }
  friend constexpr bool operator==(Ptr a, Ptr b) { return a.addr_ == b.addr_; }

  // The host view (address masked into guest RAM). Records are packed, and the game only
  // loads scalars from addresses aligned for them, so references into RAM are safe to use.
  T* host() const requires(!std::is_void_v<T>) { return reinterpret_cast<T*>(guest_ptr(addr_)); }
  T* operator->() const requires(!std::is_void_v<T>) { return host(); }
  auto& operator*() const requires(!std::is_void_v<T>) { return *host(); }
  // Element i of an array of T that starts here.
  Ptr operator+(s32 i) const requires(!std::is_void_v<T>) {
    return Ptr(addr_ + static_cast<u32>(i) * static_cast<u32>(sizeof(T)));
  }
  auto& operator[](s32 i) const requires(!std::is_void_v<T>) { return *(*this + i).host(); }
  // Element distance (this − base) / sizeof(T), as the game's pointer subtraction gives it.
  s32 operator-(Ptr base) const requires(!std::is_void_v<T>) {
    return static_cast<s32>(addr_ - base.addr_) / static_cast<s32>(sizeof(T));
  }

  // The same address seen as another type, or a field at a byte offset seen as U.
  template <typename U>
  constexpr Ptr<U> as() const { return Ptr<U>(addr_); }
  template <typename U>
  constexpr Ptr<U> at(u32 offset) const { return Ptr<U>(addr_ + offset); }
  // One-off reads and writes at a byte offset, for fields no record names.
  template <typename U>
  U load(u32 offset) const { return ::load<U>(addr_ + offset); }
  template <typename U>
  void store(u32 offset, U v) const { ::store<U>(addr_ + offset, v); }

 private:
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
GUEST_SIZE(Vec4, 16);

// A 4x4 matrix of rows: element m[r][c] at byte 16·r + 4·c; row 3 is the translation.
struct GUEST_RECORD Mtx {
  f32 m[4][4];
};
GUEST_SIZE(Mtx, 64);

// Bounded copies inside guest memory. The count is clamped to cap (the room of the
// destination record) so that a size taken from game data can never write past it; the number
// of bytes copied is returned.
u32 guest_copy(u32 dst, u32 src, u32 n, u32 cap);
u32 guest_fill(u32 dst, u8 value, u32 n, u32 cap);
