// The results end of the road on the synthetic disc: what the mission replay screen (20) and
// the results screen (27, and 19 after a won mission) read, planted into a SyntheticGame. Their
// class words name the places synthetic_screen_handler() gives them, where the function table
// has their handlers. Their screen pack also holds the replay's engine sound banks of aircraft
// 0 and 11 (se_pl00, se_pl11: the aircraft's bank under the replay's names).
#pragma once
#include <string>
#include <vector>

#include "game/menu/window/window.h"
#include "tests/support/synthetic_game.h"

void plant_results(SyntheticGame& game);
// The results screens' rows of the front end's window and item tables, set in windows (one row
// per window id) and added to items.
void results_windows(std::vector<WndPrmRow>& windows, std::vector<WndItemRow>& items);
// The results' labels of the front end's label table (one text a label number), set in labels,
// which grows to hold them.
void results_labels(std::vector<std::string>& labels);
