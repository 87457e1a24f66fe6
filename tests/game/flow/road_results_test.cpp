// The results end of the whole-game road on the game machine: the synthetic disc booted into
// the front end, a flight recorded for the replay and its mission ended won and handed over as
// the sortie screen hands over an ended mission, then the mission replay screen (20) and the
// results screen (27) run with their own handlers on what the disc holds for them, driven by a
// timed pad script: the replay skipped, the debriefing read, retry chosen from the menu.
#include <string>
#include <vector>

#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/frontend/results/results.h"
#include "game/frontend/sortie/sortie_screens.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/menu/message/message.h"
#include "game/menu/window/window.h"
#include "game/mission/mission.h"
#include "game/replay/replay_record.h"
#include "tests/game/flow/road_fixture.h"

namespace {

constexpr s32 kRoadFrontEndState = 16, kRoadFirstScreen = 4, kRoadNotice = 5, kRoadSortie = 12;
constexpr u32 kRoadFlightFlips = 60;
constexpr s32 kRoadDebriefingLine = 5088;
// The player's part, by vblank: START ends the replay (it loops until then); CROSS turns the
// dialog's pages and closes the result windows; in the menu DOWN twice to "fly again" and
// CROSS, then CROSS on "the same aircraft".
constexpr const char* kRoadPadScript =
    "@450 start\n+4 none\n"
    "@560 cross\n+4 none\n@600 cross\n+4 none\n@640 cross\n+4 none\n@680 cross\n+4 none\n"
    "@900 down\n+4 none\n@920 down\n+4 none\n@940 cross\n+4 none\n@980 cross\n+4 none\n";

class RoadResults : public RoadBootTest {
 protected:
  u32 flying_since = 0;  // the flip at which the stand-in flight began recording; 0 none
  bool handed_over = false;
  bool published = false;
  std::vector<s32> screens;         // the front end's screen at each flip, when it changed
  std::vector<s32> results_states;  // the results screen's state at each flip, when it changed
  u32 result_at_results = 0;        // the mission's published result while the results showed
  s32 panels_shown = 0;             // result windows open when the results were shown (state 3)
  std::vector<s32> panel_rows;      // the rows of each result window then
  u32 debriefing_line = 0;          // the debriefing's message record then; 0 none

  // What the sortie screen does when its mission has ended: the navigation goes to the replay
  // with the record whose byte 4 names the results screen to follow it, and the mission work
  // holds the result (publish_result).
  void hand_over(Game g) {
    GuestFrame f(g);
    const NavRequestP r = f.alloc<NavRequest>();
    Nav_ClearRequest(g, r);
    r->presence = 2;
    r->arg_b = kScreenResults;
    Nav_Request(g, g_Nav.addr, kScreenMissionReplay, r);
    handed_over = true;
  }

  // The mission work publishes the result of the mission won. The replay's screen keeps the
  // mission's resources that the sortie's loaded; here no sortie loaded them, so the replay's
  // screen loads them, which sets the mission's work up afresh: the result is published once
  // the replay shows, as the flown mission's would stand then.
  void publish_result() {
    published = true;
    g_MissionWork->result = MISSION_RESULT_CLEARED;
    g_MissionWork->flags = g_MissionWork->flags | MISSIONF_CLEARED;
  }

  // What a flip sees of the road: the screen, the results screen's state and windows.
  void watch_flip(Game g) {
    const s32 screen = g_Nav->screen;
    if (screen == kScreenMissionReplay && g_Nav->change == 0 && !published) publish_result();
    if (screens.empty() || screens.back() != screen) screens.push_back(screen);
    if (screen != kScreenResults || g_Nav->change != 0) return;
    const ObjectP o = Obj_FromHandle(g, g_ObjectTable.ptr(), g_Nav->screen_handle);
    if (!o) return;
    const ResultsWorkP w = object_work<ResultsWork>(o);
    if (!results_states.empty() && results_states.back() == w->state) return;
    results_states.push_back(w->state);
    result_at_results = Mission_GetResultFlags(g);
    if (w->state != kResultsShown) return;
    for (s32 i = 0; i < kResultsPanels; ++i) {
      const ObjectP panel = Obj_FromHandle(g, g_ObjectTable.ptr(), w->panels[i]);
      panels_shown += panel ? 1 : 0;
      panel_rows.push_back(panel ? window_record(panel)->count : -1);
    }
    debriefing_line = Mes_GetRecord(g, 0, k_ResultsMessageFile.ptr(), kRoadDebriefingLine);
  }

  // Boots the disc and runs `vblanks` vblanks with the pad script. The flight the sortie
  // would fly stands in as 60 flips recorded for the replay from the first flip of the front
  // end's first screen; then the mission is handed over.
  void run(u32 vblanks) {
    on_flip = [this](Game g, u32) {
      watch_flip(g);
      const u32 flip = *g_FlipCount;
      if (!flying_since && *g_SeqState == kRoadFrontEndState && g_Nav->screen == kRoadFirstScreen &&
          g_Nav->change == 0) {
        Replay_BeginRecording(g);
        flying_since = flip;
      }
      if (!handed_over && flying_since && flip >= flying_since + kRoadFlightFlips) hand_over(g);
    };
    boot_road(vblanks, kRoadPadScript);
  }
};

TEST_F(RoadResults, AMissionWonIsReplayedDebriefedAndFlownAgain) {
  run(1200);
  ASSERT_TRUE(handed_over);
  // The replay (handed over while the notice is up), the results, then the sortie again.
  EXPECT_EQ(screens,
            (std::vector<s32>{0, kRoadFirstScreen, kRoadNotice, kScreenMissionReplay, kScreenResults, kRoadSortie}));
  EXPECT_EQ(g_Nav->history[0], kScreenResults);
  // The results of the mission won: the four result windows shown, the dialog read, the menu,
  // retry chosen (the progress is not committed).
  EXPECT_EQ(results_states, (std::vector<s32>{kResultsOpening, kResultsDialog, kResultsShown, kResultsClosing,
                                              kResultsOpenMenu, kResultsMenu, kResultsRetry}));
  EXPECT_EQ(result_at_results, MISSIONF_CLEARED);
  EXPECT_EQ(panels_shown, kResultsPanels);
  // Their rows: the mission's record, the credits, the mastery and the score per target kind;
  // and the debriefing's line is in the results' message file.
  EXPECT_EQ(panel_rows, (std::vector<s32>{11, 1, 1, kResultsScoreRows}));
  EXPECT_NE(debriefing_line, 0u);
}

}  // namespace
