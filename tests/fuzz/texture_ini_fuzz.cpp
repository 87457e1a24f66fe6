// textures.ini in a folder pack: sections, hash names, ranges, factors and override files as
// they come. Every file the index names is read through the pack; none of them may bring in
// a file from outside the pack folder.
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/ge/texture/texture_pack.h"
#include "runtime/host/gfx_settings.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

constexpr const char kOutside[] = "OUTSIDE-THE-PACK";

const std::string& pack() {
  static const std::string dir = [] {
    const std::string root = fuzz_scratch();
    const std::string d = root + "/textures/pack";
    fuzz_clear_folder(d);
    fuzz_write_file(root + "/secret.png", kOutside);
    fuzz_write_file(root + "/textures/secret.png", kOutside);
    fuzz_write_file(d + "/a.png", "inside a");
    fuzz_write_file(d + "/sub/b.png", "inside b");
    fuzz_write_file(d + "/other.ini", "[options]\nhash = xxh64\n[hashes]\n000000000000000000000001 = a.png\n");
    fuzz_setenv("KESTRIN_TEXTURES", d);
    g_gfx.tex_replace = 1;
    g_gfx.tex_dump = 0;
    gfx_settings_touch();
    return d;
  }();
  return dir;
}

void check_read(const std::string& name) {
  size_t n = 0;
  u8* bytes = vfs_read(name.c_str(), &n);
  if (!bytes) return;
  FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(bytes), n).find(kOutside) == std::string_view::npos);
  std::free(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = pack();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz_write_file(dir + "/textures.ini", text);
  texrep_reload();
  // Every hash name the text holds, looked up as the texture cache would, and its files read.
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    start = nl == std::string_view::npos ? text.size() : nl + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.size() < 24) continue;
    const std::string name(line.substr(0, line.find_first_of(" \t=")));
    u64 key;
    u32 hash;
    int level;
    if (name.size() < 24 || !parse_hashname(name.c_str(), &key, &hash, &level)) continue;
    const TexPackAlias* a = alias_get(key, hash);
    if (!a) continue;
    FUZZ_CHECK(a->levels >= 0 && a->levels <= kTexMaxLevels);
    for (const std::string& f : a->files)
      if (!f.empty()) check_read(f);
  }
  for (const char* name : {"secret.png", "../secret.png", "../../secret.png", "/secret.png"}) check_read(name);
  u32 w, h;
  float f;
  texpack_hash_range(0, 0, 0, &w, &h);
  if (texpack_reduce_factor(8, 8, &f)) FUZZ_CHECK(f > 0.0f && f <= 1.0f);
  texrep_shutdown();
  return 0;
}
