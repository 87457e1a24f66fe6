// The front-end session: a screen change in its sub-states, the fade decisions and the level
// loading; and the front end's end.
#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/flow/navigation/session.h"
#include "game/flow/music/music.h"
#include "game/menu/font/font_service.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/campaign/campaign.h"
#include "game/sound/manager/stream_control.h"

namespace {

// Carries out a screen change step by step, resuming at each call from the record's sub_state:
// music stopped, old screen torn down, levels loaded, new screen spawned. A wait returns without
// moving the state, so its case runs again on the next call. The no-fade flags of the screens left
// and entered help decide which fades run, and load_levels reuses the levels whose group and key
// still match.
enum SessionState : u8 {
  kIdle = 0,
  kStopMusic = 1,
  kLeave = 2,
  kFadeWait = 3,
  kLoad = 4,
  kFadeOut = 5,
  kFadeOutWait = 6,
  kSpawn = 7,
  kFadeInWait = 8,
};

constexpr u8 kSessionFadeCover = 1, kSessionFadeUncover = 2;
constexpr u8 kOverlayShown = 2;
constexpr s8 kScreenNoOverlay = 5, kScreenCampaignMission = 12, kScreenSpecialMission = 22, kScreenMissionResult = 27,
             kScreenReloadAll = 15;
constexpr s32 kSessionPlainTitleMissions[2] = {24, 25};
constexpr u8 kSessionScreenList = 1;  // the update list of the screen and its children
constexpr s32 kMusicStopped = 1;

// The screen table's record of screen s; null for a screen outside it (mended: such a screen
// wants nothing and fades).
ScreenResRecordP session_record_of(s8 screen) {
  // Screen 4 gives entry 0 and screen 31 entry 27; screen 32 gives 28 and is rejected.
  const s32 i = screen - kFirstTableScreen;
  if (i < 0 || i >= kScreenTableEntries) return ScreenResRecordP();
  return g_FrontEndScreenTable[i];
}

u8 no_fade(s8 screen) {
  const ScreenResRecordP r = session_record_of(screen);
  return r ? r->no_fade : 0;
}

u8 wanted(s8 screen, s32 level) {
  const ScreenResRecordP r = session_record_of(screen);
  return r ? r->groups[level] : kNavNothing;
}

// Groups 12 to 15 lie past the kind table and get the constant key. On screen 13, group 13 follows
// a mission change only because group 4, one level below, mismatches and clears the levels above
// it.
u8 kind_of(u8 group) { return group < kKeyedGroups ? *k_FrontEndGroupKinds[group] : static_cast<u8>(kKeyNone); }

struct Key {
  u8 b[3];
};

Key key_of(Game g, u8 kind) {
  const ConfigP c = g_Config.ptr();
  switch (kind) {
    case kKeyMission:
      return {{static_cast<u8>(Config_GetByte327(g, c)), static_cast<u8>(Config_GetMissionId(g, c)), kNavNothing}};
    case kKeyAircraft:
      return {{static_cast<u8>(Config_CurrentAircraft(g, c)), static_cast<u8>(Config_GetByte333(g, c)),
               static_cast<u8>(Config_CurrentColour(g, c))}};
    default: return {{kNavNothing, kNavNothing, kNavNothing}};
  }
}

void start_fade(Game g, u8 mode) { Fade_Start(g, g_Fader.ptr(), mode, kFrontEndFadeTicks); }

// Whether the change into cur takes the fade-in-wait path of the two special cases.
bool special_fade(Game g, s8 prev, s8 cur) {
  if (cur == kScreenCampaignMission) {
    const s32 k = Campaign_FindMission(g, Config_GetMissionId(g, g_Config.ptr()));
    if (k == kSessionPlainTitleMissions[0] || k == kSessionPlainTitleMissions[1])
      return (prev == kScreenMissionResult || prev == kScreenCampaignMission) && no_fade(prev) == 0;
    return no_fade(prev) == 0;
  }
  return cur == kScreenSpecialMission && prev != kScreenSpecialMission && no_fade(prev) == 0;
}

void leave(Game g, NavStateP n) {
  const ObjectP screen = Obj_FromHandle(g, g_ObjectTable.ptr(), n->screen_handle);
  if (screen) {
    Obj_KillList(g, kSessionScreenList);
    Obj_FlushDead(g, g_ObjectTable.ptr());
    Obj_SetState(g, screen, OBJ_DYING);
  }
  Load_ReleaseSoundBanks(g);
  // Nav_Request has already stored the new screen, so the one being left is history[0]. Going from
  // 7 to 6, flags 0 and 1, fades first; 7 to 8, both 0, goes straight to kLoad.
  const s8 prev = n->history[0], cur = n->screen;
  if (no_fade(prev) == 0 && no_fade(cur) == 1) {
    start_fade(g, kSessionFadeUncover);
    if (cur != kScreenNoOverlay) Menu_OverlaySetMode(g, kOverlayShown);
    n->sub_state = kFadeWait;
  } else if (special_fade(g, prev, cur)) {
    start_fade(g, kSessionFadeUncover);
    Menu_OverlaySetMode(g, kOverlayShown);
    n->sub_state = kFadeWait;
  } else {
    n->sub_state = kLoad;
  }
}

void load_levels(Game g, NavStateP n) {
  const s8 cur = n->screen;
  for (s32 m = 0; m < kNavLevels; ++m) {
    const u8 want = wanted(cur, m);
    const u8 kind = kind_of(want);
    u8 cached = n->levels[m].group;
    // Group 15's key is constant, so entering screen 15 from itself would otherwise count as a
    // match and load nothing.
    if (kind == kKeyAlways || cur == kScreenReloadAll) cached = kNavNothing;
    const Key key = key_of(g, kind);
    const NavLevelSlot slot = n->levels[m];
    if (cached == want && slot.key[0] == key.b[0] && slot.key[1] == key.b[1] && slot.key[2] == key.b[2]) continue;
    // The levels above were loaded on top of this one, so they are forgotten too; clearing the
    // group alone makes those that want something mismatch.
    for (s32 k = m; k < kNavLevels; ++k) n->levels[k].group = kNavNothing;
    // Leaving 8 for 7 only forgets group 4 at level 2, with no restore; returning to 8 loads it
    // again.
    if (want != kNavNothing) {
      // Level m starts from what level m - 1 saved: m = 2 restores registry level 4, then saves 5.
      CDI_RestoreLevel(g, g_CDI_Registry.ptr(), m + kFrontEndLevelBase);
      FrontEnd_LoadScreenRes(g, want);
      CDI_SaveLevel(g, g_CDI_Registry.ptr(), m + kFrontEndLevelBase + 1);
    }
    n->levels[m].group = want;
    for (s32 b = 0; b < 3; ++b) n->levels[m].key[b] = key.b[b];
  }
}

void session_spawn(Game g, NavStateP n) {
  n->change = 0;
  const u32 user = n->request.presence != 0 ? n.at(&NavState::request).addr() : 0;
  // The screen gets the address of the record's own request, which the next accepted request
  // overwrites. sub_state is still kSpawn here, so a request made during the spawn is refused.
  const ObjectP screen = Obj_SpawnClass(g, n->screen, 0, Ptr<Vec4>(), Ptr<Vec4>(), ObjectP(), user);
  n->screen_handle = Obj_ToHandle(g, g_ObjectTable.ptr(), screen);
  // Set only after a fade-out; without one the session is idle at once and takes requests from
  // here on.
  if (n->fade != 0) {
    start_fade(g, kSessionFadeUncover);
    Menu_OverlaySetMode(g, kOverlayModeOff);
    n->sub_state = kFadeInWait;
  } else {
    n->sub_state = kIdle;
  }
}

}  // namespace

GAME_BODY(FrontEnd_Session, void, u32 nav) {
  const NavStateP n(nav);
  // Each case falls into the next where the change goes on in the same frame.
  switch (n->sub_state) {
    case kIdle:
      // Reset on idle calls only, so the count starts from zero for each change and survives its
      // later states.
      n->timer = 0.0f;
      if (n->change == 0) return;
      n->fade = 0;
      n->sub_state = kStopMusic;
      [[fallthrough]];
    case kStopMusic:
      if (Snd_AtracStop(g, g_SndStreamCtl.ptr()) != kMusicStopped) return;
      n->sub_state = kLeave;
      [[fallthrough]];
    case kLeave: leave(g, n); return;
    case kFadeWait:
      if (Fade_IsRunning(g, g_Fader.ptr()) == 0) n->sub_state = kLoad;
      return;
    case kLoad:
      load_levels(g, n);
      n->fade = 0;
      n->sub_state = kFadeOut;
      return;
    case kFadeOut:
      // A no-fade screen is spawned in this frame, the one after the loading.
      if (no_fade(n->screen) == 1) {
        n->sub_state = kSpawn;
        session_spawn(g, n);
        return;
      }
      start_fade(g, kSessionFadeCover);
      n->fade = 1;
      n->sub_state = kFadeOutWait;
      return;
    case kFadeOutWait:
      if (Fade_IsRunning(g, g_Fader.ptr()) != 0) return;
      Menu_OverlaySetMode(g, kOverlayModeOff);
      n->sub_state = kSpawn;
      [[fallthrough]];
    case kSpawn: session_spawn(g, n); return;
    case kFadeInWait:
      if (Fade_IsRunning(g, g_Fader.ptr()) != 0) return;
      n->change = 0;
      n->sub_state = kIdle;
      return;
    default: return;
  }
}

// The record keeps its handle, levels and sub_state; the font service is shut down whether or not
// a screen was found.
GAME_BODY(FrontEnd_End, void, u32 nav) {
  const ObjectP screen = Obj_FromHandle(g, g_ObjectTable.ptr(), NavStateP(nav)->screen_handle);
  if (screen) Obj_SetState(g, screen, OBJ_DYING);
  Font_Shutdown(g, g_FontSvc.ptr());
}
