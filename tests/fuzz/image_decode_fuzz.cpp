// PNG and DDS files: a decoded image has a positive size and a buffer that holds it whole.
#include <cstdlib>

#include "runtime/ge/texture/image_codec.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int w = -1, h = -1;
  u32* px = img_decode(data, size, &w, &h);
  if (!px) return 0;
  FUZZ_CHECK(w > 0 && h > 0);
  // Touch the first and last texel: the sanitizer sees a buffer too small for the size.
  volatile u32 sink = px[0] ^ px[size_t(w) * size_t(h) - 1];
  (void)sink;
  std::free(px);
  return 0;
}
