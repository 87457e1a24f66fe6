// The services of every full mission tick: the counter timers, the delayed hazard of a few
// campaign missions, the HUD's mission meter, and the two clock-warning bits.
#include <algorithm>
#include <cmath>

#include "game/hud/hud.h"
#include "game/engine/math/vec_value.h"
#include "game/mission/script/script.h"
#include "game/mission/script/script_values.h"
#include "game/player/player.h"
#include "game/units/entity.h"
#include "game/units/slot_services.h"
#include "game/units/unit_library.h"

namespace {

constexpr s16 kTimerLimit = 30000;  // a timer counter above it goes back to 0 and stops
constexpr s32 kMarkRequestCounter = 22;
constexpr u32 kSpecialUnitMarked = 0x40;  // the unit record's action byte (+144)
constexpr s16 kMeterFull = 100;
constexpr s16 kMeterPenalty = 10000;  // hit points the player loses at a full meter
constexpr u8 kDefaultFallPeriod = 10;
constexpr u32 kPursuitFlag = 0x800;  // script flags of the two units of campaign index 23's meter
constexpr s32 kSharedValueMode = 1;  // Config_GetByte327 and mission id 8: the meter is the shared value
constexpr s32 kSharedValueMission = 8;

// The hazard row of a campaign index, -1 for none.
s32 hazard_row(s32 index) {
  switch (index) {
    case 14: return 0;
    case 16: return 1;
    case 3: return 2;
    case 8: return 3;
    default: return -1;
  }
}

Ptr<s16> counter_at(MissionWorkP w, s32 n) { return w.at<s16>(24 + 2 * n); }

UnitP tick_services_player() { return as_unit(*g_PlayerTransform); }

// The object of the special unit's slot (slot 3 or 4), 0 without one.
UnitP special_unit(Game g, s32 index) {
  const s32 slot = Mission_GetSpecialUnitSlot(g, index);
  if (slot < 0 || slot >= kEntitySlots) return UnitP{};
  return g_EntitySlots[slot]->object;
}

// Campaign index 8's hazard reaches only near its point. Its shift is the units' far point, the
// world point mission coordinates are given from (the world's origin is the stage map's corner).
bool within_hazard_point(UnitP p) {
  using namespace script_values;
  const f32 shift = k_UnitFarPoint;
  const Vec4 point{kHazardPx * kHazardScale + shift, 0.0f, kHazardPz * kHazardScale + shift, 0.0f};
  const Vec4 at{p->pos.x, 0.0f, p->pos.z, 0.0f};
  return !(kHazardRadius < vec::length3(vec::sub(at, point)));
}

void hit_player(UnitP p, s16 damage) {
  const s32 hp = p->hit_points - damage;
  p->hit_points = static_cast<s16>(hp < 0 ? 0 : hp);
}

// Campaign index 8 steps its meter (counter 23) before the ratio: it falls unless the unit code
// holds it this tick, and rises while the code asks; a full meter costs the player.
void step_pursuit_meter(MissionWorkP w) {
  if (!(w->flags & MISSIONF_METER_HELD)) {
    const u8 period = w->meter_fall_period ? w->meter_fall_period : kDefaultFallPeriod;
    if (w->frame_counter % period == 0 && w->meter_value > 0) w->meter_value -= 1;
  } else if ((w->flags & MISSIONF_METER_RISES) && w->meter_rise_period != 0) {
    // A rise interval of 0 holds the meter.
    if (w->frame_counter % w->meter_rise_period == 0) {
      w->meter_value = static_cast<s16>(w->meter_value + 1);
      if (w->meter_value >= kMeterFull) {
        w->meter_value = kMeterFull;
        const UnitP p = tick_services_player();
        if (p && p->hit_points > 0) p->hit_points = static_cast<s16>(p->hit_points - kMeterPenalty);
      }
    }
  }
  w->flags &= ~MISSIONF_METER_HELD;
}

}  // namespace

GAME_BODY(Mission_TickCounterTimers, void, MissionWorkP work, MissionScriptP script) {
  for (s32 n = 0; n < kMissionCounters; ++n) {
    if (!(work->timer_bits & (1u << n))) continue;
    const Ptr<s16> c = counter_at(work, n);
    *c = static_cast<s16>(*c + 1);
    Mission_RunTriggers(g, work, script);
    if (*c > kTimerLimit) {
      *c = 0;
      work->timer_bits &= ~(1u << n);
    }
  }
}

GAME_BODY(Mission_UpdateHazard, void, MissionWorkP work, MissionScriptP) {
  const s32 index = work->mission_index;
  const s32 row = hazard_row(index);
  const bool requested = (work->flags & MISSIONF_HAZARD_REQUEST) && !(work->flags & MISSIONF_HAZARD_OFF);
  const bool applies = row >= 0 && (index != 3 || work->state == MISSION_PHASE1);
  if (requested && applies) {
    const Ptr<MissionHazardRow> h = g_MissionHazardTable[row];
    work->hazard_counter = static_cast<s16>(work->hazard_counter + 1);
    if (work->hazard_counter > h->delay) {
      f32 threshold = h->altitude;
      // Campaign indices 3 and 16 measure against their special unit (the row's altitude
      // without one).
      if (index == 3 || index == 16) {
        if (const UnitP u = special_unit(g, index)) threshold = u->pos.y;
      }
      const UnitP p = tick_services_player();
      if (p) {
        bool hit = threshold < p->pos.y;
        if (hit && index == 8) hit = within_hazard_point(p);
        if (hit) hit_player(p, h->damage);
      }
      work->flags &= ~MISSIONF_HAZARD_REQUEST;
      work->hazard_counter = 0;
    }
  }
  if (index == 16 || (index == 3 && work->state != MISSION_PHASE2)) {
    const s32 slot = Mission_GetSpecialUnitSlot(g, index);
    if (work->counters[kMarkRequestCounter] != 0 && slot >= 0 && slot < kEntitySlots) {
      const Ptr<EntitySlot> s = g_EntitySlots[slot];
      if (s->object && s->record) s->record->action_flags |= kSpecialUnitMarked;
    }
  }
  work->counters[kMarkRequestCounter] = 0;
}

GAME_BODY(Mission_UpdateHudMeter, void, MissionWorkP work, MissionScriptP script) {
  const s32 count = omd_count(g, script.addr(), kSecMeters, sizeof(MissionMeterDef));
  for (s32 i = 0; i < count; ++i) {
    const Ptr<MissionMeterDef> r(omd_record(g, script.addr(), kSecMeters, i, sizeof(MissionMeterDef)));
    const bool applies = r->phase == 0 || (r->phase == 1 && work->state == MISSION_PHASE1) ||
                         (r->phase == 2 && work->state == MISSION_PHASE2);
    if (!applies) continue;
    const f32 v = Mission_ComputeMeter(g, work, r);
    if (!(v >= 0.0f)) return;
    Hud_SetMeterValue(g, v);
    if (work->state == MISSION_PHASE1) work->meter_phase1 = v;
    if (work->state == MISSION_PHASE2) work->meter_phase2 = v;
    return;
  }
}

GAME_BODY(Mission_ComputeMeter, f32, MissionWorkP work, Ptr<MissionMeterDef> record) {
  using namespace script_values;
  const ConfigP c = g_Config.ptr();
  if (Config_GetByte327(g, c) == kSharedValueMode && Config_GetMissionId(g, c) == kSharedValueMission) {
    return Entity_GetSharedValue(g);
  }
  const s32 index = work->mission_index;
  if (index == 8) step_pursuit_meter(work);
  if (index == 4) return kMeterFixed;
  if (index == 23 && record->phase == 2) {
    const Ptr<EntitySlot> a = g_EntitySlots[2];
    const Ptr<EntitySlot> b = g_EntitySlots[3];
    if (!a->record || !b->record || !a->object || !b->object) return 0.0f;
    if (!(a->record->event_flags & kPursuitFlag) || !(b->record->event_flags & kPursuitFlag)) return 0.0f;
    const f32 d = vec::length3(vec::sub(a->object->pos, b->object->pos));
    return std::max(kMeterPursuitRange - d, 0.0f) / kMeterPursuitRange;
  }
  // A full scale of 0 gives no value (the HUD keeps its own).
  if (record->full_scale == 0) return -1.0f;
  const f32 ratio = static_cast<f32>(work->meter_value) / static_cast<f32>(record->full_scale);
  return std::min(ratio, kMeterCap);
}

GAME_BODY(Mission_UpdateClock, void, MissionWorkP work, MissionScriptP) {
  if (Config_GetPlayMode(g, g_Config.ptr()) == 2) return;
  const s32 r = Mission_GetRemainingFrames(g);
  if (r > 150 && r <= 300) work->flags |= MISSIONF_TIME_WARN1;
  if (r > 0 && r <= 150) work->flags |= MISSIONF_TIME_WARN2;
}
