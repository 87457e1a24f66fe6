// The object table: recording, the heap sort's order (ties included), layered emission, the
// depth clamp, a full table and the slot stack.
#include <map>
#include <string>

#include "game/gfx/draw/sprite.h"
#include "game/gfx/sort/object_sort.h"
#include "runtime/ge/frontend/ge_state.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kSortSlotMemory = 0x09000000;

class ObjectSort : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    m.plant(k_SortDepthLimitBase, 0.0f);  // limit = -far
    m.plant(k_SortBehindZ, -0.5f);
    m.plant(k_SortEmitAllThreshold, -1.0f);
    m.plant(k_SortSentinelDepth, 1e30f);
    GeList_InitGlobals(g());
    u32 at = kSortSlotMemory;
    for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
    *g_gfxBufferIndex = 0;
    for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
    *g_gfxCtxSlot = 0;
    g_ViewState->far = 1000.0f;
    g_Gfx->currentView = g_ViewState.addr;
    Gfx_ResetObjectTable(g(), gfx());
  }
  GfxStateP gfx() { return g_Gfx.ptr(); }

  // An object at a depth: its sub-list holds one marker word naming it.
  void object(char name, f32 depth) {
    Gfx_BeginObject(g(), gfx(), -depth);
    const GeListP sub = ge_current_list();
    names[sub->writePtr] = name;
    GeList_PutWord(g(), sub, 0x00000000 | static_cast<u32>(name));
    Gfx_EndObject(g(), gfx());
  }
  // The objects the frame list CALLs since 'from', in order.
  std::string emitted(u32 from) {
    std::string out;
    u32 base = 0;
    for (u32 w : words(ge_current_list(), from)) {
      if (w >> 24 == 0x10) base = (w << 8) & 0x0F000000;
      if (w >> 24 != 0x0A) continue;
      const u32 target = base | (w & 0x00FFFFFF);
      out += names.count(target) ? names[target] : '?';
    }
    return out;
  }
  u32 mark() const { return ge_current_list()->writePtr; }
  std::map<u32, char> names;
};

TEST_F(ObjectSort, SortedOrderIncludingTies) {
  struct Case {
    std::vector<f32> depths;
    std::string order;
  } cases[] = {
      {{}, ""},
      {{5}, "A"},
      {{5, 5}, "BA"},
      {{5, 5, 5}, "BCA"},
      {{5, 5, 5, 5}, "BCDA"},
      {{3, 1, 2, 5, 4}, "DEACB"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, "IHGFEDCBA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    Gfx_ResetObjectTable(g(), gfx());
    for (size_t i = 0; i < c.depths.size(); ++i) object(static_cast<char>('A' + i), c.depths[i]);
    const u32 from = mark();
    Gfx_EmitSortedObjects(g(), gfx(), 1);
    EXPECT_EQ(emitted(from), c.order);
    EXPECT_EQ(g_Gfx->objectsEmitted, static_cast<s32>(c.depths.size()));
    EXPECT_EQ(g_Gfx->objectTableState, 0u);
  }
}

TEST_F(ObjectSort, LayersByThresholdAndTheDepthClamp) {
  object('A', 50);
  object('B', 5000);  // beyond the far distance: clamped to 1000
  object('C', 0);     // not in front of the camera: depth 0.5
  object('D', -20);
  object('E', 300);
  object('F', 2000);  // clamped too
  EXPECT_EQ(g_Gfx->objects[1].depth, 1000.0f);
  EXPECT_EQ(g_Gfx->objects[2].depth, 0.5f);
  EXPECT_EQ(g_Gfx->objects[3].depth, 0.5f);
  const u32 from = mark();
  Gfx_EmitSortedObjects(g(), gfx(), 0);
  EXPECT_EQ(mark(), from);  // sorted, nothing emitted
  Gfx_EmitObjectsUpTo(g(), gfx(), 300.0f);
  EXPECT_EQ(emitted(from), "BFE");  // the two clamped ones share a depth, in the heap's tie order
  const u32 second = mark();
  Gfx_EmitObjectsUpTo(g(), gfx(), 1.0f);
  EXPECT_EQ(emitted(second), "A");
  Gfx_EmitObjectsUpTo(g(), gfx(), 1.0f);
  EXPECT_EQ(emitted(second), "A");  // nothing twice
  EXPECT_EQ(g_Gfx->objectsEmitted, 4);
}

TEST_F(ObjectSort, SubListsEndWithRetAndRestoreTheSlot) {
  *g_gfxCtxSlot = 2;
  EXPECT_EQ(Gfx_BeginObject(g(), gfx(), -10.0f), -10.0f);
  EXPECT_EQ(*g_gfxCtxSlot, 1);
  EXPECT_EQ(g_Gfx->objectTableState, 2u);
  const GeListP sub = ge_current_list();
  const u32 start = g_Gfx->objects[0].subList;
  EXPECT_EQ(start, sub->writePtr);
  Gfx_EndObject(g(), gfx());
  EXPECT_EQ(*g_gfxCtxSlot, 2);
  EXPECT_EQ(m.peek<u32>(start), 0x0B000000u);
  EXPECT_EQ(g_GeSlotStack->depth, 0u);
}

TEST_F(ObjectSort, AFullTableRecordsNothingMoreAndSortsInsideItself) {
  const u32 after = gfx().addr() + 67792;
  m.poke<u32>(after, 0xCAFEF00D);
  for (s32 i = 0; i < kGfxObjectEntries; ++i) object('x', static_cast<f32>((i * 37) % 101));
  const u32 before = g_Gfx->objects[1023].subList;
  Gfx_BeginObject(g(), gfx(), -5.0f);  // the 1025th
  EXPECT_EQ(*g_gfxCtxSlot, 1);
  Gfx_EndObject(g(), gfx());
  EXPECT_EQ(*g_gfxCtxSlot, 0);
  EXPECT_EQ(g_Gfx->objectCount, kGfxObjectEntries);
  EXPECT_EQ(g_Gfx->objects[1023].subList, before);
  Gfx_EmitSortedObjects(g(), gfx(), 0);
  EXPECT_EQ(m.peek<u32>(after), 0xCAFEF00Du);
  for (s32 i = 1; i < kGfxObjectEntries; ++i) ASSERT_GE(g_Gfx->objects[i - 1].depth, g_Gfx->objects[i].depth) << i;
  // A count beyond the table is taken as a full table.
  g_Gfx->objectCount = 5000;
  g_Gfx->objectsEmitted = 0;
  const u32 from = mark();
  Gfx_EmitObjectsUpTo(g(), gfx(), -1.0f);
  EXPECT_EQ(g_Gfx->objectsEmitted, kGfxObjectEntries);
  EXPECT_EQ(words(ge_current_list(), from).size(), 2u * kGfxObjectEntries);
}

TEST_F(ObjectSort, TheSlotStackSurvivesDeepNestingAndAStrayPop) {
  // Six levels: the four stored come back; the two beyond return to slot 1.
  std::vector<s32> restored;
  *g_gfxCtxSlot = 2;
  for (s32 i = 0; i < 6; ++i) ge_slot_push(i % 2 == 0 ? 1 : 2);
  EXPECT_EQ(g_GeSlotStack->depth, 6u);
  for (s32 i = 0; i < 6; ++i) {
    ge_slot_pop();
    restored.push_back(*g_gfxCtxSlot);
  }
  EXPECT_EQ(restored, (std::vector<s32>{1, 1, 1, 2, 1, 2}));
  ge_slot_pop();
  EXPECT_EQ(g_GeSlotStack->depth, 0u);
  EXPECT_EQ(*g_gfxCtxSlot, 0);
}

// A sub-list slot too small for the second object: its RET is lost with the words that did not
// fit. The GE draws the first object, not the second, and goes on with the frame after them.
TEST_F(ObjectSort, AnObjectWhoseSubListLostItsRetIsNotCalled) {
  m.use_software_ge();
  m.plant(k_SpriteRectUvBound, 2147483648.0f);
  const GeListP frame = ge_current_list();
  const u32 start = frame->writePtr;
  GeList_DrawBuffer(g(), frame, 1, 0, 512);
  u32 data = kScratchData;
  const auto rect = [&](Vec4 r, Vec4 c) {
    m.poke<Vec4>(data, r);
    m.poke<Vec4>(data + 16, c);
    Sprite_DrawRect(g(), gfx(), Ptr<const f32>(data), Vec4CP(data + 16), Ptr<const f32>(0u));
    data += 32;
  };
  constexpr u32 kRectBytes = 56 + 16;  // the vertex block behind its jump, then the draw
  ge_slot_context(0, kGeSlotObjects)->size = kRectBytes + 4 + kRectBytes + 28;
  Gfx_BeginObject(g(), gfx(), -10);
  rect({20, 20, 60, 40}, {1, 0, 0, 1});
  Gfx_EndObject(g(), gfx());
  Gfx_BeginObject(g(), gfx(), -20);
  rect({20, 60, 60, 80}, {1, 0, 0, 1});
  for (int i = 0; i < 8; ++i) GeList_PutWord(g(), ge_current_list(), 0x55FF0000);  // more than fits
  Gfx_EndObject(g(), gfx());
  Gfx_EmitSortedObjects(g(), gfx(), 1);
  rect({100, 100, 140, 140}, {0, 0, 1, 1});  // the frame goes on
  GeList_EmitFinish(g(), frame, 0);
  m.run_ge_list(start);

  EXPECT_EQ(m.pixel16(0x04000000, 40, 30) & 0x7FFF, 0x001F);  // the first object, red
  EXPECT_EQ(m.pixel16(0x04000000, 40, 70) & 0x7FFF, 0);       // the second one, cut short
  EXPECT_EQ(m.pixel16(0x04000000, 120, 120) & 0x7FFF, 0x7C00);
}

// Two translucent rectangles that overlap, the near one recorded first: the GE draws the far
// one first, so the near one's colour dominates where they overlap.
TEST_F(ObjectSort, OverlappingTranslucentObjectsAreDrawnBackToFront) {
  m.use_software_ge();
  m.plant(k_SpriteRectUvBound, 2147483648.0f);
  const GeListP frame = ge_current_list();
  const u32 start = frame->writePtr;
  GeList_DrawBuffer(g(), frame, 1, 0, 512);
  GeList_Enable(g(), frame, kGeStateBlend);
  GeList_BlendFunc(g(), frame, 0, 2, 3, 0, 0);  // source alpha, one minus source alpha
  u32 data = kScratchData;
  const auto draw_object = [&](f32 depth, Vec4 rect, Vec4 colour) {
    m.poke<Vec4>(data, rect);
    m.poke<Vec4>(data + 16, colour);
    Gfx_BeginObject(g(), gfx(), -depth);
    Sprite_DrawRect(g(), gfx(), Ptr<const f32>(data), Vec4CP(data + 16), Ptr<const f32>(0u));
    Gfx_EndObject(g(), gfx());
    data += 32;
  };
  draw_object(10, {20, 20, 60, 40}, {1, 0, 0, 0.5f});   // near, red
  draw_object(100, {40, 20, 80, 40}, {0, 0, 1, 0.5f});  // far, blue
  Gfx_EmitSortedObjects(g(), gfx(), 1);
  GeList_EmitFinish(g(), frame, 0);
  m.run_ge_list(start);

  const auto channels = [&](s32 x, s32 y) {
    const u16 p = m.pixel16(0x04000000, x, y);
    return std::pair<s32, s32>{p & 0x1F, (p >> 10) & 0x1F};  // red, blue
  };
  const auto [red_only_r, red_only_b] = channels(30, 30);
  const auto [blue_only_r, blue_only_b] = channels(70, 30);
  const auto [both_r, both_b] = channels(50, 30);
  EXPECT_GT(red_only_r, 0);
  EXPECT_EQ(red_only_b, 0);
  EXPECT_EQ(blue_only_r, 0);
  EXPECT_GT(blue_only_b, 0);
  // Red over half-covered blue: the red as strong as alone, the blue halved.
  EXPECT_EQ(both_r, red_only_r);
  EXPECT_GT(both_b, 0);
  EXPECT_LT(both_b, blue_only_b);
}

TEST(ObjectSortRegistration, EveryFunctionIsAtItsAddress) {
  GameMachine m;
  const FunctionAt k_functions[] = {
      {0x089f11bc, "Gfx_ResetObjectTable"},   {0x089f1210, "Gfx_BeginObject"},
      {0x089f1418, "Gfx_BeginObjectBounded"}, {0x089f147c, "Gfx_EndObject"},
      {0x089f152c, "Gfx_EmitSortedObjects"},  {0x089f15dc, "Gfx_EmitObjectsUpTo"},
      {0x089f16f4, "Gfx_SortObjectTable"},    {0x089f1b40, "Gfx_SwapObjectEntries"},
  };
  expect_functions_at(k_functions);
  expect_data_at({
      {0x08a4c500, "k_SortDepthLimitBase", 4},
      {0x08a4c504, "k_SortBehindZ", 4},
      {0x08a4c508, "k_SortEmitAllThreshold", 4},
      {0x08a4c50c, "k_SortSentinelDepth", 4},
  });
}

}  // namespace
