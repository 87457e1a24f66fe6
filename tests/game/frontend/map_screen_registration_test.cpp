// The campaign map screen's and the free-mission screen's functions at their addresses under
// their names, their tables and data with their sizes, and the tables' start values: every state
// and sub-state reaches its routine, every empty entry none.
#include "game/frontend/map/free_mission.h"
#include "game/frontend/map/map_screen.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Two independent checks, each on a machine of its own. The first compares the registered names
// with addresses and, for data, with sizes in bytes. The second reads the tables out of the
// machine's memory and compares each stored value with a routine's address or with zero, so a
// table with swapped rows fails even when every registration is right. It ends with the mission
// rows, whose pointers must stay within the option table.
TEST(MapScreenRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(MapScreen_Handler),
      FUNCTION_AT(MapScreen_GetEventVoice),
      FUNCTION_AT(MapScreen_UpdateOpening),
      FUNCTION_AT(MapScreen_UpdateTitleCard),
      FUNCTION_AT(MapScreen_UpdateOverview),
      FUNCTION_AT(MapScreen_UpdateFocusArea),
      FUNCTION_AT(MapScreen_UpdateMarkLastMission),
      FUNCTION_AT(MapScreen_UpdateCheckEvent),
      FUNCTION_AT(MapScreen_UpdateStartEvent),
      FUNCTION_AT(MapScreen_UpdateEvent),
      FUNCTION_AT(MapScreen_UpdateReturn),
      FUNCTION_AT(MapScreen_UpdateOpenMenu),
      FUNCTION_AT(MapScreen_UpdateMenu),
      FUNCTION_AT(MapScreen_UpdateQuitPrompt),
      FUNCTION_AT(MapScreen_UpdateLeave),
      FUNCTION_AT(MapScreen_UpdateOpenSelect),
      FUNCTION_AT(MapScreen_SelectMission),
      FUNCTION_AT(MapScreen_UpdateSelectConfirm),
      FUNCTION_AT(MapScreen_UpdateZoom),
      FUNCTION_AT(MapScreen_UpdateLaunchPrompt),
      FUNCTION_AT(MapScreen_UpdateLaunch),
      FUNCTION_AT(MapScreen_UpdateLaunchFade),
      FUNCTION_AT(MapScreen_DrawOpening),
      FUNCTION_AT(MapScreen_DrawTitleCard),
      FUNCTION_AT(MapScreen_DrawOverview),
      FUNCTION_AT(MapScreen_DrawFocusArea),
      FUNCTION_AT(MapScreen_DrawStandardSite),
      FUNCTION_AT(MapScreen_DrawEvent),
      FUNCTION_AT(MapScreen_DrawReturn),
      FUNCTION_AT(MapScreen_DrawStandard),
      FUNCTION_AT(MapScreen_DrawLeave),
      FUNCTION_AT(MapScreen_DrawSelect),
      FUNCTION_AT(MapScreen_DrawSelectConfirm),
      FUNCTION_AT(MapScreen_DrawZoom),
      FUNCTION_AT(MapScreen_DrawLaunchPrompt),
      FUNCTION_AT(MapScreen_DrawLaunch),
      FUNCTION_AT(MapScreen_DrawLaunchFade),
      FUNCTION_AT(MapScreen_DrawEventText),
      FUNCTION_AT(MapScreen_DrawMenuHelp),
      FUNCTION_AT(MapScreen_DrawQuitHelp),
      FUNCTION_AT(MapScreen_DrawSelectHelp),
      FUNCTION_AT(MapScreen_DrawSelectConfirmHelp),
      FUNCTION_AT(MapScreen_DrawZoomInfo),
      FUNCTION_AT(MapScreen_DrawLaunchHelp),
      FUNCTION_AT(MapScreen_DrawLaunchInfo),
      FUNCTION_AT(FreeMission_Handler),
      FUNCTION_AT(MapScreen_GridStateInit),
      FUNCTION_AT(MapScreen_GridStateOpen),
      FUNCTION_AT(MapScreen_GridStateInput),
      FUNCTION_AT(MapScreen_GridStateLeavePrompt),
      FUNCTION_AT(MapScreen_GridStateOpenPanels),
      FUNCTION_AT(MapScreen_GridStateLeave),
      FUNCTION_AT(MapScreen_GridStateOptions),
      FUNCTION_AT(MapScreen_GridStateBack),
      FUNCTION_AT(MapScreen_GridStateConfirm),
      FUNCTION_AT(MapScreen_GridStateLaunch),
      FUNCTION_AT(MapScreen_GridDrawBase),
      FUNCTION_AT(MapScreen_GridDrawRoute),
      FUNCTION_AT(MapScreen_GridDrawInfo),
      FUNCTION_AT(MapScreen_GridDrawLeavePrompt),
      FUNCTION_AT(MapScreen_GridDrawOptionPanel),
      FUNCTION_AT(MapScreen_GridDrawMarkers),
      FUNCTION_AT(MapScreen_GridDrawOptionCursor),
  });
  // The third value is a size in bytes, and table entries holding a routine are 4-byte addresses.
  // The 80 bytes of g_MapUpdateTable are therefore 20 states, 0 to 19, and the 40 bytes of
  // g_FreeMissionUpdateTable are 10 sub-states. Adding a state means changing the size here as
  // well as the loops below.
  expect_data_at({
      {g_MapUpdateTable.addr, "g_MapUpdateTable", 80},
      {g_MapDrawTable.addr, "g_MapDrawTable", 80},
      {g_MapOverlayTable.addr, "g_MapOverlayTable", 80},
      {g_MapLeaveActions.addr, "g_MapLeaveActions", 20},
      {g_MapTalk.addr, "g_MapTalk", 68},
      {g_MapIdleThresholds.addr, "g_MapIdleThresholds", 8},
      {k_MapScreenShape.addr, "k_MapScreenShape", 48},
      {g_MapOverview.addr, "g_MapOverview", 16},
      {g_MapTitleRect.addr, "g_MapTitleRect", 8},
      {g_MapChapterFrames.addr, "g_MapChapterFrames", 64},
      {g_MapEventVoices.addr, "g_MapEventVoices", 192},
      {k_MapVoiceBankName.addr, "k_MapVoiceBankName", 32},
      {k_MapTitleTextureName.addr, "k_MapTitleTextureName", 32},
      {k_MapHelpFile.addr, "k_MapHelpFile", 32},
      {k_MapTalkNameFormat.addr, "k_MapTalkNameFormat", 32},
      {g_FreeMissionUpdateTable.addr, "g_FreeMissionUpdateTable", 40},
      {g_FreeMissionPassA.addr, "g_FreeMissionPassA", 40},
      {g_FreeMissionPassB.addr, "g_FreeMissionPassB", 40},
      {g_FreeMissionPassC.addr, "g_FreeMissionPassC", 40},
      {k_FreeMissionShape.addr, "k_FreeMissionShape", 32},
      {g_MapGridView.addr, "g_MapGridView", 8},
      {g_MapGrid.addr, "g_MapGrid", 64},
      {g_MapMissionRows.addr, "g_MapMissionRows", 372},
      {g_MapMissionOptions.addr, "g_MapMissionOptions", 504},
      {g_MapSpecialPlace.addr, "g_MapSpecialPlace", 4},
      {k_FreeMissionMessageFile.addr, "k_FreeMissionMessageFile", 32},
      {k_FreeMissionFormats.addr, "k_FreeMissionFormats", 224},
      {g_FreeMissionValueRecords.addr, "g_FreeMissionValueRecords", 72},
      {g_FreeMissionTexts.addr, "g_FreeMissionTexts", 352},
  });
}

TEST(MapScreenRegistration, TheStateTablesNameTheRoutines) {
  GameMachine m;
  // Dereferencing an entry yields the address stored in the machine, which is compared with the
  // address the function is registered under. The first and the last entry are checked, so a table
  // shifted by one row fails at both ends.
  EXPECT_EQ(*g_MapUpdateTable[0], GAME_FN_TYPE(MapScreen_UpdateOpening)::addr);
  EXPECT_EQ(*g_MapUpdateTable[19], GAME_FN_TYPE(MapScreen_UpdateLaunchFade)::addr);
  // Several states share one drawing routine, so these entries must be equal to each other. The
  // state is streamed into the message because the loop would otherwise not tell which entry
  // differs.
  for (s32 s : {9, 10, 11, 13}) EXPECT_EQ(*g_MapDrawTable[s], GAME_FN_TYPE(MapScreen_DrawStandard)::addr) << s;
  for (s32 s : {4, 5, 6}) EXPECT_EQ(*g_MapDrawTable[s], GAME_FN_TYPE(MapScreen_DrawStandardSite)::addr) << s;
  // Overlays for states 7 to 18 only, none for 8, 9, 12 and 13.
  for (s32 s = 0; s < kMapStates; ++s) {
    // The range 7 to 18 holds twelve states; without the four exceptions, eight have an overlay:
    // 7, 10, 11, 14, 15, 16, 17 and 18. The comparison works both ways, so an unexpected entry
    // fails just like one that is absent.
    const bool has = s >= 7 && s <= 18 && s != 8 && s != 9 && s != 12 && s != 13;
    EXPECT_EQ(*g_MapOverlayTable[s] != 0, has) << s;
  }
  // The table is indexed by the requested screen's number less 7, so screen 7 is entry 0 and
  // screen 21 is entry 14. The highest index used here, 25 - 7 = 18, fits its 20 bytes because an
  // entry takes one byte.
  EXPECT_EQ(*g_MapLeaveActions[21 - 7], kMapLeaveMovie);
  EXPECT_EQ(*g_MapLeaveActions[24 - 7], kMapLeaveWithRecord);
  EXPECT_EQ(*g_MapLeaveActions[25 - 7], kMapLeaveLoad);
  EXPECT_EQ(*g_MapLeaveActions[16 - 7], kMapLeavePlain);
  // The free mission's passes: A in 1..9, B in 2..4 and 6..8, C in 2..4 and 6.
  for (s32 s = 0; s < kGridSubStates; ++s) {
    // Sub-state 0 has an update routine although none of the three passes draws for it, so a
    // caller may rely on an update entry for every sub-state but has to expect zero in the pass
    // tables.
    EXPECT_NE(*g_FreeMissionUpdateTable[s], 0u) << s;
    EXPECT_EQ(*g_FreeMissionPassA[s] != 0, s >= 1) << s;
    EXPECT_EQ(*g_FreeMissionPassB[s] != 0, (s >= 2 && s <= 4) || (s >= 6 && s <= 8)) << s;
    EXPECT_EQ(*g_FreeMissionPassC[s] != 0, (s >= 2 && s <= 4) || s == 6) << s;
  }
  // Every mission's options lie in the option table.
  for (s32 mission = 0; mission < kGridMissions; ++mission) {
    // The row is copied out of the machine once, so both bounds below are tested on the same
    // values.
    const MapMissionRow row = *g_MapMissionRows[mission];
    EXPECT_GE(row.options, g_MapMissionOptions.addr) << mission;
    // An option takes 12 bytes, and the registered 504 bytes hold 42 of them. The end of a row's
    // run may equal the end of the table but not pass it: three options from byte 468 end at 504
    // and pass, while three from byte 480 would end at 516 and fail.
    EXPECT_LE(row.options + 12u * static_cast<u32>(row.optionCount),
              g_MapMissionOptions.addr + 12u * kMapMissionOptions)
        << mission;
  }
}

}  // namespace
