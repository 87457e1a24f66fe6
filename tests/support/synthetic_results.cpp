#include "tests/support/synthetic_results.h"

#include <cstring>

#include "game/engine/objects/object_services.h"
#include "game/frontend/results/results.h"
#include "game/frontend/sortie/sortie_screens.h"
#include "game/menu/message/message_dialog.h"
#include "game/menu/window/window.h"

namespace {

// The window rows the results end opens: its menu (63), the retry window its item 2 opens
// (23) and the four result windows (64 to 67); every other row is an empty window.
constexpr s32 kResultsWindowRows = 68;
constexpr u16 kResultsNoTitle = 0xFFFF;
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

template <typename Row>
std::vector<u8> results_table(const std::vector<Row>& rows) {
  std::vector<u8> b(4 + rows.size() * sizeof(Row), 0);
  std::memcpy(b.data() + 4, rows.data(), rows.size() * sizeof(Row));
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
  // Class 20, the mission replay screen, and class 27, the results screen: update list 1, drawn
  // in pass 7 like the other screens. Class 100, the windows of the results and their menus,
  // and class 106, the debriefing dialog, the same.
  game.plant("g_ObjClassTable[20]", g_ObjClassTable[kScreenMissionReplay].addr(),
             results_words({0x00800001u, kMissionReplayHandlerAddr}));
  game.plant("g_ObjClassTable[27]", g_ObjClassTable[kScreenResults].addr(),
             results_words({0x00800001u, kResultsHandlerAddr}));
  game.plant("g_ObjClassTable[100]", g_ObjClassTable[kWindowClass].addr(),
             results_words({0x00800001u, kWindowHandlerAddr}));
  game.plant("g_ObjClassTable[106]", g_ObjClassTable[kMesDialogClass].addr(),
             results_words({0x00800001u, kMesDialogHandlerAddr}));

  // The screen pack of the results screens (group 14 of screens 20 and 27, PACK405 in the first
  // session kind): the window table with the menu's rows and the item table with the menu's
  // four choices, the third opening the retry window, whose first choice flies again.
  std::vector<WndPrmRow> windows(kResultsWindowRows, results_window_row(-1, 0, 40, 40));
  windows[kResultsMenuWindow] = results_window_row(kResultsMenuWindow, 4, 300, 150);
  windows[kResultsRetryWindow] = results_window_row(kResultsRetryWindow, 2, 320, 200);
  std::vector<WndItemRow> items;
  for (s16 i = 0; i < 4; ++i) items.push_back(results_item(kResultsMenuWindow, i == 2 ? kResultsRetryWindow : -1));
  for (s16 i = 0; i < 2; ++i) items.push_back(results_item(kResultsRetryWindow, -1));
  game.regions.push_back(
      {"PACK405", fixture_cdi_records({fixture_cdi_plain("WND_PRM", kWndPrmResource, results_table(windows)),
                                       fixture_cdi_plain("WND_ITEM", kWndItemResource, results_table(items))})});
}
