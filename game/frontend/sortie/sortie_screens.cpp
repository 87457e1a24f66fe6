// The mission replay, the special-mission sortie and the special-mission replay screens. Each
// leaves through a navigation request; the session takes the screen down on a later frame, so
// the leaving steps run once and the following updates only repeat the request.
#include "game/engine/config/config.h"
#include "game/engine/fade/fade.h"
#include "game/engine/math/random.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/event_scene.h"
#include "game/flow/frame_driver.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/music/music.h"
#include "game/frontend/sortie/sortie_screens.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/flow/sortie.h"
#include "game/mission/mission.h"
#include "game/mission/radio.h"
#include "game/player/player.h"
#include "game/replay/replay_playback.h"
#include "game/replay/replay_record.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/weapons/gun.h"
#include "game/weapons/weapons.h"

namespace {

// Chosen values of the game's data: the start pose's offset k and altitude h, the fades.
constexpr f32 kSpecialStartOffset = 0.0f;
constexpr f32 kSpecialStartAltitude = 1000.0f;
constexpr f32 kSpecialSceneFade = 30.0f, kSpecialReplayFade = 30.0f, kMissionReplayFade = 30.0f;
constexpr u8 kSpecialFadeMode = 2;

constexpr s32 kSortieReplayClass = 42, kSortieMarkClass = 104;
constexpr s16 kSortiePoseSubtype = 2;
constexpr s32 kSortieSceneDone = 2;
constexpr s16 kSortieReplayEnd = 1;
constexpr u32 kSortieEnded =
    MISSIONF_TIME_UP | MISSIONF_LOST | MISSIONF_OUT_OF_AREA | MISSIONF_LOST_VARIANT | MISSIONF_COUNTER_END;  // 0x3e00
constexpr s32 kSortieFirstPlacement = 2;
constexpr s32 kSortieTargetSlotA = 10, kSortieTargetSlotB = 11;
constexpr s8 kMissionReplayFromScreen = 37, kMissionReplayNext = 19;
constexpr s16 kMissionReplayFadeAt = 450;
constexpr s32 kMissionReplayMusicFade = 60;
constexpr u8 kSortieRequestKind = 2;

// The user word is the address of a navigation request, or 0 for none. An arg_b of -1 also becomes
// 0xFF and so reads as no return screen.
u8 sortie_return_screen(u32 user_word) {
  return user_word != 0 ? static_cast<u8>(NavRequestP(user_word)->arg_b) : kNoReturnScreen;
}

ObjectP sortie_spawn(Game g, s32 cls, s16 subtype = 0, u32 user = 0) {
  return Obj_SpawnClass(g, cls, subtype, Ptr<Vec4>{}, Ptr<Vec4>{}, ObjectP{}, user);
}

// The request (`screen`, with the record {2, 0, 0, 0, return screen, 0, 0, 0} when asked).
void sortie_request(Game g, s8 screen, bool with_record, u8 return_screen) {
  GuestFrame frame(g);
  const NavRequestP r = frame.alloc<NavRequest>();
  Nav_ClearRequest(g, r);
  // Without a record a null request is passed, and return_screen is ignored.
  if (!with_record) {
    Nav_Request(g, g_Nav.addr, screen, NavRequestP{});
    return;
  }
  r->presence = kSortieRequestKind;
  r->arg_b = static_cast<s8>(return_screen);
  Nav_Request(g, g_Nav.addr, screen, r);
}

// The world stopped and emptied once a replay has ended.
void sortie_stop_world(Game g, f32 fade) {
  Bgm_Stop(g, 0);
  Snd_StopAll(g, g_SoundManager.ptr(), 1);
  Obj_SetRunMode(g, 0);
  Obj_KillList(g, 1);
  Fade_Start(g, g_Fader.ptr(), kSpecialFadeMode, fade);
}

// The start transform: a placement of the variant's pair, or the default pose.
void special_sortie_pose(Game g, Ptr<StartPose> pose) {
  // The default pose is written first, so each early return below leaves a complete pose behind.
  pose->position = Vec4{kSpecialStartOffset, kSpecialStartAltitude, kSpecialStartOffset, 0.0f};
  pose->rotation = Vec4{};
  if (!Mission_IsLoaded(g)) return;
  const s32 variant = g_Config->difficulty;
  // Every difficulty has two placements, starting at index 2: difficulty 0 starts at 2, difficulty
  // 1 at 4, and Rand_Range picks within the pair.
  const s32 index = kSortieFirstPlacement + 2 * variant + Rand_Range(g, 0, 2);
  // A placement index at or past the mission's placement count keeps the default pose.
  if (index >= omd_count(g, g_MissionObjTables.addr, kObjSecPlacements, kPlacementSize)) return;
  const Ptr<MissionPlacement> p(omd_record(g, g_MissionObjTables.addr, kObjSecPlacements, index, kPlacementSize));
  if (!p) return;
  pose->position = Vec4{p->pos_x + kSpecialStartOffset, p->pos_y, p->pos_z + kSpecialStartOffset, 0.0f};
  pose->rotation = Vec4{p->rot_x, p->rot_y, p->rot_z, 0.0f};
}

void special_sortie_create(Game g, ObjectP o, MapSortieWorkP w) {
  w->returnScreen = sortie_return_screen(o->user_word);
  w->left = 0;
  // This byte becomes the session mode, chooses the target slot at the end of this function, and
  // is read again on success to decide where to go.
  const s32 kind = Config_GetByte340(g, g_Config.ptr());
  Campaign_SetSessionMode(g, kind);
  Menu_OverlaySetMode(g, 3);
  Wpn_CacheParamTables(g);
  Gun_Init(g);
  GuestFrame frame(g);
  // The pose goes to the class 38 object by address, so it must be filled in before that spawn.
  const Ptr<StartPose> pose = frame.alloc<StartPose>();
  special_sortie_pose(g, pose);
  sortie_spawn(g, 62);
  sortie_spawn(g, 38, kSortiePoseSubtype, pose.addr());
  sortie_spawn(g, 39);
  sortie_spawn(g, 40);
  sortie_spawn(g, kSortieReplayClass);
  sortie_spawn(g, 73);
  Load_AircraftSoundBank(g);
  // The address is kept because the destroy message has to set this object dying; 0 means the
  // spawn failed and there is nothing to end.
  w->class104Object = sortie_spawn(g, kSortieMarkClass).addr();
  sortie_spawn(g, 105);
  Replay_BeginRecording(g);
  sortie_spawn(g, 103);
  // A retry comes from this same screen and keeps its count; arriving from any other screen starts
  // again at 0.
  if (Nav_GetHistory(g, g_Nav.addr, 0) != kScreenSpecialSortie) g_MissionWork->retry_count = 0;
  Config_ClearSessionWord(g, g_Config.ptr());
  Config_SetSessionWord(g, g_Config.ptr(), 1);
  Config_SetByte337(g, g_Config.ptr(), 0);
  // Kinds 1 and 4 store the object in slot 10, kind 5 the one in slot 11; the other kinds store
  // none.
  if (kind == 1 || kind == 4)
    Campaign_StoreObjectHandle(g, ObjectP(Mission_GetSlotObject(g, kSortieTargetSlotA)));
  else if (kind == 5)
    Campaign_StoreObjectHandle(g, ObjectP(Mission_GetSlotObject(g, kSortieTargetSlotB)));
}

// The scene, the start lock and the end of the recording are handled before the `left` test, so
// they go on while the screen waits to be taken down. The mission result is looked at only until
// the first request.
void special_sortie_update(Game g, MapSortieWorkP w) {
  const s32 scene = Scene_Begin(g);
  g_MissionWork->start_lock = static_cast<u8>(scene);
  if (scene == kSortieSceneDone) {
    Radio_StopAll(g);
    Fade_Start(g, g_Fader.ptr(), kSpecialFadeMode, kSpecialSceneFade);
  }
  if (g_PlayerAircraft->respawn_countdown == kSortieReplayEnd) Replay_EndRecording(g);
  if (w->left != 0) {
    sortie_request(g, w->leftTo, w->leftRecord != 0, w->returnScreen);
    return;
  }
  const u32 result = Mission_GetResultFlags(g);
  // Failure is tested first, so it wins if a failure flag and the cleared flag are set together.
  if (result & kSortieEnded) {
    // Failed: the same special mission again, its retry count raised once.
    w->left = 1;
    w->leftTo = kScreenSpecialSortie;
    w->leftRecord = 1;
    sortie_request(g, kScreenSpecialSortie, true, w->returnScreen);
    // `left` is already set, so later updates return early and one failure adds only one to the
    // count.
    g_MissionWork->retry_count = static_cast<u8>(g_MissionWork->retry_count + 1);
    Bgm_Stop(g, 0);
    Snd_StopAll(g, g_SoundManager.ptr(), 1);
  } else if (result & MISSIONF_CLEARED) {
    const s32 kind = Config_GetByte340(g, g_Config.ptr());
    // Kinds 2 and 4, or a mission with MISSIONF_START_END set, restore the saved mission and go
    // straight back to the return screen. Otherwise the special-done screen comes next, and the
    // return screen travels with its request.
    if (kind == 2 || kind == 4 || (g_MissionWork->flags & MISSIONF_START_END) != 0) {
      Campaign_RestoreSavedMission(g);
      w->left = 1;
      w->leftTo = static_cast<s8>(w->returnScreen);
      w->leftRecord = 0;
      sortie_request(g, w->leftTo, false, w->returnScreen);
    } else {
      w->left = 1;
      w->leftTo = kScreenSpecialDone;
      w->leftRecord = 1;
      sortie_request(g, kScreenSpecialDone, true, w->returnScreen);
    }
    // Success on either path clears the retry count.
    g_MissionWork->retry_count = 0;
  }
}

void mission_replay_create(Game g, ObjectP o, ReplayScreenWorkP w) {
  Load_ReleaseSoundBanks(g);
  const s32 mode = Config_GetPlayMode(g, g_Config.ptr());
  // The mission's sound banks are loaded only in play modes 0 and 1; in other modes the banks just
  // released are not replaced here.
  if (mode == 0 || mode == 1) Load_SoundBankSet(g, Config_GetMissionId(g, g_Config.ptr()), 0);
  w->returnScreen = sortie_return_screen(o->user_word);
  w->hasRequest = o->user_word != 0 ? 1 : 0;
  w->frames = 0;
  w->left = 0;
  Gun_InitPlayback(g);
  sortie_spawn(g, kSortieReplayClass);
  // The replay is started with the quiet argument set only when the previous screen was number 37.
  const u32 quiet = Nav_GetHistory(g, g_Nav.addr, 0) == kMissionReplayFromScreen ? 1 : 0;
  Replay_Start(g, quiet, 1, 0);
}

void mission_replay_update(Game g, ReplayScreenWorkP w) {
  w->frames = static_cast<s16>(w->frames + 1);
  // The equality test makes the music fade start once, on the 450th update, and only if the screen
  // was opened with a request.
  if (w->frames == kMissionReplayFadeAt && w->hasRequest == 1) Bgm_Stop(g, kMissionReplayMusicFade);
  if (Replay_IsFinished(g) != 1) return;
  if (w->left != 0) {
    // The return screen matters only when leftRecord is set; sortie_request ignores it otherwise.
    sortie_request(g, w->leftTo, w->leftRecord != 0, kMissionReplayNext);
    return;
  }
  w->left = 1;
  sortie_stop_world(g, kMissionReplayFade);
  // A return screen given at creation takes priority: the replay goes back there and no special
  // mission is entered.
  if (w->returnScreen != kNoReturnScreen) {
    w->leftRecord = 0;
    w->leftTo = static_cast<s8>(w->returnScreen);
    sortie_request(g, w->leftTo, false, 0);
    return;
  }
  // The campaign's special mission on branch 1 of this mission, if it has one.
  const s32 s = Campaign_EnterSpecialMission(g, Config_GetMissionId(g, g_Config.ptr()), 1);
  // With a special mission (s of 0 or more) the sortie screen is asked for, with screen 19 as its
  // return screen. Without one, screen 19 is asked for directly, so both paths lead there in the
  // end.
  w->leftTo = s >= 0 ? kScreenSpecialSortie : kMissionReplayNext;
  w->leftRecord = s >= 0 ? 1 : 0;
  sortie_request(g, w->leftTo, w->leftRecord != 0, kMissionReplayNext);
}

void special_replay_update(Game g, ReplayScreenWorkP w) {
  if (Replay_IsFinished(g) != 1) return;
  if (w->left == 0) {
    w->left = 1;
    sortie_stop_world(g, kSpecialReplayFade);
    // The saved mission is restored once, before the first request; later updates repeat only the
    // request.
    Campaign_RestoreSavedMission(g);
  }
  sortie_request(g, static_cast<s8>(w->returnScreen), false, 0);
}

}  // namespace

GAME_BODY(SpecialSortie_Handler, void, ObjectP o, u8 msg, u32) {
  const MapSortieWorkP w = object_work<MapSortieWork>(o);
  if (msg == MSG_CREATE) {
    special_sortie_create(g, o, w);
  } else if (msg == MSG_UPDATE) {
    special_sortie_update(g, w);
  } else if (msg == MSG_DESTROY) {
    if (w->class104Object != 0) Obj_SetState(g, ObjectP(w->class104Object), OBJ_DYING);
    // The recording is ended here as well, which covers a screen taken down before the player's
    // respawn countdown reached 1.
    Replay_EndRecording(g);
  }
}
GAME_BODY_AT_WORD(SpecialSortie_Handler, g_ObjClassTable[kScreenSpecialSortie].at(&ObjClassRecord::handler).addr());

GAME_BODY(MissionReplay_Handler, void, ObjectP o, u8 msg, u32) {
  const ReplayScreenWorkP w = object_work<ReplayScreenWork>(o);
  if (msg == MSG_CREATE) {
    mission_replay_create(g, o, w);
  } else if (msg == MSG_UPDATE) {
    mission_replay_update(g, w);
  } else if (msg == MSG_DRAW25) {
    Replay_DrawOverlay(g);
  }
}
GAME_BODY_AT_WORD(MissionReplay_Handler, g_ObjClassTable[kScreenMissionReplay].at(&ObjClassRecord::handler).addr());

GAME_BODY(SpecialReplay_Handler, void, ObjectP o, u8 msg, u32) {
  const ReplayScreenWorkP w = object_work<ReplayScreenWork>(o);
  if (msg == MSG_CREATE) {
    w->returnScreen = sortie_return_screen(o->user_word);
    w->left = 0;
    Gun_InitPlayback(g);
    sortie_spawn(g, kSortieReplayClass);
    // Unlike the mission replay, this one always passes 0 for quiet and loads no sound banks.
    Replay_Start(g, 0, 1, 0);
  } else if (msg == MSG_UPDATE) {
    special_replay_update(g, w);
  } else if (msg == MSG_DRAW25) {
    Replay_DrawOverlay(g);
  }
}
GAME_BODY_AT_WORD(SpecialReplay_Handler, g_ObjClassTable[kScreenSpecialReplay].at(&ObjClassRecord::handler).addr());
