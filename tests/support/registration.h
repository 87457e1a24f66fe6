// Checks that game functions and data stand at their guest addresses under their names, as the
// symbol table that mods and the overlays read lists them. Every game module's tests end with
// one such check over every address it builds:
//
//   constexpr FunctionAt k_functions[] = {FUNCTION_AT(Config_GetPlayMode), ...};
//   expect_functions_at(k_functions);
//   expect_data_at({{0x08a80af4, "g_Config", 7400}, ...});
//   expect_second_names({{GAME_FN_TYPE(Entity_IsOutOfPlay)::addr, "Entity_IsTargetable"}});
#pragma once
#include <initializer_list>
#include <span>

#include "game/layer/game.h"
#include "runtime/mods/symbols.h"

struct FunctionAt {
  u32 addr;
  const char* name;
};
#define FUNCTION_AT(fn) \
  FunctionAt { GAME_FN_TYPE(fn)::addr, #fn }

struct DataAt {
  u32 addr;
  const char* name;
  u32 size;  // 0: the size is not checked
};

// The symbol table's entry of that name (the table is built if it is not yet), or null.
const VlmSym* find_symbol(const char* name);

// Each function is in the function table at its address, answers its own name there, and the
// symbol table finds it by that name as a function at that address.
void expect_functions_at(std::span<const FunctionAt> functions);
inline void expect_functions_at(std::initializer_list<FunctionAt> functions) {
  expect_functions_at(std::span<const FunctionAt>(functions.begin(), functions.size()));
}

// Each global or image datum is in the symbol table under its name, at its address, as data of
// its size.
void expect_data_at(std::span<const DataAt> data);
inline void expect_data_at(std::initializer_list<DataAt> data) {
  expect_data_at(std::span<const DataAt>(data.begin(), data.size()));
}

// Second names: each is found by name at its address (as a function, or as data where the
// address is a global's), while the address still answers the first name it was given.
void expect_second_names(std::span<const FunctionAt> names);
inline void expect_second_names(std::initializer_list<FunctionAt> names) {
  expect_second_names(std::span<const FunctionAt>(names.begin(), names.size()));
}
