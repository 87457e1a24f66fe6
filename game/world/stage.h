// A stage's world as the world object keeps it: the stage environment block, the terrain's
// resources and the pointers to them, the tile origins, the window of active tiles around the
// camera, and the rewrite of the terrain's vertex data into the planes the terrain tests use.
//
//   stage_resources.cpp  the world state's accessors and the tile origins
//   tile_window.cpp      the tile record pool and the window that follows the camera
//   terrain_prepare.cpp  block planes and the face and edge normals of shapes
//
// Resources are read in place, little-endian, at the offsets given here.
#pragma once
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_manager.h"
#include "game/layer/game.h"
#include "game/layer/provisional/stage_resources.h"

// ---- the stage environment block ------------------------------------------------------------
// One block per stage, read in place by the world object, the sky, the sun and the scenery; no
// code writes it. Colours are RGB triplets of f32 from 0 to 1; a pair marked (high, low) holds
// the value at the high end of the altitude band first.
struct GUEST_RECORD StageEnv {
  u8 _0[4];
  f32 sky_a_low[11][3];     // +4    sky side A colour rows 0 to 10, low altitude
  f32 sky_b_low[11][3];     // +136
  f32 sky_a_high[11][3];    // +268
  f32 sky_b_high[11][3];    // +400
  f32 fog_a_low[3];         // +532
  f32 fog_b_low[3];         // +544
  f32 fog_a_high[3];        // +556
  f32 fog_b_high[3];        // +568
  f32 altitude_band[2];     // +580  low end, high end
  f32 fog_distances[2];     // +588  near, far
  f32 sun_azimuth;          // +596
  f32 ring_front[9];        // +600  front elevation of sky rings 0 to 8
  f32 ring_back[9];         // +636
  f32 sun_disc_colours[6];  // +672  RGB (high), RGB (low)
  f32 glare_colours[6];     // +696
  f32 sea_colour[3];        // +720
  f32 surface_colour[3];    // +732  the surface quad's
  f32 flare_colours[6];     // +744
  f32 sun_glow[2];          // +768
  f32 sun_disc_size[2];     // +776
  f32 sun_elevation[2];     // +784
  u8 _792[8];
  f32 glare_size[2];     // +800
  f32 sea_alpha;         // +808
  f32 surface_length;    // +812
  f32 flare_tint[2];     // +816
  f32 flare_size[2];     // +824
  u32 sun_flags;         // +832  bit 0 disc, 1 glare, 3 surface quad, 4 flare, 5 dither presets
  f32 puff_colours[12];  // +836  scenery puff colour sets: 0–5 sun side, 6–11 far side
  f32 puff_opacity[2];   // +884  sun side, far side
  u8 _892[4];
  s32 cluster_count;              // +896
  u8 clusters[640];               // +900  20-byte cluster records, room for 32
  f32 field_colour_a[3];          // +1540 the viewer billboard field's
  f32 field_colour_b[3];          // +1552
  f32 field_ceiling;              // +1564
  f32 field_height_base;          // +1568
  f32 field_density;              // +1572
  f32 field_strength[2];          // +1576 at the top and the bottom of the altitude band
  f32 field_width;                // +1584
  f32 main_light_1[6];            // +1588 RGB (high), RGB (low)
  f32 main_light_2[6];            // +1612
  f32 second_light_1[6];          // +1636
  f32 second_light_2[6];          // +1660
  f32 main_light_azimuth[2];      // +1684
  f32 main_light_elevation[2];    // +1692
  f32 second_light_azimuth[2];    // +1700
  f32 second_light_elevation[2];  // +1708
  u32 light_flags;                // +1716 bit 0: the second light is on
  u8 _1720[1312];
  f32 sprite_colour[3];  // +3032 the sky sprites'
  u8 _3044[28];
  f32 sprite_count_seed[2];  // +3072 each truncated toward zero
  u32 sun_part_flags;        // +3080
  f32 tex_bias[4];           // +3084 texture level biases: cells, sea, tile objects, targets
  f32 tex_slope[4];          // +3100 texture slopes, same order
  u32 overlay_flags;         // +3116 bits 0–1 table set, 2 reversed biases, 4 the overlay pass
};
GUEST_LAYOUT(StageEnv, 3120, (sky_a_low, 4), (sky_b_low, 136), (sky_a_high, 268), (sky_b_high, 400), (fog_a_low, 532),
             (fog_b_low, 544), (fog_a_high, 556), (fog_b_high, 568), (altitude_band, 580), (fog_distances, 588),
             (sun_azimuth, 596), (ring_front, 600), (ring_back, 636), (sun_disc_colours, 672), (glare_colours, 696),
             (sea_colour, 720), (surface_colour, 732), (flare_colours, 744), (sun_glow, 768), (sun_disc_size, 776),
             (sun_elevation, 784), (glare_size, 800), (sea_alpha, 808), (surface_length, 812), (flare_tint, 816),
             (flare_size, 824), (sun_flags, 832), (puff_colours, 836), (puff_opacity, 884), (cluster_count, 896),
             (clusters, 900), (field_colour_a, 1540), (field_colour_b, 1552), (field_ceiling, 1564),
             (field_height_base, 1568), (field_density, 1572), (field_strength, 1576), (field_width, 1584),
             (main_light_1, 1588), (main_light_2, 1612), (second_light_1, 1636), (second_light_2, 1660),
             (main_light_azimuth, 1684), (main_light_elevation, 1692), (second_light_azimuth, 1700),
             (second_light_elevation, 1708), (light_flags, 1716), (sprite_colour, 3032), (sprite_count_seed, 3072),
             (sun_part_flags, 3080), (tex_bias, 3084), (tex_slope, 3100), (overlay_flags, 3116));

// The world object's class work area: the tile map, pointers to the environment fields it
// reads, and the sea colour packed as red, green, blue, alpha bytes.
struct GUEST_RECORD WorldWork {
  u32 tile_map;             // +0  the same as g_TileMap
  Ptr<f32> sea_colour;      // +4  3 floats
  Ptr<f32> surface_colour;  // +8  3 floats
  Ptr<f32> sea_alpha;       // +12
  Ptr<f32> surface_length;  // +16
  Ptr<f32> sun_elevation;   // +20 2 floats
  Ptr<f32> sun_azimuth;     // +24
  Ptr<f32> fog_distances;   // +28 2 floats
  Ptr<f32> altitude_band;   // +32 2 floats
  Ptr<f32> tex_bias;        // +36 4 floats
  Ptr<f32> tex_slope;       // +40 4 floats
  Ptr<u32> sun_flags;       // +44
  Ptr<u32> overlay_flags;   // +48
  u32 sea_packed;           // +52
  u8 byte56;                // +56 cleared at creation
  u8 _57[39];
};
GUEST_LAYOUT(WorldWork, 96, (tile_map, 0), (sea_colour, 4), (surface_colour, 8), (sea_alpha, 12), (surface_length, 16),
             (sun_elevation, 20), (sun_azimuth, 24), (fog_distances, 28), (altitude_band, 32), (tex_bias, 36),
             (tex_slope, 40), (sun_flags, 44), (overlay_flags, 48), (sea_packed, 52), (byte56, 56));

// ---- the terrain's collision data -----------------------------------------------------------
// A vertex as loaded: drawing attributes, then the position (tile-local for blocks and shapes).
struct GUEST_RECORD TerrainVertex {
  u8 attributes[8];  // +0
  f32 x, y, z;       // +8, +12, +16
};
GUEST_LAYOUT(TerrainVertex, 20, (attributes, 0), (x, 8), (y, 12), (z, 16));

// The terrain block set. Cell table k lies at cell_tables + 512 × k: 256 s16 per cell (column +
// 16 × row), bits 13 and 14 the water flags, the rest the cell's block number.
struct GUEST_RECORD TerrainBlockSet {
  u8 state;  // +0  kTerrainPrepared: no terrain, or already rewritten
  u8 _1[7];
  s16 block_count;  // +8
  u8 _10[2];
  u32 cell_tables;  // +12 offset from the set
  u32 blocks;       // +16 offset from the set
  u8 _20[12];
};
GUEST_LAYOUT(TerrainBlockSet, 32, (state, 0), (block_count, 8), (cell_tables, 12), (blocks, 16));
inline constexpr u32 kBlockSetTileTables = 32;  // + t − 1: the cell table of tile type t (1-based)
inline constexpr u8 kTerrainPrepared = 255;
inline constexpr u32 kTerrainCellTableBytes = 512;
inline constexpr u16 kTerrainSeaFlag = 0x2000;      // the cell holds sea over its terrain
inline constexpr u16 kTerrainSeaOnlyFlag = 0x4000;  // the cell is sea only: its block is not tested

// A terrain block: a cell's centre, its ring of eight (corners and edge middles from the corner
// of lowest x and z, first along +x), and five drawing vertices. Rewritten, it holds ten planes
// of (nx, ny, nz, d) from its first 16-byte boundary.
struct GUEST_RECORD TerrainBlock {
  TerrainVertex v[14];  // +0
};
GUEST_LAYOUT(TerrainBlock, 280, (v, 0));
inline constexpr s32 kTerrainBlockPlanes = 10;

// The cell texture table: a 16-byte header, then 256 u16 per tile type (1-based) whose low 10
// bits are the cell's texture number.
inline constexpr u32 kCellTexHeaderBytes = 16;
inline constexpr u16 kCellTexNumberMask = 0x3FF;

// The tile object set: a header, then TileObject records.
struct GUEST_RECORD TileObjectSet {
  u8 _0[4];
  s16 object_count;  // +4
  u16 vertex_count;  // +6
  u32 vertices;      // +8 offset of the vertex section
  u8 _12[4];
  s8 object_of[48];  // +16 + t: the tile object of tile type t (1-based), negative none
};
GUEST_LAYOUT(TileObjectSet, 64, (object_count, 4), (vertex_count, 6), (vertices, 8), (object_of, 16));

struct GUEST_RECORD TileObject {
  u8 _0[2];
  s16 shape_count;  // +2
  u32 shapes;       // +4 offset from the set of its TileShape records
  u8 _8[8];
  s16 cell_shape[256];  // +16 the shape standing in each cell, negative none
};
GUEST_LAYOUT(TileObject, 528, (shape_count, 2), (shapes, 4), (cell_shape, 16));

struct GUEST_RECORD TileShape {
  u8 _0[2];
  s16 part_count;      // +2
  u32 parts;           // +4 offset from the set of its TilePart records
  u16 triangles;       // +8
  u16 quads;           // +10 following the triangles
  u32 first_triangle;  // +12 offset in the vertex section
  f32 half[3];         // +16 box half extents
  u8 _28[4];
  f32 centre[3];  // +32 box centre
  u8 _44[4];
};
GUEST_LAYOUT(TileShape, 48, (part_count, 2), (parts, 4), (triangles, 8), (quads, 10), (first_triangle, 12), (half, 16),
             (centre, 32));

struct GUEST_RECORD TilePart {
  f32 half[3];  // +0
  u8 _12[4];
  f32 centre[3];       // +16
  u32 pretris;         // +28 offset from the set of its PreTri records
  u32 first_triangle;  // +32 offset in the vertex section
  u32 first_quad;      // +36 offset in the vertex section
  u16 triangles;       // +40
  u16 quads;           // +42
  u8 _44[2];
  u16 pretri_count;  // +46 0: test the triangles and quads
};
GUEST_LAYOUT(TilePart, 48, (half, 0), (centre, 16), (pretris, 28), (first_triangle, 32), (first_quad, 36),
             (triangles, 40), (quads, 42), (pretri_count, 46));

// A face stored ready in the resource: its vertices, normal and edge normals.
struct GUEST_RECORD PreTri {
  Vec4 v[3];     // +0
  Vec4 normal;   // +48
  Vec4 edge[3];  // +64
};
GUEST_LAYOUT(PreTri, 112, (v, 0), (normal, 48), (edge, 64));

// Triangles and quads once rewritten: the face normal, then one edge normal per edge (pointing
// into the face), f32 triples over the first vertices' bytes.
inline constexpr u32 kTerrainTriangleBytes = 60;
inline constexpr u32 kTerrainQuadBytes = 80;

// ---- the world state ------------------------------------------------------------------------
GUEST_VAR(provisional::g_WorldObject, u32, g_WorldObject);
GUEST_VAR(provisional::g_TileMap, u32, g_TileMap);
GUEST_VAR(provisional::g_BlockSet, u32, g_BlockSet);
GUEST_VAR(provisional::g_ObjectSet, u32, g_ObjectSet);
GUEST_VAR(provisional::g_TargetTable, u32, g_TargetTable);
GUEST_VAR(provisional::g_CellTexTable, u32, g_CellTexTable);
GUEST_VAR(provisional::g_TerrainPalette, u32, g_TerrainPalette);
GUEST_VAR(provisional::g_TileRayData, u32, g_TileRayData);
// Four rows of four texture pointers (row × 4 + column); row 3's first entry (12) is the terrain
// texels.
GUEST_VAR(provisional::g_TerrainTexturePtrs, u32[16], g_TerrainTexturePtrs);
// The vertices as loaded, copied before the rewrite.
GUEST_VAR(provisional::g_BlockCopy, u32, g_BlockCopy);
GUEST_VAR(provisional::g_ObjectVertexCopy, u32, g_ObjectVertexCopy);
GUEST_VAR(provisional::g_TargetVertexCopy, u32, g_TargetVertexCopy);
// Three pointers of the world state that nothing sets.
GUEST_VAR(provisional::g_TerrainSpares, u32[3], g_TerrainSpares);
// A word of the game's data that no code writes: non-zero, the world, the sky and the scenery
// redo their stage set-up on their update messages.
GUEST_VAR(provisional::g_StageRefreshFlag, u32, g_StageRefreshFlag);

inline constexpr s32 kTerrainTileTypes = 40;  // tile types with an origin

GAME_FN(provisional::Terrain_BuildTileOrigins, Terrain_BuildTileOrigins, void);
GAME_FN(provisional::Terrain_GetTileMap, Terrain_GetTileMap, u32);
GAME_FN(provisional::Terrain_GetBlockSet, Terrain_GetBlockSet, u32);
GAME_FN(provisional::Terrain_GetObjectSet, Terrain_GetObjectSet, u32);
GAME_FN(provisional::Terrain_GetPalette, Terrain_GetPalette, u32);
// The texture pointer table's entry; rows and columns are not checked.
GAME_FN(provisional::Terrain_GetTexturePtr, Terrain_GetTexturePtr, u32, s32 row, s32 column);
GAME_FN(provisional::Terrain_GetCellTexTable, Terrain_GetCellTexTable, u32);
GAME_FN(provisional::Terrain_GetTileRayData, Terrain_GetTileRayData, u32);
GAME_FN(provisional::Terrain_GetBlockCopy, Terrain_GetBlockCopy, u32);
GAME_FN(provisional::Terrain_GetObjectVertexCopy, Terrain_GetObjectVertexCopy, u32);
GAME_FN(provisional::Terrain_GetSpareA, Terrain_GetSpareA, u32);
GAME_FN(provisional::Terrain_GetSpareB, Terrain_GetSpareB, u32);
GAME_FN(provisional::Terrain_GetSpareC, Terrain_GetSpareC, u32);

// ---- the tile window ------------------------------------------------------------------------
// A record of the pool: bit 0 of flags wanted in the current pass, bit 7 in use; the map
// position it serves; the drawing's matrix and origin (left as they are by construction).
struct GUEST_RECORD TerrainTileRecord {
  u8 flags;    // +0
  u8 map_pos;  // +1
  u8 _2[14];
  Mtx matrix;   // +16
  Vec4 origin;  // +80
};
GUEST_LAYOUT(TerrainTileRecord, 96, (flags, 0), (map_pos, 1), (matrix, 16), (origin, 80));
using TerrainTileRecordP = Ptr<TerrainTileRecord>;
inline constexpr u8 kTileWanted = 0x01;
inline constexpr u8 kTileInUse = 0x80;
inline constexpr s32 kTileRecords = 25;
inline constexpr s32 kTileWindowReach = 2;  // map positions on each side of the camera's

GUEST_VAR(provisional::g_TileRecords, TerrainTileRecord[kTileRecords], g_TileRecords);
GUEST_VAR(provisional::g_TileFreeStack, u32[kTileRecords], g_TileFreeStack);
GUEST_VAR(provisional::g_TileFreeCount, s32, g_TileFreeCount);
GUEST_VAR(0x08a8e23c, u32[256], g_TileByPos);                           // the record of each map position, 0 none
GUEST_VAR(provisional::g_TileWindow, s16[kTileRecords], g_TileWindow);  // −1 empty
GUEST_VAR(provisional::g_ViewTileCol, s16, g_ViewTileCol);
GUEST_VAR(provisional::g_ViewTileRow, s16, g_ViewTileRow);

GAME_FN(provisional::Terrain_InitTilePool, Terrain_InitTilePool, void);
GAME_FN(provisional::Terrain_AllocTileRecord, Terrain_AllocTileRecord, TerrainTileRecordP);
GAME_FN(provisional::Terrain_FreeTileRecord, Terrain_FreeTileRecord, void, TerrainTileRecordP r);
GAME_FN(provisional::Terrain_GetViewTileCol, Terrain_GetViewTileCol, s16);
GAME_FN(provisional::Terrain_GetViewTileRow, Terrain_GetViewTileRow, s16);
GAME_FN(provisional::Terrain_TileIndexFromPos, Terrain_TileIndexFromPos, s16, Ptr<const Vec4> pos);
// The window pass of each frame: the map positions within two of the camera's get records,
// those that left give theirs back.
GAME_FN(provisional::Terrain_UpdateTileWindow, Terrain_UpdateTileWindow, void);

// ---- the rewrite of the collision data ------------------------------------------------------
GAME_FN(provisional::Terrain_PrepareBlockPlanes, Terrain_PrepareBlockPlanes, void);
GAME_FN(provisional::Terrain_PrepareObjectSet, Terrain_PrepareObjectSet, void);
GAME_FN(provisional::Terrain_PrepareShapePlanes, Terrain_PrepareShapePlanes, void, Ptr<TileShape> shape);
GAME_FN(provisional::Terrain_PrepareTargetShapes, Terrain_PrepareTargetShapes, void);
