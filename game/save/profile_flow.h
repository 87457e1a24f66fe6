// The profile: the identity at the head of the progress block (the console's address and the
// clock tick at its creation, a long and a short name). As a front-end screen the profile flow
// offers to load the profile or to make a new one; as a sub-task of the game save it makes and
// saves one (user word 1), saves the current one (2) or ends at once (3), and leaves its outcome
// in g_ProfileSaveResult. The two names are typed on the on-screen keyboard into a panel and
// must pass the word filter.
#pragma once
#include "game/layer/provisional/save_flows.h"
#include "game/save/save.h"

GUEST_VAR(provisional::g_ProfileSteps, StepMachine, g_ProfileSteps);
GUEST_VAR(provisional::g_ProfileMenuWindow, u32, g_ProfileMenuWindow);  // the menu window's handle
GUEST_VAR(provisional::g_ProfileIconRatio, f32, g_ProfileIconRatio);    // the access indicator's
inline constexpr u32 kProfileLongChars = 16, kProfileShortChars = 8;
GUEST_VAR(provisional::g_ProfileLongName, u16[kProfileLongChars + 1], g_ProfileLongName);
GUEST_VAR(provisional::g_ProfileShortName, u16[kProfileShortChars + 1], g_ProfileShortName);
GUEST_VAR(provisional::g_ProfileSfoTitle, char[128], g_ProfileSfoTitle);     // UTF-8 save-data title
GUEST_VAR(provisional::g_ProfileSfoDetail, char[1024], g_ProfileSfoDetail);  // UTF-8 detail text
GUEST_VAR(provisional::g_ProfileBackup, u32, g_ProfileBackup);               // the live block's copy during a save
// 0 no save attempted, 1 a save request started, 2 saved.
GUEST_VAR(provisional::g_ProfileSaveResult, s32, g_ProfileSaveResult);
inline constexpr s32 kProfileNoSave = 0, kProfileSaving = 1, kProfileSaved = 2;
// The keyboard's description and output, UTF-16.
GUEST_VAR(provisional::g_ProfileOskDesc, u16[128], g_ProfileOskDesc);
GUEST_VAR(provisional::g_ProfileOskOut, u16[32], g_ProfileOskOut);
// The name panel: its frame's open ratio and the cursor's blink counter.
GUEST_VAR(provisional::g_ProfilePanelOpen, f32, g_ProfilePanelOpen);
GUEST_VAR(provisional::g_ProfilePanelBlink, s32, g_ProfilePanelBlink);

// Chosen: the name a new profile is saved under, the save-icon region, the message resource, the detail text's three separators
// (UTF-16, 8 bytes each), the panel's pack and its two rectangles (x0, y0, x1, y1) and colours.
GUEST_VAR(provisional::k_ProfileSaveName, char[16], k_ProfileSaveName);
GUEST_VAR(provisional::k_ProfileIconRegion, char[16], k_ProfileIconRegion);
GUEST_VAR(provisional::k_ProfileMesResName, char[16], k_ProfileMesResName);
GUEST_VAR(provisional::k_ProfileSeparators, u16[3][4], k_ProfileSeparators);
GUEST_VAR(provisional::k_ProfilePanelPack, char[16], k_ProfilePanelPack);
GUEST_VAR(provisional::k_ProfilePanelRects, f32[2][4], k_ProfilePanelRects);
GUEST_VAR(provisional::k_ProfilePanelColours, Vec4[2], k_ProfilePanelColours);
inline constexpr f32 kProfilePanelStep = 0.125f, kProfilePanelMax = 1.0f, kProfilePanelRowHeight = 24.0f;
inline constexpr f32 kProfileFadeRate = 0.0625f, kProfileFadeMax = 1.0f, kProfileFadeEnd = 1.0f;
inline constexpr f32 kProfileFadeStart = 1.0f;
inline constexpr f32 kProfileDepth = 10.0f;

// The machine's words.
inline constexpr u32 kProfilePanelState = 0;  // flow word A0 (+20)
inline constexpr u32 kProfileMode = 3;        // flow word A3 (+32)
inline constexpr s32 kProfileModeMenu = 0, kProfileModeNewAndSave = 1, kProfileModeSaveCurrent = 2, kProfileModeEnd = 3;
enum ProfilePanelState : s32 {
  kPanelClosed,
  kPanelOpening,
  kPanelLongRow,
  kPanelShortRow,
  kPanelNoRow,
  kPanelClosing,
};
inline constexpr s32 kProfileClass = 18;  // the flow's class id, as a sub-task is spawned
inline constexpr s8 kProfileNextScreen = 7;
inline constexpr s32 kProfileMenuWindowId = 68;
inline constexpr u32 kProfileMenuInputActive = 0x10000;
inline constexpr s32 kProfileListCount = 5;
inline constexpr u32 kProfileBackupOffset = 10728;  // in the request's work buffer

// The flow's handler (class 18).
GAME_FN(provisional::Save_ProfileFlowRun, Save_ProfileFlowRun, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Save_ProfileFlowRun);

// The flow's steps.
GAME_FN(provisional::Save_ProfileNameStep, Save_ProfileNameStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Save_ProfileNameStep);
GAME_FN(provisional::Profile_FadeInStep, Profile_FadeInStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Profile_FadeInStep);
GAME_FN(provisional::Profile_LoadStep, Profile_LoadStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Profile_LoadStep);
GAME_FN(provisional::Profile_FadeOutStep, Profile_FadeOutStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Profile_FadeOutStep);
GAME_FN(provisional::Profile_LoadIconsStep, Profile_LoadIconsStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Profile_LoadIconsStep);
GAME_FN(provisional::Profile_SaveStep, Profile_SaveStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Profile_SaveStep);
GAME_FN(provisional::Profile_NoSpaceStep, Profile_NoSpaceStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Profile_NoSpaceStep);
GAME_FN(provisional::Profile_QuitPromptStep, Profile_QuitPromptStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Profile_QuitPromptStep);
GAME_FN(provisional::Profile_RetryPromptStep, Profile_RetryPromptStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Profile_RetryPromptStep);
GAME_FN(provisional::Profile_CloseStep, Profile_CloseStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Profile_CloseStep);

// The name steps.
GAME_FN(provisional::Profile_NamePromptStep, Profile_NamePromptStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Profile_NamePromptStep);
GAME_FN(provisional::Profile_EnterLongNameStep, Profile_EnterLongNameStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Profile_EnterLongNameStep);
GAME_FN(provisional::Profile_CheckLongNameStep, Profile_CheckLongNameStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Profile_CheckLongNameStep);
GAME_FN(provisional::Profile_EnterShortNameStep, Profile_EnterShortNameStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Profile_EnterShortNameStep);
GAME_FN(provisional::Profile_CheckShortNameStep, Profile_CheckShortNameStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(Profile_CheckShortNameStep);

// The name panel: pass 0 opens and closes it, pass 1 draws it.
GAME_FN(provisional::Save_ProfileDraw, Save_ProfileDraw, void, StepMachineP machine, u32 pass);

// Message `number` of the save screens' message resource as UTF-16 in `units` units at most,
// its terminator included; `out` is left as it was when the message is missing.
void profile_decode_message(Game g, s32 number, Ptr<u16> out, u32 units);
inline constexpr u16 kProfileNoMessage = 0xFFFF;  // no decoded text: the decoder wrote nothing
