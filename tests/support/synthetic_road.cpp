#include "tests/support/synthetic_road.h"

#include <utility>
#include <vector>

#include "tests/support/synthetic_front.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/synthetic_mission.h"
#include "tests/support/synthetic_stage.h"

namespace {

constexpr const char* kRoadAircraftTable = "PL_PARAM.PRM";

}  // namespace

void plant_road(SyntheticGame& game) {
  plant_mission(game);
  plant_stage(game);
  // The mission's aircraft rows move from its file into the front end's table, so that one
  // record of that name is on the disc and the hangar lists the aircraft the mission flies.
  for (const SyntheticRegion& r : synthetic_mission_regions()) {
    if (r.name != kSyntheticMissionFile) continue;
    std::vector<std::vector<u8>> records;
    for (const SyntheticResource& res : r.resources) {
      if (res.name == kRoadAircraftTable)
        front_aircraft_table(game, kRoadAircraftTable, res.bytes);
      else
        records.push_back(fixture_cdi_plain(res.name, res.id, res.bytes));
    }
    for (FixtureCdiRegion& region : game.regions)
      if (region.name == r.name) region.payload = fixture_cdi_records(records);
  }
}

namespace {

// The attack, each step at its offset from the appearance. Level flight at about 6 units a
// vblank; a full push for 12 vblanks puts the nose about 0.37 rad down, a steady dive; the gun
// with a light push (the stick 66 below its centre, 18 past its dead zone) sweeps the nose from
// there to about 0.57 rad while the vehicle's angle below the horizon grows from about 0.46 to
// 0.47, so the sweep crosses it for an appearance earlier or later; the pull-up levels the
// aircraft out some 350 units above the ground.
struct RoadFlightStep {
  u32 at;
  const char* what;
};
constexpr RoadFlightStep k_road_flight[] = {
    {59, "none 128 0  # stick forward: the nose goes down to about -0.37 rad"},
    {71, "none  # released: a steady dive toward the vehicle"},
    {165, "cross 128 62  # the gun, and a light push: the nose sweeps down across the vehicle"},
    {315, "none 128 255  # stick back: the pull-up before the ground"},
    {340, "none"},
};
// START this many vblanks into the replay ends it.
constexpr u32 kRoadReplayStart = 60;

}  // namespace

std::string synthetic_flight_script(u32 appears) {
  std::string script =
      "# The attack on the ground vehicle, from the aircraft's appearance at vblank " + std::to_string(appears) + "\n";
  for (const RoadFlightStep& s : k_road_flight) script += "@" + std::to_string(appears + s.at) + " " + s.what + "\n";
  script += "@" + std::to_string(appears + kSyntheticReplayEndedBy - 30) +
            " start  # the mission won and handed over: START ends the replay\n";
  return script + "+4 none\n";
}

std::string synthetic_flight_events_script() {
  std::string script = "# The attack on the ground vehicle, from the aircraft's appearance\nwhen aircraft\n";
  u32 at = 0;
  for (const RoadFlightStep& s : k_road_flight) {
    script += "+" + std::to_string(s.at - at) + " " + s.what + "\n";
    at = s.at;
  }
  return script + "# The mission won and handed over to its replay: START ends it\nwhen screen 20\n+" +
         std::to_string(kRoadReplayStart) + " start\n+4 none\n";
}

std::string synthetic_road_script() {
  std::string script =
      "# The front end: START and CROSS together for 4 vblanks every 40 through the notices; from\n"
      "# 120 vblanks into the title (its picture is taken untouched) through the title, the mode\n"
      "# select (a new campaign), the mission select and the briefing (the sortie); in the hangar\n"
      "# from 130 vblanks in (its picture too), the first aircraft, its weapon and the launch, until\n"
      "# the launch asks for the sortie's loading screen\n"
      "when screen 5\n"
      "+17 start,cross every 40 for 4 until screen 6\n"
      "+120 start,cross every 40 for 4 until screen 11\n"
      "+130 start,cross every 40 for 4 until screen 21\n";
  return script + synthetic_flight_events_script();
}
