// Records that declarations leave in a named section of the program when it is compiled, read
// at run time as one array: a declaration enters a registry without running any code, so a
// source that includes a header of declarations compiles only their bytes (a start-up
// registrar per declaration cost every includer an initialisation function and a guard each).
//
//   static constexpr FuncDecl Obj_Create_decl_ KESTRIN_LINK_RECORD(kestrin_func_decls){addr, "Obj_Create"};
//   KESTRIN_LINK_SECTION(FuncDecl, kestrin_func_decls);             // where the registry reads them
//   for (const FuncDecl& d : link_records(__start_kestrin_func_decls, __stop_kestrin_func_decls)) ...
//
// A record has internal linkage, so every object that includes a declaration carries its own
// copy and a registry keeps one of them (link_records_unique). Inline variables would be merged
// by the linker instead, but GCC puts all the inline variables of one named section in an object
// into a single COMDAT group, and the linker would drop whole groups of distinct records with
// it. A section named like an identifier gets the linker's __start_/__stop_ symbols, and the
// address sanitizer leaves its variables unpadded, so the section stays an array.
#pragma once
#include <algorithm>
#include <span>
#include <vector>

// The records of a section lie one after another only if each is aligned as its neighbours
// are sized: the compilers align a variable of 16 bytes or more to 16 unless told otherwise.
#define KESTRIN_LINK_RECORD(where) __attribute__((section(#where), used, aligned(kLinkRecordAlign)))
inline constexpr unsigned kLinkRecordAlign = 8;

// The linker's bounds of a section of records of type T (__start_<section>, __stop_<section>),
// declared weak: in a program with no record in the section both are null.
#define KESTRIN_LINK_SECTION(T, section)                                                     \
  static_assert(sizeof(T) % kLinkRecordAlign == 0 && alignof(T) <= kLinkRecordAlign,         \
                #T ": records of this size or alignment would leave gaps in their section"); \
  extern "C" const T __start_##section[] __attribute__((weak));                              \
  extern "C" const T __stop_##section[] __attribute__((weak))

// Every copy of the records between a section's bounds.
template <typename T>
std::span<const T> link_records(const T* start, const T* stop) {
  if (start == nullptr || stop == nullptr) return {};
  return std::span<const T>(start, stop);
}

// The records, one of each: sorted by less, equal ones (neither less than the other) dropped.
template <typename T, typename Less>
std::vector<T> link_records_unique(std::span<const T> records, Less less) {
  std::vector<T> v(records.begin(), records.end());
  std::sort(v.begin(), v.end(), less);
  v.erase(std::unique(v.begin(), v.end(), [&](const T& a, const T& b) { return !less(a, b) && !less(b, a); }), v.end());
  return v;
}
