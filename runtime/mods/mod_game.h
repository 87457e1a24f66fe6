// What the mod layer knows of the game: where its resource registry, two of its globals and the
// functions the loader and the parameter tables hook live. The mod layer does not see the
// game's declarations; the game patches hand these over at start-up (game/patches/mod_sites.h),
// taken from the declarations, so that a moved function or record moves them too. Until then
// all are 0: the loader and the tables find no registry and hook nothing.
#pragma once
#include "runtime/core/types.h"

struct ModGameSites {
  // The resource registry: the word holding the current level header (whose s16 at +4 is the
  // entry count), its entry array and the entries' size (a 16-byte name, then the data address
  // and the size word) and number.
  u32 registry_header;
  u32 registry_entries;
  u32 entry_size;
  u32 entry_capacity;
  u32 id_table;     // the word holding the table of u16 entry indices by resource id
  u32 weapon_rows;  // the word holding the cached weapon table's rows
  // The functions hooked or called: the registration callback, the registry's set-up, its
  // index load, the look-up by name, and the aircraft load (a1 the flight block, a2 the row).
  u32 on_resource_registered;
  u32 registry_init;
  u32 load_index;
  u32 res_get_by_name;
  u32 aircraft_load;
  u32 plane_live_offset;  // where the flight block keeps its copy of the aircraft's row
};

void mod_set_game_sites(const ModGameSites& sites);
const ModGameSites& mod_game_sites();
