/*
 * Prepares a mission in which the script engine runs against fakes and planted units. SetUp
 * installs the fakes, bind builds the container from the script and placements, and plant writes a
 * unit and its record into guest memory. Parameter records and marks must be added before bind,
 * and units planted after it, because bind empties the slot table. SetUp and bind both end by
 * clearing the trace, so a test sees only the calls made after them.
 */
#include "tests/game/mission/script_fixture.h"

#include "game/engine/math/random.h"
#include "game/frontend/menu_cursor.h"
#include "game/hud/hud.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/radio/radio_queue.h"
#include "game/player/player.h"
#include "game/player/player_sounds.h"
#include "game/player/player_status.h"
#include "game/units/targets/targets.h"

void ScriptTest::SetUp() {
  MissionTest::SetUp();
  radio = &m.fake(Radio_Queue);
  clears = &m.fake(Radio_ClearQueue);
  spawns = &m.fake(Obj_SpawnClass);
  targets = &m.fake(Target_SpawnFromTable);
  meter = &m.fake(Hud_SetMeterValue);
  scenes = &m.fake(Mission_PlayEventScene);
  m.fake(Target_Count, [this](Game) { return target_count; });
  m.fake(Rand_Next, [this](Game) {
    if (rand_values.empty()) return 0;
    const s32 v = rand_values.front();
    rand_values.pop_front();
    return v;
  });
  m.fake(Hud_StartSlotFlash);
  m.fake(Config_OrWord338, [](Game, ConfigP c, u16 bits) { c->bits338 = static_cast<u16>(c->bits338 | bits); });
  m.fake(Player_SetPlacement);
  m.fake(Player_PlaySe);
  m.fake(Campaign_GetSpecialFlash);
  m.fake(Campaign_GetMissionScene, [](Game, s32, s32) { return 3; });
  m.fake(Campaign_GetSpecialScene, [](Game, s32) { return 9; });
  *g_MissionActionDepth = 0;
  player()->hit_points = 1000;
  *g_FocusFarPoint = Vec4{};
  m.trace.clear();
}

void ScriptTest::bind(const std::vector<MissionPlacement>& placements, const std::vector<StepProgram>& routes) {
  builder.reset();
  builder.script(script);
  builder.objects(placements, 0, {}, routes);
  builder.bind(0);
  m.trace.clear();
}

UnitP ScriptTest::plant(s32 slot, s16 hit_points) {
  const UnitP o(script_mem::kUnits + 0x200u * static_cast<u32>(slot));
  const RecordP r(script_mem::kRecords + 0x100u * static_cast<u32>(slot));
  // Both blocks are zeroed first, so planting a slot again leaves nothing of the earlier unit.
  guest_fill(o, 0, sizeof(CombatUnit));
  guest_fill(r, 0, sizeof(UnitRecord));
  o->hit_points = hit_points;
  o->entity_slot = static_cast<s16>(slot);
  r->state = REC_RUNNING;
  r->pose = Ptr<UnitPoseBlock>(script_mem::kPose);
  r->placement = g_MissionObjTables->placements + slot;
  g_EntitySlots[slot]->object = o;
  g_EntitySlots[slot]->record = r;
  return o;
}

// The returned index equals the bit only while mark alone adds opcode 13 records: mark(2) on a new
// script adds records 0, 1 and 2. A test that adds its own would shift them.
MissionAction ScriptTest::mark(s32 n) {
  // One record per bit, made on first use.
  while (marks_ <= n) {
    ScriptByteParam q{};
    q.value = static_cast<u8>(marks_++);
    script.add_param(13, q);
  }
  return MissionAction{13, static_cast<u8>(n)};
}
