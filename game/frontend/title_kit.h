// The title road's drawing kit: the title sheet with its steady, blinking and sweeping lines,
// the mode list of seven text items with its confirmation animation, and a sheet picture drawn
// as two quads under a moving three-stop gradient. Everything goes into the current list,
// inside the sub-list the calling screen has opened.
#pragma once
#include "game/flow/respack/respack.h"
#include "game/frontend/front_records.h"
#include "game/layer/game.h"
#include "game/layer/provisional/title.h"

// The mode list's confirmation animation.
struct GUEST_RECORD ModeListAnim {
  f32 flashTimer;  // +0 ticks since the confirmation
  s32 state;       // +4 kModeList*
  s32 frames;      // +8 whole ticks counted in the fade-out
  f32 driftTimer;  // +12 ticks into the idle shade's period
};
GUEST_LAYOUT(ModeListAnim, 16, (flashTimer, 0), (state, 4), (frames, 8), (driftTimer, 12));
using ModeListAnimP = Ptr<ModeListAnim>;
inline constexpr s32 kModeListIdle = 0, kModeListFlashing = 1, kModeListFading = 2;
// Whole ticks of the confirmed item's fade-out.
inline constexpr s32 kModeListFadeTicks = 60;

// The kit's constants (the game's data; chosen values).
struct GUEST_RECORD TitleKitShape {
  f32 sweep_period;     // +0  PA: the shaded line sweeps once a period
  f32 blink_period;     // +4  PB
  f32 blink_on;         // +8  BON: the blinking line shows in the first ticks of each period
  f32 sheet_scale;      // +12 S: the sheet's scale, the base of the sweep shade
  f32 flash_ticks;      // +16 T: the list's flash length
  f32 unit;             // +20 U
  f32 drift_period;     // +24 PD: the idle shade's period
  f32 gradient_half;    // +28 H: the gradient's half width, the quads' midpoint fraction
  f32 gradient_period;  // +32 P
};
GUEST_LAYOUT(TitleKitShape, 36, (sweep_period, 0), (blink_period, 4), (blink_on, 8), (sheet_scale, 12),
             (flash_ticks, 16), (unit, 20), (drift_period, 24), (gradient_half, 28), (gradient_period, 32));

// A mode-list item's layout, by message id - 18.
struct GUEST_RECORD ModeItemLayout {
  u8 font;   // +0
  u8 flags;  // +1 the text's flags word
  u8 align;  // +2
  u8 _3;
  s16 x;  // +4
  s16 y;  // +6
  u8 _8[8];
};
GUEST_LAYOUT(ModeItemLayout, 16, (font, 0), (flags, 1), (align, 2), (_3, 3), (x, 4), (y, 6), (_8, 8));
inline constexpr s32 kModeItemLayouts = 8;
inline constexpr s32 kModeItems = 7;
inline constexpr s32 kModeFirstMessage = 18;

// The sheet picture's vertex: 16-bit uv, a colour, 16-bit position; z is not written.
struct GUEST_RECORD TitleQuadVertex {
  u16 u, v;    // +0
  u32 colour;  // +4
  s16 x, y;    // +8
  s16 z;       // +12
  u16 _14;
};
GUEST_LAYOUT(TitleQuadVertex, 16, (u, 0), (v, 2), (colour, 4), (x, 8), (y, 10), (z, 12), (_14, 14));

// A corner of a sheet picture record.
struct GUEST_RECORD SheetCorner {
  f32 x, y;  // +0
  u16 u, v;  // +8
  u8 _12[4];
};
GUEST_LAYOUT(SheetCorner, 16, (x, 0), (y, 4), (u, 8), (v, 10), (_12, 12));

inline constexpr s32 kTitleSheetResource = 37;
inline constexpr s32 kFontTextureResource = 70;
inline constexpr s32 kTextureOff = 512;

GUEST_VAR(provisional::g_TitleSheet, ResPackView, g_TitleSheet);
GUEST_VAR(provisional::g_TitleSheetTexture, s16, g_TitleSheetTexture);  // 512 when the texture is missing
GUEST_VAR(provisional::g_TitleSweepTimer, f32, g_TitleSweepTimer);
GUEST_VAR(provisional::g_TitleBlinkTimer, f32, g_TitleBlinkTimer);
GUEST_VAR(provisional::g_ModeListAnim, ModeListAnim, g_ModeListAnim);
GUEST_VAR(provisional::k_TitleKitShape, TitleKitShape, k_TitleKitShape);
GUEST_VAR(provisional::k_TitleSheetTextureName, char[32], k_TitleSheetTextureName);
GUEST_VAR(provisional::k_ModeItemLayout, ModeItemLayout[kModeItemLayouts], k_ModeItemLayout);

// Binds the title sheet (resource 37) and its texture; the title timers restart.
GAME_FN(provisional::Title_LoadSheet, Title_LoadSheet, void);
// The title's lines with every colour scaled by alpha: shadow, steady and blinking lines, and
// the line under the sweeping two-colour shade.
GAME_FN(provisional::Title_DrawFadedLines, Title_DrawFadedLines, void, f32 alpha);
// The mode list; a trigger of 0.0 starts the confirmation of `current`. 1 on the call in which
// the confirmed item's fade-out ends (nothing is drawn then).
GAME_FN(provisional::Title_DrawModeList, Title_DrawModeList, s32, u8 current, f32 alpha, f32 trigger);
GAME_FN(provisional::Title_DrawMenuItem, Title_DrawMenuItem, void, s32 message, u32 a, u32 b, u32 c, u32 d, f32 shade);
// Sheet record `record` of `entry` as two gradient quads; the caller sets the vertex type,
// material, texture and palette.
GAME_FN(provisional::Title_DrawGradientQuads, Title_DrawGradientQuads, void, ResPackViewP sheet, s32 entry, s32 record,
        u32 a, u32 b, f32 phase);
// Empty routines of the module.
GAME_FN(provisional::Title_Unused0, Title_Unused0, void, f32);
GAME_FN(provisional::Title_Unused1, Title_Unused1, void, f32);
GAME_FN(provisional::Title_Unused2, Title_Unused2, void, f32);
GAME_FN(provisional::Title_Unused3, Title_Unused3, void, u32, u8, u32);
// The module's entry in the start-up's constructor list: unbinds the title sheet.
GAME_FN(provisional::Title_StaticInit, Title_StaticInit, void);
