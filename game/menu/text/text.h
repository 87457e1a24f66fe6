// 2-D text: strings of 8-bit characters laid out with the seven bitmap glyph fonts and drawn as
// one through-mode sprite per glyph into the current list; highlight bars, an outline, a
// two-colour shine sweeping across a string, signed numbers, and the text styles' materials
// and palettes. The caller binds the font texture.
#pragma once
#include "game/gfx/frame/gfx_core.h"
#include "game/menu/font/font_service.h"
#include "game/layer/provisional/text.h"

// A glyph of a font's record table.
struct GUEST_RECORD GlyphRecord {
  u16 _0;      // +0 not read
  u16 u;       // +2 left texel column in the font texture
  u16 v;       // +4 top texel row
  u16 width;   // +6 texels, also the drawn pixels
  u16 height;  // +8
  u16 _10;     // +10 not read
};
GUEST_LAYOUT(GlyphRecord, 12, (_0, 0), (u, 2), (v, 4), (width, 6), (height, 8), (_10, 10));
using GlyphRecordP = Ptr<GlyphRecord>;

// Through-mode vertices of the text.
struct GUEST_RECORD TextSpriteVertex {
  s16 u, v, x, y, z;
};
GUEST_LAYOUT(TextSpriteVertex, 10, (u, 0), (v, 2), (x, 4), (y, 6), (z, 8));
struct GUEST_RECORD TextColourVertex {
  s16 u, v;
  u32 colour;  // R in the low byte
  s16 x, y, z;
  u16 _14;
};
GUEST_LAYOUT(TextColourVertex, 16, (u, 0), (v, 2), (colour, 4), (x, 8), (y, 10), (z, 12), (_14, 14));
struct GUEST_RECORD TextLineVertex {
  s16 x, y, z;
};
GUEST_LAYOUT(TextLineVertex, 6, (x, 0), (y, 2), (z, 4));

inline constexpr s32 kTextFonts = 7;
inline constexpr s32 kTextStyles = 5;
inline constexpr s32 kTextIconFont = 6;
inline constexpr s32 kTextLayoutGlyphs = 128;  // the layout list's entries
inline constexpr u8 kTextHighlight = 1;
inline constexpr u8 kTextOutline = 2;
inline constexpr u32 kVtypeSprite = 0x800102;      // 16-bit uv and position, through mode
inline constexpr u32 kVtypeColour = 0x80011E;      // with an 8888 colour
inline constexpr u32 kVtypeLine = 0x800100;        // position only
inline constexpr u32 kVtypeColourOnly = 0x80011C;  // colour and position
inline constexpr u32 kGeVtype = 0x12000000;
inline constexpr u32 kGeVaddr = 0x01000000;
inline constexpr u32 kPrimSprites2 = 0x04060002;
inline constexpr u32 kPrimLineStrip5 = 0x04020005;
inline constexpr u32 kPrimFan4 = 0x04050004;

// Chosen: the style materials.
GUEST_VAR(provisional::k_TextStyleMaterials, u8[kTextStyles], k_TextStyleMaterials);
// Chosen factors: alignment (one half centres), number alignment, shine period and split.
inline constexpr f32 kTextAlignFactor = 0.5f;
inline constexpr f32 kTextNumberAlignFactor = 0.5f;
inline constexpr f32 kTextShinePeriod = 2.0f;
inline constexpr f32 kTextShineSplit = 1.0f;

// The layout: glyph count; width and height measured, x aligned (both optional), the glyph
// records listed (optional, at most 128). ctx and y are not read.
GAME_FN(provisional::Text_Measure, Text_Measure, s32, u32 ctx, Ptr<const char> text, Ptr<s16> x, Ptr<s16> y,
        Ptr<s16> width, Ptr<s16> height, u8 font, u8 align, Ptr<u32> list);
GAME_FN(provisional::Text_MeasureWidth, Text_MeasureWidth, s16, u32 ctx, u8 font, Ptr<const char> text);
GAME_FN(provisional::Text_GlyphAdvance, Text_GlyphAdvance, s32, u32 ctx, s8 font, s16 glyph, f32 scale);
// flags 1: highlight bars and palette, glyphs a texel wider; 2: outline. align 0 left, 1 centred, 2 right.
GAME_FN(provisional::Text_DrawString, Text_DrawString, void, u32 ctx, u8 font, Ptr<const char> text, s8 style, s16 x,
        s16 y, u8 flags, u8 align, u32 colour);
GAME_FN(provisional::Text_DrawStringEx, Text_DrawStringEx, void, u32 ctx, u8 font, Ptr<const char> text, s8 style,
        s16 x, s16 y, u8 flags, u8 align, f32 phase, u32 colourA, u32 colourB);
GAME_FN(provisional::Text_DrawGlyphRun, Text_DrawGlyphRun, void, u32 ctx, u8 font, s32 value, u8 spare, s16 x, s16 y,
        u8 align, u32 colour);
GAME_FN(provisional::Text_ApplyFontMaterial, Text_ApplyFontMaterial, void, u32 ctx, s8 style);
GAME_FN(provisional::Text_LoadPalette, Text_LoadPalette, void);
GAME_FN(provisional::Text_LoadInvertedPalette, Text_LoadInvertedPalette, void);
GAME_FN(provisional::Text_DrawOutline, Text_DrawOutline, void, u32 ctx, s16 x, s16 y, s16 width, s16 height);
GAME_FN(provisional::Text_DrawSideBars, Text_DrawSideBars, void, u32 ctx, s16 x, s16 y, s16 width, s16 height);

// The frame's default material colour (g_FrameBaseColor) under the name the text code reads it by.
GUEST_VAR_ALIAS(g_FrameBaseColor, g_FrameDrawColour);

// The list words every drawer emits for a vertex block: BASE and VADDR.
void text_emit_vertices(Game g, u32 vertices);
// The byte c (0 red .. 3 alpha) of a colour.
constexpr s32 colour_byte(u32 colour, s32 c) { return static_cast<s32>((colour >> (8 * c)) & 0xFF); }
