// Every function of the campaign stands at its guest address under its name, and the names
// other descriptions give them are second names at the same addresses.
#include "game/flow/unlock_tables.h"
#include "game/mission/campaign/campaign.h"
#include "tests/game/mission/mission_fixture.h"
#include "tests/support/registration.h"

namespace {

// Shorthand for FUNCTION_AT that keeps the two tables below readable as plain name lists; it is
// undefined right after them, so it cannot leak into other code.
#define ENTRY(fn) FUNCTION_AT(fn)
// Five entries here and 53 in the next table go through the same address check in the test, so
// moving a function from one table to the other changes neither the check nor the total.
constexpr FunctionAt k_addressed[] = {
    ENTRY(Config_GetShort294),          ENTRY(Mission_IsPlayerMountMode0), ENTRY(Mission_SetSlotUnitBit800),
    ENTRY(Mission_ClearSlotUnitBit800), ENTRY(Campaign_PickTimedValue),
};
// A function belongs in just one of the two tables: listing it in both would raise the total
// without covering anything new.
constexpr FunctionAt k_provisional[] = {
    ENTRY(Campaign_FindMission),
    ENTRY(Campaign_GetMissionBgm),
    ENTRY(Campaign_GetMissionId),
    ENTRY(Campaign_GetMissionWord),
    ENTRY(Campaign_GetMissionWord2),
    ENTRY(Campaign_GetMissionAttr),
    ENTRY(Campaign_GetMissionAttrBounded),
    ENTRY(Campaign_GetMissionScene),
    ENTRY(Campaign_GetMissionAttrById),
    ENTRY(Campaign_GetMissionGroupById),
    ENTRY(Campaign_GetMissionIdBounded),
    ENTRY(Campaign_GetMapNodeByte),
    ENTRY(Campaign_GetMapNodeWord),
    ENTRY(Campaign_GetMapLink),
    ENTRY(Campaign_GetMapNodeByte6),
    ENTRY(Campaign_GetMapNodeByte7),
    ENTRY(Campaign_GetMapNodeByte8),
    ENTRY(Campaign_GetMapNodeByte11),
    ENTRY(Campaign_MapNodeHasLink),
    ENTRY(Campaign_GetAreaByte),
    ENTRY(Campaign_CountAreaSlots),
    ENTRY(Campaign_CountAreaSlotsUpTo),
    ENTRY(Campaign_HistoryLength),
    ENTRY(Campaign_LastInHistory),
    ENTRY(Campaign_HistoryContains),
    ENTRY(Campaign_HistoryCategoryMask),
    ENTRY(Campaign_LastMissionGroup),
    ENTRY(Campaign_RecordByte),
    ENTRY(Campaign_GetSpecialFlash),
    ENTRY(Campaign_GetSpecialScene),
    ENTRY(Campaign_TimeBandPoints),
    ENTRY(Aircraft_GetSpecialFlag),
    ENTRY(Campaign_StoreObjectHandle),
    ENTRY(Campaign_RecordMissionResult),
    ENTRY(Campaign_GetNextMission),
    ENTRY(Campaign_ResolveBranch),
    ENTRY(Campaign_EnterSpecialMission),
    ENTRY(Campaign_SwitchToSpecialMission),
    ENTRY(Campaign_RestoreSavedMission),
    ENTRY(Campaign_ResetSession),
    ENTRY(Campaign_SetSessionMode),
    ENTRY(Campaign_SetSessionModeByte),
    ENTRY(Campaign_GetSessionResult),
    ENTRY(Config_SetByte296),
    ENTRY(Config_SetWord300),
    ENTRY(Config_GetShort286),
    ENTRY(Config_ClearShort286),
    ENTRY(Config_AddShort284),
    ENTRY(Config_AddShort286),
    ENTRY(Mission_EvaluateGrade),
    ENTRY(Mission_AwardClearUnlocks),
    ENTRY(Mission_AwardSpecialUnlocks),
    ENTRY(Mission_AwardClear),
};
#undef ENTRY

// Adds nothing to MissionTest; it only gives these checks a suite name of their own.
class CampaignRegistration : public MissionTest {};

TEST_F(CampaignRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  // Pins the total, 5 + 53 = 58, so an entry dropped by accident fails here although the remaining
  // entries still pass. Adding a function to a table means raising this number too.
  EXPECT_EQ(std::size(k_addressed) + std::size(k_provisional), 58u);
  expect_functions_at(k_addressed);
  expect_functions_at(k_provisional);
  // Each pair takes the address from the function's own type rather than a literal, so the second
  // name is tied to wherever the first one stands. Both names must lead to one function, even
  // where they describe it differently.
  expect_second_names({{GAME_FN_TYPE(Campaign_LastMissionGroup)::addr, "Campaign_GetLastMissionWord"},
                       {GAME_FN_TYPE(Campaign_HistoryCategoryMask)::addr, "Campaign_CountMapEntries"},
                       {GAME_FN_TYPE(Campaign_MapNodeHasLink)::addr, "Campaign_FindMapLinkSlot"},
                       {GAME_FN_TYPE(Campaign_CountAreaSlotsUpTo)::addr, "Campaign_FindArea"},
                       {GAME_FN_TYPE(Campaign_GetMissionAttrBounded)::addr, "Campaign_GetMissionByte1"},
                       {GAME_FN_TYPE(Campaign_GetSessionResult)::addr, "Campaign_CommitSessionMode"},
                       {GAME_FN_TYPE(Campaign_StoreObjectHandle)::addr, "Campaign_SetPlayerTarget"}});
  // Each row is address, name and size in bytes. The campaign table is 31 records of 16 bytes, 496
  // in all, which is why the look-up tests treat 30 as the last index and 31 as out of range.
  expect_data_at({{g_CampaignTable.addr, "g_CampaignTable", 31 * 16},
                  {g_SessionInfo.addr, "g_SessionInfo", 7},
                  {g_SpecialMissionTable.addr, "g_SpecialMissionTable", 120}});
}

}  // namespace
