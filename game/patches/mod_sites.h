// What the mod layer knows of the game (runtime/mods/mod_game.h), taken from the game's
// declarations: the resource registry, the id table, the weapon table's rows, the functions
// the mod loader and the parameter tables hook, and the parameter tables themselves.
#pragma once
#include <span>

#include "runtime/mods/mod_game.h"
#include "runtime/mods/param_tables.h"

ModGameSites mod_sites_of_game();

// The game's parameter tables and every field known in them (param_table_list.cpp).
std::span<const VlmTable> param_tables_of_game();
