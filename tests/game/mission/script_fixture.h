// The script engine's tests: a mission with its script engine's own bodies, recording fakes
// for what it calls elsewhere (the radio queue, the HUD, the scenes, the object spawner and the
// target table, the player's placement and sounds, the campaign's scene and flash look-ups),
// and a planted entity slot table of units with records.
#pragma once
#include <deque>

#include "game/engine/objects/object_services.h"
#include "game/mission/script/script.h"
#include "game/units/entity.h"
#include "game/units/focus_entity.h"
#include "tests/game/mission/mission_fixture.h"

inline bool operator==(const Vec4& a, const Vec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

namespace script_mem {
inline constexpr u32 kUnits = 0x09620000;    // unit objects, 0x200 apart by slot
inline constexpr u32 kRecords = 0x09660000;  // their records, 0x100 apart by slot
inline constexpr u32 kPose = 0x096A0000;     // one pose block for every record
}  // namespace script_mem

class ScriptTest : public MissionTest {
 protected:
  ScriptTest() { own_scripts = true; }
  void SetUp() override;

  // Registers and binds the script and the placements (which empties the slot table).
  void bind(const std::vector<MissionPlacement>& placements = {}, const std::vector<StepProgram>& routes = {});
  // Puts a unit with a record into a slot (placement record = the slot's own when bound).
  UnitP plant(s32 slot, s16 hit_points = 100);
  RecordP record(s32 slot) { return g_EntitySlots[slot]->record; }
  UnitP unit(s32 slot) { return g_EntitySlots[slot]->object; }
  void exec(u8 opcode, u8 index) { Mission_ExecAction(g(), opcode, index); }
  // An action that sets timer bit n: each branch test sees what ran in the timer bits.
  MissionAction mark(s32 n);

  MissionBuilder::Script script;
  std::deque<s32> rand_values;  // Rand_Next's answers in order (0 when empty)
  s32 target_count = 0;         // Target_Count

  FakeCalls<s32, s8, u8, u8, s32, s16, s16, u8, u8>* radio = nullptr;
  FakeCalls<>* clears = nullptr;
  FakeCalls<s32, s16, Vec4P, Vec4P, ObjectP, u32>* spawns = nullptr;
  FakeCalls<s32, ObjectP, s32>* targets = nullptr;
  FakeCalls<f32>* meter = nullptr;
  FakeCalls<s32>* scenes = nullptr;

 private:
  s32 marks_ = 0;
};
