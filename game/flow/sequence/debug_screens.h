// The sequence's development path: the direct mission start (the scene pack, then the mission
// configured and loaded level by level with its standing objects and the player), the scene
// select that fills its selection, and the sound test with its bank load. The state handlers
// are declared with the sequence (game/flow/sequence.h); here are their words and the game's
// data they read.
//
//   direct_start.cpp   Seq_SystemSetupState, Seq_LoadMission
//   scene_select.cpp   Seq_DebugSceneSelect, Seq_LoadCommonBanksState, Seq_SoundTestState
#pragma once
#include "game/flow/sequence.h"
#include "game/layer/provisional/movies.h"

// ---- the direct mission start --------------------------------------------------------------------

inline constexpr s32 kSeqLanguages = 7;
inline constexpr u32 kSeqFileNameRoom = 32;
// The file name formats: the scene pack (group); A (aircraft), B (aircraft, colour); C, D and F
// (group, mission); E (group, mission, language suffix); G (language suffix); a fixed file's
// language file (its name, the suffix).
GUEST_VAR(provisional::k_SeqScenePackFormat, char[kSeqFileNameRoom], k_SeqScenePackFormat);
GUEST_VAR(provisional::k_SeqAircraftFormat, char[kSeqFileNameRoom], k_SeqAircraftFormat);
GUEST_VAR(provisional::k_SeqAircraftColourFormat, char[kSeqFileNameRoom], k_SeqAircraftColourFormat);
GUEST_VAR(provisional::k_SeqMissionFormatC, char[kSeqFileNameRoom], k_SeqMissionFormatC);
GUEST_VAR(provisional::k_SeqMissionFormatD, char[kSeqFileNameRoom], k_SeqMissionFormatD);
GUEST_VAR(provisional::k_SeqMissionTextFormat, char[kSeqFileNameRoom], k_SeqMissionTextFormat);
GUEST_VAR(provisional::k_SeqMissionFormatF, char[kSeqFileNameRoom], k_SeqMissionFormatF);
GUEST_VAR(provisional::k_SeqTextFormat, char[kSeqFileNameRoom], k_SeqTextFormat);
GUEST_VAR(provisional::k_SeqFixedTextFormat, char[kSeqFileNameRoom], k_SeqFixedTextFormat);
// The language suffixes by Config_Language, and the three fixed files (the second and third
// loaded when the mission header's flags ask for them).
GUEST_VAR(provisional::k_SeqLanguageSuffixes, char[kSeqLanguages][4], k_SeqLanguageSuffixes);
GUEST_VAR(provisional::k_SeqCommonFile, char[kSeqFileNameRoom], k_SeqCommonFile);
GUEST_VAR(provisional::k_SeqExtraFileA, char[kSeqFileNameRoom], k_SeqExtraFileA);
GUEST_VAR(provisional::k_SeqExtraFileB, char[kSeqFileNameRoom], k_SeqExtraFileB);

inline constexpr u32 kSeqExtraFilesA = 0x100;  // the mission header's flags
inline constexpr u32 kSeqExtraFilesB = 0x200;

// ---- the scene select ---------------------------------------------------------------------------------

inline constexpr s32 kSceneSelectRows = 12;
inline constexpr s32 kSceneSelectValues = 8;
inline constexpr s32 kSceneSelectEditRows = 10;
inline constexpr u32 kSceneSelectLineRoom = 32;
GUEST_VAR(provisional::g_DebugSelectRow, s32, g_DebugSelectRow);
// The six words of the selection record, the stream number, the movie number.
GUEST_VAR(provisional::g_DebugSelectValues, s32[kSceneSelectValues], g_DebugSelectValues);
// The edit and action cases of each row: the game's two jump tables, here by case number.
enum SceneSelectEdit : u32 { kSelectEditNone, kSelectEditGroupCycle, kSelectEditValue };
enum SceneSelectAction : u32 {
  kSelectActionNone,
  kSelectActionStartSelection,
  kSelectActionFrontEnd,
  kSelectActionReset,
  kSelectActionIdle,
  kSelectActionSoundTest,
  kSelectActionPlayStream,
  kSelectActionPlayMovie,
};
GUEST_VAR(provisional::g_SceneSelectEditTable, u32[kSceneSelectEditRows], g_SceneSelectEditTable);
GUEST_VAR(provisional::g_SceneSelectActionTable, u32[kSceneSelectRows], g_SceneSelectActionTable);
// The line formats (rows 0 to 5, 8 and 9 take their value) and the cursor mark.
GUEST_VAR(provisional::k_SceneSelectLines, char[kSceneSelectRows][kSceneSelectLineRoom], k_SceneSelectLines);
GUEST_VAR(provisional::k_SceneSelectCursor, char[4], k_SceneSelectCursor);
GUEST_VAR(provisional::k_SceneSelectMovieFormat, char[16], k_SceneSelectMovieFormat);

// ---- the sound test ------------------------------------------------------------------------------

inline constexpr s32 kSoundTestBanks = 10;
inline constexpr s32 kSoundTestHelpLines = 5;
GUEST_VAR(provisional::g_SoundTestBank, s32, g_SoundTestBank);
GUEST_VAR(provisional::g_SoundTestNumber, s32, g_SoundTestNumber);
// The banks' sound counts, names (guest addresses) and modes (non-zero: played at a position).
GUEST_VAR(provisional::k_SoundTestCounts, s32[kSoundTestBanks], k_SoundTestCounts);
GUEST_VAR(provisional::g_CommonBankNames, u32[kSoundTestBanks], g_CommonBankNames);
GUEST_VAR(provisional::g_CommonBankModes, u8[kSoundTestBanks], g_CommonBankModes);
GUEST_VAR(provisional::k_CommonBankNameBlock, char[kSoundTestBanks][16], k_CommonBankNameBlock);
GUEST_VAR(provisional::k_CommonBankLastFile, char[kSeqFileNameRoom], k_CommonBankLastFile);  // bank 9's file
GUEST_VAR(provisional::k_SoundTestLines, char[2][kSceneSelectLineRoom], k_SoundTestLines);   // bank, number
GUEST_VAR(provisional::k_SoundTestHelp, char[kSoundTestHelpLines][kSceneSelectLineRoom], k_SoundTestHelp);
