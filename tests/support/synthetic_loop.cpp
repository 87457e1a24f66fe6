#include "tests/support/synthetic_loop.h"

#include <utility>

#include "tests/support/synthetic_front.h"

std::string synthetic_retry_script(u32 replay_ended) {
  // Each press at its offset from the replay's end (the results appear about 26 vblanks
  // before it), 40 vblanks apart where a press moves the screen on: the windows open and close
  // between them.
  const std::pair<u32, const char*> steps[] = {
      {95, "cross  # the debriefing's next page"},
      {135, "cross  # past its last page: the debriefing closes"},
      {175, "cross  # the result windows shown whole, their counting cut short"},
      {215, "cross  # the result windows close"},
      {255, "start  # past the notices of new unlocks"},
      {295, "down  # the menu: from \"save\" ..."},
      {315, "down  # ... to \"fly again\""},
      {335, "cross  # fly again: its window opens"},
      {kSyntheticRetryBy, "cross  # with the same aircraft: the sortie starts over"},
  };
  std::string script = "# The results of the won mission, then the retry\n";
  for (const auto& [at, what] : steps) script += "@" + std::to_string(replay_ended + at) + " " + what + "\n+4 none\n";
  return script;
}

std::string synthetic_rounds_script(u32 first_appears, u32 missions) {
  std::string script;
  for (u32 k = 0; k < missions; ++k) {
    const u32 appears = first_appears + k * kSyntheticMissionRound;
    script += synthetic_flight_script(appears);
    if (k + 1 < missions) script += synthetic_retry_script(appears + kSyntheticReplayEndedBy);
  }
  return script;
}

std::string synthetic_mission_loop_script(u32 missions) {
  return synthetic_front_script(kSyntheticSortieBy) +
         synthetic_rounds_script(kSyntheticRoadFlightAt, missions < 1 ? 1 : missions);
}
