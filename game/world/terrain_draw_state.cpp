// The terrain file's start-up, the world object's child spawners, and the two operations the
// drawing passes share: a tile's camera-relative translation and the box test against the
// culling planes.
#include "game/engine/objects/object_services.h"
#include "game/gfx/frame/list_slots.h"
#include "game/world/terrain_draw.h"

// Constructs the terrain's static objects, spawns the world's two child classes and supplies two
// steps of drawing. A tile's offset is read back from the display list the load built for it, the
// camera is taken off, and the result goes to the current list. The box test tells which culling
// planes a box crosses.
PROVISIONAL_VALUE(k_GeTexLevelScaleTerrain, f32{16.0f});

GAME_BODY(Terrain_GlobalCtor, void) { Terrain_StaticInit(g, 1, 0xFFFF); }

// The constructors leave every member as static storage holds it: nothing is written here.
GAME_BODY(Terrain_StaticInit, void, s32 initialise, s32 priority) {
  if (initialise != 1 || priority != 0xFFFF) return;
  for (s32 i = 0; i < kTileRecords; ++i) TerrainTileRecord_Construct(g, g_TileRecords[i]);
  TerrainDrawState_Construct(g, g_TerrainDraw.ptr());
}

GAME_BODY(TerrainTileRecord_Construct, TerrainTileRecordP, TerrainTileRecordP r) { return r; }

GAME_BODY(TerrainDrawState_Construct, TerrainDrawStateP, TerrainDrawStateP s) {
  for (s32 i = 0; i < kTerrainSeaVertices; ++i) Vec4_Construct(g, s.at(&TerrainDrawState::seaPos).begin() + i);
  for (s32 i = 0; i < kTerrainSeaVertices; ++i) Vec4_Construct(g, s.at(&TerrainDrawState::seaTex).begin() + i);
  return s;
}

namespace {
ObjectP spawn_child(Game g, s32 class_id, ObjectP world, s32 value) {
  GuestFrame f(g);
  // The spawn call gets the value by address, and the word lives in this function's frame, so the
  // address is good only until the return.
  const Ptr<s32> word = f.alloc<s32>();
  *word = value;
  return Obj_SpawnClass(g, class_id, kWorldChildSubtype, Ptr<Vec4>{}, Ptr<Vec4>{}, world, word.addr());
}
}  // namespace

GAME_BODY(Terrain_SpawnChildA, ObjectP, ObjectP world, s32 value) {
  return spawn_child(g, kWorldChildClassA, world, value);
}
GAME_BODY(Terrain_SpawnChildB, ObjectP, ObjectP world, s32 value) {
  return spawn_child(g, kWorldChildClassB, world, value);
}

GAME_BODY(Gfx_IgnoreId, void, GfxStateP, u16) {}

// The translation of the tile's first quadrant leaf, less the camera of this frame.
GAME_BODY(Terrain_EmitTileOffset, void, TerrainDrawStateP s, TerrainBoundsNodeP tile) {
  // The tile must be a parent directly above the leaves: words[0] is then a leaf, and its four
  // leaves share one offset list.
  const TerrainBoundsNodeP leaf(tile->words[0]);
  GuestFrame f(g);
  const Ptr<Vec4> t = f.alloc<Vec4>();
  Terrain_DecodeTileOffset(g, s, t, Ptr<const TerrainTileOffsetList>(leaf->words[kLeafOffsetList]));
  const Vec4 cam = *Ptr<const Vec4>(s->camera);
  const GeListP list = ge_current_list();
  GeList_PutWord(g, list, 0x3A000009);
  GeList_PutWord(g, list, 0x3B000000 | ge_float24(t->x - cam.x));
  GeList_PutWord(g, list, 0x3B000000 | ge_float24(t->y - cam.y));
  GeList_PutWord(g, list, 0x3B000000 | ge_float24(t->z - cam.z));
}

GAME_BODY(Terrain_DecodeTileOffset, void, TerrainDrawStateP, Ptr<Vec4> out, Ptr<const TerrainTileOffsetList> list) {
  const TerrainTileOffsetList l = *list;
  // The shift drops the command byte and puts the 24 stored bits back at the top of the float:
  // 0x3B3F8000 becomes 0x3F800000, which is 1.0.
  out->x = std::bit_cast<f32>(l.t[0] << 8);
  out->y = std::bit_cast<f32>(l.t[1] << 8);
  out->z = std::bit_cast<f32>(l.t[2] << 8);
}

GAME_BODY(Terrain_TestBoxPlanes, s32, TerrainDrawStateP s, Ptr<const Vec4> centre, Ptr<const Vec4> half) {
  const Vec4 d = *centre, h = *half;
  s32 mask = 0;
  for (s32 i = 0; i < 6; ++i) {
    const Vec4 n = *Ptr<const Vec4>(s->planes + 16 * static_cast<u32>(i));
    const Vec4 a = *Ptr<const Vec4>(s->absPlanes + 16 * static_cast<u32>(i));
    const f32 dist = n.x * d.x + n.y * d.y + n.z * d.z + n.w;
    // The box's reach along the normal, so absPlanes must hold the absolute values of planes. With
    // r = 5, dist = -6 is wholly outside and returns -1, dist = 3 sets the plane's bit, dist = 7
    // leaves it clear; 0 means inside all six.
    const f32 r = a.x * h.x + a.y * h.y + a.z * h.z;
    if (dist + r < 0.0f) return -1;
    if (dist - r < 0.0f) mask |= 1 << i;
  }
  return mask;
}
