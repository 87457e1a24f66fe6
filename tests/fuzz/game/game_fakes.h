// Fakes and checks the game harnesses share.
#pragma once
#include <initializer_list>
#include <vector>

#include "tests/support/game_machine.h"

// A block of guest memory a run may write: [start, end).
struct FuzzRange {
  u32 start, end;
};

// Guest memory from the game's image up to the test stack, taken before a run.
std::vector<u8> fuzz_ram_snapshot(const GameMachine& m);
// Fails (FUZZ_CHECK) on the first byte changed since `before` that lies in none of `allowed`,
// naming its address.
void fuzz_check_ram(const GameMachine& m, const std::vector<u8>& before, std::initializer_list<FuzzRange> allowed);

// The HUD's start flash and meter value, recording nothing.
void fuzz_fake_hud(GameMachine& m);
