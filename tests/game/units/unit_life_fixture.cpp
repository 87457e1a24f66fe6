// Its set-up, compiled once here instead of in every test source that uses the fixture.
#include "tests/game/units/unit_life_fixture.h"

// The base set-up has to come first, since later steps write through g_MissionNpcTables and
// g_MissionScript, which are not set here. Constants and tables follow, then the fakes, and the
// call trace is emptied last.
void UnitLifeTest::SetUp() {
  UnitTest::SetUp();
  plant_constants();
  plant_tables();
  *g_ModelPrm = unit_life::kModelPrm;
  *g_ContPrm = Ptr<ContPrmRow>(unit_life::kContPrm);
  *g_UnitAuxRows = unit_life::kAuxRows;
  // These assignments set pointers into scratch memory and write no rows there; a test fills in
  // the rows it relies on.
  g_MissionNpcTables->rows96 = unit_life::kRows96;
  g_MissionScript->container = unit_life::kScript;
  g_MissionScript->section10 = Ptr<u32>(unit_life::kSection10);

  // Answers 320-byte steps from kSpawned: the first call gets kSpawned, the second kSpawned + 320.
  // A failed spawn is recorded as well, so it uses up its step and answers null.
  m.fake(Obj_SpawnClass, [this](Game, s32 c, s16 sub, Ptr<Vec4>, Ptr<Vec4>, ObjectP owner, u32 user) -> ObjectP {
    Spawn s{c, sub, owner.addr(), user, {}, 0, 0};
    // The user word is read as an address for these two classes alone, and at once, because the
    // block lies on the creator's stack and may be gone after the call.
    if (c == kDestroyFxClass) s.fx = m.peek<DestroyFxBlock>(user);
    if (c == 78) s.byte = m.peek<u8>(user);
    if (!spawn_fails) s.object = unit_life::kSpawned + 320 * static_cast<u32>(spawns.size());
    spawns.push_back(s);
    return ObjectP(s.object);
  });
  // The lambdas that capture this read the fixture's field at the time of the call, so a test can
  // change an answer midway without faking again.
  m.fake(Replay_PlaySound, [this](Game, u32, Vec4P, Vec4P, Vec4P, s8, f32, f32) { return sound_handle; });
  m.fake(Replay_IsRecording, [this](Game) { return recording; });
  // An object address ending in 0x1230 answers 0x23, so ids repeat every 0x1000 bytes.
  m.fake(Replay_GetObjectId, [](Game, ObjectP o) { return replay_id_of(o.addr()); });
  m.fake(Replay_RecordEvent);
  m.fake(Config_GetByte322, [this](Game, ConfigP) { return view_mode; });
  m.fake(Config_GetByte327, [this](Game, ConfigP) { return byte327; });
  m.fake(Config_GetMissionId, [this](Game, ConfigP) { return mission_id; });
  m.fake(Config_QueueUnlock);
  m.fake(Config_TestUnlockId);
  m.fake(Mission_RaiseEvent);
  m.fake(MScript_OpAddCounter);
  m.fake(Mission_RunTriggers);
  m.fake(Radio_ClearUnitEvent, [](Game, Ptr<UnitEventRecord> e) { *e = UnitEventRecord{}; });
  m.fake(Radio_OnUnitEvent);
  m.fake(Model_RestartAnim);
  m.fake(Model_SetParamB);
  m.fake(Obj_SetGlobalColliderMesh);
  m.fake(Obj_GridInsertWrap);
  m.fake(Obj_GridRemoveWrap);
  m.fake(Fx_ScaleByConst, [](Game, f32 v) { return 2.0f * v; });
  m.fake(Entity_FocusDecClass167Count);
  m.fake(Entity_FocusIncClass167Count);
  m.fake(Entity_FocusAddPairFirst);
  m.fake(Entity_FocusAddPairSecond);
  m.fake(Entity_FocusSetSpecialSlot);
  m.fake(Entity_FocusCountAttackers, [this](Game, UnitP, s32 slot) { return attackers[slot]; });
  // Leaves the trace empty, so a test sees the calls of its own body.
  m.trace.clear();
}

// Called by a test after SetUp when a class handler is under test. A test of the library routines
// themselves must not call it, because it replaces them, Entity_ApplyDamage and Entity_TickRespawn
// among them.
void UnitLifeTest::fake_class_services() {
  m.fake(Entity_UpdateTargeting);
  m.fake(Entity_IsAwake, [this](Game, UnitP, RecordP) { return awake; });
  m.fake(Entity_ApplyDamage);
  m.fake(Entity_InitRespawn);
  m.fake(Entity_TickRespawn, [this](Game, UnitP, RecordP) { return respawn; });
  m.fake(Entity_PlaceOnGround);
  m.fake(Entity_UpdateGridCell);
  m.fake(Entity_ClearSlot);
  m.fake(Unit_LatchFlags);
  m.fake(Unit_HasModel, [](Game, UnitP, RecordP) { return 1; });
  // Stays null until this runs, so a test may look at select_model only afterwards.
  select_model = &m.fake(Unit_SelectModel);
  m.fake(Unit_FindModelNodes);
  m.fake(Unit_PoseModel);
  m.fake(Unit_ShieldByMarkedDevice);
  m.fake(Unit_UpdateDeviceLevel);
}

void UnitLifeTest::plant_constants() {
  m.plant(k_UnitAngleUnit, unit_life::kAngleUnit);
  plant_string(k_UnitGroundNode.addr(), "GND");
  m.plant(k_UnitGroundProbeTop, unit_life::kProbeTop);
  m.plant(k_UnitGroundProbeBottom, unit_life::kProbeBottom);
  m.plant(k_UnitGroundProbeLimit, unit_life::kProbeLimit);
  m.plant(k_UnitDefaultLift, unit_life::kDefaultLift);
  m.plant(k_UnitWakeRange2, unit_life::kWake2);
  m.plant(k_UnitWakeRange0, unit_life::kWake0);
  m.plant(k_UnitLargeSize, unit_life::kLargeSize);
  // A row name TANK, letter A and number 1 would give TANK_A1, and the texture format below
  // TANK_T1.
  plant_string(k_UnitWreckModelFormat.addr(), "%s_%s%d");
  plant_string(k_UnitWreckTextureFormat.addr(), "%s_T%d");
  m.plant(k_UnitFallHeight, unit_life::kFallHeight);
  m.plant(k_UnitBlastSize, unit_life::kBlastSize);
  m.plant(k_UnitFallSizeDivisor, unit_life::kFallDivisor);
  m.plant(k_UnitFallSizeAddend, unit_life::kFallAddend);
  m.plant(k_UnitTurnYawOffset, unit_life::kTurnYawOffset);
  m.plant(k_UnitRollLimit, unit_life::kRollLimit);
  m.plant(k_UnitRollPositive, unit_life::kRollPositive);
  m.plant(k_UnitRollNegative, unit_life::kRollNegative);
  m.plant(k_UnitAimAreaOffset, unit_life::kAimAreaOffset);
  m.plant(k_UnitAimBandDivisor, unit_life::kAimBandDivisor);
  m.plant(k_UnitAimRaise, unit_life::kAimRaise);
  m.plant(k_UnitPlayerRangeSpecial, unit_life::kPlayerRangeSpecial);
  m.plant(k_UnitNearestStart, unit_life::kNearestStart);
  m.plant(k_UnitBeamRise, unit_life::kBeamRise);
  m.plant(k_UnitAttachParamA, unit_life::kAttachA);
  m.plant(k_UnitAttachParamB, unit_life::kAttachB);
  plant_string(k_UnitMesh129Name.addr(), "MESHA");
  plant_string(k_UnitMesh130Name.addr(), "MESHB");
  plant_string(k_UnitMesh133Name.addr(), "MESHC");
  m.plant(k_UnitPlaceOffset, unit_life::kPlaceOffset);
  m.plant(k_UnitScaleDivisor, unit_life::kScaleDivisor);
  m.plant(k_UnitDefaultScale, unit_life::kDefaultScale);
  m.plant(k_UnitFarPoint, unit_life::kFarPoint);
  m.plant(k_UnitKillNoticeTime, unit_life::kKillNotice);
}

void UnitLifeTest::plant_tables() {
  // Every entry gets a valid block without a rule, because a word that names no block traps as
  // soon as a mission index reaches it.
  fill_table(g_UnitMissionFlagTable, 0x088d2a74);
  fill_table(g_UnitMissionOutTable, 0x088d2c2c);
  fill_table(g_UnitScriptedClassTable, 0x088d4644);
  // The position is the placement type. The last block, for type 9, leaves the replay kind
  // unchanged.
  const u32 kinds[10] = {0x088d2d14, 0x088d2d24, 0x088d2d34, 0x088d2d44, 0x088d2d54,
                         0x088d2d64, 0x088d2d74, 0x088d2d84, 0x088d2d94, 0x088d2e30};
  for (s32 t = 0; t < 10; ++t) *g_UnitReplayKindTable[t] = kinds[t];
}
