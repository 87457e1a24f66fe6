// The results screen's, the replay and special-mission screens' and the list and records
// screens' functions at their addresses under their names, their data with its sizes, the
// sortie's second name, and the screen handlers at the words of a planted class table.
#include "game/engine/objects/object_services.h"
#include "game/frontend/records/list_screen.h"
#include "game/frontend/records/records_screens.h"
#include "game/frontend/results/results.h"
#include "game/frontend/sortie/sortie_screens.h"
#include "game/mission/campaign/campaign.h"
#include "runtime/core/recomp.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Pins the address, name and size of what these screens share with the rest of the program. A
// function that is moved, renamed or left unregistered shows up here by name before a screen test
// fails for a less obvious reason.
TEST(ResultsRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  // The list is written by hand, so a new function of these screens is covered once it is added
  // here.
  expect_functions_at({
      FUNCTION_AT(Results_FillMissionPanel),
      FUNCTION_AT(Results_FillCreditsPanel),
      FUNCTION_AT(Results_FillMasteryPanel),
      FUNCTION_AT(Results_FillScorePanel),
      FUNCTION_AT(Results_UpdateMissionPanel),
      FUNCTION_AT(Results_UpdateCreditsPanel),
      FUNCTION_AT(Results_UpdateMasteryPanel),
      FUNCTION_AT(Results_UpdateScorePanel),
      FUNCTION_AT(Results_SetItemRow),
      FUNCTION_AT(Config_GetByte296),
      FUNCTION_AT(Config_GetWord300),
      FUNCTION_AT(TrackRec_GetKindPoints),
      FUNCTION_AT(TrackRec_GetKindCount),
      FUNCTION_AT(TrackRec_GetKindName),
      FUNCTION_AT(TrackRec_GetKindPointsTotal),
      FUNCTION_AT(TrackRec_GetKindCountTotal),
      FUNCTION_AT(TrackRec_GetPlaybackClock),
      FUNCTION_AT(Results_Handler),
      FUNCTION_AT(Results_CountNewUnlocks),
      FUNCTION_AT(MissionReplay_Handler),
      FUNCTION_AT(SpecialSortie_Handler),
      FUNCTION_AT(SpecialReplay_Handler),
      FUNCTION_AT(ListScreen_Handler),
      FUNCTION_AT(ListScreen_NetHandler),
      FUNCTION_AT(ListScreen_Open),
      FUNCTION_AT(ListScreen_Input),
      FUNCTION_AT(ListScreen_Close),
      FUNCTION_AT(ListScreen_Draw),
      FUNCTION_AT(ListScreen_TextHandler),
      FUNCTION_AT(ListScreen_StaticInit),
      FUNCTION_AT(ListScreen_StaticInitEntry),
      FUNCTION_AT(Records_ScreenMain),
      FUNCTION_AT(Records_NetScreenHandler),
      FUNCTION_AT(Records_OpenNetWindows),
      FUNCTION_AT(Records_CloseNetWindows),
      FUNCTION_AT(Records_DrawRankEmblem),
      FUNCTION_AT(Records_TextHandler),
      FUNCTION_AT(Records_PopCount),
      FUNCTION_AT(Records_StaticInit),
      FUNCTION_AT(Records_StaticInitEntry),
      FUNCTION_AT(Records_FillNetSummary),
      FUNCTION_AT(Records_FillNetRatios),
      FUNCTION_AT(Records_FillStatsWindow),
      FUNCTION_AT(Records_FillNetRank),
      FUNCTION_AT(Config_GetShort284),
  });
  // Two addresses answer to a second name. k_ResultsMasteryFactors is the same table as the
  // config's difficulty multipliers, so the mastery preview and the award cannot drift apart: a
  // value planted under one name is read under the other.
  expect_second_names({{GAME_FN_TYPE(SpecialSortie_Handler)::addr, "MapSortie_Handler"},
                       {k_ConfigDifficultyMultipliers.addr, "k_ResultsMasteryFactors"}});
  // Each entry is an address, a name and a size in bytes, and the sizes follow from how the data
  // is indexed. k_ResultsPageTable has 31 missions of 8 entries, 248 bytes; k_ResultsPageTests has
  // one byte for each mission from 6 to 30, 25 bytes; g_ResultsScoreItems has 11 rows of 20 bytes
  // and g_ResultsScoreColumns 10 rows of 16. Changing a row or entry count means changing the size
  // here as well.
  expect_data_at({
      {g_ResultsTimeText.addr, "g_ResultsTimeText", 32},
      {g_ResultsMasteryText.addr, "g_ResultsMasteryText", 16},
      {g_ResultsScoreItems.addr, "g_ResultsScoreItems", 220},
      {g_ResultsScoreColumns.addr, "g_ResultsScoreColumns", 160},
      {g_ResultsSavedIdle.addr, "g_ResultsSavedIdle", 8},
      {g_ResultsSavedAircraft.addr, "g_ResultsSavedAircraft", 3},
      {k_ResultsClockScales.addr, "k_ResultsClockScales", 8},
      {k_ResultsClockFormat.addr, "k_ResultsClockFormat", 32},
      {k_ResultsPercentFormat.addr, "k_ResultsPercentFormat", 16},
      {k_ResultsScoreDefaults.addr, "k_ResultsScoreDefaults", 12},
      {k_ResultsEmptyRowText.addr, "k_ResultsEmptyRowText", 16},
      {k_ResultsMessageFile.addr, "k_ResultsMessageFile", 32},
      {k_ResultsPageTable.addr, "k_ResultsPageTable", 248},
      {k_ResultsPageTests.addr, "k_ResultsPageTests", 25},
      {k_ResultsNotices.addr, "k_ResultsNotices", 16},
      {k_ResultsHangarRequest.addr, "k_ResultsHangarRequest", 8},
      {g_ListSheet.addr, "g_ListSheet", 36},
      {k_ListSheetName.addr, "k_ListSheetName", 32},
      {k_ListCommonTexture.addr, "k_ListCommonTexture", 32},
      {k_ListTextTexture.addr, "k_ListTextTexture", 32},
      {k_ListPictureTextures.addr, "k_ListPictureTextures", 64},
      {k_ListMessageFile.addr, "k_ListMessageFile", 32},
      {k_ListLockedText.addr, "k_ListLockedText", 32},
      {k_ListScreenText.addr, "k_ListScreenText", 64},
      {g_RecordsNetText.addr, "g_RecordsNetText", 24},
      {g_RecordsStatColumns.addr, "g_RecordsStatColumns", 368},
      {g_RecordsRankPoints.addr, "g_RecordsRankPoints", 32},
      {g_RecordsNetSheet.addr, "g_RecordsNetSheet", 36},
      {g_RecordsEmblemTexture.addr, "g_RecordsEmblemTexture", 2},
      {k_RecordsClockFormat.addr, "k_RecordsClockFormat", 16},
      {k_RecordsNumberFormat.addr, "k_RecordsNumberFormat", 16},
      {k_RecordsCountFormat.addr, "k_RecordsCountFormat", 16},
      {k_RecordsFloatFormat.addr, "k_RecordsFloatFormat", 16},
      {k_RecordsMoneyFormat.addr, "k_RecordsMoneyFormat", 16},
      {k_RecordsNetRankFormat.addr, "k_RecordsNetRankFormat", 16},
      {k_RecordsPointsFormat.addr, "k_RecordsPointsFormat", 16},
      {k_RecordsMessageFile.addr, "k_RecordsMessageFile", 32},
      {k_RecordsScreenText.addr, "k_RecordsScreenText", 64},
  });
}

// A handler can be reached through two addresses: the one it is registered at and the word its
// class has in the table. The test plants words at which nothing is registered yet, has the lookup
// table built again and expects each word to lead to the same host function as the handler's own
// address.
TEST(ResultsRegistration, TheScreenHandlersStandAtTheirClassTableWords) {
  GameMachine m;
  // The class index of a screen and the address its handler is registered at. The order of the
  // entries matters, because the planted words are handed out by position in both loops below.
  struct Screen {
    s32 id;
    u32 own;
  } const screens[] = {{kScreenResults, GAME_FN_TYPE(Results_Handler)::addr},
                       {kScreenMissionReplay, GAME_FN_TYPE(MissionReplay_Handler)::addr},
                       {kScreenSpecialSortie, GAME_FN_TYPE(SpecialSortie_Handler)::addr},
                       {kScreenSpecialReplay, GAME_FN_TYPE(SpecialReplay_Handler)::addr},
                       {kScreenList, GAME_FN_TYPE(ListScreen_Handler)::addr},
                       {kScreenListNet, GAME_FN_TYPE(ListScreen_NetHandler)::addr},
                       {kScreenListText, GAME_FN_TYPE(ListScreen_TextHandler)::addr},
                       {kScreenRecordsMain, GAME_FN_TYPE(Records_ScreenMain)::addr},
                       {kScreenRecordsNet, GAME_FN_TYPE(Records_NetScreenHandler)::addr},
                       {kScreenRecordsText, GAME_FN_TYPE(Records_TextHandler)::addr}};
  // Each screen gets a word of its own, 16 bytes after the one before, from 0x1E03FE00 to
  // 0x1E03FE90 for the ten screens. Were they equal, two swapped handlers would go unnoticed.
  u32 word = 0x1E03FE00;  // free addresses of the area, as the image's handlers would be
  for (const Screen& s : screens) {
    g_ObjClassTable[s.id]->handler = ObjHandler(word);
    word += 16;
  }
  // The function itself is empty and never called. Registering it is what makes the lookup pick up
  // the words planted above, so this must stand between the two loops.
  m.function<void()>("rebuild", [](Game) {});  // the table is built again
  // Starts the same sequence again, so that the n-th screen is checked against the word it was
  // given.
  word = 0x1E03FE00;
  for (const Screen& s : screens) {
    // Must come before the comparison: if both lookups found nothing, two null pointers would
    // compare equal and the test would pass.
    ASSERT_NE(recomp_lookup(word), nullptr) << s.id;
    EXPECT_EQ(recomp_lookup(word), recomp_lookup(s.own)) << s.id;
    word += 16;
  }
}

}  // namespace
