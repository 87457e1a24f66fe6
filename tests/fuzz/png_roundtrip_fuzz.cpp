// Writing a PNG and reading it back gives the same texels.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/ge/texture/image_codec.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const int w = in.ConsumeIntegralInRange<int>(1, 40);
  const int h = in.ConsumeIntegralInRange<int>(1, 40);
  std::vector<u32> texels(size_t(w) * size_t(h));
  const std::vector<u8> bytes = in.ConsumeRemainingBytes<u8>();
  // The bytes repeat over the image, so that short inputs still give varied rows.
  if (!bytes.empty())
    for (size_t i = 0; i < texels.size() * 4; ++i) reinterpret_cast<u8*>(texels.data())[i] = bytes[i % bytes.size()];
  std::vector<u8> file;
  FUZZ_CHECK(img_encode_png(texels.data(), w, h, file));
  int rw = 0, rh = 0;
  u32* back = img_decode(file.data(), file.size(), &rw, &rh);
  FUZZ_CHECK(back != nullptr);
  FUZZ_CHECK(rw == w && rh == h);
  FUZZ_CHECK(std::memcmp(back, texels.data(), texels.size() * 4) == 0);
  std::free(back);
  return 0;
}
