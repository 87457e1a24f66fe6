// Hooks named by declarations: a patch hooks whatever address its function's declaration gives,
// so a function whose provisional address moves takes its patches along.
#include "game/mission/mission.h"
#include "game/patches/hook.h"
#include "tests/game/patches/patch_fixture.h"

namespace {

// Mission_Tick declared at a provisional address, before and after its provisional line
// moved: the same name and signature, the address its declaration gives.
using TickSig = GAME_FN_TYPE(Mission_Tick)::Sig;
constexpr GameFn<0x1E7FFF00, TickSig> k_tick_before{"Mission_Tick"};
constexpr GameFn<0x1E7FFF40, TickSig> k_tick_after{"Mission_Tick"};

RecompFn s_replaced = nullptr;
int s_wrapped = 0;
void wrapper(GuestContext* c, u8* ram) {
  ++s_wrapped;
  s_replaced(c, ram);
}

template <typename Decl>
void patch(const Decl& decl) {
  const PatchHook hooks[] = {patch_hook(decl, wrapper, &s_replaced)};
  ASSERT_TRUE(patch_hooks_present(hooks));
  ASSERT_TRUE(patch_hooks_install(hooks));
}

TEST_F(PatchTest, AHookFollowsItsFunctionsDeclaration) {
  for (u32 addr : {k_tick_before.addr, k_tick_after.addr}) m.add(addr, PatchTest::fake<0>);
  m.build();

  // Built against the declaration after the move, the patch wraps the new address only.
  s_wrapped = 0;
  patch(k_tick_after);
  m.call(k_tick_after.addr);
  m.call(k_tick_before.addr);
  EXPECT_EQ(s_wrapped, 1);
  EXPECT_EQ(runs().size(), 2u);
  EXPECT_EQ(patch_hook(k_tick_after, wrapper, &s_replaced).name, std::string("Mission_Tick"));
}

TEST_F(PatchTest, AHookOnAFunctionNotInTheTableIsNotInstalled) {
  m.add(k_tick_before.addr, PatchTest::fake<0>);
  m.build();
  const PatchHook hooks[] = {patch_hook(k_tick_after, wrapper, &s_replaced)};
  EXPECT_FALSE(patch_hooks_present(hooks));
  std::string err = capture_stderr([&] { EXPECT_FALSE(patch_hooks_install(hooks)); });
  EXPECT_NE(err.find("1e7fff40 is not a recompiled function"), std::string::npos) << err;
  EXPECT_EQ(s_replaced, nullptr);
}

}  // namespace
