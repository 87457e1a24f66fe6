#include "tests/fuzz/game/game_fakes.h"

#include "game/hud/hud.h"

void fuzz_fake_hud(GameMachine& m) {
  m.fake(Hud_StartSlotFlash);
  m.fake(Hud_SetMeterValue);
}
