// The sortie screen and the holding screen. The sortie's set-up prepares the run and creates the
// mission's objects in a fixed order; every frame it records the flight, turns START into the
// pause menu (not while the phase changes or the result plays), runs the event scene, and asks
// for the next screen once the mission reports its result, holding the world for the replay
// when that screen is the mission replay.
#include "game/engine/input/input.h"
#include "game/engine/fade/fade.h"
#include "game/engine/objects/object_services.h"
#include "game/flow/event_scene.h"
#include "game/flow/navigation/navigation.h"
#include "game/flow/music/music.h"
#include "game/menu/message/message_window.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/flow/sortie.h"
#include "game/mission/mission.h"
#include "game/mission/radio.h"
#include "game/player/player.h"
#include "game/units/unit_library.h"
#include "game/replay/replay.h"
#include "game/weapons/gun.h"
#include "game/weapons/weapons.h"
#include "game/flow/frame_driver.h"

namespace {

// The offset K added to placement 0's x and z turns the placement's coordinates into the world's
// as it does for every unit placed from the same section: the units' K1 of the image (the
// player would otherwise start apart from the units around it). Without a loaded mission the
// player starts at (K, K2, K); K2 is chosen.
f32 start_offset() { return k_UnitPlaceOffset; }  // K
constexpr f32 kDefaultAltitude = 1000.0f;         // K2
constexpr f32 kSceneFade = 30.0f;                 // the fade after an event scene (chosen)
constexpr u8 kSceneFadeMode = 2;

constexpr s32 kMenuClass = 16;
constexpr s32 kPoseClass = 38;
constexpr s16 kPoseSubtype = 2;
constexpr s32 kSetUpClasses1[] = {39, 40, 42, 73};
constexpr s32 kSetUpObjectClass = 104;
constexpr s32 kHoldingClass = 69;
constexpr s32 kSceneDone = 2;
constexpr s16 kReplayEndFlight = 1;      // player flight block +60
constexpr s16 kReplayEndSequence = 150;  // work block +74
constexpr s32 kScreenResult = 20;
constexpr s32 kScreenFailed = 27;
constexpr s32 kScreenHome = 7;
constexpr u32 kPlayerDown = MISSIONF_LOST | MISSIONF_LOST_VARIANT;
constexpr u32 kEndedOtherwise = MISSIONF_TIME_UP | MISSIONF_OUT_OF_AREA | MISSIONF_COUNTER_END;

// The mission replay (screen 20) plays the recording over the live world, which the replay
// freezes and hides but for its subtype-4 objects: the terrain and the sky go on drawing around
// the replayed aircraft. The front end's screen change kills list 1 before the replay screen
// exists, sparing only held objects while the run mode is not 0, so once the navigation has
// taken the request the world is paused (held) here. The replay keeps that mode and gives it
// back when it stops, and the replay screen then ends the held world (run mode 0, list 1
// killed). A world an event scene already holds is left as it is.
void hold_world_for_replay(Game g) {
  if (g_Nav->screen != kScreenResult || Obj_GetRunMode(g) != RUNMODE_NORMAL) return;
  Obj_SetRunMode(g, RUNMODE_PAUSED_DRAWN);
}

void sortie_create(Game g, ObjectP o) {
  const SortieWorkP w = sortie_work(o);
  Load_ReleaseSoundBanks(g);
  Load_SoundBankSet(g, Config_GetMissionId(g, g_Config.ptr()), 0);
  Config_SetDefaults(g, g_Config.ptr());
  Config_SetByte340(g, g_Config.ptr(), 0);
  w->pause_request = 0;
  w->menu = ObjectP{};
  w->menu_handle = 0;
  Menu_OverlaySetMode(g, 3);
  Wpn_CacheParamTables(g);
  Gun_Init(g);

  GuestFrame f(g);
  const Ptr<StartPose> pose = f.alloc<StartPose>();
  if (Mission_IsLoaded(g)) {
    const Ptr<MissionPlacement> p = g_MissionObjTables->placements;
    pose->position = Vec4{p->pos_x + start_offset(), p->pos_y, p->pos_z + start_offset(), 0.0f};
    pose->rotation = Vec4{p->rot_x, p->rot_y, p->rot_z, 0.0f};
  } else {
    pose->position = Vec4{start_offset(), kDefaultAltitude, start_offset(), 0.0f};
    pose->rotation = Vec4{};
  }
  const auto spawn = [g](s32 cls, s16 subtype = 0, u32 user = 0) {
    return Obj_SpawnClass(g, cls, subtype, Vec4P{}, Vec4P{}, ObjectP{}, user);
  };
  spawn(62);
  spawn(kPoseClass, kPoseSubtype, pose.addr());
  for (s32 cls : kSetUpClasses1) spawn(cls);
  w->set_up_object = spawn(kSetUpObjectClass).addr();
  Load_AircraftSoundBank(g);
  spawn(105);
  Replay_BeginRecording(g);
  spawn(103);

  TrackRec_Reset(g, g_TrackRec.ptr());
  TrackRec_SetFlag7384(g, g_TrackRec.ptr());
  Config_ClearSessionWord(g, g_Config.ptr());
  Config_SetSessionWord(g, g_Config.ptr(), 1);
  Config_SetByte337(g, g_Config.ptr(), 0);
  Config_ClearNewUnlocks(g, g_Config.ptr());
}

void sortie_update(Game g, ObjectP o) {
  const SortieWorkP w = sortie_work(o);
  const MissionWorkP mission = g_MissionWork.ptr();
  w->menu = Obj_FromHandle(g, g_ObjectTable.ptr(), w->menu_handle);
  if (Obj_GetRunMode(g) == RUNMODE_NORMAL) {
    TrackRec_RecordTick(g, g_TrackRec.addr);
    const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
    const bool start = pad->pressed & Input_GetMask(g, g_Input.ptr()) & PAD_START;
    if (start && mission->state != MISSION_TRANSITION && mission->state != MISSION_RESULT && !w->menu) {
      TrackRec_ClearFlag7384(g, g_TrackRec.ptr());
      Obj_SetRunMode(g, RUNMODE_PAUSED_DRAWN);
      w->pause_request = 1;
    }
  }
  const s32 scene = Scene_Begin(g);
  mission->start_lock = static_cast<u8>(scene);
  if (scene == kSceneDone) {
    Radio_StopAll(g);
    Fade_Start(g, g_Fader.ptr(), kSceneFadeMode, kSceneFade);
  }
  if (g_PlayerAircraft->respawn_countdown == kReplayEndFlight) Replay_EndRecording(g);
  if (mission->sequence_counter == kReplayEndSequence) Replay_EndRecording(g);

  GuestFrame f(g);
  const NavRequestP args = f.alloc<NavRequest>();
  Nav_ClearRequest(g, args);
  const u32 result = Mission_GetResultFlags(g);
  if (result & kPlayerDown) {
    args->presence = 2;
    args->arg_b = 27;
    Nav_Request(g, g_Nav.addr, kScreenResult, args);
    hold_world_for_replay(g);
  } else if (result & kEndedOtherwise) {
    Nav_Request(g, g_Nav.addr, kScreenFailed, NavRequestP{});
  } else if (result & MISSIONF_CLEARED) {
    Nav_Request(g, g_Nav.addr, kScreenResult, NavRequestP{});
    hold_world_for_replay(g);
  } else {
    if (w->pause_request == 1) {
      const Ptr<s32> kind = f.alloc<s32>();
      *kind = 1;
      const ObjectP menu = Obj_SpawnClass(g, kMenuClass, 0, Vec4P{}, Vec4P{}, ObjectP{}, kind.addr());
      w->menu = menu;
      w->menu_handle = Obj_ToHandle(g, g_ObjectTable.ptr(), menu);
    }
    w->pause_request = 0;
  }
}

}  // namespace

GAME_BODY(Sortie_Handler, void, ObjectP o, u8 msg, u32) {
  switch (msg) {
    case MSG_CREATE: sortie_create(g, o); break;
    case MSG_UPDATE: sortie_update(g, o); break;
    case MSG_DESTROY: {
      const ObjectP set_up(sortie_work(o)->set_up_object);
      if (set_up && set_up->state != OBJ_DYING) Obj_SetState(g, set_up, OBJ_DYING);
      Replay_EndRecording(g);
      break;
    }
    default: break;
  }
}

GAME_BODY(HostScreen_Handler, void, ObjectP o, u8 msg, u32) {
  const Ptr<u32> handle(o.addr() + offsetof(GameObject, work));
  switch (msg) {
    case MSG_CREATE: {
      Mes_ClearState(g);
      const ObjectP held = Obj_SpawnClass(g, kHoldingClass, 0, Vec4P{}, Vec4P{}, ObjectP{}, 0);
      *handle = Obj_ToHandle(g, g_ObjectTable.ptr(), held);
      if (!held) Obj_SetState(g, o, OBJ_DYING);
      break;
    }
    case MSG_UPDATE:
      if (!Obj_FromHandle(g, g_ObjectTable.ptr(), *handle)) Nav_Request(g, g_Nav.addr, kScreenHome, NavRequestP{});
      break;
    default: break;
  }
}

GAME_BODY(Config_SetByte340, void, ConfigP c, u8 v) { c->flight_mode = v; }
GAME_BODY(Config_SetByte337, void, ConfigP c, u8 v) { c->byte337 = v; }
