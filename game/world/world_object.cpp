// The world object's handler: creation with the stage's resources and the drawing set-up, the
// tile window stream, destroy, the sea colour refresh and the terrain's drawing passes.
#include "game/effects/trail.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/event_scene.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/view/view.h"
#include "game/libc/libc.h"
#include "game/player/camera.h"
#include "game/player/player.h"
#include "game/sound/sources/sources.h"
#include "game/replay/replay_playback.h"
#include "game/world/sky.h"
#include "game/world/terrain_draw.h"
#include "game/world/tile_objects.h"
#include "game/world/world_helpers.h"
#include "game/world/world_object.h"
#include "runtime/core/alx.h"

namespace {

// ---- names and resources ----------------------------------------------------------------

Ptr<const char> name_of(char (WorldResourceNames::*field)[16]) {
  return Ptr<const char>(k_WorldResourceNames.ptr().at(field).addr());
}

// The data word of the registry's entry of that name; 0 when there is none.
u32 registry_data(Game g, Ptr<const char> name) {
  const CdiEntryP e = CDI_FindByName(g, g_CDI_Registry.ptr(), name);
  return e ? e->data : 0;
}
bool in_registry(Game g, Ptr<const char> name) { return CDI_FindByName(g, g_CDI_Registry.ptr(), name).addr() != 0; }

// ---- the environment block --------------------------------------------------------------

void world_object_point_at_env(Ptr<WorldWork> w, u32 env) {
  const auto f = [env](u32 offset) { return Ptr<f32>(env + offset); };
  w->sea_colour = f(offsetof(StageEnv, sea_colour));
  w->surface_colour = f(offsetof(StageEnv, surface_colour));
  w->sea_alpha = f(offsetof(StageEnv, sea_alpha));
  w->surface_length = f(offsetof(StageEnv, surface_length));
  w->sun_elevation = f(offsetof(StageEnv, sun_elevation));
  w->sun_azimuth = f(offsetof(StageEnv, sun_azimuth));
  w->fog_distances = f(offsetof(StageEnv, fog_distances));
  w->altitude_band = f(offsetof(StageEnv, altitude_band));
  w->tex_bias = f(offsetof(StageEnv, tex_bias));
  w->tex_slope = f(offsetof(StageEnv, tex_slope));
  w->sun_flags = Ptr<u32>(env + offsetof(StageEnv, sun_flags));
  w->overlay_flags = Ptr<u32>(env + offsetof(StageEnv, overlay_flags));
}

// Without the block the game leaves the biases, slopes and overlay flags unset: they point at
// zeros here, so such a stage has level bias 0, slope 0 and no overlay.
void world_object_point_at_defaults(Ptr<WorldWork> w) {
  const Ptr<WorldDefaults> d = g_WorldDefaults.ptr();
  const auto f = [d](auto field) { return Ptr<f32>(d.at(field).addr()); };
  w->sea_colour = f(&WorldDefaults::sea_colour);
  w->surface_colour = f(&WorldDefaults::surface_colour);
  w->sea_alpha = f(&WorldDefaults::sea_alpha);
  w->surface_length = f(&WorldDefaults::surface_length);
  w->sun_elevation = f(&WorldDefaults::sun_elevation);
  w->sun_azimuth = f(&WorldDefaults::zeros);
  w->fog_distances = f(&WorldDefaults::fog_distances);
  w->altitude_band = f(&WorldDefaults::altitude_band);
  w->sun_flags = Ptr<u32>(d.at(&WorldDefaults::sun_flags).addr());
  w->tex_bias = f(&WorldDefaults::zeros);
  w->tex_slope = f(&WorldDefaults::zeros);
  w->overlay_flags = Ptr<u32>(d.at(&WorldDefaults::zeros).addr());
}

// A channel byte: the low 8 bits of the product as an unsigned word.
u32 world_object_channel_byte(f32 v) { return alx_trunc_wu_s(v * kWorldSeaColourScale) & 0xFF; }

void pack_sea_colour(Ptr<WorldWork> w) {
  const Ptr<f32> c = w->sea_colour;
  w->sea_packed = world_object_channel_byte(c[0]) | world_object_channel_byte(c[1]) << 8 |
                  world_object_channel_byte(c[2]) << 16 | world_object_channel_byte(*w->sea_alpha) << 24;
}

// ---- creation ---------------------------------------------------------------------------

// Step 3: the terrain drawing's records and lists, built from the list work resource's data on.
void build_drawing(Game g, Ptr<WorldWork> w, u32 block_set) {
  const auto offset = [](auto field) { return static_cast<u32>(k_WorldResourceNames.ptr().at(field).addr()); };
  const auto data = [g](u32 name) { return registry_data(g, Ptr<const char>(name)); };
  GuestFrame f(g);
  const Ptr<u32> scratch = f.alloc<u32>();
  const Ptr<u32> texels = f.alloc<u32>(6), sea = f.alloc<u32>(3), textures = f.alloc<u32>(3);
  *scratch = Gfx_GetVramArea(g, g_Gfx.ptr());
  const u32 texel_names = offset(&WorldResourceNames::texels);
  for (u32 i = 0; i < 6; ++i) texels[i] = data(texel_names + 16 * i);
  const u32 sea_names = offset(&WorldResourceNames::sea_textures);
  for (u32 i = 0; i < 3; ++i) sea[i] = data(sea_names + 16 * i);
  u32 p = data(offset(&WorldResourceNames::list_work));
  p = Terrain_InitDrawState(g, g_TerrainDraw.ptr(), p, block_set, data(offset(&WorldResourceNames::tile_map)),
                            data(offset(&WorldResourceNames::cell_tex_table)),
                            data(offset(&WorldResourceNames::palette)), texels, Ptr<const s32>(sea.addr()),
                            w->sea_packed, scratch);
  p = Terrain_InitSurfaceQuad(g, g_SurfaceQuad.ptr(), p, data(offset(&WorldResourceNames::surface_texture)));

  // The optional layers: each of their textures only when it is present.
  const auto ids = [&](u32 names) {
    for (u32 i = 0; i < 3; ++i) {
      const Ptr<const char> name(names + 16 * i);
      textures[i] = in_registry(g, name) ? registry_data(g, name) : 0;
    }
  };
  Terrain_ClearTileObjects(g, g_TileObjectDraw.ptr());
  const Ptr<const char> object_set = name_of(&WorldResourceNames::object_set);
  if (in_registry(g, object_set)) {
    ids(offset(&WorldResourceNames::object_textures));
    p = Terrain_InitTileObjects(g, g_TileObjectDraw.ptr(), p, registry_data(g, object_set), textures,
                                data(offset(&WorldResourceNames::tile_map)), scratch);
  }
  Terrain_ClearTargetModels(g, g_TargetModelSet.ptr());
  const Ptr<const char> target_table = name_of(&WorldResourceNames::target_table);
  if (in_registry(g, target_table)) {
    ids(offset(&WorldResourceNames::target_textures));
    Terrain_InitTargetModels(g, g_TargetModelSet.ptr(), p, registry_data(g, target_table), textures, scratch);
  }
}

// Step 5: the stage resources the world state keeps, and the texture pointer table.
void keep_resources(Game g, Ptr<WorldWork> w) {
  const auto get = [g](auto field) { return Res_GetByName(g, name_of(field)); };
  *g_TileMap = get(&WorldResourceNames::tile_map);
  *g_BlockSet = get(&WorldResourceNames::block_set);
  *g_ObjectSet = get(&WorldResourceNames::object_set);
  *g_TargetTable = get(&WorldResourceNames::target_table);
  *g_CellTexTable = get(&WorldResourceNames::cell_tex_table);
  *g_TileRayData = get(&WorldResourceNames::ray_data);
  *g_TerrainPalette = get(&WorldResourceNames::palette);
  const u32 texel_names = k_WorldResourceNames.ptr().at(&WorldResourceNames::texels).addr();
  u32 banks[6];
  for (u32 i = 0; i < 6; ++i) banks[i] = Res_GetByName(g, Ptr<const char>(texel_names + 16 * i));
  const auto table = [](s32 row, s32 column) { return g_TerrainTexturePtrs[row * 4 + column]; };
  for (s32 c = 0; c < 4; ++c) {
    *table(0, c) = banks[c];
    *table(1, c) = banks[4] + static_cast<u32>(c) * 0x40000;
    *table(2, c) = banks[5] + static_cast<u32>(c) * 0x10000;
  }
  *table(3, 0) = *table(0, 0);
  *table(3, 1) = *table(1, 0);
  *table(3, 2) = *table(2, 0);
  *table(3, 3) = *g_CellTexTable;
  w->tile_map = *g_TileMap;
}

// Copies count records of size bytes to the scratch cursor, stopping at the end of video memory.
u32 scratch_copy(u32 source, u32 count, u32 size, u32& cursor) {
  constexpr u32 kVideoMemoryBase = 0x04000000;
  const u32 at = cursor, bytes = count * size;
  const bool in_vram = at >= kVideoMemoryBase && at < kVideoMemoryEnd;
  guest_copy(at, source, bytes, in_vram ? kVideoMemoryEnd - at : bytes);
  cursor = at + bytes;
  return at;
}

// Step 6: the copies of the vertices as loaded, then the rewrite of the collision data.
void rewrite_collision(Game g) {
  u32 cursor = Gfx_GetVramArea(g, g_Gfx.ptr());
  const Ptr<TerrainBlockSet> set(*g_BlockSet);
  const u32 blocks = set->block_count > 0 ? static_cast<u32>(set->block_count) : 0;
  *g_BlockCopy = scratch_copy(set.addr() + set->blocks, blocks, kTerrainBlockBytes, cursor);
  if (const Ptr<TileObjectSet> objects(*g_ObjectSet); objects)
    *g_ObjectVertexCopy =
        scratch_copy(objects.addr() + objects->vertices, objects->vertex_count, kObjectVertexBytes, cursor);
  if (const Ptr<TgtHeader> targets(*g_TargetTable); targets)
    *g_TargetVertexCopy =
        scratch_copy(targets.addr() + targets->geometry, targets->slot_count, sizeof(TerrainVertex), cursor);
  Terrain_PrepareBlockPlanes(g);
  Terrain_PrepareObjectSet(g);
  Terrain_PrepareTargetShapes(g);
  set->state = kTerrainPrepared;
}

// A missing block set counts as a stage without terrain.
bool terrain_to_prepare(u32 block_set) { return block_set != 0 && load<u8>(block_set) != kTerrainPrepared; }

void world_object_create(Game g, ObjectP o) {
  const Ptr<WorldWork> w = world_work(o);
  const u32 env = Model_GetResByName(g, o, k_FxEnvironmentName);
  if (env != 0) {
    world_object_point_at_env(w, env);
  } else {
    world_object_point_at_defaults(w);
  }
  pack_sea_colour(w);

  const u32 block_set = registry_data(g, name_of(&WorldResourceNames::block_set));
  if (terrain_to_prepare(block_set)) build_drawing(g, w, block_set);
  Fx_CreateWorldEffect(g);
  keep_resources(g, w);
  if (terrain_to_prepare(*g_BlockSet)) rewrite_collision(g);
  Terrain_BuildTileOrigins(g);
  Terrain_InitTilePool(g);

  const TerrainDrawStateP draw = g_TerrainDraw.ptr();
  Terrain_SetCellTexParams(g, draw, w->tex_bias[0], w->tex_slope[0], 1);
  Terrain_SetSeaTexParams(g, draw, w->tex_bias[1], w->tex_slope[1], 1);
  if (in_registry(g, name_of(&WorldResourceNames::object_set)))
    Terrain_SetObjectTexParams(g, g_TileObjectDraw.ptr(), w->tex_bias[2], w->tex_slope[2], 1);
  if (in_registry(g, name_of(&WorldResourceNames::target_table)))
    Terrain_SetTargetTexParams(g, g_TargetModelSet.ptr(), w->tex_bias[3], w->tex_slope[3], 1);
  Terrain_RebuildScreenCopyList(g, draw);

  Obj_SetSubtype(g, o, kWorldSubtype);
  Obj_SetModelKind(g, o, 0);
  const GfxStateP gfx = g_Gfx.ptr();
  gfx->frameClearColour.x = kWorldClearColour[0];
  gfx->frameClearColour.y = kWorldClearColour[1];
  gfx->frameClearColour.z = kWorldClearColour[2];
  gfx->baseColour.x = gfx->baseColour.y = gfx->baseColour.z = kWorldBaseColour;

  *g_WorldChildA = Terrain_SpawnChildA(g, o, 1).addr();
  *g_WorldChildB = Terrain_SpawnChildB(g, o, 1).addr();
  Obj_SpawnClass(g, kWorldCompanionClass, static_cast<s16>(kWorldSubtype), {}, {}, o, 0);
  Obj_SpawnClass(g, kWorldStageClassA, 0, {}, {}, {}, 0);
  Obj_SpawnClass(g, kWorldStageClassB, 0, {}, {}, {}, 0);

  *g_WorldObject = o.addr();
  w->byte56 = 0;
  Obj_GridClear(g);
}

// ---- each frame -------------------------------------------------------------------------

void world_object_destroy(Game g) {
  for (const auto child : {g_WorldChildA, g_WorldChildB}) {
    if (*child == 0) continue;
    Obj_SetState(g, ObjectP(*child), OBJ_DYING);
    *child = 0;
  }
  const GfxStateP gfx = g_Gfx.ptr();
  gfx->frameClearColour.x = gfx->frameClearColour.y = gfx->frameClearColour.z = 0.0f;
  *g_WorldObject = 0;
}

// The position of height y in the band [lo, hi]: 0 at or below lo, 1 at or above hi. A band
// whose ends are equal gives 0 rather than 0 / 0.
f32 world_object_band_factor(f32 y, f32 lo, f32 hi) {
  if (hi < y) y = hi;
  if (y < lo) y = lo;
  return hi - lo != 0.0f ? (y - lo) / (hi - lo) : 0.0f;
}

void surface_quad(Game g, Ptr<WorldWork> w, Ptr<const Vec4> camera) {
  const f32 h = camera->y;
  const f32 t1 =
      world_object_band_factor(h, w->altitude_band[0] * kWorldAltitudeScale, w->altitude_band[1] * kWorldAltitudeScale);
  const f32 elevation = (w->sun_elevation[0] * t1 + (kWorldOne - t1) * w->sun_elevation[1]) * kWorldAngleUnit;
  const f32 t2 = kWorldOne - world_object_band_factor(h, w->fog_distances[0] * kWorldAltitudeScale,
                                                      w->fog_distances[1] * kWorldAltitudeScale);
  GuestFrame f(g);
  const Ptr<Vec4> c = f.alloc<Vec4>();
  *c = Vec4{w->surface_colour[0] * t2, w->surface_colour[1] * t2, w->surface_colour[2] * t2, kWorldSurfaceAlpha};
  const SurfaceQuadP q = g_SurfaceQuad.ptr();
  q->heading = *w->sun_azimuth * kWorldAngleUnit;
  q->elevation = elevation;
  q->length = *w->surface_length;
  q->distance = w->fog_distances[1];
  q->colour = Color_PackRgba(g, c);
  Terrain_DrawSurfaceQuad(g, q, camera);
}

void surface_and_sea(Game g, Ptr<WorldWork> w, Ptr<const Vec4> camera) {
  if ((*w->sun_flags & kWorldSunFlagSurfaceQuad) != 0) surface_quad(g, w, camera);
  Terrain_CullTiles(g, g_TerrainDraw.ptr(), camera);
  Terrain_DrawSea(g, g_TerrainDraw.ptr(), camera);
}

void tiles(Game g, Ptr<const Vec4> camera) {
  Gfx_CopyVramRect(g, g_Gfx.ptr());
  const s32 clip = Replay_IsPlaying(g) != 0 || Scene_IsActive(g) != 0 ? 1 : 0;
  Terrain_DrawTiles(g, g_TerrainDraw.ptr(), camera, clip);
}

void tile_objects(Game g, Ptr<const Vec4> camera) {
  Terrain_DrawTileObjects(g, g_TerrainDraw.ptr(), g_TileObjectDraw.ptr());
  Terrain_FillSeaDepth(g, g_TerrainDraw.ptr(), camera);
}

// The overlay's colour texels in the game heap, written once.
u32 overlay_texels(Game g) {
  if (*g_WorldOverlayTexels != 0) return *g_WorldOverlayTexels;
  constexpr u32 kBytes = kWorldOverlaySets * kWorldOverlayLayers * kWorldOverlayTexelStride;
  const u32 block = libc::memalign(g, 16, kBytes).addr();
  if (block == 0) game_fail(g, "no overlay texels of %u bytes", kBytes);
  guest_fill(block, 0, kBytes, kBytes);
  for (s32 k = 0; k < kWorldOverlaySets; ++k)
    for (s32 i = 0; i < kWorldOverlayLayers; ++i)
      store<u32>(block + static_cast<u32>(k * kWorldOverlayLayers + i) * kWorldOverlayTexelStride,
                 k_WorldOverlaySets[k].colour[i]);
  *g_WorldOverlayTexels = block;
  return block;
}

// Layers of the sky's horizon drawn over the pixels the terrain marked in the stencil, each a
// flat colour at its own depth bias.
void overlay(Game g, Ptr<WorldWork> w) {
  const u32 flags = *w->overlay_flags;
  // No horizon recorded yet (no sky has drawn): nothing to call.
  if ((flags & kWorldOverlayEnabled) == 0 || *g_SkyHorizonList == 0) return;
  const u32 texels = overlay_texels(g);
  const GeListP list = ge_current_list();
  GeList_Disable(g, list, kGeStateLighting);
  GeList_Disable(g, list, kGeStateFog);
  GeTerrain_FrontFace(g, list, 1);
  GeList_StencilOp(g, list, 0, 0, 0);
  GeTerrain_StencilFunc(g, list, 2, 255, 255);
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 2, 7);
  GeList_Enable(g, list, kGeStateTexture);
  GeList_TexMode(g, list, 3, 0, 0, 0);
  const s32 k = static_cast<s32>(flags & kWorldOverlaySetMask);
  const WorldOverlaySet& set = k_WorldOverlaySets[k];
  for (s32 i = 0; i < set.layers; ++i) {
    const s32 bias =
        (flags & kWorldOverlayReversed) != 0 ? kWorldOverlayBiasTop - set.bias[set.layers - 1 - i] : set.bias[i];
    Gfx_SetDepthRange(g, list, bias, 1);
    GeList_TexImage(g, list, 0, 1, 1, 16,
                    texels + static_cast<u32>(k * kWorldOverlayLayers + i) * kWorldOverlayTexelStride);
    GeList_Call(g, list, *g_SkyHorizonList);
  }
  GeTerrain_StencilFunc(g, list, 1, 255, 255);
  GeList_StencilOp(g, list, 0, 0, 2);
  GeTerrain_FrontFace(g, list, 0);
  GeList_Enable(g, list, kGeStateFog);
  Gfx_SetDepthRange(g, list, 0, 1);
}

void offscreen_tiles(Game g, Ptr<const Vec4> camera) {
  GeList_DrawBuffer(g, ge_current_list(), kWorldBufferFormat, kWorldOffscreenBuffer, kWorldBufferWidth);
  Terrain_DrawTiles(g, g_TerrainDraw.ptr(), camera, 1);
}

void buffer_restore(Game g) {
  GeList_DrawBuffer(g, ge_current_list(), kWorldBufferFormat, *g_gfxBufferIndex != 0 ? kWorldFrameBuffer1 : 0,
                    kWorldBufferWidth);
  Terrain_DrawScreenCopy(g, g_TerrainDraw.ptr());
}

// The camera's position for the passes that need it; none without an active camera.
Ptr<const Vec4> camera_position(Game g) {
  const ObjectP camera = Camera_GetActive(g);
  return camera ? Ptr<const Vec4>(camera.at(&GameObject::pos).addr()) : Ptr<const Vec4>();
}

}  // namespace

GAME_BODY(Terrain_WorldHandler, s32, ObjectP o, u8 msg, u32 arg) {
  (void)arg;
  if (msg >= kWorldMessages) return 0;
  const Ptr<WorldWork> w = world_work(o);
  switch (msg) {
    case MSG_CREATE: world_object_create(g, o); return 0;
    case MSG_DESTROY: world_object_destroy(g); return 0;
    case kWorldMsgStream:
      Terrain_UpdateTileWindow(g);
      Terrain_AdvanceSeaScroll(g, g_TerrainDraw.ptr());
      return 0;
    case kWorldMsgSeaColour:
      if (*g_StageRefreshFlag != 0) pack_sea_colour(w);
      return 0;
    default: break;
  }
  // The passes that draw around the camera: nothing without one. The overlay and the buffer
  // restore go with them: the overlay calls the horizon the sky records only while a camera is
  // active, and the restore draws back the screen copy that the tile passes make, so without a
  // camera it would lay the picture of an earlier frame over this one.
  const Ptr<const Vec4> camera = camera_position(g);
  if (!camera) return 0;
  switch (msg) {
    case kWorldMsgSurfaceAndSea: surface_and_sea(g, w, camera); break;
    case kWorldMsgTiles: tiles(g, camera); break;
    case kWorldMsgTileObjects:
    case kWorldMsgOffscreenTileObjects: tile_objects(g, camera); break;
    case kWorldMsgOverlay: overlay(g, w); break;
    case kWorldMsgOffscreenTiles: offscreen_tiles(g, camera); break;
    case kWorldMsgBufferRestore: buffer_restore(g); break;
    default: break;
  }
  return 0;
}
