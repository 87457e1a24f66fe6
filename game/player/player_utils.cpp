// The small utilities of the player aircraft's source file: quaternion and rotation builders,
// rounding to a step, projection to the screen, the player's aim and respawn-count accessors,
// and the file's static initialisation (which constructs the flight block and the player
// matrix; the constructors write nothing).
#include <cmath>

#include "game/player/player.h"
#include "runtime/core/alx.h"

namespace {

// q = (x, y, z, w) into dst, and into second when it is not 0.
QuatP put_quat(QuatP dst, QuatP second, f32 x, f32 y, f32 z, f32 w) {
  *dst = Vec4{x, y, z, w};
  if (second) *second = *dst;
  return dst;
}

}  // namespace

GAME_BODY(Quat_FromAxisAngle, QuatP, QuatP dst, QuatP second, Vec4P axis, f32 angle) {
  GuestFrame frame(g);
  Vec4P n = frame.alloc<Vec4>();
  Vec4_Normalize(g, n, axis);
  const f32 h = angle * k_QuatAxisHalfAngle;
  const f32 s = ::sinf(h);
  return put_quat(dst, second, n->x * s, n->y * s, n->z * s, ::cosf(h));
}

GAME_BODY(Quat_FromAngleX, QuatP, QuatP dst, QuatP second, f32 angle) {
  const f32 h = angle * k_QuatXHalfAngle;
  return put_quat(dst, second, ::sinf(h), 0.0f, 0.0f, ::cosf(h));
}

GAME_BODY(Quat_FromAngleY, QuatP, QuatP dst, QuatP second, f32 angle) {
  const f32 h = angle * k_QuatYHalfAngle;
  return put_quat(dst, second, 0.0f, ::sinf(h), 0.0f, ::cosf(h));
}

GAME_BODY(Quat_FromAngleZ, QuatP, QuatP dst, QuatP second, f32 angle) {
  const f32 h = angle * k_QuatZHalfAngle;
  return put_quat(dst, second, 0.0f, 0.0f, ::sinf(h), ::cosf(h));
}

// The Hamilton product a * b, each component summed in the game's order. Both inputs are read
// before anything is written, so dst may be a or b.
GAME_BODY(Quat_MulOut, QuatP, QuatP dst, QuatP second, QuatP a, QuatP b) {
  const Vec4 p = *a;
  const Vec4 q = *b;
  const f32 w = p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z;
  const f32 x = p.y * q.z + (p.x * q.w + p.w * q.x) - p.z * q.y;
  const f32 y = p.z * q.x + (p.y * q.w + p.w * q.y) - p.x * q.z;
  const f32 z = p.x * q.y + (p.z * q.w + p.w * q.z) - p.y * q.x;
  return put_quat(dst, second, x, y, z, w);
}

GAME_BODY(Mtx_RotXScalar, void, MtxP dst, f32 angle) {
  const f32 s = ::sinf(angle);
  const f32 c = ::cosf(angle);
  const f32 one = k_RotXCorner;
  *dst = Mtx{{{one, 0.0f, 0.0f, 0.0f}, {0.0f, c, s, 0.0f}, {0.0f, -s, c, 0.0f}, {0.0f, 0.0f, 0.0f, one}}};
}

// Rounds away from zero by the bias, truncates to an integer (the PSP's conversion) and scales
// back; zero and NaN come back as they are.
GAME_BODY(Math_RoundToStep, f32, f32 x) {
  f32 t;
  if (x > 0.0f) {
    t = x * k_RoundStepScale + k_RoundStepBias;
  } else if (x < 0.0f) {
    t = x * k_RoundStepScale - k_RoundStepBias;
  } else {
    return x;
  }
  return static_cast<f32>(alx_trunc_w_s(t)) * k_RoundStepUnit;
}

GAME_BODY(Vec4_ProjectToScreen, void, Vec4P v, MtxP m) {
  v->w = k_ProjectW;
  Mtx_TransformVec4(g, v, v, m);
  const f64 w = std::fabs(static_cast<f64>(v->w));
  const f32 sx = k_ProjectScaleX;
  const f32 sy = k_ProjectScaleY;
  v->x = static_cast<f32>(static_cast<f64>(v->x * sx) / w + static_cast<f64>(sx));
  v->y = static_cast<f32>(static_cast<f64>(v->y * sy) / w + static_cast<f64>(static_cast<f32>(k_ProjectOffsetY)));
}

GAME_BODY(Player_GetAimVector, Vec4P) { return g_PlayerAimVector.ptr(); }

GAME_BODY(Player_IsCountActive, s32) { return g_PlayerAircraft->respawn_countdown > 0 ? 1 : 0; }

GAME_BODY(Player_ArmCount, void, s32 flag) {
  if (flag != 0) g_PlayerAircraft->respawn_countdown = 1;
  *g_PlayerCountArmed = 1;
}

GAME_BODY(PlayerAircraft_Ctor, void, AircraftP b) {
  Vec4_Construct(g, b.at<Vec4>(304));
  Vec4_Construct(g, b.at(&PlayerAircraft::velocity));
  Vec4_Construct(g, b.at(&PlayerAircraft::respawn_pos));
  Vec4_Construct(g, b.at(&PlayerAircraft::respawn_rot));
  Vec4_Construct(g, b.at(&PlayerAircraft::attitude));
  for (s32 i = 0; i < 6; ++i) Vec4_Construct(g, b.at(&PlayerAircraft::probes).begin() + i);
  Vec4_Construct(g, b.at(&PlayerAircraft::gun_muzzle));
  Vec4_Construct(g, b.at<Vec4>(496));
  Vec4_Construct(g, b.at<Vec4>(512));
}

GAME_BODY(Player_StaticInit, void, s32 initialise, s32 priority) {
  if (initialise != 1 || priority != 0xFFFF) return;
  PlayerAircraft_Ctor(g, g_PlayerAircraft.ptr());
  Mtx_Construct(g, g_PlayerMatrix.ptr());
}

GAME_BODY(Player_GlobalCtor, void) { Player_StaticInit(g, 1, 0xFFFF); }
