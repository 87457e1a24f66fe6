// The replay camera's weapon view: the newest shot of the focus followed with a set-up chosen
// by its weapon kind (an eased offset behind any shot, an orbiting chase behind a missile), the
// attitude chase of the focus, and the fall-back to the attached view when the shot is gone.
#include <cmath>

#include "game/engine/config/config.h"
#include "game/engine/math/random.h"
#include "game/engine/math/vec_value.h"
#include "game/engine/math/vector.h"
#include "game/engine/objects/object_services.h"
#include "game/gfx/view/view.h"
#include "game/replay/replay_camera.h"
#include "game/world/terrain.h"

namespace {

constexpr u32 kWorkSpeed = 16;  // the shot's class work: f32 speed, u8 weapon kind
constexpr u32 kWorkKind = 20;

ReplayCamState& replay_weapon_view_cam() { return *g_ReplayCam; }
ReplayWeaponView& weapon() { return *g_ReplayWeaponView; }
ViewState& replay_weapon_view_view() { return *g_ViewState; }

f32 replay_weapon_view_random_in(Game g, f32 lo, f32 hi) { return lo + Rand_Float(g) * (hi - lo); }
Vec4 replay_weapon_view_row(const Mtx& m, s32 r) { return Vec4{m.m[r][0], m.m[r][1], m.m[r][2], 0.0f}; }
// The vector's components weight the first three matrix rows, so the fourth row takes no part and
// no translation is added.
Vec4 replay_weapon_view_rotate(const Mtx& m, const Vec4& v) {
  return vec::add3(
      vec::add3(vec::scale3(replay_weapon_view_row(m, 0), v.x), vec::scale3(replay_weapon_view_row(m, 1), v.y)),
      vec::scale3(replay_weapon_view_row(m, 2), v.z));
}
f32 coin(Game g, const f32 (&pair)[2]) { return pair[Rand_Next(g) & 1]; }

// The third row of the rotation (yaw, pitch, 0) times length.
Vec4 offset_along(Game g, f32 yaw, f32 pitch, f32 length) {
  GuestFrame frame(g);
  const MtxP m = frame.alloc<Mtx>();
  Mtx_FromEuler(g, m, yaw, pitch, 0.0f);
  // The scaled row is returned by value, because the matrix lives in the GuestFrame and is given
  // up at the end of this scope.
  return vec::scale3(replay_weapon_view_row(*m, 2), length);
}

// The statics of each set-up, made on first use.
void missile_statics() {
  ReplayWeaponView& w = weapon();
  // One set of statics serves all missiles. The guard clears it once, and after that FollowMissile
  // restarts the fields itself when the followed handle changes.
  if (w.missile_guard != 0) return;
  w.missile_guard = 1;
  w.elevation = w.orbit_angle = w.distance = w.launch_height = w.zoom = 0.0f;
  w.phase = 0;
  w.launch_dir = w.track_point = w.eased_point = w.last_pos = Vec4{};
}

// Chosen table of weapon kinds 10 to 29: 13 and 15 follow the missile directly, 16 and 26
// through its forwarding entry, every other kind takes the shot follow.
enum class FollowSetUp { Shot, Missile, MissileFwd };
FollowSetUp set_up_of(u8 kind) {
  switch (kind) {
    case 13:
    case 15: return FollowSetUp::Missile;
    case 16:
    case 26: return FollowSetUp::MissileFwd;
    default: return FollowSetUp::Shot;
  }
}

}  // namespace

// The shot's handle is looked up anew on each call. While it still finds an object, the weapon
// kind picks the follow function and the four arguments go unused; they matter only for the
// attached view.
GAME_BODY(ReplayCam_WeaponView, void, Vec4P aim, Vec4P attitude, s32 mode, f32 diameter) {
  ReplayCamState& s = replay_weapon_view_cam();
  if (const ObjectP shot = Obj_FromHandle(g, g_ObjectTable.ptr(), s.newest_shot)) {
    const u32 work = shot.at(&GameObject::work).addr();
    switch (set_up_of(load<u8>(work + kWorkKind))) {
      case FollowSetUp::Missile: ReplayCam_FollowMissile(g, shot, work); break;
      case FollowSetUp::MissileFwd: ReplayCam_FollowMissileFwd(g, shot, work); break;
      case FollowSetUp::Shot: ReplayCam_FollowShot(g, shot, work); break;
    }
    return;
  }
  // The shot is gone: its handle drops to its index (read as none) and the sway resets once.
  if (s.followed_shot >= kReplayShotHandleMin) {
    // Keeping the low 12 bits turns 0x5003 into 0x003, for example. The full handle of a later
    // shot then differs from this value, so the follow functions treat that shot as new.
    s.followed_shot &= 0xFFF;
    ReplayCam_ResetSway(g);
  }
  ReplayCam_Attached(g, aim, attitude, 3, diameter);
  // The flag makes ReplayCam_AttitudeChase draw fresh angles the next time it runs in weapon mode.
  if (mode != kReplayCamWeapon) *g_ReplayCamRestart = 1;
}

GAME_BODY(ReplayCam_FollowShot, void, ObjectP shot, u32 work) {
  ReplayWeaponView& w = weapon();
  if (w.shot_guard == 0) {
    w.shot_guard = 1;
    w.shot_offset = Vec4{};
  }
  const f32* set = kReplayShotStill;
  f32 rate = kReplayShotStillRate;
  const u32 handle = Obj_ToHandle(g, g_ObjectTable.ptr(), shot);
  // A changed handle marks the first frame on this shot. The offset is not cleared here, so the
  // view eases over from wherever the previous shot left it.
  if (handle != replay_weapon_view_cam().followed_shot) {
    replay_weapon_view_cam().followed_shot = handle;
    rate = kReplayShotFirstRate;
  }
  // This test comes last, so a moving shot takes the moving rate even on its first frame.
  if (load<f32>(work + kWorkSpeed) > 0.0f) {
    set = kReplayShotMoving;
    rate = kReplayShotMovingRate;
  }
  const f32 yaw = Math_WrapAngle(g, set[0] * kReplayAngleUnit + shot->rot2.y);
  // The pitch is wrapped before it is clamped. In the other order, a sum just past a full turn
  // would be cut to the limit instead of coming back to its small equivalent.
  const f32 pitch = std::fmin(
      std::fmax(Math_WrapAngle(g, set[1] * kReplayAngleUnit + shot->rot2.x), kReplayShotPitchMin), kReplayShotPitchMax);
  const Vec4 offset = offset_along(g, yaw, pitch, set[2]);
  // Each call closes a fraction of the gap: at a rate of 0.25, a component of 8 with a goal of 4
  // becomes 7. Easing the offset and not the eye keeps the camera from lagging behind a fast shot.
  w.shot_offset = vec::add_scaled(w.shot_offset, vec::sub(offset, w.shot_offset), rate);
  replay_weapon_view_view().eye = vec::add3(shot->pos, w.shot_offset);
  replay_weapon_view_view().target = shot->pos;
  replay_weapon_view_view().fovy = kReplayShotFov;
  // The clamp takes no eye argument, so the view has to be written first. Its result scales the
  // sway.
  const f32 f = ReplayCam_ClampEye(g);
  ReplayCam_ApplySway(g, 1, f * kReplayShotAmplitude);
}

GAME_BODY(ReplayCam_FollowMissileFwd, void, ObjectP shot, u32 work) { ReplayCam_FollowMissile(g, shot, work); }

GAME_BODY(ReplayCam_FollowMissile, void, ObjectP shot, u32 work) {
  missile_statics();
  ReplayWeaponView& w = weapon();
  const u8 kind = load<u8>(work + kWorkKind);
  const f32 speed = load<f32>(work + kWorkSpeed);
  const Vec4 position = shot->pos;
  const u32 handle = Obj_ToHandle(g, g_ObjectTable.ptr(), shot);
  // First frame on this missile: distance, angles, launch height and zoom restart, and phase 0
  // says that no direction of travel is known yet. Kinds 15 and 26 start level at a set angle, the
  // others at a random orbit angle.
  if (handle != replay_weapon_view_cam().followed_shot) {
    replay_weapon_view_cam().followed_shot = handle;
    w.distance = kReplayMissileLaunchDistance;
    if (kind == 15 || kind == 26) {
      w.elevation = 0.0f;
      w.orbit_angle = kReplayMissileLaunchAngle;
    } else {
      w.elevation = kReplayMissileLaunchElevation;
      w.orbit_angle = replay_weapon_view_random_in(g, kReplayMissileOrbitMin, kReplayMissileOrbitMax);
    }
    w.launch_height = position.y;
    w.zoom = kReplayMissileZoom;
    w.phase = 0;
    w.launch_dir = Vec4{};
  } else {
    // The limit is tested before the step is added, so the zoom can end up to one step above it.
    if (w.zoom < kReplayMissileZoomLimit) w.zoom += kReplayMissileZoomStep;
    if (w.phase == 0) {
      // On the second frame the movement since the first gives the launch direction, which then
      // stays fixed for this missile. Without movement it is zero, and the track point below gains
      // nothing from it.
      const Vec4 d = vec::sub3(position, w.last_pos);
      const f32 n = vec::length3(d);
      w.launch_dir = n > 0.0f ? vec::scale3(d, 1.0f / n) : Vec4{};
      w.phase = 1;
    }
    if (speed > 0.0f) {
      const bool fixed = kind == 13 || kind == 15 || kind == 16 || kind == 26;
      const f32 wanted = fixed ? kReplayMissileFixedDistance : 2.0f * speed;
      w.distance += (wanted - w.distance) * kReplayMissileDistanceRate;
      w.orbit_angle -= kReplayMissileOrbitStep;
      // The first frame with speed sets both points on the missile, so that the easing does not
      // start from the points of an earlier missile.
      if (w.phase == 1) {
        w.track_point = w.eased_point = position;
        w.phase = 2;
      }
      // The track point advances along the launch line by the forward part of the movement.
      const Vec4 move = vec::sub3(position, w.last_pos);
      const f32 len = vec::length3(move);
      // This is the movement's projection on the launch direction, never negative. A move of 3
      // forward and 4 sideways has length 5 and a cosine of 0.6, which gives 3; a backward move
      // gives 0.
      const f32 along =
          len > 0.0f ? std::fmax(0.0f, vec::dot3(vec::scale3(move, 1.0f / len), w.launch_dir)) * len : 0.0f;
      w.track_point = vec::add3(w.track_point, vec::scale3(w.launch_dir, along));
      w.eased_point =
          vec::add3(w.eased_point, vec::scale3(vec::sub3(w.track_point, w.eased_point), kReplayMissileEasing));
    }
  }
  const f32 pitch = Math_WrapAngle(g, w.elevation * kReplayAngleUnit);
  const f32 yaw = Math_WrapAngle(g, w.orbit_angle * kReplayAngleUnit + shot->rot2.y);
  const Vec4 offset = offset_along(g, yaw, pitch, w.distance);
  Vec4 eye = vec::add3(position, offset), target = position;
  f32 fov = kReplayMissileFov;
  // These two kinds are watched from the height at which the missile was first seen, with the
  // growing zoom as field of view.
  if (kind == 15 || kind == 26) {
    eye.y = w.launch_height;
    fov = w.zoom;
  }
  // Kinds 13 and 26 aim at the eased point in x and z, so a missile that turns off its launch line
  // drifts away from the centre of the picture. The target's height still follows the missile.
  if (speed > 0.0f && (kind == 13 || kind == 26)) {
    eye.x = offset.x + w.eased_point.x;
    eye.z = offset.z + w.eased_point.z;
    target.x = w.eased_point.x;
    target.z = w.eased_point.z;
  }
  replay_weapon_view_view().eye = eye;
  replay_weapon_view_view().target = target;
  replay_weapon_view_view().fovy = fov;
  const f32 f = ReplayCam_ClampEye(g);
  ReplayCam_ApplySway(g, 1, f * kReplayMissileAmplitude);
  // Stored last, because the next call takes its movement from the difference.
  w.last_pos = position;
}

GAME_BODY(ReplayCam_AttitudeChase, void, Vec4P aim, Vec4P attitude, s32 mode, f32 diameter) {
  ReplayWeaponView& w = weapon();
  if (w.chase_guard == 0) {
    w.chase_guard = 1;
    w.chase_pitch = w.chase_yaw = 0.0f;
  }
  if (mode == kReplayCamWeapon) {
    // A zero angle also counts as not chosen yet, which covers the first use after the guard has
    // cleared both.
    if (*g_ReplayCamRestart != 0 || w.chase_pitch == 0.0f || w.chase_yaw == 0.0f) {
      *g_ReplayCamRestart = 0;
      w.chase_pitch = coin(g, kReplayChasePitch);
      w.chase_yaw = coin(g, kReplayChaseYawNear);
    }
    GuestFrame frame(g);
    const Vec4P at = frame.alloc<Vec4>();
    *at = *aim;
    // Close to the ground the low pitch replaces the drawn one, and it stays until new angles are
    // drawn.
    if (aim->y < Terrain_GetHeight(g, at) + replay_weapon_view_cam().min_height) w.chase_pitch = kReplayChaseLowPitch;
  } else if (replay_weapon_view_cam().shot_timer <= 0.0f) {
    // Adding the length keeps the overrun: a timer at -0.25 with a length of 5 restarts at 4.75.
    replay_weapon_view_cam().shot_timer += kReplayChaseShot;
    w.chase_pitch = coin(g, kReplayChasePitch);
    w.chase_yaw =
        std::fabs(w.chase_yaw) < kReplayChaseYawThreshold ? coin(g, kReplayChaseYawNear) : coin(g, kReplayChaseYawFar);
  }
  GuestFrame frame(g);
  const MtxP chase = frame.alloc<Mtx>(), focus = frame.alloc<Mtx>(), m = frame.alloc<Mtx>();
  Mtx_FromEuler(g, chase, w.chase_yaw, w.chase_pitch, 0.0f);
  Mtx_FromPosRot(g, focus, attitude, Vec4P());
  Mtx_Mul(g, m, chase, focus);
  // The diameter is part of the distance, so a larger focus is seen from further away.
  const Vec4 eye =
      vec::add3(*aim, replay_weapon_view_rotate(*m, Vec4{0.0f, 0.0f, diameter + kReplayChaseMargin, 0.0f}));
  const f32 look = std::fabs(w.chase_yaw) < kReplayChaseYawThreshold ? kReplayChaseLook[0] : kReplayChaseLook[1];
  replay_weapon_view_view().eye = eye;
  // The target lies ahead of the eye along the focus's own third row, not at the aim, so the
  // camera looks parallel to the focus's attitude.
  replay_weapon_view_view().target = vec::add3(eye, vec::scale3(replay_weapon_view_row(*focus, 2), look));
  replay_weapon_view_view().up = replay_weapon_view_row(*m, 1);
  replay_weapon_view_view().fovy = kReplayChaseFov;
  // In weapon mode a fixed factor stands in for the clamp, so the eye stays exactly where it was
  // computed.
  const f32 f = mode == kReplayCamWeapon ? kReplayChaseModeFactor : ReplayCam_ClampEye(g);
  ReplayCam_ApplySway(g, 0, f * kReplayChaseAmplitude);
}
