// The briefing's and the load-game screen's functions and data at their addresses under their
// names, and both screens' handlers at the words of a planted class table.
#include "game/engine/objects/object_services.h"
#include "game/frontend/briefing/briefing.h"
#include "game/frontend/load_game.h"
#include "runtime/core/recomp.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Ties each function and global to its address and name, so an entry that is moved, renamed or
// left out of the registration shows up here and not as a wrong call in a screen test. The machine
// is created first because the table checks at the end read its memory.
TEST(BriefingRegistration, EveryFunctionAndGlobalIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({
      FUNCTION_AT(Brief_Handler),           FUNCTION_AT(Brief_SetState),
      FUNCTION_AT(Brief_CloseWindows),      FUNCTION_AT(Brief_OpenMissionPanel),
      FUNCTION_AT(Brief_OpenCommandWindow), FUNCTION_AT(Brief_Exit),
      FUNCTION_AT(Brief_IntroState),        FUNCTION_AT(Brief_NarrationStartState),
      FUNCTION_AT(Brief_NarrationState),    FUNCTION_AT(Brief_MarkerBrowseState),
      FUNCTION_AT(Brief_WaitPanelClose),    FUNCTION_AT(Brief_MenuIntro),
      FUNCTION_AT(Brief_CommandPage),       FUNCTION_AT(Brief_DrawMap),
      FUNCTION_AT(Brief_DrawNarration),     FUNCTION_AT(Brief_DrawTargetView),
      FUNCTION_AT(Brief_DrawCommandHelp),   FUNCTION_AT(Brief_DrawHelpLine),
      FUNCTION_AT(Brief_DrawFrameBox),      FUNCTION_AT(LoadGame_FlowRun),
      FUNCTION_AT(LoadGame_StepList),       FUNCTION_AT(LoadGame_StepSearch),
      FUNCTION_AT(LoadGame_StepSlot),       FUNCTION_AT(LoadGame_StepConfirm),
      FUNCTION_AT(LoadGame_StepApply),      FUNCTION_AT(LoadGame_StepClosing),
      FUNCTION_AT(LoadGame_StepNothing),    FUNCTION_AT(LoadGame_StepNotFound),
      FUNCTION_AT(LoadGame_StepFailed),     FUNCTION_AT(Brief_MapViewHandler),
  });
  // Each row gives address, name and size in bytes. The 19 bytes of k_BriefExitActions are one per
  // exit code from 8 to 26.
  expect_data_at({
      {g_BriefIdleSave.addr, "g_BriefIdleSave", 8},
      {g_BriefCounts.addr, "g_BriefCounts", 20},
      {g_BriefTitleText.addr, "g_BriefTitleText", 64},
      {g_BriefValueTexts.addr, "g_BriefValueTexts", 80},
      {g_BriefSubtitle.addr, "g_BriefSubtitle", 68},
      {k_BriefShape.addr, "k_BriefShape", 168},
      {k_BriefOverlayTable.addr, "k_BriefOverlayTable", 40},
      {k_BriefCommandRows.addr, "k_BriefCommandRows", 36},
      {k_BriefExitActions.addr, "k_BriefExitActions", 19},
      {k_BriefTypeCategory.addr, "k_BriefTypeCategory", 9},
      {k_BriefMapNameFormat.addr, "k_BriefMapNameFormat", 32},
      {k_BriefHelpFile.addr, "k_BriefHelpFile", 32},
      {g_LoadFlow.addr, "g_LoadFlow", 64},
      {k_LoadGameShape.addr, "k_LoadGameShape", 8},
      {g_BriefMapViewNoted.addr, "g_BriefMapViewNoted", 1},
  });
  // The overlay table names the overlays; the exit table's three own actions.
  EXPECT_EQ(*k_BriefOverlayTable[kBriefCommand], GAME_FN_TYPE(Brief_DrawCommandHelp)::addr);
  // The exit state has no overlay, which the table expresses as a zero word.
  EXPECT_EQ(*k_BriefOverlayTable[kBriefExit], 0u);
  // The table begins at exit code 8, so a code's index is the code minus 8: 24 is entry 16, 25 is
  // entry 17 and 13 is entry 5.
  EXPECT_EQ(*k_BriefExitActions[24 - 8], kBriefExitSave);
  EXPECT_EQ(*k_BriefExitActions[25 - 8], kBriefExitLoad);
  EXPECT_EQ(*k_BriefExitActions[13 - 8], kBriefExitMap);
}

// A class table may hold handler words that differ from the addresses the functions are registered
// at. This checks that a lookup of such a word reaches the same function as a lookup of its own
// address.
TEST(BriefingRegistration, TheScreenHandlersStandAtTheirClassTableWords) {
  GameMachine m;
  const std::pair<s32, u32> screens[] = {{kBriefScreenId, GAME_FN_TYPE(Brief_Handler)::addr},
                                         {kLoadGameScreenId, GAME_FN_TYPE(LoadGame_FlowRun)::addr},
                                         {kBriefMapViewClass, GAME_FN_TYPE(Brief_MapViewHandler)::addr}};
  // The three screens get 0x1E039E00, 0x1E039E10 and 0x1E039E20, in the order of the array.
  u32 word = 0x1E039E00;  // free addresses, as the image's handlers would be
  for (const auto& [id, own] : screens) {
    g_ObjClassTable[id]->handler = ObjHandler(word);
    word += 16;
  }
  // The handler words have to be planted before this call, since it is the rebuild that picks them
  // up; the function registered here does nothing itself.
  m.function<void()>("rebuild", [](Game) {});  // the table is built again
  // Starts again at the first word, so the second loop meets the same pairs of screen and word as
  // the first.
  word = 0x1E039E00;
  for (const auto& [id, own] : screens) {
    // Comes before the comparison because two failed lookups would both be null and compare equal.
    ASSERT_NE(recomp_lookup(word), nullptr) << id;
    EXPECT_EQ(recomp_lookup(word), recomp_lookup(own)) << id;
    word += 16;
  }
}

}  // namespace
