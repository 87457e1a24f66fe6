// kestrin-road-disc DIR: writes the synthetic disc of the whole-game road (tests/support/
// synthetic_game.h, with every stretch's planting) into DIR as game.iso, with the system fonts
// it asks for, and prints the executable's digest, which the test build accepts through
// KESTRIN_TEST_BOOT_SHA256. scripts/soak.sh runs the road from it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/synthetic_game.h"
#include "tests/support/synthetic_road.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: kestrin-road-disc DIR\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  SyntheticGame game;
  plant_road(game);
  if (!game.write_iso(dir + "/game.iso") || !SyntheticGame::write_fonts(dir)) {
    std::fprintf(stderr, "kestrin-road-disc: cannot write the disc into %s\n", dir.c_str());
    return 1;
  }
  std::printf("%s\n", game.digest_hex().c_str());
  return 0;
}
