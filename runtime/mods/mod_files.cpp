#include "runtime/mods/mod_files.h"

#include <algorithm>

#include "runtime/core/host_path.h"
#include "runtime/platform/host_fs.h"
#include "runtime/platform/switches.h"

namespace {

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Case-folded order first; names that differ only in case are then ordered bytewise.
bool listing_less(const std::string& x, const std::string& y) {
  const size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    const char a = fold(x[i]), b = fold(y[i]);
    if (a != b) return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
  }
  if (x.size() != y.size()) return x.size() < y.size();
  return x < y;
}

}  // namespace

std::string mods_root() {
  const char* v = switch_value(Switch::KESTRIN_MODS);
  return v && *v ? v : "mods";
}

std::vector<std::string> mods_list(const std::string& dir, bool dirs, bool skip_dot) {
  std::vector<std::string> out;
  std::vector<HostDirEntry> entries;
  if (!host_fs_list(dir, &entries)) return out;
  for (const HostDirEntry& e : entries) {
    if (e.is_dir != dirs) continue;
    if (skip_dot && !e.name.empty() && e.name[0] == '.') continue;
    out.push_back(e.name);
  }
  std::sort(out.begin(), out.end(), listing_less);
  return out;
}

bool mods_subfolder(const std::string& mod_dir, const char* name, std::string* out) {
  std::string path;
  if (!host_path_find_nocase(mod_dir, name, &path) || !host_fs_is_dir(path)) return false;
  *out = std::move(path);
  return true;
}

bool mods_iequal(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
    if (!*a) return true;
  }
}
