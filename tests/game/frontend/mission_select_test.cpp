// The mission select and the campaign continue through the front-end test machine: the rows
// offered by the route history and the unlocks, the cursors, the cancels, the new campaign and
// the continue with each movie.
#include <optional>

#include "game/engine/config/config.h"
#include "game/frontend/menu_cursor.h"
#include "game/frontend/mission_select.h"
#include "game/menu/window/window.h"
#include "game/mission/campaign/campaign.h"
#include "tests/game/frontend/frontend_fixture.h"
#include "tests/support/registration.h"

namespace {

// Runs the mission select and the campaign continue with the campaign's lookups replaced by
// fields, so a test picks a situation by setting last and branch before it spawns the screen. What
// the screens write comes back through mission_id, choice and rows, and the screens they ask for
// through the fixture's requests. Window answers are sent as messages by child_result, which
// stands for the player's confirm or cancel.
class MissionSelect : public FrontTest {
 protected:
  void SetUp() override {
    FrontTest::SetUp();
    m.fake(Campaign_LastInHistory, [this](Game, ProgressP) { return last; });
    // Ids are the mission plus 100, so a stored id shows which mission it came from: mission 10
    // appears as 110.
    m.fake(Campaign_GetMissionId, [](Game, s32 mission) { return 100 + mission; });
    m.fake(Campaign_ResolveBranch, [this](Game, ProgressP) { return branch; });
    m.fake(Config_SetMissionId, [this](Game, ConfigP, u8 id) { mission_id = id; });
    m.fake(Config_SetByte329, [this](Game, ConfigP, u8 v) { choice = v; });
    // Setting stores the bits and clearing stores 0 under the same window and row, so the map
    // shows the outcome of the last call.
    m.fake(Menu_RowSetFlagsById, [this](Game, s32 id, u32 bits, s32 row) { rows[{id, row}] = bits; });
    m.fake(Menu_RowClearFlagsById, [this](Game, s32 id, u32, s32 row) { rows[{id, row}] = 0; });
  }
  ProgressP progress() { return ProgressP(g_Config.ptr().at(&GameConfig::campaign).addr()); }
  void draw_help(ObjectP o) { VLM_Obj_SendMessage(g(), mgr, o, MSG_FRONT_DRAW, 0); }
  s32 cursor(s32 i) { return Menu_GetCursor(g(), g_Config.ptr(), i); }
  void child_result(ObjectP o, s32 kind) {
    const ChildResultP r(0x096F3000);
    r->kind = kind;
    VLM_Obj_SendMessage(g(), mgr, o, MSG_CHILD_RESULT, r.addr());
  }

  s32 last = -1, branch = 1;
  std::optional<u8> mission_id, choice;
  std::map<std::pair<s32, s32>, u32> rows;
};

TEST_F(MissionSelect, TheHistoryDecidesWhetherContinueIsOffered) {
  // Missions 8 and 9 close the offer just as an empty history, -1, does; mission 3 leaves a
  // campaign to go on with.
  for (const auto& [history_last, offered] :
       {std::pair{-1, false}, std::pair{8, false}, std::pair{9, false}, std::pair{3, true}}) {
    SCOPED_TRACE(history_last);
    last = history_last;
    // The stored cursor is reset on each pass, so a value of 1 afterwards must come from the
    // screen and not from the case before.
    g_Config->header[0] = 0;
    const ObjectP o = spawn(kScreenMissionSelect);
    update();
    const ObjectP menu = open_window(0);
    ASSERT_TRUE(menu);
    EXPECT_EQ((rows[{0, 1}]), offered ? 0u : 8u);
    EXPECT_EQ(cursor(0), offered ? 1 : 0);
    EXPECT_EQ(window(menu.addr()).cursor, offered ? 1 : 0);
    EXPECT_EQ(cursor(1), 1);
    EXPECT_EQ(window(menu.addr()).measured, 1);
    close_windows();
    Obj_Destroy(g(), mgr, o);
    update();
  }
  // Bit 0x02 alone decides on row 3 of window 1: without it the row gets the value 8, with it the
  // row is cleared.
  for (u8 flags : {u8{0}, u8{0x02}}) {
    g_Config->unlock_flags848 = flags;
    const ObjectP o = spawn(kScreenMissionSelect);
    update();
    EXPECT_EQ((rows[{1, 3}]), flags != 0 ? 0u : 8u);
    close_windows();
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST_F(MissionSelect, TheSubMenuOpensOnRow1AndCancelsBackToTheMenu) {
  const ObjectP o = spawn(kScreenMissionSelect);
  update();
  const ObjectP menu = open_window(0);
  // The test opens the sub-menu itself and links it to window 0 through the child field, so that
  // the screen finds it when the confirm arrives.
  const ObjectP sub = Menu_OpenChild(g(), menu, 1, -1, -1, 0, 0, 0);
  window(menu.addr()).child = sub.addr();
  confirm = true;
  child_result(o, 2);
  EXPECT_EQ(object_work<MissionSelectWork>(o)->subMenu, 1);
  EXPECT_EQ(window(sub.addr()).cursor, 1);
  EXPECT_EQ(cursor(1), 1);
  draw_help(o);
  EXPECT_EQ(help.back(), (std::pair<std::string, s32>{"mes_help", 5121}));
  // Cancelling the sub-menu returns to window 0; cancelling window 0 leaves.
  back = true;
  // The same cancel means two things, depending on subMenu. The first only sets it back to 0 and
  // requests nothing; the second, now in window 0, leaves the screen.
  child_result(o, 3);
  EXPECT_EQ(object_work<MissionSelectWork>(o)->subMenu, 0);
  EXPECT_TRUE(requests.empty());
  draw_help(o);
  EXPECT_EQ(help.back().second, 5114);
  child_result(o, 3);
  EXPECT_EQ(requests, (std::vector<SeenRequest>{{kScreenModeSelect, std::nullopt}}));
}

// The two cursors that describe a choice, c0 for window 0 and c1 for window 1, with the request
// they must lead to.
struct MenuChoice {
  s32 c0, c1;
  SeenRequest request;
};

TEST_F(MissionSelect, EachLeafRowRequestsItsScreen) {
  // The value 255 lies outside the rows and leads to screen 7, the same as cancelling. The second
  // cursor matters for row 0, where it is the choice the new campaign starts with.
  const MenuChoice choices[] = {
      {255, 0, {7, std::nullopt}},
      {0, 2, {10, std::nullopt}},
      {1, 0, {9, std::nullopt}},
      {2, 0, {24, std::array<u8, 8>{2, 0, 0, 0, 8, 0, 0, 0}}},
      {3, 0, {25, std::array<u8, 8>{18, 0, 0, 0, 9, 0, 0, 8}}},
  };
  for (const MenuChoice& c : choices) {
    SCOPED_TRACE(c.c0);
    requests.clear();
    // The history starts with mission 4, so finding -1 later shows that the new campaign emptied
    // it.
    progress()->history[0] = 4;
    const ObjectP o = spawn(kScreenMissionSelect);
    update();
    update();
    // The cursors are read once window 0 has gone. Setting them before the windows close is
    // therefore early enough to steer the request.
    EXPECT_TRUE(requests.empty());  // nothing while window 0 lives
    Menu_SetCursor(g(), g_Config.ptr(), 0, static_cast<u8>(c.c0));
    Menu_SetCursor(g(), g_Config.ptr(), 1, static_cast<u8>(c.c1));
    close_windows();
    update();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], c.request);
    if (c.c0 == 0) {
      // A new campaign: the choice in force and in the progress, an empty history, mission 10.
      EXPECT_EQ(choice, 2);
      EXPECT_EQ(g_Config->campaign.stage, 2);
      EXPECT_EQ(progress()->history[0], -1);
      EXPECT_EQ(mission_id, 110);
    }
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

// A last mission and branch with the request they lead to. sets_choice tells whether the stage
// kept in the progress must be put in force again.
struct ContinueCase {
  s32 last, branch;
  SeenRequest request;
  bool sets_choice;
};

TEST_F(MissionSelect, ContinuePlaysTheMovieDueOrGoesToTheMap) {
  // The record's sixth byte is the movie: mission 3 gives 6, mission 0 gives 5. Mission 4 has no
  // movie due and goes straight to screen 13, and an empty history starts at screen 10. Missions 8
  // and 9 also play a movie, but with 6 instead of 13 in the fifth byte and without setting the
  // choice.
  const ContinueCase cases[] = {
      {-1, 1, {10, std::nullopt}, true},
      {3, 1, {21, std::array<u8, 8>{6, 0, 0, 0, 13, 6, 0, 0}}, true},
      {10, 1, {21, std::array<u8, 8>{6, 0, 0, 0, 13, 4, 0, 0}}, true},
      {0, 1, {21, std::array<u8, 8>{6, 0, 0, 0, 13, 5, 0, 0}}, true},
      {6, 1, {21, std::array<u8, 8>{6, 0, 0, 0, 13, 7, 0, 0}}, true},
      {4, 1, {13, std::nullopt}, true},
      {8, 1, {21, std::array<u8, 8>{6, 0, 0, 0, 6, 9, 0, 0}}, false},
      {9, 0, {21, std::array<u8, 8>{6, 0, 0, 0, 6, 10, 0, 0}}, false},
  };
  for (const ContinueCase& c : cases) {
    SCOPED_TRACE(c.last);
    requests.clear();
    // Both are emptied on each pass, so has_value() tells whether this screen wrote them and not
    // an earlier one.
    choice.reset();
    mission_id.reset();
    last = c.last;
    branch = c.branch;
    progress()->history[0] = static_cast<s8>(c.last);
    // The stage is 3 in every case, which is the value the choice must take wherever it is set.
    g_Config->campaign.stage = 3;
    const ObjectP o = spawn(kScreenCampaignContinue);
    update();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0], c.request);
    EXPECT_EQ(choice.has_value(), c.sets_choice);
    if (c.sets_choice) { EXPECT_EQ(*choice, 3); }
    // A mission id is stored only for the empty history; every other case leaves the configured
    // mission as it was.
    EXPECT_EQ(mission_id.has_value(), c.last == -1);
    Obj_Destroy(g(), mgr, o);
    update();
  }
}

TEST(MissionSelectRegistration, BothScreensAndTheirDataAreAtTheirAddresses) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(Front_MissionSelectHandler), FUNCTION_AT(Front_CampaignContinue)});
  expect_data_at({
      {k_MissionSelectShape.addr, "k_MissionSelectShape", 8},
      {k_MissionSelectHelp.addr, "k_MissionSelectHelp", 16},
      {k_MissionSelectHelpFile.addr, "k_MissionSelectHelpFile", 16},
  });
}

}  // namespace
