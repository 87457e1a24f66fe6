// The results screen: one debriefing from the playback to the commit, the menu's choices, the
// records it leaves with, the confirmation, the retry, the hangar and the back-out, the unlock
// notices, and the commit made once however long the screen lives on.
#include <string>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_services.h"
#include "game/menu/window/window.h"
#include "tests/game/frontend/results_fixture.h"

namespace {

using Record = std::array<u8, 8>;

// Follows one run through the states: opening, dialog, shown, closing, open menu, menu, save. The
// sums can be traced: 30 points so far give 50 + 200 + 30 = 280 for the mission and 1280 with the
// credits. The recorded totals are 60 + 5 = 65 points and give 315.
TEST_F(ResultsTest, OneDebriefingCountsUpShowsTheTotalsAndCommitsOnce) {
  session_mode = 3;
  session_bonus = 50;
  g_Config->reward_bonus = 200;
  g_Config->credits = 1000;
  g_Config->word300 = 10;  // the recorded duration
  g_TrackRec->dropped_ticks = 0;
  tally(0, 1, 30, 2, 60);
  tally(9, 0, 0, 1, 5);
  const ObjectP o = enter();
  const ResultsWorkP w = work(o);
  EXPECT_EQ(overlay_modes, std::vector<s32>{5});
  EXPECT_EQ(music.back(), "name 25");
  EXPECT_EQ(w->notice, 590);
  EXPECT_EQ(w->playbackDone, -1);
  EXPECT_EQ(w->bonus, 50);

  update();  // set-up: the playback, the windows, the dialog; the idle cancel off
  EXPECT_EQ(spawned_proxies, 1);
  for (s32 id : {64, 65, 66, 67}) EXPECT_TRUE(open_window(id)) << id;
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(idle, (std::vector<std::pair<s32, s32>>{{0, 0}}));
  EXPECT_EQ(w->state, kResultsOpening);
  EXPECT_EQ(w->clock, 3u);
  EXPECT_EQ(w->points, 30);
  EXPECT_EQ(window(open_window(64).addr()).values[10], 280u) << "bonus + reward + points so far";
  EXPECT_EQ(window(open_window(65).addr()).values[0], 1280u);

  // The clock stood at 3 after one update. Three more at that rate would make 12, so 10 shows that
  // it is held at the recorded duration.
  update(3);  // the mission window reports 3: the dialog; the clock stops at the duration
  EXPECT_EQ(w->state, kResultsDialog);
  EXPECT_EQ(w->clock, 10u);
  confirm = true;
  update();
  EXPECT_EQ(w->state, kResultsDialog) << "confirm is not read while the dialog runs";
  // The press is still pending. That is why it is not set again before the update after
  // end_dialog, which then takes it.
  EXPECT_TRUE(confirm);
  end_dialog();
  update();  // confirm: the totals at once
  EXPECT_EQ(w->state, kResultsShown);
  EXPECT_EQ(w->playbackDone, 1);
  EXPECT_EQ(w->points, 65);
  EXPECT_EQ(window(open_window(64).addr()).values[10], 315u);
  // Emptied first, so that the last entry is known to come from this draw.
  help.clear();
  Results_Handler(g(), o, MSG_FRONT_DRAW, 0);
  EXPECT_EQ(help.back().second, 5088);

  confirm = true;
  update();  // the windows close
  EXPECT_EQ(w->state, kResultsClosing);
  for (s32 id : {64, 65, 66, 67}) EXPECT_FALSE(open_window(id)) << id;
  update();  // no new unlock: the menu next
  EXPECT_EQ(w->state, kResultsOpenMenu);
  update();
  const ObjectP menu = open_window(63);
  ASSERT_TRUE(menu);
  EXPECT_EQ(window(menu.addr()).flags, 0x80000000u);
  // The pair read from the system when the screen was set up is put back once the menu opens.
  EXPECT_EQ(idle.back(), (std::pair<s32, s32>{11, 22}));
  EXPECT_EQ(w->state, kResultsMenu);

  report(o, kWndEventChoice, 63, 0);  // save and continue
  EXPECT_EQ(w->state, kResultsSave);
  music.clear();
  // The screen asks for the next one on every update until it is replaced, so ten updates give ten
  // equal requests. The commit, the end of the playback, the session mode and the music stop must
  // happen on the first one alone; otherwise the mission would be credited ten times.
  update(10);
  EXPECT_EQ(commits, 1) << "the mission is credited once";
  EXPECT_EQ(destroyed_proxies, 1);
  EXPECT_EQ(session_modes, std::vector<s32>{0});
  EXPECT_EQ(music, std::vector<std::string>{"stop 0"});
  ASSERT_EQ(requests.size(), 10u);
  for (const SeenRequest& r : requests) EXPECT_EQ(r, (SeenRequest{24, Record{2, 0, 0, 0, 13, 0, 0, 0}}));
}

// Window 63 is the menu in play mode 0, window 159 the one in play mode 1, and window 23 the retry
// choice below the menu. Item 1 asks for confirmation from 63 but continues at once from 159.
// Cancelling 23 returns to the menu, while cancelling either menu backs out of it.
TEST_F(ResultsTest, MenuChoicesByKindWindowAndItem) {
  struct Case {
    s32 kind;
    s16 window;
    s16 item;
    u8 play_mode;
    u8 state;
  } const cases[] = {
      {kWndEventChoice, 63, 0, 0, kResultsSave},
      {kWndEventChoice, 159, 0, 1, kResultsSave},
      {kWndEventChoice, 63, 1, 0, kResultsConfirm},
      {kWndEventChoice, 159, 1, 1, kResultsContinue},
      {kWndEventChoice, 23, 0, 0, kResultsRetry},
      {kWndEventChoice, 23, 1, 0, kResultsChangeAircraft},
      {kWndEventCancel, 63, -1, 0, kResultsBackOut},
      {kWndEventCancel, 159, -1, 1, kResultsBackOut},
      {kWndEventCancel, 23, -1, 0, kResultsMenu},
      {kWndEventChoice, 63, 2, 0, 99},
      {kWndEventChoice, 64, 0, 0, 99},
      {kWndEventOpen, 63, 0, 0, 99},
      {kWndEventChoice, 23, 2, 0, 99},
  };
  const ObjectP o = enter();
  for (const Case& c : cases) {
    g_Config->play_mode = c.play_mode;
    // No state the cases expect has this value, so an event that must be ignored is seen to leave
    // it alone.
    work(o)->state = 99;
    report(o, c.kind, c.window, c.item);
    EXPECT_EQ(work(o)->state, c.state) << c.kind << " " << c.window << " " << c.item;
  }
  // The last case left the state at 99, so the check after this still means something.
  Results_Handler(g(), o, MSG_CHILD_RESULT, 0);  // no record: nothing
  EXPECT_EQ(work(o)->state, 99);
}

// Without a movie, save asks for screen 24 with 2 in the record's first byte; with movie 3 that
// byte is 6 and the movie stands in byte 5. Continue goes straight to 13, or by way of 21 with a
// record when there is a movie. In play mode 1 the movie is ignored and 14 takes the place of 13.
TEST_F(ResultsTest, LeavingRecordsWithAndWithoutAMovie) {
  struct Case {
    u8 state;
    u8 play_mode;
    s32 movie;
    SeenRequest request;
  } const cases[] = {
      {kResultsSave, 0, -1, {24, Record{2, 0, 0, 0, 13, 0, 0, 0}}},
      {kResultsSave, 0, 3, {24, Record{6, 0, 0, 0, 13, 3, 0, 0}}},
      {kResultsSave, 1, 3, {24, Record{3, 0, 0, 2, 14, 0, 0, 0}}},
      {kResultsContinue, 0, -1, {13, std::nullopt}},
      {kResultsContinue, 0, 4, {21, Record{6, 0, 0, 0, 13, 4, 0, 0}}},
      {kResultsContinue, 1, 4, {14, std::nullopt}},
  };
  for (const Case& c : cases) {
    requests.clear();
    commits = 0;
    g_Config->play_mode = c.play_mode;
    g_Config->unlock_flags = 0;
    next_movie = c.movie;
    const ObjectP o = enter();
    // Planted before the first update, so the debriefing is skipped and no windows have to be
    // closed afterwards.
    work(o)->state = c.state;
    // Two updates, to see the request repeated and the commit not.
    update(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], c.request) << int(c.state) << " " << c.movie;
    EXPECT_EQ(requests[1], c.request);
    EXPECT_EQ(commits, 1);
    // The movie is marked as unlocked only when saving in play mode 0: movie 3 sets bit 3, the
    // value 8. Continue with movie 4 shows it without setting a bit.
    const bool movie_bit = c.state == kResultsSave && c.play_mode == 0 && c.movie >= 0;
    EXPECT_EQ(g_Config->unlock_flags, movie_bit ? 1u << c.movie : 0u);
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST_F(ResultsTest, TheConfirmationInPlayModeZero) {
  const ObjectP o = enter();
  work(o)->state = kResultsMenu;
  report(o, kWndEventChoice, 63, 1);
  EXPECT_EQ(work(o)->state, kResultsConfirm);
  help.clear();
  Results_Handler(g(), o, MSG_FRONT_DRAW, 0);
  EXPECT_EQ(help, (std::vector<std::pair<std::string, s32>>{{"mes_result", 5086}}));
  back = true;
  update();
  EXPECT_EQ(work(o)->state, kResultsOpenMenu);
  // The state is planted again to reach the confirmation without going through the menu a second
  // time.
  work(o)->state = kResultsConfirm;
  confirm = true;
  // This update just moves on to the continue state; the commit and the request come with the next
  // one.
  update();
  EXPECT_EQ(work(o)->state, kResultsContinue);
  update();
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(requests.back(), (SeenRequest{13, std::nullopt}));
}

TEST_F(ResultsTest, RetryFliesAgainWithoutCommitting) {
  const ObjectP o = enter();
  work(o)->state = kResultsMenu;
  report(o, kWndEventChoice, 23, 0);
  update(3);
  // Nothing of the flight may be credited, since it is about to be flown again, but the playback
  // still has to be ended, and once.
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(destroyed_proxies, 1);
  EXPECT_EQ(requests, (std::vector<SeenRequest>(3, SeenRequest{12, std::nullopt})));
}

// The hangar writes straight into the config, so the screen keeps aircraft, colour and byte333
// beforehand. Aircraft 255 afterwards means backed out: all three are put back and the menu
// returns. Any other aircraft, such as 7, is kept and the mission is flown again.
TEST_F(ResultsTest, ChangeAircraftBackedOutRestoresAndChosenFliesAgain) {
  g_Config->aircraft = 3;
  g_Config->colour = 2;
  g_Config->byte333 = 1;
  const ObjectP o = enter();
  const ResultsWorkP w = work(o);
  w->state = kResultsOpenMenu;
  update();
  const ObjectP menu = open_window(63);
  ASSERT_TRUE(menu);
  report(o, kWndEventChoice, 23, 1);
  update();
  EXPECT_FALSE(open_window(63)) << "the menu closes";
  EXPECT_EQ(w->state, kResultsBeforeHangar);
  // Fifteen updates pass with no hangar, and the one after them creates it.
  update(15);
  EXPECT_EQ(hangar, 0u);
  update();
  ASSERT_NE(hangar, 0u);
  EXPECT_EQ(hangar_record, (Record{0, 0, 0, 2, 0, 0, 0, 0}));
  EXPECT_EQ(ObjectP(hangar)->owner_handle, Obj_ToHandle(g(), mgr, o));
  // Backed out: the hangar stores aircraft 255 and changed the rest.
  g_Config->aircraft = 255;
  g_Config->colour = 5;
  g_Config->byte333 = 4;
  update();
  EXPECT_EQ(w->state, kResultsHangar);
  Obj_Destroy(g(), mgr, ObjectP(hangar));
  update();
  EXPECT_EQ(g_Config->aircraft, 3);
  EXPECT_EQ(g_Config->colour, 2);
  EXPECT_EQ(g_Config->byte333, 1);
  EXPECT_EQ(w->state, kResultsBackToMenu);
  update(15);
  EXPECT_FALSE(open_window(63));
  update(2);
  EXPECT_TRUE(open_window(63)) << "the menu again after 15 frames";
  EXPECT_TRUE(requests.empty());

  // Chosen: the sortie flies the mission again with it.
  w->state = kResultsChangeAircraft;
  // The fixture does not forget the first hangar, so without this the check below would pass on
  // the old object.
  hangar = 0;
  // One update closes the menu, fifteen wait and the last creates the hangar.
  update(17);
  ASSERT_NE(hangar, 0u);
  g_Config->aircraft = 7;
  Obj_Destroy(g(), mgr, ObjectP(hangar));
  update(2);
  EXPECT_EQ(requests, (std::vector<SeenRequest>(2, SeenRequest{12, std::nullopt})));
  EXPECT_EQ(g_Config->aircraft, 7);
  EXPECT_EQ(commits, 0);
}

// Cancelling the menu ends the playback, waits and runs the set-up a second time, so the proxies
// are spawned and the dialog made twice. Nothing the first pass read may be used up by it, the
// list of new unlocks included.
TEST_F(ResultsTest, BackingOutReplaysTheWholeDebriefing) {
  g_Config->new_unlock_count = 1;
  g_Config->new_unlocks[0] = 256;
  const ObjectP o = enter();
  const ResultsWorkP w = work(o);
  update();
  ASSERT_EQ(dialogs.size(), 1u);
  w->state = kResultsMenu;
  report(o, kWndEventCancel, 63, -1);
  update();
  EXPECT_EQ(destroyed_proxies, 1);
  EXPECT_EQ(w->state, kResultsRestart);
  // The wait: no second dialog yet.
  update(15);
  EXPECT_EQ(dialogs.size(), 1u);
  update();  // back to the set-up
  update();
  EXPECT_EQ(spawned_proxies, 2);
  EXPECT_EQ(dialogs.size(), 2u);
  for (s32 id : {64, 65, 66, 67}) EXPECT_TRUE(open_window(id)) << id;
  // Through to the notices again: the list is not consumed.
  end_dialog();
  // Jumps over the rest of the debriefing to the step that looks at the unlocks. Id 256 is
  // category 4, whose notice is 5090 + 4.
  w->state = kResultsClosing;
  close_windows();
  update();
  EXPECT_EQ(w->state, kResultsNotices);
  EXPECT_EQ(w->noticeCategory, 4);
  EXPECT_EQ(w->notice, 5094);
}

// Notices go by category, not by the order of the list: 2 gives category 0, 45 and 85 share
// category 1, and 258 gives category 6. 300 is out of range and gives none. So five ids make three
// notices, and the empty categories 2 to 5 are passed over with one press.
TEST_F(ResultsTest, NoticesStepThroughTheCategoriesAndStartSkipsThem) {
  g_Config->aircraft = 3;
  g_Config->unlock_words[5] = 0x2;  // aircraft 5 owned: unlock 45 counts
  const s16 ids[] = {45, 2, 300, 258, 85};
  g_Config->new_unlock_count = 5;
  for (s32 i = 0; i < 5; ++i) g_Config->new_unlocks[i] = ids[i];
  const ObjectP o = enter();
  const ResultsWorkP w = work(o);
  w->state = kResultsClosing;
  update();
  EXPECT_EQ(w->state, kResultsNotices);
  EXPECT_EQ(w->noticeCategory, 0);
  EXPECT_EQ(w->notice, 5090);
  help.clear();
  Results_Handler(g(), o, MSG_FRONT_DRAW, 0);
  EXPECT_EQ(help.back().second, 5090);
  confirm = true;
  update();
  EXPECT_EQ(w->noticeCategory, 1);
  EXPECT_EQ(w->notice, 5091);
  confirm = true;
  update();
  EXPECT_EQ(w->noticeCategory, 6);
  confirm = true;
  update();  // the last one confirmed
  EXPECT_EQ(w->notice, -1);
  EXPECT_EQ(w->state, kResultsOpenMenu);

  // START skips every notice left.
  w->state = kResultsClosing;
  update();
  EXPECT_EQ(w->notice, 5090);
  // Scripts the pad for the coming update, so the press arrives with it.
  script[updates + 1] = PadWords{0, 0x8, 0};
  update();
  EXPECT_EQ(w->state, kResultsOpenMenu);
  // Skipping leaves the notice as it was, unlike confirming the last one, which sets it to -1. The
  // state tells that the notices are over.
  EXPECT_EQ(w->notice, 5090);
}

// The menu's cursor is read from the config header at the window's id, 63 or 159, and the retry
// choice's from index 23. The latter counts only while the menu has a child window: without one,
// item 2 shows the retry help whatever index 23 holds, and with one, a cursor of 7 falls back to
// it. The texts for save and continue also depend on the play mode.
TEST_F(ResultsTest, TheMenuHelpFollowsTheCursorsAndTheChildWindow) {
  struct Case {
    u8 play_mode;
    u8 cursor;
    u32 child;
    u8 cursor23;
    u8 help;
    s32 text;
  } const cases[] = {
      {0, 0, 0, 0, kResultsHelpSave, 5118},          {1, 0, 0, 0, kResultsHelpSave, 5129},
      {0, 1, 0, 0, kResultsHelpContinue, 5082},      {1, 1, 0, 0, kResultsHelpContinue, 5099},
      {0, 2, 0, 1, kResultsHelpRetry, 5083},         {0, 2, 1, 0, kResultsHelpSameAircraft, 5084},
      {0, 2, 1, 1, kResultsHelpOtherAircraft, 5085}, {0, 2, 1, 7, kResultsHelpRetry, 5083},
  };
  const ObjectP o = enter();
  const ResultsWorkP w = work(o);
  w->state = kResultsOpenMenu;
  // Opens the menu first; the help is followed from the menu state on.
  update();
  for (const Case& c : cases) {
    g_Config->play_mode = c.play_mode;
    g_Config->header[c.play_mode == 1 ? 159 : 63] = c.cursor;
    g_Config->header[23] = c.cursor23;
    window_child = c.child;
    update();
    EXPECT_EQ(w->menuHelp, c.help) << int(c.cursor) << " " << c.child << " " << int(c.cursor23);
    help.clear();
    Results_Handler(g(), o, MSG_FRONT_DRAW, 0);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].second, c.text);
  }
  g_Config->header[63] = 5;  // another cursor keeps the help
  g_Config->play_mode = 0;
  update();
  // The help is the one the last case left, since no menu item has cursor 5.
  EXPECT_EQ(w->menuHelp, kResultsHelpRetry);
}

}  // namespace
