// The world object over fakes of the drawing, the collision rewrite and the spawners: the
// creation's steps in order, a second creation on the same resources, a stage without terrain,
// without its environment block or without its optional layers; the per-frame bodies and the
// overlay pass's words; destroy; the handler's messages.
#include <algorithm>
#include <map>
#include <string>

#include "game/effects/trail.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/event_scene.h"
#include "game/libc/libc.h"
#include "game/player/player.h"
#include "game/sound/sources/sources.h"
#include "game/replay/replay_playback.h"
#include "game/world/sky.h"
#include "game/world/terrain_draw.h"
#include "game/world/tile_objects.h"
#include "game/world/world_object.h"
#include "tests/game/effects/fx_fixture.h"
#include "tests/support/registration.h"

namespace {

// Fixed addresses in the emulated memory. The four objects sit 0x200 apart, and the blocks from
// the environment onward start at least 0x10000 apart, so fills and copies made for one do not
// reach the next. The smaller resources, from 0x09A31000 to 0x09A3A000, lie between the block set
// and the object set.
constexpr u32 kWorldObj = 0x09A00000;
constexpr u32 kWorldCam = 0x09A00200;
constexpr u32 kWorldChildAObj = 0x09A00400;
constexpr u32 kWorldChildBObj = 0x09A00600;
constexpr u32 kWorldEnv = 0x09A10000;
constexpr u32 kWorldEntries = 0x09A20000;
constexpr u32 kWorldBlockSet = 0x09A30000;
constexpr u32 kWorldObjectSet = 0x09A40000;
constexpr u32 kWorldTargets = 0x09A50000;
constexpr u32 kWorldScratch = 0x09A60000;
constexpr u32 kWorldHeap = 0x09A70000;
constexpr u32 kWorldHorizon = 0x09A80000;
constexpr u32 kWorldLists = 0x09B00000;

// The handler runs for real against fakes, and a test watches it in three ways: the calls it
// makes, as text lines in the trace in call order; the command words it appends to the current
// display list; and the memory and globals it leaves changed. SetUp lays out a complete stage, so
// a test only removes or alters what it is about, before creation if creation reads it.
class WorldObjectTest : public FxDraw {
 protected:
  void SetUp() override {
    FxDraw::SetUp();
    list_slots(0);
    *g_ActiveCamera = ObjectP(kWorldCam);
    // The height of 50 is what the surface quad test's interpolation works from: 50 within a band
    // of 0 to 200 gives 0.25.
    ObjectP(kWorldCam)->pos = Vec4{100, 50, 200, 1};
    // The copies of the block, vertex and target data are expected from this address on. The test
    // of the memory limit moves it before creation.
    g_Gfx->vramWorkArea = kWorldScratch;
    fake_draw_calls();
    plant_resources();
    fake_world_calls();
  }

  // The stage: every drawing resource, the environment block, a block set of two blocks, an
  // object set of three vertices and a target table of two.
  void plant_resources() {
    // Large values are addresses of resource data; the small ones are texture numbers, chosen
    // distinct so a trace line shows which was passed. The tileobj1, target0 and target2 textures
    // are left out on purpose, so the expected texture triples are 21,0,23 and 0,32,0: a missing
    // texture becomes 0 and the others keep their places.
    const std::pair<const char*, u32> present[] = {
        {"TERRAIN.BLK", kWorldBlockSet},
        {"TILEMAP.MAP", 0x09A31000},
        {"CELLTEX.TBL", 0x09A32000},
        {"TERRAIN.PAL", 0x09A33000},
        {"TEXEL0.TEX", 0x09A34000},
        {"TEXEL1.TEX", 0x09A35000},
        {"TEXEL2.TEX", 0x09A36000},
        {"TEXEL3.TEX", 0x09A37000},
        {"TEXEL4.TEX", 0x09A38000},
        {"TEXEL5.TEX", 0x09A39000},
        {"sea0", 11},
        {"sea1", 12},
        {"sea2", 13},
        {"surface", 14},
        {"WORLDLIST.BIN", kWorldLists},
        {"TILEOBJ.OBJ", kWorldObjectSet},
        {"tileobj0", 21},
        {"tileobj2", 23},
        {"TGT.PMT", kWorldTargets},
        {"target1", 32},
        {"TILERAY.BIN", 0x09A3A000},
    };
    for (auto [name, data] : present) resources[name] = data;
    // With every field zero to begin with, a test that sets nothing has no surface quad and no
    // overlay, since both wait for flag bits in this block.
    for (u32 a = 0; a < sizeof(StageEnv); a += 4) m.poke<u32>(kWorldEnv + a, 0);
    const Ptr<StageEnv> e(kWorldEnv);
    // The third channel is negative to pin down how an out-of-range colour is packed: it is cut to
    // its low byte, not clamped to 0.
    e->sea_colour[0] = 1.0f, e->sea_colour[1] = 0.5f, e->sea_colour[2] = -1.0f;
    e->sea_alpha = 0.25f;
    // Each index gets its own pair, 1 and 0.5 up to 4 and 3.5, so the trace proves which layer
    // reads which: cells 0, sea 1, tile objects 2, targets 3.
    for (s32 k = 0; k < 4; ++k) e->tex_bias[k] = 1.0f + k, e->tex_slope[k] = 0.5f + k;
    // Fills each word with one repeated byte. The remainder by 251 keeps the factor below 256, so
    // no byte carries into the next. The object set and the targets use other multipliers, so a
    // copy taken from the wrong source would show.
    for (u32 a = 0; a < 0x400; a += 4) m.poke<u32>(kWorldBlockSet + a, 0x01010101 * (a / 4 % 251));
    // The header fields are written after the fill, which would otherwise overwrite them. Byte 0
    // is the prepared marker; zero means the set has not been prepared yet.
    m.poke<u8>(kWorldBlockSet, 0);
    // The block count. Two blocks make the 560 bytes that the creation test compares, so 280 bytes
    // each.
    m.poke<s16>(kWorldBlockSet + 8, 2);
    // The offset from the set's start to its first block; the copy is compared from here on.
    m.poke<u32>(kWorldBlockSet + 16, 32);
    for (u32 a = 0; a < 0x100; a += 4) m.poke<u32>(kWorldObjectSet + a, 0x02020202 * (a / 4));
    // Three vertices of 20 bytes, found through the offset 64 below, give 60 bytes to copy.
    m.poke<u16>(kWorldObjectSet + 6, 3);
    m.poke<u32>(kWorldObjectSet + 8, 64);
    for (u32 a = 0; a < 0x100; a += 4) m.poke<u32>(kWorldTargets + a, 0x03030303 * (a / 4));
    // Two entries of 20 bytes, starting at offset 32, give 40 bytes to copy.
    m.poke<u16>(kWorldTargets + 14, 2);
    m.poke<u32>(kWorldTargets + 28, 32);
  }

  // Registry entries are made as they are asked for.
  u32 entry(const std::string& name) {
    // A name that is not planted gives address 0, which the registry fake hands on as a null
    // entry.
    const auto it = resources.find(name);
    if (it == resources.end()) return 0;
    // Entries are 24 bytes, numbered by the name's place in the sorted map: TERRAIN.BLK comes
    // second, after CELLTEX.TBL, so it lies at 0x09A20018. Erasing a resource moves the later ones
    // down, which does no harm because an entry is written anew at each lookup.
    const u32 at = kWorldEntries + 24 * static_cast<u32>(std::distance(resources.begin(), it));
    m.poke_str(at, name);
    // The data word sits at offset 16, so a planted name has to fit in the 16 bytes before it, its
    // terminator included.
    m.poke<u32>(at + 16, it->second);
    return at;
  }
  std::string str(Ptr<const char> p) const { return m.peek_str(p.addr()); }
  // The %g format drops trailing zeros, so 1.0 is logged as "1" and 0.5 as "0.5"; the expected
  // trace lines rely on that.
  std::string f(f32 v) const {
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
  }

  // Most fakes only log a line with the arguments worth checking. The lookups and the replay and
  // scene queries log nothing, so the expected traces hold just the steps. A new call in the
  // handler needs a fake here, and a line in the exact traces if it logs.
  void fake_world_calls() {
    // The name is matched by its address, not its text, so only a lookup through
    // k_FxEnvironmentName itself finds the block.
    m.fake(Model_GetResByName, [this](Game, ObjectP, Ptr<const char> name) -> u32 {
      return name.addr() == k_FxEnvironmentName.addr() && env_found ? kWorldEnv : 0;
    });
    m.fake(CDI_FindByName, [this](Game, CdiRegistryP, Ptr<const char> name) { return CdiEntryP(entry(str(name))); });
    // Gives the resource's data directly, where the registry lookup above gives an entry that
    // points to it. Both read the same map, so erasing a name hides it from both.
    m.fake(Res_GetByName, [this](Game, Ptr<const char> name) -> u32 {
      const auto it = resources.find(str(name));
      return it == resources.end() ? 0 : it->second;
    });
    // Only the first and last texel banks and the first and third sea textures are logged, enough
    // to show that the arrays are filled in order. The fake also moves the scratch pointer on by
    // 0x100, and the later layers must log the moved value.
    m.fake(Terrain_InitDrawState, [this](Game, TerrainDrawStateP, u32 p, u32 blocks, u32 map, u32 cells, u32 pal,
                                         Ptr<const u32> texels, Ptr<const s32> sea, u32 colour, Ptr<u32> scratch) {
      trace.push_back("draw state " + hex(p) + " " + hex(blocks) + " " + hex(map) + " " + hex(cells) + " " + hex(pal) +
                      " " + hex(texels[0]) + " " + hex(texels[5]) + " sea " + std::to_string(sea[0]) +
                      std::to_string(sea[2]) + " " + hex(colour) + " " + hex(*scratch));
      *scratch += 0x100;
      return p + 0x1000;
    });
    m.fake(Terrain_InitSurfaceQuad, [this](Game, SurfaceQuadP, u32 p, u32 tex) {
      trace.push_back("surface quad " + hex(p) + " " + std::to_string(tex));
      // Each set-up fake returns its list address plus 0x1000. The addresses 9b00000, 9b01000,
      // 9b02000 and 9b03000 in the trace therefore prove that every step starts where the one
      // before it ended.
      return p + 0x1000;
    });
    m.fake(Terrain_ClearTileObjects, [this](Game, TileObjectDrawP) { trace.push_back("clear tile objects"); });
    m.fake(Terrain_InitTileObjects, [this](Game, TileObjectDrawP, u32 p, u32 set, Ptr<const u32> tex, u32 map,
                                           Ptr<u32> scratch) {
      trace.push_back("tile objects " + hex(p) + " " + hex(set) + " " + std::to_string(tex[0]) + "," +
                      std::to_string(tex[1]) + "," + std::to_string(tex[2]) + " " + hex(map) + " " + hex(*scratch));
      return p + 0x1000;
    });
    m.fake(Terrain_ClearTargetModels, [this](Game, TargetModelDrawP) { trace.push_back("clear targets"); });
    m.fake(Terrain_InitTargetModels,
           [this](Game, TargetModelDrawP, u32 p, u32 block, Ptr<const u32> tex, Ptr<u32> scratch) {
             trace.push_back("targets " + hex(p) + " " + hex(block) + " " + std::to_string(tex[0]) + "," +
                             std::to_string(tex[1]) + "," + std::to_string(tex[2]) + " " + hex(*scratch));
             return p + 0x1000;
           });
    m.fake(Fx_CreateWorldEffect, [this](Game) { trace.push_back("world effect"); });
    m.fake(Terrain_PrepareBlockPlanes, [this](Game) { trace.push_back("prepare blocks"); });
    m.fake(Terrain_PrepareObjectSet, [this](Game) { trace.push_back("prepare objects"); });
    m.fake(Terrain_PrepareTargetShapes, [this](Game) { trace.push_back("prepare targets"); });
    m.fake(Terrain_BuildTileOrigins, [this](Game) { trace.push_back("origins"); });
    m.fake(Terrain_InitTilePool, [this](Game) { trace.push_back("tile pool"); });
    m.fake(Terrain_SetCellTexParams, [this](Game, TerrainDrawStateP, f32 b, f32 s, u32 t) {
      trace.push_back("cell params " + f(b) + " " + f(s) + " " + std::to_string(t));
    });
    m.fake(Terrain_SetSeaTexParams, [this](Game, TerrainDrawStateP, f32 b, f32 s, u32 t) {
      trace.push_back("sea params " + f(b) + " " + f(s) + " " + std::to_string(t));
    });
    m.fake(Terrain_SetObjectTexParams, [this](Game, TileObjectDrawP, f32 b, f32 s, u32 t) {
      trace.push_back("object params " + f(b) + " " + f(s) + " " + std::to_string(t));
    });
    m.fake(Terrain_SetTargetTexParams, [this](Game, TargetModelDrawP, f32 b, f32 s, u32 t) {
      trace.push_back("target params " + f(b) + " " + f(s) + " " + std::to_string(t));
    });
    m.fake(Terrain_RebuildScreenCopyList, [this](Game, TerrainDrawStateP) { trace.push_back("screen copy list"); });
    m.fake(Obj_SetSubtype, [this](Game, ObjectP, u32 s) { trace.push_back("subtype " + std::to_string(s)); });
    m.fake(Obj_SetModelKind, [this](Game, ObjectP, u32 k) { trace.push_back("model kind " + std::to_string(k)); });
    m.fake(Terrain_SpawnChildA, [this](Game, ObjectP owner, s32 v) {
      trace.push_back("child A " + hex(owner.addr()) + " " + std::to_string(v));
      return ObjectP(child_a);
    });
    m.fake(Terrain_SpawnChildB, [this](Game, ObjectP owner, s32 v) {
      trace.push_back("child B " + hex(owner.addr()) + " " + std::to_string(v));
      return ObjectP(child_b);
    });
    // Position and rotation are printed side by side without a space, so "00" in a trace line
    // means that both pointers were null.
    m.fake(Obj_SpawnClass, [this](Game, s32 c, s16 sub, Ptr<Vec4> pos, Ptr<Vec4> rot, ObjectP owner, u32 user) {
      trace.push_back("spawn " + std::to_string(c) + " " + std::to_string(sub) + " " + hex(pos.addr()) +
                      hex(rot.addr()) + " " + hex(owner.addr()) + " " + std::to_string(user));
      return ObjectP{};
    });
    // Logs the world pointer as it stands at the call, which proves that it is set before the grid
    // is cleared.
    m.fake(Obj_GridClear, [this](Game) { trace.push_back("grid clear, world " + hex(*g_WorldObject)); });
    // Each frame.
    m.fake(Terrain_UpdateTileWindow, [this](Game) { trace.push_back("tile window"); });
    m.fake(Terrain_AdvanceSeaScroll, [this](Game, TerrainDrawStateP) { trace.push_back("sea scroll"); });
    // Logs the vector's address and not its values, so the tests can check that the camera's own
    // position field is passed and not a copy.
    m.fake(Terrain_CullTiles,
           [this](Game, TerrainDrawStateP, Ptr<const Vec4> c) { trace.push_back("cull " + hex(c.addr())); });
    m.fake(Terrain_DrawSea,
           [this](Game, TerrainDrawStateP, Ptr<const Vec4> c) { trace.push_back("sea " + hex(c.addr())); });
    m.fake(Terrain_DrawSurfaceQuad,
           [this](Game, SurfaceQuadP, Ptr<const Vec4> c) { trace.push_back("draw surface quad " + hex(c.addr())); });
    m.fake(Gfx_CopyVramRect, [this](Game, GfxStateP) { trace.push_back("copy frame"); });
    // The clip flag has to stay the last character of the line: the replay and event scene test
    // reads it from there.
    m.fake(Terrain_DrawTiles, [this](Game, TerrainDrawStateP, Ptr<const Vec4> c, s32 clip) {
      trace.push_back("tiles " + hex(c.addr()) + " clip " + std::to_string(clip));
    });
    m.fake(Terrain_DrawTileObjects,
           [this](Game, TerrainDrawStateP, TileObjectDrawP) { trace.push_back("draw tile objects"); });
    m.fake(Terrain_FillSeaDepth, [this](Game, TerrainDrawStateP, Ptr<const Vec4>) { trace.push_back("sea depth"); });
    m.fake(Terrain_DrawScreenCopy, [this](Game, TerrainDrawStateP) { trace.push_back("draw screen copy"); });
    m.fake(Replay_IsPlaying, [this](Game) { return replay; });
    m.fake(Scene_IsActive, [this](Game) { return scene; });
    m.fake(Obj_SetState,
           [this](Game, ObjectP o, u8 s) { trace.push_back("state " + hex(o.addr()) + " " + std::to_string(s)); });
    m.fake(Gfx_SetDepthRange, [this](Game, GeListP, s32 offset, s32 flag) {
      trace.push_back("depth " + std::to_string(offset) + " " + std::to_string(flag));
    });
    // A fixed address lets the overlay test work out where each texel must lie.
    m.fake(libc::memalign, [](Game, u32, u32) { return Ptr<void>(kWorldHeap); });
  }
  static std::string hex(u32 v) {
    char b[16];
    std::snprintf(b, sizeof b, "%x", v);
    return b;
  }

  ObjectP world() const { return ObjectP(kWorldObj); }
  Ptr<WorldWork> work() const { return world_work(world()); }
  // The world's work keeps pointers into this block, so a field changed after creation, such as
  // the sun flags, still reaches the frame passes. Values derived at creation, such as the packed
  // sea colour, do not follow by themselves.
  Ptr<StageEnv> env() const { return Ptr<StageEnv>(kWorldEnv); }
  s32 send(u8 msg) { return Terrain_WorldHandler(g(), world(), msg, 0); }
  // Clears the trace afterwards, so that a test sees only the calls of its own messages.
  void create() {
    send(MSG_CREATE);
    trace.clear();
  }
  // The words the current list received from `from` on.
  std::vector<u32> words_from(u32 from) const {
    std::vector<u32> out;
    // Stops before the write pointer, where the next word would go. The start must have been taken
    // from the same list, before the message was sent.
    for (u32 a = from; a < ge_current_list()->writePtr; a += 4) out.push_back(m.peek<u32>(a));
    return out;
  }
  static u32 count_word(const std::vector<u32>& words, u32 w) {
    return static_cast<u32>(std::count(words.begin(), words.end(), w));
  }

  // Sorted by name; the entry addresses are computed from that order.
  std::map<std::string, u32> resources;
  bool env_found = true;
  s32 replay = 0, scene = 0;
  // Setting these to 0 makes the spawn fakes return null, as when a spawn fails.
  u32 child_a = kWorldChildAObj, child_b = kWorldChildBObj;
};

// ---- creation ---------------------------------------------------------------------------

TEST_F(WorldObjectTest, CreationRunsItsStepsInOrderAndKeepsTheStagesResources) {
  // The alpha of 0.7 differs from the other channels to show that creation replaces the colour and
  // keeps the alpha.
  g_Gfx->frameClearColour = Vec4{0.3f, 0.3f, 0.3f, 0.7f};
  EXPECT_EQ(send(MSG_CREATE), 0);
  // Sea: 255, 127, −255 as its low byte 0x01, alpha 63.
  const std::string sea = "3f017fff";
  const std::string scratch = hex(kWorldScratch);
  // The whole vector is compared, so an extra, missing or moved step fails as well.
  EXPECT_EQ(trace,
            (std::vector<std::string>{
                "draw state 9b00000 9a30000 9a31000 9a32000 9a33000 9a34000 9a39000 sea 1113 " + sea + " " + scratch,
                "surface quad 9b01000 14",
                "clear tile objects",
                "tile objects 9b02000 9a40000 21,0,23 9a31000 " + hex(kWorldScratch + 0x100),
                "clear targets",
                "targets 9b03000 9a50000 0,32,0 " + hex(kWorldScratch + 0x100),
                "world effect",
                "prepare blocks",
                "prepare objects",
                "prepare targets",
                "origins",
                "tile pool",
                "cell params 1 0.5 1",
                "sea params 2 1.5 1",
                "object params 3 2.5 1",
                "target params 4 3.5 1",
                "screen copy list",
                "subtype 4",
                "model kind 0",
                "child A 9a00000 1",
                "child B 9a00000 1",
                "spawn 46 4 00 9a00000 0",
                "spawn 53 0 00 0 0",
                "spawn 50 0 00 0 0",
                "grid clear, world 9a00000",
            }));
  EXPECT_EQ(work()->sea_packed, 0x3F017FFFu);
  // The work points into the environment block itself and holds no copy of the colour.
  EXPECT_EQ(work()->sea_colour.addr(), kWorldEnv + 720);
  EXPECT_EQ(work()->overlay_flags.addr(), kWorldEnv + 3116);
  EXPECT_EQ(work()->tile_map, 0x09A31000u);
  EXPECT_EQ(*g_TileMap, 0x09A31000u);
  EXPECT_EQ(*g_TargetTable, kWorldTargets);
  EXPECT_EQ(*g_TileRayData, 0x09A3A000u);
  // The texture pointer table: four banks, the fifth and sixth in steps, row 3 the firsts.
  const u32 table[16] = {0x09A34000, 0x09A35000, 0x09A36000, 0x09A37000, 0x09A38000, 0x09A78000,
                         0x09AB8000, 0x09AF8000, 0x09A39000, 0x09A49000, 0x09A59000, 0x09A69000,
                         0x09A34000, 0x09A38000, 0x09A39000, 0x09A32000};
  // Entry 5 is 0x09A38000 + 0x40000 = 0x09A78000, and entry 9 is 0x09A39000 + 0x10000 =
  // 0x09A49000. The last entry is the CELLTEX.TBL data. Only the addresses are compared; the test
  // does not read through them.
  for (s32 i = 0; i < 16; ++i) EXPECT_EQ((*g_TerrainTexturePtrs)[i], table[i]) << i;
  // The copies as loaded, one after another from the scratch area's start, and the marker.
  EXPECT_EQ(*g_BlockCopy, kWorldScratch);
  // The offsets add up the earlier copies: 560 bytes of blocks, then 60 of vertices, which puts
  // the targets at 620.
  EXPECT_EQ(*g_ObjectVertexCopy, kWorldScratch + 560);
  EXPECT_EQ(*g_TargetVertexCopy, kWorldScratch + 620);
  // The sources can serve as the expected data because the prepare steps are fakes that leave them
  // as loaded.
  for (u32 a = 0; a < 560; a += 4) ASSERT_EQ(m.peek<u32>(kWorldScratch + a), m.peek<u32>(kWorldBlockSet + 32 + a));
  for (u32 a = 0; a < 60; a += 4)
    ASSERT_EQ(m.peek<u32>(kWorldScratch + 560 + a), m.peek<u32>(kWorldObjectSet + 64 + a));
  for (u32 a = 0; a < 40; a += 4) ASSERT_EQ(m.peek<u32>(kWorldScratch + 620 + a), m.peek<u32>(kWorldTargets + 32 + a));
  // The marker is written into the resource itself, so it outlasts the world object and is seen by
  // the next creation.
  EXPECT_EQ(m.peek<u8>(kWorldBlockSet), kTerrainPrepared);
  EXPECT_EQ(*g_WorldChildA, kWorldChildAObj);
  EXPECT_EQ(*g_WorldChildB, kWorldChildBObj);
  EXPECT_EQ(g_Gfx->frameClearColour, (Vec4{kWorldClearColour[0], kWorldClearColour[1], kWorldClearColour[2], 0.7f}));
  EXPECT_EQ(g_Gfx->baseColour.x, kWorldBaseColour);
  EXPECT_EQ(g_Gfx->baseColour.z, kWorldBaseColour);
}

// The marker of the first creation makes the second skip the drawing set-up and the rewrite,
// as it does for a stage whose block set comes marked; the rest runs again.
TEST_F(WorldObjectTest, ASecondCreationOnTheSameResourcesRewritesOnce) {
  send(MSG_CREATE);
  trace.clear();
  send(MSG_CREATE);
  // Looks for the text anywhere in a line, since some of these lines go on with arguments; the
  // kept steps below must match whole lines.
  for (const char* skipped : {"prepare blocks", "surface quad", "draw state", "clear tile objects"})
    for (const std::string& t : trace) EXPECT_EQ(t.find(skipped), std::string::npos) << t;
  for (const char* kept : {"world effect", "origins", "tile pool", "cell params 1 0.5 1", "target params 4 3.5 1",
                           "screen copy list", "child A 9a00000 1", "spawn 50 0 00 0 0", "grid clear, world 9a00000"})
    EXPECT_NE(std::find(trace.begin(), trace.end(), kept), trace.end()) << kept;
  EXPECT_EQ(*g_WorldObject, kWorldObj);
}

TEST_F(WorldObjectTest, AStageWithoutABlockSetHasNoTerrainToPrepare) {
  resources.erase("TERRAIN.BLK");
  send(MSG_CREATE);
  // Not even the two clearing steps run, so the world effect comes first.
  EXPECT_EQ(trace.front(), "world effect");
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "prepare blocks"), 0);
  EXPECT_EQ(*g_BlockSet, 0u);
  EXPECT_EQ(*g_WorldObject, kWorldObj);
}

// Without the environment block: the defaults, and zero biases, slopes and overlay flags.
TEST_F(WorldObjectTest, AStageWithoutItsEnvironmentBlockTakesTheDefaults) {
  env_found = false;
  send(MSG_CREATE);
  // The work's pointers lead to the defaults instead, so the frame passes need no separate case
  // for a missing block.
  EXPECT_EQ(work()->sea_colour.addr(), g_WorldDefaults.addr);
  EXPECT_EQ(*work()->sun_azimuth, 0.0f);
  EXPECT_EQ(*work()->overlay_flags, 0u);
  for (const char* t : {"cell params 0 0 1", "sea params 0 0 1", "object params 0 0 1", "target params 0 0 1"})
    EXPECT_NE(std::find(trace.begin(), trace.end(), t), trace.end()) << t;
  const Ptr<WorldDefaults> d = g_WorldDefaults.ptr();
  // Only the lowest byte is compared, which holds the first channel.
  EXPECT_EQ(work()->sea_packed & 0xFF, static_cast<u32>(d->sea_colour[0] * kWorldSeaColourScale));
  trace.clear();
  // With zero overlay flags the overlay must not write a single word, state commands included.
  const u32 before = ge_current_list()->writePtr;
  send(kWorldMsgOverlay);
  EXPECT_EQ(ge_current_list()->writePtr, before);
}

// Absent optional layers are cleared and not loaded; their texture parameters are not set.
TEST_F(WorldObjectTest, AbsentTileObjectsAndTargetsAreClearedOnly) {
  resources.erase("TILEOBJ.OBJ");
  resources.erase("TGT.PMT");
  send(MSG_CREATE);
  // Matches only at the start of a line, so "clear tile objects" and "prepare targets" do not
  // count as loading.
  for (const char* absent : {"tile objects ", "targets ", "object params", "target params"})
    for (const std::string& t : trace) EXPECT_NE(t.rfind(absent, 0), 0u) << t;
  EXPECT_NE(std::find(trace.begin(), trace.end(), "clear tile objects"), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "clear targets"), trace.end());
  EXPECT_EQ(*g_TargetTable, 0u);
}

// The scratch copies stop at the end of video memory.
TEST_F(WorldObjectTest, TheScratchCopiesStopAtTheEndOfVideoMemory) {
  // The blocks need 560 bytes and only 300 are left, so the copy is cut short in the middle of the
  // second block.
  const u32 at = kVideoMemoryEnd - 300;
  g_Gfx->vramWorkArea = at;
  send(MSG_CREATE);
  EXPECT_EQ(*g_BlockCopy, at);
  for (u32 a = 0; a < 300; a += 4) ASSERT_EQ(m.peek<u32>(at + a), m.peek<u32>(kWorldBlockSet + 32 + a));
  // A shortened copy does not stop creation: the set is still marked as prepared.
  EXPECT_EQ(m.peek<u8>(kWorldBlockSet), kTerrainPrepared);
}

// ---- each frame -------------------------------------------------------------------------

TEST_F(WorldObjectTest, TheFramesBodiesRunOnTheirMessages) {
  create();
  const std::string cam = hex(ObjectP(kWorldCam).at(&GameObject::pos).addr());
  struct Case {
    u8 msg;
    std::vector<std::string> trace;
  };
  // The off-screen tile pass always clips here, while the normal one does not because replay and
  // scene are both 0. The last two messages are accepted and do nothing.
  for (const Case& c : {
           Case{kWorldMsgStream, {"tile window", "sea scroll"}},
           Case{kWorldMsgSurfaceAndSea, {"cull " + cam, "sea " + cam}},
           Case{kWorldMsgTiles, {"copy frame", "tiles " + cam + " clip 0"}},
           Case{kWorldMsgTileObjects, {"draw tile objects", "sea depth"}},
           Case{kWorldMsgOffscreenTiles, {"tiles " + cam + " clip 1"}},
           Case{kWorldMsgOffscreenTileObjects, {"draw tile objects", "sea depth"}},
           Case{kWorldMsgBufferRestore, {"draw screen copy"}},
           Case{MSG_POST_UPDATE, {}},
           Case{MSG_DRAW10, {}},
       }) {
    trace.clear();
    EXPECT_EQ(send(c.msg), 0);
    EXPECT_EQ(trace, c.trace) << static_cast<int>(c.msg);
  }
}

TEST_F(WorldObjectTest, MessagesAbove23ReturnZeroAndDoNothing) {
  create();
  const u32 before = ge_current_list()->writePtr;
  // 24 is the first value past the limit and 255 the largest a u8 can hold. The argument is not
  // zero, to show that it changes nothing either.
  for (u8 msg : {u8{24}, u8{26}, u8{33}, u8{255}}) {
    EXPECT_EQ(Terrain_WorldHandler(g(), world(), msg, 0x1234), 0);
    EXPECT_TRUE(trace.empty()) << static_cast<int>(msg);
  }
  EXPECT_EQ(ge_current_list()->writePtr, before);
  EXPECT_EQ(*g_WorldObject, kWorldObj);
}

TEST_F(WorldObjectTest, TheTilePassClipsInAReplayOrAnEventScene) {
  create();
  // Either condition alone is enough: clip is 0 only when both are 0.
  for (auto [r, s, clip] : {std::tuple{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}) {
    replay = r, scene = s;
    trace.clear();
    send(kWorldMsgTiles);
    // Stops the test here if the count is wrong, because the next line indexes the second entry.
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[1].back() - '0', clip) << r << s;
  }
}

// The off-screen pass draws into the screen-copy area; the restore returns to the frame buffer.
TEST_F(WorldObjectTest, TheOffscreenPassAndTheRestoreSetTheDrawBuffer) {
  create();
  // The frame buffer pointer's word (command 0x9C) of each.
  const auto fbp = [&](u8 msg) {
    // Taken before the message is sent, so the words of earlier passes are not counted.
    const u32 from = ge_current_list()->writePtr;
    send(msg);
    std::vector<u32> fbps;
    for (u32 w : words_from(from))
      if (w >> 24 == 0x9C) fbps.push_back(w);
    return fbps;
  };
  // Comparing with a one-element vector also proves that the pointer is set exactly once. Its low
  // 24 bits carry the address, here 0x0CC000.
  EXPECT_EQ(fbp(kWorldMsgOffscreenTiles), std::vector<u32>{0x9C0CC000u});
  EXPECT_EQ(fbp(kWorldMsgBufferRestore), std::vector<u32>{0x9C000000u});
  *g_gfxBufferIndex = 1;
  // With buffer index 1 and the frame context copied again, the restore must go to 0x044000 and no
  // longer to 0.
  GeList_CopyFrameContext(g(), 0);
  EXPECT_EQ(fbp(kWorldMsgBufferRestore), std::vector<u32>{0x9C044000u});
}

TEST_F(WorldObjectTest, TheSurfaceQuadTakesItsParametersFromTheEnvironmentBlock) {
  const Ptr<StageEnv> e = env();
  e->altitude_band[0] = 0.0f, e->altitude_band[1] = 200.0f;  // camera y 50: t1 = 0.25
  e->fog_distances[0] = 0.0f, e->fog_distances[1] = 100.0f;  // t2 = 0.5
  // The second value is the low end: 10 + 0.25 × (90 − 10) = 30.
  e->sun_elevation[0] = 90.0f, e->sun_elevation[1] = 10.0f;  // 30 degrees
  e->sun_azimuth = 180.0f;
  e->surface_length = 777.0f;
  e->surface_colour[0] = 1.0f, e->surface_colour[1] = 0.5f, e->surface_colour[2] = 0.0f;
  create();
  // The quad is filled with recognisable values, so that a pass which leaves it alone can be told
  // from one which writes it. The texture, 5, must survive both.
  const SurfaceQuadP q = g_SurfaceQuad.ptr();
  *q = SurfaceQuad{5, 1.0f, 2.0f, 3.0f, 4.0f, 0x12345678};
  send(kWorldMsgSurfaceAndSea);  // the sun flags' bit 3 clear: the quad as it was
  EXPECT_EQ(q->heading, 1.0f);
  EXPECT_EQ(q->colour, 0x12345678u);
  EXPECT_EQ(trace.size(), 2u);

  e->sun_flags = kWorldSunFlagSurfaceQuad;
  trace.clear();
  send(kWorldMsgSurfaceAndSea);
  EXPECT_EQ(trace.front().rfind("draw surface quad", 0), 0u);
  // The quad's draw comes before the cull and the sea, which make up the other two lines.
  EXPECT_EQ(trace.size(), 3u);
  EXPECT_FLOAT_EQ(q->heading, 180.0f * kWorldAngleUnit);
  EXPECT_FLOAT_EQ(q->elevation, 30.0f * kWorldAngleUnit);
  EXPECT_EQ(q->length, 777.0f);
  EXPECT_EQ(q->distance, 100.0f);
  // The colour is scaled by t2: 1.0 × 0.5 × 255 = 127 (7F) and 0.5 × 0.5 × 255 = 63 (3F),
  // fractions cut off. The first channel is the lowest byte, and alpha stays 255.
  EXPECT_EQ(q->colour, 0xFF003F7Fu);  // 127, 63, 0, 255
  EXPECT_EQ(q->texture, 5u);

  // Equal ends give 0: the low elevation, and t2 = 1 (the full colour).
  e->altitude_band[1] = 0.0f;
  // Both ranges now run from 0 to 0, where a plain ratio would divide by zero.
  e->fog_distances[1] = 0.0f;
  send(kWorldMsgSurfaceAndSea);
  EXPECT_FLOAT_EQ(q->elevation, 10.0f * kWorldAngleUnit);
  EXPECT_EQ(q->colour, 0xFF007FFFu);
}

TEST_F(WorldObjectTest, TheSeaColourIsPackedAgainOnlyWithTheRefreshFlag) {
  create();
  // The third channel goes from −1 to 0.5, so only its byte may change, from 01 to 7F, and only
  // once the flag is set.
  env()->sea_colour[2] = 0.5f;
  send(kWorldMsgSeaColour);
  EXPECT_EQ(work()->sea_packed, 0x3F017FFFu);
  *g_StageRefreshFlag = 1;
  send(kWorldMsgSeaColour);
  EXPECT_EQ(work()->sea_packed, 0x3F7F7FFFu);
  EXPECT_TRUE(trace.empty());
}

// Set 3 reversed: four layers, biases from the top, each a texel of the heap block and a CALL of
// the horizon; then the stencil, face order, fog and depth bias restored.
TEST_F(WorldObjectTest, TheOverlayDrawsTheHorizonOverTheStencilledTerrain) {
  // The low bits pick the set; the two flags switch the overlay on and reverse its order.
  env()->overlay_flags = kWorldOverlayEnabled | kWorldOverlayReversed | 3;
  create();
  *g_SkyHorizonList = kWorldHorizon;
  const u32 from = ge_current_list()->writePtr;
  send(kWorldMsgOverlay);
  const std::vector<u32> words = words_from(from);
  // The last depth line puts the offset back to 0. Without it, whatever is drawn next would keep
  // the bias of the last layer.
  EXPECT_EQ(trace, (std::vector<std::string>{"material 2 7", "depth 192 1", "depth 224 1", "depth 240 1", "depth 248 1",
                                             "depth 0 1"}));
  // One CALL per layer; the command word carries the low 24 bits of the list's address.
  EXPECT_EQ(count_word(words, 0x0A000000 | (kWorldHorizon & 0xFFFFFF)), 4u);
  for (u32 i = 0; i < 4; ++i) {
    // Four texels of 16 bytes per set: set 3 starts at slot 12, so its first texel is at
    // 0x09A70000 + 0xC0.
    const u32 texel = kWorldHeap + (12 + i) * 16;
    EXPECT_EQ(count_word(words, 0xA0000000 | (texel & 0xFFFFFF)), 1u) << i;
    EXPECT_EQ(m.peek<u32>(texel), k_WorldOverlaySets[3].colour[i]);
  }
  // Gives the index of the first match, or the word count when there is none, so a missing stencil
  // word fails the comparison below too.
  const auto at = [&](u32 w) { return std::find(words.begin(), words.end(), w) - words.begin(); };
  EXPECT_LT(at(0xDCFFFF02), at(0x0A000000 | (kWorldHorizon & 0xFFFFFF)));  // stencil equal 255 first
  EXPECT_EQ(words.back() >> 24, 0x1Fu);                                    // fog back on
  EXPECT_EQ(count_word(words, 0xDCFFFF01), 1u);                            // stencil always again
  EXPECT_EQ(count_word(words, 0xDD020000), 1u);                            // keep, keep, replace
  // Either face order value is accepted; what matters is that it is written twice, once for the
  // overlay and once to put it back.
  EXPECT_EQ(count_word(words, 0x9B000000) + count_word(words, 0x9B000001), 2u);

  // Set 1 in order: its two biases as given.
  env()->overlay_flags = kWorldOverlayEnabled | 1;
  trace.clear();
  send(kWorldMsgOverlay);
  EXPECT_EQ(trace, (std::vector<std::string>{"material 2 7", "depth 16 1", "depth 32 1", "depth 0 1"}));
}

TEST_F(WorldObjectTest, DestroyEndsTheChildrenAndClearsTheWorld) {
  create();
  // The alpha of 0.5 must survive, as only the three colour channels go back to zero.
  g_Gfx->frameClearColour = Vec4{0.5f, 0.5f, 0.5f, 0.5f};
  send(MSG_DESTROY);
  EXPECT_EQ(trace, (std::vector<std::string>{"state 9a00400 2", "state 9a00600 2"}));
  EXPECT_EQ(*g_WorldChildA, 0u);
  EXPECT_EQ(*g_WorldChildB, 0u);
  EXPECT_EQ(*g_WorldObject, 0u);
  EXPECT_EQ(g_Gfx->frameClearColour, (Vec4{0, 0, 0, 0.5f}));
  // Children that failed to spawn are left alone.
  child_a = child_b = 0;
  // The spawns return null this time, so destroy must not send a state change through a null
  // child.
  create();
  send(MSG_DESTROY);
  EXPECT_TRUE(trace.empty());
}

// The overlay and the buffer restore wait for the camera too: the horizon they would call and
// the screen copy they would draw back are made only by the passes that need it.
TEST_F(WorldObjectTest, WithoutAnActiveCameraTheDrawingPassesDoNothing) {
  // The overlay is enabled and a horizon planted, so the missing camera is the only thing left
  // that can hold the passes back.
  env()->overlay_flags = kWorldOverlayEnabled;
  create();
  *g_SkyHorizonList = kWorldHorizon;
  *g_ActiveCamera = ObjectP{};
  const u32 from = ge_current_list()->writePtr;
  // The stream and sea colour messages are not in the list: this test makes no claim about them
  // without a camera.
  for (u8 msg : {kWorldMsgSurfaceAndSea, kWorldMsgTiles, kWorldMsgTileObjects, kWorldMsgOverlay,
                 kWorldMsgOffscreenTiles, kWorldMsgOffscreenTileObjects, kWorldMsgBufferRestore})
    send(msg);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(ge_current_list()->writePtr, from);
}

TEST_F(WorldObjectTest, WithoutARecordedHorizonTheOverlayCallsNothing) {
  env()->overlay_flags = kWorldOverlayEnabled;
  create();
  *g_SkyHorizonList = 0;
  // Here the camera is present, so only the zero list address can stop the overlay. It must stop
  // before its first state word, or the stencil and fog would be changed for nothing.
  const u32 from = ge_current_list()->writePtr;
  send(kWorldMsgOverlay);
  EXPECT_EQ(ge_current_list()->writePtr, from);
}

TEST_F(WorldObjectTest, TheHandlerAndItsDataAreRegistered) {
  expect_functions_at({FUNCTION_AT(Terrain_WorldHandler)});
  // Each row gives a datum's address, name and size in bytes, so a change to the layout of one of
  // them has to be made here as well.
  expect_data_at({{provisional::g_WorldChildA, "g_WorldChildA", 4},
                  {provisional::g_WorldChildB, "g_WorldChildB", 4},
                  {provisional::k_WorldResourceNames, "k_WorldResourceNames", 384},
                  {provisional::g_WorldDefaults, "g_WorldDefaults", 76},
                  {provisional::g_WorldOverlayTexels, "g_WorldOverlayTexels", 4}});
}

}  // namespace
