// Every weapon-table function and both copies of the hit notice stand at their guest
// addresses under their names, and the mod symbol table finds the functions and tables by name.
#include "game/player/player.h"
#include "game/weapons/gun.h"
#include "game/weapons/projectile.h"
#include "game/weapons/weapons.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

using WeaponRegistration = GameTest;

TEST_F(WeaponRegistration, EveryFunctionIsAtItsAddress) {
  expect_functions_at({FUNCTION_AT(Wpn_CacheParamTables), FUNCTION_AT(Wpn_GunWeaponRow), FUNCTION_AT(Wpn_SlotWeaponRow),
                       FUNCTION_AT(Wpn_PreloadLoadout), FUNCTION_AT(Wpn_PreloadList)});
  expect_second_names({{0x088bf688, "Wpn_GunRoundsByte"}});
  // Each entry gives address, name and size in bytes. These two are 4 bytes because they hold the
  // guest address of the first row, not the rows themselves.
  expect_data_at({{0x08a99a94, "g_WpnPrmRows", 4}, {0x08a99a98, "g_TpParamRows", 4}});
  // The hit notice is one body at two copies: each address answers the name.
  for (u32 addr : {0x088c88acu, 0x088c24e0u}) EXPECT_STREQ(func_name(addr), "Wpn_ShowHitNotice");
  // The reverse lookup, from name to symbol. With two addresses behind one name, this asks just
  // that the name is found, not which copy it leads to.
  EXPECT_NE(find_symbol("Wpn_ShowHitNotice"), nullptr);
}

// Each copy of the hit notice takes its own file's notice time.
TEST_F(WeaponRegistration, EachHitNoticeCopyReadsItsOwnTime) {
  // The two times differ on purpose: if a copy read the other's constant, the comparison below
  // would fail. The copy at 0x088c88ac goes with the first address, the one at 0x088c24e0 with the
  // second.
  m.poke<f32>(0x08a44fb4, 1.5f);
  m.poke<f32>(0x08a44eb0, 2.5f);
  const AircraftP b = g_PlayerAircraft.ptr();
  for (auto [addr, time] : {std::pair{0x088c88acu, 1.5f}, std::pair{0x088c24e0u, 2.5f}}) {
    // Cleared on each pass, or the flag set by the first copy would satisfy the check for the
    // second.
    b->state_flags = 0;
    // The address passed here selects which copy runs, and with it which time constant is read.
    family_call<HitNoticeOp::ShowHitNotice>(m.game(), addr, b);
    // Exact comparison works because 1.5 and 2.5 have exact float forms and the value is expected
    // unchanged.
    EXPECT_EQ(b->hit_notice_time, time);
    EXPECT_NE(b->state_flags & PLS_HIT_NOTICE, 0u);
  }
}

// The projectile code: launch, impact and hit, the object, guidance and the guided routines,
// with their globals and tables.
TEST_F(WeaponRegistration, ProjectileFunctionsAndDataAreAtTheirAddresses) {
  expect_functions_at({FUNCTION_AT(Wpn_SpawnProjectile),
                       FUNCTION_AT(Wpn_Launch),
                       FUNCTION_AT(Wpn_UnitLaunch),
                       FUNCTION_AT(Wpn_LaunchAt),
                       FUNCTION_AT(Wpn_InitLaunchRecord),
                       FUNCTION_AT(Wpn_NoteLaunch),
                       FUNCTION_AT(Wpn_NoteHit),
                       FUNCTION_AT(Config_AddLaunchCount),
                       FUNCTION_AT(Config_AddHitCount),
                       FUNCTION_AT(Wpn_SpawnImpact),
                       FUNCTION_AT(Wpn_ExplodeTracked),
                       FUNCTION_AT(Wpn_MarkDetonated),
                       FUNCTION_AT(Wpn_ApplyHit),
                       FUNCTION_AT(Wpn_ShowMissNotice),
                       FUNCTION_AT(Wpn_ProjectileHandler),
                       FUNCTION_AT(Wpn_ProjectileCreate),
                       FUNCTION_AT(Wpn_ApplyPartModifier),
                       FUNCTION_AT(Wpn_ProjectileTick),
                       FUNCTION_AT(Wpn_EnsureClass74Object),
                       FUNCTION_AT(Wpn_GetProjectileState),
                       FUNCTION_AT(Wpn_GetProjectileKind),
                       FUNCTION_AT(Wpn_DetailLevel),
                       FUNCTION_AT(Wpn_SetModelVariant),
                       FUNCTION_AT(Missile_StepCommon),
                       FUNCTION_AT(Missile_HomingUpdate),
                       FUNCTION_AT(Missile_TurnToward),
                       FUNCTION_AT(Missile_AlignToVelocity),
                       FUNCTION_AT(Missile_SeekSubsteps),
                       FUNCTION_AT(Missile_SeekSubstepsLevel),
                       FUNCTION_AT(Missile_SeekSubstepsLoft),
                       FUNCTION_AT(Wpn_PointAlong),
                       FUNCTION_AT(Vec3_LengthSq),
                       FUNCTION_AT(Missile_UpdateLoftHoming),
                       FUNCTION_AT(Missile_UpdateLevelHoming),
                       FUNCTION_AT(Missile_UpdateAimHoming),
                       FUNCTION_AT(Missile_UpdateGuidedBomb),
                       FUNCTION_AT(Missile_UpdateClusterHoming),
                       FUNCTION_AT(Missile_ComputeFallTime),
                       FUNCTION_AT(SeekerRecord_Construct)});
  // The sizes fix the entry counts of the tables of 4-byte words: 56 bytes are 14 class routines,
  // 20 bytes are 5 impact routines or 5 level bonuses, 124 bytes are 31 messages, so message 31 is
  // the first one past the table, and 80 bytes are 20 part modifier types, 3 to 22. The four name
  // buffers lie 32 bytes apart with no gap, so a name of more than 31 characters and its
  // terminator would run into the next one.
  expect_data_at({{0x08a99a90, "g_WpnTrackedHandle", 4},
                  {0x08a9ebc0, "g_AimHomingTarget", 4},
                  {0x08a99aa4, "g_WpnVariantModelName", 32},
                  {0x08a99ac4, "g_WpnVariantAnimName", 32},
                  {0x08a99ae4, "g_WpnProjModelName", 32},
                  {0x08a99b04, "g_WpnProjAnimName", 32},
                  {0x08a57454, "g_WpnClassRoutines", 56},
                  {0x08a5748c, "g_WpnImpactRoutines", 20},
                  {0x08a574a0, "g_WpnLevelTurnBonus", 20},
                  {0x08a44dac, "g_WpnProjHandlerTable", 124},
                  {0x08a44d3c, "g_WpnPartModifierTable", 80}});
}

// The cannon bullets: the pool, its shots and object, with their globals, tables and
// constants.
TEST_F(WeaponRegistration, BulletFunctionsAndDataAreAtTheirAddresses) {
  expect_functions_at({FUNCTION_AT(Gun_Init), FUNCTION_AT(Gun_PrmRow), FUNCTION_AT(Bullet_Init),
                       FUNCTION_AT(Gun_FirePlayer), FUNCTION_AT(Gun_FireUnit), FUNCTION_AT(Gun_PoolHandler),
                       FUNCTION_AT(Gun_StepBullet), FUNCTION_AT(Gun_BulletImpact), FUNCTION_AT(Gun_StaticInit),
                       FUNCTION_AT(Gun_StaticInitEntry)});
  // Several entries adjoin, so a wrong size would overlap a neighbour: the two static vectors end
  // where the pool begins, and 0x08a99ba0 + 0x3000 is 0x08a9cba0, the address of g_BulletNext. The
  // three impact tables also follow one another, 12, 12 and 16 bytes long. The names of the
  // parameter file and textures are listed with size 0, unlike the other entries, which give their
  // length in bytes.
  expect_data_at({{0x08a99ba0, "g_BulletPool", 0x3000},
                  {0x08a9cba0, "g_BulletNext", 1},
                  {0x08a9cba4, "g_GunPrmRows", 4},
                  {0x08a99b70, "g_TracerTexA", 2},
                  {0x08a99b72, "g_TracerTexB", 2},
                  {0x08a99b80, "g_GunStaticA", 16},
                  {0x08a99b90, "g_GunStaticB", 16},
                  {0x08a574b4, "g_GunImpactEffects", 12},
                  {0x08a574c0, "g_GunImpactSoundsLight", 12},
                  {0x08a574cc, "g_GunImpactSoundsHeavy", 16},
                  {0x08a44f40, "k_GunPrmName", 0},
                  {0x08a44f4c, "k_TracerTexAName", 0},
                  {0x08a44f5c, "k_TracerTexBName", 0},
                  {0x08a44f0c, "k_BulletFloor", 4},
                  {0x08a44f10, "k_BulletProbeW", 4},
                  {0x08a44f14, "k_BulletProbeDist", 4},
                  {0x08a44f1c, "k_GunMuzzleSpeed", 4},
                  {0x08a44f24, "k_GunLifeFactor", 4},
                  {0x08a44f28, "k_GunUnitMuzzleSpeed", 4},
                  {0x08a44f2c, "k_GunType8Scale", 4},
                  {0x08a44f30, "k_GunUnitLifeFactor", 4},
                  {0x08a44f34, "k_GunImpactParam", 4}});
}

// The static initialiser constructs its two vectors only for (1, 0xFFFF): the constructor
// writes nothing, so only the calls show.
TEST_F(WeaponRegistration, TheStaticInitialiserConstructsOnlyForItsPhase) {
  // The reference stays tied to the fake, so its count keeps growing over the calls below and is
  // not reset between them.
  auto& constructed = m.fake(Vec4_Construct);
  // Each of these two calls has one argument right and the other wrong, so a check of just one of
  // them would construct something and fail the test.
  Gun_StaticInit(m.game(), 0, 0xFFFF);
  Gun_StaticInit(m.game(), 1, 0xFFFE);
  // Checked before the entry runs, so the two constructions counted later must come from the entry
  // alone.
  EXPECT_EQ(constructed.count(), 0u);
  // Takes no phase from the caller, so it has to supply the pair (1, 0xFFFF) itself.
  Gun_StaticInitEntry(m.game());
  // An assert and not an expect, because the next lines index the first two calls and need them to
  // exist.
  ASSERT_EQ(constructed.count(), 2u);
  // The order matters as well: the vector at the lower address is constructed first.
  EXPECT_EQ(std::get<0>(constructed[0]), g_GunStaticA.ptr());
  EXPECT_EQ(std::get<0>(constructed[1]), g_GunStaticB.ptr());
}

}  // namespace
