// One game frame on the main thread: the update broadcasts, the draw lists and draw passes, the
// frame gate, and the flip; the vblank handler that opens the gate and the GE finish stamp.
#include <algorithm>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/sysdlg/osk_request.h"
#include "game/engine/sysdlg/save_request.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/frame_driver.h"
#include "game/flow/game_boot.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/frame/list_slots.h"
#include "game/gfx/sort/object_sort.h"
#include "game/gfx/view/view.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"

// Names the frame's description gives globals of the graphics engine (the dialogs' are in
// game/save/save.h).
GUEST_VAR_ALIAS(g_ViewState, g_View);
GUEST_VAR_ALIAS(g_DepthBiasMode, g_GfxShortViewRange);

namespace {

constexpr u32 kFrameSkipInReplay = OBJF_FROZEN;  // objects left out of the lists in run mode 3
constexpr s32 kThreadRunning = 1;
constexpr u32 kRunStatusBytes = 40;
constexpr u32 kGateVblanks = 2;

// The view kinds the passes load, the frame-view lists they set up, and the clears.
constexpr s32 kViewScreen = 0;
constexpr s32 kViewNear = 1;
constexpr s32 kViewFar = 3;
constexpr s32 kViewMain = 4;
constexpr u32 kClearDepthWhole = 0x14;  // depth, the whole area
constexpr s32 kStencilAlways = 1;
constexpr s32 kStencilKeep = 0;
constexpr s32 kStencilReplace = 2;

// The lists as the render builds them: each list's first slot and how many it holds and may hold.
struct DrawLists {
  Ptr<ObjectP> first[kDrawLists];
  s32 count[kDrawLists];
  s32 capacity[kDrawLists];
};

// Each list gets its capacity from the game's table, list 0 first. A capacity below 1 counts as
// 1 and the lists are cut to fit the pool, each keeping at least the slot of its terminator.
DrawLists carve_draw_lists(Ptr<ObjectP> pool) {
  DrawLists lists{};
  s32 used = 0;
  for (s32 i = 0; i < kDrawLists; ++i) {
    const s32 room = kDrawListSlots - used - (kDrawLists - 1 - i);
    const s32 capacity = std::clamp(*g_DrawListCapacity[i], 1, room);
    lists.first[i] = pool + used;
    lists.capacity[i] = capacity;
    used += capacity;
  }
  return lists;
}

// Sorts the live objects into the lists by their render-list masks; a full list takes no more.
void build_draw_lists(Game g, DrawLists& lists) {
  const u32 skip = Obj_GetRunMode(g) == RUNMODE_REPLAY ? kFrameSkipInReplay : 0;
  const ObjMgrP mgr = g_ObjectTable.ptr();
  for (ObjectP o = Obj_First(g, mgr); o; o = Obj_Next(g, mgr, o)) {
    const u8 mask = o->render_mask;
    if (mask == 0 || (o->flags & skip) != 0) continue;
    for (s32 i = 0; i < kDrawLists; ++i) {
      if ((mask & (1u << i)) == 0 || lists.count[i] >= lists.capacity[i] - 1) continue;
      lists.first[i][lists.count[i]++] = o;
    }
  }
  for (s32 i = 0; i < kDrawLists; ++i) lists.first[i][lists.count[i]] = ObjectP{};
}

void send(Game g, const DrawLists& lists, s32 list, u8 msg) {
  VLM_Obj_SendMessageToList(g, g_ObjectTable.ptr(), lists.first[list], msg, 0);
}

u32 hcount_since_frame_start(Game g) {
  return static_cast<u32>(os::sceDisplayGetAccumulatedHcount(g)) - *g_hcountFrameBase;
}

// The 3-D passes: world, stencilled shadows, layered far and near geometry, the effects.
void draw_world(Game g, const DrawLists& lists) {
  const GfxStateP gfx = g_Gfx.ptr();
  const ViewStateP view = g_ViewState.ptr();
  Gfx_ResetObjectTable(g, gfx);
  send(g, lists, 0, MSG_DRAW10);
  send(g, lists, 2, MSG_DRAW10 + 2);
  Gfx_EmitSortedObjects(g, gfx, 0);
  ge_copy<GeOp::Enable, kGeMain>(g, ge_current_list(), kGeStateStencilTest);
  GeList_StencilFunc(g, ge_current_list(), kStencilAlways, 0xFF, 0xFF);
  Gfx_LoadViewProjection(g, gfx, view, kViewScreen);
  GeList_StencilOp(g, ge_current_list(), kStencilKeep, kStencilKeep, kStencilKeep);
  send(g, lists, 4, MSG_DRAW10 + 4);
  Gfx_LoadViewProjection(g, gfx, view, kViewMain);
  GeList_StencilOp(g, ge_current_list(), kStencilKeep, kStencilKeep, kStencilReplace);
  send(g, lists, 4, MSG_DRAW10 + 5);
  send(g, lists, 1, MSG_DRAW10 + 1);
  Gfx_LoadViewProjection(g, gfx, view, kViewFar);
  send(g, lists, 4, MSG_DRAW10 + 6);
  send(g, lists, 4, MSG_DRAW10 + 7);
  send(g, lists, 5, MSG_DRAW10 + 8);
  Gfx_SetupFrameView(g, gfx, 2, 1);
  Gfx_SetupFrameView(g, gfx, 2, 0);
  send(g, lists, 4, MSG_DRAW10 + 9);
  Gfx_EmitObjectsUpTo(g, gfx, view->farLayer);
  Gfx_DrawScreenRect(g, ge_current_list(), kClearDepthWhole);
  Gfx_LoadViewProjection(g, gfx, view, kViewNear);
  send(g, lists, 4, MSG_DRAW10 + 10);
  send(g, lists, 4, MSG_DRAW10 + 11);
  send(g, lists, 5, MSG_DRAW10 + 12);
  send(g, lists, 4, MSG_DRAW10 + 13);
  Gfx_SetupFrameView(g, gfx, 3, 1);
  Gfx_SetupFrameView(g, gfx, 3, 0);
  Gfx_EmitObjectsUpTo(g, gfx, k_FrameSecondDepth);
  Gfx_DrawScreenRect(g, ge_current_list(), kClearDepthWhole);
  Gfx_SetupFrameView(g, gfx, 4, 0);
  send(g, lists, 3, MSG_DRAW10 + 3);
}

// The screen passes: 2-D objects sorted by depth, then the overlays on top.
void draw_screen(Game g, const DrawLists& lists) {
  Gfx_ResetObjectTable(g, g_Gfx.ptr());
  send(g, lists, 7, MSG_DRAW10 + 14);
  send(g, lists, 6, MSG_DRAW10 + 15);
  Gfx_EmitSortedObjects(g, g_Gfx.ptr(), 1);
  send(g, lists, 7, MSG_DRAW26);
}

}  // namespace

GAME_BODY(VLM_FrameTick, void) {
  VLM_FrameTimer_Update_DeltaProducer(g, g_FrameTimer.ptr());
  VLM_FrameTimer_ResetHcountMarks(g, g_FrameTimer.ptr());
  VLM_Frame_Update(g);
  VLM_Frame_Render(g);
}

GAME_BODY(VLM_Frame_Update, void) {
  // Drawing during the update goes to the persistent list slot.
  GeList_CopyFrameContext(g, kGeSlotUpdate);
  *g_gfxCtxSlot = kGeSlotUpdate;
  *g_hcountFrameBase = static_cast<u32>(os::sceDisplayGetAccumulatedHcount(g));
  Gfx_ApplyMaterial(g, g_Gfx.ptr(), 1, 0);
  VLM_Input_SampleAndProcess(g, g_Input.ptr());
  View_ResetFrame(g, g_Gfx.ptr());
  Config_TickClock(g, g_Config.ptr());
  Replay_Control(g);
  Obj_ClearPostUpdateList(g);
  VLM_Obj_SendMessage(g, g_ObjectTable.ptr(), ObjectP{}, MSG_STEP, 0);
  VLM_ObjTimers_TickByDelta(g, g_ObjectTable.ptr(), *g_ft_delta_60HzTicks);
  Replay_FrameUpdate(g);
  Obj_SendPostUpdate(g);
  View_UpdateFromCamera(g, g_ViewState.ptr(), 0);
  VLM_Obj_SendMessage(g, g_ObjectTable.ptr(), ObjectP{}, MSG_LATE_UPDATE, 0);
  VLM_Sound_Tick_Milliseconds(g, g_SoundManager.ptr());
  *g_prof_updateHcount = hcount_since_frame_start(g);
}

GAME_BODY(VLM_Frame_Render, void) {
  // The lists live on this function's stack for the frame.
  GuestFrame frame(g);
  DrawLists lists = carve_draw_lists(frame.alloc<ObjectP>(kDrawListSlots));
  build_draw_lists(g, lists);

  *g_DepthBiasMode = Config_GetByte340(g, g_Config.ptr()) == 1 ? 1 : 0;
  GeList_CopyFrameContext(g, kGeSlotFrameList);
  GeList_CopyFrameContext(g, kGeSlotObjects);
  *g_gfxCtxSlot = kGeSlotFrameList;
  Gfx_BeginFrameList(g, g_Gfx.ptr());
  View_UpdateFromCamera(g, g_ViewState.ptr(), kViewMain);
  Gfx_LoadViewProjection(g, g_Gfx.ptr(), g_ViewState.ptr(), kViewMain);
  if (*g_WorldDrawSkip == 0) draw_world(g, lists);
  draw_screen(g, lists);
  *g_prof_renderHcount = hcount_since_frame_start(g);

  // The gate: wake-ups that came while the frame was built are dropped, so the thread goes on
  // at the next opening of the gate after this point.
  os::sceKernelCancelWakeupThread(g, 0);
  os::sceKernelSleepThread(g);
  os::sceGeDrawSync(g, 0);
  SysDlg_OskPoll(g, g_OskReq.ptr());
  VLM_Savedata_PollAndFrameCountdown(g, g_SaveReq.ptr());
  VLM_Flip_WaitVBlank_SetFrameBuf(g, g_Gfx.ptr(), 1);
}

GAME_BODY(VLM_VBlankISR_FrameGate_DIV2, void, s32 sub_number, u32 argument) {
  const u32 count = *g_vblankDivider_CountTo2 + 1;
  *g_vblankDivider_CountTo2 = count;
  if (static_cast<s32>(count) < static_cast<s32>(kGateVblanks)) return;
  *g_vblankDivider_CountTo2 = 0;
  GuestFrame frame(g);
  const Ptr<u32> status = frame.alloc<u32>(kRunStatusBytes / 4);
  status[0] = kRunStatusBytes;
  status[1] = 0;
  os::sceKernelReferThreadRunStatus(g, *g_mainThreadId, status.addr());
  if (status[1] != kThreadRunning && *g_frameGate_PauseFlag == 0) os::sceKernelWakeupThread(g, *g_mainThreadId);
}

GAME_BODY(VLM_GeFinishCB_Timestamp, void, s32 code, u32 arg) { *g_prof_geFinishHcount = hcount_since_frame_start(g); }
