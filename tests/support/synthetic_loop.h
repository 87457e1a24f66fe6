// The mission flown again and again on the whole road's disc: once the mission is won and its
// replay ended, the pad reads the results through to their menu and chooses to fly again with
// the same aircraft; the sortie starts over and the same attack wins it again. The run mode's
// script waits for the game's events (the results screen, the aircraft, the replay) and times
// each press from them; the in-process tests, which have no events, get the same presses at
// absolute vblanks.
//
//   synthetic_mission_loop_script(8)  // the road, then the mission won eight times
#pragma once
#include <string>

#include "runtime/core/types.h"
#include "tests/support/synthetic_road.h"

// Vblanks from the aircraft's appearance to the won mission's results screen (19) under
// synthetic_flight_script, whose START ends the replay at a fixed vblank.
inline constexpr u32 kSyntheticResultsAt = 596;
// Vblanks from the results screen to the retry's last press. The attack wins wherever a flight
// starts against the emulated clock, so a round need not be any whole number of its seconds.
inline constexpr u32 kSyntheticRetryBy = 359;
// Vblanks from the retry's last press to the aircraft's appearance: the sortie loads the mission
// and its stage again under the loading screen.
inline constexpr u32 kSyntheticRetryFlightAt = 159;
// Vblanks from one appearance of the aircraft to the next in the absolute form.
inline constexpr u32 kSyntheticMissionRound = kSyntheticResultsAt + kSyntheticRetryBy + kSyntheticRetryFlightAt;

// The won mission's results, from `results_at` (the vblank at which the results screen came) to
// the retry: CROSS through the debriefing's pages, its end and the result windows; START past the
// notices of new unlocks, however many there are (none is fine: the menu ignores START); in the
// menu DOWN twice to "fly again", CROSS, and CROSS on "the same aircraft" in the window it opens.
std::string synthetic_retry_script(u32 results_at);
// The same presses anchored to the results screen's coming.
std::string synthetic_retry_events_script();

// The flights of `missions` rounds at absolute vblanks, the first with the aircraft appearing at
// `first_appears`: each one the attack, the replay ended and, but for the last, the retry from
// the results.
std::string synthetic_rounds_script(u32 first_appears, u32 missions);
// The whole road's script with the mission flown `missions` times (at least once), every stretch
// anchored to its event: the road, then for each further mission the retry from the results, the
// attack from the aircraft's appearance and START in the replay. The last results stay on their
// debriefing.
std::string synthetic_mission_loop_script(u32 missions);
// The vblanks that bound a run of that script: the road, then each further round with room to
// spare (the replay's START waits for the replay rather than a fixed vblank).
inline constexpr u32 synthetic_loop_vblanks(u32 missions) {
  return kSyntheticRoadVblanks + (missions < 1 ? 0 : missions - 1) * (kSyntheticMissionRound + 60);
}
