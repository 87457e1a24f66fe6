// The world object's data that the game reads by address, with no known place in the image: the
// stage resources' names and the defaults of a stage without its environment block (chosen
// values), written into guest memory before the game starts and at each test-machine reset.
#include "game/world/world_layer.h"
#include "game/world/world_object.h"

namespace {

constexpr void world_data_put(char (&field)[16], const char* text) {
  for (size_t i = 0; i < 15 && text[i] != 0; ++i) field[i] = text[i];
}

constexpr WorldResourceNames world_names() {
  WorldResourceNames n{};
  world_data_put(n.block_set, "TERRAIN.BLK");
  world_data_put(n.tile_map, "TILEMAP.MAP");
  world_data_put(n.cell_tex_table, "CELLTEX.TBL");
  world_data_put(n.palette, "TERRAIN.PAL");
  const char* texels[6] = {"TEXEL0.TEX", "TEXEL1.TEX", "TEXEL2.TEX", "TEXEL3.TEX", "TEXEL4.TEX", "TEXEL5.TEX"};
  for (s32 i = 0; i < 6; ++i) world_data_put(n.texels[i], texels[i]);
  const char* sea[3] = {"sea0", "sea1", "sea2"};
  for (s32 i = 0; i < 3; ++i) world_data_put(n.sea_textures[i], sea[i]);
  world_data_put(n.surface_texture, "surface");
  world_data_put(n.list_work, "WORLDLIST.BIN");
  world_data_put(n.object_set, "TILEOBJ.OBJ");
  const char* objects[3] = {"tileobj0", "tileobj1", "tileobj2"};
  for (s32 i = 0; i < 3; ++i) world_data_put(n.object_textures[i], objects[i]);
  world_data_put(n.target_table, "TGT.PMT");
  const char* targets[3] = {"target0", "target1", "target2"};
  for (s32 i = 0; i < 3; ++i) world_data_put(n.target_textures[i], targets[i]);
  world_data_put(n.ray_data, "TILERAY.BIN");
  return n;
}

// A calm grey-blue sea, no surface quad, a band and fog distances like the sky's defaults.
constexpr WorldDefaults world_defaults() {
  WorldDefaults d{};
  const f32 sea[3] = {0.20f, 0.30f, 0.45f};
  const f32 surface[3] = {0.60f, 0.60f, 0.60f};
  for (s32 i = 0; i < 3; ++i) d.sea_colour[i] = sea[i], d.surface_colour[i] = surface[i];
  d.sea_alpha = 0.5f;
  d.surface_length = 1000.0f;
  d.sun_elevation[0] = d.sun_elevation[1] = 45.0f;
  d.fog_distances[0] = 2000.0f;
  d.fog_distances[1] = 20000.0f;
  d.altitude_band[0] = 0.0f;
  d.altitude_band[1] = 10000.0f;
  d.sun_flags = 0;
  return d;
}

}  // namespace

PROVISIONAL_VALUE(k_WorldResourceNames, world_names());
PROVISIONAL_VALUE(g_WorldDefaults, world_defaults());
PROVISIONAL_STRING(k_WorldLayerSetName, "WORLDLAYER.BIN");
