// The configuration tokenizer on texts of key lines, and the reader that fills the mix-group,
// preset, voice-limit and 3D tables from the configuration text.
#include <string>
#include <vector>

#include "tests/game/sound/sound_fixture.h"

namespace {

class Tokenizer : public SoundTest {
 protected:
  SndCfgStateP st{kSndScratch};
  Ptr<const char> str(u32 a) const { return Ptr<const char>(a); }
  s32 open(const std::string& text) {
    m.poke_str(kSndText, text);
    return SndCfg_Open(g(), st, str(kSndText), k_SndCfgEndMarker);
  }
  // Key strings live after the text.
  Ptr<const char> key(const std::string& k) {
    m.poke_str(kSndText + 0x10000, k);
    return str(kSndText + 0x10000);
  }
  std::string token(const std::string& k, s32 j) {
    const Ptr<char> t = SndCfg_Token(g(), st, key(k), j);
    return t ? m.peek_str(t.addr()) : std::string("<missing>");
  }
};

TEST_F(Tokenizer, ParsesTextsToTheirResultsAndEntryCounts) {
  std::string many;
  for (int i = 0; i < 130; ++i) many += "k" + std::to_string(i) + " = " + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::string text;
    s32 result;
    s32 count;
  } cases[] = {
      {"values, commas and a comment", "volume = 1, 2 ,3 / note\n#END\n", 0, 1},
      {"no spaces around =", "volume=1\n#END\n", 2, 0},
      {"= not alone", "volume =1\n#END\n", 2, 0},
      {"comment and empty lines skipped", "/ comment\n\n   \nk = v\n#END\n", 0, 1},
      {"slash inside a key", "a/b = c\n#END\n", 0, 1},
      {"CR LF line ends", "k = v\r\n#END\r\n", 0, 1},
      {"duplicate key keeps the lines before", "a = 1\nk = 1\nk = 2\n#END\n", 1, 2},
      {"lines after the marker are not read", "a = 1\n#END\nb = 2\n", 0, 1},
      {"a text without its marker stops at its end", "a = 1\nb = 2", 0, 2},
      {"the 128th entry ends the parse", many + "#END\n", kSndCfgTableFull, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(open(c.text), c.result);
    EXPECT_EQ(st->count, c.count);
  }
  // A full table keeps its first 128 lines.
  open(many + "#END\n");
  EXPECT_EQ(token("k127", 0), "127");
  EXPECT_EQ(SndCfg_HasKey(g(), st, key("k128")), 0);
}

TEST_F(Tokenizer, AnswersTokensCountsAndRawValues) {
  ASSERT_EQ(open("volume = 1, 2 ,3 / note\na/b = c\nk = v\r\npair = x y\n#END\n"), 0);
  EXPECT_EQ(SndCfg_TokenCount(g(), st, key("volume")), 3);
  EXPECT_EQ(token("volume", 0), "1");
  EXPECT_EQ(token("volume", 1), "2");
  EXPECT_EQ(token("volume", 2), "3");
  EXPECT_EQ(SndCfg_TokenInt(g(), st, key("volume"), 2), 3);
  EXPECT_EQ(m.peek_str(SndCfg_RawValue(g(), st, key("volume")).addr()), " 1, 2 ,3 / note");
  EXPECT_EQ(token("a/b", 0), "c");
  EXPECT_EQ(token("k", 0), "v");
  EXPECT_EQ(m.peek_str(SndCfg_RawValue(g(), st, key("k")).addr()), " v");
  // j = −2 is the key itself; a value past the last is the token buffer holding "".
  EXPECT_EQ(token("pair", -2), "pair");
  const Ptr<char> past = SndCfg_Token(g(), st, key("pair"), 5);
  EXPECT_EQ(past.addr(), st.addr() + 5120);
  EXPECT_EQ(m.peek_str(past.addr()), "");
  EXPECT_EQ(SndCfg_Find(g(), st, key("k")).addr(), st.addr() + 2 * 40);
  // A missing key.
  EXPECT_EQ(SndCfg_HasKey(g(), st, key("nope")), 0);
  EXPECT_EQ(SndCfg_TokenCount(g(), st, key("nope")), -1);
  EXPECT_FALSE(SndCfg_Token(g(), st, key("nope"), 0));
  EXPECT_EQ(SndCfg_TokenInt(g(), st, key("nope"), 0), 0);
  // Opening again starts from an empty table; the second entry point is the same.
  EXPECT_EQ(SndCfg_OpenBase(g(), st, str(kSndText), k_SndCfgEndMarker), 0);
  EXPECT_EQ(st->count, 4);
  EXPECT_EQ(SndCfg_Open(g(), st, Ptr<const char>{}, k_SndCfgEndMarker), 0);
  EXPECT_EQ(st->count, 0);
}

TEST_F(Tokenizer, CutsOverlongKeysTokensAndRawValuesToTheirBuffers) {
  const std::string long_key(40, 'k');
  const std::string long_value(600, 'v');
  // A guard word after the state: nothing is written past it.
  m.poke<u32>(st.addr() + sizeof(SndCfgState), 0xfeedface);
  ASSERT_EQ(open(long_key + " = " + long_value + "\nshort = " + long_value + "\n#END\n"), 0);
  EXPECT_EQ(m.peek_str(st.addr()), std::string(31, 'k'));
  EXPECT_EQ(token("short", 0), std::string(511, 'v'));
  EXPECT_EQ(m.peek_str(SndCfg_RawValue(g(), st, key("short")).addr()), " " + std::string(510, 'v'));
  EXPECT_EQ(m.peek<u32>(st.addr() + sizeof(SndCfgState)), 0xfeedfaceu);
}

class Reader : public SoundTest {};

TEST_F(Reader, FillsGroupsPresetsLimitsAnd3DParameters) {
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "1 ";
  const std::string text =
      "// mix groups\n"
      "MIX0 = NONE, 100, 64, NONE\n"
      "MIX1 = GRP0, 50, 80, FX2\n"
      "MIX3 = GRP1 25 40 XX3\n"
      "MIX4 = GRP31 10 64 FX33\n"
      "MIX5 = GRPab 10 64 FX0\n"
      "FXP2 = 12, 0.5, 3f\n"
      "FXP3 = " +
      forty +
      "\n"
      "LIM4 = 4\n"
      "LIM5 = 99\n"
      "3D_FAR = 7.5\n"
      "#END\n";
  // g_SndCfg3D is written whole; the groups, presets and limits are cleared first.
  g_SndCfgLimits[9]->maximum = 77;
  ASSERT_EQ(read_config(text), 0);
  const auto grp = [](s32 n) { return g_SndCfgGroups[n]; };
  EXPECT_EQ(grp(0)->defined, 1u);
  EXPECT_EQ(grp(0)->parent, -1);
  EXPECT_FLOAT_EQ(grp(0)->volume, 1.0f);
  EXPECT_EQ(grp(0)->pan, 64);
  EXPECT_EQ(grp(0)->preset, -1);
  EXPECT_EQ(grp(1)->parent, 0);
  EXPECT_FLOAT_EQ(grp(1)->volume, 0.5f);
  EXPECT_EQ(grp(1)->pan, 80);
  EXPECT_EQ(grp(1)->preset, 1);
  EXPECT_EQ(grp(2)->defined, 0u);
  EXPECT_EQ(grp(3)->parent, 1);
  EXPECT_EQ(grp(3)->preset, -1);  // not the preset prefix: no preset, no error
  EXPECT_EQ(grp(4)->parent, 31);
  EXPECT_EQ(grp(4)->preset, -1);  // FX33 names no preset
  EXPECT_EQ(grp(5)->parent, 0);   // the prefix and letters: atoi gives 0
  EXPECT_EQ(grp(5)->preset, -1);  // FX0 names no preset
  // Presets: integers, and floats' bits for tokens with '.' or 'f'.
  const Ptr<SndEffectPreset> p = g_SndCfgPresets[1];
  EXPECT_EQ(p->defined, 1u);
  EXPECT_EQ(p->size, 12);
  EXPECT_EQ(p->values[0], 12u);
  EXPECT_EQ(as_float(p->values[1]), 0.5f);
  EXPECT_EQ(as_float(p->values[2]), 3.0f);
  EXPECT_EQ(g_SndCfgPresets[0]->defined, 0u);
  EXPECT_EQ(g_SndCfgPresets[2]->size, 128);  // 40 values keep 32
  // Limits: the maximum, at most 32.
  EXPECT_EQ(g_SndCfgLimits[4]->defined, 1u);
  EXPECT_EQ(g_SndCfgLimits[4]->maximum, 4);
  EXPECT_EQ(g_SndCfgLimits[5]->maximum, 32);
  EXPECT_EQ(g_SndCfgLimits[9]->defined, 0u);
  EXPECT_EQ(g_SndCfgLimits[9]->maximum, 0);
  // 3D parameters: the one given, and the defaults (three share one float).
  const f32 expected[6] = {1.0f, 7.5f, 1.0f, 3.0f, 4.0f, 1.0f};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(g_SndCfg3D->values[k], expected[k]) << k;
  // The address functions.
  EXPECT_EQ(SndCfg_GroupTable(g()).addr(), 0x08b96a94u);
  EXPECT_EQ(SndCfg_PresetTable(g()).addr(), 0x08b96c94u);
  EXPECT_EQ(SndCfg_LimitTable(g()).addr(), 0x08b97d94u);
  EXPECT_EQ(SndCfg_3DParams(g()).addr(), 0x08b97e94u);
  EXPECT_EQ(SndLib_ConfigShutdown(g()), 0);
}

TEST_F(Reader, StopsAtABadGroupLineWithItsCode) {
  struct Case {
    const char* name;
    const char* groups;
    s32 result;
    s32 groups_filled;  // groups 0.. defined before the stop
  } cases[] = {
      {"root with a parent", "MIX0 = GRP1 100 64 NONE\n", kSndErrRootParent, 0},
      {"root with a preset", "MIX0 = NONE 100 64 FX1\n", kSndErrRootPreset, 0},
      {"parent without the prefix", "MIX0 = NONE 100 64 NONE\nMIX1 = XYZ0 100 64 NONE\n", kSndErrParent, 1},
      {"parent 32", "MIX0 = NONE 100 64 NONE\nMIX1 = GRP32 100 64 NONE\n", kSndErrParent, 1},
      {"negative parent", "MIX0 = NONE 100 64 NONE\nMIX1 = GRP-1 100 64 NONE\n", kSndErrParent, 1},
      {"no root line is accepted", "MIX1 = GRP0 100 64 NONE\n", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_SndCfg3D->values[0] = 42.0f;
    const s32 r = read_config(std::string(c.groups) + "FXP1 = 1 2 3\nLIM0 = 3\n#END\n");
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(g_SndCfgGroups[0]->defined, c.groups_filled >= 1 ? 1u : 0u);
    if (r != 0) {
      // Nothing after the bad group is read; the 3D parameters keep what they held.
      EXPECT_EQ(g_SndCfgPresets[0]->defined, 0u);
      EXPECT_EQ(g_SndCfgLimits[0]->defined, 0u);
      EXPECT_EQ(g_SndCfg3D->values[0], 42.0f);
    } else {
      EXPECT_EQ(g_SndCfgGroups[1]->defined, 1u);
      EXPECT_EQ(g_SndCfgLimits[0]->maximum, 3);
    }
  }
  // The offending parent is stored before the test.
  read_config("MIX0 = NONE 100 64 NONE\nMIX1 = GRP32 100 64 NONE\n#END\n");
  EXPECT_EQ(g_SndCfgGroups[1]->parent, 32);
}

}  // namespace
