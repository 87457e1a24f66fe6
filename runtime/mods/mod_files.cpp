/*
 * Reaches files and folders below the mods root by walking down one descriptor at a time, so a
 * component swapped during the walk can't redirect the rest of it. split turns a relative path
 * into components, open_folder opens them in turn from the root, and mods_entries, mods_open and
 * mods_file_time finish the job on the last descriptor. Failures pass through kind_problem or
 * explain, which put a reason in the caller's string. No state is kept between calls; the root is
 * read from its switch on each call.
 */
#include "runtime/mods/mod_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "runtime/platform/switches.h"

namespace {

// Folds ASCII letters only and leaves other bytes alone, so neither order nor equality depends on
// the locale.
char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Case-folded order first; names that differ only in case are then ordered bytewise.
bool listing_less(const ModEntry& x, const ModEntry& y) {
  // With folding, "alpha" sorts before "Beta", although the byte 'B' (66) is less than 'a' (97).
  const std::string& a = x.name;
  const std::string& b = y.name;
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char p = fold(a[i]), q = fold(b[i]);
    // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is signed.
    if (p != q) return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
  }
  // One folded name is a prefix of the other here, and the shorter goes first: "mod" before
  // "Mod2".
  if (a.size() != b.size()) return a.size() < b.size();
  // Only names equal but for case get here. Ordering "MOD" before "mod" leaves no ties between
  // different names, so the sorted result can't depend on the order they were read in.
  return a < b;
}

// The mode must come from a status taken without following links, or kLink could never be the
// answer.
ModEntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return ModEntryKind::kFile;
  if (S_ISDIR(mode)) return ModEntryKind::kFolder;
  if (S_ISLNK(mode)) return ModEntryKind::kLink;
  return ModEntryKind::kSpecial;
}

// Null means the kind is the wanted one; otherwise the text is the reason handed to the caller.
const char* kind_problem(ModEntryKind k, bool want_folder) {
  switch (k) {
    case ModEntryKind::kLink: return "a link, not followed";
    case ModEntryKind::kFolder: return want_folder ? nullptr : "a folder, not a file";
    case ModEntryKind::kFile: return want_folder ? "not a folder" : nullptr;
    case ModEntryKind::kSpecial: return "not a regular file";
  }
  return "not a regular file";
}

void set_why(std::string* why, const char* text) {
  if (why) *why = text;
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  // An Fd must not be copied: both copies would close the same number.
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Hands the descriptor to the caller; the destructor then sees -1 and leaves it open.
  int release() {
    const int f = fd;
    fd = -1;
    return f;
  }
};

// Splits rel at '/'; false for an empty, "." or ".." component (callers build rel from
// listed names and checked script paths, so this is a last line of defence).
bool split(const std::string& rel, std::vector<std::string>* parts) {
  parts->clear();
  // No components means the root itself. mods_entries accepts that, while the file functions
  // refuse it.
  if (rel.empty()) return true;
  size_t start = 0;
  for (;;) {
    const size_t slash = rel.find('/', start);
    std::string part = rel.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // "a/b" gives two parts; "/a", "a//b" and "a/" each give an empty part and fail.
    if (part.empty() || part == "." || part == "..") return false;
    parts->push_back(std::move(part));
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

// Why name in folder dfd is not what was wanted, from its status seen without following it.
void explain(int dfd, const std::string& name, bool want_folder, int error, std::string* why) {
  // The caller's error arrives as a value because this call may overwrite errno.
  struct stat st;
  if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    // When the kind is as wanted, the failure had another cause, such as permissions, and the
    // system's text is used.
    if (const char* problem = kind_problem(kind_of(st.st_mode), want_folder)) {
      set_why(why, problem);
      return;
    }
  }
  set_why(why, std::strerror(error));
}

// The folder root/parts[0..count) opened, each step below the root without following a
// link; -1 (and *why) otherwise.
int open_folder(const std::vector<std::string>& parts, size_t count, std::string* why) {
  Fd dir;
  // Opened without O_NOFOLLOW, since the root alone may be a link.
  dir.fd = ::open(mods_root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd < 0) {
    set_why(why, std::strerror(errno));
    return -1;
  }
  for (size_t i = 0; i < count; ++i) {
    const int next = ::openat(dir.fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      explain(dir.fd, parts[i], true, errno, why);
      return -1;
    }
    ::close(dir.fd);
    // The parent is closed by now, so dir owns exactly one descriptor at each step.
    dir.fd = next;
  }
  return dir.release();
}

}  // namespace

std::string mods_root() {
  const char* v = switch_value(Switch::KESTRIN_MODS);
  return v && *v ? v : "mods";
}

std::string mods_path(const std::string& rel) {
  std::string root = mods_root();
  if (rel.empty()) return root;
  // back() needs a non-empty string, which mods_root guarantees by falling back to "mods".
  if (root.back() != '/') root += '/';
  return root + rel;
}

bool mods_entries(const std::string& rel, bool skip_dot, std::vector<ModEntry>* out, std::string* why) {
  // Cleared before anything can fail, so a false return leaves an empty list.
  out->clear();
  std::vector<std::string> parts;
  if (!split(rel, &parts)) {
    set_why(why, "not a path inside the mods folder");
    return false;
  }
  const int fd = open_folder(parts, parts.size(), why);
  if (fd < 0) return false;
  // On success the stream owns fd and closedir closes it; on failure it is still ours to close.
  // The loop below uses fd for fstatat while the stream is open.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    set_why(why, std::strerror(errno));
    ::close(fd);
    return false;
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (skip_dot && name[0] == '.') continue;
    struct stat st;
    if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    out->push_back({name, kind_of(st.st_mode)});
  }
  ::closedir(d);
  std::sort(out->begin(), out->end(), listing_less);
  return true;
}

// The result points into entries and lasts only as long as that vector is unchanged. With "ASSETS"
// and "assets" both present, "assets" finds the second by the exact pass; "Assets" finds whichever
// comes first.
const ModEntry* mods_find(const std::vector<ModEntry>& entries, const char* name) {
  for (const ModEntry& e : entries) {
    if (e.name == name) return &e;
  }
  for (const ModEntry& e : entries) {
    if (mods_iequal(e.name.c_str(), name)) return &e;
  }
  return nullptr;
}

int mods_open(const std::string& rel, int flags, std::string* why) {
  std::vector<std::string> parts;
  if (!split(rel, &parts) || parts.empty()) {
    set_why(why, "not a path inside the mods folder");
    return -1;
  }
  Fd dir;
  dir.fd = open_folder(parts, parts.size() - 1, why);
  if (dir.fd < 0) return -1;
  const std::string& name = parts.back();

  // A special file is never opened: opening a device can act on it. What the look-up sees
  // is checked again on the descriptor, so a swap between the two changes nothing.
  struct stat st;
  // A failed look-up is not an error yet: with O_CREAT the file may be about to be created.
  if (::fstatat(dir.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (const char* problem = kind_problem(kind_of(st.st_mode), false)) {
      set_why(why, problem);
      return -1;
    }
  }
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  // Truncation waits until the file is known to be one of the mod's own.
  const bool truncate = writing && (flags & O_TRUNC);
  // O_NONBLOCK keeps the open from hanging should a FIFO take the name after the look-up.
  const int open_flags = (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  Fd file;
  file.fd = ::openat(dir.fd, name.c_str(), open_flags, 0644);
  if (file.fd < 0) {
    explain(dir.fd, name, false, errno, why);
    return -1;
  }
  if (::fstat(file.fd, &st) != 0) {
    set_why(why, std::strerror(errno));
    return -1;
  }
  if (const char* problem = kind_problem(kind_of(st.st_mode), false)) {
    set_why(why, problem);
    return -1;
  }
  // Checked before truncation, so a refused file keeps its contents.
  if (writing && st.st_nlink > 1) {
    set_why(why, "has other names (hard links)");
    return -1;
  }
  if (truncate && ::ftruncate(file.fd, 0) != 0) {
    set_why(why, std::strerror(errno));
    return -1;
  }
  // The flag served only the open; callers get a blocking descriptor.
  const int fl = ::fcntl(file.fd, F_GETFL);
  if (fl < 0 || ::fcntl(file.fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    set_why(why, std::strerror(errno));
    return -1;
  }
  return file.release();
}

bool mods_file_time(const std::string& rel, std::int64_t* seconds, std::string* why) {
  std::vector<std::string> parts;
  if (!split(rel, &parts) || parts.empty()) {
    set_why(why, "not a path inside the mods folder");
    return false;
  }
  Fd dir;
  dir.fd = open_folder(parts, parts.size() - 1, why);
  if (dir.fd < 0) return false;
  struct stat st;
  if (::fstatat(dir.fd, parts.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    set_why(why, std::strerror(errno));
    return false;
  }
  if (const char* problem = kind_problem(kind_of(st.st_mode), false)) {
    set_why(why, problem);
    return false;
  }
  *seconds = static_cast<std::int64_t>(st.st_mtime);
  return true;
}

bool mods_iequal(const char* a, const char* b) {
  // A shorter string differs at its terminator, so neither pointer runs past its end.
  for (;; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
    if (!*a) return true;
  }
}
