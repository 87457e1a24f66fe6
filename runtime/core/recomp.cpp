/*
 * Resolves guest addresses to host functions and ends the process on states it cannot run.
 * Indirect calls go through the lookup, so overrides apply to them too, and they trap when it
 * finds nothing.
 */
#include "runtime/core/recomp.h"

#include <cstdio>
#include <cstdlib>

namespace {
LookupOverride s_qol_override = nullptr;
LookupOverride s_mod_override = nullptr;

[[noreturn]] void die() {
  // abort need not flush stdio buffers, so the trap's last lines could be lost without this.
  std::fflush(stdout);
  std::fflush(stderr);
  std::abort();
}
}  // namespace

void recomp_set_lookup_overrides(LookupOverride qol, LookupOverride mod) {
  s_qol_override = qol;
  s_mod_override = mod;
}

RecompFn recomp_lookup(u32 addr) {
  int i = func_index(addr);
  if (i < 0) return nullptr;
  RecompFn current = g_func_ptr[i];
  // The first non-null answer wins: once the first override substitutes a function, the second is
  // not asked.
  if (s_qol_override) {
    if (RecompFn f = s_qol_override(addr, current)) return f;
  }
  if (s_mod_override) {
    if (RecompFn f = s_mod_override(addr, current)) return f;
  }
  return current;
}

void recomp_call_indirect(GuestContext* ctx, u8* ram, u32 site, u32 target) {
  RecompFn f = recomp_lookup(target);
  if (!f) recomp_trap_unknown_indirect(ctx, ram, site, target);
  f(ctx, ram);
}

void recomp_trap_unknown_indirect(GuestContext*, u8*, u32 site, u32 target) {
  std::fprintf(stderr, "[kestrin] UNKNOWN INDIRECT TARGET %08x from %08x\n", target, site);
  die();
}

void recomp_break(GuestContext*, u8*, u32 addr, u32 code) {
  std::fprintf(stderr, "[kestrin] BREAK at %08x, code %05x\n", addr, code);
  die();
}

void recomp_trap_unimplemented(GuestContext*, u8*, u32 addr, const char* what) {
  std::fprintf(stderr, "[kestrin] UNIMPLEMENTED %s at %08x\n", what, addr);
  die();
}
