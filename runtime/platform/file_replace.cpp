#include "runtime/platform/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool fail(std::string* err, const std::string& what, int e) {
  if (err) *err = what + ": " + std::strerror(e);
  return false;
}

// Writes all of data to fd, flushes it to disk and closes it; the error number, or 0.
int write_whole(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : EIO;
      ::close(fd);
      return e;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data must be on disk before the rename makes it the file, or a crash right after
  // could leave an empty file in place of the old one.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int e = errno;
    ::close(fd);
    return e;
  }
  return ::close(fd) != 0 ? errno : 0;
}

}  // namespace

bool file_replace_at(int dir, const char* name, const void* data, size_t size, std::string* err) {
  const std::string tmp = std::string(name) + ".tmp";
  if (::unlinkat(dir, tmp.c_str(), 0) != 0 && errno != ENOENT) return fail(err, "cannot remove " + tmp, errno);
  int fd = ::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail(err, "cannot create " + tmp, errno);
  if (const int e = write_whole(fd, data, size); e != 0) {
    ::unlinkat(dir, tmp.c_str(), 0);
    return fail(err, "cannot write " + tmp, e);
  }
  if (::renameat(dir, tmp.c_str(), dir, name) != 0) {
    const int e = errno;
    ::unlinkat(dir, tmp.c_str(), 0);
    return fail(err, std::string("cannot replace ") + name, e);
  }
  return true;
}

bool file_replace(const char* path, const void* data, size_t size, std::string* err) {
  const std::string tmp = std::string(path) + ".tmp";
  // The temporary is always a new file of ours. Whatever is at its path (a stale one from a
  // crash, or a link someone planted in a shared folder) is removed first, never written
  // through; a link or file that reappears in between makes the create fail.
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return fail(err, "cannot remove " + tmp, errno);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail(err, "cannot create " + tmp, errno);

  const char* p = static_cast<const char*>(data);
  size_t left = size;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail(err, "cannot write " + tmp, e);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // The data must be on disk before the rename makes it the file, or a crash right after
  // could leave an empty file in place of the old one.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    int e = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail(err, "cannot write " + tmp, e);
  }
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return fail(err, "cannot write " + tmp, e);
  }
  if (std::rename(tmp.c_str(), path) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return fail(err, std::string("cannot replace ") + path, e);
  }
  return true;
}
