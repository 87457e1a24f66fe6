// Every function of the configuration, progress and input code stands at its guest address
// under its name, and the mod symbol table finds it by that name.
#include <cstring>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// The argument is handed straight on to FUNCTION_AT, so each row is written as a bare function
// name with no address or string beside it. The macro is undefined right after the table and
// cannot leak into the tests below.
#define ENTRY(fn) FUNCTION_AT(fn)
// The rows stand in four groups, and the first test states the size of each group, so adding or
// removing a row means changing the matching number there. Being constexpr, the table is built at
// compile time, so each row has to be a constant expression.
constexpr FunctionAt k_functions[] = {
    // procedures of the configuration block
    ENTRY(Config_InitFromSystem),
    ENTRY(Config_SetDefaults),
    ENTRY(Config_ResetPlayerSetup),
    ENTRY(Config_ResetProgress),
    ENTRY(Config_InitCampaignBlock),
    ENTRY(Config_TickClock),
    ENTRY(Config_CopyBlock96),
    ENTRY(Config_ClearWord280),
    ENTRY(Config_ClearShort284),
    ENTRY(Config_ClearShort288),
    ENTRY(Config_ClearShort290),
    ENTRY(Config_ClearShort292),
    ENTRY(Config_ClearShort294),
    ENTRY(Config_ResetByte296),
    ENTRY(Config_ClearWord300),
    // one-field accessors
    ENTRY(Config_GetPlayMode),
    ENTRY(Config_SetPlayMode),
    ENTRY(Config_GetDifficulty),
    ENTRY(Config_GetByte322),
    ENTRY(Config_SetByte325),
    ENTRY(Config_GetByte327),
    ENTRY(Config_SetByte327),
    ENTRY(Config_GetMissionId),
    ENTRY(Config_SetMissionId),
    ENTRY(Config_GetByte329),
    ENTRY(Config_SetByte329),
    ENTRY(Config_CurrentAircraft),
    ENTRY(Config_SetAircraft),
    ENTRY(Config_CurrentColour),
    ENTRY(Config_SetColour),
    ENTRY(Config_Language),
    ENTRY(Config_GetByte333),
    ENTRY(Config_SetByte333),
    ENTRY(Config_SetByte335),
    ENTRY(Config_GetFlag336),
    ENTRY(Config_SetFlag336),
    ENTRY(Config_GetByte337),
    ENTRY(Config_GetWord338),
    ENTRY(Config_GetByte340),
    ENTRY(Config_ClearSessionWord),
    ENTRY(Config_SetSessionWord),
    ENTRY(Config_GetShort288),
    ENTRY(Config_GetShort290),
    ENTRY(Config_GetShort292),
    ENTRY(Config_GetByte7052),
    ENTRY(Config_SetByte7052),
    ENTRY(Config_GetByte7053),
    ENTRY(Config_SetByte7053),
    ENTRY(Config_GetByte7054),
    ENTRY(Config_SetByte7054),
    ENTRY(Config_GetByte7055),
    ENTRY(Config_SetByte7055),
    ENTRY(Config_GetByte7056),
    ENTRY(Config_SetByte7056),
    ENTRY(Config_GetByte7057),
    ENTRY(Config_SetByte7057),
    ENTRY(Config_GetByte7058),
    ENTRY(Config_SetByte7058),
    ENTRY(Config_GetMusicVolume),
    ENTRY(Config_SetMusicVolume),
    ENTRY(Config_GetByte7060),
    ENTRY(Config_SetByte7060),
    ENTRY(Config_GetByte7061),
    ENTRY(Config_SetByte7061),
    ENTRY(Config_GetOptionByte7062),
    ENTRY(Config_SetOptionByte7062),
    ENTRY(Config_SetOptionByte7064),
    ENTRY(Config_GetOptionGrid),
    ENTRY(Config_SetOptionGrid),
    ENTRY(Config_GetAircraftOption),
    ENTRY(Config_TestUnlock),
    ENTRY(Config_SetUnlock),
    ENTRY(Config_ClearUnlock),
    ENTRY(Rec_GetHead),
    // unlocks and mission progress
    ENTRY(Config_TestUnlockId),
    ENTRY(Config_SetUnlockBit6088),
    ENTRY(Config_SetUnlockBit7016),
    ENTRY(Config_ClearNewUnlocks),
    ENTRY(Config_QueueUnlock),
    ENTRY(Config_GetNewUnlockCount),
    ENTRY(Config_GetNewUnlockId),
    ENTRY(Config_ApplyNewUnlocks),
    ENTRY(Config_BeginMissionRecord),
    ENTRY(Config_CommitMissionRecord),
    ENTRY(Config_UpdateProgress),
    ENTRY(Config_AwardMission),
    ENTRY(Config_AccumulateStats),
    // controller input
    ENTRY(Input_StateCtor),
    ENTRY(Input_StateDtor),
    ENTRY(VLM_Input_Init),
    ENTRY(VLM_Input_SampleAndProcess),
    ENTRY(VLM_Input_EdgeTrigger),
    ENTRY(VLM_Input_AutoRepeat_24_8_FRAMES),
    ENTRY(Input_GetPadRecord),
    ENTRY(Input_GetMask),
    ENTRY(Input_EnableAll),
    ENTRY(Input_DisableAll),
    ENTRY(Input_ReturnTrue),
    ENTRY(Input_ReturnTrue2),
    ENTRY(Input_EmptyMethod),
    ENTRY(Input_IsConfirmPressed),
    ENTRY(Input_IsBackPressed),
    ENTRY(Input_IsConfirmPressedRaw),
    ENTRY(Input_IsBackPressedRaw),
};
#undef ENTRY

// The size is checked before the rows because a loop over a table cannot notice a row that is
// gone: a deleted entry would simply no longer be tested.
TEST(ConfigInputRegistration, EveryFunctionIsAtItsAddressAndFoundByName) {
  GameMachine m;
  // The terms follow the table's groups in order: 15 procedures, 59 accessors, 13 for unlocks and
  // progress, 17 for input, 104 in total. Dropping one accessor leaves 103 and fails here. Only
  // the total is compared, so a row moved between groups, or one replaced by a repeat of another,
  // still passes this line. A mismatch does not stop the test, and the rows present are still
  // checked.
  EXPECT_EQ(std::size(k_functions), 15u + 59u + 13u + 17u);
  expect_functions_at(k_functions);
  // The globals and image data.
  expect_data_at({{0x08a80af4, "g_Config", 7400},
                  {0x08a6b34c, "g_Input", 756},
                  {0x08a4b484, "k_ConfigOptionBlock", 16},
                  {0x08a4b4bc, "k_ConfigDifficultyMultipliers", 16},
                  {0x08a4b494, "g_ConfigLanguageTable", 40},
                  {0x08a4bb4c, "k_InputStickDivisor", 4},
                  {0x08a4bb50, "k_InputStickFactor", 4},
                  {0x08a7c930, "g_SoundManager", 14844}});
}

// One address can carry more than one name, so this looks for a particular pair of address and
// name in the alias list.
TEST(ConfigInputRegistration, TheSoundCallKeepsItsOtherName) {
  // Starting from false makes an empty alias list fail the test.
  bool listed = false;
  // Matches accumulate with |=, so a later alias that differs cannot undo an earlier hit. The
  // address is compared first, and strcmp runs only on aliases of that address. It compares the
  // characters, since == on two C strings would compare pointers. The question mark is part of the
  // name and has to match too.
  for (const FuncAlias& a : func_aliases()) listed |= a.addr == 0x089f6924 && std::strcmp(a.name, "Sfx_Trigger?") == 0;
  EXPECT_TRUE(listed);
}

}  // namespace
