// Goal and end-condition lists: a met goal list clears its phase; an end-condition list gives
// the result bits that end the mission otherwise. Targets are read from the column of the
// game's difficulty; times are compared with the running phase's clock.
#include "game/effects/effects.h"
#include "game/mission/mission.h"
#include "game/player/player.h"
#include "game/units/ai_math.h"
#include "game/units/focus_entity.h"

namespace {

constexpr s32 kMissionGoalsTicksPerSecond = 30;
constexpr u32 kPlayerLostFlag = 0x8000;  // the player object's flag word (+140)
constexpr s16 kEndDelayExtra = 40;       // a counter condition's own delay runs 40 ticks longer

MissionWorkP mission_goals_work() { return g_MissionWork.ptr(); }
ObjectP mission_goals_player() { return *g_PlayerTransform; }

// The running phase's clock: the phase-2 counter in phase 2, the frame counter otherwise.
s32 phase_time() {
  const MissionWorkP w = mission_goals_work();
  return w->state == MISSION_PHASE2 ? w->phase2_counter : static_cast<s32>(w->frame_counter);
}

bool player_lost() { return (mission_goals_player()->frame_flags & kPlayerLostFlag) != 0; }

// Whether the player is within the goal's radius of its point, altitude left out.
bool player_reached(Game g, const MissionGoal& r) {
  GuestFrame f(g);
  const Ptr<Vec4> point = f.alloc<Vec4>();
  const ObjectP p = mission_goals_player();
  const Vec4 origin = *g_FocusFarPoint;  // g_EntityOrigin
  point->x = Fx_ScaleByConst(g, static_cast<f32>(r.target[0])) + origin.x;
  point->y = p->pos.y + origin.y;
  point->z = -Fx_ScaleByConst(g, static_cast<f32>(r.target[1])) + origin.z;
  point->w = origin.w;
  const f32 radius = Fx_ScaleByConst(g, static_cast<f32>(r.target[2]));
  return Ai_IsWithinRange(g, p.at(&GameObject::pos), point, radius) != 0;
}

bool outside_area() {
  const Vec4 pos = mission_goals_player()->pos;
  const AreaRect a = *g_MissionAreaOuter;
  return pos.x < a.min_x || pos.x > a.max_x || pos.z < a.min_z || pos.z > a.max_z;
}

}  // namespace

GAME_BODY(Mission_CheckGoals, s32, Ptr<MissionGoal> records, s32 count, s32 difficulty) {
  const s32 column = mission_difficulty_column(difficulty);
  const MissionWorkP w = mission_goals_work();
  s32 met = 0;
  for (s32 i = 0; i < count; ++i) {
    const MissionGoal r = records[i];
    const s32 target = r.target[column];
    bool holds = false;
    switch (r.kind) {
      case GOAL_NEVER: return 0;
      case GOAL_TALLY: holds = w->target_tally >= target; break;
      case GOAL_SCORE: holds = Config_GetWord280(g, g_Config.ptr()) >= target; break;
      case GOAL_REACH: holds = player_reached(g, r); break;
      case GOAL_COUNTER_AT_LEAST: holds = mission_counter(w, r.counter) >= target; break;
      case GOAL_COUNTER_AT_MOST: holds = mission_counter(w, r.counter) <= target; break;
      case GOAL_TIME:
        holds = phase_time() >= static_cast<s32>(static_cast<u32>(target) * kMissionGoalsTicksPerSecond);
        break;
      default: break;
    }
    if (holds) met = 1;
  }
  return met;
}

GAME_BODY(Mission_CheckEndConditions, u32, Ptr<MissionEndCondition> records, s32 count, s32 difficulty) {
  const s32 column = mission_difficulty_column(difficulty);
  const MissionWorkP w = mission_goals_work();
  u32 result = 0;
  for (s32 i = 0; i < count; ++i) {
    const MissionEndCondition r = records[i];
    const s16 kind = r.kind;
    if (kind == END_ANY || kind == END_LOST) {
      if (player_lost()) result |= g_PlayerAircraft->last_attacker_slot == -1 ? MISSIONF_LOST_VARIANT : MISSIONF_LOST;
    } else if (kind == END_NONE) {
      return 0;
    }
    if ((kind == END_ANY || kind == END_AREA) && outside_area()) result |= MISSIONF_OUT_OF_AREA;
    if ((kind == END_ANY || kind == END_TIME) && phase_time() >= w->time_limit) result |= MISSIONF_TIME_UP;
    const s32 target = r.target[column];
    const s16 counter = mission_counter(w, r.counter);
    const bool counted =
        (kind == END_COUNTER_AT_LEAST && counter >= target) || (kind == END_COUNTER_AT_MOST && target >= counter);
    if (counted) {
      result |= MISSIONF_COUNTER_END;
      w->end_delay = r.end_delay == 0 ? kMissionEndDelay : static_cast<s16>(r.end_delay + kEndDelayExtra);
    }
  }
  return result;
}
