// The attack loop of an NPC aircraft whose route has ended: pick a target and level out, then
// chase it and fire both weapon slots until the attack timer runs out, and start over. Without
// a target the aircraft flies toward the default aim point at its lowest speed.
#include "game/units/npc/npc_aircraft.h"
#include "game/units/unit_weapons.h"

namespace {

constexpr s8 kAcquire = 0;
constexpr s8 kEngage = 2;
constexpr s32 kTimerBase = 60;       // single play: slot + this updates
constexpr s32 kTimerPerSlotMp = 10;  // multiplayer: slot x this + the base
constexpr s32 kTimerBaseMp = 1800;

// The target's position as the aim point (the record's first Vec4).
void aim_at_target(RecordP r) {
  const UnitP t = r->target;
  t->unit_flags |= UNITF_ATTACKED;
  r->aim_point = t->pos;
}

}  // namespace

GAME_BODY(Npc_AttackStep, void, UnitP o, RecordP r, FlightP f) {
  const Vec4P aim = r.at(&UnitRecord::aim_point);
  if (r->attack_substate == kAcquire) {
    Entity_AcquireTarget(g, o, r);
    if (!r->target) {
      Entity_AimAtPlayer(g, o, aim);
      f->speed_mode = NPC_SPEED_MIN;
    } else {
      aim_at_target(r);
      aim->y = aim->y + k_NpcAimRaise;
      f->speed_mode = NPC_SPEED_CRUISE;
      if (Config_GetPlayMode(g, g_Config.ptr()) != PLAYMODE_MULTIPLAYER && r->target_slot == 0 &&
          k_NpcChaseDistance < o->player_distance)
        f->speed_mode = NPC_SPEED_MAX;
    }
    r->attack_substate = kEngage;
    const s32 slot = o->entity_slot;
    r->attack_timer = Config_GetPlayMode(g, g_Config.ptr()) == PLAYMODE_MULTIPLAYER
                          ? slot * kTimerPerSlotMp + kTimerBaseMp
                          : slot + kTimerBase;
    // Level the pitch and the roll.
    r->pending_turn = Vec4{-o->rotation.x, 0.0f, -o->rotation.z, 0.0f};
    return;
  }
  if (r->attack_substate != kEngage) return;

  const Ptr<u32> params = f.as<u32>();
  if (!r->target) {
    Entity_AimAtPlayer(g, o, aim);
    Entity_SteerToPoint(g, o, r, params, aim);
    f->speed_mode = NPC_SPEED_MIN;
  } else {
    aim_at_target(r);
    Entity_SteerToPoint(g, o, r, params, aim);
    const Ptr<UnitParamRow> row = r->param_row;
    Unit_FireWeapons(g, o, r, r.at(&UnitRecord::weapon1), row->level_kind1, row->level_row1);
    Unit_FireWeapons(g, o, r, r.at(&UnitRecord::weapon2), row->level_kind2, row->level_row2);
  }
  r->attack_timer = r->attack_timer - 1;
  if (r->attack_timer < 1) Entity_ResetAttack(g, r);
}
