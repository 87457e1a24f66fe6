/*
 * Ends the run with a line on stderr when a game function cannot go on, and gives game code
 * bounded copies and fills in guest RAM. The three trap functions end in abort and never return.
 * The memory helpers cut a length at the caller's cap and report the resulting count.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "game/layer/family.h"
#include "game/layer/game.h"
#include "runtime/core/stand_ins.h"

[[noreturn]] void game_trap_missing(Game g, u32 addr, const char* name) {
  std::fprintf(stderr, "[kestrin] UNIMPLEMENTED game function %s at %08x called from %08x\n", name, addr, g.self);
  // The run ends here: what it passed through of stand-ins, this function last.
  stand_in_reached(name, "declared, no body yet");
  stand_ins_report(stderr);
  // abort need not flush stdio, so buffered output could be lost without these two calls.
  std::fflush(stdout);
  std::fflush(stderr);
  std::abort();
}

[[noreturn]] void game_fail(Game g, const char* fmt, ...) {
  const char* name = func_name(g.self);
  std::fprintf(stderr, "[kestrin] %s at %08x: ", name ? name : "game function", g.self);
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stdout);
  std::fflush(stderr);
  std::abort();
}

[[noreturn]] void family_trap_foreign(Game g, const char* name) {
  std::fprintf(stderr, "[kestrin] game function %s runs at %08x, where no module lists a copy of it\n", name, g.self);
  std::fflush(stdout);
  std::fflush(stderr);
  std::abort();
}

u32 guest_copy(u32 dst, u32 src, u32 n, u32 cap) {
  // memmove: the game's copies may overlap. Both ranges are masked into guest RAM and cut at
  // its end.
  n = std::min({n, cap, kGuestRamSize - (dst & kGuestAddrMask), kGuestRamSize - (src & kGuestAddrMask)});
  std::memmove(guest_ptr(dst), guest_ptr(src), n);
  return n;
}

u32 guest_fill(u32 dst, u8 value, u32 n, u32 cap) {
  // With dst 0x10 bytes before the end of guest RAM, an n of 0x40 becomes 0x10.
  n = std::min({n, cap, kGuestRamSize - (dst & kGuestAddrMask)});
  std::memset(guest_ptr(dst), value, n);
  return n;
}

u32 guest_copy_str(u32 dst, u32 src, u32 cap) {
  // cap counts the terminator, so with 0 nothing is written, not even the zero.
  if (cap == 0) return 0;
  u32 n = 0;
  while (n + 1 < cap && load<u8>(src + n) != 0) ++n;
  // With cap 4 and the text "RADAR", n is 3: three characters are copied, and the zero goes to dst
  // + 3.
  guest_copy(dst, src, n, cap - 1);
  store<u8>(dst + n, 0);
  return n;
}

VaList GuestFrame::collect(const VarArgs& args) {
  // Collect before any other allocation from the frame: sp must still equal its value at entry.
  if (ctx_->r[R_SP] != saved_sp_ || saved_sp_ != args.entry_sp()) {
    std::fprintf(stderr, "[kestrin] variadic arguments collected after the frame moved sp (%08x, entry %08x)\n",
                 ctx_->r[R_SP], args.entry_sp());
    std::fflush(stderr);
    std::abort();
  }
  if (const u32 n = args.collect_bytes()) alloc_bytes(n);
  return args.collect();
}
