// The mission flown again and again on the whole road's disc: once the mission is won and its
// replay ended, the pad reads the results through to their menu and chooses to fly again with
// the same aircraft; the sortie starts over and the same attack wins it again. The game is
// deterministic, so every round takes the same vblanks.
//
//   synthetic_mission_loop_script(8)  // the road, then the mission won eight times
#pragma once
#include <string>

#include "runtime/core/types.h"
#include "tests/support/synthetic_road.h"

// The won mission's results, from `replay_ended` (the vblank by which the flight script's START
// has ended the replay, its appearance + kSyntheticReplayEndedBy) to the retry: CROSS through
// the debriefing's pages, its end and the result windows; START past the notices of new unlocks,
// however many there are (none is fine: the menu ignores START); in the menu DOWN twice to "fly
// again", CROSS, and CROSS on "the same aircraft" in the window it opens.
std::string synthetic_retry_script(u32 replay_ended);
// Vblanks from the replay's end to the retry's last press.
inline constexpr u32 kSyntheticRetryBy = 375;
// Vblanks from the retry's last press to the aircraft's appearance (as synthetic_flight_script
// counts it): the sortie loads the mission and its stage again under the loading screen.
inline constexpr u32 kSyntheticRetryFlightAt = 111;
// Vblanks from one appearance of the aircraft to the next, the mission won and flown again.
inline constexpr u32 kSyntheticMissionRound = kSyntheticReplayEndedBy + kSyntheticRetryBy + kSyntheticRetryFlightAt;

// The flights of `missions` rounds, the first with the aircraft appearing at `first_appears`:
// each one the attack, the replay ended and, but for the last, the retry from the results.
std::string synthetic_rounds_script(u32 first_appears, u32 missions);
// The whole road's script with the mission flown `missions` times (at least once): the front
// end's walk to the sortie, then the rounds from kSyntheticRoadFlightAt. The last results stay
// on their debriefing.
std::string synthetic_mission_loop_script(u32 missions);
// The vblanks that bound a run of that script: the last results shown past their settling.
inline constexpr u32 synthetic_loop_vblanks(u32 missions) {
  return kSyntheticRoadVblanks + (missions < 1 ? 0 : missions - 1) * kSyntheticMissionRound;
}
