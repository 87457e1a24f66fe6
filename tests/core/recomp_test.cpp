#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/core/hle.h"
#include "runtime/core/recomp.h"
#include "tests/support/test_machine.h"

namespace {

constexpr u32 kFirst = 0x08804000;
constexpr u32 kMiddle = 0x08900000;
constexpr u32 kLast = 0x08A24690;

// Each test function leaves its own mark in v0, and hooks add theirs, so a test can tell
// which function ran and in which order.
void fn_first(GuestContext* c, u8*) { c->r[R_V0] = 1; }
void fn_middle(GuestContext* c, u8*) { c->r[R_V0] = 2; }
void fn_last(GuestContext* c, u8*) { c->r[R_V0] = 3; }

RecompFn s_prev1 = nullptr;
RecompFn s_prev2 = nullptr;
void hook1(GuestContext* c, u8* r) {
  s_prev1(c, r);
  c->r[R_V0] += 100;
}
void hook2(GuestContext* c, u8* r) {
  s_prev2(c, r);
  c->r[R_V0] += 1000;
}
void wrapper(GuestContext* c, u8*) { c->r[R_V0] = 77; }
RecompFn qol_claims_middle(u32 addr, RecompFn) { return addr == kMiddle ? wrapper : nullptr; }
RecompFn mod_claims_all(u32, RecompFn) { return fn_last; }

// The table's entries below the runtime's own functions (the service threads' entries, which
// every program built with the whole runtime carries above them).
u32 table_entries_below_runtime() {
  return static_cast<u32>(
      std::count_if(g_func_addr, g_func_addr + g_func_count, [](u32 a) { return a < kRuntimeFuncBase; }));
}

class Recomp : public GuestTest {
 protected:
  void SetUp() override {
    m.add(kMiddle, fn_middle, "fn_middle");
    m.add(kLast, fn_last, "fn_last");
    m.add(kFirst, fn_first, "fn_first");
    m.build();
  }
  void TearDown() override { recomp_set_lookup_overrides(nullptr, nullptr); }
};

TEST_F(Recomp, TableIsSortedAndLookupFindsOnlyFunctionStarts) {
  ASSERT_EQ(table_entries_below_runtime(), 3u);
  EXPECT_EQ(g_func_addr[0], kFirst);
  EXPECT_EQ(g_func_addr[2], kLast);
  EXPECT_STREQ(func_name(kMiddle), "fn_middle");

  EXPECT_EQ(recomp_lookup(kFirst), fn_first);
  EXPECT_EQ(recomp_lookup(kLast), fn_last);
  EXPECT_EQ(recomp_lookup(kFirst - 4), nullptr);  // below the image
  EXPECT_EQ(recomp_lookup(kFirst + 4), nullptr);  // inside the first function
  EXPECT_EQ(recomp_lookup(kLast + 4), nullptr);   // past the last start
  EXPECT_EQ(recomp_lookup(0), nullptr);
  EXPECT_EQ(hook_index(kFirst), 0);
  EXPECT_EQ(hook_index(kLast), 2);
  EXPECT_EQ(hook_index(kMiddle - 4), -1);
}

TEST_F(Recomp, HooksChainAndReachDirectCallsAndLookups) {
  EXPECT_EQ(hook_available(), 1);
  ASSERT_EQ(hook_install(kMiddle, hook1, &s_prev1), 0);
  EXPECT_EQ(s_prev1, fn_middle);
  ASSERT_EQ(hook_install(kMiddle, hook2, &s_prev2), 0);
  EXPECT_EQ(s_prev2, hook1);  // the second hook continues with the first

  m.call(kMiddle);  // direct call through the table
  EXPECT_EQ(m.ctx.r[R_V0], 1102u);

  m.ctx.r[R_V0] = 0;
  recomp_call_indirect(&m.ctx, m.ram, 0x08800000, kMiddle);
  EXPECT_EQ(m.ctx.r[R_V0], 1102u);
  EXPECT_EQ(recomp_lookup(kMiddle), hook2);
}

// A function the game reaches through a word of its image (a class's handler in the class table)
// stands at its own address and at the word's: a hook on it runs wherever it is called, and
// taking the hook out again puts the function back at both. A word naming another function's
// address leaves that one alone.
TEST(RecompHooks, AHookCoversTheAddressesTheImagesWordsGiveAFunction) {
  constexpr u32 kWord = 0x08A80000, kOtherWord = 0x08A80004, kOwn = kMiddle + 0x300, kThere = kMiddle + 0x200;
  GuestMachine m;
  m.add(kMiddle, fn_middle, "fn_middle");
  m.add(kOwn, fn_last, "bound");
  func_registry_bind_word(kWord, kOwn, "bound", fn_last);
  func_registry_bind_word(kOtherWord, kOwn, "bound", fn_last);
  m.poke<u32>(kWord, kThere);
  m.poke<u32>(kOtherWord, kMiddle);
  capture_stderr([&] { m.build(); });
  EXPECT_EQ(func_word_addresses(kOwn), std::vector<u32>{kThere});
  ASSERT_EQ(hook_install(kOwn, hook1, &s_prev1), 0);
  EXPECT_EQ(s_prev1, fn_last);
  ASSERT_EQ(hook_install(kOwn, hook2, &s_prev2), 0);
  for (const u32 at : {kOwn, kThere}) {
    m.ctx.r[R_V0] = 0;
    recomp_call_indirect(&m.ctx, m.ram, 0x08800000, at);
    EXPECT_EQ(m.ctx.r[R_V0], 1103u) << std::hex << at;
  }
  m.call(kMiddle);
  EXPECT_EQ(m.ctx.r[R_V0], 2u);
  ASSERT_EQ(hook_install(kOwn, hook1, nullptr), 0);
  ASSERT_EQ(hook_install(kOwn, fn_last, nullptr), 0);
  EXPECT_EQ(recomp_lookup(kOwn), fn_last);
  EXPECT_EQ(recomp_lookup(kThere), fn_last);
  EXPECT_EQ(recomp_lookup(kMiddle), fn_middle);
}

TEST_F(Recomp, HookOnNoFunctionStartChangesNothing) {
  RecompFn prev = fn_last;
  std::string err = capture_stderr([&] { EXPECT_EQ(hook_install(kFirst + 4, hook1, &prev), -1); });
  EXPECT_EQ(err, "[hook] 08804004 is not a recompiled function\n");
  EXPECT_EQ(prev, fn_last);
  EXPECT_EQ(g_func_ptr[0], fn_first);
}

TEST_F(Recomp, OverridesComeQolFirstThenMods) {
  recomp_set_lookup_overrides(qol_claims_middle, nullptr);
  EXPECT_EQ(recomp_lookup(kMiddle), wrapper);
  EXPECT_EQ(recomp_lookup(kFirst), fn_first);
  recomp_set_lookup_overrides(qol_claims_middle, mod_claims_all);
  EXPECT_EQ(recomp_lookup(kMiddle), wrapper);
  EXPECT_EQ(recomp_lookup(kFirst), fn_last);
  EXPECT_EQ(recomp_lookup(kFirst + 4), nullptr);  // overrides see only function starts
  // A direct call is not an override's business.
  m.call(kMiddle);
  EXPECT_EQ(m.ctx.r[R_V0], 2u);
}

using RecompDeath = Recomp;

TEST_F(RecompDeath, TrapsPrintOneLineAndAbort) {
  EXPECT_DEATH(recomp_call_indirect(&m.ctx, m.ram, 0x08812340, 0x08804004),
               "^\\[kestrin\\] UNKNOWN INDIRECT TARGET 08804004 from 08812340\n$");
  EXPECT_DEATH(recomp_trap_unknown_indirect(&m.ctx, m.ram, 0x0880aaa0, 0x12345678),
               "^\\[kestrin\\] UNKNOWN INDIRECT TARGET 12345678 from 0880aaa0\n$");
  EXPECT_DEATH(recomp_break(&m.ctx, m.ram, 0x08850010, 7), "^\\[kestrin\\] BREAK at 08850010, code 00007\n$");
  EXPECT_DEATH(recomp_trap_unimplemented(&m.ctx, m.ram, 0x08860000, "vfpu vrot"),
               "^\\[kestrin\\] UNIMPLEMENTED vfpu vrot at 08860000\n$");
}

TEST(RecompRegistryDeath, TwoFunctionsAtOneAddressAreRefused) {
  GuestMachine m;
  m.add(kFirst, fn_first, "first");
  m.add(kFirst, fn_middle, "second");
  EXPECT_DEATH(m.build(), "two functions registered at 08804000: first and second");
}

TEST(RecompRegistry, AReplacementTakesThePlaceOfThePlainEntry) {
  GuestMachine m;
  m.add(kFirst, fn_first, "first");
  func_registry_replace(kFirst, "fake", fn_middle);
  func_registry_replace(kLast, "fake_alone", fn_last);  // nothing to replace: added
  m.build();
  ASSERT_EQ(table_entries_below_runtime(), 2u);
  EXPECT_EQ(recomp_lookup(kFirst), fn_middle);
  EXPECT_STREQ(func_name(kFirst), "fake");
  EXPECT_EQ(recomp_lookup(kLast), fn_last);
}

TEST(RecompRegistryDeath, TwoReplacementsAtOneAddressAreRefused) {
  GuestMachine m;
  func_registry_replace(kFirst, "one", fn_first);
  func_registry_replace(kFirst, "two", fn_middle);
  EXPECT_DEATH(m.build(), "two functions registered at 08804000: one and two");
}

TEST(RecompRegistryDeath, TwoReplacementsInPlaceAreRefused) {
  GuestMachine m;
  m.add(kFirst, fn_first, "first");
  m.build();
  func_table_replace(kFirst, "one", fn_middle);
  EXPECT_DEATH(func_table_replace(kFirst, "two", fn_last), "two functions registered at 08804000: first and one");
}

// The table as it stands: each entry's address, function and name.
std::vector<std::tuple<u32, RecompFn, std::string>> table_now() {
  std::vector<std::tuple<u32, RecompFn, std::string>> t;
  for (u32 i = 0; i < g_func_count; ++i) t.emplace_back(g_func_addr[i], g_func_ptr[i], func_name(g_func_addr[i]));
  return t;
}

// A replacement made in place leaves the table a build of the registry gives: the fake where
// the plain entry stood and no hook left; and the table is built where more than that entry
// changes (a registration since the build, a bound word that names another address now, an
// address with no entry).
TEST(RecompRegistry, AReplacementInPlaceLeavesTheTableABuildGives) {
  constexpr u32 kWord = 0x08A80000, kBoundOwn = kMiddle + 0x300, kBoundThere = kMiddle + 0x200;
  const struct {
    const char* what;
    u32 addr;
    void (*before)(GuestMachine& m);
  } cases[] = {
      {"a plain entry", kMiddle, [](GuestMachine&) {}},
      {"hooked entries", kMiddle,
       [](GuestMachine&) {
         ASSERT_EQ(hook_install(kMiddle, hook1, &s_prev1), 0);
         ASSERT_EQ(hook_install(kLast, hook2, &s_prev2), 0);
       }},
      {"a registration since the build", kMiddle, [](GuestMachine& m) { m.add(kMiddle + 0x100, fn_first, "late"); }},
      {"a bound word that changed", kMiddle, [](GuestMachine& m) { m.poke<u32>(kWord, kBoundThere); }},
      {"an address with no entry", kLast + 0x100, [](GuestMachine&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GuestMachine m;
    m.add(kFirst, fn_first, "fn_first");
    m.add(kMiddle, fn_middle, "fn_middle");
    m.add(kLast, fn_last, "fn_last");
    m.add(kBoundOwn, fn_last, "bound");
    func_registry_bind_word(kWord, kBoundOwn, "bound", fn_last);
    m.build();
    c.before(m);
    func_table_replace(c.addr, "fake", wrapper);
    const auto in_place = table_now();
    m.build();
    EXPECT_EQ(in_place, table_now());
    EXPECT_EQ(recomp_lookup(c.addr), wrapper);
    EXPECT_STREQ(func_name(c.addr), "fake");
  }
}

TEST(GuestMemory, AccessesAreMaskedAndBounded) {
  GuestMachine m;
  m.poke<u32>(0x08800000, 0xDEADBEEF);
  EXPECT_EQ(m.peek<u32>(0x48800000), 0xDEADBEEFu);  // uncached alias
  EXPECT_EQ(m.peek<u32>(0x88800000), 0xDEADBEEFu);  // kernel alias
  // A wide access at the very end lands in the tail guard, not in foreign memory.
  m.poke<u64>(0x1FFFFFFC, 0x1122334455667788ull);
  EXPECT_EQ(m.peek<u32>(0x1FFFFFFC), 0x55667788u);
  // Bulk copies stop at the end of guest RAM.
  char buf[16] = {};
  EXPECT_EQ(guest_read(m.ram, 0x1FFFFFF8, buf, sizeof buf), 8u);
  EXPECT_EQ(guest_write(m.ram, 0xFFFFFFFC, buf, sizeof buf), 4u);
}

}  // namespace
