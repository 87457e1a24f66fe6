// Small helpers of the world code that the graphics engine calls (declarations; written with
// the world code).
#pragma once
#include "game/layer/game.h"

struct GfxState;

// r | g << 8 | b << 16 | a << 24, each channel the component times the image's colour scale,
// truncated toward zero; the shifted channels are or-ed unmasked.
GAME_FN(0x0888d9b8, Color_PackRgba, u32, Ptr<const Vec4> rgba);
// The address h of element `element` of the texture file in texture slot id; h + 16 to *image
// and h + 16 + (the u32 at h) to *palette, each when given.
GAME_FN(0x08890404, Gfx_LookupTexture, u32, Ptr<GfxState> gfx, s32 id, s32 element, Ptr<u32> image, Ptr<u32> palette);

// dst = the identity matrix with its translation row (x, y, z, 1).
GAME_FN(0x088a00e0, Mtx_MakeTranslation, void, Ptr<Mtx> dst, f32 x, f32 y, f32 z);

// The world overlay and graphics-state calls of the sky sprite.
// Projects the point (w set to 1) by the view-projection matrix in place; when it lies in
// front of the camera, x and y become screen coordinates. 1 when in front and on screen.
GAME_FN(0x088a4604, Overlay_WorldToScreen, s32, Ptr<Vec4> point);
// The u16 render-flag word of the graphics state: the mask bits cleared, then bits set.
GAME_FN(0x0889fe08, Gfx_SetRenderFlags, void, Ptr<GfxState> gfx, u32 bits, u32 mask);
// The dither preset byte of the graphics state (the last Gfx_CallPresetList's), sign-extended.
GAME_FN(provisional::Gfx_GetFlagByte, Gfx_GetFlagByte, s32, Ptr<GfxState> gfx);
