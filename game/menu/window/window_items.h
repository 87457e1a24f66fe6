// Window items: the title and rows of a window of the full and items variants (label, value,
// sub-values, cursor highlight, sub-window arrow, gauge) and the flash box.
#pragma once
#include "game/menu/window/window_draw.h"

// A sub-value of a row (an array the screen that fills the row owns).
struct GUEST_RECORD SubValueEntry {
  u16 flags;   // +0 0x1 right-aligned; 0x30 own colour; 0xF000 kind
  s16 column;  // +2 from the left text edge, or from the right edge when right-aligned
  u32 value;   // +4 label index, text pointer, integer or f32 by kind
};
GUEST_LAYOUT(SubValueEntry, 8, (flags, 0), (column, 2), (value, 4));
using SubValueEntryP = Ptr<SubValueEntry>;

// Item flags of the drawing.
inline constexpr u32 kItemColourMask = 0xF00, kItemLabelKindMask = 0x30000, kItemValueKindMask = 0x700000;
inline constexpr u32 kItemOffsetMask = 0x3C00000, kItemOffsetValue = 0x800000, kItemGaugeMask = 0x3000000;
inline constexpr u32 kItemGaugeNoCurrent = 0x2000000;
inline constexpr u32 kValueLabel = 0x100000, kValueText = 0x200000, kValueInt1 = 0x300000, kValueSubValues = 0x400000,
                     kValueInt2 = 0x500000, kValueReal1 = 0x600000;
inline constexpr u32 kGaugeBack = 0xFF000000, kGaugeCurrent = 0xFF230C8A, kGaugeUp = 0xFF0C548A,
                     kGaugeDown = 0xFF8A0C23;
inline constexpr s32 kGaugeFull = 85;  // pixels
inline constexpr s32 kGaugeSplitX = 43;
inline constexpr u32 kNumberBuffer = 32;

// The number formats of the image.
IMAGE_STRING(0x08a470dc, k_ItemIntFormat1);
IMAGE_STRING(0x08a470e0, k_ItemIntFormat2);
IMAGE_STRING(0x08a47100, k_ItemIntFormat3);
IMAGE_STRING(0x08a47108, k_ItemIntFormat4);
IMAGE_STRING(0x08a470e4, k_ItemRealFormat1);
IMAGE_STRING(0x08a47110, k_ItemRealFormat2);

// Chosen: the gauge's shape. f = value / kdiv shown between kmin and kmax; kneg for a negative
// value without a bar; kw pixels per unit; a segment reaching ks ends at the gauge's end; a
// split segment breaks at k4.
struct GUEST_RECORD GaugeShape {
  f32 kdiv, kmin, kmax, kneg, kw, ks, k4;
};
GUEST_LAYOUT(GaugeShape, 28, (kdiv, 0), (kmin, 4), (kmax, 8), (kneg, 12), (kw, 16), (ks, 20), (k4, 24));
GUEST_VAR(provisional::k_GaugeShape, GaugeShape, k_GaugeShape);
// The width (right - x) of the last gauge segment drawn.
GUEST_VAR(provisional::g_GaugePrevWidth, s32, g_GaugePrevWidth);

GAME_FN(provisional::Menu_DrawSubValues, Menu_DrawSubValues, void, WindowRecordP w, SubValueEntryP entries, s32 count,
        s16 row_y, u32 row_colour, u8 highlight, s32 row);
// Mode 0: one segment of length (fraction) from start; mode 1: split at K4.
GAME_FN(provisional::Menu_DrawGauge, Menu_DrawGauge, void, s16 x, s16 y, s32 mode, u32 colour, f32 length, f32 start);
GAME_FN(provisional::Menu_DrawGaugeTest, Menu_DrawGaugeTest, void, WindowRecordP w);
GAME_REACHED_BY_ADDRESS(Menu_DrawGaugeTest);
