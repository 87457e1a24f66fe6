/*
 * Hands guest RAM to three installers in turn, then starts time control, which takes none.
 */
#include "game/patches/patches.h"

#include "game/patches/framerate.h"
#include "game/patches/qol_input.h"
#include "game/patches/rumble.h"
#include "game/patches/timectl.h"

void patches_install(u8* ram) {
  framerate_init(ram);
  qol_input_install(ram);
  rumble_install(ram);
  timectl_init();
}
