// The mission work block: its set-up for a new mission, the small queries the player, unit,
// radar, HUD and flow code ask of it, the mission area rectangles and the mission clock.
#include "game/effects/effects.h"
#include "game/engine/math/vector.h"
#include "game/flow/front_end.h"
#include "game/mission/campaign/campaign.h"
#include "game/mission/mission.h"
#include "game/units/entity.h"
#include "game/units/unit_library.h"

namespace {

// The area rectangles' figures: the image's are not known; these are chosen. A rectangle is
// centred on (A, A) offset by the phase-1 header, with half sizes of the header's sizes divided
// by D; without a mission it is the square of half size B. The outer one adds the margin. The
// header's centre offsets are taken from the point the units' mission data is relative to: a
// unit that returns to the mission area flies to g_FocusFarPoint, (K, 0, K) at start-up, plus the
// same offsets. So A and A' are that K, the units' own constant of the image (the middle of the
// stage map), and the rectangle stands where the units' area is.
f32 area_centre() { return k_UnitFarPoint; }  // A and A'
constexpr f32 kAreaDefaultHalf = 10000.0f;    // B
constexpr f32 kAreaDivisor = 2.0f;            // D
constexpr f32 kOuterDefaultHalf = 12000.0f;   // B'
constexpr f32 kOuterDivisor = 2.0f;           // D'
constexpr f32 kAreaMargin = 1000.0f;          // scaled by Fx_ScaleByConst

constexpr s32 kElapsedOffset = 10;
constexpr s8 kCampaignLaunchScreen = 12;
constexpr u32 kWorkSize = sizeof(MissionWork);
constexpr u32 kCountersAt = 24;
constexpr s32 kStaticInitialise = 1;
constexpr s32 kStaticPriority = 0xFFFF;

// Campaign indices and a mission id with rules of their own.
constexpr s32 kIndexRadarSlots = 4;  // radar slots and the mode counter
constexpr s32 kRadarSlots = 12;
constexpr s32 kRadarFirstSlot = 2;
constexpr s32 kMissionIdSpecialCounter = 12;
constexpr s32 kModeCounter = 0;
constexpr s32 kSpecialCounter = 3;

MissionWorkP mission_work_work() { return g_MissionWork.ptr(); }

// Writes (centre ± half) into out.
void write_rect(Ptr<AreaRect> out, f32 cx, f32 cz, f32 hx, f32 hz) {
  out->min_x = cx - hx;
  out->min_z = cz - hz;
  out->max_x = cx + hx;
  out->max_z = cz + hz;
}

}  // namespace

s16 mission_counter(MissionWorkP w, s32 n) {
  const s64 at = static_cast<s64>(kCountersAt) + 2 * static_cast<s64>(n);
  if (at < 0 || at + 2 > kWorkSize) return 0;
  return w.load<s16>(static_cast<u32>(at));
}

GAME_BODY(Mission_StaticInit, void, s32 initialise, s32 priority) {
  if (initialise != kStaticInitialise || priority != kStaticPriority) return;
  Vec4_Construct(g, g_MissionAreaOuter.ptr().as<Vec4>());
}

GAME_BODY(Mission_GlobalCtor, void) { Mission_StaticInit(g, kStaticInitialise, kStaticPriority); }

GAME_BODY(Mission_InitWork, void, MissionWorkP w) {
  const u8 retries = w->retry_count;
  guest_fill(w, 0, kWorkSize);
  w->retry_count = retries;

  const ConfigP config = g_Config.ptr();
  w->mission_index = static_cast<s8>(Campaign_FindMission(g, Config_GetMissionId(g, config)));
  w->state = MISSION_PHASE1;
  w->flags = MISSIONF_PLAYER_INPUT_OFF | MISSIONF_KIND6_WEAPON;
  w->frame_counter = 0;
  w->phase2_counter = 0;
  w->timer_bits = 0;
  for (s32 n = 0; n < kMissionCounters - 1; ++n) w->counters[n] = 0;
  w->target_tally = 0;
  w->sequence_counter = 0;

  // The meter's start value: the first definition for any phase or for phase 1.
  w->meter_value = 0;
  const u32 script = g_MissionScript.addr;
  const s32 meters = omd_count(g, script, kSecMeters, sizeof(MissionMeterDef));
  for (s32 i = 0; i < meters; ++i) {
    const Ptr<MissionMeterDef> d = g_MissionScript->meters + i;
    if (d->phase == 0 || d->phase == 1) {
      w->meter_value = static_cast<s16>(d->start_value);
      break;
    }
  }

  w->result = MISSION_RESULT_NONE;
  Mission_GetAreaRectOuter(g, g_MissionAreaOuter.ptr());

  const CampaignP progress = config.at(&GameConfig::campaign_work);
  if (Nav_GetScreen(g, g_Nav.addr) == kCampaignLaunchScreen) {
    Config_CopyBlock96(g, config, progress, config.at(&GameConfig::campaign));
    Config_BeginMissionRecord(g, config, w->mission_index, Config_GetByte329(g, config),
                              Config_CurrentAircraft(g, config));
  }
  w->progress = progress;
  w->stats = config.at(&GameConfig::work_flags).addr();

  w->variant = 0;
  w->start_lock = 0;
  w->spare = 0;
  w->transition_counter = 0;
  w->end_delay = kMissionEndDelay;
  w->goal_time1 = 0;
  w->goal_time2 = 0;
  w->clear_time = 0;
  w->meter_phase1 = 0.0f;
  w->meter_phase2 = 0.0f;

  const s8 mode = Config_GetPlayMode(g, config);
  if (mode == PLAYMODE_MULTIPLAYER) {
    w->flags |= MISSIONF_MULTIPLAYER;
  } else if (Config_GetByte340(g, config) != 0) {
    w->flags |= MISSIONF_MAP_LAUNCH;
  } else if (mode == 0) {
    w->flags |= MISSIONF_PLAY_MODE0;
  } else if (mode == 1) {
    w->flags |= MISSIONF_PLAY_MODE1;
  }

  w->meter_rise_period = 0;
  w->meter_fall_period = 0;
  w->radar_mark = 0;
  w->marker_handle = Obj_ToHandle(g, g_ObjectTable.ptr(), ObjectP{});
}

// ---- queries --------------------------------------------------------------------------------

GAME_BODY(Mission_StopFrameCounter, void) { mission_work_work()->flags |= MISSIONF_FRAMES_FROZEN; }

GAME_BODY(Mission_GetElapsedFrames, s32) {
  const s32 frames = static_cast<s32>(mission_work_work()->frame_counter);
  return frames <= kElapsedOffset ? 0 : frames - kElapsedOffset;
}

GAME_BODY(Mission_GetFlagsLow, u32) { return mission_work_work()->flags & kMissionLaunchMask; }

GAME_BODY(Mission_GetRadioFlags, u32) {
  if (!Mission_IsLoaded(g)) return 0;
  return *g_MissionScript->section10;
}

GAME_BODY(Mission_GetSpecialUnitSlot, s32, s32 index) {
  switch (index) {
    case 16: return 4;
    case 3: return 3;
    default: return 255;
  }
}

GAME_BODY(Mission_MapIndexValue, s32, s32 index) {
  switch (index) {
    case 2: return 2;
    case 3: return 6;
    case 8: return 39;
    case 16: return 2;
    default: return 255;
  }
}

GAME_BODY(Mission_GetRadarSlot, s32, s32 n) {
  if (mission_work_work()->mission_index != kIndexRadarSlots || n < 0 || n >= kRadarSlots) return -1;
  return n + kRadarFirstSlot;
}

GAME_BODY(Mission_GetSlotObject, u32, s32 n) {
  const s32 slot = Mission_GetRadarSlot(g, n);
  if (slot == -1) return 0;
  return g_EntitySlots[slot]->object.addr();
}

GAME_BODY(Mission_GetModeCounter, s32) {
  return mission_work_work()->mission_index == kIndexRadarSlots ? mission_work_work()->counters[kModeCounter] : 0;
}

GAME_BODY(Mission_GetSpecialCounter, s32) {
  return Config_GetMissionId(g, g_Config.ptr()) == kMissionIdSpecialCounter
             ? mission_work_work()->counters[kSpecialCounter]
             : 0;
}

GAME_BODY(Mission_TakeRadarRefresh, u32) {
  const MissionWorkP w = mission_work_work();
  if (!(w->flags & MISSIONF_RADAR_MARK)) return 0;
  w->flags &= ~MISSIONF_RADAR_MARK;
  const u32 mark = w->radar_mark;
  w->radar_mark = 0;
  return mark;
}

GAME_BODY(Mission_GetResultFlags, u32) {
  return mission_work_work()->result != MISSION_RESULT_NONE ? mission_work_work()->flags & kMissionResultMask : 0;
}

GAME_BODY(Mission_GetTickFlags, u32) {
  return mission_work_work()->flags & (MISSIONF_TIME_WARN1 | MISSIONF_TIME_WARN2);
}

GAME_BODY(Mission_GetRemainingFrames, s32) {
  const MissionWorkP w = mission_work_work();
  const bool phase2_clock = w->state == MISSION_PHASE2 || (w->state == MISSION_RESULT && w->phase2_counter != 0);
  const s32 clock = phase2_clock ? w->phase2_counter : static_cast<s32>(w->frame_counter);
  // A time limit from the script may be any word: the difference wraps as the guest's does.
  const s32 left = static_cast<s32>(static_cast<u32>(w->time_limit) - static_cast<u32>(clock));
  return left < 0 ? 0 : left;
}

GAME_BODY(Mission_GetScoreTarget, s32) {
  if (!Mission_IsLoaded(g)) return -1;
  const s32 column = mission_difficulty_column(Config_GetByte329(g, g_Config.ptr()));
  s32 section;
  switch (mission_work_work()->state) {
    case MISSION_PHASE1: section = kSecGoals1; break;
    case MISSION_PHASE2: section = kSecGoals2; break;
    default: return -1;
  }
  const u32 script = g_MissionScript.addr;
  const Ptr<MissionGoal> goals = Ptr<MissionGoal>(load<u32>(script + 4u * static_cast<u32>(section)));
  const s32 n = omd_count(g, script, section, sizeof(MissionGoal));
  for (s32 i = 0; i < n; ++i)
    if (goals[i].kind == GOAL_SCORE) return goals[i].target[column];
  return -1;
}

// ---- the area rectangles --------------------------------------------------------------------

GAME_BODY(Mission_GetAreaRect, s32, Ptr<AreaRect> out) {
  if (!out) return 0;
  f32 cx = area_centre(), cz = area_centre(), hx = kAreaDefaultHalf, hz = kAreaDefaultHalf;
  if (Mission_IsLoaded(g)) {
    const Ptr<MissionHeader> h = g_MissionScript->header;
    cx = cx + h->area_centre_x;
    cz = cz + h->area_centre_z;
    hx = h->area_size_x / kAreaDivisor;
    hz = h->area_size_z / kAreaDivisor;
  }
  write_rect(out, cx, cz, hx, hz);
  return 1;
}

GAME_BODY(Mission_GetAreaRectOuter, s32, Ptr<AreaRect> out) {
  if (!out) return 0;
  f32 cx = area_centre(), cz = area_centre(), hx = kOuterDefaultHalf, hz = kOuterDefaultHalf;
  if (Mission_IsLoaded(g)) {
    const Ptr<MissionHeader> h = g_MissionScript->header;
    cx = cx + h->area_centre_x;
    cz = cz + h->area_centre_z;
    hx = h->area_size_x / kOuterDivisor + Mission_GetAreaMargin(g);
    hz = h->area_size_z / kOuterDivisor + Mission_GetAreaMargin(g);
  }
  write_rect(out, cx, cz, hx, hz);
  return 1;
}

GAME_BODY(Mission_GetAreaMargin, f32) { return Fx_ScaleByConst(g, kAreaMargin); }

// ---- configuration words --------------------------------------------------------------------

GAME_BODY(Config_GetWord280, s32, ConfigP c) { return static_cast<s32>(c->kill_value_total); }

GAME_BODY(Config_GetWord272, s32, ConfigP c) { return c.load<s32>(272); }
