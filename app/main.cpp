// kestrin-sdl3: runs the game from the player's own disc image.
#include <cstdio>
#include <cstring>

#include "runtime/core/alx.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/core/recomp.h"
#include "runtime/mods/mod_api.h"

namespace {
void usage() {
  std::printf(
      "usage: kestrin-sdl3 [--iso [ISO] | --check-iso [ISO] | image.bin ISO | --selftest]\n"
      "  --iso [ISO]        play from the disc image (default: the one .iso beside the program)\n"
      "  --check-iso [ISO]  verify the disc image and exit\n"
      "  --selftest         run the software graphics self-test\n"
      "  -h, --help         show this text\n");
}
}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      usage();
      return 0;
    }
  }
  guest_ram_init();
  cpu_set_host_fpu_mode();
  func_table_build();
  hle_init();
  vlm_api_init();
  std::fprintf(stderr, "[kestrin] this build cannot boot the game yet: the runtime is still being built\n");
  return 1;
}
