// The shared unit routines stand at their guest addresses under their names, with their image
// constants, jump tables and globals.
#include "tests/game/units/unit_life_fixture.h"
#include "tests/support/registration.h"

namespace {

#define ENTRY(fn) FUNCTION_AT(fn)
// A routine added to the library needs an entry here and a higher count in the test below; the
// grouping is for reading.
constexpr FunctionAt k_unit_library_functions[] = {
    // damage and destruction
    ENTRY(Entity_ApplyDamage),
    ENTRY(Entity_CheckDestroyed),
    ENTRY(Entity_DeactivateSlot),
    ENTRY(Entity_BeginDestruction),
    ENTRY(Entity_CreditPlayerKill),
    ENTRY(Entity_PlayDestroyCue),
    ENTRY(Entity_InitRespawn),
    ENTRY(Entity_TickRespawn),
    ENTRY(Entity_MarkPlayerKill),
    ENTRY(Entity_AddKillValue),
    ENTRY(Entity_NotifyPlayerKill),
    // flags, replay kind, sound kind
    ENTRY(Entity_InitUnitFlags),
    ENTRY(Entity_ApplyMissionUnitFlags),
    ENTRY(Entity_SetReplayKind),
    ENTRY(Entity_IsScriptedClass),
    ENTRY(Entity_SetSoundKind),
    // targets
    ENTRY(Entity_RefreshTarget),
    ENTRY(Entity_UpdateTargeting),
    ENTRY(Entity_AcquireTarget),
    ENTRY(Entity_SelectTarget),
    ENTRY(Entity_AimAtPlayer),
    // the unit in the world
    ENTRY(Entity_IsAwake),
    ENTRY(Entity_WarpToPoint),
    ENTRY(Entity_PlaceOnGround),
    ENTRY(Entity_UpdateGridCell),
    ENTRY(Entity_TurnToward),
    ENTRY(Entity_SteerToPoint),
    ENTRY(Entity_IsLargeClass),
    // set-up, attachments, sounds
    ENTRY(Unit_InitRecord),
    ENTRY(Unit_InitRespawnDelay),
    ENTRY(Unit_InitProgramState),
    ENTRY(Entity_ResetAttack),
    ENTRY(Unit_InitPulseState),
    ENTRY(Unit_InitCycleState),
    ENTRY(Unit_LatchFlags),
    ENTRY(Unit_FileInit),
    ENTRY(Unit_FileCtor),
    ENTRY(Unit_SpawnAttachments),
    ENTRY(Unit_StartClassSounds),
};
#undef ENTRY

// Derives straight from GameTest, so the unit fixture's set-up does not run: no constants are
// planted and no routine is faked while the registrations are checked.
class UnitLibraryRegistration : public GameTest {};

TEST_F(UnitLibraryRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  // Guards the list itself. An entry dropped by accident would otherwise go unnoticed, because the
  // address check covers just the entries that are left.
  EXPECT_EQ(std::size(k_unit_library_functions), 39u);
  expect_functions_at(k_unit_library_functions);
}

TEST_F(UnitLibraryRegistration, DataAtTheirAddresses) {
  // Each row gives guest address, name and size in bytes. The sizes fix the entry counts of the
  // tables: 120 bytes are 30 words, 40 are 10 and 72 are 18. They also fit the addresses, as
  // 0x08a45768 plus 120 is 0x08a457e0, where the next table starts. k_UnitRollLimit takes 8 bytes
  // because it is an f64, and the string k_UnitGroundNode is listed with size 0. A constant that
  // changes its type or moves must be changed here too.
  expect_data_at({
      {0x08aa53b8, "g_DestroyFxTable", 4},         {0x08aa53bc, "g_DestroyFxEntries", 4},
      {0x08a45768, "g_UnitMissionFlagTable", 120}, {0x08a457e0, "g_UnitMissionOutTable", 120},
      {0x08a45858, "g_UnitReplayKindTable", 40},   {0x08a458c0, "g_UnitScriptedClassTable", 72},
      {0x08a45880, "k_UnitAngleUnit", 4},          {0x08a45884, "k_UnitGroundNode", 0},
      {0x08a4588c, "k_UnitGroundProbeTop", 4},     {0x08a45890, "k_UnitGroundProbeBottom", 4},
      {0x08a45894, "k_UnitGroundProbeLimit", 4},   {0x08a45898, "k_UnitDefaultLift", 4},
      {0x08a4589c, "k_UnitWakeRange2", 4},         {0x08a458a0, "k_UnitWakeRange0", 4},
      {0x08a458a4, "k_UnitLargeSize", 4},          {0x08a459ac, "k_UnitFallHeight", 4},
      {0x08a459b0, "k_UnitBlastSize", 4},          {0x08a459b4, "k_UnitFallSizeDivisor", 4},
      {0x08a459b8, "k_UnitFallSizeAddend", 4},     {0x08a459bc, "k_UnitTurnYawOffset", 4},
      {0x08a459c0, "k_UnitRollLimit", 8},          {0x08a459c8, "k_UnitRollPositive", 4},
      {0x08a459cc, "k_UnitRollNegative", 4},       {0x08a459d0, "k_UnitAimAreaOffset", 4},
      {0x08a459d4, "k_UnitAimBandDivisor", 4},     {0x08a459d8, "k_UnitAimRaise", 4},
      {0x08a459dc, "k_UnitPlayerRangeSpecial", 4}, {0x08a459e0, "k_UnitNearestStart", 4},
      {0x08a45a10, "k_UnitBeamRise", 4},           {0x08a45a14, "k_UnitAttachParamA", 4},
      {0x08a45a18, "k_UnitAttachParamB", 4},       {0x08a45a40, "k_UnitPlaceOffset", 4},
      {0x08a45a44, "k_UnitScaleDivisor", 4},       {0x08a45a48, "k_UnitDefaultScale", 4},
      {0x08a45aac, "k_UnitFarPoint", 4},           {0x08a45ac8, "k_UnitKillNoticeTime", 4},
  });
}

}  // namespace
