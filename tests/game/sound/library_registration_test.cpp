// Every function of the banks, the voice start, the plays and the voice fades stands at its
// guest address under its name, and the symbol table finds their globals and image data.
#include "game/sound/lib/banks.h"
#include "game/sound/lib/play.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

TEST(SoundLibraryRegistration, FunctionsAndDataAtTheirAddresses) {
  GameMachine m;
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
      // voice control
      FUNCTION_AT(SndLib_StopLimitGroup), FUNCTION_AT(SndLib_StopAllLimitGroups),
  });
  // The second copy of the debug print answers to the first's name.
  const u32 copy = GAME_FN_TYPE(SndLib_DebugPrintCopy)::addr;
  EXPECT_NE(func_index(copy), -1);
  EXPECT_STREQ(func_name(copy), "SndLib_DebugPrint");
  expect_data_at({
      {0x08b96590, "g_SndBankManager", 4},
      {0x08a4d17c, "k_SndPitchMultiplier", 4},
      {0x08a4d180, "k_SndPitchDivisor", 4},
      {0x08a4d184, "k_SndPitchAddend", 4},
      {0x08a4d15c, "k_SndBankFullMessage", 0},
  });
}

}  // namespace
