// Guest file paths through the disc, its patch folder and its dump folder: any path the game
// passes opens a disc file, a file inside the patch folder, or nothing; reads bring in
// nothing from outside those folders, and dumps are written inside the dump folder only.
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/fileio.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/iso.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char kOutside[] = "OUTSIDE-THE-FOLDERS";
constexpr u32 kBuffer = 0x08900000;
constexpr u32 kBufferSize = 4096;

void setup(const std::string& root) {
  fuzz_write_file(root + "/disc/disc.manifest", "10 5 A.BIN\n20 3 SUB/B.BIN\n30 0 EMPTY\n");
  fuzz_write_file(root + "/disc/A.BIN", "aaaaa");
  fuzz_write_file(root + "/disc/SUB/B.BIN", "bbb");
  fuzz_write_file(root + "/disc/EMPTY", "");
  fuzz_write_file(root + "/patch/A.BIN", "patched");
  fuzz_write_file(root + "/patch/sub/new.bin", "new file");
  fuzz_write_file(root + "/secret", kOutside);
  fuzz_write_file(root + "/disc/secret", kOutside);
  fuzz_clear_folder(root + "/dump");
  FUZZ_CHECK(iso_mount((root + "/disc").c_str()) == 1);
  fuzz_setenv("KESTRIN_DISC_PATCH", root + "/patch");
  fuzz_setenv("KESTRIN_DISC_DUMP", root + "/dump");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string root = fuzz_scratch();
  static const std::vector<std::string> before = [] {
    setup(root);
    return fuzz_tree(root);
  }();
  u8* ram = fuzz_guest_ram();
  FuzzedDataProvider in(data, size);
  for (int i = 0; i < 8 && in.remaining_bytes() > 0; ++i) {
    const std::string path = in.ConsumeRandomLengthString(300);
    const s32 fd = fileio_open(path.c_str(), in.ConsumeIntegral<u32>());
    if (fd < 0) continue;
    IoDescriptor* d = fileio_find(fd);
    FUZZ_CHECK(d != nullptr);
    const s64 got = fileio_read_into_guest(ram, d, kBuffer, kBufferSize);
    FUZZ_CHECK(got <= s64(kBufferSize));
    if (got > 0) {
      const std::string_view read(reinterpret_cast<const char*>(ram + kBuffer), size_t(got));
      FUZZ_CHECK(read.find(kOutside) == std::string_view::npos);
    }
  }
  fileio_reset();
  // Only the dump folder gains files, and only directly inside it.
  std::vector<std::string> after;
  for (const std::string& e : fuzz_tree(root)) {
    if (e.rfind("dump/", 0) == 0)
      FUZZ_CHECK(e.find('/', 5) == std::string::npos);
    else
      after.push_back(e);
  }
  FUZZ_CHECK(after == before);
  fuzz_clear_folder(root + "/dump");
  std::vector<u8> zeros(kBufferSize);
  guest_write(ram, kBuffer, zeros.data(), zeros.size());
  return 0;
}
