/*
 * Gives mods one table of functions and keeps the state behind it: the current guest context and
 * RAM pointer, the frame count, the handle counter and a symbol index sorted by address.
 * vlm_api_init sets up the heap and symbols once, then each vlm_api_tick renews the context and
 * fires the "frame" event. Memory slots take their base from mem(), which falls back to g_ram, so
 * they don't need a tick first. vlm_api_reset clears this state and lets vlm_api_init run again.
 */
#include "runtime/mods/mod_api.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/guest_memory.h"
#include "runtime/core/hle.h"
#include "runtime/mods/mod_heap.h"
#include "runtime/mods/symbols.h"

namespace {

// Filled by position, so the order must match the fields of VlmApi. Swapping two slots of the same
// signature, such as api_r8 and api_r16, would still compile.
const VlmApi s_api = {
    kVlmApiVersion, api_ram,         api_r8,       api_r16,         api_r32,    api_rs8,    api_rs16,
    api_rs32,       api_rf32,        api_w8,       api_w16,         api_w32,    api_wf32,   api_rstr,
    api_rbytes,     api_wbytes,      api_memset,   api_alloc,       api_calloc, api_free,   api_block_size,
    api_cstr,       api_sym,         api_sym_addr, api_name_at,     api_hook,   api_unhook, api_unhook_owner,
    api_hookable,   api_invoke_init, api_invoke,   api_call,        api_on,     api_off,    api_off_owner,
    api_log,        api_frame,       api_moddable, api_module_base,
};

GuestContext* s_cpu = nullptr;  // null until the first vblank
u8* s_ram = nullptr;            // null until the first vblank: g_ram is used
u64 s_frames = 0;
bool s_inited = false;
const VlmSym** s_by_addr = nullptr;
int s_by_addr_n = 0;
s32 s_next_handle = 1;

const char* const k_gpr[32] = {
    "zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
    "s0",   "s1", "s2", "s3", "s4", "s5", "s6", "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra",
};

u8* mem() { return s_ram ? s_ram : g_ram; }

// A null s_by_addr means "not built", so after a failed malloc the next call tries again.
void build_addr_index() {
  if (s_by_addr || g_vlm_sym_count == 0) return;
  auto** index = static_cast<const VlmSym**>(std::malloc(sizeof(VlmSym*) * g_vlm_sym_count));
  if (!index) return;
  for (u32 i = 0; i < g_vlm_sym_count; ++i) index[i] = &g_vlm_syms[i];
  // Stable: of the names at one address, the symbol's own (first in table order) stays first.
  std::stable_sort(index, index + g_vlm_sym_count,
                   [](const VlmSym* a, const VlmSym* b) { return a->address < b->address; });
  s_by_addr = index;
  s_by_addr_n = static_cast<int>(g_vlm_sym_count);
}

// Exact, case-sensitive scan in table order; if a name occurs twice, the first entry wins.
const VlmSym* find_sym(const char* name) {
  if (!name) return nullptr;
  for (u32 i = 0; i < g_vlm_sym_count; ++i) {
    if (std::strcmp(g_vlm_syms[i].name, name) == 0) return &g_vlm_syms[i];
  }
  return nullptr;
}

}  // namespace

// ---- table, context, start-up, tick -------------------------------------------------

const VlmApi* vlm_api() { return &s_api; }

void vlm_api_init() {
  if (s_inited) return;
  s_inited = true;
  ghp_init();
  // Must come before build_addr_index, which stores pointers into the symbol table and takes its
  // count.
  vlm_syms_build();
  build_addr_index();
}

void vlm_api_set_context(GuestContext* ctx, u8* ram) {
  s_cpu = ctx;
  s_ram = ram ? ram : g_ram;
}

void vlm_api_tick(GuestContext* ctx, u8* ram) {
  vlm_api_set_context(ctx, ram);
  ++s_frames;
  // The context and count are already updated here, so the first event carries 1. The event gets
  // only the low 32 bits of the count, while api_frame returns all 64.
  vlm_event_fire3("frame", static_cast<u32>(s_frames), 0, 0, nullptr);
}

const char* vlm_gpr_name(u32 n) { return n < 32 ? k_gpr[n] : nullptr; }

int vlm_gpr_index(const char* name) {
  if (!name) return -1;
  // "s8" is the other name of the register that k_gpr lists as "fp", so the loop alone would miss
  // it.
  if (std::strcmp(name, "s8") == 0) return R_FP;
  for (int i = 0; i < 32; ++i) {
    if (std::strcmp(k_gpr[i], name) == 0) return i;
  }
  return -1;
}

void vlm_api_reset() {
  hook_sites_reset();
  mod_events_reset();
  ghp_reset();
  std::free(s_by_addr);
  s_by_addr = nullptr;
  s_by_addr_n = 0;
  s_cpu = nullptr;
  s_ram = nullptr;
  s_frames = 0;
  // Numbering starts over, so an id kept from before the reset must not be used after it.
  s_next_handle = 1;
  s_inited = false;
}

GuestContext* vlm_api_cpu() { return s_cpu; }
u8* vlm_api_ram() { return mem(); }

// The caller's variables receive the previous values, so a second call with the same variables
// restores them. The raw s_ram is swapped, so the caller may get null back.
void vlm_api_swap_context(GuestContext** ctx, u8** ram) {
  std::swap(s_cpu, *ctx);
  std::swap(s_ram, *ram);
}

s32 vlm_api_next_handle() {
  // An id is never given twice, so it never comes round again: once the last one is out,
  // registrations fail.
  if (s_next_handle == INT32_MAX) return -1;
  return s_next_handle++;
}

void vlm_api_set_next_handle(s32 id) { s_next_handle = id; }

void vlm_owner_copy(char (&dst)[kVlmOwnerMax + 1], const char* owner) {
  if (!owner) owner = "?";
  std::strncpy(dst, owner, kVlmOwnerMax);
  // strncpy writes no terminator when the owner has kVlmOwnerMax characters or more.
  dst[kVlmOwnerMax] = 0;
}

// Compares only the length that vlm_owner_copy keeps, so an owner too long to store whole still
// matches its cut copy. A null owner matches nothing, not even the stored "?".
bool vlm_owner_equal(const char* stored, const char* owner) {
  return owner && std::strncmp(stored, owner, kVlmOwnerMax) == 0;
}

// ---- memory slots: every address is masked into the RAM block ------------------------

u8* api_ram() { return mem(); }
u32 api_r8(u32 addr) { return load<u8>(mem(), addr); }
u32 api_r16(u32 addr) { return load<u16>(mem(), addr); }
u32 api_r32(u32 addr) { return load<u32>(mem(), addr); }
// The signed reads extend the sign: a byte of 0xFF gives -1 here and 255 from api_r8.
s32 api_rs8(u32 addr) { return load<s8>(mem(), addr); }
s32 api_rs16(u32 addr) { return load<s16>(mem(), addr); }
s32 api_rs32(u32 addr) { return load<s32>(mem(), addr); }
f32 api_rf32(u32 addr) { return load<f32>(mem(), addr); }
void api_w8(u32 addr, u32 value) { store<u8>(mem(), addr, static_cast<u8>(value)); }
void api_w16(u32 addr, u32 value) { store<u16>(mem(), addr, static_cast<u16>(value)); }
void api_w32(u32 addr, u32 value) { store<u32>(mem(), addr, value); }
void api_wf32(u32 addr, f32 value) { store<f32>(mem(), addr, value); }

s32 api_rstr(u32 addr, char* dst, s32 cap) {
  // A negative cap has to stop here, since the cast to size_t would turn it into a huge size.
  if (cap <= 0 || !dst) return 0;
  return static_cast<s32>(guest_strcpy(mem(), addr, dst, static_cast<size_t>(cap)));
}

// Bulk copies stop at the end of the RAM block rather than run into host memory.
void api_rbytes(u32 addr, void* dst, u32 n) { guest_read(mem(), addr, dst, n); }
void api_wbytes(u32 addr, const void* src, u32 n) { guest_write(mem(), addr, src, n); }

void api_memset(u32 addr, s32 byte, u32 n) {
  u32 off = addr & kGuestAddrMask;
  // Cuts the fill at the end of RAM: 0x100 bytes asked for 0x10 bytes before the end set just
  // 0x10.
  size_t count = std::min<size_t>(n, size_t{kGuestRamSize} - off);
  std::memset(mem() + off, byte & 0xFF, count);
}

// ---- heap slots ----------------------------------------------------------------------

u32 api_alloc(u32 size) { return ghp_alloc(size); }
u32 api_calloc(u32 size) { return ghp_calloc(mem(), size); }
void api_free(u32 addr) { ghp_free(addr); }
u32 api_block_size(u32 addr) { return ghp_size(addr); }

u32 api_cstr(const char* s) {
  if (!s) return 0;
  size_t len = std::strlen(s);
  // Keeps len + 1, which counts the terminator, within u32; otherwise it could wrap to a tiny
  // block.
  if (len >= 0xFFFFFFFFu) return 0;
  u32 addr = ghp_alloc(static_cast<u32>(len + 1));
  if (addr) guest_write(mem(), addr, s, len + 1);
  return addr;
}

// ---- symbol slots --------------------------------------------------------------------

s32 api_sym(const char* name, VlmSymInfo* out) {
  const VlmSym* s = find_sym(name);
  if (!s) return 0;
  // A null out just tests whether the name exists. On a miss, out is left untouched.
  if (out) {
    *out = VlmSymInfo{};
    out->name = s->name;
    out->addr = s->address;
    out->size = s->size;
    out->is_func = s->kind == kVlmSymFunc ? 1 : 0;
    out->call_kind = s->call_kind;
    out->recompiled = static_cast<u32>(s->flag);
  }
  return 1;
}

u32 api_sym_addr(const char* name) {
  const VlmSym* s = find_sym(name);
  return s ? s->address : 0;
}

const char* api_name_at(u32 addr, u32* offset) {
  // Covers a lookup made before vlm_api_init or after a failed index allocation.
  build_addr_index();
  if (!s_by_addr) return nullptr;
  const VlmSym** end = s_by_addr + s_by_addr_n;
  // Finds the first symbol above addr, so the one before it is the nearest at or below. If there
  // is none before it, no name applies.
  const VlmSym** it = std::upper_bound(s_by_addr, end, addr, [](u32 a, const VlmSym* s) { return a < s->address; });
  if (it == s_by_addr) return nullptr;
  --it;
  while (it != s_by_addr && (*(it - 1))->address == (*it)->address) --it;  // the first name at that address
  const VlmSym* s = *it;
  // A symbol without a size covers 4 bytes. With address 0x1000 and size 0x20, addr 0x1010 gives
  // offset 0x10, while 0x1020 gives null.
  u32 size = s->size ? s->size : 4;
  u32 delta = addr - s->address;
  if (delta >= size) return nullptr;
  if (offset) *offset = delta;
  return s->name;
}

// ---- other slots ---------------------------------------------------------------------

void api_log(const char* format, ...) {
  if (!format) return;
  va_list ap;
  va_start(ap, format);
  std::vprintf(format, ap);
  va_end(ap);
  // The newline is added here, so formats need not end in one.
  std::fputc('\n', stdout);
}

u64 api_frame() { return s_frames; }
s32 api_moddable() { return hook_available() ? 1 : 0; }
u32 api_module_base() { return kImageBase; }
