// The configuration block: every one-field accessor on its field, the start-up values, the
// system-language cases and the play clock.
#include "game/engine/config/config.h"
#include "game/multiplayer/net_stats.h"
#include "tests/support/game_machine.h"

namespace {

// Runs the configuration functions against guest memory and checks the bytes they leave in the
// block at g_Config. Two tables of guest addresses drive the one-byte and halfword accessors
// through raw calls, while the indexed and word accessors are called by name. The derived start-up
// fixture fills the block with garbage and plants the inputs of Config_InitFromSystem, so that
// written and untouched fields can be told apart. The clock test steps Config_TickClock through a
// fake time source. The tests share c and at(), which reach the same block by member and by byte
// offset.
class Config : public GameTest {
 protected:
  Game g() { return m.game(); }
  ConfigP c = g_Config.ptr();
  u32 at(u32 offset) const { return g_Config.addr + offset; }
};

// ---- accessors ------------------------------------------------------------------------------

enum class Width { S8, U8, S16, U16 };

// The call goes by guest address with a u32 result, so the upper bits of the register stay
// visible; a call through the function's own narrow return type could hide a wrong extension.
struct Getter {
  const char* name;
  u32 offset;
  Width width;
  u32 addr;
};
struct Setter {
  const char* name;
  u32 offset;
  u32 addr;
};

#define GET(fn, off, w) \
  Getter { #fn, off, Width::w, GAME_FN_TYPE(fn)::addr }
#define SET(fn, off) \
  Setter { #fn, off, GAME_FN_TYPE(fn)::addr }

// The width states the extension expected: only +337 and +338 are zero-extended, all the other
// rows are sign-extended.
const Getter k_getters[] = {
    GET(Config_GetPlayMode, 320, S8),     GET(Config_GetDifficulty, 321, S8), GET(Config_GetByte322, 322, S8),
    GET(Config_GetByte327, 327, S8),      GET(Config_GetMissionId, 328, S8),  GET(Config_GetByte329, 329, S8),
    GET(Config_CurrentAircraft, 330, S8), GET(Config_CurrentColour, 331, S8), GET(Config_Language, 332, S8),
    GET(Config_GetByte333, 333, S8),      GET(Config_GetFlag336, 336, S8),    GET(Config_GetByte337, 337, U8),
    GET(Config_GetWord338, 338, U16),     GET(Config_GetByte340, 340, S8),    GET(Config_GetShort288, 288, S16),
    GET(Config_GetShort290, 290, S16),    GET(Config_GetShort292, 292, S16),  GET(Config_GetByte7052, 7052, S8),
    GET(Config_GetByte7053, 7053, S8),    GET(Config_GetByte7054, 7054, S8),  GET(Config_GetByte7055, 7055, S8),
    GET(Config_GetByte7056, 7056, S8),    GET(Config_GetByte7057, 7057, S8),  GET(Config_GetByte7058, 7058, S8),
    GET(Config_GetMusicVolume, 7059, S8), GET(Config_GetByte7060, 7060, S8),  GET(Config_GetByte7061, 7061, S8),
};
// No width is needed because each of these stores one byte. +325 and +335 have a setter here but
// no getter above.
const Setter k_setters[] = {
    SET(Config_SetPlayMode, 320),  SET(Config_SetByte325, 325),   SET(Config_SetByte327, 327),
    SET(Config_SetMissionId, 328), SET(Config_SetByte329, 329),   SET(Config_SetAircraft, 330),
    SET(Config_SetColour, 331),    SET(Config_SetByte333, 333),   SET(Config_SetByte335, 335),
    SET(Config_SetFlag336, 336),   SET(Config_SetByte7052, 7052), SET(Config_SetByte7053, 7053),
    SET(Config_SetByte7054, 7054), SET(Config_SetByte7055, 7055), SET(Config_SetByte7056, 7056),
    SET(Config_SetByte7057, 7057), SET(Config_SetByte7058, 7058), SET(Config_SetMusicVolume, 7059),
    SET(Config_SetByte7060, 7060), SET(Config_SetByte7061, 7061),
};
#undef GET
#undef SET

TEST_F(Config, EveryGetterReadsItsFieldWithItsExtension) {
  for (const Getter& e : k_getters) {
    SCOPED_TRACE(e.name);
    // The two words cover offset-1 to offset+4 and overlap the field, so they must be written
    // before it. A read of the wrong width or place then picks up 0x11 bytes.
    m.poke<u32>(at(e.offset - 1), 0x11111111);
    m.poke<u32>(at(e.offset + 1), 0x11111111);
    const bool half = e.width == Width::S16 || e.width == Width::U16;
    if (half) {
      // Both test values have their top bit set, otherwise signed and unsigned reads would agree:
      // 0xC350 extends to 0xFFFFC350 or 50000, and 200 to 0xFFFFFFC8 or 200.
      m.poke<u16>(at(e.offset), 0xC350);  // 50000
    } else {
      m.poke<u8>(at(e.offset), 200);
    }
    // The whole of v0, as a guest caller sees it.
    const u32 v0 = call_guest<u32(ConfigP)>(g(), e.addr, c);
    switch (e.width) {
      case Width::S8: EXPECT_EQ(v0, 0xFFFFFFC8u); break;  // -56
      case Width::U8: EXPECT_EQ(v0, 200u); break;
      case Width::S16: EXPECT_EQ(v0, 0xFFFFC350u); break;
      case Width::U16: EXPECT_EQ(v0, 50000u); break;
    }
    m.poke<u32>(at(e.offset - 1), 0);
    m.poke<u32>(at(e.offset + 1), 0);
  }
}

TEST_F(Config, EverySetterStoresTheLowByteOfItsFieldOnly) {
  for (const Setter& e : k_setters) {
    SCOPED_TRACE(e.name);
    // Guard bytes on both sides. A halfword store of 0x123456C8 would put 0x56 at offset+1, and a
    // word store would also reach the two bytes after it.
    m.poke<u8>(at(e.offset - 1), 0x5A);
    m.poke<u8>(at(e.offset + 1), 0x5A);
    call_guest<void(ConfigP, u32)>(g(), e.addr, c, 0x123456C8);  // a full word in a1
    EXPECT_EQ(m.peek<u8>(at(e.offset)), 0xC8);
    EXPECT_EQ(m.peek<u8>(at(e.offset - 1)), 0x5A);
    EXPECT_EQ(m.peek<u8>(at(e.offset + 1)), 0x5A);
    m.poke<u8>(at(e.offset - 1), 0);
    m.poke<u8>(at(e.offset + 1), 0);
  }
}

TEST_F(Config, WordsIndexedBytesGridAircraftOptionsAndUnlockWords) {
  m.poke<u32>(at(264), 777);
  Config_ClearSessionWord(g(), c);
  EXPECT_EQ(c->play_clock, 0u);
  // The two session calls work on different fields: the clear zeroes play_clock, while the set
  // writes clock_stop, the word that halts the clock in the last test.
  Config_SetSessionWord(g(), c, 0xCAFEF00D);
  EXPECT_EQ(c->clock_stop, 0xCAFEF00Du);

  // Option bytes by a signed index: -1 reaches the byte before +7062.
  m.poke<u8>(at(7061), 0xF0);
  EXPECT_EQ(Config_GetOptionByte7062(g(), c, -1), -16);
  Config_SetOptionByte7062(g(), c, 1, 9);
  EXPECT_EQ(m.peek<u8>(at(7063)), 9);
  Config_SetOptionByte7064(g(), c, 15, 17);
  EXPECT_EQ(m.peek<u8>(at(7079)), 17);
  // The grid has 16 bytes to a row, so row 1, column 3 is byte 1 × 16 + 3 = 19. The getter
  // sign-extends, hence 0xFE comes back as -2.
  Config_SetOptionGrid(g(), c, 1, 3, 0xFE);
  EXPECT_EQ(m.peek<u8>(at(7080 + 19)), 0xFE);
  EXPECT_EQ(Config_GetOptionGrid(g(), c, 1, 3), -2);

  // Aircraft options: ids 24..30 only; others give -1 whatever lies where they would read.
  for (u32 o = 900; o < 1000; ++o) m.poke<u8>(at(o), 0x80);
  // An option lies at 810 + 5 × id + option, so id 26, option 2 is +942. Ids 23 and 31 would read
  // +925 and +965, both inside the 0x80 fill, and would give -128 without the range check. 280 is
  // 256 + 24, which a check of the low byte alone would let through.
  m.poke<u8>(at(810 + 5 * 26 + 2), 7);
  EXPECT_EQ(Config_GetAircraftOption(g(), c, 26, 2), 7);
  EXPECT_EQ(Config_GetAircraftOption(g(), c, 24, 0), -128);
  for (s32 id : {23, 31, -1, 280}) EXPECT_EQ(Config_GetAircraftOption(g(), c, id, 0), -1) << id;

  // The unlock word of aircraft 5 (+860).
  m.poke<u16>(at(860), 0x0102);
  // The result is the masked bits and not a 0 or 1: 0x0102 & 0x0003 = 2. Callers may only test it
  // against zero.
  EXPECT_EQ(Config_TestUnlock(g(), c, 5, 0x0003), 2u);
  EXPECT_EQ(Config_TestUnlock(g(), c, 5, 0x0010), 0u);
  Config_SetUnlock(g(), c, 5, 0x8010);
  EXPECT_EQ(m.peek<u16>(at(860)), 0x8112);
  Config_ClearUnlock(g(), c, 5, 0x0102);
  EXPECT_EQ(m.peek<u16>(at(860)), 0x8010);
  // The words of aircraft 4 and 6 must not change, as the words are two bytes apart from +850.
  EXPECT_EQ(m.peek<u16>(at(858)), 0);
  EXPECT_EQ(m.peek<u16>(at(862)), 0);

  m.poke<u32>(0x09000000, 0xA1B2C3D4);
  EXPECT_EQ(Rec_GetHead(g(), Ptr<const u32>(0x09000000)), 0xA1B2C3D4u);
}

// ---- start-up -------------------------------------------------------------------------------

constexpr u32 kCaseBase = 0x089c8f00;  // case addresses of the language switch, 8 apart by rank

// Supplies what start-up reads from outside the block: the option bytes, the language switch
// table, the system time and the system language.
class ConfigStartup : public Config {
 protected:
  void SetUp() override {
    // Every byte of the block starts as garbage, so that the test sees what start-up writes.
    for (u32 o = 0; o < sizeof(GameConfig); ++o) m.poke<u8>(at(o), 0xAB);
    // Start-up copies these 16 bytes to +7064..+7079, so the field table expects 0x40 at the first
    // and 0x4F at the last.
    for (u32 i = 0; i < 16; ++i) m.poke<u8>(k_ConfigOptionBlock.addr + i, static_cast<u8>(0x40 + i));
    // Cases by rank: language 0 .. 6 at ranks 0..6, the default at rank 7. System language 0
    // takes rank 1, 1 takes rank 0, 8 and 9 the default.
    const u32 ranks[10] = {1, 0, 2, 3, 4, 5, 6, 6, 7, 7};
    // For example, system language 2 has rank 2 and jumps to 0x089c8f10. The ten entries hold
    // eight distinct words, since 6 and 7 share a case and so do 8 and 9.
    for (u32 i = 0; i < 10; ++i) m.poke<u32>(g_ConfigLanguageTable.addr + 4 * i, kCaseBase + 8 * ranks[i]);
    m.fake(os::sceKernelGetSystemTime, [](Game, Ptr<u64> t) -> s32 {
      *t = 0x0000000712345678ull;
      return 0;
    });
    // Id 8 is the system language parameter. The value is read through this at call time, so a
    // test can change system_language between runs.
    m.fake(os::sceUtilityGetSystemParamInt, [this](Game, u32 id, Ptr<s32> v) -> s32 {
      EXPECT_EQ(id, 8u);
      *v = system_language;
      return 0;
    });
    clears = &m.fake(NetStats_ClearSavedTotals);
  }
  // System language 1 takes rank 0, which stores game language 0; the start-value table relies on
  // this at +332.
  s32 system_language = 1;
  FakeCalls<ConfigP>* clears = nullptr;
};

TEST_F(ConfigStartup, LeavesTheStartValues) {
  m.spy({Config_SetDefaults.addr, Config_ResetProgress.addr, Config_ResetPlayerSetup.addr,
         Config_InitCampaignBlock.addr, Config_SetMissionId.addr});
  Config_InitFromSystem(g(), c);
  using S = std::vector<u32>;
  // Order and repeats both count: Config_InitCampaignBlock appears five times, although four
  // blocks are compared below.
  EXPECT_EQ(m.spied, (S{Config_InitCampaignBlock.addr, Config_SetDefaults.addr, Config_ResetProgress.addr,
                        Config_InitCampaignBlock.addr, Config_InitCampaignBlock.addr, Config_InitCampaignBlock.addr,
                        Config_ResetPlayerSetup.addr, Config_InitCampaignBlock.addr, Config_SetMissionId.addr}));
  ASSERT_EQ(clears->count(), 1u);
  EXPECT_EQ(std::get<0>((*clears)[0]), c);

  struct Field {
    u32 offset;
    u32 size;
    u32 value;
  };
  // The rows probe the edges of the filled ranges. The long sum is +4988, byte 24 of 32-byte
  // record 30 in group 3, where a group is 31 records (992 bytes); +1052 is the same byte of the
  // first record. +872 is 850 + 2 × 11, the unlock word of the aircraft stored at +330. +568 is
  // the first byte past the campaign block at +472.
  const Field fields[] = {
      {0, 1, 0xFF},
      {255, 1, 0xFF},
      {256, 4, 0},
      {260, 4, 0x12345678},
      {264, 4, 0},
      {268, 4, 0},
      {276, 4, 1},
      {280, 4, 0},
      {284, 2, 0},
      {288, 2, 0},
      {290, 2, 0},
      {292, 2, 0},
      {294, 2, 0},
      {296, 1, 4},
      {300, 4, 0},
      {320, 1, 0},
      {321, 1, 0},
      {322, 1, 0},
      {327, 1, 0},
      {328, 1, 0},
      {329, 1, 1},
      {330, 1, 11},
      {332, 1, 0},
      {333, 1, 0},
      {334, 1, 255},
      {336, 1, 0},
      {337, 1, 0},
      {338, 2, 0},
      {340, 1, 0},
      {768, 4, 0},
      {832, 4, 0},
      {836, 4, 0},
      {850, 2, 0},
      {872, 2, 3},
      {1028, 4, 0},
      {1052, 1, 4},
      {1028 + 992 * 3 + 32 * 30 + 24, 1, 4},
      {1028 + 992 * 3 + 32 * 30 + 25, 1, 0},
      {5124, 4, 0},
      {6084, 4, 0},
      {7016, 4, 0},
      {7052, 1, 0},
      {7058, 1, 0},
      {7059, 1, 15},
      {7060, 1, 15},
      {7061, 1, 15},
      {7062, 1, 0},
      {7064, 1, 0x40},
      {7079, 1, 0x4F},
      {7080, 1, 0},
      {7111, 1, 0},
      // the fields start-up leaves alone
      {325, 1, 0xAB},
      {331, 1, 0xAB},
      {335, 1, 0xAB},
      {341, 1, 0xAB},
      {568, 1, 0xAB},
      {764, 1, 0xAB},
  };
  for (const Field& f : fields) {
    const u32 v = f.size == 1   ? m.peek<u8>(at(f.offset))
                  : f.size == 2 ? m.peek<u16>(at(f.offset))
                                : m.peek<u32>(at(f.offset));
    EXPECT_EQ(v, f.value) << "+" << f.offset;
  }
  // The four campaign blocks: the fill, with +4, +5, +59 and +63 left alone.
  for (u32 b : {472u, 7112u, 7208u, 7304u}) {
    SCOPED_TRACE(b);
    // Here 0xAB marks a byte the fill skips, not a value it writes.
    const u8 expected[96] = {
        0,    0,    0,    0,    0xAB, 0xAB, 1,    4,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 4,    4,    4,    4,
        4,    4,    4,    4,    4,    4,    4,    4,    4,    4,    4,    4,    4,    4,    4,    4,
        4,    4,    4,    4,    4,    4,    4,    4,    4,    4,    4,    0xAB, 0,    0,    0,    0xAB,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    };
    const u8 ab = b == 472 ? 0xAB : 0;  // inside the progress area the untouched bytes were cleared
    for (u32 i = 0; i < 96; ++i) {
      // Byte +4, for instance, must still be 0xAB in the block at +472 but 0 in the one at +7112.
      const u8 want = expected[i] == 0xAB ? ab : expected[i];
      EXPECT_EQ(m.peek<u8>(at(b + i)), want) << "+" << i;
    }
  }
}

TEST_F(ConfigStartup, SystemLanguageGoesThroughTheCasesByRank) {
  // -1 ends in the default like 10 and 11, so the bound check treats the value as unsigned.
  const std::pair<s32, u8> cases[] = {{0, 1}, {1, 0}, {2, 2},  {6, 6},  {7, 6},
                                      {8, 1}, {9, 1}, {10, 1}, {11, 1}, {-1, 1}};
  for (auto [system, game] : cases) {
    system_language = system;
    Config_InitFromSystem(g(), c);
    EXPECT_EQ(c->language, game) << system;
  }
  // Values above 9 never read the table: a broken table does not matter to them.
  m.poke<u32>(g_ConfigLanguageTable.addr, 0x12345678);
  system_language = 10;
  Config_InitFromSystem(g(), c);
  EXPECT_EQ(c->language, 1);
}

TEST_F(ConfigStartup, ATableWithoutTheEightCasesEndsTheRun) {
  // Entry 8 keeps rank 7, so the table now has nine distinct words. Language 2 has an intact
  // entry, 0x089c8f10, yet the run still ends: the table is checked as a whole, not only the entry
  // in use. EXPECT_DEATH runs the call in a child process.
  m.poke<u32>(g_ConfigLanguageTable.addr + 4 * 9, kCaseBase + 8 * 8);  // a ninth distinct word
  system_language = 2;
  EXPECT_DEATH(Config_InitFromSystem(g(), c), "UNKNOWN INDIRECT TARGET 089c8f10 from 089c8ddc");
}

// ---- the play clock -------------------------------------------------------------------------

TEST_F(Config, PlayClockStopsWrapsAndTheFrameCounterStops) {
  u32 now = 0;
  auto& reads = m.fake(os::sceKernelGetSystemTimeLow, [&now](Game) { return now; });
  // Sets the fake time first, because Config_TickClock reads it during the call.
  auto tick = [&](u32 t) {
    now = t;
    Config_TickClock(g(), c);
  };
  c->clock_stop = 1;
  c->clock_last = 100;
  tick(1000);
  EXPECT_EQ(c->play_clock, 0u);
  EXPECT_EQ(c->clock_last, 1000u);  // follows the time while stopped
  tick(5000);
  // Zero in clock_stop lets the clock run again. The last tick left clock_last at 5000, so the
  // next one credits 5600 - 5000 = 600.
  Config_SetSessionWord(g(), c, 0);
  tick(5600);  // the stopped time is not credited
  EXPECT_EQ(c->play_clock, 600u);
  // The distance is counted as (0xFFFFFFFF - last) + now = 0xFF + 0x100 = 0x1FF, one less than the
  // true 0x200.
  c->clock_last = 0xFFFFFF00;
  tick(0x100);  // wrapped: 0x200 less the microsecond lost
  EXPECT_EQ(c->play_clock, 600u + 0x1FF);
  // One time read and one frame per tick, the two stopped ticks included: clock_stop holds back
  // play_clock but not the frame counter.
  EXPECT_EQ(reads.count(), 4u);
  EXPECT_EQ(c->frame_counter, 4u);

  // One below the limit, so the first tick reaches it and the second must leave it there.
  c->frame_counter = 1'079'999'969;
  tick(0x200);
  EXPECT_EQ(c->frame_counter, 1'079'999'970u);
  tick(0x300);
  EXPECT_EQ(c->frame_counter, 1'079'999'970u);
  // Read as signed this would be -16 and would count up, so the case also pins the comparison as
  // unsigned; nor is the value pulled down to the limit.
  c->frame_counter = 0xFFFFFFF0;  // beyond the limit (save data): stays
  tick(0x400);
  EXPECT_EQ(c->frame_counter, 0xFFFFFFF0u);
}

}  // namespace
