// kestrin.toml: whatever the file holds, the record loaded from it saves to a file that loads
// back to the same record (floats to the four decimals the file keeps), and from then on
// saving and loading change nothing.
#include <cmath>
#include <cstring>
#include <string>

#include "runtime/host/gfx_settings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Every key of b equals a's: exactly, or for floats within the rounding of "%.4f".
bool same_values(const GfxSettings& a, const GfxSettings& b) {
  u32 count = 0;
  const GfxSettingsKey* keys = gfx_settings_keys(&count);
  for (u32 i = 0; i < count; ++i) {
    const GfxSettingsKey& k = keys[i];
    const u8* pa = reinterpret_cast<const u8*>(&a) + k.offset;
    const u8* pb = reinterpret_cast<const u8*>(&b) + k.offset;
    if (k.type == GFX_KEY_FLOAT || k.type == GFX_KEY_FLOAT3) {
      for (int j = 0; j < (k.type == GFX_KEY_FLOAT3 ? 3 : 1); ++j) {
        f32 x, y;
        std::memcpy(&x, pa + 4 * j, 4);
        std::memcpy(&y, pb + 4 * j, 4);
        if (!(std::fabs(double(x) - double(y)) <= 0.00005 + 1e-6 * std::fabs(double(x)))) return false;
      }
    } else if (std::memcmp(pa, pb, 4) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    const std::string p = fuzz_scratch() + "/settings/kestrin.toml";
    fuzz_setenv("KESTRIN_SETTINGS", p);
    return p;
  }();
  fuzz_write_file(path, data, size);
  FUZZ_CHECK(gfx_settings_load() == 1);
  const GfxSettings first = g_gfx;
  FUZZ_CHECK(gfx_settings_save() == 1);
  const std::string text = fuzz_read_file(path);
  FUZZ_CHECK(gfx_settings_load() == 1);
  FUZZ_CHECK(same_values(first, g_gfx));
  const GfxSettings second = g_gfx;
  FUZZ_CHECK(gfx_settings_save() == 1);
  FUZZ_CHECK(fuzz_read_file(path) == text);
  FUZZ_CHECK(gfx_settings_load() == 1);
  FUZZ_CHECK(std::memcmp(&second, &g_gfx, sizeof second) == 0);
  return 0;
}
