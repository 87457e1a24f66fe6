// The results screen: the debriefing's states, the common tail that counts the result windows
// up with the playback, the menu's choices and the help texts.
#include <array>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/music/music.h"
#include "game/frontend/menu_cursor.h"
#include "game/frontend/results/results.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/gfx/sort/object_sort.h"
#include "game/layer/os_imports.h"
#include "game/menu/message/message_dialog.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/menu/window/window.h"
#include "game/mission/campaign/campaign.h"
#include "game/replay/track_playback.h"

// Chosen values of the game's data: every mission has pages 0 and 1, missions 6 to 30 no page
// tests, one notice text per category, the hangar in picture mode (its mode byte +3 = 2).
PROVISIONAL_STRING(k_ResultsMessageFile, "mes_result");
// Each mission owns a run of kResultsPages bytes. An unused slot holds 0xFF, which stays above 7
// whichever bit results_page_mask clears (0xEF, 0xDF, 0xBF or 0x7F), so results_start_dialog skips
// it.
PROVISIONAL_VALUE(k_ResultsPageTable, [] {
  std::array<u8, kResultsPageMissions * kResultsPages> t{};
  t.fill(0xFF);
  for (s32 m = 0; m < kResultsPageMissions; ++m) {
    t[m * kResultsPages] = 0;
    t[m * kResultsPages + 1] = 1;
  }
  return t;
}());
// Indexed by mission minus kResultsFirstTestMission, so entry 0 belongs to mission 6.
PROVISIONAL_VALUE(k_ResultsPageTests, [] {
  std::array<s8, kResultsPageTests> t{};
  t.fill(kResultsTestNone);
  return t;
}());
PROVISIONAL_VALUE(k_ResultsNotices,
                  std::array<s16, kResultsCategories>{5090, 5091, 5092, 5093, 5094, 5095, 5096, 5097});
PROVISIONAL_VALUE(k_ResultsHangarRequest, std::array<u8, 8>{0, 0, 0, 2, 0, 0, 0, 0});

namespace {

constexpr s32 kResultsMusic = 25;
constexpr u8 kResultsOverlayMode = 5, kResultsOverlayModeAfter = 2;
constexpr u8 kResultsWindowDone = 3;
constexpr u32 kResultsStartButton = 0x8;
constexpr u32 kResultsMenuBackable = 0x80000000u;
constexpr s8 kResultsWait = 15;
constexpr u32 kResultsClockStep = 3;
constexpr s32 kResultsHangarClass = 11;
constexpr s8 kResultsScreenSortie = 12, kResultsScreenMap = 13, kResultsScreenNext = 14, kResultsScreenMovie = 21,
             kResultsScreenSave = 24;
constexpr s16 kResultsPageShared6 = 8280, kResultsPageShared7 = 8281;
constexpr s32 kResultsFirstTestMission = 6;
constexpr s16 kResultsUnlockA = 197, kResultsUnlockB = 163;
constexpr s32 kResultsRouteA = 22, kResultsRouteB = 23;
// The help texts and the message window's modes.
constexpr s32 kResultsTextShown = 5088, kResultsTextConfirm = 5086;
constexpr s32 kResultsShow = 0, kResultsShowBare = 1, kResultsClose = -1;

ResultsWorkP results_screen_work(ObjectP o) { return object_work<ResultsWork>(o); }
// The work area keeps handles rather than pointers. The states below take a null result to mean
// that the window, dialog or hangar is gone, and several of them wait for exactly that.
ObjectP results_object(Game g, u32 handle) { return Obj_FromHandle(g, g_ObjectTable.ptr(), handle); }
// A null object becomes handle 0, so a failed creation is stored in the same form as "no object".
u32 results_handle(Game g, ObjectP o) { return o ? Obj_ToHandle(g, g_ObjectTable.ptr(), o) : 0; }
s32 results_mission(Game g) { return Config_GetMissionId(g, g_Config.ptr()); }
s32 results_play_mode(Game g) { return Config_GetPlayMode(g, g_Config.ptr()); }
bool results_is_menu(s16 id) { return id == kResultsMenuWindow || id == kResultsMenuWindowMode1; }

void results_show(Game g, s32 id, s32 mode) {
  Menu_ShowMesString(g, Ptr<const char>(k_ResultsMessageFile.addr), id, mode);
}

// Searches the list of new unlocks linearly; an empty list gives false.
bool results_unlock_listed(Game g, s16 id) {
  const s32 n = Config_GetNewUnlockCount(g, g_Config.ptr());
  for (s32 i = 0; i < n; ++i)
    if (Config_GetNewUnlockId(g, g_Config.ptr(), i) == id) return true;
  return false;
}

// The condition mask of the mission's pages: bits cleared by the mission's test.
u32 results_page_mask(Game g, s32 mission) {
  // With the full mask, a table entry with a bit above the low three set stays above 7 and is left
  // out. Clearing a condition bit is therefore what makes the pages tagged with it appear.
  u32 m = 0xFF;
  // The range check also guards the table index below: missions outside the tested range keep
  // every conditional page hidden.
  if (mission < kResultsFirstTestMission || mission >= kResultsFirstTestMission + kResultsPageTests) return m;
  switch (*k_ResultsPageTests[mission - kResultsFirstTestMission]) {
    case kResultsTestUnlock197:
      if (results_unlock_listed(g, kResultsUnlockA)) m &= ~0x10u;
      break;
    case kResultsTestUnlock163:
      if (results_unlock_listed(g, kResultsUnlockB)) m &= ~0x10u;
      break;
    case kResultsTestProgressByte:
      if (g_Config->campaign.choice[2] == 0) m &= ~0x20u;
      break;
    case kResultsTestRoute: {
      const ProgressP p(g_Config.at(&GameConfig::campaign).addr());
      // Exactly one of 0x20 and 0x40 is cleared, so pages tagged with one bit or the other are
      // alternatives: the first kind shows when either route mission is in the history, the second
      // when neither is.
      if (Campaign_HistoryContains(g, p, kResultsRouteA) != 0 || Campaign_HistoryContains(g, p, kResultsRouteB) != 0)
        m &= ~0x20u;
      else
        m &= ~0x40u;
      break;
    }
    case kResultsTestPlayMode:
      if (results_play_mode(g) == 1) m &= ~0x80u;
      break;
    default: break;
  }
  return m;
}

// The debriefing dialog with the mission's pages.
void results_start_dialog(Game g, ObjectP o, ResultsWorkP w) {
  // The record holds the address of the page list, so both are taken from one frame that lasts
  // until Mes_DialogCreate has returned.
  GuestFrame frame(g);
  const Ptr<s16> pages = frame.alloc<s16>(kResultsPages);
  const Ptr<ResultsDialogRecord> record = frame.alloc<ResultsDialogRecord>();
  const s32 mission = results_mission(g);
  const u32 mask = results_page_mask(g, mission);
  s32 count = 0;
  for (s32 i = 0; i < kResultsPages; ++i) pages[i] = 0;
  // Mission numbers past the page table have no pages.
  for (s32 i = 0; mission >= 0 && mission < kResultsPageMissions && i < kResultsPages; ++i) {
    // The low three bits are the page and the higher ones its conditions. Entry 0x12 with mask
    // 0xFF stays 0x12 and is skipped; with 0x10 cleared it becomes 2 and is listed.
    const u32 v = *k_ResultsPageTable[mission * kResultsPages + i] & mask;
    if (v > 7) continue;
    // Accepted pages are packed without gaps, count being the next free place. Pages 0 to 5 get a
    // text number of the mission's own, for example mission 12, page 1 gives 12 * 100 + 90 + 1 =
    // 1291; pages 6 and 7 use the same text for every mission.
    pages[count++] = v == 6   ? kResultsPageShared6
                     : v == 7 ? kResultsPageShared7
                              : static_cast<s16>(mission * 100 + 90 + static_cast<s32>(v));
  }
  record->list = pages.addr();
  record->voice_set = static_cast<s8>(mission);
  record->voice_byte = static_cast<u8>(mission);
  record->count = static_cast<s8>(count);
  record->flags = 0;
  w->dialog = results_handle(g, Mes_DialogCreate(g, o, record));
}

// Runs on the first update and again after the player backs out of the menu, so it has to rebuild
// everything the debriefing needs: proxies, panels, dialog and clock. kResultsBackOut destroys the
// old proxies before coming back here.
void results_set_up(Game g, ObjectP o, ResultsWorkP w) {
  TrackRec_SpawnProxies(g, o, 0, 0);
  Results_FillMissionPanel(g, o);
  Results_FillCreditsPanel(g, o);
  Results_FillMasteryPanel(g, o);
  Results_FillScorePanel(g, o);
  results_start_dialog(g, o, w);
  // Zero lets results_tail count up from the playback; any other value makes it show the final
  // totals at once.
  w->playbackDone = 0;
  w->clock = TrackRec_GetPlaybackClock(g, g_TrackRec.ptr());
  // The thresholds are read before being set to zero, and results_open_menu puts them back. A
  // second set-up comes only by way of the menu, so it saves the restored values again and not the
  // zeros.
  os::sceCtrlGetIdleCancelThreshold(g, Ptr<s32>(g_ResultsSavedIdle[0].addr()), Ptr<s32>(g_ResultsSavedIdle[1].addr()));
  os::sceCtrlSetIdleCancelThreshold(g, 0, 0);
  w->state = kResultsOpening;
}

// The next category from `from` on with a new unlock; -1 when none is left.
s32 results_next_category(ResultsWorkP w, s32 from) {
  for (s32 c = from; c < kResultsCategories; ++c)
    if (w->newCounts[c] > 0) return c;
  return -1;
}

void results_notices(Game g, ResultsWorkP w) {
  bool skip = false;
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  // The start button leaves the notices at once, however many categories are left, and it wins
  // even if confirm is pressed in the same update.
  if ((pad->pressed & Input_GetMask(g, g_Input.ptr()) & kResultsStartButton) != 0) skip = true;
  if (Input_IsConfirmPressed(g, 1) != 0) {
    // The search starts after the category on show. With new unlocks in categories 0 and 3, the
    // first confirm moves from 0 to 3; the next finds nothing, sets the category to 4 and the
    // notice to -1, and goes on to the menu.
    const s32 c = results_next_category(w, w->noticeCategory + 1);
    w->noticeCategory = static_cast<s8>(c < 0 ? w->noticeCategory + 1 : c);
    if (c >= 0) {
      w->notice = *k_ResultsNotices[c];
    } else {
      w->notice = -1;
      skip = true;
    }
  }
  if (skip) w->state = kResultsOpenMenu;
}

void results_open_menu(Game g, ObjectP o, ResultsWorkP w) {
  // Play mode 1 has its own menu window. results_menu_help must choose by the same test, or it
  // would read the cursor of the wrong window.
  const s32 id = results_play_mode(g) == 1 ? kResultsMenuWindowMode1 : kResultsMenuWindow;
  const ObjectP menu = Menu_OpenChild(g, o, id, -1, -1, 0, 0, 0);
  if (menu) {
    Menu_SetWindowFlags(g, menu, kResultsMenuBackable);
    w->menu = results_handle(g, menu);
  }
  // Ends the zero thresholds set in results_set_up. The menu can be opened more than once, and
  // each time the same saved pair is written.
  os::sceCtrlSetIdleCancelThreshold(g, static_cast<s32>(*g_ResultsSavedIdle[0]),
                                    static_cast<s32>(*g_ResultsSavedIdle[1]));
  w->state = kResultsMenu;
}

void results_menu_help(Game g, ResultsWorkP w) {
  const s32 c =
      Menu_GetCursor(g, g_Config.ptr(), results_play_mode(g) == 1 ? kResultsMenuWindowMode1 : kResultsMenuWindow);
  const s32 c23 = Menu_GetCursor(g, g_Config.ptr(), kResultsRetryWindow);
  const ObjectP menu = results_object(g, w->menu);
  // A zero word, or a menu that is gone, gives the general retry help on item 2. Otherwise the
  // cursor of the retry window decides between the same-aircraft and other-aircraft texts.
  const u32 child = menu ? Menu_GetWindowWord12Raw(g, menu) : 0;
  switch (c) {
    case 0: w->menuHelp = kResultsHelpSave; break;
    case 1: w->menuHelp = kResultsHelpContinue; break;
    case 2:
      w->menuHelp = child == 0 ? kResultsHelpRetry
                    : c23 == 0 ? kResultsHelpSameAircraft
                    : c23 == 1 ? kResultsHelpOtherAircraft
                               : kResultsHelpRetry;
      break;
    // Any other cursor value keeps the help chosen last.
    default: break;
  }
}

// A leaving state's step: its work runs on the first update only (the mission is committed
// once); later updates repeat the navigation request alone until the session ends the screen.
bool results_first_leave(ResultsWorkP w) {
  const bool first = w->left == 0;
  w->left = 1;
  return first;
}

// Commits the progress, then asks for the save screen and tells it where to go afterwards: the
// next screen outside play mode 0, the map in play mode 0.
void results_save_and_continue(Game g, ResultsWorkP w) {
  const bool first = results_first_leave(w);
  if (first) Config_UpdateProgress(g, g_Config.ptr());
  GuestFrame frame(g);
  const NavRequestP r = frame.alloc<NavRequest>();
  Nav_ClearRequest(g, r);
  // In the requests built here, presence bit 1 goes with arg_a, 2 with arg_b and 4 with arg_c. A
  // field that is filled needs its bit as well.
  r->presence = 2;
  if (results_play_mode(g) != 0) {
    r->presence |= 1;
    r->arg_a = 2;
    r->arg_b = kResultsScreenNext;
  } else {
    r->arg_b = kResultsScreenMap;
    const s32 k = Campaign_GetNextMission(g, results_mission(g), 1);
    if (k >= 0) {
      r->presence |= 4;
      r->arg_c = static_cast<s8>(k);
      // The shift count is masked to 0 to 31, so mission 5 sets 0x20 and mission 33 would set 0x2.
      // This line runs on every leaving update, but setting the same bit again changes nothing.
      g_Config->unlock_flags = g_Config->unlock_flags | (1u << (static_cast<u32>(k) & 31));
    }
  }
  if (first) Bgm_Stop(g, 0);
  Nav_Request(g, g_Nav.addr, kResultsScreenSave, r);
  // Later updates stop here: the session mode is reset and the proxies are destroyed only once,
  // after the first request.
  if (!first) return;
  Campaign_SetSessionMode(g, 0);
  TrackRec_DestroyProxies(g);
}

// Makes the same commit as results_save_and_continue but passes over the save screen. In play mode
// 0 it goes to the movie screen if there is a next mission and to the map if there is none.
void results_continue(Game g, ResultsWorkP w) {
  const bool first = results_first_leave(w);
  if (first) Config_UpdateProgress(g, g_Config.ptr());
  if (first) Bgm_Stop(g, 0);
  if (results_play_mode(g) != 0) {
    Nav_Request(g, g_Nav.addr, kResultsScreenNext, NavRequestP{});
  } else {
    const s32 k = Campaign_GetNextMission(g, results_mission(g), 1);
    if (k < 0) {
      Nav_Request(g, g_Nav.addr, kResultsScreenMap, NavRequestP{});
    } else {
      GuestFrame frame(g);
      const NavRequestP r = frame.alloc<NavRequest>();
      Nav_ClearRequest(g, r);
      // 6 is 2 | 4: the request carries both the screen to go to afterwards (arg_b) and the
      // mission (arg_c).
      r->presence = 6;
      r->arg_b = kResultsScreenMap;
      r->arg_c = static_cast<s8>(k);
      Nav_Request(g, g_Nav.addr, kResultsScreenMovie, r);
    }
  }
  if (!first) return;
  Campaign_SetSessionMode(g, 0);
  TrackRec_DestroyProxies(g);
}

// Flies the mission again (the progress is not committed).
void results_fly_again(Game g, ResultsWorkP w) {
  const bool first = results_first_leave(w);
  if (first) Bgm_Stop(g, 0);
  Nav_Request(g, g_Nav.addr, kResultsScreenSortie, NavRequestP{});
  if (first) TrackRec_DestroyProxies(g);
}

// One frame of a waiting state: false while frames are left.
bool results_waited(ResultsWorkP w) {
  // A countdown of 15 gives false on 15 updates while it falls to 0, and true on the sixteenth.
  if (w->countdown <= 0) return true;
  w->countdown = static_cast<s8>(w->countdown - 1);
  return false;
}

// Keeps the current aircraft, colour and byte 333 before the hangar opens, because
// results_after_hangar writes them back if the aircraft index is negative when the hangar has
// gone.
void results_spawn_hangar(Game g, ObjectP o, ResultsWorkP w) {
  *g_ResultsSavedAircraft[0] = static_cast<u8>(Config_CurrentAircraft(g, g_Config.ptr()));
  *g_ResultsSavedAircraft[1] = static_cast<u8>(Config_CurrentColour(g, g_Config.ptr()));
  *g_ResultsSavedAircraft[2] = static_cast<u8>(Config_GetByte333(g, g_Config.ptr()));
  GuestFrame frame(g);
  const Ptr<u8> record = frame.alloc<u8>(8);
  // The spawn takes the request as a guest address, so the constant is first copied into frame
  // memory.
  for (s32 i = 0; i < 8; ++i) record[i] = *k_ResultsHangarRequest[i];
  w->hangar = results_handle(g, Obj_SpawnClass(g, kResultsHangarClass, 0, Ptr<Vec4>{}, Ptr<Vec4>{}, o, record.addr()));
  w->state = kResultsHangar;
}

void results_after_hangar(Game g, ResultsWorkP w) {
  // A handle that still resolves means the hangar is open, so the state just waits.
  if (results_object(g, w->hangar)) return;
  // Only the first pass may go back to the menu. Once results_fly_again has set `left`, this test
  // keeps later updates on the same navigation request whatever the aircraft index says.
  if (w->left == 0 && Config_CurrentAircraft(g, g_Config.ptr()) < 0) {
    Config_SetAircraft(g, g_Config.ptr(), *g_ResultsSavedAircraft[0]);
    Config_SetColour(g, g_Config.ptr(), *g_ResultsSavedAircraft[1]);
    Config_SetByte333(g, g_Config.ptr(), *g_ResultsSavedAircraft[2]);
    w->countdown = kResultsWait;
    w->state = kResultsBackToMenu;
    return;
  }
  results_fly_again(g, w);
}

void results_close_panels(Game g, ObjectP o, ResultsWorkP w) {
  // This only sends the close message. The handles stay in place, and kResultsClosing watches the
  // first of them to learn when the window has really gone.
  for (s32 i = 0; i < kResultsPanels; ++i) {
    const ObjectP win = results_object(g, w->panels[i]);
    if (win) Obj_Send(g, o, win, MSG_CLOSE, 0);
  }
}

// Runs one state per update; a new state set here takes effect on the next update. The usual path
// is set-up, opening, dialog, shown, closing, then the notices if something was unlocked, and the
// menu.
void results_step(Game g, ObjectP o, ResultsWorkP w) {
  switch (w->state) {
    case kResultsSetUp: results_set_up(g, o, w); break;
    case kResultsOpening: {
      // A mission window that could not be opened has nothing to wait for.
      const ObjectP win = results_object(g, w->panels[0]);
      if (!win || Menu_GetResult(g, win) == kResultsWindowDone) w->state = kResultsDialog;
      break;
    }
    case kResultsDialog:
      // Confirm counts only after the dialog object has gone. Setting playbackDone makes
      // results_tail jump to the final clock and totals in this same update.
      if (!results_object(g, w->dialog) && Input_IsConfirmPressed(g, 1) != 0) {
        w->playbackDone = 1;
        w->state = kResultsShown;
      }
      break;
    case kResultsShown:
      if (Input_IsConfirmPressed(g, 1) != 0) {
        results_close_panels(g, o, w);
        w->state = kResultsClosing;
        w->clock = TrackRec_GetPlaybackClock(g, g_TrackRec.ptr());
      }
      break;
    case kResultsClosing:
      // Only the mission window is waited for; results_tail goes on updating whichever of the
      // other panels still exist.
      if (results_object(g, w->panels[0])) break;
      w->playbackDone = 0;
      w->anyNew = static_cast<u8>(Results_CountNewUnlocks(g, o));
      // A result of 1 means at least one category count was raised, so the search from 0 finds a
      // category and c is a valid index into the notices.
      if (w->anyNew == 1) {
        const s32 c = results_next_category(w, 0);
        w->noticeCategory = static_cast<s8>(c);
        w->notice = *k_ResultsNotices[c];
        w->state = kResultsNotices;
      } else {
        w->state = kResultsOpenMenu;
      }
      break;
    case kResultsRestart:
      if (results_waited(w)) w->state = kResultsSetUp;
      break;
    case kResultsBeforeHangar:
      if (results_waited(w)) results_spawn_hangar(g, o, w);
      break;
    case kResultsBackToMenu:
      if (results_waited(w)) w->state = kResultsOpenMenu;
      break;
    case kResultsNotices: results_notices(g, w); break;
    case kResultsHangar: results_after_hangar(g, w); break;
    case kResultsOpenMenu: results_open_menu(g, o, w); break;
    case kResultsMenu: results_menu_help(g, w); break;
    case kResultsSave: results_save_and_continue(g, w); break;
    case kResultsContinue: results_continue(g, w); break;
    case kResultsConfirm:
      if (Input_IsConfirmPressed(g, 1) != 0)
        w->state = kResultsContinue;
      else if (Input_IsBackPressed(g, 1) != 0)
        w->state = kResultsOpenMenu;
      break;
    case kResultsRetry: results_fly_again(g, w); break;
    case kResultsChangeAircraft: {
      const ObjectP menu = results_object(g, w->menu);
      // The menu is told to close first, and the hangar is spawned only after the wait has run
      // out.
      if (menu) Obj_Send(g, o, menu, MSG_CLOSE, 0);
      w->countdown = kResultsWait;
      w->state = kResultsBeforeHangar;
      break;
    }
    case kResultsBackOut:
      // The proxies must go before the restart, since results_set_up spawns a new set.
      TrackRec_DestroyProxies(g);
      w->countdown = kResultsWait;
      w->state = kResultsRestart;
      break;
    default: break;
  }
}

// Every update after the state's step: the playback, the clock, the points and the windows.
void results_tail(Game g, ObjectP o, ResultsWorkP w) {
  // Checked before the points are summed, so the update in which the playback ends already shows
  // the totals.
  if (TrackRec_UpdateProxies(g) == 0) w->playbackDone = 1;
  w->points = 0;
  const TrackRecP rec = g_TrackRec.ptr();
  const u32 duration = Config_GetWord300(g, g_Config.ptr());
  s32 points = 0;
  // When done, the clock is set to the full duration and each kind gives its total. Otherwise the
  // clock moves on by 3 and is capped: with a duration of 100, a clock of 99 becomes 102 and is
  // cut to 100.
  if (w->playbackDone != 0) {
    w->clock = duration;
    for (s32 i = 0; i < kResultsKinds; ++i) points += TrackRec_GetKindPointsTotal(g, rec, i);
  } else {
    w->clock = w->clock + kResultsClockStep;
    for (s32 i = 0; i < kResultsKinds; ++i) points += TrackRec_GetKindPoints(g, rec, i);
    if (duration < w->clock) w->clock = duration;
  }
  w->points = points;
  // Each panel is updated only while its handle resolves, as windows may have failed to open or
  // already be closed.
  if (results_object(g, w->panels[0])) Results_UpdateMissionPanel(g, o);
  if (results_object(g, w->panels[1])) Results_UpdateCreditsPanel(g, o);
  if (results_object(g, w->panels[2])) Results_UpdateMasteryPanel(g, o);
  if (results_object(g, w->panels[3])) Results_UpdateScorePanel(g, o);
}

void results_create(Game g, ObjectP o, ResultsWorkP w) {
  Mes_ClearState(g);
  Menu_OverlaySetMode(g, kResultsOverlayMode);
  Menu_OverlaySetVisible(g, 1);
  w->state = kResultsSetUp;
  w->menuHelp = kResultsHelpSave;
  w->clock = 0;
  // Any non-zero value counts as done in results_tail; the first update replaces this one in
  // results_set_up before the tail reads it.
  w->playbackDone = -1;
  w->left = 0;
  // The call is given the work area from byte 32 on, and sessionMode and bonus are looked at only
  // afterwards. The bonus is kept for session modes 1, 3 and 5 and cleared for the others.
  Campaign_GetSessionResult(g, o.at(&GameObject::work).as<u8>().at<s16>(32));
  if (w->sessionMode != 1 && w->sessionMode != 3 && w->sessionMode != 5) w->bonus = 0;
  w->notice = results_mission(g) * 100 + 90;
  w->noticeCategory = 0;
  Bgm_PlayByName(g, kResultsMusic, -1);
}

// Turns a menu window's result into the next state, which results_step acts on at the next update.
// Item 2 of the main menu changes no state here; the retry window reports under its own id.
void results_choice(ResultsWorkP w, Game g, ChildResultP r) {
  if (!r) return;
  const s16 window = static_cast<s16>(r->id);
  const s16 item = r->item;
  if (r->kind == kWndEventChoice) {
    if (results_is_menu(window) && item == 0) w->state = kResultsSave;
    // Continuing without saving asks for confirmation in play mode 0 only; the other modes leave
    // directly.
    if (results_is_menu(window) && item == 1) w->state = results_play_mode(g) != 0 ? kResultsContinue : kResultsConfirm;
    if (window == kResultsRetryWindow && item == 0) w->state = kResultsRetry;
    if (window == kResultsRetryWindow && item == 1) w->state = kResultsChangeAircraft;
  } else if (r->kind == kWndEventCancel) {
    // Cancelling the main menu replays the whole debriefing, while cancelling the retry window
    // only returns to the menu state.
    if (results_is_menu(window)) w->state = kResultsBackOut;
    if (window == kResultsRetryWindow) w->state = kResultsMenu;
  }
}

void results_draw(Game g, ResultsWorkP w) {
  const u8 s = w->state;
  // This compares the order of the state values: kResultsBackOut and every state numbered above it
  // draw nothing. A new state's number therefore decides whether it reaches the code below.
  if (s >= kResultsBackOut) return;
  const bool dialog = s == kResultsOpening || s == kResultsDialog;
  // While the dialog exists, the message window is kept closed. The return comes before
  // Gfx_BeginObject, so the begin and end calls stay paired.
  if (dialog && results_object(g, w->dialog)) {
    results_show(g, 0, kResultsClose);
    return;
  }
  Gfx_BeginObject(g, g_Gfx.ptr(), kResultsDrawDepth);
  const bool mode0 = results_play_mode(g) == 0;
  switch (s) {
    case kResultsOpening:
    case kResultsDialog: results_show(g, kResultsTextShown, kResultsShowBare); break;
    case kResultsShown: results_show(g, kResultsTextShown, kResultsShow); break;
    case kResultsNotices:
      if (w->notice >= 0)
        results_show(g, w->notice, kResultsShow);
      else
        results_show(g, kResultsTextShown, kResultsShowBare);
      break;
    case kResultsMenu:
      switch (w->menuHelp) {
        case kResultsHelpSave: results_show(g, mode0 ? 5118 : 5129, kResultsShow); break;
        case kResultsHelpContinue: results_show(g, mode0 ? 5082 : 5099, kResultsShow); break;
        case kResultsHelpRetry: results_show(g, 5083, kResultsShow); break;
        case kResultsHelpSameAircraft: results_show(g, 5084, kResultsShow); break;
        case kResultsHelpOtherAircraft: results_show(g, 5085, kResultsShow); break;
        default: break;
      }
      break;
    case kResultsConfirm: results_show(g, kResultsTextConfirm, kResultsShow); break;
    // The remaining states below kResultsBackOut close the message window.
    default: results_show(g, 0, kResultsClose); break;
  }
  Gfx_EndObject(g, g_Gfx.ptr());
}

}  // namespace

// Sorts the new unlocks into categories by id: 0 to 39 is category 0, 40 to 159 is 1, 160 to 219
// is 2, 220 to 255 is 3, and 256 to 259 are 4 to 7, one each. The counts are cleared first, so it
// can be run again after a restart.
GAME_BODY(Results_CountNewUnlocks, s32, ObjectP o) {
  const ResultsWorkP w = results_screen_work(o);
  for (s32 c = 0; c < kResultsCategories; ++c) w->newCounts[c] = 0;
  bool any = false;
  const s32 n = Config_GetNewUnlockCount(g, g_Config.ptr());
  for (s32 i = 0; i < n; ++i) {
    const s32 id = Config_GetNewUnlockId(g, g_Config.ptr(), i);
    s32 c = -1;
    // The upper limit keeps the last formula inside newCounts: id 259 gives 4 + 3 = 7, the highest
    // category.
    if (id < 0 || id > 259) continue;
    if (id < 40) {
      c = 0;
    } else if (id < 160) {
      // Three ids share each word: 45, 85 and 125 all look at word 5. Without bit 0x2 the unlock
      // is neither counted nor reported as new.
      if ((g_Config->unlock_words[id % 40] & 0x2) == 0) continue;
      c = 1;
    } else if (id < 220) {
      c = 2;
    } else if (id < 256) {
      c = 3;
    } else {
      c = 4 + (id - 256);
    }
    w->newCounts[c] = static_cast<u8>(w->newCounts[c] + 1);
    any = true;
  }
  return any ? 1 : 0;
}

GAME_BODY(Results_Handler, void, ObjectP o, u8 msg, u32 arg) {
  const ResultsWorkP w = results_screen_work(o);
  switch (msg) {
    case MSG_CREATE: results_create(g, o, w); break;
    case MSG_UPDATE:
      // The step comes first, so a state change that ends or restarts the playback shows in the
      // clock, points and panels of the same update.
      results_step(g, o, w);
      results_tail(g, o, w);
      break;
    case MSG_DESTROY:
      Menu_OverlaySetVisible(g, 0);
      Menu_OverlaySetMode(g, kResultsOverlayModeAfter);
      break;
    case MSG_CHILD_RESULT: results_choice(w, g, ChildResultP(arg)); break;
    case MSG_FRONT_DRAW: results_draw(g, w); break;
    default: break;
  }
}
GAME_BODY_AT_WORD(Results_Handler, g_ObjClassTable[kScreenResults].at(&ObjClassRecord::handler).addr());
