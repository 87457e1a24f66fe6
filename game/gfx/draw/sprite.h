// Immediate 2-D and 3-D drawing without a model: rectangles, rotated and transformed sprites,
// fans and line strips, each built as a vertex array in the frame's list memory and drawn with
// one command on the current list context. Callers bind the texture and set render states
// (and, in the sorted passes, open an object sub-list around the drawing).
//
// Colours arrive as float RGBA Vec4s and are packed with Color_PackRgba; a null colour is the
// opaque grey 0xFF808080. Points are Vec4 arrays (w ignored), rectangles four floats
// {x0, y0, x1, y1}, texture rectangles {tu0, tv0, tu1, tv1}. Screen-space forms use the GE's
// through mode: positions truncated toward zero to 16 bits, texture coordinates converted to
// 16 bits as the game's float-to-unsigned conversion does (sprite_uv16). Their z is written 0.
//
// A count below 1 draws nothing, and so does a strip count below 1.
#pragma once
#include "game/engine/math/vector.h"
#include "game/gfx/view/view.h"

using F32P = Ptr<f32>;
using MtxCP = Ptr<const Mtx>;

// ---- vertex formats -------------------------------------------------------------------------
// GE vertex type bits: texture coordinates 0-1, colour 2-4, position 7-8, through mode 23.
inline constexpr u32 kVtxColourFloat3D = 0x0000019C;         // colour, float position
inline constexpr u32 kVtxColourS16Through = 0x0080011C;      // colour, s16 screen position
inline constexpr u32 kVtxUvColourFloat3D = 0x0000019F;       // float uv, colour, float position
inline constexpr u32 kVtxUvColourS16Through = 0x0080011E;    // u16 uv, colour, s16 screen position
inline constexpr u32 kVtxUvColourFloatThrough = 0x0080019E;  // u16 uv, colour, float screen position
inline constexpr u32 kVtxUvFloat3D = 0x00000183;             // float uv, float position
inline constexpr s32 kPrimLineStrip = 2;
inline constexpr s32 kPrimFan = 5;
inline constexpr s32 kPrimSprites = 6;
inline constexpr u32 kSpriteDefaultColour = 0xFF808080;

struct GUEST_RECORD VtxColourFloat3D {
  u32 colour;
  f32 x, y, z;
};
GUEST_LAYOUT(VtxColourFloat3D, 16, (colour, 0), (x, 4), (y, 8), (z, 12));
struct GUEST_RECORD VtxColourS16Through {
  u32 colour;
  s16 x, y, z;
  u8 _10[2];
};
GUEST_LAYOUT(VtxColourS16Through, 12, (colour, 0), (x, 4), (y, 6), (z, 8), (_10, 10));
struct GUEST_RECORD VtxUvColourFloat3D {
  f32 u, v;
  u32 colour;
  f32 x, y, z;
};
GUEST_LAYOUT(VtxUvColourFloat3D, 24, (u, 0), (v, 4), (colour, 8), (x, 12), (y, 16), (z, 20));
struct GUEST_RECORD VtxUvColourS16Through {
  u16 u, v;
  u32 colour;
  s16 x, y, z;
  u8 _14[2];
};
GUEST_LAYOUT(VtxUvColourS16Through, 16, (u, 0), (v, 2), (colour, 4), (x, 8), (y, 10), (z, 12), (_14, 14));
struct GUEST_RECORD VtxUvColourFloatThrough {
  u16 u, v;
  u32 colour;
  f32 x, y, z;
};
GUEST_LAYOUT(VtxUvColourFloatThrough, 20, (u, 0), (v, 2), (colour, 4), (x, 8), (y, 12), (z, 16));
struct GUEST_RECORD VtxUvFloat3D {
  f32 u, v;
  f32 x, y, z;
};
GUEST_LAYOUT(VtxUvFloat3D, 20, (u, 0), (v, 4), (x, 8), (y, 12), (z, 16));

// ---- image constants ------------------------------------------------------------------------
IMAGE_CONST(0x08a4c438, f32, k_SpriteFanUvBound);       // the uv conversion bound of Sprite_DrawFan2D
IMAGE_CONST(0x08a4c43c, f32, k_SpriteTransformedUnit);  // the corners' w; the far uv without a uvRect
IMAGE_CONST(0x08a4c440, f32, k_SpriteRectUvBound);      // ... of Sprite_DrawRect
IMAGE_CONST(0x08a4c444, f32, k_SpriteRotatedUvBound);   // ... of Sprite_DrawRotated
IMAGE_CONST(0x08a4c448, f32, k_SpriteHalf);             // centre and half sizes of Sprite_DrawRotated
IMAGE_CONST(0x08a4c474, f32, k_TextAsciiAdvance);       // screen advance per built-in character

// Float to a 16-bit screen coordinate: truncation toward zero, the low 16 bits.
s16 sprite_s16(f32 v);
// Float to a 16-bit texture coordinate: the low 16 bits of the game's float-to-unsigned
// conversion against bound (alx_trunc_wu_s: at or above bound, x - bound truncated with bit 31
// set, else x truncated, NaN included).
u16 sprite_uv16(f32 v, f32 bound);

// ---- the routines ---------------------------------------------------------------------------
// The sprite module's draw: its six arguments unchanged to its copy of GeList_DrawArray.
GAME_FN(0x089ef030, GeSprite_DrawArray, void, GeListP list, s32 prim, u32 vtype, s32 count, u32 indices, u32 vertices);
// A line strip through count points, per-point colours (or grey); transformed.
GAME_FN(0x089ebb10, Draw_ColorLines3D, void, GfxStateP gfx, s32 count, Vec4CP points, Vec4CP colours);
// The same in screen space.
GAME_FN(0x089ebcb4, Draw_ColorLines2D, void, GfxStateP gfx, s32 count, Vec4CP points, Vec4CP colours);
// A textured fan of count points, per-point colours and uvs (null uvs: 0); transformed.
GAME_FN(0x089ebe90, Draw_TexturedFan3D, void, GfxStateP gfx, s32 count, Vec4CP points, Vec4CP colours, Vec4CP uvs,
        u32 unused);
// The same in screen space.
GAME_FN(0x089ec130, Sprite_DrawFan2D, void, GfxStateP gfx, s32 count, Vec4CP points, Vec4CP colours, Vec4CP uvs);
// A textured quad in 3-D: the rectangle rotated by angle about z, then by orientation (null: the
// current view's camera-facing matrix), around position (x, y, z; the callers' centre relative to
// the camera, under the identity world matrix). The GE colour is set for the draw and put back to
// g_FrameBaseColor.
GAME_FN(0x089ec420, Sprite_DrawTransformed, void, GfxStateP gfx, Vec4CP position, Ptr<const f32> rect, Vec4CP colour,
        f32 unused, f32 angle, Ptr<const f32> uvRect, MtxCP orientation);
// An axis-aligned screen rectangle (one GE sprite); null uvRect: texture coordinates 0.
GAME_FN(0x089ec948, Sprite_DrawRect, void, GfxStateP gfx, Ptr<const f32> rect, Vec4CP colour, Ptr<const f32> uvRect);
// A screen rectangle rotated by angle (radians) about its centre, as a four-vertex fan.
GAME_FN(0x089ecce4, Sprite_DrawRotated, void, GfxStateP gfx, Ptr<const f32> rect, Vec4CP colour, Ptr<const f32> uvRect,
        f32 angle);
// The rectangle as `strips` vertical strips of equal width, each a Sprite_DrawRect with its
// slice of the texture rectangle. A null uvRect draws the strips untextured.
GAME_FN(0x089ed44c, Sprite_DrawRectStrips, void, GfxStateP gfx, Ptr<const f32> rect, Vec4CP colour,
        Ptr<const f32> uvRect, s32 strips);
// Screen width of a built-in text: strlen × k_TextAsciiAdvance, truncated.
GAME_FN(0x089eef20, Draw_TextAsciiWidth, s32, GfxStateP gfx, Ptr<const char> text, u32 unused);
// Screen height of a built-in text line: 16.
GAME_FN(0x089eefc8, Draw_TextAsciiHeight, s32);
