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

}  // namespace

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
