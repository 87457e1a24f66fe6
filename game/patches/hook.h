// The patches' hooks, named by the game's declarations: a hook's address is its function's
// GAME_FN address, so a function whose address moves (a provisional one replaced by its real
// one) takes its hooks along, and a hook on a function that is no longer declared does not
// build.
//
//   constexpr PatchHook k_hooks[] = {patch_hook(Aircraft_FireGun, gun, &s_gun), ...};
//   if (!patch_hooks_present(k_hooks)) ...;      // every function is in the table
//   if (!patch_hooks_install(k_hooks)) ...;      // all in, or none
#pragma once
#include <span>

#include "game/layer/game.h"
#include "runtime/mods/patch_host.h"

// One hook: the game function it wraps, the wrapper put in its place, and where the function
// it replaced (the body, or an earlier hook) is kept for the wrapper to call.
struct PatchHook {
  u32 addr;
  const char* name;
  RecompFn wrapper;
  RecompFn* replaced;
};

template <u32 Addr, typename Sig>
constexpr PatchHook patch_hook(const GameFn<Addr, Sig>& fn, RecompFn wrapper, RecompFn* replaced) {
  return PatchHook{Addr, fn.name, wrapper, replaced};
}

// Every hooked function is in the function table.
bool patch_hooks_present(std::span<const PatchHook> hooks);
// Installs the hooks in order. When one fails (the installer has said why), those already in
// are put back, last first, every slot is cleared and the answer is false.
bool patch_hooks_install(std::span<const PatchHook> hooks);

// The first instruction word of a game function in the loaded image: where a patch depends on
// the supported image's code (a stack-frame set-up, a test in the body), it checks the word.
template <u32 Addr, typename Sig>
u32 patch_image_word(const u8* ram, const GameFn<Addr, Sig>&, u32 offset = 0) {
  return load<u32>(const_cast<u8*>(ram), Addr + offset);
}

// An address in the PSP's user memory, short of its last page: where the game keeps its
// objects and records, so that a pointer read from guest memory can be followed.
inline bool patch_in_user_ram(u32 addr) { return addr >= kUserMemoryBase && addr < kUserMemoryEnd - 0x1000u; }
