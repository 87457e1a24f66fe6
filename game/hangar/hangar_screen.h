// The hangar screen's state and the view parameters it publishes for the 3-D presentation,
// and its work on the aircraft shown in 3-D: loading the aircraft's and its special weapons'
// resources and spawning their model objects, the picture-mode loader, the paint colour and
// the inspect view.
//
//   hangar_screen.cpp  Hangar_Handler, Hangar_ListUpdate
//   hangar_models.cpp  Hangar_LoadAircraftModel, Hangar_LoadPicture, Hangar_LoadColour,
//                      Hangar_CycleColour, Hangar_RotateView
//   hangar_leave.cpp   Hangar_Leave, Hangar_ConfirmPrompt, Hangar_CloseWindows, Hangar_SendClose
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/engine/resources/res_registry.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/model/model_res.h"
#include "game/hangar/presentation/presentation.h"
#include "game/layer/game.h"
#include "game/layer/provisional/hangar.h"
#include "game/player/camera.h"

// The screen's class work area.
struct GUEST_RECORD HangarWork {
  u8 helpShown;    // +0  selects the inspect view's help message
  u8 listLive;     // +1  1 once the list window was unfrozen
  s8 loadDelay;    // +2  frames before a load starts
  s8 mode;         // +3  0 hangar, 1 inspect view, 2 picture mode, 3 records browser
  u8 resLevel;     // +4  the resource level to fall back to before a load
  u8 skipWeapons;  // +5
  s8 leaveTo;      // +6  -1 while the screen stays
  s8 step;         // +7  0 aircraft list, 1 special weapons, 2 prompt, 3 launch
  s8 weaponSlot;   // +8
  s8 back;         // +9
  s8 rosterPos;    // +10
  s8 colour;       // +11 0..3
  s8 loadStep;     // +12 -1 the region, 0..5 the loadout slot being loaded
  u8 loading;      // +13 1 while a load the screen started runs
  u8 _14[2];
  f32 orbitDistance;  // +16 inspect view: the eye's horizontal distance from the target
  f32 orbitAngle;     // +20 radians
  u32 model;          // +24 handle of the aircraft model object (window 130 in picture mode)
  u32 windows[6];     // +28 the current page's windows; [0] the list
  u8 _52[12];
  Vec4 focus;     // +64 the presentation camera's focus offset
  Vec4 orbitEye;  // +80 the inspect view's eye
};
GUEST_LAYOUT(HangarWork, 96, (helpShown, 0), (listLive, 1), (loadDelay, 2), (mode, 3), (resLevel, 4), (skipWeapons, 5),
             (leaveTo, 6), (step, 7), (weaponSlot, 8), (back, 9), (rosterPos, 10), (colour, 11), (loadStep, 12),
             (loading, 13), (orbitDistance, 16), (orbitAngle, 20), (model, 24), (windows, 28), (focus, 64),
             (orbitEye, 80));
using HangarWorkP = Ptr<HangarWork>;

inline constexpr s8 kHangarModeHangar = 0, kHangarModeInspect = 1, kHangarModePicture = 2, kHangarModeRecords = 3;

// The hangar's view parameters are the presentation camera's globals: focus, orbitEye,
// viewState and minDistance under the names the hangar gives them.
GUEST_VAR_ALIAS(g_HangarCamOffset, g_HangarViewFocus);
GUEST_VAR_ALIAS(g_HangarCamEye, g_HangarViewOrbitEye);
GUEST_VAR_ALIAS(g_HangarCamPath, g_HangarViewState);
GUEST_VAR_ALIAS(g_HangarCamZoom, g_HangarViewMinDistance);

// Per loadout slot 0 to 4: slot | weapon row << 8 once the slot's resources are loaded, -1
// otherwise (ten records, the first five used).
GUEST_VAR(provisional::g_HangarWeaponModels, s32[10], g_HangarWeaponModels);

// Region name formats (game data, chosen): the aircraft in the hangar and in the records
// browser, a weapon row, the picture-mode aircraft.
GUEST_VAR(provisional::k_HangarRegionFormat, char[32], k_HangarRegionFormat);
GUEST_VAR(provisional::k_HangarRecordsRegionFormat, char[32], k_HangarRecordsRegionFormat);
GUEST_VAR(provisional::k_HangarWeaponRegionFormat, char[32], k_HangarWeaponRegionFormat);
GUEST_VAR(provisional::k_HangarPictureRegionFormat, char[32], k_HangarPictureRegionFormat);

// Game data (chosen values).
inline constexpr f32 kHangarFocusOrigin = 6.0f, kHangarFocusStep = 3.0f;  // F0, DF
inline constexpr f32 kHangarStickDivisor = 128.0f;
inline constexpr f32 kHangarHeightStep = 0.5f, kHangarHeightLow = -2.0f, kHangarHeightHigh = 8.0f;
inline constexpr f32 kHangarAngleStep = 0.05f, kHangarFullTurn = 6.2831855f;
inline constexpr f32 kHangarZoomStep = 0.25f;
inline constexpr f32 kHangarFarA = 6.0f;  // far = |cos(angle) × a| + b
inline constexpr f64 kHangarFarB = 10.0;
inline constexpr s32 kHangarModelLevel = 6;
inline constexpr s32 kHangarCursorModel = 14;
inline constexpr s32 kHangarPictureWindow = 130;
inline constexpr s32 kHangarColourLabel = 613;
inline constexpr u32 kHangarRegionNameBytes = 64;

// One frame of the model loader, of the picture-mode loader.
GAME_FN(provisional::Hangar_LoadAircraftModel, Hangar_LoadAircraftModel, void, ObjectP o, HangarWorkP w);
GAME_FN(provisional::Hangar_LoadPicture, Hangar_LoadPicture, void, ObjectP o, HangarWorkP w);
// Makes the colour current and binds the model object's resources to it.
GAME_FN(provisional::Hangar_LoadColour, Hangar_LoadColour, void, ObjectP model, u8 colour);
// SELECT steps the colour; SQUARE in the records browser enters the inspect view.
GAME_FN(provisional::Hangar_CycleColour, Hangar_CycleColour, void, ObjectP model, HangarWorkP w);
// One frame of the inspect view.
GAME_FN(provisional::Hangar_RotateView, Hangar_RotateView, void, ObjectP o, ObjectP model, HangarWorkP w);

// Leaves the screen for a destination (0 the records browser's way out, 1 back, 2 launch, 3 the
// previous screen) once no fade, load or music stream is busy; the caller repeats it.
GAME_FN(provisional::Hangar_Leave, Hangar_Leave, void, s8 destination);
// The confirmation prompt's input: confirm closes it, back closes it and asks to go back.
GAME_FN(provisional::Hangar_ConfirmPrompt, Hangar_ConfirmPrompt, void, ObjectP o, ObjectP window, HangarWorkP w);
// 1 once none of the six windows is alive; else MSG_CLOSE to each one still alive, and 0.
GAME_FN(provisional::Hangar_CloseWindows, Hangar_CloseWindows, s32, ObjectP o, Ptr<u32> handles);
// MSG_CLOSE with argument 0.
GAME_FN(provisional::Hangar_SendClose, Hangar_SendClose, void, ObjectP sender, ObjectP target);

// The screen's class handler (the hangar, and the aircraft browser of the records screens
// 30 and 32); the next selection step once the previous page's windows are gone.
GAME_FN(provisional::Hangar_Handler, Hangar_Handler, void, ObjectP o, u8 msg, u32 arg);
GAME_REACHED_BY_ADDRESS(Hangar_Handler);  // classes 11, 30 and 32
GAME_FN(provisional::Hangar_ListUpdate, Hangar_ListUpdate, void, ObjectP o, HangarWorkP w);

// The description message file and the picture-mode texture name format (game data, chosen).
GUEST_VAR(provisional::k_HangarDescFile, char[32], k_HangarDescFile);
GUEST_VAR(provisional::k_HangarPictureTexFormat, char[32], k_HangarPictureTexFormat);

inline constexpr s32 kScreenHangar = 11, kScreenRecordsA = 30, kScreenRecordsB = 32;
// The 2-D pass and the two depths of its sub-lists; the light (game data, chosen).
inline constexpr u8 kHangarMsgDraw = MSG_DRAW10 + 15;
inline constexpr f32 kHangarDrawDepthA = 1.0f, kHangarDrawDepthB = 2.0f;
inline constexpr f32 kHangarLightY = -1.0f, kHangarLightA = 0.6f, kHangarLightB = 0.4f, kHangarLightW = 1.0f;
// The special-weapon view's focus: target (X0 - slot * DX, 0, 0, W0), eased by E, at depth Z.
inline constexpr f32 kHangarFocusTargetX = 6.0f, kHangarFocusTargetStep = 3.0f, kHangarFocusTargetW = 0.0f;
inline constexpr f32 kHangarFocusEasing = 0.2f, kHangarFocusDepth = 0.0f;
inline constexpr f32 kHangarPictureDistance = 8.0f, kHangarAircraft37Extent = 2.0f;
inline constexpr f32 kHangarFadeLength = 30.0f;
inline constexpr s32 kHangarAircraft37 = 37;

// The model's extent: its file's float at +28 less the one at +24, plus a correction for
// aircraft 37; `fallback` when the object has no model file.
inline f32 hangar_model_extent(ObjectP model, s32 aircraft, f32 fallback) {
  if (!model || model->model_slot == 0) return fallback;
  const u32 file = gfx_model_record(g_Gfx.ptr(), model->model_slot)->file;
  if (file == 0) return fallback;
  const ModelFileP header(file);
  const f32 extent = header.load<f32>(28) - header.load<f32>(24);
  return aircraft == kHangarAircraft37 ? extent + kHangarAircraft37Extent : extent;
}

// One textured sprite of two through-mode vertices (8888 colour) in frame memory: material 2,
// depth mode 6, the texture of a registry value.
inline void hangar_draw_sprite(Game g, u32 texture, s32 u0, s32 v0, s32 x0, s32 y0, s32 u1, s32 v1, s32 x1, s32 y1) {
  constexpr u32 kVertexType = 0x1280011E, kPrimSprites = 0x04060002, kColour = 0xFF7F7F7F;
  const GeListP list = ge_current_list();
  GeList_PutWord(g, list, kVertexType);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 6);
  Gfx_BindTexture(g, g_Gfx.ptr(), static_cast<s32>(texture), 0);
  const HangarOverlayVertexP v(FrameMem_Alloc(g, 2 * sizeof(HangarOverlayVertex), 16));
  v[0] = HangarOverlayVertex{
      static_cast<u16>(u0), static_cast<u16>(v0), kColour, static_cast<s16>(x0), static_cast<s16>(y0), 0, {}};
  v[1] = HangarOverlayVertex{
      static_cast<u16>(u1), static_cast<u16>(v1), kColour, static_cast<s16>(x1), static_cast<s16>(y1), 0, {}};
  GeList_PutWord(g, list, ge_base_word(v.addr()));
  GeList_PutWord(g, list, 0x01000000 | ge_lo24(v.addr()));
  GeList_PutWord(g, list, kPrimSprites);
}
// The badge of a special aircraft: texture resource 80, texels (221, 128)-(231, 138) at
// (144, 31)-(154, 41).
inline void hangar_draw_badge(Game g) {
  hangar_draw_sprite(g, Res_GetById(g, 80), 221, 128, 144, 31, 231, 138, 154, 41);
}
