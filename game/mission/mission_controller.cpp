// The mission controller: the one object that runs a mission. Its create message binds the
// tables again (which resets the work block) and spawns the initial placements; every update
// runs the mission tick in its fixed order (goals and end conditions, the result sequence,
// counter timers and hazard, the eleven trigger tables, music cues, the control release, the
// HUD meter, the clock); its destroy message empties the entity slots and stops the mission's
// music and sounds. All its state is in the work block and the bound tables.
#include <utility>

#include "game/effects/unit_effect.h"
#include "game/engine/fade/fade.h"
#include "game/engine/input/input.h"
#include "game/flow/music/music.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "game/mission/radio.h"
#include "game/player/player.h"
#include "game/sound/manager/manager.h"
#include "game/sound/manager/requests.h"
#include "game/units/entity.h"

namespace {

// The fade restarted by a late loss: the image's duration is not known; chosen (ticks).
constexpr f32 kLateLossFade = 60.0f;
constexpr u8 kLateLossFadeMode = 2;
constexpr s32 kFadeFlagBit0 = 0x1;

constexpr u32 kMusicCueFrame = 30;  // the phase's music starts on its 30th tick
constexpr s32 kPhase2MusicCue = 30;
constexpr s32 kMarkerMission = 8;                     // the campaign index whose marker object ends with phase 2
constexpr u32 kMissionControllerPlayerLost = 0x8000;  // the player object's flag word (+140): the player is lost
constexpr s32 kOutcomeCleared = 1;
constexpr s32 kOutcomeEnded = 2;

MissionWorkP mission_controller_work() { return g_MissionWork.ptr(); }

bool mission_controller_single_player(Game g) {
  const s8 mode = Config_GetPlayMode(g, g_Config.ptr());
  return mode == 0 || mode == 1;
}

// The goal or end-condition list of a section, with its usable count.
template <typename Record>
std::pair<Ptr<Record>, s32> list_of(Game g, s32 section) {
  const u32 script = g_MissionScript.addr;
  return {Ptr<Record>(load<u32>(script + 4u * static_cast<u32>(section))),
          omd_count(g, script, section, sizeof(Record))};
}

s32 check_goals(Game g, s32 section, s32 difficulty) {
  const auto [records, count] = list_of<MissionGoal>(g, section);
  return Mission_CheckGoals(g, records, count, difficulty);
}

u32 check_end_conditions(Game g, s32 section, s32 difficulty) {
  const auto [records, count] = list_of<MissionEndCondition>(g, section);
  return Mission_CheckEndConditions(g, records, count, difficulty);
}

// The loss bit of the player as the flight block tells it.
u32 loss_bit() { return g_PlayerAircraft->last_attacker_slot == -1 ? MISSIONF_LOST_VARIANT : MISSIONF_LOST; }

void end_as_cleared(Game g) {
  const MissionWorkP w = mission_controller_work();
  w->state = MISSION_RESULT;
  w->flags |= MISSIONF_CLEARED;
  Config_SetByte335(g, g_Config.ptr(), kOutcomeCleared);
  if (Config_GetByte340(g, g_Config.ptr()) == 0) Radio_StopAll(g);
}

// START in a mission launched from the map screen ends it (unless the sortie screen locked it).
bool start_abort(Game g) {
  const MissionWorkP w = mission_controller_work();
  if (w->state != MISSION_PHASE1 || Config_GetByte340(g, g_Config.ptr()) == 0 || w->start_lock != 0) return false;
  const PadRecordP pad = Input_GetPadRecord(g, g_Input.ptr(), 0, 0, PadRecordP{});
  if (!(pad->pressed & Input_GetMask(g, g_Input.ptr()) & PAD_START)) return false;
  Mission_RequestEnd(g);
  w->flags |= MISSIONF_START_END;
  return true;
}

// The goals of the running phase. False when the frame update ends here (phase 2 begins).
bool run_goals(Game g, s32 difficulty) {
  const MissionWorkP w = mission_controller_work();
  switch (w->state) {
    case MISSION_PHASE1:
      if (!check_goals(g, kSecGoals1, difficulty)) return true;
      w->goal_time1 = static_cast<s32>(w->frame_counter);
      w->clear_time = static_cast<s32>(w->frame_counter);
      switch (g_MissionScript->header->goals_lead_to) {
        case kGoalsLeadToClear: Mission_ForceEnd(g); return true;
        case kGoalsLeadToPhase2: w->state = MISSION_TRANSITION; return false;
        default: return true;  // the met goals do nothing
      }
    case MISSION_TRANSITION:
      if (Mission_PhaseTransition(g)) {
        w->state = MISSION_PHASE2;
        Mission_RestartPlacements(g);
      }
      return true;
    case MISSION_PHASE2:
      if (!check_goals(g, kSecGoals2, difficulty)) return true;
      if (w->mission_index == kMarkerMission) {
        if (const ObjectP marker = Obj_FromHandle(g, g_ObjectTable.ptr(), w->marker_handle)) {
          Fx_SetClassGFlag(g, marker);
          w->flags |= MISSIONF_HAZARD_OFF;
        }
      }
      w->goal_time2 = w->phase2_counter;
      w->clear_time = static_cast<s32>(w->frame_counter);
      Mission_ForceEnd(g);
      return true;
    default: return true;
  }
}

void run_end_conditions(Game g, s32 difficulty) {
  const MissionWorkP w = mission_controller_work();
  if (w->state == MISSION_PHASE1 || w->state == MISSION_PHASE2) {
    const u32 result = check_end_conditions(g, w->state == MISSION_PHASE1 ? kSecEnds1 : kSecEnds2, difficulty);
    if (result == 0) return;
    w->state = MISSION_RESULT;
    w->flags |= result;
    Config_SetByte335(g, g_Config.ptr(), kOutcomeEnded);
    Radio_StopAll(g);
    if (mission_controller_single_player(g)) {
      Bgm_Stop(g, 0);
      Snd_StopAll(g, g_SoundManager.ptr(), 1);
    }
    return;
  }
  if (w->state != MISSION_RESULT) return;
  // A late loss: the player goes down while a sequence without a loss plays. The end sequence
  // starts again from its first tick.
  if (w->flags & (MISSIONF_LOST | MISSIONF_LOST_VARIANT)) return;
  if (!((*g_PlayerTransform)->frame_flags & kMissionControllerPlayerLost)) return;
  if (Fade_IsRunning(g, g_Fader.ptr())) Fade_Start(g, g_Fader.ptr(), kLateLossFadeMode, kLateLossFade);
  if (Fade_GetFlags(g, g_Fader.ptr()) & kFadeFlagBit0) Fade_Start(g, g_Fader.ptr(), kLateLossFadeMode, kLateLossFade);
  w->flags |= loss_bit();
  w->end_delay = kMissionEndDelay;
  w->sequence_counter = 0;
  Radio_StopAll(g);
}

}  // namespace

GAME_BODY(Mission_ObjectHandler, void, ObjectP o, u8 msg, u32 arg) {
  switch (msg) {
    case MSG_CREATE: {
      Obj_SetSubtype(g, o, 0);
      Obj_SetModelKind(g, o, 0);
      if (!Mission_BindTables(g, static_cast<s32>(*g_MissionLoadVariant)) ||
          !Mission_BindObjTables(g, static_cast<s32>(*g_MissionLoadVariant))) {
        Obj_SetState(g, o, OBJ_DYING);
        return;
      }
      Mission_SpawnInitial(g);
      Config_SetFlag336(g, g_Config.ptr(), 1);
      break;
    }
    case MSG_UPDATE: Mission_Tick(g); break;
    case MSG_DESTROY:
      Config_SetFlag336(g, g_Config.ptr(), 0);
      Mission_Teardown(g);
      break;
    default: break;
  }
}

GAME_BODY(Mission_Tick, s32) {
  const MissionWorkP w = mission_controller_work();
  const MissionScriptP script = g_MissionScript.ptr();
  w->flags &= ~(MISSIONF_TIME_WARN1 | MISSIONF_TIME_WARN2);
  Mission_FrameUpdate(g);

  if (w->state == MISSION_RESULT) {
    const s32 running = (w->flags & kMissionEndMask) ? Mission_EndSequence(g) : Mission_ClearSequence(g);
    // A finished sequence, or a failure, stops the world: the script goes on only while a
    // clear (or a counter target) plays its sequence.
    if (!running || (w->flags & kMissionFailMask)) return 1;
  }

  Mission_TickCounterTimers(g, w, script);
  Mission_UpdateHazard(g, w, script);
  Mission_RunTimeTriggers(g, w, script);
  Mission_RunTriggers(g, w, script);
  Mission_RunAreaTriggers(g, w, script);
  Mission_RunProximityTriggers(g, w, script);
  Mission_RunPositionTriggers(g, w, script);
  Mission_RunFlagTriggers(g, w, script);
  Mission_RunPairAllTriggers(g, w, script);
  Mission_RunPairAnyTriggers(g, w, script);
  Mission_RunValueTriggers(g, w, script);
  Mission_RunHealthTriggers(g, w, script);
  Mission_RunConfigTriggers(g, w, script);

  if (w->state == MISSION_PHASE1 && w->frame_counter == kMusicCueFrame && mission_controller_single_player(g)) {
    const s32 index = Campaign_FindMission(g, Config_GetMissionId(g, g_Config.ptr()));
    const s32 track = Campaign_GetMissionBgm(g, index, 0);
    if (track >= 0 && !(w->flags & MISSIONF_MAP_LAUNCH)) Bgm_PlayByName(g, track, -1);
  }
  if (w->state == MISSION_PHASE2) {
    w->phase2_counter += 1;
    if (w->phase2_counter == kPhase2MusicCue) {
      const s32 track = Campaign_GetMissionBgm(g, w->mission_index, 1);
      if (track >= 0) Bgm_PlayByName(g, track, -1);
    }
  }
  // The control release: the player's controls are read from this tick on.
  if (static_cast<s32>(w->frame_counter) == script->header->control_frame) {
    Config_SetSessionWord(g, g_Config.ptr(), 0);
    w->flags &= ~MISSIONF_PLAYER_INPUT_OFF;
  }
  Mission_UpdateHudMeter(g, w, script);
  Mission_UpdateClock(g, w, script);

  if (!(w->flags & MISSIONF_FRAMES_FROZEN) && w->state != MISSION_RESULT) w->frame_counter += 1;
  return 1;
}

GAME_BODY(Mission_FrameUpdate, void) {
  if (start_abort(g)) return;
  const s32 difficulty = Config_GetByte329(g, g_Config.ptr());
  if (!run_goals(g, difficulty)) return;
  run_end_conditions(g, difficulty);
}

GAME_BODY_AS(Mission_ForceEnd, end_as_cleared);
GAME_BODY_AS(Mission_RequestEnd, end_as_cleared);

GAME_BODY(Mission_Teardown, void) {
  guest_fill(g_EntitySlots.ptr(), 0, g_EntitySlots.size());
  if (!mission_controller_single_player(g)) return;
  // After a loss the failure tune keeps playing.
  if (!(mission_controller_work()->flags & (MISSIONF_LOST | MISSIONF_LOST_VARIANT))) Bgm_Stop(g, 0);
  Snd_StopAll(g, g_SoundManager.ptr(), 1);
}
