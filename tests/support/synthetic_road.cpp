#include "tests/support/synthetic_road.h"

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
