// Pursuers: flying units of some missions (ground-unit objects whose behaviour flags have 0x80)
// that come in ahead of the player on a timetable, chase the player, drive the threat meter
// while close, withdraw after a while and come back later. Timing, ranges and speeds come from
// a per-mission table; each pursuer exists only while its partner unit is in play.
#pragma once
#include "game/layer/game.h"
#include "game/units/entity.h"

// One row per mission variant and difficulty (row = variant × 4 + difficulty): 36 bytes.
struct GUEST_RECORD PursuitRow {
  s16 active_time;      // +0  base of the withdrawal delay, frames
  s16 absence_time;     // +2  base of the return delay, frames
  f32 close_range;      // +4  closer to the player than this: close
  f32 appear_distance;  // +8  ahead of the player
  f32 speed;            // +12 per frame
  s16 meter_period;     // +16 frames per threat meter step; 0 none
  u8 decay_period;      // +18 copied once to the mission's meter decay period
  u8 _19;
  s16 first_frame;  // +20 first appearance, plus 10 per entity slot
  u8 _22[2];
  f32 max_turn;          // +24 radians per frame, pitch and yaw each
  u8 max_out;            // +28 pursuers out at the same time
  u8 withdraw_close;     // +29 1: withdraw after close contact too
  u8 drives_meter;       // +30 1: the pursuer drives the threat meter itself
  u8 steer_by_turns;     // +31 1: limited turns; 0: straight at the player
  f32 delay_factor_max;  // +32 upper bound of the random delay factor
};
GUEST_LAYOUT(PursuitRow, 36, (active_time, 0), (absence_time, 2), (close_range, 4), (appear_distance, 8), (speed, 12),
             (meter_period, 16), (decay_period, 18), (first_frame, 20), (max_turn, 24), (max_out, 28),
             (withdraw_close, 29), (drives_meter, 30), (steer_by_turns, 31), (delay_factor_max, 32));
using PursuitRowP = Ptr<PursuitRow>;

// The mission's table (its resource past a 4-byte header), 0 when the mission has none.
GUEST_VAR(0x08a9ede4, PursuitRowP, g_PursuitTable);

// Image data (values from the disc).
IMAGE_CONST(0x08a46228, f32, k_PursuitScatterLo);  // x and z scatter of an appearance
IMAGE_CONST(0x08a4622c, f32, k_PursuitScatterHi);
IMAGE_CONST(0x08a46230, f32, k_PursuitScatterUp);    // y scatter: 0 up to this
IMAGE_CONST(0x08a46234, f32, k_PursuitYawOffset);    // added to the yaw toward the player
IMAGE_CONST(0x08a46238, f32, k_PursuitFarFactor);    // far beyond close range × this; also the
                                                     // speed below which a slow player draws them
IMAGE_CONST(0x08a46240, f32, k_PursuitDelayScale);   // K of the delays b + trunc(b × f × K)
IMAGE_CONST(0x08a46244, f32, k_PursuitParkXZ);       // where an absent pursuer is parked
IMAGE_CONST(0x08a46248, f32, k_PursuitParkBelow);    //   below the ceiling
IMAGE_CONST(0x08a4624c, f32, k_PursuitGroundClear);  // the lowest height above the ground

// The pose block's float that holds a pursuer's random delay factor.
inline constexpr u32 kPoseDelayFactor = 172;

GAME_FN(0x088f5d10, Unit_RunFlightAi, void, UnitP o, RecordP r);
// Brings the pursuer in ahead of the player while fewer than the row's limit are out; its
// timer restarts either way.
GAME_FN(0x088f5a8c, Unit_PlaceAheadOfPlayer, void, UnitP o, RecordP r, PursuitRowP row);
