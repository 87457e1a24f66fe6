// The sky: the backdrop object with its dome, colours, fog and scene lights; the sprites it
// scatters over the sky (small textured quads recorded once into a sub-list of their own and
// replayed every frame under a lift that the sun object publishes); the sun and lens flare.
//
//   sky_backdrop.cpp  the backdrop's handler, the dome and its colours, the heap block
//   sky_sprites.cpp   the sprites, the blend and the accessors
//   sun_flare.cpp     the sun's handler: disc, glare with its read-back, flare
//   sky_data.cpp      names and the defaults of a stage without its environment block
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/gelist/ge_list.h"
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

// ---- the backdrop ---------------------------------------------------------------------------
// The backdrop object gives a stage its sky and its scene lighting: from the stage environment
// block it blends sky, fog and light colours by the camera's altitude, writes the fog and the
// clear colour, sets the lights, draws the dome and the sprites, and records the dome's horizon
// again as a sub-list that the world object calls in its own drawing.

// The backdrop's class work area: pointers to the environment fields it reads, the altitude
// factor of the frame, the horizon band's sine, whether the set-up ran and the horizon ring count.
struct GUEST_RECORD SkyWork {
  Ptr<f32> rows_a_high;        // +0  11 RGB rows
  Ptr<f32> rows_a_low;         // +4
  Ptr<f32> rows_b_high;        // +8
  Ptr<f32> rows_b_low;         // +12
  Ptr<f32> fog_colours;        // +16 A low, B low, A high, B high (RGB each)
  Ptr<f32> altitude_band;      // +20 low end, high end
  Ptr<f32> fog_distances;      // +24 near, far
  Ptr<f32> sun_azimuth;        // +28
  Ptr<f32> ring_elevations;    // +32 nine front, then nine back
  Ptr<f32> main_colour_1;      // +36 RGB (high), RGB (low)
  Ptr<f32> main_colour_2;      // +40
  Ptr<f32> main_azimuth;       // +44 (high, low)
  Ptr<f32> main_elevation;     // +48
  Ptr<f32> second_colour_1;    // +52
  Ptr<f32> second_colour_2;    // +56
  Ptr<f32> second_azimuth;     // +60
  Ptr<f32> second_elevation;   // +64
  Ptr<u32> light_flags;        // +68 bit 0: the second light is on
  Ptr<f32> sprite_colour;      // +72
  Ptr<f32> sprite_count_seed;  // +76
  f32 t;                       // +80 0 at the low end of the band, 1 at the high end
  f32 band_sine;               // +84
  u8 built;                    // +88
  s8 horizon_rings;            // +89 0 to 8
};
GUEST_LAYOUT(SkyWork, 90, (rows_a_high, 0), (rows_a_low, 4), (rows_b_high, 8), (rows_b_low, 12), (fog_colours, 16),
             (altitude_band, 20), (fog_distances, 24), (sun_azimuth, 28), (ring_elevations, 32), (main_colour_1, 36),
             (main_colour_2, 40), (main_azimuth, 44), (main_elevation, 48), (second_colour_1, 52),
             (second_colour_2, 56), (second_azimuth, 60), (second_elevation, 64), (light_flags, 68),
             (sprite_colour, 72), (sprite_count_seed, 76), (t, 80), (band_sine, 84), (built, 88), (horizon_rings, 89));
using SkyWorkP = Ptr<SkyWork>;
inline SkyWorkP sky_work(ObjectP o) { return SkyWorkP(o.addr() + offsetof(GameObject, work)); }

// A dome vertex (GE vertex type 0x19E).
struct GUEST_RECORD SkyVertex {
  u16 u;        // +0 always 0
  u16 v;        // +2
  u32 colour;   // +4 bytes red, green, blue, alpha
  f32 x, y, z;  // +8
};
GUEST_LAYOUT(SkyVertex, 20, (u, 0), (v, 2), (colour, 4), (x, 8), (y, 12), (z, 16));
using SkyVertexP = Ptr<SkyVertex>;

// The dome: rings 0 to 8 from the top, 25 columns around (column 24 closes on column 0).
inline constexpr s32 kSkyRings = 9;
inline constexpr s32 kSkyColumns = 25;
inline constexpr s32 kSkyColourColumns = 13;  // mirrored about column 12
inline constexpr s32 kSkyColourRows = 11;
inline constexpr s32 kSkyStrips = 8;
inline constexpr s32 kSkyFanVertices = 26;
inline constexpr s32 kSkyStripVertices = 50;
inline constexpr u32 kSkyStripBytes = kSkyStripVertices * sizeof(SkyVertex);  // 1000
// The vertex arrays: top fan, bottom fan, strips 0 to 7 back to back, the skirt.
inline constexpr s32 kSkyTopFan = 0;
inline constexpr s32 kSkyBottomFan = 1;
inline constexpr s32 kSkyFirstStrip = 2;
inline constexpr s32 kSkySkirt = 10;
inline constexpr s32 kSkyArrays = 11;
inline constexpr u32 kSkyVertexType = 0x19E;
inline constexpr s32 kGePrimStrip = 4;
inline constexpr s32 kGePrimFan = 5;

// The one game-heap block behind what the GE reads or writes in place: the dome's vertex arrays,
// the sprite list, the one-texel texture and the sun's two sample tables.
inline constexpr u32 kSkyFanBytes = kSkyFanVertices * sizeof(SkyVertex);  // 520
inline constexpr u32 kSkyBlockTopFan = 0;
inline constexpr u32 kSkyBlockBottomFan = kSkyBlockTopFan + kSkyFanBytes;
inline constexpr u32 kSkyBlockStrips = kSkyBlockBottomFan + kSkyFanBytes;
inline constexpr u32 kSkyBlockSkirt = kSkyBlockStrips + kSkyStrips * kSkyStripBytes;
inline constexpr u32 kSkyBlockSpriteList = (kSkyBlockSkirt + kSkyStripBytes + 15) & ~15u;
inline constexpr u32 kSkyBlockTexel = kSkyBlockSpriteList + kSkySpriteListBytes;
inline constexpr u32 kSunSampleCount = 256;  // 16 × 16 pixels a table
inline constexpr u32 kSkyBlockSamples = kSkyBlockTexel + 16;
inline constexpr u32 kSkyBlockBytes = kSkyBlockSamples + 2 * kSunSampleCount * 2;

GUEST_VAR(provisional::g_SkyObject, u32, g_SkyObject);
// The colour keys of the set-up (w = kSkyBlendFactor) and the rows the update blends from them.
GUEST_VAR(provisional::g_SkyRowsAHigh, Vec4[kSkyColourRows], g_SkyRowsAHigh);
GUEST_VAR(provisional::g_SkyRowsALow, Vec4[kSkyColourRows], g_SkyRowsALow);
GUEST_VAR(provisional::g_SkyRowsBHigh, Vec4[kSkyColourRows], g_SkyRowsBHigh);
GUEST_VAR(provisional::g_SkyRowsBLow, Vec4[kSkyColourRows], g_SkyRowsBLow);
GUEST_VAR(provisional::g_SkyRowsA, Vec4[kSkyColourRows], g_SkyRowsA);
GUEST_VAR(provisional::g_SkyRowsB, Vec4[kSkyColourRows], g_SkyRowsB);
// Fog keys A high, A low, B high, B low; light keys colour 1 high, low, colour 2 high, low.
GUEST_VAR(provisional::g_SkyFogKeys, Vec4[4], g_SkyFogKeys);
GUEST_VAR(provisional::g_SkyMainLightKeys, Vec4[4], g_SkyMainLightKeys);
GUEST_VAR(provisional::g_SkySecondLightKeys, Vec4[4], g_SkySecondLightKeys);
// Packed colours: row 0 column 0 the zenith, rows 1 to 9 rings 0 to 8, row 10 column 0 the nadir.
GUEST_VAR(provisional::g_SkyColourGrid, u32[kSkyColourRows][kSkyColourColumns], g_SkyColourGrid);
// The horizon sub-list recorded by the last draw, in that frame's list memory.
GUEST_VAR(provisional::g_SkyHorizonList, u32, g_SkyHorizonList);
// The heap block (0 until first use) and the addresses inside it.
GUEST_VAR(provisional::g_SkyBlock, u32, g_SkyBlock);
GUEST_VAR(provisional::g_SkyVertexArrays, u32[kSkyArrays], g_SkyVertexArrays);
GUEST_VAR(provisional::g_SkySpriteList, u32, g_SkySpriteList);
GUEST_VAR(provisional::g_SkyTexel, u32, g_SkyTexel);
// The sun's two tables of 256 16-bit pixels.
GUEST_VAR(provisional::g_SunSamples, u32, g_SunSamples);

// What stands in for a missing environment block: the first thirteen work pointers' defaults
// (laid out as the fields they replace), two zero floats each for the sun azimuth and the main
// light's azimuth pair, and zeros for the fields that have no default.
struct GUEST_RECORD SkyDefaults {
  f32 rows_a_low[11][3];    // +0
  f32 rows_b_low[11][3];    // +132
  f32 rows_a_high[11][3];   // +264
  f32 rows_b_high[11][3];   // +396
  f32 fog_colours[12];      // +528
  f32 altitude_band[2];     // +576
  f32 fog_distances[2];     // +584
  f32 ring_elevations[18];  // +592
  f32 main_colour_1[6];     // +664
  f32 main_colour_2[6];     // +688
  f32 main_elevation[2];    // +712
  f32 zeros[2];             // +720 the sun azimuth and the main light's azimuth pair
};
GUEST_LAYOUT(SkyDefaults, 728, (rows_a_low, 0), (rows_b_low, 132), (rows_a_high, 264), (rows_b_high, 396),
             (fog_colours, 528), (altitude_band, 576), (fog_distances, 584), (ring_elevations, 592),
             (main_colour_1, 664), (main_colour_2, 688), (main_elevation, 712), (zeros, 720));
GUEST_VAR(provisional::g_SkyDefaults, SkyDefaults, g_SkyDefaults);
// Zeros behind the pointers of a stage without its environment block that have no default.
GUEST_VAR(provisional::g_SkyNoData, f32[8], g_SkyNoData);
GUEST_VAR(provisional::k_SkySpriteTextureName, char[16], k_SkySpriteTextureName);

// Game data (chosen values). Angles of the environment block are degrees; altitudes and fog
// distances world units; colours 0 to 1.
inline constexpr f32 kSkyFogScale = 1.0f;
inline constexpr f32 kSkyBlendFactor = 0.5f;  // also the keys' w: half-way between the sides
inline constexpr f32 kSkyColumnStep = 15.0f;  // 24 steps make the turn
inline constexpr f32 kSkyAngleUnit = 0.017453292f;
inline constexpr f32 kSkyUnit = 1.0f;
inline constexpr f32 kSkyAltitudeScale = 1.0f;
inline constexpr f32 kSkyColourScale = 255.0f;
inline constexpr f32 kSkyColumnSpan = 12.0f;     // column 12 is all side B
inline constexpr f32 kSkyYawNorm = 0.31830988f;  // 1 / pi
inline constexpr f32 kSkyGroundRef = 16000.0f;   // the lower dome shrinks as the camera climbs to it
inline constexpr f32 kSkyLowerMin = 200.0f;
inline constexpr f32 kSkyBandSine = 0.05f;
inline constexpr f32 kSkyUpLimit = 0.9f;
inline constexpr f32 kSkyBandAltitude = 1000.0f;
inline constexpr f32 kSkyBandTilt = 0.5f;
inline constexpr f32 kSkyBandMargin = 10.0f;
inline constexpr f32 kSkyLowerDrop = -4000.0f;
// The one-texel texture bound while the dome draws: white, so the vertex colours show as they are.
inline constexpr u32 kSkyTexelColour = 0xFFFFFFFF;

// Messages 0 to 14 lead to the bodies; above 14 nothing happens. The set-up runs on the update
// message and the update on the late update (after the camera has moved), both before the draw
// on the first draw pass.
inline constexpr u8 kSkyMessages = 15;
inline constexpr u8 kSkyMsgSetup = MSG_UPDATE;
inline constexpr u8 kSkyMsgUpdate = MSG_LATE_UPDATE;
inline constexpr u8 kSkyMsgDraw = MSG_DRAW10;

GAME_FN(provisional::Sky_Handler, Sky_Handler, s32, ObjectP o, u8 msg, u32 arg);
// The file's statics: (1, 0xFFFF) constructs them (no values); the constructor entry passes it.
GAME_FN(provisional::Sky_GlobalCtor, Sky_GlobalCtor, void);
GAME_FN(provisional::Sky_StaticInit, Sky_StaticInit, void, s32 initialise, s32 priority);
// Writes the vertex colours of the eleven arrays from g_SkyColourGrid; the skirt takes row n + 1.
// The sky file's GE helper copies.
inline constexpr const auto& GeSky_FrontFace = ge_copy<GeOp::FrontFace, kGeSky>;
inline constexpr const auto& GeSky_DrawArrayN = ge_copy<GeOp::DrawArrayN, kGeSky>;
GAME_FN(provisional::Sky_ColourMesh, Sky_ColourMesh, void, s32 horizon_rings);

// ---- the sun and lens flare -----------------------------------------------------------------

struct GUEST_RECORD SunFlareWork {
  Ptr<f32> azimuth;        // +0
  Ptr<f32> disc_colours;   // +4  RGB (high), RGB (low)
  Ptr<f32> glow;           // +8  (high, low)
  Ptr<f32> disc_size;      // +12
  Ptr<f32> elevation;      // +16
  Ptr<f32> glare_colours;  // +20
  Ptr<f32> glare_spare;    // +24
  Ptr<f32> altitude_band;  // +28 low end, high end
  Ptr<f32> glare_size;     // +32
  Ptr<f32> flare_colours;  // +36
  Ptr<f32> flare_tint;     // +40
  Ptr<f32> flare_size;     // +44
  Ptr<u32> part_flags;     // +48 bit 0: the graphics state's optional-part flag
  Ptr<u32> sun_flags;      // +52 kSunFlag*
  f32 blend;               // +56
  f32 edge_fade;           // +60
  f32 hidden;              // +64
  u16 disc_texture;        // +68
  u16 glow_texture;        // +70
  u16 glare_texture;       // +72
  u16 flare_texture;       // +74
  s8 visible;              // +76
  s8 sample_table;         // +77
};
GUEST_LAYOUT(SunFlareWork, 78, (azimuth, 0), (disc_colours, 4), (glow, 8), (disc_size, 12), (elevation, 16),
             (glare_colours, 20), (glare_spare, 24), (altitude_band, 28), (glare_size, 32), (flare_colours, 36),
             (flare_tint, 40), (flare_size, 44), (part_flags, 48), (sun_flags, 52), (blend, 56), (edge_fade, 60),
             (hidden, 64), (disc_texture, 68), (glow_texture, 70), (glare_texture, 72), (flare_texture, 74),
             (visible, 76), (sample_table, 77));
using SunFlareWorkP = Ptr<SunFlareWork>;
inline SunFlareWorkP sun_work(ObjectP o) { return SunFlareWorkP(o.addr() + offsetof(GameObject, work)); }

inline constexpr u32 kSunFlagDisc = 0x01;
inline constexpr u32 kSunFlagGlare = 0x02;
inline constexpr u32 kSunFlagFlare = 0x10;
inline constexpr u32 kSunFlagPresets = 0x20;

// The defaults of a stage without its environment block (the flare's fields and the part flags
// have none: they point at g_SkyNoData).
struct GUEST_RECORD SunDefaults {
  f32 azimuth;           // +0
  f32 disc_colours[6];   // +4
  f32 glow[2];           // +28
  f32 disc_size[2];      // +36
  f32 elevation[2];      // +44
  f32 glare_colours[6];  // +52
  f32 glare_spare[2];    // +76
  f32 altitude_band[2];  // +84
  f32 glare_size[2];     // +92
  u32 sun_flags;         // +100
};
GUEST_LAYOUT(SunDefaults, 104, (azimuth, 0), (disc_colours, 4), (glow, 28), (disc_size, 36), (elevation, 44),
             (glare_colours, 52), (glare_spare, 76), (altitude_band, 84), (glare_size, 92), (sun_flags, 100));
GUEST_VAR(provisional::g_SunDefaults, SunDefaults, g_SunDefaults);
GUEST_VAR(provisional::k_SunDiscTextureName, char[16], k_SunDiscTextureName);
GUEST_VAR(provisional::k_SunGlowTextureName, char[16], k_SunGlowTextureName);
GUEST_VAR(provisional::k_SunGlareTextureName, char[16], k_SunGlareTextureName);
GUEST_VAR(provisional::k_SunFlareTextureName, char[16], k_SunFlareTextureName);

// Game data (chosen values).
inline constexpr f32 kSunOcclusionScale = 1.0f / 512.0f;  // every sample set: all hidden
inline constexpr f32 kSunAltitudeScale = 1.0f;
inline constexpr f32 kSunUnit = 1.0f;
inline constexpr f32 kSunAngleUnit = 0.017453292f;
inline constexpr f32 kSunRange = 1000.0f;
inline constexpr f32 kSunEdgeRamp = 1.0f / 32.0f;
inline constexpr f32 kSunScreenCentre[2] = {240.0f, 136.0f};
inline constexpr f32 kSunAlpha = 0.5f;
inline constexpr f32 kSunDiscDistance = 0.9f;
inline constexpr f32 kSunSizeA = 0.05f;
inline constexpr f32 kSunSizeB = 1.0f;
inline constexpr f32 kSunHaloScale = 4.0f;
// The viewport's depth scale (0: each layer flat), then each layer's depth, far back.
inline constexpr f32 kSunDepth[4] = {0.0f, 3.0f, 2.0f, 1.0f};
inline constexpr f32 kSunMinFade = 0.01f;
inline constexpr f32 kGlareAngle = 0.2f;
inline constexpr f32 kGlareExtent = 63.0f;
inline constexpr f32 kFlareExtent = 63.0f;
inline constexpr f32 kFlareTurn = 0.7853982f;
inline constexpr s32 kFlareSprites = 8;
// The two colour channels (0 red … 3 alpha) of each flare sprite that take the tint.
inline constexpr s32 kFlareChannels[kFlareSprites][2] = {{0, 1}, {1, 2}, {0, 2}, {2, 3},
                                                         {0, 1}, {1, 2}, {0, 2}, {1, 3}};
inline constexpr f32 kFlarePos[kFlareSprites] = {0.3f, 0.55f, 0.8f, 1.0f, 1.2f, 1.45f, 1.7f, 2.0f};
inline constexpr f32 kFlareSize[kFlareSprites] = {0.6f, 0.3f, 0.9f, 0.2f, 0.5f, 1.2f, 0.4f, 1.6f};
inline constexpr f32 kFlareIntensity[kFlareSprites] = {0.5f, 0.4f, 0.3f, 0.6f, 0.35f, 0.2f, 0.45f, 0.25f};

// Messages 0 to 19 lead to the bodies. The update runs on the late update; the disc is drawn in
// pass 11 (after pass 15, under the same view and the stencil's replace, so the terrain drawn in
// 15 covers it), the flare in pass 13, the last of the world passes.
inline constexpr u8 kSunMessages = 20;
inline constexpr u8 kSunMsgUpdate = MSG_LATE_UPDATE;
inline constexpr u8 kSunMsgDisc = MSG_DRAW10 + 1;
inline constexpr u8 kSunMsgFlare = MSG_DRAW10 + 3;

GAME_FN(provisional::SunFlare_Handler, SunFlare_Handler, void, ObjectP o, u8 msg, u32 arg);
// The sun file's two forwarders, their arguments passed on unchanged.
GAME_FN(provisional::SunFlare_DrawArray, SunFlare_DrawArray, void, GeListP list, s32 prim, u32 vtype, s32 count,
        u32 indices, u32 vertices);
GAME_FN(provisional::SunFlare_CopyImage, SunFlare_CopyImage, void, GeListP list, s32 format, s32 sx, s32 sy, s32 width,
        s32 height, s32 src_width, u32 src, s32 dx, s32 dy, s32 dst_width, u32 dst);

// The block behind the dome, the sprite list, the texel and the samples, taken from the game's
// heap at first use with the image's initial data written (fan centres, skirt, texel).
u32 sky_block(Game g);
