// The whole road's disc: the builder's own planting (the boot, the front end, the results) with
// the mission and its stage, joined where the stretches meet. The aircraft table the hangar and
// the mission both read is one record, in the front end's language pack, which stays loaded from
// the first screen to the mission's end: the mission's aircraft rows first.
//
//   SyntheticGame game;
//   plant_road(game);  // before write_iso / plant_into
#pragma once
#include <string>

#include "runtime/core/types.h"

class SyntheticGame;

void plant_road(SyntheticGame& game);

// The player's flight on the synthetic mission, as pad script steps from `appears`, the vblank
// at which the aircraft appears (level, 1000 up, the vehicle 2500 ahead on the ground): a dive,
// then the gun firing while the nose sweeps down across the vehicle, a pull-up before the
// ground; once the mission is won and handed over, START ends the replay. The attack holds for
// an aircraft appearing up to kSyntheticFlightSlack vblanks earlier or later than `appears`.
std::string synthetic_flight_script(u32 appears);
inline constexpr u32 kSyntheticFlightSlack = 50;
// Vblanks from the appearance by which the replay has been ended (the results follow).
inline constexpr u32 kSyntheticReplayEndedBy = 760;
// The whole road's script: the front end's walk to the sortie, then the flight from the vblank
// at which the aircraft appears on the road (kSyntheticRoadFlightAt), the mission won, its
// replay ended; the results screen stays on its debriefing. kSyntheticRoadVblanks bounds a run
// through it, the results shown past their settling frames.
std::string synthetic_road_script();
inline constexpr u32 kSyntheticRoadFlightAt = 1931;
inline constexpr u32 kSyntheticRoadVblanks = kSyntheticRoadFlightAt + kSyntheticReplayEndedBy + 180;
