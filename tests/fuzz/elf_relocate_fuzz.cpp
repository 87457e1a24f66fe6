// The executable's relocation into the memory image: headers, segments and relocation
// sections as they come, laid at the start of an executable-sized buffer of zeros. The
// image is written only inside its capacity.
#include <cstring>
#include <memory>

#include "runtime/core/boot.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<u8[]> in(new u8[kBootBinSize]());
  static std::unique_ptr<u8[]> out(new u8[kBootImageSize]);
  static size_t last = 0;
  const size_t n = std::min<size_t>(size, kBootBinSize);
  std::memcpy(in.get(), data, n);
  if (last > n) std::memset(in.get() + n, 0, last - n);  // the rest stays zero
  last = n;
  const int ok = relocate(in.get(), out.get(), kBootImageSize);
  FUZZ_CHECK(ok == 0 || ok == 1);
  return 0;
}
