// Save-data requests: a parameter record and the guest data it points at as they come, run
// as a short sequence of requests (a save and then a load of the same names, say). Nothing
// is written outside the save folders, and no save file is a link.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/media/savedata.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr u32 kParam = 0x08900000;
constexpr u32 kParamSize = 1536;
constexpr u32 kData = 0x08910000;
constexpr u32 kDataSize = 0x10000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = [] {
    fuzz_setenv("KESTRIN_MEMSTICK", fuzz_scratch() + "/ms");
    return fuzz_scratch();
  }();
  u8* ram = fuzz_guest_ram();
  FuzzedDataProvider in(data, size);
  const int requests = in.ConsumeIntegralInRange<int>(1, 4);
  u32 modes[4];
  for (u32& m : modes) m = in.ConsumeIntegralInRange<u32>(0, 24);
  std::vector<u8> record = in.ConsumeBytes<u8>(kParamSize);
  record.resize(kParamSize);
  // A word whose top byte is 0x01 stands for a pointer into the data area, so that the
  // record's many pointers are easy to make.
  for (u32 i = 0; i + 4 <= kParamSize; i += 4) {
    u32 w;
    std::memcpy(&w, &record[i], 4);
    if ((w >> 24) == 0x01) {
      w = kData + (w & (kDataSize - 1));
      std::memcpy(&record[i], &w, 4);
    }
  }
  const std::vector<u8> area = in.ConsumeRemainingBytes<u8>();
  guest_write(ram, kData, area.data(), std::min<size_t>(area.size(), kDataSize));

  for (int r = 0; r < requests; ++r) {
    guest_write(ram, kParam, record.data(), record.size());
    store<u32>(ram, kParam + 48, modes[r]);
    savedata_execute(ram, kParam);
  }

  namespace fs = std::filesystem;
  for (const std::string& e : fuzz_tree(root)) {
    const bool inside = e == "ms" || e == "ms/PSP" || e == "ms/PSP/SAVEDATA" || e.rfind("ms/PSP/SAVEDATA/", 0) == 0;
    FUZZ_CHECK(inside);
    // A save folder holds files only: ms/PSP/SAVEDATA/<folder>/<file>.
    FUZZ_CHECK(std::count(e.begin(), e.end(), '/') <= 4);
    std::error_code ec;
    FUZZ_CHECK(!fs::is_symlink(fs::symlink_status(root + "/" + e, ec)));
  }
  fuzz_clear_folder(root);
  std::vector<u8> zeros(kDataSize);
  guest_write(ram, kData, zeros.data(), zeros.size());
  return 0;
}
