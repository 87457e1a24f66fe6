// Model drawing: a registered model's mesh chunks turned into GE commands on the current list,
// each chunk emitting only the state that changed since the previous one (texture element,
// material mode, lighting, bone matrices, vertex type), then its primitive groups. The
// deferred draw records call Model_BuildBoneMatrices and then one of three drawers:
// Model_DrawById (declared with the view), or one of the two drawers with effect passes, which
// add a tinted copy and shifted afterimages, or a screen refraction with a flash drawn into the
// screen copy.
//
//   model_draw.cpp    bone matrices, the mesh walks, primitive groups and strips, the debug
//                     drawers and small operations
//   model_passes.cpp  the tinted and refraction walks, the afterimage and refraction drawers,
//                     the refraction texture matrix and coordinates, the flash overlay
#pragma once
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/gfx/view/view.h"

// A mesh chunk: chunks follow one another by their next offset; one whose vertex-data offset
// is 0 ends the mesh. The group stream starts at +32.
struct GUEST_RECORD MeshChunk {
  u32 vertexType;  // +0  the GE vertex type; byte +1 bits 0x18: indexed
  u32 vertexData;  // +4  offset from the chunk, 0 at the end
  u32 next;        // +8  offset of the next chunk
  u16 flags;       // +12 kChunk* bits and the material mode in the low 4 bits
  u16 groups;      // +14 primitive groups
  u8 _16[2];
  u8 element;   // +18 texture element
  u8 bones[8];  // +19 node of each bone slot, 0xFF ends the list
  u8 stride;    // +27 bytes per vertex
  u8 _28[4];
};
GUEST_LAYOUT(MeshChunk, 32, (vertexType, 0), (vertexData, 4), (next, 8), (flags, 12), (groups, 14), (element, 18),
             (bones, 19), (stride, 27));
using MeshChunkP = Ptr<MeshChunk>;
inline constexpr u32 kMeshGroupStream = 32;
inline constexpr u16 kChunkMaterialMask = 0x000F;
inline constexpr u16 kChunkEnvMask = 0x00F0;
inline constexpr u16 kChunkEnvLight1 = 0x0020;  // the environment map of slot 506, drawn once more
inline constexpr u16 kChunkUnlit = 0x0100;
inline constexpr u16 kChunkOptional = 0x0400;  // drawn only with renderFlags bit 0x400
inline constexpr u16 kRenderFlagOptionalChunks = 0x0400;
inline constexpr u32 kVtypeIndexMask = 0x1800;
inline constexpr u32 kVtypeIndex8 = 0x0800;
inline constexpr u32 kMeshBoneSlots = 8;

// Texture slots the passes use.
inline constexpr s32 kTexEnvMapA = 506;
inline constexpr s32 kTexEnvMapB = 507;
inline constexpr s32 kTexRefraction = 509;
inline constexpr s32 kTexFlash = 510;

// ---- globals ------------------------------------------------------------------------------
// The first node matrix of the last model drawn camera-relative, its translation made relative
// to the active camera.
GUEST_VAR(0x08b96530, Mtx, g_ModelRootMatrix);
// Per bone slot of the refraction pass: the bone matrix in use, and it times the view-projection.
GUEST_VAR(0x08b96310, u32[kMeshBoneSlots], g_RefractBonePtrs);
GUEST_VAR(0x08b96330, Mtx[kMeshBoneSlots], g_RefractBoneMatrices);
// The flash sequence.
GUEST_VAR(0x08b96570, s32, g_FlashRestart);
GUEST_VAR(0x08b96574, f32, g_FlashLevel);
GUEST_VAR(0x08b96578, f32, g_FlashRate);

// ---- image data ---------------------------------------------------------------------------
// The material-mode dispatch: one code address of the walk's switch per mode 0-8.
GUEST_VAR(0x08a4c340, u32[9], g_ModelMaterialCases);
inline constexpr u32 kMaterialOpaque = 0x089e7d00;
inline constexpr u32 kMaterialBlend = 0x089e7d20;
inline constexpr u32 kMaterialAlphaTest = 0x089e7d40;
inline constexpr u32 kMaterialUnlitA = 0x089e7d60;
inline constexpr u32 kMaterialUnlitB = 0x089e7d88;
inline constexpr u32 kMaterialTint0 = 0x089e7db0;
inline constexpr u32 kMaterialTint1 = 0x089e7e04;
inline constexpr u32 kMaterialTint2 = 0x089e7e58;
inline constexpr u32 kMaterialKeep = 0x089e7ea8;

IMAGE_CONST(0x08a4c2ec, f32, k_DbgBoxW);
IMAGE_CONST(0x08a4c2f0, f32, k_DbgEllipseSpan);
IMAGE_CONST(0x08a4c2f4, f32, k_DbgEllipseOffset);
IMAGE_CONST(0x08a4c2f8, f32, k_DbgEllipseFactor);
IMAGE_CONST(0x08a4c2fc, f32, k_DbgEllipseW);
IMAGE_CONST(0x08a4c300, f32, k_RefractTexYaw);
IMAGE_CONST(0x08a4c304, f32, k_RefractTexPitch);
IMAGE_CONST(0x08a4c308, f32, k_RefractTexScaleXY);
IMAGE_CONST(0x08a4c30c, f32, k_RefractTexScaleZ);
IMAGE_CONST(0x08a4c310, f32, k_RefractTexJitterLo);  // also the translation y
IMAGE_CONST(0x08a4c314, f32, k_RefractTexJitterHi);
IMAGE_CONST(0x08a4c318, f32, k_RefractTexDepthFactor);
IMAGE_CONST(0x08a4c31c, f32, k_RefractTexDepthBase);
IMAGE_CONST(0x08a4c328, f32, k_AfterimageBound);  // b: the main model drawn while t < b
IMAGE_CONST(0x08a4c32c, f32, k_AfterimageSineFactor);
IMAGE_CONST(0x08a4c330, f32, k_AfterimageShiftScale);
IMAGE_CONST(0x08a4c334, f32, k_AfterimageShiftOffset);
IMAGE_CONST(0x08a4c338, f32, k_AfterimageTint);
IMAGE_CONST(0x08a4c33c, f32, k_RefractBound);  // c
IMAGE_CONST(0x08a4c364, f32, k_TintAlphaScale);
IMAGE_CONST(0x08a4c368, f32, k_TintUnsignedBound);
IMAGE_CONST(0x08a4c36c, f32, k_TintC0);  // alpha, and the opaque value of v
IMAGE_CONST(0x08a4c370, f32, k_TintC1);  // colour r, g, b
IMAGE_CONST(0x08a4c374, f32, k_TintC2);
IMAGE_CONST(0x08a4c378, f32, k_TintC3);
IMAGE_CONST(0x08a4c37c, f32, k_RefractStrengthFactor);
IMAGE_CONST(0x08a4c380, f32, k_RefractNormalDivisor);
IMAGE_CONST(0x08a4c384, f32, k_FlashRed);
IMAGE_CONST(0x08a4c388, f32, k_FlashGreen);
IMAGE_CONST(0x08a4c38c, f32, k_FlashBlue);       // also the lower bound of a random level
IMAGE_CONST(0x08a4c390, f32, k_FlashAmplitude);  // A; upper bound of a random rate
IMAGE_CONST(0x08a4c394, f32, k_FlashPhase4Start);
IMAGE_CONST(0x08a4c398, f32, k_FlashPhaseLength);
IMAGE_CONST(0x08a4c39c, f32, k_FlashPhase4Ramp);
IMAGE_CONST(0x08a4c3a0, f32, k_FlashLevelStart);  // L0
IMAGE_CONST(0x08a4c3a4, f32, k_FlashRateStart);
IMAGE_CONST(0x08a4c3a8, f32, k_FlashRandomLevelHi);
IMAGE_CONST(0x08a4c3ac, f32, k_FlashRandomRateLo);
IMAGE_CONST(0x08a4c3b0, f32, k_FlashRandomRateDivisor);
IMAGE_CONST(0x08a4c3b4, f32, k_FlashRequestRate);
IMAGE_CONST(0x08a4c3b8, f32, k_FlashSineFactor);
IMAGE_CONST(0x08a4c3bc, f32, k_FlashJitter);
IMAGE_CONST(0x08a4c3c0, f32, k_FlashWidth);
IMAGE_CONST(0x08a4c3c4, f32, k_FlashHeight);

// ---- mesh walks and primitives --------------------------------------------------------------
GAME_FN(0x089e79e0, Model_DrawMesh, void, GfxStateP gfx, u32 chunk);
GAME_FN(0x089e8e08, Model_DrawMeshGeometry, void, GfxStateP gfx, u32 chunk);
GAME_FN(0x089eb728, Model_EmitMeshPrims, void, GfxStateP gfx, u32 chunk, u32 groups, u32 vertices);
GAME_FN(0x089eb45c, Model_EmitStrips, void, u32 vertices, s32 k, s32 m);
GAME_FN(0x089e87b4, Model_DrawMeshTinted, void, GfxStateP gfx, u32 chunk, s32 mode, f32 v);
GAME_FN(0x089e90a8, Model_DrawMeshRefract, void, GfxStateP gfx, u32 chunk, f32 strength);

// ---- effect operations --------------------------------------------------------------------
GAME_FN(0x089e6354, Model_SetRefractTexMatrix, void, GfxStateP gfx, f32 t);
// Advances the flash sequence, draws the flash into the screen copy while its amplitude is
// positive; the flash level.
GAME_FN(0x089e9a54, Model_DrawFlashOverlay, f32, GfxStateP gfx, f32 t);
GAME_FN(0x089e97e0, Model_ComputeRefractUV, void, GfxStateP gfx, u32 vertices, s32 count, s32 weightsMinusOne,
        f32 strength);

// ---- small operations and debug drawers ---------------------------------------------------
GAME_FN(0x089eb6ac, Gfx_GetBoundTexture, u32, GfxStateP gfx);
GAME_FN(0x089ea1a4, GeList_BoneMatrix, void, GeListP list, s32 slot, MtxP m);
GAME_FN(0x089e5330, Dbg_DrawBox, void, GfxStateP gfx, MtxP m, Vec4CP halfExtents, Vec4CP colour);
GAME_FN(0x089e5dec, Dbg_DrawEllipsoid, void, GfxStateP gfx, MtxP m, Vec4CP radii, Vec4CP colour);

// Steps the walks share: the bone uploads of a chunk for the slots whose node changed (cache:
// the walk's eight nodes; on_change also runs for each), the next chunk (0 where the next
// offset would not move on), and the end test.
void mesh_walk_emit_bones(Game g, u8* cache, MeshChunkP c, void (*on_change)(Game, u32 slot, u32 node));
u32 mesh_next_chunk(u32 chunk);
bool mesh_is_end(u32 chunk);

// The model module's GE helper copy of op.
template <GeOp Op>
inline constexpr const auto& ge_model = ge_copy<Op, kGeModelDraw>;
