// The viewer billboard field: creation of the lattice and the sprites' fans, the strength over
// the altitude band, and the draw's ring, opacity, colours and dither presets.
#include <set>

#include "game/engine/math/random.h"
#include "tests/game/world/scenery_fixture.h"
#include "tests/support/registration.h"

namespace {

using namespace scenery_mem;

// Creation fills the lattice with random pairs, so the tests that draw first overwrite the sprites
// they count on with place().
class SceneryField : public SceneryTest {
 protected:
  void SetUp() override {
    // The base set-up zeroes the whole environment block, so it has to run before the values below
    // are written. Channels not set here stay 0, which is why green is absent from the expected
    // colours.
    SceneryTest::SetUp();
    const Ptr<StageEnv> e = env();
    e->altitude_band[0] = 0.0f, e->altitude_band[1] = 1000.0f;
    // Colour A is pure red and colour B pure blue, so a vertex colour shows directly how much of
    // each was mixed in.
    e->field_colour_a[0] = 1.0f;  // red
    e->field_colour_b[2] = 1.0f;  // blue
    e->field_ceiling = 500.0f;
    e->field_height_base = 100.0f;
    // The density is a fraction of the 128 sprites: 1/128 makes the draw consider sprite 0 alone.
    e->field_density = 1.0f / 128.0f;
    e->field_strength[0] = 0.8f, e->field_strength[1] = 0.4f;
    e->field_width = 1.0f;
    // The reference point follows the camera at half its rate: here 16 units off the origin.
    at(500.0f);
  }
  Ptr<SceneryFieldWork> work() const { return Ptr<SceneryFieldWork>(kObject + offsetof(GameObject, work)); }
  void send(u8 msg) { Scenery_FieldHandler(g(), object(), msg, 0); }
  // The reference point moves with the camera, so a test that changes the height keeps the same x
  // and z and thereby the same ring distances.
  void at(f32 y) {
    camera()->pos = Vec4{kFieldOrigin + 32, y, kFieldOrigin, 0};
    camera()->rot = Vec4{kFieldOrigin + 33, y, kFieldOrigin, 0};  // looking along +x
  }
  // The pairs start 32 bytes into the passive object and take two signed bytes each, column then
  // row; sprite 3 is at offset 38.
  Ptr<s8> lattice(s32 i) const { return Ptr<s8>(work()->lattice + 32 + 2 * static_cast<u32>(i)); }
  Ptr<u8> attribute(s32 i) const { return Ptr<u8>(work()->attributes + 32 + 2 * static_cast<u32>(i)); }
  // A fan is six vertices of 12 bytes, so fans lie 72 bytes apart.
  FieldVertexP fan(s32 i) const { return FieldVertexP(*g_SceneryFieldSprites + 72 * static_cast<u32>(i)); }
  // Call this after MSG_CREATE, which would overwrite the pair. Attribute byte 0 is set to 0,
  // while byte 1, the template kind, keeps the value that creation gave it.
  void place(s32 i, s32 column, s32 row) {
    lattice(i)[0] = static_cast<s8>(column);
    lattice(i)[1] = static_cast<s8>(row);
    attribute(i)[0] = 0;
  }
  // Counts the fan primitives written since `from`, which must be the current list's write pointer
  // taken before the draw.
  s32 fans(u32 from) const {
    const std::vector<u32> w = words_from(from);
    return static_cast<s32>(std::count(w.begin(), w.end(), kSceneryFan));
  }
  std::vector<std::string> presets() const {
    std::vector<std::string> out;
    // Dropping the seven characters of "preset " leaves the number as text, in call order.
    for (const std::string& t : trace)
      if (t.rfind("preset", 0) == 0) out.push_back(t.substr(7));
    return out;
  }
};

TEST_F(SceneryField, CreationLaysOutDistinctLatticePairsAndCopiesTheTemplates) {
  send(MSG_CREATE);
  EXPECT_EQ(*g_SceneryFieldTexture, kFieldTexture);
  // A repeated pair would collapse in the set, so a size of 128 proves that no two sprites share a
  // lattice place.
  std::set<std::pair<s8, s8>> pairs;
  for (s32 i = 0; i < kSceneryFieldSprites; ++i) {
    pairs.insert({lattice(i)[0], lattice(i)[1]});
    const s32 kind = attribute(i)[1];
    // The kind indexes the four templates on the next line, so a larger value has to stop the test
    // here.
    ASSERT_LT(kind, 4);
    const FieldVertexP t(g_SceneryFieldTemplates[kind].addr());
    for (s32 v = 0; v < 6; ++v) {
      ASSERT_EQ(fan(i)[v].u, t[v].u) << i;
      ASSERT_EQ(fan(i)[v].x, t[v].x) << i;
      ASSERT_EQ(fan(i)[v].z, t[v].z) << i;
    }
  }
  EXPECT_EQ(pairs.size(), 128u);
}

// Without its texture, or (a choice) without the environment block, the field ends itself.
TEST_F(SceneryField, WithoutItsTextureOrEnvironmentBlockTheFieldEndsItself) {
  // The state change is only recorded, so the object still receives the later messages. A trace
  // holding nothing but "state 2" shows that the altitude and draw messages did nothing
  // recordable.
  for (auto [texture, block] : {std::pair{false, true}, {true, false}}) {
    field_texture = texture, env_found = block;
    trace.clear();
    send(MSG_CREATE);
    send(kFieldMsgAltitude);
    send(kFieldMsgDraw);
    EXPECT_EQ(trace, (std::vector<std::string>{"state 2"})) << texture << block;
  }
}

TEST_F(SceneryField, TheStrengthFollowsTheAltitudeBand) {
  send(MSG_CREATE);
  // The strength is 0.4 at the low end and 0.8 at the high end, clamped outside the band. At 500
  // of 0 to 1000, t is 0.5 and 0.4 + 0.5 * 0.4 = 0.6.
  for (auto [lo, hi, y, strength] : {std::tuple{0.0f, 1000.0f, -50.0f, 0.4f},
                                     {0.0f, 1000.0f, 0.0f, 0.4f},
                                     {0.0f, 1000.0f, 1000.0f, 0.8f},
                                     {0.0f, 1000.0f, 5000.0f, 0.8f},
                                     {0.0f, 1000.0f, 500.0f, 0.6f},
                                     {300.0f, 300.0f, 500.0f, 0.4f}}) {  // equal ends: t = 0
    env()->altitude_band[0] = lo, env()->altitude_band[1] = hi;
    at(y);
    send(kFieldMsgAltitude);
    EXPECT_FLOAT_EQ(work()->strength, strength) << lo << " " << hi << " " << y;
  }
}

// Sprite (43, 0) is 22000 from the reference point: the ring's middle. Under a ceiling at the
// camera's height it is seen level: half of each colour at the full strength.
TEST_F(SceneryField, ASpriteInTheRingsMiddleHasTheFullStrength) {
  send(MSG_CREATE);
  // Column 43 at a spacing of 512 is 22016 from the origin; less the reference point's 16 this
  // leaves 22000.
  place(0, 43, 0);
  // The draw uses the strength stored by this message, so it must come first.
  send(kFieldMsgAltitude);  // 0.6
  const u32 from = ge_current_list()->writePtr;
  send(kFieldMsgDraw);
  EXPECT_EQ(fans(from), 1);
  // From the top byte down the colour is alpha, blue, green, red: 0.6 * 255 = 153 = 0x99, and half
  // of 255 cut to 127 = 0x7F for both blue and red.
  for (s32 v = 0; v < 6; ++v) EXPECT_EQ(fan(0)[v].colour, 0x997F007Fu) << v;
}

TEST_F(SceneryField, SeenFromAboveTheSpritesTakeColourAFromBelowColourB) {
  send(MSG_CREATE);
  place(0, 43, 0);
  send(kFieldMsgAltitude);
  // The ceiling sets the sprites' height: at -1e6 they lie far below the camera and show colour A,
  // at 1e6 far above and show colour B.
  for (auto [ceiling, red] : {std::pair{-1e6f, true}, {1e6f, false}}) {
    env()->field_ceiling = ceiling;
    send(kFieldMsgDraw);
    const u32 c = fan(0)[1].colour;
    // The sprite is also 22000 away sideways, so the line of sight is not quite vertical and the
    // channels are bounded instead of compared exactly.
    EXPECT_GE(red ? c & 0xFF : c >> 16 & 0xFF, 250u) << ceiling;
    EXPECT_LE(red ? c >> 16 & 0xFF : c & 0xFF, 2u) << ceiling;
  }
}

// Sprites outside the ring are skipped without taking a preset; the counter starts at 0.
TEST_F(SceneryField, EachDrawnSpriteTakesTheNextPresetFromZero) {
  send(MSG_CREATE);
  env()->field_density = 22.0f / 128.0f;
  for (s32 i = 0; i < 22; ++i) place(i, 43, i);
  // At (0, 0) a sprite is only about 16 units from the reference point, inside the ring's hole.
  // Sprites 3 and 10 drop out, leaving 20 of 22.
  place(3, 0, 0);
  place(10, 0, 0);
  send(kFieldMsgAltitude);
  // The second pass must give the same list, which shows that the counter does not carry over
  // between draws.
  for (s32 pass = 0; pass < 2; ++pass) {
    trace.clear();
    send(kFieldMsgDraw);
    std::vector<std::string> expected{"0"};
    // The presets run 0 to 15 and wrap: drawn sprite 16 takes 0 again and the last, 19, takes 3.
    // The draw also selects preset 0 once before and once after the sprites.
    for (s32 k = 0; k < 20; ++k) expected.push_back(std::to_string(k & 15));
    expected.push_back("0");
    EXPECT_EQ(presets(), expected);
  }
}

// At most the 128 sprites there are; a negative density draws none.
TEST_F(SceneryField, TheCountIsBoundedToTheSprites) {
  send(MSG_CREATE);
  for (s32 i = 0; i < 128; ++i) place(i, 43, 0);
  send(kFieldMsgAltitude);
  // This is the first word behind the 128 fans; the mark planted there would be lost if a draw
  // wrote a 129th fan.
  const u32 after = *g_SceneryFieldSprites + 128 * 72;
  m.poke<u32>(after, 0x5A5A5A5A);
  // A density of 200/128 asks for 200 sprites and is cut to 128; -1 asks for fewer than none and
  // gives 0.
  for (auto [density, drawn] : {std::pair{200.0f / 128.0f, 128}, {-1.0f, 0}}) {
    env()->field_density = density;
    const u32 from = ge_current_list()->writePtr;
    send(kFieldMsgDraw);
    EXPECT_EQ(fans(from), drawn) << density;
  }
  EXPECT_EQ(m.peek<u32>(after), 0x5A5A5A5Au);
}

TEST_F(SceneryField, DestroyFreesTheStorageAndTheTexture) {
  send(MSG_CREATE);
  trace.clear();
  send(MSG_DESTROY);
  // These are the two blocks that creation obtained, released in the order they were handed out.
  EXPECT_EQ(trace, (std::vector<std::string>{"destroy passive " + std::to_string(kPassives),
                                             "destroy passive " + std::to_string(kPassives + 0x200)}));
  EXPECT_EQ(*g_SceneryFieldTexture, 0u);
  trace.clear();
  send(11);
  send(MSG_HIT);
  EXPECT_TRUE(trace.empty());
}

TEST_F(SceneryField, TheRandomBytes) {
  std::vector<s32> draws;
  // Each call takes the next scripted value. A script needs at least as many values as the
  // function draws, since front() on an empty vector is undefined.
  m.fake(libc::rand, [&](Game) {
    const s32 v = draws.front();
    draws.erase(draws.begin());
    return v;
  });
  GuestFrame f(g());
  const Ptr<u8> b = f.alloc<u8>(2);
  // Both bytes lie in 128 to 255: a draw of 0 gives 128, and 383 gives 128 + 127 = 255.
  draws = {0, 383};
  Scenery_RandBytePair(g(), b);
  EXPECT_EQ(b[0], 128);
  EXPECT_EQ(b[1], 255);
  // Four draws make the signed size and the fifth, modulo 4, the kind: zeros give the lowest size,
  // -128, and 7 gives kind 3.
  draws = {0, 0, 0, 0, 7};
  Scenery_RandSizeKind(g(), b);
  EXPECT_EQ(static_cast<s8>(b[0]), -128);
  EXPECT_EQ(b[1], 3);
  // Only the low byte of a size draw counts, so 511 acts as 255 and the size reaches its top, 127;
  // 4 modulo 4 is kind 0.
  draws = {255, 511, 255, 255, 4};
  Scenery_RandSizeKind(g(), b);
  EXPECT_EQ(static_cast<s8>(b[0]), 127);
  EXPECT_EQ(b[1], 0);
}

TEST_F(SceneryField, FunctionsAndDataAreRegistered) {
  expect_functions_at({FUNCTION_AT(Scenery_StaticInit), FUNCTION_AT(Scenery_GlobalCtor), FUNCTION_AT(PuffVertex_Init),
                       FUNCTION_AT(FieldVertex_Init), FUNCTION_AT(FieldVertex_Construct),
                       FUNCTION_AT(Scenery_ManagerHandler), FUNCTION_AT(Scenery_ClusterHandler),
                       FUNCTION_AT(Scenery_RandSpread), FUNCTION_AT(Scenery_FieldHandler),
                       FUNCTION_AT(Scenery_RandBytePair), FUNCTION_AT(Scenery_RandSizeKind)});
  // The puff table and the sprites register as 4 bytes because only their pointers are static; the
  // vertices are in the heap block.
  expect_data_at({{provisional::g_SceneryPuffNormals, "g_SceneryPuffNormals", 96},
                  {provisional::g_SceneryFieldTemplates, "g_SceneryFieldTemplates", 288},
                  {provisional::g_SceneryRandomClusters, "g_SceneryRandomClusters", 640},
                  {provisional::g_SceneryDefaults, "g_SceneryDefaults", 60},
                  {provisional::g_SceneryPuffTable, "g_SceneryPuffTable", 4},
                  {provisional::g_SceneryFieldSprites, "g_SceneryFieldSprites", 4}});
}

TEST(SceneryClassTable, TheClassTableReachesTheClusterAndFieldHandlers) {
  GameMachine m;
  // The addresses go into the class table before the build; looking them up afterwards shows which
  // function each class entry leads to.
  for (auto [cls, at] : {std::pair{kSceneryClusterClass, 0x08a00100u}, {kSceneryFieldClass, 0x08a00200u}})
    m.poke<u32>(g_ObjClassTable[cls].at(&ObjClassRecord::handler).addr(), at);
  m.build();
  EXPECT_STREQ(func_name(0x08a00100), "Scenery_ClusterHandler");
  EXPECT_STREQ(func_name(0x08a00200), "Scenery_FieldHandler");
}

}  // namespace
