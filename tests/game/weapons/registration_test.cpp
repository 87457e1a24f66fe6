// Every weapon-table function and both copies of the hit notice stand at their guest
// addresses under their names, and the mod symbol table finds the functions and tables by name.
#include "game/player/player.h"
#include "game/weapons/weapons.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

using WeaponRegistration = GameTest;

TEST_F(WeaponRegistration, EveryFunctionIsAtItsAddress) {
  expect_functions_at({FUNCTION_AT(Wpn_CacheParamTables), FUNCTION_AT(Wpn_GunWeaponRow),
                       FUNCTION_AT(Wpn_SlotWeaponRow), FUNCTION_AT(Wpn_PreloadLoadout),
                       FUNCTION_AT(Wpn_PreloadList)});
  expect_second_names({{0x088bf688, "Wpn_GunRoundsByte"}});
  expect_data_at({{0x08a99a94, "g_WpnPrmRows", 4}, {0x08a99a98, "g_TpParamRows", 4}});
  // The hit notice is one body at two copies: each address answers the name.
  for (u32 addr : {0x088c88acu, 0x088c24e0u}) EXPECT_STREQ(func_name(addr), "Wpn_ShowHitNotice");
  EXPECT_NE(find_symbol("Wpn_ShowHitNotice"), nullptr);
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
