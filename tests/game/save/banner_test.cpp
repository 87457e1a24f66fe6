// The profile banner: the loaded-profile test and the line it draws.
#include <string>

#include "tests/game/save/save_fixture.h"

namespace {

class Banner : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    // The identity record is 56 bytes long; clearing it keeps one test's profile from showing in
    // the next.
    for (u32 i = 0; i < 56; i += 4) m.poke<u32>(g_ProfileIdentity.addr + i, 0);
  }
  void profile(const std::string& save, u64 tick, const std::string& short_name) {
    m.poke_str(g_ProfileIdentity.addr, save);
    g_ProfileIdentity->tick = tick;
    // The short name fills bytes 44 to 55, padded with zeros. At twelve characters it has no
    // terminator.
    for (u32 i = 0; i < 12; ++i)
      m.poke<u8>(g_ProfileIdentity.addr + 44 + i, i < short_name.size() ? static_cast<u8>(short_name[i]) : 0);
  }
  std::string line() {
    texts.clear();
    MsgText_Draw(g());
    EXPECT_EQ(texts.size(), 1u);
    if (texts.empty()) return "";
    // The text is compared with itself, so this checks only the other drawing arguments; callers
    // check the text.
    EXPECT_EQ(texts[0], (DrawnSaveText{texts[0].text, 3, 24, 21, 0xc8120800u}));
    return texts[0].text;
  }
};

TEST_F(Banner, LoadedOnlyWithASaveNameAndATick) {
  struct Case {
    const char* save;
    u64 tick;
    s32 loaded;
  };
  // A tick of 1 << 63 has a zero low half, so the test must look at all 64 bits.
  const Case cases[] = {{"", 0, 0}, {"SYSTEM00", 0, 0}, {"", 5, 0}, {"SYSTEM00", 1ull << 63, 1}, {"S", 1, 1}};
  for (const Case& c : cases) {
    profile(c.save, c.tick, "ACE");
    EXPECT_EQ(MsgText_Reset(g()), c.loaded) << c.save << " " << c.tick;
    if (!c.loaded) { EXPECT_EQ(line(), "L716"); }
  }
}

TEST_F(Banner, TheNumberIsTheHalvedWrappedSumBelow100Million) {
  struct Case {
    u64 tick;
    const char* number;
  };
  // The two 32-bit halves of the tick are added. In the second case 0x80000000 + 0x80000002 wraps
  // to 2, and half of that is 1.
  const Case cases[] = {
      {(u64{0x00000001} << 32) | 0xFFFFFFFF, "00000000"},  // the sum wraps to 0 before the halving
      {(u64{0x80000000} << 32) | 0x80000002, "00000001"},
      {0x00000000FFFFFFFEull, "47483647"},  // 2147483647 cut to eight digits
      {246, "00000123"},
  };
  for (const Case& c : cases) {
    profile("SYSTEM00", c.tick, "ACE");
    EXPECT_EQ(line(), std::string("L14ACE  L17") + c.number) << std::hex << c.tick;
  }
}

TEST_F(Banner, AShortNameOfTwelveBytesIsCutThere) {
  profile("SYSTEM00", 246, "ABCDEFGHIJKL");
  // Text planted right behind the record would show up in the line if the name were read past its
  // twelve bytes.
  m.poke_str(g_ProfileIdentity.addr + 56, "PAST-THE-RECORD");
  EXPECT_EQ(line(), "L14ABCDEFGHIJKL  L1700000123");
}

}  // namespace
