// The window of active tiles: each frame the map positions within two of the camera's get a
// record from a pool of 25, and the positions that left the window give theirs back.
#include "game/player/camera.h"
#include "game/world/stage.h"
#include "game/world/terrain.h"

namespace {

// A tile's width in world units (chosen: the image holds it; it must agree with the cells').
constexpr f32 kWindowTileUnits = static_cast<f32>(kTerrainTileUnits);
constexpr s32 kMapPositions = kTerrainTilesAcross * kTerrainTilesAcross;

TerrainTileRecordP record(s32 i) { return g_TileRecords[i]; }

}  // namespace

GAME_BODY(Terrain_InitTilePool, void) {
  for (s32 i = 0; i < kTileRecords; ++i) *g_TileFreeStack[i] = record(i).addr();
  *g_TileFreeCount = kTileRecords;
  for (s32 i = 0; i < kTileRecords; ++i) {
    record(i)->flags = 0;
    record(i)->map_pos = 0;
  }
  guest_fill(g_TileWindow.ptr(), 0, sizeof(s16) * kTileRecords);
  guest_fill(g_TileByPos.ptr(), 0, sizeof(u32) * kMapPositions);
}

GAME_BODY(Terrain_AllocTileRecord, TerrainTileRecordP) {
  if (*g_TileFreeCount <= 0) return TerrainTileRecordP{};
  const s32 n = --*g_TileFreeCount;
  const TerrainTileRecordP r(*g_TileFreeStack[n]);
  r->flags |= kTileInUse;
  return r;
}

// A record freed while the stack is already full is not stored: a second free of one record
// would otherwise write past the stack.
GAME_BODY(Terrain_FreeTileRecord, void, TerrainTileRecordP r) {
  if (!r) return;
  if (*g_TileFreeCount >= kTileRecords) return;
  r->flags = 0;
  *g_TileFreeStack[*g_TileFreeCount] = r.addr();
  ++*g_TileFreeCount;
}

GAME_BODY(Terrain_GetViewTileCol, s16) { return *g_ViewTileCol; }
GAME_BODY(Terrain_GetViewTileRow, s16) { return *g_ViewTileRow; }

GAME_BODY(Terrain_TileIndexFromPos, s16, Ptr<const Vec4> pos) {
  const s32 col = static_cast<s32>(pos->x / kWindowTileUnits);
  const s32 row = static_cast<s32>(pos->z / kWindowTileUnits);
  return static_cast<s16>(col + kTerrainTilesAcross * row);
}

GAME_BODY(Terrain_UpdateTileWindow, void) {
  const ObjectP camera = Camera_GetActive(g);
  const s32 col = static_cast<s32>(camera->pos.x / kWindowTileUnits);
  const s32 row = static_cast<s32>(camera->pos.z / kWindowTileUnits);
  *g_ViewTileCol = static_cast<s16>(col);
  *g_ViewTileRow = static_cast<s16>(row);
  for (s32 i = 0; i < kTileRecords; ++i) record(i)->flags &= static_cast<u8>(~kTileWanted);
  for (s32 i = 0; i < kTileRecords; ++i) *g_TileWindow[i] = -1;

  // The window, column by column: the positions on the map within reach of the camera's.
  s32 n = 0;
  for (s32 dc = -kTileWindowReach; dc <= kTileWindowReach; ++dc) {
    for (s32 dr = -kTileWindowReach; dr <= kTileWindowReach; ++dr) {
      const s32 c = col + dc, r = row + dr;
      if (c < 0 || c >= kTerrainTilesAcross || r < 0 || r >= kTerrainTilesAcross) continue;
      const s32 p = c + kTerrainTilesAcross * r;
      *g_TileWindow[n++] = static_cast<s16>(p);
      if (const TerrainTileRecordP t(*g_TileByPos[p]); t) t->flags |= kTileWanted;
    }
  }
  // Records whose position left give theirs back; new positions take one.
  for (s32 i = 0; i < kTileRecords; ++i) {
    const TerrainTileRecordP t = record(i);
    if ((t->flags & kTileInUse) && !(t->flags & kTileWanted)) {
      *g_TileByPos[t->map_pos] = 0;
      Terrain_FreeTileRecord(g, t);
    }
  }
  for (s32 i = 0; i < n; ++i) {
    const s32 p = *g_TileWindow[i];
    if (*g_TileByPos[p]) continue;
    const TerrainTileRecordP t = Terrain_AllocTileRecord(g);
    *g_TileByPos[p] = t.addr();
    if (!t) continue;
    t->flags |= kTileWanted;
    t->map_pos = static_cast<u8>(p);
  }
}
