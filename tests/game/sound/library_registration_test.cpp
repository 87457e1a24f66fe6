// Every function of the banks, the voice start, the plays and the voice fades stands at its
// guest address under its name, and the symbol table finds their globals and image data.
#include "game/sound/lib/banks.h"
#include "game/sound/lib/play.h"
#include "game/sound/lib/voice_fades.h"
#include "game/sound/lib/voice_start.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// Both halves of the check are plain lists, so nothing here walks the headers: a function or
// global added to the sound library stays uncovered until it gets a row. The function list is
// grouped by the module that declares it, and many entries come in pairs, a SndLib_ name beside
// its SndBankMgr_, SndDelayQueue_ or SndVoiceFades_ counterpart. When such a pair is renamed or
// moved, both entries need the change.
TEST(SoundLibraryRegistration, FunctionsAndDataAtTheirAddresses) {
  // The machine is not named again in this test. It lives until the closing brace, so the function
  // list, the debug print lookups and the data list are all checked while it exists.
  GameMachine m;
  // A function is listed by its identifier alone, while the data rows further down spell out
  // address, name and size. Moving a global therefore means editing its row here as well as its
  // declaration. The order of the entries follows the groups and carries no meaning for the check.
  expect_functions_at({
      // banks
      FUNCTION_AT(SndLib_RegisterBank), FUNCTION_AT(SndLib_UnloadLastBank), FUNCTION_AT(SndLib_QueryBank),
      FUNCTION_AT(SndLib_GetBankRecord), FUNCTION_AT(SndLib_Reset), FUNCTION_AT(SndLib_BankMgrCreate),
      FUNCTION_AT(SndLib_BankMgrCreateB), FUNCTION_AT(SndLib_BankMgrDestroy), FUNCTION_AT(SndLib_BankMgrDestroyB),
      FUNCTION_AT(SndBankMgr_Ctor), FUNCTION_AT(SndBankMgr_Dtor), FUNCTION_AT(SndLib_BankMgrRegister),
      FUNCTION_AT(SndBankMgr_Register), FUNCTION_AT(SndLib_BankMgrPop), FUNCTION_AT(SndBankMgr_Pop),
      FUNCTION_AT(SndLib_BankMgrPopAll), FUNCTION_AT(SndBankMgr_PopAll), FUNCTION_AT(SndLib_BankMgrGetRecord),
      FUNCTION_AT(SndBankMgr_GetRecord), FUNCTION_AT(SndLib_BankMgrCheckSlot), FUNCTION_AT(SndBankMgr_CheckSlot),
      FUNCTION_AT(SndLib_BankMgrEntryCount), FUNCTION_AT(SndBankMgr_EntryCount), FUNCTION_AT(SndLib_BankMgrFind),
      FUNCTION_AT(SndBankMgr_Find), FUNCTION_AT(SndLib_BankMgrGetEntry), FUNCTION_AT(SndBankMgr_GetEntry),
      FUNCTION_AT(SndLib_BankMgrGetFlag), FUNCTION_AT(SndBankMgr_GetFlag), FUNCTION_AT(SndLib_DebugPrint),
      // voice start
      FUNCTION_AT(SndLib_StartVoice), FUNCTION_AT(SndLib_StartEntry), FUNCTION_AT(SndLib_StartLinks),
      FUNCTION_AT(SndLib_StartLink), FUNCTION_AT(SndLib_EntryLinkOf), FUNCTION_AT(SndLib_EntryDelayOf),
      FUNCTION_AT(SndLib_FillVoiceRef), FUNCTION_AT(SndLib_FillVoiceRefSerial), FUNCTION_AT(SndLib_ApplyVariation),
      FUNCTION_AT(SndLib_CentsToRatio), FUNCTION_AT(SndLib_Random), FUNCTION_AT(SndLib_VoiceSetParams),
      FUNCTION_AT(SndLib_VoiceSetVolume), FUNCTION_AT(SndLib_VoiceSetPan), FUNCTION_AT(SndLib_VoiceSetPitch),
      FUNCTION_AT(SndLib_VoiceSetPitchFactor),
      // the delayed-play queue
      FUNCTION_AT(SndLib_DelayCreate), FUNCTION_AT(SndLib_DelayDestroy), FUNCTION_AT(SndLib_DelayInit),
      FUNCTION_AT(SndLib_DelayDeinit), FUNCTION_AT(SndLib_DelayTick), FUNCTION_AT(SndDelayQueue_Tick),
      FUNCTION_AT(SndLib_DelayAddIfDelayed), FUNCTION_AT(SndLib_DelayAdd), FUNCTION_AT(SndLib_DelayUpdate),
      FUNCTION_AT(SndDelayQueue_Update), FUNCTION_AT(SndLib_DelayCancel), FUNCTION_AT(SndDelayQueue_Cancel),
      FUNCTION_AT(SndLib_DelayClear), FUNCTION_AT(SndDelayQueue_Clear), FUNCTION_AT(SndLib_DelayCount),
      FUNCTION_AT(SndDelayQueue_Count), FUNCTION_AT(SndLib_DelayStaticInit), FUNCTION_AT(SndLib_DelayStaticInitEntry),
      FUNCTION_AT(SndLib_DelayStaticFiniEntry), FUNCTION_AT(SndDelayQueue_Ctor), FUNCTION_AT(SndDelayQueue_CtorCopy),
      // plays and voice control
      FUNCTION_AT(SndLib_PlayByNumberPlain), FUNCTION_AT(SndLib_PlayByNumber), FUNCTION_AT(SndLib_PlayBySlot),
      FUNCTION_AT(SndLib_PlayBySlotParams), FUNCTION_AT(SndLib_PlayByNumberInGroup),
      FUNCTION_AT(SndLib_PlayByNumberInGroupParams), FUNCTION_AT(SndLib_PlayBySlotInGroup),
      FUNCTION_AT(SndLib_PlayBySlotInGroupParams), FUNCTION_AT(SndLib_StopVoiceRef), FUNCTION_AT(SndLib_IsVoiceDone),
      FUNCTION_AT(SndLib_SetVoiceVolume), FUNCTION_AT(SndLib_SetVoiceParamA), FUNCTION_AT(SndLib_SetVoiceParamB),
      FUNCTION_AT(SndLib_SetVoiceParams), FUNCTION_AT(SndLib_GetVoiceVolume), FUNCTION_AT(SndLib_GetVoiceParamA),
      FUNCTION_AT(SndLib_GetVoiceParamB), FUNCTION_AT(SndLib_StopLimitGroup), FUNCTION_AT(SndLib_StopAllLimitGroups),
      FUNCTION_AT(SndLib_GetLimitGroupFree), FUNCTION_AT(SndLib_GetLimitGroupSize), FUNCTION_AT(SndLib_GetVoiceStates),
      // voice fades
      FUNCTION_AT(SndLib_VoiceFade), FUNCTION_AT(SndVoiceFades_Fade), FUNCTION_AT(SndLib_VoiceFadeOutStop),
      FUNCTION_AT(SndVoiceFades_FadeOutStop), FUNCTION_AT(SndLib_VoiceFadeCancel), FUNCTION_AT(SndVoiceFades_Cancel),
      FUNCTION_AT(SndLib_VoiceFadeTick), FUNCTION_AT(SndVoiceFades_Tick), FUNCTION_AT(SndLib_PlayByNumberFadeIn),
      FUNCTION_AT(SndVoiceFades_PlayByNumberFadeIn), FUNCTION_AT(SndLib_PlayByNumberParamsFadeIn),
      FUNCTION_AT(SndVoiceFades_PlayByNumberParamsFadeIn), FUNCTION_AT(SndLib_PlayBySlotFadeIn),
      FUNCTION_AT(SndVoiceFades_PlayBySlotFadeIn), FUNCTION_AT(SndLib_PlayBySlotParamsFadeIn),
      FUNCTION_AT(SndVoiceFades_PlayBySlotParamsFadeIn),
  });
  // The second copy of the debug print answers to the first's name.
  const u32 copy = GAME_FN_TYPE(SndLib_DebugPrintCopy)::addr;
  // The copy has an address of its own but no name of its own, which is why it is looked up here
  // and left out of the list above. An index of -1 means that no function is known at the address,
  // so this check separates a missing function from one that is merely named differently.
  EXPECT_NE(func_index(copy), -1);
  // The lookup goes from address to name and must give SndLib_DebugPrint, not the
  // SndLib_DebugPrintCopy identifier that the C++ side uses.
  EXPECT_STREQ(func_name(copy), "SndLib_DebugPrint");
  // Each row is address, name and size in bytes; the message text is listed with size 0. Several
  // neighbours touch, so a wrong size would run into the next global: the queue object at
  // 0x08b97eb0 with 2564 (0xA04) bytes ends at 0x08b988b4, where g_SndLinkDepth starts, and its 4
  // bytes end where g_SndVoiceFades starts. The eight play constants from 0x08a4d134 to 0x08a4d150
  // lie 4 bytes apart, and the manager fixture relies on that when it fills them with one loop
  // from the first address.
  expect_data_at({
      {0x08b96590, "g_SndBankManager", 4},
      {0x08a4d17c, "k_SndPitchMultiplier", 4},
      {0x08a4d180, "k_SndPitchDivisor", 4},
      {0x08a4d184, "k_SndPitchAddend", 4},
      {0x08a4d15c, "k_SndBankFullMessage", 0},
      {0x08b97eac, "g_SndDelayQueue", 4},
      {0x08b97eb0, "g_SndDelayQueueObj", 2564},
      {0x08a647c4, "g_SndSerial", 4},
      {0x08b98abc, "g_SndRandomSeed", 4},
      {0x08b988b4, "g_SndLinkDepth", 4},
      {0x08a4d258, "k_SndRatioAtZero", 4},
      {0x08a4d25c, "k_SndRatioMax", 4},
      {0x08a4d260, "k_SndRatioDivisor", 4},
      {0x08a4d264, "k_SndRatioBase", 4},
      {0x08a4d268, "k_SndPitchTwo31A", 4},
      {0x08a4d26c, "k_SndPitchTwo31B", 4},
      {0x08a4d270, "k_SndNoMaxVolume", 4},
      {0x08a4d274, "k_SndVolumeDivisor", 4},
      {0x08a4d278, "k_SndStartTwo31", 4},
      {0x08a4d27c, "k_SndStartLevelScale", 4},
      {0x08a4d280, "k_SndLinkVolumeFactor", 4},
      {0x08a4d134, "k_SndPlayByNumberPlainVolume", 4},
      {0x08a4d138, "k_SndPlayByNumberFactor", 4},
      {0x08a4d13c, "k_SndPlayBySlotVolume", 4},
      {0x08a4d140, "k_SndPlayBySlotParamsFactor", 4},
      {0x08a4d144, "k_SndPlayByNumberInGroupVolume", 4},
      {0x08a4d148, "k_SndPlayByNumberInGroupParamsFactor", 4},
      {0x08a4d14c, "k_SndPlayBySlotInGroupVolume", 4},
      {0x08a4d150, "k_SndPlayBySlotInGroupParamsFactor", 4},
      {0x08b988b8, "g_SndVoiceFades", 512},
  });
}

}  // namespace
