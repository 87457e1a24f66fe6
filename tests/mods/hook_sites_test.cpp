#include <string>
#include <vector>

#include "runtime/core/guest_abi.h"
#include "runtime/core/hle.h"
#include "tests/mods/mod_fixture.h"
#include "tests/support/guest_args.h"

namespace {

constexpr u32 kSiteDouble = 0x08810000;  // v0 = 2 * a0, counts its runs
constexpr u32 kOuter = 0x08810100;       // v0 = a0 + 1
constexpr u32 kSiteRegs = 0x08810200;    // stores a0-a3, t0-t3 and sp, v0 = a0
constexpr u32 kTen = 0x08810300;         // reads ten arguments as the game's functions do
constexpr u32 kSiteRuns = 0x08900000;
constexpr u32 kRegDump = 0x08900100;
constexpr u32 kTenDump = 0x08900200;

void site_fn_double(GuestContext* c, u8* ram) {
  store<u32>(ram, kSiteRuns, load<u32>(ram, kSiteRuns) + 1);
  c->r[R_V0] = c->r[R_A0] * 2;
}
void fn_outer(GuestContext* c, u8*) { c->r[R_V0] = c->r[R_A0] + 1; }
void site_fn_regs(GuestContext* c, u8* ram) {
  for (u32 i = 0; i < 8; ++i) store<u32>(ram, kRegDump + 4 * i, c->r[R_A0 + i]);
  store<u32>(ram, kRegDump + 32, c->r[R_SP]);
  store<u32>(ram, kRegDump + 36, c->r[R_RA]);
  c->r[R_V0] = c->r[R_A0];
}

void fn_ten(GuestContext* c, u8* ram) {
  using Ten = u32(u32, u32, u32, u32, u32, u32, u32, u32, u32, u32);
  guest_abi::Signature<Ten>::run(c, [ram](auto... a) {
    u32 i = 0;
    (store<u32>(ram, kTenDump + 4 * i++, a), ...);
    return i;
  });
}

// Callbacks log a letter (their user pointer's text) into the shared trace.
std::string s_trace;
std::vector<HookFrame> s_frames;
void cb_log(HookFrame* f) {
  s_trace += static_cast<const char*>(f->user);
  s_frames.push_back(*f);
}

class HookSites : public ModApiTest {
 protected:
  HookSites() {
    s_trace.clear();
    s_frames.clear();
    m.add(kSiteDouble, site_fn_double, "Test_Double");
    m.add(kOuter, fn_outer, "Test_Outer");
    m.add(kSiteRegs, site_fn_regs, "Test_Regs");
    m.add(kTen, fn_ten, "Test_Ten");
    m.build();
    vblank.r[R_SP] = 0x09F00004;
    vblank.r[R_RA] = 0x08800000;
    vlm_api_set_context(&vblank, m.ram);
  }
  u32 run(u32 addr, u32 a0) {
    put_args(&m.ctx, a0);
    m.call(addr);
    return m.ctx.r[R_V0];
  }
  u32 runs() const { return m.peek<u32>(kSiteRuns); }
  GuestContext vblank{};
};

TEST_F(HookSites, HooksOnOneAddressShareASiteAndRunInInstallationOrder) {
  EXPECT_EQ(api->hook(kSiteDouble, cb_log, const_cast<char*>("A"), 0, "m"), 1);
  RecompFn tramp = g_func_ptr[func_index(kSiteDouble)];
  EXPECT_NE(tramp, site_fn_double);
  EXPECT_EQ(api->hook(kSiteDouble, cb_log, const_cast<char*>("C"), 1, "m"), 2);
  EXPECT_EQ(api->hook(kSiteDouble, cb_log, const_cast<char*>("B"), 7, "m"), 3);  // any when but 1: before
  EXPECT_EQ(g_func_ptr[func_index(kSiteDouble)], tramp);                         // no second install

  m.ctx.f[12] = 2.5f;
  EXPECT_EQ(run(kSiteDouble, 21), 42u);
  EXPECT_EQ(s_trace, "ABC");
  EXPECT_EQ(runs(), 1u);
  ASSERT_EQ(s_frames.size(), 3u);
  EXPECT_EQ(s_frames[0].ctx, &m.ctx);
  EXPECT_EQ(s_frames[0].ram, m.ram);
  EXPECT_EQ(s_frames[0].addr, kSiteDouble);
  EXPECT_EQ(s_frames[0].arg[0], 21u);
  EXPECT_EQ(s_frames[0].farg[0], 2.5f);
  EXPECT_EQ(s_frames[1].when, 0u);
  EXPECT_EQ(s_frames[2].when, 1u);

  // An indirect call finds the site too.
  recomp_call_indirect(&m.ctx, m.ram, 0x08800000, kSiteDouble);
  EXPECT_EQ(s_trace, "ABCABC");
}

void cb_rewrite_args(HookFrame* f) { f->ctx->r[R_A0] = 10; }
void cb_bump_result(HookFrame* f) { f->ctx->r[R_V0] += 1; }
void cb_skip_with_5(HookFrame* f) {
  f->skip = 1;
  f->ctx->r[R_V0] = 5;
}
HookFrame s_after;
void cb_keep_after(HookFrame* f) { s_after = *f; }

TEST_F(HookSites, CallbacksRewriteArgumentsAndResultsOrSkipTheFunction) {
  api->hook(kSiteDouble, cb_rewrite_args, nullptr, 0, nullptr);
  api->hook(kSiteDouble, cb_bump_result, nullptr, 1, nullptr);
  api->hook(kSiteDouble, cb_keep_after, nullptr, 1, nullptr);
  EXPECT_EQ(run(kSiteDouble, 3), 21u);
  EXPECT_EQ(s_after.arg[0], 3u);  // the snapshot taken on entry
  EXPECT_EQ(s_after.skip, 0u);

  api->hook(kOuter, cb_skip_with_5, nullptr, 0, nullptr);
  api->hook(kOuter, cb_keep_after, nullptr, 1, nullptr);
  EXPECT_EQ(run(kOuter, 100), 5u);  // the function (101) did not run
  EXPECT_EQ(s_after.when, 1u);
  EXPECT_NE(s_after.skip, 0u);
}

void fn_nop(GuestContext*, u8*) {}

TEST_F(HookSites, TheTwoHundredFiftySeventhAddressFindsNoSite) {
  for (u32 i = 0; i < 257; ++i) m.add(0x08820000 + 16 * i, fn_nop);
  m.build();
  for (u32 i = 0; i < 256; ++i) ASSERT_GT(api->hook(0x08820000 + 16 * i, cb_log, nullptr, 0, nullptr), 0) << i;
  std::string err;
  err = capture_stderr([&] { EXPECT_EQ(api->hook(0x08820000 + 16 * 256, cb_log, nullptr, 0, nullptr), -1); });
  EXPECT_EQ(err, "[vlm] no free hook sites (256 distinct addresses); raise VLM_MAX_SITES\n");
  EXPECT_EQ(g_func_ptr[func_index(0x08820000 + 16 * 256)], fn_nop);
  EXPECT_GT(api->hook(0x08820000 + 16 * 5, cb_log, nullptr, 1, nullptr), 0);  // an old address still works
  EXPECT_EQ(api->hook(0x08820000, nullptr, nullptr, 0, nullptr), -1);         // no callback
}

TEST_F(HookSites, AnEmptiedSiteStaysInstalledAndIsReused) {
  s32 a = api->hook(kSiteDouble, cb_log, const_cast<char*>("A"), 0, nullptr);
  s32 b = api->hook(kSiteDouble, cb_log, const_cast<char*>("B"), 1, nullptr);
  RecompFn tramp = g_func_ptr[func_index(kSiteDouble)];
  EXPECT_EQ(api->unhook(a), 1);
  EXPECT_EQ(api->unhook(b), 1);
  EXPECT_EQ(api->unhook(b), 0);
  EXPECT_EQ(run(kSiteDouble, 4), 8u);
  EXPECT_EQ(s_trace, "");
  EXPECT_EQ(g_func_ptr[func_index(kSiteDouble)], tramp);
  api->hook(kOuter, cb_log, const_cast<char*>("O"), 0, nullptr);  // takes the next site
  api->hook(kSiteDouble, cb_log, const_cast<char*>("D"), 0, nullptr);
  EXPECT_EQ(g_func_ptr[func_index(kSiteDouble)], tramp);
  run(kSiteDouble, 1);
  EXPECT_EQ(s_trace, "D");
}

TEST_F(HookSites, OnlyFunctionStartsAreHookable) {
  EXPECT_EQ(api->hookable(kSiteDouble), 1);
  EXPECT_EQ(api->hookable(kSiteDouble + 4), 0);
  EXPECT_EQ(api->hookable(hle_stub::sceIoOpen), 0);
  EXPECT_EQ(api->hookable(0x08000000), 0);
  std::string err = capture_stderr([&] { EXPECT_EQ(api->hook(kSiteDouble + 4, cb_log, nullptr, 0, nullptr), -1); });
  EXPECT_EQ(err, "[hook] 08810004 is not a recompiled function\n");
  // The failed install took no site: 256 more addresses would still fit.
  EXPECT_GT(api->hook(kSiteDouble, cb_log, const_cast<char*>("A"), 0, nullptr), 0);
}

// Removal during a dispatch: the record being walked and the ones after it must stay valid
// until the walk is over (the sanitizer run catches a freed record being followed).
s32 s_ids[4];
void cb_remove_others(HookFrame* f) {
  s_trace += "R";
  api_unhook(s_ids[1]);      // the next record of this list
  api_unhook(s_ids[0]);      // itself
  api_unhook_owner("late");  // an after-record
  (void)f;
}

TEST_F(HookSites, RecordsRemovedDuringADispatchAreFreedOnlyAfterIt) {
  s_ids[0] = api->hook(kSiteDouble, cb_remove_others, nullptr, 0, nullptr);
  s_ids[1] = api->hook(kSiteDouble, cb_log, const_cast<char*>("B"), 0, nullptr);
  s_ids[2] = api->hook(kSiteDouble, cb_log, const_cast<char*>("C"), 0, nullptr);
  s_ids[3] = api->hook(kSiteDouble, cb_log, const_cast<char*>("L"), 1, "late");
  EXPECT_EQ(run(kSiteDouble, 2), 4u);
  EXPECT_EQ(s_trace, "RC");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(api->unhook(s_ids[i]), i == 2 ? 1 : 0) << i;
  s_trace.clear();
  run(kSiteDouble, 2);
  EXPECT_EQ(s_trace, "");
}

// Nested dispatch: a callback on one hooked function calls another hooked function.
GuestContext* s_inner_ctx_seen = nullptr;
GuestContext* s_outer_ctx_after_call = nullptr;
u32 s_inner_result = 0;
s32 s_outer_after_id = 0;
void cb_inner(HookFrame* f) {
  s_inner_ctx_seen = vlm_api_cpu();
  EXPECT_EQ(s_inner_ctx_seen, f->ctx);
  api_unhook(s_outer_after_id);  // a record of the outer site: deferred to the outermost end
  s_trace += "i";
}
void cb_outer(HookFrame* f) {
  const u32 args[] = {7};
  s_inner_result = api_call(kSiteDouble, 1, args);
  s_outer_ctx_after_call = vlm_api_cpu();
  EXPECT_EQ(s_outer_ctx_after_call, f->ctx);
  s_trace += "o";
}

TEST_F(HookSites, DispatchesNestAndRestoreTheCurrentContext) {
  api->hook(kOuter, cb_outer, nullptr, 0, nullptr);
  s_outer_after_id = api->hook(kOuter, cb_log, const_cast<char*>("X"), 1, nullptr);
  api->hook(kSiteDouble, cb_inner, nullptr, 0, nullptr);
  EXPECT_EQ(run(kOuter, 1), 2u);
  EXPECT_EQ(s_inner_result, 14u);
  EXPECT_EQ(s_trace, "io");
  EXPECT_NE(s_inner_ctx_seen, &m.ctx);  // the call ran on a copy
  EXPECT_EQ(s_outer_ctx_after_call, &m.ctx);
  EXPECT_EQ(vlm_api_cpu(), &vblank);
  EXPECT_EQ(api->unhook(s_outer_after_id), 0);
}

TEST_F(HookSites, OwnersRemoveTheirRecordsByTheNameTheyGave) {
  const std::string long_owner(70, 'w');  // kept as its first 63 characters
  api->hook(kSiteDouble, cb_log, const_cast<char*>("L"), 0, long_owner.c_str());
  api->hook(kSiteDouble, cb_log, const_cast<char*>("N"), 0, nullptr);  // owner "?"
  api->hook(kSiteDouble, cb_log, const_cast<char*>("S"), 1, "short");
  api->unhook_owner(nullptr);
  api->unhook_owner("shor");
  api->unhook_owner(long_owner.c_str());
  run(kSiteDouble, 1);
  EXPECT_EQ(s_trace, "NS");
  s_trace.clear();
  api->unhook_owner("?");
  api->unhook_owner("short");
  run(kSiteDouble, 1);
  EXPECT_EQ(s_trace, "");
}

RecompFn s_wrapped_prev = nullptr;
void other_wrapper(GuestContext* c, u8* r) {
  s_trace += "w";
  s_wrapped_prev(c, r);
}
RecompFn s_late_prev = nullptr;
void late_wrapper(GuestContext* c, u8* r) {
  s_trace += "<";
  s_late_prev(c, r);
}

TEST_F(HookSites, SitesChainWithOtherWrappersInInstallationOrder) {
  ASSERT_EQ(hook_install(kSiteDouble, other_wrapper, &s_wrapped_prev), 0);
  api->hook(kSiteDouble, cb_log, const_cast<char*>("A"), 0, nullptr);
  ASSERT_EQ(hook_install(kSiteDouble, late_wrapper, &s_late_prev), 0);
  EXPECT_EQ(run(kSiteDouble, 5), 10u);
  EXPECT_EQ(s_trace, "<Aw");
}

TEST_F(HookSites, InvokePassesStackWordsFromTheCalleesSp) {
  InvokeRecord rec;
  api->invoke_init(&rec);
  EXPECT_EQ(rec.ctx.r[R_SP], vblank.r[R_SP]);
  EXPECT_EQ(rec.nstack, 0);
  rec.ctx.r[R_A0] = 99;
  rec.nstack = 3;
  rec.stack[0] = 0xA0;
  rec.stack[1] = 0xA1;
  rec.stack[2] = 0xA2;
  rec.stack[3] = 0xA3;  // not passed
  EXPECT_EQ(api->invoke(&rec, kSiteRegs), 99u);

  // The guest convention's frame: the stack words' bytes rounded up to 16, sp 16-aligned.
  u32 sp = rec.ctx.r[R_SP];
  EXPECT_EQ(sp, 0x09EFFFF0u);  // 0x09F00004 - 16, rounded down to 16
  EXPECT_EQ(m.peek<u32>(kRegDump + 32), sp);
  EXPECT_EQ(m.peek<u32>(kRegDump + 36), 0u);  // ra
  // Where the callee reads its ninth and later arguments: from its entry sp upward.
  EXPECT_EQ(m.peek<u32>(sp), 0xA0u);
  EXPECT_EQ(m.peek<u32>(sp + 8), 0xA2u);
  EXPECT_EQ(m.peek<u32>(sp + 12), 0u);
  EXPECT_EQ(vblank.r[R_SP], 0x09F00004u);  // the current context is untouched

  struct {
    s32 nstack;
    u32 sp;
  } bounds[] = {{-5, 0x09F00000}, {40, 0x09EFFFC0}};
  for (auto b : bounds) {
    api->invoke_init(&rec);
    rec.nstack = b.nstack;
    api->invoke(&rec, kSiteRegs);
    EXPECT_EQ(rec.ctx.r[R_SP], b.sp) << b.nstack;
  }
}

// A mod's invoke and call place their words as the game's own calls do: a function of ten
// arguments reads them back through the guest convention.
TEST_F(HookSites, InvokeAndCallPassTenArgumentsAsTheGuestConventionPlacesThem) {
  const u32 args[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  InvokeRecord rec;
  api->invoke_init(&rec);
  for (u32 i = 0; i < 8; ++i) rec.ctx.r[guest_abi::kIntArgRegs[i]] = args[i];
  rec.nstack = 2;
  rec.stack[0] = args[8];
  rec.stack[1] = args[9];
  EXPECT_EQ(api->invoke(&rec, kTen), 10u);
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(m.peek<u32>(kTenDump + 4 * i), args[i]) << "invoke, argument " << i;

  // call passes the first eight only; the two left over are not placed on the stack.
  for (u32 i = 0; i < 10; ++i) m.poke<u32>(kTenDump + 4 * i, 0);
  EXPECT_EQ(api->call(kTen, 10, args), 10u);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(m.peek<u32>(kTenDump + 4 * i), args[i]) << "call, argument " << i;
  EXPECT_NE(m.peek<u32>(kTenDump + 32), args[8]);
}

TEST_F(HookSites, CallPutsUpToEightArgumentsInRegisters) {
  for (u32 i = 0; i < 8; ++i) vblank.r[R_A0 + i] = 0x100 + i;
  const u32 args[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    s32 argc;
    u32 expect[8];
  } cases[] = {
      {0, {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107}},
      {6, {1, 2, 3, 4, 5, 6, 0x106, 0x107}},
      {10, {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    api->call(kSiteRegs, c.argc, args);
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(m.peek<u32>(kRegDump + 4 * i), c.expect[i]) << c.argc << " reg " << i;
  }
  EXPECT_EQ(vblank.r[R_A0], 0x100u);
}

TEST_F(HookSites, GuestCallsRefuseWithoutAContextOrAFunction) {
  EXPECT_EQ(api->invoke(nullptr, kSiteDouble), 0u);
  std::string err = capture_stderr([&] { EXPECT_EQ(api->call(kSiteDouble + 4, 0, nullptr), 0u); });
  EXPECT_EQ(err, "[vlm] invoke(08810004): not a recompiled function\n");

  vlm_api_reset();  // back to before the first vblank
  InvokeRecord rec;
  api->invoke_init(&rec);
  EXPECT_EQ(rec.ctx.r[R_SP], 0u);
  err = capture_stderr([&] { EXPECT_EQ(api->invoke(&rec, kSiteDouble), 0u); });
  EXPECT_EQ(err, "[vlm] invoke(08810000) before there is a guest context\n");
  EXPECT_EQ(runs(), 0u);
}

}  // namespace
