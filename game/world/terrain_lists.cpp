// The terrain's load: the state's fields, the drawing copy of the blocks, the static display
// lists (texture states, restore, world scale, tile offsets, cell lists, sea patch, screen
// copy) and the bounds tree over the map, all in the world's scratch area of video memory.
#include <cstdio>

#include "game/engine/math/vector.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "game/world/terrain.h"
#include "game/world/terrain_draw.h"
#include "game/world/world_helpers.h"
#include "runtime/core/guest_memory.h"

namespace {

// Lays out the terrain's drawing data behind one moving cursor, each part on a 16-byte boundary,
// and returns the address behind the last. Terrain_InitDrawState fills the state, copies the
// blocks and runs the builders in an order that matters: flag bytes, offset lists and cell lists
// come before the tree, because its leaves read the flags and store addresses into the lists. The
// setters at the end rebuild single lists in place. A part that does not fit goes through give_up,
// which zeroes the addresses that the setters and the screen copy test before use.
constexpr u32 terrain_lists_round16(u32 a) { return (a + 15) & ~15u; }
// The room from `at` to the end of the memory it lies in: video memory, or the user partition,
// where the list work resource the world object hands in is loaded (mended: only video memory
// counted, so a stage's lists in main memory were never drawn).
constexpr u32 terrain_lists_room_to_end(u32 at) {
  if (at < kVideoMemoryEnd) return kVideoMemoryEnd - at;
  return at >= kUserMemoryBase && at < kUserMemoryEnd ? kUserMemoryEnd - at : 0;
}
// Whether bytes written directly at `at` stay inside the memory it lies in.
constexpr bool fits(u32 at, u64 bytes) { return bytes <= terrain_lists_room_to_end(at); }

// Builds a static list at buffer on a local list context that may use the room left to the end
// of video memory (the cell lists of many tile types pass any fixed size); the end written.
template <typename F>
u32 build_static(Game g, u32 buffer, F body) {
  // The context lives in this frame and serves the build alone; what lasts is the words at buffer.
  // The end comes back unrounded, so callers round it before placing the next part.
  GuestFrame f(g);
  const GeListP list = f.alloc<GeListContext>();
  guest_fill(list, 0, sizeof(GeListContext));
  GeList_Init(g, list, buffer, terrain_lists_room_to_end(buffer));
  body(list);
  GeList_Ret(g, list);
  return list->writePtr;
}

// No list of a previous stage is rebuilt or called.
void forget_lists(TerrainDrawStateP s) {
  // The zeros are tested later: the parameter setters, the rebuild and the screen copy skip a list
  // whose address is 0, and a nodeCount of 0 tells Terrain_InitDrawState that the tree was not
  // built.
  s->nodeCount = 0;
  s->visibleCount = 0;
  s->cellTexList = s->seaTexList = s->restoreList = s->scaleList = 0;
  s->screenCopyList = 0;
}

// The terrain is left undrawn: no tree, no lists.
void give_up(TerrainDrawStateP s, const char* what, u32 at, u64 bytes) {
  std::printf("[terrain] %s (%llu bytes at %08x) does not fit in video memory: the terrain is not drawn\n", what,
              static_cast<unsigned long long>(bytes), at);
  std::fflush(stdout);
  forget_lists(s);
}

s32 tile_types(TerrainDrawStateP s) { return load<s16>(s->blockSet + 4); }

u32 tbw(u32 cmd, u32 texels, u32 width) { return cmd << 24 | ge_hi4(texels) | width; }

}  // namespace

// Two regions fill up here: the block copy goes to *scratch, which is then moved past it, and
// everything else follows cursor. A size check that fails here ends the load early and returns the
// address reached so far.
GAME_BODY(Terrain_InitDrawState, u32, TerrainDrawStateP s, u32 cursor, u32 block_set, u32 tile_map, u32 cell_tex_table,
          u32 palette, Ptr<const u32> texels, Ptr<const s32> sea_ids, u32 sea_colour, Ptr<u32> scratch) {
  s->blockSet = block_set;
  s->tileMap = tile_map;
  s->bankBytes = block_set + kBlockSetTileTables;
  s->cellTables = block_set + load<u32>(block_set + 12);
  s->blocks = block_set + load<u32>(block_set + 16);
  s->cellTexCodes = cell_tex_table + kCellTexHeaderBytes;
  s->palette = palette;
  for (s32 i = 0; i < 6; ++i) s->texels[i] = texels[i];
  for (s32 i = 0; i < 3; ++i)
    Gfx_LookupTexture(g, g_Gfx.ptr(), sea_ids[i], 0, s.at(&TerrainDrawState::seaLevels).begin() + i,
                      s.at(&TerrainDrawState::seaPalette));
  // Cleared before the first size check, so an early return leaves no address of an earlier load
  // behind.
  forget_lists(s);

  // The drawing copy of the blocks, before the collision rewrite changes them in place.
  const u32 block_bytes = static_cast<u32>(std::max<s32>(load<s16>(block_set + 8), 0)) * kTerrainBlockBytes;
  const u32 copy = *scratch;
  if (!fits(copy, block_bytes)) {
    give_up(s, "the block copy", copy, block_bytes);
    return terrain_lists_round16(cursor);
  }
  guest_copy(copy, s->blocks, block_bytes, block_bytes);
  // From here on the state points at the copy, so the vertex addresses put into the cell lists
  // stay good after Terrain_PrepareBlockPlanes overwrites the original vertices.
  s->blocks = copy;
  *scratch = copy + block_bytes;

  s->cellBias = 0.0f;
  s->seaBias = 0.0f;
  s->cellSlope = kTerrainInitialSlope;
  s->seaSlope = kTerrainInitialSlope;
  s->cellTrilinear = 1;
  s->seaTrilinear = 1;
  s->worldScale = kTerrainWorldScale;
  s->seaColour = sea_colour;
  s->seaScroll = 0.0f;

  u32 at = terrain_lists_round16(cursor);
  s->cellTexList = at;
  at = terrain_lists_round16(Terrain_BuildTexStateList(g, s, at, 0));
  s->seaTexList = at;
  at = terrain_lists_round16(Terrain_BuildTexStateList(g, s, at, 1));
  s->restoreList = at;
  at = terrain_lists_round16(Terrain_BuildRestoreList(g, s, at));
  s->scaleList = at;
  at = terrain_lists_round16(Terrain_BuildScaleList(g, s, at));
  const u32 flag_bytes = static_cast<u32>(std::max(tile_types(s), 0)) * kTerrainQuadrants;
  if (!fits(at, flag_bytes)) {
    give_up(s, "the quadrant flags", at, flag_bytes);
    return at;
  }
  s->quadFlags = at;
  at = terrain_lists_round16(at + flag_bytes);
  s->tileOffsetLists = at;
  at = terrain_lists_round16(Terrain_BuildTileOffsetLists(g, s, at));
  s->cellLists = at;
  at = terrain_lists_round16(Terrain_BuildCellLists(g, s, at));

  // The sea patch list: four 4 × 4 Bezier patches over the quarters of the sea (nothing calls
  // it).
  s->seaPatchList = at;
  at = terrain_lists_round16(build_static(g, at, [&](GeListP list) {
    for (s32 q = 0; q < 4; ++q) {
      const u32 block = GeList_AllocInline(g, list, kTerrainSeaPatchBytes);
      const f32 qx = static_cast<f32>(q % 2) * kSeaPatchSide, qz = static_cast<f32>(q / 2) * kSeaPatchSide;
      for (s32 k = 0; k < 16; ++k) {
        const u32 v = block + 20 * static_cast<u32>(k);
        // Texture coordinates in thirds of a byte's range: 0, 85, 170, 255. Point k = 6 is column
        // 2, row 1, and gets 170 and 85.
        store<u8>(v, static_cast<u8>((k % 4) * 85));
        store<u8>(v + 1, static_cast<u8>((k / 4) * 85));
        store<u16>(v + 2, 0);
        store<u32>(v + 4, s->seaColour);
        store<f32>(v + 8, qx + std::min(static_cast<f32>(k % 4) * kSeaPatchStep, kSeaPatchSide));
        store<f32>(v + 12, 0.0f);
        store<f32>(v + 16, kSeaPatchFar - (qz + std::min(static_cast<f32>(k / 4) * kSeaPatchStep, kSeaPatchSide)));
      }
      GeList_PutWord(g, list, ge_base_word(block));
      GeList_PutWord(g, list, 0x01000000 | ge_lo24(block));
      GeList_PutWord(g, list, 0x05000404);
    }
  }));
  s->screenCopyList = at;
  at = terrain_lists_round16(Terrain_BuildScreenCopyList(g, s, at));

  s->nodes = at;
  const u64 node_bytes = static_cast<u64>(kTerrainNodes) * sizeof(TerrainBoundsNode);
  Terrain_BuildBoundsTree(g, s, at);
  // nodeCount is 0 when the tree did not fit. The loops otherwise make 1024 + 256 + 64 + 16 + 4 =
  // 1364 nodes, which kTerrainNodes has to match.
  if (s->nodeCount != kTerrainNodes) return at;  // logged by the tree
  at += static_cast<u32>(node_bytes);
  const u64 visible_bytes = static_cast<u64>(s->nodeCount) * sizeof(TerrainVisibleEntry);
  if (!fits(at, visible_bytes)) {
    give_up(s, "the visible list", at, visible_bytes);
    return terrain_lists_round16(at);
  }
  s->visible = at;
  return terrain_lists_round16(at + static_cast<u32>(visible_bytes));
}

GAME_BODY(Terrain_BuildTexStateList, u32, TerrainDrawStateP s, u32 buffer, s32 mode) {
  return build_static(g, buffer, [&](GeListP list) {
    const TerrainDrawState st = *s;
    GeList_PutWord(g, list, 0x12000000 | kTerrainVertexType);
    GeList_Enable(g, list, kGeStateTexture);
    GeList_Disable(g, list, kGeStateLighting);
    GeTerrain_ClutMode(g, list, 3, 0, 255, 0);
    GeList_TexMode(g, list, 5, 2, 0, 1);
    GeList_PutWord(g, list, 0xB8000606);
    GeList_PutWord(g, list, 0xB9000505);
    GeList_PutWord(g, list, 0xBA000404);
    // These words carry the upper part of the texel addresses, and the cell lists send only the
    // low 24 bits. The part taken from texels[0] serves all four level 0 banks, so texels[0] to
    // texels[3] must agree in it.
    GeList_PutWord(g, list, tbw(0xA8, st.texels[0], 64));
    GeList_PutWord(g, list, tbw(0xA9, st.texels[4], 32));
    GeList_PutWord(g, list, tbw(0xAA, st.texels[5], 16));
    GeList_Enable(g, list, kGeStateBlend);
    GeTerrain_AlphaFunc(g, list, 6, 0, 255);
    GeList_PutWord(g, list, 0xDF000032);
    if (mode == 0) {
      GeList_DepthFunc(g, list, 7);
      GeList_DepthMask(g, list, 0);
      GeList_ClutLoad(g, list, 32, st.palette);
      GeList_TexLevelMode(g, list, 2, st.cellBias);
      GeTerrain_TexSlope(g, list, st.cellSlope);
      GeList_TexFilter(g, list, st.cellTrilinear != 0 ? 7 : 5, 1);
      GeList_TexWrap(g, list, 1, 1);
      GeTerrain_DepthRange(g, list, kTerrainDepthNear, kTerrainDepthFar);
      Gfx_SetDepthRange(g, list, kTerrainDepthOffset, 1);
    } else {
      GeList_DepthFunc(g, list, 1);
      GeList_DepthMask(g, list, 1);
      GeList_ClutLoad(g, list, 32, st.seaPalette);
      GeList_TexLevelMode(g, list, 2, st.seaBias);
      GeTerrain_TexSlope(g, list, st.seaSlope);
      GeList_TexFilter(g, list, st.seaTrilinear != 0 ? 7 : 5, 1);
      GeList_TexWrap(g, list, 0, 0);
      GeList_TexScale(g, list, kSeaTexScale, kSeaTexScale);
      // The sea uses one set of levels for its whole surface, so the addresses belong to the state
      // list; the cells bring their own in the cell lists.
      for (u32 i = 0; i < 3; ++i) GeList_PutWord(g, list, (0xA0 + i) << 24 | ge_lo24(st.seaLevels[i]));
      GeTerrain_DepthRange(g, list, kTerrainDepthNear, kTerrainDepthFar);
      Gfx_SetDepthRange(g, list, 0, 0);
    }
  });
}

GAME_BODY(Terrain_BuildRestoreList, u32, TerrainDrawStateP, u32 buffer) {
  // Blending, alpha test, depth function and depth mask are not touched: they stay as the texture
  // state list set them.
  return build_static(g, buffer, [&](GeListP list) {
    GeList_TexFilter(g, list, 1, 1);
    GeList_TexScale(g, list, kTerrainRestoreTexScale, kTerrainRestoreTexScale);
    GeList_TexOffset(g, list, 0.0f, 0.0f);
    GeTerrain_FrontFace(g, list, 0);
    GeTerrain_DepthRange(g, list, kTerrainDepthNear, kTerrainDepthFar);
    Gfx_SetDepthRange(g, list, 0, 1);
  });
}

GAME_BODY(Terrain_BuildScaleList, u32, TerrainDrawStateP s, u32 buffer) {
  GuestFrame f(g);
  const Ptr<Mtx> m = f.alloc<Mtx>();
  // The scale goes in with a zero translation. The tile offset words replace just the translation,
  // so this list has to run before them; run after, it would put the tile back at the origin.
  const f32 k = s->worldScale;
  *m = Mtx{{{k, 0, 0, 0}, {0, k, 0, 0}, {0, 0, k, 0}, {0, 0, 0, 1}}};
  return build_static(g, buffer, [&](GeListP list) { GeList_LoadWorldMatrix(g, list, m); });
}

GAME_BODY(Terrain_BuildTileOffsetLists, u32, TerrainDrawStateP s, u32 buffer) {
  const f32 step = kTerrainTileSize * s->worldScale;
  GuestFrame f(g);
  const GeListP list = f.alloc<GeListContext>();
  guest_fill(list, 0, sizeof(GeListContext));
  GeList_Init(g, list, buffer, terrain_lists_room_to_end(buffer));
  // Row by row, to match pos = row * 16 + col in the leaves: the tile at row 2, column 3 has list
  // 35. One list's words must fill a TerrainTileOffsetList exactly, since leaves find theirs by
  // index.
  for (s32 row = 0; row < kTerrainTilesAcross; ++row)
    for (s32 col = 0; col < kTerrainTilesAcross; ++col) {
      GeList_PutWord(g, list, 0x3A000009);
      GeList_PutWord(g, list, 0x3B000000 | ge_float24(static_cast<f32>(col) * step));
      GeList_PutWord(g, list, 0x3B000000 | ge_float24(0.0f));
      GeList_PutWord(g, list, 0x3B000000 | ge_float24(static_cast<f32>(row) * step));
      GeList_Ret(g, list);
    }
  return list->writePtr;
}

GAME_BODY(Terrain_BuildCellLists, u32, TerrainDrawStateP s, u32 buffer) {
  const TerrainDrawState st = *s;
  const s32 types = tile_types(s);
  const u32 flag_bytes = static_cast<u32>(std::max(types, 0)) * kTerrainQuadrants;
  if (!fits(st.quadFlags, flag_bytes)) {
    give_up(s, "the quadrant flags", st.quadFlags, flag_bytes);
    return buffer;
  }
  GuestFrame f(g);
  const GeListP list = f.alloc<GeListContext>();
  guest_fill(list, 0, sizeof(GeListContext));
  GeList_Init(g, list, buffer, terrain_lists_room_to_end(buffer));
  for (s32 type = 0; type < types; ++type) {
    // type counts from 0 here, while the tile map counts from 1. Types can share a cell table
    // through the bank byte, but the texture codes are kept per type.
    const u32 table = st.cellTables + load<u8>(st.bankBytes + static_cast<u32>(type)) * kTerrainCellTableBytes;
    const u32 codes = st.cellTexCodes + static_cast<u32>(type) * kTerrainCellTableBytes;
    for (s32 q = 0; q < kTerrainQuadrants; ++q) {
      // Each list sets the base itself, so it does not depend on which list ran before; the leaf
      // skips this word with its + 4.
      GeList_PutWord(g, list, ge_base_word(st.blocks));
      u8 empty = 1, opaque = 1;
      for (s32 k = 0; k < kTerrainQuadCells; ++k) {
        // Cells lie 16 to a row and a quadrant is 8 wide: k = 13 is row 1, column 5, which is 21
        // past the quadrant's start.
        const u32 index = static_cast<u32>((k / 8) * 16 + kTerrainQuadStart[q] + k % 8);
        const u16 code = load<u16>(table + 2 * index);
        // Written even for a cell that is not drawn, since the leaf takes the cell's heights from
        // the vertices it points at.
        GeList_PutWord(g, list, 0x01000000 | ge_lo24(st.blocks + (code & kTerrainCellBlockMask) * kTerrainBlockBytes));
        bool visible = false, translucent = false;
        u32 level[3] = {};
        if ((code & kTerrainSeaOnlyFlag) == 0) {
          const u32 t = load<u16>(codes + 2 * index);
          // Level 0 is split into banks of 256 textures: t = 0x0234 is entry 52 of texels[2]. The
          // two smaller levels each have a single bank, indexed by the masked number.
          level[0] = st.texels[(t >> 8) & 3] + (t & 0xFF) * kTerrainTexLevel0Bytes;
          level[1] = st.texels[4] + (t & kCellTexNumberMask) * kTerrainTexLevel1Bytes;
          level[2] = st.texels[5] + (t & kCellTexNumberMask) * kTerrainTexLevel2Bytes;
          // Level 1 is searched in place of the larger level 0, and the search ends once both
          // kinds of texel are found. A texel is an index into the palette's 4-byte colours, whose
          // last byte is alpha.
          for (u32 i = 0; i < kTerrainTexLevel1Bytes && !(visible && translucent); ++i) {
            const u8 alpha = load<u8>(st.palette + 4 * load<u8>(level[1] + i) + 3);
            visible |= alpha >= kTerrainTexelVisible;
            translucent |= alpha <= kTerrainTexelTranslucent;
          }
        }
        if (visible) {
          empty = 0;
          if (translucent) opaque = 0;
          for (u32 i = 0; i < 3; ++i) GeList_PutWord(g, list, (0xA0 + i) << 24 | ge_lo24(level[i]));
          GeList_PutWord(g, list, kTerrainTexFlush);
          GeList_PutWord(g, list, kTerrainCellFan);
        } else {
          opaque = 0;
          // Five idle words take the place of the three addresses, the flush and the fan, so each
          // entry keeps its size and can be indexed.
          for (s32 i = 0; i < 5; ++i) GeTerrain_Nop(g, list);
        }
      }
      GeList_Ret(g, list);
      // Bit 0 is empty, bit 1 opaque. Both cannot be set, because an undrawn cell clears opaque:
      // the values are 0, 1 and 2.
      store<u8>(st.quadFlags + static_cast<u32>(type * kTerrainQuadrants + q), static_cast<u8>(empty | opaque << 1));
    }
  }
  return list->writePtr;
}

GAME_BODY(Terrain_BuildBoundsTree, u32, TerrainDrawStateP s, u32 buffer) {
  const u64 bytes = static_cast<u64>(kTerrainNodes) * sizeof(TerrainBoundsNode);
  s->nodeCount = 0;
  if (!fits(buffer, bytes)) {
    give_up(s, "the bounds tree", buffer, bytes);
    return buffer;
  }
  const auto node = [&](s32 i) { return TerrainBoundsNodeP(buffer + static_cast<u32>(i) * sizeof(TerrainBoundsNode)); };
  for (s32 z = 0; z < 256; z += 8)
    for (s32 x = 0; x < 256; x += 8) Terrain_InitLeafNode(g, s, node(s->nodeCount++), x, z);
  s32 base = 0;
  // The last pass has w = 4 and leaves 2 by 2 nodes, so the final four are the roots, each over a
  // quarter of the map.
  for (s32 w = 32; w != 2; w /= 2) {
    const s32 next = s->nodeCount;
    // Parents are written with a outermost, so each level's grid is turned about its diagonal
    // against the one below. Four neighbours stay neighbours, which is all the merge needs. The
    // first parent, node 1024, takes leaves 0, 32, 1 and 33.
    for (s32 a = 0; a <= w - 2; a += 2)
      for (s32 b = 0; b <= w - 2; b += 2)
        Terrain_MergeChildNodes(g, node(s->nodeCount++), node(base + a + b * w), node(base + a + (b + 1) * w),
                                node(base + a + 1 + b * w), node(base + a + 1 + (b + 1) * w));
    base = next;
  }
  // Until now centre and half hold the lowest and highest corner, which merging needs; the change
  // to a true centre and half extent has to wait until the last parent exists.
  for (s32 i = 0; i < s->nodeCount; ++i) {
    const TerrainBoundsNodeP n = node(i);
    const Vec4 lo = n->centre, hi = n->half;
    n->centre =
        Vec4{(lo.x + hi.x) * kTerrainHalf, (lo.y + hi.y) * kTerrainHalf, (lo.z + hi.z) * kTerrainHalf, kTerrainUnit};
    n->half = Vec4{(hi.x - lo.x) * kTerrainHalf, (hi.y - lo.y) * kTerrainHalf, (hi.z - lo.z) * kTerrainHalf, 0.0f};
  }
  return buffer + static_cast<u32>(bytes);
}

// A map position whose tile type is 0 or past the block set's types has no cell list to point
// at: its leaf draws nothing and reads no flag byte.
GAME_BODY(Terrain_InitLeafNode, void, TerrainDrawStateP s, TerrainBoundsNodeP n, s32 cell_x, s32 cell_z) {
  const TerrainDrawState st = *s;
  const s32 col = cell_x / 16, row = cell_z / 16, pos = row * 16 + col;
  // Cell (40, 24) lies in tile column 2, row 1, so pos is 18, and in quadrant 2 * 1 + 1 = 3.
  const s32 q = 2 * ((cell_z / 8) % 2) + (cell_x / 8) % 2;
  const s32 type = load<u8>(st.tileMap + static_cast<u32>(pos));
  const f32 block = kTerrainBlockSize * st.worldScale;
  f32 lo = 0.0f, hi = 0.0f;
  u32 cell_list = 0, opaque = 0;
  if (type >= 1 && type <= tile_types(s)) {
    const u32 list = st.cellLists + static_cast<u32>((type - 1) * kTerrainQuadrants + q) * sizeof(TerrainCellList);
    lo = 3.0e38f;
    hi = -3.0e38f;
    for (s32 k = 0; k < kTerrainQuadCells; ++k) {
      const Ptr<const TerrainCellEntry> e(list + 4 + static_cast<u32>(k) * sizeof(TerrainCellEntry));
      const u32 v = Terrain_CellVertexAddr(g, s, e);
      for (u32 j = 0; j < kTerrainFanVertices; ++j) {
        const f32 y = load<f32>(v + 20 * j + 12) * st.worldScale;
        lo = std::min(lo, y);
        hi = std::max(hi, y);
      }
    }
    const u8 flags = load<u8>(st.quadFlags + static_cast<u32>((type - 1) * kTerrainQuadrants + q));
    cell_list = (flags & kQuadEmpty) != 0 ? 0 : list;
    opaque = (flags & kQuadOpaque) != 0 ? 1 : 0;
  }
  hi += kTerrainHeightMargin;
  const f32 x0 = static_cast<f32>(cell_x / 8) * block, z0 = static_cast<f32>(cell_z / 8) * block;
  n->centre = Vec4{x0, lo, z0, 0.0f};
  n->half = Vec4{x0 + block, hi, z0 + block, 0.0f};
  // A parent has a child's address here, so 0 marks a leaf.
  n->words[0] = 0;
  n->words[kLeafOpaque] = opaque;
  // Filled in even when nothing is drawn: Terrain_EmitTileOffset asks the tile's first leaf, which
  // may be an empty one.
  n->words[kLeafOffsetList] = st.tileOffsetLists + static_cast<u32>(pos) * sizeof(TerrainTileOffsetList);
  n->words[kLeafCellList] = cell_list;
}

GAME_BODY(Terrain_MergeChildNodes, void, TerrainBoundsNodeP n, TerrainBoundsNodeP a, TerrainBoundsNodeP b,
          TerrainBoundsNodeP c, TerrainBoundsNodeP d) {
  Vec4 lo = a->centre, hi = a->half;
  for (TerrainBoundsNodeP k : {b, c, d}) {
    const Vec4 l = k->centre, h = k->half;
    lo = Vec4{std::min(lo.x, l.x), std::min(lo.y, l.y), std::min(lo.z, l.z), 0.0f};
    hi = Vec4{std::max(hi.x, h.x), std::max(hi.y, h.y), std::max(hi.z, h.z), 0.0f};
  }
  n->centre = lo;
  n->half = hi;
  n->words[0] = a.addr();
  n->words[1] = b.addr();
  n->words[2] = c.addr();
  n->words[3] = d.addr();
}

GAME_BODY(Terrain_SetCellTexParams, void, TerrainDrawStateP s, f32 bias, f32 slope, u32 trilinear) {
  s->cellBias = bias;
  s->cellSlope = slope;
  s->cellTrilinear = trilinear;
  // Rebuilt over the old list, with the sea's list right behind it, so a new parameter may alter
  // the words' values but must not add to their number.
  if (s->cellTexList != 0) Terrain_BuildTexStateList(g, s, s->cellTexList, 0);
}

GAME_BODY(Terrain_SetSeaTexParams, void, TerrainDrawStateP s, f32 bias, f32 slope, u32 trilinear) {
  s->seaBias = bias;
  s->seaSlope = slope;
  s->seaTrilinear = trilinear;
  if (s->seaTexList != 0) Terrain_BuildTexStateList(g, s, s->seaTexList, 1);
}

// ---- the screen copy ------------------------------------------------------------------------
// 40 sprites of 64 × 64 over 480 × 272 (the last row passes the screen's foot; the scissor cuts
// it), at a depth that follows the depth-bias setting.
GAME_BODY(Terrain_BuildScreenCopyList, u32, TerrainDrawStateP, u32 buffer) {
  return build_static(g, buffer, [&](GeListP list) {
    GeTerrain_TexSync(g, list);
    GeList_SetColor(g, list, 0xFF7F7F7F);
    GeList_Enable(g, list, kGeStateTexture);
    GeList_TexImage(g, list, 0, 512, 512, 512, g_Gfx->screenCopyAddr);
    GeList_TexMode(g, list, 1, 0, 0, 0);
    GeList_Disable(g, list, kGeStateBlend);
    GeTerrain_AlphaFunc(g, list, 1, 0, 255);
    GeList_DepthMask(g, list, 1);
    GeList_DepthFunc(g, list, 5);
    const u32 block = GeList_AllocInline(g, list, kTerrainScreenCopyBytes);
    // The block is already reserved, so the draw can name it before the vertices are stored. 8
    // columns by 5 rows with two corners each make the 80 vertices.
    GeList_DrawArray(g, list, 6, kTerrainScreenVertexType, 80, 0, block);
    // The depth is fixed into the vertices, so a change of the setting shows only after
    // Terrain_RebuildScreenCopyList.
    const s16 z = *g_DepthBiasMode == 0 ? kScreenCopyDepth : kScreenCopyDepthBiased;
    u32 v = block;
    const auto vertex = [&](s32 x, s32 y) {
      // Texture and screen coordinates are the same numbers, one texel to a pixel; the last sprite
      // runs from (448, 256) to (512, 320).
      store<u16>(v, static_cast<u16>(x));
      store<u16>(v + 2, static_cast<u16>(y));
      store<s16>(v + 4, static_cast<s16>(x));
      store<s16>(v + 6, static_cast<s16>(y));
      store<s16>(v + 8, z);
      v += 10;
    };
    for (s32 y = 0; y <= 256; y += 64)
      for (s32 x = 0; x <= 448; x += 64) {
        vertex(x, y);
        vertex(x + 64, y + 64);
      }
  });
}

GAME_BODY(Terrain_RebuildScreenCopyList, void, TerrainDrawStateP s) {
  if (s->screenCopyList != 0) Terrain_BuildScreenCopyList(g, s, s->screenCopyList);
}

GAME_BODY(Terrain_DrawScreenCopy, void, TerrainDrawStateP s) {
  // The list leaves blending off and its own depth and alpha settings in force for whatever is
  // drawn next.
  if (s->screenCopyList != 0) GeList_Call(g, ge_current_list(), s->screenCopyList);
}
