// kestrin-road-disc DIR [MISSIONS]: writes the synthetic disc of the whole-game road
// (tests/support/synthetic_game.h, with every stretch's planting) into DIR as game.iso, with the
// system fonts it asks for, and the road's pad script as road.txt: the front end's walk, then
// the mission won MISSIONS times (1 by default), retried from its results between them
// (synthetic_loop.h). Prints the executable's digest, which the test build accepts through
// KESTRIN_TEST_BOOT_SHA256, and on a second line the vblanks that bound a run of the script.
// scripts/soak.sh runs the road from it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/synthetic_game.h"
#include "tests/support/synthetic_loop.h"
#include "tests/support/synthetic_road.h"

namespace {
// More rounds than any run needs: some 24 days of play.
constexpr unsigned long kRoadMostMissions = 100000;
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs("usage: kestrin-road-disc DIR [MISSIONS]\n", stderr);
    return 2;
  }
  unsigned long missions = 1;
  if (argc == 3) {
    char* end = nullptr;
    missions = std::strtoul(argv[2], &end, 10);
    if (end == argv[2] || *end != 0 || argv[2][0] == '-' || missions < 1 || missions > kRoadMostMissions) {
      std::fprintf(stderr, "kestrin-road-disc: MISSIONS is a number from 1 to %lu, not %s\n", kRoadMostMissions,
                   argv[2]);
      return 2;
    }
  }
  const std::string dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  SyntheticGame game;
  plant_road(game);
  const u32 rounds = static_cast<u32>(missions);
  std::ofstream script(dir + "/road.txt");
  script << synthetic_mission_loop_script(rounds);
  script.close();
  if (!script || !game.write_iso(dir + "/game.iso") || !SyntheticGame::write_fonts(dir)) {
    std::fprintf(stderr, "kestrin-road-disc: cannot write the disc into %s\n", dir.c_str());
    return 1;
  }
  std::printf("%s\n%u\n", game.digest_hex().c_str(), synthetic_loop_vblanks(rounds));
  return 0;
}
