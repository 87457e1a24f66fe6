// Every weapon-table function and both copies of the hit notice stand at their guest
// addresses under their names, and the mod symbol table finds the functions by name.
#include <cstring>

#include "game/weapons/weapons.h"
#include "runtime/mods/symbols.h"
#include "tests/support/game_machine.h"

namespace {

struct Entry {
  u32 addr;
  const char* name;
};

#define ENTRY(fn) Entry{GAME_FN_TYPE(fn)::addr, #fn}
constexpr Entry k_functions[] = {
    ENTRY(Wpn_CacheParamTables), ENTRY(Wpn_GunWeaponRow),  ENTRY(Wpn_SlotWeaponRow),
    ENTRY(Wpn_PreloadLoadout),   ENTRY(Wpn_PreloadList),   Entry{0x088c88ac, "Wpn_ShowHitNotice"},
    Entry{0x088c24e0, "Wpn_ShowHitNotice"},
};
#undef ENTRY

using WeaponRegistration = GameTest;

TEST_F(WeaponRegistration, EveryFunctionIsAtItsAddress) {
  vlm_syms_build();
  for (const Entry& e : k_functions) {
    SCOPED_TRACE(e.name);
    ASSERT_NE(func_index(e.addr), -1);
    EXPECT_STREQ(func_name(e.addr), e.name);
  }
  for (const char* name : {"Wpn_CacheParamTables", "Wpn_SlotWeaponRow", "Wpn_PreloadList", "Wpn_GunRoundsByte"}) {
    bool found = false;
    for (u32 i = 0; i < g_vlm_sym_count; ++i) found = found || std::strcmp(g_vlm_syms[i].name, name) == 0;
    EXPECT_TRUE(found) << name;
  }
}

// Each copy of the hit notice takes its own file's notice time.
TEST_F(WeaponRegistration, EachHitNoticeCopyReadsItsOwnTime) {
  m.poke<f32>(0x08a44fb4, 1.5f);
  m.poke<f32>(0x08a44eb0, 2.5f);
  const AircraftP b = g_PlayerAircraft.ptr();
  for (auto [addr, time] : {std::pair{0x088c88acu, 1.5f}, std::pair{0x088c24e0u, 2.5f}}) {
    b->state_flags = 0;
    family_call<HitNoticeOp::ShowHitNotice>(m.game(), addr, b);
    EXPECT_EQ(b->hit_notice_time, time);
    EXPECT_NE(b->state_flags & PLS_HIT_NOTICE, 0u);
  }
}

}  // namespace
