// File I/O: descriptors over the disc and the replacement folder, raw-sector paths, seeks,
// reads timed on the emulated clock, asynchronous completion, file status and the console.
#include "runtime/core/fileio.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/core/host_path.h"
#include "runtime/core/iso.h"
#include "runtime/core/os_table.h"
#include "runtime/core/threadman.h"
#include "runtime/platform/file_replace.h"
#include "runtime/platform/host_fs.h"
#include "runtime/platform/switches.h"

IoDescriptor g_fds[kIoMaxFiles];

namespace {

constexpr s32 kFirstFd = 3;
constexpr s64 kDumpMaxBytes = 0x8000000;  // 128 MiB
constexpr u32 kHostPiece = 8192;
constexpr u32 kStatSize = 88;
constexpr u32 kStatModeFile = 0x21FF;
constexpr u32 kStatAttrFile = 0x20;

s32 s_next_fd = kFirstFd;
bool s_watch_read = false;
u32 s_watch_addr = 0;

long long ll(s64 v) { return static_cast<long long>(v); }

// The guest path at addr, at most kIoPathMax characters; a longer one comes back one
// character too long so that the open refuses it rather than opening a cut name.
struct GuestPath {
  char text[kIoPathMax + 2];
};
GuestPath guest_path(u8* ram, u32 addr) {
  GuestPath p{};
  if (addr == 0)
    std::strcpy(p.text, "(null)");
  else
    guest_strcpy(ram, addr, p.text, sizeof p.text);
  return p;
}

bool too_long(const char* path) { return std::strlen(path) > kIoPathMax; }

// The path on the disc: what follows the first ':' of a "disc0:" or "umd0:" path, leading
// '/' skipped; null for any other device.
const char* disc_path(const char* path) {
  const char* colon = std::strchr(path, ':');
  if (!colon) return nullptr;
  if (std::strncmp(path, "disc0:", 6) != 0 && std::strncmp(path, "umd0:", 5) != 0) return nullptr;
  const char* p = colon + 1;
  while (*p == '/') ++p;
  return p;
}

u64 sat_mul(u64 a, u64 b) {
  u64 r;
  return __builtin_mul_overflow(a, b, &r) || r > u64(INT64_MAX) ? u64(INT64_MAX) : r;
}
u64 sat_add(u64 a, u64 b) {
  u64 r;
  return __builtin_add_overflow(a, b, &r) || r > u64(INT64_MAX) ? u64(INT64_MAX) : r;
}

// "sce_lbn<sector>_size<count>": true with the disc range when the form parses and the range
// lies on the disc. A range off the disc is logged and the path is then a name.
bool parse_raw(const char* dp, s64* offset, s64* size) {
  if (std::strncmp(dp, "sce_lbn", 7) != 0) return false;
  const char* p = dp + 7;
  char* end = nullptr;
  const u64 sector = std::strtoull(p, &end, 0);
  if (end == p || std::strncmp(end, "_size", 5) != 0) return false;
  p = end + 5;
  const u64 count = std::strtoull(p, &end, 0);
  if (end == p) return false;

  constexpr u64 kTop = u64(1) << 63;
  const u64 image = static_cast<u64>(iso_image_size());
  u64 start = 0, stop = 0;
  const bool fits = !(sector & kTop) && !(count & kTop) &&
                    !__builtin_mul_overflow(sector, u64(kIsoSectorSize), &start) &&
                    !__builtin_add_overflow(start, count, &stop) && stop <= image;
  if (!fits) {
    const u64 first = sat_mul(sector, kIsoSectorSize);
    hle_log("[hle] sce_lbn path \"%s\" asks for bytes %lld..%lld of a %lld-byte image -- out of range", dp,
            static_cast<long long>(first), static_cast<long long>(sat_add(first, count)), ll(iso_image_size()));
    return false;
  }
  *offset = static_cast<s64>(start);
  *size = static_cast<s64>(count);
  return true;
}

// root/rel when rel stays inside root; logs and returns false otherwise.
bool host_name(const char* root, const std::string& rel, std::string* out) {
  if (host_path_join(root, rel, out)) return true;
  hle_log("[disc] \"%s\" names no file inside %s -- ignored there", rel.c_str(), root);
  return false;
}

const char* env_folder(Switch s) {
  const char* v = switch_value(s);
  return v && v[0] ? v : nullptr;
}

// Copies a disc file to the dump folder unless it is there already.
void dump_file(const char* folder, const std::string& rel, s64 offset, s64 size) {
  if (size < 1 || size > kDumpMaxBytes) return;
  std::string target;
  if (!host_name(folder, rel, &target) || host_fs_exists(target)) return;
  std::vector<u8> data(static_cast<size_t>(size));
  if (!iso_pread(offset, data.data(), static_cast<u32>(size))) return;
  if (file_replace(target.c_str(), data.data(), data.size()))
    hle_log("[disc] dumped %s (%lld bytes)", target.c_str(), ll(size));
  else
    hle_log("[disc] cannot write %s -- does the directory exist?", target.c_str());
}

// The next descriptor number; the console's numbers are never handed out.
s32 next_fd() {
  s32 fd = s_next_fd++;
  if (fd >= kIoStdin && fd <= kIoStderr) {
    fd = kIoStderr + 1;
    s_next_fd = fd + 1;
  }
  return fd;
}

// The watched guest string's address, read at the first successful open.
u32 watch_addr() {
  if (!s_watch_read) {
    s_watch_read = true;
    const char* v = switch_value(Switch::KESTRIN_WATCH_STR);
    s_watch_addr = v ? static_cast<u32>(std::strtoull(v, nullptr, 0)) : 0;
  }
  return s_watch_addr;
}

// The new position of a seek, or -1; the arithmetic cannot overflow.
s64 seek_target(const IoDescriptor& d, s64 offset, u32 whence) {
  const s64 base = whence == 0 ? 0 : whence == 1 ? d.position : d.size;
  s64 target;
  if (__builtin_add_overflow(base, offset, &target)) return offset < 0 ? -1 : d.size;
  if (target < 0) return -1;
  return std::min(target, d.size);
}

void store_s64(u8* ram, u32 addr, s64 v) {
  store<u32>(ram, addr, static_cast<u32>(static_cast<u64>(v)));
  store<u32>(ram, addr + 4, static_cast<u32>(static_cast<u64>(v) >> 32));
}

// Hands the asynchronous result over: stored at addr (when not 0), no longer pending.
void collect_async(u8* ram, IoDescriptor* d, u32 addr) {
  if (addr != 0) store_s64(ram, addr, d->async_result);
  d->async_pending = 0;
}

void set_async(IoDescriptor* d, s64 value, u64 delay_us) {
  d->async_pending = 1;
  d->async_result = value;
  d->async_ready_us = threadman_now_us() + delay_us;
}

// Console output: each line opened by "[guest] ", always ending with a newline.
void console_write(u8* ram, u32 addr, u32 count, std::FILE* out) {
  if (count == 0) return;
  static const char kPrefix[] = "[guest] ";
  std::fputs(kPrefix, out);
  char piece[4096];
  u8 last = 0;
  for (u32 done = 0; done < count;) {
    const u32 n = std::min<u32>(count - done, sizeof piece);
    size_t len = 0;
    for (u32 i = 0; i < n; ++i) {
      const u8 c = ram[(addr + done + i) & kGuestAddrMask];
      piece[len++] = static_cast<char>(c);
      last = c;
      if (c == '\n' && done + i + 1 < count) {
        std::fwrite(piece, 1, len, out);
        std::fputs(kPrefix, out);
        len = 0;
      }
    }
    std::fwrite(piece, 1, len, out);
    done += n;
  }
  if (last != '\n') std::fputc('\n', out);
  std::fflush(out);
}

void write_stat(u8* ram, u32 addr, s64 offset, s64 size) {
  u8 rec[kStatSize] = {};
  const u32 mode = kStatModeFile, attr = kStatAttrFile;
  const u32 sector = static_cast<u32>(offset / kIsoSectorSize);
  std::memcpy(rec + 0, &mode, 4);
  std::memcpy(rec + 4, &attr, 4);
  std::memcpy(rec + 8, &size, 8);
  std::memcpy(rec + 64, &sector, 4);
  for (u32 i = 0; i < kStatSize; ++i) ram[(addr + i) & kGuestAddrMask] = rec[i];
}

}  // namespace

// ---- the operations ------------------------------------------------------------------------

s32 fileio_open(const char* path, u32 flags) {
  IoDescriptor* d = nullptr;
  for (IoDescriptor& f : g_fds)
    if (!f.in_use) {
      d = &f;
      break;
    }
  if (!d) return kIoOpenNoDescriptor;
  if (too_long(path)) return kIoOpenTooLong;
  const char* dp = disc_path(path);
  if (!dp) return kIoOpenNotDisc;

  s64 offset = 0, size = 0;
  const bool raw = parse_raw(dp, &offset, &size);
  const bool on_disc = raw || iso_find(dp, &offset, &size);
  const std::string rel = raw ? std::string(dp) + ".bin" : std::string(dp);

  HostFile* host = nullptr;
  s64 host_size = 0;
  if (const char* patch = env_folder(Switch::KESTRIN_DISC_PATCH)) {
    std::string file;
    std::string joined;
    if (host_name(patch, rel, &joined) && host_path_find_nocase(patch, rel, &file)) {
      host = host_fs_open_read(file);
      if (host) host_size = static_cast<s64>(host_fs_file_size(host));
    }
  }
  if (host) {
    if (on_disc && size != host_size)
      hle_log("[disc] patched %s is %lld bytes, the game asked for %lld -- reads will be short", dp, ll(host_size),
              ll(size));
    size = host_size;
    offset = 0;
  } else {
    if (!on_disc) return kIoOpenNotFound;
    if (const char* dump = env_folder(Switch::KESTRIN_DISC_DUMP)) dump_file(dump, rel, offset, size);
  }

  *d = IoDescriptor{};
  std::memcpy(d->path, path, std::strlen(path) + 1);
  d->flags = flags;
  d->size = size;
  d->disc_offset = host ? 0 : offset;
  d->host = host;
  d->from_disc = host ? 0 : 1;
  d->in_use = 1;
  d->fd = next_fd();
  return d->fd;
}

IoDescriptor* fileio_find(s32 fd) {
  for (IoDescriptor& d : g_fds)
    if (d.in_use && d.fd == fd) return &d;
  return nullptr;
}

s64 fileio_read_into_guest(u8* ram, IoDescriptor* d, u32 addr, u32 count) {
  const s64 left = d->position < d->size ? d->size - d->position : 0;
  const u32 n = static_cast<u32>(std::min<s64>(count, left));
  if (n == 0) return 0;
  if (d->host) {
    u8 piece[kHostPiece];
    u32 done = 0;
    while (done < n) {
      const long long got =
          host_fs_read_at(d->host, static_cast<u64>(d->position) + done, piece, std::min<u32>(n - done, kHostPiece));
      if (got <= 0) break;
      for (long long i = 0; i < got; ++i) ram[(addr + done + static_cast<u32>(i)) & kGuestAddrMask] = piece[i];
      done += static_cast<u32>(got);
    }
    if (done < n) return -1;
  } else if (!iso_read(d->disc_offset + d->position, ram, addr, n)) {
    return -1;
  }
  d->position += n;
  return n;
}

u64 fileio_transfer_us(u64 count) { return count * 1000000 / kIoBytesPerSecond; }

void fileio_reset() {
  for (IoDescriptor& d : g_fds)
    if (d.host) host_fs_close(d.host);
  for (IoDescriptor& d : g_fds) d = IoDescriptor{};
  s_next_fd = kFirstFd;
  s_watch_read = false;
  s_watch_addr = 0;
}

// ---- the handlers ---------------------------------------------------------------------------

// SceUID sceIoOpen(const char* path, int flags, SceMode mode)
OS_HANDLER_CTX(sceIoOpen, s32, Ptr<const char> path, s32 flags, s32 mode) {
  const GuestPath p = guest_path(g_ram, path);
  const s32 fd = fileio_open(p.text, flags);
  if (fd < 0) {
    if (fd == kIoOpenTooLong)
      hle_log("[hle] sceIoOpen(\"%.64s...\", %08x) -> path longer than %u characters, refused", p.text, flags,
              kIoPathMax);
    else
      hle_log("[hle] sceIoOpen(\"%s\", %08x) -> NOT FOUND", p.text, flags);
    return kIoErrNotFound;
  }
  const u32 watch = watch_addr();
  hle_log("[hle] sceIoOpen(\"%s\", %08x) -> fd=%d (%lld bytes) [from %08x]%s%s", p.text, flags, fd,
          ll(fileio_find(fd)->size), ctx->ra(), watch ? " want=" : "", watch ? hle_cstr(watch) : "");
  return fd;
}

// SceUID sceIoOpenAsync(const char* path, int flags, SceMode mode)
OS_HANDLER(sceIoOpenAsync, s32, Ptr<const char> path, s32 flags, s32 mode) {
  const GuestPath p = guest_path(g_ram, path);
  const s32 fd = fileio_open(p.text, flags);
  if (fd < 0) {
    if (fd == kIoOpenTooLong)
      hle_log("[hle] sceIoOpenAsync(\"%.64s...\") -> path longer than %u characters, refused", p.text, kIoPathMax);
    else
      hle_log("[hle] sceIoOpenAsync(\"%s\") -> NOT FOUND", p.text);
    return kIoErrNotFound;
  }
  set_async(fileio_find(fd), fd, kIoAsyncDelayUs);
  hle_log("[hle] sceIoOpenAsync(\"%s\") -> fd=%d (ready in %u us)", p.text, fd, static_cast<u32>(kIoAsyncDelayUs));
  return fd;
}

// int sceIoRead(SceUID fd, void* data, SceSize size)
OS_HANDLER(sceIoRead, s32, s32 fd, u32 buf, u32 size) {
  IoDescriptor* d = fileio_find(fd);
  if (!d) {
    hle_log("[hle] sceIoRead(fd=%d): bad descriptor", fd);
    return kIoErrBadFd;
  }
  const s64 got = fileio_read_into_guest(g_ram, d, buf, size);
  hle_log("[hle] sceIoRead(fd=%d, %u) -> %lld", fd, size, ll(got));
  if (got < 0) return kIoErrIo;
  if (got > 0) threadman_advance_us(fileio_transfer_us(static_cast<u64>(got)));
  return static_cast<s32>(got);
}

// int sceIoReadAsync(SceUID fd, void* data, SceSize size)
OS_HANDLER(sceIoReadAsync, s32, s32 fd, u32 buf, u32 size) {
  IoDescriptor* d = fileio_find(fd);
  if (!d) return kIoErrBadFd;
  const s64 got = fileio_read_into_guest(g_ram, d, buf, size);
  if (got < 0) return kIoErrIo;
  hle_log("[hle] sceIoReadAsync(fd=%d, buf=%08x, %u) -> %lld queued", fd, buf, size, ll(got));
  set_async(d, got, fileio_transfer_us(static_cast<u64>(got)) + kIoAsyncDelayUs);
  return 0;
}

// int sceIoWrite(SceUID fd, const void* data, SceSize size)
OS_HANDLER(sceIoWrite, s32, s32 fd, u32 data, u32 size) {
  if (fd == kIoStdout || fd == kIoStderr) {
    console_write(g_ram, data, size, fd == kIoStdout ? stdout : stderr);
    return static_cast<s32>(size);
  }
  return fd != kIoStdin && fileio_find(fd) ? kIoErrReadOnly : kIoErrBadFd;
}

// SceOff sceIoLseek(SceUID fd, SceOff offset, int whence)
OS_HANDLER(sceIoLseek, s64, s32 fd, s64 offset, s32 whence) {
  IoDescriptor* d = fileio_find(fd);
  if (!d) {
    hle_log("[hle] sceIoLseek(fd=%d): bad descriptor", fd);
    return kIoErrBadFd;  // v1 clear, as for every other error
  }
  const s64 target = seek_target(*d, offset, whence);
  if (target >= 0) d->position = target;
  hle_log("[hle] sceIoLseek(fd=%d, %lld, whence=%d) -> %lld", fd, ll(offset), whence, ll(target));
  return target;
}

// int sceIoLseekAsync(SceUID fd, SceOff offset, int whence)
OS_HANDLER(sceIoLseekAsync, s32, s32 fd, s64 offset, s32 whence) {
  IoDescriptor* d = fileio_find(fd);
  if (!d) return kIoErrBadFd;
  const s64 target = seek_target(*d, offset, whence);
  if (target >= 0) d->position = target;
  set_async(d, target, kIoAsyncDelayUs);
  return 0;
}

// int sceIoPollAsync(SceUID fd, SceInt64* res)
OS_HANDLER(sceIoPollAsync, s32, s32 fd, Ptr<s64> result) {
  IoDescriptor* d = fileio_find(fd);
  if (!d) return kIoErrBadFd;
  if (d->async_pending && threadman_now_us() < d->async_ready_us) return 1;
  hle_log("[hle] sceIoPollAsync(fd=%d) -> ready, result %lld", fd, ll(d->async_result));
  collect_async(g_ram, d, result);
  return 0;
}

// int sceIoWaitAsync(SceUID fd, SceInt64* res)
OS_HANDLER(sceIoWaitAsync, s32, s32 fd, Ptr<s64> result) {
  IoDescriptor* d = fileio_find(fd);
  if (!d) return kIoErrBadFd;
  const u64 now = threadman_now_us();
  if (d->async_pending && now < d->async_ready_us) threadman_advance_us(d->async_ready_us - now);
  collect_async(g_ram, d, result);
  return 0;
}

// int sceIoClose(SceUID fd)
OS_HANDLER_CTX(sceIoClose, s32, s32 fd) {
  IoDescriptor* d = fileio_find(fd);
  if (!d) {
    hle_log("[hle] sceIoClose(fd=%d): bad descriptor", fd);
    return kIoErrBadFd;
  }
  hle_log("[hle] sceIoClose(fd=%d) [from %08x]", fd, ctx->ra());
  if (d->host) host_fs_close(d->host);
  *d = IoDescriptor{};
  return 0;
}

// int sceIoGetstat(const char* file, SceIoStat* stat)
OS_HANDLER(sceIoGetstat, s32, Ptr<const char> path, u32 stat) {
  const GuestPath p = guest_path(g_ram, path);
  const char* dp = too_long(p.text) ? nullptr : disc_path(p.text);
  s64 offset = 0, size = 0;
  if (!dp || !iso_find(dp, &offset, &size)) {
    hle_log("[hle] sceIoGetstat(\"%s\") -> NOT FOUND", p.text);
    return kIoErrNotFound;
  }
  if (stat != 0) write_stat(g_ram, stat, offset, size);
  hle_log("[hle] sceIoGetstat(\"%s\") -> %lld bytes", p.text, ll(size));
  return 0;
}

// int sceIoRename(const char* oldname, const char* newname)
OS_HANDLER(sceIoRename, s32, Ptr<const char> oldname, Ptr<const char> newname) {
  hle_log("[hle] sceIoRename(\"%s\", \"%s\") on a read-only device", hle_cstr(oldname), hle_cstr(newname));
  return kIoErrReadOnly;
}

// int sceIoDevctl(const char* dev, unsigned int cmd, void* indata, int inlen, void* outdata, int outlen)
OS_HANDLER(sceIoDevctl, s32, Ptr<const char> dev, u32 cmd, u32 indata, s32 inlen, u32 outdata, s32 outlen) {
  hle_log("[hle] sceIoDevctl(\"%s\", cmd=%08x)", hle_cstr(dev), cmd);
  return 0;
}

// int sceKernelStdin(void), sceKernelStdout(void), sceKernelStderr(void)
OS_HANDLER(sceKernelStdin, s32) { return kIoStdin; }
OS_HANDLER(sceKernelStdout, s32) { return kIoStdout; }
OS_HANDLER(sceKernelStderr, s32) { return kIoStderr; }
