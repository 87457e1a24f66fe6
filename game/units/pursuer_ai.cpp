// Pursuers: appearance ahead of the player, the chase with the threat meter, withdrawal and
// return, and the mission area and ground they are held to.
#include "game/units/pursuer_ai.h"

#include "game/engine/config/config.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/mission/mission.h"
#include "game/player/player.h"
#include "game/units/ai_math.h"
#include "game/units/focus_entity.h"
#include "game/units/npc.h"
#include "game/world/terrain.h"
#include "runtime/core/alx.h"

namespace {

constexpr s32 kMeterMax = 100;
constexpr s16 kMeterStrikeDamage = 10000;
constexpr s32 kSlowPlayerAfter = 11;  // frames absent before a slow player draws a pursuer back
constexpr s16 kTimerMax = 32767;

ObjectP pursuer_ai_player_object() { return *g_PlayerTransform; }
Vec4P pursuer_ai_pos_of(ObjectP o) { return o.at(&GameObject::pos); }
Ptr<f32> delay_factor(RecordP r) { return r->pose.at<f32>(kPoseDelayFactor); }

// The row of the mission variant and difficulty; both come from data and are held to the
// table's rows (the variant at 0 or more, the difficulty to 0..3).
PursuitRowP pursuer_ai_select_row(Game g) {
  s32 variant = g_MissionWork->variant;
  s32 difficulty = Config_GetByte329(g, g_Config.ptr());
  if (variant < 0) variant = 0;
  difficulty = difficulty < 0 ? 0 : difficulty > 3 ? 3 : difficulty;
  return *g_PursuitTable + (variant * 4 + difficulty);
}

// D = b + trunc(b × f × K): the base delay stretched by the pursuer's random factor.
s32 delay(RecordP r, s16 base) {
  return base + alx_trunc_w_s(static_cast<f32>(base) * *delay_factor(r) * k_PursuitDelayScale);
}

// The timer counts frames and stops at its largest value, so that a delay from data beyond it
// is simply never reached rather than wrapped past.
void tick_timer(RecordP r) {
  if (r->class_counter < kTimerMax) r->class_counter = static_cast<s16>(r->class_counter + 1);
}

void make_absent(RecordP r, UnitP o) {
  r->class_counter = 0;
  o->unit_flags = o->unit_flags | UNITF_DOWN;
}

class Pursuer {
 public:
  Pursuer(Game g, GuestFrame& f, UnitP o, RecordP r, PursuitRowP row)
      : g_(g), f_(f), o_(o), r_(r), row_(row), speed_(row->speed) {}

  void run() {
    const PursuitRow row = *row_;
    const s32 frame = static_cast<s32>(g_MissionWork->frame_counter);
    if (frame < row.first_frame - 10) {
      o_->unit_flags = o_->unit_flags | UNITF_DOWN;
      return;
    }
    if (g_MissionWork->meter_fall_period == 0) g_MissionWork->meter_fall_period = row.decay_period;
    const s32 partner = Entity_FocusPairFirstOf(g_, o_->entity_slot);
    if (Entity_IsSlotOutOfPlay(g_, partner) != 0) {
      make_absent(r_, o_);
      return;
    }
    if (pursuer_ai_player_object()->hit_points <= 0) withdraw_now();
    if (Config_GetByte335(g_, g_Config.ptr()) != 0) withdraw_now();

    bool withdraw = false;
    if (o_->unit_flags & UNITF_DOWN)
      absent(row, frame);
    else
      withdraw = present(row, frame);
    if (withdraw) {
      tick_timer(r_);
      if (r_->class_counter > delay(r_, row.active_time)) withdraw_now();
    }
    hold_in_area();
  }

 private:
  void withdraw_now() {
    make_absent(r_, o_);
    Entity_FocusDecCounterA(g_);
  }

  void absent(const PursuitRow& row, s32 frame) {
    o_->pos = Vec4{k_PursuitParkXZ, Entity_AltitudeCeiling(g_) - k_PursuitParkBelow, k_PursuitParkXZ, 0.0f};
    tick_timer(r_);
    if (r_->class_counter > delay(r_, row.absence_time)) Unit_PlaceAheadOfPlayer(g_, o_, r_, row_);
    if (pursuer_ai_player_object()->hit_points > 0 && r_->class_counter >= kSlowPlayerAfter &&
        g_PlayerAircraft->airspeed < k_PursuitFarFactor)
      Unit_PlaceAheadOfPlayer(g_, o_, r_, row_);
    if (frame == row.first_frame + 10 * o_->entity_slot) Unit_PlaceAheadOfPlayer(g_, o_, r_, row_);
  }

  // The chase by distance band; answers whether the withdrawal timer runs.
  bool present(const PursuitRow& row, s32 frame) {
    const f32 d = o_->player_distance;
    const f32 close = row.close_range;
    if (d < close) {
      const Ptr<MissionWork> w = g_MissionWork.ptr();
      w->flags = w->flags | MISSIONF_METER_HELD;
      if (row.drives_meter != 0 && row.meter_period != 0 && frame % row.meter_period == 0) {
        const s32 meter = w->meter_value + 1;
        w->meter_value = static_cast<s16>(meter > kMeterMax ? kMeterMax : meter);
        if (w->meter_value == kMeterMax && pursuer_ai_player_object()->hit_points > 0) strike_player();
      }
      if (row.drives_meter == 0) {
        w->flags = w->flags | MISSIONF_METER_RISES;
        w->meter_rise_period = static_cast<u8>(row.meter_period);
      }
      if (row.steer_by_turns != 0)
        steer_by_turns(row);
      else
        steer_straight();
      return row.withdraw_close != 0;
    }
    if (d > close * k_PursuitFarFactor) {
      if (Entity_TestMask(g_, o_, 3)) steer_by_turns(row);
      return true;
    }
    steer_by_turns(row);
    return true;
  }

  void strike_player() {
    const Ptr<HitRecord> hit = f_.alloc<HitRecord>();
    guest_fill(hit, 0, sizeof(HitRecord));
    hit->damage = kMeterStrikeDamage;
    Obj_Send(g_, as_object(o_), pursuer_ai_player_object(), MSG_HIT, hit.addr());
  }

  void steer_straight() {
    const Vec4P to = f_.alloc<Vec4>();
    Vec4_Subtract(g_, to, pursuer_ai_pos_of(pursuer_ai_player_object()), o_.at(&CombatUnit::pos));
    Vec4_Normalize(g_, to, to);
    Vec4_Scale(g_, o_.at(&CombatUnit::velocity), to, speed_);
  }

  // Pitch and yaw toward the player, each turned by at most the row's limit per frame.
  void steer_by_turns(const PursuitRow& row) {
    const Vec4P to = f_.alloc<Vec4>();
    const Vec4P a = f_.alloc<Vec4>();
    const MtxP m = f_.alloc<Mtx>();
    *a = Vec4{};
    Vec4_Subtract(g_, to, pursuer_ai_pos_of(pursuer_ai_player_object()), o_.at(&CombatUnit::pos));
    Ai_DirectionToAnglesAtan(g_, a, to);
    Vec4 turn = *a;
    turn.y += k_PursuitYawOffset;
    const Vec4 rot = o_->rotation;
    turn = Vec4{turn.x - rot.x, turn.y - rot.y, turn.z - rot.z, turn.w - rot.w};
    const f32 limit = row.max_turn;
    auto clamp = [limit](f32 v) { return v < -limit ? -limit : v > limit ? limit : v; };
    turn.x = clamp(Ai_WrapAngle(g_, turn.x));
    turn.y = clamp(Ai_WrapAngle(g_, turn.y));
    o_->rotation = Vec4{rot.x + turn.x, rot.y + turn.y, rot.z + turn.z, rot.w + turn.w};
    Ai_AnglesToVector(g_, o_.at(&CombatUnit::velocity), o_.at(&CombatUnit::rotation), speed_, m);
  }

  // Inside the mission area, at most at the ceiling (where the pursuer does not move on that
  // update), never below the ground's clearance.
  void hold_in_area() {
    Vec4 p = o_->pos;
    const f32 min_x = Entity_FocusAreaMinX(g_), max_x = Entity_FocusAreaMaxX(g_);
    if (p.x < min_x)
      p.x = min_x;
    else if (p.x > max_x)
      p.x = max_x;
    const f32 min_z = Entity_FocusAreaMinZ(g_), max_z = Entity_FocusAreaMaxZ(g_);
    if (p.z < min_z)
      p.z = min_z;
    else if (p.z > max_z)
      p.z = max_z;
    o_->pos = p;
    const f32 ceiling = Entity_AltitudeCeiling(g_);
    if (p.y > ceiling) {
      o_->pos.y = ceiling;
      return;
    }
    const Vec4 v = o_->velocity;
    o_->pos = Vec4{p.x + v.x, p.y + v.y, p.z + v.z, p.w + v.w};
    const f32 floor = Terrain_GetHeight(g_, o_.at(&CombatUnit::pos)) + k_PursuitGroundClear;
    if (o_->pos.y < floor) o_->pos.y = floor;
  }

  Game g_;
  GuestFrame& f_;
  UnitP o_;
  RecordP r_;
  PursuitRowP row_;
  f32 speed_;
};

}  // namespace

GAME_BODY(Unit_PlaceAheadOfPlayer, void, UnitP o, RecordP r, PursuitRowP row) {
  GuestFrame f(g);
  if (Entity_FocusCounterA(g) >= row->max_out) {
    r->class_counter = 0;
    return;
  }
  const ObjectP player = pursuer_ai_player_object();
  const Vec4P ahead = f.alloc<Vec4>();
  *ahead = as_unit(player)->velocity;  // the aircraft keeps its velocity where units do
  ahead->y = 0.0f;
  Vec4_Normalize(g, ahead, ahead);
  Vec4_Scale(g, ahead, ahead, row->appear_distance);
  Vec4_Add(g, o.at(&CombatUnit::pos), pursuer_ai_pos_of(player), ahead);
  const f32 lo = k_PursuitScatterLo, hi = k_PursuitScatterHi;
  o->pos.x += Rand_FloatRange(g, lo, hi);
  o->pos.y += Rand_FloatRange(g, 0.0f, k_PursuitScatterUp);
  o->pos.z += Rand_FloatRange(g, lo, hi);
  r->class_counter = 0;
  o->velocity = Vec4{};
  o->rotation = Vec4{};
  o->unit_flags = o->unit_flags & ~UNITF_DOWN;
  *delay_factor(r) = Rand_FloatRange(g, 0.0f, row->delay_factor_max);
  Entity_FocusIncCounterA(g);
}

GAME_BODY(Unit_RunFlightAi, void, UnitP o, RecordP r) {
  GuestFrame f(g);
  if (!*g_PursuitTable) return;
  Pursuer(g, f, o, r, pursuer_ai_select_row(g)).run();
}
