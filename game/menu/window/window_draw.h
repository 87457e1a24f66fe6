// Window drawing: the 2-D primitives every window, list and panel is made of (the nine-piece
// frame and the three-piece bar from the frame sheet, the translucent box, the filled
// rectangle), a window's back step by state, its highlight strips and the static panels.
// Everything is through-mode geometry in screen pixels, drawn into the current frame list.
#pragma once
#include "game/flow/respack/respack.h"
#include "game/menu/window/window.h"

// A piece of the frame sheet: a texel rectangle.
struct GUEST_RECORD FramePiece {
  s16 u;       // +0
  s16 v;       // +2
  s16 width;   // +4
  s16 height;  // +6
};
GUEST_LAYOUT(FramePiece, 8, (u, 0), (v, 2), (width, 4), (height, 6));

inline constexpr s32 kFramePieces = 27;  // frame kinds 0 and 1 (rows 0..17), bar kinds 0 (18..20) and 1 (24..26)
inline constexpr s32 kFrameSheetResource = 80, kFontSheetResource = 70;
inline constexpr s32 kNoTexture = 512;  // the bind that turns texturing off
inline constexpr s32 kMenuMaterial = 2, kMenuDepthMode = 6;
inline constexpr u32 kFrameColour = 0xFF7F7F7F, kFrameTinted = 0xFF647F6E, kBarTranslucent = 0xAA7F7F7F;
inline constexpr u32 kBoxColour = 0x7FFFFFFF, kAccentCrimson = 0xFF220B83, kAccentSky = 0xFFFB854F;
inline constexpr u32 kItemColour800 = 0xFF4C090C;
// Window flags of the drawing.
inline constexpr u32 kWndTranslucent = 0x1000, kWndDarkened = 0x2000, kWndTintedFrame = 0x4000, kWndHidden = 0x8000,
                     kWndBlinks = 0x20000, kWndDoubleLayers = 0x80000, kWndAccentCrimson = 0x100000,
                     kWndAccentSky = 0x200000;

// Chosen: the frame sheet's pieces and the opening box's shape (g = anim / K1; the box is
// (width - 4) x (K3 + K2 x g) wide).
GUEST_VAR(provisional::k_FramePieces, FramePiece[kFramePieces], k_FramePieces);
struct GUEST_RECORD WindowBoxShape {
  f32 k1;  // +0
  f32 k2;  // +4
  f32 k3;  // +8
};
GUEST_LAYOUT(WindowBoxShape, 12, (k1, 0), (k2, 4), (k3, 8));
GUEST_VAR(provisional::k_WindowBoxShape, WindowBoxShape, k_WindowBoxShape);

// Colour modifiers: half alpha, and each of red, green and blue to c/2 + c/8.
constexpr u32 colour_half_alpha(u32 c) { return ((c >> 1) & 0x7F000000) | (c & 0x00FFFFFF); }
constexpr u32 colour_darkened(u32 c) { return (((c >> 1) & 0x007F7F7F) + ((c >> 3) & 0x001F1F1F)) | (c & 0xFF000000); }

// The drawing variants a style selects (the 11-entry style table).
enum WindowDrawVariant : u8 {
  kDrawFull = 0,          // back step, frame picture, highlight strips, items
  kDrawFramedLabels = 1,  // the static panels
  kDrawBarLabels = 2,
  kDrawBarLabelsLow = 3,
  kDrawFramedTitle = 4,
  kDrawList = 5,    // back step, the list drawer
  kDrawItemsA = 6,  // back step, items
  kDrawItemsB = 7,
  kDrawItemsC = 8,
};
// Chosen: the variant of each style and the depth offset of a window's sub-list.
GUEST_VAR(provisional::k_WindowDrawVariants, u8[kWndStyles], k_WindowDrawVariants);
GUEST_VAR(provisional::k_WindowDepthOffset, f32, k_WindowDepthOffset);

// The layers of the items (window_items.h) and the frame pictures.
GAME_FN(provisional::Menu_DrawItems, Menu_DrawItems, void, WindowRecordP w);
GAME_FN(provisional::Menu_DrawCsdFrame, Menu_DrawCsdFrame, void, WindowRecordP w);

// Chosen: the name format of a frame picture resource and the picture's scale.
GUEST_VAR(provisional::k_CsdNameFormat, char[16], k_CsdNameFormat);
inline constexpr f32 kCsdFrameScale = 1.0f;
inline constexpr u32 kCsdNameRoom = 32;

GAME_FN(provisional::Menu_DrawFrame, Menu_DrawFrame, void, s16 x, s16 y, s16 w, s16 h, s8 kind, u32 flags);
GAME_FN(provisional::Menu_DrawBar, Menu_DrawBar, void, s16 x, s16 y, s16 w, s16 h, s32 kind, u32 translucent);
GAME_FN(provisional::Menu_DrawIcon, Menu_DrawIcon, void, s16 x, s16 y, s16 w, s16 h, u32 exempt);
// child != -1: 8 pixels narrower (room for a row's arrow).
GAME_FN(provisional::Menu_FillRect, Menu_FillRect, void, s16 x, s16 y, s16 w, s16 h, s8 child, u32 colour, u32 exempt);
// The frame in states 1 to 5, else the opening or closing box.
GAME_FN(provisional::Menu_DrawWindowBack, Menu_DrawWindowBack, void, WindowRecordP w);
GAME_FN(provisional::Menu_DrawHighlightStrips, Menu_DrawHighlightStrips, void, WindowRecordP w);
GAME_FN(provisional::Menu_DrawFramedLabels, Menu_DrawFramedLabels, void, WindowRecordP w);
GAME_FN(provisional::Menu_DrawBarLabels, Menu_DrawBarLabels, void, WindowRecordP w);
GAME_FN(provisional::Menu_DrawBarLabelsLow, Menu_DrawBarLabelsLow, void, WindowRecordP w);
GAME_FN(provisional::Menu_DrawFramedTitle, Menu_DrawFramedTitle, void, WindowRecordP w);
