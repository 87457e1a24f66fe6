// The unit markers' shapes: which shape a marker gets and the material calls around it, the
// vertices and colours each shape writes into the frame's list, the rings' angle wrap, the
// shapes' pixels through the software GE, and the static tables' start-up.
#include <cmath>
#include <numbers>

#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/units/markers/unit_markers.h"
#include "runtime/core/recomp.h"
#include "tests/support/game_machine.h"
#include "tests/support/registration.h"

namespace {

// The slot buffers are laid end to end from here: each GeList_SetupSlotBuffers call returns the
// address the next slot starts at.
constexpr u32 kSlotMemory = 0x09600000;
constexpr u32 kObj = 0x09400000, kRec = 0x09401000, kUnitWork = 0x09402000, kPlacement = 0x09403000;
constexpr u32 kMarkerScratch = 0x09404000;
constexpr u32 kFb = 0x04000000;
// An eighth of pi, so sixteen steps make a full turn, matching the sixteen points of a ring.
constexpr f32 kStep = std::numbers::pi_v<f32> / 8;
constexpr u32 kBase = 0xFF00FF00, kShaded = 0xFF00C800, kBoxRing = 0x7F4646CC, kRing = 0x7F230F00;

class UnitMarkers : public GameTest {
 protected:
  // Order matters. The list globals, slot buffers and frame contexts come first because the shapes
  // append to a frame list. The shape constants must be planted before UnitMarker_StaticInit,
  // which builds the box and arrow tables from them. The divisors are planted as 1, so the
  // expected coordinates are simply table value times unit size.
  void SetUp() override {
    GeList_InitGlobals(g());
    u32 at = kSlotMemory;
    for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
    *g_gfxBufferIndex = 0;
    for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
    *g_gfxCtxSlot = 0;
    materials = &m.fake(Gfx_ApplyMaterial);

    m.plant(k_MarkerShapeA, -0.5f);
    m.plant(k_MarkerShapeB, 0.5f);
    m.plant(k_MarkerShapeC, 1.0f);
    for (const auto* c : {&k_MarkerBoxDivisor, &k_MarkerArrowDivisor, &k_MarkerBoxRingRadius, &k_MarkerSizedRingRadiusA,
                          &k_MarkerSizedRingRadiusB})
      m.plant(*c, 1.0f);
    m.plant(k_MarkerBoxRingMaxSize, 10.0f);
    m.plant(k_MarkerFixedRingRadius, 0.6f);
    for (const auto* c : {&k_MarkerBoxRingStep, &k_MarkerSizedRingStep, &k_MarkerFixedRingStep}) m.plant(*c, kStep);
    for (const auto* c : {&k_MarkerBoxRingLimit, &k_MarkerSizedRingLimit, &k_MarkerFixedRingLimit})
      m.plant(*c, 2 * std::numbers::pi_v<f32>);
    // 1 and 0xFFFF are the one argument pair that fills the tables here; the last fixture test
    // shows that changing either leaves them untouched.
    UnitMarker_StaticInit(g(), 1, 0xFFFF);

    obj()->pos = Vec4{0, 0, 0, 1};
    obj()->rot2 = Vec4{0, 0, 0, 0};
    // The unit's size, which scales the box, the arrow and the sized ring. It stays below the
    // planted box ring maximum of 10, so the placement flag alone decides whether the box has a
    // ring.
    m.poke<f32>(kUnitWork + 60, 0.4f);
    *rec() = UnitMarker{kUnitWork, Ptr<MissionPlacement>(kPlacement), 0xFF00FF00, 0, 0, 8, 0, 1.0f, -0.8f, 0xFFFFFFFF};
  }
  Game g() { return m.game(); }
  ObjectP obj() const { return ObjectP(kObj); }
  UnitMarkerP rec() const { return UnitMarkerP(kRec); }
  // Slot 0 of buffer 0, the same pair SetUp selects through the two globals, so this is the list
  // the shapes write to.
  GeListP frame() const { return ge_slot_context(0, 0); }

  // The draws appended to the frame list since `from`: their PRIM words and vertex addresses
  // (the GE's reading: BASE sets the high bits, a JUMP skips the data blocks).
  struct Draw {
    u32 prim;
    u32 vertices;
  };
  // Walks the list as the GE would, with the command in each word's top byte. The vertex address
  // is not moved on after a PRIM, so draws that share one address command all report the same
  // start. That is why the tests index later faces from d[0].
  std::vector<Draw> draws(u32 from) const {
    std::vector<Draw> out;
    u32 base = 0, vaddr = 0;
    for (u32 a = from; a < frame()->writePtr; a += 4) {
      const u32 w = m.peek<u32>(a);
      switch (w >> 24) {
        // Bits 16 to 19 of the word become address bits 24 to 27: 0x10090000 gives a base of
        // 0x09000000.
        case 0x10: base = (w << 8) & 0x0F000000; break;
        // One word short of the target, because the loop's own step adds the 4 back.
        case 0x08: a = (base | (w & 0x00FFFFFC)) - 4; break;
        case 0x01: vaddr = base | (w & 0x00FFFFFF); break;
        case 0x04: out.push_back({w, vaddr}); break;
        default: break;
      }
    }
    return out;
  }
  MarkerVertex vertex(u32 at, s32 i) const { return *(Ptr<MarkerVertex>(at) + i); }
  // Rows are 512 pixels apart although only 480 are visible. The top byte is masked off, so
  // expected colours must be masked the same way.
  u32 px(s32 x, s32 y) const { return m.peek<u32>(kFb + 4 * static_cast<u32>(y * 512 + x)) & 0xFFFFFF; }
  // Whether any pixel of the column x between rows y0 and y1 has the colour.
  bool any_in_column(s32 x, s32 y0, s32 y1, u32 colour) const {
    for (s32 y = y0; y <= y1; ++y)
      if (px(x, y) == (colour & 0xFFFFFF)) return true;
    return false;
  }

  FakeCalls<GfxStateP, s32, s32>* materials = nullptr;
};

struct ShapeCase {
  const char* what;
  u32 flags;
  s8 type;
  u8 placement_side;
  u32 shape;
  // Expected (material, mode) pairs in call order; an empty list means no material call at all.
  std::vector<std::pair<s32, s32>> materials;
};

// The first case sets both ring flags to pin their precedence: the sized ring wins. With no flag
// set, types 0, 1 and 7 give the arrow and the other types tried, even a negative one, give the
// box.
TEST_F(UnitMarkers, TheShapeFollowsTheFlagsThenThePlacementType) {
  const u32 box = GAME_FN_TYPE(UnitMarker_DrawBox)::addr, arrow = GAME_FN_TYPE(UnitMarker_DrawArrow)::addr,
            sized = GAME_FN_TYPE(UnitMarker_DrawSizedRing)::addr, fixed = GAME_FN_TYPE(UnitMarker_DrawFixedRing)::addr;
  const ShapeCase cases[] = {
      {"both ring flags", kMarkerSizedRing | kMarkerFixedRing, 1, 0, sized, {{2, 6}}},
      {"fixed ring flag", kMarkerFixedRing, 1, 0, fixed, {{2, 6}}},
      {"player start", 0, 0, 0, arrow, {}},
      {"aircraft", 0, 1, 0, arrow, {}},
      {"type 7", 0, 7, 0, arrow, {}},
      {"type 2", 0, 2, 0, box, {{2, 6}}},
      {"stage target", 0, 8, 0, box, {{2, 6}}},
      {"negative type", 0, -128, 0, box, {{2, 6}}},
      {"small flagged unit: the box's ring", 0, 8, 0x80, box, {{2, 6}, {2, 0}}},
  };
  m.spy({box, arrow, sized, fixed});
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Both logs accumulate, so without clearing them a case would also see the calls of the cases
    // before it.
    m.spied.clear();
    materials->calls.clear();
    obj()->frame_flags = c.flags;
    rec()->placement_type = c.type;
    m.poke<u8>(kPlacement + 2, c.placement_side);
    UnitMarker_DrawShape(g(), obj(), rec());
    EXPECT_EQ(m.spied, std::vector<u32>{c.shape});
    std::vector<std::pair<s32, s32>> got;
    for (const auto& [gfx, mat, mode] : materials->calls) got.emplace_back(mat, mode);
    EXPECT_EQ(got, c.materials);
  }
  // A big unit gets no ring, whatever its placement flag.
  m.poke<f32>(kUnitWork + 60, 20.0f);
  // The last case left the placement byte at 0x80, so only the size of 20, above the maximum of
  // 10, suppresses the ring. UnitMarker_DrawBox is called directly, so the (2, 6) call seen
  // through UnitMarker_DrawShape does not occur and the count is zero.
  materials->calls.clear();
  UnitMarker_DrawBox(g(), obj(), rec());
  EXPECT_EQ(materials->count(), 0u);
}

TEST_F(UnitMarkers, ShapesWriteTheirVerticesAndColours) {
  // Box: five quads as strips, three in the base colour, two shaded.
  u32 from = frame()->writePtr;
  UnitMarker_DrawBox(g(), obj(), rec());
  std::vector<Draw> d = draws(from);
  ASSERT_EQ(d.size(), 5u);  // one PRIM per face
  // PRIM command 4, primitive type 4 (triangle strip), 4 vertices. Below, type 3 is separate
  // triangles and type 2 a line strip.
  for (const Draw& x : d) EXPECT_EQ(x.prim, 0x04040004u);
  const u32 box = d[0].vertices;
  for (s32 f = 0; f < 5; ++f)
    for (s32 j = 0; j < 4; ++j) EXPECT_EQ(vertex(box, 4 * f + j).colour, f < 3 ? kBase : kShaded) << f;
  // Corner 3 of face 0: (B, A, B) x 0.4 at the object.
  obj()->pos = Vec4{10, 20, 30, 1};
  from = frame()->writePtr;
  UnitMarker_DrawBox(g(), obj(), rec());
  const MarkerVertex c3 = vertex(draws(from)[0].vertices, 3);
  // 10 + 0.5 x 0.4 = 10.2; y uses the negative constant, 20 - 0.5 x 0.4 = 19.8.
  EXPECT_NEAR(c3.x, 10.2f, 1e-5);
  EXPECT_NEAR(c3.y, 19.8f, 1e-5);
  EXPECT_NEAR(c3.z, 30.2f, 1e-5);
  // Back to the origin, since the arrow and ring checks below expect coordinates without an
  // offset.
  obj()->pos = Vec4{0, 0, 0, 1};

  // Arrow: four triangles (the third shaded) and the drop line.
  from = frame()->writePtr;
  UnitMarker_DrawArrow(g(), obj(), rec());
  d = draws(from);
  ASSERT_EQ(d.size(), 5u);
  for (s32 t = 0; t < 4; ++t) EXPECT_EQ(d[t].prim, 0x04030003u);
  EXPECT_EQ(d[4].prim, 0x04020002u);
  for (s32 t = 0; t < 4; ++t) EXPECT_EQ(vertex(d[0].vertices, 3 * t).colour, t == 2 ? kShaded : kBase) << t;
  const MarkerVertex tip = vertex(d[0].vertices, 0);
  // The tip is (0, 0, 1) in the table, scaled by the size of 0.4.
  EXPECT_NEAR(tip.z, 0.4f, 1e-6);
  const MarkerVertex foot = vertex(d[4].vertices, 1);
  EXPECT_EQ(foot.colour, kRing);
  EXPECT_EQ(foot.y, -0.8f);

  // Rings: 16 points in a line strip; the angle wraps to 0 only once past the limit.
  m.plant(k_MarkerFixedRingLimit, 2.5f * kStep);
  // With the limit at 2.5 steps, the angles 0, 1 and 2 steps are kept and the third step exceeds
  // it, so the sequence repeats every three points. Point 5 is therefore at 2 steps, x = sin(pi/4)
  // x 0.6, about 0.424. The half step keeps float rounding from deciding the comparison.
  from = frame()->writePtr;
  UnitMarker_DrawFixedRing(g(), obj(), rec());
  d = draws(from);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].prim, 0x04020010u);
  for (s32 i = 0; i < 16; ++i) {
    const MarkerVertex v = vertex(d[0].vertices, i);
    const f32 a = static_cast<f32>(i % 3) * kStep;
    EXPECT_NEAR(v.x, std::sin(a) * 0.6f, 1e-5) << i;
    EXPECT_NEAR(v.z, std::cos(a) * 0.6f, 1e-5) << i;
    EXPECT_EQ(v.colour, kRing);
  }
  // A unit of size 0: degenerate shapes at the object, nothing skipped.
  m.poke<f32>(kUnitWork + 60, 0.0f);
  from = frame()->writePtr;
  UnitMarker_DrawSizedRing(g(), obj(), rec());
  ASSERT_EQ(draws(from).size(), 1u);
  EXPECT_EQ(vertex(draws(from)[0].vertices, 5).x, 0.0f);
}

TEST_F(UnitMarkers, ShapesThroughTheSoftwareGe) {
  m.use_software_ge();
  const GeListP list = frame();
  // Sets up the GE state so that model coordinates map straight to the screen: with identity
  // matrices, x lands on column 240 + 240x and y on row 136 - 136y.
  const auto scene = [&] {
    GeList_PutWord(g(), list, 0x9C000000 | (kFb & 0xFFFFFF));
    GeList_PutWord(g(), list, 0x9D000000 | 512);
    // Pixel format 3 is 32-bit 8888, which the four bytes per pixel in px() rely on.
    GeList_PutWord(g(), list, 0xD2000003);
    const MtxP identity(kMarkerScratch);
    *identity = Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    for (s32 kind = 0; kind < 3; ++kind) GeList_SetMatrix(g(), list, kind, identity);
    for (const auto& [cmd, v] : std::initializer_list<std::pair<u32, f32>>{
             {0x42, 240}, {0x43, -136}, {0x44, 32767.5f}, {0x45, 2048}, {0x46, 2048}, {0x47, 32767.5f}})
      GeList_PutWord(g(), list, (cmd << 24) | ge_float24(v));
    // The offsets are in sixteenths of a pixel. Subtracting 1808 and 1912 from the viewport centre
    // of 2048 puts the origin at pixel (240, 136).
    GeList_PutWord(g(), list, 0x4C000000 | (1808 * 16));
    GeList_PutWord(g(), list, 0x4D000000 | (1912 * 16));
    GeList_PutWord(g(), list, 0xD4000000);
    GeList_PutWord(g(), list, 0xD5000000 | (271 << 10) | 479);
  };
  // The start address is taken before the scene is written, so each run executes its own state
  // set-up as well as the shape. The finish command has to be in the list before it is run, to end
  // it.
  const auto run = [&](auto draw) {
    for (u32 a = kFb; a < kFb + 512 * 272 * 4; a += 4) m.poke<u32>(a, 0);
    const u32 start = list->writePtr;
    scene();
    draw();
    GeList_EmitFinish(g(), list, 0);
    m.run_ge_list(start);
  };

  // The box seen along z: its two z faces cover x -0.2..0.2, y -0.2..0; the shaded one last.
  m.poke<u8>(kPlacement + 2, 0x80);
  // By the scene's mapping the faces span columns 192 to 288 and rows 136 to about 163, so (240,
  // 150) is inside, (240, 120) above and (300, 150) to the right. The ring's left edge is at
  // column 144, so column 150 still crosses it.
  run([&] { UnitMarker_DrawBox(g(), obj(), rec()); });
  EXPECT_EQ(px(240, 150), kShaded & 0xFFFFFF);
  EXPECT_EQ(px(240, 120), 0u);
  EXPECT_EQ(px(300, 150), 0u);
  EXPECT_TRUE(any_in_column(150, 133, 139, kBoxRing));  // its ring, radius 0.4, seen edge-on

  // The arrow: its base faces cover the tip's triangle; the drop line runs down to -0.8.
  run([&] { UnitMarker_DrawArrow(g(), obj(), rec()); });
  EXPECT_EQ(px(250, 140), kBase & 0xFFFFFF);
  EXPECT_EQ(px(240, 100), 0u);
  bool line = false;
  // The foot at -0.8 falls near row 245, so row 220 is still on the line. A few columns are
  // accepted to allow for how the line is rasterised.
  for (s32 x = 238; x <= 242; ++x) line |= px(x, 220) == (kRing & 0xFFFFFF);
  EXPECT_TRUE(line);

  // The fixed ring, radius 0.6: x -0.6..0.6 on the object's row.
  run([&] { UnitMarker_DrawFixedRing(g(), obj(), rec()); });
  // The left edge is at 240 - 144 = 96, so column 110 meets the ring and column 60 does not.
  // Scaled by the unit size of 0.4, the ring would end near column 182, so this also shows that
  // its radius ignores the size.
  EXPECT_TRUE(any_in_column(110, 133, 139, kRing));
  EXPECT_FALSE(any_in_column(60, 0, 271, kRing));
}

TEST_F(UnitMarkers, TheStaticTablesFillOnlyForTheStartUpArguments) {
  // SetUp has already filled both tables, so they are zeroed first; otherwise the rejected calls
  // below could not be told from accepted ones.
  for (s32 i = 0; i < 8; ++i) *s_UnitMarkerBox[i] = Vec4{};
  for (s32 i = 0; i < 4; ++i) *s_UnitMarkerArrow[i] = Vec4{};
  UnitMarker_StaticInit(g(), 0, 0xFFFF);
  UnitMarker_StaticInit(g(), 1, 0xFFFE);
  EXPECT_EQ(s_UnitMarkerBox[1]->x, 0.0f);
  // Takes no arguments of its own, yet must leave the tables filled as the accepted start-up pair
  // does.
  UnitMarker_FileCtor(g());
  const Vec4 b1 = *s_UnitMarkerBox[1], b6 = *s_UnitMarkerBox[6], tip = *s_UnitMarkerArrow[0],
             a3 = *s_UnitMarkerArrow[3];
  EXPECT_EQ((std::vector<f32>{b1.x, b1.y, b1.z, b1.w}), (std::vector<f32>{0.5f, -0.5f, -0.5f, 0}));
  EXPECT_EQ((std::vector<f32>{b6.x, b6.y, b6.z}), (std::vector<f32>{-0.5f, 0, 0.5f}));
  EXPECT_EQ((std::vector<f32>{tip.x, tip.y, tip.z}), (std::vector<f32>{0, 0, 1}));
  EXPECT_EQ((std::vector<f32>{a3.x, a3.y, a3.z}), (std::vector<f32>{0, -0.5f, -0.5f}));

  const u32 halves = kMarkerScratch;
  m.poke<u32>(halves, 0xFFFFFFFF);
  m.poke<u32>(halves + 4, 0xFFFFFFFF);
  // A guard word: the function clears exactly four halfwords, 8 bytes, so this third word must
  // keep its value.
  m.poke<u32>(halves + 8, 0xFFFFFFFF);
  EXPECT_EQ(UnitMarker_ClearHalfwords(g(), halves), halves);
  EXPECT_EQ(m.peek<u32>(halves), 0u);
  EXPECT_EQ(m.peek<u32>(halves + 4), 0u);
  EXPECT_EQ(m.peek<u32>(halves + 8), 0xFFFFFFFFu);
}

TEST(UnitMarkerRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  expect_functions_at({FUNCTION_AT(UnitMarker_DrawShape), FUNCTION_AT(UnitMarker_DrawBox),
                       FUNCTION_AT(UnitMarker_DrawArrow), FUNCTION_AT(UnitMarker_DrawSizedRing),
                       FUNCTION_AT(UnitMarker_DrawFixedRing), FUNCTION_AT(UnitMarker_ClearHalfwords),
                       FUNCTION_AT(UnitMarker_StaticInit), FUNCTION_AT(UnitMarker_FileCtor)});
  // The marker code's copies of the GE helpers, under the helpers' names.
  const FunctionAt copies[] = {{0x088f4268, "GeList_DrawArrayN"},      {0x088f42c8, "GeList_SetMatrix"},
                               {0x088f43a4, "GeList_AllocInline"},     {0x088f4464, "GeList_DrawArrayMulti"},
                               {0x088f45d4, "GeList_LoadProjMatrix"},  {0x088f46d4, "GeList_LoadViewMatrix"},
                               {0x088f47a4, "GeList_LoadWorldMatrix"}, {0x088f4874, "GeList_LoadTexMatrix"},
                               {0x088f4944, "GeList_PutWord"}};
  for (const FunctionAt& c : copies) {
    EXPECT_NE(func_index(c.addr), -1) << c.name;
    const char* name = func_name(c.addr);
    // A null name is replaced so that a failure prints readable text.
    EXPECT_STREQ(name ? name : "(none)", c.name);
  }
  // The sizes are 8 and 4 vectors of 16 bytes. The box table ends at 0x08a9ed10 + 0x80 =
  // 0x08a9ed90, exactly where the arrow table begins.
  expect_data_at({{0x08a9ed10, "s_UnitMarkerBox", 128},
                  {0x08a9ed90, "s_UnitMarkerArrow", 64},
                  {0x08a46138, "k_MarkerBoxDivisor", 4},
                  {0x08a46200, "k_MarkerShapeC", 4}});
  expect_second_names({{0x088f2408, "BriefMarker_DrawShape"},
                       {0x088f1020, "BriefMarker_DrawShapeA"},
                       {0x088f1954, "BriefMarker_DrawShapeB"},
                       {0x088f1fac, "BriefMarker_DrawShapeC"},
                       {0x088f21e8, "BriefMarker_DrawShapeD"},
                       {0x088f2524, "BriefMarker_ClearCodes"}});
}

}  // namespace
