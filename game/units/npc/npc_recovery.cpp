// The AI modes that take an NPC aircraft off its route for a while and hand it back: the
// altitude recovery (mode 1) levels the wings, climbs or dives into the mission's altitude band
// and levels the nose; the return (mode 2) flies back to the area's centre at mid-band height;
// the head-on pass (mode 5) flies at the point ahead of the player firing both weapon slots
// while the aircraft holds the focus entity's manoeuvre token. Each mode runs by its sub-state
// (record +155, 0 on entry) and ends by going back to the route, whose step restarts its set-up.
#include "game/units/ai_math.h"
#include "game/units/npc/npc_aircraft.h"
#include "game/units/unit_weapons.h"

namespace {

constexpr s8 kStart = 0;
constexpr s8 kSteer = 2;       // return and head-on pass: under way
constexpr s8 kLevelWings = 4;  // altitude: waiting for the wings to be level
constexpr s8 kClimb = 5;       //   climbing or diving, the pitch command running
constexpr s8 kHold = 6;        //   the pitch command done, the attitude held
constexpr s8 kLevelNose = 7;   //   inside the band, levelling the nose

f32 band_sum() {
  const Ptr<AltitudeBand> band = g_MissionScript->altitude_band;
  return band->floor + band->ceiling;
}

void back_to_route(Game g, UnitP o, RecordP r, FlightP f) {
  Npc_SetMode(g, r, f, NPC_MODE_ROUTE);
  Entity_MarkStepStarted(g, o, r);
}

void npc_recovery_set_turn(Game g, RecordP r, f32 pitch, f32 roll) {
  Vec4_Set(g, r.at(&UnitRecord::pending_turn), pitch, 0.0f, roll, 0.0f);
}

// Inside the band, kept a margin from its edges (and above an obstacle's floor): level the
// nose and go on to the last sub-state.
void band_test(Game g, UnitP o, RecordP r) {
  const Ptr<AltitudeBand> band = g_MissionScript->altitude_band;
  const f32 margin = k_NpcAltitudeMargin;
  f32 lo = band->floor + margin;
  const f32 hi = band->ceiling - margin;
  const f32 obstacle = Npc_ObstacleFloor(g, o);
  if (obstacle != 0.0f) lo = obstacle + margin;
  const f32 y = o->pos.y;
  if (lo < y && y < hi) {
    npc_recovery_set_turn(g, r, -o->rotation.x, 0.0f);
    r->attack_substate = kLevelNose;
  }
}

}  // namespace

GAME_BODY(Npc_ModeAltitude, void, UnitP o, RecordP r, FlightP f) {
  const u32 sub = static_cast<u8>(r->attack_substate);
  if (sub >= 8) return;
  const f32 mid = band_sum() / k_NpcAltitudeMidDivisor;
  switch (
      jump_case(g, g_NpcAltitudeTable, sub, {0x088e353c, 0x088e3698, 0x088e37a4, 0x088e3940, 0x088e3a64, 0x088e3aec})) {
    case 0: {  // sub-state 0
      GuestFrame frame(g);
      const Vec4P travel = frame.alloc<Vec4>();
      const Vec4P aim = r.at(&UnitRecord::aim_point);
      Vec4_Scale(g, travel, o.at(&CombatUnit::velocity), k_NpcAltitudeLead);
      Vec4_Add(g, aim, o.at(&CombatUnit::pos), travel);
      aim->y = mid;
      npc_recovery_set_turn(g, r, 0.0f, -o->rotation.z);
      r->attack_substate = kLevelWings;
      f->speed_mode = NPC_SPEED_MIN;
      break;
    }
    case 1:  // sub-state 4
      if (r->pending_turn.z == 0.0f) {
        const f32 target = o->pos.y < mid ? k_NpcAltitudeClimbPitch : k_NpcAltitudeDivePitch;
        npc_recovery_set_turn(g, r, target - o->rotation.x, 0.0f);
        r->attack_substate = kClimb;
        f->speed_mode = NPC_SPEED_CRUISE;
      }
      break;
    case 2:  // sub-state 5: whatever the band test gave, a finished pitch command holds
      band_test(g, o, r);
      if (r->pending_turn.x == 0.0f) {
        npc_recovery_set_turn(g, r, 0.0f, 0.0f);
        r->attack_substate = kHold;
      }
      break;
    case 3:  // sub-state 6
      band_test(g, o, r);
      break;
    case 4:  // sub-state 7
      if (r->pending_turn.x == 0.0f) {
        npc_recovery_set_turn(g, r, 0.0f, 0.0f);
        back_to_route(g, o, r, f);
      }
      break;
    case 5: break;  // sub-states 1 to 3
  }
}

GAME_BODY(Npc_ModeReturnToArea, void, UnitP o, RecordP r, FlightP f) {
  const Ptr<MissionHeader> header = g_MissionScript->header;
  const Vec4P aim = r.at(&UnitRecord::aim_point);
  if (r->attack_substate == kStart) {
    *aim = *g_FocusFarPoint;
    aim->x = aim->x + header->area_centre_x;
    aim->z = aim->z + header->area_centre_z;
    aim->y = band_sum() / k_NpcReturnMidDivisor;
    r->attack_substate = kSteer;
    f->speed_mode = NPC_SPEED_MAX;
  } else if (r->attack_substate == kSteer) {
    Entity_SteerToPoint(g, o, r, f.as<u32>(), aim);
    // Arrived inside the box around the centre, each axis on its own.
    const f32 half = header->area_size_x / k_NpcReturnBoxDivisor;
    if (Ai_IsWithinBox(g, o.at(&CombatUnit::pos), aim, half)) back_to_route(g, o, r, f);
  }
}

GAME_BODY(Npc_ModeHeadOnPass, void, UnitP o, RecordP r, FlightP f) {
  const Vec4P aim = r.at(&UnitRecord::aim_point);
  if (r->attack_substate == kStart) {
    Entity_FocusAheadPoint(g, aim);
    r->attack_substate = kSteer;
    f->speed_mode = NPC_SPEED_MAX;
    return;
  }
  if (r->attack_substate != kSteer) return;
  // The focus entity leaves the aircraft out of its attack table from now on.
  r->flags |= RECF_UNCOUNTED;
  f->speed_mode = NPC_SPEED_MAX;
  Entity_FocusAheadPoint(g, aim);
  aim->y = aim->y + k_NpcHeadOnAimRaise;
  Entity_SteerToPoint(g, o, r, f.as<u32>(), aim);
  r->target_slot = kPlayerSlot;
  r->target = as_unit(*g_PlayerTransform);
  const Ptr<UnitParamRow> row = r->param_row;
  Unit_FireWeapons(g, o, r, r.at(&UnitRecord::weapon1), row->level_kind1, row->level_row1);
  Unit_FireWeapons(g, o, r, r.at(&UnitRecord::weapon2), row->level_kind2, row->level_row2);
  const Vec4P pos = o.at(&CombatUnit::pos);
  if (Ai_IsWithinBox(g, pos, aim, k_NpcHeadOnSlowBox)) f->speed_mode = NPC_SPEED_CRUISE;
  const s32 own = o->entity_slot;
  bool end = Ai_IsWithinBox(g, pos, aim, k_NpcHeadOnEndBox) != 0;
  if (!end) end = Entity_FocusClaimSlot(g) != kNoSlot;
  if (!end) {
    const s32 token = Entity_FocusTokenSlot(g);
    end = token != kNoSlot && token != own;
  }
  if (end) {
    f->speed_mode = NPC_SPEED_CRUISE;
    back_to_route(g, o, r, f);
  } else {
    Entity_FocusSetTokenSlot(g, own);
  }
}
