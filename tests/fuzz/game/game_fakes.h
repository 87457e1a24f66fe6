// Fakes the game harnesses share.
#pragma once
#include "tests/support/game_machine.h"

// The HUD's start flash and meter value, recording nothing.
void fuzz_fake_hud(GameMachine& m);
