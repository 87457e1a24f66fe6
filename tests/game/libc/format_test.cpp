// Formatted printing: every conversion, flag and length against the host's snprintf where the
// two agree (and against the text alone where the guest's rules are its own); arguments from
// registers and the stack; a collected va_list; bounds; printf's console; the assertion trap.
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "tests/game/libc/libc_fixture.h"

// A variadic collector as the game's text queue writes it: the register words stored directly
// below the caller's stack arguments, and vsprintf over the whole array.
GAME_FN(0x1F830000, T_QueueText, void, u32 gfx, Ptr<const char> format, VarArgs args);
GAME_BODY(T_QueueText, void, u32 gfx, Ptr<const char> format, VarArgs args) {
  GuestFrame frame(g);
  const VaList va = frame.collect(args);
  libc::vsprintf(g, Ptr<char>(kBuffer), format, va);
}

namespace {

using LibcFormat = LibcTest;

// One argument of a table row.
struct A {
  enum Kind { W, LL, F, S } kind;
  u64 bits = 0;
  f64 f = 0;
  const char* s = nullptr;
};
A w(u32 v) { return {A::W, v}; }
A ll(u64 v) { return {A::LL, v}; }
A d(f64 v) { return {A::F, 0, v}; }
A s(const char* v) { return {A::S, 0, 0, v}; }

struct Row {
  const char* format;
  std::vector<A> args;
  const char* text;
  bool host = true;  // the host's snprintf gives the same text
};

constexpr f64 kInf = std::numeric_limits<f64>::infinity();
constexpr f64 kNaN = std::numeric_limits<f64>::quiet_NaN();

const Row kRows[] = {
    {"%d", {w(42)}, "42"},
    {"%i", {w(static_cast<u32>(-42))}, "-42"},
    {"%d", {w(0x80000000)}, "-2147483648"},
    {"%5d", {w(42)}, "   42"},
    {"%-5d|", {w(42)}, "42   |"},
    {"%05d", {w(static_cast<u32>(-42))}, "-0042"},
    {"%-05d|", {w(42)}, "42   |"},
    {"%+d", {w(7)}, "+7"},
    {"% d", {w(7)}, " 7"},
    {"%+ d", {w(7)}, "+7"},
    {"% d", {w(static_cast<u32>(-7))}, "-7"},
    {"%+d", {w(0)}, "+0"},
    {"%.3d", {w(7)}, "007"},
    {"[%.0d]", {w(0)}, "[]"},
    {"[%5.0d]", {w(0)}, "[     ]"},
    {"%08.3d", {w(static_cast<u32>(-7))}, "    -007"},
    {"%-8.3d|", {w(7)}, "007     |"},
    {"%u", {w(0xFFFFFFFF)}, "4294967295"},
    {"%x", {w(0xbeef)}, "beef"},
    {"%X", {w(0xbeef)}, "BEEF"},
    {"%#x", {w(0xbeef)}, "0xbeef"},
    {"%#X", {w(0xbeef)}, "0XBEEF"},
    {"%#x", {w(0)}, "0"},
    {"%#010x", {w(0xbeef)}, "0x0000beef"},
    {"%#-10x|", {w(0xbeef)}, "0xbeef    |"},
    {"%08X", {w(0xdead)}, "0000DEAD"},
    {"%.6x", {w(0xbeef)}, "00beef"},
    {"%o", {w(8)}, "10"},
    {"%#o", {w(8)}, "010"},
    {"%#o", {w(0)}, "0"},
    {"%#.3o", {w(8)}, "010"},
    {"%#.0o", {w(0)}, "0"},
    {"%5o", {w(8)}, "   10"},
    {"%c", {w('A')}, "A"},
    {"%3c", {w('B')}, "  B"},
    {"%-3c|", {w('C')}, "C  |"},
    {"%c", {w(0x141)}, "A"},
    {"%s", {s("hello")}, "hello"},
    {"%8s", {s("hello")}, "   hello"},
    {"%-8s|", {s("hello")}, "hello   |"},
    {"%.2s", {s("hello")}, "he"},
    {"%8.3s", {s("hello")}, "     hel"},
    {"[%.0s]", {s("hello")}, "[]"},
    {"[%s]", {s("")}, "[]"},
    {"%hd", {w(0x18000)}, "-32768"},
    {"%hu", {w(0x18000)}, "32768"},
    {"%hhd", {w(0x1FF)}, "-1"},
    {"%hhu", {w(0x1FF)}, "255"},
    {"%hx", {w(0xABCDEF)}, "cdef"},
    {"%lld", {ll(static_cast<u64>(-1234567890123))}, "-1234567890123"},
    {"%llu", {ll(~u64{0})}, "18446744073709551615"},
    {"%llx", {ll(0x123456789abcdef0)}, "123456789abcdef0"},
    {"%#llX", {ll(0xFEDCBA9876543210)}, "0XFEDCBA9876543210"},
    {"%lld", {ll(u64{1} << 63)}, "-9223372036854775808"},
    {"%*d", {w(5), w(42)}, "   42"},
    {"%-*d|", {w(5), w(42)}, "42   |"},
    {"%*d|", {w(static_cast<u32>(-5)), w(42)}, "42   |"},
    {"%.*d", {w(3), w(7)}, "007"},
    {"%.*d", {w(static_cast<u32>(-1)), w(7)}, "7"},
    {"%*.*d", {w(6), w(3), w(7)}, "   007"},
    {"%.*f", {w(2), d(3.14159)}, "3.14"},  // the double at word 1 takes words 2 and 3
    {"%*.1f", {w(8), d(-2.26)}, "    -2.3"},
    {"%e", {d(12345.678)}, "1.234568e+04"},
    {"%E", {d(12345.678)}, "1.234568E+04"},
    {"%.2e", {d(12345.678)}, "1.23e+04"},
    {"%.0e", {d(5e10)}, "5e+10"},
    {"%#.0e", {d(5e10)}, "5.e+10"},
    {"%e", {d(0.0)}, "0.000000e+00"},
    {"%f", {d(3.14159)}, "3.141590"},
    {"%.1f", {d(3.14159)}, "3.1"},
    {"%10.3f", {d(-3.14159)}, "    -3.142"},
    {"%-10.3f|", {d(3.14159)}, "3.142     |"},
    {"%+f", {d(1.5)}, "+1.500000"},
    {"% f", {d(1.5)}, " 1.500000"},
    {"%010.3f", {d(-3.14159)}, "-00003.142"},
    {"%+010.2f", {d(3.14159)}, "+000003.14"},
    {"%.0f", {d(2.7)}, "3"},
    {"%#.0f", {d(2.7)}, "3."},
    {"%f", {d(-0.0)}, "-0.000000"},
    {"%f", {d(1e20)}, "100000000000000000000.000000"},
    {"%g", {d(0.0001)}, "0.0001"},
    {"%G", {d(1e-5)}, "1E-05"},
    {"%g", {d(123456789.0)}, "1.23457e+08"},
    {"%#g", {d(1.5)}, "1.50000"},
    {"%g", {d(100000.0)}, "100000"},
    {"%g", {d(1e6)}, "1e+06"},
    {"%.3g", {d(3.14159)}, "3.14"},
    {"%g", {d(0.0)}, "0"},
    {"%f", {d(kInf)}, "inf"},
    {"%F", {d(kInf)}, "INF"},
    {"%e", {d(-kInf)}, "-inf"},
    {"%5f", {d(kInf)}, "  inf"},
    {"%-6f|", {d(kInf)}, "inf   |"},
    {"%06f", {d(-kInf)}, "  -inf"},
    {"%+f", {d(kInf)}, "+inf"},
    {"%f", {d(kNaN)}, "nan"},
    {"%d %f %d", {w(1), d(2.5), w(3)}, "1 2.500000 3"},
    {"%%", {}, "%"},
    {"%c%%", {w('x')}, "x%"},
    {"%d%s%c", {w(1), s("two"), w('3')}, "1two3"},
    // The guest's own rules: long is 32 bits; %p; %s of 0; letters of no conversion.
    {"%ld", {w(static_cast<u32>(-5))}, "-5", false},
    {"%lu", {w(0xFFFFFFFF)}, "4294967295", false},
    {"%lx", {w(0xff)}, "ff", false},
    {"%jd", {ll(static_cast<u64>(-5))}, "-5", false},
    {"%zu|%td", {w(7), w(static_cast<u32>(-2))}, "7|-2", false},
    {"%Lf", {d(1.5)}, "1.500000", false},
    {"%p", {w(0x08801234)}, "0x8801234", false},
    {"%p", {w(0)}, "0x0", false},
    {"%10p", {w(0xabc)}, "     0xabc", false},
    {"%s", {s(nullptr)}, "(null)", false},
    {"%.3s", {s(nullptr)}, "(nu", false},
    {"a%yb", {}, "ayb", false},
    {"abc%", {}, "abc", false},
    {"abc%-5", {}, "abc", false},
};

// The host's text for a row: its arguments passed as the host's own types.
template <typename... T>
std::string host_text(const char* format, const std::vector<A>& a, size_t i, T... v) {
  if (i == a.size()) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, v..., 0);
    return buf;
  }
  if constexpr (sizeof...(T) < 3) {
    switch (a[i].kind) {
      case A::W: return host_text(format, a, i + 1, v..., static_cast<int>(a[i].bits));
      case A::LL: return host_text(format, a, i + 1, v..., static_cast<long long>(a[i].bits));
      case A::F: return host_text(format, a, i + 1, v..., a[i].f);
      case A::S: return host_text(format, a, i + 1, v..., a[i].s);
    }
  }
  ADD_FAILURE() << "more arguments than the host comparison takes";
  return {};
}

TEST_F(LibcFormat, EveryConversionAndFlag) {
  constexpr u32 kArgs = 0x08940000;
  for (const Row& r : kRows) {
    // The arguments as a guest va_list: words in order, 64-bit values at even words.
    u32 k = 0;
    for (const A& a : r.args) {
      if (a.kind == A::LL || a.kind == A::F) {
        k += k & 1;
        const u64 bits = a.kind == A::F ? std::bit_cast<u64>(a.f) : a.bits;
        m.poke<u64>(kArgs + 4 * k, bits);
        k += 2;
      } else {
        m.poke<u32>(kArgs + 4 * k++, a.kind == A::S ? (a.s ? str(a.s).addr() : 0) : static_cast<u32>(a.bits));
      }
    }
    const s32 n = libc::vsnprintf(g(), Ptr<char>(kBuffer), 512, str(r.format), VaList(kArgs));
    EXPECT_EQ(m.peek_str(kBuffer), r.text) << r.format;
    EXPECT_EQ(n, static_cast<s32>(std::strlen(r.text))) << r.format;
    if (r.host) { EXPECT_EQ(host_text(r.format, r.args, 0), r.text) << r.format << " (the host)"; }
  }
}

TEST_F(LibcFormat, ArgumentsPassFromRegistersToTheStack) {
  const Ptr<char> buf(kBuffer);
  // buf and format take a0 and a1; the ten words take a2-t3 and four stack words.
  EXPECT_EQ(
      libc::sprintf(g(), buf, str("%d %d %d %d %d %d %u %s %x %c"), 1, 2, 3, 4, 5, -6, 7u, str("eight"), 0x9au, 'X'),
      25);
  EXPECT_EQ(m.peek_str(kBuffer), "1 2 3 4 5 -6 7 eight 9a X");
  // Doubles: at word 2 (a2:a3); at word 3, odd, taking words 4 and 5 (t0:t1); after the
  // registers, an aligned stack pair; a float goes as the double it promotes to.
  libc::sprintf(g(), buf, str("%.2f"), 2.5);
  EXPECT_EQ(m.peek_str(kBuffer), "2.50");
  libc::sprintf(g(), buf, str("%d %.2f %d"), 7, 2.5, 8);
  EXPECT_EQ(m.peek_str(kBuffer), "7 2.50 8");
  libc::sprintf(g(), buf, str("%d %d %d %d %d %d %g %d %lld"), 1, 2, 3, 4, 5, 6, 0.25f, 8, s64{-9});
  EXPECT_EQ(m.peek_str(kBuffer), "1 2 3 4 5 6 0.25 8 -9");
  // snprintf's three fixed words put the first variadic word at the odd word 3.
  EXPECT_EQ(libc::snprintf(g(), buf, 64, str("%g|%d"), 1.5, 4), 5);
  EXPECT_EQ(m.peek_str(kBuffer), "1.5|4");
}

TEST_F(LibcFormat, VsprintfReadsTheArrayACollectorStores) {
  const u32 sp = m.ctx.r[R_SP];
  T_QueueText(g(), 0, str("%d %d %d %d %d %d %s %.1f"), 1, 2, 3, 4, 5, 6, str("seven"), 8.0);
  EXPECT_EQ(m.peek_str(kBuffer), "1 2 3 4 5 6 seven 8.0");
  // The caller's stack arguments (the string and the double, 16 bytes) lie at the callee's
  // entry sp; the six register words directly below them.
  const u32 entry = sp - 16;
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(m.peek<u32>(entry - 24 + 4 * k), k + 1) << k;
  EXPECT_EQ(m.ctx.r[R_SP], sp);
}

TEST_F(LibcFormat, BoundedFormattingCutsAndTerminates) {
  const Ptr<char> buf(kBuffer);
  const Ptr<char> fmt = str("hello %s");
  constexpr u32 kArgs = 0x08940000;
  m.poke<u32>(kArgs, str("world").addr());
  struct Case {
    u32 size;
    const char* stored;  // "#": nothing written
    u32 untouched;       // the first byte left as it was
  } const cases[] = {{0, "#", 0}, {1, "", 1}, {5, "hell", 5}, {11, "hello worl", 11}, {12, "hello world", 12}};
  for (const Case& c : cases) {
    m.poke_str(kBuffer, "################");
    EXPECT_EQ(libc::vsnprintf(g(), buf, c.size, fmt, VaList(kArgs)), 11) << c.size;
    if (std::string(c.stored) != "#") { EXPECT_EQ(m.peek_str(kBuffer), c.stored) << c.size; }
    EXPECT_EQ(m.peek<char>(kBuffer + c.untouched), '#') << c.size;
  }
  EXPECT_EQ(libc::snprintf(g(), buf, 6, str("%d"), 1234567), 7);
  EXPECT_EQ(m.peek_str(kBuffer), "12345");
  // An unbounded sprintf stops at the end of guest RAM, terminated.
  const u32 tail = kGuestRamSize - 4;
  EXPECT_EQ(libc::sprintf(g(), Ptr<char>(tail), str("%s"), str("abcdefgh")), 8);
  EXPECT_EQ(m.peek_str(tail), "abc");
}

TEST_F(LibcFormat, PrintfWritesToStandardOutput) {
  m.fake(os::sceKernelStdout, [](Game) -> s32 { return 65; });
  std::string out;
  auto& writes = m.fake(os::sceIoWrite, [&](Game, s32, u32 data, u32 size) -> s32 {
    for (u32 i = 0; i < size; ++i) out += m.peek<char>(data + i);
    return static_cast<s32>(size);
  });
  const u32 sp = m.ctx.r[R_SP];
  EXPECT_EQ(libc::printf(g(), str("%s=%d\n"), str("x"), 5), 4);
  EXPECT_EQ(out, "x=5\n");
  ASSERT_EQ(writes.count(), 1u);
  EXPECT_EQ(std::get<0>(writes[0]), 65);
  // A long text goes out in several writes of the console buffer.
  out.clear();
  EXPECT_EQ(libc::printf(g(), str("%600d|"), 1), 601);
  EXPECT_EQ(out, std::string(599, ' ') + "1|");
  EXPECT_EQ(writes.count(), 4u);
  EXPECT_EQ(m.ctx.r[R_SP], sp);
}

TEST_F(LibcFormat, PrintfReachesTheConsoleTaggedGuest) {
  capture_stdout([] { hle_init(); });
  const std::string text = capture_stdout([&] { libc::printf(g(), str("hello %d\n"), 42); });
  EXPECT_NE(text.find("[guest] hello 42\n"), std::string::npos) << text;
}

using LibcFormatDeath = LibcFormat;

TEST_F(LibcFormatDeath, AssertNamesFileLineAndExpressionThenBreaks) {
  capture_stdout([] { hle_init(); });
  EXPECT_DEATH(libc::__assert(g(), str("src/a.c"), 12, str("x > 0")),
               "\\[guest\\] assertion \"x > 0\" failed: file \"src/a.c\", line 12.*BREAK at 1e000110, code 00007");
}

}  // namespace
