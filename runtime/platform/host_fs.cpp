/*
 * Thin wrappers over Linux file calls, in two families. One takes whole paths and follows links on
 * the way; the other takes a folder descriptor and a name in that folder, and does not follow a
 * link at that name. A caller of the second family opens a root, steps down one folder at a time,
 * and closes each descriptor it was given. Both families share the code that builds sorted
 * listings, and both open files into the same handle, which the read calls use until it is closed.
 * Failures come back as false, null or -1, in places with a reason beside them.
 */
#include "runtime/platform/host_fs.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Fractions are cut, not rounded: 123456789 ns becomes 123 ms and is stored as 123000
// microseconds. struct tm counts years from 1900 and months from 0, hence the two offsets.
HostLocalTime to_local(struct timespec ts) {
  struct tm tm {};
  time_t t = ts.tv_sec;
  localtime_r(&t, &tm);
  HostLocalTime r{};
  r.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
  r.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
  r.day = static_cast<std::uint16_t>(tm.tm_mday);
  r.hour = static_cast<std::uint16_t>(tm.tm_hour);
  r.minute = static_cast<std::uint16_t>(tm.tm_min);
  r.second = static_cast<std::uint16_t>(tm.tm_sec);
  // Millisecond resolution, as the save-data records report it.
  r.microseconds = static_cast<std::uint32_t>(ts.tv_nsec / 1000000) * 1000;
  return r;
}

}  // namespace

bool host_fs_is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool host_fs_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool host_fs_make_dir(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // EEXIST is also what mkdir reports when a plain file has the name, so only a folder, or a link
  // to one, counts as success.
  return errno == EEXIST && host_fs_is_dir(path);
}

namespace {

// The entries of an open folder, sorted; links followed unless follow is false.
void list_entries(DIR* d, bool follow, std::vector<HostDirEntry>* out) {
  // The descriptor still belongs to d and is not closed here. Names are looked up relative to it,
  // so no full path has to be built.
  int dfd = ::dirfd(d);
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct statx sx;
    // An entry that cannot be examined is left out and the listing goes on: one deleted since
    // readdir returned it, or, when links are followed, a link whose target is gone.
    if (::statx(dfd, e->d_name, follow ? 0 : AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) continue;
    HostDirEntry en;
    en.name = e->d_name;
    en.is_dir = S_ISDIR(sx.stx_mode);
    en.is_link = S_ISLNK(sx.stx_mode);
    en.size = en.is_dir || en.is_link ? 0 : sx.stx_size;
    struct timespec a {
      sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec
    };
    struct timespec m {
      sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec
    };
    struct timespec b = m;
    // The mask tells whether the file system supplied a birth time; without that bit the field
    // means nothing and the modified time stands in.
    if (sx.stx_mask & STATX_BTIME) b = {sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec};
    en.created = to_local(b);
    en.accessed = to_local(a);
    en.modified = to_local(m);
    out->push_back(std::move(en));
  }
  // readdir promises no order. Names compare byte by byte, so "B" comes before "a".
  std::sort(out->begin(), out->end(), [](const HostDirEntry& x, const HostDirEntry& y) { return x.name < y.name; });
}

HostFsWhy why_of(int error) {
  switch (error) {
    case ENOENT: return HostFsWhy::kMissing;
    case ELOOP: return HostFsWhy::kLink;
    case ENOTDIR: return HostFsWhy::kNotFolder;
    default: return HostFsWhy::kError;
  }
}

}  // namespace

bool host_fs_list(const std::string& path, std::vector<HostDirEntry>* out) {
  // Cleared before the open, so a failed call leaves an empty list rather than old entries.
  out->clear();
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  list_entries(d, true, out);
  ::closedir(d);
  return true;
}

bool host_fs_remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool host_fs_remove_dir(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

// Owns the descriptor. The size is the one seen at open and does not follow later growth or
// truncation.
struct HostFile {
  int fd;
  std::uint64_t size;
};

HostFile* host_fs_open_read(const std::string& path, std::string* why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);  // a FIFO must not block
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  // The check is made on the open descriptor, not the path, so what was checked is what will be
  // read.
  const bool stat_ok = ::fstat(fd, &st) == 0;
  if (!stat_ok || !S_ISREG(st.st_mode)) {
    if (why)
      *why = !stat_ok ? std::strerror(errno) : S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    ::close(fd);
    return nullptr;
  }
  return new HostFile{fd, static_cast<std::uint64_t>(st.st_size)};
}

std::uint64_t host_fs_file_size(HostFile* f) { return f->size; }

// One successful read may return fewer bytes than asked before the end of the file, so a caller
// that needs all n must loop. Only an interrupted call is retried here.
long long host_fs_read(HostFile* f, void* dst, std::size_t n) {
  for (;;) {
    ssize_t r = ::read(f->fd, dst, n);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

long long host_fs_read_at(HostFile* f, std::uint64_t offset, void* dst, std::size_t n) {
  // off_t is signed: a larger offset would turn negative in the cast below.
  if (offset > static_cast<std::uint64_t>(INT64_MAX)) return -1;
  for (;;) {
    ssize_t r = ::pread(f->fd, dst, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

void host_fs_close(HostFile* f) {
  if (!f) return;
  ::close(f->fd);
  delete f;
}

// ---- folders held open ---------------------------------------------------------------------

const char* host_fs_why_text(HostFsWhy why) {
  switch (why) {
    case HostFsWhy::kNone: return "fine";
    case HostFsWhy::kMissing: return "no such file or folder";
    case HostFsWhy::kLink: return "a link, not followed";
    case HostFsWhy::kNotFolder: return "not a folder";
    case HostFsWhy::kNotFile: return "not a regular file";
    case HostFsWhy::kError: break;
  }
  return "cannot be reached";
}

int host_fs_open_root(const std::string& path, bool create) {
  // The result can be ignored because the open below fails when no folder is there.
  if (create) host_fs_make_dir(path);
  return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int host_fs_open_folder_at(int dir, const std::string& name, bool create, HostFsWhy* why) {
  HostFsWhy w = HostFsWhy::kNone;
  // EEXIST says only that the name is taken, perhaps by a file or a link; the open below decides
  // whether it is a folder. Any other error skips that open.
  if (create && ::mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST) w = why_of(errno);
  int fd = -1;
  if (w == HostFsWhy::kNone) {
    fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      w = why_of(errno);
      // A link to a file reads as "not a folder"; it is a link all the same.
      struct stat st;
      // This second look only refines the reason; fd stays -1 whatever it finds.
      if (w == HostFsWhy::kNotFolder && ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(st.st_mode)) {
        w = HostFsWhy::kLink;
      }
    }
  }
  if (why) *why = w;
  return fd;
}

void host_fs_close_folder(int dir) {
  if (dir >= 0) ::close(dir);
}

HostFsWhy host_fs_file_kind_at(int dir, const std::string& name) {
  struct stat st;
  if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return why_of(errno);
  if (S_ISLNK(st.st_mode)) return HostFsWhy::kLink;
  return S_ISREG(st.st_mode) ? HostFsWhy::kNone : HostFsWhy::kNotFile;
}

// A link fails in the open itself with ELOOP, reported as kLink. A folder can be opened read-only,
// so it is the file type check that turns it away as kNotFile.
HostFile* host_fs_open_read_at(int dir, const std::string& name, HostFsWhy* why) {
  // Non-blocking: a FIFO must not block the open.
  int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  HostFsWhy w = HostFsWhy::kNone;
  if (fd < 0) {
    w = why_of(errno);
  } else if (::fstat(fd, &st) != 0) {
    w = HostFsWhy::kError;
  } else if (!S_ISREG(st.st_mode)) {
    w = HostFsWhy::kNotFile;
  }
  if (why) *why = w;
  if (w != HostFsWhy::kNone) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return new HostFile{fd, static_cast<std::uint64_t>(st.st_size)};
}

bool host_fs_list_at(int dir, std::vector<HostDirEntry>* out) {
  out->clear();
  // closedir also closes the descriptor its stream was made from, so the stream gets a duplicate
  // and dir stays open for the caller. The duplicate shares its read position with dir, so without
  // the rewind a second listing would start where the last one ended.
  const int fd = ::dup(dir);
  if (fd < 0) return false;
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  ::rewinddir(d);
  list_entries(d, false, out);
  ::closedir(d);
  return true;
}

bool host_fs_remove_file_at(int dir, const std::string& name) { return ::unlinkat(dir, name.c_str(), 0) == 0; }

bool host_fs_remove_folder_at(int dir, const std::string& name) {
  // kNotFile covers special files as well as folders; AT_REMOVEDIR then refuses whatever is not an
  // empty folder.
  return host_fs_file_kind_at(dir, name) == HostFsWhy::kNotFile && ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0;
}
