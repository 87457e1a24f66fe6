// The terrain's frame: the cull of the bounds tree into the visible list, the tile pass that
// CALLs the cell lists of the visible quadrants, and the software clipping of the cells whose
// fans cross the screen's edge.
#include <algorithm>

#include "game/engine/objects/polygon_clip.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "game/layer/vector_unit.h"
#include "game/world/terrain_draw.h"
#include "game/world/world_helpers.h"

namespace {

TerrainBoundsNodeP node_at(TerrainDrawStateP s, s32 i) {
  return TerrainBoundsNodeP(s->nodes + static_cast<u32>(i) * sizeof(TerrainBoundsNode));
}
bool has_tree(TerrainDrawStateP s) { return s->nodeCount == kTerrainNodes && s->nodes != 0; }

Vec4 minus(const Vec4& a, const Vec4& b) { return Vec4{a.x - b.x, a.y - b.y, a.z - b.z, a.w}; }

// The fog colour word of the graphics state.
void emit_fog_colour(Game g, GeListP list) {
  const u32 fog = Color_PackRgba(g, g_Gfx.ptr().at(&GfxState::fogColour));
  GeList_PutWord(g, list, 0xCF000000 | (fog & 0xFFFFFF));
}

}  // namespace

GAME_BODY(Terrain_CullTiles, void, TerrainDrawStateP s, Ptr<const Vec4> camera) {
  // Emptied before the tree is checked, so that without a tree no entries of an earlier cull
  // remain.
  s->visibleCount = 0;
  s->camera = camera.addr();
  s->planes = view_planes(g_ViewState.ptr(), kTerrainCullPlaneSet).addr();
  s->absPlanes = view_abs_normals(g_ViewState.ptr(), kTerrainCullPlaneSet).addr();
  if (!has_tree(s)) return;
  // The last four nodes are the roots of the tree. The mask starts at 1 because any value but 0
  // makes Terrain_CullNode test the box.
  for (s32 d = 0; d < 4; ++d) Terrain_CullNode(g, s, node_at(s, s->nodeCount - 1 - d), 1, 128);
}

// Walks down from a root, halving the size at each level: 128, 64, 32, then 16, where the node is
// listed as a tile. A mask of 0 sends the whole subtree down without further plane tests, and -1
// drops it.
GAME_BODY(Terrain_CullNode, void, TerrainDrawStateP s, TerrainBoundsNodeP n, s32 mask, s32 size) {
  if (mask != 0) {
    GuestFrame f(g);
    const Ptr<Vec4> d = f.alloc<Vec4>();
    *d = minus(n->centre, *Ptr<const Vec4>(s->camera));
    mask = Terrain_TestBoxPlanes(g, s, d, n.at(&TerrainBoundsNode::half));
    if (mask == -1) return;
  }
  // A leaf met above the tile size has no quadrants to draw, so it never enters the visible list.
  if (terrain_is_leaf(n)) return;
  if (size == 16) {
    // The list holds at most nodeCount entries; tiles found after that are dropped.
    if (s->visibleCount >= s->nodeCount) return;
    const Ptr<TerrainVisibleEntry> e(s->visible + static_cast<u32>(s->visibleCount) * sizeof(TerrainVisibleEntry));
    e->node = n.addr();
    e->mask = mask;
    ++s->visibleCount;
    return;
  }
  for (s32 i = 0; i < 4; ++i) Terrain_CullNode(g, s, TerrainBoundsNodeP(n->words[i]), mask, size / 2);
}

GAME_BODY(Terrain_DrawTiles, void, TerrainDrawStateP s, Ptr<const Vec4> camera, s32 clip) {
  if (!has_tree(s)) return;
  s->camera = camera.addr();
  const GeListP list = ge_current_list();
  emit_fog_colour(g, list);
  GeList_Call(g, list, s->cellTexList);
  GeList_Call(g, list, s->scaleList);
  GuestFrame f(g);
  const Ptr<Vec4> d = f.alloc<Vec4>(4);
  for (s32 i = 0; i < s->visibleCount; ++i) {
    const TerrainVisibleEntry e = *Ptr<const TerrainVisibleEntry>(s->visible + static_cast<u32>(i) * 8);
    const TerrainBoundsNodeP tile(e.node);
    Terrain_EmitTileOffset(g, s, tile);
    // The quadrants to clip are packed at the front, with their centres in the same slots of d.
    // The count moves only when a leaf is kept, so the next leaf overwrites an unused centre: if
    // quadrant 0 is wholly on screen and quadrant 1 crosses the edge, the centre of quadrant 1
    // ends in d[0].
    TerrainBoundsNodeP clipped[4];
    s32 count = 0;
    for (s32 q = 0; q < 4; ++q) {
      const TerrainBoundsNodeP leaf(tile->words[q]);
      if (leaf->words[kLeafCellList] == 0) continue;
      d[count] = minus(leaf->centre, *camera);
      if (Terrain_TestBoxPlanes(g, s, d + count, leaf.at(&TerrainBoundsNode::half)) == -1) continue;
      GeList_Call(g, list, leaf->words[kLeafCellList]);
      if (clip != 0 && Terrain_BoxInsideScreen(g, s, d + count, leaf.at(&TerrainBoundsNode::half)) == 0)
        clipped[count++] = leaf;
    }
    // Clipping waits until the tile's quadrant lists have been called, because Terrain_ClipCell
    // switches the world matrix, texture and vertex type. The next tile emits its own offset.
    for (s32 k = 0; k < count; ++k)
      Terrain_ClipLeafCells(g, s, clipped[k], d + k, clipped[k].at(&TerrainBoundsNode::half), 0, 0, 4);
  }
  GeList_Call(g, list, s->restoreList);
}

// ---- near-cell clipping ---------------------------------------------------------------------

// The view-projection of the current view into the vector unit. The view is built with the
// camera at the origin (the camera writes the view's eye as zero), so the points relative to
// the camera that the outcodes take project through it as they stand.
GAME_BODY(Terrain_LoadViewProj, void, TerrainDrawStateP) {
  VectorUnitMatrix(g, 0).load_rows_as_columns(g_ViewProjMatrix.ptr());
}

// Needs Terrain_LoadViewProj to have filled matrix 0. The point's own w is ignored and taken as 1.
// The result is 0 inside the screen, otherwise one bit for each edge passed, plus 16 for a point
// not in front of the camera.
GAME_BODY(Terrain_PointOutcode, u32, TerrainDrawStateP, Ptr<const Vec4> p) {
  const VectorUnitMatrix vp(g, 0);
  const Vec4 v = *p;
  f32 out[4];
  for (u32 c = 0; c < 4; ++c) {
    const auto r = vp.row(c);
    out[c] = v.x * r[0] + v.y * r[1] + v.z * r[2] + r[3];
  }
  // A w of 0 would divide by zero; the point is put at 0, 0 instead and bit 16 still marks it.
  const f32 inv = out[3] == 0.0f ? 0.0f : 1.0f / out[3];
  const f32 x = out[0] * inv, y = out[1] * inv;
  u32 code = 0;
  // A point exactly on an edge counts as outside. One beyond both the left and the bottom edge
  // gets 1 + 2 = 3.
  if (x <= kTerrainScreenLeft) code |= 1;
  if (y <= kTerrainScreenBottom) code |= 2;
  if (x >= kTerrainScreenRight) code |= 4;
  if (y >= kTerrainScreenTop) code |= 8;
  if (out[3] <= 0.0f) code |= 16;
  return code;
}

GAME_BODY(Terrain_BoxInsideScreen, s32, TerrainDrawStateP s, Ptr<const Vec4> centre, Ptr<const Vec4> half) {
  Terrain_LoadViewProj(g, s);
  const Vec4 c = *centre, h = *half;
  GuestFrame f(g);
  const Ptr<Vec4> p = f.alloc<Vec4>();
  // The three low bits of k choose the sides of the corner: k = 5 takes +x, -y, +z. A single
  // corner off the screen settles the answer.
  for (s32 k = 0; k < 8; ++k) {
    *p = Vec4{(k & 1) ? c.x + h.x : c.x - h.x, (k & 2) ? c.y + h.y : c.y - h.y, (k & 4) ? c.z + h.z : c.z - h.z, 1.0f};
    if (Terrain_PointOutcode(g, s, p) != 0) return 0;
  }
  return 1;
}

// Splits the leaf's 8 by 8 cells into quarters down to single cells; size is the width of a child
// in cells: 4, 2, 1. Taking the right-hand column each time gives x = 4, then 6, then 7.
GAME_BODY(Terrain_ClipLeafCells, void, TerrainDrawStateP s, TerrainBoundsNodeP leaf, Ptr<const Vec4> centre,
          Ptr<const Vec4> half, s32 cell_x, s32 cell_z, s32 size) {
  const Vec4 c = *centre, h = *half;
  GuestFrame f(g);
  const Ptr<Vec4> child = f.alloc<Vec4>();
  const Ptr<Vec4> child_half = f.alloc<Vec4>();
  *child_half = Vec4{h.x * kTerrainChildSize, h.y, h.z * kTerrainChildSize, 0.0f};
  const Vec4 hh = *child_half;
  // The centre of the child at low x and z; the others lie one full child width away. With hh.x =
  // 8 and c.x = 0 the columns are centred at -8 and 8.
  const Vec4 base{c.x - hh.x, c.y, c.z - hh.z, 0.0f};
  for (s32 q = 0; q < 4; ++q) {
    const s32 col = q % 2, row = q / 2;
    *child = Vec4{base.x + static_cast<f32>(col) * 2 * hh.x, base.y, base.z + static_cast<f32>(row) * 2 * hh.z, 0.0f};
    const s32 x = cell_x + col * size, z = cell_z + row * size;
    if (Terrain_TestBoxPlanes(g, s, child, child_half) == -1) continue;
    // A child wholly on screen was already drawn properly by the cell list, so only those crossing
    // the edge go on.
    if (Terrain_BoxInsideScreen(g, s, child, child_half) == 1) continue;
    if (size == 1) {
      Terrain_ClipCell(g, s, leaf, x, z);
    } else {
      Terrain_ClipLeafCells(g, s, leaf, child, child_half, x, z, size / 2);
    }
  }
}

GAME_BODY(Terrain_CellVertexAddr, u32, TerrainDrawStateP s, Ptr<const TerrainCellEntry> e) {
  // The entry's address word carries just the low 24 bits, so the top byte comes from the block
  // data: 0x08 with 0x923450 gives 0x08923450.
  return (s->blocks & 0xFF000000) | ge_lo24(e->vaddr);
}

GAME_BODY(Terrain_CellTexWords, u32, TerrainDrawStateP, Ptr<const TerrainCellEntry> e) {
  return e.at(&TerrainCellEntry::tbp).addr();
}

// The fan's eight triangles that cross the screen's edge, clipped on the CPU and drawn again as
// fans of their own on top of what the cell list drew.
GAME_BODY(Terrain_ClipCell, void, TerrainDrawStateP s, TerrainBoundsNodeP leaf, s32 cell_x, s32 cell_z) {
  GuestFrame f(g);
  const Ptr<Vec4> t = f.alloc<Vec4>();
  Terrain_DecodeTileOffset(g, s, t, Ptr<const TerrainTileOffsetList>(leaf->words[kLeafOffsetList]));
  const Vec4 cam = *Ptr<const Vec4>(s->camera);
  const Vec4 offset = minus(*t, cam);
  // The entries follow one leading word of the cell list, in rows of eight: cell x = 3, z = 2 is
  // entry 19.
  const Ptr<const TerrainCellEntry> entry(leaf->words[kLeafCellList] + 4 +
                                          static_cast<u32>(cell_z * 8 + cell_x) * sizeof(TerrainCellEntry));
  const u32 vertices = Terrain_CellVertexAddr(g, s, entry);
  const u32 tex = Terrain_CellTexWords(g, s, entry);
  if (load<u32>(tex) == 0) return;

  const f32 scale = s->worldScale;
  const Ptr<Vec4> tri = f.alloc<Vec4>(3);
  const Ptr<Vec4> pos = f.alloc<Vec4>(kClipMaxVertices);
  const Ptr<Vec4> uv = f.alloc<Vec4>(kClipMaxVertices);
  u32 code[3];
  u32 src[3];
  // Repeats on the CPU the scale and tile offset that the cell list gets from the world matrix,
  // then classifies the point. The view-projection must be loaded before the call.
  const auto place = [&](s32 slot, u32 j) {
    const u32 v = vertices + 20 * j;
    tri[slot] = Vec4{load<f32>(v + 8) * scale + offset.x, load<f32>(v + 12) * scale + offset.y,
                     load<f32>(v + 16) * scale + offset.z, 1.0f};
    code[slot] = Terrain_PointOutcode(g, s, tri + slot);
    src[slot] = v;
  };
  Terrain_LoadViewProj(g, s);
  place(0, 0);
  place(1, 1);
  place(2, 2);
  const GeListP list = ge_current_list();
  bool drew = false;
  // Vertex 0 is shared by the whole fan, and triangle i adds vertices i + 1 and i + 2. Each turn
  // moves the last vertex down and places one new one, up to vertex 9 for i = 7.
  for (u32 i = 0; i < 8; ++i) {
    if (i > 0) {
      Terrain_LoadViewProj(g, s);
      tri[1] = tri[2];
      code[1] = code[2];
      src[1] = src[2];
      place(2, i + 2);
    }
    // A common bit means all three points lie beyond the same edge, and no bits at all means the
    // triangle is wholly inside. Codes 1, 1, 3 are skipped; codes 1, 4, 0 share no bit and are
    // clipped.
    if ((code[0] & code[1] & code[2]) != 0 || (code[0] | code[1] | code[2]) == 0) continue;
    for (s32 k = 0; k < 3; ++k) {
      // The clip works in place, so it gets copies; tri must survive for the next triangle.
      pos[k] = tri[k];
      uv[k] = Vec4{static_cast<f32>(load<u8>(src[k])) / kTerrainTexDivisor,
                   static_cast<f32>(load<u8>(src[k] + 1)) / kTerrainTexDivisor, 0.0f, 0.0f};
    }
    const s32 n = Model_ClipPolygon(g, pos, uv, 3, kTerrainClipPlaneMask, kTerrainClipPlaneSet);
    if (n < 3) continue;
    const u32 buf = FrameMem_Alloc(g, n * 24, 16);
    // The state goes out with the first polygon that survives, so a cell with none adds nothing to
    // the list.
    if (!drew) {
      for (u32 w = 0; w < 4; ++w) GeList_PutWord(g, list, load<u32>(tex + 4 * w));
      GeList_PutWord(g, list, ge_base_word(buf));
      GeList_PutWord(g, list, 0x12000000 | kTerrainClipVertexType);
      GeList_Call(g, list, g_GeIdentityWorldList.addr);
      drew = true;
    }
    // Only the low 24 bits are sent for each fan, so the cell's buffers must share the base set
    // with the first one.
    GeList_PutWord(g, list, 0x01000000 | ge_lo24(buf));
    GeList_PutWord(g, list, 0x04050000 | static_cast<u32>(n));
    for (s32 k = 0; k < n; ++k) {
      const u32 v = buf + 24 * static_cast<u32>(k);
      const Vec4 p = pos[k], c = uv[k];
      store<f32>(v, c.x * 2);
      store<f32>(v + 4, c.y * 2);
      store<u32>(v + 8, kTerrainClipColour);
      store<f32>(v + 12, p.x);
      store<f32>(v + 16, p.y);
      store<f32>(v + 20, p.z);
    }
  }
  if (drew) {
    // Puts back the scale and vertex type that the cell lists called after this expect.
    GeList_Call(g, list, s->scaleList);
    GeList_PutWord(g, list, 0x12000000 | kTerrainVertexType);
  }
}
