// The special-weapon meter, the placement of the player object, the notice timers, the marks
// of a destroyed aircraft and the aim vector's static initialisation.
#include "game/player/player_status.h"

#include <cmath>

#include "game/engine/timing/frame_timer.h"
#include "game/hud/hud.h"
#include "game/player/player_combat.h"
#include "runtime/core/alx.h"

namespace {

// The notice bits of state_flags and their timers, in the order they are counted down.
struct Notice {
  // A mask may hold more than one bit, as 0x30000000 does; its bits share one timer and are
  // cleared together.
  u32 bits;
  f32 PlayerAircraft::*timer;
};
constexpr Notice k_Notices[] = {
    {0x100000, &PlayerAircraft::hit_notice_time},
    {0x200000, &PlayerAircraft::notice_timer_2},
    {0x40, &PlayerAircraft::hit_flash},
    {0x1000000, &PlayerAircraft::miss_notice_time},
    {0x30000000, &PlayerAircraft::notice_timer_5},
};

}  // namespace

// The meter falls by a fixed decay per call and rises with roll, yaw, hard pitching and changes of
// speed, so steady flight drains it.
GAME_BODY(Aircraft_UpdateMeter, void, ObjectP o, AircraftP b, PlRowP r, PlayerWorkP w) {
  // The coefficient table is loaded for mission 12 only: without it the meter stands still.
  if (b->mission_table == 0) return;
  // The level is clamped to 0..3 so that the index stays inside the four coefficient sets: -1 uses
  // set 0 and 5 uses set 3.
  s32 level = Config_GetByte329(g, g_Config.ptr());
  if (level < 0) level = 0;
  if (level >= kMeterLevels) level = kMeterLevels - 1;
  const Ptr<MeterCoefficients> c(b->mission_table + sizeof(MeterCoefficients) * static_cast<u32>(level));
  const f32 delta = *g_ft_delta_60HzTicks;

  f32 m = -c->decay;
  const s16 s = static_cast<s16>(
      alx_trunc_w_s(b->airspeed * k_MeterSpeedUnitA * k_MeterSpeedUnitB * k_MeterSpeedUnitC / k_MeterSpeedUnitD));
  // The steps cover one frame, so dividing by the frame's tick count turns them into rates per
  // tick that do not depend on frame length. The tick count must not be zero.
  const f32 roll = std::fabs(b->roll_step / delta);
  const f32 pitch = std::fabs(b->pitch_step / delta);
  const f32 yaw = std::fabs(b->yaw_step / delta);
  m += std::fabs(roll * c->roll_weight);
  m += std::fabs(yaw * c->yaw_weight);
  if (pitch > k_MeterPitchLevel) {
    const f32 q = static_cast<f32>(s > 0 ? s : 0) / k_MeterPitchSpeedDivisor;
    m += pitch * c->pitch_weight * (c->pitch_speed * q + k_MeterPitchOffset);
  }
  // work_timer holds the speed from the previous call. Going from 600 to 620 counts as a change of
  // 20; going from 620 to 600 counts the same 20, then multiplied by the slowdown factor.
  f32 change = k_MeterSpeedChangeScale * static_cast<f32>(std::abs(w->work_timer - s)) * c->speed_weight;
  if (s < w->work_timer) change *= c->slowdown;
  m += change;

  f32 meter = w->meter + m;
  if (meter < 0.0f) meter = 0.0f;
  if (meter > k_MeterPitchOffset) meter = k_MeterPitchOffset;
  w->meter = meter;
  Hud_SetMeterValue(g, meter);
  // Stored last, because the comparison above needs the old value; an earlier store would make
  // every speed change zero.
  w->work_timer = s;
}

GAME_BODY(Player_SetPlacement, void, Vec4P position, Vec4P rotation) {
  const ObjectP o = *g_PlayerTransform;
  if (!o) return;
  const AircraftP b = g_PlayerAircraft.ptr();
  o->pos = *position;
  o->rot2 = *rotation;
  Mtx_FromPosRot(g, g_PlayerMatrix.ptr(), o.at(&GameObject::rot2), Vec4P(0));
  const MtxP mtx = g_PlayerMatrix.ptr();
  // As in Player_ResetState, this is the unscaled direction from the matrix. Airspeed is left
  // alone, while steps and inputs are zeroed so that no earlier turning carries over.
  b->velocity = Vec4{mtx->m[2][0], mtx->m[2][1], mtx->m[2][2], mtx->m[2][3]};
  b->pitch_step = b->yaw_step = b->roll_step = b->_316 = 0.0f;
  b->pitch_input = b->roll_input = b->yaw_input = 0.0f;
}

GAME_BODY(Player_TickNotices, void, AircraftP b) {
  const f32 delta = *g_ft_delta_60HzTicks;
  for (const Notice& n : k_Notices) {
    const Ptr<f32> timer = b.at(n.timer);
    // The test comes before the subtraction, so a notice outlives its timer by one call. With a
    // delta of 1, a timer of 1.5 goes to 0.5, then -0.5, and the third call clears the bits. A bit
    // set without a timer disappears at the next call.
    if (*timer <= 0.0f) {
      b->state_flags &= ~n.bits;
      *timer = 0.0f;
    } else {
      *timer = *timer - delta;
    }
  }
}

GAME_BODY(Player_ClearNotices, void, AircraftP b) {
  for (const Notice& n : k_Notices) {
    b->state_flags &= ~n.bits;
    *b.at(n.timer) = 0.0f;
  }
}

GAME_BODY(Player_MarkDestroyed, void, AircraftP b, ObjectP o) {
  o->frame_flags |= 0x40100000;
  b->state_flags |= 0x80000000;
  b->state_timer = k_PlayerDestroyedStateTime;
}

GAME_BODY(Config_IncWord256, void, ConfigP c) { c->word256 = c->word256 + 1; }

GAME_BODY(Player_InitAimVector, void, s32 initialise, s32 priority) {
  if (initialise == 1 && priority == 0xFFFF) Vec4_Construct(g, g_PlayerAimVector.ptr());
}

GAME_BODY(Player_AimVectorGlobalCtor, void) { Player_InitAimVector(g, 1, 0xFFFF); }
