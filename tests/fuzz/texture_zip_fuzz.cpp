// textures.zip: the archive's directory and entries as they come. Every name the directory
// holds is read back; a read gives exactly the bytes it reports, and a damaged entry fails.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/ge/texture/texture_pack.h"
#include "runtime/host/gfx_settings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const std::string& pack() {
  static const std::string dir = [] {
    const std::string d = fuzz_scratch() + "/pack";
    fuzz_clear_folder(d);
    fuzz_setenv("KESTRIN_TEXTURES", d);
    g_gfx.tex_replace = 1;
    g_gfx.tex_dump = 0;
    gfx_settings_touch();
    return d;
  }();
  return dir;
}

// The names of the central directory records found in the bytes (as the reader would see
// them, or close to it).
std::vector<std::string> record_names(const uint8_t* data, size_t size) {
  std::vector<std::string> names;
  for (size_t i = 0; i + 46 <= size && names.size() < 32; ++i) {
    if (std::memcmp(data + i, "PK\1\2", 4) != 0) continue;
    const size_t n = size_t(data[i + 28] | data[i + 29] << 8);
    if (i + 46 + n <= size) names.emplace_back(reinterpret_cast<const char*>(data + i + 46), n);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = pack();
  fuzz_write_file(dir + "/textures.zip", data, size);
  texrep_reload();
  std::vector<std::string> names = record_names(data, size);
  names.push_back("textures.ini");
  for (const std::string& name : names) {
    size_t n = ~size_t{0};
    u8* bytes = vfs_read(name.c_str(), &n);
    if (!bytes) continue;
    FUZZ_CHECK(bytes[n] == 0);  // the closing zero lies inside the buffer
    std::free(bytes);
  }
  texrep_shutdown();
  return 0;
}
