// The hangar's way out: leaving for the next screen, the confirmation prompt's input and the
// closing of a page's windows.
#include "game/frontend/front_records.h"
#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/cdi_loader.h"
#include "game/flow/navigation/navigation.h"
#include "game/hangar/hangar_screen.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/campaign/campaign.h"
#include "game/sound/manager/stream_control.h"

namespace {

// Turns a finished hangar screen into one navigation request and handles the closing of its
// windows. Hangar_Leave is called on every update once a destination is set, and it does nothing
// until fade, loader and sound stream are idle. The prompt and Hangar_CloseWindows only ask
// windows to close; the screen's step changes later, once their handles no longer resolve.
constexpr s8 kHangarLeaveScreenBriefing = 10, kHangarLeaveScreenSortie = 12, kScreenSpecialSortie = 22;
constexpr u8 kHangarLeaveOverlayLeaving = 2;
constexpr s32 kHangarLeaveMission12 = 12, kHangarLeavePlayModeNetwork = 2;
constexpr u8 kHangarLeaveSlotMission12 = 5;

void hangar_leave_request(Game g, s8 screen, NavRequestP record) { Nav_Request(g, g_Nav.addr, screen, record); }

// Mission 12 outside multiplayer flies the sixth loadout group.
void mission12_slot(Game g) {
  if (Config_GetMissionId(g, g_Config.ptr()) == kHangarLeaveMission12 &&
      Config_GetPlayMode(g, g_Config.ptr()) != kHangarLeavePlayModeNetwork)
    Config_SetByte333(g, g_Config.ptr(), kHangarLeaveSlotMission12);
}

void launch(Game g, NavRequestP r) {
  // The loadout slot is stored before any request goes out, so every route below launches with it.
  mission12_slot(g);
  const s32 mission = Config_GetMissionId(g, g_Config.ptr());
  if (Config_GetPlayMode(g, g_Config.ptr()) == 0) {
    const s32 next = Campaign_GetNextMission(g, mission, 0);
    if (next >= 0) {
      // The presence value goes with the arguments filled in: 6 with arg_b and arg_c, 2 with arg_b
      // alone, 8 with arg_d. Here the movie screen gets the sortie screen and the next mission.
      r->presence = 6, r->arg_b = kHangarLeaveScreenSortie, r->arg_c = static_cast<s8>(next);
      return hangar_leave_request(g, kScreenMovie, r);
    }
  }
  if (Campaign_EnterSpecialMission(g, mission, 0) >= 0) {
    r->presence = 2, r->arg_b = kHangarLeaveScreenSortie;
    return hangar_leave_request(g, kScreenSpecialSortie, r);
  }
  hangar_leave_request(g, kHangarLeaveScreenSortie, NavRequestP{});
}

void previous_screen(Game g, NavRequestP r) {
  switch (Nav_GetHistory(g, g_Nav.addr, 0)) {
    case kScreenCampaignMap: r->presence = 8, r->arg_d = 8; return hangar_leave_request(g, kScreenCampaignMap, r);
    case kHangarLeaveScreenBriefing:
      r->presence = 8, r->arg_d = 2;
      return hangar_leave_request(g, kHangarLeaveScreenBriefing, r);
    default: return hangar_leave_request(g, kScreenModeSelect, NavRequestP{});
  }
}

}  // namespace

GAME_BODY(Hangar_Leave, void, s8 destination) {
  // An early return loses nothing, because the caller keeps its destination and calls again on the
  // next update.
  if (Fade_IsRunning(g, g_Fader.ptr()) != 0 || CDI_LoaderBusy(g, 1) != 0 ||
      Snd_AtracGetState(g, g_SndStreamCtl.ptr()) != 0)
    return;
  GuestFrame f(g);
  const NavRequestP r = f.alloc<NavRequest>();
  // Zeroed because each route sets only some fields; destination 1, for instance, sets presence 8
  // and relies on arg_d being 0.
  guest_fill(r, 0, sizeof(NavRequest));
  switch (destination) {
    case 0:
      Menu_OverlaySetMode(g, kHangarLeaveOverlayLeaving);
      return hangar_leave_request(g, kScreenGallery, NavRequestP{});
    case 1:
      Menu_OverlaySetMode(g, kHangarLeaveOverlayLeaving);
      r->presence = 8;
      return hangar_leave_request(g, kHangarLeaveScreenBriefing, r);
    case 2: return launch(g, r);
    case 3: return previous_screen(g, r);
    default: return;
  }
}

GAME_BODY(Hangar_ConfirmPrompt, void, ObjectP o, ObjectP window, HangarWorkP w) {
  if (Input_IsConfirmPressed(g, 1) != 0) {
    // Confirming leaves back at 0, so the closed window moves the step forward; the other branch
    // sets back to 1 to turn it round.
    Hangar_SendClose(g, o, window);
  } else if (Input_IsBackPressed(g, 1) != 0) {
    Hangar_SendClose(g, o, window);
    w->back = 1;
  }
}

GAME_BODY(Hangar_CloseWindows, s32, ObjectP o, Ptr<u32> handles) {
  // Stays 1 only when none of the six handles resolves, so the caller repeats the call until the
  // windows are really gone.
  s32 none = 1;
  for (s32 i = 0; i < 6; ++i) {
    const ObjectP w = Obj_FromHandle(g, g_ObjectTable.ptr(), handles[i]);
    if (!w) continue;
    none = 0;
    Hangar_SendClose(g, o, w);
  }
  return none;
}

GAME_BODY(Hangar_SendClose, void, ObjectP sender, ObjectP target) { Obj_Send(g, sender, target, MSG_CLOSE, 0); }
