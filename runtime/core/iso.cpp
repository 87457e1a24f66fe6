// The disc image: ISO 9660 image files and extracted disc folders with the archive overlay.
#include "runtime/core/iso.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <vector>

#include "runtime/core/guest_memory.h"
#include "runtime/platform/host_fs.h"
#include "runtime/platform/switches.h"

namespace {

// Largest sector and byte length a manifest may name: far beyond any disc, small enough
// that every offset and end computed from them fits in 63 bits.
constexpr u64 kMaxManifestSector = u64(1) << 40;
constexpr s64 kMaxManifestSize = s64(1) << 50;
// Largest directory the image reader loads.
constexpr s64 kMaxDirSize = 0x1000000;
// iso_read's step through the host buffer.
constexpr u32 kReadStep = 8192;
// Largest manifest read; far beyond any disc's.
constexpr u64 kMaxManifestBytes = u64(64) << 20;

// ---- module state ----
HostFile* g_iso = nullptr;
std::vector<DiscFileEntry> g_files;
s32 g_file_count = 0;
std::vector<CdiRegionEntry> g_cdi;
s32 g_cdi_count = 0;
s64 g_image_size = 0;
s64 g_declared_size = 0;
std::string g_dir;
s64 g_root_extent = 0;
s64 g_root_size = 0;
// Image-mode directories read so far in this mount, by first sector and length: a look-up
// reads each directory once, however large it claims to be. Past the budget, directories
// are read for each look-up instead of kept.
struct DirKey {
  s64 extent;
  s64 size;
  bool operator<(const DirKey& o) const { return extent != o.extent ? extent < o.extent : size < o.size; }
};
std::map<DirKey, std::vector<u8>> g_dirs;
s64 g_dirs_bytes = 0;
constexpr s64 kDirCacheBudget = 4 * kMaxDirSize;
s64 g_cdi_disc_off = -1;
s64 g_cdi_size = 0;
int s_cdi_source = -1;      // index in g_files of the file the overlay stands in for
std::string s_mount_error;  // why the last mount failed
IsoMountFailure s_mount_failure = IsoMountFailure::kNone;

int mount_failed(IsoMountFailure kind, std::string why) {
  s_mount_failure = kind;
  s_mount_error = std::move(why);
  return 0;
}

s64 sectors_for(s64 size) { return (size + kIsoSectorSize - 1) / kIsoSectorSize; }

// Byte span a folder entry occupies on the disc: its sectors, slack included.
s64 entry_start(const DiscFileEntry& e) { return s64(e.sector) * kIsoSectorSize; }
s64 entry_end(const DiscFileEntry& e) { return (s64(e.sector) + sectors_for(e.size)) * kIsoSectorSize; }

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
char fold(char c) { return c == '\\' ? '/' : upper(c); }

// Folder-mode name comparison: '\' equals '/', ASCII letters compare without case.
bool names_equal(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (fold(*a) != fold(*b)) return false;
  return *a == *b;
}

const char* skip_slashes(const char* p) {
  while (*p == '/') ++p;
  return p;
}

// Folder-mode lookup of a disc path, in manifest (sector) order; -1 when absent.
int folder_find(const char* path) {
  path = skip_slashes(path);
  for (int i = 0; i < g_file_count; ++i)
    if (names_equal(path, g_files[i].name.c_str())) return i;
  return -1;
}

// A manifest name that climbs out of its folder is refused: disc paths never contain "..".
bool name_stays_inside(const char* name) {
  const char* p = name;
  while (*p) {
    const char* end = p;
    while (*end && *end != '/' && *end != '\\') ++end;
    if (end - p == 2 && p[0] == '.' && p[1] == '.') return false;
    p = *end ? end + 1 : end;
  }
  return true;
}

// Reads a whole manifest. False with the reason when it cannot be read.
bool read_text(const std::string& path, std::string* text, std::string* why) {
  HostFile* f = host_fs_open_read(path, why);
  if (!f) return false;
  const u64 size = host_fs_file_size(f);
  bool ok = size <= kMaxManifestBytes;
  if (!ok) *why = "larger than any manifest";
  if (ok) {
    text->resize(size_t(size));
    u64 done = 0;
    while (done < size) {
      const long long n = host_fs_read_at(f, done, text->data() + done, size_t(size - done));
      if (n <= 0) break;
      done += u64(n);
    }
    text->resize(size_t(done));
  }
  host_fs_close(f);
  return ok;
}

// Takes the next line from text at *pos: at most max characters (without its line end). A
// longer line is taken to its end and reported through *too_long. False at the end.
bool read_line(const std::string& text, size_t* pos, size_t max, std::string* line, bool* too_long) {
  if (*pos >= text.size()) return false;
  size_t end = text.find('\n', *pos);
  if (end == std::string::npos) end = text.size();
  const size_t n = end - *pos;
  *too_long = n > max;
  line->assign(text, *pos, std::min(n, max));
  *pos = end + 1;
  while (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

// Skips leading blanks and tabs; null when the line is empty or a comment.
const char* content_of(const std::string& line) {
  const char* p = line.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0' || *p == '#') return nullptr;
  return p;
}

// True when nothing but blanks and perhaps a '#' comment follows.
bool rest_is_comment(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return *p == '\0' || *p == '#';
}

// "<keyword> <decimal>", perhaps followed by a comment; the number goes to *value.
bool parse_number_line(const char* line, const char* format, long long* value) {
  int used = 0;
  return std::sscanf(line, format, value, &used) == 1 && used > 0 && rest_is_comment(line + used);
}

// Reads length bytes at offset of a host file; false when any is missing.
bool read_fully(HostFile* f, u64 offset, u8* out, u64 length) {
  u64 done = 0;
  while (done < length) {
    const long long n = host_fs_read_at(f, offset + done, out + done, size_t(length - done));
    if (n <= 0) return false;
    done += u64(n);
  }
  return true;
}

void drop_overlay() {
  g_cdi.clear();
  g_cdi.shrink_to_fit();
  g_cdi_count = 0;
  g_cdi_disc_off = -1;
  g_cdi_size = 0;
  s_cdi_source = -1;
}

void unmount() {
  if (g_iso) host_fs_close(g_iso);
  g_iso = nullptr;
  g_files.clear();
  g_files.shrink_to_fit();
  g_file_count = 0;
  drop_overlay();
  g_image_size = 0;
  g_declared_size = 0;
  g_root_extent = 0;
  g_root_size = 0;
  g_dirs.clear();
  g_dirs_bytes = 0;
}

// ---- image mode ----

u32 le32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

int mount_image(const char* path) {
  std::string why;
  g_iso = host_fs_open_read(path, &why);
  if (!g_iso) return mount_failed(IsoMountFailure::kUnreadable, why);
  const u64 length = host_fs_file_size(g_iso);
  u8 pvd[kIsoSectorSize];
  if (length < 0x8000 + sizeof pvd) {
    unmount();
    return mount_failed(IsoMountFailure::kNotAnImage, std::to_string(length) + " bytes, too short for a disc image");
  }
  errno = 0;
  if (!read_fully(g_iso, 0x8000, pvd, sizeof pvd)) {
    why = errno ? std::strerror(errno) : "the file ended early";
    unmount();
    return mount_failed(IsoMountFailure::kUnreadable, why);
  }
  if (pvd[0] != 1 || std::memcmp(pvd + 1, "CD001", 5) != 0) {
    unmount();
    return mount_failed(IsoMountFailure::kNotAnImage, "no ISO 9660 volume descriptor at byte 0x8000");
  }
  g_root_extent = le32(pvd + 158);
  g_root_size = le32(pvd + 166);
  g_image_size = s64(length);
  return 1;
}

// The bytes of the directory at (extent, size), from this mount's cache or read from the
// image; null when they cannot be read.
const std::vector<u8>* image_dir(s64 extent, s64 size, std::vector<u8>* scratch) {
  auto it = g_dirs.find(DirKey{extent, size});
  if (it != g_dirs.end()) return &it->second;
  scratch->resize(size_t(size));
  if (!iso_pread(extent * kIsoSectorSize, scratch->data(), u32(size))) return nullptr;
  if (g_dirs_bytes + size > kDirCacheBudget) return scratch;
  g_dirs_bytes += size;
  return &g_dirs.emplace(DirKey{extent, size}, std::move(*scratch)).first->second;
}

// Walks the image's directories along path (non-empty, leading '/' already skipped).
int image_find(const char* path, s64* offset, s64* size) {
  s64 dir_extent = g_root_extent;
  s64 dir_size = g_root_size;
  std::vector<u8> scratch;
  const char* comp = path;
  for (;;) {
    const char* end = comp;
    while (*end && *end != '/') ++end;
    const size_t comp_len = size_t(end - comp);
    const bool last = *end == '\0';
    if (comp_len == 0 || dir_size < 1 || dir_size > kMaxDirSize) return 0;
    const std::vector<u8>* read = image_dir(dir_extent, dir_size, &scratch);
    if (!read) return 0;
    const std::vector<u8>& dir = *read;

    const u8* found = nullptr;
    s64 pos = 0;
    while (pos < dir_size) {
      const u8* rec = dir.data() + pos;
      const u32 rec_len = rec[0];
      if (rec_len == 0) {  // records never straddle a sector: the rest of this one is padding
        pos = (pos / kIsoSectorSize + 1) * kIsoSectorSize;
        continue;
      }
      if (rec_len < 34 || pos + rec_len > dir_size) return 0;
      size_t name_len = rec[32];
      if (name_len > rec_len - 33) return 0;
      const char* name = reinterpret_cast<const char*>(rec + 33);
      if (name_len >= 3 && name[name_len - 2] == ';') name_len -= 2;
      if (name_len == comp_len) {
        size_t i = 0;
        while (i < name_len && upper(name[i]) == upper(comp[i])) ++i;
        if (i == name_len) {
          found = rec;
          break;
        }
      }
      pos += rec_len;
    }
    if (!found) return 0;

    const bool is_dir = (found[25] & 2) != 0;
    if (last) {
      if (is_dir) return 0;
      *offset = s64(le32(found + 2)) * kIsoSectorSize;
      *size = le32(found + 10);
      return 1;
    }
    if (!is_dir || end[1] == '\0') return 0;
    dir_extent = le32(found + 2);
    dir_size = le32(found + 10);
    comp = end + 1;
  }
}

// ---- folder mode ----

// Parses "<hex> <decimal> <name to the line end>" (format gives the name's width) and
// refuses a name cut by that width or one that climbs out of the folder.
bool parse_entry(const char* line, const char* format, unsigned long long* hex, long long* dec, char* name) {
  int used = 0;
  return std::sscanf(line, format, hex, dec, name, &used) == 3 && line[used] == '\0' && name_stays_inside(name);
}

bool add_file(const char* line) {
  unsigned long long sector = 0;
  long long size = 0;
  char name[192];
  if (!parse_entry(line, "%llx %lld %191[^\r\n]%n", &sector, &size, name)) return false;
  if (sector > kMaxManifestSector || size < 0 || size > kMaxManifestSize) return false;
  g_files.push_back(DiscFileEntry{sector, size, name, g_dir + "/" + name});
  return true;
}

bool add_region(const char* line) {
  unsigned long long offset = 0;
  long long size = 0;
  char name[256];
  if (!parse_entry(line, "%llx %lld %255[^\r\n]%n", &offset, &size, name)) return false;
  // A size of -1 marks a region whose asset is knowingly absent.
  if (offset > u64(kMaxManifestSize) || size < -1 || size > kMaxManifestSize) return false;
  g_cdi.push_back(CdiRegionEntry{s64(offset), size, g_dir + "/cdi/" + name});
  return true;
}

// Checks that the regions tile the archive window exactly and that each asset file has its
// region's size. Returns the number of errors found (each one printed).
int check_tiling(const std::string& source) {
  int errors = 0;
  s64 covered = 0;
  for (const CdiRegionEntry& r : g_cdi) {
    if (r.offset > covered && errors < 10) {
      std::fprintf(stderr, "[disc] cdi.manifest leaves 0x%llx..0x%llx uncovered (%lld bytes before %s)\n",
                   (unsigned long long)covered, (unsigned long long)r.offset, (long long)(r.offset - covered),
                   r.host_path.c_str());
      ++errors;
    } else if (r.offset < covered && errors < 10) {
      std::fprintf(stderr, "[disc] cdi.manifest overlaps at 0x%llx by %lld bytes (%s)\n", (unsigned long long)r.offset,
                   (long long)(covered - r.offset), r.host_path.c_str());
      ++errors;
    }
    covered = std::max(covered, r.offset + r.size);
    HostFile* f = host_fs_open_read(r.host_path);
    if (f) {
      const s64 len = s64(host_fs_file_size(f));
      host_fs_close(f);
      if (len != r.size && errors < 10) {
        std::fprintf(stderr,
                     "[disc] %s is %lld bytes, the manifest says %lld -- an edited asset has to keep its size\n",
                     r.host_path.c_str(), (long long)len, (long long)r.size);
        ++errors;
      }
    } else if (r.size != -1 && errors < 10) {
      std::fprintf(stderr, "[disc] %s is missing\n", r.host_path.c_str());
      ++errors;
    }
  }
  if (covered != g_cdi_size) {
    std::fprintf(stderr, "[disc] cdi.manifest covers %lld bytes, the archive is %lld\n", (long long)covered,
                 (long long)g_cdi_size);
    ++errors;
  }
  return errors;
}

void load_overlay() {
  const std::string manifest = g_dir + "/cdi/cdi.manifest";
  std::string text, why;
  if (!host_fs_exists(manifest)) return;
  if (!read_text(manifest, &text, &why)) {
    std::fprintf(stderr, "[disc] cannot read %s: %s; ignored\n", manifest.c_str(), why.c_str());
    return;
  }
  size_t pos = 0;
  std::string source;
  bool have_source = false;
  long long declared = 0;
  std::string line;
  bool too_long = false;
  try {
    g_cdi.reserve(256);
    while (read_line(text, &pos, 599, &line, &too_long)) {
      const char* p = content_of(line);
      if (!p || too_long) continue;
      char name[192];
      long long n = 0;
      int used = 0;
      if (std::sscanf(p, "source %191[^\r\n]%n", name, &used) == 1 && p[used] == '\0') {
        source = name;
        have_source = true;
      } else if (parse_number_line(p, "size %lld%n", &n) && n >= 0 && n <= kMaxManifestSize) {
        declared = n;
      } else {
        add_region(p);  // anything else is skipped silently
      }
    }
  } catch (const std::bad_alloc&) {
    // The regions read so far stay; the checks below judge them.
  }
  g_cdi_count = s32(g_cdi.size());

  if (g_cdi_count == 0 || !have_source) {
    std::fprintf(stderr, "[disc] %s has no regions or no source line; ignored\n", manifest.c_str());
    drop_overlay();
    return;
  }
  std::stable_sort(g_cdi.begin(), g_cdi.end(), cmp_cdi);
  const int src = folder_find(source.c_str());
  if (src < 0) {
    std::fprintf(stderr, "[disc] %s says it replaces \"%s\", which is not in disc.manifest; ignored\n",
                 manifest.c_str(), source.c_str());
    drop_overlay();
    return;
  }
  s_cdi_source = src;
  g_cdi_disc_off = entry_start(g_files[src]);
  g_cdi_size = declared != 0 ? declared : g_files[src].size;

  if (!switch_value(Switch::SR_CDI_NOCHECK) && check_tiling(source) > 0) {
    std::fprintf(stderr,
                 "[disc] %s does not describe %s correctly; ignoring the extracted archive. "
                 "Re-run tools/cdiextract.py.\n",
                 manifest.c_str(), source.c_str());
    drop_overlay();
    return;
  }
  std::printf("[disc] extracted archive: %d regions standing in for %s, %lld bytes tiled exactly\n", g_cdi_count,
              source.c_str(), (long long)g_cdi_size);
}

int mount_folder(const char* path) {
  g_dir = path;
  const std::string manifest = g_dir + "/disc.manifest";
  std::string text, why;
  if (host_fs_exists(manifest) && !read_text(manifest, &text, &why)) {
    std::fprintf(stderr, "[disc] cannot read %s: %s\n", manifest.c_str(), why.c_str());
    return mount_failed(IsoMountFailure::kFolder, "disc.manifest: " + why);
  }
  if (!host_fs_exists(manifest)) {
    std::fprintf(stderr,
                 "[disc] %s has no disc.manifest.\n"
                 "A disc folder lists where each of its files lies on the disc in disc.manifest;\n"
                 "the game finds its data by disc position, so the folder cannot be used without it.\n"
                 "Extract the disc image into the folder with:\n"
                 "python tools/isoextract.py <game.iso> %s\n",
                 path, path);
    return mount_failed(IsoMountFailure::kFolder, "the folder has no disc.manifest");
  }
  size_t pos = 0;
  std::string line;
  bool too_long = false;
  try {
    g_files.reserve(64);
    while (read_line(text, &pos, 511, &line, &too_long)) {
      const char* p = content_of(line);
      if (!p) continue;
      long long declared = 0;
      if (!too_long && parse_number_line(p, "image-size %lld%n", &declared) && declared >= 0 &&
          declared <= kMaxManifestSize) {
        g_declared_size = declared;
      } else if (too_long || !add_file(p)) {
        std::fprintf(stderr, "[disc] ignoring unparsable manifest line: %s\n", line.c_str());
      }
    }
  } catch (const std::bad_alloc&) {
    // The entries read so far remain.
  }
  g_file_count = s32(g_files.size());
  if (g_file_count == 0) {
    std::fprintf(stderr, "[disc] %s is empty\n", manifest.c_str());
    unmount();
    return mount_failed(IsoMountFailure::kFolder, "disc.manifest lists no files");
  }

  std::stable_sort(g_files.begin(), g_files.end(), cmp_lba);
  for (const DiscFileEntry& e : g_files) g_image_size = std::max(g_image_size, entry_end(e));
  g_image_size = std::max(g_image_size, g_declared_size);
  std::printf("[disc] extracted tree: %d files, %lld bytes of disc\n", g_file_count, (long long)g_image_size);

  load_overlay();

  const int replaced = s_cdi_source;
  int missing = 0;
  for (int i = 0; i < g_file_count; ++i) {
    if (i == replaced) continue;
    if (HostFile* hf = host_fs_open_read(g_files[i].host_path)) {
      host_fs_close(hf);
      continue;
    }
    std::fprintf(stderr, "[disc] manifest lists %s but it is not there\n", g_files[i].host_path.c_str());
    ++missing;
  }
  if (missing) std::fprintf(stderr, "[disc] %d of %d files missing; reads of those will fail\n", missing, g_file_count);
  return 1;
}

// Serves [pos, pos + n) of the archive window from the region files.
int overlay_read(s64 pos, u8* out, u32 n) {
  const s64 first = pos - g_cdi_disc_off;
  u32 done = 0;
  while (done < n) {
    const s64 apos = first + done;
    auto it =
        std::upper_bound(g_cdi.begin(), g_cdi.end(), apos, [](s64 v, const CdiRegionEntry& r) { return v < r.offset; });
    if (it == g_cdi.begin() || apos >= (it - 1)->offset + (it - 1)->size) {
      std::fprintf(stderr,
                   "[disc] archive offset 0x%llx is not covered by any region in cdi.manifest (%u bytes into a "
                   "%u-byte read at 0x%llx)\n",
                   (unsigned long long)apos, done, n, (unsigned long long)first);
      return 0;
    }
    const CdiRegionEntry& r = *(it - 1);
    const s64 at = apos - r.offset;
    const u32 want = u32(std::min<s64>(r.offset + r.size - apos, n - done));
    HostFile* f = host_fs_open_read(r.host_path);
    if (!f) {
      std::fprintf(stderr, "[disc] missing asset %s\n", r.host_path.c_str());
      return 0;
    }
    u64 got = 0;
    while (got < want) {
      const long long n = host_fs_read_at(f, u64(at) + got, out + done + got, want - got);
      if (n <= 0) break;
      got += u64(n);
    }
    host_fs_close(f);
    if (got != want) {
      std::fprintf(stderr,
                   "[disc] %s is short: wanted %u bytes at %lld, got %llu. It must stay exactly %lld bytes -- an "
                   "edited asset cannot change size, because the game addresses assets by absolute offset.\n",
                   r.host_path.c_str(), want, (long long)at, (unsigned long long)got, (long long)r.size);
      return 0;
    }
    done += want;
  }
  return 1;
}

// Serves [pos, pos + n) from the folder's files and the zero slack after each.
int folder_read(s64 pos, u8* out, u32 n) {
  const int replaced = s_cdi_source;
  u32 done = 0;
  while (done < n) {
    const s64 at = pos + done;
    if (replaced >= 0 && at >= entry_start(g_files[replaced]) && at < entry_end(g_files[replaced])) return 0;
    // The last non-empty file starting at or before this position (an empty file owns no
    // bytes, even when it shares its sector with the next file).
    auto it = std::upper_bound(g_files.begin(), g_files.end(), at,
                               [](s64 v, const DiscFileEntry& e) { return v < entry_start(e); });
    while (it != g_files.begin() && (it - 1)->size == 0) --it;
    if (it == g_files.begin()) return 0;
    const DiscFileEntry& e = *(it - 1);
    if (at >= entry_end(e)) return 0;  // a gap between files
    const s64 file_end = entry_start(e) + e.size;
    if (at < file_end) {
      const u32 want = u32(std::min<s64>(file_end - at, n - done));
      HostFile* f = host_fs_open_read(e.host_path);
      if (!f) return 0;
      const long long got = host_fs_read_at(f, u64(at - entry_start(e)), out + done, want);
      host_fs_close(f);
      if (got <= 0) return 0;
      done += u32(got);
    } else {
      const u32 zeros = u32(std::min<s64>(entry_end(e) - at, n - done));
      std::memset(out + done, 0, zeros);
      done += zeros;
    }
  }
  return 1;
}

}  // namespace

bool cmp_lba(const DiscFileEntry& a, const DiscFileEntry& b) { return s64(a.sector) < s64(b.sector); }
bool cmp_cdi(const CdiRegionEntry& a, const CdiRegionEntry& b) { return a.offset < b.offset; }

int iso_mount(const char* path) {
  unmount();
  s_mount_error.clear();
  s_mount_failure = IsoMountFailure::kNone;
  if (!path) return mount_failed(IsoMountFailure::kUnreadable, "no path");
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return mount_folder(path);
  return mount_image(path);
}

const char* iso_mount_error() { return s_mount_error.c_str(); }
IsoMountFailure iso_mount_failure() { return s_mount_failure; }

int iso_mounted() { return g_iso != nullptr || g_file_count > 0; }
int iso_is_directory() { return g_file_count > 0; }
s64 iso_image_size() { return g_image_size; }

int iso_find(const char* path, s64* offset, s64* size) {
  if (!path) return 0;
  path = skip_slashes(path);
  if (g_file_count > 0) {
    const int i = folder_find(path);
    if (i < 0) return 0;
    *offset = entry_start(g_files[i]);
    *size = g_files[i].size;
    return 1;
  }
  if (!g_iso || *path == '\0') return 0;
  return image_find(path, offset, size);
}

int iso_pread(s64 offset, void* buf, u32 length) {
  if (length == 0) return 1;
  if (offset < 0 || offset > INT64_MAX - length || !buf) return 0;
  u8* out = static_cast<u8*>(buf);
  u32 done = 0;
  while (done < length) {
    const s64 pos = offset + done;
    const u32 left = length - done;
    const s64 window_end = g_cdi_disc_off + g_cdi_size;
    if (g_cdi_count > 0 && pos >= g_cdi_disc_off && pos < window_end) {
      const u32 step = u32(std::min<s64>(left, window_end - pos));
      if (!overlay_read(pos, out + done, step)) return 0;
      done += step;
    } else if (g_iso) {
      if (!read_fully(g_iso, u64(pos), out + done, left)) return 0;
      done = length;
    } else if (g_file_count > 0) {
      // A read that runs from the tree into the archive window stops at the window, whose
      // bytes come from the overlay.
      u32 step = left;
      if (g_cdi_count > 0 && pos < g_cdi_disc_off) step = u32(std::min<s64>(left, g_cdi_disc_off - pos));
      if (!folder_read(pos, out + done, step)) return 0;
      done += step;
    } else {
      return 0;
    }
  }
  return 1;
}

int iso_read(s64 offset, u8* ram, u32 addr, u32 length) {
  if (!iso_mounted() || offset < 0 || offset > INT64_MAX - length) return 0;
  static u8 s_step[kReadStep];
  for (u32 done = 0; done < length;) {
    const u32 n = std::min(kReadStep, length - done);
    if (!iso_pread(offset + done, s_step, n)) return 0;
    // Guest addresses wrap at the end of guest RAM, byte by byte.
    const u32 at = (addr + done) & kGuestAddrMask;
    const u32 first = std::min<u32>(n, kGuestRamSize - at);
    std::memcpy(ram + at, s_step, first);
    if (first < n) std::memcpy(ram, s_step + first, n - first);
    done += n;
  }
  return 1;
}
