// One game frame: the update's order, the draw lists and the seventeen draw passes, the frame
// gate on the scheduler machine (every second vblank, early wake-ups dropped, the pause flag),
// and the profiling stamps.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/sysdlg/osk_request.h"
#include "game/engine/sysdlg/save_request.h"
#include "game/engine/timing/frame_timer.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "runtime/core/threadman.h"
#include "tests/game/flow/flow_fixture.h"
#include "tests/support/elements.h"

namespace {

constexpr u32 kFrameObjects = 0x08900000;  // planted object records

TEST_F(FlowTest, UpdateRunsItsStepsInOrder) {
  m.fake(GeList_CopyFrameContext);
  m.fake(Gfx_ApplyMaterial);
  m.fake(VLM_Input_SampleAndProcess);
  m.fake(View_ResetFrame);
  m.fake(Config_TickClock);
  m.fake(Replay_Control);
  m.fake(Obj_ClearPostUpdateList);
  auto& sends = m.fake(VLM_Obj_SendMessage);
  auto& timers = m.fake(VLM_ObjTimers_TickByDelta);
  m.fake(Replay_FrameUpdate);
  m.fake(Obj_SendPostUpdate);
  auto& camera = m.fake(View_UpdateFromCamera);
  m.fake(VLM_Sound_Tick_Milliseconds);
  u32 hcount = 100;
  m.fake(os::sceDisplayGetAccumulatedHcount, [&](Game) { return s32(std::exchange(hcount, 350)); });
  *g_ft_delta_60HzTicks = 2.5f;
  *g_gfxCtxSlot = 0;

  VLM_Frame_Update(g());
  EXPECT_ELEMENTS(m.trace, "GeList_CopyFrameContext", "sceDisplayGetAccumulatedHcount", "Gfx_ApplyMaterial",
                  "VLM_Input_SampleAndProcess", "View_ResetFrame", "Config_TickClock", "Replay_Control",
                  "Obj_ClearPostUpdateList", "VLM_Obj_SendMessage", "VLM_ObjTimers_TickByDelta", "Replay_FrameUpdate",
                  "Obj_SendPostUpdate", "View_UpdateFromCamera", "VLM_Obj_SendMessage", "VLM_Sound_Tick_Milliseconds",
                  "sceDisplayGetAccumulatedHcount");
  EXPECT_EQ(*g_gfxCtxSlot, 2);
  EXPECT_ELEMENTS(sends.calls, std::make_tuple(g_ObjectTable.ptr(), ObjectP{}, MSG_STEP, 0u),
                  std::make_tuple(g_ObjectTable.ptr(), ObjectP{}, MSG_LATE_UPDATE, 0u));
  EXPECT_ELEMENTS(timers.calls, std::make_tuple(g_ObjectTable.ptr(), 2.5f));
  EXPECT_ELEMENTS(camera.calls, std::make_tuple(g_ViewState.ptr(), 0));
  EXPECT_EQ(*g_hcountFrameBase, 100u);
  EXPECT_EQ(*g_prof_updateHcount, 250u);
}

TEST_F(FlowTest, TickRunsTheTimerThenBothHalves) {
  m.fake(VLM_FrameTimer_Update_DeltaProducer);
  m.fake(VLM_FrameTimer_ResetHcountMarks);
  m.fake(VLM_Frame_Update);
  m.fake(VLM_Frame_Render);
  VLM_FrameTick(g());
  EXPECT_ELEMENTS(m.trace, "VLM_FrameTimer_Update_DeltaProducer", "VLM_FrameTimer_ResetHcountMarks", "VLM_Frame_Update",
                  "VLM_Frame_Render");
}

TEST_F(FlowTest, GeFinishStampsTheTimeSinceTheFrameStart) {
  *g_hcountFrameBase = 1000;
  m.fake(os::sceDisplayGetAccumulatedHcount, [](Game) { return 1234; });
  VLM_GeFinishCB_Timestamp(g(), 0, 0);
  EXPECT_EQ(*g_prof_geFinishHcount, 234u);
}

// The render with everything around it faked: the objects it walks are planted records, and
// every draw message is recorded with the objects of its list.
class FrameRender : public FlowTest {
 protected:
  struct Send {
    u8 msg;
    std::vector<u32> objects;
    bool operator==(const Send&) const = default;
  };
  std::vector<Send> sends;
  std::vector<ObjectP> objects;
  s32 run_mode = 0;

  void SetUp() override {
    for (s32 i = 0; i < 8; ++i) *g_DrawListCapacity[i] = 16;
    m.fake(Obj_GetRunMode, [this](Game) { return run_mode; });
    m.fake(Obj_First, [this](Game, ObjMgrP) { return objects.empty() ? ObjectP{} : objects[0]; });
    m.fake(Obj_Next, [this](Game, ObjMgrP, ObjectP o) {
      const auto it = std::find(objects.begin(), objects.end(), o);
      return it == objects.end() || it + 1 == objects.end() ? ObjectP{} : *(it + 1);
    });
    m.fake(VLM_Obj_SendMessageToList, [this](Game, ObjMgrP, Ptr<ObjectP> list, u8 msg, u32) {
      Send s{msg, {}};
      for (Ptr<ObjectP> p = list; *p; ++p) s.objects.push_back(p->addr());
      sends.push_back(s);
    });
    m.fake(Config_GetByte340, [](Game, ConfigP) -> s8 { return 1; });
    m.fake(GeList_CopyFrameContext);
    m.fake(Gfx_BeginFrameList);
    m.fake(View_UpdateFromCamera);
    m.fake(Gfx_LoadViewProjection);
    m.fake(Gfx_ResetObjectTable);
    m.fake(Gfx_EmitSortedObjects);
    m.fake(ge_copy<GeOp::Enable, kGeMain>);
    m.fake(GeList_StencilFunc);
    m.fake(GeList_StencilOp);
    m.fake(Gfx_SetupFrameView);
    m.fake(Gfx_EmitObjectsUpTo);
    m.fake(Gfx_DrawScreenRect);
    m.fake(os::sceDisplayGetAccumulatedHcount);
    m.fake(os::sceGeDrawSync);
    m.fake(SysDlg_OskPoll);
    m.fake(VLM_Savedata_PollAndFrameCountdown);
    m.fake(VLM_Flip_WaitVBlank_SetFrameBuf);
  }
  void fake_gate() {
    m.fake(os::sceKernelCancelWakeupThread);
    m.fake(os::sceKernelSleepThread);
  }

  ObjectP object(u8 mask, u32 flags = 0) {
    const ObjectP o(kFrameObjects + 320 * static_cast<u32>(objects.size()));
    o->render_mask = mask;
    o->flags = flags;
    objects.push_back(o);
    return o;
  }
  // The messages an object received, in order.
  std::vector<u8> received(ObjectP o) const {
    std::vector<u8> msgs;
    for (const Send& s : sends)
      if (std::count(s.objects.begin(), s.objects.end(), o.addr())) msgs.push_back(s.msg);
    return msgs;
  }
  std::vector<u8> messages() const {
    std::vector<u8> msgs;
    for (const Send& s : sends) msgs.push_back(s.msg);
    return msgs;
  }
};

// The seventeen passes in their order, each to its list; the lists hold the objects whose mask
// names them, in walking order.
TEST_F(FrameRender, DrawPassesReachTheirLists) {
  fake_gate();
  std::vector<ObjectP> by_list;
  for (s32 i = 0; i < 8; ++i) by_list.push_back(object(u8(1u << i)));
  const ObjectP both = object(0x11);
  object(0);  // in no list
  VLM_Frame_Render(g());

  const u8 order[] = {10, 12, 14, 15, 11, 16, 17, 18, 19, 20, 21, 22, 23, 13, 24, 25, 26};
  const s32 lists[] = {0, 2, 4, 4, 1, 4, 4, 5, 4, 4, 4, 5, 4, 3, 7, 6, 7};
  ASSERT_EQ(sends.size(), 17u);
  for (size_t k = 0; k < 17; ++k) {
    EXPECT_EQ(sends[k].msg, order[k]) << k;
    std::vector<u32> expected = {by_list[size_t(lists[k])].addr()};
    if (lists[k] == 0 || lists[k] == 4) expected.push_back(both.addr());
    EXPECT_EQ(sends[k].objects, expected) << "pass " << k;
  }
  // Mask 0x11: list 0's pass and every list-4 pass of the frame.
  EXPECT_ELEMENTS(received(both), 10, 14, 15, 16, 17, 19, 20, 21, 23);
  EXPECT_EQ(*g_DepthBiasMode, 1);
}

// Everything around the passes, in order: lists, context, frame start, view, the 3-D passes'
// state, the screen passes, the gate, the GE, the dialogs, the flip.
TEST_F(FrameRender, FrameStepsAroundThePasses) {
  fake_gate();
  auto& flips = m.fake(VLM_Flip_WaitVBlank_SetFrameBuf);
  auto& enables = m.fake(ge_copy<GeOp::Enable, kGeMain>);
  auto& funcs = m.fake(GeList_StencilFunc);
  auto& ops = m.fake(GeList_StencilOp);
  auto& clears = m.fake(Gfx_DrawScreenRect);
  auto& depths = m.fake(Gfx_EmitObjectsUpTo);
  m.plant(k_FrameSecondDepth, 123.5f);
  g_ViewState->farLayer = 77.0f;
  *g_gfxCtxSlot = 2;
  VLM_Frame_Render(g());

  std::vector<std::string> steps;
  for (const std::string& t : m.trace)
    if (t != "VLM_Obj_SendMessageToList" && t != "Obj_Next" && t != "Obj_First" && t != "Obj_GetRunMode")
      steps.push_back(t);
  EXPECT_ELEMENTS_ARRAY(steps, std::vector<std::string>{"Config_GetByte340",
                                                        "GeList_CopyFrameContext",
                                                        "GeList_CopyFrameContext",
                                                        "Gfx_BeginFrameList",
                                                        "View_UpdateFromCamera",
                                                        "Gfx_LoadViewProjection",
                                                        "Gfx_ResetObjectTable",
                                                        "Gfx_EmitSortedObjects",
                                                        "GeList_Enable",
                                                        "GeList_StencilFunc",
                                                        "Gfx_LoadViewProjection",
                                                        "GeList_StencilOp",
                                                        "Gfx_LoadViewProjection",
                                                        "GeList_StencilOp",
                                                        "Gfx_LoadViewProjection",
                                                        "Gfx_SetupFrameView",
                                                        "Gfx_SetupFrameView",
                                                        "Gfx_EmitObjectsUpTo",
                                                        "GeList_Clear",
                                                        "Gfx_LoadViewProjection",
                                                        "Gfx_SetupFrameView",
                                                        "Gfx_SetupFrameView",
                                                        "Gfx_EmitObjectsUpTo",
                                                        "GeList_Clear",
                                                        "Gfx_SetupFrameView",
                                                        "Gfx_ResetObjectTable",
                                                        "Gfx_EmitSortedObjects",
                                                        "sceDisplayGetAccumulatedHcount",
                                                        "sceKernelCancelWakeupThread",
                                                        "sceKernelSleepThread",
                                                        "sceGeDrawSync",
                                                        "SysDlg_OskPoll",
                                                        "VLM_Savedata_PollAndFrameCountdown",
                                                        "VLM_Flip_WaitVBlank_SetFrameBuf"});
  EXPECT_EQ(*g_gfxCtxSlot, 0);
  const GeListP list = ge_slot_context(0, 0);
  EXPECT_ELEMENTS(enables.calls, std::make_tuple(list, 3));
  EXPECT_ELEMENTS(funcs.calls, std::make_tuple(list, 1, 0xFF, 0xFF));
  EXPECT_ELEMENTS(ops.calls, std::make_tuple(list, 0, 0, 0), std::make_tuple(list, 0, 0, 2));
  EXPECT_ELEMENTS(clears.calls, std::make_tuple(list, 0x14u), std::make_tuple(list, 0x14u));
  EXPECT_ELEMENTS(depths.calls, std::make_tuple(g_Gfx.ptr(), 77.0f), std::make_tuple(g_Gfx.ptr(), 123.5f));
  EXPECT_ELEMENTS(flips.calls, std::make_tuple(g_Gfx.ptr(), 1));
}

// Which objects a frame draws: the list capacities, the replay's skip of flagged objects, the
// world-draw skip.
TEST_F(FrameRender, ListsCapacitiesAndSkips) {
  fake_gate();
  struct Case {
    const char* what;
    s32 run_mode;
    s32 world_skip;
    s32 capacity0;         // list 0's capacity
    u32 flags;             // of every object
    s32 objects;           // in list 0 and list 7
    std::vector<u8> msgs;  // the passes whose lists are not empty
    size_t in_list0;
  } cases[] = {
      {"a list of capacity n holds n - 1", 0, 0, 3, 0, 5, {10, 24, 26}, 2},
      {"a capacity below 1 counts as 1", 0, 0, -4, 0, 5, {24, 26}, 0},
      {"run mode 3 leaves out flag bit 31", 3, 0, 16, 0x80000000, 3, {}, 0},
      {"other run modes draw it", 2, 0, 16, 0x80000000, 3, {10, 24, 26}, 3},
      {"run mode 3 draws objects without the flag", 3, 0, 16, 0x40000000, 3, {10, 24, 26}, 3},
      {"the world-draw skip leaves only the screen passes", 0, 1, 16, 0, 3, {24, 26}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sends.clear();
    objects.clear();
    run_mode = c.run_mode;
    *g_WorldDrawSkip = c.world_skip;
    *g_DrawListCapacity[0] = c.capacity0;
    for (s32 i = 0; i < c.objects; ++i) object(0x81, c.flags);
    VLM_Frame_Render(g());
    std::vector<u8> non_empty;
    size_t in_list0 = 0;
    for (const Send& s : sends) {
      if (!s.objects.empty()) non_empty.push_back(s.msg);
      if (s.msg == 10) in_list0 = s.objects.size();
    }
    EXPECT_EQ(non_empty, c.msgs);
    EXPECT_EQ(in_list0, c.in_list0);
    if (c.world_skip) { EXPECT_ELEMENTS(messages(), 24, 25, 26); }
  }
}

// Mended: capacities adding up to more than the pool are cut to fit it, each list keeping the
// slot of its terminator, so that no list runs past the pool on the stack.
TEST_F(FrameRender, CapacitiesAreCutToThePool) {
  fake_gate();
  for (s32 i = 0; i < 8; ++i) *g_DrawListCapacity[i] = 800;
  for (s32 i = 0; i < 900; ++i) object(0xFF);
  VLM_Frame_Render(g());
  std::map<u8, size_t> held;
  for (const Send& s : sends) held[s.msg] = s.objects.size();
  EXPECT_EQ(held[10], 799u);  // list 0 keeps its capacity: 800 slots
  EXPECT_EQ(held[11], 9u);    // list 1 gets what is left of 816 after the six slots of lists 2-7
  EXPECT_EQ(held[12], 0u);    // lists 2-7 keep their terminators only
  EXPECT_EQ(held[26], 0u);
}

// The frame gate on the scheduler machine: the main thread renders frames whose work takes a
// given time, and each frame's flip shows at which vblank the gate let it go on.
class FrameGate : public FrameRender {
 protected:
  std::vector<u64> flip_vblanks;
  u32 work_us = 0;

  void SetUp() override {
    FrameRender::SetUp();
    reset_os();
    m.fake(Gfx_BeginFrameList, [this](Game g, GfxStateP) { os::sceKernelDelayThread(g, work_us); });
    m.fake(VLM_Flip_WaitVBlank_SetFrameBuf,
           [this](Game, GfxStateP, s32) { flip_vblanks.push_back(threadman_vblank_count()); });
  }
  // A fresh scheduler and kernel, the GE's wait left out.
  void reset_os() {
    m.use_os();
    m.fake(os::sceGeDrawSync);
    m.fake(os::sceDisplayGetAccumulatedHcount);
  }
  // Renders `frames` frames on the main thread with the vblank gate installed. A thread of
  // its own waits for the vblanks meanwhile (as the game's sound thread does), so that the clock
  // moves while the main thread sleeps.
  void run(s32 frames) {
    bool done = false;
    const u32 main = m.function<void(u32, u32)>("main", [frames, &done](Game g, u32, u32) {
      VLM_RegisterVBlankSubIntr(g, 0, GAME_FN_TYPE(VLM_VBlankISR_FrameGate_DIV2)::addr, 0);
      for (s32 i = 0; i < frames; ++i) VLM_Frame_Render(g);
      VLM_RegisterVBlankSubIntr(g, 0, 0, 0);
      done = true;
    });
    const u32 ticker = m.function<void(u32, u32)>("ticker", [&done](Game g, u32, u32) {
      while (!done) os::sceDisplayWaitVblankStart(g);
    });
    *g_mainThreadId = m.start_thread("main", main, 0x20);
    m.start_thread("ticker", ticker, 0x40);
    m.run_threads();
  }
};

TEST_F(FrameGate, OpensAtEverySecondVblank) {
  struct Case {
    u32 work_us;
    std::vector<u64> flips;
  } cases[] = {
      {5000, {2, 4, 6}},    // well within a vblank: the frame still waits for the second
      {20000, {2, 4, 6}},   // past one vblank
      {40000, {4, 8, 12}},  // past two: the opening during the work does not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.work_us);
    reset_os();
    flip_vblanks.clear();
    work_us = c.work_us;
    *g_vblankDivider_CountTo2 = 0;
    run(3);
    EXPECT_EQ(flip_vblanks, c.flips);
  }
}

// While the pause flag is set the gate does not wake the main thread; the thread that clears
// it wakes the main thread itself.
TEST_F(FrameGate, PauseFlagHoldsTheMainThread) {
  *g_frameGate_PauseFlag = 1;
  const u32 waker = m.function<void(u32, u32)>("waker", [](Game g, u32, u32) {
    os::sceKernelDelayThread(g, 200000);
    *g_frameGate_PauseFlag = 0;
    os::sceKernelWakeupThread(g, *g_mainThreadId);
  });
  m.start_thread("waker", waker, 0x30);
  run(2);
  ASSERT_EQ(flip_vblanks.size(), 2u);
  EXPECT_EQ(flip_vblanks[0], 11u);  // woken by the waker at 200 ms, not by the gate before
  EXPECT_EQ(flip_vblanks[1] % 2, 0u);
}

}  // namespace
