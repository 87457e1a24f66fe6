// The save machinery every save flow shares: the save image (the game's progress block as it
// is stored, with a checksum and a format marker), the save-header functions each save source
// file carries a copy of, the shared steps, applying a loaded image, the access indicator, the
// three-slot dialog, the profile banner and the system-data flow that loads the save at
// start-up.
#pragma once
#include <cstddef>

#include "game/engine/config/config.h"
#include "game/engine/objects/object_manager.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/sysdlg/osk_request.h"
#include "game/engine/sysdlg/save_request.h"
#include "game/engine/timing/frame_timer.h"
#include "game/layer/family.h"
#include "game/layer/provisional/replay_recording.h"
#include "game/save/step_machine.h"

// The utilities' requests under the names the save flows give them.
GUEST_VAR_ALIAS(g_SaveReq, g_SysDlg);
GUEST_VAR_ALIAS(g_OskReq, g_OskDlg);

// ---- the save image -------------------------------------------------------------------------

// The data file of a save: GameConfig +768..+7399 taken verbatim, so a field's offset here is
// its GameConfig offset less 768.
struct GUEST_RECORD SaveImage {
  u32 checksum;            // +0    byte sum of +4..+6631
  u8 console_address[6];   // +4    the console the profile was made on
  u8 _10[2];               // +10
  u64 creation_tick;       // +12   RTC tick at the profile's creation
  char long_name[20];      // +20
  char short_name[12];     // +40
  u8 used_slots;           // +52   bit n: game slot n holds a game
  s8 current_slot;         // +53   0..2
  u8 _54[9];               // +54
  u8 format_marker;        // +63   6
  u32 play_frames;         // +64   1/30 s
  u8 _68[6276];            // +68
  CampaignBlock slots[3];  // +6344 the set-up block as each slot was saved; +0 its play time
};
GUEST_LAYOUT(SaveImage, 6632, (checksum, 0), (console_address, 4), (creation_tick, 12), (long_name, 20),
             (short_name, 40), (used_slots, 52), (current_slot, 53), (format_marker, 63), (play_frames, 64),
             (slots, 6344));
using SaveImageP = Ptr<SaveImage>;

inline constexpr u32 kSaveImageBytes = 6632;
inline constexpr u32 kSaveImageOffset = 4096;  // in the request's work buffer
inline constexpr u8 kSaveFormatMarker = 6;
inline constexpr u32 kSaveSlotRecordBytes = 96;
static_assert(kConfigProgressStart + kSaveImageBytes == sizeof(GameConfig));
static_assert(offsetof(SaveImage, play_frames) == offsetof(GameConfig, frame_counter) - kConfigProgressStart);
static_assert(offsetof(SaveImage, slots) == offsetof(GameConfig, campaign_slots) - kConfigProgressStart);

// What the flows know of the loaded profile: 56 bytes.
struct GUEST_RECORD ProfileIdentity {
  char save_name[16];   // +0  at most 15 characters
  u64 tick;             // +16 the profile's creation tick
  char long_name[20];   // +24
  char short_name[12];  // +44
};
GUEST_LAYOUT(ProfileIdentity, 56, (save_name, 0), (tick, 16), (long_name, 24), (short_name, 44));
GUEST_VAR(provisional::g_ProfileIdentity, ProfileIdentity, g_ProfileIdentity);

// ---- the save-header functions: one copy in every save source file --------------------------

#define SAVE_HDR_OPS(X)                                                                                      \
  X(SetFiles, void, ())                                                                                      \
  X(ClearFiles, void, ())                                                                                    \
  X(LoadIconFiles, s32, ())                                                                                  \
  X(TotalSize, void, (u32 image))                                                                            \
  X(Checksum, s32, (u32 image))                                                                              \
  X(FormatPlayTime, void, (Ptr<char> out, u32 frames))                                                       \
  X(GetText, Ptr<char>, (s32 label, Ptr<char> out, Ptr<const char> suffix))                                  \
  X(DrawText, void, (u32 view, s32 entry, u32 text, u8 sheet, s16 x, s16 y, u8 flags, u8 align, u32 colour)) \
  X(DrawIconLerp, void, (s16 x0, s16 y0, s16 x1, s16 y1, f32 ratio))

enum class SaveHdrOp : u8 {
#define SAVE_HDR_ENUM(op, ret, params) op,
  SAVE_HDR_OPS(SAVE_HDR_ENUM)
#undef SAVE_HDR_ENUM
      Count
};
#define SAVE_HDR_SIG(op, ret, params)                   \
  template <>                                           \
  struct FamilyOp<SaveHdrOp::op> {                      \
    using Sig = ret params;                             \
    static constexpr const char* name = "SaveHdr_" #op; \
  };
SAVE_HDR_OPS(SAVE_HDR_SIG)
#undef SAVE_HDR_SIG

// A file's own save file set: the sizes and buffers of its five files (icon, animated icon,
// picture, sound, a fifth the request keeps but does not pass on).
struct SaveHdrData {
  u32 sizes;    // u32[5]
  u32 buffers;  // u32[5]
};
using SaveFileSlots = u32[kSaveSlots];
GUEST_VAR(provisional::g_SysSaveFileSizes, SaveFileSlots, g_SysSaveFileSizes);
GUEST_VAR(provisional::g_SysSaveFileBuffers, SaveFileSlots, g_SysSaveFileBuffers);
GUEST_VAR(provisional::g_GameSaveFileSizes, SaveFileSlots, g_GameSaveFileSizes);
GUEST_VAR(provisional::g_GameSaveFileBuffers, SaveFileSlots, g_GameSaveFileBuffers);
GUEST_VAR(provisional::g_ProfileFileSizes, SaveFileSlots, g_ProfileFileSizes);
GUEST_VAR(provisional::g_ProfileFileBuffers, SaveFileSlots, g_ProfileFileBuffers);
GUEST_VAR(provisional::g_SaveDlgFileSizes, SaveFileSlots, g_SaveDlgFileSizes);
GUEST_VAR(provisional::g_SaveDlgFileBuffers, SaveFileSlots, g_SaveDlgFileBuffers);
GUEST_VAR(provisional::g_ReplaySaveFileSizes, SaveFileSlots, g_ReplaySaveFileSizes);
GUEST_VAR(provisional::g_ReplaySaveFileBuffers, SaveFileSlots, g_ReplaySaveFileBuffers);

namespace save_detail {
using Op = SaveHdrOp;
constexpr FamilyModule<Op, SaveHdrData> module(const char* name, const u32 (&at)[9], SaveHdrData data) {
  return FamilyModule<Op, SaveHdrData>(name,
                                       {{Op::SetFiles, at[0]},
                                        {Op::ClearFiles, at[1]},
                                        {Op::LoadIconFiles, at[2]},
                                        {Op::TotalSize, at[3]},
                                        {Op::Checksum, at[4]},
                                        {Op::FormatPlayTime, at[5]},
                                        {Op::GetText, at[6]},
                                        {Op::DrawText, at[7]},
                                        {Op::DrawIconLerp, at[8]}},
                                       data);
}
}  // namespace save_detail

// The save source files, as indices into k_SaveHdrFamily. The shop joins with its own row.
enum SaveHdrModuleId : size_t {
  kSaveHdrSystem,
  kSaveHdrGame,
  kSaveHdrProfile,
  kSaveHdrDialog,
  kSaveHdrReplay,
  kSaveHdrModules
};

#define SAVE_HDR_ROW(prefix)                                                                                   \
  {                                                                                                            \
    provisional::prefix##_SetFiles, provisional::prefix##_ClearFiles, provisional::prefix##_LoadIconFiles,     \
        provisional::prefix##_TotalSize, provisional::prefix##_Checksum, provisional::prefix##_FormatPlayTime, \
        provisional::prefix##_GetText, provisional::prefix##_DrawText, provisional::prefix##_DrawIconLerp      \
  }
inline constexpr Family<SaveHdrOp, SaveHdrData, kSaveHdrModules> k_SaveHdrFamily{{{
    save_detail::module("system data", SAVE_HDR_ROW(SysSaveHdr),
                        {provisional::g_SysSaveFileSizes, provisional::g_SysSaveFileBuffers}),
    save_detail::module("game save", SAVE_HDR_ROW(GameSaveHdr),
                        {provisional::g_GameSaveFileSizes, provisional::g_GameSaveFileBuffers}),
    save_detail::module("profile", SAVE_HDR_ROW(ProfileHdr),
                        {provisional::g_ProfileFileSizes, provisional::g_ProfileFileBuffers}),
    save_detail::module("slot dialog", SAVE_HDR_ROW(SaveDlgHdr),
                        {provisional::g_SaveDlgFileSizes, provisional::g_SaveDlgFileBuffers}),
    save_detail::module("replay save", SAVE_HDR_ROW(ReplaySaveHdr),
                        {provisional::g_ReplaySaveFileSizes, provisional::g_ReplaySaveFileBuffers}),
}}};
#undef SAVE_HDR_ROW
constexpr const auto& family_of(SaveHdrOp) { return k_SaveHdrFamily; }

// One file's copy: save_hdr<SaveHdrOp::Checksum, kSaveHdrSystem>(g, image).
template <SaveHdrOp Op, size_t M>
inline constexpr const auto& save_hdr = family_fn<Op, M>;

// Chosen: the five file resources, the play-time format, and the box's centre factor.
GUEST_VAR(provisional::k_SaveFileResNames, char[kSaveSlots][16], k_SaveFileResNames);
GUEST_VAR(provisional::k_SavePlayTimeFormat, char[16], k_SavePlayTimeFormat);
inline constexpr f32 kSaveBoxCentre = 0.5f;
inline constexpr u32 kSaveTextLabels = 1244;    // a text below this is a label, else a string's address
inline constexpr u32 kSaveWorkAbove = 0x40000;  // the work buffer's distance above the level's top

// Gives the request the work buffer 0x40000 bytes above the current resource level's top.
GAME_FN(provisional::Save_InitWorkArea, Save_InitWorkArea, void);
// The save image in the request's work buffer.
inline u32 save_image(Game g) { return SaveReq_GetWorkBuffer(g, g_SaveReq.ptr()) + kSaveImageOffset; }

// ---- shared steps, applying a loaded image, the access indicator ----------------------------

// A resource level opened above the current one and dropped again, around the loads of a
// save's icon files: after the pop the registry has the level and allocation of the push.
GAME_FN(provisional::Save_PushResourceLevel, Save_PushResourceLevel, void, CdiRegistryP registry);
GAME_FN(provisional::Save_PopResourceLevel, Save_PopResourceLevel, void, CdiRegistryP registry);

GAME_FN(provisional::SaveStep_End, SaveStep_End, void, StepMachineP machine, s32 pass);
GAME_FN(provisional::SaveStep_ShowError, SaveStep_ShowError, void, StepMachineP machine, s32 pass);
GAME_FN(provisional::SaveStep_ShowCorrupt, SaveStep_ShowCorrupt, void, StepMachineP machine, s32 pass);
GAME_FN(provisional::SaveStep_ConfirmQuitSave, SaveStep_ConfirmQuitSave, void, StepMachineP machine, s32 pass);
GAME_FN(provisional::SaveStep_ConfirmQuitLoad, SaveStep_ConfirmQuitLoad, void, StepMachineP machine, s32 pass);
GAME_FN(provisional::SaveStep_QuerySizes, SaveStep_QuerySizes, void, StepMachineP machine, s32 pass);
GAME_FN(provisional::SaveStep_DeleteFromList, SaveStep_DeleteFromList, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(SaveStep_End);
GAME_REACHED_BY_ADDRESS(SaveStep_ShowError);
GAME_REACHED_BY_ADDRESS(SaveStep_ShowCorrupt);
GAME_REACHED_BY_ADDRESS(SaveStep_ConfirmQuitSave);
GAME_REACHED_BY_ADDRESS(SaveStep_ConfirmQuitLoad);
GAME_REACHED_BY_ADDRESS(SaveStep_QuerySizes);
GAME_REACHED_BY_ADDRESS(SaveStep_DeleteFromList);
// The names the replay save gives the shared steps.
GAME_ALIAS(SaveStep_End, SaveDlg_EndStep);
GAME_ALIAS(SaveStep_ConfirmQuitSave, SaveDlg_CancelPrompt);
GAME_ALIAS(SaveStep_QuerySizes, SaveDlg_SpaceQuery);
GAME_ALIAS(SaveStep_DeleteFromList, SaveDlg_DeleteStep);

// Makes the image in the work buffer the live progress and takes the profile identity from it;
// with_slot: the current slot's set-up block too. The caller checked the image.
GAME_FN(provisional::Save_ApplyLoadedData, Save_ApplyLoadedData, void, u32 with_slot);
// The indicator shown while a request runs; nothing unless ratio > 0.
GAME_FN(provisional::Save_DrawAccessIcon, Save_DrawAccessIcon, void, f32 ratio);

// The indicator's fades, run by a step: the first frame starts the ratio; true on the update
// it arrives. The fade in ends once the ratio has reached the end value, so that a ratio that
// never equals it exactly cannot keep the step waiting.
inline bool save_fade_in(StepMachineP m, Ptr<f32> ratio, f32 rate, f32 max, f32 end) {
  if (m->counter == 1) {
    *ratio = 0.0f;
    return false;
  }
  f32 r = *ratio + *g_ft_delta_60HzTicks * rate;
  if (r > max) r = max;
  *ratio = r;
  return static_cast<f64>(r) >= static_cast<f64>(end);
}
inline bool save_fade_out(StepMachineP m, Ptr<f32> ratio, f32 rate, f32 start) {
  if (m->counter == 1) {
    *ratio = start;
    return false;
  }
  f32 r = *ratio - *g_ft_delta_60HzTicks * rate;
  if (r < 0.0f) r = 0.0f;
  *ratio = r;
  return r == 0.0f;
}

// Chosen: the save screens' message source, the error table of SaveStep_ShowError (by result
// - 0x80110321; 0 no message), and the access indicator's pack, texture and scales.
GUEST_VAR(provisional::k_SaveMesSource, char[16], k_SaveMesSource);
GUEST_VAR(provisional::k_SaveErrorMessages, s32[10], k_SaveErrorMessages);
GUEST_VAR(provisional::k_SaveAccessPackName, char[16], k_SaveAccessPackName);
GUEST_VAR(provisional::k_SaveAccessTextureName, char[16], k_SaveAccessTextureName);
inline constexpr f32 kSaveAccessAlphaScale = 255.0f;
inline constexpr f32 kSaveAccessSpriteScale = 1.0f;
inline constexpr s32 kSaveAccessEntry = 5;
inline constexpr s16 kSaveAccessX = -16, kSaveAccessY = -8;
inline constexpr u32 kSaveVertexType = 0x12800102;
inline constexpr s32 kSaveErrorFirst = static_cast<s32>(0x80110321);
inline constexpr u32 kSaveErrorCount = 10;
inline constexpr s32 kMesCorrupt = 5542, kMesQuitSave = 5522, kMesQuitLoad = 5537;

// ---- the slot dialog ------------------------------------------------------------------------

// The caller's machine words the dialog keeps its state in.
inline constexpr u32 kDlgResult = 0;   // step word 0 (+4): 1 a slot confirmed, 2 closed
inline constexpr u32 kDlgMessage = 1;  // step word 1 (+8)
inline constexpr u32 kDlgMode = 0;     // flow word A0 (+20): 0 hidden, 1 save, 2 load
inline constexpr u32 kDlgState = 1;    // flow word A1 (+24)
inline constexpr u32 kDlgCursor = 2;   // flow word A2 (+28)
inline constexpr s32 kDlgModeHidden = 0, kDlgModeSave = 1, kDlgModeLoad = 2;
enum SaveDlgState : s32 {
  kDlgStart,
  kDlgOpening,
  kDlgChoosing,
  kDlgConfirming,
  kDlgLeaving,
  kDlgClosing,
  kDlgOutOfSight,
};
inline constexpr s32 kDlgResultConfirmed = 1, kDlgResultClosed = 2;

GUEST_VAR(provisional::g_SaveDlgProgress, u32, g_SaveDlgProgress);  // the block whose slots are shown
GUEST_VAR(provisional::g_SaveDlgOpen, f32, g_SaveDlgOpen);          // the frame's open ratio

// Chosen: the frame's step and maximum, the highlight's rectangles (x0, y0, x1, y1), colours and
// row height, the layout pack.
inline constexpr f32 kSaveDlgOpenStep = 0.125f;
inline constexpr f32 kSaveDlgOpenMax = 1.0f;
inline constexpr f32 kSaveDlgRowHeight = 57.0f;
inline constexpr s16 kSaveDlgRowStep = 57;
inline constexpr s16 kSaveDlgFrame[4] = {16, 42, 463, 213};
GUEST_VAR(provisional::k_SaveDlgHighlightRects, f32[2][4], k_SaveDlgHighlightRects);
GUEST_VAR(provisional::k_SaveDlgHighlightColours, Vec4[2], k_SaveDlgHighlightColours);
GUEST_VAR(provisional::k_SaveDlgPackName, char[16], k_SaveDlgPackName);

// The three-slot chooser: called by a step of its flow on both passes (pass 0 update, else
// draw) with the flow's machine; results in the machine's words.
GAME_FN(provisional::SaveDlg_Run, SaveDlg_Run, void, StepMachineP machine, u32 pass);

// ---- the profile banner ---------------------------------------------------------------------

// 1 when a profile is loaded: a save name and a non-zero tick.
GAME_FN(provisional::MsgText_Reset, MsgText_Reset, s32);
GAME_ALIAS(MsgText_Reset, Profile_HasId);  // the replay save's name
// The line at the top left naming the loaded profile.
GAME_FN(provisional::MsgText_Draw, MsgText_Draw, void);
GUEST_VAR(provisional::k_ProfileNumberFormat, char[16], k_ProfileNumberFormat);
GUEST_VAR(provisional::k_ProfileSeparator, char[16], k_ProfileSeparator);
inline constexpr u32 kProfileNumberModulus = 100'000'000;

// ---- the system-data flow -------------------------------------------------------------------

GUEST_VAR(provisional::g_SysSaveSteps, StepMachine, g_SysSaveSteps);
// Chosen: the list requests' wildcard, the list-load's save name and list format, the data file,
// the read errors' messages (by result - 0x80110321; 0 none) and the draw depth.
GUEST_VAR(provisional::k_SaveWildcardName, char[16], k_SaveWildcardName);
GUEST_VAR(provisional::k_SaveListLoadName, char[16], k_SaveListLoadName);
GUEST_VAR(provisional::k_SaveListFormat, char[16], k_SaveListFormat);
GUEST_VAR(provisional::k_SaveDataFileName, char[16], k_SaveDataFileName);
GUEST_VAR(provisional::k_SysSaveReadErrorMessages, s32[10], k_SysSaveReadErrorMessages);
inline constexpr f32 kSaveDrawDepth = 10.0f;
inline constexpr s8 kSysSaveNextScreen = 5;
inline constexpr s32 kSaveListCount = 5;
inline constexpr u32 kSaveIconSizeNeeded = 10064, kSavePictureSizeNeeded = 99440;
inline constexpr s32 kSaveSpaceSmall = 201;  // KB: below it, the small-space message

// The system-data screen's handler (its class id is the game's data, not known).
GAME_FN(provisional::Save_SystemFlowRun, Save_SystemFlowRun, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Save_SystemFlowRun);

// The flow's steps.
GAME_FN(provisional::SysSave_ListStep, SysSave_ListStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(SysSave_ListStep);
GAME_FN(provisional::SysSave_FoundStep, SysSave_FoundStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(SysSave_FoundStep);
GAME_FN(provisional::SysSave_RelistStep, SysSave_RelistStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(SysSave_RelistStep);
GAME_FN(provisional::SysSave_ReadStep, SysSave_ReadStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(SysSave_ReadStep);
GAME_FN(provisional::SysSave_LoadedStep, SysSave_LoadedStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(SysSave_LoadedStep);
GAME_FN(provisional::SysSave_BrokenStep, SysSave_BrokenStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(SysSave_BrokenStep);
GAME_FN(provisional::SysSave_NoLoadStep, SysSave_NoLoadStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(SysSave_NoLoadStep);
GAME_FN(provisional::SysSave_ListLoadStep, SysSave_ListLoadStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(SysSave_ListLoadStep);
GAME_FN(provisional::SysSave_SizesStep, SysSave_SizesStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(SysSave_SizesStep);
GAME_FN(provisional::SysSave_NoSpaceStep, SysSave_NoSpaceStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(SysSave_NoSpaceStep);
GAME_FN(provisional::SysSave_NoSaveStep, SysSave_NoSaveStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(SysSave_NoSaveStep);
GAME_FN(provisional::SysSave_ReadErrorStep, SysSave_ReadErrorStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(SysSave_ReadErrorStep);
GAME_FN(provisional::SysSave_ListErrorStep, SysSave_ListErrorStep, void, StepMachineP machine, s32 pass);
GAME_REACHED_BY_ADDRESS(SysSave_ListErrorStep);
