/*
 * Joins pad script text for repeated missions, stretch by stretch. One table of retry presses
 * feeds both the absolute and the event-anchored form, so a changed offset reaches both. Its last
 * offset, kSyntheticRetryBy, also enters the length of a round, so the two move together.
 */
#include "tests/support/synthetic_loop.h"

namespace {

// Each press at its offset from the results screen's coming, held 4 vblanks, 40 vblanks apart
// where a press moves the screen on: the windows open and close between them.
constexpr RoadPress k_loop_retry[] = {
    {79, "cross  # the debriefing's next page", 4},
    {119, "cross  # past its last page: the debriefing closes", 4},
    {159, "cross  # the result windows shown whole, their counting cut short", 4},
    {199, "cross  # the result windows close", 4},
    {239, "start  # past the notices of new unlocks", 4},
    {279, "down  # the menu: from \"save\" ...", 4},
    {299, "down  # ... to \"fly again\"", 4},
    {319, "cross  # fly again: its window opens", 4},
    {kSyntheticRetryBy, "cross  # with the same aircraft: the sortie starts over", 4},
};

}  // namespace

std::string synthetic_retry_script(u32 results_at) {
  return "# The results of the won mission, then the retry\n" + road_presses_at(results_at, k_loop_retry);
}

std::string synthetic_retry_events_script() {
  return "# The results of the won mission, then the retry\n" + road_presses_after("screen 19", k_loop_retry);
}

// With first_appears 1000 and two missions, the results come at 1596, the retry's last press at
// 1955 and the second flight at 2114, one round of 1114 later. Zero missions give an empty script.
std::string synthetic_rounds_script(u32 first_appears, u32 missions) {
  std::string script;
  for (u32 k = 0; k < missions; ++k) {
    const u32 appears = first_appears + k * kSyntheticMissionRound;
    script += synthetic_flight_script(appears);
    if (k + 1 < missions) script += synthetic_retry_script(appears + kSyntheticResultsAt);
  }
  return script;
}

// The road already holds the first win, so the loop starts at 1; 0 and 1 both give the road alone.
std::string synthetic_mission_loop_script(u32 missions) {
  std::string script = synthetic_road_script();
  for (u32 k = 1; k < missions; ++k) script += synthetic_retry_events_script() + synthetic_flight_events_script();
  return script;
}
