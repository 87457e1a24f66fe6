// Small helpers of the world code that the whole game calls: three-component vector operations
// on the vector unit, the colour packer, translation matrices and four accessors of the
// graphics state g_Gfx.
//
//   world_helpers.cpp  all of them
//
// The vector operations load and store whole 16-byte records; a destination may be one of the
// sources (both are read first).
#pragma once
#include "game/layer/game.h"
#include "game/layer/provisional/terrain_cells.h"
#include "runtime/core/alx.h"

struct GfxState;

// ---- vectors --------------------------------------------------------------------------------
// dst.xyz = src.xyz scaled to unit length (0 when the squared length is 0); dst.w = src.w.
GAME_FN(provisional::Vec3_Normalize, Vec3_Normalize, void, Ptr<Vec4> dst, Ptr<const Vec4> src);
// dst.xyz = a − b and a + b; dst.w is left as it was.
GAME_FN(0x0888d510, Vec3_Subtract, void, Ptr<Vec4> dst, Ptr<const Vec4> a, Ptr<const Vec4> b);
GAME_FN(0x088ae1c0, Vec3_Add, void, Ptr<Vec4> dst, Ptr<const Vec4> a, Ptr<const Vec4> b);
// dst.xyz = src.xyz × s; dst.w = src.w.
GAME_FN(0x088ae204, Vec3_Scale, void, Ptr<Vec4> dst, Ptr<const Vec4> src, f32 s);

// ---- colours and matrices -------------------------------------------------------------------
// The colour scale: a component of 1.0 times it gives the channel's 255.
IMAGE_CONST(0x08a44044, f32, k_ColorPackScale);
// r | g << 8 | b << 16 | a << 24, each channel the component times the colour scale, truncated
// toward zero (0x7FFFFFFF when out of range or not a number); the shifted channels are or-ed
// unclamped and unmasked, so a channel of 256 or more, or below 0, spills into those above.
GAME_FN(0x0888d9b8, Color_PackRgba, u32, Ptr<const Vec4> rgba);
// dst = the identity matrix with its translation row (x, y, z, 1).
GAME_FN(0x088a00e0, Mtx_MakeTranslation, void, Ptr<Mtx> dst, f32 x, f32 y, f32 z);

// ---- the graphics state ---------------------------------------------------------------------
// The u16 render-flag word: the mask bits cleared, then bits set (both taken as 16 bits).
GAME_FN(0x0889fe08, Gfx_SetRenderFlags, void, Ptr<GfxState> gfx, u32 bits, u32 mask);
// The dither preset byte of the graphics state (the last Gfx_CallPresetList's), sign-extended.
GAME_FN(0x088a4710, Gfx_GetFlagByte, s32, Ptr<GfxState> gfx);
// The free video memory: the GE's video memory + 0x110000, where the world builds its lists.
GAME_FN(provisional::Gfx_GetVramArea, Gfx_GetVramArea, u32, Ptr<GfxState> gfx);
// The address h of element `element` of the texture file in texture slot id; h + 16 to *image
// and h + 16 + (the u32 at h) to *palette, each when given. 0, with nothing written, for an id
// outside 0..511 or a slot without a texture.
GAME_FN(0x08890404, Gfx_LookupTexture, u32, Ptr<GfxState> gfx, s32 id, s32 element, Ptr<u32> image, Ptr<u32> palette);

// ---- the world overlay ----------------------------------------------------------------------
// Projects the point (w set to 1) by the view-projection matrix in place. 1 when it lies in
// front of the camera (its transformed z above 0, or not a number): x and y are then pixels of
// the 480 × 272 screen from its top left, not tested against the screen; else 0, the
// transformed values left undivided.
GAME_FN(0x088a4604, Overlay_WorldToScreen, s32, Ptr<Vec4> point);
