// Guest RAM: one 512 MB host block addressed by the guest address masked with 0x1FFFFFFF,
// followed by a tail guard so that an access that starts at the very end stays inside
// memory we own. Values are little-endian, as on the PSP (and on the x86-64 host).
#pragma once
#include <cstring>
#include <type_traits>

#include "runtime/core/types.h"

inline constexpr u32 kGuestRamSize = 0x20000000;
inline constexpr u32 kGuestAddrMask = 0x1FFFFFFF;
inline constexpr u32 kGuestRamTailGuard = 0x10000;  // bytes mapped past the end

// Guest address map.
inline constexpr u32 kVramBase = 0x04000000;
inline constexpr u32 kKernelBase = 0x08000000;
inline constexpr u32 kVolatileBase = 0x08400000;
inline constexpr u32 kUserMemoryBase = 0x08800000;  // the PSP's user partition, where a loaded program lies
inline constexpr u32 kImageBase = 0x08804000;
inline constexpr u32 kUserMemoryEnd = 0x0A000000;
inline constexpr u32 kModHeapBase = 0x0A000000;
inline constexpr u32 kModHeapEnd = 0x10000000;

extern u8* g_ram;

// Maps and zero-fills g_ram (once; later calls return the same block). Exits with a
// message when the host cannot give the memory.
u8* guest_ram_init();
// The same, answering null instead when the host cannot give the memory.
u8* guest_ram_try_init();
// Zero-fills the whole block again (tests start each case from a clean machine).
void guest_ram_clear();

inline u8* guest_ptr(u8* ram, u32 addr) { return ram + (addr & kGuestAddrMask); }
inline u8* guest_ptr(u32 addr) { return guest_ptr(g_ram, addr); }

template <typename T>
inline T load(u8* ram, u32 addr) {
  static_assert(std::is_trivially_copyable_v<T>);
  T v;
  std::memcpy(&v, guest_ptr(ram, addr), sizeof(T));
  return v;
}
template <typename T>
inline void store(u8* ram, u32 addr, T v) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(guest_ptr(ram, addr), &v, sizeof(T));
}
template <typename T>
inline T load(u32 addr) {
  return load<T>(g_ram, addr);
}
template <typename T>
inline void store(u32 addr, T v) {
  store<T>(g_ram, addr, v);
}

// Bounded copies between guest memory and the host. A range that would run past the end
// of guest RAM is cut at the end; the number of bytes actually copied is returned.
size_t guest_read(u8* ram, u32 addr, void* dst, size_t n);
size_t guest_write(u8* ram, u32 addr, const void* src, size_t n);
// Copies the zero-terminated guest string at addr into dst (capacity cap, cap >= 1),
// always terminating it; returns the string length copied.
size_t guest_strcpy(u8* ram, u32 addr, char* dst, size_t cap);
