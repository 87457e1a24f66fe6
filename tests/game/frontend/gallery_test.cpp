// The gallery: a movie chosen and the visit after it that reopens the path, the pair windows'
// targets, the track list's music, and the back-outs.
#include "game/engine/config/config.h"
#include "game/frontend/gallery.h"
#include "game/frontend/menu_cursor.h"
#include "game/sound/manager/stream_control.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

// Plays the windows' side of the gallery: choose and back_out change the window model first and
// then report to the screen's handler. A failed ASSERT in them leaves the helper, not the test.
class Gallery : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    m.fake(Snd_StreamIsBusy, [this](Game, SndStreamCtlP, s32) -> u16 { return stream_busy ? 1 : 0; });
    // The root opens 134 (whose two entries open 135), 136, the movies and the tracks; entry 3 is a leaf.
    opens = {{{133, 0}, 134}, {{134, 0}, 135}, {{134, 1}, 135}, {{133, 1}, 136}, {{133, 2}, 137}, {{133, 4}, 138}};
    // Bits 4 to 10 free movies 0 to 6, one bit each. Bits 30 and 31 are set as well; the back-out
    // test leaves them out and finds root entries 2 and 4 greyed.
    g_Config->unlock_flags = 0xC00007F0;
  }
  // The window chooses entry e: its child opens and the screen gets the report.
  void choose(ObjectP screen, s32 id, s32 e) {
    const ObjectP w = open_window(id);
    ASSERT_TRUE(w) << id;
    window(w.addr()).cursor = e;
    const auto next = opens.find({id, e});
    // The child is open and linked before the report goes out, so the screen can already find it
    // while it handles the choice.
    if (next != opens.end()) window(w.addr()).child = Menu_OpenChild(g(), w, next->second, -1, -1, 0, 0, 0).addr();
    report(screen, w, kWndEventChoice, e);
  }
  // The window closes and reports the back-out.
  void back_out(ObjectP screen, s32 id) {
    const ObjectP w = open_window(id);
    ASSERT_TRUE(w) << id;
    // close_window leaves the parent's link as it is; once cleared here, the parent can open a
    // child again.
    for (auto& [o, other] : windows)
      if (other.child == w.addr()) other.child = 0;
    close_window(w.addr());
    report(screen, w, kWndEventCancel, -1);
  }
  void report(ObjectP screen, ObjectP w, s32 kind, s32 e) {
    // The record lives in a guest stack frame that lasts until this method returns, long enough
    // for the direct handler call below.
    GuestFrame frame(g());
    const ChildResultP r = frame.alloc<ChildResult>();
    *r = ChildResult{w.addr(), kind, 0, static_cast<s16>(e)};
    Gallery_Handler(g(), screen, MSG_CHILD_RESULT, r.addr());
  }
  void draw(ObjectP screen) { Gallery_Handler(g(), screen, MSG_FRONT_DRAW, 0); }
  MusicSelectWorkP work() { return g_MusicSelectWork.ptr(); }
  bool stream_busy = false;
};

TEST_F(Gallery, AMovieGoesToTheMovieScreenAndTheNextVisitReopensItsPath) {
  // Three visits on one machine: the first reaches the movies by hand, the later two rely on what
  // the gallery remembered. Steps of 3 let k - 3 name the previous choice, so the second visit
  // expects cursor 0 and the third cursor 3.
  for (s32 k : {0, 3, 6}) {
    SCOPED_TRACE(k);
    requests.clear();
    const ObjectP screen = spawn(kScreenGallery);
    update();
    const ObjectP root = open_window(133);
    ASSERT_TRUE(root);
    EXPECT_EQ(window(root.addr()).flags & 0x80000000u, 0x80000000u);
    if (k == 0) {
      EXPECT_EQ(work()->menuState, kGalleryMenu);
      EXPECT_EQ(window(root.addr()).item_flags[2], 0u);
      EXPECT_EQ(window(root.addr()).item_flags[4], 0u);
      choose(screen, 133, 2);
    }
    update();
    const ObjectP movies = open_window(137);
    ASSERT_TRUE(movies);
    EXPECT_EQ(window(movies.addr()).cursor, k == 0 ? 0 : k - 3);  // the reopened cursor
    for (s32 e = 0; e < kGalleryMovieEntries; ++e) EXPECT_EQ(window(movies.addr()).item_flags[e], 0u);
    EXPECT_EQ(window(open_window(140).addr()).bg_row, kGalleryPictureRow + window(movies.addr()).cursor);
    choose(screen, 137, k);
    update(4);
    EXPECT_FALSE(open_window(133));
    EXPECT_FALSE(open_window(137));
    ASSERT_FALSE(requests.empty());
    // Byte 5 is k + 4, so the visits give 4, 7 and 10. The first request is the one compared,
    // since the faked navigation leaves the screen running and it may ask again.
    EXPECT_EQ(requests[0],
              (SeenRequest{kScreenMovie, std::array<u8, 8>{6, 0, 0, 0, 17, static_cast<u8>(k + 4), 0, 0}}));
    Obj_Destroy(g(), mgr, screen);
    close_windows();
    update();
  }
  // Two entries for three visits: on the first, the helper reports the choice straight to the
  // screen, past the window function that fills this list.
  EXPECT_EQ(chosen, (std::vector<std::pair<s32, s32>>{{133, 2}, {133, 2}}));  // the replays
}

TEST_F(Gallery, ThePairWindowsAndTheRootLeafChooseTheirTargets) {
  // The first two cases swap the entries: 2 × the one in 134 plus the one in 135 gives 2 for 1, 0
  // and 1 for 0, 1, so mixing up the two windows would fail.
  struct Case {
    std::vector<std::pair<s32, s32>> path;
    s32 target;
  } const cases[] = {
      {{{133, 0}, {134, 1}, {135, 0}}, 2},
      {{{133, 0}, {134, 0}, {135, 1}}, 1},
      {{{133, 1}, {136, 1}}, 5},
      {{{133, 3}}, 7},
  };
  for (const Case& c : cases) {
    // The visited mark is cleared along with the requests, so that a case does not start on the
    // path of the case before it.
    requests.clear();
    *g_MusicSelectVisited = 0;
    const ObjectP screen = spawn(kScreenGallery);
    update();
    for (auto [id, e] : c.path) choose(screen, id, e);
    update(4);
    ASSERT_FALSE(requests.empty()) << c.target;
    EXPECT_EQ(requests[0].screen, static_cast<s32>(*k_GalleryTargets[c.target]));
    EXPECT_EQ(work()->target, c.target);
    Obj_Destroy(g(), mgr, screen);
    close_windows();
    update();
  }
}

TEST_F(Gallery, TheTrackListPlaysStopsAndBacksOut) {
  const ObjectP screen = spawn(kScreenGallery);
  update();
  choose(screen, 133, 4);
  EXPECT_EQ(work()->menuState, kGalleryTracks);
  const ObjectP tracks = open_window(138);
  // Of the two bits under the mask, 0x2000000 has to be set and 0x1000000 clear.
  EXPECT_EQ(window(tracks.addr()).flags & 0x3000000u, 0x2000000u);
  draw(screen);
  EXPECT_EQ(help.back().second, 5671);
  Menu_SetCursor(g(), g_Config.ptr(), kGalleryTrackCursor, 5);
  confirm = true;
  update();
  // The same confirm on the same track now becomes Bgm_PlayTrack, because the stream reports busy;
  // with an idle stream it was Bgm_PlayByName.
  stream_busy = true;
  confirm = true;
  update();
  script[updates + 1] = PadWords{PAD_SQUARE, PAD_SQUARE, 0};
  update();
  Menu_SetCursor(g(), g_Config.ptr(), kGalleryTrackCursor, 30);  // past the table
  confirm = true;
  update();
  // Four presses, three entries: the confirm at cursor 30 plays nothing.
  EXPECT_EQ(music, (std::vector<std::string>{"name 5", "track 5 30", "stop 60"}));
  back_out(screen, 138);
  update();
  EXPECT_EQ(music.back(), "stop 60");
  // Backing out adds a stop of its own. Its text equals that of the third entry, so the count is
  // what proves it.
  EXPECT_EQ(music.size(), 4u);
  EXPECT_EQ(work()->menuState, kGalleryMenu);
  EXPECT_EQ(work()->depth, 0);
  // A new visit starts the track list at its first entry.
  Obj_Destroy(g(), mgr, screen);
  // No update follows, so the cursor left at 30 has to be 0 as soon as the screen is spawned.
  spawn(kScreenGallery);
  EXPECT_EQ(Menu_GetCursor(g(), g_Config.ptr(), kGalleryTrackCursor), 0);
}

TEST_F(Gallery, BackingOutOfTheRootReturnsToTheModeSelectAndStartsFreshNextTime) {
  g_Config->unlock_flags = 0x00000050;  // movies 0 and 2; root entries 2 and 4 greyed
  const ObjectP screen = spawn(kScreenGallery);
  update();
  const ObjectP root = open_window(133);
  EXPECT_EQ(window(root.addr()).item_flags[2], 4u);
  EXPECT_EQ(window(root.addr()).item_flags[4], 4u);
  window(root.addr()).cursor = 1;
  draw(screen);
  EXPECT_EQ(help.back(), (std::pair<std::string, s32>{"help_gallery", 5667}));
  // The helper does not look at the grey flag, so the greyed entry 2 still opens the movies.
  choose(screen, 133, 2);
  const ObjectP movies = open_window(137);
  EXPECT_EQ(window(movies.addr()).item_flags[0], 0u);
  EXPECT_EQ(window(movies.addr()).item_flags[1], 4u);
  EXPECT_EQ(window(movies.addr()).item_flags[2], 0u);
  window(movies.addr()).cursor = 2;
  draw(screen);
  EXPECT_EQ(help.back().second, *k_GalleryHelpMovies[2]);
  back_out(screen, 137);
  back_out(screen, 133);
  update(4);
  // The fake records the request and leaves the screen alive, so the same one arrives twice within
  // the four updates.
  EXPECT_EQ(requests, (std::vector<SeenRequest>{{kScreenModeSelect, {}}, {kScreenModeSelect, {}}}));
  Obj_Destroy(g(), mgr, screen);
  update();
  spawn(kScreenGallery);
  // Read straight after the spawn, with no update between: the new visit has neither a target nor
  // a path to replay.
  EXPECT_EQ(work()->menuState, kGalleryOpen);
  EXPECT_EQ(work()->depth, 0);
  EXPECT_EQ(work()->target, -1);
}

TEST_F(Gallery, WithoutARootWindowOnlyTheHeaderIsDrawn) {
  // Set before the spawn, so the gallery gets null for its root. It still reaches the menu state,
  // and a draw that asked for the cursor of a null window would make the model's lookup throw.
  refuse_windows = true;
  const ObjectP screen = spawn(kScreenGallery);
  update(3);
  EXPECT_EQ(work()->menuState, kGalleryMenu);
  draw(screen);
  EXPECT_TRUE(help.empty());
  EXPECT_TRUE(requests.empty());
}

}  // namespace
