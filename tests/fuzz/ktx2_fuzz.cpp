// KTX2 files: every level produced has a positive size and a buffer that holds it whole, a
// failure always says why, and nothing is read or written outside the buffers.
#include <cstdlib>

#include "runtime/ge/texture/ktx2.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kMaxLevels = 8;
  u32* levels[kMaxLevels] = {};
  s32 w[kMaxLevels] = {}, h[kMaxLevels] = {};
  const char* message = nullptr;
  const int n = ktx2_decode_levels(data, size, kMaxLevels, levels, w, h, &message);
  FUZZ_CHECK(n >= 0 && n <= kMaxLevels);
  FUZZ_CHECK((n == 0) == (message != nullptr));
  for (int i = 0; i < n; ++i) {
    FUZZ_CHECK(w[i] > 0 && h[i] > 0);
    // Touch the first and last texel: the sanitizer sees a buffer too small for the size.
    volatile u32 sink = levels[i][0] ^ levels[i][size_t(w[i]) * size_t(h[i]) - 1];
    (void)sink;
    std::free(levels[i]);
  }
  return 0;
}
