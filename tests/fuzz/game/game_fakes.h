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
//
// The user memory taken becomes a file in memory that the machine's user memory is then mapped
// from, privately: a page the run writes gets a copy of its own, and putting the machine back
// drops those copies, so that the next read finds the page as taken. An input costs the pages
// it wrote, not a copy of the 24 MB.
class FuzzMachineState {
 public:
  ~FuzzMachineState();
  void take(GameMachine& m);
  void restore(GameMachine& m) const;

  // The pages of user memory written since the machine was taken or last put back, as page
  // numbers from kUserMemoryBase, in address order.
  void written_pages(const GameMachine& m, std::vector<u32>* out) const;
  // User memory as taken.
  const u8* taken() const { return taken_; }

 private:
  int fd_ = -1;
  const u8* taken_ = nullptr;  // a shared, read-only view of the file
  GuestContext ctx_{};
  int pagemap_ = -1;
};

// Guest memory from the game's image up to the test stack, taken before a run and compared
// after it: only the pages the run wrote are compared (they are known from the machine's
// state), each with the page as it was at take().
class FuzzRamCheck {
 public:
  explicit FuzzRamCheck(const FuzzMachineState& state) : state_(state) {}
  void take(const GameMachine& m);
  // Fails (FUZZ_CHECK) on the first byte changed since take() that lies in none of `allowed`,
  // naming its address.
  void check(const GameMachine& m, std::initializer_list<FuzzRange> allowed) const;

 private:
  const FuzzMachineState& state_;
  std::vector<u32> pages_;  // written before take(), and so copied
  std::vector<u8> copies_;  // their contents at take()
  mutable std::vector<u32> written_;
};

// The HUD's start flash and meter value, recording nothing.
void fuzz_fake_hud(GameMachine& m);

// The registry's look-up of an entry by its data as a host loop with the game's answer (the
// first live entry holding that data), in the function table without a fake's plumbing: the
// mission readers ask it for every record they read, and through the table with its fake and
// under the fuzzer's coverage it took half of a run. A function of the harness's own at the
// look-up's address, so no fake may stand there as well.
void fuzz_fast_registry_lookup(GameMachine& m);
