// Label tables and sprite text: the current language's MMES labels, the localized label rows
// of resource 84, sprite-pack entries drawn as plain quads, with a moving three-stop shine, or
// as animated parts whose corner colours (and an optional transform) follow the entry's keys.
// The sprite drawers bind no texture; the plain and shaded ones emit no vertex type.
#pragma once
#include "game/flow/respack/respack.h"
#include "game/menu/text/text.h"
#include "game/layer/provisional/text.h"

// One corner of a sprite part.
struct GUEST_RECORD SpriteCorner {
  f32 x;     // +0  screen pixels at scale 1
  f32 y;     // +4
  s16 u;     // +8  texels
  s16 v;     // +10
  u8 red;    // +12
  u8 green;  // +13
  u8 alpha;  // +14
  u8 blue;   // +15
};
GUEST_LAYOUT(SpriteCorner, 16, (x, 0), (y, 4), (u, 8), (v, 10), (red, 12), (green, 13), (alpha, 14), (blue, 15));

// A part: corners top left, top right, bottom right, bottom left, then a texture index.
struct GUEST_RECORD SpritePart {
  SpriteCorner corners[4];  // +0, +16, +32, +48
  u8 texture;               // +64 into the pack's texture-name table
  u8 _65[3];
};
GUEST_LAYOUT(SpritePart, 68, (corners, 0), (texture, 64), (_65, 65));
using SpritePartP = Ptr<SpritePart>;

// A key of an animated entry.
struct GUEST_RECORD SpriteKey {
  s32 frame;         // +0  when the key applies
  u8 _4[28];         // +4  scale, rotation, pivot (the HUD's transform builder reads them)
  u8 colours[4][4];  // +32 per corner: red, green, blue, alpha multipliers
  u8 _48[44];        // +48 translation and the interpolation flags
};
GUEST_LAYOUT(SpriteKey, 92, (frame, 0), (_4, 4), (colours, 32), (_48, 48));
using SpriteKeyP = Ptr<SpriteKey>;

// A row of the localized label table (resource 84, rows from +4).
struct GUEST_RECORD LocLabelRow {
  char text[7][32];  // +0   by language
  u8 font;           // +224
  u8 flags;          // +225 1 highlight, 2 outline
  u8 align;          // +226
  s8 style;          // +227
  s16 x;             // +228
  s16 y;             // +230
  u8 _232[8];
  u32 colour;  // +240 used when the caller passes colour 0
};
GUEST_LAYOUT(LocLabelRow, 244, (text, 0), (font, 224), (flags, 225), (align, 226), (style, 227), (x, 228), (y, 230),
             (_232, 232), (colour, 240));
using LocLabelRowP = Ptr<LocLabelRow>;

inline constexpr s32 kLanguages = 7;
inline constexpr s32 kLocLabelResource = 84;
inline constexpr u32 kMmesLabelBytes = 32;
inline constexpr u32 kSpriteKeyBytes = 92;
inline constexpr s16 kSpriteAnimDepth = static_cast<s16>(0xFFDC);  // 65500

// Chosen: the MMES tables' resource ids by language index.
GUEST_VAR(provisional::k_MmesResourceIds, s32[kLanguages], k_MmesResourceIds);
// Chosen factors: the default sprite scale, the animated parts' fixed colour and alpha (before
// the packer's scale), and the colour scale that brings two full bytes to 1.0.
inline constexpr f32 kSpriteDefaultScale = 1.0f;
inline constexpr f32 kSpriteFixedColour = 1.0f;
inline constexpr f32 kSpriteFixedAlpha = 1.0f;
inline constexpr f32 kSpriteColourScale = 1.0f / (255.0f * 255.0f);

// The language index of the configuration, 0 for a byte outside 0..6.
s32 text_language(Game g);

GAME_FN(provisional::Text_DrawLocalized, Text_DrawLocalized, void, u32 ctx, s32 row, u32 colour);
GAME_FN(provisional::Text_DrawLocalizedAt, Text_DrawLocalizedAt, void, u32 ctx, s32 row, s16 dx, s16 dy, u32 colour);
// All parts of the entry (part < 0) or one, offset by (x, y) and scaled, or anchored at (x, y).
GAME_FN(provisional::Text_SpriteDraw, Text_SpriteDraw, void, ResPackViewP pack, s32 entry, s16 x, s16 y, s32 part,
        f32 scale, u8 anchored);
GAME_FN(provisional::Text_SpriteDrawDefault, Text_SpriteDrawDefault, void, ResPackViewP pack, s32 entry, s32 part);
GAME_FN(provisional::Text_SpriteDrawEx, Text_SpriteDrawEx, void, ResPackViewP pack, s32 entry, u32 colourA, u32 colourB,
        f32 phase);
GAME_FN(provisional::SpriteAnim_Draw, SpriteAnim_Draw, void, ResPackViewP pack, s32 time, s32 entry);
// The keys around time: key1 the first at or after it, key0 the one before (both key 0 past the last).
GAME_FN(provisional::SpriteAnim_FindKeys, SpriteAnim_FindKeys, void, ResPackViewP pack, s32 entry, s32 time,
        Ptr<u32> key1, Ptr<u32> key0);
GAME_FN(provisional::SpriteAnim_DrawPart, SpriteAnim_DrawPart, void, ResPackViewP pack, SpritePartP part, u32 key0,
        u32 key1, s32 time);
// The guest address of a label's text in the current language's message table.
GAME_FN(0x089241c8, MMES_String, u32, s32 label);
