// The front end's part of the synthetic disc: the class-table words of the screens from the
// start-up save-data screen to the sortie, so that each screen's own handler is registered
// where its word points, and the archive regions and texts those screens read.
#pragma once
#include "runtime/core/types.h"

class SyntheticGame;

// The handler address the class table names for class `cls` on the synthetic disc: a place of
// the image where no function stands, chosen for the classes whose handlers have no known
// address (the game's tables reach them there).
constexpr u32 synthetic_screen_handler(s32 cls) { return 0x0880a900u + 8u * static_cast<u32>(cls); }

// Plants the front end's words and adds its archive regions.
void plant_front(SyntheticGame& game);
