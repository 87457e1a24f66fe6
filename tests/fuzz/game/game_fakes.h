// Fakes the game harnesses share, kept apart from the harnesses' own sources where two
// modules' declarations cannot share a file (the HUD's and the navigation's both name
// Hud_SetFlagBits).
#pragma once
#include "tests/support/game_machine.h"

// The HUD's start flash and meter value, recording nothing.
void fuzz_fake_hud(GameMachine& m);
