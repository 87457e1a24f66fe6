#include "runtime/ge/texture/texture_pack.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/core/host_path.h"
#include "runtime/ge/texture/image_codec.h"
#include "runtime/ge/texture/texture_replace.h"
#include "runtime/host/gfx_settings.h"
#include "runtime/platform/switches.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* k_disc_ids[] = {"QZTA58213", "QZTB61937", "QZTC73518", "QZTD40962"};
constexpr const char* kDefaultDiscId = "QZTA58213";
constexpr size_t kMaxPath = 1023;
constexpr size_t kMaxNote = 255;
constexpr size_t kMaxOverrideName = 255;
constexpr size_t kMaxSection = 63;

struct PairKey {
  u64 key;
  u32 hash;
  bool operator==(const PairKey&) const = default;
};
struct PairHash {
  size_t operator()(const PairKey& k) const { return std::hash<u64>()(k.key * 0x9E3779B97F4A7C15ull ^ k.hash); }
};

struct ZipEntry {
  std::string name;
  u32 local_offset;
  u32 compressed;
  u32 uncompressed;
  u16 method;
};

struct PackState {
  std::string base;
  std::string newdir;
  std::string zip_path;
  u32 generation = 0;
  int replace = 0;
  int dump = 0;
  bool ready = false;
  std::string note;
  TexPackOptions options;
  bool zip = false;
  std::vector<ZipEntry> entries;
  std::unordered_map<PairKey, TexPackAlias, PairHash> aliases;
  std::unordered_map<PairKey, int, PairHash> filters;
  bool has_filters = false;
  std::unordered_map<u64, std::pair<u32, u32>> ranges;
  std::unordered_map<u64, float> reduce;
};

PackState s_pack;

// ---- small text helpers ---------------------------------------------------------------------

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
  return s.substr(a, b - a);
}

bool iequals(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool bool_val(const std::string& v) { return iequals(v, "true") || iequals(v, "yes") || v == "1"; }

std::vector<std::string> split_commas(const std::string& s) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t c = s.find(',', start);
    out.push_back(trim(s.substr(start, c == std::string::npos ? std::string::npos : c - start)));
    if (c == std::string::npos) return out;
    start = c + 1;
  }
}

// A complete number: hexadecimal with "0x"/"0X", else decimal (or always hexadecimal).
bool parse_number(const std::string& field, bool always_hex, u64* out) {
  std::string f = field;
  bool hex = always_hex;
  if (f.size() > 2 && f[0] == '0' && (f[1] == 'x' || f[1] == 'X')) {
    f = f.substr(2);
    hex = true;
  } else if (always_hex && f.size() == 2 && f[0] == '0' && (f[1] == 'x' || f[1] == 'X')) {
    return false;
  }
  if (f.empty()) return false;
  for (char c : f)
    if (!(hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
      return false;
  errno = 0;
  unsigned long long v = std::strtoull(f.c_str(), nullptr, hex ? 16 : 10);
  if (errno) return false;
  *out = v;
  return true;
}

bool is_regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}
bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// Whether a pack file, its links followed, still lies inside the pack folder: a link in a
// downloaded pack may point anywhere.
bool inside_pack(const fs::path& file) {
  std::error_code ec;
  const fs::path real = fs::canonical(file, ec);
  if (ec) return false;
  const fs::path root = fs::canonical(s_pack.base, ec);
  if (ec) return false;
  auto r = root.begin();
  auto f = real.begin();
  for (; r != root.end(); ++r, ++f)
    if (f == real.end() || *f != *r) return false;
  return f != real.end();
}

bool pack_candidate(const std::string& folder) {
  return is_regular(fs::path(folder) / "textures.ini") || is_regular(fs::path(folder) / "textures.zip");
}

// ---- tables ---------------------------------------------------------------------------------

TexPackAlias& alias_put(u64 key, u32 hash) {
  auto [it, fresh] = s_pack.aliases.try_emplace(PairKey{key, hash});
  if (fresh) {
    it->second.key = key;
    it->second.hash = hash;
  }
  return it->second;
}

// A path with a ".." component could leave the pack; such paths are refused.
bool has_parent_component(const std::string& path) {
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    if (path[i] != '.' || path[i + 1] != '.') continue;
    bool start_ok = i == 0 || path[i - 1] == '/' || path[i - 1] == '\\';
    bool end_ok = i + 2 == path.size() || path[i + 2] == '/' || path[i + 2] == '\\';
    if (start_ok && end_ok) return true;
  }
  return false;
}

void alias_set_level(u64 key, u32 hash, int level, const std::string& file) {
  if (level < 0 || level >= kTexMaxLevels || has_parent_component(file)) return;
  TexPackAlias& a = alias_put(key, hash);
  std::string f = file;
  std::replace(f.begin(), f.end(), '\\', '/');
  a.files[level] = f;
  a.levels = std::max(a.levels, level + 1);
}

void scan_root_cb(const std::string& name) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || name[0] == '.') return;
  std::string ext = name.substr(dot);
  if (!iequals(ext, ".png") && !iequals(ext, ".dds") && !iequals(ext, ".ktx2")) return;
  std::string stem = name.substr(0, dot);
  if (stem.size() < 24 || stem.size() > 63) return;
  u64 key;
  u32 hash;
  int level;
  if (parse_hashname(stem.c_str(), &key, &hash, &level)) alias_set_level(key, hash, level, name);
}

// ---- what a pack file may hold -------------------------------------------------------------------

// The most bytes a pack file may hold, by its kind: textures.ini (and an override ini) a few
// megabytes; an image the largest file its format needs for a replacement of kTexMaxSide
// squared. Anything larger is refused before it is read or inflated: a small archive can
// claim gigabytes.
constexpr u64 kIniMax = 4u << 20;
constexpr u64 kMaxTexels = u64{kTexMaxSide} * kTexMaxSide;
// PNG: 16-bit RGBA rows with their filter bytes, stored without compression, the deflate
// blocks' and chunks' own bytes, and room for other chunks.
constexpr u64 kPngRaw = u64{kTexMaxSide} * (1 + u64{kTexMaxSide} * 8);
constexpr u64 kPngMax = kPngRaw + kPngRaw / 64 + (16u << 20);
// DDS and KTX2: 32-bit texels at most, with a full mip chain, and room for headers and data.
constexpr u64 kLevelsMax = kMaxTexels * 4 * 4 / 3 + (16u << 20);

struct FileKind {
  const char* name;  // for messages
  u64 max;
};

constexpr FileKind kIniKind{"textures.ini", kIniMax};

// An image's kind by its name; an unknown one may be as large as the largest.
FileKind image_kind(const std::string& name) {
  const size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  if (iequals(ext, ".dds")) return {"DDS image", kLevelsMax};
  if (iequals(ext, ".ktx2")) return {"KTX2 image", kLevelsMax};
  return {"PNG image", kPngMax};
}

// Whether a pack file of `bytes` may be read; says why not once a read.
bool within_cap(const std::string& name, u64 bytes, const char* how, const FileKind& kind, bool* refused) {
  if (bytes <= kind.max) return true;
  if (refused) *refused = true;
  std::fprintf(stderr, "[tex] %s: %llu bytes%s, more than a %s may hold (%llu); not read\n", name.c_str(),
               static_cast<unsigned long long>(bytes), how, kind.name, static_cast<unsigned long long>(kind.max));
  return false;
}

// ---- the archive ------------------------------------------------------------------------------

u16 rd16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }
u32 rd32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }

bool read_at(const std::string& path, u64 offset, size_t n, std::vector<u8>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  f.seekg(static_cast<std::streamoff>(offset));
  out.resize(n);
  f.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
  return static_cast<size_t>(f.gcount()) == n;
}

u64 file_size(const std::string& path) {
  std::error_code ec;
  u64 n = fs::file_size(path, ec);
  return ec ? 0 : n;
}

void zip_close() {
  s_pack.zip = false;
  s_pack.entries.clear();
}

void zip_open() {
  const std::string& path = s_pack.zip_path;
  const u64 size = file_size(path);
  if (size <= 21) return;
  const size_t tail_len = static_cast<size_t>(std::min<u64>(size, 66000));
  std::vector<u8> tail;
  if (!read_at(path, size - tail_len, tail_len, tail)) return;
  size_t eocd = std::string::npos;
  for (size_t i = tail_len - 22 + 1; i-- > 0;) {
    if (tail[i] == 0x50 && tail[i + 1] == 0x4B && tail[i + 2] == 0x05 && tail[i + 3] == 0x06) {
      eocd = i;
      break;
    }
  }
  if (eocd == std::string::npos) return;
  const u16 count = rd16(&tail[eocd + 10]);
  const u32 dir_size = rd32(&tail[eocd + 12]);
  const u32 dir_off = rd32(&tail[eocd + 16]);
  if (count == 0 || dir_size == 0 || static_cast<s32>(dir_off) < 0 || u64{dir_off} + dir_size > size) return;
  std::vector<u8> dir;
  if (!read_at(path, dir_off, dir_size, dir)) return;
  size_t p = 0;
  while (s_pack.entries.size() < count && dir_size - p >= 46) {
    const u8* h = &dir[p];
    if (rd32(h) != 0x02014B50) break;
    const size_t n = rd16(h + 28), e = rd16(h + 30), c = rd16(h + 32);
    if (46 + n + e + c > dir_size - p) break;
    ZipEntry z;
    z.method = rd16(h + 10);
    z.compressed = rd32(h + 20);
    z.uncompressed = rd32(h + 24);
    z.local_offset = rd32(h + 42);
    z.name.assign(reinterpret_cast<const char*>(h + 46), n);
    std::replace(z.name.begin(), z.name.end(), '\\', '/');
    s_pack.entries.push_back(std::move(z));
    p += 46 + n + e + c;
  }
  if (s_pack.entries.empty()) return;
  s_pack.zip = true;
  for (const ZipEntry& z : s_pack.entries)
    if (z.name.find('/') == std::string::npos) scan_root_cb(z.name);
}

u8* zip_read(const char* name, size_t* out_size, const FileKind& kind, bool* refused) {
  const ZipEntry* z = nullptr;
  for (const ZipEntry& e : s_pack.entries)
    if (iequals(e.name, name)) {
      z = &e;
      break;
    }
  if (!z || (z->method != 0 && z->method != 8)) return nullptr;
  if (!within_cap(z->name, z->method == 0 ? z->compressed : z->uncompressed, z->method == 0 ? "" : " unpacked", kind,
                  refused)) {
    return nullptr;
  }
  const u64 size = file_size(s_pack.zip_path);
  std::vector<u8> local;
  if (u64{z->local_offset} + 30 > size || !read_at(s_pack.zip_path, z->local_offset, 30, local) ||
      rd32(local.data()) != 0x04034B50)
    return nullptr;
  const u64 data_off = u64{z->local_offset} + 30 + rd16(&local[26]) + rd16(&local[28]);
  if (data_off + z->compressed > size) return nullptr;  // the entry must lie inside the file
  std::vector<u8> packed;
  if (!read_at(s_pack.zip_path, data_off, z->compressed, packed)) return nullptr;
  if (z->method == 0) {
    u8* out = static_cast<u8*>(std::malloc(packed.size() + 1));
    if (!out) return nullptr;
    if (!packed.empty()) std::memcpy(out, packed.data(), packed.size());
    out[packed.size()] = 0;
    *out_size = packed.size();
    return out;
  }
  // Deflate cannot expand a byte to more than 1032: a larger claim is refused unallocated.
  if (u64{z->uncompressed} > (u64{z->compressed} + 8) * 1032) return nullptr;
  u8* out = static_cast<u8*>(std::malloc(size_t{z->uncompressed} + 1));
  if (!out) return nullptr;
  size_t got = 0;
  if (!img_inflate(packed.data(), packed.size(), out, z->uncompressed, &got) || got != z->uncompressed) {
    std::free(out);
    return nullptr;
  }
  out[got] = 0;
  *out_size = got;
  return out;
}

// ---- textures.ini --------------------------------------------------------------------------

// vfs_read with the cap of the given kind.
u8* read_pack_file(const char* name, size_t* out_size, const FileKind& kind, bool* refused = nullptr);

bool load_ini(const char* name, bool is_override, std::string* override_name) {
  size_t size = 0;
  // Read where it lies: the file is not copied again.
  const std::unique_ptr<u8, decltype(&std::free)> data(read_pack_file(name, &size, kIniKind), &std::free);
  if (!data) return false;
  const std::string_view text(reinterpret_cast<const char*>(data.get()), size);
  std::string section;
  const char* wanted_id = switch_value(Switch::KESTRIN_TEXTURES_ID);
  if (!wanted_id || !*wanted_id) wanted_id = kDefaultDiscId;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = trim(std::string(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start)));
    start = nl == std::string::npos ? text.size() : nl + 1;
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      if (close != std::string::npos) section = line.substr(1, std::min(close - 1, kMaxSection));
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = trim(line.substr(0, eq)), value = trim(line.substr(eq + 1));
    TexPackOptions& o = s_pack.options;
    if (section == "options") {
      if (key == "hash") {
        if (is_override && value.empty()) continue;
        if (iequals(value, "quick")) {
          o.hash_kind = TEX_HASH_QUICK;
        } else if (iequals(value, "xxh32")) {
          o.hash_kind = TEX_HASH_XXH32;
        } else if (iequals(value, "xxh64")) {
          o.hash_kind = TEX_HASH_XXH64;
        } else {
          std::fprintf(stderr, "[tex] textures.ini: unsupported hash type '%s'\n", value.c_str());
          continue;
        }
        o.hash_set = true;
      } else if (key == "ignoreAddress") {
        o.ignore_address = bool_val(value);
      } else if (key == "reduceHash") {
        o.reduce_hash = bool_val(value);
      } else if (key == "skipLastDXT1Blocks128x64") {
        o.skip_dxt1_128x64 = static_cast<s32>(std::strtol(value.c_str(), nullptr, 10));
      } else if (key == "skipLastDXT1Blocks128x128") {
        o.skip_dxt1_128x128 = static_cast<s32>(std::strtol(value.c_str(), nullptr, 10));
      }
    } else if (section == "games") {
      if (!is_override && key == wanted_id && value != "true" && override_name)
        *override_name = value.substr(0, kMaxOverrideName);
    } else if (section == "hashes") {
      u64 k;
      u32 h;
      int level;
      if (key.size() <= 23 || !parse_hashname(key.c_str(), &k, &h, &level)) continue;
      if (!value.empty()) {
        alias_set_level(k, h, level, value);
      } else {
        // Known and deliberately left as the game draws it.
        TexPackAlias& a = alias_put(k, h);
        if (level == 0) {
          a.files[0].clear();
          a.levels = std::max(a.levels, 1);
        }
      }
    } else if (section == "filtering") {
      u64 k;
      u32 h;
      int level;
      if (key.size() <= 23 || !parse_hashname(key.c_str(), &k, &h, &level)) continue;
      int f = iequals(value, "nearest") ? 1 : iequals(value, "linear") ? 2 : iequals(value, "auto") ? 0 : -1;
      if (f < 0) continue;
      s_pack.filters[PairKey{k, h}] = f;
      s_pack.has_filters = true;
    } else if (section == "hashranges") {
      std::vector<std::string> kf = split_commas(key), vf = split_commas(value);
      if (kf.size() != 3 || vf.size() != 2) continue;
      u64 addr, w, h, nw, nh;
      if (!parse_number(kf[0], true, &addr) || !parse_number(kf[1], false, &w) || !parse_number(kf[2], false, &h) ||
          !parse_number(vf[0], false, &nw) || !parse_number(vf[1], false, &nh))
        continue;
      if (nw > w || nh > h || addr > 0xFFFFFFFFu || w > 0xFFFF || h > 0xFFFF) continue;
      s_pack.ranges[addr << 32 | w << 16 | h] = {static_cast<u32>(nw), static_cast<u32>(nh)};
    } else if (section == "reducehashranges") {
      std::vector<std::string> kf = split_commas(key);
      u64 w, h;
      if (kf.size() != 2 || value.find(',') != std::string::npos || !parse_number(kf[0], false, &w) ||
          !parse_number(kf[1], false, &h) || w > 0xFFFF || h > 0xFFFF || value.empty())
        continue;
      char* end = nullptr;
      float f = std::strtof(value.c_str(), &end);
      if (*end != 0 || f == 0.0f) continue;
      // The factor scales the bytes hashed: only a part of the texture makes sense.
      if (!(f > 0.0f && f <= 1.0f)) {
        std::fprintf(stderr, "[tex] textures.ini: reduce factor '%s' for %s,%s is outside 0..1; ignored\n",
                     value.c_str(), kf[0].c_str(), kf[1].c_str());
        continue;
      }
      s_pack.reduce[w << 16 | h] = f;
    }
  }
  return true;
}

// ---- opening and closing ---------------------------------------------------------------------

void pack_close() {
  zip_close();
  s_pack.aliases.clear();
  s_pack.filters.clear();
  s_pack.has_filters = false;
  s_pack.ranges.clear();
  s_pack.reduce.clear();
  s_pack.ready = false;
}

void set_note(const std::string& note) { s_pack.note = note.substr(0, kMaxNote); }

void pack_open() {
  pack_close();
  s_pack.options = TexPackOptions{};
  s_pack.note.clear();
  if (is_regular(s_pack.zip_path)) zip_open();
  if (!s_pack.zip) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(s_pack.base, ec)) {
      if (!e.is_directory(ec)) scan_root_cb(e.path().filename().string());
    }
  }
  std::string override_name;
  if (!load_ini("textures.ini", false, &override_name)) {
    set_note("no textures.ini, hash-named files only");
  } else if (!override_name.empty() && override_name != "textures.ini") {
    if (!load_ini(override_name.c_str(), true, nullptr)) set_note("override ini '" + override_name + "' missing");
  }
  if (!s_pack.options.hash_set) set_note("no [options] hash, assuming quick");
  if (s_pack.options.hash_kind == TEX_HASH_QUICK) {
    s_pack.options.ignore_address = false;
    s_pack.options.reduce_hash = false;
  }
  s_pack.ready = !s_pack.aliases.empty();
}

void log_open_result() {
  if (!s_pack.replace) return;
  if (s_pack.aliases.empty())
    std::printf("[tex] no replacement textures found in %s\n", s_pack.base.c_str());
  else
    std::printf("[tex] replacement pack: %s%s (%d entries)\n", s_pack.base.c_str(), s_pack.zip ? "/textures.zip" : "",
                static_cast<int>(s_pack.aliases.size()));
}

std::string choose_base() {
  const char* env = switch_value(Switch::KESTRIN_TEXTURES);
  if (env && *env) return std::string(env).substr(0, kMaxPath);
  for (const char* id : k_disc_ids) {
    std::string f = std::string("textures/") + id;
    if (pack_candidate(f)) return f;
  }
  if (pack_candidate("textures")) return "textures";
  for (const char* id : k_disc_ids) {
    std::string f = std::string("textures/") + id;
    if (is_folder(f)) return f;
  }
  return std::string("textures/") + kDefaultDiscId;
}

}  // namespace

bool parse_hashname(const char* text, u64* key, u32* hash, int* level) {
  u64 k = 0;
  u32 h = 0;
  for (int i = 0; i < 24; ++i) {
    char c = text[i];
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    u32 v = static_cast<u32>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    if (i < 16)
      k = k << 4 | v;
    else
      h = h << 4 | v;
  }
  int lv = 0;
  const char* p = text + 24;
  if (*p == '_') {
    ++p;
    if (!*p) return false;
    for (; *p; ++p) {
      if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
      lv = lv > 100000 ? lv : lv * 10 + (*p - '0');
    }
  } else if (*p) {
    return false;
  }
  *key = k;
  *hash = h;
  *level = lv;
  return true;
}

void texrep_init() {
  s_pack.base = choose_base();
  s_pack.newdir = s_pack.base + "/new";
  s_pack.zip_path = s_pack.base + "/textures.zip";
  s_pack.generation = g_gfx_generation;
  s_pack.replace = g_gfx.tex_replace;
  s_pack.dump = g_gfx.tex_dump;
  if (!s_pack.replace && !s_pack.dump) return;
  pack_open();
  log_open_result();
}

void texrep_reload() {
  pack_close();
  texrep_init();
}

void texrep_shutdown() {
  pack_close();
  texrep_dump_forget();  // the next run considers every texture again
}

void texpack_sync_settings() {
  if (g_gfx_generation == s_pack.generation) return;
  s_pack.generation = g_gfx_generation;
  s_pack.dump = g_gfx.tex_dump;
  if (g_gfx.tex_replace != s_pack.replace) {
    s_pack.replace = g_gfx.tex_replace;
    if (!s_pack.replace && !s_pack.dump) {
      pack_close();
    } else {
      pack_open();
      log_open_result();
    }
  } else if (s_pack.dump && !s_pack.ready) {
    pack_open();
  }
}

int texrep_replace_on() {
  texpack_sync_settings();
  return s_pack.replace && s_pack.ready ? 1 : 0;
}

int texrep_dump_on() {
  texpack_sync_settings();
  return s_pack.dump ? 1 : 0;
}

void texrep_status(char* buf, int size) {
  if (!buf || size <= 0) return;
  if (!s_pack.replace)
    std::snprintf(buf, size_t(size), "off");
  else if (!s_pack.ready)
    std::snprintf(buf, size_t(size), "no pack in %s", s_pack.base.c_str());
  else
    std::snprintf(buf, size_t(size), "%s: %d entries%s%s", s_pack.base.c_str(), static_cast<int>(s_pack.aliases.size()),
                  s_pack.note.empty() ? "" : " -- ", s_pack.note.c_str());
}

u8* vfs_read(const char* name, size_t* out_size, bool* refused) {
  if (refused) *refused = false;
  if (!name || !out_size) return nullptr;
  return read_pack_file(name, out_size, image_kind(name), refused);
}

namespace {

u8* read_pack_file(const char* name, size_t* out_size, const FileKind& kind, bool* refused) {
  if (s_pack.zip) return zip_read(name, out_size, kind, refused);
  // Names written on a case-insensitive file system still resolve; a name that could leave
  // the pack folder resolves to nothing.
  std::string found;
  if (!host_path_find_nocase(s_pack.base, name, &found)) return nullptr;
  fs::path p = found;
  std::error_code ec;
  if (!fs::is_regular_file(p, ec) || !inside_pack(p)) return nullptr;
  std::ifstream f(p, std::ios::binary);
  if (!f) return nullptr;
  u64 n = fs::file_size(p, ec);
  if (ec || !within_cap(name, n, "", kind, refused)) return nullptr;
  u8* out = static_cast<u8*>(std::malloc(size_t(n) + 1));
  if (!out) return nullptr;
  f.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
  if (static_cast<u64>(f.gcount()) != n) {
    std::free(out);
    return nullptr;
  }
  out[n] = 0;
  *out_size = size_t(n);
  return out;
}

}  // namespace

const TexPackOptions& texpack_options() { return s_pack.options; }
bool texpack_ready() { return s_pack.ready; }
int texpack_alias_count() { return static_cast<int>(s_pack.aliases.size()); }
const std::string& texpack_base_dir() { return s_pack.base; }
const std::string& texpack_dump_dir() { return s_pack.newdir; }

TexPackAlias* alias_get(u64 key, u32 hash) {
  auto it = s_pack.aliases.find(PairKey{key, hash});
  return it == s_pack.aliases.end() ? nullptr : &it->second;
}

int filt_get(u64 key, u32 hash) {
  auto it = s_pack.filters.find(PairKey{key, hash});
  return it == s_pack.filters.end() ? -1 : it->second;
}

bool texpack_has_filtering() { return s_pack.has_filters; }

bool texpack_hash_range(u32 address, u32 width, u32 height, u32* new_w, u32* new_h) {
  auto it = s_pack.ranges.find(u64{address} << 32 | u64{width} << 16 | height);
  if (it == s_pack.ranges.end()) return false;
  *new_w = it->second.first;
  *new_h = it->second.second;
  return true;
}

bool texpack_reduce_factor(u32 width, u32 height, float* factor) {
  auto it = s_pack.reduce.find(u64{width} << 16 | height);
  if (it == s_pack.reduce.end()) return false;
  *factor = it->second;
  return true;
}
