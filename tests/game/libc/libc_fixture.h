// The C library's tests: guest strings planted in a scratch area, and the heap's partition
// block from scripted OS fakes.
#pragma once
#include <string>

#include "game/libc/inflate.h"
#include "game/libc/libc.h"
#include "tests/support/game_machine.h"

inline constexpr u32 kScratch = 0x08900000;   // planted strings
inline constexpr u32 kBuffer = 0x08980000;    // output buffers
inline constexpr u32 kHeapBase = 0x08BA1000;  // where the faked partition block lies
inline constexpr s32 kHeapUid = 0x1234;

class LibcTest : public GameTest {
 protected:
  Game g() { return m.game(); }

  // A guest copy of s (terminated), in the scratch area.
  Ptr<char> str(const std::string& s) {
    const u32 at = next_;
    m.poke_str(at, s);
    next_ += (static_cast<u32>(s.size()) + 16) & ~15u;
    return Ptr<char>(at);
  }

  // The user partition answered by fakes: the heap's block at kHeapBase.
  void fake_partition() {
    m.fake(os::sceKernelAllocPartitionMemory,
           [](Game, s32, Ptr<const char>, s32, u32, u32) -> s32 { return kHeapUid; });
    m.fake(os::sceKernelGetBlockHeadAddr, [](Game, s32 uid) -> u32 { return uid == kHeapUid ? kHeapBase : 0; });
  }

 private:
  u32 next_ = kScratch;
};
