// Extracted disc folders: disc.manifest and cdi/cdi.manifest as they come, over a fixed set of
// files. Mounting, look-ups and reads at any offset never fail unsafely, and no read brings
// in a file from outside the folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/iso.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Text that none of the fixed disc files contain, so finding it in a read buffer means bytes came
// from the file outside.
constexpr const char kOutside[] = "OUTSIDE-THE-DISC-FOLDER";

// Written once per process, on the first call; later inputs replace only the two manifests. The
// marker file sits one level above the returned folder, where "../secret" would lead.
const std::string& folder() {
  static const std::string dir = [] {
    const std::string d = fuzz_scratch() + "/disc";
    std::string big(3000, 'a');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
    fuzz_write_file(d + "/A.BIN", big);
    fuzz_write_file(d + "/SUB/B.BIN", "0123456789");
    fuzz_write_file(d + "/EMPTY", "");
    fuzz_write_file(d + "/cdi/x.bin", std::string(2048, 'x'));
    fuzz_write_file(d + "/cdi/y.bin", "yy");
    fuzz_write_file(fuzz_scratch() + "/secret", kOutside);
    return d;
  }();
  return dir;
}

// The view takes the buffer's own length, so zero bytes ahead of the marker don't end the search.
bool holds_outside(const std::vector<u8>& buf) {
  const std::string_view s(reinterpret_cast<const char*>(buf.data()), buf.size());
  return s.find(kOutside) != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = folder();
  FuzzedDataProvider in(data, size);
  const std::string disc = in.ConsumeRandomLengthString(4096);
  const std::string cdi = in.ConsumeRandomLengthString(4096);
  const bool nocheck = in.ConsumeBool();
  fuzz_write_file(dir + "/disc.manifest", disc);
  fuzz_write_file(dir + "/cdi/cdi.manifest", cdi);
  // The environment outlasts an input, so the other branch must clear what an earlier one set.
  if (nocheck)
    setenv("SR_CDI_NOCHECK", "1", 1);
  else
    unsetenv("SR_CDI_NOCHECK");
  if (!iso_mount(dir.c_str())) return 0;
  std::vector<u8> buf;
  for (const char* name : {"A.BIN", "sub/b.bin", "EMPTY", "SOURCE.CDI", "../secret"}) {
    s64 off = 0, len = 0;
    if (!iso_find(name, &off, &len)) continue;
    FUZZ_CHECK(off >= 0 && len >= 0);
    // The cap bounds the allocation whatever length the look-up reports.
    buf.assign(size_t(std::min<s64>(len, 8192)), 0);
    if (iso_pread(off, buf.data(), u32(buf.size()))) FUZZ_CHECK(!holds_outside(buf));
  }
  const s64 image = iso_image_size();
  while (in.remaining_bytes() >= 4) {
    // Offsets run up to 4096 past the image's end: an image of 2048 bytes gives 0 to 6144. The
    // comparison keeps that sum from overflowing.
    const s64 off = in.ConsumeIntegralInRange<s64>(0, image < INT64_MAX - 4096 ? image + 4096 : INT64_MAX);
    const u32 n = in.ConsumeIntegralInRange<u32>(0, 16384);
    // Refilling drops the previous read's bytes, so a match can only come from this one.
    buf.assign(n, 0xCC);
    if (iso_pread(off, buf.data(), n)) FUZZ_CHECK(!holds_outside(buf));
  }
  iso_mount(nullptr);
  return 0;
}
