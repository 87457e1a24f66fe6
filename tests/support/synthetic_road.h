// The whole road's disc: the builder's own planting (the boot, the front end, the results) with
// the mission and its stage, joined where the stretches meet. The aircraft table the hangar and
// the mission both read is one record, in the front end's language pack, which stays loaded from
// the first screen to the mission's end: the mission's aircraft rows first.
//
//   SyntheticGame game;
//   plant_road(game);  // before write_iso / plant_into
#pragma once
#include <string>

class SyntheticGame;

void plant_road(SyntheticGame& game);
