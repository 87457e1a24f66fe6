// The whole road's disc: the builder's own planting (the boot, the front end, the results) with
// the mission and its stage, joined where the stretches meet. The aircraft table the hangar and
// the mission both read is one record, in the front end's language pack, which stays loaded from
// the first screen to the mission's end: the mission's aircraft rows first.
//
//   SyntheticGame game;
//   plant_road(game);  // before write_iso / plant_into
#pragma once
#include <span>
#include <string>
#include <string_view>

#include "runtime/core/types.h"

class SyntheticGame;

void plant_road(SyntheticGame& game);

// A press of the road's pad script: from `at` vblanks after its stretch's start the pad holds
// `what` (the buttons, then the stick's x and y, and a comment after '#'), released `hold`
// vblanks later unless `hold` is 0. A stretch is a table of them in time order, written at
// absolute vblanks for the in-process tests, which have no events, or after the game's event
// that starts it for the run mode.
struct RoadPress {
  u32 at;
  const char* what;
  u32 hold = 0;
};
// The presses as "@" lines, the stretch starting at vblank `start`.
std::string road_presses_at(u32 start, std::span<const RoadPress> presses);
// The presses as "+" lines after "when <event>".
std::string road_presses_after(std::string_view event, std::span<const RoadPress> presses);

// The player's flight on the synthetic mission, as pad script steps from `appears`, the vblank
// at which the aircraft appears (level, 1000 up, the vehicle 2500 ahead on the ground): level
// flight until the game's measured frame rate is the flight's own, a short dive, then the gun
// firing while a light push sweeps the nose down across the vehicle, a pull-up before the
// ground; once the mission is won and handed over, START ends the replay. The attack holds for
// an aircraft appearing up to kSyntheticFlightSlack vblanks earlier or later than `appears`,
// wherever the flight starts against the emulated clock, at 30 frames a second and in the 60 FPS
// mode alike.
std::string synthetic_flight_script(u32 appears);
inline constexpr u32 kSyntheticFlightSlack = 15;
// The same flight anchored to the game's events: from the aircraft's appearance the attack, then
// START some time into the replay (screen 20).
std::string synthetic_flight_events_script();
// Vblanks from the appearance by which the replay has been ended (the results follow).
inline constexpr u32 kSyntheticReplayEndedBy = 560;
// The whole road's script, each stretch anchored to the game's event that starts it: from the
// notice screen (5) on, START and CROSS pressed every 40 vblanks until the title (6), again from
// 120 vblanks into the title until the hangar (11), and from 130 vblanks into the hangar until
// the sortie's loading screen (21) is asked for (the title's and the hangar's pictures are taken
// before their first press); the flight from the aircraft's appearance; START some time into the
// replay (screen 20). The results screen stays on its debriefing. It holds at 30 frames a second
// and in the 60 FPS mode; kSyntheticRoadVblanks bounds a run through it at either, the results
// shown past their settling frames.
std::string synthetic_road_script();
inline constexpr u32 kSyntheticRoadVblanks = 3050;
