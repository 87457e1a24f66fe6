/*
 * Builds one record of guest addresses, sizes and offsets from the game's declarations, without
 * reading guest memory.
 */
#include "game/patches/mod_sites.h"

#include <cstddef>

#include "game/engine/resources/cdi_loader.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/game_boot.h"
#include "game/player/aircraft_setup.h"
#include "game/player/player.h"
#include "game/weapons/weapons.h"

ModGameSites mod_sites_of_game() {
  // The registry's header and entries are absolute addresses, the global's address plus the
  // member's offset; plane_live_offset stays relative to the start of a PlayerAircraft. offsetof
  // and sizeof keep these values in step with the declared layouts.
  return ModGameSites{
      .registry_header = g_CDI_Registry.addr + offsetof(CdiRegistry, header),
      .registry_entries = g_CDI_Registry.addr + offsetof(CdiRegistry, entries),
      .entry_size = sizeof(CdiEntry),
      .entry_capacity = kCdiEntries,
      .id_table = g_CDI_IdTable.addr,
      .weapon_rows = g_WpnPrmRows.addr,
      .on_resource_registered = CDI_OnResourceRegistered.addr,
      .registry_init = CDI_RegistryInit.addr,
      .load_index = CDI_LoadIndex.addr,
      .res_get_by_name = Res_GetByName.addr,
      .aircraft_load = Aircraft_Load.addr,
      .plane_live_offset = offsetof(PlayerAircraft, live_row),
  };
}
