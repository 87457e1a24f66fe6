// Mission data loading: the load entries and their readers, the binders over registered OMD
// containers, the section counts bounded by the containers' blocks, and the model preload.
#include <algorithm>

#include "game/engine/resources/res_registry.h"
#include "game/mission/campaign/campaign.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/units/unit_model.h"
#include "tests/game/mission/mission_fixture.h"

namespace {

class MissionData : public MissionTest {
 protected:
  std::string name_of(const GuestVar<char[32]>& v) { return m.peek_str(v.addr, 32); }
  u32 section(u32 table, s32 k) { return m.peek<u32>(table + 4u * static_cast<u32>(k)); }
};

TEST_F(MissionData, BindingPointsTheTablesIntoTheRegisteredContainers) {
  MissionBuilder::Script s;
  s.ratings = {40, 60};
  s.radio_word = 0x1234;
  std::vector<OmdSpec> sections = MissionBuilder::script_sections(s);
  sections[kSecAltitude - 1].word_offset = 0;     // offset 0: the container's own start
  sections[kSecScoreBonus - 1].word_offset = -3;  // negative: before it
  const u32 script = builder.container(name_of(k_MissionScriptName), sections);
  const u32 objects = builder.objects({MissionPlacement{}});
  const u32 npc = builder.container(name_of(k_MissionNpcName), std::vector<OmdSpec>(11));
  EXPECT_EQ(Mission_IsLoaded(g()), 0);
  EXPECT_EQ(Mission_GetAirRating(g()), 255);
  builder.bind(0);

  EXPECT_EQ(Mission_IsLoaded(g()), 1);
  EXPECT_EQ(g_MissionScript->container, script);
  EXPECT_EQ(g_MissionObjTables->container, objects);
  EXPECT_EQ(g_MissionNpcTables->container, npc);
  EXPECT_EQ(section(g_MissionScript.addr, kSecAltitude), script);
  EXPECT_EQ(section(g_MissionScript.addr, kSecScoreBonus), script - 12);
  EXPECT_EQ(section(g_MissionScript.addr, kSecHeader1), script + 4 + 4 * 57);
  EXPECT_EQ(Mission_GetAirRating(g()), 40);
  EXPECT_EQ(Mission_GetGroundRating(g()), 60);
  EXPECT_EQ(Mission_GetRadioFlags(g()), 0x1234u);
  // Binding resets the work block and empties the slots.
  EXPECT_EQ(work()->flags & MISSIONF_PLAYER_INPUT_OFF, MISSIONF_PLAYER_INPUT_OFF);
}

TEST_F(MissionData, AbsentResourcesLeaveZeros) {
  // Only the model resource and one parameter table are there.
  const u32 models = builder.resource(name_of(k_MissionModelResName), std::vector<u8>(64));
  const u32 pursuit = builder.resource(m.peek_str(k_MissionParamNames[1].addr(), 16), std::vector<u8>(16));
  for (s32 k = 0; k < 6; ++k) m.poke<u32>(g_EntityParamTables.addr + 4u * static_cast<u32>(k), 0xDEAD);
  builder.bind(0);

  EXPECT_EQ(Mission_IsLoaded(g()), 0);
  for (s32 k = 0; k <= kScriptSections; ++k) EXPECT_EQ(section(g_MissionScript.addr, k), 0u) << k;
  for (s32 k = 0; k <= 12; ++k) EXPECT_EQ(section(g_MissionObjTables.addr, k), 0u) << k;
  EXPECT_EQ(m.peek<u32>(g_MissionModelTable.addr), models);
  EXPECT_EQ(m.peek<u32>(g_MissionModelTable.addr + 4), models + 16);
  // Absent parameter tables are 0, not 4.
  const u32 expected[6] = {0, pursuit + 4, 0, 0, 0, 0};
  for (s32 k = 0; k < 6; ++k)
    EXPECT_EQ(m.peek<u32>(g_EntityParamTables.addr + 4u * static_cast<u32>(k)), expected[k]) << k;
  EXPECT_EQ(m.peek<u32>(g_ContPrm.addr), 0u);
  // Every query falls back to its default.
  EXPECT_EQ(Mission_GetRadioFlags(g()), 0u);
  EXPECT_EQ(Mission_GetScoreTarget(g()), -1);
  EXPECT_EQ(Mission_GetGroundRating(g()), 255);
}

TEST_F(MissionData, UnpackingTheScriptStartsTriggersWithTheirFiredBytes) {
  MissionBuilder::Script s;
  // Section 46 (12-byte records) and section 47 (8-byte records): byte 0 copied into byte 1.
  s.triggers[0] = {1, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  s.trigger_counts[0] = 2;
  s.triggers[1] = {3, 0, 0, 0, 0, 0, 0, 0};
  s.trigger_counts[1] = 1;
  const u32 script = builder.script(s);
  builder.bind(0);
  const u32 t46 = section(g_MissionScript.addr, 46), t47 = section(g_MissionScript.addr, 47);
  EXPECT_EQ(m.peek<u8>(t46 + 1), 1);
  EXPECT_EQ(m.peek<u8>(t46 + 13), 0);
  EXPECT_EQ(m.peek<u8>(t47 + 1), 3);
  EXPECT_GT(t46, script);
}

// The counts come from the disc: a section that claims more records than its container holds
// is cut to the records inside the block, a count of 0 or less is empty, and unpacking writes
// fired bytes only inside the block.
TEST_F(MissionData, CountsAreBoundedByTheContainersBlock) {
  MissionBuilder::Script s;
  s.goals[0] = {goal(GOAL_TALLY, 0, 1)};
  std::vector<OmdSpec> sections = MissionBuilder::script_sections(s);
  sections[kSecGoals1 - 1].count = 1000;  // one record, 1000 claimed
  sections[kSecGoals2 - 1].count = -5;
  // The last trigger table claims 100 records of 12 bytes with 24 bytes left in the block.
  sections[56].count = 100;
  sections[56].bytes = std::vector<u8>(24, 7);
  const u32 script = builder.container(name_of(k_MissionScriptName), sections);
  // A byte just past the block, in the registry's heap.
  builder.objects({});
  const u32 end = script + CDI_FindIndexByData(g(), g_CDI_Registry.ptr(), script)->size;
  const u8 past = m.peek<u8>(end + 1);
  builder.bind(0);

  const u32 table = g_MissionScript.addr;
  const u32 goals1 = section(table, kSecGoals1);
  const s32 room = static_cast<s32>((end - goals1) / sizeof(MissionGoal));
  EXPECT_EQ(omd_count(g(), table, kSecGoals1, sizeof(MissionGoal)), room);
  EXPECT_LT(room, 1000);
  EXPECT_EQ(omd_count(g(), table, kSecGoals2, sizeof(MissionGoal)), 0);
  EXPECT_EQ(omd_count(g(), table, 57, 12), 2);
  EXPECT_EQ(m.peek<u8>(section(table, 57) + 13), 7);  // inside: copied
  EXPECT_EQ(m.peek<u8>(end + 1), past);               // outside: untouched
  // Records past a count read on, inside the block only.
  EXPECT_NE(omd_record(g(), table, kSecGoals1, 1, sizeof(MissionGoal)), 0u);
  EXPECT_EQ(omd_record(g(), table, kSecGoals1, room, sizeof(MissionGoal)), 0u);
  EXPECT_EQ(omd_record(g(), table, kSecGoals1, -1, sizeof(MissionGoal)), 0u);
  // A container the registry does not hold has no records.
  m.poke<u32>(mission_mem::kScratch, 0x09700000);
  EXPECT_EQ(omd_count(g(), mission_mem::kScratch, 1, 4), 0);
}

TEST_F(MissionData, LoadEntriesReadTheirFilesAndBindTheirVariant) {
  g_Config->mode_choice = 2;
  g_Config->mission = 14;
  g_Config->language = 1;
  builder.script({}, 0);
  builder.objects({}, 0);
  Mission_Load(g());
  EXPECT_EQ(loaded, (std::vector<std::string>{"MSNCOMMON", "MSN0214", "MSNTEXT_EN"}));
  EXPECT_NE(Res_GetByName(g(), builder.str("MSNWORK")), 0u);
  EXPECT_EQ(CDI_FindByName(g(), g_CDI_Registry.ptr(), builder.str("MSNWORK"))->size, 262144u);
  EXPECT_EQ(m.peek<u32>(g_MissionLoadVariant.addr), 0u);
  EXPECT_EQ(Mission_IsLoaded(g()), 1);

  // A language outside the table takes the first code.
  loaded.clear();
  g_Config->language = 9;
  Mission_ReadArchive(g());
  EXPECT_EQ(loaded[2], "MSNTEXT_JA");

  loaded.clear();
  Mission_LoadB(g());
  EXPECT_EQ(loaded, std::vector<std::string>{"MSN0214"});

  // Entry C: the special mission's file, and the variant-1 containers.
  loaded.clear();
  g_SessionInfo->mode_byte = 1;
  g_SessionInfo->mission_id = 22;
  g_SessionInfo->second_half = 1;
  const u32 script_c = builder.script({}, 1);
  const u32 objects_c = builder.objects({}, 1);
  Mission_LoadC(g());
  EXPECT_EQ(loaded, std::vector<std::string>{"SPMSN1_22_1"});
  EXPECT_EQ(m.peek<u32>(g_MissionLoadVariant.addr), 1u);
  EXPECT_EQ(g_MissionScript->container, script_c);
  EXPECT_EQ(g_MissionObjTables->container, objects_c);
}

// ---- the model preload ------------------------------------------------------------------------

class Preload : public MissionData {
 protected:
  void SetUp() override {
    MissionData::SetUp();
    colours = &m.fake(Mission_FighterColour, [](Game, u32, u8, u8 row_colour) { return s32{row_colour & 3}; });
  }
  // Model records (section 1 of the NPC container): record i names model ids[i].
  static OmdSpec models(std::initializer_list<u8> ids) {
    OmdSpec s{static_cast<s16>(ids.size()), {}, std::nullopt};
    for (u8 id : ids) {
      UnitClassRecord r{};
      r.model_row = id;
      const auto b = record_bytes({r});
      s.bytes.insert(s.bytes.end(), b.begin(), b.end());
    }
    return s;
  }
  // Unit records of type t: record i uses model record model[i]; type 1 records carry colour.
  static OmdSpec units(s32 t, std::initializer_list<std::pair<s16, u8>> rows) {
    OmdSpec s{static_cast<s16>(rows.size()), {}, std::nullopt};
    for (auto [model, colour] : rows) {
      std::vector<u8> r(kUnitParamRowSize[t], 0);
      std::memcpy(r.data(), &model, 2);
      if (t == 1) r[22] = colour;
      s.bytes.insert(s.bytes.end(), r.begin(), r.end());
    }
    return s;
  }
  static MissionPlacement place(u8 type, u8 row) {
    MissionPlacement p{};
    p.type = type;
    p.instance_row = row;
    return p;
  }
  // Per-type records: record i points at unit record i.
  static std::vector<u8> type_records(s32 n) {
    std::vector<u8> out(static_cast<size_t>(n) * kTypeRecordSize, 0);
    for (s32 i = 0; i < n; ++i) out[static_cast<size_t>(i) * kTypeRecordSize] = static_cast<u8>(i);
    return out;
  }
  FakeCalls<u32, u8, u8>* colours = nullptr;
};

TEST_F(Preload, LoadsEachModelOnceWithItsColoursInAscendingOrder) {
  std::vector<OmdSpec> npc(11);
  npc[0] = models({5, 50, 200, 5});
  npc[1] = units(1, {{0, 1}, {3, 3}});          // type 1: model 5 in colours 1 and 3
  npc[2] = units(2, {{1, 0}, {2, 0}, {0, 0}});  // type 2: MODEL.PRM row 50, id 200, fighter model 5
  builder.container(name_of(k_MissionNpcName), npc);
  std::vector<u8> prm(8 * 134, 0);
  std::memcpy(&prm[8 * 50], "ROW50", 5);
  builder.resource(name_of(k_MissionModelPrmName), prm);
  builder.script({});
  builder.objects({place(0, 0), place(2, 2), place(1, 0), place(1, 1), place(2, 0), place(2, 1), place(12, 0)}, 0,
                  {type_records(2), type_records(3)});
  builder.bind(0);
  Mission_StartModelPreload(g());

  EXPECT_EQ(loaded, (std::vector<std::string>{"ACM05", "ACT05_1", "ACT05_3", "ROW50"}));
  // The type-2 fighter before any type-1 placement takes colour byte 255, and the colour
  // byte of the last type-1 placement afterwards.
  ASSERT_EQ(colours->count(), 3u);
  EXPECT_EQ(std::get<2>((*colours)[0]), 255);
  EXPECT_EQ(std::get<2>((*colours)[1]), 1);
  EXPECT_EQ(std::get<2>((*colours)[2]), 3);
}

// Indices from the disc that leave their containers skip the placement (and nothing is read
// past the blocks).
TEST_F(Preload, RecordsOutsideTheirContainersSkipThePlacement) {
  std::vector<OmdSpec> npc(11);
  npc[0] = models({60});
  npc[1] = units(1, {{0, 0}, {40, 0}});  // unit record 1 names model record 40: outside
  builder.container(name_of(k_MissionNpcName), npc);
  builder.script({});
  std::vector<u8> per_type = type_records(2);
  per_type[kTypeRecordSize] = 200;  // per-type record 1 names unit record 200: outside
  builder.objects({place(1, 1), place(1, 9), place(1, 0)}, 0, {per_type});
  builder.bind(0);
  Mission_PreloadModels(g());
  // Model 60 is marked by placement 2 only; without MODEL.PRM its row names no file.
  EXPECT_TRUE(loaded.empty());
  EXPECT_EQ(colours->count(), 0u);
}

}  // namespace
