// Every function, copy and datum of the save machinery at its address under its name.
#include "game/save/game_save.h"
#include "game/save/profile_flow.h"
#include "game/save/replay_load.h"
#include "game/save/save.h"
#include "game/save/save_delete.h"
#include "game/save/name_entry.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Checks the save code's registration in three groups: functions that exist once, the header
// functions that exist as a copy for each save file, and the data with its names and sizes.
// Nothing of the game is run. Only what is listed here is checked, so a new function or datum
// needs its own entry, and a renamed or resized one needs its entry changed.
TEST(SaveRegistration, FunctionsCopiesAndData) {
  GameMachine m;
  // Each entry is a function that has a single address. The SaveHdr functions are left out because
  // one name stands for several addresses there; the loop over the modules below covers them.
  expect_functions_at({
      FUNCTION_AT(Step_Start),
      FUNCTION_AT(Step_Goto),
      FUNCTION_AT(Step_GotoWithParam),
      FUNCTION_AT(Step_Return),
      FUNCTION_AT(Step_Finish),
      FUNCTION_AT(Step_Update),
      FUNCTION_AT(Step_Draw),
      FUNCTION_AT(Save_InitWorkArea),
      FUNCTION_AT(SaveStep_End),
      FUNCTION_AT(SaveStep_ShowError),
      FUNCTION_AT(SaveStep_ShowCorrupt),
      FUNCTION_AT(SaveStep_ConfirmQuitSave),
      FUNCTION_AT(SaveStep_ConfirmQuitLoad),
      FUNCTION_AT(SaveStep_QuerySizes),
      FUNCTION_AT(SaveStep_DeleteFromList),
      FUNCTION_AT(Save_ApplyLoadedData),
      FUNCTION_AT(Save_DrawAccessIcon),
      FUNCTION_AT(SaveDlg_Run),
      FUNCTION_AT(MsgText_Draw),
      FUNCTION_AT(MsgText_Reset),
      FUNCTION_AT(Save_SystemFlowRun),
      FUNCTION_AT(Save_DeleteFlowRun),
      FUNCTION_AT(Save_DeleteAllStep),
      FUNCTION_AT(Name_CheckWords),
      FUNCTION_AT(Save_ConvertNameToLatin),
      FUNCTION_AT(Save_ConvertPlayerName),
      FUNCTION_AT(Save_ClearNameBlock),
      FUNCTION_AT(Save_AppendWideString),
      FUNCTION_AT(SysSave_ListStep),
      FUNCTION_AT(SysSave_FoundStep),
      FUNCTION_AT(SysSave_RelistStep),
      FUNCTION_AT(SysSave_ReadStep),
      FUNCTION_AT(SysSave_LoadedStep),
      FUNCTION_AT(SysSave_BrokenStep),
      FUNCTION_AT(SysSave_NoLoadStep),
      FUNCTION_AT(SysSave_ListLoadStep),
      FUNCTION_AT(SysSave_SizesStep),
      FUNCTION_AT(SysSave_NoSpaceStep),
      FUNCTION_AT(SysSave_NoSaveStep),
      FUNCTION_AT(SysSave_ReadErrorStep),
      FUNCTION_AT(SysSave_ListErrorStep),
      FUNCTION_AT(Save_GameFlowRun),
      FUNCTION_AT(Save_GameTaskRun),
      FUNCTION_AT(Save_CreateSaveTask),
      FUNCTION_AT(GameSave_Backup),
      FUNCTION_AT(GameSave_Restore),
      FUNCTION_AT(GameSave_FindStep),
      FUNCTION_AT(GameSave_ChooseStep),
      FUNCTION_AT(GameSave_OverwriteStep),
      FUNCTION_AT(GameSave_ListStep),
      FUNCTION_AT(GameSave_WriteStep),
      FUNCTION_AT(GameSave_DoneStep),
      FUNCTION_AT(GameSave_CloseStep),
      FUNCTION_AT(GameSave_NoProfileStep),
      FUNCTION_AT(GameSave_NotFoundStep),
      FUNCTION_AT(GameSave_QuitStep),
      FUNCTION_AT(GameSave_ProfileStep),
      FUNCTION_AT(GameSave_ErrorStep),
      FUNCTION_AT(Save_ProfileFlowRun),
      FUNCTION_AT(Save_ProfileNameStep),
      FUNCTION_AT(Profile_FadeInStep),
      FUNCTION_AT(Profile_LoadStep),
      FUNCTION_AT(Profile_FadeOutStep),
      FUNCTION_AT(Profile_LoadIconsStep),
      FUNCTION_AT(Profile_SaveStep),
      FUNCTION_AT(Profile_NoSpaceStep),
      FUNCTION_AT(Profile_QuitPromptStep),
      FUNCTION_AT(Profile_RetryPromptStep),
      FUNCTION_AT(Profile_CloseStep),
      FUNCTION_AT(Profile_NamePromptStep),
      FUNCTION_AT(Profile_EnterLongNameStep),
      FUNCTION_AT(Profile_CheckLongNameStep),
      FUNCTION_AT(Profile_EnterShortNameStep),
      FUNCTION_AT(Profile_CheckShortNameStep),
      FUNCTION_AT(Save_ProfileDraw),
      FUNCTION_AT(ReplayLoad_FlowRun),
      FUNCTION_AT(ReplayLoad_FadeInStep),
      FUNCTION_AT(ReplayLoad_LoadStep),
      FUNCTION_AT(ReplayLoad_FadeOutStep),
      FUNCTION_AT(Save_PushResourceLevel),
      FUNCTION_AT(Save_PopResourceLevel),
  });

  // The nine header functions at each save file's copy, under their own names.
  static constexpr const char* k_names[] = {"SaveHdr_SetFiles",  "SaveHdr_ClearFiles", "SaveHdr_LoadIconFiles",
                                            "SaveHdr_TotalSize", "SaveHdr_Checksum",   "SaveHdr_FormatPlayTime",
                                            "SaveHdr_GetText",   "SaveHdr_DrawText",   "SaveHdr_DrawIconLerp"};
  // Counts the copies that were really visited, so that the total can be checked after the loops.
  size_t copies = 0;
  // The same index is used for a module's addresses and for k_names, so the names must stay in the
  // order of the address table: index 0 is SaveHdr_SetFiles and index 8 is SaveHdr_DrawIconLerp.
  // Moving a name in one place only would make every module fail.
  for (const auto& module : k_SaveHdrFamily.modules)
    for (size_t op = 0; op < module.at.size(); ++op) {
      // A zero address means that the copy was not filled in. It stops the test here, before the
      // address is looked up, and the message gives the module and the function.
      ASSERT_NE(module.at[op], 0u) << module.name << " " << k_names[op];
      // Compares the text and not the pointers, and a null name fails instead of crashing. As this
      // only expects, one wrong copy does not hide the others.
      EXPECT_STREQ(func_name(module.at[op]), k_names[op]) << module.name;
      ++copies;
    }
  // Nine functions in each of five modules. Without the total, an empty family or a lost module
  // would pass, since the loops would simply check less. Adding a module raises it by nine.
  EXPECT_EQ(copies, 45u);
  // The plain name has to be found as well, apart from the copies' addresses: the loops above go
  // from address to name, this one goes from name to symbol.
  for (const char* name : k_names) EXPECT_NE(find_symbol(name), nullptr) << name;

  // Each entry gives the address, the name and the size in bytes, not in elements. For 16-bit text
  // the size includes the terminator: g_ProfileLongName has 34 bytes for 16 characters and a zero,
  // g_ProfileShortName 18 for 8 and a zero. The five step machines all have 64 bytes, and the four
  // pairs of file size and buffer tables have 20 bytes each. When a buffer changes, its size here
  // must change too, and so must the tests that rely on its length, such as the 127 characters
  // expected from the 256 bytes of g_ProfileOskDesc.
  expect_data_at({
      {g_SysSaveSteps.addr, "g_SysSaveSteps", 64},
      {g_DeleteSteps.addr, "g_DeleteSteps", 64},
      {g_NameFilterWords.addr, "g_NameFilterWords", 32},
      {k_NameFilterText.addr, "k_NameFilterText", 128},
      {k_NameFilterFragments.addr, "k_NameFilterFragments", 32},
      {k_NameHighCodes.addr, "k_NameHighCodes", 64},
      {g_ProfileIdentity.addr, "g_ProfileIdentity", 56},
      {g_SaveDlgProgress.addr, "g_SaveDlgProgress", 4},
      {g_SaveDlgOpen.addr, "g_SaveDlgOpen", 4},
      {g_SysSaveFileSizes.addr, "g_SysSaveFileSizes", 20},
      {g_SysSaveFileBuffers.addr, "g_SysSaveFileBuffers", 20},
      {g_GameSaveFileSizes.addr, "g_GameSaveFileSizes", 20},
      {g_GameSaveFileBuffers.addr, "g_GameSaveFileBuffers", 20},
      {g_ProfileFileSizes.addr, "g_ProfileFileSizes", 20},
      {g_ProfileFileBuffers.addr, "g_ProfileFileBuffers", 20},
      {g_SaveDlgFileSizes.addr, "g_SaveDlgFileSizes", 20},
      {g_SaveDlgFileBuffers.addr, "g_SaveDlgFileBuffers", 20},
      {k_SaveFileResNames.addr, "k_SaveFileResNames", 80},
      {k_SaveErrorMessages.addr, "k_SaveErrorMessages", 40},
      {k_SysSaveReadErrorMessages.addr, "k_SysSaveReadErrorMessages", 40},
      {k_SaveDlgHighlightRects.addr, "k_SaveDlgHighlightRects", 32},
      {k_SaveDlgHighlightColours.addr, "k_SaveDlgHighlightColours", 32},
      {g_GameSaveSteps.addr, "g_GameSaveSteps", 64},
      {g_GameSaveDetail.addr, "g_GameSaveDetail", 1024},
      {g_GameSaveReason.addr, "g_GameSaveReason", 4},
      {g_GameSaveProfileHandle.addr, "g_GameSaveProfileHandle", 4},
      {g_GameSaveBackupFlag.addr, "g_GameSaveBackupFlag", 4},
      {g_GameSaveBackup.addr, "g_GameSaveBackup", 289},
      {k_GameSaveErrorMessages.addr, "k_GameSaveErrorMessages", 40},
      {g_ProfileSteps.addr, "g_ProfileSteps", 64},
      {g_ProfileMenuWindow.addr, "g_ProfileMenuWindow", 4},
      {g_ProfileIconRatio.addr, "g_ProfileIconRatio", 4},
      {g_ProfileLongName.addr, "g_ProfileLongName", 34},
      {g_ProfileShortName.addr, "g_ProfileShortName", 18},
      {g_ProfileSfoTitle.addr, "g_ProfileSfoTitle", 128},
      {g_ProfileSfoDetail.addr, "g_ProfileSfoDetail", 1024},
      {g_ProfileBackup.addr, "g_ProfileBackup", 4},
      {g_ProfileSaveResult.addr, "g_ProfileSaveResult", 4},
      {g_ProfileOskDesc.addr, "g_ProfileOskDesc", 256},
      {g_ProfileOskOut.addr, "g_ProfileOskOut", 64},
      {g_ProfilePanelOpen.addr, "g_ProfilePanelOpen", 4},
      {g_ProfilePanelBlink.addr, "g_ProfilePanelBlink", 4},
      {k_ProfileSaveName.addr, "k_ProfileSaveName", 16},
      {k_ProfileIconRegion.addr, "k_ProfileIconRegion", 16},
      {k_ProfileMesResName.addr, "k_ProfileMesResName", 16},
      {k_ProfileSeparators.addr, "k_ProfileSeparators", 24},
      {k_ProfilePanelPack.addr, "k_ProfilePanelPack", 16},
      {k_ProfilePanelRects.addr, "k_ProfilePanelRects", 32},
      {k_ProfilePanelColours.addr, "k_ProfilePanelColours", 32},
      {g_SaveScrSteps.addr, "g_SaveScrSteps", 64},
      {g_SaveScrIconRatio.addr, "g_SaveScrIconRatio", 4},
      {g_ReplayLoadDone.addr, "g_ReplayLoadDone", 4},
  });
  // Two of the data have a second name at the same address: g_SaveReq is also g_SysDlg and
  // g_OskReq is also g_OskDlg. They are checked apart from the table above, where an entry has
  // room for one name only.
  expect_second_names({{g_SaveReq.addr, "g_SysDlg"}, {g_OskReq.addr, "g_OskDlg"}});
}

}  // namespace
