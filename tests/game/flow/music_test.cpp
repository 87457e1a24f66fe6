// Background music and sound banks: sector paths from the archive's registry, the queued track
// start, music played from memory, the bank sets with and without the loading screen, the
// aircraft's bank, and the tables' bounds.
#include <string>
#include <tuple>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/loading/loading.h"
#include "game/flow/frame_driver.h"
#include "game/flow/music/music.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/stream_control.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Runs the music and bank functions with resource lookups and sound-engine calls faked, and
// compares the exact sequence of calls they make. The fixture's fakes add one line of text per
// call to a shared list, so a test checks arguments and order together and clears the list between
// steps. Two resources exist: a track record holding an offset and a size, and a music file that
// has both a data address and a registry entry. Other names resolve to nothing, which is how the
// tests reach the paths where no sound starts.
constexpr u32 kTrack = 0x09600000, kEntry = 0x09601000, kData = 0x09602000;

class Music : public GameTest {
 protected:
  void SetUp() override {
    m.poke<u32>(kTrack, 0x1000);      // the stream's offset in the archive's data
    m.poke<u32>(kTrack + 4, 0x5000);  // and its size
    // The word at byte 20 of the registry entry is the file's size: Bgm_PlayFromTable has to pass
    // this 0x3456 to Snd_AtracPlay as its last argument.
    m.poke<u32>(kEntry + 20, 0x3456);
    // Track 7 has to be asked for as bgm007.vag, with the number padded to three digits; a name
    // built differently gets 0 and nothing plays.
    m.fake(Res_GetByName, [](Game, Ptr<const char> name) -> u32 {
      const std::string n = name.host();
      return n == "bgm007.vag" ? kTrack : n == "bgm_hangar.at3" ? kData : 0;
    });
    m.fake(CDI_FindByName, [](Game, CdiRegistryP, Ptr<const char> name) -> CdiEntryP {
      return std::string(name.host()) == "bgm_hangar.at3" ? CdiEntryP(kEntry) : CdiEntryP();
    });
    m.fake(CDI_GetDataOffset, [](Game, CdiRegistryP) -> u32 { return 0x80000; });
    m.fake(Snd_StreamPlay, [this](Game, SndStreamCtlP, s32 stream, Ptr<const char> path) -> s32 {
      calls.push_back("play " + std::to_string(stream) + " " + path.host());
      return 0;
    });
    m.fake(Snd_StreamOpenByName, [this](Game, SndStreamCtlP, Ptr<const char> path, s32 p) -> s32 {
      calls.push_back("open " + std::string(path.host()) + " " + std::to_string(p));
      return 0;
    });
    m.fake(Snd_AtracPlay, [this](Game, SndStreamCtlP, s32 slot, u32 data, s32 size) -> s32 {
      calls.push_back("atrac " + std::to_string(slot) + " " + std::to_string(data) + " " + std::to_string(size));
      return 0;
    });
    m.fake(VLM_LoadingScreen_Loop_60Hz,
           [this](Game, Ptr<const char> name) { calls.push_back("screen " + std::string(name.host())); });
    // The returned handle 0x10A does not fit in a byte, so the aircraft test can see that the low
    // byte, 0x0A, is what gets remembered.
    m.fake(Snd_LoadBank, [this](Game, SndManagerP, Ptr<const char> name, u32 is_3d) -> u16 {
      calls.push_back("bank " + std::string(name.host()) + " " + std::to_string(is_3d));
      return 0x10A;
    });
  }
  // One line per faked call, its label first and its arguments after. Numbers are written in
  // decimal, so the expected atrac line is built with std::to_string from the hexadecimal
  // constants.
  std::vector<std::string> calls;
};

TEST_F(Music, TracksStartFromTheirSectorOnTheDisc) {
  // The 99 has no place in the Snd_StreamPlay call, which takes a stream and a path, while the 60
  // given to Bgm_PlayTrack comes through as the last argument of the open call.
  Bgm_PlayByName(m.game(), 7, 99);
  Bgm_PlayTrack(m.game(), 7, 60);
  // (0x80000 + 0x1000) / 2048 = 0x102.
  EXPECT_EQ(calls, (std::vector<std::string>{"play 0 disc0:/sce_lbn0x102_size0x5000",
                                             "open disc0:/sce_lbn0x102_size0x5000 60"}));
  calls.clear();
  Bgm_PlayByName(m.game(), 8, 0);  // no such resource: nothing starts
  Bgm_PlayTrack(m.game(), 8, 0);
  EXPECT_TRUE(calls.empty());
}

TEST_F(Music, TableMusicLoadsUnderTheScreenAndPlaysFromMemory) {
  // The loading screen gets the file's name. Playing looks the file up again: the data address
  // comes from Res_GetByName and the size from the entry that CDI_FindByName returns.
  Bgm_LoadWithScreen(m.game(), 2);
  Bgm_PlayFromTable(m.game(), 2);
  EXPECT_EQ(calls, (std::vector<std::string>{"screen bgm_hangar.at3",
                                             "atrac 0 " + std::to_string(kData) + " " + std::to_string(0x3456)}));
  calls.clear();
  // The name tables are 28 bytes, seven 4-byte names, so 6 is the last index and 7 the first one
  // refused.
  for (const s32 id : {-1, 7, 100}) {
    Bgm_LoadWithScreen(m.game(), id);
    Bgm_PlayFromTable(m.game(), id);
  }
  Bgm_PlayFromTable(m.game(), 3);  // not loaded: no music
  EXPECT_TRUE(calls.empty());
}

TEST_F(Music, BankSetsLoadInOrderWithOrWithoutTheScreen) {
  struct Case {
    s32 set, screen;
    std::vector<std::string> want;
  };
  // A screen is followed at once by its own bank, so set 5 gives screen, bank, screen, bank and
  // not two screens first. The table's 396 bytes are 33 sets of 12, so 32 is the last set and 33
  // loads nothing.
  const Case cases[] = {
      {0, 1, {"screen se_set00a", "bank se_set00a 1"}},  // its second name is null
      {5, 1, {"screen se_set05a", "bank se_set05a 1", "screen se_set05b", "bank se_set05b 1"}},
      {32, 0, {"bank se_set32a 1", "bank se_set32b 1"}},
      {33, 1, {}},
      {-1, 1, {}},
  };
  for (const Case& c : cases) {
    calls.clear();
    Load_SoundBankSet(m.game(), c.set, c.screen);
    EXPECT_EQ(calls, c.want) << c.set;
  }
}

TEST_F(Music, TheAircraftsBankIsRememberedAndTheRestPassesToTheSoundEngine) {
  u8 remembered = 0;
  // Aircraft 12 becomes the bank name se_ac12. The list holds the bank line alone, so this load
  // opens no loading screen.
  m.fake(Config_CurrentAircraft, [](Game, ConfigP) -> s8 { return 12; });
  m.fake(Config_SetByte325, [&](Game, ConfigP, u8 v) { remembered = v; });
  Load_AircraftSoundBank(m.game());
  EXPECT_EQ(calls, std::vector<std::string>{"bank se_ac12 1"});
  EXPECT_EQ(remembered, 0x0A);
  std::vector<std::tuple<std::string, s32, s32>> seen;
  m.fake(Snd_StreamStop, [&](Game, SndStreamCtlP, s32 frames) -> s32 {
    seen.emplace_back("stop", frames, 0);
    return 0;
  });
  m.fake(Snd_StreamReleaseHeld, [&](Game, SndStreamCtlP, s32 stream) -> s32 {
    seen.emplace_back("request stop", stream, 0);
    return 0;
  });
  // Bgm_Resume arrives here, at a fade of the music played from memory, with its 90 passed on as
  // the tick count.
  m.fake(Snd_AtracFadeOut, [&](Game, SndStreamCtlP, s32, s32 ticks) -> s32 {
    seen.emplace_back("fade", ticks, 0);
    return 0;
  });
  // Load_ReleaseSoundBanks takes nothing but the machine, so the flag 1 and the depth 3 come from
  // the function itself.
  m.fake(Snd_PopBanks, [&](Game, SndManagerP, u32 to_depth, s32 depth) -> s32 {
    seen.emplace_back("pop", static_cast<s32>(to_depth), depth);
    return 0;
  });
  Bgm_Stop(m.game(), 300);
  Bgm_RequestStop(m.game());
  Bgm_Resume(m.game(), 90);
  Load_ReleaseSoundBanks(m.game());
  EXPECT_EQ(seen, (std::vector<std::tuple<std::string, s32, s32>>{
                      {"stop", 300, 0}, {"request stop", 0, 0}, {"fade", 90, 0}, {"pop", 1, 3}}));
}

TEST(MusicRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Bgm_PlayByName),
      FUNCTION_AT(Bgm_PlayTrack),
      FUNCTION_AT(Bgm_Stop),
      FUNCTION_AT(Bgm_RequestStop),
      FUNCTION_AT(Bgm_LoadWithScreen),
      FUNCTION_AT(Bgm_PlayFromTable),
      FUNCTION_AT(Bgm_Resume),
      FUNCTION_AT(Load_AircraftSoundBank),
      FUNCTION_AT(Load_SoundBankSet),
      FUNCTION_AT(Load_ReleaseSoundBanks),
  });
  expect_data_at({
      {provisional::g_BgmStreamNames, "g_BgmStreamNames", 28},
      {provisional::g_BgmLoadNames, "g_BgmLoadNames", 28},
      {provisional::g_SoundBankSets, "g_SoundBankSets", 396},
      {provisional::k_BgmResourceFormat, "k_BgmResourceFormat", 16},
      {provisional::k_SectorPathFormat, "k_SectorPathFormat", 32},
      {provisional::k_AircraftBankFormat, "k_AircraftBankFormat", 16},
  });
}

}  // namespace
