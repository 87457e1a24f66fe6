/*
 * Turns guest-supplied names into host paths in two stages: a purely textual check of each
 * component, then, for look-ups, a search of the host folders that tolerates a difference in case.
 * The joining function applies the check itself, and the search builds its paths through it, so
 * callers need not check first.
 */
#include "runtime/core/host_path.h"

#include <cstdlib>
#include <vector>

#include "runtime/platform/host_fs.h"
#include "runtime/platform/switches.h"

namespace {

// Folds only A to Z, whatever the locale; bytes outside ASCII must match exactly.
bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool exists(const std::string& path) { return host_fs_exists(path); }

}  // namespace

std::string host_path_memstick_root() {
  const char* v = switch_value(Switch::KESTRIN_MEMSTICK);
  return v && v[0] ? std::string(v) : std::string("memstick");
}

bool host_path_is_safe_name(std::string_view name) {
  if (name.empty() || name == ".") return false;
  if (name.find_first_of("/\\") != std::string_view::npos) return false;
  if (name.find('\0') != std::string_view::npos) return false;
  // Two dots are refused anywhere in the name, so "a..b" fails as well as "..".
  return name.find("..") == std::string_view::npos;
}

bool host_path_is_safe_relative(std::string_view rel) {
  if (rel.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = rel.find('/', start);
    std::string_view part = rel.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // A leading, trailing or doubled slash yields an empty part, which is refused here: "a//b"
    // fails at its second part.
    if (!host_path_is_safe_name(part)) return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool host_path_join(std::string_view root, std::string_view rel, std::string* out) {
  if (!host_path_is_safe_relative(rel)) return false;
  std::string p(root);
  // An empty root gets no slash, since adding one would turn a relative path into an absolute one.
  if (!p.empty() && p.back() != '/') p += '/';
  p += rel;
  if (p.size() > kHostPathMax) return false;
  *out = std::move(p);
  return true;
}

bool host_path_find_nocase(std::string_view root, std::string_view rel, std::string* out) {
  std::string exact;
  if (!host_path_join(root, rel, &exact)) return false;
  if (exists(exact)) {
    *out = std::move(exact);
    return true;
  }
  // Walk the components, taking at each level the exact name or else the first entry (in
  // name order) that differs only in case.
  std::string cur(root);
  std::size_t start = 0;
  std::vector<HostDirEntry> entries;
  for (;;) {
    std::size_t slash = rel.find('/', start);
    std::string_view part = rel.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    std::string next;
    if (!host_path_join(cur, part, &next)) return false;
    // With "SAVE/data.bin" on the host, a request for "Save/Data.bin" misses at "Save", takes
    // "SAVE" from the listing, and then matches the file inside that folder the same way. Each
    // level is settled once: if the chosen folder lacks the next part, the search fails without
    // trying another spelling of the folder.
    if (!exists(next)) {
      if (!host_fs_list(cur.empty() ? "." : cur, &entries)) return false;
      bool found = false;
      for (const HostDirEntry& e : entries) {
        if (ascii_iequal(e.name, part)) {
          // The listed name is joined by the same function, so the length limit holds for the
          // spelling found too.
          if (!host_path_join(cur, e.name, &next)) return false;
          found = true;
          break;
        }
      }
      if (!found) return false;
    }
    cur = std::move(next);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  *out = std::move(cur);
  return true;
}
