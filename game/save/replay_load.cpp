// The replay load screen.
#include "game/save/replay_load.h"

#include "game/flow/navigation/navigation.h"
#include "game/flow/navigation/session.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/menu/window/window.h"
#include "game/replay/replay_record.h"
#include "game/replay/replay_save.h"

namespace {
// Values of the polled list-load result: -1 keeps the load step waiting, and -2 restarts it with a
// new request.
constexpr s32 kReplayLoadResultBusy = -1, kReplayLoadResultAgain = -2;
// The code has its top bit set, so the cast gives the negative s32 that the signed result is
// compared with.
constexpr s32 kReplayLoadErrLoadBroken = static_cast<s32>(0x80110306);

// The flow keeps its state in hit_points, so another write to that field would restart or skip the
// flow.
Ptr<s16> sub_state(ObjectP o) { return o.at(&GameObject::hit_points); }

// The image holds its header, the byte sum of everything after the sum's word matches, and the
// header ends with its marker.
bool image_intact(Game g) {
  const u32 size = Replay_GetSaveImageSize(g);
  // Must come before the header is read and before size - 4, which would wrap for a size under 4.
  if (size < kReplayLoadHeaderBytes) return false;
  const Ptr<ReplaySaveHeader> header(Replay_GetSaveImage(g));
  // A 512-byte image sums 508 bytes, from offset 4 on; the stored sum itself is left out.
  const u32 sum = SaveReq_SumSizes(g, g_SaveReq.addr, Ptr<const u8>(header.addr() + 4), static_cast<s32>(size - 4));
  return sum == header->byte_sum && header->end_marker == kReplaySaveEndMarker;
}
}  // namespace

GAME_BODY(ReplayLoad_FlowRun, void, ObjectP o, u8 msg, u32 arg) {
  switch (msg) {
    case MSG_CREATE: *sub_state(o) = kReplayLoadNotStarted; break;
    case MSG_UPDATE:
      switch (*sub_state(o)) {
        case kReplayLoadNotStarted:
          Save_InitWorkArea(g);
          Step_Start(g, g_SaveScrSteps.ptr(), SAVE_STEP(ReplayLoad_FadeInStep));
          *sub_state(o) = kReplayLoadRunning;
          break;
        case kReplayLoadRunning:
          // The finished state is acted on from the next update, as this one has already chosen
          // its case.
          if (Step_Update(g, g_SaveScrSteps.ptr()) == 1) *sub_state(o) = kReplayLoadFinished;
          break;
        case kReplayLoadFinished: {
          // Repeated on every later update: the front end takes the first request.
          if (*g_ReplayLoadDone == 0) {
            Nav_Request(g, g_Nav.addr, kReplayLoadBackScreen, NavRequestP{});
            break;
          }
          GuestFrame frame(g);
          const NavRequestP next = frame.alloc<NavRequest>();
          Nav_ClearRequest(g, next);
          // The presence bit marks arg_b as filled in; it gives the play screen the gallery's
          // number, 17.
          next->presence = kNavHasB;
          next->arg_b = kReplayLoadBackScreen;
          Nav_Request(g, g_Nav.addr, kReplayLoadPlayScreen, next);
          *g_ReplayResPending = 1;
          break;
        }
        default: break;
      }
      break;
    case MSG_DRAW25:
      Gfx_BeginObject(g, g_Gfx.ptr(), kReplayLoadDepth);
      Save_DrawAccessIcon(g, *g_SaveScrIconRatio);
      Step_Draw(g, g_SaveScrSteps.ptr());
      Gfx_EndObject(g, g_Gfx.ptr());
      break;
    default: break;
  }
}

GAME_BODY(ReplayLoad_FadeInStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  // At one tick per update the ratio gains 0.0625, so it reaches 1.0 on the 16th update after the
  // one that zeroes it.
  if (save_fade_in(machine, g_SaveScrIconRatio.ptr(), kReplayLoadFadeRate, kReplayLoadFadeMax, kReplayLoadFadeEnd))
    Step_Goto(g, machine, SAVE_STEP(ReplayLoad_LoadStep));
}

GAME_BODY(ReplayLoad_LoadStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  const SaveReqP req = g_SaveReq.ptr();
  // Only the step's first update issues the request; later ones poll it. Clearing the flag here
  // means that every exit without an applied replay leads back to the gallery.
  if (machine->counter == 1) {
    *g_ReplayLoadDone = 0;
    SaveReq_SetListCount(g, req, kReplayLoadListCount);
    SaveReq_SetData(g, req, Replay_GetSaveImageSize(g), Replay_GetSaveImage(g));
    SysDlg_SaveListLoad(g, req, 0, k_ReplaySaveName.ptr(), k_ReplaySaveNameFormat.ptr(), k_ReplaySaveFileName.ptr());
    return;
  }
  const s32 r = SysDlg_SaveGetResult(g, req);
  if (r == kReplayLoadResultBusy) return;
  if (r == kReplayLoadResultAgain || r == kReplayLoadErrLoadBroken) {
    // Going to the same step again relies on the counter restarting at 1, which issues a fresh
    // request.
    Step_Goto(g, machine, SAVE_STEP(ReplayLoad_LoadStep));
  } else if (r != 0) {
    // The done flag is still 0 here.
    Step_Goto(g, machine, SAVE_STEP(ReplayLoad_FadeOutStep));
  } else if (image_intact(g)) {
    // Applied only once the size, sum and marker have passed.
    Replay_ApplyLoadedSave(g);
    *g_ReplayLoadDone = 1;
    Step_Goto(g, machine, SAVE_STEP(ReplayLoad_FadeOutStep));
  } else {
    // The load step goes along as the parameter, and the done flag stays 0.
    Step_GotoWithParam(g, machine, SAVE_STEP(SaveStep_ShowCorrupt), SAVE_STEP(ReplayLoad_LoadStep));
  }
}

GAME_BODY(ReplayLoad_FadeOutStep, void, StepMachineP machine, s32 pass) {
  if (pass != kStepUpdate) return;
  if (save_fade_out(machine, g_SaveScrIconRatio.ptr(), kReplayLoadFadeRate, kReplayLoadFadeStart))
    Step_Goto(g, machine, SAVE_STEP(SaveStep_End));
}
