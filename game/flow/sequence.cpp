// The top-level sequence object and the states it runs itself: the start, the mission run and
// the two leave states, the end path, the front-end entry and session, the reset and the empty
// states; and the sequence file's static construction (the screen fader).
#include "game/flow/sequence.h"

#include <array>

#include "game/engine/config/config.h"
#include "game/engine/input/input.h"
#include "game/engine/objects/object_services.h"
#include "game/engine/resources/res_registry.h"
#include "game/engine/timing/frame_timer.h"
#include "game/flow/event_scene.h"
#include "game/flow/front_end.h"
#include "game/flow/movie/movie.h"
#include "game/flow/music/music.h"
#include "game/gfx/draw/sprite.h"
#include "game/gfx/frame/gfx_core.h"
#include "game/menu/overlay/overlay.h"
#include "game/mission/mission.h"
#include "game/replay/replay.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/sound/sources/sources.h"

// The state table, as the game's data would hold it (its order of the reset and the empty
// handlers is chosen: the reset handler at 8).
PROVISIONAL_VALUE(g_SeqStateTable,
                  std::array<u32, kSeqStates>{
                      GAME_FN_TYPE(Seq_StartState)::addr,           GAME_FN_TYPE(Seq_BootLoadState)::addr,
                      GAME_FN_TYPE(Seq_SystemSetupState)::addr,     GAME_FN_TYPE(Seq_LoadMission)::addr,
                      GAME_FN_TYPE(Seq_MissionRunState)::addr,      GAME_FN_TYPE(Seq_LeaveMissionState)::addr,
                      GAME_FN_TYPE(Seq_EndFadeState)::addr,         GAME_FN_TYPE(Seq_EndWaitState)::addr,
                      GAME_FN_TYPE(Seq_ResetState)::addr,           GAME_FN_TYPE(Seq_IdleState)::addr,
                      GAME_FN_TYPE(Seq_IdleState10)::addr,          GAME_FN_TYPE(Seq_EnterFrontEndB)::addr,
                      GAME_FN_TYPE(Seq_IdleState12)::addr,          GAME_FN_TYPE(Seq_SoundTestState)::addr,
                      GAME_FN_TYPE(Seq_DebugSceneSelect)::addr,     GAME_FN_TYPE(Seq_EnterFrontEndA)::addr,
                      GAME_FN_TYPE(Seq_FrontEndState)::addr,        GAME_FN_TYPE(Seq_LeaveFrontEndState)::addr,
                      GAME_FN_TYPE(Seq_LoadCommonBanksState)::addr, GAME_FN_TYPE(Seq_IdleState19)::addr,
                      GAME_FN_TYPE(Seq_IdleState20)::addr});
// Both leave states enter the front end through state 15 (chosen).
PROVISIONAL_VALUE(g_SeqFrontEndEntryFlag, s32{1});

namespace {

// The messages the sequence acts on (chosen: its class record puts it in draw list 7, whose
// passes are MSG_DRAW24 and MSG_DRAW26; the fade drawn on the later one covers the state's draw).
constexpr u8 kSeqStateDrawMsg = MSG_DRAW10 + 14;
constexpr u8 kSeqOverlayDrawMsg = MSG_DRAW26;
constexpr u8 kSeqLastMsg = MSG_DRAW26;

constexpr s32 kSequencePhaseUpdate = 0;
constexpr s32 kPhaseDraw = 1;

// The states the handlers below set.
constexpr s32 kStateStart = 0;
constexpr s32 kStateBootLoad = 1;
constexpr s32 kSequenceStateLoadMission = 3;
constexpr s32 kStateLeaveMission = 5;
constexpr s32 kStateEndFade = 6;
constexpr s32 kStateEndWait = 7;
constexpr s32 kStateEnterFrontEndB = 11;
constexpr s32 kStateEnterFrontEndA = 15;
constexpr s32 kSequenceStateFrontEnd = 16;
constexpr s32 kStateLeaveFrontEnd = 17;
constexpr s32 kStatesWithSoundSources = 3;  // positional sound runs in the states above this

// The leave states' destinations, the request's top four bits.
constexpr u32 kGoLoadMission = 0;
constexpr u32 kGoEndPath = 1;
constexpr u32 kGoFrontEnd = 2;

constexpr s32 kResultCountdown = 3;
constexpr s32 kSequenceMusicStopFrames = 300;
constexpr s32 kFrontEndLevel = 2;  // the registry level the front end pushes
constexpr s32 kMenuLevel = 1;      // and the one the leave states return to
constexpr u8 kOverlayMode = 2;
constexpr u8 kSequenceFadeCover = 1;  // the fader's modes: cover the picture, uncover it
constexpr u8 kSequenceFadeUncover = 2;
constexpr u8 kSequenceScreenList = 1;  // the list of the screen and mission objects
constexpr s32 kSoundStopAll = 1;
// The static construction's arguments: construct, destroy, and the one priority acted on.
constexpr s32 kSeqStaticInitialise = 1;
constexpr s32 kSeqStaticDestroy = 0;
constexpr s32 kSeqStaticPriority = 0xFFFF;

// Chosen values of the game's data: the fades' durations in 60 Hz ticks, and the dimmed
// picture of a mission's end, its rectangle and the grey of its colour.
constexpr f32 kSeqLeaveFadeTicks = 30.0f;
constexpr f32 kSeqEndFadeTicks = 60.0f;
constexpr f32 kSeqDimWidth = 480.0f;
constexpr f32 kSeqDimHeight = 272.0f;
constexpr f32 kSeqDimLevel = 0.5f;

// The screen copy of the leave state: the shown buffer, 512 x 512 in 16-bit pixels.
constexpr s32 kCopyStride = 512;
constexpr s32 kCopyFormat = 1;
constexpr s32 kCopySize = 512;
constexpr s32 kDimMaterial = 1;
constexpr s32 kDimDepthMode = 6;

void sequence_set_state(s32 state) { *g_SeqState = state; }

// The state handler at the current index, read at the call; an index outside the table calls
// nothing (the table has no more entries).
void run_state(Game g, s32 phase) {
  const s32 state = *g_SeqState;
  if (state < 0 || state >= kSeqStates) return;
  call_guest<SeqStateSig>(g, *g_SeqStateTable[state], phase);
}

// The leave states' update, counting frames in the request's low bits: the mission's or the
// screen's objects go on the second frame under a fading-out picture, and once the fade has
// ended the request's destination is taken.
void leave_update(Game g, bool mission) {
  const u32 request = *g_SeqRequest + 1;
  *g_SeqRequest = request;
  const u32 frames = request & kSeqFrameMask;
  if (frames == 1) return;
  if (frames == 2) {
    if (mission) {
      Obj_SetState(g, *g_SeqMissionObject, OBJ_DYING);
    } else {
      FrontEnd_End(g, g_Nav.addr);
    }
    Bgm_Stop(g, kSequenceMusicStopFrames);
    Obj_KillList(g, kSequenceScreenList);
    if (mission) Config_SetFlag336(g, g_Config.ptr(), 0);
    Fade_Start(g, g_Fader.ptr(), kSequenceFadeCover, kSeqLeaveFadeTicks);
    return;
  }
  if (Fade_IsRunning(g, g_Fader.ptr())) return;
  switch (request >> 28) {
    case kGoEndPath: sequence_set_state(kStateEndFade); break;
    case kGoLoadMission: sequence_set_state(kSequenceStateLoadMission); break;
    case kGoFrontEnd:
      CDI_RestoreLevel(g, g_CDI_Registry.ptr(), kMenuLevel);
      Fade_Start(g, g_Fader.ptr(), kSequenceFadeUncover, kSeqLeaveFadeTicks);
      Menu_OverlaySetMode(g, kOverlayMode);
      if (mission) {
        sequence_set_state(kStateEnterFrontEndB);
      } else {
        sequence_set_state(*g_SeqFrontEndEntryFlag != 0 ? kStateEnterFrontEndA : kStateEnterFrontEndB);
      }
      break;
    default:  // no destination: the state stays, counting frames
      break;
  }
}

// The mission leave state's draw: the shown picture is kept on its first frame and drawn
// dimmed over the screen on every later one.
void leave_mission_draw(Game g) {
  const u32 frames = *g_SeqRequest & kSeqFrameMask;
  if (frames == 0) return;
  const GfxStateP gfx = g_Gfx.ptr();
  const u32 work = gfx->vramWorkArea;
  if (frames == 1) {
    Gfx_SaveScreenCopy(g, gfx, *g_DispVramOffset, kCopyStride, kCopyFormat, 0, 0, kCopySize, kCopySize, work);
    return;
  }
  Gfx_DrawScreenCopy(g, gfx, 0, kCopyStride, kCopyFormat, kCopySize, kCopySize, 0, work);
  Gfx_ApplyMaterial(g, gfx, kDimMaterial, kDimDepthMode);
  GuestFrame frame(g);
  const Ptr<f32> rect = frame.alloc<f32>(4);
  const Vec4P colour = frame.alloc<Vec4>();
  rect[0] = 0.0f;
  rect[1] = 0.0f;
  rect[2] = kSeqDimWidth;
  rect[3] = kSeqDimHeight;
  *colour = Vec4{kSeqDimLevel, kSeqDimLevel, kSeqDimLevel, kSeqDimLevel};
  // The copy is the texture: its texels map one to one onto the screen.
  Sprite_DrawRect(g, gfx, rect, colour, rect);
}

// A countdown that, once started, leaves for the front end when it reaches 1.
void count_down_to(Ptr<s32> countdown, s32 leave_state) {
  if (*countdown == 0) return;
  if (*countdown == 1) {
    sequence_set_state(leave_state);
    *g_SeqRequest = kSeqToFrontEnd;
  }
  *countdown = *countdown - 1;
}

void idle_state(Game, s32) {}

void enter_front_end(Game g, s32 phase) {
  if (phase != kSequencePhaseUpdate) return;
  Config_InitFromSystem(g, g_Config.ptr());
  Nav_Init(g, g_Nav.addr);
  CDI_SaveLevel(g, g_CDI_Registry.ptr(), kFrontEndLevel);
  sequence_set_state(kSequenceStateFrontEnd);
}

}  // namespace

GAME_BODY(Seq_Handler, s32, ObjectP object, u8 msg, u32 arg) {
  if (msg > kSeqLastMsg) return 0;
  switch (msg) {
    case MSG_CREATE:
      sequence_set_state(kStateStart);
      Fade_Init(g, g_Fader.ptr(), 0);
      break;
    case MSG_UPDATE:
      if (*g_SeqState > kStatesWithSoundSources) SndSrc_Update(g);
      run_state(g, kSequencePhaseUpdate);
      Fade_Update(g, g_Fader.ptr(), *g_ft_delta_60HzTicks);
      break;
    case kSeqStateDrawMsg:
      Movie_DrawFrame(g);
      run_state(g, kPhaseDraw);
      break;
    case kSeqOverlayDrawMsg:
      Fade_Draw(g, g_Fader.ptr());
      Scene_DrawOverlay(g);
      break;
    default: break;
  }
  return 0;
}
// The class table of the game's image names the sequence's handler for class 3.
GAME_BODY_AT_WORD(Seq_Handler, g_ObjClassTable[3].at(&ObjClassRecord::handler).addr());

GAME_BODY(Seq_StartState, void, s32 phase) {
  if (phase != kSequencePhaseUpdate) return;
  sequence_set_state(kStateBootLoad);
  *g_SeqRequest = 0;
  *g_DebugSceneRecord[0] = 0;
  *g_DebugSceneRecord[1] = 0;
}

GAME_BODY(Seq_MissionRunState, void, s32 phase) {
  if (phase == kPhaseDraw) {
    if (Obj_GetRunMode(g) == RUNMODE_NORMAL) TrackRec_RecordTick(g, g_TrackRec.addr);
    return;
  }
  // A result starts the countdown, which then runs to its end whatever the result does.
  if (Mission_GetResultFlags(g) != 0 && *g_SeqResultCountdown == 0) *g_SeqResultCountdown = kResultCountdown;
  count_down_to(g_SeqResultCountdown.ptr(), kStateLeaveMission);
}

GAME_BODY(Seq_LeaveMissionState, void, s32 phase) {
  if (phase == kSequencePhaseUpdate) {
    leave_update(g, true);
  } else {
    leave_mission_draw(g);
  }
}

GAME_BODY(Seq_LeaveFrontEndState, void, s32 phase) {
  if (phase == kSequencePhaseUpdate) leave_update(g, false);
}

GAME_BODY(Seq_EndFadeState, void, s32 phase) {
  if (phase != kSequencePhaseUpdate) return;
  Fade_Start(g, g_Fader.ptr(), kSequenceFadeUncover, kSeqEndFadeTicks);
  sequence_set_state(kStateEndWait);
}

// CIRCLE or START, pressed while the input takes them, leaves for the front end.
GAME_BODY(Seq_EndWaitState, void, s32 phase) {
  if (phase != kSequencePhaseUpdate) return;
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  const u32 taken = Input_GetMask(g, g_Input.ptr()) & pad->pressed;
  if ((taken & PAD_CIRCLE) != 0 || (taken & PAD_START) != 0) {
    sequence_set_state(kStateLeaveMission);
    *g_SeqRequest = kSeqToFrontEnd;
  }
}

GAME_BODY_AS(Seq_EnterFrontEndB, enter_front_end);
GAME_BODY_AS(Seq_EnterFrontEndA, enter_front_end);

GAME_BODY(Seq_FrontEndState, void, s32 phase) {
  if (phase != kSequencePhaseUpdate) return;
  FrontEnd_Session(g, g_Nav.addr);
  count_down_to(g_SeqFrontEndExitCountdown.ptr(), kStateLeaveFrontEnd);
}

// Back to state 0, which boots the game again.
GAME_BODY(Seq_ResetState, void, s32 phase) {
  if (phase != kSequencePhaseUpdate) return;
  Snd_StopAll(g, g_SoundManager.ptr(), kSoundStopAll);
  Load_ReleaseSoundBanks(g);
  sequence_set_state(kStateStart);
}

GAME_BODY_AS(Seq_IdleState, idle_state);
GAME_BODY_AS(Seq_IdleState10, idle_state);
GAME_BODY_AS(Seq_IdleState12, idle_state);
GAME_BODY_AS(Seq_IdleState19, idle_state);
GAME_BODY_AS(Seq_IdleState20, idle_state);

// ---- static construction ------------------------------------------------------------------------

GAME_BODY(Fader_Construct, void, FadeP fade) {}
GAME_BODY(Fader_Destruct, void, FadeP fade) {}

GAME_BODY(Seq_StaticInit, void, s32 initialise, s32 priority) {
  if (priority != kSeqStaticPriority) return;
  if (initialise == kSeqStaticInitialise) {
    Fader_Construct(g, g_Fader.ptr());
  } else if (initialise == kSeqStaticDestroy) {
    Fader_Destruct(g, g_Fader.ptr());
  }
}

GAME_BODY(Seq_GlobalCtor, void) { Seq_StaticInit(g, kSeqStaticInitialise, kSeqStaticPriority); }
GAME_BODY(Seq_GlobalDtor, void) { Seq_StaticInit(g, kSeqStaticDestroy, kSeqStaticPriority); }
