// Fades: start, advance and draw the ramp.
#include "game/engine/fade/fade.h"

#include "game/engine/math/vector.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"

namespace {
constexpr s32 kFadeMaterial = 2;  // untextured, blended
constexpr s32 kFadeDepthMode = 6;
constexpr s32 kNoTexture = 512;  // the texture id that turns texturing off
}  // namespace

// baseFlags is only stored here; flags stays 0 until Fade_Start merges the base bits in.
GAME_BODY(Fade_Init, void, FadeP fade, u8 baseFlags) {
  fade->value = 0.0f;
  fade->rate = 0.0f;
  fade->flags = 0;
  fade->baseFlags = baseFlags;
}

GAME_BODY(Fade_Start, void, FadeP fade, u8 mode, f32 duration) {
  fade->value = 0.0f;
  // Change per unit of delta, so duration must be in the same unit that Fade_Update is given.
  fade->rate = k_FadeFullScale / duration;
  fade->flags = static_cast<u8>(fade->baseFlags | mode | kFadeRunning);  // earlier bits are dropped
}

GAME_BODY(Fade_Update, void, FadeP fade, f32 delta) {
  if ((fade->flags & kFadeRunning) == 0) return;
  // The running bit drops on the update after the one at which the value reached the top.
  if (k_FadeTop <= fade->value) {
    fade->value = k_FadeTop;
    fade->flags = static_cast<u8>(fade->flags & ~kFadeRunning);
  }
  // This also runs on the update that clears the running bit; the clamp below then holds the value
  // at the top.
  fade->value = fade->value + fade->rate * delta;
  // The negated test also sends a NaN to the top.
  if (!(fade->value < k_FadeTop)) fade->value = k_FadeTop;
}

// The running bit is not consulted, so a finished fade keeps being drawn at its last value for as
// long as this is called.
GAME_BODY(Fade_Draw, void, FadeP fade) {
  GuestFrame frame(g);
  Vec4P rect = frame.alloc<Vec4>();
  Vec4P colour = frame.alloc<Vec4>();
  Vec4_Set(g, rect, 0.0f, 0.0f, k_FadeWidth, k_FadeHeight);
  Vec4_Set(g, colour, 0.0f, 0.0f, 0.0f, 0.0f);
  const u8 flags = fade->flags;
  if (flags & kFadeWhite) colour->x = colour->y = colour->z = k_FadeWhiteLevel;
  // Without kFadeToColour the ramp is inverted: alpha starts at k_FadeWhiteLevel and falls as
  // value rises.
  f32 alpha = (flags & kFadeToColour) ? fade->value : k_FadeWhiteLevel - fade->value;
  if (flags & kFadeLowerBand) rect->y = k_FadeLowerBandTop;
  if (flags & kFadePartial) alpha = alpha * k_FadePartialFactor;
  colour->w = alpha;
  // Leaves before any material or texture state is touched when nothing would show.
  if (!(alpha > 0.0f)) return;
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), kFadeMaterial, kFadeDepthMode);
  Gfx_BindTexture(g, g_Gfx.ptr(), kNoTexture, 0);
  Sprite_DrawRect(g, g_Gfx.ptr(), F32P(rect.addr()), colour, F32P(0));
}

GAME_BODY(Fade_GetFlags, s32, FadeP fade) { return static_cast<s8>(fade->flags); }

GAME_BODY(Fade_IsRunning, s32, FadeP fade) { return Fade_GetFlags(g, fade) & kFadeRunning; }
