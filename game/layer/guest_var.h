// Game globals and the constants and tables of the game image, named by their guest address.
// They hold no host state: every use reads or writes guest memory at the address, so the
// value is the image's (from the user's disc), a mod's or a save's, never a copy.
//
//   GUEST_VAR(0x08a80ac8, ObjectManager, g_ObjectTable);     g_ObjectTable->live_count
//   IMAGE_CONST(0x08a4b388, f32, k_UnplacedMarker);           k_UnplacedMarker.get()
//   IMAGE_TABLE(0x08a5a990, ObjClassRecord, g_ObjClassTable); g_ObjClassTable[id]->handler
//
// A value named only by its role, with no address, is a plain constexpr of its module with a
// chosen value and a comment saying so.
#pragma once
#include "game/layer/guest_ptr.h"

// A global of the game in guest memory.
template <typename T>
struct GuestVar {
  u32 addr;
  constexpr Ptr<T> ptr() const { return Ptr<T>(addr); }
  T* operator->() const { return ptr().host(); }
  auto& operator*() const { return *ptr().host(); }
};

// A constant of the game image: read at each use.
template <typename T>
struct ImageConst {
  u32 addr;
  T get() const { return ::load<T>(addr); }
};

// A table of the game image, indexed as the game indexes it (no bound: the game's own code and
// data choose the index; callers bound indices that come from outside).
template <typename T>
struct ImageTable {
  u32 addr;
  constexpr Ptr<T> base() const { return Ptr<T>(addr); }
  Ptr<T> operator[](s32 i) const { return base() + i; }
};

#define GUEST_VAR(addr, type, name) inline constexpr GuestVar<type> name{addr}
#define IMAGE_CONST(addr, type, name) inline constexpr ImageConst<type> name{addr}
#define IMAGE_TABLE(addr, type, name) inline constexpr ImageTable<type> name{addr}
