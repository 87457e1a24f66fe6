// The sequence's movie requests: the post-flip start with the movie's sector path, volume and
// work area, and the per-frame skip check with START held.
#include <string>
#include <tuple>

#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/frame_driver.h"
#include "game/flow/movie/movie.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/sound/manager/stream_control.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kMovieRequestResource = 0x09600000;
constexpr u32 kMovieRequestPad = 0x09601000;

class MovieRequests : public GameTest {
 protected:
  void SetUp() override {
    m.poke<u32>(kMovieRequestResource, 0x3000);      // the stream's offset in the archive's data
    m.poke<u32>(kMovieRequestResource + 4, 0x9000);  // and its size
    m.fake(Res_GetByName, [this](Game, Ptr<const char> name) -> u32 {
      names.push_back(name.host());
      return names.back() == "demo2.pmf" ? kMovieRequestResource : 0;
    });
    m.fake(CDI_GetDataOffset, [](Game, CdiRegistryP) -> u32 { return 0x100000; });
    m.fake(CDI_HeapOp, [](Game, CdiRegistryP, s32 mode, u32) -> u32 { return mode == 1 ? 0x09300000 : 0; });
    m.fake(Config_GetMusicVolume, [this](Game, ConfigP) -> s8 { return music_volume; });
    m.poke<f32>(k_SndMusicVolumeDivisor.addr, 15.0f);  // the music's full scale: options 0..15
    starts = &m.fake(Movie_Start, [this](Game, Ptr<const char> path, u32, u32) -> s32 {
      started_path = path.host();
      return 0;
    });
    m.fake(Input_GetPadRecord, [](Game, InputStateP, s32, s32, PadRecordP) { return PadRecordP(kMovieRequestPad); });
    m.fake(Input_GetMask, [](Game, InputStateP) -> u32 { return 0xFFFFFFFF; });
    fades = &m.fake(Fade_Start);
    m.fake(os::sceKernelPowerTick);
  }
  // Calls the skip check as the play thread would, once per frame, until it stops the movie or
  // `frames` calls have been made; the number of the call that stopped it, or 0.
  s32 play(s32 frames) {
    for (s32 i = 1; i <= frames; ++i)
      if (Seq_MovieSkipCheck(m.game()) != 0) return i;
    return 0;
  }
  std::vector<std::string> names;
  std::string started_path;
  s8 music_volume = 15;
  FakeCalls<Ptr<const char>, u32, u32>* starts = nullptr;
  FakeCalls<FadeP, u8, f32>* fades = nullptr;
};

TEST_F(MovieRequests, TheStartRunsOnceAfterTheFlipFromTheMoviesSector) {
  *g_SeqMovieSkipCounter = 55;
  Seq_RequestMovie(m.game(), 3);
  EXPECT_EQ(*g_SeqMovieSkipCounter, -1);
  EXPECT_EQ(*g_SeqMovieIndex, 3);
  EXPECT_EQ(g_Gfx->postFlipCall, GAME_FN_TYPE(Seq_StartMovie)::addr);
  *g_SeqMovieFadeCount = 9;

  Seq_StartMovie(m.game());
  EXPECT_EQ(names, std::vector<std::string>{"demo2.pmf"});
  // (0x100000 + 0x3000) / 2048 = 0x206.
  EXPECT_EQ(started_path, "disc0:/sce_lbn0x206_size0x9000");
  ASSERT_EQ(starts->count(), 1u);
  EXPECT_EQ(std::get<1>((*starts)[0]), 0x09300000u);
  EXPECT_EQ(std::get<2>((*starts)[0]), GAME_FN_TYPE(Seq_MovieSkipCheck)::addr);
  EXPECT_EQ(*g_movieVolume, 0x8000);  // the full music volume is the output's full volume
  EXPECT_EQ(*g_SeqMovieFadeCount, 0);
  EXPECT_EQ(g_Gfx->postFlipCall, 0u);

  // An index outside the name table, or a movie the archive does not hold, starts nothing and
  // still clears the slot.
  for (const s32 index : {kMovieNames, -1, 0}) {
    Seq_RequestMovie(m.game(), index);
    Seq_StartMovie(m.game());
    EXPECT_EQ(g_Gfx->postFlipCall, 0u);
  }
  EXPECT_EQ(starts->count(), 1u);
}

// The movie's volume follows the music volume option on the music's own scale; a byte past the
// option's range (from a save) plays at the output's largest volume or silent, never at one the
// output refuses.
TEST_F(MovieRequests, TheVolumeFollowsTheMusicOptionWithinTheOutputsRange) {
  struct Case {
    s8 option;
    s32 volume;
  };
  for (const Case c : {Case{15, 0x8000}, Case{10, 21845}, Case{0, 0}, Case{20, 0x8000}, Case{-1, 0}}) {
    music_volume = c.option;
    Seq_RequestMovie(m.game(), 3);
    Seq_StartMovie(m.game());
    EXPECT_EQ(*g_movieVolume, c.volume) << static_cast<s32>(c.option);
  }
}

TEST_F(MovieRequests, StartHeldSkipsAtThe122ndFramePlusTheFade) {
  m.poke<u32>(kMovieRequestPad, PAD_START);  // held, not newly pressed
  Seq_RequestMovie(m.game(), 0);
  EXPECT_EQ(play(400), 122 + 40);
  ASSERT_EQ(fades->count(), 1u);
  EXPECT_EQ(std::get<1>((*fades)[0]), 1);
  EXPECT_EQ(*g_SeqMovieSkipCounter, -1);  // until the next movie's first frame
}

TEST_F(MovieRequests, AMovieShorterThan122FramesCannotBeSkipped) {
  m.poke<u32>(kMovieRequestPad, PAD_START);
  Seq_RequestMovie(m.game(), 0);
  EXPECT_EQ(play(121), 0);
  EXPECT_EQ(fades->count(), 0u);
  EXPECT_EQ(*g_SeqMovieSkipCounter, 120);
  m.poke<u32>(kMovieRequestPad, 0);  // without START the movie plays on
  EXPECT_EQ(play(300), 0);
}

TEST_F(MovieRequests, EveryAddressIsRegistered) {
  expect_functions_at({FUNCTION_AT(Seq_RequestMovie), FUNCTION_AT(Seq_StartMovie), FUNCTION_AT(Seq_MovieSkipCheck)});
  EXPECT_EQ(GAME_FN_TYPE(Seq_RequestMovie)::addr, 0x0880abacu);
  expect_data_at({
      {provisional::g_SeqMovieIndex, "g_SeqMovieIndex", 4},
      {provisional::g_SeqMovieSkipCounter, "g_SeqMovieSkipCounter", 4},
      {provisional::g_SeqMovieFadeCount, "g_SeqMovieFadeCount", 1},
      {provisional::g_SeqMovieNames, "g_SeqMovieNames", 4 * kMovieNames},
      {provisional::k_MovieResourceFormat, "k_MovieResourceFormat", 16},
      {provisional::k_MoviePathFormat, "k_MoviePathFormat", 32},
  });
}

TEST(MovieRequestsStart, TheCounterLoadsAsMinusOne) {
  GameMachine m;
  EXPECT_EQ(*g_SeqMovieSkipCounter, -1);
}

}  // namespace
