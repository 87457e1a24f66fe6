// The modules of the game image that carry GE command helpers, and which copies each carries
// at which address: one table per module, the only place these addresses are written. Every
// helper's one body is registered at each copy listed here and calls its own module's
// siblings (game/layer/family.h). The GE library module's copies are the helpers' own names
// (GeList_PutWord ...); where it has none, the main module's (or the model module's) is.
//
// Included by ge_list.h, which declares GeOp.
#pragma once
#include <array>

// What a module keeps besides its copies: the jump table of its GeList_SetState and the f32
// constant its GeList_EmitTexLevel scales the level bias by (0: none).
struct GeModuleData {
  // Guest address of the module's own 22-entry case table, not a host pointer. It must be nonzero
  // in a module that lists GeOp::SetState. The seven modules that list SetState each pass their
  // own g_GeStateCases table, and the rest keep 0. When adding a SetState copy, add its table in
  // the same entry.
  u32 state_table = 0;
  // This too is a guest address, so it is where the scale is read, not the scale itself. World
  // layers and terrain drawing set it, and they are also the two modules that list EmitTexLevel.
  // The constants are separate, so one module's copy must not be given the other's address.
  u32 tex_level_scale = 0;
};
using GeModule = FamilyModule<GeOp, GeModuleData>;

// The modules, as indices into k_GeFamily.
enum GeModuleId : size_t {
  // The enumerators are positions: the value here must equal the place of the module's entry in
  // k_GeFamily, since the entry's name string is not compared with it. A module inserted here
  // needs its entry inserted at the same place there, or every later index reads its neighbour's
  // copies. This one is also the module that borrowing entries fall back to.
  kGeLibrary,       // the GE library, with the graphics core around it
  // Second choice for the GeList_ names, so it supplies helpers the library lacks, such as
  // StencilOp, ResetContext and ResetStateShadow. StencilFunc is listed by terrain drawing too,
  // but GeList_StencilFunc is the copy here. Clear and Enable exist in both the library and this
  // module, and there the GeList_ name means the library's copy; Gfx_DrawScreenRect reaches this
  // module's Clear.
  kGeMain,          // the main module: clears, stencil, the slot operations
  // Carries complete chains of its own: SetMatrix with four matrix loaders, and Enable and Disable
  // with SetState, the setters and a case table.
  kGeFrameMem,      // frame memory and matrices
  // Lists SetColor together with EmitAmbientColor, and no SetState or setters, so its entry leaves
  // the setter array and both data fields at 0.
  kGeObjectConv,    // object conveniences
  // Third choice for the GeList_ names, after the library and main. That matters for
  // LoadBoneMatrix, which no other module lists, so GeList_LoadBoneMatrix is the copy here.
  kGeModelDraw,     // model drawing
  // Lists the same five helpers as kGeObjectConv, at different addresses. The two entries must
  // stay separate, because each copy belongs to its own module's set of siblings.
  kGeSprite,        // 2-D sprites
  // Has its own state switch and setters but no matrix helpers, so ge_copy<GeOp::SetMatrix,
  // kGeViewLight> does not compile.
  kGeViewLight,     // view and lights
  // Ge_CallList and Ge_ReturnList are bound to this module's Call and Ret, while GeList_Call and
  // GeList_Ret are the library's. Changing the rows here therefore moves the first pair and leaves
  // the second alone.
  kGeSubList,       // object sub-lists
  // GeList_DrawArrayN is the copy here: none of the three preferred modules has one, and index 8
  // comes before the sky's 21. Moving this enumerator behind kGeSky would change which copy that
  // name means.
  kGeUnitMarkers,   // the unit markers of the in-flight HUD
  // Lists nothing but PutWord, as do kGeExplosion, kGeDischarge, kGePuffTrail and kGePuffColumn.
  // These entries name no fallback module, unlike the borrowing ones.
  kGeBlastFlash,    // the blast flash effect
  // A borrowing module: TexImage is listed but EmitTexImage is not, so the emitter comes from the
  // library. PutWord is listed, so a direct word write from this module's helpers uses its own
  // copy, while a borrowed library emitter goes on with the library's siblings.
  kGeTrail,         // the trail effect
  kGeExplosion,     // the explosion effect
  // GeList_Draw is the copy here, found by the index scan in ge_named_module: 12 comes before the
  // cannon bullets' 18 and the terrain's 20.
  kGeSurfaceTrail,  // the surface trail effect
  // Borrows from the library. Enable and Disable are listed without a SetState, so its state_table
  // of 0 is in order: the switch they reach is the library's, which goes with the library's table.
  kGeAfterburner,   // the afterburner flame effect
  kGeDischarge,     // the discharge effect
  kGePuffTrail,     // the rising puff trail effect
  kGePuffColumn,    // the trailing puff column effect
  // First module to carry TexLevel, TexSlope and their emitters, so those GeList_ names mean the
  // copies here. Terrain drawing has the same four; its level pair is reached as
  // GeList_TexLevelMode and GeList_EmitTexLevelMode. The two names are not interchangeable, since
  // each module has its own level scale.
  kGeWorldLayers,   // the world-layer drawer
  // Has a whole state switch of its own, and Draw with DrawArray, but no texture or matrix helpers
  // besides EmitTexFunc.
  kGeBullets,       // the cannon bullets and their tracers
  // Borrows from the library: SetMatrix is listed without any of the matrix loaders, so the
  // loaders it reaches are the library's.
  kGeGlow,          // the glow billboard and the effect kinds
  // The one module that lists PixelMask, EmitPixelMask, GetWritePtr and Nop, so their GeList_
  // names mean the copies here. It lists no PutWord and takes that from the library. Its
  // StencilFunc goes with EmitStencilFunc, which the library does not list, and so ends at the
  // main module's copy.
  kGeTerrain,       // the terrain drawing
  // Lists two helpers and borrows the rest, PutWord included. ge_copy accepts just those two for
  // this module, because it tests what the entry itself carries and not what the fallback would
  // give.
  kGeSky,           // the sky backdrop
  // Must stay last: it sizes k_GeFamily and bounds the second loop of ge_named_module. It is 22
  // here, which has no connection with the 22 render states.
  kGeModuleCount
};

// The nineteen per-state setters in the order the modules lay them out.
inline constexpr std::array<GeOp, 19> k_GeSetterOrder = {
    GeOp::SetAlphaTestEnable, GeOp::SetDepthTestEnable, GeOp::SetStencilTestEnable, GeOp::SetColorTestEnable,
    GeOp::SetLogicOpEnable,   GeOp::SetBlendEnable,     GeOp::SetCullEnable,        GeOp::SetDitherEnable,
    GeOp::SetFogEnable,       GeOp::SetClipEnable,      GeOp::SetTextureEnable,     GeOp::SetLightingEnable,
    GeOp::SetLightEnable,     GeOp::SetAntialiasEnable, GeOp::SetPatchCullEnable,   GeOp::SetNormalReverseEnable,
    GeOp::SetPatchFaceEnable, GeOp::SetScissorEnable,   GeOp::SetFragment2xEnable,
};

namespace ge_detail {
// A module whose copies are the list plus, when given, the nineteen setters in setter order.
constexpr GeModule module(const char* name, std::initializer_list<FamilyCopy<GeOp>> copies,
                          std::array<u32, 19> setters = {}, u32 state_table = 0, u32 tex_level_scale = 0) {
  // The explicitly listed copies go in first, so the loop below can tell whether a setter was
  // already given among them. Both data fields are u32, and swapping the last two arguments would
  // compile without complaint, so keep the state table before the level scale. No fallback module
  // is passed, which is the difference from borrowing().
  GeModule m(name, copies, GeModuleData{state_table, tex_level_scale});
  // Entry i of the array belongs to k_GeSetterOrder[i], purely by position. For the library, entry
  // 0 is SetAlphaTestEnable, entry 17 SetScissorEnable and entry 18 SetFragment2xEnable. This is
  // not the GeRenderState numbering: entry 2 is the stencil test, while state 2 is the scissor. A
  // quick check on a new row: in all seven filled arrays the first 17 addresses rise by 0x44,
  // except by 0x50 after the light setter at entry 12, and the last two lie 0xAC apart.
  for (size_t i = 0; i < setters.size(); ++i) {
    // Zero means no copy is given. The default argument is all zeros, so for a module without
    // setters, such as the sprites, the loop runs 19 times and changes nothing. An array with
    // fewer than 19 values is padded with zeros at its end, so its missing tail is skipped as
    // well.
    if (setters[i] == 0) continue;
    // The table is built as a constant expression, where reaching a throw stops the build; nothing
    // is thrown at run time. It fires when a setter stands both in the copies list and in the
    // array. Without it the assignment below would silently replace the listed address.
    if (m.carries(k_GeSetterOrder[i])) throw "a setter listed twice";
    // The slot is the op's own enum value, which follows the order of ge_ops.inc, and not the loop
    // index. Reordering ge_ops.inc is therefore harmless here, while reordering k_GeSetterOrder
    // would move addresses to the wrong setters. The cast is needed because a scoped enum does not
    // convert to an index by itself.
    m.at[static_cast<size_t>(k_GeSetterOrder[i])] = setters[i];
  }
  return m;
}
// A module whose copies of the emitters and switches behind its listed helpers have no known
// address: its helpers call the GE library's copies of those.
constexpr GeModule borrowing(const char* name, std::initializer_list<FamilyCopy<GeOp>> copies) {
  // Both data fields stay 0, so use this only for a module that lists neither SetState nor
  // EmitTexLevel; terrain drawing needs a level scale and so builds its GeModule directly. The
  // fallback is given as an index and not as a reference, so an entry can name the library while
  // the table that holds both is still being initialised. Listing a sibling's address later makes
  // the module use its own copy in place of the library's.
  return GeModule(name, copies, GeModuleData{}, kGeLibrary);
}
}  // namespace ge_detail

// The entries stand in the order of GeModuleId, and exchanging two of them still compiles. Rows
// within an entry may stand in any order, since each one names its op. Adding a row can also
// change what a GeList_ name means: a TexLevel row in the library entry would move GeList_TexLevel
// there from world layers, and with it the level scale that applies. A module that should keep its
// own copy for certain callers is best reached through ge_copy, which names the module.
inline constexpr Family<GeOp, GeModuleData, kGeModuleCount> k_GeFamily{{
    ge_detail::module("GE library",
                      {
                          {GeOp::PutWord, 0x089e1908},
                          {GeOp::Init, 0x089e194c},
                          {GeOp::Call, 0x089e199c},
                          {GeOp::Ret, 0x089e1a10},
                          {GeOp::EmitDepthRange, 0x089e1a44},
                          {GeOp::DrawBuffer, 0x089e1b68},
                          {GeOp::DepthBuffer, 0x089e1bb0},
                          {GeOp::SetDither, 0x089e1bf0},
                          {GeOp::CopyImage, 0x089e1c28},
                          {GeOp::Viewport, 0x089e1cb0},
                          {GeOp::Offset, 0x089e1d00},
                          {GeOp::AmbientLight, 0x089e1d40},
                          {GeOp::SetColor, 0x089e1d78},
                          {GeOp::LightMode, 0x089e1db0},
                          {GeOp::TexFilter, 0x089e1de8},
                          {GeOp::TexWrap, 0x089e1e28},
                          {GeOp::TexSync, 0x089e1e68},
                          {GeOp::TexImage, 0x089e1e98},
                          {GeOp::TexScale, 0x089e1ef0},
                          {GeOp::TexOffset, 0x089e1f30},
                          {GeOp::ClutMode, 0x089e1f70},
                          {GeOp::ClutLoad, 0x089e1fc0},
                          {GeOp::Fog, 0x089e2000},
                          {GeOp::AlphaFunc, 0x089e2048},
                          {GeOp::DepthFunc, 0x089e2090},
                          {GeOp::DepthMask, 0x089e20c8},
                          {GeOp::BlendFunc, 0x089e2100},
                          {GeOp::Scissor, 0x089e2158},
                          {GeOp::TexFunc, 0x089e2220},
                          {GeOp::Enable, 0x089e2288},
                          {GeOp::Disable, 0x089e22c4},
                          {GeOp::SetMatrix, 0x089e2300},
                          {GeOp::SetClearColor, 0x089e23dc},
                          {GeOp::SetClearStencil, 0x089e2418},
                          {GeOp::SetClearDepth, 0x089e2448},
                          {GeOp::Clear, 0x089e2478},
                          {GeOp::DepthRange, 0x089e25c4},
                          {GeOp::PatchPrim, 0x089e2624},
                          {GeOp::SetMaterialColor, 0x089e26cc},
                          {GeOp::FrontFace, 0x089e2708},
                          {GeOp::ShadeModel, 0x089e2758},
                          {GeOp::TexMode, 0x089e27a8},
                          {GeOp::TexMapMode, 0x089e280c},
                          {GeOp::TexProjMapMode, 0x089e2878},
                          {GeOp::EmitFinish, 0x089e28cc},
                          {GeOp::EmitDrawBuffer, 0x089e2920},
                          {GeOp::EmitDepthBuffer, 0x089e29bc},
                          {GeOp::EmitCopyImage, 0x089e2a3c},
                          {GeOp::EmitClear, 0x089e2bcc},
                          {GeOp::EmitClearB, 0x089e2f88},
                          {GeOp::EmitViewport, 0x089e313c},
                          {GeOp::EmitOffset, 0x089e3240},
                          {GeOp::EmitPatchPrimTriangles, 0x089e32a8},
                          {GeOp::EmitPatchPrimLines, 0x089e32dc},
                          {GeOp::EmitPatchPrimPoints, 0x089e3314},
                          {GeOp::EmitAmbientLight, 0x089e334c},
                          {GeOp::EmitAmbientColor, 0x089e33b8},
                          {GeOp::EmitFrontFaceA, 0x089e3424},
                          {GeOp::EmitFrontFaceB, 0x089e345c},
                          {GeOp::EmitShadeFlat, 0x089e3490},
                          {GeOp::EmitShadeSmooth, 0x089e34c4},
                          {GeOp::EmitLightMode, 0x089e34fc},
                          {GeOp::EmitTexMode, 0x089e3544},
                          {GeOp::EmitTexFilter, 0x089e35dc},
                          {GeOp::EmitTexFunc, 0x089e3630},
                          {GeOp::EmitTexWrap, 0x089e3694},
                          {GeOp::EmitTexMapMode, 0x089e36e8},
                          {GeOp::EmitTexShadeMap, 0x089e373c},
                          {GeOp::EmitTexSync, 0x089e3790},
                          {GeOp::EmitTexImage, 0x089e37c4},
                          {GeOp::EmitTexScale, 0x089e38bc},
                          {GeOp::EmitTexOffset, 0x089e3924},
                          {GeOp::EmitTexFlush, 0x089e398c},
                          {GeOp::EmitClutMode, 0x089e39c0},
                          {GeOp::EmitClutLoad, 0x089e3a34},
                          {GeOp::EmitFog, 0x089e3ac4},
                          {GeOp::EmitAlphaFunc, 0x089e3be0},
                          {GeOp::EmitDepthFunc, 0x089e3c4c},
                          {GeOp::EmitDepthMask, 0x089e3c90},
                          {GeOp::EmitScissor, 0x089e3cd4},
                          {GeOp::EmitBlendFunc, 0x089e3d84},
                          {GeOp::EmitDither, 0x089e3e38},
                          {GeOp::LoadProjMatrix, 0x089e3fd4},
                          {GeOp::LoadViewMatrix, 0x089e40d4},
                          {GeOp::LoadWorldMatrix, 0x089e41a4},
                          {GeOp::LoadTexMatrix, 0x089e4274},
                          {GeOp::SetState, 0x089e4344},
                          {GeOp::SetMaterial, 0x089e4564},
                          {GeOp::AllocInline, 0x089e45ec},
                          {GeOp::DrawArray, 0x089e4b3c},
                          {GeOp::EmitDiffuseColor, 0x089e4c78},
                          {GeOp::EmitSpecularColor, 0x089e4cc8},
                          // No module lists GeList_DrawArrayMulti: it is taken as the GE library's (its
                          // siblings are the library's).
                          {GeOp::DrawArrayMulti, 0x089d266c},
                      },
                      {0x089e46ac, 0x089e46f0, 0x089e4734, 0x089e4778, 0x089e47bc, 0x089e4800, 0x089e4844, 0x089e4888,
                       0x089e48cc, 0x089e4910, 0x089e4954, 0x089e4998, 0x089e49dc, 0x089e4a2c, 0x089e4a70, 0x089e4ab4,
                       0x089e4af8, 0x089e4d18, 0x089e4dc4},
                      g_GeStateCasesLibrary.addr),
    ge_detail::module("main",
                      {
                          {GeOp::StencilFunc, 0x08805e70},
                          {GeOp::StencilOp, 0x08805eb8},
                          {GeOp::Enable, 0x08805f00},
                          {GeOp::Clear, 0x08805f3c},
                          {GeOp::ResetContext, 0x08806088},
                          {GeOp::Init, 0x0880611c},
                          {GeOp::EmitClear, 0x0880616c},
                          {GeOp::EmitClearB, 0x08806528},
                          {GeOp::EmitStencilFunc, 0x088066dc},
                          {GeOp::EmitStencilOp, 0x08806740},
                          {GeOp::SetState, 0x088067a4},
                          {GeOp::ResetStateShadow, 0x08806a6c},
                          {GeOp::PutWord, 0x08806b6c},
                          {GeOp::AllocInline, 0x08806bb0},
                          {GeOp::DrawArray, 0x08807100},
                          {GeOp::EmitTexFunc, 0x08807358},
                          {GeOp::EmitScissor, 0x088073bc},
                      },
                      {0x08806c70, 0x08806cb4, 0x08806cf8, 0x08806d3c, 0x08806d80, 0x08806dc4, 0x08806e08, 0x08806e4c,
                       0x08806e90, 0x08806ed4, 0x08806f18, 0x08806f5c, 0x08806fa0, 0x08806ff0, 0x08807034, 0x08807078,
                       0x088070bc, 0x0880723c, 0x088072e8},
                      g_GeStateCasesMain.addr),
    ge_detail::module("frame memory",
                      {
                          {GeOp::PutWord, 0x088191c8},
                          {GeOp::SetColor, 0x0881920c},
                          {GeOp::Enable, 0x08819244},
                          {GeOp::Disable, 0x08819280},
                          {GeOp::SetMatrix, 0x088192bc},
                          {GeOp::AllocInline, 0x08819398},
                          {GeOp::EmitAmbientColor, 0x08819458},
                          {GeOp::LoadProjMatrix, 0x088194c4},
                          {GeOp::LoadViewMatrix, 0x088195c4},
                          {GeOp::LoadWorldMatrix, 0x08819694},
                          {GeOp::LoadTexMatrix, 0x08819764},
                          {GeOp::SetState, 0x08819834},
                          {GeOp::EmitTexFunc, 0x0881a000},
                          {GeOp::EmitScissor, 0x0881a064},
                      },
                      {0x08819a54, 0x08819a98, 0x08819adc, 0x08819b20, 0x08819b64, 0x08819ba8, 0x08819bec, 0x08819c30,
                       0x08819c74, 0x08819cb8, 0x08819cfc, 0x08819d40, 0x08819d84, 0x08819dd4, 0x08819e18, 0x08819e5c,
                       0x08819ea0, 0x08819ee4, 0x08819f90},
                      g_GeStateCasesFrameMem.addr),
    ge_detail::module("object conveniences",
                      {
                          {GeOp::PutWord, 0x089c625c},
                          {GeOp::SetColor, 0x089c62f8},
                          {GeOp::AllocInline, 0x089c6360},
                          {GeOp::DrawArray, 0x089c6420},
                          {GeOp::EmitAmbientColor, 0x089c655c},
                      }),
    ge_detail::module("model drawing",
                      {
                          {GeOp::PutWord, 0x089ea03c},          {GeOp::EmitTexFunc, 0x089ea080},
                          {GeOp::DrawBuffer, 0x089ea0e4},       {GeOp::TexWrap, 0x089ea12c},
                          {GeOp::DepthFunc, 0x089ea16c},        {GeOp::Enable, 0x089ea1e4},
                          {GeOp::Disable, 0x089ea220},          {GeOp::SetMatrix, 0x089ea25c},
                          {GeOp::SetMaterial, 0x089ea338},      {GeOp::TexMapMode, 0x089ea3c0},
                          {GeOp::EmitDrawBuffer, 0x089ea42c},   {GeOp::EmitAmbientColor, 0x089ea4c8},
                          {GeOp::EmitDiffuseColor, 0x089ea534}, {GeOp::EmitSpecularColor, 0x089ea584},
                          {GeOp::EmitTexWrap, 0x089ea5d4},      {GeOp::EmitTexMapMode, 0x089ea628},
                          {GeOp::EmitTexShadeMap, 0x089ea67c},  {GeOp::EmitDepthFunc, 0x089ea6d0},
                          {GeOp::LoadProjMatrix, 0x089ea714},   {GeOp::LoadViewMatrix, 0x089ea814},
                          {GeOp::LoadWorldMatrix, 0x089ea8e4},  {GeOp::LoadTexMatrix, 0x089ea9b4},
                          {GeOp::LoadBoneMatrix, 0x089eaa84},   {GeOp::SetState, 0x089eab78},
                          {GeOp::EmitScissor, 0x089eb344},
                      },
                      {0x089ead98, 0x089eaddc, 0x089eae20, 0x089eae64, 0x089eaea8, 0x089eaeec, 0x089eaf30, 0x089eaf74,
                       0x089eafb8, 0x089eaffc, 0x089eb040, 0x089eb084, 0x089eb0c8, 0x089eb118, 0x089eb15c, 0x089eb1a0,
                       0x089eb1e4, 0x089eb228, 0x089eb2d4},
                      g_GeStateCasesModelDraw.addr),
    ge_detail::module("sprites",
                      {
                          {GeOp::PutWord, 0x089eefec},
                          {GeOp::SetColor, 0x089ef088},
                          {GeOp::AllocInline, 0x089ef0c0},
                          {GeOp::DrawArray, 0x089ef180},
                          {GeOp::EmitAmbientColor, 0x089ef2bc},
                      }),
    ge_detail::module("view and lights",
                      {
                          {GeOp::PutWord, 0x089f0338},
                          {GeOp::SetColor, 0x089f037c},
                          {GeOp::Enable, 0x089f03b4},
                          {GeOp::Disable, 0x089f03f0},
                          {GeOp::EmitAmbientColor, 0x089f05b8},
                          {GeOp::SetState, 0x089f0890},
                          {GeOp::EmitTexFunc, 0x089f105c},
                          {GeOp::EmitScissor, 0x089f10c0},
                      },
                      {0x089f0ab0, 0x089f0af4, 0x089f0b38, 0x089f0b7c, 0x089f0bc0, 0x089f0c04, 0x089f0c48, 0x089f0c8c,
                       0x089f0cd0, 0x089f0d14, 0x089f0d58, 0x089f0d9c, 0x089f0de0, 0x089f0e30, 0x089f0e74, 0x089f0eb8,
                       0x089f0efc, 0x089f0f40, 0x089f0fec},
                      g_GeStateCasesViewLight.addr),
    ge_detail::module("object sub-lists",
                      {
                          {GeOp::Call, 0x089f1a54},
                          {GeOp::Ret, 0x089f1ac8},
                          {GeOp::PutWord, 0x089f1afc},
                      }),
    ge_detail::module("unit markers",
                      {
                          {GeOp::DrawArrayN, 0x088f4268},
                          {GeOp::SetMatrix, 0x088f42c8},
                          {GeOp::AllocInline, 0x088f43a4},
                          {GeOp::DrawArrayMulti, 0x088f4464},
                          {GeOp::LoadProjMatrix, 0x088f45d4},
                          {GeOp::LoadViewMatrix, 0x088f46d4},
                          {GeOp::LoadWorldMatrix, 0x088f47a4},
                          {GeOp::LoadTexMatrix, 0x088f4874},
                          {GeOp::PutWord, 0x088f4944},
                      }),
    ge_detail::module("blast flash", {{GeOp::PutWord, 0x0894f738}}),
    ge_detail::borrowing("trail effect",
                         {
                             {GeOp::PutWord, 0x0894568c},
                             {GeOp::SetColor, 0x089456d0},
                             {GeOp::TexWrap, 0x08945708},
                             {GeOp::TexImage, 0x08945748},
                             {GeOp::TexScale, 0x089457a0},
                             {GeOp::TexOffset, 0x089457e0},
                             {GeOp::ClutLoad, 0x08945820},
                             {GeOp::Enable, 0x089458a0},
                             {GeOp::TexMode, 0x089458dc},
                         }),
    ge_detail::module("explosion", {{GeOp::PutWord, 0x089484f0}}),
    ge_detail::module("surface trail",
                      {
                          {GeOp::PutWord, 0x0894d9d8},
                          {GeOp::Draw, 0x0894da1c},
                          {GeOp::AllocInline, 0x0894da74},
                          {GeOp::DrawArray, 0x0894db34},
                      }),
    ge_detail::borrowing("afterburner flame",
                         {
                             {GeOp::PutWord, 0x0894b6a0},
                             {GeOp::SetColor, 0x0894b6e4},
                             {GeOp::TexScale, 0x0894b71c},
                             {GeOp::Enable, 0x0894b75c},
                             {GeOp::Disable, 0x0894b798},
                             {GeOp::SetMatrix, 0x0894b7d4},
                         }),
    ge_detail::module("discharge", {{GeOp::PutWord, 0x089520c0}}),
    ge_detail::module("puff trail", {{GeOp::PutWord, 0x0894e680}}),
    ge_detail::module("puff column", {{GeOp::PutWord, 0x08951108}}),
    ge_detail::module(
        "world layers",
        {
            {GeOp::PutWord, 0x088be14c},        {GeOp::AllocInline, 0x088be3c8},     {GeOp::SetState, 0x088be8e4},
            {GeOp::Enable, 0x088beb04},         {GeOp::Disable, 0x088be260},         {GeOp::EmitScissor, 0x088bf550},
            {GeOp::EmitTexFunc, 0x088bf4ec},    {GeOp::SetMatrix, 0x088be29c},       {GeOp::LoadProjMatrix, 0x088be4f4},
            {GeOp::LoadViewMatrix, 0x088be5f4}, {GeOp::LoadWorldMatrix, 0x088be190}, {GeOp::LoadTexMatrix, 0x088be6c4},
            {GeOp::FrontFace, 0x088be378},      {GeOp::EmitFrontFaceA, 0x088be488},  {GeOp::EmitFrontFaceB, 0x088be4c0},
            {GeOp::TexMode, 0x088beb40},        {GeOp::EmitTexMode, 0x088bf034},     {GeOp::TexFilter, 0x088be794},
            {GeOp::EmitTexFilter, 0x088bf0cc},  {GeOp::TexLevel, 0x088be7d4},        {GeOp::EmitTexLevel, 0x088bf120},
            {GeOp::TexImage, 0x088be814},       {GeOp::EmitTexImage, 0x088bf1cc},    {GeOp::EmitTexFlush, 0x088bf2c4},
            {GeOp::TexSlope, 0x088be86c},       {GeOp::EmitTexSlope, 0x088bf2f8},    {GeOp::ClutLoad, 0x088be8a4},
            {GeOp::EmitClutLoad, 0x088bf340},
        },
        {0x088beba4, 0x088bebe8, 0x088bec2c, 0x088bec70, 0x088becb4, 0x088becf8, 0x088bed3c, 0x088bed80, 0x088bedc4,
         0x088bee08, 0x088bee4c, 0x088bee90, 0x088beed4, 0x088bef24, 0x088bef68, 0x088befac, 0x088beff0, 0x088bf3d0,
         0x088bf47c},
        g_GeStateCasesWorldLayers.addr, k_GeTexLevelScaleWorldLayers.addr),
    ge_detail::module("cannon bullets",
                      {
                          {GeOp::PutWord, 0x088c8760},
                          {GeOp::AllocInline, 0x088c88f4},
                          {GeOp::SetState, 0x088c8b5c},
                          {GeOp::Enable, 0x088c8834},
                          {GeOp::Disable, 0x088c8870},
                          {GeOp::EmitScissor, 0x088c938c},
                          {GeOp::EmitTexFunc, 0x088c9328},
                          {GeOp::SetColor, 0x088c87fc},
                          {GeOp::EmitAmbientColor, 0x088c8af0},
                          {GeOp::Draw, 0x088c87a4},
                          {GeOp::DrawArray, 0x088c89b4},
                      },
                      {0x088c8d7c, 0x088c8dc0, 0x088c8e04, 0x088c8e48, 0x088c8e8c, 0x088c8ed0, 0x088c8f14, 0x088c8f58,
                       0x088c8f9c, 0x088c8fe0, 0x088c9024, 0x088c9068, 0x088c90ac, 0x088c90fc, 0x088c9140, 0x088c9184,
                       0x088c91c8, 0x088c920c, 0x088c92b8},
                      g_GeStateCasesBullets.addr),
    ge_detail::borrowing("glow billboard",
                         {
                             {GeOp::PutWord, 0x0893f9e4},
                             {GeOp::SetColor, 0x0893fa28},
                             {GeOp::Enable, 0x0893fa60},
                             {GeOp::Disable, 0x0893fa9c},
                             {GeOp::SetMatrix, 0x0893fad8},
                         }),
    // The terrain file's copies, with its own level scale; their other siblings are the main
    // family's (the GE library's, else the main module's).
    GeModule("terrain drawing",
             {
                 {GeOp::StencilFunc, provisional::TerrainGe_StencilFunc},
                 {GeOp::FrontFace, provisional::TerrainGe_FrontFace},
                 {GeOp::Draw, provisional::TerrainGe_Draw},
                 {GeOp::PixelMask, provisional::TerrainGe_PixelMask},
                 {GeOp::EmitPixelMask, provisional::TerrainGe_EmitPixelMask},
                 {GeOp::DepthRange, provisional::TerrainGe_DepthRange},
                 {GeOp::GetWritePtr, provisional::TerrainGe_GetWritePtr},
                 {GeOp::Nop, provisional::TerrainGe_Nop},
                 {GeOp::TexLevel, provisional::TerrainGe_TexLevelMode},
                 {GeOp::EmitTexLevel, provisional::TerrainGe_EmitTexLevelMode},
                 {GeOp::TexSync, provisional::TerrainGe_TexSync},
                 {GeOp::TexSlope, provisional::TerrainGe_TexSlope},
                 {GeOp::EmitTexSlope, provisional::TerrainGe_EmitTexSlope},
                 {GeOp::ClutMode, provisional::TerrainGe_ClutMode},
                 {GeOp::AlphaFunc, provisional::TerrainGe_AlphaFunc},
             },
             GeModuleData{0, k_GeTexLevelScaleTerrain.addr}, kGeLibrary),
    // The sky file's copies; their siblings are the main family's.
    ge_detail::borrowing("sky backdrop",
                         {
                             {GeOp::FrontFace, provisional::SkyGe_FrontFace},
                             {GeOp::DrawArrayN, provisional::SkyGe_DrawArrayN},
                         }),
}};

// The argument's value is unused; its type alone selects this overload, so code templated on an op
// can find the GE table without naming it. The reference is to an object of static storage, which
// keeps the result usable in constant expressions and avoids copying 22 modules.
constexpr const auto& family_of(GeOp) { return k_GeFamily; }

// The module whose copy carries a helper's own name: the GE library's, else the main
// module's, else the model module's, else the first module that carries it.
consteval size_t ge_named_module(GeOp op) {
  // The order of this list is the preference. Enable is in all three modules and resolves to the
  // library, StencilFunc to main, and LoadBoneMatrix to the model module. Reordering the list
  // would rebind GeList_ names that several of the three carry, without any error.
  for (size_t m : {kGeLibrary, kGeMain, kGeModelDraw})
    if (k_GeFamily.modules[m].carries(op)) return m;
  // Reached when none of the three carries op, so testing them again here cannot match. The lowest
  // index wins, which makes the order of GeModuleId part of the result: Draw gives 12 (surface
  // trail) and TexSlope gives 17 (world layers), although terrain drawing at 20 lists both.
  for (size_t m = 0; m < kGeModuleCount; ++m)
    if (k_GeFamily.modules[m].carries(op)) return m;
  // The function is consteval, so arriving here is a compile error and not an exception. ge_list.h
  // asks for the named module of every op in ge_ops.inc, so an op added there without a row in
  // some module's entry stops the build at this point.
  throw "a GE helper no module carries";
}
