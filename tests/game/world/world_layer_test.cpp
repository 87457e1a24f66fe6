// The world-layer object: creation of the placements, the near list, the two draw passes over
// fakes of the two paths, the far path's words and the near path's clipping, the handler's
// messages and the texture set-up.
#include "game/engine/math/color.h"
#include "game/engine/model/model_objects.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/objects/polygon_clip.h"
#include "game/gfx/frame/list_slots.h"
#include "game/world/terrain.h"
#include "game/world/tile_objects.h"
#include "game/world/world_layer.h"
#include "tests/game/effects/fx_fixture.h"
#include "tests/support/registration.h"

namespace {

// The guest blocks must not overlap. The set takes 0x2000 bytes from here, because plant_set
// clears that much, and the storage fake clears 0x120 bytes at kLayerStorage.
constexpr u32 kLayerSet = 0x09D00000;
constexpr u32 kLayerObject = 0x09D10000;
constexpr u32 kLayerCamera = 0x09D10200;
constexpr u32 kLayerStorage = 0x09D10400;
constexpr u32 kLayerFrameMem = 0x09D20000;
constexpr u32 kLayerSpacing = 3000;

// Drives the real layer handler over a planted set, camera and storage. The services it calls are
// replaced by fakes that append a line to trace, so a test checks calls and their order as
// strings, and reads the words written to the current GE list separately. The fakes capture this,
// so a test can change set_found, storage_ok or tile_objects after SetUp and the next call sees
// it.
class WorldLayerTest : public FxDraw {
 protected:
  void SetUp() override {
    FxDraw::SetUp();
    list_slots(0);
    fake_draw_calls();
    *g_ActiveCamera = ObjectP(kLayerCamera);
    // Tile origin 1 has x 100, so the camera stands at x 9100, exactly over placement 3 (100 + 3 *
    // 3000). Placements 2 and 4 are then 3000 away, 1 and 5 are 6000 away.
    camera(9000, 10);
    g_TileOrigins[1]->x = 100.0f, g_TileOrigins[1]->z = 200.0f;
    plant_set(10);
    m.fake(Model_GetResByName, [this](Game, ObjectP, Ptr<const char> name) -> u32 {
      return set_found && m.peek_str(name.addr()) == "WORLDLAYER.BIN" ? kLayerSet : 0;
    });
    // The storage is zeroed at each creation, so nothing from an earlier one in the same test
    // survives. With storage_ok false the handler gets a null object.
    m.fake(Obj_CreatePassive, [this](Game, ObjectP) {
      for (u32 a = 0; a < 0x120; a += 4) m.poke<u32>(kLayerStorage + a, 0);
      return storage_ok ? ObjectP(kLayerStorage) : ObjectP{};
    });
    m.fake(Obj_DestroyPassive, [this](Game, ObjectP o) { trace.push_back("destroy passive " + hex(o.addr())); });
    m.fake(Obj_SetState, [this](Game, ObjectP, u8 s) { trace.push_back("state " + std::to_string(s)); });
    m.fake(Obj_SetSubtype, [this](Game, ObjectP, u32 s) { trace.push_back("subtype " + std::to_string(s)); });
    m.fake(Obj_RequestPostUpdate, [this](Game, ObjectP) { trace.push_back("post update"); });
    m.fake(Terrain_SetTileObjectState, [this](Game, TileObjectDrawP) {
      trace.push_back("tile object state");
      return tile_objects;
    });
    m.fake(Gfx_SetDepthRange, [this](Game, GeListP, s32 o, s32 f) {
      trace.push_back("depth " + std::to_string(o) + " " + std::to_string(f));
    });
    // Red is the lowest byte and alpha the highest, so a planted colour of 0xFF000000 | v becomes
    // alpha 1.0 and red v / 255.
    m.fake(Color_ToFloat4, [](Game, Vec4P out, u32 c) {
      *out = Vec4{static_cast<f32>(c & 0xFF) / 255, static_cast<f32>(c >> 8 & 0xFF) / 255,
                  static_cast<f32>(c >> 16 & 0xFF) / 255, static_cast<f32>(c >> 24) / 255};
    });
    // Each allocation returns the same block, so a later fan overwrites an earlier one and a test
    // can read back only the last.
    m.fake(FrameMem_Alloc, [this](Game, s32 size, s32 align) {
      trace.push_back("alloc " + std::to_string(size) + " " + std::to_string(align));
      return kLayerFrameMem;
    });
  }
  static std::string hex(u32 v) {
    char b[16];
    std::snprintf(b, sizeof b, "%x", v);
    return b;
  }
  // x is measured from the tile origin's x of 100, while y is absolute. z equals the tile's 200,
  // so the z distance to each placement is zero.
  void camera(f32 x, f32 y) { ObjectP(kLayerCamera)->pos = Vec4{100 + x, y, 200, 0}; }

  // n placements on tile type 1, 3000 apart along x at height 50; even ones show element 0
  // (shape A: a triangle and a quad), odd ones element 1 (shape B: two quads, lifted by 5).
  void plant_set(s32 n) {
    // Clearing first lets a test plant again with another count without leftovers from the first
    // set.
    for (u32 a = 0; a < 0x2000; a += 4) m.poke<u32>(kLayerSet + a, 0);
    m.poke<s16>(kLayerSet + 4, static_cast<s16>(n));
    m.poke<u16>(kLayerSet + 18, 0x600);
    m.poke<u32>(kLayerSet + 28, 0x1000);
    for (s32 i = 0; i < n; ++i) {
      // Records of 32 bytes follow a 32-byte header. Fourteen of them end at 0x1E0, below the
      // index lists at 0x580, which in turn must stay below the elements at 0x600.
      const u32 p = kLayerSet + 32 + 32 * static_cast<u32>(i);
      m.poke<s8>(p + 2, 1);
      m.poke<f32>(p + 4, static_cast<f32>(kLayerSpacing * i));
      m.poke<f32>(p + 8, 50.0f);
      // A placement holds the offset, from the set's start, of a list of u16 element indices. Here
      // each list has one entry, i % 2, so placement 5 shows element 1, at 0x620.
      m.poke<u32>(p + 20, 0x580 + 2 * static_cast<u32>(i));
      m.poke<u16>(kLayerSet + 0x580 + 2 * static_cast<u32>(i), static_cast<u16>(i % 2));
    }
    m.poke<u32>(kLayerSet + 0x600 + 12, 0x800);  // element 0: shape A
    m.poke<u32>(kLayerSet + 0x620 + 12, 0x840);  // element 1: shape B
    m.poke<f32>(kLayerSet + 0x620 + 4, 2.0f);    // element 1 lifted by 2
    m.poke<u32>(kLayerSet + 0x800, 0);           // A: a triangle and a quad
    m.poke<u16>(kLayerSet + 0x804, 1), m.poke<u16>(kLayerSet + 0x806, 1);
    // 140 is a byte offset into the vertices: 7 records of 20 bytes. Shape B therefore starts at
    // 0x1000 + 0x8C, the 9d0108c seen in the far traces.
    m.poke<u32>(kLayerSet + 0x840, 140);  // B: two quads from vertex 7
    m.poke<u16>(kLayerSet + 0x844, 0), m.poke<u16>(kLayerSet + 0x846, 2);
    m.poke<f32>(kLayerSet + 0x840 + 36, 3.0f);  // B lifted by 3
    // The vertex number goes into every field but y (x is v, z is -v, the colour's low byte is v),
    // so a value found in the output tells which vertex it came from. Shape A uses 0 to 6 and
    // shape B 7 to 14.
    for (u32 v = 0; v < 16; ++v) {
      const u32 at = kLayerSet + 0x1000 + 20 * v;
      m.poke<u16>(at, static_cast<u16>(0x100 * v));
      m.poke<u16>(at + 2, static_cast<u16>(0x200 * v));
      m.poke<u32>(at + 4, 0xFF000000 | v);
      m.poke<f32>(at + 8, static_cast<f32>(v));
      m.poke<f32>(at + 12, 0.0f);
      m.poke<f32>(at + 16, static_cast<f32>(-static_cast<s32>(v)));
    }
  }

  ObjectP layer() const { return ObjectP(kLayerObject); }
  WorldLayerWorkP work() const { return world_layer_work(layer()); }
  s32 send(u8 msg) { return WorldLayer_Handler(g(), layer(), msg, 0); }
  // The near list is filled on the post-update message, not at creation, so both are needed before
  // drawing. Clearing the trace leaves only what the test itself causes.
  void create_and_choose() {
    send(MSG_CREATE);
    send(MSG_POST_UPDATE);
    trace.clear();
  }
  std::vector<s32> near_list() const {
    std::vector<s32> out;
    for (s32 j = 0; j < 8; ++j) out.push_back(work()->near[j]);
    return out;
  }
  // The two paths recorded: "far i" by the matrix's x, "near i".
  void fake_paths() {
    // The matrix is relative to the camera, so x is 3000 * i - 9000 and the sum undoes it:
    // placement 5 gives (6000 + 9000) / 3000 = 5. The index is right only for the default camera x
    // and spacing. The last two digits are the triangle and quad counts.
    m.fake(WorldLayer_DrawMesh, [this](Game, MtxP matrix, u32 vertices, s32 t, s32 q) {
      const s32 i = static_cast<s32>((matrix->m[3][0] + 9000) / kLayerSpacing);
      trace.push_back("far " + std::to_string(i) + " " + hex(vertices) + " " + std::to_string(t) + std::to_string(q));
    });
    m.fake(WorldLayer_DrawClipped, [this](Game, ObjectP, s32 i) { trace.push_back("near " + std::to_string(i)); });
  }
  // Reads from a saved write pointer up to the present one, so from must be taken just before the
  // call under test.
  std::vector<u32> words_from(u32 from) const {
    std::vector<u32> out;
    for (u32 a = from; a < ge_current_list()->writePtr; a += 4) out.push_back(m.peek<u32>(a));
    return out;
  }

  bool set_found = true, storage_ok = true;
  s32 tile_objects = 1;
};

TEST_F(WorldLayerTest, CreationPlacesEachPlacementFromItsTileOrigin) {
  send(MSG_CREATE);
  EXPECT_EQ(trace, (std::vector<std::string>{"subtype 4"}));
  EXPECT_EQ(work()->set, kLayerSet);
  EXPECT_EQ(work()->count, 10);
  const Ptr<Vec4> positions(kLayerStorage + 32);
  EXPECT_EQ(positions[0], (Vec4{100, 50, 200, kWorldLayerPointW}));
  // The height is the sum of three lifts: the placement's 50, the element's 2 and the shape's 3.
  EXPECT_EQ(positions[3], (Vec4{100 + 9000, 50 + 2 + 3, 200, kWorldLayerPointW}));
  // Twelve positions of 16 bytes take 192 bytes after the first 32. The element addresses follow,
  // 4 bytes each, so + 12 is placement 3's.
  EXPECT_EQ(m.peek<u32>(kLayerStorage + 32 + 192 + 12), kLayerSet + 0x620);
  EXPECT_EQ(WorldLayer_GetElement(g(), layer(), 4), kLayerSet + 0x600);
  EXPECT_EQ(WorldLayer_GetElement(g(), layer(), 5), kLayerSet + 0x620);
}

TEST_F(WorldLayerTest, WithoutItsSetOrItsStorageTheObjectEndsItself) {
  // Each round breaks one condition. In both, "state 2" is the only call, so the subtype is not
  // set on a layer that failed to create.
  for (auto [found, storage] : {std::pair{false, true}, {true, false}}) {
    set_found = found, storage_ok = storage;
    trace.clear();
    send(MSG_CREATE);
    EXPECT_EQ(trace, (std::vector<std::string>{"state 2"})) << found << storage;
  }
}

TEST_F(WorldLayerTest, ThreeNearAmongTenDrawSevenFarAndThreeClipped) {
  fake_paths();
  send(MSG_CREATE);
  EXPECT_EQ(send(MSG_UPDATE), 0);
  EXPECT_EQ(trace.back(), "post update");
  send(MSG_POST_UPDATE);
  EXPECT_EQ(near_list(), (std::vector<s32>{2, 3, 4, -1, -1, -1, -1, -1}));
  trace.clear();
  const u32 from = ge_current_list()->writePtr;
  send(kWorldLayerMsgMainDraw);
  // The far placements are all drawn before the near ones, each group in index order, whatever the
  // order of distance.
  EXPECT_EQ(trace, (std::vector<std::string>{"tile object state", "far 0 9d01000 11", "far 1 9d0108c 02",
                                             "far 5 9d0108c 02", "far 6 9d01000 11", "far 7 9d0108c 02",
                                             "far 8 9d01000 11", "far 9 9d0108c 02", "near 2", "near 3", "near 4"}));
  // Both paths are faked here, so these words are the handler's own: a vertex type and a 0x9B word
  // before each group, with the 0x9B argument going from 0 to 1.
  const std::vector<u32> words = words_from(from);
  EXPECT_EQ(words[0], kWorldLayerFarVertexType);
  EXPECT_EQ(words[1], 0x9B000000u);
  EXPECT_EQ(words[2], kWorldLayerNearVertexType);
  EXPECT_EQ(words[3], 0x9B000001u);
  EXPECT_EQ(words.back(), 0x9B000001u);
  trace.clear();
  send(kWorldLayerMsgNearDraw);
  // The near pass draws only the near list, between a depth offset of 1 and its return to 0.
  EXPECT_EQ(trace, (std::vector<std::string>{"tile object state", "depth 1 -12", "near 2", "near 3", "near 4",
                                             "depth 0 -12"}));
}

TEST_F(WorldLayerTest, AboveTheNearHeightEveryPlacementIsFar) {
  fake_paths();
  camera(9000, kWorldLayerNearHeight + 1);
  create_and_choose();
  EXPECT_EQ(near_list(), std::vector<s32>(8, -1));
  send(kWorldLayerMsgMainDraw);
  // One tile object state call and ten far draws.
  EXPECT_EQ(trace.size(), 11u);
  EXPECT_EQ(trace.back(), "far 9 9d0108c 02");
  trace.clear();
  send(kWorldLayerMsgNearDraw);
  // With an empty near list the depth range is still set and put back.
  EXPECT_EQ(trace, (std::vector<std::string>{"tile object state", "depth 1 -12", "depth 0 -12"}));
}

// A stage without tile objects: both passes stop at their first step.
TEST_F(WorldLayerTest, WithoutTileObjectsNothingIsDrawn) {
  fake_paths();
  tile_objects = 0;
  create_and_choose();
  const u32 from = ge_current_list()->writePtr;
  send(kWorldLayerMsgMainDraw);
  send(kWorldLayerMsgNearDraw);
  EXPECT_EQ(trace, (std::vector<std::string>{"tile object state", "tile object state"}));
  EXPECT_TRUE(words_from(from).empty());
}

// Fourteen placements use the storage's first twelve; ten near use the near list's eight.
TEST_F(WorldLayerTest, TheStorageHoldsTwelveAndTheNearListEight) {
  fake_paths();
  plant_set(14);
  // Placements 100 apart put all twelve kept ones within 1100 of the camera, nearer than the 3000
  // that counts as near elsewhere. Numbers 8 to 11 find the list full and are drawn far instead of
  // being dropped.
  for (s32 i = 0; i < 14; ++i) m.poke<f32>(kLayerSet + 32 + 32 * static_cast<u32>(i) + 4, 100.0f * i);
  camera(0, 10);
  create_and_choose();
  EXPECT_EQ(work()->count, 12);
  EXPECT_EQ(near_list(), (std::vector<s32>{0, 1, 2, 3, 4, 5, 6, 7}));
  send(kWorldLayerMsgMainDraw);
  // Only the number of calls is checked, since the far fake's index does not hold for this
  // spacing.
  EXPECT_EQ(trace.size(), 1u + 4 + 8);  // the state, far 8 to 11, near 0 to 7
}

TEST_F(WorldLayerTest, TheFarPathEmitsTheMatrixAndThePrimitives) {
  create_and_choose();
  GuestFrame f(g());
  const MtxP mtx = f.alloc<Mtx>();
  WorldLayer_BuildMatrix(g(), mtx, layer(), 5);
  // Placement 5 is at x 15100 and the camera at 9100. The tile origin's 100 cancels out, leaving
  // 6000.
  EXPECT_EQ(mtx->m[3][0], 15000.0f - 9000.0f);
  EXPECT_EQ(mtx->m[3][1], 55.0f - 10.0f);
  EXPECT_EQ(mtx->m[0][0], 1.0f);
  // In a primitive word the low half is the vertex count and the next byte the kind: 0x04030003
  // draws three vertices as triangles, 0x04050004 a fan of four, one per quad.
  for (auto [t, q, prims] :
       {std::tuple{1, 1, std::vector<u32>{0x04030003, 0x04050004}}, {0, 2, std::vector<u32>{0x04050004, 0x04050004}}}) {
    const u32 from = ge_current_list()->writePtr;
    WorldLayer_DrawMesh(g(), mtx, 0x09D01234, t, q);
    std::vector<u32> tail;
    const std::vector<u32> words = words_from(from);
    // Keeps only the base, vertex address and primitive words, as the matrix words are not under
    // test here.
    for (u32 w : words)
      if (w >> 24 == 0x10 || w >> 24 == 0x01 || w >> 24 == 0x04) tail.push_back(w);
    // The vertex address is split over two words: 0x10090000 carries the top byte 0x09 and
    // 0x01D01234 the low 24 bits.
    std::vector<u32> expected{0x10090000, 0x01D01234};
    expected.insert(expected.end(), prims.begin(), prims.end());
    EXPECT_EQ(tail, expected) << t << q;
    EXPECT_EQ(words.front() >> 24, 0x3Au);  // the world matrix first
  }
}

// The near path feeds each triangle reversed, relative to the camera, to the clipper; a quad is
// two triangles. What the clipper leaves is one fan in the frame's memory.
TEST_F(WorldLayerTest, TheNearPathClipsEachTriangleAndEmitsWhatIsLeft) {
  create_and_choose();
  std::vector<std::vector<f32>> fed;
  s32 left = 3;
  m.fake(Model_ClipMesh, [&](Game, Ptr<Vec4> pos, Ptr<Vec4> tex, Ptr<Vec4> colour, s32 n, u32 mask, s32 set) {
    EXPECT_EQ(n, 3);
    EXPECT_EQ(mask, 0x3Fu);
    EXPECT_EQ(set, 1);
    fed.push_back({pos[0].x, pos[1].x, pos[2].x, pos[0].w, tex[0].x, colour[0].w});
    // The clipper works in place, so its result goes back into the arrays it was given. For five
    // left, slots 3 and 4 must be filled, as the caller reads them for the fan.
    if (left == 5) pos[3] = pos[4] = pos[0], tex[3] = tex[4] = tex[0], colour[3] = colour[4] = colour[0];
    return left;
  });
  // Placement 3 (shape B: two quads from vertex 7) sits at x 9100 + 0, the camera at 9100.
  u32 from = ge_current_list()->writePtr;
  WorldLayer_DrawClipped(g(), layer(), 3);
  ASSERT_EQ(fed.size(), 4u);
  const f32 uv = 0x100 * 9 * kWorldLayerUvFactor;
  // The placement's x minus the camera's is 0, so each x is the plain vertex number. Quad 7, 8, 9,
  // 10 splits into 7, 8, 9 and 7, 9, 10, which arrive reversed as 9, 8, 7 and 10, 9, 7.
  EXPECT_EQ(fed[0], (std::vector<f32>{9, 8, 7, kWorldLayerClipW, uv, 1.0f}));
  EXPECT_EQ(fed[1], (std::vector<f32>{10, 9, 7, kWorldLayerClipW, 0x100 * 10 * kWorldLayerUvFactor, 1.0f}));
  EXPECT_EQ(fed[2], (std::vector<f32>{13, 12, 11, kWorldLayerClipW, 0x100 * 13 * kWorldLayerUvFactor, 1.0f}));
  // Three vertices of 24 bytes each, allocated once per surviving triangle.
  EXPECT_EQ(trace, (std::vector<std::string>{"alloc 72 16", "alloc 72 16", "alloc 72 16", "alloc 72 16"}));
  std::vector<u32> words = words_from(from);
  EXPECT_EQ(std::count(words.begin(), words.end(), 0x04050003u), 4);
  // The emitted texture coordinate is twice the one fed to the clipper. The colour follows at + 8
  // and the position at + 12, so + 20 is z.
  EXPECT_EQ(m.peek<f32>(kLayerFrameMem), 2.0f * 0x100 * 14 * kWorldLayerUvFactor);  // the last fed: 14, 13, 11
  EXPECT_EQ(m.peek<u32>(kLayerFrameMem + 8), 0xFF00000Eu);
  EXPECT_EQ(m.peek<f32>(kLayerFrameMem + 20), -14.0f);

  // Wholly outside: nothing allocated or emitted. Five left: one fan of five.
  for (auto [n, prims] : {std::pair{2, 0}, {5, 4}}) {
    // Fewer than three vertices make no triangle, so 2 gives no fan. With 5, each of the four
    // triangles gives one fan and one allocation.
    left = n;
    trace.clear();
    from = ge_current_list()->writePtr;
    WorldLayer_DrawClipped(g(), layer(), 3);
    words = words_from(from);
    EXPECT_EQ(std::count(words.begin(), words.end(), 0x04050000u | static_cast<u32>(n)), prims) << n;
    EXPECT_EQ(trace.size(), static_cast<size_t>(prims)) << n;
  }
}

TEST_F(WorldLayerTest, MessagesAbove20DoNothingAndDestroyFreesTheStorage) {
  create_and_choose();
  for (u8 msg : {u8{21}, u8{26}, u8{255}}) EXPECT_EQ(send(msg), 0);
  EXPECT_TRUE(trace.empty());
  // Destroy is sent twice but the storage is released once: the second message must find nothing
  // left to free.
  send(MSG_DESTROY);
  send(MSG_DESTROY);
  EXPECT_EQ(trace, (std::vector<std::string>{"destroy passive " + hex(kLayerStorage)}));
}

TEST_F(WorldLayerTest, TheTextureSetUp) {
  const u32 from = ge_current_list()->writePtr;
  WorldLayer_SetupTexture(g(), 42);
  EXPECT_EQ(trace, (std::vector<std::string>{"texture 42", "material 0 0"}));
  // Exactly three words are expected, so an extra state word from the set-up fails the test too.
  const std::vector<u32> words = words_from(from);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0], 0x17000000u);  // lighting off
  EXPECT_EQ(words[1], 0x9B000000u);
  EXPECT_EQ(words[2], kWorldLayerFarVertexType);
}

TEST_F(WorldLayerTest, FunctionsAreRegistered) {
  expect_functions_at({FUNCTION_AT(WorldLayer_Handler), FUNCTION_AT(WorldLayer_DrawMesh),
                       FUNCTION_AT(WorldLayer_DrawClipped), FUNCTION_AT(WorldLayer_SetupTexture),
                       FUNCTION_AT(WorldLayer_BuildMatrix), FUNCTION_AT(WorldLayer_GetElement)});
  EXPECT_EQ(GAME_FN_TYPE(WorldLayer_Handler)::addr, 0x088bbad8u);
  expect_data_at({{provisional::k_WorldLayerSetName, "k_WorldLayerSetName", 16}});
}

}  // namespace
