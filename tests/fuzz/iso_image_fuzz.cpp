// ISO 9660 images: mounting, look-ups along directories, reads of what they find and the
// check of the supported disc. Nothing is read outside the image or written outside the
// caller's buffer; every found file lies inside the image or fails to read.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/boot.h"
#include "runtime/core/iso.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const char* const k_paths[] = {
    "PSP_GAME/SYSDIR/BOOT.BIN",
    "PSP_GAME/USRDIR/REGFILE.CDI",
    "PSP_GAME/PARAM.SFO",
    "A",
    "SUB/FILE.BIN",
    "sub/file.bin",
    "/SUB//FILE.BIN",
    "SUB/",
    "a/b/c/d/e/f",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string image = fuzz_scratch() + "/disc.iso";
  static std::unique_ptr<u8[]> boot(new u8[kBootImageSize]);
  if (!fuzz_write_file(image, data, size)) return 0;
  if (!iso_mount(image.c_str())) {
    FUZZ_CHECK(!iso_mounted());
    return 0;
  }
  const s64 image_size = iso_image_size();
  FUZZ_CHECK(image_size == s64(size));
  std::vector<u8> buf;
  for (const char* path : k_paths) {
    s64 off = -1, len = -1;
    if (!iso_find(path, &off, &len)) continue;
    FUZZ_CHECK(off >= 0 && len >= 0);
    const u32 n = u32(std::min<s64>(len, 1 << 16));
    buf.resize(n);
    const int read = iso_pread(off, buf.data(), n);
    if (off + n > image_size) FUZZ_CHECK(read == 0 || n == 0);
  }
  // The disc's own account of itself: an id of capital letters and digits or none.
  const BootDiscInfo info = boot_disc_info();
  for (const char* c = info.id; *c; ++c) FUZZ_CHECK((*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9'));
  FUZZ_CHECK(std::strlen(info.id) < sizeof info.id);
  FUZZ_CHECK(!info.digest_known || info.has_executable);
  char err[256];
  u32 out = 0;
  FUZZ_CHECK(boot_iso_load(boot.get(), kBootImageSize, &out, err, sizeof err) == 0);
  FUZZ_CHECK(out == 0);
  iso_mount(nullptr);
  return 0;
}
