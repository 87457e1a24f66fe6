// Memory and string functions and number parsing of the game's C library.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

#include "game/libc/libc.h"
#include "game/libc/text.h"

namespace {

u8 fold(u8 c) { return c >= 'A' && c <= 'Z' ? static_cast<u8>(c + ('a' - 'A')) : c; }

// Compares at most n bytes of two guest strings, each ending at its terminator or at the end
// of guest RAM; fold maps each byte before the comparison.
template <typename Fold>
s32 compare(u32 a, u32 b, u32 n, Fold f) {
  const libc::GuestText x(a), y(b);
  for (u32 i = 0; i < n; ++i) {
    const u8 ca = f(x.at(i)), cb = f(y.at(i));
    if (ca != cb || ca == 0) return static_cast<s32>(ca) - static_cast<s32>(cb);
  }
  return 0;
}

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// White space, then an optional sign: the start of the digits and whether the number is
// negative. A second sign makes no number: the start is then the end.
const char* skip_to_number(const char* p, const char* end, bool* negative) {
  while (p < end && is_space(*p)) ++p;
  *negative = p < end && *p == '-';
  if (p < end && (*p == '-' || *p == '+')) ++p;
  return p < end && (*p == '-' || *p == '+') ? end : p;
}

// A decimal number (or inf, infinity, nan) as strtod reads it in the C locale, whatever the
// host's locale; false when there is none.
bool read_decimal(const char* p, const char* end, f64* v) {
  const auto r = std::from_chars(p, end, *v);
  if (r.ec == std::errc::invalid_argument) return false;
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond a double: strtod gives an infinity or 0. A long double tells which; beyond that
    // too, a negative exponent means 0.
    long double wide = 0;
    if (std::from_chars(p, end, wide).ec == std::errc()) {
      *v = static_cast<f64>(wide);
    } else {
      const std::string_view text(p, static_cast<size_t>(r.ptr - p));
      const bool tiny = text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
      *v = tiny ? 0.0 : std::numeric_limits<f64>::infinity();
    }
  }
  return true;
}

// A hexadecimal number after 0x (digits, a point, a p exponent); false when no digit follows.
bool read_hex(const char* p, const char* end, f64* v) {
  if (end - p < 3 || p[0] != '0' || (p[1] | 0x20) != 'x') return false;
  const auto r = std::from_chars(p + 2, end, *v, std::chars_format::hex);
  if (r.ec == std::errc::invalid_argument) return false;
  if (r.ec == std::errc::result_out_of_range) {
    long double wide = 0;
    std::from_chars(p + 2, end, wide, std::chars_format::hex);
    *v = static_cast<f64>(wide);
  }
  return true;
}

}  // namespace

namespace libc {

GAME_BODY(memcpy, Ptr<void>, Ptr<void> dst, Ptr<const void> src, u32 n) {
  guest_copy(dst.addr(), src.addr(), n, n);
  return dst;
}

GAME_BODY(memset, Ptr<void>, Ptr<void> dst, s32 c, u32 n) {
  guest_fill(dst.addr(), static_cast<u8>(c), n, n);
  return dst;
}

GAME_BODY(memcmp, s32, Ptr<const void> a, Ptr<const void> b, u32 n) {
  for (u32 i = 0; i < n; ++i) {
    const s32 x = load<u8>(a.addr() + i);
    const s32 y = load<u8>(b.addr() + i);
    if (x != y) return x - y;
  }
  return 0;
}

GAME_BODY(strlen, u32, Ptr<const char> s) { return GuestText(s.addr()).length(); }

GAME_BODY(strcpy, Ptr<char>, Ptr<char> dst, Ptr<const char> src) {
  const u32 n = GuestText(src.addr()).length();
  const u32 copied = guest_copy(dst.addr(), src.addr(), n, n);
  if (copied == n) guest_fill(dst.addr() + n, 0, 1, 1);  // no room for it at the end of RAM
  return dst;
}

GAME_BODY(strcmp, s32, Ptr<const char> a, Ptr<const char> b) {
  return compare(a.addr(), b.addr(), std::numeric_limits<u32>::max(), [](u8 c) { return c; });
}

GAME_BODY(strncmp, s32, Ptr<const char> a, Ptr<const char> b, u32 n) {
  return compare(a.addr(), b.addr(), n, [](u8 c) { return c; });
}

GAME_BODY(strcasecmp, s32, Ptr<const char> a, Ptr<const char> b) {
  return compare(a.addr(), b.addr(), std::numeric_limits<u32>::max(), fold);
}

GAME_BODY(strstr, Ptr<char>, Ptr<const char> haystack, Ptr<const char> needle) {
  const GuestText h(haystack.addr()), k(needle.addr());
  const u32 lh = h.length(), lk = k.length();
  if (lk == 0) return Ptr<char>(haystack.addr());
  for (u32 i = 0; i + lk <= lh; ++i) {
    if (std::memcmp(h.data() + i, k.data(), lk) == 0) return Ptr<char>(haystack.addr() + i);
  }
  return Ptr<char>{};
}

GAME_BODY(atoi, s32, Ptr<const char> s) {
  const GuestText t(s.addr());
  const char* end = t.chars() + t.length();
  bool negative = false;
  const char* p = skip_to_number(t.chars(), end, &negative);
  // Accumulated negative, so that the most negative value needs no special case; saturated
  // at the 32-bit limits as strtol does with the PSP's 32-bit long.
  s64 v = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) v = std::max<s64>(v * 10 - (*p - '0'), -(s64{1} << 32));
  if (!negative) v = -v;
  return static_cast<s32>(std::clamp<s64>(v, std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max()));
}

GAME_BODY(atof, f64, Ptr<const char> s) {
  const GuestText t(s.addr());
  const char* end = t.chars() + t.length();
  bool negative = false;
  const char* p = skip_to_number(t.chars(), end, &negative);
  f64 v = 0;
  if (!read_hex(p, end, &v) && !read_decimal(p, end, &v)) return 0;
  return negative ? -v : v;
}

}  // namespace libc
