// Game executable boot: verification against the supported release and relocation.
#include "runtime/core/boot.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "runtime/core/iso.h"

#ifndef KESTRIN_BOOT_SHA256
#define KESTRIN_BOOT_SHA256 "0000000000000000000000000000000000000000000000000000000000000000"
#endif

namespace {

constexpr const char* k_msg_unsupported_iso =
    "Unsupported game ISO. This build needs the US release of Velmora (QZTA58213), with its original BOOT.BIN.";
constexpr const char* k_msg_other_id =
    "Unsupported game ISO: its disc id is %s. This build needs the US release of Velmora (QZTA58213).";
constexpr const char* k_msg_no_id =
    "Unsupported game ISO: it has no disc id (PSP_GAME/PARAM.SFO). This build needs the US release of Velmora "
    "(QZTA58213).";
constexpr const char* k_msg_no_memory = "Not enough memory to load the game.";
constexpr const char* k_msg_incomplete =
    "The ISO is incomplete or unreadable. Copy a complete ISO from your own game disc.";
constexpr const char* k_msg_modified =
    "Unsupported or modified game executable. This build supports the original US release (QZTA58213).";
constexpr const char* k_msg_layout =
    "The ISO is incomplete or has an unsupported disc layout. Use an original, uncompressed QZTA58213 ISO.";
constexpr const char* k_msg_relocate = "Could not prepare the game's executable for this runtime.";
// A build given no digest accepts no executable: that is the build's doing, not the disc's.
constexpr const char* k_msg_no_digest =
    "This build accepts no disc: it was made without the digest of the supported game executable\n"
    "(KESTRIN_BOOT_SHA256 is all zeros). README, \"The game executable's digest\", says how to give it.";

// Gives -1 for every character that is not a hexadecimal digit, the terminating zero included;
// digest_text_ok relies on that to reject bad text.
constexpr int hex_value(char c) {
  return c >= '0' && c <= '9'   ? c - '0'
         : c >= 'a' && c <= 'f' ? c - 'a' + 10
         : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                : -1;
}

struct Digest {
  u8 bytes[kSha256Size];
};

// Takes two digits per byte, the high one first, so "a3" becomes 10 << 4 | 3 = 0xA3. It checks
// nothing itself: the text must have passed digest_text_ok, which the static_assert below ensures
// for the built-in digest.
constexpr Digest parse_digest(const char* hex) {
  Digest d{};
  for (size_t i = 0; i < kSha256Size; ++i) d.bytes[i] = u8(hex_value(hex[2 * i]) << 4 | hex_value(hex[2 * i + 1]));
  return d;
}

// Stops at the first terminator or bad digit, so a short text is never read past its end. After 64
// digits the terminator must follow, which refuses a longer text as well.
constexpr bool digest_text_ok(const char* hex) {
  for (size_t i = 0; i < 2 * kSha256Size; ++i)
    if (hex[i] == '\0' || hex_value(hex[i]) < 0) return false;
  return hex[2 * kSha256Size] == '\0';
}
static_assert(digest_text_ok(KESTRIN_BOOT_SHA256), "KESTRIN_BOOT_SHA256 must be 64 hexadecimal digits");

constexpr Digest k_built_in_digest = parse_digest(KESTRIN_BOOT_SHA256);
// The digest boot_iso_load compares with. It starts as a copy of the built-in one, so that
// boot_set_expected_digest can replace it and later restore it.
Digest s_expected = k_built_in_digest;

// Returns 0 so that a caller can hand its result straight back as the failure. A null err or a
// zero err_size drops the message.
int fail(const char* msg, char* err, size_t err_size) {
  if (err && err_size > 0) std::snprintf(err, err_size, "%s", msg);
  return 0;
}

// Assembles the value byte by byte, so p needs no alignment and the host's byte order does not
// matter: 78 56 34 12 reads as 0x12345678.
u32 rd32(const u8* p) { return u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
u16 rd16(const u8* p) { return u16(p[0] | p[1] << 8); }
void wr32(u8* p, u32 v) {
  p[0] = u8(v);
  p[1] = u8(v >> 8);
  p[2] = u8(v >> 16);
  p[3] = u8(v >> 24);
}

// A disc file's offset and size when it lies wholly inside the mounted image.
bool find_in_image(const char* path, s64* off, s64* size) {
  if (!iso_find(path, off, size)) return false;
  const s64 image = iso_image_size();
  // The size is compared with what is left after the offset rather than added to it: with the
  // offset already known to be within 0 and image, the subtraction cannot overflow, while a sum of
  // two values from the disc could.
  return *off >= 0 && *off <= image && *size >= 0 && *size <= image - *off;
}

// The mounted disc's identifier into out (at least 16 bytes): 1; 0 with an empty out when it
// has none; -1 when its PARAM.SFO lies past the end of the image or cannot be read (a copy
// that is cut short).
int disc_id(char* out, size_t out_size) {
  constexpr s64 kMaxSfo = 64 * 1024;
  out[0] = '\0';
  s64 off = 0, size = 0;
  // A file above 64 KiB counts as having no identifier, whether or not it fits in the image. This
  // also bounds the buffer allocated below.
  if (!iso_find(kBootParamSfoPath, &off, &size) || size > kMaxSfo) return 0;
  if (!find_in_image(kBootParamSfoPath, &off, &size)) return -1;
  std::vector<u8> sfo(static_cast<size_t>(size));
  if (!iso_pread(off, sfo.data(), static_cast<u32>(size))) return -1;
  return boot_sfo_disc_id(sfo.data(), sfo.size(), out, out_size);
}

}  // namespace

int boot_sfo_disc_id(const u8* sfo, size_t size, char* out, size_t out_size) {
  if (!out || out_size < 16) return 0;
  out[0] = '\0';
  // Header: "\0PSF", version, key table offset, data table offset, entry count; then one
  // 16-byte index entry per key: key offset, format, value length, room, value offset.
  if (!sfo || size < 20 || std::memcmp(sfo, "\0PSF", 4) != 0) return 0;
  const size_t keys = rd32(sfo + 8), data = rd32(sfo + 12), count = rd32(sfo + 16);
  static constexpr char kKey[] = "DISC_ID";
  // Ends at the stated count or at the last index entry that fits whole, so a count larger than
  // the file cannot lead the loop past the end.
  for (size_t i = 0; i < count && 20 + 16 * i + 16 <= size; ++i) {
    const u8* e = sfo + 20 + 16 * i;
    const size_t key = keys + rd16(e);
    // sizeof kKey is 8 and takes in the terminator, so a longer key that merely begins with
    // DISC_ID does not match. The test key > size comes first because size - key would wrap
    // otherwise.
    if (key > size || size - key < sizeof kKey || std::memcmp(sfo + key, kKey, sizeof kKey) != 0) continue;
    const size_t value = data + rd32(e + 12), length = rd32(e + 4);
    // The first DISC_ID entry decides: a bad value ends the search instead of moving on to another
    // entry.
    if (value > size || length > size - value) return 0;
    size_t n = 0;
    while (n < length && sfo[value + n] != 0) ++n;
    // At most 15 characters, which leaves room for the terminator in the 16 bytes that out is sure
    // to have.
    if (n == 0 || n > 15) return 0;
    for (size_t k = 0; k < n; ++k) {
      const u8 c = sfo[value + k];
      if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return 0;
    }
    // Copied only after every character has passed, so a refused value leaves out empty.
    std::memcpy(out, sfo + value, n);
    out[n] = '\0';
    return 1;
  }
  return 0;
}

BootDiscInfo boot_disc_info() {
  BootDiscInfo info{};
  // The result can be ignored: on failure disc_id leaves the identifier empty, and the executable
  // is still examined.
  disc_id(info.id, sizeof info.id);
  s64 off = 0, size = 0;
  if (!iso_find(kBootBinPath, &off, &size)) return info;
  info.has_executable = true;
  info.executable_size = size;
  const s64 image = iso_image_size();
  // From here on an early return keeps has_executable and the size but leaves digest_known false,
  // so the digest must not be used without looking at that flag.
  if (size > kBootInfoMaxExecutable || off < 0 || off > image || size < 0 || size > image - off) return info;
  // Hashing goes through a buffer of 1 MiB, so the executable is never held whole; the last piece
  // is whatever remains.
  std::vector<u8> chunk(1 << 20);
  Sha256 hash;
  sha256_init(&hash);
  for (s64 done = 0; done < size;) {
    const u32 n = static_cast<u32>(std::min<s64>(size - done, static_cast<s64>(chunk.size())));
    if (!iso_pread(off + done, chunk.data(), n)) return info;
    sha256_update(&hash, chunk.data(), n);
    done += n;
  }
  sha256_final(&hash, info.digest);
  info.digest_known = true;
  return info;
}

const u8* boot_expected_digest() { return s_expected.bytes; }

bool boot_digest_missing() {
  for (u8 b : s_expected.bytes)
    if (b != 0) return false;
  return true;
}

void boot_set_expected_digest(const u8* digest) {
  if (digest)
    std::memcpy(s_expected.bytes, digest, kSha256Size);
  else
    s_expected = k_built_in_digest;
}

// There is no length for the input: in must hold kBootBinSize bytes, and every bound on it below
// is taken from that constant.
int relocate(const u8* in, u8* dest, u32 capacity) {
  // Signed 64-bit, like the offsets compared with them, so that a bound such as kIn - 40 * shnum
  // goes negative instead of wrapping when the table is too large.
  constexpr s64 kIn = kBootBinSize;
  constexpr s64 kOut = kBootImageSize;
  if (!in || !dest) return 0;

  // ELF header: 32-bit little-endian MIPS, linked at 0 with its entry at kBootEntryOffset.
  if (in[0] != 0x7F || in[1] != 'E' || in[2] != 'L' || in[3] != 'F' || in[4] != 1 || in[5] != 1 || in[6] != 1) return 0;
  if (rd16(in + 18) != 8 || rd32(in + 24) != kBootEntryOffset) return 0;
  const s64 phoff = rd32(in + 28), shoff = rd32(in + 32);
  const u32 phentsize = rd16(in + 42), phnum = rd16(in + 44);
  const u32 shentsize = rd16(in + 46), shnum = rd16(in + 48);
  // The limit of 16 program headers is the size of base below; a larger count would write past it.
  if (phentsize != 32 || shentsize != 40 || phnum > 16) return 0;
  if (phoff > kIn - 32 * s64(phnum)) return 0;
  if (capacity < kOut) return 0;
  if (shoff > kIn - 40 * s64(shnum)) return 0;

  // Clears the image only after the header checks, so those failures leave dest untouched. It also
  // supplies the zeros for the part of a segment beyond its file size, which is not copied.
  std::memset(dest, 0, kOut);

  // Segments: every header's virtual address is a base that relocations may name.
  u32 base[16] = {};
  for (u32 i = 0; i < phnum; ++i) {
    const u8* ph = in + phoff + 32 * i;
    // Recorded before the type test, since a relocation may refer to a segment that is not loaded.
    base[i] = rd32(ph + 8);
    if (rd32(ph) != 1) continue;
    const s64 off = rd32(ph + 4), vaddr = rd32(ph + 8), filesz = rd32(ph + 16), memsz = rd32(ph + 20);
    if (memsz < filesz || vaddr > kOut || memsz > kOut - vaddr || off > kIn || filesz > kIn - off) return 0;
    std::memcpy(dest + vaddr, in + off, size_t(filesz));
  }

  // Relocation sections. High halves wait for the low half that completes their value.
  struct Pending {
    u32 target;
    u16 half;
  };
  // High halves seen since the last low half, each with its unpatched 16 bits. They cannot be
  // patched at once because the carry out of the low half is not yet known.
  std::vector<Pending> pending;
  for (u32 i = 0; i < shnum; ++i) {
    const u8* sh = in + shoff + 40 * i;
    if (rd32(sh + 4) != kBootRelocSectionType) continue;
    const s64 off = rd32(sh + 16), size = rd32(sh + 20);
    if (off > kIn || size > kIn - off || size % 8 != 0) return 0;
    pending.clear();
    for (const u8* r = in + off; r < in + off + size; r += 8) {
      const u32 offset = rd32(r);
      const u32 type = r[4], off_seg = r[5], val_seg = r[6];
      // Both indexes select from base, so they must be below phnum.
      if (off_seg >= phnum || val_seg >= phnum) return 0;
      const s64 seg = base[off_seg];
      // The whole four-byte word has to lie inside the image, hence the 4 taken off in both tests.
      if (seg > kOut - 4 || offset > kOut - 4 - seg) return 0;
      const u32 target = u32(seg + offset);
      u8* p = dest + target;
      const u32 word = rd32(p);
      const u32 s = base[val_seg] + kBootLoadAddress;
      switch (type) {
        case 2: wr32(p, word + s); break;
        // The top six bits, the opcode, stay; the low 26 hold the target in words, so the shift is
        // divided by four. With a base of 0, s >> 2 is 0x02201000, and a field of 0x4A becomes
        // 0x0220104A.
        case 4: wr32(p, (word & 0xFC000000) | ((word + (s >> 2)) & 0x03FFFFFF)); break;
        // Running out of memory is caught here and reported as a failure like the others, so no
        // exception leaves the function.
        case 5: try { pending.push_back({target, u16(word)});
          } catch (const std::bad_alloc&) { return 0; }
          break;
        case 6: {
          if (!pending.empty()) {
            // 0x8000 rounds for a negative low half, which the CPU adds sign-extended.
            const u32 hi = (base[val_seg] + u32(s32(s16(word & 0xFFFF))) + kBootLoadAddress + 0x8000) >> 16;
            // One low half completes all waiting high halves. With base 0, high 0x0001 and low
            // 0x9000, hi is 0x0880: the high half becomes 0x0881 and the low half 0xD000, which is
            // 0x08810000 - 0x3000 = 0x0880D000, the old value 0x9000 plus the load address.
            for (const Pending& h : pending) {
              u8* q = dest + h.target;
              wr32(q, (rd32(q) & 0xFFFF0000) | ((h.half + hi) & 0xFFFF));
            }
            pending.clear();
          }
          wr32(p, (word & 0xFFFF0000) | ((word + s) & 0xFFFF));
          break;
        }
        default: return 0;
      }
    }
    // A high half left without a low half in its own section has no known carry, so the executable
    // is refused.
    if (!pending.empty()) return 0;
  }
  return 1;
}

int boot_iso_load(u8* dest, u32 capacity, u32* out_size, char* err, size_t err_size) {
  if (out_size) *out_size = 0;
  // Another release's executable is never the one the translated code was made from.
  char id[16];
  const int has_id = disc_id(id, sizeof id);
  if (has_id < 0) return fail(k_msg_incomplete, err, err_size);
  if (has_id == 0) return fail(k_msg_no_id, err, err_size);
  if (std::strcmp(id, kBootDiscId) != 0) {
    if (err && err_size > 0) std::snprintf(err, err_size, k_msg_other_id, id);
    return 0;
  }
  s64 off = 0, size = 0;
  // The exact size is required here, so the fixed buffer below holds the file whole and relocate
  // gets the length it assumes.
  if (!iso_find(kBootBinPath, &off, &size) || size != kBootBinSize) return fail(k_msg_unsupported_iso, err, err_size);

  std::unique_ptr<u8[]> bin(new (std::nothrow) u8[kBootBinSize]);
  if (!bin) return fail(k_msg_no_memory, err, err_size);

  const s64 image = iso_image_size();
  if (off < 0 || off > image || size > image - off || !iso_pread(off, bin.get(), kBootBinSize))
    return fail(k_msg_incomplete, err, err_size);

  u8 digest[kSha256Size];
  sha256(bin.get(), kBootBinSize, digest);
  // The digest is checked before relocate reads any header field. On a mismatch,
  // boot_digest_missing picks the message that fits the build or the disc.
  if (std::memcmp(digest, s_expected.bytes, kSha256Size) != 0)
    return fail(boot_digest_missing() ? k_msg_no_digest : k_msg_modified, err, err_size);

  s64 cdi_off = 0, cdi_size = 0;
  // The archive must sit at one fixed offset with one fixed size. Those tests come before the sum,
  // which by then can only be 0x2F90000 + 0x3FD85000 = 0x42D15000, so an image cut short inside
  // the archive is refused too.
  if (!iso_find(kBootArchivePath, &cdi_off, &cdi_size) || cdi_off != kBootArchiveOffset ||
      cdi_size != kBootArchiveSize || image < cdi_off + cdi_size)
    return fail(k_msg_layout, err, err_size);

  if (!relocate(bin.get(), dest, capacity)) return fail(k_msg_relocate, err, err_size);

  if (out_size) *out_size = kBootImageSize;
  std::printf("[boot] verified QZTA58213; prepared %u bytes directly from ISO\n", kBootImageSize);
  return 1;
}
