// The tile objects and the target models as display lists: at stage load the tile object set's
// shapes become one list each and every map position with an object one list that CALLs the
// shapes of its cells; the target block's shapes, texture state and restore become lists the
// mission targets CALL. Each frame the tile objects of the visible tiles are drawn, and the
// surface quad where the stage enables it.
//
//   tile_objects.cpp  the tile objects' load, state and pass; the target block's lists
//   surface_quad.cpp  the surface quad
#pragma once
#include "game/layer/provisional/tile_objects.h"
#include "game/units/targets/targets.h"
#include "game/world/terrain_draw.h"

// ---- the tile objects -----------------------------------------------------------------------
struct GUEST_RECORD TileObjectDraw {
  u32 set;          // +0  the TileObjectSet, 0: nothing of the layer draws
  u32 vertices;     // +4  the copy of its vertex section
  u32 textures[3];  // +8  texture ids of levels 0 to 2; a 0 ends them
  u32 list_table;   // +20 256 words: the tile list of each map position, 0 none
  f32 bias;         // +24
  f32 slope;        // +28
  u32 trilinear;    // +32
};
GUEST_LAYOUT(TileObjectDraw, 36, (set, 0), (vertices, 4), (textures, 8), (list_table, 20), (bias, 24), (slope, 28),
             (trilinear, 32));
using TileObjectDrawP = Ptr<TileObjectDraw>;
GUEST_VAR(provisional::g_TileObjectDraw, TileObjectDraw, g_TileObjectDraw);

// An entry of the shape lookup table that the load builds on its stack.
struct GUEST_RECORD TileShapeLookup {
  s32 object;  // +0
  s32 shape;   // +4
  u32 list;    // +8 0: an unused entry, the table's end
};
GUEST_LAYOUT(TileShapeLookup, 12, (object, 0), (shape, 4), (list, 8));
inline constexpr s32 kTileShapeLookupEntries = 256;  // 3072 bytes
inline constexpr u32 kTileObjectListTableBytes = 1024;
inline constexpr u32 kTileObjectSetObjects = 64;  // the first TileObject record
inline constexpr u8 kTileObjectNone = 255;        // an object byte naming no object
inline constexpr u32 kObjectVertexBytes = 20;     // GE vertex type 0x19E
inline constexpr u32 kObjectVertexType = 0x19E;
inline constexpr u32 kPrimTriangles = 0x04030000;  // | 3 × triangles
inline constexpr u32 kPrimQuadFan = 0x04050004;

// Fills draw for the set and builds its lists from p on: the first free address after them (a
// multiple of 16). textures: three ids; *scratch receives the vertex copy and moves past it.
GAME_FN(provisional::Terrain_InitTileObjects, Terrain_InitTileObjects, u32, TileObjectDrawP draw, u32 p, u32 set,
        Ptr<const u32> textures, u32 tile_map, Ptr<u32> scratch);
GAME_FN(provisional::Terrain_ClearTileObjects, Terrain_ClearTileObjects, void, TileObjectDrawP draw);
GAME_FN(provisional::Terrain_SetObjectTexParams, Terrain_SetObjectTexParams, void, TileObjectDrawP draw, f32 bias,
        f32 slope, u32 trilinear);
// Each builds at cursor and returns the end of what it wrote.
GAME_FN(provisional::Terrain_BuildShapeLists, Terrain_BuildShapeLists, u32, TileObjectDrawP draw, u32 cursor,
        Ptr<TileShapeLookup> lookup);
GAME_FN(provisional::Terrain_BuildTileObjectLists, Terrain_BuildTileObjectLists, u32, TileObjectDrawP draw, u32 cursor,
        Ptr<const TileShapeLookup> lookup, Ptr<u32> list_table, u32 tile_map);
// The list of (object, shape), searched from the first entry to the table's end; 0 when none.
GAME_FN(provisional::Terrain_FindShapeList, Terrain_FindShapeList, u32, Ptr<const TileShapeLookup> lookup, s32 object,
        s32 shape);
// 1 after emitting the layer's state into the current list; 0, with nothing emitted, without a set.
GAME_FN(provisional::Terrain_SetTileObjectState, Terrain_SetTileObjectState, s32, TileObjectDrawP draw);
// The tile list of a map position (column + 16 × row); 0 when none, off the map or without a set.
GAME_FN(provisional::Terrain_TileObjectList, Terrain_TileObjectList, u32, TileObjectDrawP draw, s32 position);
GAME_FN(provisional::Terrain_DrawTileObjects, Terrain_DrawTileObjects, void, TerrainDrawStateP s, TileObjectDrawP draw);
GAME_FN(provisional::Terrain_EndTileObjects, Terrain_EndTileObjects, void, TileObjectDrawP draw);

// ---- the target models ----------------------------------------------------------------------
// The mission targets' record (TargetModelSet) under the name the world's drawing gives it.
using TargetModelDraw = TargetModelSet;
using TargetModelDrawP = TargetModelSetP;
GUEST_VAR_ALIAS(g_TargetModelSet, g_TargetModelDraw);
inline constexpr s32 kTargetShapesMax = 128;  // the users read a shape's index byte as signed

GAME_FN(provisional::Terrain_ClearTargetModels, Terrain_ClearTargetModels, void, TargetModelDrawP draw);
// Copies the vertices to *scratch and builds the state, restore and shape lists from cursor on:
// the new cursor (a multiple of 16).
GAME_FN(provisional::Terrain_InitTargetModels, Terrain_InitTargetModels, u32, TargetModelDrawP draw, u32 cursor,
        u32 block, Ptr<const u32> textures, Ptr<u32> scratch);
// Stores the parameters and rebuilds the state list in place.
GAME_FN(provisional::Terrain_SetTargetTexParams, Terrain_SetTargetTexParams, void, TargetModelDrawP draw, f32 bias,
        f32 slope, u32 trilinear);
GAME_FN(provisional::Terrain_BuildTargetStateList, Terrain_BuildTargetStateList, u32, TargetModelDrawP draw,
        u32 buffer);
GAME_FN(provisional::Terrain_BuildTargetRestoreList, Terrain_BuildTargetRestoreList, u32, TargetModelDrawP draw,
        u32 buffer);
GAME_FN(provisional::Terrain_BuildTargetShapeLists, Terrain_BuildTargetShapeLists, u32, TargetModelDrawP draw,
        u32 buffer, Ptr<u32> table);

// ---- the surface quad -----------------------------------------------------------------------
// One textured quad on the plane of height 0, turned to a heading and pushed away from the camera
// by an elevation angle and the camera's height; clipped to the view and drawn without fog.
struct GUEST_RECORD SurfaceQuad {
  u32 texture;    // +0
  f32 heading;    // +4  radians
  f32 elevation;  // +8  radians
  f32 length;     // +12
  f32 distance;   // +16 the distance factor
  u32 colour;     // +20 packed 8888
};
GUEST_LAYOUT(SurfaceQuad, 24, (texture, 0), (heading, 4), (elevation, 8), (length, 12), (distance, 16), (colour, 20));
using SurfaceQuadP = Ptr<SurfaceQuad>;
GUEST_VAR(provisional::g_SurfaceQuad, SurfaceQuad, g_SurfaceQuad);
inline constexpr u32 kSurfaceQuadVertexType = 0x183;  // f32 uv, f32 position
inline constexpr u32 kSurfaceQuadColour = 0xFF7F7F7F;
// Game data (chosen values): the defaults, the unit P and its negative M, and K1 to K3.
inline constexpr f32 kSurfaceQuadHeading = 0.0f;
inline constexpr f32 kSurfaceQuadElevation = 0.5f;
inline constexpr f32 kSurfaceQuadLength = 1000.0f;
inline constexpr f32 kSurfaceQuadDistance = 1000.0f;
inline constexpr f32 kSurfaceQuadP = 1.0f;
inline constexpr f32 kSurfaceQuadM = -1.0f;
inline constexpr f32 kSurfaceQuadK1 = 1.0f;
inline constexpr f32 kSurfaceQuadK2 = 1.0f;
inline constexpr f32 kSurfaceQuadK3 = 1.0f;
inline constexpr u32 kSurfaceQuadClipPlanes = 63;
inline constexpr s32 kSurfaceQuadClipSet = 1;
inline constexpr s32 kSurfaceQuadClipVertices = 16;  // the clipper's most

// The defaults and the texture; the cursor unchanged.
GAME_FN(provisional::Terrain_InitSurfaceQuad, Terrain_InitSurfaceQuad, u32, SurfaceQuadP quad, u32 cursor, u32 texture);
GAME_FN(provisional::Terrain_DrawSurfaceQuad, Terrain_DrawSurfaceQuad, void, SurfaceQuadP quad, Ptr<const Vec4> camera);
GAME_FN(provisional::Terrain_PlaceSurfaceQuad, Terrain_PlaceSurfaceQuad, void, SurfaceQuadP quad,
        Ptr<const Vec4> camera);
// Clips the four corners (relative to the camera) and emits one fan of what is left, whatever
// its count.
GAME_FN(provisional::Terrain_EmitClippedQuad, Terrain_EmitClippedQuad, void, SurfaceQuadP quad, Ptr<Vec4> positions,
        Ptr<Vec4> tex);
