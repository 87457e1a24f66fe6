// The movie screen: where it leaves to by the screen it was entered from, the skip, the play
// mode and the chains; the unlock bit; the subtitle cues, each started once.
#include <cstring>

#include "game/engine/config/config.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/movie/movie.h"
#include "game/frontend/movie_screen.h"
#include "game/menu/font/font_service.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

constexpr u32 kMovieSubs = 0x09660000, kMovieSpeakers = 0x09670000;

class MovieScreen : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    movies = &m.fake(Seq_RequestMovie);
    m.fake(Movie_IsPlaying, [this](Game) -> s32 { return playing ? 1 : 0; });
    m.fake(VLM_Timer_DecByDeltaRounded);
    typed = &m.fake(Mes_DrawTyped);
    m.fake(Res_GetByName, [this](Game, Ptr<const char> name) -> u32 {
      looked_up.emplace_back(name.host());
      if (looked_up.back() == "movie_speakers") return kMovieSpeakers;
      return looked_up.back().rfind("movie_sub", 0) == 0 && subtitles_exist ? kMovieSubs : 0;
    });
    // Three cues: frame 10 text 100, frame 20 text 101, frame 20 text 101 again.
    m.poke<s16>(kMovieSubs + 2, 3);
    const std::pair<s16, s16> cues[] = {{10, 100}, {20, 101}, {20, 101}};
    for (u32 i = 0; i < 3; ++i) {
      m.poke<s16>(kMovieSubs + 16 + 16 * i + 2, cues[i].first);
      m.poke<s16>(kMovieSubs + 16 + 16 * i + 6, cues[i].second);
    }
  }
  // Entered with the request bytes {presence, 0, 0, 0, next, movie, arg, 0}.
  ObjectP enter(u8 presence, s8 next, s8 movie, s8 arg = 0) {
    g_Nav->request = NavRequest{presence, {}, 0, next, movie, arg, 0};
    return spawn(kScreenMovie, g_Nav.addr + 48);
  }
  MovieScreenWorkP work(ObjectP o) { return object_work<MovieScreenWork>(o); }
  void draw_at(ObjectP o, s32 frame) {
    *g_SeqMovieSkipCounter = frame;
    MovieScreen_Handler(g(), o, MSG_FRONT_DRAW, 0);
  }
  FakeCalls<s32>* movies = nullptr;
  FakeCalls<MesColourPairP, TypedMessageP>* typed = nullptr;
  bool playing = true, subtitles_exist = true;
  std::vector<std::string> looked_up;
};

TEST_F(MovieScreen, LeavesByWhereItWasEnteredFromThePlayModeAndTheChains) {
  using Args = std::array<u8, 8>;
  struct Case {
    const char* name;
    s8 from;
    u8 skipped;
    u8 play_mode;
    u8 presence;
    s8 movie;
    SeenRequest want;
  } const cases[] = {
      {"attract skipped", kScreenTitle, 1, 0, 6, 0, {kScreenTitle, {}}},
      {"attract played out", kScreenTitle, 0, 0, 6, 0, {5, {}}},
      {"campaign with its argument", kScreenCampaignMap, 0, 0, 6 | 8, 4, {13, Args{8, 0, 0, 0, 0, 0, 3, 0}}},
      {"campaign without", kScreenCampaignMap, 1, 0, 6, 4, {13, Args{8, 0, 0, 0, 0, 0, 0, 0}}},
      {"gallery", kScreenGallery, 1, 1, 6, 7, {kScreenGallery, {}}},
      {"play mode", 27, 0, 1, 6, 5, {5, {}}},
      {"chain a, 5", 27, 0, 0, 6, 5, {kScreenMovie, Args{6, 0, 0, 0, 5, 1, 0, 0}}},
      {"chain a, 6", 27, 0, 0, 6, 6, {kScreenMovie, Args{6, 0, 0, 0, 5, 2, 0, 0}}},
      {"chain a, 7", 27, 0, 0, 6, 7, {kScreenMovie, Args{6, 0, 0, 0, 5, 12, 0, 0}}},
      {"chain a, 12", 27, 0, 0, 6, 12, {kScreenMovie, Args{6, 0, 0, 0, 5, 3, 0, 0}}},
      {"chain b", 27, 0, 0, 6, 9, {kScreenMovie, Args{6, 0, 0, 0, 6, 11, 0, 0}}},
      {"no chain", 27, 0, 0, 6, 8, {5, {}}},
      {"past the chains", 27, 0, 0, 6, 13, {5, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    history({c.from});
    g_Config->play_mode = c.play_mode;
    requests.clear();
    playing = true;
    const ObjectP o = enter(c.presence, 5, c.movie, 3);
    EXPECT_EQ(std::get<0>(movies->calls.back()), c.movie);
    update(3);
    EXPECT_TRUE(requests.empty());  // nothing while the movie plays
    playing = false;
    *g_SeqMovieFadeCount = c.skipped;
    update(2);
    EXPECT_EQ(requests, (std::vector<SeenRequest>{c.want, c.want}));  // repeated until the session ends it
    Obj_Destroy(g(), mgr, o);
  }
  // A chain of the data that names another movie of chain A plays movie 0.
  *k_MovieChains[8 - 5] = kMovieChainA;
  history({27});
  g_Config->play_mode = 0;
  requests.clear();
  enter(6, 5, 8);
  playing = false;
  update();
  EXPECT_EQ(requests, (std::vector<SeenRequest>{{kScreenMovie, Args{6, 0, 0, 0, 5, 0, 0, 0}}}));
}

TEST_F(MovieScreen, PlayingAMovieUnlocksItsBit) {
  g_Config->unlock_flags = 0;
  enter(6, 17, 6);
  EXPECT_EQ(g_Config->unlock_flags, 1u << 6);
  enter(6, 17, 37);  // bit 37 & 31; past the subtitle table: no subtitles
  EXPECT_EQ(g_Config->unlock_flags, (1u << 6) | (1u << 5));
  EXPECT_TRUE(looked_up.empty());
}

TEST_F(MovieScreen, EachCueStartsOnceAsTheFramesPass) {
  const ObjectP o = enter(6, 5, 1);
  const MovieScreenWorkP w = work(o);
  EXPECT_EQ(w->subtitles, kMovieSubs);
  EXPECT_EQ(w->cues, kMovieSubs + 16);
  EXPECT_EQ(w->style, 2);  // movies 1 to 3
  EXPECT_EQ(w->lastCue, -1);
  const TypedMessageP block = g_MovieSubtitle.ptr();
  draw_at(o, 5);
  EXPECT_EQ(typed->count(), 1u);  // the empty block is drawn while its state is not 2
  EXPECT_EQ(block->record, 0);
  draw_at(o, 15);
  EXPECT_EQ(block->record, 100);
  EXPECT_STREQ(block->file, "mes_mv6001");
  const MovieStyle style = *k_MovieStyles[2];
  EXPECT_EQ(block->x, style.x);
  EXPECT_EQ(block->linger, style.linger);
  EXPECT_EQ(w->lastCue, 100);
  block->state = kTypedShowing;
  draw_at(o, 15);
  EXPECT_EQ(block->state, kTypedShowing);  // not started again
  draw_at(o, 40);
  EXPECT_EQ(block->record, 101);
  EXPECT_EQ(block->state, kTypedNew);
  block->state = kTypedShowing;
  draw_at(o, 41);  // the repeated cue and the passed ones stay as they are
  EXPECT_EQ(block->state, kTypedShowing);
  block->state = kTypedFinished;
  const size_t drawn = typed->count();
  draw_at(o, 42);
  EXPECT_EQ(typed->count(), drawn);  // a finished cue is not drawn
  // Destroying the screen closes the message window.
  Obj_SetState(g(), o, OBJ_DYING);
  update();
  EXPECT_EQ(help.back(), (std::pair<std::string, s32>{"", 0}));
}

TEST_F(MovieScreen, TheSpeakerSubtitlesAndAMissingResource) {
  const ObjectP o = enter(6, 5, 9);  // subtitle id 6042
  const TypedMessageP block = g_MovieSubtitle.ptr();
  EXPECT_EQ(work(o)->style, 1);
  EXPECT_STREQ(block->speakerFile, "mes_mv604_sp");
  EXPECT_EQ(block->speakerTable, kMovieSpeakers + 8);
  draw_at(o, 12);
  EXPECT_STREQ(block->file, "mes_mv604");
  subtitles_exist = false;
  const ObjectP bare = enter(6, 5, 2);
  EXPECT_EQ(work(bare)->subtitles, 0u);
  const size_t drawn = typed->count();
  draw_at(bare, 12);
  EXPECT_EQ(typed->count(), drawn);
}

}  // namespace
