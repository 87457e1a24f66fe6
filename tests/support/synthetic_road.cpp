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

std::string synthetic_flight_script(u32 appears) {
  // Each step at its offset from the appearance. Before the dive the aircraft flies level at
  // about 3.9 units a vblank, so an appearance earlier or later only moves the attack along its
  // line: the slow sweep (the nose from about -0.40 to -0.56 rad while the target's angle below
  // the horizon grows from about 0.41 to 0.50) crosses the vehicle either way.
  const std::pair<u32, const char*> steps[] = {
      {67, "none 128 0  # stick forward: the nose goes down to about -0.4 rad"},
      {132, "none  # released: a steady dive toward the vehicle"},
      {367, "cross 128 40  # the gun, and a light push: the nose sweeps down across the vehicle"},
      {467, "none 128 255  # stick back: the pull-up before the ground"},
      {557, "none"},
      {kSyntheticReplayEndedBy - 30, "start  # the mission won and handed over: START ends the replay"},
  };
  std::string script =
      "# The attack on the ground vehicle, from the aircraft's appearance at vblank " + std::to_string(appears) + "\n";
  for (const auto& [at, what] : steps) script += "@" + std::to_string(appears + at) + " " + what + "\n";
  return script + "+4 none\n";
}

std::string synthetic_road_script() {
  return synthetic_front_script(kSyntheticSortieBy) + synthetic_flight_script(kSyntheticRoadFlightAt);
}
