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
inline constexpr u32 kSpawned = units_mem::kScratch + 0x10000;   // spawned objects, 320 bytes apart
inline constexpr u32 kModelPrm = units_mem::kScratch + 0x20000;  // MODEL.PRM rows, 8 bytes each
inline constexpr u32 kContPrm = units_mem::kScratch + 0x24000;   // CONT.PRM rows, 32 bytes each
inline constexpr u32 kAuxRows = units_mem::kScratch + 0x30000;
inline constexpr u32 kRows96 = units_mem::kScratch + 0x34000;
inline constexpr u32 kFxTable = units_mem::kScratch + 0x38000;  // destruction effect resource
inline constexpr u32 kScript = units_mem::kScratch + 0x39000;   // mission script container
inline constexpr u32 kSection10 = units_mem::kScratch + 0x39100;
inline constexpr u32 kTemp = units_mem::kScratch + 0x3a000;  // free for a test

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
  void SetUp() override;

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
  void fake_class_services();
  s32 awake = 1;
  s32 respawn = 0;
  FakeCalls<UnitP, RecordP, s16, s8, u8>* select_model = nullptr;

 private:
  void plant_constants();
  // The jump tables: no per-mission rule, placement type t to the replay-kind block of type t.
  void plant_tables();
};
