#include "tests/game/player/player_fixture.h"

#include <xmmintrin.h>

#include "runtime/core/alx.h"

using namespace player_mem;

void PlayerTest::SetUp() {
  // The control register must be read before the mode change, or TearDown would restore the
  // changed mode and leak it into later tests on this thread.
  saved_csr_ = _mm_getcsr();
  cpu_set_host_fpu_mode();

  // The message table: the bodies at the numbers the tests use, no action elsewhere.
  for (s32 i = 0; i < 32; ++i) m.poke<u32>(g_PlayerMsgTable[i].addr(), 0x0886a3a8);
  // These entries must follow the loop above, which fills all 32 slots and would otherwise
  // overwrite them with the no-action body.
  m.poke<u32>(g_PlayerMsgTable[kMsgCreate].addr(), 0x08867b44);
  m.poke<u32>(g_PlayerMsgTable[kMsgFlight].addr(), 0x08867c7c);
  m.poke<u32>(g_PlayerMsgTable[kMsgSecond].addr(), 0x088681c8);
  m.poke<u32>(g_PlayerMsgTable[kMsgDestroy].addr(), 0x08869f74);
  m.poke<u32>(g_PlayerMsgTable[kMsgHit].addr(), 0x08869f88);
  m.poke<u32>(g_PlayerMsgTable[kMsgPosition].addr(), 0x0886a324);
  // Mode 1: stage k runs body k. Modes 3 and 5 (by stage + 1): 255 the stopped body, 0..2 the
  // distance calls, 3 the reference test, 4 the guidance.
  const u32 rendezvous[10] = {0x088687b4, 0x08868804, 0x08868854, 0x088688a4, 0x088688fc,
                              0x08868b3c, 0x08868c74, 0x08869000, 0x08869130, 0x08869218};
  for (s32 i = 0; i < 10; ++i) m.poke<u32>(g_PlayerRendezvousStages[i].addr(), rendezvous[i]);
  // The index is the stage plus one, so stage 255 wraps to entry 0. Stages 0 to 2 share one body
  // in entries 1 to 3, stage 3 uses entry 4 and stage 4 uses entry 5.
  const u32 approach[6] = {0x08869d1c, 0x08869b64, 0x08869b64, 0x08869b64, 0x08869c24, 0x08869cc0};
  for (s32 i = 0; i < 6; ++i) m.poke<u32>(g_PlayerApproachStages[i].addr(), approach[i]);

  // The player and the flight block.
  *g_PlayerTransform = player;
  // The row pointer refers to the row embedded in the same aircraft block, so a test may write
  // live_row directly and code that goes through the pointer sees it.
  b->live_row_ptr = b.at(&PlayerAircraft::live_row);
  b->live_row.durability = 100;
  player->hit_points = 100;
  b->max_hp = 100;
  w->sound_bank = -1;
  *g_ft_delta_60HzTicks = 2.0f;
  cfg().play_mode = 0;

  // The flight steps.
  m.fake(Player_InitWork);
  // Reports success and points at the embedded row again without filling it, so row values set by
  // a test survive a create message.
  m.fake(Aircraft_Load, [](Game, ObjectP, AircraftP a, s32) {
    a->live_row_ptr = a.at(&PlayerAircraft::live_row);
    return 1;
  });
  m.fake(Player_ResetState);
  m.fake(Aircraft_BuildHitShape);
  m.fake(Player_ConfigureObject);
  m.fake(Player_SetupModel);
  m.fake(Player_SpawnPods);
  m.fake(Aircraft_FindMountLocators);
  m.fake(Aircraft_UpdateMounts);
  m.fake(Player_UpdateStatus);
  m.fake(Aircraft_LevelAttitude);
  m.fake(Aircraft_PitchAxis);
  m.fake(Aircraft_AssistedAxes);
  m.fake(Aircraft_YawAxis);
  m.fake(Aircraft_RollAxis);
  m.fake(Aircraft_SpeedEnvelope);
  m.fake(Aircraft_ControlAuthority);
  m.fake(Player_SpeedIntegrator);
  m.fake(Aircraft_IntegrateAttitude);
  m.fake(Aircraft_IntegrateAttitudeAssisted);
  m.fake(Aircraft_FlowAlign);
  m.fake(Aircraft_BankTurn);
  m.fake(Aircraft_SweepProbes, [this](Game, ObjectP, AircraftP, PlRowP) { return sweep; });
  m.fake(Aircraft_MoveStep);
  m.fake(Aircraft_AnimateControls);
  m.fake(Aircraft_UpdateModel);
  m.fake(Player_UpdateDeath);
  m.fake(Player_UpdateLost);
  m.fake(Aircraft_CheckAreaBounds);
  // Both ground steps answer from the same member, so a test that needs to know which one ran must
  // look at the recorded calls rather than the result.
  m.fake(Aircraft_FlightStepAlt, [this](Game, ObjectP, AircraftP, PlRowP) { return ground_step; });
  m.fake(Aircraft_TaxiStep, [this](Game, ObjectP, AircraftP, PlRowP) { return ground_step; });
  m.fake(Ctrl_Update);
  m.fake(Aircraft_LockOn);
  m.fake(Aircraft_FireGun);
  m.fake(Aircraft_FireWeapon);
  m.fake(Aircraft_ReloadRacks);
  m.fake(Aircraft_UpdateMeter);
  m.fake(Player_CheckRadioEvents);
  m.fake(Aircraft_WarningSounds);
  m.fake(Aircraft_UpdateEffects);
  m.fake(Player_StopAllSounds);
  // The recorder is kept because radio_ids() reads it later. That helper relies on SetUp having
  // run.
  radios = &m.fake(Player_Radio);
  m.fake(Player_ChoosePositionCallA, [this](Game, Vec4P, Vec4P, AircraftP, PlayerWorkP) { return position_call; });
  m.fake(Player_ChoosePositionCallB, [this](Game, Vec4P, Vec4P, AircraftP, PlayerWorkP) { return position_call; });

  // Other subsystems.
  m.fake(Camera_GetActive, [](Game) { return ObjectP(kCamera); });
  // Handles resolve only through the test's map. An unregistered one gives a null object, which is
  // how a test presents a target that no longer exists.
  m.fake(Obj_FromHandle, [this](Game, ObjMgrP, u32 h) {
    const auto it = handles.find(h);
    return ObjectP(it == handles.end() ? 0 : it->second);
  });
  m.fake(Obj_GridUpdate);
  m.fake(Fade_GetFlags, [this](Game, FadeP) { return fade; });
  m.fake(Mission_GetElapsedFrames, [this](Game) { return elapsed; });
  m.fake(Mission_GetModeCounter, [this](Game) { return mode_counter; });
  m.fake(Mission_GetSpecialCounter, [this](Game) { return special_counter; });
  m.fake(Mission_RequestEnd);
  m.fake(Mission_StopFrameCounter);
  m.fake(Mission_SetSlotUnitBit800);
  m.fake(Mission_ClearSlotUnitBit800);
  m.fake(Campaign_PickTimedValue, [this](Game, s32) { return grade; });
  meter = &m.fake(Hud_SetMeterValue);
  m.fake(Sfx_Trigger);
  m.fake(Replay_PlaySound);
  m.fake(NetStats_OnPlayerLost);
  m.fake(NetStats_OnPlayerDamaged);
  m.fake(NetStats_PlayerFrameScoring);
  m.fake(Npc_HoldSpeed);
  // Only the two known names find a node. Any other name gives -1, the not-found result.
  m.fake(Model_FindNode, [](Game g, ObjectP, Ptr<const char> name) {
    if (name == k_HeldNodeName) return kHeldNode;
    if (name == k_DrivenNodeName) return kDrivenNode;
    (void)g;
    return -1;
  });
  // Only the held node has a transform; the driven node and any other index get address 0.
  m.fake(Model_GetAnimNodeTransform, [](Game, ObjectP, s32 node) { return node == kHeldNode ? kTransform : 0u; });
  m.fake(Model_LocatorWorldByName, [this](Game, ObjectP, Ptr<const char>, Ptr<Mtx>) { return locators ? 0 : -1; });
  m.fake(Anim_DriveNode);
  // Cleared last, so that a test's checks on the trace start from an empty one and see nothing
  // left by the setup.
  m.trace.clear();
}

void PlayerTest::TearDown() { _mm_setcsr(saved_csr_); }

// Returns the first recorded argument of each radio call, in call order and with repeats kept, so
// tests can compare whole sequences. The result is empty when nothing was sent.
std::vector<s32> PlayerTest::radio_ids() const {
  std::vector<s32> ids;
  for (const auto& c : radios->calls) ids.push_back(std::get<0>(c));
  return ids;
}
