// Fades: a ramp from 0 to a top value over a given time, drawn as a full-screen rectangle whose
// alpha follows the ramp. g_Fader is the screen fader the sequence code advances and draws.
#pragma once
#include "game/layer/game.h"

struct GUEST_RECORD FadeRecord {
  f32 value;     // +0 from 0 up to the top value
  f32 rate;      // +4 value gained per 60 Hz tick
  u8 flags;      // +8 kFade* bits
  u8 baseFlags;  // +9 added to every start
};
GUEST_LAYOUT(FadeRecord, 10, (value, 0), (rate, 4), (flags, 8), (baseFlags, 9));
using FadeP = Ptr<FadeRecord>;

// Flag bits the fade operations interpret.
inline constexpr u8 kFadeToColour = 0x01;  // alpha = value (else top - value: the screen comes back)
inline constexpr u8 kFadeRunning = 0x04;
inline constexpr u8 kFadeLowerBand = 0x08;  // the rectangle starts at the lower band's edge
inline constexpr u8 kFadeWhite = 0x10;      // white instead of black
inline constexpr u8 kFadePartial = 0x20;    // alpha scaled by the partial factor
// Bit 1, read by callers through Fade_GetFlags: the screen is fully shown.
inline constexpr s32 kFadeShown = 2;

GUEST_VAR(0x08a83c30, FadeRecord, g_Fader);

// ---- image constants ----------------------------------------------------------------------
IMAGE_CONST(0x08a4b1c4, f32, k_FadeFullScale);  // divided by the duration to give the rate
IMAGE_CONST(0x08a4b1c8, f32, k_FadeTop);
IMAGE_CONST(0x08a4b1cc, f32, k_FadeWidth);
IMAGE_CONST(0x08a4b1d0, f32, k_FadeHeight);
IMAGE_CONST(0x08a4b1d4, f32, k_FadeWhiteLevel);  // also the alpha top
IMAGE_CONST(0x08a4b1d8, f32, k_FadeLowerBandTop);
IMAGE_CONST(0x08a4b1dc, f32, k_FadePartialFactor);

GAME_FN(0x089b34c8, Fade_Init, void, FadeP fade, u8 baseFlags);
GAME_FN(0x089b3514, Fade_Start, void, FadeP fade, u8 mode, f32 duration);
GAME_FN(0x089b357c, Fade_Update, void, FadeP fade, f32 delta);
GAME_FN(0x089b3680, Fade_Draw, void, FadeP fade);
// The record's flag byte, sign-extended.
GAME_FN(0x089b3824, Fade_GetFlags, s32, FadeP fade);
GAME_FN(0x089b384c, Fade_IsRunning, s32, FadeP fade);
