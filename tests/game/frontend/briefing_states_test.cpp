// The briefing's states through pad scripts: the intro, the narration step by step with its
// windows, voices and subtitle, the browsing of the markers, the command page with its help and
// exit codes, the cancel, and the exit that waits for the fade and the title window.
#include "game/flow/music/music.h"
#include "game/gfx/view/view.h"
#include "tests/game/frontend/briefing_fixture.h"

namespace {

constexpr u32 kBriefArgs = 0x096F3000;

BriefStep brief_step(u8 focus, u16 end, s16 voice, u8 variant, u8 ordinal, s16 window, s8 slot) {
  return BriefStep{0, focus, end, voice, variant, ordinal, window, slot, {}};
}

class BriefStates : public BriefTest {
 protected:
  void SetUp() override {
    BriefTest::SetUp();
    place({{1011, 1, 1, {100.0f, 0.0f, 100.0f, 0.0f}}, {1101, 1, 1, {2000.0f, 30.0f, 3000.0f, 0.0f}}});
  }
  // Three steps of variant 0 after one of variant 1: the first two share voice 4.
  void three_steps() {
    narrate({brief_step(0, 10, 9, 1, 0, 99, 0), brief_step(0, 10, 4, 0, 0, 100, 0), brief_step(1, 10, 4, 0, 1, 101, 1),
             brief_step(1, 10, 6, 0, 2, 0, -1)},
            {BriefFocus{0, 255, 300, 1000.0f, 50.0f, 1000.0f}, BriefFocus{0, 1, 500, 0.0f, 0.0f, 0.0f}}, {3, 1});
  }
  s32 step_ordinal(ObjectP o) { return BriefStepP(work(o)->currentStep)->ordinal; }
  Vec4 view() { return g_ViewState->target; }
  // A placement's x on the briefing map (1 / 32 of a world unit, from the map's middle).
  static f32 map_x(f32 x) { return (x - 262144.0f) / 32.0f; }
  void set_code(ObjectP o, s32 i, s16 code) {
    Ptr<s16>(marker(o, i).at(&GameObject::work).addr() + kBriefMarkerCodeOffset)[0] = code;
  }
  // The command window's row as the overlay reads it.
  void highlight(ObjectP o, u8 row) {
    Menu_SetCursor(g(), g_Config.ptr(), 6, row);
    overlay(o);
  }
  // A briefing at its command page (the straight start: 16 frames).
  ObjectP at_command_page() {
    m.poke<u8>(kBriefArgs, 8);
    const ObjectP o = start(kBriefArgs);
    update(16);
    EXPECT_EQ(work(o)->state, kBriefCommand);
    return o;
  }
};

TEST_F(BriefStates, TheIntroFadesInOverSixteenFramesFromTheFirstPoint) {
  three_steps();
  const ObjectP o = start();
  EXPECT_EQ(work(o)->fadeLevel, 0);
  for (s32 k = 1; k <= 16; ++k) {
    update();
    EXPECT_EQ(work(o)->fadeLevel, 2 * k);
    EXPECT_EQ(work(o)->state, k < 16 ? kBriefIntro : kBriefNarrationStart) << k;
  }
  ASSERT_TRUE(open_window(61));
  EXPECT_EQ(window(open_window(61).addr()).bg_row, 7 + 26);
  EXPECT_EQ(view().x, map_x(1000.0f));                                  // the point as the map has it
  EXPECT_EQ(view().y, 50.0f * kBriefMapUnit - k_BriefShape->viewLift);  // the update lowers what the state set
  EXPECT_EQ(map_view(o)->targetScale, 300.0f);
  EXPECT_EQ(map_view(o)->currentScale, 300.0f);
  EXPECT_EQ(work(o)->mapScale, 3.0f);
  finish(o);
}

TEST_F(BriefStates, ConfirmEndsStepsAndTheSameVoicePlaysOn) {
  three_steps();
  const ObjectP o = start();
  update(17);  // the intro, then the narration's start
  EXPECT_EQ(work(o)->state, kBriefNarration);
  EXPECT_EQ(voices, std::vector<s32>{4});
  ASSERT_TRUE(open_window(100));
  EXPECT_EQ(work(o)->stepWindowSlot, 0);
  const TypedMessage t = *g_BriefSubtitle;
  EXPECT_EQ(t.record, 304);
  EXPECT_EQ(t.state, kTypedNew);
  EXPECT_EQ(std::pair(t.x, t.y), std::pair(s16{23}, s16{205}));
  EXPECT_EQ(std::pair(t.mode, t.linger), std::pair(s16{1}, s16{15}));
  EXPECT_STREQ(g_BriefSubtitle.ptr().at(&TypedMessage::file).begin().host(), "mes_brief07");
  update();
  // Confirm on the first step: the second begins at once in slot 1, the voice goes on.
  g_BriefSubtitle->state = kTypedShowing;
  confirm = true;
  update();
  EXPECT_EQ(step_ordinal(o), 1);
  EXPECT_EQ(work(o)->stepTimer, 0);
  EXPECT_FALSE(open_window(100));
  EXPECT_TRUE(open_window(101));
  EXPECT_EQ(work(o)->stepWindowSlot, 1);
  EXPECT_EQ(voices, std::vector<s32>{4});
  EXPECT_TRUE(stopped.empty());
  EXPECT_EQ(g_BriefSubtitle->state, kTypedNew);
  // Confirm on the second-to-last: the last begins in the same frame, without a window.
  confirm = true;
  update();
  EXPECT_EQ(step_ordinal(o), 2);
  EXPECT_FALSE(open_window(101));
  EXPECT_EQ(work(o)->stepWindowSlot, -1);
  EXPECT_EQ(voices, (std::vector<s32>{4, 6}));
  EXPECT_EQ(stopped, std::vector<s32>{1004});
  EXPECT_EQ(g_BriefSubtitle->record, 306);
  // Confirm on the last ends the narration; the thresholds come back.
  confirm = true;
  update();
  EXPECT_EQ(work(o)->state, kBriefBrowse);
  EXPECT_EQ(stopped, (std::vector<s32>{1004, 1006}));
  EXPECT_EQ(idle.back(), std::pair(7, 9));
  finish(o);
}

TEST_F(BriefStates, StepsEndOnTimeAndTheViewJumpsOnlyOnTheFirst) {
  three_steps();
  const ObjectP o = start();
  update(17);
  g_ViewState->target = Vec4{0.0f, 0.0f, 0.0f, 0.0f};
  update();
  EXPECT_EQ(view().x, map_x(1000.0f));  // ordinal 0: the view is put on the point
  update(8);
  EXPECT_EQ(step_ordinal(o), 0);
  update();  // the tenth frame of the step
  EXPECT_EQ(step_ordinal(o), 1);
  // Ordinal 1 eases toward placement 1 by an eighth of the distance a frame.
  const f32 before = view().x;
  update();
  EXPECT_FLOAT_EQ(view().x, before - (before - map_x(2000.0f)) / 8.0f);
  EXPECT_EQ(map_view(o)->targetScale, 500.0f);
  EXPECT_NE(map_view(o)->currentScale, 500.0f);
  // START leaves the narration at once, with the voice stopped and the step window closed.
  press(PAD_START);
  update();
  EXPECT_EQ(work(o)->state, kBriefBrowse);
  EXPECT_EQ(stopped, std::vector<s32>{1004});
  EXPECT_FALSE(open_window(101));
  finish(o);
}

TEST_F(BriefStates, TheMarkersAreBrowsedByTheirCodesAndStartWaitsForTheView) {
  place({{1011}, {1001}, {1001}, {1001}});
  const ObjectP o = start();
  update(16);
  ASSERT_EQ(work(o)->state, kBriefBrowse);  // no step records: straight to the browsing
  const s16 codes[] = {0, 3000, 0, 2000};
  for (s32 i = 0; i < 4; ++i) {
    set_code(o, i, codes[i]);
    marker(o, i)->pos = Vec4{1000.0f * static_cast<f32>(i + 1), 0.0f, 500.0f, 0.0f};
  }
  press(PAD_START);  // the view is still far from marker 0
  update();
  EXPECT_EQ(work(o)->state, kBriefBrowse);
  overlay(o);  // the target view: frame box, cursor and its help line
  EXPECT_EQ(boxes->count(), 1u);
  EXPECT_EQ(help.back(), (std::pair<std::string, s32>{"mes_help", 5134}));
  const s16 walk[][2] = {{PAD_DOWN, 1}, {PAD_RIGHT, 3}, {PAD_DOWN, 1}, {PAD_UP, 3}, {PAD_LEFT, 1}};
  for (const auto& [button, selected] : walk) {
    press(static_cast<u32>(button));
    update();
    EXPECT_EQ(work(o)->selection, selected) << button;
  }
  update();
  EXPECT_EQ(map_view(o)->targetScale, k_BriefShape->zoom3000);
  update(80);
  press(PAD_START);
  update();
  EXPECT_EQ(work(o)->state, kBriefWaitPanel);
  EXPECT_EQ(view().x, 2000.0f);
  EXPECT_FALSE(open_window(61));
  update();
  EXPECT_EQ(work(o)->state, kBriefCommand);
  EXPECT_TRUE(open_window(6));
  // No selectable marker: the walk goes round once and stays.
  for (s32 i = 0; i < 4; ++i) set_code(o, i, 0);
  Brief_SetState(g(), work(o), kBriefBrowse);
  press(PAD_DOWN);
  update();
  EXPECT_EQ(work(o)->selection, 1);
  finish(o);
}

TEST_F(BriefStates, TheCommandOverlaySetsHelpAndCodeAndCodeTenReplaysTheNarration) {
  three_steps();
  const ObjectP o = start();
  update(17);
  press(PAD_START);
  update();
  work(o)->selection = 1;
  update(80);
  press(PAD_START);
  update(2);
  ASSERT_EQ(work(o)->state, kBriefCommand);
  EXPECT_EQ((rows[{6, 1}]), 0u);  // the narration row is offered
  for (auto [mode, row, message] : {std::tuple{0, 2, 5137}, std::tuple{1, 3, 5144}}) {
    g_Config->play_mode = static_cast<u8>(mode);
    highlight(o, static_cast<u8>(row));
    EXPECT_EQ(help.back(), (std::pair<std::string, s32>{"mes_help", message}));
    EXPECT_EQ(work(o)->exitCode, k_BriefCommandRows[row]->code);
  }
  // A cursor past the rows: no help, the code kept.
  const size_t shown = help.size();
  highlight(o, 6);
  EXPECT_EQ(help.size(), shown);
  EXPECT_EQ(work(o)->exitCode, 25);
  g_Config->play_mode = 0;
  highlight(o, 1);
  EXPECT_EQ(work(o)->exitCode, 10);
  voices.clear();
  close_window(open_window(6).addr());
  update();
  EXPECT_EQ(work(o)->state, kBriefNarrationStart);
  update();
  EXPECT_EQ(work(o)->state, kBriefNarration);
  EXPECT_TRUE(open_window(61));
  EXPECT_TRUE(open_window(100));
  EXPECT_EQ(voices, std::vector<s32>{4});
  EXPECT_EQ(g_BriefSubtitle->state, kTypedNew);
  press(PAD_START);
  update();
  EXPECT_EQ(work(o)->selection, 1);  // the browsing goes on from the marker last selected
  finish(o);
}

TEST_F(BriefStates, ACancelledCommandWindowChoosesTheCodeByPlayModeAndHistory) {
  struct Cancel {
    u8 mode;
    s8 history;
    u8 code;
  };
  for (const Cancel& c : {Cancel{0, -1, 8}, Cancel{0, 3, 13}, Cancel{1, -1, 14}}) {
    SCOPED_TRACE(c.code);
    g_Config->play_mode = c.mode;
    ProgressP(g_Config.ptr().at(&GameConfig::campaign).addr())->history[0] = c.history;
    const ObjectP o = at_command_page();
    const ChildResultP r(0x096F3100);
    r->kind = 3;
    music.clear();
    VLM_Obj_SendMessage(g(), mgr, o, MSG_CHILD_RESULT, r.addr());
    EXPECT_EQ(work(o)->exitCode, c.code);
    EXPECT_EQ(work(o)->state, kBriefExit);
    EXPECT_EQ(music, std::vector<std::string>{"stop 0"});
    EXPECT_FALSE(open_window(62));
    finish(o);
  }
}

TEST_F(BriefStates, TheNarrationRowWithoutStepsReturnsToTheBrowsing) {
  const ObjectP o = at_command_page();  // no step records
  highlight(o, 1);
  close_window(open_window(6).addr());
  update();
  EXPECT_EQ(work(o)->state, kBriefNarrationStart);
  update();
  EXPECT_EQ(work(o)->state, kBriefBrowse);
  EXPECT_TRUE(voices.empty());
  finish(o);
}

TEST_F(BriefStates, TheExitWaitsForTheFadeAndTheTitleWindow) {
  keep_open = {5};
  const ObjectP o = at_command_page();
  highlight(o, 0);
  close_window(open_window(6).addr());
  update();
  ASSERT_EQ(work(o)->state, kBriefExit);
  update(15);
  EXPECT_EQ(work(o)->fadeLevel, 2);
  update();
  EXPECT_EQ(work(o)->fadeLevel, 0);
  EXPECT_TRUE(requests.empty());  // window 5 is still open
  keep_open.clear();
  close_window(open_window(5).addr());
  update();
  EXPECT_EQ(requests, (std::vector<SeenRequest>{{11, std::nullopt}}));
  update();
  EXPECT_EQ(requests.size(), 2u);  // repeated until the session takes it
  finish(o);
}

TEST_F(BriefStates, EachExitCodeLeadsToItsScreen) {
  struct Exit {
    u8 row;
    u8 mode;
    SeenRequest request;
  };
  const Exit exits[] = {
      {0, 0, {11, std::nullopt}},
      {2, 0, {24, std::array<u8, 8>{10, 0, 0, 0, 10, 0, 5, 0}}},
      {2, 1, {24, std::array<u8, 8>{11, 0, 0, 2, 10, 0, 5, 0}}},
      {3, 0, {25, std::array<u8, 8>{18, 0, 0, 0, 9, 0, 0, 10}}},
      {3, 1, {25, std::array<u8, 8>{19, 0, 0, 1, 14, 0, 0, 10}}},
      {4, 0, {13, std::array<u8, 8>{8, 0, 0, 0, 0, 0, 0, 0}}},
      {5, 0, {8, std::nullopt}},
  };
  for (const Exit& e : exits) {
    SCOPED_TRACE(e.request.screen);
    requests.clear();
    const ObjectP o = at_command_page();
    g_Config->play_mode = e.mode;
    highlight(o, e.row);
    close_window(open_window(6).addr());
    update(17);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), e.request);
    g_Config->play_mode = 0;
    finish(o);
  }
  // A code outside 8..26 requests nothing.
  requests.clear();
  const ObjectP o = at_command_page();
  work(o)->exitCode = 30;
  Brief_CloseWindows(g(), o, work(o));
  Brief_SetState(g(), work(o), kBriefExit);
  update(20);
  EXPECT_TRUE(requests.empty());
  finish(o);
}

// Steps and placements the data may give wrongly: nothing is read or written outside them.
TEST_F(BriefStates, BadStepsAndPlacementsReadNothingOutside) {
  // A window slot above 3, a voice of -1, a focus past the placements, a step count past the
  // records.
  narrate({brief_step(0, 10, -1, 0, 0, 120, 5), brief_step(0, 10, 5, 0, 1, 121, 7)},
          {BriefFocus{0, 40, 200, 700.0f, 0.0f, 800.0f}}, {5});
  const ObjectP o = start();
  update();
  const std::array<u32, 5> fixed = {Ptr<u32>(work(o)->windowTable)[4], Ptr<u32>(work(o)->windowTable)[5],
                                    Ptr<u32>(work(o)->windowTable)[6], Ptr<u32>(work(o)->windowTable)[7],
                                    Ptr<u32>(work(o)->windowTable)[8]};
  EXPECT_EQ(view().x, map_x(700.0f));  // index 40 of 2 placements: the entry's own position
  update(16);
  EXPECT_EQ(work(o)->state, kBriefNarration);
  EXPECT_FALSE(open_window(120));
  EXPECT_EQ(work(o)->stepWindowSlot, -1);
  EXPECT_TRUE(voices.empty());
  EXPECT_EQ(g_BriefSubtitle->record, -1);
  overlay(o);
  EXPECT_EQ(typed->count(), 0u);  // no subtitle for voice -1
  ASSERT_EQ(boxes->count(), 1u);
  EXPECT_EQ(std::get<2>(boxes->calls[0]), 5);  // map scale 2: trunc(2 / 32 * 88)
  confirm = true;
  update();
  EXPECT_EQ(step_ordinal(o), 1);
  EXPECT_FALSE(open_window(121));
  for (s32 i = 0; i < 5; ++i) EXPECT_EQ(Ptr<u32>(work(o)->windowTable)[4 + i], fixed[static_cast<size_t>(i)]);
  EXPECT_EQ(voices, std::vector<s32>{5});
  // The variant claims five steps; the second record is the last there is.
  update(9);
  EXPECT_EQ(work(o)->state, kBriefNarration);
  update();
  EXPECT_EQ(work(o)->state, kBriefBrowse);
  finish(o);

  // No placements, no markers, no map view: the intro and the browsing read none of them.
  resources.erase("bstep1_07");
  place({});
  const ObjectP p = start();
  EXPECT_EQ(work(p)->markerCount, 0);
  work(p)->mapView = 0;
  g_ViewState->target = Vec4{5.0f, 5.0f, 5.0f, 0.0f};
  update(16);
  EXPECT_EQ(view().x, map_x(0.0f));  // placement 0 reads as the world's origin, the map's corner
  EXPECT_EQ(work(p)->state, kBriefBrowse);
  press(PAD_START);
  update();
  EXPECT_EQ(work(p)->state, kBriefWaitPanel);
  press(PAD_DOWN);
  Brief_SetState(g(), work(p), kBriefBrowse);
  update();
  EXPECT_EQ(work(p)->selection, 0);
  finish(p);
}

}  // namespace
