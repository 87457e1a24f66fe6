// The attitude of the player's aircraft and its flight path: Euler angles from a matrix, the
// world matrix rotated by the frame's steps (or, in the assisted type, the Euler angles stepped
// and the matrix rebuilt), the flight path swung toward the nose by the angle of attack and
// sideslip, and the bank-driven turn with the sink below the settle speed.
#include <cmath>

#include "game/engine/config/config.h"
#include "game/player/flight_model.h"
#include "runtime/core/alx.h"

namespace {

// asinf and acosf give NaN outside -1..1, and rounding can push a matrix element slightly past
// that range.
f32 clamp_trig(f32 v) {
  if (v > k_ExtractEulerUpper) v = k_ExtractEulerUpper;
  if (v < k_ExtractEulerLower) v = k_ExtractEulerLower;
  return v;
}

Vec4P flight_attitude_matrix_row(MtxP m, s32 i) { return Vec4P(m.addr() + 16 * static_cast<u32>(i)); }

}  // namespace

// Takes pitch and heading from row 2, removes both from a private copy of the matrix and reads the
// roll from what is left. The input matrix is not changed.
GAME_BODY(Aircraft_ExtractEuler, void, Vec4P angles, Vec4P copy, MtxP m) {
  GuestFrame frame(g);
  const Ptr<EulerFrame> f = frame.alloc<EulerFrame>();
  const MtxP l = f.at(&EulerFrame::work);
  const MtxP rot_y = f.at(&EulerFrame::rot_y), rot_x = f.at(&EulerFrame::rot_x);
  *l = *m;
  const f32 x = ::asinf(clamp_trig(-l->m[2][1]));
  const f32 y = ::atan2f(l->m[2][0], l->m[2][2]);
  // Heading is undone before pitch; only then does row 0 hold the roll alone.
  Mtx_RotY(g, rot_y, -y);
  Mtx_Mul(g, l, l, rot_y);
  Mtx_RotX(g, rot_x, -x);
  Mtx_Mul(g, l, l, rot_x);
  f32 z = ::acosf(clamp_trig(l->m[0][0]));
  // acosf covers only half a turn, so the sign comes from the neighbouring element: with m[0][0]
  // at 0 and m[0][1] at -1 the roll is minus a quarter turn.
  if (l->m[0][1] < 0.0f) z = -z;
  angles->x = x;
  angles->y = y;
  angles->z = z;
  *copy = *angles;
}

GAME_BODY(Aircraft_IntegrateAttitude, void, ObjectP o, AircraftP b) {
  GuestFrame frame(g);
  const MtxP world = Player_GetMatrix(g);
  const QuatP qp = frame.alloc<Quat>(), qy = frame.alloc<Quat>(), qr = frame.alloc<Quat>();
  const QuatP q1 = frame.alloc<Quat>(), q = frame.alloc<Quat>();
  // The axes are the rows of the current matrix, so the steps turn about the aircraft's own axes.
  // All three must be read before the matrix is updated below.
  Quat_FromAxisAngle(g, qp, QuatP(0), flight_attitude_matrix_row(world, 0), b->pitch_step);
  Quat_FromAxisAngle(g, qy, QuatP(0), flight_attitude_matrix_row(world, 1), b->yaw_step);
  Quat_FromAxisAngle(g, qr, QuatP(0), flight_attitude_matrix_row(world, 2), b->roll_step);
  // Quaternion products depend on their order, so changing it alters the attitude whenever two
  // steps are non-zero.
  Quat_MulOut(g, q1, QuatP(0), qr, qp);
  Quat_MulOut(g, q, QuatP(0), q1, qy);
  const MtxP rot = frame.alloc<Mtx>();
  Mtx_FromQuat(g, rot, q);
  Mtx_Mul(g, world, world, rot);
  // rot2 is derived from the new matrix, which keeps the angles and the matrix in agreement.
  Aircraft_ExtractEuler(g, frame.alloc<Vec4>(), o.at(&GameObject::rot2), world);
}

GAME_BODY(Aircraft_IntegrateAttitudeAssisted, void, ObjectP o, AircraftP b) {
  GuestFrame frame(g);
  const f32 delta = *g_ft_delta_60HzTicks;
  // Yaw and roll are scaled by the frame time here, while the pitch step is applied as it comes.
  const f32 dy = b->yaw_step * delta;
  const f32 dr = b->roll_step * delta;
  const MtxP world = Player_GetMatrix(g);
  const Vec4P e = o.at(&GameObject::rot2);
  // The angles start from the matrix, not from the old rot2. Because the roll is left out of the
  // matrix at the end, it must be put back before the next call or it would be lost.
  Aircraft_ExtractEuler(g, frame.alloc<Vec4>(), e, world);

  const f32 limit = k_AssistedFoldAngle, half = k_AssistedHalfTurn, minus_half = k_AssistedMinusHalfTurn;
  // Rolled past the limit the aircraft flies inverted: the steps turn the other way.
  if (std::fabs(e->z) > limit) {
    e->x = e->x - b->pitch_step;
    e->y = e->y - dy;
  } else {
    e->x = e->x + b->pitch_step;
    e->y = e->y + dy;
  }
  e->z = e->z + dr;

  // Over the vertical the pitch folds back and heading and roll turn half round.
  const Vec4P flip = frame.alloc<Vec4>();
  *flip = Vec4{0.0f, half, minus_half, 0.0f};
  if (e->x > limit) {
    // In degrees, a pitch of 100 that is past the limit becomes 80, with 180 added to the heading
    // and taken from the roll: the same attitude in different angles.
    e->x = half - e->x;
    Vec4_Add(g, e, e, flip);
  } else if (e->x < k_AssistedFoldBelow) {
    e->x = minus_half - e->x;
    Vec4_Add(g, e, e, flip);
  }
  const f32 turn = k_AssistedFullTurn;
  // One correction is enough for a heading that was in range before the flip: 170 plus 180 gives
  // 350, which becomes -10.
  if (e->y > half)
    e->y = e->y - turn;
  else if (e->y < minus_half)
    e->y = e->y + turn;
  if (e->z > half)
    e->z = e->z - turn;
  else if (e->z < minus_half)
    e->z = e->z + turn;

  // The matrix without the roll (upright or inverted); the flight pass puts the roll back
  // after the flow alignment.
  const Vec4P r = frame.alloc<Vec4>();
  *r = *e;
  r->z = std::fabs(e->z) > limit ? half : 0.0f;
  Mtx_FromPosRot(g, world, r, Vec4P(0));
}

// Turns the velocity in the aircraft's own frame by a share of the angle of attack and sideslip,
// then returns it to world space.
GAME_BODY(Aircraft_FlowAlign, void, AircraftP b, PlRowP r, MtxP m) {
  GuestFrame frame(g);
  const Ptr<FlowFrame> f = frame.alloc<FlowFrame>();
  const MtxP l = f.at(&FlowFrame::world), inverse = f.at(&FlowFrame::inverse);
  const Vec4P turned = f.at(&FlowFrame::turned), body = f.at(&FlowFrame::body);
  const MtxP rot_x = f.at(&FlowFrame::rot_x), rot_y = f.at(&FlowFrame::rot_y), rot = f.at(&FlowFrame::rot);
  *l = *m;
  Mtx_InvertRigid(g, inverse, 0, l);
  Mtx_TransformVec4(g, body, b.at(&PlayerAircraft::velocity), inverse);
  // Both angles divide by the forward component, so a zero leaves the velocity and the stored
  // angles as they were.
  if (body->z == 0.0f) return;

  const f32 c0 = k_FlowSmoothing;
  const s32 mode = Config_GetByte340(g, g_Config.ptr());
  if (mode != 0 && mode != 1 && body->z > k_FlowGroundAhead) {
    b->aoa = 0.0f;
    b->sideslip = 0.0f;
  } else {
    // The new ratio is added to the stored angle before scaling, so earlier frames fade out
    // gradually and a sudden change is spread over several frames.
    b->aoa = (body->y / body->z + b->aoa) * c0;
    b->sideslip = (b->sideslip - body->x / body->z) * c0;
  }
  // Forward is negative z. The sideways parts are kept, and only the forward part is replaced by
  // the airspeed.
  body->z = -b->airspeed;

  const f32 delta = *g_ft_delta_60HzTicks;
  f32 ra = r->aoa_align_rate * delta * b->aoa;
  f32 rs = r->sideslip_align_rate * delta * b->sideslip;
  const f64 snap = k_FlowSnap;
  // Below the snap threshold the whole remaining angle is turned at once and the stored one is
  // zeroed, so the correction ends instead of shrinking frame after frame.
  if (std::fabs(static_cast<f64>(b->aoa)) < snap) {
    ra = b->aoa;
    b->aoa = 0.0f;
  }
  if (std::fabs(static_cast<f64>(b->sideslip)) < snap) {
    rs = b->sideslip;
    b->sideslip = 0.0f;
  }
  Mtx_RotX(g, rot_x, ra);
  Mtx_RotY(g, rot_y, rs);
  Mtx_Mul(g, rot, rot_x, rot_y);
  Mtx_TransformVec4(g, turned, body, rot);
  Mtx_TransformVec4(g, b.at(&PlayerAircraft::velocity), turned, l);
}

GAME_BODY(Aircraft_BankTurn, void, ObjectP o, AircraftP b, PlRowP r) {
  // At or below this speed neither turn nor sink touches the velocity; the sink is zeroed so that
  // no old value remains.
  if (b->airspeed <= k_BankTurnMinSpeed) {
    b->sink_step = 0.0f;
    return;
  }
  const f32 one = k_BankOne;
  const Vec4P velocity = b.at(&PlayerAircraft::velocity);
  if (!(b->state_flags & PLS_ON_GROUND)) {
    GuestFrame frame(g);
    const f32 delta = *g_ft_delta_60HzTicks;
    const MtxP heading = frame.alloc<Mtx>(), rot_x = frame.alloc<Mtx>(), rot_y = frame.alloc<Mtx>(),
               rot = frame.alloc<Mtx>();
    const Vec4P local = frame.alloc<Vec4>(), turned = frame.alloc<Vec4>();
    // Taking the heading out lets the turn and climb rotations act on axes level with the world;
    // it is put back after them.
    Mtx_RotY(g, heading, -o->rot2.y);
    Mtx_TransformVec4(g, local, velocity, heading);

    f32 bank = o->rot2.z;
    // Negative banks move up by the wrap so the quadrant number isn't negative. A bank of exactly
    // 0 is wrapped too.
    if (bank <= 0.0f) bank = bank + k_BankWrap;
    const f32 c = ::cosf(bank);
    const s32 quadrant = alx_trunc_w_s(bank / k_BankQuadrant);
    f32 e = 0.0f;
    if (quadrant == 0 || quadrant == 3)
      e = one - c;
    else if (quadrant == 1 || quadrant == 2)
      e = one - c * k_BankInvertedScale;
    // The floor rises as authority falls: at 0.4 the effect is at least 0.6 even with the wings
    // level.
    if (e < one - b->authority) e = one - b->authority;
    const f32 k = (k_BankPitchBase - o->rot2.x) / k_BankPitchDivisor;
    const f32 t = e * r->bank_turn_rate * k + (one - b->stall_margin_ramp) * r->slow_turn_rate * k;
    b->bank_turn_vel = Anim_RateLimit(g, t, b->bank_turn_vel, r->turn_response, r->turn_damping, 1);
    b->bank_climb_vel = Anim_RateLimit(g, ::sinf(bank) * r->bank_climb_rate * b->authority, b->bank_climb_vel,
                                       r->climb_response, r->climb_damping, 1);
    Mtx_RotX(g, rot_x, b->bank_turn_vel * delta);
    Mtx_RotY(g, rot_y, b->bank_climb_vel * delta);
    Mtx_Mul(g, rot, rot_x, rot_y);
    Mtx_TransformVec4(g, turned, local, rot);
    Mtx_RotY(g, heading, o->rot2.y);
    Mtx_TransformVec4(g, velocity, turned, heading);
  }

  if (b->airspeed < b->speed_settle) {
    // With a stall speed of 100, a settle speed of 200 and an airspeed of 150, f is 0.5 and half
    // the sink applies. Below the stall speed f is held at 0, which gives the full sink.
    f32 f = (b->airspeed - b->speed_stall) / (b->speed_settle - b->speed_stall);
    if (f < 0.0f) f = 0.0f;
    // Dividing by the frame rate makes this a per-frame step. It is applied after the turn, so it
    // acts straight down in world space, and it applies on the ground as well.
    b->sink_step = (one - f) * (one / flight_frame_rate() * k_BankSink);
    velocity->y = velocity->y - b->sink_step;
  } else {
    b->sink_step = 0.0f;
  }
}
