// Fakes and checks the game harnesses share.
#pragma once
#include <initializer_list>
#include <vector>

#include "tests/support/game_machine.h"

// A block of guest memory a run may write: [start, end).
struct FuzzRange {
  u32 start, end;
};

// The machine as a harness set it up, taken once: guest user memory (the stack included) and
// the context. Put back after every input, with the calls the fakes recorded forgotten, so that
// the next input's run starts where the first one did and depends on that input alone; the run
// also frees what it allocated, so that the fuzzer sees no growing memory to search for leaks.
class FuzzMachineState {
 public:
  void take(const GameMachine& m);
  void restore(GameMachine& m) const;

 private:
  std::vector<u8> ram_;
  GuestContext ctx_{};
};

// Guest memory from the game's image up to the test stack, taken before a run and compared
// after it. Its copy is made once, so that no run allocates it anew.
class FuzzRamCheck {
 public:
  FuzzRamCheck();
  void take(const GameMachine& m);
  // Fails (FUZZ_CHECK) on the first byte changed since take() that lies in none of `allowed`,
  // naming its address.
  void check(const GameMachine& m, std::initializer_list<FuzzRange> allowed) const;

 private:
  std::vector<u8> before_;
};

// The HUD's start flash and meter value, recording nothing.
void fuzz_fake_hud(GameMachine& m);
