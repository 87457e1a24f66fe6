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
  return errno == EEXIST && host_fs_is_dir(path);
}

bool host_fs_list(const std::string& path, std::vector<HostDirEntry>* out) {
  out->clear();
  DIR* d = ::opendir(path.c_str());
  if (!d) return false;
  int dfd = ::dirfd(d);
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct statx sx;
    if (::statx(dfd, e->d_name, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) continue;
    HostDirEntry en;
    en.name = e->d_name;
    en.is_dir = S_ISDIR(sx.stx_mode);
    en.size = en.is_dir ? 0 : sx.stx_size;
    struct timespec a {
      sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec
    };
    struct timespec m {
      sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec
    };
    struct timespec b = m;
    if (sx.stx_mask & STATX_BTIME) b = {sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec};
    en.created = to_local(b);
    en.accessed = to_local(a);
    en.modified = to_local(m);
    out->push_back(std::move(en));
  }
  ::closedir(d);
  std::sort(out->begin(), out->end(), [](const HostDirEntry& x, const HostDirEntry& y) { return x.name < y.name; });
  return true;
}

bool host_fs_remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool host_fs_remove_dir(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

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

long long host_fs_read(HostFile* f, void* dst, std::size_t n) {
  for (;;) {
    ssize_t r = ::read(f->fd, dst, n);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

long long host_fs_read_at(HostFile* f, std::uint64_t offset, void* dst, std::size_t n) {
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
