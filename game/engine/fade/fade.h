// The screen fader as other subsystems read it (declarations; written with the fade code).
#pragma once
#include "game/layer/game.h"

// A fade record: the fields other code reads.
struct GUEST_RECORD FadeRecord {
  u8 _0[8];
  u8 flags;  // +8 2: the screen is fully shown
  u8 _9[3];
};
GUEST_LAYOUT(FadeRecord, 12, (flags, 8));
using FadeP = Ptr<FadeRecord>;
inline constexpr s32 kFadeShown = 2;

GUEST_VAR(0x08a83c30, FadeRecord, g_Fader);

// The record's flag byte.
GAME_FN(0x089b3824, Fade_GetFlags, s32, FadeP fade);
