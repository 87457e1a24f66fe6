// Drawing targets: the camera pass, the main pass's sub-list run through the software GE (the
// parts' pixels, none for a culled part), the all-culled sub-list, the repeat pass, the direct
// draw words; and the replay's accessors.
#include <algorithm>

#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "tests/game/gfx/gfx_fixture.h"
#include "tests/game/units/targets/targets_fixture.h"

namespace {

constexpr u32 kTargetSlotMemory = 0x09600000;
constexpr u32 kDrawLists = 0x09700000;
constexpr u32 kBeginList = kDrawLists, kModelList0 = kDrawLists + 0x100, kModelList1 = kDrawLists + 0x200,
              kEndList = kDrawLists + 0x300, kListTable = kDrawLists + 0x400;
constexpr u32 kTargetFb = 0x04000000;

// Sets up GE list slots and hand-written model lists, so that a test can either compare the words
// the draw code emits or run them and look at pixels. Target and camera both stand at the origin.
class TargetDraw : public TargetTest {
 protected:
  void SetUp() override {
    TargetTest::SetUp();
    GeList_InitGlobals(g());
    u32 at = kTargetSlotMemory;
    for (s32 slot = 0; slot < kGeSlots; ++slot) at = GeList_SetupSlotBuffers(g(), slot, at, kGeSlotBytes[slot]);
    *g_gfxBufferIndex = 0;
    for (s32 slot = 0; slot < kGeSlots; ++slot) GeList_CopyFrameContext(g(), slot);
    *g_gfxCtxSlot = 0;
    materials = &m.fake(Gfx_ApplyMaterial);
    // The render-state switch's jump tables, as the image has them.
    for (const GeModule& mod : k_GeFamily.modules) {
      if (!mod.carries(GeOp::SetState)) continue;
      // Entry s, at byte 4 * s, is the module's own SetState address plus the offset of case s.
      // The switch jumps through this table, so it must be filled before drawing.
      for (s32 s = 0; s < kGeStateCount; ++s)
        m.poke<u32>(mod.data.state_table + 4 * static_cast<u32>(s), mod[GeOp::SetState] + kStateCaseOffset[s]);
    }

    // The lists the world object builds: begin (vertex type), one per model, end.
    put_words(kBeginList, {0x1200019E, kGeWordRet});
    const u32 wreck = Ptr<TgtModelRecord>(tgt_mem::kBlock + tgt_mem::kModels + 48)->first_slot;
    // One cube: 0x04030006 draws six vertices as two triangles and each 0x04050004 a fan of four,
    // so two triangles and five quads make the six faces from 26 vertices.
    put_words(kModelList0, {ge_base_word(tgt_mem::kVertices), 0x01000000 | ge_lo24(tgt_mem::kVertices), 0x04030006,
                            0x04050004, 0x04050004, 0x04050004, 0x04050004, 0x04050004, kGeWordRet});
    put_words(kModelList1, {ge_base_word(tgt_mem::kVertices), 0x01000000 | ge_lo24(tgt_mem::kVertices + wreck),
                            0x04030003, kGeWordRet});
    put_words(kEndList, {kGeWordRet});
    put_words(kListTable, {kModelList0, kModelList1});
    *g_TargetModelSet = TargetModelSet{tgt_mem::kBlock, 0, {}, kBeginList, kEndList, kListTable, 0.0f, 0.0f, 0};

    o = spawn(0, -1);
    place_at_origin(o);
    ObjectP(tgt_mem::kCamera)->pos = Vec4{0, 0, 0, 0};
  }
  void put_words(u32 at, std::initializer_list<u32> words) {
    for (u32 w : words) m.poke<u32>(at, w), at += 4;
  }
  std::vector<u32> words(u32 from, u32 to) const {
    std::vector<u32> out;
    for (u32 a = from; a < to; a += 4) out.push_back(m.peek<u32>(a));
    return out;
  }
  // Slot 0 is the frame's list, slot 1 the one the sub-list is built in. The first argument must
  // match the buffer index 0 set in SetUp.
  GeListP slot(s32 n) const { return ge_slot_context(0, n); }
  // A row takes 512 pixels of four bytes, though 480 are shown. The mask drops the top byte; red
  // is the low one.
  u32 px(s32 x, s32 y) const { return m.peek<u32>(kTargetFb + 4 * static_cast<u32>(y * 512 + x)) & 0xFFFFFF; }

  ObjectP o;
  FakeCalls<GfxStateP, s32, s32>* materials = nullptr;
};

TEST_F(TargetDraw, TheMainPassDrawsTheVisiblePartsThroughTheSubList) {
  m.use_software_ge();
  const GeListP frame = slot(0);
  const u32 start = frame->writePtr;
  // An orthographic scene: clip x, y in -1..1 fill the 480 x 272 screen.
  GeList_PutWord(g(), frame, 0x9C000000 | (kTargetFb & 0xFFFFFF));
  GeList_PutWord(g(), frame, 0x9D000000 | 512);
  GeList_PutWord(g(), frame, 0xD2000003);
  const MtxP identity(tgt_mem::kScratch);
  *identity = Mtx{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  GeList_SetMatrix(g(), frame, 0, identity);
  GeList_SetMatrix(g(), frame, 1, identity);
  // Viewport scale 240, -136 and centre 2048, 2048; less the offset 1808, 1912 set next, clip (0,
  // 0) lands on pixel (240, 136). Y is negated because clip y points up while rows count down. The
  // cube at x = -0.5 thus centres on 240 - 0.5 * 240 = 120.
  for (const auto& [cmd, v] : std::initializer_list<std::pair<u32, f32>>{
           {0x42, 240}, {0x43, -136}, {0x44, 32767.5f}, {0x45, 2048}, {0x46, 2048}, {0x47, 32767.5f}})
    GeList_PutWord(g(), frame, (cmd << 24) | ge_float24(v));
  GeList_PutWord(g(), frame, 0x4C000000 | (1808 * 16));
  GeList_PutWord(g(), frame, 0x4D000000 | (1912 * 16));
  GeList_PutWord(g(), frame, 0xD4000000);
  GeList_PutWord(g(), frame, 0xD5000000 | (271 << 10) | 479);

  fade_answers = {0, 2};  // the second cube lies beyond the view distance
  Target_Handler(g(), o, kMsgCameraPass, 0);
  EXPECT_EQ(target_work(o)->matrices_fresh, 0);
  Target_Handler(g(), o, kMsgDrawPass, 0);
  // Back on the frame's slot: were the index left at the sub-list's, later words would miss the
  // frame.
  EXPECT_EQ(*g_gfxCtxSlot, 0);
  EXPECT_NE(as_unit(o)->unit_flags & UNITF_VISIBLE, 0u);
  ASSERT_EQ(fades->count(), 2u);  // the part without geometry is not asked about
  EXPECT_NEAR(std::get<2>((*fades)[0]), 0.5f, 1e-6);
  EXPECT_EQ(std::get<0>((*materials)[0]).addr(), g_Gfx.addr);
  GeList_EmitFinish(g(), frame, 0);
  m.run_ge_list(start);

  // With half size 0.2 the cube covers x 72 to 168 and y about 109 to 163, so both this pixel and
  // (80, 120) lie inside it.
  EXPECT_EQ(px(120, 136), 0x0000FFu);  // the first cube, x -0.7..-0.3
  EXPECT_EQ(px(80, 120), 0x0000FFu);
  EXPECT_EQ(px(360, 136), 0u);  // the culled cube
  EXPECT_EQ(px(240, 136), 0u);
  EXPECT_EQ(px(120, 60), 0u);
}

TEST_F(TargetDraw, AllPartsCulledStillEmitsTheFrameOfTheSubList) {
  fade_answers = {2, 2};
  // Set by hand so that the check after the draw proves the pass clears it.
  as_unit(o)->unit_flags |= UNITF_VISIBLE;
  Target_Handler(g(), o, kMsgCameraPass, 0);
  const u32 frame_from = slot(0)->writePtr;
  Target_Handler(g(), o, kMsgDrawPass, 0);
  const u32 sub = target_work(o)->sublist;
  EXPECT_EQ(sub, slot(1)->start);
  // Begin and end are called with no model between them. Each call takes two words, base then
  // call, since a GE word carries only 24 address bits; the return makes it five.
  EXPECT_EQ(words(sub, slot(1)->writePtr),
            (std::vector<u32>{ge_base_word(kBeginList), 0x0A000000 | ge_lo24(kBeginList), ge_base_word(kEndList),
                              0x0A000000 | ge_lo24(kEndList), kGeWordRet}));
  EXPECT_EQ(as_unit(o)->unit_flags & UNITF_VISIBLE, 0u);
  const std::vector<u32> call = {ge_base_word(sub), 0x0A000000 | ge_lo24(sub)};
  EXPECT_EQ(words(frame_from, slot(0)->writePtr), call);
  // The repeat pass calls the same sub-list again.
  Target_Handler(g(), o, kMsgRepeatPass, 0);
  EXPECT_EQ(words(frame_from + 8, slot(0)->writePtr), call);
}

TEST_F(TargetDraw, TheCameraPassMakesTheTranslationsCameraRelative) {
  ObjectP(tgt_mem::kCamera)->pos = Vec4{10, 20, 30, 0};
  Target_Handler(g(), o, kMsgCameraPass, 0);
  const Mtx& mx = part(o, 1)->matrix;
  // 0.5 - 10 = -9.5: the matrix becomes relative, while world_pos keeps the position on the map,
  // here 0.5.
  EXPECT_EQ((std::vector<f32>{mx.m[3][0], mx.m[3][1], mx.m[3][2]}), (std::vector<f32>{-9.5f, -20, -30}));
  EXPECT_EQ(part(o, 1)->world_pos.x, 0.5f);
}

TEST_F(TargetDraw, ModelSetCallsAndDirectDrawing) {
  const GeListP frame = slot(0);
  u32 from = frame->writePtr;
  Target_CallModelList(g(), g_TargetModelSet.ptr(), 1);
  EXPECT_EQ(words(from, frame->writePtr),
            (std::vector<u32>{ge_base_word(kModelList1), 0x0A000000 | ge_lo24(kModelList1)}));
  g_TargetModelSet->block = 0;
  from = frame->writePtr;
  Target_CallModelList(g(), g_TargetModelSet.ptr(), 1);
  EXPECT_EQ(frame->writePtr, from);

  auto& textures = m.fake(Gfx_BindTexture);
  from = frame->writePtr;
  // The low 16 bits, 0x42, go to the texture bind; the 1 above them is the front face flag checked
  // below.
  Target_BeginDirectDraw(g(), 0x10042);
  ASSERT_EQ(textures.count(), 1u);
  EXPECT_EQ(std::get<1>(textures[0]), 0x42);
  const std::vector<u32> begin = words(from, frame->writePtr);
  ASSERT_GE(begin.size(), 2u);
  EXPECT_EQ(begin[begin.size() - 2], 0x1200019Eu);
  EXPECT_EQ(begin.back(), ge_base_word(tgt_mem::kVertices));
  EXPECT_NE(std::find(begin.begin(), begin.end(), 0x9B000000u), begin.end());  // front face flag 1

  from = frame->writePtr;
  Target_DrawPartGeometry(g(), part(o, 0));
  const std::vector<u32> drawn = words(from, frame->writePtr);
  // The words before these seven are not compared. No base word is needed here, because
  // Target_BeginDirectDraw has already emitted it.
  const std::vector<u32> tail(drawn.end() - 7, drawn.end());
  EXPECT_EQ(tail, (std::vector<u32>{0x01000000 | ge_lo24(tgt_mem::kVertices), 0x04030006, 0x04050004, 0x04050004,
                                    0x04050004, 0x04050004, 0x04050004}));
  from = frame->writePtr;
  Target_DrawPartGeometry(g(), part(o, 2));  // no geometry: nothing
  EXPECT_EQ(frame->writePtr, from);
}

using TargetReplay = TargetTest;

TEST_F(TargetReplay, AccessorsExposeRowPartsAndForm) {
  const ObjectP o = spawn(0, -1);
  place_at_origin(o);
  const TargetWorkP w = target_work(o);
  EXPECT_EQ(Target_GetRow(g(), o), 0);
  EXPECT_EQ(Target_CountParts(g(), o), 3);
  // A part word holds an object's address; the part's data starts 32 bytes into that object, and
  // its state 224 bytes further.
  EXPECT_EQ(Target_PartPos(g(), o, 1).addr(), w->parts[1] + 32);
  EXPECT_EQ(Target_PartStateAddr(g(), o, 1).addr(), w->parts[1] + 32 + 224);
  EXPECT_EQ(Target_ExtraStateAddr(g(), o).addr(), w.addr() + 36);
  const u32 saved = w->parts[1];
  // Parts 0 and 2 are still there, but counting ends at the gap.
  w->parts[1] = 0;
  EXPECT_EQ(Target_CountParts(g(), o), 1);  // counted up to the first empty word
  w->parts[1] = saved;

  // Played back: row 3 from the world position, the following effect placed by the matrix.
  part(o, 0)->world_pos = Vec4{40, 50, 60, 1};
  part(o, 0)->matrix.m[3][0] = -1;
  Target_ReplayUpdateParts(g(), o);
  const Mtx& mx = part(o, 0)->matrix;
  EXPECT_EQ((std::vector<f32>{mx.m[3][0], mx.m[3][1], mx.m[3][2]}), (std::vector<f32>{40, 50, 60}));
  const ObjectP fx = Obj_FromHandle(g(), objects(), part(o, 0)->fx_handles[0]);
  ASSERT_TRUE(fx);
  // The effect's point in the part's frame is (0.1, 0.2, 0.3), so x is 40 + 0.1 and z is 60 + 0.3.
  EXPECT_NEAR(fx->pos.x, 40.1f, 1e-4);
  EXPECT_NEAR(fx->pos.z, 60.3f, 1e-4);
  // An effect that has gone is skipped.
  Obj_SetState(g(), fx, OBJ_DYING);
  // Setting the state only marks the effect; the step message removes it, after which the part
  // still keeps a handle that no longer resolves.
  VLM_Obj_SendMessage(g(), objects(), ObjectP{}, MSG_STEP, 0);
  Target_ReplayUpdateParts(g(), o);

  // Form 1 without destroyed parts: nothing to update.
  const ObjectP bare = spawn(2, -1);
  place_at_origin(bare);
  target_work(bare)->form = 1;
  part(bare, 0)->world_pos = Vec4{7, 7, 7, 1};
  Target_ReplayUpdateParts(g(), bare);
  // The matrix must keep 0.5 rather than take the 7 planted in world_pos.
  EXPECT_EQ(part(bare, 0)->matrix.m[3][0], 0.5f);
}

}  // namespace
