#include "tests/support/synthetic_loop.h"

namespace {

// Each press at its offset from the results screen's coming, 40 vblanks apart where a press
// moves the screen on: the windows open and close between them.
struct LoopRetryStep {
  u32 at;
  const char* what;
};
constexpr LoopRetryStep k_loop_retry[] = {
    {79, "cross  # the debriefing's next page"},
    {119, "cross  # past its last page: the debriefing closes"},
    {159, "cross  # the result windows shown whole, their counting cut short"},
    {199, "cross  # the result windows close"},
    {239, "start  # past the notices of new unlocks"},
    {279, "down  # the menu: from \"save\" ..."},
    {299, "down  # ... to \"fly again\""},
    {319, "cross  # fly again: its window opens"},
    {kSyntheticRetryBy, "cross  # with the same aircraft: the sortie starts over"},
};

}  // namespace

std::string synthetic_retry_script(u32 results_at) {
  std::string script = "# The results of the won mission, then the retry\n";
  for (const LoopRetryStep& s : k_loop_retry)
    script += "@" + std::to_string(results_at + s.at) + " " + s.what + "\n+4 none\n";
  return script;
}

std::string synthetic_retry_events_script() {
  std::string script = "# The results of the won mission, then the retry\nwhen screen 19\n";
  u32 at = 0;
  for (const LoopRetryStep& s : k_loop_retry) {
    script += "+" + std::to_string(s.at - at) + " " + s.what + "\n+4 none\n";
    at = s.at + 4;
  }
  return script;
}

std::string synthetic_rounds_script(u32 first_appears, u32 missions) {
  std::string script;
  for (u32 k = 0; k < missions; ++k) {
    const u32 appears = first_appears + k * kSyntheticMissionRound;
    script += synthetic_flight_script(appears);
    if (k + 1 < missions) script += synthetic_retry_script(appears + kSyntheticResultsAt);
  }
  return script;
}

std::string synthetic_mission_loop_script(u32 missions) {
  std::string script = synthetic_road_script();
  for (u32 k = 1; k < missions; ++k) script += synthetic_retry_events_script() + synthetic_flight_events_script();
  return script;
}
