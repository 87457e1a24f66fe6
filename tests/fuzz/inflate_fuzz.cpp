// Raw deflate streams: the decoder writes no more than its buffer holds, whatever it is fed.
#include <vector>

#include "runtime/ge/texture/image_codec.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte picks the output room, from nothing to 256 KiB. The room ends where the
  // buffer ends, so that a write past it is seen by the sanitizer; the buffer is made once.
  static const size_t k_caps[] = {0, 1, 17, 1024, 65536, 262144};
  static std::vector<u8> buffer(262144);
  const size_t cap = k_caps[data[0] % (sizeof k_caps / sizeof k_caps[0])];
  u8* out = buffer.data() + buffer.size() - cap;
  size_t got = ~size_t{0};
  const int ok = img_inflate(data + 1, size - 1, out, cap, &got);
  FUZZ_CHECK(got <= cap);
  FUZZ_CHECK(ok == 0 || ok == 1);
  return 0;
}
