#include "tests/support/synthetic_results.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/engine/objects/object_services.h"
#include "game/frontend/results/results.h"
#include "game/frontend/sortie/sortie_screens.h"
#include "game/menu/window/window.h"
#include "tests/support/synthetic_front.h"
#include "tests/support/synthetic_image.h"
#include "tests/support/synthetic_mission.h"
#include "tools/fixtures/sound_bank_writer.h"

namespace {

constexpr u16 kResultsNoTitle = 0xFFFF;
constexpr s32 kScreenWonResults = 19;
constexpr u8 kResultsFont = 12;
constexpr s8 kResultsRowHeight = 16;

std::vector<u8> results_words(std::initializer_list<u32> words) {
  std::vector<u8> b(words.size() * 4);
  size_t at = 0;
  for (u32 w : words) {
    std::memcpy(b.data() + at, &w, 4);
    at += 4;
  }
  return b;
}

WndPrmRow results_window_row(s16 item_group, u8 items, s16 x, s16 y) {
  WndPrmRow r{};
  r.title_string = kResultsNoTitle;
  r.item_group = item_group;
  r.x = x;
  r.y = y;
  r.item_count = items;
  r.font_size = kResultsFont;
  r.row_height = kResultsRowHeight;
  r.lifetime = -1;
  r.bg_row = -1;
  return r;
}

// An item of a window; label 0 of the front end's label table unless another is given.
WndItemRow results_item(u16 group, s16 opens, s32 label = 0) {
  WndItemRow r{};
  r.group = group;
  r.opens_window = opens;
  r.label = label;
  return r;
}

// The labels of the result windows' rows (the front end's label table).
constexpr s32 kResultsBlankLabel = 7, kResultsGradeLabels = 693, kResultsBonusLabel = 701, kResultsOthersLabel = 706,
              kResultsBonusLabelMode1 = 707, kResultsRewardLabel = 708, kResultsTimeLabel = 709,
              kResultsTotalLabel = 710, kResultsCreditsLabel = 711, kResultsMasteryLabel = 712;
constexpr s32 kResultsGrades = 8;

// The message file the results screen shows its lines from, in the results' screen pack: the
// debriefing's line (5088), the confirmation (5086) and the menu's help lines.
constexpr const char* kResultsMessageFile = "mes_result";
constexpr s16 kResultsMessageFileId = 141;
constexpr s16 kResultsReplayBankFirstId = 142;

}  // namespace

void plant_results(SyntheticGame& game) {
  // Class 27, the results screen: update list 1 (the front end kills it when it leaves a
  // screen), drawn in list 6's pass like the other screens and their windows. The windows
  // (class 100) and the debriefing dialog (class 106) are the front end's own.
  game.plant("g_ObjClassTable[27]", g_ObjClassTable[kScreenResults].addr(),
             results_words({0x00400001u, synthetic_screen_handler(kScreenResults)}));
  // Class 20, the mission replay screen, joins update list 0: the run modes act on list 1, so
  // in list 1 the replay's own mode froze and hid the screen that plays it (no update, no
  // overlay drawn) and the paused world the replay gives back at its end kept it frozen, never
  // to see the replay finish. The front end ends it by itself when it leaves the screen.
  game.plant("g_ObjClassTable[20]", g_ObjClassTable[kScreenMissionReplay].addr(),
             results_words({0x00400000u, synthetic_screen_handler(kScreenMissionReplay)}));
  // Class 19, where the replay of a won mission goes: the results screen again, its class record
  // naming the same handler as class 27's.
  game.plant("g_ObjClassTable[19]", g_ObjClassTable[kScreenWonResults].addr(),
             results_words({0x00400001u, synthetic_screen_handler(kScreenResults)}));

  // The screen pack of the results screens (group 14 of screens 19, 20 and 27, PACK405 in the first
  // session kind). Their windows are rows of the front end's window table, which its language
  // pack holds for every screen (results_windows), so the pack holds no table of its own: a
  // second table under the same id would replace the front end's while it is loaded.
  // The pack also holds the replay's engine sound banks of the road's aircraft (0 and 11): the
  // aircraft's own bank under the replay's names, which the replay loads when it starts, after
  // the mission's banks and files are gone.
  std::vector<std::vector<u8>> records = {
      fixture_cdi_plain("RESULTSPACK", 140, {1, 2, 3, 4}),
      fixture_cdi_plain(kResultsMessageFile, kResultsMessageFileId,
                        synthetic_message_file({5082, 5083, 5084, 5085, 5086, 5088, 5099, 5118, 5129}))};
  s16 id = kResultsReplayBankFirstId;
  for (s32 aircraft : {kSyntheticAircraft, kSyntheticRoadAircraft}) {
    char name[16];
    std::snprintf(name, sizeof name, "se_pl%02d", aircraft);
    records.push_back(fixture_cdi_plain(std::string(name) + "_3H", id++, synthetic_aircraft_sounds().table));
    records.push_back(fixture_cdi_plain(std::string(name) + "_B", id++, synthetic_aircraft_sounds().data));
  }
  game.regions.push_back({"PACK405", fixture_cdi_records(records)});
}

void results_windows(std::vector<WndPrmRow>& windows, std::vector<WndItemRow>& items) {
  // The menu (63) with its four choices, the third opening the retry window (23), whose first
  // choice flies again.
  windows[kResultsMenuWindow] = results_window_row(kResultsMenuWindow, 4, 300, 150);
  windows[kResultsRetryWindow] = results_window_row(kResultsRetryWindow, 2, 320, 200);
  for (s16 i = 0; i < 4; ++i) items.push_back(results_item(kResultsMenuWindow, i == 2 ? kResultsRetryWindow : -1));
  for (s16 i = 0; i < 2; ++i) items.push_back(results_item(kResultsRetryWindow, -1));
  // The result windows the debriefing opens: the mission's record (64: the mission and its grade,
  // the reward, the time, the bonus, the total), the credits (65), the aircraft's mastery (66)
  // and the score per target kind (67, whose rows the screen fills itself).
  // They take no input: the screen closes them itself when the player has read them.
  windows[kResultsMissionWindow] = results_window_row(kResultsMissionWindow, 11, 16, 24);
  windows[kResultsCreditsWindow] = results_window_row(kResultsCreditsWindow, 1, 176, 24);
  windows[kResultsMasteryWindow] = results_window_row(kResultsMasteryWindow, 1, 176, 64);
  windows[kResultsScoreWindow] = results_window_row(kResultsScoreWindow, kResultsScoreRows, 300, 24);
  for (s32 id : {kResultsMissionWindow, kResultsCreditsWindow, kResultsMasteryWindow, kResultsScoreWindow})
    windows[static_cast<size_t>(id)].flags = kWndPassive | kWndFrozen;
  const s32 mission_rows[11] = {kResultsBlankLabel, kResultsBlankLabel, kResultsBlankLabel, kResultsRewardLabel,
                                kResultsBlankLabel, kResultsTimeLabel,  kResultsBlankLabel, kResultsBlankLabel,
                                kResultsBlankLabel, kResultsBlankLabel, kResultsTotalLabel};
  for (s32 label : mission_rows) items.push_back(results_item(kResultsMissionWindow, -1, label));
  items.push_back(results_item(kResultsCreditsWindow, -1, kResultsCreditsLabel));
  items.push_back(results_item(kResultsMasteryWindow, -1, kResultsMasteryLabel));
  // The score window's rows in the table give its row count; the screen hands it rows of its
  // own.
  for (s32 i = 0; i < kResultsScoreRows; ++i)
    items.push_back(results_item(kResultsScoreWindow, -1, kResultsBlankLabel));
}

void results_labels(std::vector<std::string>& labels) {
  labels.resize(std::max<size_t>(labels.size(), kResultsMasteryLabel + 1));
  labels[kResultsBlankLabel] = "";
  for (s32 i = 0; i < kResultsGrades; ++i) labels[kResultsGradeLabels + i] = std::string("RANK ") + "SABCDEFG"[i];
  labels[kResultsBonusLabel] = labels[kResultsBonusLabelMode1] = "BONUS";
  labels[kResultsOthersLabel] = "OTHERS";
  labels[kResultsRewardLabel] = "REWARD";
  labels[kResultsTimeLabel] = "TIME";
  labels[kResultsTotalLabel] = "TOTAL";
  labels[kResultsCreditsLabel] = "CREDITS";
  labels[kResultsMasteryLabel] = "MASTERY";
}
