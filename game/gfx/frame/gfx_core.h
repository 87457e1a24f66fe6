// The graphics core: the graphics state g_Gfx and the operations every drawing module uses
// around its own GE commands — display and GE start-up, the start of each frame's list,
// material, texture, fog, culling, wrap, filter and dither settings, copies of the screen in
// VRAM — and the end of every frame, where the list is kicked to the GE and the shown buffer
// flipped. Also the engine globals constructed before the game's main program runs.
//
//   gfx_settings.cpp         material, depth modes, texture selection, fog, culling, wrap,
//                            filter, dither sub-lists, screen area and screen copies
//   frame_cycle.cpp          start-up, defaults, the GE callback, the frame list's start, the
//                            flip and the kick, shutdown
//   static_construction.cpp  constructors and destructors of the engine globals
//
// All GE words go to the current list context (list_slots.h), computed afresh at each call.
#pragma once
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/model/model_res.h"
#include "game/layer/provisional/boot.h"

// VRAM layout, as offsets from the GE's video memory: two 512-wide 16-bit frame buffers, the
// depth buffer, the screen copy (texture id 508) and the work area of the world code.
inline constexpr u32 kVramFrameBuffer0 = 0x000000;
inline constexpr u32 kVramFrameBuffer1 = 0x044000;
inline constexpr u32 kVramDepthBuffer = 0x088000;
inline constexpr u32 kVramScreenCopy = 0x0CC000;
inline constexpr u32 kVramWorkArea = 0x110000;
inline constexpr u32 kVramBufferBytes = 0x44000;
inline constexpr s32 kFrameBufferWidth = 512;
inline constexpr s32 kScreenWidth = 480;
inline constexpr s32 kScreenHeight = 272;

// Texture ids of special meaning.
inline constexpr s32 kTexScreenCopy = 508;
inline constexpr s32 kTexBuiltinFont = 511;
inline constexpr s32 kTexNone = 512;
inline constexpr u32 kGfxModelSlots = 512;
inline constexpr u32 kGfxTextureSlots = 512;

// A scene light; colours are packed words with the alpha byte 0x7F.
struct GUEST_RECORD GfxLight {
  Vec4 direction;  // +0  normalised
  u32 colourA;     // +16 the GE light's diffuse colour
  u32 colourB;     // +20 its ambient colour
  u32 dimColourA;  // +24 colourA scaled (records that ask for the dim light)
  u32 dimColourB;  // +28
};
GUEST_LAYOUT(GfxLight, 32, (direction, 0), (colourA, 16), (colourB, 20), (dimColourA, 24), (dimColourB, 28));
// The second light has no dim colours.
struct GUEST_RECORD GfxSecondLight {
  Vec4 direction;  // +0
  u32 colourA;     // +16
  u32 colourB;     // +20
};
GUEST_LAYOUT(GfxSecondLight, 24, (direction, 0), (colourA, 16), (colourB, 20));

// An object of the sorted passes: its depth (larger is farther) and where its sub-list starts.
struct GUEST_RECORD GfxObjectEntry {
  f32 depth;    // +0 the negated, clamped view-space z
  u32 subList;  // +4 the first command of its sub-list in list slot 1
};
GUEST_LAYOUT(GfxObjectEntry, 8, (depth, 0), (subList, 4));
inline constexpr s32 kGfxObjectEntries = 1024;

// The graphics state, 67,824 bytes.
struct GUEST_RECORD GfxState {
  f32 fogNear;     // +0     fog start
  f32 fogFar;      // +4     fog end
  u32 clearFlags;  // +8     the frame's clear: 23 colour, stencil, depth, whole area
  u8 _12[4];
  Vec4 frameClearColour;                        // +16    RGBA 0..1
  Vec4 fogColour;                               // +32
  Vec4 baseColour;                              // +48    twice its packed value is the frame's material colour
  u32 postFlipCall;                             // +64    a game function the next flip calls once; 0 none
  u32 currentView;                              // +68    the view record of the pass
  GfxModelRecord models[kGfxModelSlots];        // +72
  GfxTextureRecord textures[kGfxTextureSlots];  // +55368
  u32 frameWord;                                // +59464 0 at every frame start; not read
  u8 _59468[4];
  s32 workSize;                // +59472 the view work area: its size (0x10000)
  u32 workBase;                // +59476 its guest address
  s32 workMark;                // +59480 0 with the area; not read
  s32 spanALeft;               // +59484 span A (the lower half, emptied every frame)
  s32 frameMark;               // +59488 0 every frame; not read
  u32 spanACursor;             // +59492
  s32 spanBLeft;               // +59496 span B (the upper half, emptied by View_SetAltCentre)
  u32 spanBCursor;             // +59500
  GfxLight mainLight;          // +59504 the scene lights
  GfxSecondLight secondLight;  // +59536
  s32 secondLightActive;       // +59560
  u32 drawRecordLists[5];      // +59564 deferred draw records
  u32 objectTableState;        // +59584 the depth-sorted object table: 2 open, 1 closed, 0 sorted
  s32 objectCount;             // +59588 entries recorded since the reset, 0-1024
  s32 objectsEmitted;          // +59592 the first sorted entry not yet emitted
  u8 _59596[4];
  GfxObjectEntry objects[kGfxObjectEntries];  // +59600
  u32 vramWorkArea;                           // +67792 VRAM + 0x110000
  u32 screenCopyAddr;                         // +67796 VRAM + 0xCC000
  u16 lastTexture;                            // +67800 the id last given to Gfx_BindTexture
  u16 renderFlags;                            // +67802
  u8 modelTint[3];                            // +67804
  s8 ditherIndex;                             // +67807 the argument of the last Gfx_CallPresetList
  u32 flashRequest;                           // +67808 the flash overlay's request
  u8 _67812[12];
};
GUEST_LAYOUT(GfxState, 67824, (fogNear, 0), (fogFar, 4), (clearFlags, 8), (frameClearColour, 16), (fogColour, 32),
             (baseColour, 48), (postFlipCall, 64), (currentView, 68), (models, 72), (textures, 55368),
             (frameWord, 59464), (workSize, 59472), (workBase, 59476), (workMark, 59480), (spanALeft, 59484),
             (frameMark, 59488), (spanACursor, 59492), (spanBLeft, 59496), (spanBCursor, 59500), (mainLight, 59504),
             (secondLight, 59536), (secondLightActive, 59560), (drawRecordLists, 59564), (objectTableState, 59584),
             (objectCount, 59588), (objectsEmitted, 59592), (objects, 59600), (vramWorkArea, 67792),
             (screenCopyAddr, 67796), (lastTexture, 67800), (renderFlags, 67802), (modelTint, 67804),
             (ditherIndex, 67807), (flashRequest, 67808));
using GfxStateP = Ptr<GfxState>;
GUEST_VAR(0x08a6b640, GfxState, g_Gfx);
inline GfxModelRecordP gfx_model_record(GfxStateP gfx, u32 slot) {
  return gfx.at(&GfxState::models).begin() + static_cast<s32>(slot);
}
inline GfxTextureRecordP gfx_texture_record(GfxStateP gfx, u32 slot) {
  return gfx.at(&GfxState::textures).begin() + static_cast<s32>(slot);
}

// A row of the image's material table: blending and alpha test of a material id.
struct GUEST_RECORD GfxMaterialRow {
  u32 blendEnable;  // +0  non-zero: render state 4 on
  u32 blendOp;      // +4
  u32 blendSrc;     // +8
  u32 blendDst;     // +12
  u32 alphaFunc;    // +16 reference 0, mask 0xFF
};
GUEST_LAYOUT(GfxMaterialRow, 20, (blendEnable, 0), (blendOp, 4), (blendSrc, 8), (blendDst, 12), (alphaFunc, 16));
GUEST_VAR(0x08a5dab0, GfxMaterialRow[], g_GfxMaterialTable);

// The depth modes -1 to 8: ten case addresses of Gfx_ApplyMaterial, by mode + 1.
GUEST_VAR(0x08a4c248, u32[10], g_GfxDepthModeCases);

// ---- image constants and data ---------------------------------------------------------------
IMAGE_CONST(0x08a4c228, f32, k_GfxUnit);        // texture scale; light direction x and colour alpha
IMAGE_CONST(0x08a4c22c, f32, k_GfxLightLevel);  // the main light's grey level
IMAGE_CONST(0x08a4c230, f32, k_GfxFogNear);     // defaults of Gfx_InitDefaults
IMAGE_CONST(0x08a4c234, f32, k_GfxFogFar);
IMAGE_CONST(0x08a4c238, f32, k_GfxClearAlpha);
IMAGE_CONST(0x08a4c23c, f32, k_GfxBaseAlpha);
// The built-in character texture, registered as texture 511.
GUEST_VAR(0x08a5ba40, u8[], g_BuiltinFontTexture);

// Dither matrices (16 s32 each) and the sub-lists built from them on first use: five words,
// the four dither rows and RET. Family C is two groups of four.
using DitherMatrix = s32[16];
using DitherList = u32[5];
GUEST_VAR(0x08a5ae40, DitherMatrix[16], g_DitherMatricesA);
GUEST_VAR(0x08a5b240, DitherMatrix[16], g_DitherMatricesB);
GUEST_VAR(0x08a5b640, DitherMatrix[8], g_DitherMatricesC);
GUEST_VAR(0x08a5b840, DitherMatrix[8], g_DitherMatricesD);
GUEST_VAR(0x08b95500, DitherList[16], g_DitherListsA);
GUEST_VAR(0x08b95640, DitherList[16], g_DitherListsB);
GUEST_VAR(0x08b95780, DitherList[8], g_DitherListsC);
GUEST_VAR(0x08b95820, DitherList[8], g_DitherListsD);
GUEST_VAR(0x08b958c0, s32, g_DitherMode);   // the family: mode >> 2; its low two bits a phase
GUEST_VAR(0x08a83c24, s32, g_DitherPhase);  // the phase when the mode's low bits are above 1
inline constexpr u32 kDitherListBytes = 20;
inline constexpr u32 kDitherBuildBytes = 0x10000;  // the size the family lists are built with

// ---- globals --------------------------------------------------------------------------------
GUEST_VAR(0x08b95420, u32, g_FrameBaseColor);   // twice the packed base colour, each frame
GUEST_VAR(0x08b95428, u32, g_hcountFrameBase);  // the frame driver's profiling
GUEST_VAR(0x08b9542c, u32, g_DrawVramOffset);   // 0 or 0x44000, after the last flip
GUEST_VAR(0x08b95430, u32, g_DispVramOffset);
GUEST_VAR(0x08b95440, Mtx, g_ViewMatrixCopy);
GUEST_VAR(0x08b95480, Mtx, g_ProjMatrixCopy);
GUEST_VAR(0x08b954c0, Mtx, g_ViewProjMatrix);
GUEST_VAR(0x08b958c4, u32, g_FlipCount);  // flips since start
GUEST_VAR(0x08b96580, s32, g_DepthBiasMode);
GUEST_VAR(0x08b912c0, Mtx[256], g_BoneMatrices);

// ---- start-up, settings and the frame cycle -------------------------------------------------
GAME_FN(0x089dec58, VLM_Gfx_Init_SetDisplayMode, void, GfxStateP gfx);
GAME_FN(0x089df588, Gfx_InitDefaults, void, GfxStateP gfx);
// Registers the two GE handlers (arguments 0) and keeps the id in g_GeCallbackId.
GAME_FN(0x089df744, VLM_Ge_SetCallback, void, GfxStateP gfx, u32 signalHandler, u32 finishHandler);
GAME_FN(0x089e12fc, Gfx_BeginFrameList, void, GfxStateP gfx);
GAME_FN(0x089e0780, Gfx_SetScreenArea, void, GfxStateP gfx, s32 x, s32 y, s32 width, s32 height);
GAME_FN(0x089df7a0, Gfx_ApplyMaterial, void, GfxStateP gfx, s32 materialId, s32 depthMode);
GAME_FN(0x089dfcb8, Gfx_SetFogParams, void, GfxStateP gfx, f32 near, f32 far);
GAME_FN(0x089dfd60, Gfx_SetFog, void, GfxStateP gfx, s32 on);
GAME_FN(0x089dff38, Gfx_SetCulling, void, GfxStateP gfx, s32 on);
GAME_FN(0x089dfe30, Gfx_SetTexWrap, void, GfxStateP gfx, s32 clamp);
GAME_FN(0x089dfeb4, Gfx_SetTexFilter, void, GfxStateP gfx, s32 linear);
// Id 508 the screen copy, 512 texturing off, -1 the last id; element -1 only records the id.
// An element of a format other than 4-bit or 8-bit indexed turns texturing off.
GAME_FN(0x089e0bd8, Gfx_BindTexture, void, GfxStateP gfx, s32 id, s32 element);
// CALLs a dither sub-list chosen by g_DitherMode and n (family C's group held to its two);
// each family is built on first use.
GAME_FN(0x089e0008, Gfx_CallPresetList, void, GfxStateP gfx, s32 n);
GAME_FN(0x089e066c, Gfx_BuildAndCallList, void, GfxStateP gfx, s32 n);
GAME_FN(0x089e11fc, Gfx_CopyVramRect, void, GfxStateP gfx);
GAME_FN(0x089e0fac, Gfx_SaveScreenCopy, void, GfxStateP gfx, u32 vramOffset, s32 srcStride, s32 pixelFormat, s32 x,
        s32 y, s32 width, s32 height, u32 dest);
GAME_FN(0x089e10c4, Gfx_DrawScreenCopy, void, GfxStateP gfx, s32 spare, s32 bufferWidth, s32 pixelFormat, s32 width,
        s32 height, s32 spare2, u32 address);
// paced: 1 from the game frame, 0 from the loading screens. Its vblank wait is the call at
// kFlipWaitReturn; the 60 FPS mode wraps the flip and lets that wait pass for a paced frame.
GAME_FN(0x089e16d0, VLM_Flip_WaitVBlank_SetFrameBuf, void, GfxStateP gfx, s32 paced);
inline constexpr u32 kFlipWaitReturn = 0x089e1708;
GAME_FN(0x089e4e64, Gfx_FinishFrameList, void);
GAME_FN(0x089e4ee0, VLM_Ge_ListEnQueue, void);
GAME_FN(0x089e4f3c, Gfx_SwapFrameBuffers, void);
GAME_FN(0x089df4c4, Gfx_ReleaseResources, void, GfxStateP gfx);

// ---- static construction ----------------------------------------------------------------
// Run by the game's static initialisation on the global's address. They construct members whose
// constructors are empty: every value starts as zero bytes and is set later.
GAME_FN(0x08807c50, Gfx_StateCtor, void, GfxStateP gfx);
GAME_FN(0x08807d8c, Gfx_StateDtor, void, GfxStateP gfx);
GAME_FN(0x0880757c, View_StateCtor, void, u32 view);
GAME_FN(0x088077d4, View_StateDtor, void, u32 view);
GAME_FN(0x08807e6c, Sound_BankSetCtor, void, u32 set);
GAME_FN(0x08807ffc, Sound_BankSetDtor, void, u32 set);
GAME_FN(0x0880801c, Sound_ManagerCtor, void, u32 manager);
GAME_FN(0x0880803c, Sound_ManagerDtor, void, u32 manager);
GAME_FN(0x0880805c, Timer_FrameTimerCtor, void, u32 timer);
GAME_FN(0x0880807c, Timer_FrameTimerDtor, void, u32 timer);
GAME_FN(0x0880809c, Obj_TableCtor, void, u32 table);
GAME_FN(0x088080bc, Obj_TableDtor, void, u32 table);
GAME_FN(0x08808170, Net_StateCtor, void, u32 state);  // sets the s32 at +28 to -1
GAME_FN(0x0880819c, Net_StateDtor, void, u32 state);
GAME_FN(0x088081bc, Gun_GlobalCtor, void, u32 global);
GAME_FN(0x088082b8, Gfx_ModelRecordCtor, void, GfxModelRecordP record);
GAME_FN(0x088082d8, Gfx_ModelRecordDtor, void, GfxModelRecordP record);
GAME_FN(0x088082f8, Gfx_TextureRecordCtor, void, GfxTextureRecordP record);
GAME_FN(0x08808318, Gfx_TextureRecordDtor, void, GfxTextureRecordP record);
GAME_FN(0x088069c4, Sound_BankRecCtor, void, u32 record);     // Vec4 at +96, +112, +128
GAME_FN(0x08806a1c, Sound_BankSubRecCtor, void, u32 record);  // Vec4 at +0, +16, +32
// With (1, 0xFFFF): constructs g_BoneMatrices (last to first) and the three matrix copies.
GAME_FN(0x089e17dc, Gfx_StaticInit, void, s32 initialise, s32 priority);
// The graphics core's entry in the start-up's constructor list: Gfx_StaticInit(1, 0xFFFF).
GAME_FN(provisional::Gfx_StaticInitEntry, Gfx_StaticInitEntry, void);
