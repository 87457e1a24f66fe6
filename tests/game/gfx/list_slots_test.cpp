// The list slots: the split of list memory, the per-frame reset, frame memory in the current
// slot, and the static sub-lists (the strip batches run through the software GE).
#include "runtime/ge/frontend/ge_state.h"
#include "runtime/ge/frontend/ge_stats.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/support/registration.h"

namespace {

constexpr u32 kListSlotsSlotMemory = 0x09000000;

class ListSlots : public GfxTest {
 protected:
  // The engine start's split of list memory from kListSlotsSlotMemory.
  void engine_slots() {
    GeList_InitGlobals(g());
    u32 at = kListSlotsSlotMemory;
    for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
  }
  void reset_all_slots() {
    for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
  }
};

TEST_F(ListSlots, ListMemoryIsSplitIntoSlotsAndFrameHalves) {
  *g_gfxBufferIndex = 1;
  *g_gfxCtxSlot = 2;
  *g_GeCallbackId = 5;
  guest_fill(g_GeListCtx.ptr(), 0x77, sizeof(GeListContext[2][3]));
  GeList_InitGlobals(g());
  EXPECT_EQ(*g_gfxBufferIndex, 0);
  EXPECT_EQ(*g_gfxCtxSlot, 0);
  EXPECT_EQ(*g_GeCallbackId, -1);
  for (u32 i = 0; i < sizeof(GeListContext[2][3]); i += 4) {
    ASSERT_EQ(m.peek<u32>(g_GeListCtx.addr + i), 0u) << i;
    ASSERT_EQ(m.peek<u32>(g_GeSlotTemplates.addr + i), 0u) << i;
  }

  EXPECT_EQ(GeList_SetupSlotBuffers(g(), 0, kListSlotsSlotMemory, 0x40000), kListSlotsSlotMemory + 0x40000);
  EXPECT_EQ(GeList_SetupSlotBuffers(g(), 1, kListSlotsSlotMemory + 0x40000, 0x50000), kListSlotsSlotMemory + 0x90000);
  EXPECT_EQ(GeList_SetupSlotBuffers(g(), 2, kListSlotsSlotMemory + 0x90000, 0x40000), kListSlotsSlotMemory + 0xD0000);
  struct Half {
    s32 set, slot;
    u32 start, size, addr;
  } halves[] = {
      {0, 0, 0x00000, 0x20000, 0x08b90720}, {1, 0, 0x20000, 0x20000, 0x08b90a08}, {0, 1, 0x40000, 0x28000, 0x08b90818},
      {1, 1, 0x68000, 0x28000, 0x08b90b00}, {0, 2, 0x90000, 0x20000, 0x08b90910}, {1, 2, 0xB0000, 0x20000, 0x08b90bf8},
  };
  for (const Half& h : halves) {
    SCOPED_TRACE(testing::Message() << "set " << h.set << " slot " << h.slot);
    const GeListP t = ge_slot_template(h.set, h.slot);
    EXPECT_EQ(t.addr(), h.addr);
    EXPECT_EQ(ge_slot_context(h.set, h.slot).addr(), h.addr + (0x08b90cf0 - 0x08b90720));
    EXPECT_EQ(t->start, kListSlotsSlotMemory + h.start);
    EXPECT_EQ(t->writePtr, kListSlotsSlotMemory + h.start);
    EXPECT_EQ(t->size, h.size);
    EXPECT_EQ(t->kind, 4u);  // reset before it was given its memory
    EXPECT_EQ(t->clearDepth, 0xFFFFu);
  }
}

TEST_F(ListSlots, TheResetEmptiesTheSlotOfTheCurrentSetOnly) {
  engine_slots();
  *g_gfxBufferIndex = 1;
  reset_all_slots();
  *g_gfxCtxSlot = 1;
  GeList_PutWord(g(), ge_current_list(), 0x12345678);
  GeList_Enable(g(), ge_current_list(), kGeStateScissor);
  GeList_Enable(g(), ge_slot_context(0, 1), kGeStateScissor);  // the other set's slot 1
  ASSERT_EQ(ge_slot_context(1, 1)->writePtr, kListSlotsSlotMemory + 0x68000 + 20);

  GeList_CopyFrameContext(g(), 1);
  EXPECT_EQ(*g_gfxCtxSlot, 1);
  for (u32 i = 0; i < sizeof(GeListContext); i += 4)
    ASSERT_EQ(m.peek<u32>(ge_slot_context(1, 1).addr() + i), m.peek<u32>(ge_slot_template(1, 1).addr() + i)) << i;
  EXPECT_EQ(ge_slot_context(0, 1)->scissorOn, 1);
}

TEST_F(ListSlots, FrameMemoryIsAnAlignedBlockThatTheListJumpsOver) {
  engine_slots();
  reset_all_slots();
  struct Case {
    u32 lead;  // bytes already in the list
    s32 size, align;
    u32 block;     // the block's offset from the write pointer before the call
    u32 reserved;  // how far the write pointer moves
  } cases[] = {
      {8, 32, 16, 8, 56},                      // w + 8 aligned already
      {12, 30, 16, 20, 56},                    // w + 8 four past a multiple of 16
      {4, 7, 4, 8, 20},     {4, 5, 0, 8, 16},  // no alignment: as 1
      {4, 5, -8, 8, 16},    {0, 0, 16, 16, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " align " << c.align << " after " << c.lead);
    GeList_CopyFrameContext(g(), 0);
    const GeListP list = ge_current_list();
    for (u32 i = 0; i < c.lead; i += 4) GeList_PutWord(g(), list, 0);
    const u32 w = list->writePtr;
    EXPECT_EQ(FrameMem_Alloc(g(), c.size, c.align), w + c.block);
    EXPECT_EQ(list->writePtr, w + c.reserved);
    EXPECT_EQ(m.peek<u32>(w), 0x10000000 | ((w + c.reserved) >> 8 & 0x000F0000));
    EXPECT_EQ(m.peek<u32>(w + 4), 0x08000000 | ((w + c.reserved) & 0x00FFFFFF));
  }

  // The block lies in whichever slot and set are current at the call; indices out of range
  // are taken as the nearest slot and set.
  struct Where {
    s32 set, slot;
    u32 half;
  } where[] = {{0, 2, 0x90000}, {0, 0, 0x00000}, {1, 1, 0x68000}, {5, 7, 0xB0000}, {-1, -4, 0x00000}};
  for (const Where& at : where) {
    *g_gfxBufferIndex = at.set;
    *g_gfxCtxSlot = at.slot;
    reset_all_slots();
    EXPECT_EQ(FrameMem_Alloc(g(), 16, 16), kListSlotsSlotMemory + at.half + 16) << at.set << " " << at.slot;
  }

  // A negative size reserves nothing: the block comes from the scratch area.
  *g_gfxBufferIndex = 0;
  *g_gfxCtxSlot = 0;
  const u32 before = ge_current_list()->writePtr;
  const std::string log = capture_stdout([&] { EXPECT_EQ(FrameMem_Alloc(g(), -4, 16), g_GeListScratch.addr); });
  EXPECT_EQ(ge_current_list()->writePtr, before);
  EXPECT_NE(log.find("a data block of negative size dropped"), std::string::npos) << log;
}

TEST_F(ListSlots, TheStaticSubListsHoldTheIdentityMatrixAndTheStripBatches) {
  Gfx_BuildStaticList(g());
  std::vector<u32> identity{0x3A000000};
  for (s32 r = 0; r < 4; ++r)
    for (s32 c = 0; c < 3; ++c) identity.push_back(0x3B000000 | (r == c ? 0x3F8000u : 0u));
  identity.push_back(0x0B000000);
  for (u32 i = 0; i < 14; ++i) EXPECT_EQ(m.peek<u32>(g_GeIdentityWorldList.addr + 4 * i), identity[i]) << i;
  for (u32 k = 0; k < 8; ++k)
    for (u32 i = 0; i < 9; ++i)
      EXPECT_EQ(m.peek<u32>(g_GeStripBatchLists.addr + 36 * k + 4 * i), i < 8 ? 0x04040000 | (k + 4) : 0x0B000000u)
          << k << " " << i;
}

// Strip batch 3 with 56 vertices at the vertex address: eight strips of seven vertices, each a
// band of its own on the screen.
TEST_F(ListSlots, AStripBatchDrawsEightStripsOnFromTheVertexAddress) {
  Gfx_BuildStaticList(g());
  m.use_software_ge();
  const u32 vertices = kScratchData;
  for (u32 j = 0; j < 8; ++j)
    for (u32 i = 0; i < 7; ++i) {
      const u32 v = vertices + 12 * (7 * j + i);
      m.poke<u32>(v, 0xFFFFFFFF);
      m.poke<s16>(v + 4, static_cast<s16>(60 * j + 10 * (i >> 1)));
      m.poke<s16>(v + 6, static_cast<s16>(i & 1 ? 40 : 10));
      m.poke<s16>(v + 8, 0);
    }
  const GeListP list = fresh_list();
  GeList_DrawBuffer(g(), list, 1, 0, 512);
  GeList_PutWord(g(), list, 0x1280011C);  // through mode, 8888 colour, 16-bit positions
  GeList_PutWord(g(), list, ge_base_word(vertices));
  GeList_PutWord(g(), list, 0x01000000 | ge_lo24(vertices));
  GeList_Call(g(), list, g_GeStripBatchLists.addr + 3 * 36);
  GeList_EmitFinish(g(), list, 0);
  const u32 prims = g_ge_prim_count;
  m.run_ge_list(list->start);

  EXPECT_EQ(g_ge_prim_count - prims, 8u);
  EXPECT_EQ(m.ge_state().vertex_addr, vertices + 12 * 56);
  for (s32 j = 0; j < 8; ++j) {
    EXPECT_EQ(m.pixel16(0x04000000, 60 * j + 15, 25), 0xFFFF) << "strip " << j;
    EXPECT_EQ(m.pixel16(0x04000000, 60 * j + 45, 25), 0) << "between strips " << j << " and " << j + 1;
  }
}

TEST_F(ListSlots, EveryFunctionIsRegisteredAtItsAddress) {
  const FunctionAt named[] = {
      {0x088077f4, "GeList_InitGlobals"},      {0x0880785c, "GeList_SetupSlotBuffers"},
      {0x08807980, "GeList_CopyFrameContext"}, {0x0881a1d4, "FrameMem_Alloc"},
      {0x08807a28, "Gfx_BuildStaticList"},     {0x0881919c, "Obj_IgnoreMessage"},
  };
  expect_functions_at(named);
  EXPECT_EQ(Obj_IgnoreMessage(g(), ObjectP(kScratchData), 0x2A, 7), 0x2Au);
}

}  // namespace
