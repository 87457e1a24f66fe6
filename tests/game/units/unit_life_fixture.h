// The unit fixture with what the shared unit routines need besides the mission: their image
// constants and jump tables planted with the values below (tests re-plant what they need),
// and fakes for the calls into subsystems not written yet, which record their calls:
//
//   - Obj_SpawnClass hands out objects from an arena of its own (`spawned`) and keeps what it
//     was given, the blocks a creation reads from the creator's stack included (`spawns`);
//   - Replay_PlaySound answers `sound_handle`, Replay_IsRecording `recording`,
//     Replay_GetObjectId the object's address bits (`replay_id_of`);
//   - the configuration getters answer `view_mode`, `byte327` and `mission_id`;
//   - the focus entity's accessors and the mission, radio, terrain, grid, model and effect
//     calls record and answer zero unless a test fakes them again.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "game/effects/effects.h"
#include "game/mission/radio.h"
#include "game/replay/replay.h"
#include "game/units/target.h"
#include "game/units/unit_devices.h"
#include "game/units/unit_library.h"
#include "game/units/unit_model.h"
#include "tests/game/units/units_fixture.h"

namespace unit_life {
inline constexpr u32 kSpawned = units_mem::kScratch + 0x10000;  // spawned objects, 320 bytes apart
inline constexpr u32 kModelPrm = units_mem::kScratch + 0x20000; // MODEL.PRM rows, 8 bytes each
inline constexpr u32 kContPrm = units_mem::kScratch + 0x24000;  // CONT.PRM rows, 32 bytes each
inline constexpr u32 kAuxRows = units_mem::kScratch + 0x30000;
inline constexpr u32 kRows96 = units_mem::kScratch + 0x34000;
inline constexpr u32 kFxTable = units_mem::kScratch + 0x38000;  // destruction effect resource
inline constexpr u32 kScript = units_mem::kScratch + 0x39000;   // mission script container
inline constexpr u32 kSection10 = units_mem::kScratch + 0x39100;
inline constexpr u32 kTemp = units_mem::kScratch + 0x3a000;     // free for a test

// The constants as the tests are written for them.
inline constexpr f32 kAngleUnit = 0.5f;
inline constexpr f32 kProbeTop = 10000.0f, kProbeBottom = -10000.0f, kProbeLimit = 20000.0f;
inline constexpr f32 kDefaultLift = 7.0f;
inline constexpr f32 kWake0 = 1000.0f, kWake2 = 3000.0f;
inline constexpr f32 kLargeSize = 50.0f;  // Fx_ScaleByConst doubles it
inline constexpr f32 kFallHeight = 500.0f, kBlastSize = 30.0f, kFallDivisor = 4.0f, kFallAddend = 1.0f;
inline constexpr f32 kTurnYawOffset = 0.25f;
inline constexpr f64 kRollLimit = 0.5;
inline constexpr f32 kRollPositive = 0.3f, kRollNegative = -0.3f;
inline constexpr f32 kAimAreaOffset = 100.0f, kAimBandDivisor = 2.0f, kAimRaise = 50.0f;
inline constexpr f32 kPlayerRangeSpecial = 9000.0f, kNearestStart = 1.0e9f;
inline constexpr f32 kBeamRise = 1.5f, kAttachA = 2.5f, kAttachB = 3.5f;
inline constexpr f32 kPlaceOffset = 1000.0f, kScaleDivisor = 100.0f, kDefaultScale = 1.0f;
inline constexpr f32 kFarPoint = 50000.0f, kKillNotice = 90.0f;
}  // namespace unit_life

// One call of Obj_SpawnClass with what the new object could read while it was created.
struct Spawn {
  s32 class_no;
  s16 subtype;
  u32 owner;
  u32 user_word;
  DestroyFxBlock fx;  // the destruction effect's block (class 75)
  u8 byte;            // the byte at the user word (class 78)
  u32 object;         // what the fake answered
};

class UnitLifeTest : public UnitTest {
 protected:
  void SetUp() override {
    UnitTest::SetUp();
    using namespace unit_life;
    plant_constants();
    plant_tables();
    *g_ModelPrm = kModelPrm;
    *g_ContPrm = Ptr<ContPrmRow>(kContPrm);
    *g_UnitAuxRows = kAuxRows;
    g_MissionNpcTables->rows96 = kRows96;
    g_MissionScript->container = kScript;
    g_MissionScript->section10 = Ptr<u32>(kSection10);

    m.fake(Obj_SpawnClass, [this](Game, s32 c, s16 sub, Ptr<Vec4>, Ptr<Vec4>, ObjectP owner, u32 user) -> ObjectP {
      Spawn s{c, sub, owner.addr(), user, {}, 0, 0};
      if (c == kDestroyFxClass) s.fx = m.peek<DestroyFxBlock>(user);
      if (c == 78) s.byte = m.peek<u8>(user);
      if (!spawn_fails) s.object = kSpawned + 320 * static_cast<u32>(spawns.size());
      spawns.push_back(s);
      return ObjectP(s.object);
    });
    m.fake(Replay_PlaySound, [this](Game, u32, Vec4P, Vec4P, Vec4P, s8, f32, f32) { return sound_handle; });
    m.fake(Replay_IsRecording, [this](Game) { return recording; });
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
    m.trace.clear();
  }

  static s32 replay_id_of(u32 object) { return static_cast<s32>((object >> 4) & 0xFF); }

  void plant_string(u32 addr, const std::string& s) {
    for (size_t i = 0; i <= s.size(); ++i) m.poke<char>(addr + static_cast<u32>(i), i < s.size() ? s[i] : '\0');
  }
  std::string string_at(u32 addr) {
    std::string s;
    for (char c; (c = m.peek<char>(addr)) != '\0'; ++addr) s.push_back(c);
    return s;
  }
  // Every entry of a jump table to one block.
  template <size_t N>
  void fill_table(const GuestVar<u32[N]>& table, u32 block) {
    for (size_t i = 0; i < N; ++i) *table[static_cast<s32>(i)] = block;
  }

  // What the fakes answer.
  s32 sound_handle = -1;
  s32 recording = 0;
  s8 view_mode = 0;
  s8 byte327 = 0;
  s8 mission_id = 0;
  s32 attackers[256] = {};
  bool spawn_fails = false;
  std::vector<Spawn> spawns;

  // The unit library's routines a class handler calls in its life, faked for a test of the
  // handler's own work: the unit is awake and its respawn ticks answer as `awake` and
  // `respawn` say, it has a model, and the model choices are kept in `select_model`.
  void fake_class_services() {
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
    select_model = &m.fake(Unit_SelectModel);
    m.fake(Unit_FindModelNodes);
    m.fake(Unit_PoseModel);
    m.fake(Unit_ShieldByMarkedDevice);
    m.fake(Unit_UpdateDeviceLevel);
  }
  s32 awake = 1;
  s32 respawn = 0;
  FakeCalls<UnitP, RecordP, s16, s8, u8>* select_model = nullptr;

 private:
  void plant_constants() {
    using namespace unit_life;
    m.plant(k_UnitAngleUnit, kAngleUnit);
    plant_string(k_UnitGroundNode.addr(), "GND");
    m.plant(k_UnitGroundProbeTop, kProbeTop);
    m.plant(k_UnitGroundProbeBottom, kProbeBottom);
    m.plant(k_UnitGroundProbeLimit, kProbeLimit);
    m.plant(k_UnitDefaultLift, kDefaultLift);
    m.plant(k_UnitWakeRange2, kWake2);
    m.plant(k_UnitWakeRange0, kWake0);
    m.plant(k_UnitLargeSize, kLargeSize);
    plant_string(k_UnitWreckModelFormat.addr(), "%s_%s%d");
    plant_string(k_UnitWreckTextureFormat.addr(), "%s_T%d");
    m.plant(k_UnitFallHeight, kFallHeight);
    m.plant(k_UnitBlastSize, kBlastSize);
    m.plant(k_UnitFallSizeDivisor, kFallDivisor);
    m.plant(k_UnitFallSizeAddend, kFallAddend);
    m.plant(k_UnitTurnYawOffset, kTurnYawOffset);
    m.plant(k_UnitRollLimit, kRollLimit);
    m.plant(k_UnitRollPositive, kRollPositive);
    m.plant(k_UnitRollNegative, kRollNegative);
    m.plant(k_UnitAimAreaOffset, kAimAreaOffset);
    m.plant(k_UnitAimBandDivisor, kAimBandDivisor);
    m.plant(k_UnitAimRaise, kAimRaise);
    m.plant(k_UnitPlayerRangeSpecial, kPlayerRangeSpecial);
    m.plant(k_UnitNearestStart, kNearestStart);
    m.plant(k_UnitBeamRise, kBeamRise);
    m.plant(k_UnitAttachParamA, kAttachA);
    m.plant(k_UnitAttachParamB, kAttachB);
    plant_string(k_UnitMesh129Name.addr(), "MESHA");
    plant_string(k_UnitMesh130Name.addr(), "MESHB");
    plant_string(k_UnitMesh133Name.addr(), "MESHC");
    m.plant(k_UnitPlaceOffset, kPlaceOffset);
    m.plant(k_UnitScaleDivisor, kScaleDivisor);
    m.plant(k_UnitDefaultScale, kDefaultScale);
    m.plant(k_UnitFarPoint, kFarPoint);
    m.plant(k_UnitKillNoticeTime, kKillNotice);
  }
  // The jump tables: no per-mission rule, placement type t to the replay-kind block of type t.
  void plant_tables() {
    fill_table(g_UnitMissionFlagTable, 0x088d2a74);
    fill_table(g_UnitMissionOutTable, 0x088d2c2c);
    fill_table(g_UnitScriptedClassTable, 0x088d4644);
    const u32 kinds[10] = {0x088d2d14, 0x088d2d24, 0x088d2d34, 0x088d2d44, 0x088d2d54,
                           0x088d2d64, 0x088d2d74, 0x088d2d84, 0x088d2d94, 0x088d2e30};
    for (s32 t = 0; t < 10; ++t) *g_UnitReplayKindTable[t] = kinds[t];
  }
};
