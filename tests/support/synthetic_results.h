// The results end of the road on the synthetic disc: what the mission replay screen (20) and
// the results screen (27) read, planted into a SyntheticGame.
#pragma once
#include "tests/support/synthetic_game.h"

// The class table's words for screens 20 and 27 name these addresses of the image, where no
// function stands: the function table is built with the screens' handlers there.
inline constexpr u32 kMissionReplayHandlerAddr = 0x0880a900;
inline constexpr u32 kResultsHandlerAddr = 0x0880a910;
// The same for class 100, the windows, and class 106, the message dialogs.
inline constexpr u32 kWindowHandlerAddr = 0x0880a920;
inline constexpr u32 kMesDialogHandlerAddr = 0x0880a930;

void plant_results(SyntheticGame& game);
