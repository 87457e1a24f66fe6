// GE display lists: the list context record, the word writer and the GE command helpers
// (every GE word the game writes goes through them), the render-state switch, and the main
// module's debug print and assertion.
//
// The game carries each helper as a copy in every module that emits GE commands; all copies
// behave alike and call their own module's siblings. Here each helper has one body, registered
// at every copy (ge_modules.h lists them). GeList_<Op> is the typed call stub of the GE
// library's copy (or the main module's where the library has none); ge_copy<Op, module> is any
// module's, and the copies other code names by a second name have stubs of that name
// (DList_Push ...).
//
//   list_writer.cpp     the word writer, sub-list call and return, the data block inside a
//                       list, the end of a list, the draw commands, the overflow guard
//   command_helpers.cpp the entry helpers and the emitters
//   render_states.cpp   GeList_SetState, GeList_Enable, GeList_Disable and the setters
//   main_module.cpp     Dbg_Printf, Dbg_Assertf and the main module's empty functions
#pragma once
#include <bit>

#include "game/engine/math/vector.h"
#include "game/layer/family.h"
#include "game/layer/game.h"
#include "game/layer/provisional/base.h"
#include "game/layer/provisional/sky.h"
#include "game/layer/provisional/terrain_drawing.h"

// ---- the list context ---------------------------------------------------------------------

// Where a list lies, how far it is written, and the settings later helpers need again (the
// state shadow, +16 to +115). GeList_ResetContext gives the shadow the values noted.
struct GUEST_RECORD GeListContext {
  u32 kind;            // +0   4 after a reset; not read
  u32 start;           // +4   the list's first word
  u32 writePtr;        // +8   where the next word goes; a multiple of 4
  u32 size;            // +12  bytes of the list's buffer
  s32 _16;             // +16  100 after a reset; not read
  s32 _20;             // +20  0 after a reset; not read
  s32 pixelFormat;     // +24  1: format of the buffer the clears fill (0 565, 1 5551, 2 4444, 3 8888)
  s32 screenWidth;     // +28  480: the drawing area while the scissor state is off
  s32 screenHeight;    // +32  272
  s32 scissorOn;       // +36  1 while render state 2 is on
  s32 scissorX0;       // +40  the stored scissor rectangle, corners inclusive
  s32 scissorY0;       // +44
  s32 scissorX1;       // +48
  s32 scissorY1;       // +52
  s32 _56[4];          // +56  0 after a reset; not read
  u32 clearColour;     // +72  low 24 bits, R in bits 0-7
  u32 clearStencil;    // +76
  u32 clearDepth;      // +80  0xFFFF after a reset
  s32 depthNear;       // +84  0: the bounds last given to GeList_DepthRange
  s32 depthFar;        // +88  1
  s32 depthOffset;     // +92  added to the depth centre
  s32 fragment2x;      // +96  1 while render state 21 (colour doubling) is on
  s32 texFunc;         // +100 the texture function and component last given to GeList_TexFunc
  s32 texColourComp;   // +104
  s32 texProjMapMode;  // +108 0-3
  s32 texMapMode;      // +112 0-3
  s32 _116;            // +116 0 after a reset; not read
  u8 _120[128];        // +120 not touched by the helpers
};
GUEST_LAYOUT(GeListContext, 248, (kind, 0), (start, 4), (writePtr, 8), (size, 12), (_16, 16), (_20, 20),
             (pixelFormat, 24), (screenWidth, 28), (screenHeight, 32), (scissorOn, 36), (scissorX0, 40),
             (scissorY0, 44), (scissorX1, 48), (scissorY1, 52), (_56, 56), (clearColour, 72), (clearStencil, 76),
             (clearDepth, 80), (depthNear, 84), (depthFar, 88), (depthOffset, 92), (fragment2x, 96), (texFunc, 100),
             (texColourComp, 104), (texProjMapMode, 108), (texMapMode, 112), (_116, 116), (_120, 120));
using GeListP = Ptr<GeListContext>;

// ---- GE words -----------------------------------------------------------------------------

// A float argument: the single's bits shifted right by 8 (sign, exponent, 15 fraction bits).
constexpr u32 ge_float24(f32 v) { return std::bit_cast<u32>(v) >> 8; }
// The BASE word that carries bits 24-27 of a guest address, and an address's low 24 bits.
constexpr u32 ge_base_word(u32 addr) { return 0x10000000 | ((addr >> 8) & 0x000F0000); }
constexpr u32 ge_lo24(u32 addr) { return addr & 0x00FFFFFF; }
constexpr u32 ge_hi4(u32 addr) { return (addr >> 8) & 0x000F0000; }

inline constexpr u32 kGeCmdFinish = 0x0F;
inline constexpr u32 kGeCmdEnd = 0x0C;
inline constexpr u32 kGeWordRet = 0x0B000000;

// ---- the helpers --------------------------------------------------------------------------

enum class GeOp : u8 {
#define GE_OP(op, ret, params) op,
#include "game/gfx/gelist/ge_ops.inc"
#undef GE_OP
  Count
};
#define GE_OP(op, ret, params)                         \
  template <>                                          \
  struct FamilyOp<GeOp::op> {                          \
    using Sig = ret params;                            \
    static constexpr const char* name = "GeList_" #op; \
  };
#include "game/gfx/gelist/ge_ops.inc"
#undef GE_OP

inline constexpr const char* k_GeOpNames[] = {
#define GE_OP(op, ret, params) "GeList_" #op,
#include "game/gfx/gelist/ge_ops.inc"
#undef GE_OP
};

// The jump tables of the modules' GeList_SetState copies: 22 case addresses, by state.
GUEST_VAR(0x08a4c278, u32[22], g_GeStateCasesLibrary);
GUEST_VAR(0x08a3e698, u32[22], g_GeStateCasesMain);
GUEST_VAR(0x08a3f540, u32[22], g_GeStateCasesFrameMem);
GUEST_VAR(0x08a4c3dc, u32[22], g_GeStateCasesModelDraw);
GUEST_VAR(0x08a4c4a8, u32[22], g_GeStateCasesViewLight);
GUEST_VAR(0x08a44c08, u32[22], g_GeStateCasesWorldLayers);
GUEST_VAR(0x08a44fb8, u32[22], g_GeStateCasesBullets);
// The world-layer module's texture level scale: a level bias times this is the level offset.
IMAGE_CONST(0x08a44c60, f32, k_GeTexLevelScaleWorldLayers);
// The terrain file's texture level scale.
GUEST_VAR(provisional::k_GeTexLevelScaleTerrain, f32, k_GeTexLevelScaleTerrain);

#include "game/gfx/gelist/ge_modules.h"

// The copy of op in module m (a compile-time error when m carries none).
template <GeOp Op, size_t M>
requires(k_GeFamily.modules[M].carries(Op)) inline constexpr const auto& ge_copy = family_fn<Op, M>;

// GeList_<Op>: the copy that carries the helper's own name.
#define GE_OP(op, ret, params) \
  inline constexpr const auto& GeList_##op = family_fn<GeOp::op, ge_named_module(GeOp::op)>;
#include "game/gfx/gelist/ge_ops.inc"
#undef GE_OP

// Copies that other code calls by a second name: the call stub of that name, and the name
// listed in the symbol table at the copy.
#define GE_SECOND_NAME(name, op, module)                         \
  inline constexpr const auto& name = ge_copy<GeOp::op, module>; \
  GAME_ALIAS(name, name)
GE_SECOND_NAME(DList_Push, PutWord, kGeMain);
GE_SECOND_NAME(DList_SetState, SetState, kGeMain);
GE_SECOND_NAME(Gfx_DrawScreenRect, Clear, kGeMain);
GE_SECOND_NAME(GeModel_PutWord, PutWord, kGeModelDraw);
GE_SECOND_NAME(GeSprite_PutWord, PutWord, kGeSprite);
GE_SECOND_NAME(GeLight_PutWord, PutWord, kGeViewLight);
GE_SECOND_NAME(Ge_CallList, Call, kGeSubList);
GE_SECOND_NAME(Ge_ReturnList, Ret, kGeSubList);
GE_SECOND_NAME(GeList_TexLevelMode, TexLevel, kGeTerrain);
GE_SECOND_NAME(GeList_EmitTexLevelMode, EmitTexLevel, kGeTerrain);
#undef GE_SECOND_NAME

// Render states, as every module numbers them.
enum GeRenderState : s32 {
  kGeStateAlphaTest = 0,
  kGeStateDepthTest = 1,
  kGeStateScissor = 2,
  kGeStateStencilTest = 3,
  kGeStateBlend = 4,
  kGeStateCull = 5,
  kGeStateDither = 6,
  kGeStateFog = 7,
  kGeStateClip = 8,
  kGeStateTexture = 9,
  kGeStateLighting = 10,
  kGeStateLight0 = 11,  // 11-14: lights 0-3
  kGeStateAntialias = 15,
  kGeStatePatchCull = 16,
  kGeStateColorTest = 17,
  kGeStateLogicOp = 18,
  kGeStateNormalReverse = 19,
  kGeStatePatchFace = 20,
  kGeStateFragment2x = 21,
  kGeStateCount = 22
};

// ---- list overflow ------------------------------------------------------------------------
// The game never compares a list with its size. Here nothing is written past a context's
// start + size: a word that does not fit is dropped (the last 8 bytes are kept for the FINISH
// and END that close a list), a matrix that does not fit is dropped whole, and a data block
// that does not fit is handed out from the scratch area below, which nothing else uses (the
// GE cannot reach it: what is drawn from it is lost with the list). No block is larger than the
// scratch: callers whose counts come from data hold them with frame_mem_items (list_slots.h).
// The first loss of a frame is logged. A list that fits is written as the game writes it.
inline constexpr u32 kGeListCloseBytes = 8;
inline constexpr u32 kGeListScratchBytes = 0x40000;  // chosen: above any slot half
GUEST_VAR(provisional::g_GeListScratch, u8[kGeListScratchBytes], g_GeListScratch);
struct GUEST_RECORD GeListOverflowLog {
  u32 frame;    // +0 g_FlipCount + 1 when a loss was last logged
  u32 dropped;  // +4 losses since start
};
GUEST_LAYOUT(GeListOverflowLog, 8, (frame, 0), (dropped, 4));
GUEST_VAR(provisional::g_GeListOverflowLog, GeListOverflowLog, g_GeListOverflowLog);

// Whether `bytes` more fit behind the write pointer, keeping `reserve` bytes at the end.
bool ge_list_fits(GeListP list, u64 bytes, u32 reserve);
// Counts a loss and logs the first of the frame ("what" was dropped from list).
void ge_list_overflow(Game g, GeListP list, const char* what);
// Writes a block of words at the write pointer and moves it past them (the matrix loaders
// write so, not word by word), or drops the whole block when it does not fit.
void ge_list_write_block(Game g, GeListP list, const u32* words, u32 count, const char* what);

// ---- the main module's debug output and empty functions -----------------------------------

IMAGE_CONST(0x08a4c274, f32, k_GeFogNumerator);  // the fog scale is this over (far - near)
IMAGE_STRING(0x08a3e6f0, k_DbgAssertFile);       // the file and expression Dbg_Assertf reports
IMAGE_STRING(0x08a3e704, k_DbgAssertExpression);
inline constexpr s32 kDbgAssertLine = 18;
inline constexpr u32 kDbgTextBytes = 256;

// Formats into a 256-byte buffer and prints it with sceKernelPrintf (a longer text is cut).
GAME_FN(0x088083cc, Dbg_Printf, void, Ptr<const char> format, VarArgs args);
// Nothing while condition is not 0; else prints as Dbg_Printf, then the C library's __assert.
GAME_FN(0x08808338, Dbg_Assertf, void, s32 condition, Ptr<const char> format, VarArgs args);
GAME_FN(0x08808134, Frame_PassMarker, void, s32 pass);
GAME_FN(0x08808154, Frame_EmptyLeaf, void);
GAME_FN(0x0880843c, Main_Nop, void);
