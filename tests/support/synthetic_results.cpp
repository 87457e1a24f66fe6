#include "tests/support/synthetic_results.h"

#include <cstring>
#include <string>

#include "game/engine/objects/object_services.h"
#include "game/frontend/results/results.h"
#include "game/frontend/sortie/sortie_screens.h"
#include "game/menu/window/window.h"
#include "tests/support/synthetic_front.h"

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

WndItemRow results_item(u16 group, s16 opens) {
  WndItemRow r{};
  r.group = group;
  r.opens_window = opens;
  return r;  // label 0 of the front end's label table
}

}  // namespace

void plant_results(SyntheticGame& game) {
  // Class 20, the mission replay screen, and class 27, the results screen: update list 1 (the
  // front end kills it when it leaves a screen), drawn in list 6's pass like the other screens
  // and their windows. The windows (class 100) and the debriefing dialog (class 106) are the
  // front end's own.
  for (s32 screen : {s32{kScreenMissionReplay}, s32{kScreenResults}})
    game.plant("g_ObjClassTable[" + std::to_string(screen) + "]", g_ObjClassTable[screen].addr(),
               results_words({0x00400001u, synthetic_screen_handler(screen)}));
  // Class 19, where the replay of a won mission goes: the results screen again, its class record
  // naming the same handler as class 27's.
  game.plant("g_ObjClassTable[19]", g_ObjClassTable[kScreenWonResults].addr(),
             results_words({0x00400001u, synthetic_screen_handler(kScreenResults)}));

  // The screen pack of the results screens (group 14 of screens 19, 20 and 27, PACK405 in the first
  // session kind). Their windows are rows of the front end's window table, which its language
  // pack holds for every screen (results_windows), so the pack holds no table of its own: a
  // second table under the same id would replace the front end's while it is loaded.
  game.regions.push_back({"PACK405", fixture_cdi_records({fixture_cdi_plain("RESULTSPACK", 140, {1, 2, 3, 4})})});
}

void results_windows(std::vector<WndPrmRow>& windows, std::vector<WndItemRow>& items) {
  // The menu (63) with its four choices, the third opening the retry window (23), whose first
  // choice flies again; the result windows (64 to 67) stay the table's empty windows.
  windows[kResultsMenuWindow] = results_window_row(kResultsMenuWindow, 4, 300, 150);
  windows[kResultsRetryWindow] = results_window_row(kResultsRetryWindow, 2, 320, 200);
  for (s16 i = 0; i < 4; ++i) items.push_back(results_item(kResultsMenuWindow, i == 2 ? kResultsRetryWindow : -1));
  for (s16 i = 0; i < 2; ++i) items.push_back(results_item(kResultsRetryWindow, -1));
}
