// The campaign map screen through the front-end test machine: its entries, the opening's skip,
// the last mission's markers, the event's dialogue, the menu's exits, the selection along the
// routes and the launch into the briefing; and the mends of locations and events outside the
// tables.
#include <optional>

#include "tests/game/frontend/map_screen_fixture.h"

namespace {

// Drives the map screen as an object in a simulated front end and reads the results from its work
// block and from the fixture's logs of requests, music, voices and help. Spawning needs one update
// before the work block can be read; after that a test either plays through the states or jumps to
// one with MapScreen_SetState. Some transitions happen in the update and others in the draw, so
// the order of update() and draw() matters. The logs grow across steps, which is why tests clear
// them before a phase they want to check alone.
class MapScreen : public MapScreenTest {};

TEST_F(MapScreen, AReturnReachesTheMenuOnTheUpdateThatSeesTimer17) {
  // The first byte of the request's record becomes the starting state, here 8, so the opening is
  // passed over.
  const ObjectP o = spawn(kScreenCampaignMap, request({8, 0, 0, 0, 13, 0, 8, 0}));
  update();  // created; its first update sees timer 0
  EXPECT_EQ(state(o), 8);
  EXPECT_EQ(map(o)->stateRecord.timer, 1);
  EXPECT_EQ(overlay_visible, (std::vector<u32>{1}));
  EXPECT_EQ(music, (std::vector<std::string>{"name 23"}));
  // Thresholds cleared at creation, restored only when the menu opens.
  EXPECT_EQ(idle, (std::vector<std::pair<s32, s32>>{{0, 0}}));
  // The creating update saw timer 0 and left it at 1, so these sixteen updates see 1 to 16 and
  // must all stay in state 8. The following one sees 17 and moves on.
  for (s32 t = 1; t < 17; ++t) {
    update();
    ASSERT_EQ(state(o), 8) << t;
  }
  update();  // sees timer 17
  EXPECT_EQ(state(o), 9);
  // The count is still one in state 9: entering that state does not restore the thresholds, the
  // update that runs in it does.
  EXPECT_EQ(idle.size(), 1u);
  update();
  EXPECT_EQ(state(o), 10);
  EXPECT_EQ(idle.back(), (std::pair<s32, s32>{7, 9}));
  EXPECT_TRUE(open_window(2));
  EXPECT_TRUE(open_window(4));
  // The first route's target is selected: routes from area 8 lead to 0 and 1, in location order.
  EXPECT_EQ(map(o)->selectedNode, 0);
  EXPECT_TRUE(voices.empty());
  // The area view is copied after every update.
  const MapView area = *MapViewP(g_MapLocations[8]->areaView);
  EXPECT_EQ(map(o)->stateRecord.viewX, area.x);
  EXPECT_EQ(map(o)->stateRecord.viewZoom, area.zoom);
}

TEST_F(MapScreen, StartSkipsTheOpeningUntilTimer80) {
  // Both sides of the limit: START at timer 79 jumps to state 9, where the menu opens, while at
  // timer 80 the screen goes on to the title card in state 1.
  for (const auto& [at, expected] : {std::pair{79, 9}, std::pair{80, 1}}) {
    SCOPED_TRACE(at);
    const ObjectP o = spawn(kScreenCampaignMap);
    update();
    EXPECT_EQ(state(o), 0);
    EXPECT_EQ(idle.back(), (std::pair<s32, s32>{0, 0}));
    while (map(o)->stateRecord.timer < at) update();
    ASSERT_EQ(state(o), 0);
    press(PAD_START);
    update();
    EXPECT_EQ(state(o), expected);
    EXPECT_EQ(overlay_visible.back(), 1u);
    // The screen is removed inside the loop, and one more update runs before the next spawn, so
    // the second case does not share the machine with the first screen.
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST_F(MapScreen, TheOpeningRunsThroughTheTitleCardAndTheOverview) {
  const ObjectP o = spawn(kScreenCampaignMap);
  update();
  until(o, 1);
  // With revealing false the faked reveal reports that it is finished at its first call, so the
  // state changes as soon as the draw gets to ask for it.
  revealing = false;
  draw(o);
  EXPECT_EQ(state(o), 1);  // the title's reveal starts after 30 frames
  while (map(o)->stateRecord.timer <= 30) update();
  draw(o);
  EXPECT_EQ(state(o), 2);
  EXPECT_EQ(revealed.back().x, g_MapTitleRect->x);
  // State 2 rewrites the overview's rectangle from chapter 1's frame, scaled by its zoom.
  g_MapOverview->view.zoom = 0.5f;
  update();
  EXPECT_EQ(g_MapOverview->rect.w, g_MapChapterFrames[1]->frame.w / 2);
  while (map(o)->stateRecord.timer <= 20) update();
  draw(o);
  EXPECT_EQ(state(o), 3);
}

TEST_F(MapScreen, TheLastMissionsMarkersBlinkOnlyWhenItHasOne) {
  // Marker k belongs to mission k; the last mission 20 has none.
  for (const auto& [mission, expected] : {std::pair{3, 4}, std::pair{20, 5}}) {
    // Mission 3 has a marker and goes through the blinking state 4; mission 20 has none and goes
    // straight to state 5.
    SCOPED_TRACE(mission);
    last = mission;
    missions = {{3, 4}};
    const ObjectP o = spawn(kScreenCampaignMap);
    update();
    MapScreen_SetState(g(), map(o).at(&MapWork::stateRecord), 3);
    // The timer starts at 0 on the state change, so the updates that see 0 to 21 are 22 in number.
    EXPECT_EQ(until(o, expected), 22);  // the update that sees timer 21
    if (expected == 4) {
      // State 4 takes 121 updates, and state 5 needs one more to find no event and go on to the
      // menu.
      EXPECT_EQ(until(o, 9), 121 + 1);  // through state 5, no event
    }
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST_F(MapScreen, AnEventsDialogueRunsByConfirmTypingAndStart) {
  event = 0;  // three lines: voices 8600, 8601, 8602
  const ObjectP o = spawn(kScreenCampaignMap);
  update();
  MapScreen_SetState(g(), map(o).at(&MapWork::stateRecord), 5);
  update();
  EXPECT_EQ(state(o), 6);
  update();
  EXPECT_EQ(state(o), 7);
  EXPECT_EQ(voices, (std::vector<s32>{50}));
  EXPECT_EQ(g_MapTalk->record, 8600);
  EXPECT_EQ(g_MapTalk->x, 23);
  EXPECT_EQ(g_MapTalk->y, 205);
  EXPECT_STREQ(Ptr<const char>(g_MapTalk.ptr().at(&TypedMessage::file)).host(), "mes_map_ev00");
  EXPECT_TRUE(open_window(4));
  draw(o);
  EXPECT_EQ(typed->count(), 1u);
  confirm = true;  // skips line 0
  update();
  EXPECT_EQ(stopped, (std::vector<s32>{1050}));
  EXPECT_EQ(voices, (std::vector<s32>{50, 51}));
  typed_out = true;  // line 1 shown to its end
  update();
  EXPECT_EQ(map(o)->eventLine, 2);
  EXPECT_EQ(voices, (std::vector<s32>{50, 51, 52}));
  EXPECT_EQ(g_MapTalk->record, 8602);
  press(PAD_START);
  update();
  EXPECT_EQ(state(o), 9);
  EXPECT_EQ(stopped, (std::vector<s32>{1050, 1052}));
}

TEST_F(MapScreen, TheDialoguesEndEndsTheEventWhateverTheScene) {
  event = 1;  // two lines; scene 1 has not finished
  const ObjectP o = spawn(kScreenCampaignMap);
  update();
  MapScreen_SetState(g(), map(o).at(&MapWork::stateRecord), 6);
  update();
  typed_out = true;
  update();
  EXPECT_EQ(state(o), 7);
  typed_out = true;
  update();
  EXPECT_EQ(state(o), 9);
  EXPECT_EQ(voices, (std::vector<s32>{60, 61}));
}

TEST_F(MapScreen, AnEventOutsideTheTableHasNoLines) {
  EXPECT_EQ(MapScreen_GetEventVoice(g(), 0, 0), 8600);
  EXPECT_EQ(MapScreen_GetEventVoice(g(), 0, 3), -1);
  for (auto [e, line] : {std::pair{12, 0}, std::pair{-1, 0}, std::pair{0, 8}, std::pair{0, -1}})
    EXPECT_EQ(MapScreen_GetEventVoice(g(), e, line), -1) << e << " " << line;
  event = 12;
  const ObjectP o = spawn(kScreenCampaignMap);
  update();
  MapScreen_SetState(g(), map(o).at(&MapWork::stateRecord), 5);
  update();
  update();
  EXPECT_EQ(state(o), 7);
  draw(o);  // no scene, no typed line
  EXPECT_EQ(typed->count(), 0u);
  // An event without lines still passes through states 5, 6 and 7, and the next update in 7 finds
  // nothing to show and returns to the menu.
  update();
  EXPECT_EQ(state(o), 9);
  EXPECT_TRUE(voices.empty());
}

// One way out of the menu: the row chosen, the campaign's situation and the expected result. A
// negative screen means that the map stays and only changes its state.
struct MenuExit {
  s32 item;
  s32 event, movie_mission;  // the pending event, and the last mission (0: movie 1; 8: none)
  s32 screen;                // -1: no request, the state instead
  std::optional<std::array<u8, 8>> record;
  s32 state;
};

TEST_F(MapScreen, EachMenuItemLeavesForItsScreen) {
  // Row 1 appears twice because its result depends on the situation. With event 2 pending and a
  // last mission that has a movie, the movie wins and screen 21 is requested; without a movie the
  // same event is replayed from state 1 on the map itself.
  const MenuExit exits[] = {
      {0, -1, 8, -1, std::nullopt, 14},
      {1, 2, 0, 21, std::array<u8, 8>{14, 0, 0, 0, 13, 1, 8, 0}, 12},
      {1, 2, 8, -1, std::nullopt, 1},
      {2, -1, 8, 26, std::nullopt, 12},
      {3, -1, 8, 24, std::array<u8, 8>{10, 0, 0, 0, 13, 0, 8, 0}, 12},
      {4, -1, 8, 25, std::array<u8, 8>{18, 0, 0, 0, 9, 0, 8, 13}, 12},
      {5, -1, 8, 16, std::nullopt, 12},
  };
  for (const MenuExit& x : exits) {
    SCOPED_TRACE(x.item);
    event = x.event;
    last = x.movie_mission;
    missions = {{x.movie_mission % 16, 2}, {1, 3}};
    requests.clear();
    music.clear();
    const ObjectP o = at_menu();
    // Getting to the menu logs music too, so the log is emptied again and later holds just what
    // leaving adds.
    music.clear();
    choose(o, x.item);
    update();
    if (x.screen < 0) {
      update();
      EXPECT_EQ(state(o), x.state);
      EXPECT_TRUE(requests.empty());
    } else {
      EXPECT_EQ(state(o), 12);
      // Thirty updates pass without a request while the music fades, and the 31st sends it. A
      // request sent earlier would cut the fade short.
      update(30);
      EXPECT_TRUE(requests.empty());
      EXPECT_EQ(music, (std::vector<std::string>{"stop 30"}));
      update();  // the 31st
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0], (SeenRequest{x.screen, x.record}));
      update();
      EXPECT_EQ(requests.size(), 2u);  // repeated until the screen goes
    }
    close_windows();
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST_F(MapScreen, TheMenusItem1IsHiddenWithoutEventOrMovie) {
  // The flag value 8 hides the row. It is expected only when both reasons are absent: event 3
  // alone shows the row, and so does mission 5, which has a movie.
  for (const auto& [ev, mission, hidden] : {std::tuple{-1, 8, 8u}, std::tuple{3, 8, 0u}, std::tuple{-1, 5, 0u}}) {
    event = ev;
    last = mission;
    const ObjectP o = spawn(kScreenCampaignMap);
    update();
    EXPECT_EQ((item_hidden[{2, 1}]), hidden) << ev << " " << mission;
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST_F(MapScreen, TriangleLeadsToTheQuitPromptOnlyInTheMenu) {
  // The message carries an address in the machine, so the result is written to a fixed scratch
  // place there and reused with different kinds.
  const ChildResultP result(0x096F2000);
  result->kind = 3;
  const ObjectP o = spawn(kScreenCampaignMap, request({8, 0, 0, 0, 13, 0, 8, 0}));
  update();
  until(o, 9);
  // Kind 3 counts only in state 10. In state 9 it is ignored, and in state 10 a result of kind 2
  // or a null address changes nothing either.
  VLM_Obj_SendMessage(g(), mgr, o, MSG_CHILD_RESULT, result.addr());
  EXPECT_EQ(state(o), 9);
  update();
  result->kind = 2;
  VLM_Obj_SendMessage(g(), mgr, o, MSG_CHILD_RESULT, result.addr());
  VLM_Obj_SendMessage(g(), mgr, o, MSG_CHILD_RESULT, 0);
  EXPECT_EQ(state(o), 10);
  result->kind = 3;
  VLM_Obj_SendMessage(g(), mgr, o, MSG_CHILD_RESULT, result.addr());
  EXPECT_EQ(state(o), 11);
  draw(o);
  EXPECT_EQ(help.back().second, 5080);
  // BACK returns to the menu; CONFIRM then leaves for the mode-select screen.
  back = true;
  update();
  EXPECT_EQ(state(o), 9);
  MapScreen_SetState(g(), map(o).at(&MapWork::stateRecord), 11);
  confirm = true;
  update();
  EXPECT_EQ(state(o), 12);
  update(31);
  EXPECT_EQ(requests.at(0), (SeenRequest{7, std::nullopt}));
}

TEST_F(MapScreen, TheMenusHelpFollowsTheHighlightedItem) {
  const ObjectP o = at_menu();
  for (auto [item, message] : {std::pair{0, 5124}, std::pair{3, 5118}, std::pair{5, 5131}}) {
    // The help is chosen while drawing, from the row stored in the configuration, so no update is
    // needed between the cases. The numbers do not rise with the row: row 0 gives 5124 but row 3
    // gives 5118.
    g_Config->header[2] = static_cast<u8>(item);
    draw(o);
    EXPECT_EQ(help.back(), (std::pair<std::string, s32>{"mes_map_help", message}));
  }
}

TEST_F(MapScreen, TheDpadStepsThroughTheRoutesAndWraps) {
  missions = {{0, 2}, {1, 3}, {10, 5}};  // routes from 8 reach 0 and 1 only
  const ObjectP o = to_selection();
  EXPECT_TRUE(open_window(7) && open_window(8) && open_window(9));
  EXPECT_EQ(map(o)->selectedNode, 0);
  // With two targets every step lands on the other one, whichever key is pressed, so the expected
  // nodes simply alternate: 0, 1, 0, 1, 0, 1.
  const std::pair<u32, s32> steps[] = {{PAD_UP, 1}, {PAD_RIGHT, 0}, {PAD_DOWN, 1}, {PAD_LEFT, 0}, {PAD_LEFT, 1}};
  for (auto [key, node] : steps) {
    const s32 syncs = trail_syncs;
    press(key);
    update();
    EXPECT_EQ(map(o)->selectedNode, node) << key;
    EXPECT_EQ(map(o)->stateRecord.nodeShown, node);
    EXPECT_EQ(trail_syncs, syncs + 1);
    EXPECT_EQ(map(o)->stateRecord.timer, 1);  // the state restarted
  }
}

TEST_F(MapScreen, ASingleRouteLeavesTheDpadIdle) {
  missions = {{1, 3}};
  const ObjectP o = to_selection();
  EXPECT_EQ(map(o)->selectedNode, 1);
  for (u32 key : {PAD_UP, PAD_RIGHT, PAD_DOWN, PAD_LEFT}) {
    const s32 timer = map(o)->stateRecord.timer;
    press(key);
    update();
    EXPECT_EQ(map(o)->selectedNode, 1);
    // The timer goes on counting instead of starting again at 1, which shows that the key did not
    // restart the state.
    EXPECT_EQ(map(o)->stateRecord.timer, timer + 1);
  }
  // BACK closes the mission windows and reopens the menu.
  back = true;
  update();
  EXPECT_EQ(state(o), 9);
  EXPECT_FALSE(open_window(7) || open_window(8) || open_window(9));
}

TEST_F(MapScreen, ConfirmAndBackInOneUpdateEndInTheSelection) {
  const ObjectP o = to_selection();
  // State 15: CONFIRM goes to 16, BACK then to 14.
  MapScreen_SetState(g(), map(o).at(&MapWork::stateRecord), 15);
  confirm = back = true;
  update();
  EXPECT_EQ(state(o), 14);
  // State 17 with the launch window open: it closes too.
  confirm = true;
  update();
  EXPECT_EQ(state(o), 16);
  // One CONFIRM in the selection stores one mission id. The earlier press in state 15 stored none,
  // or the list would hold two.
  EXPECT_EQ(mission_ids, (std::vector<u8>{102}));
  revealing = false;
  draw(o);
  EXPECT_EQ(state(o), 17);
  ASSERT_TRUE(open_window(3));
  confirm = back = true;
  update();
  EXPECT_EQ(state(o), 14);
  EXPECT_FALSE(open_window(3));
}

TEST_F(MapScreen, TheZoomRevealsTheLocationAndOpensTheLaunchWindow) {
  const ObjectP o = to_selection();
  confirm = true;
  update();
  ASSERT_EQ(state(o), 16);
  update();
  revealing = true;
  draw(o);
  EXPECT_EQ(state(o), 16);
  const MapStateRecord r = map(o)->stateRecord;
  const MapPlace at = g_MapLocations[0]->place;
  // The picture is 320 wide and is centred on the location, hence the 160. The position is scaled
  // first, cut to a whole number and only then moved by the view: x 200 at zoom 0.5 with viewX 100
  // gives 100 + 100 - 160 = 40.
  EXPECT_EQ(revealed.back().x, static_cast<s32>(static_cast<f32>(at.x) * r.viewZoom) + r.viewX - 160);
  EXPECT_EQ(revealed.back().y, static_cast<s32>(static_cast<f32>(at.y) * r.viewZoom) + r.viewY - 90);
  EXPECT_EQ(revealed.back().w, 320);
  EXPECT_EQ(revealed.back().h, 181);
  revealing = false;
  draw(o);
  EXPECT_EQ(state(o), 17);
  const ObjectP launch = open_window(3);
  ASSERT_TRUE(launch);
  EXPECT_EQ(window(launch.addr()).depth, k_MapScreenShape->launchFloat);
  // The close-up of the selected location.
  update();
  EXPECT_EQ(map(o)->stateRecord.viewTarget, g_MapLocations[0].at(&MapLocation::closeUp).addr());
}

TEST_F(MapScreen, TheLaunchStoresTheMissionAndRequestsTheBriefing) {
  ProgressP(g_Config.ptr().at(&GameConfig::campaign).addr())->branch_a = 1;  // mission 2 sets bit 0
  current_mission = 102;
  const ObjectP o = to_selection();
  confirm = true;
  update();
  EXPECT_EQ(mission_ids, (std::vector<u8>{102}));
  revealing = false;
  draw(o);
  confirm = true;
  update();
  ASSERT_EQ(state(o), 18);
  EXPECT_NE(window(open_window(3).addr()).flags & 0x20000, 0u);
  music.clear();
  update(2);
  EXPECT_TRUE(music.empty());
  update();  // timer 3
  EXPECT_EQ(music, (std::vector<std::string>{"stop 30"}));
  // The previous update saw timer 3, so those that see 4 to 31 are 28.
  EXPECT_EQ(until(o, 19), 28);  // the update that sees timer 31
  EXPECT_FALSE(open_window(3) || open_window(4) || open_window(7));
  for (s32 k = 1; k <= 31; ++k) {
    // The bits are spoilt before every update, so finding exactly 1 afterwards shows that the
    // whole value is rewritten each time and not merely added to.
    g_Config->bits338 = 0xFFFF;
    update();
    EXPECT_EQ(g_Config->bits338, 1u) << k;  // recomputed on every update
    EXPECT_EQ(requests.size(), k < 31 ? 0u : 1u) << k;
  }
  EXPECT_EQ(requests.back(), (SeenRequest{10, std::nullopt}));
}

TEST_F(MapScreen, ALocationOutsideTheMapShowsTheOverview) {
  last = -1;  // an empty history: no location
  missions = {};
  const ObjectP o = spawn(kScreenCampaignMap, request({8, 0, 0, 0, 13, 0, 8, 0}));
  update();
  // Area -1 must not be used as an index into the locations; the view falls back to the overview
  // instead.
  EXPECT_EQ(map(o)->area, -1);
  update();
  EXPECT_EQ(map(o)->stateRecord.viewTarget, g_MapOverview.addr);
  until(o, 10);
  // No route: nothing is selected.
  EXPECT_EQ(map(o)->selectedNode, -1);
  choose(o, 0);
  until(o, 14);
  confirm = true;
  update();
  EXPECT_EQ(state(o), 14);
  confirm = false;
  // State 17 normally shows the selected location's close-up. Forcing it with nothing selected
  // checks that the view falls back here too and that the help is still drawn.
  MapScreen_SetState(g(), map(o).at(&MapWork::stateRecord), 17);
  update();
  EXPECT_EQ(map(o)->stateRecord.viewTarget, g_MapOverview.addr);
  draw(o);
  EXPECT_EQ(help.back().second, 5287);
}

TEST_F(MapScreen, DestroyStopsTheMusicAndFreesTheBlock) {
  const ObjectP o = spawn(kScreenCampaignMap);
  update();
  // The block in use starts 32 bytes into the allocation. Freeing has to pass the allocation's own
  // start, kPassive, and not the address kept in nodeBlock.
  EXPECT_EQ(map(o)->nodeBlock, kPassive + 32);
  music.clear();
  o->state = OBJ_DYING;
  update();  // reaped
  EXPECT_EQ(music, (std::vector<std::string>{"stop 0"}));
  ASSERT_EQ(passive_freed->count(), 1u);
  EXPECT_EQ(std::get<0>((*passive_freed)[0]).addr(), kPassive);
  EXPECT_EQ(overlay_visible.back(), 0u);
}

}  // namespace
