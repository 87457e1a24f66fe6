// The mods folder: any mod and file names with any contents, then the game's registry in any
// state. Staging reads nothing from outside the folder and writes nothing to disc; every
// staged copy lies in the mod heap; appending to a registry whose header, count or id table
// holds anything stays inside guest memory.
#include <string>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/core/host_path.h"
#include "runtime/mods/mod_game.h"
#include "runtime/mods/mod_heap.h"
#include "runtime/mods/mod_loader.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 kLevelPtr = 0x08A6526C;
constexpr u32 kIdTablePtr = 0x08B9053C;
constexpr u32 kWeaponRows = 0x08A99A94;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = [] {
    const std::string r = fuzz_scratch() + "/mods";
    fuzz_setenv("KESTRIN_MODS", r);
    return r;
  }();
  fuzz_clear_folder(root);
  FuzzedDataProvider in(data, size);
  const int files = in.ConsumeIntegralInRange(0, 12);
  for (int i = 0; i < files; ++i) {
    const std::string mod = in.ConsumeRandomLengthString(40);
    const char* kind = in.ConsumeBool() ? "assets" : (in.ConsumeBool() ? "NEW" : "new");
    const std::string name = in.ConsumeRandomLengthString(24);
    const std::string bytes = in.ConsumeRandomLengthString(256);
    std::string path;
    if (host_path_join(root, mod + "/" + kind + "/" + name, &path)) fuzz_write_file(path, bytes);
  }
  const std::vector<std::string> before = fuzz_tree(root);

  u8* ram = fuzz_guest_ram();
  mod_loader_reset();
  ModGameSites sites{};
  sites.registry_header = kLevelPtr;
  sites.registry_entries = kLevelPtr + 4;
  sites.entry_size = 24;
  sites.entry_capacity = 1024;
  sites.id_table = kIdTablePtr;
  sites.weapon_rows = kWeaponRows;
  mod_set_game_sites(sites);
  ghp_reset();
  store<u32>(ram, kLevelPtr, 0);
  store<u32>(ram, kIdTablePtr, 0);
  store<u32>(ram, kWeaponRows, 0);
  mod_init(ram);
  FUZZ_CHECK(fuzz_tree(root) == before);
  u32 used = 0;
  ghp_stats(&used, nullptr, nullptr);
  FUZZ_CHECK(used <= kGhpRegionSize);

  // The registry as the game might leave it: any header, count, id table and weapon rows.
  GuestContext ctx{};
  ctx.r[R_SP] = 0x09FFF000;
  for (int tick = 0; tick < 4 && in.remaining_bytes() > 0; ++tick) {
    store<u32>(ram, kLevelPtr, in.ConsumeIntegral<u32>());
    const u32 level = load<u32>(ram, kLevelPtr);
    store<s16>(ram, level + 4, in.ConsumeIntegral<s16>());
    store<u32>(ram, kIdTablePtr, in.ConsumeIntegral<u32>());
    store<u32>(ram, kWeaponRows, in.ConsumeIntegral<u32>());
    mod_ensure_records(&ctx, ram, "fuzz");
    mod_tick(&ctx, ram);
  }
  store<u32>(ram, kLevelPtr, 0);
  store<u32>(ram, kIdTablePtr, 0);
  store<u32>(ram, kWeaponRows, 0);
  return 0;
}
