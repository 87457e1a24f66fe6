/*
 * Keeps one copy of the game's addresses, all 0 until it is set.
 */
#include "runtime/mods/mod_game.h"

namespace {
ModGameSites s_sites{};
}  // namespace

void mod_set_game_sites(const ModGameSites& sites) { s_sites = sites; }
const ModGameSites& mod_game_sites() { return s_sites; }
