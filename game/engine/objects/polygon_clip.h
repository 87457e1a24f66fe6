// Polygon clipping against the view's frustum planes for game code that writes its own 3-D
// geometry, the beam billboard built on it (a camera-facing textured strip between two points
// with an optional glow), the draw call of the object conveniences and two small vector
// operations.
#pragma once
#include "game/engine/math/vector.h"
#include "game/gfx/gelist/ge_list.h"

// A clipped polygon never holds more vertices than this: the clippers' buffers.
inline constexpr s32 kClipMaxVertices = 16;
inline constexpr s32 kClipPlanes = 6;

// Beam flags.
inline constexpr u32 kBeamTapered = 0x01;
inline constexpr u32 kBeamCapStart = 0x02;
inline constexpr u32 kBeamCapEnd = 0x04;
inline constexpr u32 kBeamGlowSmall = 0x08;
inline constexpr u32 kBeamGlowLarge = 0x10;

// ---- image data ---------------------------------------------------------------------------
IMAGE_STRING(0x08a4b334, k_BeamTextureName);
IMAGE_CONST(0x08a4b340, f32, k_BeamUnit);        // K: full fade, default end width, segment bound
IMAGE_CONST(0x08a4b344, f32, k_BeamNearWidths);  // near-fade distance, in widths
IMAGE_CONST(0x08a4b348, f32, k_BeamTaperStart);  // end width factors of tapered beams
IMAGE_CONST(0x08a4b34c, f32, k_BeamTaperEnd);
IMAGE_CONST(0x08a4b350, f32, k_BeamColourScale);  // colour scale of the fade; u of capped ends
IMAGE_CONST(0x08a4b354, f32, k_BeamGlowGrowth);
IMAGE_CONST(0x08a4b358, f32, k_BeamTexA);  // texture coordinates of the strip's corners
IMAGE_CONST(0x08a4b35c, f32, k_BeamTexB);
IMAGE_CONST(0x08a4b360, f32, k_BeamColourMax);  // M
IMAGE_CONST(0x08a4b364, f32, k_BeamGlowSmallSize);
IMAGE_CONST(0x08a4b368, f32, k_BeamGlowLargeSize);
// The beam texture's slot, 0 until its name is found.
GUEST_VAR(0x08b7f1b4, s16, g_BillboardTexSlot);

// Clips the polygon in place against the planes p of plane set planeSet whose bit p is set in
// planeMask; the new vertex count, 0 when nothing is left.
GAME_FN(0x089c42dc, Model_ClipPolygon, s32, Ptr<Vec4> pos, Ptr<Vec4> attr, s32 count, u32 planeMask, s32 planeSet);
// The same with two attribute arrays.
GAME_FN(0x089c492c, Model_ClipMesh, s32, Ptr<Vec4> pos, Ptr<Vec4> attrA, Ptr<Vec4> attrB, s32 count, u32 planeMask,
        s32 planeSet);
// A beam from p0 to p1 of half-width `width` in the packed colour, kBeam* flags.
GAME_FN(0x089c510c, Model_DrawBillboard, void, Ptr<const Vec4> p0, Ptr<const Vec4> p1, f32 width, u32 colour,
        u32 flags);
GAME_FN(0x089c62a0, Model_DrawArray, void, GeListP list, s32 primitive, u32 vertexType, s32 count, u32 indices,
        u32 vertices);
GAME_FN(0x089c65c8, Vec4_MulVfpu, void, Vec4P dst, Ptr<const Vec4> a, Ptr<const Vec4> b);
// dst.x, y, z = 1 / a.x, y, z; dst.w is left as it was.
GAME_FN(0x089c660c, Vec3_ReciprocalVfpu, void, Vec4P dst, Ptr<const Vec4> a);
