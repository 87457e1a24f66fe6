// The replay save file: the save image's header, its byte sum and the match block of a
// multiplayer recording; the save dialog the replay player opens over a paused replay, a step
// machine of four steps of its own and the save screens' shared steps.
#pragma once
#include "game/engine/resources/res_registry.h"
#include "game/replay/replay_stream.h"
#include "game/save/save.h"

// The header at the start of the save image; every byte not named is zero.
struct GUEST_RECORD ReplaySaveHeader {
  u32 byte_sum;       // +0   the sum of the image's bytes from +4, each unsigned
  u32 last_frame;     // +4   the sequence number of the last recorded frame
  u32 first_record;   // +8   the first record to play, from the image's start
  u8 mode_select;     // +12  configuration byte 327
  u8 mission;         // +13
  u8 aircraft;        // +14
  u8 colour;          // +15
  u8 match[256];      // +16  "USE." and the match's resource data in multiplayer, else zero
  u32 mission_flags;  // +272
  u8 byte333;         // +276
  u8 byte329;         // +277
  u8 special_kind;    // +278 configuration byte 340
  u8 _279[232];
  u8 end_marker;  // +511 kReplaySaveEndMarker
};
GUEST_LAYOUT(ReplaySaveHeader, 512, (byte_sum, 0), (last_frame, 4), (first_record, 8), (mode_select, 12), (mission, 13),
             (aircraft, 14), (colour, 15), (match, 16), (mission_flags, 272), (byte333, 276), (byte329, 277),
             (special_kind, 278), (end_marker, 511));
inline constexpr u8 kReplaySaveEndMarker = '#';
inline constexpr s32 kReplayMultiplayerMode = 2;

// The multiplayer match's resource data, three blocks the match block copies.
GUEST_VAR(0x08aa9974, u8[24], g_NetMatchResData);
GUEST_VAR(0x08aa998c, u8[168], g_NetMatchResSlots);
GUEST_VAR(0x08aa9a34, u8[32], g_NetMatchResNames);

// 0 idle, 1 requested, 2 running.
GUEST_VAR(provisional::g_ReplaySaveDialog, s32, g_ReplaySaveDialog);

// The match block at header +16.
GAME_FN(provisional::ReplaySave_WriteMatchBlock, ReplaySave_WriteMatchBlock, void, Ptr<u8> dst);
GAME_FN(provisional::ReplaySave_ReadMatchBlock, ReplaySave_ReadMatchBlock, void, Ptr<const u8> src);
// Fills the header from the recording (its byte sum last).
GAME_FN(provisional::ReplaySave_WriteHeader, ReplaySave_WriteHeader, void);
// The byte sum of the image from +4; 1 when the image's sum and end marker are right.
GAME_FN(provisional::ReplaySave_ByteSum, ReplaySave_ByteSum, u32, u32 image, u32 size);
GAME_FN(provisional::ReplaySave_ImageValid, ReplaySave_ImageValid, s32);

// ---- the save dialog ------------------------------------------------------------------------

// The dialog's machine and the save-data texts it builds (UTF-8). The file's save file set is
// g_ReplaySaveFileSizes and g_ReplaySaveFileBuffers (game/save/save.h), its save-header copies
// the family's kSaveHdrReplay row.
GUEST_VAR(provisional::g_ReplaySaveSteps, StepMachine, g_ReplaySaveSteps);
inline constexpr u32 kReplaySaveTitleBytes = 128;
inline constexpr u32 kReplaySaveDetailBytes = 1024;
GUEST_VAR(provisional::g_ReplaySaveTitle, char[kReplaySaveTitleBytes], g_ReplaySaveTitle);
GUEST_VAR(provisional::g_ReplaySaveDetail, char[kReplaySaveDetailBytes], g_ReplaySaveDetail);

// Called by the replay controller once a frame while the state is non-zero (1 requested, 2
// running), and by the replay overlay each frame to draw it.
GAME_FN(provisional::ReplaySave_DialogStep, ReplaySave_DialogStep, void, Ptr<s32> state);
GAME_FN(provisional::ReplaySave_DialogDraw, ReplaySave_DialogDraw, void, Ptr<s32> state);

// The steps: the save prompt, loading the icon files, building the texts, header and request
// and waiting for the save, and the not-enough-space message.
GAME_FN(provisional::ReplaySave_StepPrompt, ReplaySave_StepPrompt, void, StepMachineP machine, s32 pass);
GAME_FN(provisional::ReplaySave_StepLoadIcons, ReplaySave_StepLoadIcons, void, StepMachineP machine, s32 pass);
GAME_FN(provisional::ReplaySave_Build, ReplaySave_Build, void, StepMachineP machine, s32 pass);
GAME_FN(provisional::ReplaySave_StepNoSpace, ReplaySave_StepNoSpace, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(ReplaySave_StepPrompt);
GAME_REACHED_BY_ADDRESS(ReplaySave_StepLoadIcons);
GAME_REACHED_BY_ADDRESS(ReplaySave_Build);
GAME_REACHED_BY_ADDRESS(ReplaySave_StepNoSpace);
GAME_FN(0x08858a84, ReplaySave_DialogActive, s32);

// Messages of the replay save's message file, and the MMES strings of its texts.
inline constexpr s32 kReplaySaveMesPrompt = 5554;
inline constexpr s32 kReplaySaveMesNoSpace = 5555;
inline constexpr s32 kReplaySaveMesNoSpaceLarge = 5565;
inline constexpr s32 kReplaySaveMesTitle = 5571;
inline constexpr s32 kReplaySaveMesDetailEnd = 5511;
inline constexpr s32 kReplaySaveMesNoName = 5575;
inline constexpr s32 kReplaySaveMissionStrings = 727;   // + campaign index
inline constexpr s32 kReplaySaveAircraftStrings = 762;  // + aircraft index
inline constexpr s32 kReplaySaveNoSpaceResult = static_cast<s32>(0x80110383);
inline constexpr s32 kReplaySaveSmallNeed = 736;  // the space query's word +1780 below it: message 5555
inline constexpr s32 kReplaySaveListCount = 32;
inline constexpr u32 kReplaySaveBattleModeCount = 6;
inline constexpr u32 kReplaySaveSpecialPackCount = 11;
inline constexpr u32 kReplaySaveTextBytes = 64;    // the name, mission and aircraft texts (UTF-16)
inline constexpr u32 kReplaySaveDetailWide = 512;  // the detail as it is built (UTF-16)
inline constexpr u32 kReplaySaveNameField1 = 788;  // g_Config: the 20-byte name
inline constexpr u32 kReplaySaveNameField2 = 808;  // g_Config: the 12-byte name
inline constexpr u32 kReplaySaveNameBytes1 = 20, kReplaySaveNameBytes2 = 12;

// Chosen: the message file and its resource, the common and per-mission save packs (the
// pack-name format takes the mode-select byte and the mission id; the special missions' own
// packs follow the pairs of kReplaySaveSpecialPairs), the separators A, B and C of the detail
// text (UTF-16), the date format (year, month, day, hour, minute, second), the battle modes'
// MMES strings, the savedata names (save name, save-name format, data file) and the dialog's
// depth.
GUEST_VAR(provisional::k_ReplaySaveMesSource, char[16], k_ReplaySaveMesSource);
GUEST_VAR(provisional::k_ReplaySaveMesResource, char[16], k_ReplaySaveMesResource);
GUEST_VAR(provisional::k_ReplaySaveCommonPack, char[16], k_ReplaySaveCommonPack);
GUEST_VAR(provisional::k_ReplaySavePackFormat, char[16], k_ReplaySavePackFormat);
GUEST_VAR(provisional::k_ReplaySaveSpecialPacks, char[kReplaySaveSpecialPackCount][16], k_ReplaySaveSpecialPacks);
GUEST_VAR(provisional::k_ReplaySaveSeparators, u16[3][4], k_ReplaySaveSeparators);
GUEST_VAR(provisional::k_ReplaySaveDateFormat, char[32], k_ReplaySaveDateFormat);
GUEST_VAR(provisional::k_ReplaySaveBattleModes, s32[kReplaySaveBattleModeCount], k_ReplaySaveBattleModes);
GUEST_VAR(provisional::k_ReplaySaveName, char[16], k_ReplaySaveName);
GUEST_VAR(provisional::k_ReplaySaveNameFormat, char[16], k_ReplaySaveNameFormat);
GUEST_VAR(provisional::k_ReplaySaveFileName, char[16], k_ReplaySaveFileName);
inline constexpr f32 kReplaySaveDepth = 10.0f;

// The (mode-select byte, mission id) pairs of special missions with a save pack of their own,
// in the order of k_ReplaySaveSpecialPacks.
struct ReplaySavePackPair {
  s32 mode, mission;
};
inline constexpr ReplaySavePackPair kReplaySaveSpecialPairs[kReplaySaveSpecialPackCount] = {
    {2, 1}, {2, 2}, {2, 3}, {0, 16}, {0, 17}, {0, 20}, {0, 21}, {0, 25}, {0, 26}, {0, 27}, {0, 28}};

// The resource level opened and dropped around the icon loads is the save flows' (save.h). The
// battle mode being played comes from the match rules (game/multiplayer/setup/match_setup.h).
