// A clean mod API on a clean guest machine: every test starts with an empty heap, no hook
// sites, no subscriptions and the id counter at 1, and leaves none behind. The mod layer knows
// the game's resource registry and hooked functions at the addresses start-up hands over.
#pragma once
#include "runtime/mods/mod_api.h"
#include "runtime/mods/mod_game.h"
#include "tests/support/test_machine.h"

// The sites the game patches hand over (game/patches/mod_sites.cpp), as numbers.
inline ModGameSites test_game_sites() {
  ModGameSites s{};
  s.registry_header = 0x08A6526C;
  s.registry_entries = 0x08A65270;
  s.entry_size = 24;
  s.entry_capacity = 1024;
  s.id_table = 0x08B9053C;
  s.weapon_rows = 0x08A99A94;
  s.on_resource_registered = 0x088046BC;
  s.registry_init = 0x089D5C84;
  s.load_index = 0x089D7314;
  s.res_get_by_name = 0x089C6F64;
  s.aircraft_load = 0x0886DBD8;
  s.plane_live_offset = 600;
  return s;
}

class ModApiTest : public GuestTest {
 protected:
  ModApiTest() {
    vlm_api_reset();
    mod_set_game_sites(test_game_sites());
  }
  ~ModApiTest() override { vlm_api_reset(); }
  const VlmApi* api = vlm_api();
};
