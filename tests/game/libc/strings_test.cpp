// Memory and string functions and number parsing, through the function table, against the
// host's own functions; scans that meet the end of guest RAM; every function at its address.
#include <cmath>
#include <cstring>
#include <strings.h>

#include "runtime/mods/mod_api.h"
#include "runtime/mods/symbols.h"
#include "tests/game/libc/libc_fixture.h"
#include "game/layer/provisional/base.h"

namespace {

using LibcStrings = LibcTest;

// The C standard fixes only the sign of a comparison's result, so both sides are brought to -1, 0
// or 1 before they are compared: -32 and -1 both become -1.
int sign(int v) { return (v > 0) - (v < 0); }

TEST_F(LibcStrings, ComparisonsAndSearchesAgreeWithTheHost) {
  // The pairs around the letters pin down the folding. "[" (0x5B) lies between the upper and lower
  // case letters, so strcmp puts it after "A", while strcasecmp, which folds to lower case, puts
  // it before. "\x80" sorts after "a" only when bytes are read unsigned.
  const char* pairs[][2] = {
      {"abc", "abc"},
      {"abc", "abd"},
      {"Abc", "aBC"},
      {"ABC", "abd"},
      {"abc", "ab"},
      {"", "a"},
      {"a", ""},
      {"", ""},
      {"[", "a"},
      {"[", "A"},
      {"_x", "_X"},
      {"@", "`"},
      {"Z", "z"},
      {"z{", "Z["},
      {"\x80", "a"},
      {"a\xff", "a"},
      {"MiXeD 42", "mixed 42"},
  };
  for (const auto& p : pairs) {
    const Ptr<char> a = str(p[0]), b = str(p[1]);
    EXPECT_EQ(sign(libc::strcmp(g(), a, b)), sign(std::strcmp(p[0], p[1]))) << p[0] << " / " << p[1];
    EXPECT_EQ(sign(libc::strcasecmp(g(), a, b)), sign(::strcasecmp(p[0], p[1]))) << p[0] << " / " << p[1];
    // Length 0 must compare equal whatever the strings hold. Length 8 passes the terminator of
    // each pair but the last, so the comparison has to end at the terminator and not at the count.
    for (u32 n : {0u, 1u, 2u, 3u, 8u})
      EXPECT_EQ(sign(libc::strncmp(g(), a, b, n)), sign(std::strncmp(p[0], p[1], n)))
          << p[0] << " / " << p[1] << " " << n;
  }
  // strncmp stops at the length: the bytes after it never count.
  EXPECT_EQ(libc::strncmp(g(), str("abcX"), str("abcY"), 3), 0);
  EXPECT_LT(libc::strncmp(g(), str("abcX"), str("abcY"), 4), 0);

  const char* hay = "the quick brown fox";
  const Ptr<char> h = str(hay);
  // The needles cover an empty one (found at the start), a match on the last letter, a needle that
  // outruns the text ("foxes") and one that differs only in case.
  for (const char* needle : {"", "the", "fox", "quick b", "x", "foxes", "The", "k brown f"}) {
    const char* want = std::strstr(hay, needle);
    const Ptr<char> got = libc::strstr(g(), h, str(needle));
    // A host pointer can't be compared with a guest address, so the host's match is turned into an
    // offset: "quick b" is at 4, so h + 4 is expected. No match is address 0.
    EXPECT_EQ(got.addr(), want ? h.addr() + static_cast<u32>(want - hay) : 0u) << '"' << needle << '"';
  }
  const Ptr<char> empty = str("");
  EXPECT_EQ(libc::strstr(g(), empty, str("")), empty);
}

TEST_F(LibcStrings, CopiesFillsAndLengths) {
  const Ptr<char> s = str("hello, world");
  EXPECT_EQ(libc::strlen(g(), s), 12u);
  EXPECT_EQ(libc::strlen(g(), str("")), 0u);

  const Ptr<char> dst(kBuffer);
  // Twenty letters lie under the copy. It writes 12 letters and a terminator, bytes 0 to 12, so
  // byte 13 must still be an 'x'.
  m.poke_str(kBuffer, "xxxxxxxxxxxxxxxxxxxx");
  EXPECT_EQ(libc::strcpy(g(), dst, s), dst);
  EXPECT_EQ(m.peek_str(kBuffer), "hello, world");
  EXPECT_EQ(m.peek<char>(kBuffer + 13), 'x');

  EXPECT_EQ(libc::memset(g(), dst, 0x141, 5).addr(), kBuffer);  // the low byte of the value
  // memset adds no terminator, so the rest of the earlier copy still follows the five letters.
  EXPECT_EQ(m.peek_str(kBuffer), "AAAAA, world");
  // memcpy of overlapping ranges moves the bytes as they were.
  libc::memcpy(g(), dst + 2, dst, 6);
  // The six bytes "AAAAA," move up by two. A plain forward byte loop would overwrite the comma at
  // byte 5 before reading it, and give "AAAAAAAAorld".
  EXPECT_EQ(m.peek_str(kBuffer), "AAAAAAA,orld");
  libc::memcpy(g(), dst, dst + 6, 6);
  // Here source and target only touch: bytes 6 to 11 go to 0 to 5.
  EXPECT_EQ(m.peek_str(kBuffer), "A,orldA,orld");
  // memcmp reads bytes unsigned, runs past terminators and stops at its count.
  EXPECT_EQ(libc::memcmp(g(), str("ab\0x"), str("ab\0y"), 3), 0);
  // The exact byte difference is expected, not just its sign: 65 - 44 = 21, from the first bytes
  // of "A,or" and ",orl".
  EXPECT_EQ(libc::memcmp(g(), dst, dst + 1, 4), 'A' - ',');
  EXPECT_GT(libc::memcmp(g(), str("\x80"), str("\x7f"), 1), 0);
  EXPECT_EQ(libc::memcmp(g(), str("abc"), str("abd"), 0), 0);
}

TEST_F(LibcStrings, NumbersAgreeWithTheHost) {
  // These all fit in 32 bits, because std::atoi is undefined beyond that; larger values get fixed
  // expectations below. A sign must stand right before a digit, so "- 5" and "+-3" give 0.
  for (const char* s : {"42", "-17", "+8", " \t\n12abc", "abc", "", "-", "- 5", "+-3", "007", "-0", "2147483647",
                        "-2147483648", "3.9", "  +1e3"}) {
    EXPECT_EQ(libc::atoi(g(), str(s)), std::atoi(s)) << '"' << s << '"';
  }
  // Beyond 32 bits: saturated, as the C library's 32-bit strtol gives it.
  EXPECT_EQ(libc::atoi(g(), str("2147483648")), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would not be
  // an int literal.
  EXPECT_EQ(libc::atoi(g(), str("-99999999999999999999")), -2147483647 - 1);

  // Among these are exponents without digits ("1e" is 1), overflow to infinity, underflow to zero,
  // the smallest subnormal and hexadecimal ("-0x1p4" is -16).
  for (const char* s : {"3.25",   " -0.5e2", "+.5",      "1e",     "1e+",
                        "12abc",  "abc",     "",         ".",      "-",
                        "- 1",    "+-1",     "1e400",    "-1e400", "1e-400",
                        "1e5000", "1e-5000", "4.9e-324", "inf",    "-Infinity",
                        "0x1A",   "0x",      "-0x1p4",   "0.1",    "123456789012345678901234567890",
                        "\n\v 7"}) {
    const f64 want = std::strtod(s, nullptr);
    const f64 got = libc::atof(g(), str(s));
    // Comparing the bytes demands the last bit of the rounding and also tells 0.0 from -0.0, which
    // == would take as equal.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << '"' << s << "\": " << got << " against " << want;
  }
  // NaN is tested apart because its sign and payload bits may differ between libraries.
  EXPECT_TRUE(std::isnan(libc::atof(g(), str("nan"))));
}

TEST_F(LibcStrings, ScansStopAtTheEndOfGuestRam) {
  // Four letters in the last four bytes of RAM, with no terminator before the end.
  const u32 tail = kGuestRamSize - 4;
  m.poke_bytes(tail, "abcd", 4);
  const Ptr<char> t(tail);
  EXPECT_EQ(libc::strlen(g(), t), 4u);
  EXPECT_EQ(libc::strcmp(g(), t, str("abcd")), 0);
  // The 'd' in the last byte is compared with the terminator of "abc", so the longer string is
  // greater.
  EXPECT_GT(libc::strcmp(g(), t, str("abc")), 0);
  EXPECT_EQ(libc::strcasecmp(g(), t, str("ABCD")), 0);
  EXPECT_EQ(libc::strstr(g(), t, str("cd")).addr(), tail + 2);
  // "cd" matches up to the last byte, and the 'e' would have to come from beyond RAM, so there is
  // no match.
  EXPECT_FALSE(libc::strstr(g(), t, str("cde")));
  EXPECT_EQ(libc::atoi(g(), t), 0);
  // Copying it stores the four letters and a terminator.
  libc::strcpy(g(), Ptr<char>(kBuffer), t);
  EXPECT_EQ(m.peek_str(kBuffer), "abcd");
}

TEST_F(LibcStrings, EveryFunctionIsRegisteredAtItsAddressAndFoundByName) {
  struct Entry {
    const char* name;
    u32 addr;
  } const entries[] = {
      {"memcpy", provisional::memcpy},
      {"memset", provisional::memset},
      {"memcmp", provisional::memcmp},
      {"strlen", provisional::strlen},
      {"strcpy", provisional::strcpy},
      {"strcmp", provisional::strcmp},
      {"strncmp", provisional::strncmp},
      {"strcasecmp", provisional::strcasecmp},
      {"strstr", provisional::strstr},
      {"atoi", provisional::atoi},
      {"atof", provisional::atof},
      {"sprintf", provisional::sprintf},
      {"snprintf", provisional::snprintf},
      {"vsprintf", provisional::vsprintf},
      {"vsnprintf", provisional::vsnprintf},
      {"printf", provisional::printf},
      {"__assert", provisional::__assert},
      {"malloc", provisional::malloc},
      {"calloc", provisional::calloc},
      {"free", provisional::free},
      {"inflateInit_", provisional::inflateInit_},
      {"inflate", provisional::inflate},
      {"inflateEnd", provisional::inflateEnd},
      {"zcalloc", provisional::zcalloc},
      {"zcfree", provisional::zcfree},
      {"memalign", provisional::memalign},
      {"operator_new", provisional::operator_new},
      {"operator_delete", provisional::operator_delete},
      {"powf", provisional::powf},
  };
  vlm_api_reset();
  vlm_syms_build();
  for (const Entry& e : entries) {
    // The table is checked in both directions, from address to index and name, then from name back
    // to address. EXPECT lets the loop go on, so one run reports each entry that is wrong.
    EXPECT_GE(func_index(e.addr), 0) << e.name;
    EXPECT_STREQ(func_name(e.addr), e.name);
    EXPECT_EQ(api_sym_addr(e.name), e.addr) << e.name;
  }
  EXPECT_EQ(api_sym_addr("g_LibcHeap"), provisional::g_LibcHeap);
  vlm_api_reset();
}

}  // namespace
