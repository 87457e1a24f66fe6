// The world object: the one object of a stage that owns the terrain. Its creation finds the
// stage's resources by name, has the terrain drawing build its lists, rewrites the collision
// data once per load and creates the stage's companion objects; each frame it moves the tile
// window and drives the terrain's drawing passes (surface quad, sea, tiles, tile objects, the
// off-screen tile copy and the stencil overlay).
//
//   world_object.cpp  the handler and its bodies
//   world_data.cpp    resource names and the defaults of a stage without its environment block
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/layer/provisional/tile_objects.h"
#include "game/world/stage.h"

// The children the world object keeps (classes 44 and 45), 0 when none.
GUEST_VAR(provisional::g_WorldChildA, u32, g_WorldChildA);
GUEST_VAR(provisional::g_WorldChildB, u32, g_WorldChildB);

inline Ptr<WorldWork> world_work(ObjectP o) { return Ptr<WorldWork>(o.addr() + offsetof(GameObject, work)); }

// The stage resources the creation looks up, by name (the game's data; chosen names).
struct GUEST_RECORD WorldResourceNames {
  char block_set[16];           // +0
  char tile_map[16];            // +16
  char cell_tex_table[16];      // +32
  char palette[16];             // +48
  char texels[6][16];           // +64  level-0 banks 0 to 3, the level-1 bank, the level-2 bank
  char sea_textures[3][16];     // +160
  char surface_texture[16];     // +208
  char list_work[16];           // +224 the memory the drawing's lists are built in
  char object_set[16];          // +240
  char object_textures[3][16];  // +256
  char target_table[16];        // +304 "TGT.PMT"
  char target_textures[3][16];  // +320
  char ray_data[16];            // +368
};
GUEST_LAYOUT(WorldResourceNames, 384, (block_set, 0), (tile_map, 16), (cell_tex_table, 32), (palette, 48), (texels, 64),
             (sea_textures, 160), (surface_texture, 208), (list_work, 224), (object_set, 240), (object_textures, 256),
             (target_table, 304), (target_textures, 320), (ray_data, 368));
GUEST_VAR(provisional::k_WorldResourceNames, WorldResourceNames, k_WorldResourceNames);

// What stands in for the environment block's fields on a stage without one. The sun azimuth,
// the texture biases and slopes and the overlay flags point at the zeros.
struct GUEST_RECORD WorldDefaults {
  f32 sea_colour[3];      // +0
  f32 surface_colour[3];  // +12
  f32 sea_alpha;          // +24
  f32 surface_length;     // +28
  f32 sun_elevation[2];   // +32 (high, low)
  f32 fog_distances[2];   // +40 near, far
  f32 altitude_band[2];   // +48 low end, high end
  u32 sun_flags;          // +56
  f32 zeros[4];           // +60
};
GUEST_LAYOUT(WorldDefaults, 76, (sea_colour, 0), (surface_colour, 12), (sea_alpha, 24), (surface_length, 28),
             (sun_elevation, 32), (fog_distances, 40), (altitude_band, 48), (sun_flags, 56), (zeros, 60));
GUEST_VAR(provisional::g_WorldDefaults, WorldDefaults, g_WorldDefaults);

// The overlay pass's colour texels, 16 bytes apart, in one block of the game heap (the GE reads
// them as textures): table set k's layer i at k × kWorldOverlayLayers + i. 0 until first use.
GUEST_VAR(provisional::g_WorldOverlayTexels, u32, g_WorldOverlayTexels);
inline constexpr s32 kWorldOverlaySets = 4;
inline constexpr s32 kWorldOverlayLayers = 4;  // the most layers of a set
inline constexpr u32 kWorldOverlayTexelStride = 16;
// Per table set: the layer count, the depth biases of its layers and their colours (8888).
struct WorldOverlaySet {
  s32 layers;
  s32 bias[kWorldOverlayLayers];
  u32 colour[kWorldOverlayLayers];
};
// A light haze: each set adds a layer, each layer further off and thinner.
inline constexpr WorldOverlaySet k_WorldOverlaySets[kWorldOverlaySets] = {
    {1, {16, 0, 0, 0}, {0x40E0D0C0, 0, 0, 0}},
    {2, {16, 32, 0, 0}, {0x40E0D0C0, 0x30E0D0C0, 0, 0}},
    {3, {8, 16, 32, 0}, {0x50E0D0C0, 0x40E0D0C0, 0x30E0D0C0, 0}},
    {4, {8, 16, 32, 64}, {0x50E0D0C0, 0x40E0D0C0, 0x30E0D0C0, 0x20E0D0C0}},
};

// ---- game data (chosen values) --------------------------------------------------------------
inline constexpr f32 kWorldSeaColourScale = 255.0f;   // S: a component of 1 is the channel's 255
inline constexpr f32 kWorldAltitudeScale = 1.0f;      // K: altitudes and distances
inline constexpr f32 kWorldAngleUnit = 0.017453292f;  // K2: environment angles (degrees) to radians
inline constexpr f32 kWorldOne = 1.0f;
inline constexpr f32 kWorldSurfaceAlpha = 1.0f;
inline constexpr f32 kWorldClearColour[3] = {0.0f, 0.0f, 0.0f};
inline constexpr f32 kWorldBaseColour = 0.5f;
inline constexpr u32 kWorldSunFlagSurfaceQuad = 0x08;
inline constexpr u32 kWorldOverlayEnabled = 0x10;
inline constexpr u32 kWorldOverlayReversed = 0x04;
inline constexpr u32 kWorldOverlaySetMask = 0x03;
inline constexpr s32 kWorldOverlayBiasTop = 256;  // a reversed layer's bias is this less the value
// The off-screen tile pass draws into the screen-copy area; the restore returns to the frame
// buffer being drawn (pixel format 1, 512 wide).
inline constexpr u32 kWorldOffscreenBuffer = 0xCC000;
inline constexpr u32 kWorldFrameBuffer1 = 0x44000;
inline constexpr s32 kWorldBufferFormat = 1;
inline constexpr s32 kWorldBufferWidth = 512;
// The companion objects: class 46 owned by the world, 53 and 50 on their own.
inline constexpr s32 kWorldCompanionClass = 46;
inline constexpr s32 kWorldStageClassA = 53;
inline constexpr s32 kWorldStageClassB = 50;
inline constexpr u32 kWorldSubtype = 4;

// Messages 0 to 23 lead to the bodies; above 23 the handler returns 0. The stream runs on the
// update, the sea colour refresh on the late update; the main terrain passes on the stencil
// replace passes 15 and 11 and the first far pass after them (so the terrain marks the pixels
// that hide the sun), the overlay on the next far pass (after the sky's pass 10), and the
// off-screen tile copy, its tile objects and the buffer restore on the near passes.
inline constexpr u8 kWorldMessages = 24;
inline constexpr u8 kWorldMsgStream = MSG_UPDATE;
inline constexpr u8 kWorldMsgSeaColour = MSG_LATE_UPDATE;
inline constexpr u8 kWorldMsgSurfaceAndSea = MSG_DRAW10 + 5;
inline constexpr u8 kWorldMsgTiles = MSG_DRAW10 + 1;
inline constexpr u8 kWorldMsgTileObjects = MSG_DRAW10 + 6;
inline constexpr u8 kWorldMsgOverlay = MSG_DRAW10 + 7;
inline constexpr u8 kWorldMsgOffscreenTiles = MSG_DRAW10 + 10;
inline constexpr u8 kWorldMsgOffscreenTileObjects = MSG_DRAW10 + 11;
inline constexpr u8 kWorldMsgBufferRestore = MSG_DRAW10 + 13;

GAME_FN(provisional::Terrain_WorldHandler, Terrain_WorldHandler, s32, ObjectP o, u8 msg, u32 arg);
