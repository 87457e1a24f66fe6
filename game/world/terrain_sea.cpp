// The sea under the terrain: a flat quad at height 0 with a scrolling texture, clipped to the
// view on the CPU and drawn in four depth slices before the terrain whenever some visible
// quadrant lets it show through; after the terrain the same polygon fills the depth buffer.
#include <algorithm>
#include <cmath>

#include "game/engine/config/config.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "game/world/terrain_draw.h"
#include "game/world/world_helpers.h"

namespace {
// Whether some quadrant leaf of a visible tile is not opaque.
bool sea_shows(TerrainDrawStateP s) {
  for (s32 i = 0; i < s->visibleCount; ++i) {
    const TerrainBoundsNodeP tile(load<u32>(s->visible + static_cast<u32>(i) * sizeof(TerrainVisibleEntry)));
    // The words of a visible tile are the addresses of its four quadrant leaves. One leaf that is
    // not opaque is enough to need the sea; an empty visible list needs none.
    for (s32 q = 0; q < 4; ++q)
      if (TerrainBoundsNodeP(tile->words[q])->words[kLeafOpaque] == 0) return true;
  }
  return false;
}
}  // namespace

GAME_BODY(Terrain_AdvanceSeaScroll, void, TerrainDrawStateP s) {
  const s8 mode = Config_GetByte340(g, g_Config.ptr());
  s->seaScroll += mode == 4 || mode == 5 ? kSeaScrollStepSlow : kSeaScrollStep;
  // One subtraction stands in for a modulo, which holds as long as a step is no longer than the
  // period. A value equal to the period is kept.
  if (s->seaScroll > kSeaScrollPeriod) s->seaScroll -= kSeaScrollPeriod;
}

GAME_BODY(Terrain_DrawSea, void, TerrainDrawStateP s, Ptr<const Vec4> camera) {
  // Cleared before the early return, so that Terrain_FillSeaDepth finds no polygon when the sea is
  // not drawn.
  s->seaCount = 0;
  if (s->nodeCount != kTerrainNodes || !sea_shows(s)) return;
  const GeListP list = ge_current_list();
  const u32 fog = Color_PackRgba(g, g_Gfx.ptr().at(&GfxState::fogColour));
  GeList_PutWord(g, list, 0xCF000000 | (fog & 0xFFFFFF));
  GeList_Call(g, list, s->seaTexList);
  GeList_Call(g, list, s->scaleList);
  GeList_TexOffset(g, list, s->seaScroll, 0.0f);
  GeList_SetColor(g, list, s->seaColour);
  GeList_Call(g, list, g_GeIdentityWorldList.addr);

  const Vec4 c = *camera;
  const Ptr<Vec4> pos = s.at(&TerrainDrawState::seaPos).begin();
  const Ptr<Vec4> tex = s.at(&TerrainDrawState::seaTex).begin();
  const f32 corner[4][2] = {
      {kSeaCornerA, kSeaCornerA}, {kSeaCornerB, kSeaCornerA}, {kSeaCornerB, kSeaCornerB}, {kSeaCornerA, kSeaCornerB}};
  const f32 uv[4][2] = {{0, 0}, {kSeaTexExtent, 0}, {kSeaTexExtent, kSeaTexExtent}, {0, kSeaTexExtent}};
  for (s32 k = 0; k < 4; ++k) {
    // The corners are relative to the camera, hence the identity world. With the camera at height
    // 10, the quad's y is -10.
    pos[k] = Vec4{corner[k][0] - c.x, 0.0f - c.y, corner[k][1] - c.z, 1.0f};
    tex[k] = Vec4{uv[k][0], uv[k][1], 0.0f, 0.0f};
  }
  // The clip rewrites both arrays in place. They belong to the state, so Terrain_FillSeaDepth
  // later draws this same polygon.
  const s32 count = Model_ClipPolygon(g, pos, tex, 4, 63, kSeaPlaneSet);
  s->seaCount = count;
  if (count >= 3) {
    GuestFrame f(g);
    const Ptr<Vec4> p = f.alloc<Vec4>(kClipMaxVertices);
    const Ptr<Vec4> t = f.alloc<Vec4>(kClipMaxVertices);
    for (s32 slice = 0; slice < kSeaSlices; ++slice) {
      // Each slice clips a fresh copy, since the clip would otherwise cut the polygon that the
      // next slices still need.
      for (s32 k = 0; k < count; ++k) {
        p[k] = pos[k];
        t[k] = tex[k];
      }
      const s32 m = Model_ClipPolygon(g, p, t, count, kSeaSlicePlaneMask, kSeaSlicePlaneSet + slice);
      if (m < 3) continue;
      const u32 buf = FrameMem_Alloc(g, m * 20, 16);
      f32 umin = kSeaTexStartU, vmin = kSeaTexStartV;
      for (s32 k = 0; k < m; ++k) {
        umin = std::min(umin, t[k].x);
        vmin = std::min(vmin, t[k].y);
      }
      // Whole repeats are taken off to keep the coordinates small, which does not shift a
      // repeating texture. With a minimum of 37.4 the floor is 37, so 37.4 becomes 0.4 and 39.0
      // becomes 2.0.
      const f32 fu = std::floor(umin), fv = std::floor(vmin);
      for (s32 k = 0; k < m; ++k) {
        const u32 v = buf + 20 * static_cast<u32>(k);
        const Vec4 pk = p[k], tk = t[k];
        store<f32>(v, tk.x - fu);
        store<f32>(v + 4, tk.y - fv);
        store<f32>(v + 8, pk.x);
        store<f32>(v + 12, pk.y);
        store<f32>(v + 16, pk.z);
      }
      GeList_DrawArray(g, list, 5, kTerrainSeaVertexType, m, 0, buf);
    }
  }
  // Reached with fewer than three vertices too, because the state lists above have already been
  // called.
  GeList_Call(g, list, s->restoreList);
}

// The clipped sea polygon again, into the depth buffer only.
GAME_BODY(Terrain_FillSeaDepth, void, TerrainDrawStateP s, Ptr<const Vec4>) {
  // Terrain_DrawSea must have run first: the count and the positions are its results, relative to
  // the camera it was given.
  if (s->seaCount < 3) return;
  const GeListP list = ge_current_list();
  GeList_Disable(g, list, kGeStateFog);
  GeTerrain_PixelMask(g, list, 0xFFFFFFFF);
  GeList_Call(g, list, g_GeIdentityWorldList.addr);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 1, 0);
  Gfx_BindTexture(g, g_Gfx.ptr(), kTexNone, 0);
  Draw_TexturedFan3D(g, g_Gfx.ptr(), s->seaCount, s.at(&TerrainDrawState::seaPos).begin(), Vec4CP{}, Vec4CP{}, 1);
  GeList_Enable(g, list, kGeStateFog);
  GeTerrain_PixelMask(g, list, 0);
}
