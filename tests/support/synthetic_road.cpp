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

std::string road_presses_at(u32 start, std::span<const RoadPress> presses) {
  std::string script;
  for (const RoadPress& p : presses) {
    script += "@" + std::to_string(start + p.at) + " " + p.what + "\n";
    if (p.hold != 0) script += "+" + std::to_string(p.hold) + " none\n";
  }
  return script;
}

std::string road_presses_after(std::string_view event, std::span<const RoadPress> presses) {
  std::string script = "when " + std::string(event) + "\n";
  u32 at = 0;
  for (const RoadPress& p : presses) {
    script += "+" + std::to_string(p.at - at) + " " + p.what + "\n";
    at = p.at;
    if (p.hold != 0) {
      script += "+" + std::to_string(p.hold) + " none\n";
      at += p.hold;
    }
  }
  return script;
}

namespace {

// The attack, each step at its offset from the appearance. The game's flight model divides its
// rate limiter's step by the frame rate it measured over the last whole second of the clock,
// which for the first two seconds of a flight still counts the loading screen's frames (60 a
// second), more or fewer of them by where the flight starts against the clock: a push then turns
// the nose by an amount that depends on that phase. So the aircraft flies level (about 6 units a
// vblank) until the measured rate is the flight's own whatever the phase, the slack included.
// From 140, the vehicle some 1660 ahead and 0.54 rad below the horizon: a full push for 18
// vblanks puts the nose about 0.49 rad down; the gun with a light push (the stick 66 below its
// centre, 18 past its dead zone) sweeps the nose from there to about 0.69 rad while the
// vehicle's angle below the horizon grows from about 0.57 to 0.59, so the sweep crosses it for
// an appearance earlier or later and a push a frame longer or shorter; the pull-up levels the
// aircraft out some 320 units above the ground.
constexpr RoadPress k_road_flight[] = {
    {140, "none 128 0  # stick forward: the nose goes down to about -0.49 rad"},
    {158, "none  # released: a steady dive toward the vehicle"},
    {170, "cross 128 62  # the gun, and a light push: the nose sweeps down across the vehicle"},
    {335, "none 128 255  # stick back: the pull-up before the ground"},
    {360, "none"},
};
// START this many vblanks into the replay ends it.
constexpr u32 kRoadReplayStart = 60;
constexpr RoadPress k_road_replay_end[] = {
    {kRoadReplayStart, "start  # the mission won and handed over: START ends the replay", 4}};

}  // namespace

std::string synthetic_flight_script(u32 appears) {
  // The replay comes some 470 vblanks after the appearance: its START at a fixed vblank.
  return "# The attack on the ground vehicle, from the aircraft's appearance at vblank " + std::to_string(appears) +
         "\n" + road_presses_at(appears, k_road_flight) +
         road_presses_at(appears + kSyntheticReplayEndedBy - 30 - kRoadReplayStart, k_road_replay_end);
}

std::string synthetic_flight_events_script() {
  return "# The attack on the ground vehicle, from the aircraft's appearance\n" +
         road_presses_after("aircraft", k_road_flight) +
         "# The mission won and handed over to its replay: START ends it\n" +
         road_presses_after("screen 20", k_road_replay_end);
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
