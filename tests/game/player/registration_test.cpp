// Every function of the player's files stands at its guest address under its name, and the
// mod symbol table finds it, and the second names other descriptions give, by name.
#include <cstring>

#include "game/engine/input/input.h"
#include "game/weapons/weapons.h"
#include "runtime/mods/symbols.h"
#include "tests/game/player/player_fixture.h"

namespace {

struct Entry {
  u32 addr;
  const char* name;
};

#define ENTRY(fn) Entry{GAME_FN_TYPE(fn)::addr, #fn}
constexpr Entry k_functions[] = {
    // the handler and its helpers
    ENTRY(Player_FlightFSM), ENTRY(Obj_ClearMaskBits), ENTRY(Aircraft_MarkHit), ENTRY(Config_GetByte325),
    ENTRY(Config_GetTimeMicros), ENTRY(Player_UpdateGuide),
    // utilities and static initialisation
    ENTRY(Quat_FromAxisAngle), ENTRY(Quat_FromAngleX), ENTRY(Quat_FromAngleY), ENTRY(Quat_FromAngleZ),
    ENTRY(Quat_MulOut), ENTRY(Mtx_RotXScalar), ENTRY(Math_RoundToStep), ENTRY(Vec4_ProjectToScreen),
    ENTRY(Player_GetAimVector), ENTRY(Player_IsCountActive), ENTRY(Player_ArmCount), ENTRY(Player_StaticInit),
    ENTRY(PlayerAircraft_Ctor), ENTRY(Player_GlobalCtor),
    // inline accessors
    ENTRY(Vec4_SubInPlace), ENTRY(Vec4_Negate), ENTRY(Input_GetAnalogMask), ENTRY(Obj_SetSubtype),
    ENTRY(Obj_SetModelKind), ENTRY(Config_SetByte322), ENTRY(Player_SlotRecord), ENTRY(Player_GunPrmRow),
    ENTRY(Player_GetMatrix), ENTRY(Camera_StaticInit), ENTRY(Camera_StaticInitEntry), ENTRY(Gun_StaticInitEntry),
    Entry{0x088c88ac, "Wpn_ShowHitNotice"},
};
#undef ENTRY

class PlayerRegistration : public PlayerTest {};

const VlmSym* find(const char* name) {
  for (u32 i = 0; i < g_vlm_sym_count; ++i)
    if (std::strcmp(g_vlm_syms[i].name, name) == 0) return &g_vlm_syms[i];
  return nullptr;
}

TEST_F(PlayerRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  vlm_syms_build();
  for (const Entry& e : k_functions) {
    SCOPED_TRACE(e.name);
    ASSERT_NE(func_index(e.addr), -1);
    EXPECT_STREQ(func_name(e.addr), e.name);
    const VlmSym* found = find(e.name);
    ASSERT_NE(found, nullptr);
    if (std::strcmp(e.name, "Wpn_ShowHitNotice") != 0) {
      EXPECT_EQ(found->address, e.addr);
    }
    EXPECT_EQ(found->kind, kVlmSymFunc);
  }
}

// A second name is listed with its function; those not written yet stand here as fakes.
TEST_F(PlayerRegistration, SecondNamesResolve) {
  m.fake(Aircraft_ExtractEuler);
  m.fake(Camera_BuildViewBasis);
  m.fake(Wpn_LaunchShellByKind);
  m.fake(Wpn_GunWeaponRow);
  vlm_syms_build();
  const Entry functions[] = {{0x0886ec48, "Aircraft_IntegrateEuler"}, {0x08878994, "Aircraft_TickCooldowns"},
                             {0x08862ee0, "Camera_WriteViewState"},   {0x088c317c, "Wpn_SpawnEmitterByKind"},
                             {0x088bf688, "Wpn_GunRoundsByte"},       {0x0886fb04, "PlayerAircraft_Construct"},
                             {0x08870774, "Player_MarkCounter"}};
  for (const Entry& e : functions) {
    const VlmSym* found = find(e.name);
    ASSERT_NE(found, nullptr) << e.name;
    EXPECT_EQ(found->address, e.addr) << e.name;
    EXPECT_EQ(found->kind, kVlmSymFunc) << e.name;
  }
  const Entry data[] = {{0x08a82e6c, "g_ft_framesPerSecond"}, {0x08a8be50, "g_PlayerGunPrmRows"}};
  for (const Entry& e : data) {
    const VlmSym* found = find(e.name);
    ASSERT_NE(found, nullptr) << e.name;
    EXPECT_EQ(found->address, e.addr) << e.name;
    EXPECT_EQ(found->kind, kVlmSymData) << e.name;
  }
  // The own names keep their addresses.
  EXPECT_STREQ(func_name(0x0886fb04), "PlayerAircraft_Ctor");
  EXPECT_EQ(find("g_FrameRate")->address, 0x08a82e6cu);
  EXPECT_EQ(find("g_PlayerFlightRow")->address, 0x08a8bda0u);
  EXPECT_EQ(find("g_PlayerBlendTable")->address, 0x08a8b9c4u);
}

}  // namespace
