// Formatted printing of the game's C library: one formatter over a guest va_list, writing to a
// guest buffer (the sprintf family) or to the guest's console (printf, the assertion line).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "game/libc/libc.h"
#include "game/libc/text.h"

namespace {

// Bytes printf hands to the console in one write (a guest stack buffer: the game prints from
// threads with 2 KB stacks). A longer text goes out in several writes.
constexpr u32 kConsoleChunk = 256;
// Precisions of e, f and g above this are taken as this: digits past it are all zeros for a
// double, and the bound keeps a hostile format from making a huge host string.
constexpr u32 kMaxFloatPrecision = 1100;
// Widths and precisions written in a format saturate here.
constexpr u64 kMaxField = std::numeric_limits<s32>::max();

// A guest buffer with room for cap characters: further text is only counted.
class BufferOut {
 public:
  BufferOut(u32 buf, u32 cap) : dst_(guest_ptr(buf)), cap_(cap) {}
  void put(const char* s, u64 n) {
    const u32 k = room(n);
    std::memcpy(dst_ + stored_, s, k);
    stored_ += k;
    count_ += n;
  }
  void fill(char c, u64 n) {
    const u32 k = room(n);
    std::memset(dst_ + stored_, c, k);
    stored_ += k;
    count_ += n;
  }
  void terminate() { dst_[stored_] = 0; }
  u64 count() const { return count_; }

 private:
  u32 room(u64 n) const { return static_cast<u32>(std::min<u64>(n, cap_ - stored_)); }
  u8* dst_;
  u32 cap_;
  u32 stored_ = 0;
  u64 count_ = 0;
};

// The console: text gathers in a guest buffer that goes to a descriptor through sceIoWrite
// whenever it is full, and at the end.
class ConsoleOut {
 public:
  ConsoleOut(Game g, s32 fd, u32 buf) : g_(g), fd_(fd), buf_(buf) {}
  void put(const char* s, u64 n) {
    count_ += n;
    while (n > 0) {
      const u32 k = static_cast<u32>(std::min<u64>(n, kConsoleChunk - used_));
      std::memcpy(guest_ptr(buf_ + used_), s, k);
      s += k, n -= k, used_ += k;
      if (used_ == kConsoleChunk) flush();
    }
  }
  void fill(char c, u64 n) {
    count_ += n;
    while (n > 0) {
      const u32 k = static_cast<u32>(std::min<u64>(n, kConsoleChunk - used_));
      std::memset(guest_ptr(buf_ + used_), c, k);
      n -= k, used_ += k;
      if (used_ == kConsoleChunk) flush();
    }
  }
  void flush() {
    if (used_ != 0) os::sceIoWrite(g_, fd_, buf_, used_);
    used_ = 0;
  }
  u64 count() const { return count_; }

 private:
  Game g_;
  s32 fd_;
  u32 buf_;
  u32 used_ = 0;
  u64 count_ = 0;
};

enum class Len { None, HH, H, L, LL };

struct Directive {
  bool left = false, zero = false, plus = false, space = false, alt = false;
  u64 width = 0;
  s64 precision = -1;  // -1: none given
  Len len = Len::None;
};

u64 unsigned_arg(VaList& va, Len len) {
  switch (len) {
    case Len::LL: return va.get<u64>();
    case Len::HH: return static_cast<u8>(va.word());
    case Len::H: return static_cast<u16>(va.word());
    default: return va.word();
  }
}

s64 signed_arg(VaList& va, Len len) {
  switch (len) {
    case Len::LL: return va.get<s64>();
    case Len::HH: return static_cast<s8>(va.word());
    case Len::H: return static_cast<s16>(va.word());
    default: return static_cast<s32>(va.word());
  }
}

// width − used, or 0.
u64 pad_of(const Directive& s, u64 used) { return s.width > used ? s.width - used : 0; }

template <typename Out>
void put_padded(Out& out, const Directive& s, const char* text, u64 n) {
  const u64 pad = pad_of(s, n);
  if (!s.left) out.fill(' ', pad);
  out.put(text, n);
  if (s.left) out.fill(' ', pad);
}

// An integer conversion: sign or prefix, the precision's zeros, the digits, padded to width.
template <typename Out>
void put_integer(Out& out, const Directive& s, u64 magnitude, bool negative, bool is_signed, u32 base, bool upper,
                 bool prefix) {
  const char* digit_set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[24];
  u32 nd = 0;
  // Precision 0 and the value 0: no digits at all.
  for (u64 v = magnitude; v != 0 || (nd == 0 && s.precision != 0); v /= base)
    digits[sizeof digits - ++nd] = digit_set[v % base];
  const char* first = digits + sizeof digits - nd;
  u64 zeros = s.precision > static_cast<s64>(nd) ? static_cast<u64>(s.precision) - nd : 0;
  // '#' with o: the first digit is a 0.
  if (s.alt && base == 8 && zeros == 0 && (nd == 0 || *first != '0')) zeros = 1;

  char head[3];
  u32 nh = 0;
  if (is_signed && negative) {
    head[nh++] = '-';
  } else if (is_signed && s.plus) {
    head[nh++] = '+';
  } else if (is_signed && s.space) {
    head[nh++] = ' ';
  }
  if (prefix) {
    head[nh++] = '0';
    head[nh++] = upper ? 'X' : 'x';
  }
  const u64 pad = pad_of(s, nh + zeros + nd);
  const bool zero_pad = s.zero && !s.left && s.precision < 0;
  if (!s.left && !zero_pad) out.fill(' ', pad);
  out.put(head, nh);
  if (zero_pad) out.fill('0', pad);
  out.fill('0', zeros);
  out.put(first, nd);
  if (s.left) out.fill(' ', pad);
}

// e E f F g G: the digits are the host C library's (correctly rounded, the same text the
// standard asks of every C library); the width is applied here.
template <typename Out>
void put_float(Out& out, const Directive& s, char conv, f64 v) {
  char host_format[24];
  char* p = host_format;
  *p++ = '%';
  if (s.plus) *p++ = '+';
  if (s.space) *p++ = ' ';
  if (s.alt) *p++ = '#';
  const u64 precision = s.precision < 0 ? 6 : std::min<u64>(static_cast<u64>(s.precision), kMaxFloatPrecision);
  std::snprintf(p, static_cast<size_t>(host_format + sizeof host_format - p), ".%u%c", static_cast<u32>(precision),
                conv);
  const int n = std::snprintf(nullptr, 0, host_format, v);
  if (n <= 0) return;
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(text.data(), text.size(), host_format, v);
  text.pop_back();
  const u64 pad = pad_of(s, text.size());
  if (s.zero && !s.left && std::isfinite(v)) {
    // Zeros go between the sign and the digits.
    const size_t sign = text[0] == '-' || text[0] == '+' || text[0] == ' ' ? 1 : 0;
    out.put(text.data(), sign);
    out.fill('0', pad);
    out.put(text.data() + sign, text.size() - sign);
    return;
  }
  put_padded(out, s, text.data(), text.size());
}

bool take_flag(Directive& s, char c) {
  switch (c) {
    case '-': return s.left = true;
    case '0': return s.zero = true;
    case '+': return s.plus = true;
    case ' ': return s.space = true;
    case '#': return s.alt = true;
    default: return false;
  }
}

// Reads a number of the format at f[i...], saturated at kMaxField.
template <typename At>
u64 field_number(At at, u32& i) {
  u64 v = 0;
  for (; at(i) >= '0' && at(i) <= '9'; ++i) v = std::min<u64>(v * 10 + static_cast<u64>(at(i) - '0'), kMaxField);
  return v;
}

// The formatter. The format is `room` bytes at f at most (the end of guest RAM ends it like its
// terminator); arguments come from va in order.
template <typename Out>
void format_text(Out& out, const u8* f, u32 room, VaList& va) {
  auto at = [f, room](u32 i) -> char { return i < room ? static_cast<char>(f[i]) : '\0'; };
  u32 i = 0;
  for (;;) {
    const u32 start = i;
    while (at(i) != '\0' && at(i) != '%') ++i;
    out.put(reinterpret_cast<const char*>(f) + start, i - start);
    if (at(i) == '\0') return;
    ++i;

    Directive s;
    while (take_flag(s, at(i))) ++i;
    if (at(i) == '*') {
      ++i;
      const s32 w = static_cast<s32>(va.word());
      s.left |= w < 0;  // a negative width is the - flag and its magnitude
      s.width = w < 0 ? 0 - static_cast<u64>(static_cast<s64>(w)) : static_cast<u64>(w);
    } else {
      s.width = field_number(at, i);
    }
    if (at(i) == '.') {
      ++i;
      if (at(i) == '*') {
        ++i;
        const s32 p = static_cast<s32>(va.word());
        s.precision = p < 0 ? -1 : p;  // a negative precision is none
      } else {
        s.precision = static_cast<s64>(field_number(at, i));
      }
    }
    switch (at(i)) {
      case 'h':
        s.len = at(i + 1) == 'h' ? (++i, Len::HH) : Len::H;
        ++i;
        break;
      case 'l':
        s.len = at(i + 1) == 'l' ? (++i, Len::LL) : Len::L;
        ++i;
        break;
      case 'j': s.len = Len::LL, ++i; break;  // intmax_t: 64 bits
      case 'z':
      case 't':
      case 'L': s.len = Len::L, ++i; break;  // size_t, ptrdiff_t: 32 bits; long double is double
      default: break;
    }

    const char conv = at(i);
    if (conv == '\0') return;  // the format ends inside a directive: nothing of it is printed
    ++i;
    switch (conv) {
      case 'd':
      case 'i': {
        const s64 v = signed_arg(va, s.len);
        const u64 magnitude = v < 0 ? 0 - static_cast<u64>(v) : static_cast<u64>(v);
        put_integer(out, s, magnitude, v < 0, true, 10, false, false);
        break;
      }
      case 'u': put_integer(out, s, unsigned_arg(va, s.len), false, false, 10, false, false); break;
      case 'o': put_integer(out, s, unsigned_arg(va, s.len), false, false, 8, false, false); break;
      case 'x':
      case 'X': {
        const u64 v = unsigned_arg(va, s.len);
        put_integer(out, s, v, false, false, 16, conv == 'X', s.alt && v != 0);
        break;
      }
      case 'p': put_integer(out, s, va.word(), false, false, 16, false, true); break;
      case 'c': {
        const char c = static_cast<char>(va.word());
        put_padded(out, s, &c, 1);
        break;
      }
      case 's': {
        const u32 addr = va.word();
        const u32 max = s.precision < 0 ? kGuestRamSize : static_cast<u32>(std::min<s64>(s.precision, kGuestRamSize));
        if (addr == 0) {
          static constexpr char kNull[] = "(null)";
          put_padded(out, s, kNull, std::min<u32>(max, sizeof kNull - 1));
        } else {
          const libc::GuestText t(addr);
          put_padded(out, s, t.chars(), t.length(max));
        }
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G': put_float(out, s, conv, va.get<f64>()); break;
      default: out.put(&conv, 1); break;  // %% and letters of no conversion print themselves
    }
  }
}

s32 result_of(u64 count) { return count > kMaxField ? -1 : static_cast<s32>(count); }

// Bytes from buf to the end of guest RAM: the bound of the unbounded sprintf and vsprintf.
u32 format_to_ram_end(u32 buf) { return kGuestRamSize - (buf & kGuestAddrMask); }

}  // namespace

namespace libc {

GAME_BODY(vsnprintf, s32, Ptr<char> buf, u32 size, Ptr<const char> format, VaList args) {
  const u32 limit = std::min(size, format_to_ram_end(buf.addr()));  // the terminator included
  BufferOut out(buf.addr(), limit == 0 ? 0 : limit - 1);
  const u32 f = format.addr();
  format_text(out, guest_ptr(f), format_to_ram_end(f), args);
  if (limit != 0) out.terminate();
  return result_of(out.count());
}

GAME_BODY(vsprintf, s32, Ptr<char> buf, Ptr<const char> format, VaList args) {
  return vsnprintf(g, buf, format_to_ram_end(buf.addr()), format, args);
}

GAME_BODY(sprintf, s32, Ptr<char> buf, Ptr<const char> format, VarArgs args) {
  GuestFrame frame(g);
  const VaList va = frame.collect(args);
  return vsnprintf(g, buf, format_to_ram_end(buf.addr()), format, va);
}

GAME_BODY(snprintf, s32, Ptr<char> buf, u32 size, Ptr<const char> format, VarArgs args) {
  GuestFrame frame(g);
  const VaList va = frame.collect(args);
  return vsnprintf(g, buf, size, format, va);
}

GAME_BODY(printf, s32, Ptr<const char> format, VarArgs args) {
  GuestFrame frame(g);
  VaList va = frame.collect(args);
  ConsoleOut out(g, os::sceKernelStdout(g), frame.alloc_bytes(kConsoleChunk));
  const u32 f = format.addr();
  format_text(out, guest_ptr(f), format_to_ram_end(f), va);
  out.flush();
  return result_of(out.count());
}

GAME_BODY(__assert, void, Ptr<const char> file, s32 line, Ptr<const char> expression) {
  static constexpr char kLine[] = "assertion \"%s\" failed: file \"%s\", line %d\n";
  GuestFrame frame(g);
  const Ptr<u32> words = frame.alloc<u32>(3);
  words[0] = expression.addr();
  words[1] = file.addr();
  words[2] = static_cast<u32>(line);
  VaList va(words.addr());
  ConsoleOut out(g, os::sceKernelStderr(g), frame.alloc_bytes(kConsoleChunk));
  format_text(out, reinterpret_cast<const u8*>(kLine), sizeof kLine - 1, va);
  out.flush();
  // The end of a failed consistency check of the game: its division of 1 by 0.
  recomp_break(g.ctx, g_ram, g.self, kBreakDivideByZero);
}

}  // namespace libc
