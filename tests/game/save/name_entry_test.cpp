// The name filter, the 8-bit text in both directions and the wide-string builder.
#include <string>
#include <vector>

#include "game/engine/text/utf.h"
#include "game/save/name_entry.h"
#include "tests/support/game_machine.h"

namespace {

constexpr u32 kName = 0x09100000, kText = 0x09110000, kCursor = 0x09120000, kBlock = 0x09130000;

class NameEntry : public GameTest {
 protected:
  Game g() { return m.game(); }
  void wide(u32 at, const std::u16string& s) {
    for (size_t i = 0; i <= s.size(); ++i) m.poke<u16>(at + 2 * static_cast<u32>(i), i < s.size() ? s[i] : 0);
  }
  std::u16string wide_at(u32 at) const {
    std::u16string s;
    for (u32 a = at; m.peek<u16>(a) != 0; a += 2) s.push_back(m.peek<u16>(a));
    return s;
  }
  s32 check(const std::u16string& name) {
    wide(kName, name);
    return Name_CheckWords(g(), kName);
  }
};

TEST_F(NameEntry, TheWordFilter) {
  struct Case {
    std::u16string name;
    s32 accepted;
  };
  const Case cases[] = {
      {u"", 0},           {u"   ", 0},           {u"\t \n", 0},  {u" ACE", 1},
      {u"damn", 0},       {u"GODDAMNIT", 0},     {u"xCrApx", 0},  // a leading star: anywhere
      {u"Devilish", 0},   {u"THEDEVIL", 1},      {u"devil", 0},   // a trailing star only: at the start
      {u"admin", 0},      {u"Administrator", 1}, {u"ADMIN2", 1},  // no star: the whole name
      {u"I HATE YOU", 0}, {u"I HATE IT", 1},     {u"YOU", 1},     // both fragments together
      {u"\u00E4damn", 0}, {u"Ren\u00E9", 1},                      // bytes past ASCII are normalised too
  };
  for (const Case& c : cases) EXPECT_EQ(check(c.name), c.accepted) << std::string(c.name.begin(), c.name.end());
}

TEST_F(NameEntry, APatternCoreIsCutAt15Characters) {
  m.poke_str(k_NameFilterText.addr, "*ABCDEFGHIJKLMNOPQRST*");
  (*g_NameFilterWords)[0] = k_NameFilterText.addr;
  (*g_NameFilterWords)[1] = 0;
  EXPECT_EQ(check(u"xxABCDEFGHIJKLMOxx"), 1);
  EXPECT_EQ(check(u"xxABCDEFGHIJKLMNOxx"), 0);
}

TEST_F(NameEntry, EightBitTextRoundTrips) {
  // U+20AC and the other Windows-1252 characters, Latin-1 letters and a control code.
  const std::u16string name = u"\u20AC \u0152\u0153\u0178 \u00E9\u00FF \u0081 \u2019";
  wide(kName, name);
  Utf_Utf16ToUtf8(g(), Ptr<void>(kText), 256, Ptr<const void>(kName));
  Save_ConvertNameToLatin(g(), kText);
  EXPECT_EQ(m.peek<u8>(kText), 0x80);
  EXPECT_EQ(m.peek<u8>(kText + 2), 0x8C);
  EXPECT_EQ(m.peek<u8>(kText + 7), 0xFF);
  Save_ConvertPlayerName(g(), kText, 256);
  Utf_Utf8ToUtf16(g(), Ptr<void>(kName), 256, Ptr<const void>(kText));
  EXPECT_EQ(wide_at(kName), name);
  // A unit past 255 that the table lacks keeps its low byte.
  EXPECT_EQ(name_latin_code(0x3042), 0x42);
}

TEST_F(NameEntry, ConvertingBackReadsAt255Bytes) {
  for (u32 i = 0; i < 400; ++i) m.poke<u8>(kText + i, 'A');
  m.poke<u8>(kText + 400, 0);
  Save_ConvertPlayerName(g(), kText, 1024);
  EXPECT_EQ(m.peek_str(kText), std::string(255, 'A'));
}

TEST_F(NameEntry, TheWideStringBuilder) {
  for (u32 i = 0; i < 64; i += 4) m.poke<u32>(kBlock + i, 0xFFFFFFFF);
  Save_ClearNameBlock(g(), kCursor, kBlock, 64);
  EXPECT_EQ(m.peek<u32>(kCursor), kBlock);
  wide(kName, u"ACE");
  Save_AppendWideString(g(), kCursor, kName);
  wide(kName, u" / 7");
  Save_AppendWideString(g(), kCursor, kName);
  EXPECT_EQ(m.peek<u32>(kCursor), kBlock + 14);
  EXPECT_EQ(wide_at(kBlock), u"ACE / 7");
  EXPECT_EQ(m.peek<u32>(kBlock + 60), 0u);
}

}  // namespace
