// Hook sites: 256 trampolines, each able to stand in one function-table entry for a hooked
// game function and to run the callbacks registered on it around the entry it replaced;
// and guest calls of game functions from host code on a copy of the current context.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "runtime/core/guest_abi_words.h"
#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/mods/mod_api.h"
#include "runtime/mods/record_list.h"

namespace {

struct HookRecord {
  s32 id;
  VlmHookFn cb;
  void* user;
  char owner[kVlmOwnerMax + 1];
  bool dead;  // removed while a dispatch was running; freed when the last dispatch ends
  HookRecord* next;
};

struct HookSite {
  u32 addr;
  RecompFn orig;
  bool in_use;
  HookRecord* before;
  HookRecord* after;
};

HookSite s_sites[kVlmMaxSites];
// Dispatches under way, nested or on other guest threads. While it is not zero no record
// is unlinked or freed, so a walk in progress never follows a freed record.
int s_dispatch_depth = 0;
bool s_have_dead = false;

// Trampoline i only hands its calls to site i: one plain function per site, so each site
// has its own pointer to put into the function table.
template <size_t I>
void vlm_tramp(GuestContext* ctx, u8* ram) {
  site_dispatch(static_cast<int>(I), ctx, ram);
}

template <size_t... I>
constexpr std::array<RecompFn, sizeof...(I)> make_tramps(std::index_sequence<I...>) {
  return {&vlm_tramp<I>...};
}

constexpr std::array<RecompFn, kVlmMaxSites> s_tramps = make_tramps(std::make_index_sequence<kVlmMaxSites>{});

void run_list(HookRecord* r, HookFrame* frame) {
  while (r) {
    HookRecord* next = r->next;
    if (!r->dead) {
      frame->user = r->user;
      r->cb(frame);
    }
    r = next;
  }
}

void sweep_dead() {
  s_have_dead = false;
  for (HookSite& s : s_sites) {
    record_list_sweep(&s.before);
    record_list_sweep(&s.after);
  }
}

template <typename Match>
int remove_matching(HookSite& s, Match match, bool first_only) {
  bool walking = s_dispatch_depth > 0;
  int n = record_list_remove(&s.before, match, first_only, walking, &s_have_dead);
  if (n && first_only) return n;
  return n + record_list_remove(&s.after, match, first_only, walking, &s_have_dead);
}

}  // namespace

s32 api_hook(u32 addr, VlmHookFn cb, void* user, s32 when, const char* owner) {
  if (!cb) return -1;
  const s32 id = vlm_api_next_handle();  // taken first: without one nothing is installed
  if (id < 0) return -1;
  int site = -1, free_site = -1;
  for (int i = 0; i < kVlmMaxSites; ++i) {
    if (s_sites[i].in_use) {
      if (s_sites[i].addr == addr) {
        site = i;
        break;
      }
    } else if (free_site < 0) {
      free_site = i;
    }
  }
  if (site < 0) {
    if (free_site < 0) {
      std::fprintf(stderr, "[vlm] no free hook sites (%d distinct addresses); raise VLM_MAX_SITES\n", kVlmMaxSites);
      return -1;
    }
    HookSite& s = s_sites[free_site];
    if (int rc = hook_install(addr, s_tramps[static_cast<size_t>(free_site)], &s.orig); rc != 0) return rc;
    s.addr = addr;
    s.before = s.after = nullptr;
    s.in_use = true;
    site = free_site;
  }
  auto* r = static_cast<HookRecord*>(std::calloc(1, sizeof(HookRecord)));
  if (!r) return -1;
  r->id = id;
  r->cb = cb;
  r->user = user;
  vlm_owner_copy(r->owner, owner);
  record_list_append(when == 1 ? &s_sites[site].after : &s_sites[site].before, r);
  return r->id;
}

s32 api_unhook(s32 id) {
  auto match = [id](HookRecord* r) { return r->id == id; };
  for (HookSite& s : s_sites) {
    if (!s.in_use) continue;
    if (remove_matching(s, match, true)) return 1;
  }
  return 0;
}

void api_unhook_owner(const char* owner) {
  if (!owner) return;
  auto match = [owner](HookRecord* r) { return vlm_owner_equal(r->owner, owner); };
  for (HookSite& s : s_sites) {
    if (!s.in_use) continue;
    remove_matching(s, match, false);
  }
}

s32 api_hookable(u32 addr) { return hook_index(addr) >= 0 ? 1 : 0; }

void site_dispatch(int site, GuestContext* ctx, u8* ram) {
  HookSite& s = s_sites[site];
  GuestContext* saved_cpu = ctx;
  u8* saved_ram = ram;
  vlm_api_swap_context(&saved_cpu, &saved_ram);
  ++s_dispatch_depth;

  HookFrame frame{};
  frame.ctx = ctx;
  frame.ram = ram;
  frame.addr = s.addr;
  for (u32 i = 0; i < 4; ++i) frame.arg[i] = ctx->r[guest_abi::kIntArgRegs[i]];
  for (u32 i = 0; i < guest_abi::kFloatArgCount; ++i) frame.farg[i] = ctx->f[guest_abi::kFloatArgBase + i];

  run_list(s.before, &frame);
  if (!frame.skip && s.orig) s.orig(ctx, ram);
  if (s.after) {
    frame.when = 1;
    run_list(s.after, &frame);
  }

  --s_dispatch_depth;
  vlm_api_swap_context(&saved_cpu, &saved_ram);
  if (s_dispatch_depth == 0 && s_have_dead) sweep_dead();
}

void hook_sites_reset() {
  for (HookSite& s : s_sites) {
    record_list_free(&s.before);
    record_list_free(&s.after);
    s = HookSite{};
  }
  s_dispatch_depth = 0;
  s_have_dead = false;
}

// ---- guest calls ---------------------------------------------------------------------

void api_invoke_init(InvokeRecord* rec) {
  if (!rec) return;
  std::memset(rec, 0, sizeof(*rec));
  if (GuestContext* cpu = vlm_api_cpu()) rec->ctx = *cpu;
}

namespace {

// The function a mod's call reaches, or null after saying why.
RecompFn callee(u32 addr, const char* what) {
  if (!vlm_api_cpu()) {
    std::fprintf(stderr, "[vlm] %s(%08x) before there is a guest context\n", what, addr);
    return nullptr;
  }
  RecompFn fn = recomp_lookup(addr);
  if (!fn) std::fprintf(stderr, "[vlm] %s(%08x): not a recompiled function\n", what, addr);
  return fn;
}

// Runs fn on ctx, whose arguments the guest ABI has placed, with ra 0; returns v0.
u32 run(RecompFn fn, GuestContext* ctx, u8* ram) {
  ctx->r[R_RA] = 0;
  fn(ctx, ram);
  return ctx->r[R_V0];
}

}  // namespace

u32 api_invoke(InvokeRecord* rec, u32 addr) {
  if (!rec) return 0;
  const RecompFn fn = callee(addr, "invoke");
  if (!fn) return 0;
  u8* ram = vlm_api_ram();
  const int n = rec->nstack < 0 ? 0 : rec->nstack > kVlmMaxStackWords ? kVlmMaxStackWords : rec->nstack;
  // The record's registers stand as the mod set them; its stack words go where the callee
  // reads its ninth argument onward.
  guest_abi::put_stack_words(&rec->ctx, ram, rec->stack, static_cast<u32>(n));
  return run(fn, &rec->ctx, ram);
}

u32 api_call(u32 addr, s32 argc, const u32* argv) {
  InvokeRecord rec;
  api_invoke_init(&rec);
  const RecompFn fn = callee(addr, "invoke");
  if (!fn) return 0;
  int n = argc < 0 ? 0 : argc > kVlmMaxCallArgs ? kVlmMaxCallArgs : argc;
  if (!argv) n = 0;
  u8* ram = vlm_api_ram();
  guest_abi::put_words(&rec.ctx, ram, argv, static_cast<u32>(n));
  return run(fn, &rec.ctx, ram);
}
