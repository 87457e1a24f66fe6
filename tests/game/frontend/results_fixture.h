// The results screen's test machine: the front end's screen machine with class 27 planted, the
// track recorder's playback and the dialog faked, a recording hangar at class 11, and the calls
// the screen makes outside the front end recorded.
#pragma once
#include <array>
#include <vector>

#include "game/frontend/results/results.h"
#include "tests/game/frontend/frontend_fixture.h"

class ResultsTest : public FrontTest {
 protected:
  void SetUp() override;
  ResultsWorkP work(ObjectP o) { return object_work<ResultsWork>(o); }
  // The screen, spawned as the session does for screen 27.
  ObjectP enter() { return spawn(kScreenResults); }
  // The recorder's tallies of kind i: so far and recorded.
  void tally(s32 kind, u8 count, s16 points, u8 count_total, s16 points_total);
  // A menu choice (kind 2) or back-out (kind 3) reported by window `id`.
  void report(ObjectP o, s32 kind, s16 id, s16 item);
  ObjectP dialog_object() const { return ObjectP(dialog); }
  void end_dialog();

  bool playing = true;      // TrackRec_UpdateProxies
  bool make_dialog = true;  // Mes_DialogCreate gives an object
  u32 dialog = 0;
  std::vector<std::vector<s16>> dialogs;        // the page lists the dialogs were made with
  std::vector<std::array<u8, 3>> dialog_bytes;  // bytes 4, 5 (the mission) and 7
  s16 session_mode = 0, session_bonus = 0;
  s32 next_movie = -1;
  s8 window_result = 3;  // Menu_GetResult
  u32 window_child = 0;  // Menu_GetWindowWord12Raw
  s32 commits = 0, spawned_proxies = 0, destroyed_proxies = 0;
  std::vector<s32> session_modes;
  std::vector<std::pair<s32, s32>> idle;  // sceCtrlSetIdleCancelThreshold
  u32 hangar = 0;                         // the hangar object while it runs
  std::array<u8, 8> hangar_record{};
};
