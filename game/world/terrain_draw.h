// The terrain's drawing: the draw state g_TerrainDraw, the static display lists it builds once
// per stage (texture states, restore, world scale, tile offsets, cell lists, the sea patch and
// the screen copy), the bounds tree and its per-frame cull, the tile pass with its software
// clipping of cells at the screen's edge, the sea under the terrain, and the terrain file's
// own helpers (its start-up, the world object's child spawners, its GE helper copies).
//
//   terrain_draw_state.cpp  start-up, spawners, the tile offset and the box test
//   terrain_lists.cpp       the load, the static lists and the bounds tree
//   terrain_tiles.cpp       cull, tile pass, near-cell clipping
//   terrain_sea.cpp         the sea and its depth fill
//
// Everything is drawn camera-relative: the world matrix is a uniform scale by the world scale
// whose translation each tile replaces by (tile origin − camera position).
#pragma once
#include "game/engine/objects/object_manager.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/layer/provisional/terrain_drawing.h"
#include "game/world/stage.h"

// ---- records --------------------------------------------------------------------------------
// A bounds tree node. After the build: centre (w = 1) and half extent (w = 0); during the build
// the two vectors hold the box's minimum and maximum. An inner node's words are its four
// children; a leaf's are 0, its opaque flag, its tile offset list and its cell list (0 when its
// quadrant draws no cell).
struct GUEST_RECORD TerrainBoundsNode {
  Vec4 centre;   // +0
  Vec4 half;     // +16
  u32 words[4];  // +32
};
GUEST_LAYOUT(TerrainBoundsNode, 48, (centre, 0), (half, 16), (words, 32));
using TerrainBoundsNodeP = Ptr<TerrainBoundsNode>;
inline constexpr s32 kLeafOpaque = 1;
inline constexpr s32 kLeafOffsetList = 2;
inline constexpr s32 kLeafCellList = 3;
inline bool terrain_is_leaf(TerrainBoundsNodeP n) { return n->words[0] == 0; }

// A visible tile: its tile-level node (children: the four quadrant leaves) and the planes its
// box crosses.
struct GUEST_RECORD TerrainVisibleEntry {
  u32 node;  // +0
  s32 mask;  // +4
};
GUEST_LAYOUT(TerrainVisibleEntry, 8, (node, 0), (mask, 4));

// One cell of a cell list: VADDR of its block, its three texture levels, TFLUSH and the fan;
// a cell that is not drawn keeps its VADDR and has five NOP words.
struct GUEST_RECORD TerrainCellEntry {
  u32 vaddr;   // +0
  u32 tbp[3];  // +4
  u32 flush;   // +16
  u32 prim;    // +20
};
GUEST_LAYOUT(TerrainCellEntry, 24, (vaddr, 0), (tbp, 4), (flush, 16), (prim, 20));

// The list of one tile type's quadrant: BASE, 8 × 8 cells row by row, RET.
struct GUEST_RECORD TerrainCellList {
  u32 base;                    // +0
  TerrainCellEntry cells[64];  // +4
  u32 ret;                     // +1540
};
GUEST_LAYOUT(TerrainCellList, 1544, (base, 0), (cells, 4), (ret, 1540));

// The translation of one map position: world matrix from element 9, three 0x3B words, RET.
struct GUEST_RECORD TerrainTileOffsetList {
  u32 select;  // +0 0x3A000009
  u32 t[3];    // +4
  u32 ret;     // +16
};
GUEST_LAYOUT(TerrainTileOffsetList, 20, (select, 0), (t, 4), (ret, 16));

inline constexpr s32 kTerrainSeaVertices = 16;

// The terrain's drawing record, filled once per stage by Terrain_InitDrawState.
struct GUEST_RECORD TerrainDrawState {
  u32 blockSet;         // +0   the TerrainBlockSet
  u32 tileMap;          // +4   256 tile-type bytes, 1-based
  u32 bankBytes;        // +8   the block set's tile-type bank bytes
  u32 cellTables;       // +12  256 s16 per bank
  u32 blocks;           // +16  the drawing copy of the blocks, 280 bytes each
  u32 cellTexCodes;     // +20  256 u16 per tile type
  u32 palette;          // +24  256 colours, alpha in the fourth byte
  u32 texels[6];        // +28  level-0 banks 0 to 3, the level-1 bank, the level-2 bank
  u32 seaPalette;       // +52
  u32 seaLevels[3];     // +56
  f32 cellBias;         // +68
  f32 seaBias;          // +72
  f32 cellSlope;        // +76
  f32 seaSlope;         // +80
  u32 cellTrilinear;    // +84
  u32 seaTrilinear;     // +88
  f32 worldScale;       // +92
  u32 seaColour;        // +96  packed 8888
  u32 cellTexList;      // +100 the static lists
  u32 seaTexList;       // +104
  u32 restoreList;      // +108
  u32 scaleList;        // +112
  u32 quadFlags;        // +116 four bytes per tile type
  u32 tileOffsetLists;  // +120 256 TerrainTileOffsetList
  u32 cellLists;        // +124 four TerrainCellList per tile type
  u32 seaPatchList;     // +128
  u32 screenCopyList;   // +132
  s32 nodeCount;        // +136 0 while there is no tree (nothing is drawn)
  u32 nodes;            // +140
  s32 visibleCount;     // +144
  u32 visible;          // +148
  u32 camera;           // +152 the camera position of the current frame
  u32 planes;           // +156 the culling planes and their absolute normals
  u32 absPlanes;        // +160
  s32 seaCount;         // +164 the clipped sea polygon
  u8 _168[8];
  Vec4 seaPos[kTerrainSeaVertices];  // +176 relative to the camera
  Vec4 seaTex[kTerrainSeaVertices];  // +432 u, v in x and y
  f32 seaScroll;                     // +688
  u8 _692[12];
};
GUEST_LAYOUT(TerrainDrawState, 704, (blockSet, 0), (tileMap, 4), (bankBytes, 8), (cellTables, 12), (blocks, 16),
             (cellTexCodes, 20), (palette, 24), (texels, 28), (seaPalette, 52), (seaLevels, 56), (cellBias, 68),
             (seaBias, 72), (cellSlope, 76), (seaSlope, 80), (cellTrilinear, 84), (seaTrilinear, 88), (worldScale, 92),
             (seaColour, 96), (cellTexList, 100), (seaTexList, 104), (restoreList, 108), (scaleList, 112),
             (quadFlags, 116), (tileOffsetLists, 120), (cellLists, 124), (seaPatchList, 128), (screenCopyList, 132),
             (nodeCount, 136), (nodes, 140), (visibleCount, 144), (visible, 148), (camera, 152), (planes, 156),
             (absPlanes, 160), (seaCount, 164), (seaPos, 176), (seaTex, 432), (seaScroll, 688));
using TerrainDrawStateP = Ptr<TerrainDrawState>;

GUEST_VAR(provisional::g_TerrainDraw, TerrainDrawState, g_TerrainDraw);

// ---- the lists' formats ---------------------------------------------------------------------
inline constexpr s32 kTerrainQuadrants = 4;
inline constexpr s32 kTerrainQuadCells = 64;
inline constexpr u32 kTerrainBlockBytes = 280;
inline constexpr u32 kTerrainVertexType = 0x19D;           // u8 uv, 8888 colour, f32 position
inline constexpr u32 kTerrainClipVertexType = 0x19F;       // f32 uv, 8888 colour, f32 position
inline constexpr u32 kTerrainSeaVertexType = 0x183;        // f32 uv, f32 position
inline constexpr u32 kTerrainScreenVertexType = 0x800102;  // through mode, u16 uv, s16 position
inline constexpr u32 kTerrainCellFan = 0x0405000A;         // triangle fan of the ten block vertices
inline constexpr u32 kTerrainTexFlush = 0xCB000000;
inline constexpr s32 kTerrainFanVertices = 10;
inline constexpr u16 kTerrainCellBlockMask = 0x0FFF;
inline constexpr u32 kTerrainTexLevel0Bytes = 4096;  // 64 × 64
inline constexpr u32 kTerrainTexLevel1Bytes = 1024;  // 32 × 32
inline constexpr u32 kTerrainTexLevel2Bytes = 256;   // 16 × 16
inline constexpr u8 kQuadEmpty = 0x01;               // the quadrant draws no cell
inline constexpr u8 kQuadOpaque = 0x02;              // every cell drawn, every level-1 texel opaque
inline constexpr s32 kTerrainNodes = 1364;           // 1024 leaves, then 256, 64, 16 and 4
inline constexpr s32 kTerrainLeaves = 1024;
inline constexpr u32 kTerrainScreenCopyBytes = 800;  // 80 sprite vertices of 10 bytes
inline constexpr u32 kTerrainSeaPatchBytes = 320;    // 16 vertices of 20 bytes
// The texel alphas of the cell scan: a texel shows from 16, is opaque from 240.
inline constexpr u8 kTerrainTexelVisible = 16;
inline constexpr u8 kTerrainTexelTranslucent = 239;
// Where the world's scratch ends: the last byte of video memory.
inline constexpr u32 kVideoMemoryEnd = 0x04200000;

// ---- game data (chosen values) --------------------------------------------------------------
inline constexpr f32 kTerrainWorldScale = 512.0f;  // a local unit in world units
inline constexpr f32 kTerrainInitialSlope = 0.5f;  // texture slope of cells and sea at load
inline constexpr f32 kTerrainRestoreTexScale = 1.0f;
inline constexpr f32 kTerrainTileSize = 64.0f;       // a tile in local units (the offset lists)
inline constexpr f32 kTerrainBlockSize = 32.0f;      // eight cells in local units (the leaf boxes)
inline constexpr f32 kTerrainHeightMargin = 256.0f;  // added to a leaf's highest point, world units
inline constexpr f32 kTerrainHalf = 0.5f;
inline constexpr f32 kTerrainUnit = 1.0f;
inline constexpr s32 kTerrainQuadStart[kTerrainQuadrants] = {0, 8, 128, 136};  // first cell of each
inline constexpr f32 kTerrainChildSize = 0.5f;                                 // a search box's child over its own
inline constexpr f32 kTerrainTexDivisor = 256.0f;  // u8 texture coordinate to the clipped fan's
// The screen's bounds after the division by w.
inline constexpr f32 kTerrainScreenLeft = -1.0f;
inline constexpr f32 kTerrainScreenRight = 1.0f;
inline constexpr f32 kTerrainScreenBottom = -1.0f;
inline constexpr f32 kTerrainScreenTop = 1.0f;
inline constexpr s32 kTerrainCullPlaneSet = 1;  // the view's culling planes
inline constexpr s32 kTerrainClipPlaneSet = 2;
inline constexpr u32 kTerrainClipPlaneMask = 47;  // planes 0, 1, 2, 3 and 5
inline constexpr u32 kTerrainClipColour = 0xFF7F7F7F;
// The sea: the quad's corners A and B, its texture extent C, the minimum search's start values,
// its texture scale, the scroll steps (flight modes 4 and 5, the others) and period, and the
// patch list's quarter side H, control point step S and far edge F.
inline constexpr f32 kSeaCornerA = -262144.0f;
inline constexpr f32 kSeaCornerB = 786432.0f;
inline constexpr f32 kSeaTexExtent = 256.0f;
inline constexpr f32 kSeaTexStartU = 256.0f;
inline constexpr f32 kSeaTexStartV = 256.0f;
inline constexpr f32 kSeaTexScale = 1.0f;
inline constexpr f32 kSeaScrollStepSlow = 0.001f;
inline constexpr f32 kSeaScrollStep = 0.002f;
inline constexpr f32 kSeaScrollPeriod = 1.0f;
inline constexpr f32 kSeaPatchSide = 262144.0f;
inline constexpr f32 kSeaPatchStep = 262144.0f / 3.0f;
inline constexpr f32 kSeaPatchFar = 524288.0f;
inline constexpr s32 kSeaPlaneSet = 1;
inline constexpr s32 kSeaSlicePlaneSet = 4;    // + slice 0..3
inline constexpr u32 kSeaSlicePlaneMask = 48;  // planes 4 and 5
inline constexpr s32 kSeaSlices = 4;
// The screen copy's depth: without and with the depth bias.
inline constexpr s16 kScreenCopyDepth = 2000;
inline constexpr s16 kScreenCopyDepthBiased = 550;
// The near and far of the terrain's depth range, its depth offset, and the cell state's.
inline constexpr s32 kTerrainDepthNear = 65500;
inline constexpr s32 kTerrainDepthFar = 100;
inline constexpr s32 kTerrainDepthOffset = -3;
// The world object's children.
inline constexpr s32 kWorldChildClassA = 44;
inline constexpr s32 kWorldChildClassB = 45;
inline constexpr s16 kWorldChildSubtype = 4;

// ---- start-up and the world object's helpers ------------------------------------------------
GAME_FN(provisional::Terrain_GlobalCtor, Terrain_GlobalCtor, void);
// (1, 0xFFFF) constructs g_TileRecords and g_TerrainDraw; the constructors write nothing.
GAME_FN(provisional::Terrain_StaticInit, Terrain_StaticInit, void, s32 initialise, s32 priority);
GAME_FN(provisional::TerrainTileRecord_Construct, TerrainTileRecord_Construct, TerrainTileRecordP,
        TerrainTileRecordP r);
GAME_FN(provisional::TerrainDrawState_Construct, TerrainDrawState_Construct, TerrainDrawStateP, TerrainDrawStateP s);
// Spawn class 44 (A) or 45 (B), subtype 4, owned by world; the new object's user word is the
// address of a word holding value (valid while the creation runs).
GAME_FN(provisional::Terrain_SpawnChildA, Terrain_SpawnChildA, ObjectP, ObjectP world, s32 value);
GAME_FN(provisional::Terrain_SpawnChildB, Terrain_SpawnChildB, ObjectP, ObjectP world, s32 value);
GAME_FN(provisional::Gfx_IgnoreId, Gfx_IgnoreId, void, GfxStateP gfx, u16 id);

// ---- the load and the static lists ----------------------------------------------------------
// The load, once per stage: the new list cursor (16-byte aligned). texels: six pointers;
// sea_ids: three texture ids; *scratch receives the block copy and moves past it.
GAME_FN(provisional::Terrain_InitDrawState, Terrain_InitDrawState, u32, TerrainDrawStateP s, u32 cursor, u32 block_set,
        u32 tile_map, u32 cell_tex_table, u32 palette, Ptr<const u32> texels, Ptr<const s32> sea_ids, u32 sea_colour,
        Ptr<u32> scratch);
// Each builds at buffer and returns the end of what it wrote. Mode 0: cells, 1: sea.
GAME_FN(provisional::Terrain_BuildTexStateList, Terrain_BuildTexStateList, u32, TerrainDrawStateP s, u32 buffer,
        s32 mode);
GAME_FN(provisional::Terrain_BuildRestoreList, Terrain_BuildRestoreList, u32, TerrainDrawStateP s, u32 buffer);
GAME_FN(provisional::Terrain_BuildScaleList, Terrain_BuildScaleList, u32, TerrainDrawStateP s, u32 buffer);
GAME_FN(provisional::Terrain_BuildTileOffsetLists, Terrain_BuildTileOffsetLists, u32, TerrainDrawStateP s, u32 buffer);
GAME_FN(provisional::Terrain_BuildCellLists, Terrain_BuildCellLists, u32, TerrainDrawStateP s, u32 buffer);
GAME_FN(provisional::Terrain_BuildBoundsTree, Terrain_BuildBoundsTree, u32, TerrainDrawStateP s, u32 buffer);
// The leaf of cells (x, z) to (x + 7, z + 7) of the map.
GAME_FN(provisional::Terrain_InitLeafNode, Terrain_InitLeafNode, void, TerrainDrawStateP s, TerrainBoundsNodeP n,
        s32 cell_x, s32 cell_z);
GAME_FN(provisional::Terrain_MergeChildNodes, Terrain_MergeChildNodes, void, TerrainBoundsNodeP n, TerrainBoundsNodeP a,
        TerrainBoundsNodeP b, TerrainBoundsNodeP c, TerrainBoundsNodeP d);
// Store the parameters and rebuild the texture-state list in place (same length for any value).
GAME_FN(provisional::Terrain_SetCellTexParams, Terrain_SetCellTexParams, void, TerrainDrawStateP s, f32 bias, f32 slope,
        u32 trilinear);
GAME_FN(provisional::Terrain_SetSeaTexParams, Terrain_SetSeaTexParams, void, TerrainDrawStateP s, f32 bias, f32 slope,
        u32 trilinear);
GAME_FN(provisional::Terrain_BuildScreenCopyList, Terrain_BuildScreenCopyList, u32, TerrainDrawStateP s, u32 buffer);
GAME_FN(provisional::Terrain_RebuildScreenCopyList, Terrain_RebuildScreenCopyList, void, TerrainDrawStateP s);
GAME_FN(provisional::Terrain_DrawScreenCopy, Terrain_DrawScreenCopy, void, TerrainDrawStateP s);

// ---- each frame -----------------------------------------------------------------------------
GAME_FN(provisional::Terrain_CullTiles, Terrain_CullTiles, void, TerrainDrawStateP s, Ptr<const Vec4> camera);
GAME_FN(provisional::Terrain_CullNode, Terrain_CullNode, void, TerrainDrawStateP s, TerrainBoundsNodeP n, s32 mask,
        s32 size);
GAME_FN(provisional::Terrain_DrawTiles, Terrain_DrawTiles, void, TerrainDrawStateP s, Ptr<const Vec4> camera, s32 clip);
GAME_FN(provisional::Terrain_EmitTileOffset, Terrain_EmitTileOffset, void, TerrainDrawStateP s,
        TerrainBoundsNodeP tile);
// -1 outside a plane, else the planes the box crosses (bit i for plane i).
GAME_FN(provisional::Terrain_TestBoxPlanes, Terrain_TestBoxPlanes, s32, TerrainDrawStateP s, Ptr<const Vec4> centre,
        Ptr<const Vec4> half);

// ---- near-cell clipping ---------------------------------------------------------------------
// Screen outcode: bit 0 left, 1 bottom, 2 right, 3 top (after the division by w), 4 behind.
GAME_FN(provisional::Terrain_BoxInsideScreen, Terrain_BoxInsideScreen, s32, TerrainDrawStateP s, Ptr<const Vec4> centre,
        Ptr<const Vec4> half);
// The current view's projection with the camera at the origin, into vector-unit matrix 0.
GAME_FN(provisional::Terrain_LoadViewProj, Terrain_LoadViewProj, void, TerrainDrawStateP s);
GAME_FN(provisional::Terrain_PointOutcode, Terrain_PointOutcode, u32, TerrainDrawStateP s, Ptr<const Vec4> p);
GAME_FN(provisional::Terrain_ClipLeafCells, Terrain_ClipLeafCells, void, TerrainDrawStateP s, TerrainBoundsNodeP leaf,
        Ptr<const Vec4> centre, Ptr<const Vec4> half, s32 cell_x, s32 cell_z, s32 size);
GAME_FN(provisional::Terrain_ClipCell, Terrain_ClipCell, void, TerrainDrawStateP s, TerrainBoundsNodeP leaf, s32 cell_x,
        s32 cell_z);
GAME_FN(provisional::Terrain_CellVertexAddr, Terrain_CellVertexAddr, u32, TerrainDrawStateP s,
        Ptr<const TerrainCellEntry> e);
GAME_FN(provisional::Terrain_CellTexWords, Terrain_CellTexWords, u32, TerrainDrawStateP s,
        Ptr<const TerrainCellEntry> e);
GAME_FN(provisional::Terrain_DecodeTileOffset, Terrain_DecodeTileOffset, void, TerrainDrawStateP s, Ptr<Vec4> out,
        Ptr<const TerrainTileOffsetList> list);

// ---- the sea --------------------------------------------------------------------------------
GAME_FN(provisional::Terrain_AdvanceSeaScroll, Terrain_AdvanceSeaScroll, void, TerrainDrawStateP s);
GAME_FN(provisional::Terrain_DrawSea, Terrain_DrawSea, void, TerrainDrawStateP s, Ptr<const Vec4> camera);
GAME_FN(provisional::Terrain_FillSeaDepth, Terrain_FillSeaDepth, void, TerrainDrawStateP s, Ptr<const Vec4> camera);

// The terrain file's GE helper copies under the names the file gives them.
inline constexpr const auto& GeTerrain_StencilFunc = ge_copy<GeOp::StencilFunc, kGeTerrain>;
inline constexpr const auto& GeTerrain_FrontFace = ge_copy<GeOp::FrontFace, kGeTerrain>;
inline constexpr const auto& GeTerrain_Draw = ge_copy<GeOp::Draw, kGeTerrain>;
inline constexpr const auto& GeTerrain_PixelMask = ge_copy<GeOp::PixelMask, kGeTerrain>;
inline constexpr const auto& GeTerrain_EmitPixelMask = ge_copy<GeOp::EmitPixelMask, kGeTerrain>;
inline constexpr const auto& GeTerrain_DepthRange = ge_copy<GeOp::DepthRange, kGeTerrain>;
inline constexpr const auto& GeTerrain_GetWritePtr = ge_copy<GeOp::GetWritePtr, kGeTerrain>;
inline constexpr const auto& GeTerrain_Nop = ge_copy<GeOp::Nop, kGeTerrain>;
inline constexpr const auto& GeTerrain_TexSync = ge_copy<GeOp::TexSync, kGeTerrain>;
inline constexpr const auto& GeTerrain_TexSlope = ge_copy<GeOp::TexSlope, kGeTerrain>;
inline constexpr const auto& GeTerrain_EmitTexSlope = ge_copy<GeOp::EmitTexSlope, kGeTerrain>;
inline constexpr const auto& GeTerrain_ClutMode = ge_copy<GeOp::ClutMode, kGeTerrain>;
inline constexpr const auto& GeTerrain_AlphaFunc = ge_copy<GeOp::AlphaFunc, kGeTerrain>;
