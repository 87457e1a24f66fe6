// The table of implemented PSP functions. It lives with the whole runtime because its rows
// name handlers from every service (kernel, graphics, media).
#include "runtime/core/hle.h"

// Handlers of finished services, declared here from the table itself.
#define KESTRIN_HLE_DONE(nid, name, fn) void fn(GuestContext*, u8*);
#define KESTRIN_HLE_PENDING(nid, name, fn)
#define KESTRIN_HLE(nid, name, fn, state) KESTRIN_HLE_##state(nid, name, fn)
#include "runtime/hle_impl.inc"
#undef KESTRIN_HLE_DONE
#undef KESTRIN_HLE_PENDING

// A function whose service is not written yet stops the program naming it.
#define KESTRIN_HLE_DONE(nid, name, fn) {nid, #name, fn},
#define KESTRIN_HLE_PENDING(nid, name, fn) \
  {nid, #name, [](GuestContext* ctx, u8* ram) { recomp_trap_unimplemented(ctx, ram, ctx->r[R_RA], #name); }},

const HleImpl g_hle_impl[] = {
#include "runtime/hle_impl.inc"
};
const u32 g_hle_impl_count = sizeof(g_hle_impl) / sizeof(g_hle_impl[0]);
static_assert(sizeof(g_hle_impl) / sizeof(g_hle_impl[0]) == 202);

void hle_init() { hle_bind(g_hle_impl, g_hle_impl_count); }
