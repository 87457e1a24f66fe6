// Character-code conversion: one-character decoders and encoders (including input cut short
// by the terminator), the string converters' byte budget and Shift-JIS mapping through small
// planted tables, lengths, error characters and the code predicates.
#include <string>
#include <vector>

#include "game/engine/text/utf.h"
#include "tests/support/game_machine.h"

namespace {

using Bytes = std::vector<u8>;
using Units = std::vector<u16>;

// Input and output lie 0x1000 bytes apart, so a test string may take up to 4096 bytes before it
// runs into the output.
constexpr u32 kIn = 0x09000000;
constexpr u32 kOut = 0x09001000;
// Holds a guest address, not text: the one-character functions read their position from here and
// store the advanced one back.
constexpr u32 kUtfPos = 0x09002000;
// Indexed by a 16-bit code with two bytes per entry, so the full table spans 0x20000 bytes and
// ends exactly where kUcsTable starts.
constexpr u32 kJisTable = 0x09100000;  // JIS code -> code point
constexpr u32 kUcsTable = 0x09120000;  // code point -> JIS code
// Marks output bytes that were not written. It works because 0xEE appears in no expected output of
// these tests.
constexpr u8 kSentinel = 0xEE;

// The UTF-8 and UTF-16 error characters differ by one, so a converter that took the wrong one of
// the two is caught.
constexpr s32 kErr8 = 0xFFFD;
constexpr s32 kErr16 = 0xFFFC;
constexpr u16 kErrSjis = 0x2129;  // a double-byte JIS code: 81 48

// Planted mappings: あ (JIS 0x2422), a plane-2 character (JIS 0xA321), and ASCII A and a.
constexpr u32 kPlane2Char = 0x4E02;
// One pair fills both directions. The tables store 16-bit entries, so ucs has to stay at or below
// 0xFFFF even though the field is wider.
struct Mapping {
  u16 jis;
  u32 ucs;
};
// What is left out matters too: JIS 0x2423 and U+3044 serve below as codes without an entry, so
// adding either here would break those tests.
constexpr Mapping k_mappings[] = {
    {0x2422, 0x3042}, {0xA321, kPlane2Char}, {0x41, 0x41}, {0x61, 0x61}, {kErrSjis, 0xFF1F}};

// Fixture that gives each test known error characters, small mapping tables and helpers to place
// input and read output in guest memory.
class Utf : public GameTest {
 protected:
  // Runs before each test, so a test may replace the error characters or the tables without
  // putting them back.
  void SetUp() override {
    *g_UtfErr8 = kErr8;
    *g_UtfErr16 = kErr16;
    *g_UtfErrSjis = kErrSjis;
    // For JIS 0x2422 and U+3042 this writes 0x3042 at 0x09100000 + 0x4844 and 0x2422 at 0x09120000
    // + 0x6084.
    for (const Mapping& mp : k_mappings) {
      m.poke<u16>(kJisTable + 2u * mp.jis, static_cast<u16>(mp.ucs));
      m.poke<u16>(kUcsTable + 2u * mp.ucs, mp.jis);
    }
    // Hands over guest addresses, not host pointers; the Shift-JIS string conversions find their
    // mappings through them.
    Utf_SetSjisTables(g(), kJisTable, kUcsTable);
  }
  Game g() { return m.game(); }

  // Adds no terminator: string tests must end their input with 0 themselves, or old bytes from an
  // earlier put are read on.
  void put(const Bytes& b) { m.poke_bytes(kIn, b.data(), b.size()); }
  // Chosen by the argument's type; places units two bytes apart, so a position in the text is
  // twice its index.
  void put(const Units& u) {
    for (size_t i = 0; i < u.size(); ++i) m.poke<u16>(kIn + 2 * static_cast<u32>(i), u[i]);
  }
  // Copies exactly n bytes and does not stop at a 0, so a test can also look at the terminator and
  // what lies behind it.
  Bytes out_bytes(u32 n) const {
    Bytes b(n);
    for (u32 i = 0; i < n; ++i) b[i] = m.peek<u8>(kOut + i);
    return b;
  }
  Units out_units(u32 n) const {
    Units u(n);
    for (u32 i = 0; i < n; ++i) u[i] = m.peek<u16>(kOut + 2 * i);
    return u;
  }
  // Covers 64 bytes, more than the largest budget of 32 passed to a converter here.
  void fill_out() {
    for (u32 i = 0; i < 64; ++i) m.poke<u8>(kOut + i, kSentinel);
  }
};

// ---- one character ------------------------------------------------------------------------

enum class Kind { Utf8, Utf16, Sjis };

// One decoder call: the input, the code it must return and how far it must move the position,
// which is as much part of the contract as the code.
struct DecodeCase {
  const char* what;
  Kind kind;
  Bytes bytes;  // UTF-16 cases: little-endian units
  u32 code;
  u32 consumed;  // bytes
};

// Low byte first, so 0xD83D becomes 3D D8. This lets UTF-16 cases share the byte field with the
// other two encodings.
Bytes le(Units u) {
  Bytes b;
  for (u16 x : u) b.push_back(static_cast<u8>(x)), b.push_back(static_cast<u8>(x >> 8));
  return b;
}

// An error still moves the position, so a string loop cannot hang on it, but it never steps over a
// terminator inside a character. For E3 00 82 only the lead is consumed; the next call then reads
// the 00 and the string ends.
TEST_F(Utf, DecodersReadOneCharacterAndStopAtTheTerminator) {
  // A Shift-JIS lead byte covers two rows and the trail picks one. Lead 82 stands for rows 3 and
  // 4; trail A0 is the second one from 9F, so row 4, cell 2, and adding 0x20 to each gives 0x2422.
  // Plane 2 codes add 0x8000, which turns row 3, cell 1 from 0x2321 into 0xA321.
  const DecodeCase cases[] = {
      {"ASCII", Kind::Utf8, {0x41, 0x42}, 0x41, 1},
      {"U+3042", Kind::Utf8, {0xE3, 0x81, 0x82, 0x41}, 0x3042, 3},
      {"U+0100", Kind::Utf8, {0xC4, 0x80}, 0x100, 2},
      {"U+10000", Kind::Utf8, {0xF0, 0x90, 0x80, 0x80}, 0x10000, 4},
      {"lone continuation", Kind::Utf8, {0x80, 0x41}, kErr8, 1},
      {"lead C0", Kind::Utf8, {0xC0, 0x80}, kErr8, 1},
      {"lead F5", Kind::Utf8, {0xF5, 0x80}, kErr8, 1},
      {"terminator", Kind::Utf8, {0x00, 0x41}, 0, 1},
      {"cut by the terminator after the lead", Kind::Utf8, {0xE3, 0x00, 0x82}, kErr8, 1},
      {"cut by the terminator after a continuation", Kind::Utf8, {0xF0, 0x90, 0x00, 0x80}, kErr8, 2},
      {"BMP unit", Kind::Utf16, le({0x3042, 0x41}), 0x3042, 2},
      {"surrogate pair", Kind::Utf16, le({0xD83D, 0xDE00}), 0x1F600, 4},
      {"lone low surrogate", Kind::Utf16, le({0xDC00, 0x41}), kErr16, 2},
      {"high surrogate then no low one", Kind::Utf16, le({0xD800, 0x41}), kErr16, 4},
      {"high surrogate then the terminator", Kind::Utf16, le({0xD800, 0x00, 0xDC00}), kErr16, 2},
      {"ASCII", Kind::Sjis, {0x41}, 0x41, 1},
      {"half-width katakana", Kind::Sjis, {0xB1}, 0xB1, 1},
      {"byte FD", Kind::Sjis, {0xFD}, 0xFD, 1},
      {"row 4 cell 2", Kind::Sjis, {0x82, 0xA0}, 0x2422, 2},
      {"row 1 cell 64", Kind::Sjis, {0x81, 0x80}, 0x2160, 2},
      {"row 63 cell 1", Kind::Sjis, {0xE0, 0x40}, 0x5F21, 2},
      {"plane 2 row 3 cell 1", Kind::Sjis, {0xF1, 0x40}, 0xA321, 2},
      {"plane 2 row 78 cell 94", Kind::Sjis, {0xF4, 0xFC}, 0xEE7E, 2},
      {"plane 2 row 94 cell 94", Kind::Sjis, {0xFC, 0xFC}, 0xFE7E, 2},
      {"byte 80", Kind::Sjis, {0x80, 0x41}, kErrSjis, 1},
      {"bad trail 7F", Kind::Sjis, {0x82, 0x7F}, kErrSjis, 2},
      {"bad trail FD", Kind::Sjis, {0x82, 0xFD}, kErrSjis, 2},
      {"lead then the terminator", Kind::Sjis, {0x82, 0x00, 0xA0}, kErrSjis, 1},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    put(c.bytes);
    // The decoder moved the position in the previous case, so it has to go back to the start of
    // the input.
    m.poke<u32>(kUtfPos, kIn);
    u32 code = 0;
    switch (c.kind) {
      case Kind::Utf8: code = Utf_DecodeUtf8(g(), Utf8Pos(kUtfPos)); break;
      case Kind::Utf16: code = Utf_DecodeUtf16(g(), Utf16Pos(kUtfPos)); break;
      // Shift-JIS uses the same position type as UTF-8, since both advance by single bytes.
      case Kind::Sjis: code = Utf_DecodeSjis(g(), Utf8Pos(kUtfPos)); break;
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(m.peek<u32>(kUtfPos) - kIn, c.consumed);
  }
}

// The code is 64 bits wide so that -5 and the unsigned values fit one field; the switch below
// narrows it to what each encoder takes.
struct EncodeCase {
  const char* what;
  Kind kind;
  s64 code;
  Bytes bytes;  // UTF-16 cases: little-endian units
};

// A code an encoder refuses comes out as the error character in that encoding: -5 gives U+FFFD as
// EF BF BD, and JIS 0xA221 gives 0x2129 as 81 48. The limits differ: 0x110000 is still written in
// UTF-8 but refused in UTF-16.
TEST_F(Utf, EncodersWriteOneCharacter) {
  const EncodeCase cases[] = {
      {"ASCII", Kind::Utf8, 0x41, {0x41}},
      {"U+07FF", Kind::Utf8, 0x7FF, {0xDF, 0xBF}},
      {"U+3042", Kind::Utf8, 0x3042, {0xE3, 0x81, 0x82}},
      {"U+10000", Kind::Utf8, 0x10000, {0xF0, 0x90, 0x80, 0x80}},
      {"above U+10FFFF: extended form", Kind::Utf8, 0x110000, {0xF4, 0x90, 0x80, 0x80}},
      {"five bytes", Kind::Utf8, 0x200000, {0xF8, 0x88, 0x80, 0x80, 0x80}},
      {"six bytes", Kind::Utf8, 0x7FFFFFFF, {0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}},
      {"negative: the error character", Kind::Utf8, -5, {0xEF, 0xBF, 0xBD}},
      {"BMP", Kind::Utf16, 0x3042, le({0x3042})},
      {"surrogate pair", Kind::Utf16, 0x1F600, le({0xD83D, 0xDE00})},
      {"a surrogate: the error character", Kind::Utf16, 0xD800, le({kErr16})},
      {"above U+10FFFF: the error character", Kind::Utf16, 0x110000, le({kErr16})},
      {"ASCII", Kind::Sjis, 0x41, {0x41}},
      {"half-width katakana", Kind::Sjis, 0xB1, {0xB1}},
      {"row 4 cell 2", Kind::Sjis, 0x2422, {0x82, 0xA0}},
      {"row 1 cell 64", Kind::Sjis, 0x2160, {0x81, 0x80}},
      {"row 63 cell 1", Kind::Sjis, 0x5F21, {0xE0, 0x40}},
      {"plane 2 row 3 cell 1", Kind::Sjis, 0xA321, {0xF1, 0x40}},
      {"plane 2 row 94 cell 94", Kind::Sjis, 0xFE7E, {0xFC, 0xFC}},
      {"plane 2 row 2: the error character", Kind::Sjis, 0xA221, {0x81, 0x48}},
      {"byte FD is no code to write", Kind::Sjis, 0xFD, {0x81, 0x48}},
      {"row byte 7F: the error character", Kind::Sjis, 0x7F21, {0x81, 0x48}},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Needed for each case, as bytes left by a longer earlier one would hide the sentinel checked
    // below.
    fill_out();
    m.poke<u32>(kUtfPos, kOut);
    switch (c.kind) {
      case Kind::Utf8: Utf_EncodeUtf8(g(), Utf8Out(kUtfPos), static_cast<s32>(c.code)); break;
      case Kind::Utf16: Utf_EncodeUtf16(g(), Utf16Out(kUtfPos), static_cast<u32>(c.code)); break;
      case Kind::Sjis: Utf_EncodeSjis(g(), Utf8Out(kUtfPos), static_cast<u16>(c.code)); break;
    }
    const u32 n = static_cast<u32>(c.bytes.size());
    EXPECT_EQ(m.peek<u32>(kUtfPos) - kOut, n);
    // Reads one byte more than expected: the sentinel there proves that the encoder adds neither a
    // terminator nor a surplus byte.
    EXPECT_EQ(out_bytes(n + 1), [&] {
      Bytes b = c.bytes;
      b.push_back(kSentinel);
      return b;
    }());
  }
}

// Swaps in unusual error characters and feeds codes that the encoders refuse, to see how the
// replacement itself is written.
TEST_F(Utf, ErrorCharactersOfEncodersAndTheirSingleByteForms) {
  // A Shift-JIS error character that is a single byte is written as one.
  Utf_SetSjisErrorChar(g(), 0xFE);
  m.poke<u32>(kUtfPos, kOut);
  // 0x7F7F has a row byte of 7F and so is no JIS code, which brings in the error character just
  // set.
  Utf_EncodeSjis(g(), Utf8Out(kUtfPos), 0x7F7F);
  EXPECT_EQ(m.peek<u32>(kUtfPos), kOut + 1);
  EXPECT_EQ(m.peek<u8>(kOut), 0xFE);

  // A negative UTF-8 error character has no encoding: nothing is written for a negative code.
  fill_out();
  Utf_SetUtf8ErrorChar(g(), -1);
  m.poke<u32>(kUtfPos, kOut);
  Utf_EncodeUtf8(g(), Utf8Out(kUtfPos), -7);
  // The position must stay put as well; moving it without writing would leave a gap in a string.
  EXPECT_EQ(m.peek<u32>(kUtfPos), kOut);
  EXPECT_EQ(m.peek<u8>(kOut), kSentinel);
}

// Walks both planes and takes each code that the predicate accepts through the encoder and back.
// The total at the end, 8836 + 2444 = 11280, guards the skip: a predicate that refused too much
// would otherwise make the loop pass with less work.
TEST_F(Utf, EveryDoubleByteCodeEncodesAndDecodesBack) {
  u32 valid = 0;
  for (u32 plane = 0; plane < 2; ++plane) {
    for (u32 row = 1; row <= 94; ++row) {
      for (u32 cell = 1; cell <= 94; ++cell) {
        // Row 1, cell 1 gives 0x2121 in the first plane and 0xA121 in the second.
        const u16 jis = static_cast<u16>(((row + 0x20) << 8 | (cell + 0x20)) + plane * 0x8000);
        if (!Utf_IsJisCode(g(), jis)) continue;
        ++valid;
        m.poke<u32>(kUtfPos, kOut);
        Utf_EncodeSjis(g(), Utf8Out(kUtfPos), jis);
        // ASSERT stops at the first bad code instead of reporting thousands.
        ASSERT_EQ(m.peek<u32>(kUtfPos), kOut + 2) << std::hex << jis;
        // Ends the pair with a terminator, so the decoder has nothing valid to read beyond it.
        m.poke<u8>(kOut + 2, 0);
        // The encoder left the position behind the pair; decoding has to start at its first byte
        // again.
        m.poke<u32>(kUtfPos, kOut);
        ASSERT_EQ(Utf_DecodeSjis(g(), Utf8Pos(kUtfPos)), jis);
      }
    }
  }
  // Plane 1 whole; plane 2 rows 1, 3, 4, 5, 8, 12-15, 78-94.
  EXPECT_EQ(valid, 94u * 94u + 26u * 94u);
}

// ---- strings ------------------------------------------------------------------------------

TEST_F(Utf, ConvertersKeepToTheBudgetAndTerminate) {
  // The size is in bytes and includes the two-byte terminator, while the result counts characters
  // without it. Size 8 holds three units and the terminator; in size 7 the odd byte is of no use,
  // so only two units fit; size 2 leaves an empty string.
  const Bytes abc = {'a', 'b', 'c', 0};
  struct Case {
    u32 size;
    s32 count;
    Units written;  // up to and with the terminator
  };
  for (const Case& c :
       {Case{8, 3, {'a', 'b', 'c', 0}}, Case{7, 2, {'a', 'b', 0}}, Case{6, 2, {'a', 'b', 0}}, Case{2, 0, {0}}}) {
    SCOPED_TRACE(c.size);
    put(abc);
    fill_out();
    EXPECT_EQ(Utf_Utf8ToUtf16(g(), Ptr<void>(kOut), c.size, Ptr<const void>(kIn)), c.count);
    EXPECT_EQ(out_units(static_cast<u32>(c.written.size())), c.written);
  }
  // Below the terminator's room nothing is written.
  fill_out();
  // A UTF-16 terminator takes two bytes, so a size of 1 is already too small; for UTF-8 below,
  // only 0 is.
  EXPECT_EQ(Utf_Utf8ToUtf16(g(), Ptr<void>(kOut), 1, Ptr<const void>(kIn)), 0);
  EXPECT_EQ(m.peek<u8>(kOut), kSentinel);
  EXPECT_EQ(Utf_Utf16ToUtf8(g(), Ptr<void>(kOut), 0, Ptr<const void>(kIn)), 0);
  EXPECT_EQ(m.peek<u8>(kOut), kSentinel);

  // A character whose bytes do not all fit is left out whole.
  put(Units{'a', 0x3042, 'b', 0});
  fill_out();
  // Conversion stops at the character that does not fit and does not skip it: 'b' would still have
  // fitted in the three bytes, yet the output is 'a' and the terminator.
  EXPECT_EQ(Utf_Utf16ToUtf8(g(), Ptr<void>(kOut), 3, Ptr<const void>(kIn)), 1);
  EXPECT_EQ(out_bytes(3), (Bytes{'a', 0, kSentinel}));
  // 1 + 3 + 1 bytes use up the budget of 5 exactly, so the same character now goes in and 'b' is
  // left out.
  EXPECT_EQ(Utf_Utf16ToUtf8(g(), Ptr<void>(kOut), 5, Ptr<const void>(kIn)), 2);
  EXPECT_EQ(out_bytes(5), (Bytes{'a', 0xE3, 0x81, 0x82, 0}));
  // A surrogate pair becomes one four-byte character.
  put(Units{0xD83D, 0xDE00, 0});
  EXPECT_EQ(Utf_Utf16ToUtf8(g(), Ptr<void>(kOut), 16, Ptr<const void>(kIn)), 1);
  EXPECT_EQ(out_bytes(5), (Bytes{0xF0, 0x9F, 0x98, 0x80, 0}));
}

// Each direction passes through the JIS code: UTF text is looked up in one table and encoded,
// Shift-JIS is decoded and looked up in the other.
TEST_F(Utf, ShiftJisConversionsGoThroughTheTables) {
  // 'A', あ, the plane-2 character, then U+1F600 (outside the BMP) and U+3044 (not in the table).
  const Bytes utf8 = {'A', 0xE3, 0x81, 0x82, 0xE4, 0xB8, 0x82, 0xF0, 0x9F, 0x98, 0x80, 0xE3, 0x81, 0x84, 'a', 0};
  put(utf8);
  fill_out();
  // The two characters without a mapping count like the others, each written as 81 48, which makes
  // six characters in ten bytes.
  EXPECT_EQ(Utf_Utf8ToSjis(g(), Ptr<void>(kOut), 32, Ptr<const void>(kIn)), 6);
  EXPECT_EQ(out_bytes(10), (Bytes{'A', 0x82, 0xA0, 0xF1, 0x40, 0x81, 0x48, 0x81, 0x48, 'a'}));
  EXPECT_EQ(m.peek<u8>(kOut + 10), 0);

  const Units utf16 = {'A', 0x3042, kPlane2Char, 0xD83D, 0xDE00, 0x3044, 'a', 0};
  put(utf16);
  fill_out();
  // Seven units give six characters, because the surrogate pair is decoded as one and replaced
  // once, not twice.
  EXPECT_EQ(Utf_Utf16ToSjis(g(), Ptr<void>(kOut), 32, Ptr<const void>(kIn)), 6);
  EXPECT_EQ(out_bytes(11), (Bytes{'A', 0x82, 0xA0, 0xF1, 0x40, 0x81, 0x48, 0x81, 0x48, 'a', 0}));

  // Back: 82 A1 (JIS 0x2423) has no entry and becomes the target's error character.
  const Bytes sjis = {'A', 0x82, 0xA0, 0xF1, 0x40, 0x82, 0xA1, 'a', 0};
  put(sjis);
  fill_out();
  EXPECT_EQ(Utf_SjisToUtf8(g(), Ptr<void>(kOut), 32, Ptr<const void>(kIn)), 5);
  EXPECT_EQ(out_bytes(12), (Bytes{'A', 0xE3, 0x81, 0x82, 0xE4, 0xB8, 0x82, 0xEF, 0xBF, 0xBD, 'a', 0}));
  fill_out();
  // Same input and count as above, but the unmapped code now becomes 0xFFFC, the error character
  // of the UTF-16 target.
  EXPECT_EQ(Utf_SjisToUtf16(g(), Ptr<void>(kOut), 32, Ptr<const void>(kIn)), 5);
  EXPECT_EQ(out_units(6), (Units{'A', 0x3042, kPlane2Char, static_cast<u16>(kErr16), 'a', 0}));

  // An error character of 0 ends the string at the first character without a mapping.
  Utf_SetSjisErrorChar(g(), 0);
  put(utf16);
  // U+1F600 is the fourth character and has no mapping, so the three before it remain and the
  // final 'a' is never reached.
  EXPECT_EQ(Utf_Utf16ToSjis(g(), Ptr<void>(kOut), 32, Ptr<const void>(kIn)), 3);
  EXPECT_EQ(out_bytes(6), (Bytes{'A', 0x82, 0xA0, 0xF1, 0x40, 0}));
  Utf_SetUtf16ErrorChar(g(), 0);
  put(sjis);
  EXPECT_EQ(Utf_SjisToUtf16(g(), Ptr<void>(kOut), 32, Ptr<const void>(kIn)), 3);
  EXPECT_EQ(out_units(4), (Units{'A', 0x3042, kPlane2Char, 0}));

  // The budget counts the Shift-JIS bytes: あ does not fit in the last byte.
  Utf_SetSjisErrorChar(g(), kErrSjis);
  // Undoes the 0 set above, so that the short result below can come only from the budget.
  put(utf8);
  // 'A', the two bytes of the next character and the terminator need 4 bytes, one more than the 3
  // given.
  EXPECT_EQ(Utf_Utf8ToSjis(g(), Ptr<void>(kOut), 3, Ptr<const void>(kIn)), 1);
  EXPECT_EQ(out_bytes(2), (Bytes{'A', 0}));
}

// Lengths come from decoding, so they depend on the error characters: a malformed sequence
// normally counts as one, but once its error character is 0 it looks like the end of the string.
TEST_F(Utf, LengthsCountDecodedCharacters) {
  put(Bytes{'a', 0xE3, 0x81, 0x82, 0x80, 'b', 0});
  EXPECT_EQ(Utf_Utf8Length(g(), Ptr<const void>(kIn)), 4);  // the lone 0x80 counts as one
  put(Bytes{'a', 0xE3, 0x81, 0});
  EXPECT_EQ(Utf_Utf8Length(g(), Ptr<const void>(kIn)), 2);  // a character cut by the terminator
  // The pair counts once and the lone low surrogate behind it once as an error, which with 'a'
  // makes three.
  put(Units{'a', 0xD83D, 0xDE00, 0xDC00, 0});
  EXPECT_EQ(Utf_Utf16Length(g(), Ptr<const void>(kIn)), 3);
  // Four characters from five bytes: 'a', the pair 82 A0, the half-width B1 and the invalid 80.
  put(Bytes{'a', 0x82, 0xA0, 0xB1, 0x80, 0});
  EXPECT_EQ(Utf_SjisLength(g(), Ptr<const void>(kIn)), 4);
  put(Bytes{0});
  EXPECT_EQ(Utf_SjisLength(g(), Ptr<const void>(kIn)), 0);

  // An error character of 0 ends the count at the first error.
  Utf_SetUtf8ErrorChar(g(), 0);
  // The same bytes gave 4 above; now the lone 0x80 decodes to 0 and the 'b' after it is not
  // counted.
  put(Bytes{'a', 0xE3, 0x81, 0x82, 0x80, 'b', 0});
  EXPECT_EQ(Utf_Utf8Length(g(), Ptr<const void>(kIn)), 2);
  Utf_SetUtf16ErrorChar(g(), 0);
  put(Units{'a', 0xDC00, 'b', 0});
  EXPECT_EQ(Utf_Utf16Length(g(), Ptr<const void>(kIn)), 1);
  Utf_SetSjisErrorChar(g(), 0);
  put(Bytes{'a', 0x80, 'b', 0});
  EXPECT_EQ(Utf_SjisLength(g(), Ptr<const void>(kIn)), 1);
}

// ---- settings, look-ups and predicates ------------------------------------------------------

TEST_F(Utf, SettersReturnThePreviousErrorCharacterAndTheDecodersUseTheNew) {
  EXPECT_EQ(Utf_SetUtf16ErrorChar(g(), 0x3F), kErr16);
  EXPECT_EQ(*g_UtfErr16, 0x3F);
  // A low surrogate without a high one before it is an error, so the decoder has to return the
  // value just set.
  put(Units{0xDC00, 0});
  m.poke<u32>(kUtfPos, kIn);
  EXPECT_EQ(Utf_DecodeUtf16(g(), Utf16Pos(kUtfPos)), 0x3Fu);

  EXPECT_EQ(Utf_SetUtf8ErrorChar(g(), 0x5F), kErr8);
  put(Bytes{0xFF, 0});
  m.poke<u32>(kUtfPos, kIn);
  EXPECT_EQ(Utf_DecodeUtf8(g(), Utf8Pos(kUtfPos)), 0x5Fu);

  EXPECT_EQ(Utf_SetSjisErrorChar(g(), 0x3F), kErrSjis);
  // Returns 0x3F, the value from the call before, which shows that the first call really stored
  // it.
  EXPECT_EQ(Utf_SetSjisErrorChar(g(), 0x40), 0x3F);

  // These two values are only stored and read back. No look-up follows in this test, so they need
  // not be addresses of real tables.
  Utf_SetSjisTables(g(), 0x1111, 0x2222);
  EXPECT_EQ(*g_SjisToUcsTable, 0x1111u);
  EXPECT_EQ(*g_UcsToSjisTable, 0x2222u);
}

// The last argument is what comes back when there is no entry; 7 is none of the planted values, so
// it cannot be mistaken for a mapping.
TEST_F(Utf, TableLookUpsFallBackWhereThereIsNoEntry) {
  EXPECT_EQ(Utf_SjisIndexToUcs(g(), 0x2422, 7), 0x3042u);
  EXPECT_EQ(Utf_SjisIndexToUcs(g(), 0x2423, 7), 7u);
  EXPECT_EQ(Utf_UcsToSjis(g(), 0x3042, 7), 0x2422);
  EXPECT_EQ(Utf_UcsToSjis(g(), 0x3044, 7), 7);
  // Above the BMP the table is not read: 0x13042 would alias あ's entry.
  EXPECT_EQ(Utf_UcsToSjis(g(), 0x13042, 7), 7);
}

TEST_F(Utf, Predicates) {
  struct Case {
    u32 v;
    s32 valid, bmp, scalar, jis, sjis;
  };
  // Valid means not negative as a signed number, so only 0xFFFFFFFF fails it. The last column also
  // accepts single-byte codes, such as 0x41 and 0xA0, which the JIS column refuses.
  const Case cases[] = {
      {0x00000041, 1, 1, 1, 0, 1}, {0x0000007F, 1, 1, 1, 0, 1}, {0x00000080, 1, 1, 1, 0, 0},
      {0x000000A0, 1, 1, 1, 0, 1}, {0x000000DF, 1, 1, 1, 0, 1}, {0x000000E0, 1, 1, 1, 0, 0},
      {0x00002121, 1, 1, 1, 1, 1}, {0x00007E7E, 1, 1, 1, 1, 1}, {0x00002021, 1, 1, 1, 0, 0},
      {0x0000217F, 1, 1, 1, 0, 0}, {0x000024A2, 1, 1, 1, 1, 1}, {0x0000A121, 1, 1, 1, 1, 1},
      {0x0000A221, 1, 1, 1, 0, 0}, {0x0000AC21, 1, 1, 1, 1, 1}, {0x0000AB21, 1, 1, 1, 0, 0},
      {0x0000ED21, 1, 1, 1, 0, 0}, {0x0000EE21, 1, 1, 1, 1, 1}, {0x0000D800, 1, 1, 0, 0, 0},
      {0x0000DFFF, 1, 1, 0, 0, 0}, {0x0000FFFF, 1, 1, 1, 0, 0}, {0x00010000, 1, 0, 1, 0, 1},
      {0x0010FFFF, 1, 0, 1, 0, 0}, {0x00110000, 1, 0, 0, 0, 1}, {0xFFFFFFFF, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.v);
    EXPECT_EQ(Utf_IsValidCode(g(), static_cast<s32>(c.v)), c.valid);
    EXPECT_EQ(Utf_IsValidCode2(g(), static_cast<s32>(c.v)), c.valid);
    EXPECT_EQ(Utf_IsInBmp(g(), c.v), c.bmp);
    EXPECT_EQ(Utf_IsUnicodeScalar(g(), c.v), c.scalar);
    // The JIS predicates take 16 bits.
    EXPECT_EQ(Utf_IsJisCode(g(), static_cast<u16>(c.v)), c.jis);
    // The cast drops the upper half: 0x00010000 and 0x00110000 both arrive as 0, which passes as a
    // single byte, while 0x0010FFFF arrives as 0xFFFF and fails.
    EXPECT_EQ(Utf_IsSjisCode(g(), static_cast<u16>(c.v)), c.sjis);
  }
}

}  // namespace
