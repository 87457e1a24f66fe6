// The game menu as scripted frames over the fake window layer: creation by kind, the pause
// menu's replay and START, the music countdown, the sound page, leaving the options screen, the
// retry menu and its confirmations, the aircraft selection, the editor under the close message,
// the destroy step's table, the draw pass, and the menu's mends.
#include "tests/game/mission/mission_menu_fixture.h"

namespace {

// The value passed to creation picks the kind: none or 5 gives the options screen, 1 the pause
// menu and 2 the retry menu. Play mode 2 turns value 1 into the versus menu, which starts in the
// options state under its own kind.
TEST_F(MissionMenuTest, CreationByKind) {
  struct Case {
    std::optional<s32> value;
    u8 play_mode;
    s32 window;
    s8 state, kind;
    // Only the pause menu starts at 9000, the number of updates until its music stops; -1 means
    // that no countdown runs.
    s16 countdown;
    bool overlay, paused_stream, no_cancel;
  };
  const Case cases[] = {
      {std::nullopt, 0, 44, kMenuOptions, kMenuKindOptions, -1, false, false, false},
      {5, 0, 44, kMenuOptions, kMenuKindOptions, -1, false, false, false},
      {1, 0, 60, kMenuPause, kMenuKindPause, 9000, true, true, false},
      {1, 2, 126, kMenuOptions, kMenuKindVersus, -1, true, false, false},
      {2, 0, 22, kMenuRetry, kMenuKindRetry, -1, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    windows.clear();
    m.trace.clear();
    g_Config->play_mode = c.play_mode;
    // A non-zero result is planted first, so the 0 expected below has to come from creation
    // itself.
    g_Config->byte337 = 9;
    create(c.value);
    EXPECT_EQ(mwork()->state, c.state);
    EXPECT_EQ(mwork()->kind, c.kind);
    EXPECT_EQ(mwork()->countdown, c.countdown);
    EXPECT_EQ(result(), 0);
    EXPECT_EQ(mwork()->message, 5288);
    ASSERT_NE(window(c.window), 0u);
    EXPECT_EQ(mwork()->main_window, window(c.window));
    EXPECT_TRUE(win(c.window).flags & kWndKeepOnChildChoice);
    // Both sides are reduced to a bool, so the row also fails when the flag is set on a window
    // that should not have it.
    EXPECT_EQ((win(c.window).flags & kWndNoCancel) != 0, c.no_cancel);
    EXPECT_EQ(traced("Menu_OverlaySetMode"), c.overlay);
    EXPECT_EQ(traced("Snd_StreamSetPaused"), c.paused_stream);
    EXPECT_EQ(traced("Snd_SuspendSlots"), c.paused_stream);
  }
}

TEST_F(MissionMenuTest, CreationSeedsCursorsSavesTheChoicesAndLoadsCustomMaps) {
  // The seven bytes go in order to the cursors of windows 46, 47, 48, 50, 51, 52 and 53, so
  // options[4] = 3 must turn up as cursor 51. Window 49 is the page that holds 50 to 53 and gets
  // no byte.
  const u8 options[] = {2, 1, 0, 1, 3, 1, 0};  // +7052 .. +7058
  for (s32 i = 0; i < 7; ++i) m.poke<u8>(g_Config.addr + 7052 + static_cast<u32>(i), options[i]);
  g_Config->music_volume = 11;
  g_Config->sound_volume[0] = 9;
  g_Config->sound_volume[1] = 4;
  g_Config->aircraft = 5, g_Config->colour = 2, g_Config->byte333 = 3;
  // The main cursor is moved off 0 beforehand to show that creation resets it rather than keeping
  // the remembered item.
  set_cursor(44, 7);
  // Mode 0 has a saved custom map (a non-zero option byte), so its state and its sixteen entries
  // are loaded into preset row 3. The descending values 15 - i make a shifted or unfilled entry
  // visible.
  g_Config->option_bytes[0] = 0x12;
  for (s32 i = 0; i < 16; ++i) g_Config->option_grid[0][i] = static_cast<u8>(15 - i);
  // Mode 1 has no saved map, and the stale 0x13 planted in its panel state must be overwritten
  // with 0.
  g_Config->option_bytes[1] = 0;
  g_ControlPanel->preset_states[1] = 0x13;
  create(std::nullopt);
  EXPECT_EQ(cursor(44), 0);
  const s32 seeded[] = {46, 47, 48, 50, 51, 52, 53};
  for (s32 i = 0; i < 7; ++i) EXPECT_EQ(cursor(seeded[i]), options[i]) << seeded[i];
  EXPECT_EQ(cursor(55), 11);
  EXPECT_EQ(cursor(56), 9);
  EXPECT_EQ(cursor(57), 4);
  // Volumes, aircraft, colour and byte333 are also copied into the menu's work, because a later
  // cancel puts them back from there.
  EXPECT_EQ(mwork()->volumes[0], 11);
  EXPECT_EQ(mwork()->volumes[1], 9);
  EXPECT_EQ(mwork()->volumes[2], 4);
  EXPECT_EQ(mwork()->aircraft, 5);
  EXPECT_EQ(mwork()->colour, 2);
  EXPECT_EQ(mwork()->byte333, 3);
  EXPECT_EQ(g_ControlPanel->preset_states[0], 0x12);
  EXPECT_EQ(g_ControlPanel->preset_states[1], 0);
  for (s32 i = 0; i < 16; ++i) EXPECT_EQ((*g_ControlPresets)[0][3][i], 15 - i);
}

TEST_F(MissionMenuTest, PauseMenuReplayIsGreyedUntil240ThenPlaysAndComesBack) {
  create(1);
  // One frame under the limit: the replay row is greyed.
  replay_frames = 239;
  update();
  EXPECT_EQ(row_clears->count(), 1u);
  ASSERT_EQ(row_sets->count(), 1u);
  EXPECT_EQ((*row_sets)[0], std::make_tuple(60, kItemGreyed, 1));
  replay_frames = 240;
  update();
  // The row is cleared at each of the two updates but greyed only at the short one, so it becomes
  // selectable as soon as the recording reaches 240 frames.
  EXPECT_EQ(row_clears->count(), 2u);
  EXPECT_EQ(row_sets->count(), 1u);

  // Item 1 is the replay. Closing the window with the cursor on it stands for the player's choice,
  // which the next update acts on.
  set_cursor(60, 1);
  close_window(60);
  update();
  EXPECT_EQ(mwork()->state, kMenuReplay);
  EXPECT_TRUE(traced("Replay_Start"));
  EXPECT_EQ(overlay_modes->calls.back(), std::make_tuple(u8{3}));
  // The replay has not finished yet, so another update must leave the state alone.
  update();
  EXPECT_EQ(mwork()->state, kMenuReplay);

  // Views 1 and 4 take different ways back: view 1 gets one camera mode call and leaves
  // view_select at 0, while view 4 gets no call and stores window 46's cursor, 2, in view_select.
  for (const u8 view : {u8{1}, u8{4}}) {
    SCOPED_TRACE(view);
    // The first pass ends in the pause state, so the second has to be put back into the replay
    // state by hand.
    mwork()->state = kMenuReplay;
    g_Config->view_mode = view;
    g_Config->view_select = 0;
    set_cursor(46, 2);
    camera_modes->calls.clear();
    m.trace.clear();
    replay_finished = true;
    update();
    EXPECT_EQ(mwork()->state, kMenuPause);
    ASSERT_NE(window(60), 0u);
    // The pause window is opened anew with its cursor on item 1, the replay row the player came
    // from.
    EXPECT_EQ(win(60).item_cursors, std::vector<u8>{1});
    EXPECT_EQ(cursor(60), 1);
    EXPECT_TRUE(traced("Fade_Start"));
    EXPECT_TRUE(traced("Replay_ResumeRecording"));
    EXPECT_EQ(overlay_modes->calls.back(), std::make_tuple(u8{4}));
    if (view <= 2) {
      ASSERT_EQ(camera_modes->count(), 1u);
      EXPECT_EQ(std::get<0>((*camera_modes)[0]), view);
      EXPECT_EQ(g_Config->view_select, 0);
    } else {
      EXPECT_EQ(camera_modes->count(), 0u);
      EXPECT_EQ(g_Config->view_select, 2);
    }
    // The window is closed so that the next pass can only find window 60 if the menu opened it
    // again.
    close_window(60);
  }
}

TEST_F(MissionMenuTest, StartOnTheActiveWindowClosesTheMenuAtTheNextUpdate) {
  create(1);
  update(PAD_START);  // the window is still opening: nothing
  EXPECT_EQ(mwork()->close_request, 0);
  // The window now reports a result of 3, which is what lets START through; the same press was
  // ignored one update earlier.
  win(60).result = 3;
  update(PAD_START);
  EXPECT_EQ(result(), kMenuResultResume);
  // Closing takes two updates: this one records the result, closes the window and raises the
  // request, and the next one ends the menu.
  EXPECT_EQ(mwork()->close_request, 1);
  EXPECT_EQ(window(60), 0u);
  EXPECT_FALSE(menu_closed);
  update();
  EXPECT_TRUE(menu_closed);
  EXPECT_EQ(result(), kMenuResultResume);
}

TEST_F(MissionMenuTest, MusicStopsAfter9000FramesAndResumingRequestsTheStream) {
  auto& bgm = m.fake(Bgm_Stop);
  create(1);
  // 9000 - 8999 leaves the countdown at 1, so nothing has stopped yet; the next update brings it
  // to 0 and stops the music.
  for (s32 i = 0; i < 8999; ++i) update();
  EXPECT_EQ(bgm.count(), 0u);
  update();
  EXPECT_EQ(bgm.count(), 1u);
  EXPECT_EQ(mwork()->countdown, 0);
  // At 0 the countdown rests, so a further update must not stop the music a second time.
  update();
  EXPECT_EQ(bgm.count(), 1u);

  // The music was stopped by the countdown, so destroying the menu with the resume result must
  // request the stream again; pending starts at 0 to make that visible.
  g_SndStreamCtl->pending = 0;
  g_Config->byte337 = kMenuResultResume;
  m.trace.clear();
  send(MSG_DESTROY);
  EXPECT_EQ(g_SndStreamCtl->pending, 1u);
  EXPECT_TRUE(traced("Snd_ResumeSlots"));
  EXPECT_EQ(bgm.count(), 1u);

  // Resumed before the countdown ran out: no stream request.
  create(1);
  g_SndStreamCtl->pending = 0;
  g_Config->byte337 = kMenuResultResume;
  send(MSG_DESTROY);
  EXPECT_EQ(g_SndStreamCtl->pending, 0u);
}

// Result 1 resumes: no music stop, no navigation. The other results stop the music and all sounds,
// and they navigate except in the versus menu. Result 2 goes to screen 12, 6 to screen 10 and 7 to
// screen 7.
TEST_F(MissionMenuTest, DestroyByKindResultAndPlayMode) {
  struct Case {
    std::optional<s32> value;
    u8 play_mode;
    u8 result;
    bool aircraft_changed;
    bool bgm_stop, overlay, world, resume, stop_all;
    // The expected navigation calls in order; an empty list means that the menu must not change
    // the screen.
    std::vector<MenuNavCall> nav;
  };
  // The overlay is restored when a pause or versus menu resumes, and when the pause menu leaves
  // with 6 or 7. On a retry it is restored only if the aircraft is unchanged. For result 6 the
  // last navigation argument is 2 in play mode 0 and 0 in play mode 1.
  const Case cases[] = {
      {std::nullopt, 0, 1, false, false, false, false, false, false, {}},
      {std::nullopt, 0, 7, false, true, false, false, false, true, {{7, -1, -1, -1, -1}}},
      {1, 0, 1, false, false, true, true, true, false, {}},
      {1, 0, 1, true, false, true, true, true, false, {}},
      {1, 0, 2, true, true, false, true, false, true, {{12, -1, -1, -1, -1}}},
      {1, 0, 2, false, true, true, true, false, true, {{12, -1, -1, -1, -1}}},
      {1, 0, 6, false, true, true, true, false, true, {{10, 8, 0, 0, 2}}},
      {1, 1, 6, false, true, true, true, false, true, {{10, 8, 0, 0, 0}}},
      {1, 0, 7, false, true, true, true, false, true, {{7, -1, -1, -1, -1}}},
      {2, 0, 6, false, true, false, true, false, true, {{10, 8, 0, 0, 2}}},
      {2, 0, 7, false, true, false, false, false, true, {{7, -1, -1, -1, -1}}},
      {1, 2, 7, false, true, false, false, false, true, {}},
      {1, 2, 1, false, false, true, true, false, false, {}},
  };
  auto& bgm = m.fake(Bgm_Stop);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    g_Config->play_mode = c.play_mode;
    g_Config->aircraft = 4;
    create(c.value);
    // The result is planted after creation, which would otherwise clear it.
    g_Config->byte337 = c.result;
    // Creation saved aircraft 4, so writing 5 now counts as a change made while the menu was open.
    if (c.aircraft_changed) g_Config->aircraft = 5;
    // The handle is read while the window is open, since the lookup by number gives 0 once it has
    // closed. An empty value equals neither 2 nor 1 and falls through to window 44.
    const u32 main = window(c.value == 2 ? 22 : c.value == 1 ? (c.play_mode == 2 ? 126 : 60) : 44);
    // Creation makes overlay and sound calls of its own, so the records are emptied here to count
    // only what the destroy step does.
    nav.clear();
    bgm.calls.clear();
    overlay_modes->calls.clear();
    run_modes->calls.clear();
    m.trace.clear();
    send(MSG_DESTROY);
    EXPECT_EQ(bgm.count() == 1, c.bgm_stop);
    EXPECT_EQ(overlay_modes->count() == 1, c.overlay);
    EXPECT_EQ(traced("TrackRec_SetFlag7384"), c.world);
    EXPECT_EQ(run_modes->count() == 1, c.world);
    EXPECT_EQ(traced("Snd_ResumeSlots"), c.resume);
    // This expectation needs no column: the stream's pause is touched for a pause menu outside
    // play mode 2, whatever the result.
    EXPECT_EQ(traced("Snd_StreamSetPaused"), c.value == 1 && c.play_mode != 2);
    EXPECT_EQ(traced("Snd_StopAll"), c.stop_all);
    EXPECT_EQ(nav, c.nav);
    EXPECT_FALSE(windows.at(main).alive);
  }
}

TEST_F(MissionMenuTest, SoundPageFollowsTheCursorsRestoresOnBackAndResetsOnSelect) {
  g_Config->music_volume = 10, g_Config->sound_volume[0] = 8, g_Config->sound_volume[1] = 6;
  create(std::nullopt);
  set_cursor(44, 2);
  const u32 page = open_child(44, 54);
  // The first update notices the child window and enters the page state; the page's own flag and
  // help text come with the second.
  update();
  EXPECT_EQ(mwork()->state, kMenuOptionPage);
  update();
  EXPECT_TRUE(windows.at(page).flags & kWndNoCancel);
  EXPECT_EQ(mwork()->message, 5298 + 10);  // the page's help base plus the music cursor

  // Music goes from 10 to 12 and the second sound volume from 6 to 2, while window 56 is
  // untouched. Only the volumes that moved are applied, so setting 1 must stay out of the trace.
  set_cursor(55, 12);
  set_cursor(57, 2);
  m.trace.clear();
  update();
  EXPECT_EQ(g_Config->music_volume, 12);
  EXPECT_EQ(g_Config->sound_volume[1], 2);
  EXPECT_TRUE(traced("Snd_ApplyMusicVolume"));
  EXPECT_TRUE(traced("Snd_ApplyVolumeSetting2"));
  EXPECT_FALSE(traced("Snd_ApplyVolumeSetting1"));

  // Back is handled in steps: this update restores the saved volumes and the cursors, the next one
  // sends the page its close message with a sound, and the menu then waits in step 2 until the
  // page is gone.
  back = true;
  update();
  back = false;
  EXPECT_EQ(mwork()->step, 1);
  EXPECT_EQ(g_Config->music_volume, 10);
  EXPECT_EQ(cursor(55), 10);
  EXPECT_EQ(g_Config->sound_volume[1], 6);
  sends->calls.clear();
  sounds->calls.clear();
  update();
  ASSERT_EQ(sends->count(), 1u);
  EXPECT_EQ(std::get<1>((*sends)[0]).addr(), page);
  EXPECT_EQ(std::get<2>((*sends)[0]), MSG_CLOSE);
  ASSERT_EQ(sounds->count(), 1u);
  EXPECT_EQ(std::get<1>((*sounds)[0]), 0x04000000u);
  EXPECT_EQ(mwork()->step, 2);
  // The page closes: the saved volumes stay.
  windows.at(page).alive = false;
  update();
  EXPECT_EQ(mwork()->state, kMenuOptions);
  EXPECT_EQ(mwork()->step, 0);
  EXPECT_EQ(g_Config->music_volume, 10);

  open_child(44, 54);
  update();
  // SELECT sets the three volumes and their cursors to 15, whatever they were before.
  update(PAD_SELECT);
  EXPECT_EQ(g_Config->music_volume, 15);
  EXPECT_EQ(g_Config->sound_volume[0], 15);
  EXPECT_EQ(g_Config->sound_volume[1], 15);
  EXPECT_EQ(cursor(56), 15);
}

TEST_F(MissionMenuTest, LeavingTheOptionsScreen) {
  // Into state 2 with the given change flag and last screen.
  const auto leave = [this](bool changed, s8 last, u8 result_byte = 0) {
    windows.clear();
    nav.clear();
    last_screen = last;
    create(std::nullopt);
    // Creation clears the result, so the wanted one has to be written after it.
    g_Config->byte337 = result_byte;
    mwork()->settings_changed = changed;
    set_cursor(44, 0);
    close_window(44);
    update();
    EXPECT_EQ(mwork()->state, kMenuLeaving);
  };
  // Changed settings with last screen 7 bring up the question 5550; confirming it navigates to
  // screen 24.
  leave(true, 7);
  update();
  EXPECT_EQ(mwork()->step, 1);
  update();
  EXPECT_EQ(mwork()->message, 5550);
  confirm = true;
  update();
  update();
  confirm = false;
  ASSERT_EQ(nav.size(), 1u);
  EXPECT_EQ(nav[0], (MenuNavCall{24, 3, 1, 7, 0}));

  // Backing out of 5550 leads to a second question, 5551, and confirming that one goes straight to
  // screen 7 without passing screen 24.
  leave(true, 7);
  update();
  back = true;
  update();
  back = false;
  update();
  EXPECT_EQ(mwork()->message, 5551);
  confirm = true;
  update();
  update();
  confirm = false;
  EXPECT_EQ(nav, (std::vector<MenuNavCall>{{7, -1, -1, -1, -1}}));

  // Back on both questions cancels the leaving: the options window is opened again, with its
  // keep-open flag, and becomes the main window.
  leave(true, 7);
  update();
  back = true;
  update();
  update();
  back = false;
  EXPECT_EQ(mwork()->state, kMenuOptions);
  ASSERT_NE(window(44), 0u);
  EXPECT_TRUE(win(44).flags & kWndKeepOnChildChoice);
  EXPECT_EQ(mwork()->main_window, window(44));

  struct Direct {
    bool changed;
    s8 last;
    u8 result;
    MenuNavCall expected;
  };
  // No question is asked in these cases. Last screens 13 and 10 are returned to, even with changed
  // settings for 13, and 5 falls back to screen 7. Result 7 overrides the last screen and goes to
  // 7.
  const Direct direct[] = {
      {false, 7, 0, {7, -1, -1, -1, -1}},  {false, 13, 0, {13, 8, 0, 0, 0}},   {true, 13, 0, {13, 8, 0, 0, 0}},
      {false, 10, 0, {10, 8, 0, 0, 2}},    {false, 5, 0, {7, -1, -1, -1, -1}}, {false, 13, 7, {7, -1, -1, -1, -1}},
      {false, 10, 7, {7, -1, -1, -1, -1}},
  };
  for (const Direct& d : direct) {
    SCOPED_TRACE(d.last);
    leave(d.changed, d.last, d.result);
    update();
    update();
    ASSERT_EQ(nav.size(), 1u);
    EXPECT_EQ(nav[0], d.expected);
  }
}

TEST_F(MissionMenuTest, RetryMenuConfirmations) {
  // Answers 0 and 1, and answer 0 left with the back button.
  for (const s32 answer : {0, 1, 2}) {
    SCOPED_TRACE(answer);
    windows.clear();
    menu_closed = false;
    create(2);
    set_cursor(22, 1);
    update();
    EXPECT_EQ(mwork()->message, 5105);
    close_window(22);
    update();
    EXPECT_EQ(mwork()->state, kMenuRetryConfirm);
    EXPECT_EQ(mwork()->confirm_window, 24);
    ASSERT_NE(window(24), 0u);
    EXPECT_EQ(win(24).item_cursors, std::vector<u8>{1});
    if (answer == 2) {
      // This round ends with the cursor on 0, just like a real quit, so only the cancelled flag
      // seen by this update can turn the answer into a refusal.
      win(24).flags |= kWndCancelled;
      update();
    }
    set_cursor(24, answer == 1 ? 1 : 0);
    close_window(24);
    update();
    if (answer == 0) {
      EXPECT_TRUE(menu_closed);
      EXPECT_EQ(result(), kMenuResultQuit);
    } else {
      EXPECT_FALSE(menu_closed);
      EXPECT_EQ(mwork()->state, kMenuRetry);
      ASSERT_NE(window(22), 0u);
      // After a refusal the retry menu starts at its first item, not at item 1 that asked the
      // question.
      EXPECT_EQ(cursor(22), 0);
    }
  }
  // A child of the retry menu: item 2 answered 0 quits to screen 7.
  windows.clear();
  menu_closed = false;
  create(2);
  set_cursor(22, 2);
  // The child is window 30, yet the answer is read from window 25's cursor: the menu goes by the
  // chosen item, 2, and not by the child's number.
  const u32 child = open_child(22, 30);
  update();
  EXPECT_EQ(mwork()->state, kMenuRetryChild);
  EXPECT_EQ(cursor(25), 1);
  EXPECT_EQ(windows.at(child).item_cursors, std::vector<u8>{1});
  update();
  EXPECT_EQ(mwork()->message, 5302);
  set_cursor(25, 0);
  windows.at(child).alive = false;
  update();
  EXPECT_TRUE(menu_closed);
  EXPECT_EQ(result(), kMenuResultQuitHome);
}

TEST_F(MissionMenuTest, AircraftSelectionCancelledComesBackOnTheRetryChoice) {
  struct Case {
    s32 value;
    s32 retry_window, retry_item;
    s8 back_state;
  };
  // Window 23 is reached from item 0 of the retry menu and from item 2 of the pause menu; a
  // cancelled selection must return to the one it came from.
  for (const Case& c : {Case{2, 22, 0, kMenuRetryChild}, Case{1, 60, 2, kMenuPauseChild}}) {
    SCOPED_TRACE(c.value);
    windows.clear();
    commands.clear();
    menu_closed = false;
    selection_alive = true;
    // Creation saves these three values, and they are what a cancelled selection has to bring
    // back.
    g_Config->aircraft = 4, g_Config->colour = 1, g_Config->byte333 = 2;
    create(c.value);
    set_cursor(c.retry_window, c.retry_item);
    const u32 child = open_child(c.retry_window, 23);
    update();
    windows.at(child).alive = false;
    set_cursor(23, 1);  // "choose another aircraft"
    update();
    EXPECT_EQ(mwork()->state, kMenuSelectStart);
    EXPECT_EQ(window(c.retry_window), 0u);
    // The menu's window is already gone when the selection is spawned, one update after the
    // choice, with the menu as its parent argument.
    update();
    EXPECT_EQ(mwork()->state, kMenuSelectRunning);
    ASSERT_EQ(spawns->count(), 1u);
    EXPECT_EQ(std::get<0>((*spawns)[0]), 11);
    EXPECT_EQ(std::get<4>((*spawns)[0]), menu());
    EXPECT_EQ(std::get<5>((*spawns)[0]), k_MissionMenuSelectRecord.addr);
    // Emptied for the next round, which again expects exactly one spawn.
    spawns->calls.clear();
    update();
    EXPECT_EQ(mwork()->state, kMenuSelectRunning);
    selection_alive = false;
    update();
    EXPECT_EQ(mwork()->state, kMenuSelectDone);
    // Aircraft 0xFF means that none was chosen. Colour and byte333 are spoilt as well, to show
    // that all three are restored together.
    g_Config->aircraft = 0xFF, g_Config->colour = 7, g_Config->byte333 = 9;
    set_cursor(23, 0);
    update();
    EXPECT_EQ(mwork()->state, c.back_state);
    EXPECT_EQ(commands, (std::vector<Command>{{c.retry_window, 5, c.retry_item, 1}}));
    EXPECT_EQ(cursor(23), 1);
    EXPECT_EQ(g_Config->aircraft, 4);
    EXPECT_EQ(g_Config->colour, 1);
    EXPECT_EQ(g_Config->byte333, 2);
    EXPECT_FALSE(menu_closed);
  }
  // An aircraft chosen: retry.
  mwork()->state = kMenuSelectDone;
  // This uses the menu left open by the last round; a real aircraft number in place of 0xFF ends
  // it with the retry result.
  g_Config->aircraft = 6;
  update();
  EXPECT_TRUE(menu_closed);
  EXPECT_EQ(result(), kMenuResultRetry);
}

TEST_F(MissionMenuTest, ControlPageGatesTheCustomPresetAndOpensTheEditor) {
  create(std::nullopt);
  set_cursor(44, 1);
  const u32 page = open_child(44, 49);
  update();
  EXPECT_EQ(mwork()->state, kMenuOptionPage);
  ASSERT_NE(window(58), 0u);
  EXPECT_EQ(mwork()->companion_window, window(58));

  // Cursor 50 picks mode 1 and cursor 51 picks preset 3, the custom one. That mode has no saved
  // map, so item 9 is hidden and greyed and the cursor is pushed back to 0.
  set_cursor(50, 1);
  set_cursor(51, 3);
  update();
  ASSERT_EQ(item_sets->count(), 1u);
  EXPECT_EQ((*item_sets)[0], std::make_tuple(ObjectP(page), kItemHidden | kItemGreyed, 9));
  EXPECT_EQ(cursor(51), 0);
  // A non-zero state means that mode 1 has a custom map, so the item is released and the cursor
  // may stay on 3.
  g_ControlPanel->preset_states[1] = 0x10;
  set_cursor(51, 3);
  update();
  ASSERT_EQ(item_clears->count(), 1u);
  EXPECT_EQ(cursor(51), 3);
  ASSERT_EQ(previews->count(), 2u);
  // The first argument counts the page's updates, 0 and then 1.
  EXPECT_EQ(std::get<0>((*previews)[0]), 0);
  EXPECT_EQ(std::get<0>((*previews)[1]), 1);

  // Both options start at 1 to show that opening the editor sets them to 0, along with cursor 52.
  g_Config->control_options[2] = 1, g_Config->control_options[3] = 1;
  update(PAD_SQUARE);
  EXPECT_EQ(mwork()->state, kMenuEditor);
  EXPECT_EQ(g_Config->control_options[2], 0);
  EXPECT_EQ(g_Config->control_options[3], 0);
  EXPECT_EQ(g_Config->control_options[0], 1);  // +7055 := the mode's cursor
  EXPECT_EQ(cursor(52), 0);
  EXPECT_FALSE(windows.at(page).alive);
  EXPECT_EQ(window(44), 0u);
  EXPECT_EQ(window(58), 0u);
  ASSERT_NE(window(59), 0u);
  // The page, the options window and the companion window are all closed, and the editor's window
  // takes over as the main window with the panel counter back at 0.
  EXPECT_EQ(mwork()->main_window, window(59));
  EXPECT_EQ(mwork()->panel_counter, 0);
}

TEST_F(MissionMenuTest, EditorEndsWithACommitOrClosesTheMenuOnTheCloseMessage) {
  create(std::nullopt);
  set_cursor(44, 1);
  open_child(44, 49);
  update();
  update(PAD_SQUARE);
  update();
  update();
  ASSERT_EQ(panels->count(), 2u);
  EXPECT_EQ(std::get<0>((*panels)[0]).addr(), window(59));
  EXPECT_EQ(std::get<1>((*panels)[0]), 0);
  EXPECT_EQ(std::get<1>((*panels)[1]), 1);
  // The fourth argument tells the editor to leave; it stays 0 until a close message arrives.
  EXPECT_EQ(std::get<3>((*panels)[1]), 0);
  EXPECT_EQ(mwork()->message, 5303);

  // The editor saved mode 1's custom map and ended.
  g_ControlPanel->mode = 1;
  g_ControlPanel->preset_states[1] = 0x12;
  // The entries run from 1 to 16, so none can be mistaken for a block left at zero.
  for (s32 i = 0; i < 16; ++i) (*g_ControlPresets)[1][3][i] = static_cast<u8>(i + 1);
  set_cursor(50, 1);
  set_cursor(51, 3);
  close_window(59);
  update();
  EXPECT_EQ(mwork()->state, kMenuOptions);
  // The options menu returns with its control page, item 1, opened by command.
  EXPECT_EQ(commands, (std::vector<Command>{{44, 5, 1, 1}}));
  EXPECT_EQ(mwork()->settings_changed, 1);
  EXPECT_EQ(g_Config->option_bytes[1], 0x12);
  EXPECT_EQ(g_Config->control_options[1], 3);
  for (s32 i = 0; i < 16; ++i) {
    // The map is saved twice, in mode 1's own grid row and in option_block.
    EXPECT_EQ(g_Config->option_grid[1][i], i + 1);
    EXPECT_EQ(g_Config->option_block[i], i + 1);
  }

  // The close message while the editor is open: the editor is told to leave; its -1 closes.
  windows.clear();
  create(1);
  mwork()->state = kMenuEditor;
  mwork()->main_window = open_child(60, 59);
  panels->calls.clear();
  send(MSG_CLOSE);
  // Request 2 differs from START's 1: the menu may not close until the editor has ended by itself.
  EXPECT_EQ(mwork()->close_request, 2);
  EXPECT_EQ(result(), kMenuResultResume);
  // The result is wiped here, so finding it again at the end shows that it is written once more
  // when the menu closes.
  g_Config->byte337 = 0;
  panel_message = -1;
  update();
  ASSERT_EQ(panels->count(), 1u);
  EXPECT_EQ(std::get<3>((*panels)[0]), 1);
  close_window(59);
  update();
  EXPECT_TRUE(menu_closed);
  EXPECT_EQ(result(), kMenuResultResume);
}

TEST_F(MissionMenuTest, VersusOptionsCloseOnTheCloseMessage) {
  g_Config->play_mode = 2;
  create(1);
  ASSERT_NE(window(126), 0u);
  // The window is made active, as START and the close message act on an open one.
  win(126).result = kWndStateActive;
  set_cursor(126, 3);
  update();
  EXPECT_EQ(mwork()->message, 5433);
  const u32 page = open_child(126, 127);
  update();
  update();
  EXPECT_EQ(mwork()->message, 5379);
  // The page answered "stay": with no step the versus menu waits on item 3.
  windows.at(page).alive = false;
  set_cursor(127, 1);
  update();
  close_window(126);
  update();
  EXPECT_EQ(mwork()->state, kMenuOptions);
  EXPECT_FALSE(menu_closed);

  windows.clear();
  create(1);
  win(126).result = kWndStateActive;
  send(MSG_CLOSE);
  // As with the pause menu, closing is spread over two updates: first the window goes and the step
  // becomes 2, then the menu ends.
  update();
  EXPECT_EQ(window(126), 0u);
  EXPECT_EQ(mwork()->step, 2);
  update();
  EXPECT_TRUE(menu_closed);
  EXPECT_EQ(result(), kMenuResultResume);
}

TEST_F(MissionMenuTest, QuitQuestionsStartOnTheirSecondLine) {
  // The pause menu's quit (item 3): window 24 starts on line 1; answer 0 quits to screen 10.
  create(1);
  set_cursor(60, 3);
  const u32 question = open_child(60, 24);
  update();
  EXPECT_EQ(mwork()->state, kMenuPauseChild);
  EXPECT_EQ(cursor(24), 1);
  EXPECT_EQ(windows.at(question).item_cursors, std::vector<u8>{1});
  update();
  EXPECT_EQ(mwork()->message, 5100);
  set_cursor(24, 0);
  windows.at(question).alive = false;
  update();
  EXPECT_TRUE(menu_closed);
  EXPECT_EQ(result(), kMenuResultQuit);

  // The options' quit page (item 3): window 25 starts on line 1; answer 0 gives result 7, which
  // closes a pause menu and leaves the options screen.
  for (const std::optional<s32> value : {std::optional<s32>{1}, std::optional<s32>{}}) {
    windows.clear();
    menu_closed = false;
    create(value);
    // With a pause menu the options are entered from inside it; with no value they are the menu
    // itself.
    if (value) open_options_from_pause();
    set_cursor(44, 3);
    const u32 page = open_child(44, 25);
    update();
    EXPECT_EQ(mwork()->state, kMenuOptionPage);
    EXPECT_EQ(cursor(25), 1);
    update();
    set_cursor(25, 0);
    windows.at(page).alive = false;
    update();
    EXPECT_EQ(result(), kMenuResultQuitHome);
    // The same answer closes the pause menu at once but only moves the options screen into its
    // leaving state.
    EXPECT_EQ(menu_closed, value.has_value());
    if (!value) {
      EXPECT_EQ(mwork()->state, kMenuLeaving);
      EXPECT_EQ(window(44), 0u);
    }
  }
}

TEST_F(MissionMenuTest, ViewPageCommitSwitchesTheCameraOnlyInTheFirstThreeViews) {
  // Views 2 and 3 lie on either side of the limit. Both store the page's cursors in the settings,
  // but only view 2 also calls for a camera mode.
  for (const u8 view : {u8{2}, u8{3}}) {
    SCOPED_TRACE(view);
    windows.clear();
    camera_modes->calls.clear();
    g_Config->view_mode = view;
    create(std::nullopt);
    set_cursor(44, 0);
    const u32 page = open_child(44, 45);
    update();
    set_cursor(46, 1);
    set_cursor(47, 1);
    windows.at(page).alive = false;
    update();
    EXPECT_EQ(g_Config->view_select, 1);
    EXPECT_EQ(g_Config->hud_option, 1);
    EXPECT_EQ(mwork()->settings_changed, 1);
    EXPECT_EQ(camera_modes->count(), view <= 2 ? 1u : 0u);
  }
}

TEST_F(MissionMenuTest, DrawPass) {
  auto& draws = m.fake(ControlMap_DrawPreview);
  create(1);
  const auto draw = [this] {
    shown->calls.clear();
    m.trace.clear();
    send(MSG_MISSION_MENU_DRAW);
  };
  campaign_index = 4;
  work()->state = MISSION_PHASE1;
  draw();
  ASSERT_EQ(shown->count(), 1u);
  EXPECT_EQ(m.peek_str(std::get<0>((*shown)[0]).addr(), 16), "OPTMENU");
  EXPECT_EQ(std::get<1>((*shown)[0]), 3004);
  work()->state = MISSION_PHASE2;
  draw();
  // In phase 2 the same campaign index shows the text 456 entries further on, so 3460 instead of
  // 3004.
  EXPECT_EQ(std::get<1>((*shown)[0]), 3004 + 456);

  mwork()->state = kMenuOptionPage;
  mwork()->message = 5290;
  mwork()->panel_counter = 1;
  set_cursor(44, 1);
  draw();
  EXPECT_EQ(std::get<1>((*shown)[0]), 5290);
  EXPECT_EQ(draws.count(), 1u);
  // The control preview belongs to item 1, so with the cursor on item 2 the draw count has to stay
  // at 1.
  set_cursor(44, 2);
  draw();
  EXPECT_EQ(draws.count(), 1u);

  // A message of -1 means no help text, so not even a drawing object is begun.
  mwork()->message = -1;
  draw();
  EXPECT_FALSE(traced("Gfx_BeginObject"));
  mwork()->state = kMenuReplay;
  draw();
  // The whole trace is compared: during a replay the menu draws the replay's overlay and nothing
  // else.
  EXPECT_EQ(m.trace, std::vector<std::string>{"Replay_DrawOverlay"});
}

TEST_F(MissionMenuTest, Mends) {
  // A state outside 0..14 does nothing, and reads no window table.
  create(1);
  for (const s8 state : {s8{15}, s8{40}, s8{-1}, s8{-100}}) {
    mwork()->state = state;
    m.trace.clear();
    update(PAD_START);
    send(MSG_MISSION_MENU_DRAW);
    // The cast makes a failure print the state as a number; an s8 would be streamed as a
    // character.
    EXPECT_TRUE(m.trace.empty()) << static_cast<s32>(state);
  }
  // Items from remembered cursors beyond the help and page tables keep the message.
  windows.clear();
  create(2);
  // A marker no table would yield is planted after creation, which sets 5288, so any lookup that
  // writes a message would show.
  mwork()->message = 1234;
  set_cursor(22, 3);
  update();
  EXPECT_EQ(mwork()->message, 1234);
  set_cursor(22, 0xFF);
  update();
  EXPECT_EQ(mwork()->message, 1234);

  windows.clear();
  create(std::nullopt);
  // The cursor is out of range but the child window is real: the menu still enters the page state,
  // and only the help lookup is skipped.
  set_cursor(44, 0xFF);
  open_child(44, 45);
  update();
  EXPECT_EQ(mwork()->state, kMenuOptionPage);
  mwork()->message = 1234;
  update();
  EXPECT_EQ(mwork()->message, 1234);
}

}  // namespace
