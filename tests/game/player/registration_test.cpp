// Every function of the player's files stands at its guest address under its name, the mod
// symbol table finds it and the player's globals and tables by name, and the second names
// other descriptions give resolve.
#include "game/engine/input/input.h"
#include "game/player/aircraft_setup.h"
#include "game/player/camera.h"
#include "game/player/flight_model.h"
#include "game/player/player_combat.h"
#include "game/player/player_status.h"
#include "game/weapons/weapons.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

constexpr FunctionAt k_functions[] = {
    // the handler and its helpers
    FUNCTION_AT(Player_FlightFSM),
    FUNCTION_AT(Obj_ClearMaskBits),
    FUNCTION_AT(Aircraft_MarkHit),
    FUNCTION_AT(Config_GetByte325),
    FUNCTION_AT(Config_GetTimeMicros),
    FUNCTION_AT(Player_UpdateGuide),
    // utilities and static initialisation
    FUNCTION_AT(Quat_FromAxisAngle),
    FUNCTION_AT(Quat_FromAngleX),
    FUNCTION_AT(Quat_FromAngleY),
    FUNCTION_AT(Quat_FromAngleZ),
    FUNCTION_AT(Quat_MulOut),
    FUNCTION_AT(Mtx_RotXScalar),
    FUNCTION_AT(Math_RoundToStep),
    FUNCTION_AT(Vec4_ProjectToScreen),
    FUNCTION_AT(Player_GetAimVector),
    FUNCTION_AT(Player_IsCountActive),
    FUNCTION_AT(Player_ArmCount),
    FUNCTION_AT(Player_StaticInit),
    FUNCTION_AT(PlayerAircraft_Ctor),
    FUNCTION_AT(Player_GlobalCtor),
    // inline accessors
    FUNCTION_AT(Vec4_SubInPlace),
    FUNCTION_AT(Vec4_Negate),
    FUNCTION_AT(Input_GetAnalogMask),
    FUNCTION_AT(Obj_SetSubtype),
    FUNCTION_AT(Obj_SetModelKind),
    FUNCTION_AT(Config_SetByte322),
    FUNCTION_AT(Player_SlotRecord),
    FUNCTION_AT(Player_GunPrmRow),
    FUNCTION_AT(Player_GetMatrix),
    FUNCTION_AT(Camera_StaticInit),
    FUNCTION_AT(Camera_StaticInitEntry),
    FUNCTION_AT(Gun_StaticInitEntry),
    // loading
    FUNCTION_AT(Aircraft_Load),
    FUNCTION_AT(Aircraft_ApplyParts),
    FUNCTION_AT(Aircraft_ApplyPartEffect),
    FUNCTION_AT(Aircraft_FreeFlightOverride),
    FUNCTION_AT(Aircraft_BuildHitShape),
    // reset and model
    FUNCTION_AT(Player_ResetState),
    FUNCTION_AT(Player_ScaleDurability),
    FUNCTION_AT(Player_InitWork),
    FUNCTION_AT(Player_SetupModel),
    FUNCTION_AT(Player_ConfigureObject),
    FUNCTION_AT(Player_SpawnPods),
    FUNCTION_AT(Aircraft_FindMountLocators),
    FUNCTION_AT(Aircraft_UpdateMounts),
    // status words
    FUNCTION_AT(Aircraft_UpdateMeter),
    FUNCTION_AT(Player_SetPlacement),
    FUNCTION_AT(Player_TickNotices),
    FUNCTION_AT(Player_ClearNotices),
    FUNCTION_AT(Player_MarkDestroyed),
    FUNCTION_AT(Config_IncWord256),
    FUNCTION_AT(Player_InitAimVector),
    FUNCTION_AT(Player_AimVectorGlobalCtor),
    // status step, destruction, loss, respawn and area bounds
    FUNCTION_AT(Player_UpdateStatus),
    FUNCTION_AT(Player_UpdateDeath),
    FUNCTION_AT(Player_UpdateLost),
    FUNCTION_AT(Player_RespawnAs),
    FUNCTION_AT(Aircraft_CheckAreaBounds),
    FUNCTION_AT(Player_DebugReset),
    // throttle, speed and control axes
    FUNCTION_AT(Aircraft_ThrottleRamp),
    FUNCTION_AT(Aircraft_SettleSpeed),
    FUNCTION_AT(Aircraft_SpeedEnvelope),
    FUNCTION_AT(Aircraft_ControlAuthority),
    FUNCTION_AT(Player_SpeedIntegrator),
    FUNCTION_AT(Anim_RateLimit),
    FUNCTION_AT(Aircraft_PitchAxis),
    FUNCTION_AT(Aircraft_AssistedAxes),
    FUNCTION_AT(Aircraft_YawAxis),
    FUNCTION_AT(Aircraft_RollAxis),
    FUNCTION_AT(Aircraft_LevelAttitude),
    // attitude, flight path, world contact and motion
    FUNCTION_AT(Aircraft_ExtractEuler),
    FUNCTION_AT(Aircraft_IntegrateAttitude),
    FUNCTION_AT(Aircraft_IntegrateAttitudeAssisted),
    FUNCTION_AT(Aircraft_FlowAlign),
    FUNCTION_AT(Aircraft_BankTurn),
    FUNCTION_AT(Aircraft_QueryGroundContact),
    FUNCTION_AT(Aircraft_GroundClamp),
    FUNCTION_AT(Aircraft_SweepProbes),
    FUNCTION_AT(Aircraft_MoveStep),
    // control surfaces, model, lock cone and the ground steps
    FUNCTION_AT(Aircraft_AnimateControls),
    FUNCTION_AT(Aircraft_UpdateModel),
    FUNCTION_AT(Aircraft_LockConeCos),
    FUNCTION_AT(Aircraft_YawApproach),
    FUNCTION_AT(Aircraft_FlightStepAlt),
    FUNCTION_AT(Aircraft_TaxiStep),
};

using PlayerRegistration = GameTest;

TEST_F(PlayerRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  expect_functions_at(k_functions);
  // The hit notice is one body at two copies: each address answers the name.
  for (u32 addr : {0x088c88acu, 0x088c24e0u}) EXPECT_STREQ(func_name(addr), "Wpn_ShowHitNotice");
  EXPECT_NE(find_symbol("Wpn_ShowHitNotice"), nullptr);
}

TEST_F(PlayerRegistration, GlobalsAndTablesAreListed) {
  expect_data_at({
      {0x08a82ed8, "g_PlayerTransform", 4},         {0x08a8b9c0, "g_PlayerAircraft", 1008},
      {0x08a8b9c4, "g_PlayerBlendTable", 4},        {0x08a8bda0, "g_PlayerFlightRow", 4},
      {0x08a8bdb0, "g_PlayerSfxVoices", 60},        {0x08a8bdec, "g_PlayerSlotRecords", 24},
      {0x08a8be10, "g_PlayerMatrix", 64},           {0x08a8be50, "g_PlayerGunRows", 4},
      {0x08a8be54, "g_PlayerPodHandles", 8},        {0x08a8be60, "g_PlayerAimVector", 16},
      {0x08a8be70, "g_PlayerCountArmed", 4},        {0x08a8be80, "g_PlayerWarnVoices", 64},
      {0x08a432c8, "g_PlayerMsgTable", 128},        {0x08a43348, "g_PlayerRendezvousStages", 40},
      {0x08a43370, "g_PlayerApproachStages", 24},   {0x08a433e4, "g_PlayerPartEffects", 80},
      {0x08a43560, "g_StatusMeterALimits", 16},     {0x08a43570, "g_StatusMeterBCentres", 96},
      {0x08a435d0, "g_StatusMeterBHalfWidths", 16}, {0x08a8b950, "g_CameraBlock", 64},
      {0x08a53940, "g_PitchSectorsPulling", 32},    {0x08a53960, "g_PitchSectorsPushing", 32},
  });
}

// A second name is listed with its function; those not written yet stand here as fakes.
TEST_F(PlayerRegistration, SecondNamesResolve) {
  m.fake(Camera_BuildViewBasis);
  m.fake(Aircraft_ReloadRacks);
  m.fake(Wpn_LaunchShellByKind);
  m.fake(Wpn_GunWeaponRow);
  vlm_syms_build();
  expect_second_names({{0x0886ec48, "Aircraft_IntegrateEuler"},
                       {0x08878994, "Aircraft_TickCooldowns"},
                       {0x08862ee0, "Camera_WriteViewState"},
                       {0x088c317c, "Wpn_SpawnEmitterByKind"},
                       {0x088bf688, "Wpn_GunRoundsByte"},
                       {0x0886fb04, "PlayerAircraft_Construct"},
                       {0x08870774, "Player_MarkCounter"},
                       {0x08a82e6c, "g_ft_framesPerSecond"},
                       {0x08a8be50, "g_PlayerGunPrmRows"}});
  // The own names keep their addresses.
  EXPECT_STREQ(func_name(0x0886fb04), "PlayerAircraft_Ctor");
  expect_data_at({{0x08a82e6c, "g_FrameRate", 4}});
}

}  // namespace
