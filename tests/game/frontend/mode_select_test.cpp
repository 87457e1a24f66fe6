// The mode select: the choice it re-enters on, the cursor's moves and refusals, the back-out,
// the confirmation with the list's animation and the play mode of choices 0 and 2.
#include "game/engine/config/config.h"
#include "game/engine/timing/frame_timer.h"
#include "game/frontend/title_kit.h"
#include "game/frontend/title_screens.h"
#include "tests/game/frontend/frontend_fixture.h"

namespace {

class ModeSelect : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    lists = &m.fake(Title_DrawModeList, [this](Game, u8, f32, f32) -> s32 { return list_done ? 1 : 0; });
  }
  ModeSelectWorkP work(ObjectP o) { return object_work<ModeSelectWork>(o); }
  // Spawned and faded in with one update of a whole fade.
  ObjectP shown() {
    *g_ft_delta_60HzTicks = k_ModeSelectShape->fade;
    const ObjectP o = spawn(kScreenModeSelect);
    update();
    *g_ft_delta_60HzTicks = 1.0f;
    return o;
  }
  void press(u32 buttons) {
    script[updates + 1] = PadWords{buttons, buttons, 0};
    update();
  }
  void draw(ObjectP o) { Front_ModeSelectHandler(g(), o, MSG_FRONT_DRAW, 0); }
  FakeCalls<u8, f32, f32>* lists = nullptr;
  bool list_done = false;
};

TEST_F(ModeSelect, ReentersOnTheChoiceOfTheScreenLeft) {
  struct Case {
    s8 left, before;
    u8 play_mode;
    s8 want;
  } const cases[] = {
      {15, 0, 0, 1}, {14, 0, 0, 2}, {16, 7, 0, 3}, {16, 8, 0, 0}, {16, 8, 1, 2},
      {17, 0, 0, 4}, {18, 0, 0, 5}, {29, 0, 1, 6}, {6, 0, 1, 2},  {6, 0, 0, 0},
  };
  for (const Case& c : cases) {
    history({c.left, c.before});
    g_Config->play_mode = c.play_mode;
    music.clear();
    const ObjectP o = spawn(kScreenModeSelect);
    EXPECT_EQ(work(o)->choice, c.want) << int{c.left} << " " << int{c.before} << " " << int{c.play_mode};
    EXPECT_EQ(g_Config->play_mode, 0);  // stored 0 at create
    EXPECT_EQ(music, std::vector<std::string>{"table 0"});
    Obj_Destroy(g(), mgr, o);
  }
}

TEST_F(ModeSelect, TheCursorMovesInTwoColumnsAndNeverWraps) {
  const ObjectP o = shown();
  struct Move {
    s8 from;
    u32 button;
    s8 to;
  } const moves[] = {
      {0, PAD_UP, 0},    {0, PAD_DOWN, 1}, {3, PAD_DOWN, 3},  {3, PAD_RIGHT, 3},
      {2, PAD_RIGHT, 6}, {4, PAD_UP, 4},   {5, PAD_UP, 4},    {6, PAD_DOWN, 6},
      {4, PAD_LEFT, 0},  {1, PAD_LEFT, 1}, {5, PAD_RIGHT, 5}, {1, PAD_UP | PAD_DOWN, 0},  // the first of the list wins
  };
  for (const Move& mv : moves) {
    work(o)->choice = mv.from;
    sounds.clear();
    press(mv.button);
    EXPECT_EQ(work(o)->choice, mv.to) << int{mv.from} << " " << mv.button;
    EXPECT_EQ(sounds, std::vector<u32>{mv.from == mv.to ? kSfxModeRefuse : kSfxModeCursor});
  }
  EXPECT_TRUE(requests.empty());
}

TEST_F(ModeSelect, BackIsReadOnlyWhenShownAndItsFadeEndsAtZero) {
  const ObjectP o = spawn(kScreenModeSelect);
  back = true;
  update();
  EXPECT_TRUE(back);  // not read during the fade-in
  EXPECT_EQ(work(o)->route.fadeState, kRouteFadeIn);
  *g_ft_delta_60HzTicks = k_ModeSelectShape->fade;
  update();  // shown, and the back-out taken in the same update
  EXPECT_FALSE(back);
  EXPECT_EQ(work(o)->route.fadeState, kRouteFadeOut);
  EXPECT_EQ(music.back(), "resume 0");
  update();  // fade - L = 0 ends it
  EXPECT_EQ(requests, (std::vector<SeenRequest>{{kScreenTitle, {}}}));
  // A window's back-out report leads to the title too.
  GuestFrame frame(g());
  const ChildResultP r = frame.alloc<ChildResult>();
  *r = ChildResult{0, kWndEventCancel, 0, -1};
  Front_ModeSelectHandler(g(), o, MSG_CHILD_RESULT, r.addr());
  Front_ModeSelectHandler(g(), o, MSG_CHILD_RESULT, 0);
  EXPECT_EQ(requests.size(), 2u);
}

TEST_F(ModeSelect, AConfirmationPlaysTheListOutThenStoresThePlayModeAndRequests) {
  struct Case {
    s8 choice;
    u32 button;
    u8 play_mode;
    u8 mode_choice;
  } const cases[] = {{0, PAD_CROSS, 0, 0}, {2, PAD_CIRCLE, 1, 0}, {1, PAD_CROSS, 0, 9}, {5, PAD_CIRCLE, 0, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.choice});
    requests.clear();
    sounds.clear();
    list_done = false;
    g_Config->mode_choice = 9;
    const ObjectP o = shown();
    work(o)->choice = c.choice;
    press(c.button);
    EXPECT_EQ(work(o)->flags, kModeSelectConfirmed);
    EXPECT_EQ(sounds, std::vector<u32>{kSfxModeDecide});
    EXPECT_EQ(music.back(), "resume 0");
    press(PAD_DOWN);  // input stops while the list plays
    EXPECT_EQ(work(o)->choice, c.choice);
    lists->calls.clear();
    draw(o);  // the trigger starts the animation, then rests at 180
    draw(o);
    ASSERT_EQ(lists->count(), 2u);
    EXPECT_EQ(std::get<2>(lists->calls[0]), 0.0f);
    EXPECT_EQ(std::get<2>(lists->calls[1]), 180.0f);
    EXPECT_FLOAT_EQ(std::get<1>(lists->calls[1]), 1.0f);
    EXPECT_TRUE(requests.empty());
    list_done = true;
    draw(o);
    EXPECT_EQ(requests, (std::vector<SeenRequest>{{static_cast<s32>(*k_ModeTargets[c.choice]), {}}}));
    EXPECT_EQ(g_Config->play_mode, c.play_mode);
    EXPECT_EQ(g_Config->mode_choice, c.mode_choice);
    EXPECT_EQ(work(o)->flags, kModeSelectRequested);
    draw(o);  // nothing drawn after the request
    EXPECT_EQ(lists->count(), 3u);
    // The pad is read again; a second confirmation draws the list again.
    list_done = false;
    press(c.choice == 6 ? PAD_UP : PAD_RIGHT);
    press(PAD_CROSS);
    EXPECT_EQ(work(o)->flags, kModeSelectConfirmed);
    draw(o);
    EXPECT_EQ(lists->count(), 4u);
    EXPECT_EQ(help.back().first, "help_mode");
    Obj_Destroy(g(), mgr, o);
  }
}

}  // namespace
