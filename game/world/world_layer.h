// The world-layer object: a few static models at fixed places on the terrain, drawn with the
// tile objects' texture state. Placements far from the camera are drawn as plain primitives;
// the few near it are clipped against the view on the CPU and drawn as fans.
//
//   world_layer.cpp  the handler, the matrices, the two draw paths
//
// The set is read in place at the offsets given here.
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/gfx/gelist/ge_list.h"
#include "game/layer/provisional/tile_objects.h"

struct GUEST_RECORD WorldLayerSet {
  u8 _0[4];
  s16 placements;  // +4
  u8 _6[12];
  u16 elements;  // +18 offset of the element table
  u8 _20[8];
  u32 vertices;  // +28 offset of the vertex section
};
GUEST_LAYOUT(WorldLayerSet, 32, (placements, 4), (elements, 18), (vertices, 28));
using WorldLayerSetP = Ptr<WorldLayerSet>;

// From the set's byte 32 on, one a placement.
struct GUEST_RECORD WorldLayerPlacement {
  u8 _0[2];
  s8 tile;  // +2 the tile type whose origin it is placed from
  u8 _3;
  f32 offset[3];  // +4
  u8 _16[4];
  u32 element;  // +20 offset of its 16-bit element index
  u8 _24[8];
};
GUEST_LAYOUT(WorldLayerPlacement, 32, (tile, 2), (offset, 4), (element, 20));

struct GUEST_RECORD WorldLayerElement {
  f32 offset[3];  // +0
  u32 shape;      // +12 offset of its shape
  u8 _16[16];
};
GUEST_LAYOUT(WorldLayerElement, 32, (offset, 0), (shape, 12));

struct GUEST_RECORD WorldLayerShape {
  u32 first_vertex;  // +0 offset in the vertex section; the triangles' vertices, then the quads'
  u16 triangles;     // +4
  u16 quads;         // +6
  u8 _8[24];
  f32 offset[3];  // +32
};
GUEST_LAYOUT(WorldLayerShape, 44, (first_vertex, 0), (triangles, 4), (quads, 6), (offset, 32));

// A vertex (GE vertex type 0x19E).
struct GUEST_RECORD WorldLayerVertex {
  u16 u;        // +0
  u16 v;        // +2
  u32 colour;   // +4
  f32 x, y, z;  // +8
};
GUEST_LAYOUT(WorldLayerVertex, 20, (u, 0), (v, 2), (colour, 4), (x, 8), (y, 12), (z, 16));

// The object's class work area.
struct GUEST_RECORD WorldLayerWork {
  u32 storage;  // +0  the passive object holding the positions and element addresses
  u32 set;      // +4  the WorldLayerSet
  s8 near[8];   // +8  placements near the camera, ascending, ended by −1
  s32 count;    // +16 placements handled
};
GUEST_LAYOUT(WorldLayerWork, 20, (storage, 0), (set, 4), (near, 8), (count, 16));
using WorldLayerWorkP = Ptr<WorldLayerWork>;
inline WorldLayerWorkP world_layer_work(ObjectP o) { return WorldLayerWorkP(o.addr() + offsetof(GameObject, work)); }

// The storage's 256 bytes hold 12 positions, then an element address per placement.
inline constexpr s32 kWorldLayerPlacementsMax = 12;
inline constexpr s32 kWorldLayerNearMax = 8;
inline constexpr u32 kWorldLayerElementAddrs = kWorldLayerPlacementsMax * sizeof(Vec4);  // 192

GUEST_VAR(provisional::k_WorldLayerSetName, char[16], k_WorldLayerSetName);

// Game data (chosen values): the positions' w, the camera height above which nothing is near,
// the squared near distance, the clipped vertices' w, the texture coordinate factor (twice it
// is the GE's scale of 16-bit coordinates, so both paths map the texture alike) and the scale
// of the world matrix left behind (the terrain's world scale).
inline constexpr f32 kWorldLayerPointW = 1.0f;
inline constexpr f32 kWorldLayerNearHeight = 20000.0f;
inline constexpr f32 kWorldLayerNearDistanceSq = 4000.0f * 4000.0f;
inline constexpr f32 kWorldLayerClipW = 1.0f;
inline constexpr f32 kWorldLayerUvFactor = 1.0f / 65536.0f;
inline constexpr f32 kWorldLayerRestoreScale = 512.0f;
inline constexpr u32 kWorldLayerFarVertexType = 0x1200019E;
inline constexpr u32 kWorldLayerNearVertexType = 0x1200019F;
inline constexpr u32 kWorldLayerClippedBytes = 24;  // f32 u, v, 8888 colour, f32 x, y, z

// Messages 0 to 20 lead to the bodies; above 20 the handler returns 0. The main draw runs on
// the far pass after the terrain's tiles, with the tile objects; the near placements again on
// the last far pass, before the depth is cleared for the near layer.
inline constexpr u8 kWorldLayerMessages = 21;
inline constexpr u8 kWorldLayerMsgMainDraw = MSG_DRAW10 + 6;
inline constexpr u8 kWorldLayerMsgNearDraw = MSG_DRAW10 + 9;

// The four that emit GE words sit before the file's GE helper copies (the world-layer module's
// copies at 0x088be14c and on), in this order.
GAME_FN(0x088bbad8, WorldLayer_Handler, s32, ObjectP o, u8 msg, u32 arg);
GAME_FN(0x088bc5ac, WorldLayer_DrawMesh, void, MtxP matrix, u32 vertices, s32 triangles, s32 quads);
GAME_FN(0x088bc6e0, WorldLayer_DrawClipped, void, ObjectP o, s32 i);
GAME_FN(0x088bca84, WorldLayer_SetupTexture, void, s32 texture);
// out = identity with its translation row position i − the active camera's position.
GAME_FN(provisional::WorldLayer_BuildMatrix, WorldLayer_BuildMatrix, void, MtxP out, ObjectP o, s32 i);
GAME_FN(provisional::WorldLayer_GetElement, WorldLayer_GetElement, u32, ObjectP o, s32 i);
GAME_REACHED_BY_ADDRESS(WorldLayer_Handler);

// The world-layer module's GE helper copies that these call.
inline constexpr const auto& GeWorldLayer_PutWord = ge_copy<GeOp::PutWord, kGeWorldLayers>;
inline constexpr const auto& GeWorldLayer_SetMatrix = ge_copy<GeOp::SetMatrix, kGeWorldLayers>;
inline constexpr const auto& GeWorldLayer_LoadWorldMatrix = ge_copy<GeOp::LoadWorldMatrix, kGeWorldLayers>;
inline constexpr const auto& GeWorldLayer_Disable = ge_copy<GeOp::Disable, kGeWorldLayers>;
inline constexpr const auto& GeWorldLayer_FrontFace = ge_copy<GeOp::FrontFace, kGeWorldLayers>;
