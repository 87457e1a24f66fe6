// Every function of the mission core stands at its guest address under its name, the mod
// symbol table finds it and the mission's globals by name, and the names other descriptions
// give them are second names at the same addresses.
#include "game/units/npc/npc_aircraft.h"
#include "tests/game/mission/mission_fixture.h"
#include "tests/support/registration.h"

namespace {

#define ENTRY(fn) FUNCTION_AT(fn)
// Functions whose addresses carry no range check. The test below fixes the number of rows at 14,
// so adding or dropping one means changing that number too.
constexpr FunctionAt k_mission_addressed[] = {
    ENTRY(Mission_Tick),
    ENTRY(Mission_FrameUpdate),
    ENTRY(Mission_RequestEnd),
    ENTRY(Mission_StopFrameCounter),
    ENTRY(Mission_GetElapsedFrames),
    ENTRY(Mission_GetModeCounter),
    ENTRY(Mission_GetSpecialCounter),
    ENTRY(Mission_GetAreaRectOuter),
    ENTRY(Mission_GetAreaRect),
    ENTRY(Mission_GetTickFlags),
    ENTRY(Mission_GetFlagsLow),
    ENTRY(Mission_BindTables),
    ENTRY(Mission_BindNpcTables),
    ENTRY(Mission_BindObjTables),
};
// Functions that must also lie at or above 0x1E000000, which the test checks row by row. A
// function that gets an address below that limit has to move to the table above.
constexpr FunctionAt k_mission_provisional[] = {
    ENTRY(Mission_ObjectHandler),
    ENTRY(Mission_ForceEnd),
    ENTRY(Mission_Teardown),
    ENTRY(Mission_InitWork),
    ENTRY(Mission_GetRadioFlags),
    ENTRY(Mission_GetSpecialUnitSlot),
    ENTRY(Mission_MapIndexValue),
    ENTRY(Mission_GetRadarSlot),
    ENTRY(Mission_GetSlotObject),
    ENTRY(Mission_TakeRadarRefresh),
    ENTRY(Mission_GetResultFlags),
    ENTRY(Mission_GetRemainingFrames),
    ENTRY(Mission_GetScoreTarget),
    ENTRY(Mission_GetAreaMargin),
    ENTRY(Config_GetWord280),
    ENTRY(Config_GetWord272),
    ENTRY(Mission_StaticInit),
    ENTRY(Mission_GlobalCtor),
    ENTRY(Mission_Load),
    ENTRY(Mission_LoadB),
    ENTRY(Mission_LoadC),
    ENTRY(Mission_ReadArchive),
    ENTRY(Mission_ReadArchiveB),
    ENTRY(Mission_ReadArchiveC),
    ENTRY(OMD_UnpackSections12),
    ENTRY(OMD_UnpackSections11),
    ENTRY(OMD_UnpackSections7),
    ENTRY(OMD_UnpackSections5),
    ENTRY(OMD_UnpackScript),
    ENTRY(Mission_IsLoaded),
    ENTRY(Mission_GetAirRating),
    ENTRY(Mission_GetGroundRating),
    ENTRY(Mission_StartModelPreload),
    ENTRY(Mission_PreloadModels),
    ENTRY(Mission_CheckGoals),
    ENTRY(Mission_CheckEndConditions),
};
#undef ENTRY

class MissionRegistration : public MissionTest {};

TEST_F(MissionRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  EXPECT_EQ(std::size(k_mission_addressed), 14u);
  expect_functions_at(k_mission_addressed);
  expect_functions_at(k_mission_provisional);
  // EXPECT rather than ASSERT lets the loop go on after a failure, so one run names every row that
  // falls below the limit.
  for (const FunctionAt& f : k_mission_provisional) EXPECT_GE(f.addr, 0x1E000000u) << f.name;
}

TEST_F(MissionRegistration, GlobalsAndSecondNames) {
  // Several rows adjoin, which ties their sizes together: the script starts at 0x08aa5200 and its
  // 232 bytes end at 0x08aa52e8, where the object tables begin. In the same way the NPC tables' 48
  // bytes end at the sequence tables, and those 24 bytes end at the level tables. A size changed
  // alone would leave a gap or overlap the next global.
  expect_data_at({{0x08aa4960, "g_MissionWork", 124},
                  {0x08aa5200, "g_MissionScript", 232},
                  {0x08aa52e8, "g_MissionObjTables", 52},
                  {0x08aa5350, "g_MissionNpcTables", 48},
                  {0x08aa5380, "g_MissionSeqTables", 24},
                  {0x08aa5398, "g_MissionLevelTables", 32},
                  {g_MissionAreaOuter.addr, "g_MissionAreaOuter", 16},
                  {g_MissionLoadVariant.addr, "g_MissionLoadVariant", 4}});
  // The first two rows repeat addresses checked above under other names. The effect handle lies
  // inside the work block: offset 120 of 124 bytes, so it is the block's last four bytes. The last
  // row is a function, whose address is taken from its type instead of being written out.
  expect_second_names({{0x08aa5380, "g_MissionUnitGroups"},
                       {0x08aa5398, "g_MissionUnitRecords"},
                       {0x08aa53b8, "g_MissionModelTable"},
                       {0x08aa53c4, "g_MissionAuxPrm"},
                       {0x08a9ede0, "g_EntityParamTables"},
                       {0x08aa4960 + 120, "g_FxUnitEffectHandle"},
                       {0x08a9ebd0, "g_EntityOrigin"},
                       {GAME_FN_TYPE(Mission_GetRadioFlags)::addr, "Mission_GetRadioTable"}});
  // The rows above carry no sizes, so the sizes of these two symbols are checked separately, in
  // bytes.
  EXPECT_EQ(find_symbol("g_EntityParamTables")->size, 24u);
  EXPECT_EQ(find_symbol("g_MissionModelTable")->size, 8u);
}

}  // namespace
