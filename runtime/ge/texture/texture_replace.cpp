/*
 * Computes the identity of a guest texture and looks up, loads and dumps images under it.
 * Identification joins address, size codes and a palette hash into a key, then hashes the texel
 * bytes in guest RAM; lookup probes the pack's tables with that pair, from the exact entry to
 * broader ones, and decodes the files it names into malloc'd levels. Identification has to run
 * first, because lookup and dumping work from the TexId it fills. The palette hash cache and the
 * set of textures already considered for dumping are kept between calls without a lock.
 */
#include "runtime/ge/texture/texture_replace.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "runtime/core/guest_memory.h"
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/texture/image_codec.h"
#include "runtime/ge/texture/ktx2.h"
#include "runtime/platform/switches.h"

namespace {

// Bits per texel, indexed by GE format 0 to 10. Callers reject or replace a larger format before
// they index it.
constexpr u32 k_bpp[11] = {16, 16, 16, 32, 4, 8, 16, 32, 4, 8, 8};
// Both seeds are part of the names pack files carry: with another value, existing packs would no
// longer match.
constexpr u32 kDataSeed = 0xBACD7814;
constexpr u32 kClutSeed = 0xC0108888;
constexpr u32 kFormatDxt1 = 8;

// Inputs and result of the last palette hash. The ~0u start values keep the first real lookup from
// matching by accident.
struct ClutCache {
  u32 counter = ~0u, mode = ~0u, last = ~0u, max = ~0u;
  u32 hash = 0;
} s_clut;

struct DumpKey {
  u64 key;
  u32 hash;
  bool operator==(const DumpKey&) const = default;
};
struct DumpKeyHash {
  size_t operator()(const DumpKey& k) const { return std::hash<u64>()(k.key * 0x9E3779B97F4A7C15ull ^ k.hash); }
};
// Filled before the other dump checks, so it also holds textures that were not written.
std::unordered_set<DumpKey, DumpKeyHash> s_dumped;

// Smallest n with 2^n >= v, so sizes that are not powers of two round up: 272 and 512 both give 9.
// Anything above 16384 gives 15.
u32 size_code(s32 v) {
  for (u32 n = 0; n <= 14; ++n)
    if ((s64{1} << n) >= v) return n;
  return 15;
}

// The guest address, not the host pointer, selects the algorithm together with the length, so the
// result does not depend on where guest RAM is mapped.
u32 quick_hash(u32 guest_addr, const u8* p, size_t len) {
  if (guest_addr % 16 == 0 && len % 64 == 0) {
    u16 m[8] = {0xC00B, 0x9BD9, 0x4B73, 0xB651, 0x4D9B, 0x4309, 0x0083, 0x0001};
    u16 s[8] = {};
    auto lanes16 = [](const u8* v, u16 out[8]) { std::memcpy(out, v, 16); };
    // Adds pairs of 16-bit lanes as one 32-bit number, so a carry out of the even lane reaches the
    // odd one.
    auto add32 = [](u16 acc[8], const u16 add[8]) {
      for (int i = 0; i < 4; ++i) {
        u32 a = u32(acc[2 * i]) | u32(acc[2 * i + 1]) << 16, b = u32(add[2 * i]) | u32(add[2 * i + 1]) << 16;
        u32 r = a + b;
        acc[2 * i] = static_cast<u16>(r);
        acc[2 * i + 1] = static_cast<u16>(r >> 16);
      }
    };
    for (size_t off = 0; off < len; off += 64) {
      u16 a[8], b[8], c[8], d[8];
      lanes16(p + off, a);
      lanes16(p + off + 16, b);
      lanes16(p + off + 32, c);
      lanes16(p + off + 48, d);
      // Lane products are taken in unsigned 32-bit arithmetic (a u16 promotes to int, where
      // 0xFFFF x 0xC00B would overflow); only their low 16 bits are kept.
      for (int i = 0; i < 8; ++i) s[i] = static_cast<u16>(s[i] + u32(a[i]) * m[i]);
      for (int i = 0; i < 8; ++i) s[i] ^= b[i];
      add32(s, c);
      for (int i = 0; i < 8; ++i) s[i] ^= static_cast<u16>(u32(d[i]) * m[i]);
      // The multipliers change after each 64-byte block, so swapping two different blocks normally
      // changes the hash.
      for (int i = 0; i < 8; ++i) m[i] = static_cast<u16>(m[i] + 0x2455);
    }
    add32(s, m);
    u32 h = 0;
    for (int i = 0; i < 4; ++i) h += u32(s[2 * i]) | u32(s[2 * i + 1]) << 16;
    return h;
  }
  // Used for unaligned addresses or lengths that are not a multiple of 64. It takes whole 8-byte
  // steps: a tail of up to 7 bytes is not hashed, and a length below 8 gives 0.
  u32 h = 0;
  for (size_t off = 0; off + 8 <= len; off += 8) {
    u32 w0, w1;
    std::memcpy(&w0, p + off, 4);
    std::memcpy(&w1, p + off + 4, 4);
    h = (h + w0) ^ w1;
  }
  return h;
}

// Bytes of guest memory available from a masked address to the end of guest RAM.
size_t guest_room(u32 addr) { return size_t{kGuestRamSize} - (addr & kGuestAddrMask); }

// End of the memory region a span at this address must stay inside (0: none).
u64 region_end(u32 a) {
  if (a >= 0x08000000) return 0x10000000;
  // Rounds up to the end of the 8 MB window: 0x04123456 gives 0x04800000.
  if ((a & 0x07800000) == 0x04000000) return (a & ~u32{0x007FFFFF}) + 0x00800000;
  if (a >= 0x00010000 && a <= 0x0001FFFF) return 0x00014000;
  return 0;
}

// The cached hash is reused on the load counter, mode and byte counts alone, without looking at
// the palette bytes. A palette change must therefore advance the counter.
u32 clut_hash_of(const TexGuestState& s) {
  if (s.clut_load_counter == s_clut.counter && s.clut_mode == s_clut.mode && s.clut_last_bytes == s_clut.last &&
      s.clut_max_bytes == s_clut.max)
    return s_clut.hash;
  u64 entry = (s.clut_mode & 3) == 3 ? 4 : 2;
  // The palette's start offset, in steps of 16 entries, plus the last load. With 4-byte entries,
  // start field 2 and a 512-byte load this is 2 * 16 * 4 + 512 = 640 bytes, then capped by the
  // most ever loaded and by 2048.
  u64 len = u64((s.clut_mode >> 16) & 0x1F) * 16 * entry + s.clut_last_bytes;
  len = std::min<u64>({len, u64{s.clut_max_bytes}, 2048});
  u32 h = s.clut ? XXH32(s.clut, size_t(len), kClutSeed) : XXH32("", 0, kClutSeed);
  // Mixing in the mode word separates textures that use the same palette bytes with a different
  // mode.
  h ^= 0xC5000000u | (s.clut_mode & 0xFFFFFF);
  s_clut = {s.clut_load_counter, s.clut_mode, s.clut_last_bytes, s.clut_max_bytes, h};
  return h;
}

// A zero address, low half or hash in a table entry acts as a wildcard. The first hit wins, so the
// order of the probes decides which of several fitting entries applies; probes that rely on the
// address alone are left out when addresses are ignored.
TexPackAlias* alias_wildcard(u64 k, u32 h) {
  const u64 a = k & 0xFFFFFFFF00000000ull, c = k & 0xFFFFFFFFull;
  const bool ign = texpack_options().ignore_address;
  TexPackAlias* r;
  if ((r = alias_get(a | c, h))) return r;
  if ((r = alias_get(c, 0))) return r;
  if (!ign && (r = alias_get(a | c, 0))) return r;
  if ((r = alias_get(c, h))) return r;
  if (!ign && (r = alias_get(a, h))) return r;
  if (!ign && (r = alias_get(a, 0))) return r;
  return alias_get(0, h);
}

// Probes in the order of alias_wildcard, then a catch-all (0, 0) entry. A stored 0 (auto) is a hit
// and ends the search; only -1 moves on to the next probe.
int filter_for(u64 k, u32 h) {
  if (!texpack_has_filtering()) return 0;
  const u64 a = k & 0xFFFFFFFF00000000ull, c = k & 0xFFFFFFFFull;
  const bool ign = texpack_options().ignore_address;
  struct Probe {
    u64 key;
    u32 hash;
    bool skip;
  } probes[] = {{k, h, false}, {c, 0, false}, {a | c, 0, ign}, {c, h, false},
                {a, h, ign},   {a, 0, ign},   {0, h, false},   {0, 0, false}};
  for (const Probe& p : probes) {
    if (p.skip) continue;
    int f = filt_get(p.key, p.hash);
    if (f >= 0) return f;
  }
  return 0;
}

// The switch is read on the first call and kept, so a later change has no effect in this run.
bool tex_log_on() {
  static int s_on = -1;
  if (s_on < 0) {
    const char* v = switch_value(Switch::KESTRIN_TEX_LOG);
    s_on = (v && *v && std::strcmp(v, "0") != 0) ? 1 : 0;
  }
  return s_on == 1;
}

// Reads and decodes one pack file into levels[first...]; returns the levels added (0 on
// failure, logged).
int load_levels(const std::string& path, int first, TexReplacement* out) {
  size_t size = 0;
  bool refused = false;
  u8* data = vfs_read(path.c_str(), &size, &refused);
  if (!data) {
    // A refused file has already had its log line from vfs_read.
    if (!refused) std::fprintf(stderr, "[tex] replacement file missing: %s\n", path.c_str());
    return 0;
  }
  int added = 0;
  if (ktx2_is_ktx2(data, size)) {
    const char* msg = nullptr;
    // The file may fill only the slots from first upward: with first = 3 it can add at most 5
    // levels.
    added = ktx2_decode_levels(data, size, kTexMaxLevels - first, out->levels + first, out->width + first,
                               out->height + first, &msg);
    if (added <= 0) {
      std::fprintf(stderr, "[tex] %s: %s\n", path.c_str(), msg ? msg : "decode failed");
      added = 0;
    }
  } else {
    // An image larger than a replacement may be is refused from its header: decoding it first
    // could take gigabytes.
    u32 side_w = 0, side_h = 0;
    int w = 0, h = 0;
    u32* px = nullptr;
    if (img_size(data, size, &side_w, &side_h) && (side_w > kTexMaxSide || side_h > kTexMaxSide)) {
      std::fprintf(stderr, "[tex] %s is %ux%u, too large to use\n", path.c_str(), side_w, side_h);
    } else if (!(px = img_decode(data, size, &w, &h, kTexMaxSide))) {
      std::fprintf(stderr, "[tex] cannot decode replacement: %s\n", path.c_str());
    } else {
      out->levels[first] = px;
      out->width[first] = w;
      out->height[first] = h;
      added = 1;
    }
  }
  std::free(data);
  return added;
}

// Clears pointers and sizes as it frees, so dropping the same levels twice does nothing.
void drop_levels(TexReplacement* out, int from) {
  for (int i = from; i < kTexMaxLevels; ++i) {
    std::free(out->levels[i]);
    out->levels[i] = nullptr;
    out->width[i] = out->height[i] = 0;
  }
}

}  // namespace

u32 texrep_hash_bytes(u32 guest_addr, const u8* data, size_t length) {
  switch (texpack_options().hash_kind) {
    // Keeps the low 32 bits of the 64-bit hash, since table entries and file names hold a 32-bit
    // one.
    case TEX_HASH_XXH64: return static_cast<u32>(XXH64(data, length, kDataSeed));
    case TEX_HASH_XXH32: return XXH32(data, length, kDataSeed);
    default: return quick_hash(guest_addr, data, length);
  }
}

u32 texrep_compute_hash(u32 address, u32 stride, s32 width, s32 height, u32 format) {
  if (width <= 0 || height <= 0 || format > 10) return 0;
  const TexPackOptions& o = texpack_options();
  double factor = 1.0;
  if (o.reduce_hash) {
    float f;
    // Without a listed factor for this size, reduced hashing covers half of the bytes.
    factor = texpack_reduce_factor(u32(width), u32(height), &f) ? f : 0.5;
  }
  const u64 bpp = k_bpp[format];
  const u32 addr = address & kGuestAddrMask;
  // Rows are hashed one by one here so that the bytes between width and stride do not count. At
  // 480 texels in a stride of 512 and 16 bits, 960 of each 1024 bytes are hashed.
  if (u64(width) < stride) {
    u64 row = u64(width) * bpp / 8;
    if (factor != 1.0) row = static_cast<u64>(std::max(0.0, double(row) * factor));
    const u64 pitch = u64(stride) * bpp / 8;
    u32 h = 0;
    for (s32 y = 0; y < height; ++y) {
      u64 off = u64(addr) + pitch * u64(y);
      // A row that would leave guest RAM hashes only what lies inside it.
      size_t n = off >= kGuestRamSize ? 0 : static_cast<size_t>(std::min<u64>(row, guest_room(u32(off))));
      u32 rh = texrep_hash_bytes(u32(off), n ? g_ram + off : g_ram, n);
      // The multiplication makes the order of the rows matter. A row wholly outside guest RAM
      // still takes part, with a length of zero.
      h = (h * 11) ^ rh;
    }
    return h;
  }
  // The last row counts in full width, the earlier ones by stride. Width 128, stride 64, height 4
  // at 8 bits gives 128 + 64 * 3 = 320 bytes.
  s64 span = (s64(width) + s64(stride) * (height - 1)) * s64(bpp) / 8;
  if (factor != 1.0) span = static_cast<s64>(std::max(0.0, double(span) * factor));
  // The skip counts are in units of 8 bytes, the size of a DXT1 block, and come off the end after
  // any reduction: 128x64 is 4096 bytes, and a count of 2 leaves 4080.
  if (format == kFormatDxt1 && width == 128) {
    if (height == 64) span -= 8 * s64(o.skip_dxt1_128x64);
    if (height == 128) span -= 8 * s64(o.skip_dxt1_128x128);
  }
  // The span must fit its memory region; a DXT1 tail count can neither make it negative nor
  // (when negative) move it past the region.
  const u64 end = region_end(addr);
  if (span < 0 || end == 0 || u64(addr) + u64(span) > end || u64(addr) + u64(span) > kGuestRamSize) return 0;
  return texrep_hash_bytes(addr, g_ram + addr, size_t(span));
}

int texrep_identify_state(const TexGuestState& s, TexId* id) {
  if (s.width <= 0 || s.height <= 0) return 0;
  const u32 format = s.format > 10 ? 0 : s.format;
  // Width code in bits 0 to 3, height code in bits 8 to 11: 480x272 gives 0x909. Formats 4 to 7
  // use a palette, so its hash is folded into the same half.
  u32 low = (size_code(s.width) & 15) | (size_code(s.height) & 15) << 8;
  if (format >= 4 && format <= 7) low ^= clut_hash_of(s);
  const u32 addr = s.address & 0x0FFFFFF0;
  u32 stride;
  if (addr >= 0x08400000) {
    stride = s.buffer_width & 0x7FF;
    // A zero buffer width stands for 16 bytes per row, for example 8 texels at 16 bits. Below
    // 0x08400000 a zero width makes the texture unidentifiable instead.
    if (stride == 0) stride = 128 / k_bpp[format];
  } else {
    stride = s.buffer_width & 0x1FFF;
    if (stride == 0) return 0;
  }
  id->key = u64{addr} << 32 | low;
  id->width = s.width;
  id->height = s.height;
  id->alt_hash = 0;
  id->alt_differs = 0;
  u32 nw, nh;
  // A listed range changes only what is hashed; key and id keep the declared size, which
  // texrep_find needs later to pad the image.
  if (texpack_hash_range(addr, u32(s.width), u32(s.height), &nw, &nh)) {
    id->hash = texrep_compute_hash(addr, stride, s32(nw), s32(nh), format);
    return 1;
  }
  id->hash = texrep_compute_hash(addr, stride, s.width, s.height, format);
  if (s.height == 512) {
    id->alt_hash = texrep_compute_hash(addr, stride, s.width, 272, format);
    id->alt_differs = id->alt_hash != id->hash;
  }
  return 1;
}

int texrep_identify(TexId* id) {
  TexGuestState s;
  s.address = g_ge.tex_addr;
  s.buffer_width = g_ge.tex_bufw;
  s.format = g_ge.tex_format;
  s.width = static_cast<s32>(g_ge.tex_width);
  s.height = static_cast<s32>(g_ge.tex_height);
  s.clut_mode = g_ge.clut_mode;
  s.clut_last_bytes = g_ge.clut_bytes;
  s.clut_max_bytes = g_ge.clut_max_bytes;
  s.clut_load_counter = g_ge.clut_loads;
  s.clut = g_ge.clut;
  return texrep_identify_state(s, id);
}

// Resets *out without freeing it, so a result from an earlier call must be released first. Once
// loading has failed, the entry stays marked and is not read again.
int texrep_find(TexId* id, TexReplacement* out) {
  *out = TexReplacement{};
  if (!texrep_replace_on()) return 0;
  const u64 key = texpack_options().ignore_address ? (id->key & 0xFFFFFFFFull) : id->key;
  u32 hash = id->hash;
  TexPackAlias* a = alias_wildcard(key, hash);
  // The 272-row hash is a second choice, tried only when the full hash finds nothing.
  if (!a && id->alt_differs) {
    hash = id->alt_hash;
    a = alias_wildcard(key, hash);
  }
  if (!a || a->failed || a->levels == 0 || a->files[0].empty()) return 0;
  out->filter = filter_for(key, hash);

  const std::string& path0 = a->files[0];
  int n = load_levels(path0, 0, out);
  if (n > 0 && (out->width[0] > kTexMaxSide || out->height[0] > kTexMaxSide)) {
    std::fprintf(stderr, "[tex] %s is %dx%d, too large to use\n", path0.c_str(), out->width[0], out->height[0]);
    n = 0;
  }
  // Separate mip files are read only when the base file gave a single level; a file with several
  // levels brings its own chain.
  if (n == 1) {
    for (int i = 1; i < kTexMaxLevels && i < a->levels && !a->files[i].empty(); ++i) {
      int got = load_levels(a->files[i], i, out);
      if (got == 0) break;
      // Each level must be the base halved i times, with a minimum of 1: a 1024x512 base needs
      // 256x128 at level 2. A mismatch drops this level and those above it but keeps the ones
      // already accepted.
      const s32 ew = std::max(1, out->width[0] >> i), eh = std::max(1, out->height[0] >> i);
      if (out->width[i] > kTexMaxSide || out->height[i] > kTexMaxSide) {
        std::fprintf(stderr, "[tex] %s is %dx%d, too large to use\n", a->files[i].c_str(), out->width[i],
                     out->height[i]);
        drop_levels(out, i);
        break;
      }
      if (out->width[i] != ew || out->height[i] != eh) {
        std::fprintf(stderr, "[tex] mip %d of %s is %dx%d, expected %dx%d\n", i, a->files[i].c_str(), out->width[i],
                     out->height[i], ew, eh);
        drop_levels(out, i);
        break;
      }
      // A mip file may itself hold several levels: one with 3 levels read at i = 1 makes n = 4 and
      // ends the loop.
      n = i + got;
      if (got > 1) break;
    }
  }
  if (n <= 0) {
    a->failed = true;
    texrep_release(out);
    return 0;
  }
  out->level_count = n;

  u32 rw, rh;
  const u32 addr = static_cast<u32>(id->key >> 32);
  // The image covers only the listed range, while texture coordinates refer to the declared size,
  // so it is widened with zero texels at the right and bottom. Declared 512x512, range 480x272 and
  // a 960x544 image give 1024x1024.
  if (texpack_hash_range(addr, u32(id->width), u32(id->height), &rw, &rh) &&
      (s32(rw) != id->width || s32(rh) != id->height) && rw > 0 && rh > 0) {
    for (int i = 0; i < n; ++i) {
      const s64 u = s64(out->width[i]) * id->width / s64(rw), v = s64(out->height[i]) * id->height / s64(rh);
      if (u < out->width[i] || v < out->height[i] || (u == out->width[i] && v == out->height[i])) continue;
      if (u > kTexMaxSide * 2 || v > kTexMaxSide * 2) continue;
      u32* padded = static_cast<u32*>(std::calloc(size_t(u) * size_t(v), 4));
      if (!padded) continue;
      for (s32 y = 0; y < out->height[i]; ++y)
        std::memcpy(padded + size_t(y) * size_t(u), out->levels[i] + size_t(y) * out->width[i],
                    size_t(out->width[i]) * 4);
      std::free(out->levels[i]);
      out->levels[i] = padded;
      out->width[i] = s32(u);
      out->height[i] = s32(v);
    }
  }
  if (tex_log_on() && !a->logged) {
    a->logged = true;
    std::fprintf(stderr, "[tex] %3dx%-3d -> %4dx%-4d %.2fx %d level(s) %016llx%08x  %s\n", id->width, id->height,
                 out->width[0], out->height[0], double(out->width[0]) / id->width, n,
                 static_cast<unsigned long long>(id->key), hash, path0.c_str());
  }
  id->hash = hash;
  return 1;
}

void texrep_release(TexReplacement* out) {
  drop_levels(out, 0);
  out->level_count = 0;
}

void texrep_dump_forget() { s_dumped.clear(); }

void texrep_dump(const TexId* id, const u32* rgba, int width, int height) {
  texpack_sync_settings();
  if (!texrep_dump_on() || width <= 0 || height <= 0 || !rgba) return;
  // Inserting first means a texture is tested once per run, even if a later check or the write
  // fails.
  if (!s_dumped.insert(DumpKey{id->key, id->hash}).second) return;
  // An entry whose files failed to load still counts as known here.
  if (alias_wildcard(id->key, id->hash)) return;
  const std::string& base = texpack_base_dir();
  const std::string& dir = texpack_dump_dir();
  // The dump folder lies inside the pack folder, wherever the settings put it (each texture
  // is dumped once, so making sure of the folder each time costs little).
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) {
    std::fprintf(stderr, "[tex] cannot create dump directory '%s'\n", dir.c_str());
    return;
  }
  char name[32];
  // 16 key digits and 8 hash digits, the form parse_hashname accepts.
  std::snprintf(name, sizeof name, "%016llx%08x", static_cast<unsigned long long>(id->key), id->hash);
  // An image of this name in the pack root suppresses the dump even if the index does not list it.
  if (std::filesystem::exists(base + "/" + name + ".png", ec)) return;
  const std::string path = dir + "/" + name + ".png";
  if (std::filesystem::exists(path, ec)) return;
  if (!img_write_png(path.c_str(), rgba, width, height))
    std::fprintf(stderr, "[tex] failed to write '%s'\n", path.c_str());
}
