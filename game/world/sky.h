// The sky: the backdrop's small operations, and the sprites it scatters over the sky (small
// textured quads recorded once into a sub-list of their own and replayed every frame under a
// lift that the sun object publishes).
//
//   sky_sprites.cpp  the sprites, the blend and the accessors
#pragma once
#include "game/gfx/frame/gfx_core.h"
#include "game/layer/provisional/sky.h"

// ---- the backdrop's helpers -----------------------------------------------------------------
// out = a × t + b × (1 − t) over all four components: a the high-altitude value, b the low.
GAME_FN(provisional::Vec4_Blend, Vec4_Blend, void, Ptr<Vec4> out, Ptr<const Vec4> a, Ptr<const Vec4> b, f32 t);
// The backdrop's matrix, rebuilt at every draw.
GUEST_VAR(provisional::g_SkyMatrix, Mtx, g_SkyMatrix);
GAME_FN(provisional::Sky_GetMatrix, Sky_GetMatrix, Ptr<Mtx>);

// ---- the sky sprites ------------------------------------------------------------------------
struct GUEST_RECORD SkySprites {
  u32 texture;  // +0  bound while the sprites draw
  s32 count;    // +4  0: nothing is drawn
  u32 colour;   // +8  base colour, bytes red, green, blue, alpha
  u32 list;     // +12 the recorded sub-list
};
GUEST_LAYOUT(SkySprites, 16, (texture, 0), (count, 4), (colour, 8), (list, 12));
using SkySpritesP = Ptr<SkySprites>;

// A sprite vertex (GE vertex type 0x19D).
struct GUEST_RECORD SkySpriteVertex {
  u8 u;  // +0 0 or 255
  u8 v;  // +1
  u8 _2[2];
  u32 colour;   // +4
  f32 x, y, z;  // +8
};
GUEST_LAYOUT(SkySpriteVertex, 20, (u, 0), (v, 1), (colour, 4), (x, 8), (y, 12), (z, 16));

GUEST_VAR(provisional::g_SkySprites, SkySprites, g_SkySprites);
// The sun's height for the sprites, written by the sun object every frame.
GUEST_VAR(provisional::g_SkySpriteLift, f32, g_SkySpriteLift);

inline constexpr u32 kSkySpriteListBytes = 8192;
inline constexpr s32 kSkySpritesMax = 92;  // (8192 − 20) / 88
inline constexpr u32 kSkySpriteStrip = 0x04040004;

// Game data (chosen values): heading and roll range (radians), rise range, distance from the
// centre, size range (the largest also the corners' w), the corners' offset factors.
inline constexpr f32 kSpriteTurnMin = -3.14159265f;
inline constexpr f32 kSpriteTurnMax = 3.14159265f;
inline constexpr f32 kSpriteRiseMin = 0.05f;
inline constexpr f32 kSpriteRiseMax = 0.6f;
inline constexpr f32 kSpriteDistance = 900.0f;
inline constexpr f32 kSpriteSizeMin = 20.0f;
inline constexpr f32 kSpriteSizeMax = 60.0f;
inline constexpr f32 kSpriteCornerA = -1.0f;
inline constexpr f32 kSpriteCornerB = 1.0f;

// Records count sprites into buffer (when count is not 0): the end rounded to 16, or buffer.
GAME_FN(provisional::SkySprites_Init, SkySprites_Init, u32, SkySpritesP r, u32 buffer, u32 texture, s32 count,
        u32 colour, u32 seed);
// The address past the recorded list's RET.
GAME_FN(provisional::SkySprites_BuildList, SkySprites_BuildList, u32, SkySpritesP r, u32 buffer, u32 seed);
GAME_FN(provisional::SkySprites_Draw, SkySprites_Draw, void, SkySpritesP r, f32 lift);
GAME_FN(provisional::Sky_GetSpriteLift, Sky_GetSpriteLift, f32);
