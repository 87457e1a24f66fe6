// GE display lists from a reset state through the software rasteriser: commands, their data
// (vertices, indices, textures, palettes, matrices) and the transfers they ask for, all as
// they come. Every access stays inside guest memory and every list run ends.
#include <cstring>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/frontend/ge_commands.h"
#include "runtime/ge/frontend/ge_list.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "runtime/ge/raster/ge_pixel.h"
#include "runtime/ge/raster/ge_texture.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 kList = 0x08800000;
constexpr u32 kData = 0x08840000;  // BASE 8 and an argument of 0x840000 reach it
constexpr u32 kMaxListBytes = 0x8000;
constexpr u32 kVram = 0x04000000;
constexpr u32 kVramSize = 0x00200000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  u8* ram = fuzz_guest_ram();
  FuzzedDataProvider in(data, size);
  const size_t list_bytes = in.ConsumeIntegralInRange<size_t>(0, kMaxListBytes / 4) * 4;
  std::vector<u8> list = in.ConsumeBytes<u8>(list_bytes);
  list.resize(list.size() / 4 * 4);
  const std::vector<u8> rest = in.ConsumeRemainingBytes<u8>();
  guest_write(ram, kList, list.data(), list.size());
  // END, so that a list that does not end by itself stops after its words.
  store<u32>(ram, kList + u32(list.size()), 0x0C000000);
  guest_write(ram, kData, rest.data(), rest.size());

  ge_set_ram(ram);
  ge_state_reset();
  ge_unhandled_reset();
  ge_texture_reset();
  ge_pixel_reset();
  ge_backend_use(nullptr);
  ge_list_reset();
  GeListSlot slot{};
  slot.in_use = 1;
  slot.list_addr = kList;
  slot.finish_code = -1;
  static GeRunStats stats;
  std::memset(&stats, 0, sizeof stats);
  run_list(ram, &slot, &stats);
  FUZZ_CHECK(stats.commands <= kGeMaxListCommands);

  std::vector<u8> zeros(std::max<size_t>(list.size() + 4, rest.size()));
  guest_write(ram, kList, zeros.data(), list.size() + 4);
  guest_write(ram, kData, zeros.data(), rest.size());
  std::memset(ram + kVram, 0, kVramSize);
  return 0;
}
