// Game globals and the constants, tables and strings of the game image, named by their guest
// address. They hold no host state: every use reads or writes guest memory at the address, so
// the value is the image's (from the user's disc), a mod's or a save's, never a copy. Each
// declaration also enters the global in the data registry (address, name, size), from which
// the mod symbol table lists it.
//
//   GUEST_VAR(0x08a80ac8, ObjectManager, g_ObjectTable);      g_ObjectTable->live_count
//   GUEST_VAR(0x08b95904, TextQueueEntry[32], g_TextQueue);   g_TextQueue[i]  (a Ptr<TextQueueEntry>)
//   GUEST_VAR(0x08a5a990, ObjClassRecord[], g_ObjClassTable); a table whose length the game
//                                                             does not fix (listed as one entry)
//   IMAGE_CONST(0x08a4b388, f32, k_UnplacedMarker);           o->pos.x = k_UnplacedMarker;
//   IMAGE_STRING(0x08a4c500, k_FontPath);                     a Ptr<const char>
//
// A value named only by its role, with no address, is a plain constexpr of its module with a
// chosen value and a comment saying so.
#pragma once
#include "game/layer/guest_ptr.h"
#include "game/layer/provisional.h"
#include "runtime/core/data_table.h"

// A global of the game in guest memory: a record, a scalar, or an array (with or without a
// bound).
template <typename T>
struct GuestVar {
  using Elem = std::remove_extent_t<T>;
  u32 addr;

  constexpr Ptr<T> ptr() const { return Ptr<T>(addr); }
  T* operator->() const requires(!std::is_array_v<T>) { return ptr().host(); }
  auto& operator*() const { return *ptr().host(); }
  // A field of the record, as a typed pointer.
  template <typename U, typename C>
  Ptr<U> at(U C::*field) const requires(!std::is_array_v<T>) {
    return ptr().at(field);
  }
  // Element i of an array global, as a typed pointer (the game's own code chooses the index;
  // callers bound indices that come from outside). A table of rows (char[7][4]) gives row i.
  Ptr<Elem> operator[](s32 i) const requires std::is_array_v<T> {
    return Ptr<Elem>(addr + static_cast<u32>(i) * static_cast<u32>(sizeof(Elem)));
  }
  constexpr Ptr<Elem> begin() const requires std::is_array_v<T> { return Ptr<Elem>(addr); }

  // Bytes the global occupies; an array without a bound counts one element.
  static constexpr u32 size() {
    if constexpr (std::is_unbounded_array_v<T>) {
      return sizeof(Elem);
    } else {
      return sizeof(T);
    }
  }
};

// A constant of the game image: read at each use.
template <typename T>
struct ImageConst {
  u32 addr;
  T get() const { return ::load<T>(addr); }
  operator T() const { return get(); }  // NOLINT: reads like the value it names
};

// The global's record in the data registry (data only: runtime/core/link_records.h).
#define GUEST_DATA_REGISTER_(addr, name, size) \
  static constexpr DataSymbol name##_data_ KESTRIN_LINK_RECORD(kestrin_data_symbols) { addr, #name, size }

#define GUEST_VAR(addr, type, name)                                                               \
  inline constexpr GuestVar<type> name{addr};                                                     \
  static_assert(provisional::data_fits<provisional::area_of(addr)>(addr, GuestVar<type>::size()), \
                #name ": no room at this provisional address (see game/layer/provisional.h)");    \
  GUEST_DATA_REGISTER_(addr, name, GuestVar<type>::size())
#define IMAGE_CONST(addr, type, name)           \
  inline constexpr ImageConst<type> name{addr}; \
  GUEST_DATA_REGISTER_(addr, name, sizeof(type))
// The start value of a global at a provisional address, as the game's image would hold it (a
// name, a table, a flag): written into guest memory before the game's entry runs and at every
// test-machine reset. One value per global, of its type or smaller, in its module's source:
//   GUEST_VAR(provisional::g_SeqStateTable, u32[21], g_SeqStateTable);
//   PROVISIONAL_VALUE(g_SeqStateTable, std::array<u32, 21>{...});
//   PROVISIONAL_STRING(k_MainThreadName, "MainThread");
#define PROVISIONAL_VALUE(name, ...)                                                                      \
  inline constexpr auto name##_start_ = __VA_ARGS__;                                                      \
  static_assert(name.addr >= kProvisionalDataBase && name.addr < kProvisionalEnd,                         \
                #name ": start values are for provisional data (the image holds the others)");            \
  static_assert(sizeof(name##_start_) <= std::remove_cvref_t<decltype(name)>::size(), #name ": too big"); \
  inline const DataInitRegistrar name##_start_data_ { name.addr, &name##_start_, sizeof(name##_start_) }
#define PROVISIONAL_STRING(name, text)                                                                     \
  inline constexpr char name##_start_[] = text;                                                            \
  static_assert(name.addr >= kProvisionalDataBase && name.addr < kProvisionalEnd,                          \
                #name ": start values are for provisional data (the image holds the others)");             \
  static_assert(sizeof(name##_start_) <= std::remove_cvref_t<decltype(name)>::size(), #name ": too long"); \
  inline const DataInitRegistrar name##_start_data_ { name.addr, name##_start_, sizeof(name##_start_) }

// A second name of a declared global, listed by the symbol table at its address and size
// (where two descriptions name one global differently, the name where it is specified is the
// global's own): GUEST_VAR_ALIAS(g_FocusFarPoint, g_MapOffset);
#define GUEST_VAR_ALIAS(name, alias)                                                    \
  static constexpr DataSymbol alias##_data_ KESTRIN_LINK_RECORD(kestrin_data_symbols) { \
    name.addr, #alias, std::remove_cvref_t<decltype(name)>::size(), true                \
  }
// A second name that covers data declared under other names, or part of a record, with a type
// of its own (a table whose words other modules declare one by one, a field of a record that
// another description names as a global): a typed global, listed as a second name at its size.
//   GUEST_VAR_ALIAS_VIEW(0x08a9ede0, u32[6], g_EntityParamTables);  // g_BeamTable .. g_DevicePulseTable
#define GUEST_VAR_ALIAS_VIEW(addr, type, name)                                         \
  inline constexpr GuestVar<type> name{addr};                                          \
  static constexpr DataSymbol name##_data_ KESTRIN_LINK_RECORD(kestrin_data_symbols) { \
    addr, #name, GuestVar<type>::size(), true                                          \
  }
// A zero-terminated string of the image; the symbol table measures it.
#define IMAGE_STRING(addr, name)               \
  inline constexpr Ptr<const char> name{addr}; \
  GUEST_DATA_REGISTER_(addr, name, 0)
